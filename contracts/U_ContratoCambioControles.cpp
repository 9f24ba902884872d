/*
 * Places the repeated controls of the contract screens at fixed offsets and runs their lookups.
 * Positions chain from left to right: the button takes its place from the edit and the description
 * from the button, so each must be placed before the next is made.
 */
#include "contracts/U_ContratoCambioControles.h"

namespace contratos {

ui::TLabel *Rotulo(QWidget *parent, const QString &texto, int x, int y)
{
    auto *l = new ui::TLabel(parent, {}, texto);
    l->SetBounds(x, y, 220, 14);
    return l;
}

ui::TDBEdit *Campo(QWidget *parent, const QString &rotulo, const QString &nome, db::TDataSource *ds,
                   const QString &campo, int x, int y, int largura)
{
    if (!rotulo.isEmpty())
        Rotulo(parent, rotulo, x, y);
    auto *e = new ui::TDBEdit(parent, nome, ds, campo);
    // The caption sits at y and the edit 15 below it: with y at 10 the edit covers 25 to 46. The
    // offset stays even without a caption, so edits in one row line up.
    e->SetBounds(x, y + 15, largura, 21);
    return e;
}

ui::TcxDBDateEdit *Data(QWidget *parent, const QString &rotulo, const QString &nome, db::TDataSource *ds,
                        const QString &campo, int x, int y)
{
    Rotulo(parent, rotulo, x, y);
    auto *e = new ui::TcxDBDateEdit(parent, nome, ds, campo);
    e->SetBounds(x, y + 15, 100, 21);
    return e;
}

ui::TSpeedButton *BotaoPesquisa(QWidget *parent, const QString &nome, ui::TDBEdit *edit)
{
    auto *b = new ui::TSpeedButton(parent, nome);
    b->SetCaption(QStringLiteral("..."));
    b->SetBounds(edit->Left() + edit->Width() + 2, edit->Top(), 22, 21);
    b->SetHint(QStringLiteral("Pesquisa (F3)"));
    ui::BindLookup(edit, b);
    return b;
}

ui::TDBEdit *Descricao(QWidget *parent, const QString &nome, db::TDataSource *ds, const QString &campo,
                       ui::TSpeedButton *botao, int largura)
{
    auto *e = new ui::TDBEdit(parent, nome, ds, campo);
    // The button is 22 wide, so 26 leaves a gap of 4.
    e->SetBounds(botao->Left() + 26, botao->Top(), largura, 21);
    SomenteLeitura(e);
    return e;
}

void SomenteLeitura(ui::TCustomEdit *edit)
{
    edit->SetReadOnly(true);
    edit->SetTabStop(false);
    edit->SetColor(ui::clMenu);
}

} // namespace contratos

#include "frame/forms/U_PesquisaGlobal5.h"

namespace contratos {

bool PesquisaNoCampo(ui::TForm &form, ui::TDBEdit *edit, db::TDataSet &dados, const QString &campo, const QString &sql,
                     int resultField, int defaultField, int defaultOperator, const QVariantMap &binds)
{
    form.SetActiveControl(edit);
    if (!F_PesquisaGlobal5)
        return false;
    const rtl::Variant v = F_PesquisaGlobal5->Open(sql, resultField, defaultField, defaultOperator, pgWordSearch, QString(), binds);
    if (rtl::VarIsNull(v))
        return false;
    // A row already being edited or inserted is left in its state.
    if (dados.State() != db::dsEdit && dados.State() != db::dsInsert)
        dados.Edit();
    dados.FieldByName(campo).SetValue(v);
    // The edit shows the stored value before its exit handler runs, as if the user had typed it
    // and left.
    edit->Reload();
    if (edit->OnExit)
        edit->OnExit(edit);
    return true;
}

} // namespace contratos
