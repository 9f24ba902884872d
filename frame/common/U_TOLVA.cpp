/*
 * Serves the screens with shared database reads, switching of marked sections in SQL text, and
 * enabling, locking and focusing of controls. Reads open through AbreConsultaSegura, which clears
 * up after a failed statement before passing the exception on. Configuration, company parameters,
 * session company and server time are kept for one user action, and a write by this program to
 * either of the first two tables ends that keeping for the rest of the action. The Antecipa
 * functions collect the reads an action still needs, with the same texts the later reads use, and
 * send them ahead together.
 */
#include "frame/common/U_TOLVA.h"

#include "platform/rtl/ActionValue.h"
#include "platform/rtl/Clock.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PageControl.h"

#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace U_TOLVA {

QString TelaAtual;
bool TelaCriada = false;
bool BrowseCriado = false;

// Indexes start at 0, so month m is found at m - 1: March is Meses[2].
const QStringList Meses = {
    QStringLiteral("Janeiro"), QStringLiteral("Fevereiro"), QStringLiteral("Março"), QStringLiteral("Abril"),
    QStringLiteral("Maio"), QStringLiteral("Junho"), QStringLiteral("Julho"), QStringLiteral("Agosto"),
    QStringLiteral("Setembro"), QStringLiteral("Outubro"), QStringLiteral("Novembro"), QStringLiteral("Dezembro")};
const QStringList TiposMovimento = {QStringLiteral("Expedição"), QStringLiteral("Receção"),
                                    QStringLiteral("Devolução")};

namespace {

const QString kDataBase = QStringLiteral("Data_Base");

// A query of the routine's own on the shared database, freed on every exit.
std::unique_ptr<db::TQuery> NovaConsulta(const QStringList &lines)
{
    auto q = std::make_unique<db::TQuery>(kDataBase);
    for (const QString &line : lines)
        q->SQL().Add(line);
    return q;
}

void BindAll(db::TQuery &q, const Binds &binds)
{
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
}

// Table, column and condition go into the statement as text, so they must be valid SQL; values
// travel as parameters. The key's parameter is named "1" and is left for the caller to bind.
std::unique_ptr<db::TQuery> ConsultaPorChave(const QString &tabela, const QString &campo, const QString &campoChave,
                                             const QString &condicao, const Binds &binds)
{
    QStringList lines{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ") +
                      campoChave + QStringLiteral(" = :1")};
    // The brackets keep an OR inside the condition from getting round the key test: key = :1 AND
    // (A OR B) stays limited to the key.
    if (!condicao.isEmpty())
        lines << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    auto q = NovaConsulta(lines);
    BindAll(*q, binds);
    return q;
}

// The first column of the first row, Null when there is none. Sent ahead
// alone it comes whole, as a lookup: no reading session's transaction is
// left to end after it (one whose answer already waits goes no more).
rtl::Variant PrimeiroValor(db::TQuery &q)
{
    db::TQuery::OpenAhead({&q});
    AbreConsultaSegura(q);
    return q.IsEmpty() ? rtl::Null() : q.Fields(0).Value();
}

} // namespace

// Gives the query a trivial statement and runs it, so that the failed one is no longer what the
// query holds. The query's own SQL is lost in the process: whoever wants to use it again must set
// the text anew. It is called from catch blocks, so a failure here is swallowed to let the
// original exception go on.
void EsqueceConsultaFalha(db::TQuery &query) noexcept
{
    try {
        query.SQL().SetText(QStringLiteral("SELECT 1 FROM DUAL"));
        query.Open();
        query.Close();
    } catch (...) {
    }
}

void AbreConsultaSegura(db::TQuery &query)
{
    try {
        query.Open();
    } catch (...) {
        EsqueceConsultaFalha(query);
        // Rethrows the exception from the first Open, not anything that happened while clearing
        // up.
        throw;
    }
}

rtl::Variant BuscaCampo(const QString &tabela, const QString &campo, const QString &campoChave, const QString &condicao,
                        const rtl::Variant &chave, const Binds &binds)
{
    auto q = ConsultaPorChave(tabela, campo, campoChave, condicao, binds);
    // Bound after the caller's binds, so the key wins if those also contain a "1". The key goes as
    // text here, whereas BuscaCampos binds it with its own type.
    q->ParamByName(QStringLiteral("1")).SetAsString(rtl::VarToStr(chave));
    return PrimeiroValor(*q);
}

// Gives the statement and binds that BuscaCampo would use for the same arguments, without running
// anything, so that the pair can be put on a list for AntecipaConsultas. The query is built just
// to obtain its text.
std::pair<QString, Binds> LeituraCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                                       const QString &condicao, const rtl::Variant &chave, const Binds &binds)
{
    auto q = ConsultaPorChave(tabela, campo, campoChave, condicao, {});
    Binds todos = binds;
    todos.insert(QStringLiteral("1"), rtl::VarToStr(chave));
    return {q->SQL().Text(), todos};
}

// Returns null when no row matches, so the caller has to test the result before using it. Of
// several matching rows, the first one is taken.
std::unique_ptr<db::TParams> BuscaCampos(const QString &tabela, const QString &campos, const QString &campoChave,
                                         const QString &condicao, const rtl::Variant &chave, const Binds &binds)
{
    auto q = ConsultaPorChave(tabela, campos, campoChave, condicao, binds);
    q->ParamByName(QStringLiteral("1")).SetValue(chave);
    AbreConsultaSegura(*q);
    if (q->IsEmpty())
        return nullptr;
    auto result = std::make_unique<db::TParams>();
    for (int i = 0; i < q->FieldCount(); ++i) {
        const db::TField &f = q->Fields(i);
        // The query is destroyed on return, so each value is copied out, as text but under the
        // field's own type and name.
        result->CreateParam(f.DataType(), f.FieldName(), db::ptInputOutput).SetAsString(f.AsString());
    }
    return result;
}

// The configuration and a company's parameters are asked for column by
// column all over the module, often the same column again within one
// action: the action reads each table's row whole once and answers every
// column from it. The next action reads again, as another clerk or a DBA
// may have changed it meanwhile.
namespace {

const QString kConfiguracao = QStringLiteral("SELECT * FROM TOLVA.CONFIG_TOLVA");
const QString kParametros = QStringLiteral("SELECT * FROM TOLVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA");
const QString kEmpresa = QStringLiteral("EMPRESA");

// The first row of a read, by column name (upper case); without a row each
// column the statement gives is Null.
struct LinhaLida {
    bool lida = false;   // false: the whole row could not be read
    QHash<QString, rtl::Variant> valores;
};
using Linha = std::shared_ptr<const LinhaLida>;

Linha LeLinha(const QString &sql, const Binds &binds)
{
    auto linha = std::make_shared<LinhaLida>();
    auto q = NovaConsulta({sql});
    BindAll(*q, binds);
    try {
        AbreConsultaSegura(*q);
    } catch (const std::exception &) {
        // Each column is then read on its own, as it always was, and fails
        // or answers as it did.
        return linha;
    }
    linha->lida = true;
    // Without a row the columns are still entered, as Null; otherwise DaLinha would take them for
    // unknown names and cause a separate read.
    for (int i = 0; i < q->FieldCount(); ++i)
        linha->valores.insert(q->Fields(i).FieldName().toUpper(), q->IsEmpty() ? rtl::Null() : q->Fields(i).Value());
    return linha;
}

// Only a column's bare name is answered from the row: an expression, or a
// name the row lacks, is read on its own and answers or fails as such.
bool EhColuna(const QString &campo)
{
    // A plain name such as RAZAO_SOCIAL matches; "NVL(A, 0)" or "T.A" does not, because of the
    // brackets, comma, blank and dot.
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return nome.match(campo).hasMatch();
}

// An empty optional means the row cannot answer and the column must be read on its own. That
// differs from a Null inside the optional, which is the column's real value.
std::optional<rtl::Variant> DaLinha(const Linha &linha, const QString &campo)
{
    if (!linha->lida)
        return std::nullopt;
    const auto it = linha->valores.constFind(campo.toUpper());
    if (it == linha->valores.constEnd())
        return std::nullopt;
    return *it;
}

// A write of this program to a table drops what the action read of it, and
// the rest of the action reads it afresh each time: the write's transaction
// may yet end either way.
struct Lidas {
    rtl::ActionValue<Linha> configuracao;
    // Per company: the rows of one action.
    rtl::ActionValue<std::shared_ptr<QHash<QString, Linha>>> parametros;
    quint64 configuracaoEscrita = 0, parametrosEscritos = 0;   // the action that wrote them
};

Lidas &lidas()
{
    // Created once and not deleted, because the callbacks registered below keep the pointer and
    // may run for as long as the program writes to these tables.
    static Lidas *l = [] {
        auto *novas = new Lidas;
        db::WhenWritten(QStringLiteral("TOLVA.CONFIG_TOLVA"), [novas] {
            novas->configuracao.Forget();
            // The number of the writing action is noted. While CurrentAction still gives that
            // number, the readers go straight to the table; the next action has a different one
            // and keeps rows again.
            novas->configuracaoEscrita = rtl::CurrentAction();
        });
        db::WhenWritten(QStringLiteral("TOLVA_FIN.PARAMETROS"), [novas] {
            novas->parametros.Forget();
            novas->parametrosEscritos = rtl::CurrentAction();
        });
        return novas;
    }();
    return *l;
}

// Registered before the program's first statement, so that no write goes unseen.
const bool g_lidasRegistradas = (lidas(), true);

// Builds the map key so that equal numbers meet whatever their type: integer 5 and double 5.0 both
// give "D5". Text "5" gets a "T" key with its type id and stays apart, and a missing or Null
// company is "N". Seventeen digits are enough to tell two different doubles apart.
QString ChaveEmpresa(const rtl::Variant &empresa)
{
    if (!empresa.isValid() || empresa.isNull())
        return QStringLiteral("N");
    switch (empresa.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return QStringLiteral("D") + QString::number(empresa.toDouble(), 'g', 17);
    default:
        return QStringLiteral("T") + QString::number(empresa.typeId()) + QLatin1Char(':') + empresa.toString();
    }
}

Binds DaEmpresa(const rtl::Variant &empresa)
{
    return {{kEmpresa, empresa}};
}

// The returned pointer shares the map kept for the action, so a row inserted through it is found
// by later calls in the same action.
std::shared_ptr<QHash<QString, Linha>> ParametrosDaAcao()
{
    return lidas().parametros.Get([] { return std::make_shared<QHash<QString, Linha>>(); });
}

} // namespace

// Answers from the action's kept row when it can. It reads the single column instead when campo is
// not a bare name, when the table was written in this action, or when the row could not be read or
// lacks the column.
rtl::Variant BuscaConfiguracao(const QString &campo)
{
    Lidas &l = lidas();
    if (EhColuna(campo) && l.configuracaoEscrita != rtl::CurrentAction()) {
        const Linha linha = l.configuracao.Get([] { return LeLinha(kConfiguracao, {}); });
        if (const std::optional<rtl::Variant> valor = DaLinha(linha, campo))
            return *valor;
    }
    auto q = NovaConsulta({QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM TOLVA.CONFIG_TOLVA")});
    AbreConsultaSegura(*q);
    return q->IsEmpty() ? rtl::Null() : q->FieldByName(campo).Value();
}

void AntecipaConfiguracao(QList<std::pair<QString, Binds>> &consultas)
{
    Lidas &l = lidas();
    // The same two conditions as in BuscaConfiguracao: after a write in this action the whole row
    // would no longer be used, so sending it ahead would be wasted.
    if (!l.configuracao.Kept() && l.configuracaoEscrita != rtl::CurrentAction())
        consultas.append({kConfiguracao, {}});
}

rtl::Variant BuscaParametro(const QString &campo, const rtl::Variant &empresa)
{
    Lidas &l = lidas();
    if (EhColuna(campo) && l.parametrosEscritos != rtl::CurrentAction()) {
        const auto porEmpresa = ParametrosDaAcao();
        const QString chave = ChaveEmpresa(empresa);
        auto it = porEmpresa->find(chave);
        // A row that could not be read is inserted too. For the rest of the action that company's
        // columns are then read singly, without trying the whole row again.
        if (it == porEmpresa->end())
            it = porEmpresa->insert(chave, LeLinha(kParametros, DaEmpresa(empresa)));
        if (const std::optional<rtl::Variant> valor = DaLinha(*it, campo))
            return *valor;
    }
    auto q = NovaConsulta({QStringLiteral("SELECT ") + campo +
                           QStringLiteral(" FROM TOLVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA")});
    BindAll(*q, DaEmpresa(empresa));
    // The value is taken by position, not by name, since campo may be an expression.
    return PrimeiroValor(*q);
}

void AntecipaParametros(QList<std::pair<QString, Binds>> &consultas, const rtl::Variant &empresa)
{
    Lidas &l = lidas();
    if (l.parametrosEscritos == rtl::CurrentAction())
        return;
    // Kept is tested first, because ParametrosDaAcao would otherwise create an empty map merely to
    // look into it.
    if (!l.parametros.Kept() || !ParametrosDaAcao()->contains(ChaveEmpresa(empresa)))
        consultas.append({kParametros, DaEmpresa(empresa)});
}

namespace {
const QString kEmpresaSessao = QStringLiteral("select TOLVA.PKG_TOLVA.Get_Empresa EMPRESA from dual");
// The session's company changes only with the session's state, which
// forgets what the action kept.
rtl::ActionValue<int> g_empresaSessao;
std::optional<int> g_ultimaEmpresa;   // of the last reading, whatever action read it
} // namespace

// The first call in an action asks the database and the following ones reuse the answer. The
// company comes back as an integer inside the variant.
rtl::Variant RetornaEmpresaSessao()
{
    return QVariant(g_empresaSessao.Get([] {
        auto q = NovaConsulta({kEmpresaSessao});
        AbreConsultaSegura(*q);
        g_ultimaEmpresa = int(q->FieldByName(QStringLiteral("EMPRESA")).AsInteger());
        return *g_ultimaEmpresa;
    }));
}

// Answers without a statement, from the last reading made. The value may stem from an earlier
// action, so it is a likely company and not a confirmed one; before the first reading there is
// none.
std::optional<double> EmpresaProvavelSessao()
{
    // This action's reading is the last one.
    if (g_ultimaEmpresa)
        return double(*g_ultimaEmpresa);
    return std::nullopt;
}

void AntecipaEmpresaSessao(QList<std::pair<QString, Binds>> &consultas)
{
    if (!g_empresaSessao.Kept())
        consultas.append({kEmpresaSessao, {}});
}

// Zero or a negative number stands for all companies and is answered without the database. A
// company that has no row gives an empty name.
QString RetornaNomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    auto q = NovaConsulta({QStringLiteral("select RAZAO_SOCIAL NOME from TOLVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q->ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    AbreConsultaSegura(*q);
    return q->IsEmpty() ? QString() : rtl::AnsiUpperCase(q->FieldByName(QStringLiteral("NOME")).AsString());
}

// Gives an empty image when the company has no row, the logo is Null, the bytes do not load as BMP
// or the read fails. A missing logo therefore does not stop the caller.
QImage RetornaLogotipoEmpresa()
{
    auto q = NovaConsulta({QStringLiteral("SELECT LOGOTIPO FROM TOLVA_FIS.EMPRESA"),
                           QStringLiteral(" WHERE CODIGO_EMPRESA = TOLVA.PKG_TOLVA.GET_EMPRESA")});
    try {
        AbreConsultaSegura(*q);
        if (q->IsEmpty() || q->FieldByName(QStringLiteral("LOGOTIPO")).IsNull())
            return {};
        QImage image;
        if (!image.loadFromData(q->FieldByName(QStringLiteral("LOGOTIPO")).AsBytes(), "BMP"))
            return {};
        return image;
    } catch (const std::exception &) {
        // Also reached when the query opened well but taking the field's value failed.
        EsqueceConsultaFalha(*q);
        return {};
    }
}

QString RetornaUsuarioBanco()
{
    // USER is a reserved word in Oracle, so the alias works only in double quotes.
    auto q = NovaConsulta({QStringLiteral("select user \"USER\" from dual")});
    AbreConsultaSegura(*q);
    return q->FieldByName(QStringLiteral("USER")).AsString();
}

int RetornaCodigoUsuarioBanco()
{
    auto q = NovaConsulta({QStringLiteral("select uid \"CODIGO_USER\" from dual")});
    AbreConsultaSegura(*q);
    return int(q->FieldByName(QStringLiteral("CODIGO_USER")).AsInteger());
}

QString TextoProximoValor(const QString &sequence)
{
    // The alias must stay SEQUENCIAL, the name under which ProximoValorSequence reads the result.
    return QStringLiteral("SELECT ") + rtl::Trim(sequence) + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL");
}

// Each successful call uses up a number: NEXTVAL is not taken back by a rollback, so gaps in the
// numbering are normal. A failed read is reported with the sequence's name in place of the
// database's text.
double ProximoValorSequence(const QString &sequence)
{
    const QString nome = rtl::Trim(sequence);
    auto q = NovaConsulta({TextoProximoValor(nome)});
    try {
        AbreConsultaSegura(*q);
        return q->FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat();
    } catch (const std::exception &) {
        EsqueceConsultaFalha(*q);
        throw rtl::Exception(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

// One reading serves the whole of a clerk's action: a save that stamps,
// checks and refreshes with the server's time asks the server once.
namespace {
const QString kDataHora = QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL");
rtl::ActionValue<rtl::TDateTime> g_agora;
std::optional<double> g_ultimoDia;   // of the last reading, whatever action read it
} // namespace

// Two calls within one action return the same moment, so the result suits stamping records but
// cannot measure how long something took.
rtl::TDateTime DataHoraServidor()
{
    return g_agora.Get([] {
        auto q = NovaConsulta({kDataHora});
        AbreConsultaSegura(*q);
        const rtl::TDateTime agora = q->FieldByName(QStringLiteral("Data")).AsDateTime();
        // A date-time counts days with the time as the fraction, so the floor leaves the day:
        // 45000.75 becomes 45000.
        g_ultimoDia = std::floor(agora);
        return agora;
    });
}

// Sends no statement. It takes the day of this action's reading, else that of the last reading
// made, else the date from rtl::Date(). After midnight the second choice can still name the
// previous day.
double DiaProvavelServidor()
{
    if (g_agora.Kept())
        return std::floor(DataHoraServidor());
    return g_ultimoDia ? *g_ultimoDia : rtl::Date();
}

// Removes the complete list stored under the key, whichever column its values are in.
void ApagaClausulaIn(int chave)
{
    auto q = NovaConsulta({QStringLiteral("DELETE TOLVA.CLAUSULA_IN WHERE CHAVE = :Chave")});
    q->ParamByName(QStringLiteral("Chave")).SetAsInteger(chave);
    q->ExecSQL();
}

// Adds one value to the list under the key, so a list is built by calling this once per value. The
// variant's type picks the column, and a type outside the three groups, such as Null or Boolean,
// raises an exception before anything is written.
void GravaClausulaIn(int chave, const rtl::Variant &valor)
{
    QString coluna;
    switch (rtl::VarTypeOf(valor)) {
    case rtl::varSmallint: case rtl::varInteger: case rtl::varSingle: case rtl::varDouble: case rtl::varCurrency:
    case rtl::varByte:
        // The column text also closes the bracket that the INSERT line below opens, so the pieces
        // read "( CHAVE , NUMERO ) VALUES (...)".
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case rtl::varDate:
        coluna = QStringLiteral("DATA )");
        break;
    case rtl::varString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw rtl::Exception(QStringLiteral("Tipo de dado inválido!"));
    }
    auto q = NovaConsulta({QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , "), coluna,
                           QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(chave);
    q->ParamByName(QStringLiteral("DADOS")).SetAsString(rtl::VarToStr(valor));
    q->ExecSQL();
}

namespace {

// The pair of markers to look for and the pair that takes their place.
struct Marcadores {
    QString procuraInicio, procuraFim, novoInicio, novoFim;
};

Marcadores MarcadoresDe(const QString &n, bool ligar)
{
    const QString removidoInicio = QStringLiteral("/*") + n + QStringLiteral("(R)");
    const QString removidoFim = n + QStringLiteral("(R)*/");
    const QString inicio = QStringLiteral("/*") + n + QStringLiteral("(I)*/");
    const QString fim = QStringLiteral("/*") + n + QStringLiteral("(F)*/");
    if (ligar)
        return {removidoInicio, removidoFim, inicio, fim};
    return {inicio, fim, removidoInicio, removidoFim};
}

// Switches every section of one name; false when its markers are malformed.
bool AlternaTrecho(QString &s, const QString &nome, bool ligar)
{
    const Marcadores m = MarcadoresDe(nome, ligar);
    // Each pass converts the first section still in the old form. Its new markers no longer match
    // the search, so the next pass finds the following section and the loop ends when none is
    // left.
    for (;;) {
        const int b = s.indexOf(m.procuraInicio);
        // The live markers both start with "/*", so a live end met before its
        // begin is a broken text. The removed end marker may close a longer
        // name's section, so it is only looked for after its begin.
        if (!ligar) {
            const int fimAntes = s.indexOf(m.procuraFim);
            if (fimAntes >= 0 && (b < 0 || fimAntes < b))
                return false;
        }
        if (b < 0)
            return true;
        const int e = s.indexOf(m.procuraFim, b + int(m.procuraInicio.size()));
        if (e < 0)
            return false;
        const int depois = e + int(m.procuraFim.size());
        QString trecho = s.mid(b, depois - b);
        if (!ligar) {
            const QString corpo = trecho.mid(m.procuraInicio.size(), trecho.size() - m.procuraInicio.size() - m.procuraFim.size());
            if (corpo.contains(QStringLiteral("*/")))
                throw rtl::Exception(QStringLiteral("O trecho \"%1\" do SQL contém \"*/\" e não pode ser desligado.").arg(nome));
        }
        trecho = SubstituiTexto(trecho, m.procuraInicio, m.novoInicio);
        trecho = SubstituiTexto(trecho, m.procuraFim, m.novoFim);
        // Switching off doubles the colons and switching on halves them, so ":A" becomes "::A" and
        // returns to ":A".
        trecho = ligar ? SubstituiTexto(trecho, QStringLiteral("::"), QStringLiteral(":"))
                       : SubstituiTexto(trecho, QStringLiteral(":"), QStringLiteral("::"));
        s = s.left(b) + trecho + s.mid(depois);
    }
}

} // namespace

// Works on a copy of the text and stores it once at the end. A malformed section or an exception
// in one name thus also discards what was switched for the names before it.
void AlternaTrechosSQL(db::TQuery &query, const QStringList &nomes, bool ligar)
{
    QString s = query.SQL().Text();
    for (const QString &nome : nomes) {
        if (!AlternaTrecho(s, nome, ligar))
            return;  // malformed: the query keeps its text
    }
    query.SQL().SetText(s);
}

// Each line is searched separately, so a text that runs across a line break is not found.
void SubstituiTextoSQL(db::TQuery &query, const QString &procura, const QString &substitui)
{
    QStringList lines = query.SQL().List();
    for (QString &line : lines)
        line = SubstituiTexto(line, procura, substitui);
    query.SQL().Assign(lines);
}

// The new query is opened before it replaces the caller's, so a failed open leaves the old one as
// it was. On success the old query is destroyed, and pointers to it with it. The returned pointer
// belongs to the unique_ptr and must not be deleted.
db::TQuery *AbreConsulta(std::unique_ptr<db::TQuery> &query, const QString &sql, const Binds &binds)
{
    auto q = std::make_unique<db::TQuery>(QStringLiteral("data_base"));
    q->SQL().Clear();
    q->SQL().Add(sql);
    BindAll(*q, binds);
    AbreConsultaSegura(*q);
    query = std::move(q);
    return query.get();
}

void AntecipaDataHora(QList<std::pair<QString, Binds>> &consultas)
{
    if (!g_agora.Kept())
        consultas.append({kDataHora, {}});
}

namespace {
// Builds a temporary query for each text and sends these together with the caller's own through
// envia. The caller's queries come first in the list and remain the caller's.
void Antecipa(const QList<std::pair<QString, Binds>> &consultas, const std::vector<db::TQuery *> &tambem,
              void (*envia)(const std::vector<db::TQuery *> &))
{
    std::vector<std::unique_ptr<db::TQuery>> queries;
    std::vector<db::TQuery *> ahead = tambem;
    for (const auto &[sql, binds] : consultas) {
        auto q = std::make_unique<db::TQuery>(QStringLiteral("data_base"));
        q->SQL().SetText(sql);
        BindAll(*q, binds);
        ahead.push_back(q.get());
        // Moving the unique_ptr does not move the query, so the plain pointer already stored in
        // ahead stays valid. The vector keeps the queries alive until envia has returned.
        queries.push_back(std::move(q));
    }
    envia(ahead);
}
} // namespace

void AntecipaConsultas(const QList<std::pair<QString, Binds>> &consultas, const std::vector<db::TQuery *> &tambem)
{
    Antecipa(consultas, tambem, &db::TQuery::OpenAhead);
}

void AntecipaAposCommit(const QList<std::pair<QString, Binds>> &consultas, const std::vector<db::TQuery *> &tambem)
{
    Antecipa(consultas, tambem, &db::TQuery::OpenAfterCommit);
}

namespace {
std::pair<QString, Binds> LeituraEntidadeAtiva(double idEntidade)
{
    return {QStringLiteral(" select ativa from tolva_ven.entidade where id_entidade = :id_entidade "),
            {{QStringLiteral("id_entidade"), idEntidade}}};
}
} // namespace

// An id without a row gives 0, the same as a stored 0, so the caller cannot tell the two apart.
int EntidadeAtiva(double idEntidade)
{
    const auto leitura = LeituraEntidadeAtiva(idEntidade);
    auto q = NovaConsulta({leitura.first});
    BindAll(*q, leitura.second);
    // One row, read whole as a lookup.
    db::TQuery::OpenAhead({q.get()});
    AbreConsultaSegura(*q);
    return q->IsEmpty() ? 0 : int(q->FieldByName(QStringLiteral("ativa")).AsInteger());
}

// The decision is made by the database function; the parameters are bound by name, and the number
// it returns is passed on unchanged.
int VerificaLiberacaoVencimentoPagar(double codigoEmpresa, double codigoFornecedor, const QString &numeroTitulo,
                                     const QString &usuarioLiberado, rtl::TDateTime dataVencimento)
{
    auto q = NovaConsulta({QStringLiteral("select tolva_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa,  "),
                           QStringLiteral("       :codigo_fornecedor, "), QStringLiteral("       :numero_titulo, "),
                           QStringLiteral("       :usuario_liberado, "), QStringLiteral("       :data_vencimento) liberacao "),
                           QStringLiteral("from tolva.dual ")});
    q->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(codigoEmpresa);
    q->ParamByName(QStringLiteral("codigo_fornecedor")).SetAsFloat(codigoFornecedor);
    q->ParamByName(QStringLiteral("numero_titulo")).SetAsString(numeroTitulo);
    q->ParamByName(QStringLiteral("usuario_liberado")).SetAsString(usuarioLiberado);
    q->ParamByName(QStringLiteral("data_vencimento")).SetAsDateTime(dataVencimento);
    AbreConsultaSegura(*q);
    return int(q->FieldByName(QStringLiteral("liberacao")).AsInteger());
}

// ---------------------------------------------------------------- screens

namespace {

bool Inherits(const QObject *o, const char *uiClass)
{
    // Class names are listed without the namespace, which Qt's own name for the class includes, so
    // it is put in front here.
    return o->inherits((QByteArray("ui::") + uiClass).constData());
}

bool InheritsAny(const QObject *o, std::initializer_list<const char *> classes)
{
    for (const char *c : classes)
        if (Inherits(o, c))
            return true;
    return false;
}

// Compares the object's own class name, so a subclass of a listed class does not match, unlike in
// InheritsAny.
bool IsExactly(const QObject *o, std::initializer_list<const char *> classes)
{
    const QString name = ui::ClassNameOf(o);
    for (const char *c : classes)
        if (name == QLatin1String(c))
            return true;
    return false;
}

// The grid pack's editors stand beside the platform's edits, not below them,
// although our stand-ins share code with them.
bool IsDevExpress(const QObject *o)
{
    // Walks up the base classes, so a class derived from a Tcx control counts as well, whatever
    // its own name.
    for (const QMetaObject *m = o->metaObject(); m; m = m->superClass())
        if (QByteArray(m->className()).startsWith("ui::Tcx"))
            return true;
    return false;
}

// The platform's edit family: one-line edits and memos.
bool IsCustomEdit(const QObject *o)
{
    return InheritsAny(o, {"TCustomEdit", "TMemo"}) && !IsDevExpress(o);
}

// The control tree as the screens see it: a page control's children are its
// pages, wherever the widget layer parents them.
QList<QWidget *> ChildControls(QWidget *container)
{
    return ui::ChildControls(container);
}

bool IsWindowed(QWidget *w)
{
    ui::TControl *c = ui::AsControl(w);
    return c && c->IsWindowed();
}

// The control is used without a null test, so w has to be a platform control; the callers have
// matched its ui class beforehand.
void SetEnabled(QWidget *w, bool on)
{
    ui::AsControl(w)->SetEnabled(on);
}

void SetReadOnly(QWidget *w, bool on)
{
    // These Qt families share no read-only setter, so the type is tried in turn. What fits none of
    // them gets a dynamic property.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setReadOnly(on);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->setReadOnly(on);
    else if (auto *r = dynamic_cast<ui::TCustomRadioGroup *>(w))
        r->SetReadOnly(on);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        s->setReadOnly(on);
    else
        w->setProperty("ReadOnly", on);  // the combos take it as their ReadOnly
}

} // namespace

// Goes through the container's whole control tree; a null container is ignored. Locked TEdit and
// TDBEdit fields become read-only, so their text can still be selected and copied, while memos,
// buttons and the listed pickers are disabled. Colours and tab stops are left alone, which
// HabilitaEdicaoControles handles for edits.
void HabilitaControles(QWidget *container, bool habilita)
{
    if (!container)
        return;
    for (QWidget *child : ChildControls(container)) {
        // After its children are done, the child itself still goes through the tests below, as a
        // grid or radio group may have children of its own.
        if (IsWindowed(child) && !ChildControls(child).isEmpty())
            HabilitaControles(child, habilita);
        if (InheritsAny(child, {"TEdit", "TDBEdit"}) && !IsDevExpress(child))
            SetReadOnly(child, !habilita);
        else if (IsCustomEdit(child))
            SetEnabled(child, habilita);
        else if ((InheritsAny(child, {"TButton", "TSpeedButton", "TCustomRadioGroup", "TCheckBox"}) && !IsDevExpress(child)) ||
                 InheritsAny(child, {"TcxRadioGroup", "TcxDBRadioGroup", "TcxDateEdit", "TcxDBDateEdit",
                                     "TDBLookupComboBox", "TcxGrid", "TcxDBCheckBox", "TcxDBSpinEdit"}))
            SetEnabled(child, habilita);
    }
}

void HabilitaEdicaoControles(QWidget *container, bool habilita)
{
    if (!container)
        return;
    for (QWidget *child : ChildControls(container)) {
        // A child with two or more children is treated purely as a container and is not switched
        // itself. With one child or none it is treated as a control, and the recursion stops
        // there.
        if (IsWindowed(child) && ChildControls(child).size() >= 2) {
            HabilitaEdicaoControles(child, habilita);
            continue;
        }
        if (IsCustomEdit(child))
            HabilitaCampo(child, habilita);
        else if ((InheritsAny(child, {"TButton", "TSpeedButton", "TCustomRadioGroup", "TCheckBox"}) && !IsDevExpress(child)) ||
                 Inherits(child, "TcxRadioGroup"))
            SetEnabled(child, habilita);
        else if (Inherits(child, "TcxDBRadioGroup"))
            SetReadOnly(child, !habilita);
        else if (InheritsAny(child, {"TcxDateEdit", "TcxDBDateEdit", "TDBLookupComboBox", "TcxDBCalcEdit", "TDBComboBox"}))
            HabilitaCampo(child, habilita);
    }
}

// Switches one field between editable on white and read-only in the menu colour. The match is by
// exact class, so other controls, subclasses of the listed ones included, are left as they are.
// Locking does not disable the field, but unlocking does enable it, which also undoes an earlier
// SetEnabled(false).
void HabilitaCampo(QWidget *control, bool habilita)
{
    if (!control || !ui::AsControl(control))
        return;
    ui::TControl *c = ui::AsControl(control);
    const bool plain = IsExactly(control, {"TEdit", "TDBEdit", "TMemo", "TDBMemo", "TDBLookupComboBox", "TDBDateEdit",
                                           "TDBComboBox"});
    const bool cxEdit = IsExactly(control, {"TcxDateEdit", "TcxDBDateEdit", "TcxDBCalcEdit"});
    const bool cxMemo = IsExactly(control, {"TcxDBMemo"});
    if (!plain && !cxEdit && !cxMemo)
        return;
    if (habilita) {
        // For TcxDBMemo just the read-only state and the colour change; its enabled state and tab
        // stop are not touched.
        if (!cxMemo) {
            c->SetEnabled(true);
            c->SetTabStop(true);
        }
        SetReadOnly(control, false);
        c->SetColor(ui::clWhite);
    } else {
        SetReadOnly(control, true);
        c->SetColor(ui::clMenu);
        // A locked TMemo or TDBMemo stays in the tab order, so its text can still be reached and
        // scrolled by keyboard. The other fields are skipped by Tab.
        if (!cxMemo)
            c->SetTabStop(IsExactly(control, {"TMemo", "TDBMemo"}));
    }
}

void HabilitaCampoEdicao(QWidget *control, bool habilita)
{
    HabilitaCampo(control, habilita);
}

// Tells whether the current record holds unsaved input; a null, closed or empty dataset counts as
// unchanged. While browsing, only a blob marked as modified can give true.
bool RegistroAlterado(db::TDataSet *query)
{
    if (!query || !query->Active() || query->IsEmpty())
        return false;
    const db::TDataSetState state = query->State();
    for (int i = 0; i < query->FieldCount(); ++i) {
        const db::TField &f = query->Fields(i);
        if (f.IsBlob()) {
            if (f.Modified())
                return true;
        } else if (state == db::dsEdit) {
            // Compared as text, so a value retyped to the same content is no change, nor is a Null
            // that became an empty string.
            if (rtl::VarToStr(f.Value()) != rtl::VarToStr(f.OldValue()))
                return true;
        } else if (state == db::dsInsert) {
            // A new record has no old values to compare with, so a single filled field counts as a
            // change, even one filled by a default.
            if (!f.IsNull())
                return true;
        }
    }
    return false;
}

QString SubstituiTexto(const QString &texto, const QString &procura, const QString &substitui)
{
    // An empty search text would match at the same place forever, so the text is returned as it
    // is.
    if (procura.isEmpty())
        return texto;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = texto.indexOf(procura, from);
        if (at < 0)
            break;
        result += QStringView(texto).mid(from, at - from);
        result += substitui;
        // The search goes on behind the match in the source, so inserted text is not searched
        // again. That is what lets ":" be replaced by "::" without an endless loop.
        from = at + procura.size();
    }
    result += QStringView(texto).mid(from);
    return result;
}

// Lines "a" and "  b" become "a b". An empty line in between still adds its blank, so two blanks
// remain there.
QString TextoEmUmaLinha(const QString &texto)
{
    QString result;
    for (const QString &line : rtl::SplitLines(texto))
        result += rtl::Trim(line) + QLatin1Char(' ');
    return rtl::Trim(result);
}

QString NomeTerminal()
{
    const QString valor = rtl::GetEnvironmentVariable(QStringLiteral("ClientName"));
    const QString limpo = rtl::Trim(valor);
    // Blanks around the name do not matter for the comparison with the fixed words, but length and
    // odd characters are judged on the untrimmed value. "PC1" has three characters and is passed
    // over for the computer name.
    const bool usaComputador = limpo.isEmpty() || limpo == QLatin1String("Console") ||
                               limpo == QLatin1String("MS Sans Serif") || valor.size() < 4 ||
                               valor.contains(QLatin1Char('?')) || valor.contains(QChar(0x00FF));
    // The system hands the computer name over in a buffer of 16 characters.
    return rtl::AnsiUpperCase(usaComputador ? rtl::ComputerName().left(15) : valor);
}

QString DiretorioTemporario()
{
    return rtl::TempDirectory();
}

// One folder per user below the temporary directory. Blanks, percent signs, commas and dots in the
// user name become underscores: "a.b c" gives "a_b_c".
QString DiretorioTemporarioUsuario()
{
    QString usuario = rtl::CleanFileName(rtl::UserName());
    static const QString trocados = QStringLiteral(" %,.");
    for (QChar &c : usuario)
        if (trocados.contains(c))
            c = QLatin1Char('_');
    return rtl::ForcePrivateDirectory(DiretorioTemporario() + QStringLiteral("VELMORIA-") + usuario);
}

// Works from the outermost parent inwards, because a control on a hidden page cannot take the
// focus until the pages around it are in front. The top-level window is not part of the chain, and
// a null control leaves it empty.
void FocaControle(QWidget *control)
{
    QList<QWidget *> chain;
    for (QWidget *w = control; w && w->parentWidget(); w = w->parentWidget())
        chain.prepend(w);
    for (QWidget *w : chain) {
        if (auto *sheet = dynamic_cast<ui::TTabSheet *>(w); sheet && sheet->PageControl() &&
                                                             w->parentWidget() && ui::ControlAt(w->parentWidget()))
            sheet->PageControl()->SetActivePage(sheet);
        ui::TControl *c = ui::AsControl(w);
        // Containers on the way may take the focus too; the next one inwards takes it over, so it
        // ends on the innermost control that accepts it.
        if (c && c->IsWindowed() && c->CanFocus())
            c->SetFocus();
    }
}

// Both a and b are evaluated by the caller before the choice is made, unlike with the ?: operator,
// so neither may depend on the condition being met.
rtl::Variant IIf(const rtl::Variant &condicao, const rtl::Variant &a, const rtl::Variant &b)
{
    bool ok = false;
    bool value = false;
    switch (rtl::VarTypeOf(condicao)) {
    case rtl::varBoolean:
        value = condicao.toBool();
        ok = true;
        break;
    case rtl::varString: {
        const QString t = rtl::Trim(condicao.toString());
        if (rtl::SameText(t, QStringLiteral("True"))) { value = true; ok = true; }
        else if (rtl::SameText(t, QStringLiteral("False"))) { value = false; ok = true; }
        else {
            // Text other than True or False in any case must be a number: "2" is true, " 0 " is
            // false, and "abc" leaves ok false and raises the conversion error below.
            const double d = t.toDouble(&ok);
            value = ok && d != 0;
        }
        break;
    }
    // Null, empty, array and unknown variants have no truth value and end in the same error
    // instead of counting as false.
    case rtl::varNull: case rtl::varArray: case rtl::varUnknown: case rtl::varEmpty:
        break;
    default:
        value = condicao.toDouble() != 0;
        ok = true;
    }
    if (!ok)
        throw rtl::EConvertError(QStringLiteral("Could not convert variant into type (Boolean)"));
    return value ? a : b;
}

} // namespace U_TOLVA
