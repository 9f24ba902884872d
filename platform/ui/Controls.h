#pragma once
// Controls with the platform's names and behaviours. Every control is a Qt
// widget plus the TControl mixin (events, colour, tab stop, bounds, alignment,
// exact class name); objectName is the component name.
#include "platform/ui/Types.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QVariant>

namespace ui {

class TPopupMenu;
class TForm;

class TControl {
public:
    virtual ~TControl() = default;
    QWidget *Widget() { return dynamic_cast<QWidget *>(this); }
    const QWidget *Widget() const { return dynamic_cast<const QWidget *>(this); }

    QString Name() const;
    void SetName(const QString &name);
    // The exact platform class: routines acting on "exactly TDBEdit" compare this.
    QString ClassName() const { return ClassNameOf(Widget()); }

    TNotifyEvent OnClick, OnDblClick, OnEnter, OnExit, OnChange;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TPopupMenu *PopupMenu = nullptr;
    int Tag = 0;
    // Position among its siblings for Enter and Tab; -1 keeps creation order.
    int TabOrder = -1;

    bool Enabled() const;
    void SetEnabled(bool on);
    // The control's own flag, whatever its parents show.
    bool Visible() const;
    void SetVisible(bool on);
    QString Hint() const;
    void SetHint(const QString &hint);
    TColor Color() const { return m_color; }
    virtual void SetColor(TColor c);
    bool TabStop() const { return m_tabStop; }
    virtual void SetTabStop(bool on);
    TAlign Align() const { return m_align; }
    void SetAlign(TAlign a);
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetFontBold(bool bold);
    void SetFontColor(TColor c);

    // Enabled and showing, all parents and the form included.
    bool CanFocus() const;
    bool Focused() const;
    // Raises "Cannot focus a disabled or invisible window" when it cannot.
    void SetFocus();
    // Runs OnClick from code: also when the control is disabled, as the platform does.
    virtual void Click();
    // Clicks only when enabled and visible (shortcuts, F3 lookups).
    bool ClickIfEnabled();
    // Enabled (its parents too) and not hidden by its own flag.
    bool Usable() const;
    // Graphic controls (labels, speed buttons, images) have no window of their own.
    virtual bool IsWindowed() const { return true; }

    // Focus rules: entering runs OnEnter; leaving runs OnExit (data-aware
    // controls post their text first). An exception keeps the focus.
    virtual void DoEnter();
    virtual void DoExit();

protected:
    TControl() = default;
    void Init();
    // Runs an event from a Qt signal through the dispatcher.
    void Fire(const TNotifyEvent &event);
    void FireChange() { Fire(OnChange); }
    virtual void ApplyColor(const QColor &c);
    TColor m_color = clDefault;
    bool m_tabStop = true;
    TAlign m_align = alNone;
private:
    friend void BindLookup(TControl *edit, TControl *button);
    bool m_clickOnlyWhenUsable = false;
};

// Makes `button` the lookup of `edit`: F3 in the edit presses it, and its
// OnClick runs only while it is enabled and visible, whoever clicks it (F3,
// the mouse, a menu item or code), so a field locked for the record stays
// locked. Keys other than F3 go on to the OnKeyDown the edit had: bind after
// setting it.
void BindLookup(TControl *edit, TControl *button);

// nullptr for foreign widgets
TControl *AsControl(QObject *o);
// The platform's "is": the class itself or any platform ancestor, whether or
// not C++ derives it the same way (TDBEdit is a TCustomMaskEdit and a
// TCustomEdit but not a TEdit; TMemo is a TCustomEdit; DevExpress editors are not).
bool InheritsFrom(const QObject *o, const QString &platformClass);
// The controls whose parent is the container, as the platform counts them
// (a page control's are its sheets), in creation order.
QList<QWidget *> ChildControls(QWidget *container);
TForm *FormOf(const QWidget *w);
// The nearest control at or above w, below its form.
TControl *ControlAt(QWidget *w);
// Lays out the children of a container by their Align, in creation order.
void ArrangeAligned(QWidget *container);

// Mixes TControl into a Qt widget class.
template <class Base>
class Control : public Base, public TControl {
public:
    explicit Control(QWidget *parent = nullptr) : Base(parent) { Init(); }
protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override { Base::mouseDoubleClickEvent(e); Fire(OnDblClick); }
};

// ---- buttons
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
using enum TButtonLayout;

class TButton : public Control<QPushButton> {
    Q_OBJECT
public:
    explicit TButton(QWidget *parent = nullptr, const QString &name = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString &c) { setText(c); }
    // Clicking sets the form's modal result.
    TModalResult ModalResult = mrNone;
    void Click() override;
};

class TBitBtn : public TButton {
    Q_OBJECT
public:
    using TButton::TButton;
    void SetGlyph(const QIcon &icon) { setIcon(icon); }
};

// Takes no focus: clicking it runs no exit handler of the field being edited.
class TSpeedButton : public Control<QToolButton> {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent = nullptr, const QString &name = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString &c);
    void SetGlyph(const QIcon &icon);
    void SetLayout(TButtonLayout l);
    bool IsWindowed() const override { return false; }
    void SetTabStop(bool) override {}
};

// ---- containers and static controls
class TPanel : public Control<QFrame> {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr, const QString &name = {});
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &c) { m_caption = c; update(); }
protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
private:
    QString m_caption;
};

// Speed buttons flow left to right, each with its own width: width 0 closes up.
class TToolBar : public TPanel {
    Q_OBJECT
public:
    explicit TToolBar(QWidget *parent = nullptr, const QString &name = {});
    int ButtonWidth = 70, ButtonHeight = 26;
    void Arrange();
protected:
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
};

class TGroupBox : public Control<QGroupBox> {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget *parent = nullptr, const QString &name = {});
    QString Caption() const { return title(); }
    void SetCaption(const QString &c) { setTitle(c); }
protected:
    void resizeEvent(QResizeEvent *e) override;
};

class TBevel : public Control<QFrame> {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent = nullptr, const QString &name = {});
    bool IsWindowed() const override { return false; }
};

// AutoSize (the platform's default): a one-line caption never shows cut, the
// label widens to it from its left edge.
class TLabel : public Control<QLabel> {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent = nullptr, const QString &name = {}, const QString &caption = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString &c);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on);
    bool IsWindowed() const override { return false; }
protected:
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void Fit();
private:
    bool m_autoSize = true;
};

class TImage : public Control<QLabel> {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr, const QString &name = {});
    void SetPicture(const QPixmap &p);
    bool Stretch = false;
    bool IsWindowed() const override { return false; }
protected:
    void mousePressEvent(QMouseEvent *e) override;
};

// ---- edits
// Shared by every one-line edit: MaxLength limits typing only (text set by
// code keeps its length), CharCase, ReadOnly, OnChange.
class TCustomEdit : public Control<QLineEdit> {
    Q_OBJECT
public:
    explicit TCustomEdit(QWidget *parent = nullptr, const QString &name = {});
    virtual QString Text() const { return text(); }
    virtual void SetText(const QString &t);
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase c);
    int SelStart() const { return cursorPosition(); }
    void SetSelStart(int p) { setCursorPosition(p); }
    void SelectAll() { selectAll(); }
    void Clear() { SetText({}); }
protected:
    void keyPressEvent(QKeyEvent *e) override;
    // The menu's editing items go the way of their keys.
    void contextMenuEvent(QContextMenuEvent *e) override;
    // Called for text the user types or pastes; false refuses it.
    virtual bool AcceptTyped(const QString &typed);
    // The limit typing and pasting respect: MaxLength, or less where the
    // control knows of a shorter one. 0 = none.
    virtual int EffectiveMaxLength() const { return m_maxLength; }
    // Qt's own limit follows, never below the text code has set.
    void SyncMaxLength();
    // The user is about to change the text: data-aware edits put their
    // dataset into edit here; false refuses the change.
    virtual bool BeforeUserEdit() { return true; }
    virtual void TextChanged();
    bool m_settingText = false;
private:
    int m_maxLength = 0;
    TEditCharCase m_charCase = ecNormal;
};

class TEdit : public TCustomEdit {
    Q_OBJECT
public:
    using TCustomEdit::TCustomEdit;
};

// Delphi edit masks ("!99/99/0000;0;_"): Text leaves the literals out when
// the mask's second field is 0; EditText always holds them.
class TMaskEdit : public TCustomEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *parent = nullptr, const QString &name = {}, const QString &editMask = {});
    QString EditMask() const { return m_mask; }
    void SetEditMask(const QString &mask);
    QString Text() const override;
    void SetText(const QString &t) override;
    QString EditText() const { return displayText(); }
private:
    QString m_mask;
    QString m_pattern;  // mask field without the options
    bool m_saveLiterals = true;
    QChar m_blank = '_';
};

// Numbers: whole or with Decimals places, right-aligned, digits only.
class TNumEdit : public TCustomEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr, const QString &name = {});
    int Decimals = 0;
    QString DisplayFormat;  // FormatFloat mask for display; empty = Decimals places
    // The number typed, read as the screens show numbers; 0 when it is none.
    double Value() const;
    void SetValue(double v);
    bool IsEmpty() const { return text().trimmed().isEmpty(); }
    // Raises when the text is no number, or an amount beyond what a money field takes.
    void CheckTyped() const;
    // Leaving a text that is no number is refused: the focus stays.
    void DoExit() override;
protected:
    bool AcceptTyped(const QString &typed) override;
};

// Date edits: "dd/mm/yyyy". Empty text stands for the null date of the pack.
class TCustomDateEdit : public TCustomEdit {
    Q_OBJECT
public:
    TCustomDateEdit(QWidget *parent, const QString &name, double nullDate, const QString &emptyText);
    double NullDate() const { return m_nullDate; }
    double Date() const;
    void SetDate(double d);
    bool IsNull() const { return Date() == m_nullDate; }
    QString Text() const override;
    // No digit typed: the date was cleared on purpose.
    bool TextEmpty() const;
    // The date typed; a Portuguese EConvertError when it is incomplete or
    // no day of the calendar. The null date when the text is empty.
    double TypedDate() const;
    // Leaving an incomplete or impossible date is refused: the focus stays.
    void DoExit() override;
protected:
    bool AcceptTyped(const QString &typed) override;
private:
    double m_nullDate;
    QString m_emptyText;
};

// RxLib date edit: empty text "  /  /    ", null date 0 (before every date).
class TDateEdit : public TCustomDateEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr, const QString &name = {});
};

// The DevExpress pack's null date: neither 0 nor NULL.
constexpr double cxNullDate = -700000.0;
class TcxDateEdit : public TCustomDateEdit {
    Q_OBJECT
public:
    explicit TcxDateEdit(QWidget *parent = nullptr, const QString &name = {});
};

class TMemo : public Control<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr, const QString &name = {});
    QString Text() const { return toPlainText(); }
    virtual void SetText(const QString &t);
    QStringList Lines() const;
    void SetLines(const QStringList &lines) { SetText(lines.join('\n')); }
    void LinesAdd(const QString &line);
    void LinesClear() { SetText({}); }
    int MaxLength = 0;  // typing and pasting
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    int SelStart() const;
    void SetSelStart(int p);
protected:
    void keyPressEvent(QKeyEvent *e) override;
    // Pasted or dropped text: as much of it as the limit leaves room for.
    void insertFromMimeData(const QMimeData *source) override;
    virtual int EffectiveMaxLength() const { return MaxLength; }
    virtual bool BeforeUserEdit() { return true; }
    bool m_settingText = false;
};

// ---- lists and choices
enum class TComboBoxStyle { csDropDown, csDropDownList };
using enum TComboBoxStyle;

// Items are kept byte-exact (outer blanks and trailing tabs stay).
class TComboBox : public Control<QComboBox> {
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent = nullptr, const QString &name = {});
    QStringList Items() const;
    void SetItems(const QStringList &items);
    void ItemsAdd(const QString &item);
    void ItemsClear();
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);
    TComboBoxStyle Style() const { return m_style; }
    void SetStyle(TComboBoxStyle s);
    int ItemIndex() const { return currentIndex(); }
    // Setting the index from code fires no OnChange.
    void SetItemIndex(int i);
    QString Text() const;
    void SetText(const QString &t);
    int DropDownCount = 8;
    TNotifyEvent OnCloseUp, OnDropDown;
    // The user can neither drop the list nor change the value by keyboard or
    // wheel; code still can. Also set through the dynamic property "ReadOnly",
    // which screens set on controls lacking a switch of their own.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
protected:
    void showPopup() override;
    // OnCloseUp fires only when a list that was really dropped closes, never
    // when the combo is hidden or its form destroyed.
    void hidePopup() override;
    void hideEvent(QHideEvent *e) override;
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    virtual void UserSelected(int index);
    bool m_loading = false;
private:
    bool m_readOnly = false;
    bool m_sorted = false;
    bool m_editHooked = false;
    bool m_dropped = false;
    TComboBoxStyle m_style = csDropDown;
};

class TListBox : public Control<QListWidget> {
    Q_OBJECT
public:
    explicit TListBox(QWidget *parent = nullptr, const QString &name = {});
    QStringList Items() const;
    void SetItems(const QStringList &items);
    void ItemsAdd(const QString &item);
    void ItemsClear() { clear(); }
    // Sorted as the combos are (rtl::AnsiCompareText).
    void SetSorted(bool on);
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int i) { setCurrentRow(i); }
    void SetMultiSelect(bool on) { setSelectionMode(on ? ExtendedSelection : SingleSelection); }
    bool Selected(int i) const { return item(i) && item(i)->isSelected(); }
private:
    bool m_sorted = false;
};

// Checked := from code fires OnClick, as the platform does.
class TCheckBox : public Control<QCheckBox> {
    Q_OBJECT
public:
    explicit TCheckBox(QWidget *parent = nullptr, const QString &name = {}, const QString &caption = {});
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on);
    QString Caption() const { return text(); }
    void SetCaption(const QString &c) { setText(c); }
protected:
    // A click of the user (or click()): toggled already.
    virtual void UserClicked() { Click(); }
};

class TRadioButton : public Control<QRadioButton> {
    Q_OBJECT
public:
    explicit TRadioButton(QWidget *parent = nullptr, const QString &name = {}, const QString &caption = {});
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on);
    QString Caption() const { return text(); }
    void SetCaption(const QString &c) { setText(c); }
};

// One radio group serves the platform's, the DevExpress and the data-aware
// kinds; the firing rule is what tells them apart:
//  - TRadioGroup: ItemIndex := from code fires OnClick as a click would;
//  - DevExpress kinds: Properties.OnChange fires on user changes only.
struct TRadioItem {
    QString Caption;
    QVariant Value;  // DevExpress items carry a value; empty = the caption
    bool Enabled = true;
};

class TCustomRadioGroup : public Control<QGroupBox> {
    Q_OBJECT
public:
    explicit TCustomRadioGroup(QWidget *parent = nullptr, const QString &name = {});
    QString Caption() const { return title(); }
    void SetCaption(const QString &c) { setTitle(c); }
    QStringList Items() const;
    void SetItems(const QStringList &captions);
    void SetRadioItems(const QList<TRadioItem> &items);
    const QList<TRadioItem> &RadioItems() const { return m_items; }
    void SetItemEnabled(int i, bool on);
    int Columns() const { return m_columns; }
    void SetColumns(int n);
    // The width that shows every caption whole in that many columns, each
    // column as wide as its longest caption.
    int WidthFor(int columns) const;
    int ItemIndex() const { return m_index; }
    virtual void SetItemIndex(int i);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    // Fired on user changes only (DevExpress Properties.OnChange).
    TNotifyEvent OnPropertiesChange;
protected:
    void resizeEvent(QResizeEvent *e) override;
    // A user picked item i (not fired for code changes).
    virtual void UserPicked(int i);
    void Rebuild();
    void SetIndexQuiet(int i);
    bool m_clickOnCodeChange = true;
private:
    void Layout();
    QRect ItemsRect() const;
    // The width each column's longest caption needs, items filling the columns top to bottom.
    QList<int> ColumnNeeds(int columns) const;
    QList<TRadioItem> m_items;
    QList<QRadioButton *> m_buttons;
    int m_index = -1;
    int m_columns = 1;
    bool m_readOnly = false;
};

class TRadioGroup : public TCustomRadioGroup {
    Q_OBJECT
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

class TcxRadioGroup : public TCustomRadioGroup {
    Q_OBJECT
public:
    explicit TcxRadioGroup(QWidget *parent = nullptr, const QString &name = {});
};

class TSpinEdit : public Control<QSpinBox> {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent = nullptr, const QString &name = {});
    int Value() const { return value(); }
    void SetValue(int v) { setValue(v); }
};

// A signal light with two states.
class TComLed : public Control<QWidget> {
    Q_OBJECT
public:
    explicit TComLed(QWidget *parent = nullptr, const QString &name = {});
    bool State() const { return m_state; }
    void SetState(bool on);
    std::function<void(QObject *Sender, bool State)> OnStateChange;
    bool IsWindowed() const override { return false; }
protected:
    void paintEvent(QPaintEvent *e) override;
private:
    bool m_state = false;
};

} // namespace ui
