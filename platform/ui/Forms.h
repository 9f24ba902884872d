#pragma once
// TForm: a screen over QDialog with the platform's life cycle (create, show,
// activate, close with its action, destroy), modal results, key preview and
// the active control whose exit handler may refuse to let the focus go.
#include "platform/ui/Types.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <functional>

namespace ui {

class TPopupMenu;
class TMainMenu;
class TControl;

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
using enum TBorderStyle;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
using enum TPosition;

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget *owner = nullptr, const QString &name = {});
    ~TForm() override;

    // Constructs a form and runs its creation handler once its layout exists.
    template <class T, class... A>
    static T *Create(QWidget *owner, A &&...args)
    {
        T *form = new T(owner, std::forward<A>(args)...);
        form->DoCreate();
        return form;
    }

    QString Name() const { return objectName(); }
    void SetName(const QString &n) { setObjectName(n); }
    QString ClassName() const { return ClassNameOf(this); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &c) { setWindowTitle(c); }
    TColor Color() const { return m_color; }
    void SetColor(TColor c);
    void SetBorderStyle(TBorderStyle s);
    TBorderStyle BorderStyle() const { return m_border; }
    void SetWindowState(TWindowState s);
    TWindowState WindowState() const { return m_state; }
    void SetClientSize(int width, int height) { resize(width, height); }
    TPosition Position = poScreenCenter;

    // ---- events; bound to the virtual handlers below, replaceable at run time
    TNotifyEvent OnCreate, OnShow, OnActivate, OnDeactivate, OnHide, OnDestroy;
    std::function<void(QObject *Sender, TCloseAction &Action)> OnClose;
    std::function<void(QObject *Sender, bool &CanClose)> OnCloseQuery;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    // With key preview the form sees every key before the focused control.
    bool KeyPreview = false;
    TPopupMenu *PopupMenu = nullptr;
    TMainMenu *Menu = nullptr;

    virtual void FormCreate(QObject *) {}
    virtual void FormShow(QObject *) {}
    virtual void FormActivate(QObject *) {}
    virtual void FormClose(QObject *, TCloseAction &) {}
    virtual void FormCloseQuery(QObject *, bool &) {}
    virtual void FormDestroy(QObject *) {}
    virtual void FormKeyPress(QObject *, QChar &) {}
    virtual void FormKeyDown(QObject *, Word &, TShiftState) {}

    // ---- life cycle
    void Show();
    TModalResult ShowModal();
    void Hide();
    // Modal: sets ModalResult mrCancel. Modeless: CloseQuery, then OnClose
    // whose action decides (caNone keeps the form open, caFree releases it).
    void Close();
    // Frees the form once the current handler is over.
    void Release();
    // Runs OnDestroy and deletes the form now.
    void Free();
    bool Visible() const { return isVisible(); }
    bool Modal() const { return m_modal; }
    TModalResult ModalResult() const { return m_modalResult; }
    // While modal, a result other than mrNone asks the form to close.
    void SetModalResult(TModalResult r);

    // ---- focus
    QWidget *ActiveControl() const { return m_activeControl; }
    // Moves the focus: the control being left runs its exit handler first and
    // keeps the focus when that refuses. nullptr posts the pending value of
    // the control being left. False when the focus stayed.
    bool SetActiveControl(QWidget *control);
    // The next (or previous) control in tab order that can take the focus.
    QWidget *FindNextControl(QWidget *from, bool forward = true) const;
    // Moves to the next control, as the window manager's next-dialog-control request.
    bool SelectNext(bool forward = true);

    // Every component below the form, in creation order.
    QList<QObject *> Components() const;
    QObject *FindComponent(const QString &name) const;

    // Runs the creation handler (TForm::Create does it).
    void DoCreate();
    void Activate();
    // Makes the window the active one at once (window activation is
    // otherwise asynchronous); OnActivate is the caller's to fire.
    void BringToFront();

signals:
    void ModalEnded();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool event(QEvent *e) override;
    // The translators of this form relabel it.
    virtual void LanguageChanged();

private:
    friend class TApplication;
    friend class ScriptedInteraction;
    // A scripted modal form the test left open ends as cancelled, without events.
    void ForceModalEnd() { m_modal = false; m_modalResult = mrCancel; }
    bool CloseQueryAndAction(TCloseAction &action);
    bool CloseModal();
    void DoDestroy();
    bool LeaveControl(QWidget *from);
    void EnterControl(QWidget *to);
    void FocusWidget(QWidget *w);
    void QtFocusMoved(QWidget *to);
    void ShowSequence();
    void FocusOnShow();
    bool m_activating = false;
    bool m_focusOnActivation = false;
    bool m_focusChosen = false;
    // The window manager's frame was seen since the form was last shown.
    bool m_framed = false;

    QPointer<QWidget> m_activeControl;
    QPointer<QWidget> m_leaving;
    QPointer<QWidget> m_entered;
    bool m_settingFocus = false;
    TModalResult m_modalResult = mrNone;
    bool m_modal = false;
    bool m_created = false;
    bool m_destroyed = false;
    TColor m_color = clBtnFace;
    TBorderStyle m_border = bsSizeable;
    TWindowState m_state = wsNormal;
};

} // namespace ui

namespace ui {

class TCustomGrid;

// Enter as the screen families handle it in their key preview: a data grid
// takes its next column (the first after the last) and keeps the key; memos
// and DevExpress grid sites follow the family's rule; any other control
// hands the focus to the next one and the key is swallowed.
enum class EnterInControl { MoveNext, PassOn };
struct EnterRule {
    EnterInControl memo;
    EnterInControl gridSite;
};
void HandleEnterKey(TForm *form, QChar &key, EnterRule rule);
// The grid's next column, wrapping to the first.
void SelectNextColumn(TCustomGrid *grid);

} // namespace ui
