// A contracts screen for the host's end-to-end test: it reports what the
// module sees of the hand-over, then closes itself.
#include "frame/Library.h"
#include "frame/U_DataModule_Library.h"
#include "frame/common/U_TOLVA.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

namespace {

class TelaTeste : public ui::TForm {
public:
    explicit TelaTeste(QWidget *owner) : ui::TForm(owner, QStringLiteral("F_ContratoCambio")) {}
    // Prints one line describing the session as the module sees it, then schedules its own
    // closing.
    void FormShow(QObject *) override
    {
        std::unique_ptr<db::TQuery> q;
        // q goes in empty and is dereferenced below, so AbreConsulta has to create the query as
        // well as open it.
        U_TOLVA::AbreConsulta(q, QStringLiteral("select count(*) n from tolva.tolva_session"));
        const db::TDatabase &d = frame::DataModule_Library->Database1;
        // The three-string arg fills %1 to %3 in one pass; each later arg fills the lowest marker
        // left, so their order must follow the numbering. The server name is reported only as
        // "set" or "-".
        const QString linha = QStringLiteral("TelaTeste %1 user=%2 server=%3 language=%4 company=%5 rows=%6 dbuser=%7 tmp=%8")
                                  .arg(Modal() ? QStringLiteral("modal") : QStringLiteral("modeless"),
                                       d.ParamValue(QStringLiteral("USER NAME")),
                                       d.ParamValue(QStringLiteral("SERVER NAME")).isEmpty() ? QStringLiteral("-") : QStringLiteral("set"))
                                  .arg(frame::DataModule_Library->ActiveLanguage())
                                  .arg(U_TOLVA::RetornaEmpresaSessao().toInt())
                                  .arg(q->Fields(0).AsInteger())
                                  .arg(U_TOLVA::RetornaUsuarioBanco())
                                  .arg(QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size());
        std::printf("%s\n", linha.toLocal8Bit().constData());
        // Output to a pipe is buffered, so flushing makes the line available before the form
        // closes.
        std::fflush(stdout);
        // The zero timer fires from the event loop, after FormShow has returned, and is dropped if
        // the form is destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (Modal())
                SetModalResult(ui::mrOk);
            else
                Close();  // hides: the host ends the session when nothing shows
        });
    }
};

// The constant exists for its initialiser, which registers the form's factory during static
// initialisation.
const bool registrada = [] {
    frame::RegistraTelaContratoCambio([](QWidget *owner) { return ui::TForm::Create<TelaTeste>(owner); });
    return true;
}();

} // namespace
