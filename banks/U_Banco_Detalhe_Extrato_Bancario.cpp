/*
 * Edits one reconciliation rule and checks that its credit and debit histories exist and are of
 * the right kind. Both sides run through the same two functions, with a constant describing what
 * differs between them. Leaving a code box checks the typed code and fills in its description; the
 * search writes the picked code to the rule and then runs that same check. A refused code shows a
 * message, returns the focus to the box and aborts the operation. The code here changes fields of
 * the current row but does not post it.
 */
#include "banks/U_Banco_Detalhe_Extrato_Bancario.h"

#include "banks/BancoRotinas.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal.h"

#include "platform/db/Query.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

// Starts null, and the destructor clears it again if it still points to the form being destroyed.
TF_Banco_Detalhe_Extrato_Bancario *F_Banco_Detalhe_Extrato_Bancario = nullptr;

namespace {

// What tells the credit and the debit history apart.
struct TipoHistorico {
    const char *campo;      // the rule's column
    const char *descricao;  // its read-only description
    // Must equal the bind name that SaiHistorico writes in the SQL for this side, so change both
    // together.
    const char *parametro;  // the parameter of the kind check
    // Goes into the SQL text itself and not through a bind, so it has to remain a fixed constant.
    const char *tipo;       // 'C' or 'D'
    const char *mensagem;
};
// SaiHistorico recognises the credit side by the address of this object, so pass the object
// itself. A copy would select the debit SQL while still naming the credit parameter.
const TipoHistorico kCredito{"CODIGO_HISTORICO_BANCARIO", "DESC_HIST_CRE", "CODIGO_HISTORICO_BANCARIO", "C",
                             "Histórico Bancário não é do tipo 'Crédito'."};
const TipoHistorico kDebito{"CODIGO_HISTORICO_BANCARIO_DEB", "DESC_HIST_DEB", "CODIGO_HISTORICO_BANCARIO_DEB", "D",
                            "Histórico Bancário não é do tipo 'Débito'."};

// Does not return to its caller: rtl::Abort raises an exception, which is why the callers have no
// return after it. The focus must be set before that, since nothing later in the function would
// run.
void RecusaHistorico(ui::TDBEdit *caixa, const QString &mensagem)
{
    ui::MessageDlg(mensagem, ui::mtInformation, ui::mbOK);
    U_TOLVA::FocaControle(caixa);
    rtl::Abort();
}

// Checks in two steps so that the user learns which rule was broken. A debit code typed in the
// credit box is found by the first lookup, but the second, limited to kind 'C', returns no row and
// gives the credit message. The first lookup alone would accept it.
void SaiHistorico(db::TDataSet &regra, ui::TDBEdit *caixa, const TipoHistorico &t)
{
    db::TField &descricao = regra.FieldByName(t.descricao);
    // Takes the text of the box, not the field's value. A text of blanks only is trimmed to empty
    // and handled as no code.
    const QString codigo = caixa->Text().trimmed();
    if (codigo.isEmpty()) {
        // An empty code is accepted, so either history may be left out. The old description is
        // cleared with it, but only while the row is being edited, so merely passing through the
        // box does not alter a row.
        if (bancos::EmEdicao(regra))
            descricao.Clear();
        return;
    }
    const QVariant nome = U_TOLVA::BuscaCampo("tolva_fin.historico_bancario", "DESCRICAO", "CODIGO_HISTORICO_BANCARIO", {}, codigo);
    // A null description is taken to mean that the code does not exist.
    if (rtl::VarIsNull(nome))
        RecusaHistorico(caixa, QStringLiteral("Histórico Bancário Inexistente."));
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().Add(QStringLiteral("SELECT hb.CODIGO_HISTORICO_BANCARIO"));
    q.SQL().Add(QStringLiteral("  FROM tolva_fin.historico_bancario hb, tolva_fin.especie_movimento esp"));
    q.SQL().Add(QStringLiteral(" WHERE esp.codigo_especie_movimento = hb.codigo_especie_movimento"));
    if (&t == &kCredito)
        q.SQL().Add(QStringLiteral("and hb.CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO"));
    else
        q.SQL().Add(QStringLiteral("and hb.CODIGO_HISTORICO_BANCARIO  = :CODIGO_HISTORICO_BANCARIO_DEB"));
    // The kind belongs to the movement species, not to the history, hence the join. A history
    // without a matching species also yields no row and is refused.
    q.SQL().Add(QStringLiteral("and esp.tipo = '%1'").arg(QLatin1String(t.tipo)));
    q.ParamByName(t.parametro).SetAsString(codigo);
    q.Open();
    if (q.IsEmpty())
        RecusaHistorico(caixa, QString::fromUtf8(t.mensagem));
    // Reached only after both checks, so a refused code leaves the previous description in place.
    if (bancos::EmEdicao(regra))
        descricao.SetValue(nome);
}

} // namespace

TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(QWidget *owner, db::TDataSource *ds)
    : TF_DetailGrid2(owner, QStringLiteral("F_Banco_Detalhe_Extrato_Bancario")), m_ds(ds)
{
    SetCaption(QStringLiteral("Banco Extrato Bancário"));
    resize(560, 300);
    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alClient);
    DBEdit1 = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, "DBEdit1", "Descrição", ds, "HISTORICO_CORRESPONDENTE", 10, 8, 520);
    DBEdit1->SetCharCase(ui::ecUpperCase);
    // Builds one history line: code box, search button and description. The button and text come
    // back through reference parameters and the box as the result. With y = 52 the button sits at
    // 68 and the text at 71, beside the box under its label.
    auto historico = [&](const char *edit, const char *botao, const char *texto, const char *caption, const char *campo,
                         const char *descricao, int y, ui::TSpeedButton *&b, ui::TDBText *&t) {
        auto *e = bancos::CampoComRotulo<ui::TDBEdit>(Panel1, edit, QString::fromUtf8(caption), ds, campo, 10, y, 80);
        b = new ui::TSpeedButton(Panel1, QString::fromLatin1(botao));
        b->SetCaption(QStringLiteral("..."));
        b->SetBounds(94, y + 16, 24, 22);
        t = new ui::TDBText(Panel1, QString::fromLatin1(texto), ds, QString::fromLatin1(descricao));
        t->SetBounds(126, y + 19, 400, 18);
        return e;
    };
    DBEdit2 = historico("DBEdit2", "b_banco", "DBText1", "Histórico Bancário Crédito", "CODIGO_HISTORICO_BANCARIO",
                        "DESC_HIST_CRE", 52, b_banco, DBText1);
    DBEdit3 = historico("DBEdit3", "b_bancoDeb", "DBText2", "Histórico Bancário Débito", "CODIGO_HISTORICO_BANCARIO_DEB",
                        "DESC_HIST_DEB", 96, b_bancoDeb, DBText2);
    DBEdit2->OnExit = [this](QObject *s) { DBEdit2Exit(s); };
    DBEdit3->OnExit = [this](QObject *s) { DBEdit3Exit(s); };
    DBEdit2->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { DBEdit2KeyDown(s, k, sh); };
    DBEdit3->OnKeyDown = [this](QObject *s, ui::Word &k, ui::TShiftState sh) { DBEdit3KeyDown(s, k, sh); };
    b_banco->OnClick = [this](QObject *s) { b_bancoClick(s); };
    b_bancoDeb->OnClick = [this](QObject *s) { b_bancoDebClick(s); };
    DBCheckBox1 = new ui::TDBCheckBox(Panel1, QStringLiteral("DBCheckBox1"), ds, QStringLiteral("ATUALIZA_EXTRATO"),
                                      QStringLiteral("Atualiza Extrato"));
    DBCheckBox1->ValueChecked = QStringLiteral("1");
    DBCheckBox1->ValueUnchecked = QStringLiteral("0");
    DBCheckBox1->SetBounds(10, 150, 140, 20);
    rdgFormaBuscaHist = new ui::TDBRadioGroup(Panel1, QStringLiteral("rdgFormaBuscaHist"), ds,
                                              QStringLiteral("FORMA_BUSCA_HIST_BANCARIO"));
    rdgFormaBuscaHist->SetCaption(QStringLiteral("Forma Busca"));
    rdgFormaBuscaHist->SetItems({QStringLiteral("Texto Exato"), QStringLiteral("Texto Iniciado Por")});
    // Values pair with the items by position: "Texto Exato" stores 0 and "Texto Iniciado Por"
    // stores 1. Reordering one list alone would change the meaning of stored rules.
    rdgFormaBuscaHist->Values = {QStringLiteral("0"), QStringLiteral("1")};
    rdgFormaBuscaHist->SetColumns(2);
    rdgFormaBuscaHist->SetBounds(170, 140, 300, 46);
    FirstTabField = DBEdit1;
}

TF_Banco_Detalhe_Extrato_Bancario::~TF_Banco_Detalhe_Extrato_Bancario()
{
    // Another instance may have taken over the global pointer, and that one must not be cleared.
    if (F_Banco_Detalhe_Extrato_Bancario == this)
        F_Banco_Detalhe_Extrato_Bancario = nullptr;
    // Runs in the destructor body, while the child controls still exist; the base destructors
    // delete them afterwards.
    bancos::DesligaDados(this);
}

void TF_Banco_Detalhe_Extrato_Bancario::FormShow(QObject *Sender)
{
    TF_DetailGrid2::FormShow(Sender);
    U_TOLVA::FocaControle(DBEdit1);
}

void TF_Banco_Detalhe_Extrato_Bancario::Novo()
{
    TF_DetailGrid2::Novo();
    // A form not yet on screen is left alone here, as FormShow sets the focus when it appears.
    if (Visible())
        U_TOLVA::FocaControle(DBEdit1);
}

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit2Exit(QObject *) { SaiHistorico(*m_ds->DataSet(), DBEdit2, kCredito); }

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit3Exit(QObject *) { SaiHistorico(*m_ds->DataSet(), DBEdit3, kDebito); }

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit2KeyDown(QObject *, ui::Word &Key, ui::TShiftState)
{
    if (Key == ui::VK_F3)
        b_banco->ClickIfEnabled();
}

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit3KeyDown(QObject *, ui::Word &Key, ui::TShiftState)
{
    if (Key == ui::VK_F3)
        b_bancoDeb->ClickIfEnabled();
}

namespace {

// Offers only histories of the requested kind. A cancelled search returns null and leaves the rule
// untouched, without even putting it into edit.
void PesquisaHistorico(db::TDataSet &regra, ui::TDBEdit *caixa, const TipoHistorico &t,
                       const std::function<void()> &saida)
{
    U_TOLVA::FocaControle(caixa);
    TF_PesquisaGlobal &p = *F_PesquisaGlobal;
    // The search form is shared with other screens, so the previous query and its text are removed
    // before new lines are added.
    p.Query.Close();
    p.Query.SQL().Clear();
    p.Query.SQL().Add(QStringLiteral("SELECT hb.DESCRICAO \"Descrição\", hb.CODIGO_HISTORICO_BANCARIO \"Código\""));
    p.Query.SQL().Add(QStringLiteral("  FROM tolva_fin.historico_bancario hb, tolva_fin.especie_movimento esp"));
    p.Query.SQL().Add(QStringLiteral(" WHERE esp.codigo_especie_movimento = hb.codigo_especie_movimento"));
    p.Query.SQL().Add(QStringLiteral("   and hb.DESCRICAO like :WordSearch"));
    p.Query.SQL().Add(QStringLiteral("   and esp.tipo = '%1'").arg(QLatin1String(t.tipo)));
    // Columns count from 1: the description is 1 and the code is 2, so the code is what Open
    // returns.
    p.ResultField = 2;
    p.WordSearch = true;
    const QVariant codigo = p.Open();
    if (rtl::VarIsNull(codigo))
        return;
    if (!bancos::EmEdicao(regra))
        regra.Edit();
    regra.FieldByName(t.campo).SetValue(codigo);
    // The exit check reads the box's text, so the field has to be set first for the box to show
    // the new code. The check then fills in the description.
    saida();
}

} // namespace

void TF_Banco_Detalhe_Extrato_Bancario::b_bancoClick(QObject *)
{
    PesquisaHistorico(*m_ds->DataSet(), DBEdit2, kCredito, [this] { DBEdit2Exit(DBEdit2); });
}

void TF_Banco_Detalhe_Extrato_Bancario::b_bancoDebClick(QObject *)
{
    PesquisaHistorico(*m_ds->DataSet(), DBEdit3, kDebito, [this] { DBEdit3Exit(DBEdit3); });
}
