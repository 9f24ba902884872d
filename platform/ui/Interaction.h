#pragma once
// One service through which every message dialog, message box, input box,
// file dialog and modal form passes. On screen it shows real Qt dialogs; in
// tests a script answers in order and records what was shown, so nothing blocks.
#include "platform/ui/Types.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

namespace ui {

class TForm;

enum class DialogKind { MessageDlg, MessageBox, Input, ModalForm, OpenFile, Print };

struct ShownDialog {
    DialogKind kind = DialogKind::MessageDlg;
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    TMsgDlgButtons buttons = 0;
    QString value;  // input default, file filter, modal form's name
    int answer = 0; // modal result given, or 1/0 for input and file dialogs
};

// Titles and button captions of message dialogs; translators replace them.
struct DialogTexts {
    QString confirm = "Confirm", error = "Error", information = "Information", warning = "Warning";
    QString yes = "&Yes", no = "&No", cancel = "Cancel", ok = "OK";
    QString TitleFor(TMsgDlgType t) const;
};
DialogTexts &MessageDialogTexts();

class Interaction {
public:
    virtual ~Interaction() = default;
    // Message dialogs and boxes alike: returns the modal result of the chosen button.
    virtual int Ask(const ShownDialog &d, int defaultButton) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> Input(const QString &caption, const QString &prompt, const QString &value) = 0;
    virtual std::optional<QString> OpenFile(const QString &caption, const QString &filter, const QString &dir) = 0;
    virtual bool Print(const QString &caption) = 0;
    // Runs the modal loop of a form that is already shown; returns when the form closed.
    virtual void RunModal(TForm &form) = 0;
};

Interaction &Service();
// Installs a service (not owned); nullptr restores the on-screen one.
void SetService(Interaction *service);

// Qt dialogs on screen.
class ScreenInteraction : public Interaction {
public:
    int Ask(const ShownDialog &d, int defaultButton) override;
    std::optional<QString> Input(const QString &caption, const QString &prompt, const QString &value) override;
    std::optional<QString> OpenFile(const QString &caption, const QString &filter, const QString &dir) override;
    bool Print(const QString &caption) override;
    void RunModal(TForm &form) override;
};

// Test double: answers from a script, in order, and records every dialog.
// Dialogs offering only OK are answered OK without consuming the script.
class ScriptedInteraction : public Interaction {
public:
    using FormAction = std::function<void(TForm &)>;
    ScriptedInteraction();  // installs itself
    ~ScriptedInteraction() override; // restores the on-screen service

    ScriptedInteraction &Answer(int modalResult);
    ScriptedInteraction &AnswerInput(std::optional<QString> value);
    ScriptedInteraction &AnswerFile(std::optional<QString> path);
    ScriptedInteraction &AnswerPrint(bool ok);
    // The action acts on the shown modal form and closes it (ModalResult or Close).
    ScriptedInteraction &OnModal(FormAction action);

    const QList<ShownDialog> &Shown() const { return m_shown; }
    QList<ShownDialog> Take(); // returns and forgets what was shown
    const ShownDialog *Last() const { return m_shown.isEmpty() ? nullptr : &m_shown.last(); }
    QStringList Texts() const;
    // Script entries left over and dialogs that found no fitting answer.
    int Pending() const { return int(m_script.size()); }
    // Forgets the script entries left over by a step that never came, so
    // that none answers a later step's dialog.
    void ForgetPending() { m_script.clear(); }
    const QStringList &Problems() const { return m_problems; }

    int Ask(const ShownDialog &d, int defaultButton) override;
    std::optional<QString> Input(const QString &caption, const QString &prompt, const QString &value) override;
    std::optional<QString> OpenFile(const QString &caption, const QString &filter, const QString &dir) override;
    bool Print(const QString &caption) override;
    void RunModal(TForm &form) override;

private:
    struct FileAnswer { std::optional<QString> path; };
    struct InputAnswer { std::optional<QString> value; };
    struct PrintAnswer { bool ok; };
    using Entry = std::variant<int, InputAnswer, FileAnswer, PrintAnswer, FormAction>;
    template <class T> std::optional<T> Next(const QString &what);
    std::deque<Entry> m_script;
    QList<ShownDialog> m_shown;
    // Counts the records handed out by Take(), so a modal form closing after
    // its record was taken does not write into a list that no longer has it.
    int m_taken = 0;
    QStringList m_problems;
    Interaction *m_previous = nullptr;
};

// The platform's file and print dialog components, through the service.
class TOpenDialog {
public:
    QString Name, Title, Filter = "*.*", InitialDir, FileName;
    bool Execute()
    {
        const auto path = Service().OpenFile(Title, Filter, InitialDir);
        if (path) FileName = *path;
        return path.has_value();
    }
};
class TPrintDialog {
public:
    QString Name;
    bool Execute() { return Service().Print(Name); }
};

// ---- the platform's dialog calls
// The message dialogs and boxes shown so far, counted, and the last of them:
// a refusal a handler told the clerk in a dialog of its own can be told again
// by whatever it goes on refusing.
int DialogsShown();
const ShownDialog &LastDialogShown();
// Shows a dialog again as it was shown; the modal result of the chosen button.
int ShowAgain(const ShownDialog &d);
int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx = 0);
void ShowMessage(const QString &msg);
// Application.MessageBox: MB_* flags; returns ID* results.
int MessageBox(const QString &text, const QString &caption, unsigned flags = MB_OK);
// InputBox gives the default back on Cancel; InputQuery tells Cancel apart.
QString InputBox(const QString &caption, const QString &prompt, const QString &value);
bool InputQuery(const QString &caption, const QString &prompt, QString &value);

} // namespace ui
