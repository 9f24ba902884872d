#pragma once
// The root of the base screens: the white toolbar strip, plus what every
// base family shares: the user's rights, the Enter rules, the module-wide
// screen bookkeeping and the translators that follow the language dispatcher.
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Menus.h"

#include <QPointer>
#include <array>

namespace frame {

// ---- rights of the session user
// Reads tolva.pkg_tolva's three rights on "Data_Base": True when denied
// (1); null counts as allowed.
void LeDireitos(bool &NO_Insert, bool &NO_Update, bool &NO_Delete);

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
// Languages: 1 Portuguese, 2 Spanish, 3 English.
class TsiLang;
class TsiLangDispatcher {
public:
    static TsiLangDispatcher &Main();  // siLangDispatcher_Main of the data module
    int ActiveLanguage() const { return m_language; }
    // Anything but 2 or 3 is Portuguese. Relabels every translator that follows it.
    void SetActiveLanguage(int language);
    void Add(TsiLang *lang);
    void Remove(TsiLang *lang);
private:
    int m_language = 1;
    QList<TsiLang *> m_langs;
};

// Texts per language: Portuguese, Spanish, English. An empty translation
// keeps the Portuguese text.
using TTextos = std::array<QString, 3>;

// A form's translator: captions of named components and strings by name.
class TsiLang : public QObject {
    Q_OBJECT
public:
    TsiLang(QObject *owner, const QString &name);
    ~TsiLang() override;
    void AddCaption(const QString &component, const TTextos &textos);
    void AddString(const QString &id, const TTextos &textos);
    // The message-dialog titles (Confirm, Error, Information, Warning) and
    // buttons (Yes, No, Cancel, OK) in every language.
    void SetDialogTexts(const std::array<TTextos, 4> &titulos, const std::array<TTextos, 4> &botoes);
    // The string in the active language.
    QString GetTextOrDefault(const QString &id) const;
    // Applies the active language to the owner's components.
    void Translate();
private:
    static QString Pick(const TTextos &t, int language);
    QObject *m_owner;
    QList<QPair<QString, TTextos>> m_captions;
    QHash<QString, TTextos> m_strings;
    bool m_dialogs = false;
    std::array<TTextos, 4> m_titles, m_buttons;
};

// Sets a component's caption, whatever its kind (button, menu item, label).
void DefineCaption(QObject *component, const QString &caption);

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
