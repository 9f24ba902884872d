#pragma once
// Small reads shared by the payable-title screens.
#include "platform/ui/Types.h"

#include <QString>
#include <functional>
#include <utility>
#include <QVariant>
#include <QVariantMap>

namespace db {
class TQuery;
}

namespace titulopagar {

double Numero(const QVariant &v);
QString Texto(const QVariant &v);
bool Vazio(const QVariant &v);
// The first column of the first row (Null when none), values bound by name.
QVariant Valor(const QString &sql, const QVariantMap &binds = {});
// Runs a statement on "Data_Base", values bound by name.
void Executa(const QString &sql, const QVariantMap &binds = {});
QString NomeEmpresa(double empresa);
// The statement and values NomeEmpresa reads, for a caller sending it ahead.
std::pair<QString, QVariantMap> LeituraNomeEmpresa(double empresa);
// A configuration switch counts as on only when it reads exactly 1.
bool ChaveLigada(const QString &coluna);
// Focuses a control of the title detail by name, when it can take the focus.
void FocaDetalhe(const char *nome);


// ---- return mode: the caller's lines are written without a transaction of their own

// Posts and applies the cached changes; on failure the row is back in edit
// and the error passes on.
void GravaSemTransacao(db::TQuery &linhas);
// Deletes the current row and writes the delete at once (a reopening would
// drop a delete left in the cache); on failure the row is back.
void ExcluiSemTransacao(db::TQuery &linhas);
// Shows a form on the row the caller put into insert or edit; a row left
// so when it closes is cancelled.
void MostraNaLinha(db::TQuery &linhas, const std::function<void()> &mostra);
// The closing question with Yes and No only: Yes saves, a failing save keeps
// the form open (Action caNone while it runs).
void PerguntaGravarSemTransacao(db::TQuery &linhas, const QString &pergunta, ui::TCloseAction &Action);
// A mark of what follows a save running inside its scope (set to `valor`
// there, off once the scope is left, by an exception too).
struct TLigadoEnquanto {
    explicit TLigadoEnquanto(bool &ligado, bool valor = true) : ligado(ligado) { ligado = valor; }
    ~TLigadoEnquanto() { ligado = false; }
    TLigadoEnquanto(const TLigadoEnquanto &) = delete;
    TLigadoEnquanto &operator=(const TLigadoEnquanto &) = delete;
    bool &ligado;
};

} // namespace titulopagar

namespace titulopagar {

// ":NOME0, :NOME1, ..." for a list of values bound one by one.
QString ListaParametros(const QString &nome, int quantos);

} // namespace titulopagar
