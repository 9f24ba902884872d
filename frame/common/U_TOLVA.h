#pragma once
// Common routines of the module: one-call database reads on "Data_Base"
// (each creates, uses and frees its own query), optional SQL sections, key
// lists of multi-row reports, control locking and text helpers.
#include "platform/db/Fields.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace db {
class TDataSet;
class TQuery;
}

namespace U_TOLVA {

// Values a caller's condition or SQL refers to as ":name", bound by name;
// values never go into the text.
using Binds = QVariantMap;

// ---- database routines

// "SELECT campo FROM tabela WHERE chave = :1" [+ "AND (condicao)"]; the key
// bound as text. Null when no row.
rtl::Variant BuscaCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                        const QString &condicao, const rtl::Variant &chave, const Binds &binds = {});
// BuscaCampo's statement and values, for a caller sending it ahead.
std::pair<QString, Binds> LeituraCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                                       const QString &condicao, const rtl::Variant &chave, const Binds &binds = {});
// The same statement with the key bound keeping its type: the first row as
// parameters (name and type of each field, value as text, '' for null);
// nullptr when no row.
std::unique_ptr<db::TParams> BuscaCampos(const QString &tabela, const QString &campos, const QString &campoChave,
                                         const QString &condicao, const rtl::Variant &chave, const Binds &binds = {});
// A column of the configuration's first row, Null when there is none. One
// action reads the row once, whole, for every column it asks for.
rtl::Variant BuscaConfiguracao(const QString &campo);
// Adds the configuration's reading to `consultas` unless this action read
// it already.
void AntecipaConfiguracao(QList<std::pair<QString, Binds>> &consultas);
// The same for a company's parameters (TOLVA_FIN.PARAMETROS), per company.
rtl::Variant BuscaParametro(const QString &campo, const rtl::Variant &empresa);
void AntecipaParametros(QList<std::pair<QString, Binds>> &consultas, const rtl::Variant &empresa);
rtl::Variant RetornaEmpresaSessao();
// "<Todas>" for a code <= 0, without a query.
QString RetornaNomeEmpresa(double empresa);
// The session company's logo; a null image when there is none or it is
// not a bitmap, and on any failure.
QImage RetornaLogotipoEmpresa();
QString RetornaUsuarioBanco();
int RetornaCodigoUsuarioBanco();
// Any failure becomes "Sequence <name> não existe!".
double ProximoValorSequence(const QString &sequence);
// The statement ProximoValorSequence reads, for a caller sending it ahead.
QString TextoProximoValor(const QString &sequence);
rtl::TDateTime DataHoraServidor();
// The server's day as far as known without asking: this action's reading,
// else the last one's day, else the local day. Only for reads sent ahead
// at it, which a fresh reading then takes or leaves.
double DiaProvavelServidor();

void ApagaClausulaIn(int chave);
// Numbers, dates and texts only, else "Tipo de dado inválido!".
void GravaClausulaIn(int chave, const rtl::Variant &valor);

// Switches the optional sections named in `nomes` on or off. Malformed
// markers (an end before its begin, a begin without an end) leave the text
// as it was; a live section holding "*/" cannot become a comment and is
// refused with an exception, the text unchanged.
void AlternaTrechosSQL(db::TQuery &query, const QStringList &nomes, bool ligar);
void SubstituiTextoSQL(db::TQuery &query, const QString &procura, const QString &substitui);
// A new open query on "Data_Base" with the text as one line; the caller owns it.
db::TQuery *AbreConsulta(std::unique_ptr<db::TQuery> &query, const QString &sql, const Binds &binds = {});
// Queries that the routine opens next through AbreConsulta (the same text
// and binds), none of them waiting for another's rows: they travel to the
// database together, and each AbreConsulta then finds its rows there.
// Queries of the routine's own (`tambem`), their binds set, may go with them.
void AntecipaConsultas(const QList<std::pair<QString, Binds>> &consultas, const std::vector<db::TQuery *> &tambem = {});
// Lookups the screen reads right after the transaction open now commits,
// in this action: on the server they travel with the COMMIT. Queries of
// the screen's own (`tambem`), their binds set, may go with them.
void AntecipaAposCommit(const QList<std::pair<QString, Binds>> &consultas, const std::vector<db::TQuery *> &tambem = {});
// Adds the server clock's reading to `consultas` unless this action read it
// already (DataHoraServidor then asks nothing).
void AntecipaDataHora(QList<std::pair<QString, Binds>> &consultas);
// The same for the session's company (RetornaEmpresaSessao).
void AntecipaEmpresaSessao(QList<std::pair<QString, Binds>> &consultas);
// The session's company as far as known without asking (this action's
// reading, else the last one's), for reads sent ahead at it that a fresh
// reading then takes or leaves; none before any reading.
std::optional<double> EmpresaProvavelSessao();

int EntidadeAtiva(double idEntidade);
int VerificaLiberacaoVencimentoPagar(double codigoEmpresa, double codigoFornecedor, const QString &numeroTitulo,
                                     const QString &usuarioLiberado, rtl::TDateTime dataVencimento);

// A query whose statement failed while running stays on its database's list
// of datasets in the database layer; a routine that catches such a failure
// and goes on calls this before freeing the query.
void EsqueceConsultaFalha(db::TQuery &query) noexcept;
// Open, calling EsqueceConsultaFalha before passing a failure on.
void AbreConsultaSegura(db::TQuery &query);

// ---- screen and text routines

void HabilitaControles(QWidget *container, bool habilita);
void HabilitaEdicaoControles(QWidget *container, bool habilita);
// Acts only on controls of exactly the listed classes.
void HabilitaCampo(QWidget *control, bool habilita);
void HabilitaCampoEdicao(QWidget *control, bool habilita);
bool RegistroAlterado(db::TDataSet *query);

QString SubstituiTexto(const QString &texto, const QString &procura, const QString &substitui);
QString TextoEmUmaLinha(const QString &texto);
QString NomeTerminal();
QString DiretorioTemporario();
// The user's own folder under the temporary folder, for the copies and files
// the module writes there (0700, refused when it is a link or someone
// else's); ends with "/", "" when it cannot be had.
QString DiretorioTemporarioUsuario();
void FocaControle(QWidget *control);
rtl::Variant IIf(const rtl::Variant &condicao, const rtl::Variant &a, const rtl::Variant &b);

// Module-wide bookkeeping of the base screens; nothing reads it.
extern QString TelaAtual;
extern bool TelaCriada;
extern bool BrowseCriado;

// Constant tables.
extern const QStringList Meses;
extern const QStringList TiposMovimento;

} // namespace U_TOLVA
