#pragma once
// The root of the base screens: the white toolbar strip, plus what every
// base family shares: the user's rights, the Enter rules, the module-wide
// screen bookkeeping and the translators that follow the language dispatcher.
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"

#include <QPointer>
#include <QVariantMap>
#include <array>

namespace frame {

// ---- rights of the session user
// Reads tolva.pkg_tolva's three rights on "Data_Base": True when denied
// (1); null counts as allowed.
void LeDireitos(bool &NO_Insert, bool &NO_Update, bool &NO_Delete);
// Adds the rights' reading to reads about to go ahead together (see
// U_TOLVA::AntecipaConsultas) unless this action read them already.
void AntecipaDireitos(QList<std::pair<QString, QVariantMap>> &consultas);

// ---- Enter handling: one rule, a table of differences per family
enum class TEnterAcao { Proximo, Passa };
struct TRegraEnter {
    bool gridProximaColuna;  // TDBGrid: next column (wrapping) and the key passed on
    TEnterAcao memo;         // TCustomMemo and descendants
    TEnterAcao cxGridSite;   // the focusable inside of a DevExpress grid
};
extern const TRegraEnter RegraSingleForm;   // generation 2 simple screens, gen-5 browse
extern const TRegraEnter RegraSingleForm5;  // generation 5 simple screens
extern const TRegraEnter RegraFilter;       // OK/Cancel dialog and both record editors
extern const TRegraEnter RegraEntryGrid2;   // everything moves on
void TrataEnter(ui::TForm &form, QChar &key, const TRegraEnter &regra);

// ---- module-wide bookkeeping of the base screens
void MarcaTelaCriada();
void MarcaBrowseCriado();
void DefineTelaAtual(const QString &nome);

// ---- translators
// The module's one translation dispatcher, siLangDispatcher_Main of the data
// module: Portuguese, Spanish, English, in that order. Every translator of the
// base screens follows it, so switching its language relabels them all.
ui::TsiLangDispatcher &DispatcherPrincipal();

// ---- the toolbar strip of every base screen
struct TToolbarStrip {
    ui::TPanel *Panel_ToolBar = nullptr;
    ui::TBevel *Bevel_Panel = nullptr;
    ui::TPanel *Panel_TopToolBar = nullptr;
    ui::TToolBar *ToolBar1 = nullptr;
};
// Top-aligned white panel with a bottom line, a thin top panel and the toolbar.
// Forms hold the strip as a base, so its parts are members of the form.
TToolbarStrip MontaToolbarStrip(QWidget *parent, int buttonWidth, int buttonHeight, const QString &panelName = "Panel_ToolBar");
ui::TSpeedButton *AdicionaBotao(ui::TToolBar *bar, const QString &name, const QString &caption, const QString &hint);
// A narrow gap between button groups.
void AdicionaDivisor(ui::TToolBar *bar, const QString &name);
// A menu item that clicks its button (and is dead while the button is).
ui::TMenuItem *AdicionaItem(ui::TMenu *menu, const QString &name, const QString &caption, const QString &shortCut,
                            ui::TSpeedButton *button);

class TF_Global_Form : public ui::TForm, public TToolbarStrip {
    Q_OBJECT
public:
    explicit TF_Global_Form(QWidget *owner = nullptr, const QString &name = "F_Global_Form");
    virtual void B_SairClick(QObject *Sender);
protected:
    TF_Global_Form(QWidget *owner, const QString &name, int buttonWidth, int buttonHeight);
};

} // namespace frame
