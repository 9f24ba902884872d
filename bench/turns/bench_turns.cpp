// What a clerk far from the server waits for: each action of a working day
// run in a freshly started program of its own, its connections going
// through a proxy that holds every chunk for the same delay each way and
// counts the turns of the conversation (the client speaking again after the
// server's answer reached it). The turns and the time are those of the
// action alone, what the program did before it on its way there not counted.
//
// The floor of each action is the longest chain of its statements each of
// which needs the answer of the one before; everything else could travel
// with one of them. They are, with the reason for each step:
//
// start           2  1. the session's start-up (user, database): the server
//                       must accept it before any statement goes.
//                    2. the session's settings, the package state of the
//                       user and the company, the catalogue's column
//                       origins of every table (read once per program), and
//                       the reads of the module's parameters: none needs
//                       another's answer.
//                    Where the server may speak TLS (a network location
//                    without sslmode=disable), libpq asks it first and
//                    waits for the answer before the start-up: one more,
//                    and so for the reading session's start-up below
//                    where the server took TLS for the clerk's.
// title browse    2  1. the reading session's start-up, made for the first
//                       list (the start's own reads need none).
//                    2. its settings with the browse's statement described,
//                       bound and its first screen fetched, and the lookups
//                       of its combos and companies: the statement's text
//                       alone decides what is sent, and the origins of its
//                       columns are known from the catalogue read at start.
//                    The clerk's own reads beside it (the user, the
//                    rights) take a turn of that session's meanwhile.
// title detail    2  1. the title's row opened as the browse opens it.
//                    2. the detail's own queries (instructions, costs,
//                       totals, payments) bound on the title's key and the
//                       columns it read: only known from the row; their
//                       columns' origins are known already.
// modality form   1  1. the clerk's rights, which decide whether Modifica
//                       opens the form, and the form's reads of its show
//                       (the session's company, the station's peripherals,
//                       the paying company, the banks' names): each is
//                       bound on the title's and the row's columns already
//                       on screen, none on another's answer. The end of the
//                       last read's transaction needs no answer either.
// first save     38  a new title entered as the clerk enters it (see
//                    balcao::NovoTituloNaTela): each of the clerk's steps
//                    waits for what the one before showed, so the floor is
//                    the sum of each step's own. A save's checks decide the
//                    values it writes: its write waits for their answers.
//                    Novo (the detail shown on a new title)           2
//                      1. the title's key drawn from its sequence, with
//                         the insert's defaults (species, company).
//                      2. the detail's reads bound on the key (the rows,
//                         the totals, the portfolio value, the approvals'
//                         parameters).
//                    the number typed, Tab                            0
//                    the supplier's code typed, Tab                   2
//                      1. the supplier by the code typed.
//                      2. its entity's state, by the entity the row names.
//                    the value typed, Tab                             2
//                      1. the server's date, with the updated value and
//                         the portfolio value bound on what is typed.
//                      2. the currency's value on that date.
//                    the "Modalidade Pagamento" tab clicked           1
//                      the currency field's exit, the rows on the title's
//                      key and the tab's lookups.
//                    each of the two instructions                     8
//                      Adiciona                                       3
//                        1. the clerk's rights, which decide whether the
//                           form opens, with the checks of the title saved
//                           first (the rights decide whether those count,
//                           not what they read).
//                        2. the title written with its commit, where it
//                           changed (an insert the first time).
//                        3. the row's key drawn and the form's reads of
//                           its show (the supplier's account, the paying
//                           company, the station's peripherals): bound on
//                           the title's columns, none on another's answer.
//                      the paying bank typed, Tab                     1
//                        the bank's name and layout and the supplier's
//                        account in it, bound on the code typed.
//                      the supplier's bank typed, Tab                 1
//                      the value typed, Tab                           0
//                      Grava                                          2
//                        1. the form's exits run again before the save,
//                           with the row's checks, bound on what is shown.
//                        2. the row's write and its commit, the rows and
//                           their totals read again with the commit, and
//                           the checks of the title saved next.
//                      the form closed                                1
//                        the title written with its new portfolio value,
//                        and its commit.
//                    the "Distribuição Financeira" tab clicked        1
//                    each of the two cost lines                       7
//                      Adiciona                                       2
//                        1. the right to distribute, which decides
//                           whether the title is saved and the editor
//                           opens, with the title's checks and its state:
//                           held as stored, the title is not written.
//                        2. the line's key drawn, the totals and the
//                           editor's reads of its show.
//                      the value typed, Tab                           0
//                      the commitment, the cost object and the
//                      history typed, each then Tab                 3x1
//                        each read by the code typed.
//                      Grava                                          2
//                        1. the line's checks.
//                        2. its write and its commit, the totals shown
//                           after it with the commit.
//                    The clerk's wait ends with the last line's save: the
//                    title, distributed in part, is left on screen.
// later save     38  as the first, the statements known already: a
//                    statement's first use is prepared in the round trip
//                    that runs it, and adds no step.
// contracts       2  as the title browse.
// first save     31  the same title saved through the screens' own save
//  by routines       routines, its fields set from code (balcao::NovoTitulo,
//                    as the earlier save bench drove them): the saves'
//                    statements without the lookups of the clerk's typing,
//                    each routine waiting for the one before:
//                    the browse opened on no title                    2
//                      1. the clerk's batch (companies, rights, clock).
//                      2. the list on the reading session, a session of
//                         its own, bound on the criteria that batch read.
//                    the insert: the key with the defaults            1
//                    the detail's Grava                               2
//                      1. BEGIN and the checks, whose answers decide the
//                         values written.
//                      2. the write with its COMMIT.
//                    each of the two instructions                     6
//                      1. the rows opened again by the caller.
//                      2. the title's save before the row: its checks
//                         (opening the rows stored a new portfolio value,
//                         so the title is written).
//                      3. its write with its COMMIT.
//                      4. the row's key and the form's reads, bound on
//                         the saved title.
//                      5. the row's checks; 6. its write with its COMMIT.
//                    each of the two cost lines                       7
//                      1. the lines and their totals opened again.
//                      2. the line's key and the editor's reads, after the
//                         lines it is inserted among.
//                      3-5. the three exits, each read by the code set,
//                         called one after another.
//                      6. the line's checks; 7. its write with its COMMIT.
// later save     31  as the first, the statements known already.
//  by routines
#include "bench/db/PrivateServer.h"
#include "contracts/U_ContratoCambio.h"
#include "frame/Library.h"
#include "hostdb/HostDb.h"
#include "frame/forms/C_DetailGrid2.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Interaction.h"
#include "sessao/Balcao.h"

#include <QApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

enum Action { Start, Browse, DetailFirst, DetailAgain, Modality, FirstSave, LaterSave, Contracts, FirstSaveRoutines,
              LaterSaveRoutines };
const char *const kActionNames[] = {"start",      "title_browse",     "title_detail_first", "title_detail_again",
                                    "modality_form", "first_save",    "later_save",         "contracts_browse",
                                    "first_save_routines", "later_save_routines"};

// A line of the trace the proxy writes, when it writes one: the marks of
// an action ("=== ") and of a clerk's step within it ("--- ").
void Trace(const QByteArray &line)
{
    if (const char *path = std::getenv("BENCH_TURNS_TRACE"))
        if (std::FILE *f = std::fopen(path, "a")) {
            std::fprintf(f, "\n%s\n", line.constData());
            std::fclose(f);
        }
}

// The child: the program started on the database through a proxy of its
// own, the steps before the action done, then the action measured.
struct Program {
    std::unique_ptr<db::Connection> host;
    ui::ScriptedInteraction script;
    TF_Titulo_Pagar *browse = nullptr;
    void Start(const QString &location)
    {
        hostdb::Install();
        host = db::Connection::Open(location, QStringLiteral("TOLVA"));
        frame::ProcedimentoPrincipal();
        DBSync(nullptr, host.get(), nullptr);
        db::TQuery empresa(QStringLiteral("Data_Base"));
        empresa.SQL().SetText(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
        empresa.ExecSQL();
    }
    void ShowBrowse()
    {
        browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
        browse->resize(1366, 768);
        browse->Show();
        benchmark::DoNotOptimize(browse->grab());
        QCoreApplication::sendPostedEvents();
    }
    QList<double> Titles()
    {
        QList<double> keys;
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(QStringLiteral("SELECT SEQUENCIAL_TITULO_PAGAR FROM TOLVA_FIN.TITULO_PAGAR ORDER BY 1"));
        for (q.Open(); !q.Eof(); q.Next())
            keys << q.Fields(0).AsFloat();
        return keys;
    }
    void ShowDetail(double key)
    {
        db::TQuery &t = browse->Q_TituloPagar;
        if (F_Titulo_Pagar_Detalhe && F_Titulo_Pagar_Detalhe->isVisible()) {
            if (t.State() != db::dsBrowse)
                t.Cancel();
            F_Titulo_Pagar_Detalhe->Close();
        }
        t.Close();
        t.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(key);
        t.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(0);
        t.ParamByName(QStringLiteral("USUARIO")).SetAsString(QStringLiteral("TOLVA"));
        for (const char *p : {"ABERTO", "LIQUIDADO", "VENCIDO"})
            t.ParamByName(QLatin1String(p)).SetAsString(QStringLiteral("S"));
        t.Open();
        F_Titulo_Pagar_Detalhe->resize(1366, 768);
        F_Titulo_Pagar_Detalhe->Show();
        benchmark::DoNotOptimize(F_Titulo_Pagar_Detalhe->grab());
        QCoreApplication::sendPostedEvents();
    }
    // The clerk on the detail's "Modalidade Pagamento" tab presses Modifica
    // on the first instruction row; `painted` is called once the form has
    // painted, before its Sair closes it without a change.
    void ShowModality(const std::function<void()> &painted)
    {
        TF_Titulo_Pagar_Detalhe &d = *F_Titulo_Pagar_Detalhe;
        d.PageControl1->SetActivePage(d.TabSheet4);
        d.Q_Titulo_Modalidade.First();
        QCoreApplication::sendPostedEvents();
        script.OnModal([&](ui::TForm &form) {
            benchmark::DoNotOptimize(form.grab());
            QCoreApplication::sendPostedEvents();
            painted();
            dynamic_cast<frame::TF_DetailGrid2 &>(form).B_Sair->Click();
        });
        d.SpeedButton2->Click();
        QCoreApplication::sendPostedEvents();
    }
    // The messages the action showed, and a scripted form it never opened:
    // either means the action did not do what a clerk does.
    QString Shown() const
    {
        QStringList out;
        for (const ui::ShownDialog &dialog : script.Shown())
            if (dialog.kind != ui::DialogKind::ModalForm)
                out << dialog.text;
        out << script.Problems() << failed;
        if (script.Pending() > 0)
            out << QStringLiteral("a form expected was not shown");
        return out.join(QLatin1Char('|')).left(200).replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    // A title of 1000 paid by two instructions of 100 and distributed on two
    // cost lines of 50, entered as the clerk enters it from the browse's
    // Novo; what kept a step from running is told as shown.
    QStringList failed;
    balcao::TituloGravado Save(int n, const std::function<void()> &saved = {})
    {
        balcao::TituloGravado title = balcao::NovoTituloNaTela(*browse, script, QStringLiteral("LONGE-%1").arg(n), 1000, 2,
                                                               100, 2, 50, [](const QString &step) {
                                                                   QCoreApplication::processEvents();
                                                                   Trace("--- " + step.toUtf8());
                                                               }, saved);
        failed << title.falhas;
        return title;
    }
    // The same title saved through the screens' own save routines, its
    // fields set from code: the statements of the saves alone, without the
    // lookups of the clerk's typing between them.
    balcao::TituloGravado SaveByRoutines(int n)
    {
        return balcao::NovoTitulo(browse, QStringLiteral("LONGE-%1").arg(n), 1000, 2, 100, 2, 50,
                                  [] { QCoreApplication::processEvents(); });
    }
    // The rows the save left in the database, against what it was to write.
    void CheckSaved(const balcao::TituloGravado &saved)
    {
        auto rows = [&](const char *sql) {
            QStringList out;
            db::TQuery q(QStringLiteral("Data_Base"));
            q.SQL().SetText(QString::fromLatin1(sql));
            q.ParamByName(QStringLiteral("T")).SetAsFloat(saved.titulo);
            for (q.Open(); !q.Eof(); q.Next())
                out << q.Fields(0).AsString();
            return out.join(QLatin1Char(','));
        };
        const QString title = rows("SELECT NUMERO_TITULO || ':' || CODIGO_FORNECEDOR || ':' || VALOR FROM TOLVA_FIN.TITULO_PAGAR"
                                   " WHERE SEQUENCIAL_TITULO_PAGAR = :T");
        const QString instructions = rows("SELECT CODIGO_BANCO_MODALIDADE || ':' || CODIGO_BANCO_FORNECEDOR || ':' || VALOR"
                                          " FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :T"
                                          " ORDER BY ID_TITULO_PAGAR_MODALIDADE");
        const QString costs = rows("SELECT CODIGO_EMPENHO || ':' || CODIGO_OBJETO_CUSTO || ':' || VALOR"
                                   " FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"
                                   " ORDER BY ID_CUSTO_TITULO_PAGAR");
        std::fprintf(stderr, "saved title=%s instructions=%s costs=%s\n", qPrintable(title), qPrintable(instructions),
                     qPrintable(costs));
        if (!title.endsWith(QStringLiteral(":1:1000")) || instructions != QStringLiteral("1:1:100,1:1:100") ||
            costs != QStringLiteral("3101:20:50,3101:20:50"))
            failed << QStringLiteral("saved title=%1 instructions=%2 costs=%3").arg(title, instructions, costs);
    }
    void ShowContracts()
    {
        Ex_F_ContratoCambio(nullptr, false);
        if (frame::F_ContratoCambio) {
            frame::F_ContratoCambio->resize(1366, 768);
            benchmark::DoNotOptimize(frame::F_ContratoCambio->grab());
        }
        QCoreApplication::sendPostedEvents();
    }
};

// Runs `action` in this process through a proxy `delay` away each way;
// prints "turns=<n> ms=<t> sessions=<turns of each connection>".
int RunAction(const QByteArray &socket, const QString &database, Action action, int delay)
{
    benchdb::DelayProxy proxy(socket, std::chrono::milliseconds(delay));
    const QString location = proxy.Location() + QStringLiteral(" dbname=") + database;
    Program p;
    // The steps before the action, then the action between the marks.
    long long turns0 = 0;
    Clock::time_point t0;
    auto mark = [&] {
        Trace(QByteArray("=== ") + kActionNames[action]);
        turns0 = proxy.Turns();
        t0 = Clock::now();
    };
    // Where the clerk's wait ends, when it ends before the action's return.
    long long turns1 = -1;
    Clock::time_point t1;
    auto end = [&] {
        if (turns1 < 0) {
            Trace("=== end");
            turns1 = proxy.Turns();
            t1 = Clock::now();
        }
    };
    QList<double> titles;
    balcao::TituloGravado saved;
    if (action == Start)
        mark();
    p.Start(location);
    switch (action) {
    case Start: break;
    case Browse: mark(); p.ShowBrowse(); break;
    case DetailFirst:
    case DetailAgain:
    case Modality:
        p.ShowBrowse();
        titles = p.Titles();
        if (action == DetailAgain)
            p.ShowDetail(titles.value(1));
        // The first title with an instruction row, open and unpaid.
        if (action == Modality)
            p.ShowDetail(titles.value(4, titles.last()));
        mark();
        if (action == Modality)
            p.ShowModality(end);
        else
            p.ShowDetail(titles.value(0));
        break;
    case FirstSave:
    case LaterSave:
        balcao::AbreTitulos(p.browse, -1);
        // A first title whose entry stopped half-way leaves the screens
        // where the second cannot start: only its failure is told.
        if (action == LaterSave && (!p.Save(QCoreApplication::applicationPid() * 2).falhas.isEmpty() || p.script.Pending() > 0))
            break;
        mark();
        // The clerk's wait ends with the last line's save, the detail shown.
        saved = p.Save(QCoreApplication::applicationPid() * 2 + 1, end);
        p.CheckSaved(saved);
        break;
    case Contracts: mark(); p.ShowContracts(); break;
    case FirstSaveRoutines:
    case LaterSaveRoutines:
        balcao::AbreTitulos(p.browse, -1);
        if (action == LaterSaveRoutines)
            p.SaveByRoutines(QCoreApplication::applicationPid() * 2);
        mark();
        saved = p.SaveByRoutines(QCoreApplication::applicationPid() * 2 + 1);
        end();
        p.CheckSaved(saved);
        break;
    }
    end();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    const long long turns = turns1 - turns0;
    QStringList each;
    for (long long t : proxy.TurnsPerConnection())
        each << QString::number(t);
    std::printf("turns=%lld ms=%.1f sessions=%s shown=%s\n", turns, ms,
                qPrintable(each.join(QLatin1Char(','))), qPrintable(p.Shown()));
    std::fflush(stdout);
    if (p.browse)
        p.browse->Free();
    LibExit();
    p.host.reset();
    return 0;
}

// The demo company's database on the private server, made once per run.
QString Database()
{
    static const QString name = [] {
        hostdb::Install();
        auto c = hostdb::OpenServerTestDatabase(benchdb::PrivateServer::Get().Location(), QStringLiteral("TOLVA"), true,
                                                QStringLiteral("turns"));
        const QString location = c->Location();
        const qsizetype at = location.lastIndexOf(QStringLiteral("dbname="));
        return location.mid(at + 7).section(QLatin1Char(' '), 0, 0);
    }();
    return name;
}

void BM_Turns(benchmark::State &state)
{
    const auto action = Action(state.range(0));
    const int delay = int(state.range(1));
    const QString database = Database();
    double turnsMin = 1e18, turnsMax = 0, msMin = 1e18, msMax = 0, msSum = 0;
    QString sessions;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--action"), QString::number(int(action)), QString::number(delay),
                     QString::fromUtf8(benchdb::PrivateServer::Get().Socket()), database});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            const QByteArray why = "the action's process failed: " + child.readAllStandardError().right(300);
            state.SkipWithError(why.constData());
            break;
        }
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        auto field = [&](const char *name) {
            const qsizetype at = out.indexOf(QLatin1String(name) + QLatin1Char('='));
            return at < 0 ? QString() : out.mid(at + qsizetype(std::strlen(name)) + 1).section(QLatin1Char(' '), 0, 0).trimmed();
        };
        if (!field("shown").isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("the action showed: ") + field("shown")));
            break;
        }
        const double turns = field("turns").toDouble(), ms = field("ms").toDouble();
        sessions = field("sessions");
        turnsMin = std::min(turnsMin, turns);
        turnsMax = std::max(turnsMax, turns);
        msMin = std::min(msMin, ms);
        msMax = std::max(msMax, ms);
        msSum += ms;
        state.SetIterationTime(ms / 1000);
    }
    state.SetLabel(std::string(kActionNames[action]) + " sessions=" + sessions.toStdString());
    state.counters["turns_min"] = turnsMin;
    state.counters["turns_max"] = turnsMax;
    state.counters["ms_min"] = msMin;
    state.counters["ms_max"] = msMax;
    state.counters["ms"] = msSum / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_Turns)
    ->ArgsProduct({{Start, Browse, DetailFirst, DetailAgain, Modality, FirstSave, LaterSave, Contracts, FirstSaveRoutines,
                    LaterSaveRoutines},
                   {0, 5, 20}})
    ->ArgNames({"action", "ms_each_way"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "--action") == 0)
        return RunAction(QByteArray(argv[4]), QString::fromLocal8Bit(argv[5]), Action(std::atoi(argv[2])), std::atoi(argv[3]));
    // The contracts screen registers itself from its own unit, which a
    // static link keeps only when something here refers to it.
    if (argc < 0)
        delete new TF_ContratoCambio(nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
