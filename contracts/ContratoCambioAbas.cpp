/*
 * Gives the contract tabs their common steps: saving the contract before child rows are touched,
 * checking the user's rights, running a lookup and reading typed keys and numbers. Refusals go
 * through Recusa, which shows the message and then aborts, so code after a refused check does not
 * run. The contract's query and its save step come from the context the caller passes in, and the
 * lookup reuses the application's shared dialog when there is one.
 */
#include "contracts/ContratoCambioAbas.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_Global_Form.h"
#include "frame/forms/U_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Interaction.h"

#include <memory>

namespace contratos {

QString ArquivoPlanilhaJuros()
{
    const QString pasta = U_TOLVA::DiretorioTemporarioUsuario();
    return pasta.isEmpty() ? QString() : pasta + QStringLiteral("calculos_juros_ACC_ACE.xls");
}

void GravaContrato(const TContratoCambioContexto &ctx, bool tambemInsercao, bool reedita)
{
    db::TQuery *c = ctx.Contrato;
    // Without a query or a save step the call does nothing and reports nothing.
    if (!c || !ctx.Grava)
        return;
    const bool editando = c->State() == db::dsEdit || (tambemInsercao && c->State() == db::dsInsert);
    if (!editando)
        return;
    ctx.Grava();
    // Goes back to edit only if the save really ended in browse state and a record is there to
    // edit.
    if (reedita && c->State() == db::dsBrowse && !c->IsEmpty())
        c->Edit();
}

void Mensagem(const QString &texto, ui::TMsgDlgType tipo) { ui::MessageDlg(texto, tipo, ui::mbOK); }

void Recusa(const QString &texto, ui::TMsgDlgType tipo)
{
    Mensagem(texto, tipo);
    rtl::Abort();
}

bool TemDireito(TDireito direito)
{
    // The flags are denials, so each answer below is inverted. They start false, which means
    // allowed.
    bool noInsert = false, noUpdate = false, noDelete = false;
    frame::LeDireitos(noInsert, noUpdate, noDelete);
    switch (direito) {
    case TDireito::Inclusao: return !noInsert;
    case TDireito::Alteracao: return !noUpdate;
    case TDireito::Exclusao: return !noDelete;
    }
    return false;
}

void ExigeDireito(TDireito direito)
{
    if (TemDireito(direito))
        return;
    // Indexed by the value of TDireito, so the texts must keep the order of the enum.
    static const char *const textos[] = {"Usuário sem permissão para incluir registros.",
                                         "Usuário sem permissão para alterar registros.",
                                         "Usuário sem permissão para excluir registros."};
    Recusa(QString::fromUtf8(textos[int(direito)]), ui::TMsgDlgType::mtInformation);
}

rtl::Variant Pesquisa5(const QString &sql, int resultField, int defaultField, int defaultOperator,
                       const U_TOLVA::Binds &binds)
{
    // Without the shared dialog a temporary one is created, and it is destroyed when this function
    // returns.
    TF_PesquisaGlobal5 *dialogo = F_PesquisaGlobal5;
    std::unique_ptr<TF_PesquisaGlobal5> proprio;
    if (!dialogo) {
        proprio.reset(ui::TForm::Create<TF_PesquisaGlobal5>(nullptr));
        dialogo = proprio.get();
    }
    return dialogo->Open(sql, resultField, defaultField, defaultOperator, pgWordSearch, QString(), binds);
}

bool ChaveInteira(const QString &texto, qint64 &chave)
{
    bool ok = false;
    // Blanks around the number are accepted: " 42 " gives 42, while "0", "-3" and "4x" are
    // refused. On refusal the caller's variable keeps its old value.
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok || v < 1)
        return false;
    chave = v;
    return true;
}

double Numero(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text that is not a number counts as 0 too, so the caller cannot tell it from a real zero.
    return ok ? d : 0;
}

} // namespace contratos
