// The origin choice of the title detail: what each origin shows, the
// unlinking of purchase invoices when a title leaves them, and the two
// routines that narrow the choice.
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

using namespace titulopagar;

// Keeps the controls around the origin radio group in step with the chosen origin and handles a
// title that leaves its purchase invoices. Entering the group stores its index in oldOrigem; a
// change shows or hides the invoice, contract and academic controls; a click sets what is enabled
// and may ask about the linked invoices. Yes only raises DesvinculaNotas, which the save hook
// registered here acts on; No puts back oldOrigem, so the enter handler has to run before the
// click. The last two routines narrow the selectable origins from the title record held by Browse.
void TF_Titulo_Pagar_Detalhe::LigaOrigem()
{
    RG_Origem->OnEnter = [this](QObject *s) { RG_OrigemEnter(s); };
    RG_Origem->OnPropertiesChange = [this](QObject *s) { RG_OrigemChange(s); };
    RG_Origem->OnClick = [this](QObject *s) { RG_OrigemClick(s); };
    RG_Origem->OnExit = [this](QObject *s) { RG_OrigemExit(s); };
    // The unlinking confirmed by the user is written with the title, in the
    // save's own transaction: a failed or dropped save leaves the invoices linked.
    GanchoQueSoGrava([this](bool exclusao) {
        if (exclusao || !DesvinculaNotas)
            return;
        // The key is read when the hook runs, not when it is registered, so it belongs to the
        // title being saved.
        const U_TOLVA::Binds chave{{QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))}};
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR\n"
                                           "   SET SEQUENCIAL_NOTA_ENTRADA = NULL\n"
                                           " WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
                            chave);
        // Both links have to go: the invoice list also reads VENCIMENTOS_NOTA, so clearing the
        // title's own column alone would leave those invoices listed.
        Executa(QStringLiteral("DELETE FROM TOLVA_MAT.VENCIMENTOS_NOTA\n"
                                           "WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
                            chave);
    });
}

// Gives -1 when the group does not offer that origin.
int TF_Titulo_Pagar_Detalhe::IndiceOrigem(const QString &origem) const { return RG_Origem->Values.indexOf(origem); }

void TF_Titulo_Pagar_Detalhe::RG_OrigemEnter(QObject *) { oldOrigem = RG_Origem->ItemIndex(); }

void TF_Titulo_Pagar_Detalhe::RG_OrigemChange(QObject *)
{
    const QString origem = RG_Origem->ItemValue(RG_Origem->ItemIndex()).toString();
    const bool comNota = QStringList{"M", "T", "A"}.contains(origem);
    Label32->SetVisible(comNota);
    TabSheet6->SetTabVisible(comNota);
    // A title tied to an exchange contract hides the contract fields whatever its origin.
    const bool semContratoCambio = int(Numero(T().FieldValues(QStringLiteral("CONTRATO_CAMBIO")))) == 0;
    const bool contrato = (origem == QLatin1String("T") || (origem == QLatin1String("P") && Browse->v_CadastroContrato)) &&
                          semContratoCambio;
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{Label40, DBEdit18, B_Contrato})
        c->SetVisible(contrato);
    const bool academico = origem == QLatin1String("C");
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{Label9, dbdtDocumento, b_Matricula})
        c->SetVisible(academico);
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemClick(QObject *)
{
    const int indice = RG_Origem->ItemIndex();
    if (indice == 0) {
        TabSheet6->SetTabVisible(true);
        DBEdit20->SetEnabled(false);
        if (EmEdicao())
            T().FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("M"));
    } else {
        const bool comNota = indice == 1 || indice == 2;
        TabSheet6->SetTabVisible(comNota);
        DBEdit20->SetEnabled(!comNota);
    }
    // Comes after the origin rules on purpose: while a stored title is edited, the replication
    // setting overrides what the chosen index just did to DBEdit20.
    if (T().State() == db::dsEdit) {
        const bool replica = ChaveLigada(QStringLiteral("utiliza_replicacao_dados"));
        Habilita({DBEdit20, b_Empresa}, !replica);
        DBEdit20->SetReadOnly(replica);
    }
    Cor(DBEdit2);
    Cor(DBEdit20);
    BuscaLocalCobrancaUsuario();
    // The first three positions keep their invoices, so only index 3 or higher with rows loaded
    // goes on to the question.
    if (indice <= 2 || !Q_NotaEntrada.Active() || Q_NotaEntrada.IsEmpty())
        return;
    if (ui::MessageDlg(QStringLiteral("As notas relacionadas ao título serão excluidas!") + QLatin1Char('\r') +
                           QStringLiteral("Confirma a exclusão?"),
                       ui::mtWarning, ui::mbYes | ui::mbNo) == ui::mrYes) {
        DesvinculaNotas = true;
        return;
    }
    RG_Origem->SetItemIndex(oldOrigem);
    RG_Origem->update();
    if (RG_Origem->CanFocus())
        SetActiveControl(RG_Origem);
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemExit(QObject *)
{
    if (Texto(T().FieldValues(QStringLiteral("ORIGEM"))) == QLatin1String("T") &&
        Numero(T().FieldValues(QStringLiteral("CONTRATO_CAMBIO"))) == 0 && DBEdit18->CanFocus())
        SetActiveControl(DBEdit18);
}

namespace {
// Positions 1, 2, 3, 5, 6 and 7 off and the fourth ("Outras Despesas") on;
// an eighth button keeps its state.
void SoOutrasDespesas(ui::TDBRadioGroup *rg)
{
    for (int i : {0, 1, 2, 4, 5, 6})
        rg->SetItemEnabled(i, false);
    rg->SetItemEnabled(3, true);
}
} // namespace

void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso()
{
    // Does nothing unless the Browse window is visible.
    if (!Browse->isVisible())
        return;
    const QString origem = Texto(Browse->Q_TituloPagar.FieldValues(QStringLiteral("ORIGEM")));
    if (origem == QLatin1String("D") || origem == QLatin1String("P"))
        SoOutrasDespesas(RG_Origem);
}

void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao()
{
    db::TQuery &t = Browse->Q_TituloPagar;
    const QString situacao = Texto(t.FieldValues(QStringLiteral("SITUACAO_APROVACAO")));
    // All three must hold: the record is in edit, the chosen origin is P and the approval status
    // is N or V.
    if (t.State() != db::dsEdit || RG_Origem->ItemValue(RG_Origem->ItemIndex()).toString() != QLatin1String("P") ||
        !(situacao == QLatin1String("N") || situacao == QLatin1String("V")))
        return;
    Habilita({DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15, B_Especie, edmObservacao, edmObservacaoPagFor, b_adiciona,
              b_modifica, b_exclui, RG_Origem},
             true);
    for (QWidget *w : std::initializer_list<QWidget *>{DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15})
        ui::AsControl(w)->SetColor(ui::clWindow);
    // The order matters: this call switches off positions 0 and 1, which the contract registration
    // setting then switches on again.
    SoOutrasDespesas(RG_Origem);
    if (Browse->v_CadastroContrato) {
        RG_Origem->SetItemEnabled(0, true);
        RG_Origem->SetItemEnabled(1, true);
    }
}
