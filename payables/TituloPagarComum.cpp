/*
 * Gives the payable-title screens null-tolerant conversions, short reads and statements with named
 * values, and saves for queries with cached updates. PerguntaGravarSemTransacao decides whether
 * there is something to save and hands over to GravaSemTransacao, while ExcluiSemTransacao handles
 * a delete by itself. The save helpers open no transaction, so a caller that needs several writes
 * to succeed or fail together must provide one. Errors pass through to the caller after the row's
 * state has been put right.
 */
#include "payables/TituloPagarComum.h"

#include "frame/common/U_TOLVA.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"

namespace titulopagar {

double Numero(const QVariant &v) { return Vazio(v) ? 0.0 : v.toDouble(); }
QString Texto(const QVariant &v) { return Vazio(v) ? QString() : v.toString(); }
// Only an invalid or null value counts; a non-null empty string does not.
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull(); }

QVariant Valor(const QString &sql, const QVariantMap &binds)
{
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, sql, binds);
    return q->IsEmpty() ? QVariant() : q->Fields(0).Value();
}

void Executa(const QString &sql, const QVariantMap &binds)
{
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
}

std::pair<QString, QVariantMap> LeituraNomeEmpresa(double empresa)
{
    return {QStringLiteral("SELECT RAZAO_SOCIAL FROM TOLVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA"),
            {{QStringLiteral("EMPRESA"), empresa}}};
}

QString NomeEmpresa(double empresa)
{
    const auto [sql, binds] = LeituraNomeEmpresa(empresa);
    return Texto(Valor(sql, binds));
}

bool ChaveLigada(const QString &coluna)
{
    const QVariant v = U_TOLVA::BuscaConfiguracao(coluna);
    return !Vazio(v) && v.toString().trimmed() == QLatin1String("1");
}

void FocaDetalhe(const char *nome)
{
    if (!F_Titulo_Pagar_Detalhe)
        return;
    if (auto *c = ui::AsControl(F_Titulo_Pagar_Detalhe->findChild<QWidget *>(QString::fromLatin1(nome))))
        if (c->CanFocus())
            F_Titulo_Pagar_Detalhe->SetActiveControl(c->Widget());
}

namespace {
bool Editando(const db::TQuery &q) { return q.State() == db::dsEdit || q.State() == db::dsInsert; }
} // namespace

void GravaSemTransacao(db::TQuery &linhas)
{
    try {
        // The order is fixed: Post moves the edited row into the cache, ApplyUpdates writes the
        // cache to the database, and CommitUpdates then clears it.
        if (Editando(linhas))
            linhas.Post();
        linhas.ApplyUpdates();
        linhas.CommitUpdates();
    } catch (...) {
        // Reopens the row when Post had already succeeded; if Post itself failed, the row is still
        // being edited and needs nothing.
        if (linhas.State() == db::dsBrowse && !linhas.IsEmpty())
            linhas.Edit();
        throw;
    }
}

void ExcluiSemTransacao(db::TQuery &linhas)
{
    linhas.Delete();
    try {
        linhas.ApplyUpdates();
    } catch (...) {
        linhas.CancelUpdates();
        throw;
    }
    linhas.CommitUpdates();
}

void MostraNaLinha(db::TQuery &linhas, const std::function<void()> &mostra)
{
    // The destructor also runs when `mostra` throws, so no half-made row stays behind.
    struct Cancela {
        db::TQuery &q;
        ~Cancela()
        {
            if (Editando(q))
                q.Cancel();
        }
    } cancela{linhas};
    mostra();
}

void PerguntaGravarSemTransacao(db::TQuery &linhas, const QString &pergunta, ui::TCloseAction &Action)
{
    if (!linhas.Active() || !linhas.CachedUpdates())
        return;
    // Brings text still sitting in a control into the row, so that the test below counts it as a
    // change.
    if (Editando(linhas))
        linhas.UpdateRecord();
    if (!linhas.UpdatesPending() && !U_TOLVA::RegistroAlterado(&linhas))
        return;
    if (ui::MessageDlg(pergunta, ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    const ui::TCloseAction pedida = Action;
    Action = ui::caNone;
    GravaSemTransacao(linhas);
    Action = pedida;
}

} // namespace titulopagar

namespace titulopagar {

// ("CHAVE", 2) gives ":CHAVE0, :CHAVE1"; a count of 0 gives an empty string.
QString ListaParametros(const QString &nome, int quantos)
{
    QStringList l;
    for (int i = 0; i < quantos; ++i)
        l << QStringLiteral(":%1%2").arg(nome).arg(i);
    return l.join(QStringLiteral(", "));
}

} // namespace titulopagar
