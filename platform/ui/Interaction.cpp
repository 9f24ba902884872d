/*
 * Carries out the platform's dialog calls and the two services that can answer them. Service()
 * picks an installed service or, failing that, the on-screen one; message dialogs reach it through
 * Show, which counts and remembers them, while input calls go to it directly. The on-screen
 * service runs Qt dialogs inside Application()->NestedLoop. The scripted one takes answers from
 * the front of m_script and appends a record of each dialog to m_shown. Button sets are bit masks
 * in which bit r stands for modal result r.
 */
#include "platform/ui/Interaction.h"

#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace ui {

// Types without a case here get an empty caption.
QString DialogTexts::TitleFor(TMsgDlgType t) const
{
    switch (t) {
    case mtWarning: return warning;
    case mtError: return error;
    case mtInformation: return information;
    case mtConfirmation: return confirm;
    default: return {};
    }
}

DialogTexts &MessageDialogTexts()
{
    // Built on the first call and shared from then on. Titles are read when MessageDlg is called
    // and button captions when a box is built, so a replaced text shows from the next dialog.
    static DialogTexts texts;
    return texts;
}

namespace {
ScreenInteraction g_screen;
// Null means g_screen answers. ScriptedInteraction saves and restores this raw value, so null
// comes back as null.
Interaction *g_service = nullptr;

// ButtonList reports buttons in this order, which also decides the first button and so the usual
// default. A modal result missing here gets no button on screen, even when its bit is set in the
// mask.
constexpr int kButtonOrder[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll};

QString ButtonText(int r)
{
    const DialogTexts &t = MessageDialogTexts();
    switch (r) {
    case mrYes: return t.yes;
    case mrNo: return t.no;
    case mrOk: return t.ok;
    case mrCancel: return t.cancel;
    case mrAbort: return "&Abort";
    case mrRetry: return "&Retry";
    case mrIgnore: return "&Ignore";
    case mrAll: return "&All";
    case mrNoToAll: return "N&o to All";
    case mrYesToAll: return "Yes to &All";
    default: return {};
    }
}

DialogIcon IconOf(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return DialogIcon::Warning;
    case mtError: return DialogIcon::Error;
    case mtInformation: return DialogIcon::Information;
    case mtConfirmation: return DialogIcon::Question;
    default: return DialogIcon::None;
    }
}

DialogIcon IconOfFlags(unsigned flags)
{
    // Only this group of bits picks the icon; ButtonsOfFlags reads the group below it, so MB_YESNO
    // | MB_ICONQUESTION gives Question here and mbYesNo there.
    switch (flags & 0xF0) {
    case MB_ICONSTOP: return DialogIcon::Error;
    case MB_ICONQUESTION: return DialogIcon::Question;
    case MB_ICONWARNING: return DialogIcon::Warning;
    case MB_ICONINFORMATION: return DialogIcon::Information;
    default: return DialogIcon::None;
    }
}

TMsgDlgButtons ButtonsOfFlags(unsigned flags)
{
    switch (flags & 0x0F) {
    case MB_OKCANCEL: return mbOK | mbCancel;
    case MB_ABORTRETRYIGNORE: return mbAbort | mbRetry | mbIgnore;
    case MB_YESNOCANCEL: return mbYesNoCancel;
    case MB_YESNO: return mbYesNo;
    case MB_RETRYCANCEL: return mbRetry | mbCancel;
    default: return mbOK;
    }
}

QList<int> ButtonList(TMsgDlgButtons b)
{
    QList<int> out;
    for (int r : kButtonOrder)
        if (b & (1u << r)) out.append(r);
    return out;
}

// What an unanswered question gets: the safest way out.
int FallbackAnswer(TMsgDlgButtons b)
{
    // Cancel wins over No, and No over OK: Yes/No gives mrNo. Abort/Retry/Ignore has none of the
    // three and gets mrAbort, the first in kButtonOrder; an empty mask gives mrNone.
    for (int r : {mrCancel, mrNo, mrOk})
        if (b & (1u << r)) return r;
    const QList<int> l = ButtonList(b);
    return l.isEmpty() ? mrNone : l.first();
}
} // namespace

Interaction &Service() { return g_service ? *g_service : g_screen; }
void SetService(Interaction *service) { g_service = service; }

// ---- on screen

int ScreenInteraction::Ask(const ShownDialog &d, int defaultButton)
{
    QMessageBox box;
    box.setWindowTitle(d.caption);
    box.setText(d.text);
    switch (d.icon) {
    case DialogIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case DialogIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case DialogIcon::Information: box.setIcon(QMessageBox::Information); break;
    case DialogIcon::Question: box.setIcon(QMessageBox::Question); break;
    default: break;
    }
    QHash<QAbstractButton *, int> results;
    for (int r : ButtonList(d.buttons)) {
        // Qt arranges buttons by role in the platform's own way, so their order on screen may
        // differ from the list's.
        const auto role = r == mrCancel || r == mrNo ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        QPushButton *b = box.addButton(ButtonText(r), role);
        results.insert(b, r);
        if (r == defaultButton) box.setDefaultButton(b);
        // Escape means Cancel where there is one, otherwise No: with Yes/No/Cancel the No button
        // is passed over, with Yes/No it is taken.
        if (r == mrCancel || (r == mrNo && !(d.buttons & mbCancel))) box.setEscapeButton(b);
    }
    Application()->NestedLoop([&] { box.exec(); });
    // A clicked button that is not in the table, null included, counts as Cancel if Cancel was
    // offered, otherwise as mrNone.
    return results.value(box.clickedButton(), (d.buttons & mbCancel) ? mrCancel : mrNone);
}

std::optional<QString> ScreenInteraction::Input(const QString &caption, const QString &prompt, const QString &value)
{
    bool ok = false;
    QString result;
    // The lambda fills ok and result by reference, so NestedLoop must have run it to the end
    // before it returns.
    Application()->NestedLoop([&] { result = QInputDialog::getText(nullptr, caption, prompt, QLineEdit::Normal, value, &ok); });
    // ok, not the text, tells a cancel apart: an empty text that was confirmed is still an answer.
    if (!ok) return std::nullopt;
    return result;
}

std::optional<QString> ScreenInteraction::OpenFile(const QString &caption, const QString &filter, const QString &dir)
{
    QString path;
    Application()->NestedLoop([&] { path = QFileDialog::getOpenFileName(nullptr, caption, dir, filter); });
    // Qt returns an empty path when the file dialog is cancelled.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

bool ScreenInteraction::Print(const QString &caption)
{
    QPrinter printer;
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle(caption);
    int result = QDialog::Rejected;
    Application()->NestedLoop([&] { result = dialog.exec(); });
    return result == QDialog::Accepted;
}

void ScreenInteraction::RunModal(TForm &form)
{
    Application()->NestedLoop([&] {
        // A close already requested may end the modal state here. The check below must come after
        // it and before the loop starts: ModalEnded would then have been emitted already, and
        // nothing would quit the loop.
        Application()->RunPendingCloses();
        if (!form.Modal()) return;
        QEventLoop loop;
        QObject::connect(&form, &TForm::ModalEnded, &loop, &QEventLoop::quit);
        // A form deleted while it is modal must end the loop too, even if it never emits
        // ModalEnded.
        QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
    });
}

// ---- scripted

ScriptedInteraction::ScriptedInteraction() : m_previous(g_service) { SetService(this); }
// Puts back the service found at construction, which may be another script. Nested instances must
// therefore be destroyed in reverse order of their creation.
ScriptedInteraction::~ScriptedInteraction() { SetService(m_previous); }

ScriptedInteraction &ScriptedInteraction::Answer(int r) { m_script.emplace_back(r); return *this; }
// Input and file answers both carry an optional string; their wrapper types are what lets Next
// tell them apart in the variant.
ScriptedInteraction &ScriptedInteraction::AnswerInput(std::optional<QString> v) { m_script.emplace_back(InputAnswer{std::move(v)}); return *this; }
ScriptedInteraction &ScriptedInteraction::AnswerFile(std::optional<QString> p) { m_script.emplace_back(FileAnswer{std::move(p)}); return *this; }
ScriptedInteraction &ScriptedInteraction::AnswerPrint(bool ok) { m_script.emplace_back(PrintAnswer{ok}); return *this; }
ScriptedInteraction &ScriptedInteraction::OnModal(FormAction action) { m_script.emplace_back(std::move(action)); return *this; }

QList<ShownDialog> ScriptedInteraction::Take()
{
    QList<ShownDialog> out;
    out.swap(m_shown);
    // Counted even when the list was empty; RunModal compares this number to learn whether its
    // record's index still holds.
    ++m_taken;
    return out;
}

QStringList ScriptedInteraction::Texts() const
{
    QStringList out;
    for (const auto &d : m_shown) out << d.text;
    return out;
}

// Hands out the front entry if it has type T. Otherwise it notes a problem and leaves the entry in
// place, so an input answer met by a message dialog still waits for the next input box, and blocks
// other kinds until then.
template <class T>
std::optional<T> ScriptedInteraction::Next(const QString &what)
{
    if (m_script.empty()) {
        m_problems << "no answer scripted for " + what;
        return std::nullopt;
    }
    if (!std::holds_alternative<T>(m_script.front())) {
        m_problems << "the next answer does not fit " + what;
        return std::nullopt;
    }
    // Copied and removed before use, so that dialogs opened by a form action find the entries
    // after it at the front.
    T value = std::get<T>(m_script.front());
    m_script.pop_front();
    return value;
}

int ScriptedInteraction::Ask(const ShownDialog &d, int)
{
    ShownDialog shown = d;
    if (d.buttons == mbOK) {
        shown.answer = mrOk;
    } else {
        const auto a = Next<int>("\"" + d.text + "\"");
        // An answer whose button is not offered is used up all the same: mrCancel scripted for a
        // Yes/No question is noted as a problem and returns mrNo.
        shown.answer = a && (d.buttons & (1u << *a)) ? *a : FallbackAnswer(d.buttons);
        if (a && !(d.buttons & (1u << *a)))
            m_problems << "answer " + QString::number(*a) + " is not a button of \"" + d.text + "\"";
    }
    m_shown.append(shown);
    return shown.answer;
}

std::optional<QString> ScriptedInteraction::Input(const QString &caption, const QString &prompt, const QString &value)
{
    const auto a = Next<InputAnswer>("input box \"" + caption + "\"");
    std::optional<QString> result = a ? a->value : std::nullopt;
    // The record keeps the proposed value, not the text the script answered with.
    m_shown.append({DialogKind::Input, caption, prompt, DialogIcon::None, mbOKCancel, value, result ? mrOk : mrCancel});
    return result;
}

std::optional<QString> ScriptedInteraction::OpenFile(const QString &caption, const QString &filter, const QString &)
{
    const auto a = Next<FileAnswer>("open dialog \"" + caption + "\"");
    std::optional<QString> result = a ? a->path : std::nullopt;
    // Here text holds the chosen path, empty on cancel, and value holds the filter.
    m_shown.append({DialogKind::OpenFile, caption, result.value_or(QString()), DialogIcon::None, mbOKCancel, filter, result ? mrOk : mrCancel});
    return result;
}

bool ScriptedInteraction::Print(const QString &caption)
{
    const auto a = Next<PrintAnswer>("print dialog");
    const bool ok = a && a->ok;
    m_shown.append({DialogKind::Print, caption, {}, DialogIcon::None, mbOKCancel, {}, ok ? mrOk : mrCancel});
    return ok;
}

void ScriptedInteraction::RunModal(TForm &form)
{
    const int index = int(m_shown.size());
    const int taken = m_taken;
    // Recorded before the action runs, so dialogs the action opens come after their form; the
    // answer is filled in at the end.
    m_shown.append({DialogKind::ModalForm, form.Caption(), {}, DialogIcon::None, 0, form.Name(), 0});
    // The action or a pending close may delete the form; the guard turns null then, and form must
    // not be touched again.
    QPointer<TForm> guard(&form);
    Application()->NestedLoop([&] {
        Application()->RunPendingCloses();
        if (!form.Modal()) return;
        const auto action = Next<FormAction>("modal form " + form.Name());
        if (action) (*action)(form);
        if (guard) Application()->RunPendingCloses();
    });
    if (!guard) return;
    if (form.Modal()) {
        m_problems << "modal form " + form.Name() + " was left open";
        // Without a fitting action, or with one that does not close the form, the modal state is
        // ended here so that the caller does not stay stuck.
        form.ForceModalEnd();
    }
    // Written only if nothing called Take() meanwhile. With the form recorded at 2 and a message
    // from its action at 3, index 2 is still the form's.
    if (taken == m_taken && index < m_shown.size())
        m_shown[index].answer = form.ModalResult();
}

// ---- the platform's calls

namespace {
int g_dialogsShown = 0;
ShownDialog &LastShown()
{
    static ShownDialog last;
    return last;
}
int Show(const ShownDialog &d, int defaultButton)
{
    // Counted and stored before the question is asked, so a handler running while the dialog is
    // open already sees it, and the stored answer is not the one given.
    ++g_dialogsShown;
    LastShown() = d;
    return Service().Ask(d, defaultButton);
}
} // namespace

int DialogsShown() { return g_dialogsShown; }
// Refers to the single stored record, which the next dialog overwrites; copy it to keep it.
const ShownDialog &LastDialogShown() { return LastShown(); }

int ShowAgain(const ShownDialog &d)
{
    const QList<int> list = ButtonList(d.buttons);
    return Show(d, list.isEmpty() ? mrOk : list.first());
}

int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    ShownDialog d{DialogKind::MessageDlg, MessageDialogTexts().TitleFor(type), msg, IconOf(type), buttons, {}, 0};
    const QList<int> list = ButtonList(buttons);
    return Show(d, list.isEmpty() ? mrOk : list.first());
}

void ShowMessage(const QString &msg)
{
    ShownDialog d{DialogKind::MessageDlg, Application()->Title, msg, DialogIcon::None, mbOK, {}, 0};
    Show(d, mrOk);
}

int MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    const TMsgDlgButtons buttons = ButtonsOfFlags(flags);
    const QList<int> list = ButtonList(buttons);
    // MB_YESNO with MB_DEFBUTTON2 gives index 1 in {mrYes, mrNo}, so No is the default. An index
    // past the end falls back to mrOk.
    const int defIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    ShownDialog d{DialogKind::MessageBox, caption, text, IconOfFlags(flags), buttons, {}, 0};
    return Show(d, list.value(defIndex, mrOk));
}

QString InputBox(const QString &caption, const QString &prompt, const QString &value)
{
    return Service().Input(caption, prompt, value).value_or(value);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    const auto r = Service().Input(caption, prompt, value);
    // On cancel the caller's value stays as it was.
    if (!r) return false;
    value = *r;
    return true;
}

} // namespace ui
