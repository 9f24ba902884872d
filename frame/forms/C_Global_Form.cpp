/*
 * Gives the base screens their shared behaviour: the rights query, Enter handling, the writes to
 * U_TOLVA's screen state, and the builders of toolbar, buttons and menu items. TrataEnter takes
 * the differences between families from a TRegraEnter, so one function serves all the rules.
 * TF_Global_Form calls MontaToolbarStrip in its constructor, and descendants then add their
 * buttons to the ToolBar1 it leaves behind.
 */
#include "frame/forms/C_Global_Form.h"

#include "frame/common/U_TOLVA.h"

#include "platform/db/Query.h"
#include "platform/rtl/ActionValue.h"
#include "platform/ui/Grids.h"

#include <array>

namespace frame {

// ---- rights

namespace {
const QString kDireitos = QStringLiteral("SELECT NVL(tolva.pkg_tolva.get_NO_INSERT,0) NO_INSERT, "
                                         "NVL(tolva.pkg_tolva.get_NO_UPDATE,0) NO_UPDATE, "
                                         "NVL(tolva.pkg_tolva.get_NO_DELETE,0) NO_DELETE from DUAL");
// The forms of one action (a detail and the grids it refreshes after a
// save) share one reading of the user's rights.
rtl::ActionValue<std::array<bool, 3>> g_direitos;
} // namespace

void LeDireitos(bool &NO_Insert, bool &NO_Update, bool &NO_Delete)
{
    // The query runs only when this action has no reading kept; otherwise the flags come from
    // g_direitos. Their order, insert, update, delete, must match the indexes used after the call.
    const std::array<bool, 3> d = g_direitos.Get([] {
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(kDireitos);
        // Sent ahead alone, the rights come whole as a lookup, as where a
        // screen sends them with its other reads: no reading session's
        // transaction is left to end after them.
        db::TQuery::OpenAhead({&q});
        q.Open();
        auto negado = [&q](const char *campo) { return q.FieldByName(QLatin1String(campo)).AsInteger() == 1; };
        return std::array<bool, 3>{negado("NO_INSERT"), negado("NO_UPDATE"), negado("NO_DELETE")};
    });
    NO_Insert = d[0];
    NO_Update = d[1];
    NO_Delete = d[2];
}

void AntecipaDireitos(QList<std::pair<QString, QVariantMap>> &consultas)
{
    // Appends the very statement LeDireitos opens, without parameters; with a reading already kept
    // there is nothing to send ahead.
    if (!g_direitos.Kept())
        consultas.append({kDireitos, {}});
}

// ---- Enter

const TRegraEnter RegraSingleForm{true, TEnterAcao::Proximo, TEnterAcao::Proximo};
const TRegraEnter RegraSingleForm5{true, TEnterAcao::Passa, TEnterAcao::Passa};
const TRegraEnter RegraFilter{true, TEnterAcao::Passa, TEnterAcao::Proximo};
const TRegraEnter RegraEntryGrid2{false, TEnterAcao::Proximo, TEnterAcao::Proximo};

// Clearing the key keeps Enter from the control, and leaving it set lets the control have it. A
// null active control matches none of the casts and ends in SelectNext.
void TrataEnter(ui::TForm &form, QChar &key, const TRegraEnter &regra)
{
    if (key != QChar(13))
        return;
    QWidget *ativo = form.ActiveControl();
    if (auto *grid = dynamic_cast<ui::TDBGrid *>(ativo); grid && regra.gridProximaColuna) {
        const int colunas = int(grid->VisibleColumns().size());
        const int atual = grid->SelectedIndex();
        // With 5 visible columns, index 1 moves to 2 and index 4 wraps to 0. Returning here leaves
        // the key set, so the grid receives it too.
        grid->SetSelectedIndex(atual < colunas - 1 ? atual + 1 : 0);
        return;
    }
    // A memo that gets the key can insert its line break; under Proximo it falls through and the
    // focus moves on.
    if (dynamic_cast<ui::TMemo *>(ativo) && regra.memo == TEnterAcao::Passa)
        return;
    if (dynamic_cast<ui::TcxGridSite *>(ativo) && regra.cxGridSite == TEnterAcao::Passa)
        return;
    key = QChar();
    form.SelectNext();
}

// ---- bookkeeping

void MarcaTelaCriada() { U_TOLVA::TelaCriada = true; }
void MarcaBrowseCriado() { U_TOLVA::BrowseCriado = true; }
void DefineTelaAtual(const QString &nome) { U_TOLVA::TelaAtual = nome; }

// ---- translators

ui::TsiLangDispatcher &DispatcherPrincipal()
{
    // Lives as long as the program: screens and the data module come and go.
    static auto *dispatcher = new ui::TsiLangDispatcher(nullptr, QStringLiteral("siLangDispatcher_Main"));
    return *dispatcher;
}

// ---- toolbar strip

TToolbarStrip MontaToolbarStrip(QWidget *parent, int buttonWidth, int buttonHeight, const QString &panelName)
{
    TToolbarStrip s;
    s.Panel_ToolBar = new ui::TPanel(parent, panelName);
    s.Panel_ToolBar->SetAlign(ui::alTop);
    // A button height of 26 gives a 38 pixel panel: 4 go to the top panel and 2 to the bevel,
    // which leaves 32 for the toolbar.
    s.Panel_ToolBar->SetHeight(buttonHeight + 12);
    s.Panel_ToolBar->SetColor(ui::clWhite);
    s.Panel_TopToolBar = new ui::TPanel(s.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    s.Panel_TopToolBar->SetAlign(ui::alTop);
    s.Panel_TopToolBar->SetHeight(4);
    s.Panel_TopToolBar->SetColor(ui::clWhite);
    s.Bevel_Panel = new ui::TBevel(s.Panel_ToolBar, QStringLiteral("Bevel_Panel"));
    s.Bevel_Panel->SetAlign(ui::alBottom);
    s.Bevel_Panel->SetHeight(2);
    s.ToolBar1 = new ui::TToolBar(s.Panel_ToolBar, QStringLiteral("ToolBar1"));
    s.ToolBar1->SetAlign(ui::alClient);
    s.ToolBar1->SetColor(ui::clWhite);
    s.ToolBar1->ButtonWidth = buttonWidth;
    s.ToolBar1->ButtonHeight = buttonHeight;
    return s;
}

ui::TSpeedButton *AdicionaBotao(ui::TToolBar *bar, const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new ui::TSpeedButton(bar, name);
    b->SetCaption(caption);
    b->SetHint(hint);
    // The size is read from the toolbar, so ButtonWidth and ButtonHeight must be set before the
    // first button is added.
    b->SetBounds(0, 0, bar->ButtonWidth, bar->ButtonHeight);
    return b;
}

void AdicionaDivisor(ui::TToolBar *bar, const QString &name)
{
    auto *d = new ui::TBevel(bar, name);
    d->SetBounds(0, 0, 8, bar->ButtonHeight);
}

ui::TMenuItem *AdicionaItem(ui::TMenu *menu, const QString &name, const QString &caption, const QString &shortCut,
                            ui::TSpeedButton *button)
{
    ui::TMenuItem *item = menu->Add(name, caption, shortCut.isEmpty() ? 0 : ui::TextToShortCut(shortCut));
    if (button) {
        item->Button = button;
        // The lambda keeps a bare pointer, so the button must live as long as the item can be
        // clicked. A caller may still replace OnClick, as TSingleForm does for Sair1.
        item->OnClick = [button](QObject *) { button->Click(); };
    }
    return item;
}

// ---- TF_Global_Form

TF_Global_Form::TF_Global_Form(QWidget *owner, const QString &name) : TF_Global_Form(owner, name, 70, 26) {}

TF_Global_Form::TF_Global_Form(QWidget *owner, const QString &name, int buttonWidth, int buttonHeight)
    : ui::TForm(owner, name)
{
    SetCaption(QStringLiteral("<Inserir um Título>"));
    SetBorderStyle(ui::bsSingle);
    resize(520, 320);
    // Assigning to the base part makes the panels and toolbar members of the form; this must
    // precede anything that uses ToolBar1.
    static_cast<TToolbarStrip &>(*this) = MontaToolbarStrip(this, buttonWidth, buttonHeight);
}

void TF_Global_Form::B_SairClick(QObject *) { Close(); }

} // namespace frame
