/*
 * Gives Qt widgets a common set of properties and events through a mixin, then builds buttons,
 * containers, edits, lists and choices on it. User input arrives by a Qt signal or an event
 * override, passes the control's own checks and ends in a handler, which Fire runs through the
 * application's dispatcher. The text controls ask for the length limit and BeforeUserEdit before a
 * key changes them; text set by code skips those checks, with a flag raised meanwhile. Containers
 * place their aligned children again when resized, and an aligned control asks its parent for the
 * same when its size or visibility is set here.
 */
#include "platform/ui/Controls.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/TypedInput.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

// ---- the mixin

QString TControl::Name() const { return Widget()->objectName(); }
void TControl::SetName(const QString &name) { Widget()->setObjectName(name); }

// Takes the starting tab stop from the focus policy the widget has at this moment, so a policy
// changed later must go through SetTabStop or set m_tabStop as well.
void TControl::Init()
{
    QWidget *w = Widget();
    m_tabStop = (w->focusPolicy() & Qt::TabFocus) != 0;
}

// Reads the control's own flag: a control inside a disabled parent still answers true here. Usable
// and CanFocus ask isEnabled instead, which counts the parents.
bool TControl::Enabled() const { return !Widget()->testAttribute(Qt::WA_ForceDisabled); }
void TControl::SetEnabled(bool on) { Widget()->setEnabled(on); }
// Also the control's own flag: one that was not hidden itself answers true even while its form is
// not on screen.
bool TControl::Visible() const { return !Widget()->isHidden(); }

// Hidden controls take no room in ArrangeAligned, so showing or hiding an aligned one has to place
// its siblings again.
void TControl::SetVisible(bool on)
{
    QWidget *w = Widget();
    w->setVisible(on);
    if (m_align != alNone && w->parentWidget())
        ArrangeAligned(w->parentWidget());
}

QString TControl::Hint() const { return Widget()->toolTip(); }
void TControl::SetHint(const QString &hint) { Widget()->setToolTip(hint); }

void TControl::SetColor(TColor c)
{
    m_color = c;
    ApplyColor(ToQColor(c));
}

// Widgets fill themselves from different palette roles: edits from Base, containers from Window,
// buttons from Button. Setting the three lets one method serve them. The automatic fill is needed
// because a plain child widget otherwise lets its parent's background show through.
void TControl::ApplyColor(const QColor &c)
{
    QWidget *w = Widget();
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A widget that takes no focus at all keeps that policy when the tab stop is turned off; going on
// to ClickFocus would let the mouse focus it. Turning the tab stop on gives focus by both Tab and
// click.
void TControl::SetTabStop(bool on)
{
    m_tabStop = on;
    QWidget *w = Widget();
    if (w->focusPolicy() == Qt::NoFocus && !on)
        return;
    w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

// The parent is arranged for alNone too: the control keeps its last geometry, but its siblings
// take over the room it held.
void TControl::SetAlign(TAlign a)
{
    m_align = a;
    if (QWidget *p = Widget()->parentWidget())
        ArrangeAligned(p);
}

void TControl::SetBounds(int left, int top, int width, int height) { Widget()->setGeometry(left, top, width, height); }
int TControl::Left() const { return Widget()->x(); }
int TControl::Top() const { return Widget()->y(); }
int TControl::Width() const { return Widget()->width(); }
int TControl::Height() const { return Widget()->height(); }
void TControl::SetLeft(int v) { Widget()->move(v, Top()); }
void TControl::SetTop(int v) { Widget()->move(Left(), v); }
// For an aligned control the new width may not last: one aligned to the top of a panel 300 wide is
// stretched back to 300 at once, while one aligned left keeps it and pushes its neighbours.
void TControl::SetWidth(int v)
{
    Widget()->resize(v, Height());
    if (m_align != alNone && Widget()->parentWidget()) ArrangeAligned(Widget()->parentWidget());
}
void TControl::SetHeight(int v)
{
    Widget()->resize(Width(), v);
    if (m_align != alNone && Widget()->parentWidget()) ArrangeAligned(Widget()->parentWidget());
}

void TControl::SetFontBold(bool bold)
{
    QFont f = Widget()->font();
    f.setBold(bold);
    Widget()->setFont(f);
}

void TControl::SetFontColor(TColor c)
{
    QPalette p = Widget()->palette();
    p.setColor(QPalette::WindowText, ToQColor(c));
    p.setColor(QPalette::Text, ToQColor(c));
    p.setColor(QPalette::ButtonText, ToQColor(c));
    Widget()->setPalette(p);
}

// The form itself must be on screen, so this is false while a form is still being built, even for
// a control that is visible and enabled by its own flags.
bool TControl::CanFocus() const
{
    const QWidget *w = Widget();
    const TForm *form = FormOf(w);
    return IsWindowed() && form && form->isVisible() && w->isVisible() && w->isEnabled();
}

bool TControl::Focused() const
{
    const TForm *form = FormOf(Widget());
    return form && form->ActiveControl() == Widget();
}

// Throws instead of ignoring the request, so code that may run while the control is hidden or
// disabled has to ask CanFocus first.
void TControl::SetFocus()
{
    if (!CanFocus())
        throw rtl::Exception("Cannot focus a disabled or invisible window");
    TForm *form = FormOf(Widget());
    // A control of another form brings that form forward.
    if (Application()->ActiveForm() != form) {
        form->BringToFront();
        form->Activate();
    }
    form->SetActiveControl(Widget());
}

// The handler gets the widget as its Sender; AsControl turns it back into a control. An unassigned
// event never enters the dispatcher.
void TControl::Fire(const TNotifyEvent &event)
{
    if (!event)
        return;
    QWidget *w = Widget();
    Application()->Fire(w, [&] { event(w); });
}

// A call from code runs OnClick even on a disabled control, unless BindLookup has marked the
// control as clickable only when usable.
void TControl::Click()
{
    if (m_clickOnlyWhenUsable && !Usable())
        return;
    Fire(OnClick);
}

bool TControl::Usable() const { return Widget()->isEnabled() && Visible(); }

bool TControl::ClickIfEnabled()
{
    if (!Usable())
        return false;
    Click();
    return true;
}

// Makes F3 in the edit click the button. The edit's present OnKeyDown is copied into the new one
// and gets the other keys, so it must be assigned before this call: assigning it afterwards would
// drop the F3 key. The button is held by a QPointer, so F3 does nothing once it is destroyed.
// Without an edit, only the button's rule is set.
void BindLookup(TControl *edit, TControl *button)
{
    button->m_clickOnlyWhenUsable = true;
    if (!edit)
        return;
    QPointer<QWidget> target = button->Widget();
    edit->OnKeyDown = [target, own = edit->OnKeyDown](QObject *sender, Word &key, TShiftState shift) {
        if (key == VK_F3) {
            if (TControl *b = AsControl(target))
                b->ClickIfEnabled();
            return;
        }
        if (own)
            own(sender, key, shift);
    };
}

// Calls the handler directly, not through Fire, so an exception it lets out goes back to whoever
// runs DoEnter. DoExit does the same, which lets an edit's check on leaving stop the caller.
void TControl::DoEnter()
{
    if (OnEnter)
        OnEnter(Widget());
}

void TControl::DoExit()
{
    if (OnExit)
        OnExit(Widget());
}

// Null for a plain Qt widget, which is how ChildControls and ArrangeAligned pass over helper
// widgets that are not controls.
TControl *AsControl(QObject *o) { return o ? dynamic_cast<TControl *>(o) : nullptr; }

namespace {
// Platform ancestry where it differs from ours, or goes above our classes.
const QHash<QString, QString> &PlatformParents()
{
    // Maps a class to its parent, one step at a time: TDBNumEdit leads to TNumEdit, TCustomEdit,
    // TWinControl and TControl. TControl has no entry, so its lookup gives an empty name and ends
    // the chain.
    static const QHash<QString, QString> parents = {
        {"TEdit", "TCustomEdit"}, {"TDBEdit", "TCustomMaskEdit"}, {"TDBMaskEdit", "TCustomMaskEdit"},
        {"TMaskEdit", "TCustomMaskEdit"}, {"TCustomMaskEdit", "TCustomEdit"}, {"TNumEdit", "TCustomEdit"},
        {"TDBNumEdit", "TNumEdit"}, {"TDateEdit", "TCustomDateEdit"}, {"TDBDateEdit", "TCustomDateEdit"},
        {"TCustomDateEdit", "TCustomMaskEdit"}, {"TAdrockDBDateTimeEdit", "TCustomMaskEdit"},
        {"TMemo", "TCustomMemo"}, {"TDBMemo", "TCustomMemo"}, {"TCustomMemo", "TCustomEdit"},
        {"TCustomEdit", "TWinControl"},
        {"TcxDateEdit", "TcxCustomDateEdit"}, {"TcxDBDateEdit", "TcxCustomDateEdit"}, {"TcxCustomDateEdit", "TcxCustomEdit"},
        {"TcxDBMemo", "TcxCustomEdit"}, {"TcxDBCalcEdit", "TcxCustomEdit"}, {"TAdrockDBCalcEdit", "TCustomEdit"},
        {"TcxDBSpinEdit", "TcxCustomEdit"}, {"TcxDBComboBox", "TcxCustomEdit"}, {"TcxCustomEdit", "TWinControl"},
        {"TComboBox", "TCustomComboBox"}, {"TDBComboBox", "TCustomComboBox"}, {"TCustomComboBox", "TWinControl"},
        {"TDBLookupComboBox", "TDBLookupControl"}, {"TRxDBLookupCombo", "TRxLookupControl"},
        {"TDBLookupControl", "TWinControl"}, {"TRxLookupControl", "TWinControl"},
        {"TCheckBox", "TCustomCheckBox"}, {"TDBCheckBox", "TCustomCheckBox"}, {"TCustomCheckBox", "TButtonControl"},
        {"TcxDBCheckBox", "TcxCustomCheckBox"}, {"TcxCustomCheckBox", "TcxCustomEdit"},
        {"TRadioButton", "TButtonControl"}, {"TButton", "TButtonControl"}, {"TBitBtn", "TButton"},
        {"TButtonControl", "TWinControl"},
        {"TRadioGroup", "TCustomRadioGroup"}, {"TDBRadioGroup", "TCustomRadioGroup"},
        {"TAdrockDBRadioGroup", "TDBRadioGroup"}, {"TCustomRadioGroup", "TCustomGroupBox"},
        {"TcxRadioGroup", "TcxCustomRadioGroup"}, {"TcxDBRadioGroup", "TcxCustomRadioGroup"},
        {"TcxCustomRadioGroup", "TcxCustomEdit"},
        {"TGroupBox", "TCustomGroupBox"}, {"TCustomGroupBox", "TWinControl"}, {"TPanel", "TCustomPanel"},
        {"TToolBar", "TWinControl"}, {"TCustomPanel", "TWinControl"},
        {"TSpeedButton", "TGraphicControl"}, {"TLabel", "TCustomLabel"}, {"TDBText", "TCustomLabel"},
        {"TCustomLabel", "TGraphicControl"}, {"TImage", "TGraphicControl"}, {"TBevel", "TGraphicControl"},
        {"TComLed", "TGraphicControl"}, {"TGraphicControl", "TControl"},
        {"TDBGrid", "TCustomDBGrid"}, {"TCustomDBGrid", "TWinControl"}, {"TcxGridSite", "TcxControl"},
        {"TcxGrid", "TcxControl"}, {"TcxControl", "TWinControl"}, {"TDBNavigator", "TWinControl"},
        {"TDBCtrlGrid", "TWinControl"}, {"TPageControl", "TWinControl"}, {"TTabSheet", "TWinControl"},
        {"TListBox", "TWinControl"}, {"TSpinEdit", "TCustomEdit"}, {"TWinControl", "TControl"},
    };
    return parents;
}

bool PlatformChainHas(QString name, const QString &wanted)
{
    // The count keeps a cycle entered in the table by mistake from looping for ever; a real chain
    // has to stay under 32 steps.
    for (int guard = 0; !name.isEmpty() && guard < 32; ++guard) {
        if (name == wanted) return true;
        name = PlatformParents().value(name);
    }
    return false;
}
} // namespace

// The object's declared class name is compared first. Then its C++ ancestors are walked, with the
// namespace cut off ("ui::TNumEdit" becomes "TNumEdit"), and the first one found in the table
// decides alone: from there on the table's ancestry counts, not the C++ one.
bool InheritsFrom(const QObject *o, const QString &platformClass)
{
    if (!o) return false;
    if (ClassNameOf(o) == platformClass) return true;
    // A screen's own descendant: the first of its C++ ancestors the platform knows.
    for (const QMetaObject *m = o->metaObject(); m; m = m->superClass()) {
        QString name = QString::fromLatin1(m->className());
        name = name.mid(name.lastIndexOf(':') + 1);
        if (PlatformParents().contains(name) || name == platformClass)
            return PlatformChainHas(name, platformClass);
    }
    return false;
}

// Lists direct children only, leaving out windows and widgets that are not controls. A page
// control is asked for its pages, which come in page order whether shown or not.
QList<QWidget *> ChildControls(QWidget *container)
{
    QList<QWidget *> out;
    if (auto *pc = qobject_cast<TPageControl *>(container)) {
        for (int i = 0; i < pc->PageCount(); ++i) out.append(pc->Pages(i));
        return out;
    }
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (w && !w->isWindow() && AsControl(w)) out.append(w);
    }
    return out;
}

// The search starts at the widget itself, so a form is its own form. Null means that the widget is
// null or stands outside a form.
TForm *FormOf(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (auto *f = qobject_cast<const TForm *>(p))
            return const_cast<TForm *>(f);
    return nullptr;
}

// Finds the control a widget belongs to: for the line edit inside a combo it is the combo. The
// walk stops at the form, so the form itself is never the answer.
TControl *ControlAt(QWidget *w)
{
    for (QWidget *p = w; p && !qobject_cast<TForm *>(p); p = p->parentWidget())
        if (TControl *c = AsControl(p))
            return c;
    return nullptr;
}

// Places the aligned children by cutting strips off one shrinking rectangle. In a container of 200
// by 100, a top child 20 high gets the full width, a left child 50 wide then gets the remaining
// height of 80, and a client child gets 150 by 80 at (50, 20). Children of the same alignment are
// served in child order, the first one outermost.
void ArrangeAligned(QWidget *container)
{
    QRect r = container->contentsRect();
    if (auto *g = qobject_cast<QGroupBox *>(container)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style knows where the title and frame end; without this, children aligned to the top
        // would cover the title.
        r = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, g);
    }
    QList<QPair<TControl *, QWidget *>> kids;
    for (QObject *o : container->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        TControl *c = AsControl(o);
        if (w && c && c->Align() != alNone && !w->isHidden() && !w->isWindow())
            kids.append({c, w});
    }
    // The order of the passes is part of the result: top and bottom span the full width, left and
    // right fit between them, and the client takes what is left.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (auto &[c, w] : kids) {
            if (c->Align() != pass)
                continue;
            switch (pass) {
            case alTop: w->setGeometry(r.left(), r.top(), r.width(), w->height()); r.setTop(r.top() + w->height()); break;
            // QRect::bottom() is the last row inside the rectangle, hence the + 1: with rows 0 to
            // 99, a child 20 high goes to row 80 and the rectangle then ends at 79. The right side
            // works the same way.
            case alBottom: w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height()); r.setBottom(r.bottom() - w->height()); break;
            case alLeft: w->setGeometry(r.left(), r.top(), w->width(), r.height()); r.setLeft(r.left() + w->width()); break;
            case alRight: w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), r.height()); r.setRight(r.right() - w->width()); break;
            // The rectangle is not reduced here, so several client children share the same area,
            // one over the other.
            case alClient: w->setGeometry(r); break;
            default: break;
            }
        }
    }
}

// ---- buttons

TButton::TButton(QWidget *parent, const QString &name) : Control<QPushButton>(parent)
{
    setObjectName(name);
    // In a dialog, a push button is otherwise auto-default and would answer an Enter pressed
    // elsewhere.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

// The form gets the button's result before OnClick runs, so the handler finds it already set.
// Mouse clicks and calls from code both come through here.
void TButton::Click()
{
    if (ModalResult != mrNone)
        if (TForm *f = FormOf(this))
            f->SetModalResult(ModalResult);
    TControl::Click();
}

TSpeedButton::TSpeedButton(QWidget *parent, const QString &name) : Control<QToolButton>(parent)
{
    setObjectName(name);
    // Pressing the button leaves the focus, and the edit in progress, where they were. The tab
    // stop is a separate field and is cleared along with the policy.
    setFocusPolicy(Qt::NoFocus);
    m_tabStop = false;
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TSpeedButton::SetCaption(const QString &c) { setText(c); }
void TSpeedButton::SetGlyph(const QIcon &icon) { setIcon(icon); }
void TSpeedButton::SetLayout(TButtonLayout l)
{
    // A tool button can put its icon above its text or beside it, not below, so blGlyphBottom
    // looks the same as blGlyphTop.
    setToolButtonStyle(l == blGlyphTop || l == blGlyphBottom ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
}

// ---- containers and static controls

TPanel::TPanel(QWidget *parent, const QString &name) : Control<QFrame>(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
}

void TPanel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (!m_caption.isEmpty()) {
        QPainter p(this);
        p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
    }
}

void TPanel::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    ArrangeAligned(this);
}

TToolBar::TToolBar(QWidget *parent, const QString &name) : TPanel(parent, name)
{
    setFrameShape(QFrame::NoFrame);
}

// Lines the children up from the left at their own widths: with two buttons 23 wide, the second
// stands 23 pixels after the first. Hidden children leave no gap, and aligned ones are left to
// ArrangeAligned.
void TToolBar::Arrange()
{
    int x = contentsRect().left();
    for (QObject *o : children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isHidden() || w->isWindow() || (AsControl(w) && AsControl(w)->Align() != alNone))
            continue;
        w->move(x, contentsRect().top());
        x += w->width();
    }
}

void TToolBar::resizeEvent(QResizeEvent *e)
{
    TPanel::resizeEvent(e);
    Arrange();
}

bool TToolBar::event(QEvent *e)
{
    // A new child announces itself from inside its QWidget constructor, before its own class is
    // built. The default size is therefore given now, so that later code can still change it, and
    // the filter is installed to hear of such changes.
    if (e->type() == QEvent::ChildAdded) {
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child())) {
            w->resize(ButtonWidth, ButtonHeight);
            w->installEventFilter(this);
        }
    }
    // Queued, because the child added is not complete yet: its alignment can be read only once its
    // constructors have run.
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved || e->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, [this] { Arrange(); }, Qt::QueuedConnection);
    return TPanel::event(e);
}

// A child that moved to another parent may still carry this filter, hence the parent check. Moves
// are not listened for, since Arrange itself moves the children and would call itself again.
bool TToolBar::eventFilter(QObject *watched, QEvent *e)
{
    if (watched->parent() == this &&
        (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide))
        Arrange();
    return TPanel::eventFilter(watched, e);
}

TGroupBox::TGroupBox(QWidget *parent, const QString &name) : Control<QGroupBox>(parent) { setObjectName(name); }

void TGroupBox::resizeEvent(QResizeEvent *e)
{
    QGroupBox::resizeEvent(e);
    ArrangeAligned(this);
}

TBevel::TBevel(QWidget *parent, const QString &name) : Control<QFrame>(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

TLabel::TLabel(QWidget *parent, const QString &name, const QString &caption) : Control<QLabel>(parent)
{
    setObjectName(name);
    setText(caption);
}

void TLabel::SetCaption(const QString &c)
{
    setText(c);
    Fit();
}

void TLabel::SetAutoSize(bool on)
{
    m_autoSize = on;
    Fit();
}

// Only ever widens: a label 40 wide whose text needs 62 becomes 62, and one set to 100 stays at
// 100. The resize comes back here through resizeEvent and stops, the width being enough by then.
void TLabel::Fit()
{
    if (!m_autoSize || wordWrap() || text().isEmpty())
        return;
    const int needed = sizeHint().width();
    if (width() < needed)
        resize(needed, height());
}

void TLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    Fit();
}

// QLabel has no clicked signal, so the event is fired on the press.
void TLabel::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    Fire(OnClick);
}

TImage::TImage(QWidget *parent, const QString &name) : Control<QLabel>(parent) { setObjectName(name); }

void TImage::SetPicture(const QPixmap &p)
{
    // Stretch is read at this point, so a change to it shows when the next picture is set.
    setScaledContents(Stretch);
    setPixmap(p);
}

void TImage::mousePressEvent(QMouseEvent *e)
{
    QLabel::mousePressEvent(e);
    Fire(OnClick);
}

// ---- edits

namespace {
QString ApplyCase(const QString &t, TEditCharCase c)
{
    return c == ecUpperCase ? t.toUpper() : c == ecLowerCase ? t.toLower() : t;
}

// Tells whether a key would alter the text. A letter does; Ctrl+C and the arrows do not. Enter is
// not a printable character and answers false, which is why the memo tests for it separately.
bool ChangesText(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}
} // namespace

TCustomEdit::TCustomEdit(QWidget *parent, const QString &name) : Control<QLineEdit>(parent)
{
    setObjectName(name);
    // This large value stands for "no limit" towards Qt; the limit proper is kept apart and
    // applied by SyncMaxLength.
    QLineEdit::setMaxLength(1 << 24);
    // Dropped text would bypass the limit and the start of an edit.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    // Lets the limit come down again as the user shortens a text that code had set too long.
    connect(this, &QLineEdit::textEdited, this, [this] { SyncMaxLength(); });
}

void TCustomEdit::SetMaxLength(int n)
{
    m_maxLength = n;
    SyncMaxLength();
}

// Keeps Qt's limit at the control's own, but never below the present text, which Qt would cut.
// With a limit of 10 and a text of 14 set by code, Qt is given 14; once the user has deleted down
// to 8, it is given 10 again. With an input mask, the mask rules the length.
void TCustomEdit::SyncMaxLength()
{
    const int limit = EffectiveMaxLength();
    const int wanted = limit > 0 && inputMask().isEmpty() ? std::max(limit, int(text().size())) : (1 << 24);
    if (QLineEdit::maxLength() != wanted)
        QLineEdit::setMaxLength(wanted);
}

// The standard menu's paste, cut and delete would change the text without passing keyPressEvent.
// They are disconnected and sent as the matching key presses, so the length, character and
// edit-start checks hold for them too. The menu outlives this call, as popup returns at once, and
// deletes itself on closing; the key data is captured by copy for the same reason.
void TCustomEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu();
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"edit-paste", Qt::Key_V, Qt::ControlModifier},
                {"edit-cut", Qt::Key_X, Qt::ControlModifier},
                {"edit-delete", Qt::Key_Delete, Qt::NoModifier}};
    for (QAction *a : menu->actions())
        for (const auto &k : keys)
            if (a->objectName() == QLatin1String(k.name)) {
                a->disconnect();
                connect(a, &QAction::triggered, this, [this, k] {
                    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
                    QCoreApplication::sendEvent(this, &press);
                });
            }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void TCustomEdit::TextChanged() { FireChange(); }

// The case is applied before the comparison, so setting "abc" over "ABC" in an upper-case edit
// changes nothing. The flag is up while setText runs because textChanged is emitted inside that
// call.
void TCustomEdit::SetText(const QString &t)
{
    const QString cased = ApplyCase(t, m_charCase);
    if (cased == text() && inputMask().isEmpty())
        return;  // keeps the selection and the cursor
    m_settingText = true;
    // Text set by code keeps its length.
    if (inputMask().isEmpty() && cased.size() > QLineEdit::maxLength())
        QLineEdit::setMaxLength(int(cased.size()));
    setText(cased);
    SyncMaxLength();
    m_settingText = false;
}

void TCustomEdit::SetCharCase(TEditCharCase c)
{
    m_charCase = c;
    if (c != ecNormal)
        SetText(text());
}

// Counts the length as it will be once the selection is replaced. With a limit of 5 and a text of
// 5, one more character is refused, but with two characters selected the result is 4 and it
// passes.
bool TCustomEdit::AcceptTyped(const QString &typed)
{
    const int limit = EffectiveMaxLength();
    if (limit > 0 && inputMask().isEmpty()) {
        const int after = int(text().size() - selectedText().size() + typed.size());
        if (after > limit && after > text().size() - selectedText().size())
            return false;
    }
    return true;
}

// The checks run in a fixed order: the length and the characters first, BeforeUserEdit last, so a
// key that is refused does not start an edit. Refused keys are accepted as events, which keeps
// them from travelling on to the parent. Deletions have no typed text and skip AcceptTyped.
void TCustomEdit::keyPressEvent(QKeyEvent *e)
{
    if (isReadOnly() || !ChangesText(e)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    QString typed;
    if (e->matches(QKeySequence::Paste)) {
        // A paste keeps what fits; Qt's own limit cuts it the same way.
        typed = QApplication::clipboard()->text();
        const int limit = EffectiveMaxLength();
        // With a limit of 10, a text of 8 and no selection, the first 2 characters of the
        // clipboard are kept. If nothing fits, the paste ends below without starting an edit.
        if (limit > 0 && inputMask().isEmpty())
            typed = typed.left(std::max(0, limit - int(text().size() - selectedText().size())));
        if (typed.isEmpty() && !QApplication::clipboard()->text().isEmpty()) {
            e->accept();
            return;
        }
    } else if (e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete && !e->matches(QKeySequence::Cut)) {
        typed = ApplyCase(e->text(), m_charCase);
    }
    if (!typed.isEmpty() && !AcceptTyped(typed)) {
        e->accept();
        return;
    }
    if (!BeforeUserEdit()) {
        e->accept();
        return;
    }
    // A key whose case was changed is passed on as a new event carrying the changed text. A paste
    // is left out, because Qt reads the clipboard itself.
    if (typed != e->text() && !typed.isEmpty() && !e->matches(QKeySequence::Paste)) {
        QKeyEvent cased(e->type(), e->key(), e->modifiers(), typed);
        QLineEdit::keyPressEvent(&cased);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

namespace {
// Delphi mask field -> Qt input mask pattern.
QString ToQtMask(const QString &pattern)
{
    // Characters with a meaning in a Qt mask: one of these standing as a literal in the field must
    // be escaped.
    static const QString qtMeta = "AaNnXx90Dd#HhBb><!\\;[]{}";
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar ch = pattern[i];
        if (ch == '!' && i == 0)
            continue;
        // This pair turns case conversion off, which Qt writes as a single "!". It has to be
        // recognised before the switch takes the "<" alone.
        if (ch == '<' && i + 1 < pattern.size() && pattern[i + 1] == '>') { out += '!'; ++i; continue; }
        switch (ch.unicode()) {
        // The two notations use 0 and 9 the other way round: 0 is a required digit here and an
        // optional one in Qt. So "!99/99/0000" becomes "00/00/9999", the leading "!" being
        // skipped.
        case '0': out += '9'; break;
        case '9': out += '0'; break;
        case '#': out += '#'; break;
        case 'L': out += 'A'; break;
        case 'l': out += 'a'; break;
        case 'A': out += 'N'; break;
        case 'a': out += 'n'; break;
        case 'C': out += 'X'; break;
        case 'c': out += 'x'; break;
        case '>': out += '>'; break;
        case '<': out += '<'; break;
        case '\\':
            if (i + 1 < pattern.size()) { out += '\\'; out += pattern[++i]; }
            break;
        default:
            if (qtMeta.contains(ch)) out += '\\';
            out += ch;
        }
    }
    return out;
}

bool IsPlaceholder(QChar c) { return QString("09#LlAaCc").contains(c); }
} // namespace

TMaskEdit::TMaskEdit(QWidget *parent, const QString &name, const QString &editMask) : TCustomEdit(parent, name)
{
    SetEditMask(editMask);
}

// The mask has up to three parts: pattern, literals flag and blank character. "00000-000;0;_"
// gives the Qt mask "99999-999;_" and a Text without the dash. Literals are dropped only when the
// second part is exactly 0, and the blank is "_" when none is given. An empty pattern removes the
// mask and leaves a plain edit.
void TMaskEdit::SetEditMask(const QString &mask)
{
    m_mask = mask;
    const QStringList parts = mask.split(';');
    m_pattern = parts.value(0);
    m_saveLiterals = parts.size() < 2 || parts[1] != "0";
    m_blank = parts.size() >= 3 && !parts[2].isEmpty() ? parts[2][0] : QChar('_');
    setInputMask(m_pattern.isEmpty() ? QString() : ToQtMask(m_pattern) + ";" + m_blank);
}

// The characters at the mask's placeholder positions, literals kept or not
// as the mask says; blanks stand as spaces and the unfilled ends are trimmed.
QString TMaskEdit::Text() const
{
    if (m_pattern.isEmpty())
        return text();
    const QString shown = displayText();
    QString out;
    int pos = 0;
    // Walks the pattern and the shown text side by side. Case marks and a leading "!" take no
    // place in the shown text, and an escaped literal takes two in the pattern but one there. For
    // "00000-000;0;_" showing "12345-6__" the result is "123456"; with literals kept it is
    // "12345-6" followed by two spaces.
    for (int i = 0; i < m_pattern.size() && pos <= shown.size(); ++i) {
        QChar ch = m_pattern[i];
        if ((ch == '!' && i == 0) || ch == '>' || ch == '<')
            continue;
        bool literal = !IsPlaceholder(ch);
        if (ch == '\\' && i + 1 < m_pattern.size()) { ch = m_pattern[++i]; literal = true; }
        const QChar got = pos < shown.size() ? shown[pos] : QChar(' ');
        ++pos;
        if (literal) {
            if (m_saveLiterals) out += got;
        } else {
            out += got == m_blank ? QChar(' ') : got;
        }
    }
    if (!m_saveLiterals)
        return out.trimmed();
    return out;
}

void TMaskEdit::SetText(const QString &t) { TCustomEdit::SetText(t); }

TNumEdit::TNumEdit(QWidget *parent, const QString &name) : TCustomEdit(parent, name)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// One refused character refuses the whole input, pasted text included. A comma or point needs
// Decimals above 0 and no comma in the text yet; a minus needs the cursor at the start and no
// minus yet. The length is checked last.
bool TNumEdit::AcceptTyped(const QString &typed)
{
    for (QChar c : typed) {
        if (c.isDigit()) continue;
        if ((c == ',' || c == '.') && Decimals > 0 && !text().contains(',')) continue;
        if (c == '-' && cursorPosition() == 0 && !text().contains('-')) continue;
        return false;
    }
    return TCustomEdit::AcceptTyped(typed);
}

// Reads text that does not convert as 0 instead of throwing, so it can be asked while the user is
// still typing. CheckTyped is the one that lets the error out.
double TNumEdit::Value() const
{
    try {
        return IsEmpty() ? 0.0 : rtl::ParseTypedFloat(text());
    } catch (const rtl::EConvertError &) {
        return 0.0;
    }
}

void TNumEdit::CheckTyped() const
{
    // Read with the places it shows: an edit of cents is a money edit, refusing what a money field refuses.
    if (IsEmpty())
        return;
    // A display format, when there is one, decides the number of places in preference to Decimals.
    const int decimals = DisplayFormat.isEmpty() ? Decimals : rtl::MaskDecimals(DisplayFormat);
    const double v = rtl::ParseTypedFloat(text(), decimals);
    if (decimals == rtl::MoneyDecimals)
        rtl::CheckTypedMoney(text(), v);
}

// The check comes first: when it throws, OnExit does not run.
void TNumEdit::DoExit()
{
    CheckTyped();
    TCustomEdit::DoExit();
}

// Writes a fixed number of places with a decimal comma and no thousands separator: 1234.5 with two
// decimals becomes "1234,50".
void TNumEdit::SetValue(double v)
{
    SetText(QString::number(v, 'f', Decimals).replace('.', ','));
}

TCustomDateEdit::TCustomDateEdit(QWidget *parent, const QString &name, double nullDate, const QString &emptyText)
    : TCustomEdit(parent, name), m_nullDate(nullDate), m_emptyText(emptyText)
{
    setInputMask("99/99/9999; ");
}

bool TCustomDateEdit::AcceptTyped(const QString &typed)
{
    for (QChar c : typed)
        if (!c.isDigit() && c != '/')
            return false;
    return true;
}

// The input mask shows its slashes even when nothing is typed, so the date counts as empty until a
// digit appears. The text given for an empty date differs by class and comes from the constructor.
QString TCustomDateEdit::Text() const
{
    const QString shown = displayText();
    for (QChar c : shown)
        if (c.isDigit())
            return shown;
    return m_emptyText;
}

// The lenient reading: an incomplete or impossible date gives the null date. TypedDate instead
// parses what was typed and lets the parser's errors out.
double TCustomDateEdit::Date() const
{
    const QStringList parts = displayText().split('/');
    if (parts.size() != 3)
        return m_nullDate;
    bool d = false, m = false, y = false;
    const int day = parts[0].trimmed().toInt(&d), month = parts[1].trimmed().toInt(&m), year = parts[2].trimmed().toInt(&y);
    rtl::TDateTime result = 0;
    if (!d || !m || !y || !rtl::TryEncodeDate(rtl::ExpandYear(year), month, day, result))
        return m_nullDate;
    return result;
}

bool TCustomDateEdit::TextEmpty() const { return rtl::TypedTextEmpty(displayText()); }

double TCustomDateEdit::TypedDate() const
{
    return TextEmpty() ? m_nullDate : rtl::ParseTypedDate(displayText());
}

void TCustomDateEdit::DoExit()
{
    // The value is not used: the call is made to parse what was typed, and an exception from it
    // leaves before OnExit runs.
    TypedDate();
    TCustomEdit::DoExit();
}

void TCustomDateEdit::SetDate(double d)
{
    // Zero also clears the edit in a class whose null date is another value, so it is not shown as
    // a real day.
    if (d == m_nullDate || (d == 0 && m_nullDate != 0))
        SetText({});
    else
        SetText(rtl::ToQDate(d).toString("dd/MM/yyyy"));
}

TDateEdit::TDateEdit(QWidget *parent, const QString &name) : TCustomDateEdit(parent, name, 0.0, "  /  /    ") {}
TcxDateEdit::TcxDateEdit(QWidget *parent, const QString &name) : TCustomDateEdit(parent, name, cxNullDate, QString()) {}

TMemo::TMemo(QWidget *parent, const QString &name) : Control<QPlainTextEdit>(parent)
{
    setObjectName(name);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { FireChange(); });
}

void TMemo::SetText(const QString &t)
{
    m_settingText = true;
    setPlainText(t);
    m_settingText = false;
}

// An empty memo has no lines, where a plain split would give one empty line.
QStringList TMemo::Lines() const
{
    const QString t = toPlainText();
    return t.isEmpty() ? QStringList() : t.split('\n');
}

// Sets the whole text again, with a line break only when there is text before: adding "a" and then
// "b" gives "a", a break and "b". Adding an empty line to an empty memo leaves it empty.
void TMemo::LinesAdd(const QString &line) { SetText(toPlainText().isEmpty() && Lines().isEmpty() ? line : toPlainText() + "\n" + line); }

int TMemo::SelStart() const { return textCursor().position(); }

void TMemo::SetSelStart(int p)
{
    QTextCursor c = textCursor();
    c.setPosition(std::clamp(p, 0, int(toPlainText().size())));
    setTextCursor(c);
}

// Enter counts as one character against the limit, like the line break it inserts. The length of a
// paste is not checked here, since insertFromMimeData cuts it. BeforeUserEdit may then be asked
// twice for one pasted text, here and there, so it has to bear the second call.
void TMemo::keyPressEvent(QKeyEvent *e)
{
    if (!isReadOnly() && (ChangesText(e) || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // A paste is cut to what fits where it is inserted.
        const QString typed = e->matches(QKeySequence::Paste) ? QString() : e->text();
        const bool growing = !typed.isEmpty() && e->key() != Qt::Key_Backspace && e->key() != Qt::Key_Delete;
        const int limit = EffectiveMaxLength();
        if (growing && limit > 0 && toPlainText().size() - textCursor().selectedText().size() + typed.size() > limit) {
            e->accept();
            return;
        }
        if (!BeforeUserEdit()) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TMemo::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText())
        return;
    QString text = source->text();
    const int limit = EffectiveMaxLength();
    if (limit > 0)
        text = text.left(std::max(0, limit - int(toPlainText().size() - textCursor().selectedText().size())));
    // The menu's paste and a drop start an edit as a key does.
    if (text.isEmpty() || !BeforeUserEdit())
        return;
    // Passes on the cut text alone, so other formats in the source are left behind.
    QMimeData cut;
    cut.setText(text);
    QPlainTextEdit::insertFromMimeData(&cut);
}

// ---- lists and choices

namespace {
// The order of the sorted lists.
bool Antes(const QString &a, const QString &b) { return rtl::AnsiCompareText(a, b) < 0; }
} // namespace

namespace {
// A list closed whose close-up waits for the choice Qt applies after it.
const char *const kCloseUpWaits = "tolvaCloseUpWaits";
} // namespace

TComboBox::TComboBox(QWidget *parent, const QString &name) : Control<QComboBox>(parent)
{
    setObjectName(name);
    SetStyle(csDropDown);
    // Qt emits activated for the user's choices only, so setting the index from code does not come
    // through here. The change is reported before the close-up.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        UserSelected(i);
        // The close-up that waited for this choice (see hidePopup).
        if (property(kCloseUpWaits).toBool()) {
            setProperty(kCloseUpWaits, false);
            Fire(OnCloseUp);
        }
    });
}

QStringList TComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

// Replaces the list and keeps what an editable combo shows. Filling an empty combo makes Qt select
// the first item, hence the index of -1 afterwards; that in turn clears the line edit, so the kept
// text goes back last. A list-only combo ends with nothing selected.
void TComboBox::SetItems(const QStringList &items)
{
    m_loading = true;
    const QString keep = Text();
    clear();
    QStringList list = items;
    if (m_sorted)
        std::stable_sort(list.begin(), list.end(), Antes);
    addItems(list);
    setCurrentIndex(-1);
    if (isEditable()) lineEdit()->setText(keep);
    m_loading = false;
}

// The selection is carried over by its text, because sorting can move it: with "b" and "d" listed
// and "d" selected at 1, adding "c" puts it at 2.
void TComboBox::ItemsAdd(const QString &item)
{
    QStringList l = Items();
    l << item;
    const int idx = currentIndex();
    const QString cur = idx >= 0 ? itemText(idx) : QString();
    SetItems(l);
    if (idx >= 0) SetItemIndex(Items().indexOf(cur));
}

void TComboBox::ItemsClear() { SetItems({}); }

void TComboBox::SetSorted(bool on)
{
    m_sorted = on;
    if (on) SetItems(Items());
}

void TComboBox::SetStyle(TComboBoxStyle s)
{
    m_style = s;
    setEditable(s == csDropDown);
    if (isEditable()) {
        // Otherwise Enter would add the typed text to the list.
        setInsertPolicy(QComboBox::NoInsert);
        lineEdit()->setReadOnly(m_readOnly);
        if (!m_editHooked)
            connect(lineEdit(), &QLineEdit::textEdited, this, [this] { UserSelected(-2); });
        m_editHooked = true;
    }
}

void TComboBox::SetItemIndex(int i)
{
    m_loading = true;
    setCurrentIndex(i);
    if (i < 0 && isEditable()) lineEdit()->clear();
    m_loading = false;
}

QString TComboBox::Text() const { return isEditable() ? lineEdit()->text() : currentText(); }

// An exact match wins. Only the list-only style then tries again without regard to case: with an
// item "Sim", setting "sim" selects it there, while an editable combo has no item selected and
// shows "sim" as given. Among equal items the first is taken. The line edit is written after the
// index, which writes its own text.
void TComboBox::SetText(const QString &t)
{
    m_loading = true;
    int idx = -1;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) == t) { idx = i; break; }
    if (idx < 0 && m_style == csDropDownList)
        for (int i = 0; i < count(); ++i)
            if (itemText(i).compare(t, Qt::CaseInsensitive) == 0) { idx = i; break; }
    setCurrentIndex(idx);
    if (isEditable()) lineEdit()->setText(t);
    m_loading = false;
}

void TComboBox::UserSelected(int) { FireChange(); }

// Keeps the field and the dynamic property "ReadOnly" in step, whichever is set first. Setting the
// property comes back through event(), which finds the field already equal and goes no further;
// the field must therefore be set before the property.
void TComboBox::SetReadOnly(bool on)
{
    m_readOnly = on;
    if (isEditable())
        lineEdit()->setReadOnly(on);
    if (property("ReadOnly").toBool() != on)
        setProperty("ReadOnly", on);
}

bool TComboBox::event(QEvent *e)
{
    if (e->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName() == "ReadOnly") {
        const bool on = property("ReadOnly").toBool();
        if (on != m_readOnly)
            SetReadOnly(on);
    }
    return Control<QComboBox>::event(e);
}

namespace {
// Keys a combo turns into another value or an open list; the rest (Tab,
// Enter, Esc, function keys) keep moving the focus and reaching the form.
bool ChangesComboValue(const QKeyEvent *e, bool editable)
{
    switch (e->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_F4: case Qt::Key_Space:
    case Qt::Key_Backspace: case Qt::Key_Delete:
        return true;
    // In an editable combo these move the cursor in the text and change no value.
    case Qt::Key_Left: case Qt::Key_Right:
        return !editable;
    default:
        break;
    }
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
        || e->matches(QKeySequence::Redo))
        return true;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}
} // namespace

void TComboBox::keyPressEvent(QKeyEvent *e)
{
    if (m_readOnly && ChangesComboValue(e, isEditable())) {
        e->accept();
        return;
    }
    Control<QComboBox>::keyPressEvent(e);
}

void TComboBox::wheelEvent(QWheelEvent *e)
{
    if (m_readOnly) {
        // Left unhandled, so that a scrolling parent can still use the wheel.
        e->ignore();
        return;
    }
    Control<QComboBox>::wheelEvent(e);
}

// OnDropDown runs before the list opens, so its handler can still fill the items. Qt does not open
// an empty list, so m_dropped is taken from what is really visible; otherwise a close-up could
// follow a list that never opened.
void TComboBox::showPopup()
{
    if (m_readOnly)
        return;
    Fire(OnDropDown);
    setMaxVisibleItems(DropDownCount);
    QComboBox::showPopup();
    m_dropped = view()->isVisible();
}

// May be called with no list open, so only a close that follows a real opening counts. The
// property ties the two paths together: whichever comes first, the choice or the queued call,
// clears it and fires, and the other then finds it false. OnCloseUp thus runs once for a closing.
void TComboBox::hidePopup()
{
    const bool closing = m_dropped;
    m_dropped = false;
    QComboBox::hidePopup();
    if (!closing)
        return;
    // Qt applies an item clicked or entered in the list only after the list
    // has closed: the close-up waits for that choice, so that its handler
    // reads the item chosen. A list closed without one (Esc, a click
    // elsewhere) closes up as soon as the current event is handled.
    setProperty(kCloseUpWaits, true);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (property(kCloseUpWaits).toBool()) {
                setProperty(kCloseUpWaits, false);
                Fire(OnCloseUp);
            }
        },
        Qt::QueuedConnection);
}

void TComboBox::hideEvent(QHideEvent *e)
{
    // Hiding (also on the way to destruction) closes the list without a choice.
    m_dropped = false;
    // The base class calls hidePopup from here, and it must find m_dropped already false or it
    // would queue a close-up.
    Control<QComboBox>::hideEvent(e);
}

TListBox::TListBox(QWidget *parent, const QString &name) : Control<QListWidget>(parent)
{
    setObjectName(name);
    connect(this, &QListWidget::itemClicked, this, [this] { Fire(OnClick); });
}

QStringList TListBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << item(i)->text();
    return out;
}

void TListBox::SetItems(const QStringList &items)
{
    clear();
    QStringList list = items;
    if (m_sorted)
        std::stable_sort(list.begin(), list.end(), Antes);
    addItems(list);
}

void TListBox::ItemsAdd(const QString &t)
{
    if (!m_sorted) {
        addItem(t);
        return;
    }
    const QStringList list = Items();
    // Goes after the items that compare equal, as the stable sort in SetItems would leave it: "b"
    // added to "a" and "c" goes to position 1.
    insertItem(int(std::upper_bound(list.begin(), list.end(), t, Antes) - list.begin()), t);
}

void TListBox::SetSorted(bool on)
{
    m_sorted = on;
    if (on)
        SetItems(Items());
}

TCheckBox::TCheckBox(QWidget *parent, const QString &name, const QString &caption) : Control<QCheckBox>(parent)
{
    setObjectName(name);
    setText(caption);
    connect(this, &QCheckBox::clicked, this, [this] { UserClicked(); });
}

// A real change made by code counts as a click. Qt's setChecked does not emit clicked, so the
// event is not fired twice.
void TCheckBox::SetChecked(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    Click();
}

TRadioButton::TRadioButton(QWidget *parent, const QString &name, const QString &caption) : Control<QRadioButton>(parent)
{
    setObjectName(name);
    setText(caption);
    connect(this, &QRadioButton::clicked, this, [this] { Click(); });
}

// Only switching the button on counts as a click; switching it off from code is silent.
void TRadioButton::SetChecked(bool on)
{
    if (on == isChecked())
        return;
    setChecked(on);
    if (on) Click();
}

TCustomRadioGroup::TCustomRadioGroup(QWidget *parent, const QString &name) : Control<QGroupBox>(parent)
{
    setObjectName(name);
    // The group takes the focus and its buttons take none, so it is a single stop for the Tab key.
    setFocusPolicy(Qt::StrongFocus);
    m_tabStop = true;
}

TcxRadioGroup::TcxRadioGroup(QWidget *parent, const QString &name) : TCustomRadioGroup(parent, name)
{
    m_clickOnCodeChange = false;
}

QStringList TCustomRadioGroup::Items() const
{
    QStringList out;
    for (const auto &i : m_items) out << i.Caption;
    return out;
}

void TCustomRadioGroup::SetItems(const QStringList &captions)
{
    QList<TRadioItem> items;
    for (const auto &c : captions) items.append({c, {}, true});
    SetRadioItems(items);
}

void TCustomRadioGroup::SetRadioItems(const QList<TRadioItem> &items)
{
    m_items = items;
    Rebuild();
}

// Creates one button for each item at the same position; the index is used for both lists, so they
// must keep the same length. The selected index survives if it still exists: with index 4 and only
// 3 items left it becomes -1, and no event is fired.
void TCustomRadioGroup::Rebuild()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new QRadioButton(m_items[i].Caption, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(m_items[i].Enabled);
        // Qt's own exclusive groups do not let the checked button be unchecked, so "nothing
        // selected" could not be shown. SetIndexQuiet keeps the buttons exclusive instead.
        b->setAutoExclusive(false);
        b->setChecked(i == m_index);
        b->show();
        // Qt has already toggled the button when this runs. A read-only group is put back to its
        // index, and a click on the selected item, which has just unchecked it, checks it again
        // without an event.
        connect(b, &QRadioButton::clicked, this, [this, i] {
            if (m_readOnly || !m_items[i].Enabled) { SetIndexQuiet(m_index); return; }
            if (i != m_index) UserPicked(i); else SetIndexQuiet(i);
        });
        m_buttons.append(b);
    }
    if (m_index >= m_items.size()) m_index = -1;
    Layout();
}

void TCustomRadioGroup::SetItemEnabled(int i, bool on)
{
    if (i < 0 || i >= m_items.size()) return;
    m_items[i].Enabled = on;
    m_buttons[i]->setEnabled(on);
}

void TCustomRadioGroup::SetColumns(int n)
{
    m_columns = std::max(1, n);
    Layout();
}

void TCustomRadioGroup::SetReadOnly(bool on) { m_readOnly = on; }

// Sets the index and the buttons without firing. An index outside the list becomes -1, meaning no
// selection.
void TCustomRadioGroup::SetIndexQuiet(int i)
{
    if (i < -1 || i >= m_items.size()) i = -1;
    m_index = i;
    for (int k = 0; k < m_buttons.size(); ++k)
        m_buttons[k]->setChecked(k == i);
}

// Compares after the index has been corrected: setting 99 in a group with nothing selected stays
// at -1 and fires nothing. The cx variant switches this click off.
void TCustomRadioGroup::SetItemIndex(int i)
{
    const int before = m_index;
    SetIndexQuiet(i);
    if (m_clickOnCodeChange && m_index != before)
        Click();
}

// The index is set first, so both handlers read the new choice.
void TCustomRadioGroup::UserPicked(int i)
{
    SetIndexQuiet(i);
    Fire(OnPropertiesChange);
    Click();
}

void TCustomRadioGroup::resizeEvent(QResizeEvent *e)
{
    QGroupBox::resizeEvent(e);
    Layout();
}

QRect TCustomRadioGroup::ItemsRect() const
{
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, this).adjusted(6, 0, -2, -2);
}

// Gives the widest caption of each column, with the items running down the columns. Five items in
// two columns make 3 rows: items 0 to 2 in the first column, 3 and 4 in the second. Without items
// the rows are 0, but the loop that divides by them does not run.
QList<int> TCustomRadioGroup::ColumnNeeds(int columns) const
{
    const int n = int(m_buttons.size());
    const int rows = (n + columns - 1) / std::max(1, columns);
    QList<int> needs(columns, 0);
    for (int i = 0; i < n; ++i)
        needs[i / rows] = std::max(needs[i / rows], m_buttons[i]->sizeHint().width());
    return needs;
}

// The outer width at which no caption is cut: what the frame and margins take now, plus the
// columns' needs. A group 200 wide with 180 for items and needs of 60 and 70 gives 150.
int TCustomRadioGroup::WidthFor(int columns) const
{
    columns = std::max(1, columns);
    const QList<int> needs = ColumnNeeds(columns);
    return width() - ItemsRect().width() + std::accumulate(needs.begin(), needs.end(), 0);
}

// Items fill the columns top to bottom, as the platform lays them out, in
// columns of equal width; where that would cut a caption and the group is
// wide enough, each column takes what its longest caption needs.
void TCustomRadioGroup::Layout()
{
    const int n = int(m_buttons.size());
    if (!n) return;
    const QRect r = ItemsRect();
    const int rows = (n + m_columns - 1) / m_columns;
    // Rows share the height evenly but never get less than a line of text needs, so a low group
    // lets its last rows run past the bottom.
    const int rowH = std::max(fontMetrics().height() + 4, r.height() / std::max(1, rows));
    QList<int> widths(m_columns, r.width() / m_columns);
    const QList<int> needs = ColumnNeeds(m_columns);
    const int total = std::accumulate(needs.begin(), needs.end(), 0);
    // With 200 pixels and two columns each gets 100; if they need 130 and 40, the 30 left over are
    // shared and they get 145 and 55. If the needs do not fit together, the equal widths stay.
    if (*std::max_element(needs.begin(), needs.end()) > widths[0] && total <= r.width())
        for (int c = 0; c < m_columns; ++c)
            widths[c] = needs[c] + (r.width() - total) / m_columns;
    int x = r.left();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % rows == 0)
            x += widths[i / rows - 1];
        m_buttons[i]->setGeometry(x, r.top() + (i % rows) * rowH, widths[i / rows], fontMetrics().height() + 4);
    }
}

TSpinEdit::TSpinEdit(QWidget *parent, const QString &name) : Control<QSpinBox>(parent)
{
    setObjectName(name);
    // A QSpinBox starts with a range of 0 to 99 and would clamp values set by code.
    setRange(-2147483647, 2147483647);
    connect(this, qOverload<int>(&QSpinBox::valueChanged), this, [this] { FireChange(); });
}

TComLed::TComLed(QWidget *parent, const QString &name) : Control<QWidget>(parent)
{
    setObjectName(name);
    resize(16, 16);
}

// The new state is stored before the handler runs, and setting the same state again fires nothing.
// This event carries the state as well, so it goes to the dispatcher directly rather than through
// the mixin's Fire.
void TComLed::SetState(bool on)
{
    if (on == m_state) return;
    m_state = on;
    update();
    if (OnStateChange)
        Application()->Fire(this, [&] { OnStateChange(this, on); });
}

void TComLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(m_state ? QColor(0, 200, 0) : QColor(0, 70, 0));
    p.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

} // namespace ui
