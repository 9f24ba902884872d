#pragma once
// The server connection, laid out by what each part owns:
//   PgConnection        the clerk's session: the libpq connection, its bounded
//                       waits, its loss and remaking, and the session state
//                       (user, company, rights) sent after every (re)connect
//                       (PgSession.cpp); it holds the parts below and answers
//                       the Connection interface (PgConnection.cpp)
//     CallerTransaction the caller's transaction: the deferred BEGIN with the
//                       transaction's id, the write held for the commit, the
//                       commit and its fate, and the savepoint each statement
//                       runs under (PgTransactions.cpp)
//     ReadTransaction   server cursors and the session's read transaction
//                       (PgCursors.cpp)
//     InFlight          the statement sent and the commands ahead of it in its
//                       round trip; AheadAnswers: reads sent ahead of their
//                       Execute, each kind with its rule of staleness
//                       (PgPipeline.cpp)
//     StatementCache    statements prepared on the server, least recently
//                       used ones given up (PgStatementCache.cpp)
//   PgReadingSession    the clerk's second session, which reads the datasets'
//                       cursors and opens long ones through routines of its own
//   PgStatement         a statement's run and its rows (PgStatement.cpp)
//   PgErrors.cpp, PgValues.cpp   failures and values in the module's terms
#include "platform/db/Connection.h"
#include "platform/db/PgConnection.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/server/PgStatementCache.h"
#include "platform/db/server/PgValues.h"
#include "platform/db/server/PgWait.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <optional>

namespace db::pg {

extern ServerStatementHook g_statementHook;

struct Result {
    PGresult *r = nullptr;
    explicit Result(PGresult *result = nullptr) : r(result) {}
    ~Result() { PQclear(r); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    void Reset(PGresult *result)
    {
        PQclear(r);
        r = result;
    }
    PGresult *Release() { return std::exchange(r, nullptr); }
};

class PgStatement;

class PgConnection : public Connection {
public:
    ~PgConnection() override;
    Engine Kind() const override { return Engine::Postgres; }
    static std::unique_ptr<PgConnection> Connect(const QString &location, const QString &userName);

    // --- The Connection interface (PgConnection.cpp) ---
    double ServerNow() override;
    void ExecuteScript(const QString &sqliteText) override;
    void ExecuteNative(const QString &text) override;
    int Execute(const QString &sqliteSql, const QVariantList &binds) override;
    QVariant SelectValue(const QString &sqliteSql, const QVariantList &binds) override;
    QList<QVariantList> SelectRows(const QString &sqliteSql, const QVariantList &binds) override;
    using Connection::Prepare;
    std::unique_ptr<Statement> Prepare(const SqlStatement &statement, bool persistent) override;
    std::unique_ptr<Statement> PrepareAhead(const SqlStatement &statement) override;
    BindValues TypedBinds(BindValues value, BindTypes typeOf) const override;
    qint64 NextSequenceValue(const QString &sequence) override;
    Connection &Sequences() override;

    // --- The caller's transaction (PgTransactions.cpp) ---
    bool InTransaction() const override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;

    // --- The session (PgSession.cpp) ---
    PGconn *Conn() const { return m_conn; }
    // Before anything goes to the server: a connection found lost is made
    // again, with the session state, unless the caller's transaction had
    // sent something on it, which then fails whole (EDatabaseError).
    void Ready();
    // The next answer to what was sent, waiting at most the answer time-out
    // (then the statement is cancelled, and a server that does not even
    // answer that loses its session); nullptr once every answer came or
    // the connection went.
    PGresult *Receive();
    // The Oracle text of a failure; a connection found lost is given up here.
    QString ErrorOf(const PGresult *r, const QByteArray &statement = {});
    [[noreturn]] void Fail(const PGresult *r, const QByteArray &statement = {}) { throw EDatabaseError(ErrorOf(r, statement)); }
    bool Alive() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK; }
    // In place of libpq's blocking calls, whose waits have no end: the
    // answers of what was sent, the first failure or else the last result
    // (nullptr if the connection went first).
    PGresult *Collect();
    PGresult *Exec(const QByteArray &sql);

    // --- Pipeline (PgPipeline.cpp) ---
    // A plain statement's first use in the session, prepared and described
    // in the round trip that runs it: its values written as guessed (see
    // OpenFirstUse), and run only when a guard, in the same round trip,
    // finds the types the server gave it take them as written, as later
    // uses would write them; otherwise nothing of it runs.
    struct FirstRun {
        QByteArray name, sql;
        Values sent;                              // as guessed
        std::vector<Oid> parsedAs;                // its parse's types (0: the server's choice)
        QByteArray guard;                         // empty: it has no parameters
        std::shared_ptr<PGresult> description;
        QString error;                            // the server refused it so
        bool wrong = false;                       // the guard found the guess wrong
        bool guarded = false;                     // under the statement's savepoint
    };
    // False where it is prepared already, or its values cannot be written
    // for any type that would take them as guessed.
    bool PlanFirstRun(const QString &sql, const QVariantList &values, FirstRun &run);
    // The statement as the first run's description makes it, kept as a
    // preparation keeps it.
    std::shared_ptr<const Prepared> KeepFirstRun(const FirstRun &run) { return KeepDescribed({MadeBy(run)}).front(); }
    // What the first run prepared, as the server described it.
    static std::shared_ptr<Prepared> MadeBy(const FirstRun &run);
    // One that failed: prepared again by its next use.
    void ForgetFirstRun(const FirstRun &run) { m_prepared.GiveUp(run.name); }
    // After a wrong guess: the statement kept, what the guard's failure
    // left undone (in the round trip of the run when nothing goes before),
    // and the statement sent again with its own types.
    std::shared_ptr<const Prepared> SendAgain(const FirstRun &run, const QVariantList &values, bool singleRow);
    // Its rows arrive one by one: the columns' origins are known without
    // asking the catalogue.
    bool StreamsFirstRun(const FirstRun &run) { return run.description && UnknownTables(run.description.get()).isEmpty(); }
    // Sends the statement with its values; rows come back one by one. With
    // `first`, that first use is sent in its place (`p` and `values` unused).
    void Send(const Prepared &p, const QVariantList &values, bool singleRow, FirstRun *first = nullptr);
    // The next result of the statement sent; nullptr when all came.
    PGresult *NextResult();
    // Reads and drops whatever remains of the statement's results.
    void Drain()
    {
        while (PGresult *r = NextResult())
            PQclear(r);
    }
    // Reads sent together in one round trip ahead of their Execute; their
    // answers wait here while nothing that may write goes to the server and
    // the action lasts (a query read through a cursor may go meanwhile: it
    // writes nothing). TakeAhead gives the rows of one, raises the failure
    // that one met, or gives false (not sent ahead, or no longer valid).
    void SendAhead(const Ahead &statements) override;
    bool TakesReadsAhead() const override { return true; }
    // Reads that follow the caller's commit: planned now, sent with the
    // COMMIT in its round trip, answered as those sent ahead are.
    void SendAfterCommit(const Ahead &statements) override;
    // Reads that go ahead of the next statement sent, in its pipeline, each
    // under its own savepoint: answered as those sent ahead are; should one
    // fail, the statement is not run and fails with that read's error.
    bool SendBeforeNext(const Ahead &statements) override;
    // A write needing only its count goes with the COMMIT (PgTransactions.cpp).
    bool HoldNextWrite(const QString &countFailure) override;
    // The statement about to run is that write, kept back: true, and it
    // goes with the COMMIT, or ahead of whatever else goes first.
    // Not prepared yet, its counted form is prepared in the round trip of
    // the COMMIT, as a first run is (see FirstRun).
    bool HoldWrite(const QString &sql, const QVariantList &values);
    // Values as the statement's Execute gives them for its parameters: one
    // per parameter, none where it has no bind.
    static QVariantList Fitted(const QVariantList &values, size_t parameters)
    {
        QVariantList fitted = values.mid(0, qsizetype(parameters));
        while (fitted.size() < qsizetype(parameters))
            fitted << QVariant();
        return fitted;
    }
    // The statement a write held for the COMMIT runs as: counted by the
    // server; empty for one that cannot be so held.
    static QString CountedWrite(const QString &sql);
    // The next write is to be held so: only its counted form is prepared.
    bool HoldingNext() const { return !m_transaction.holdNext.isEmpty() && MayHold(); }
    // Those still to go, and the answers of those that went: forgotten.
    void ForgetBeforeNext() { m_answers.ForgetBeforeNext(); }
    bool TakeAhead(const Prepared &p, const QVariantList &values, Result &rows);
    // The statement as prepared here while answers sent ahead wait.
    std::shared_ptr<const Prepared> SentAhead(const QString &sql)
    {
        return m_answers.Waiting() ? m_prepared.Find(sql) : nullptr;
    }
    void ForgetAhead() { m_answers.ahead.clear(); }
    // A statement reading rows, which must finish before another is sent.
    PgStatement *m_reading = nullptr;
    void FinishReading();

    // The statement run to its end, its whole result checked (PgConnection.cpp).
    PGresult *RunWhole(const QString &sql, const QVariantList &binds);

    // --- Prepared statements (PgStatementCache.cpp) ---
    std::shared_ptr<const Prepared> PrepareOnServer(const QString &sql);

    // --- Cursors and the read transaction (PgCursors.cpp) ---
    // Server cursors, for the statements a grid reads as it needs: the rest
    // of the rows waits on the server while other statements run. Held
    // over a commit; one declared in a transaction that is undone is gone.
    QByteArray OpenCursor(PgStatement *reader);
    // The cursor read to its end or given up; closed with the next commands.
    void CloseCursor(const QByteArray &name);
    // The cursor's declaration failed, or the server forgot it.
    void ForgetCursor(const QByteArray &name) { m_read.cursors.remove(name); }
    // Commands of `cursor` in one round trip: the cursors given up are
    // closed first, and inside a transaction all run under the statement's
    // savepoint, so that a failure undoes only them. Given `p`, the cursor
    // is opened first over it with `values`; the result of the last
    // command is returned (rows of a FETCH).
    // A statement's first use: prepared and described in the pipeline of
    // its cursor's opening, which `p` opens with guessed types.
    struct FirstUse;
    PGresult *CursorCommands(const QByteArray &cursor, const QList<QByteArray> &commands, const Prepared *p = nullptr,
                             const QVariantList &values = {}, FirstUse *firstUse = nullptr);
    // A dataset's statement that `session` has not prepared opens its
    // cursor with the statement's preparation, in one round trip, its
    // values typed as guessed: as the last session of this program to
    // prepare it found them, else by their own kind. Once described, the
    // opening is taken if the guess made it the one the statement's own
    // types would have made (an error there then the statement's);
    // otherwise it is undone, and the statement, now prepared, opens as
    // any other. On the reading session and inside the caller's
    // transaction (under the statement's savepoint) what it ran leaves
    // nothing; on the clerk's session outside it, where it could last, it
    // runs only as the statement's own types would (FirstUse::guard).
    bool MayOpenFirstUse(const QByteArray &sql);
    struct FirstOpen {
        Result rows;
        std::shared_ptr<const Prepared> prepared;   // null: not prepared, opens as any other
        bool taken = false;
    };
    void OpenFirstUse(const QByteArray &cursor, const QByteArray &fetch, const QString &sql, const QVariantList &values,
                      FirstOpen &open);
    // Batches of the read transaction's cursor asked ahead in a pipeline
    // that stays open while the reader reads the ones before them, so that
    // the server computes the next meanwhile; before another command goes,
    // the reader takes what was asked (FinishReading). False when the
    // cursor is not the read transaction's, or another statement's rows
    // are being read here: its batch comes whole, in a round trip of its own.
    bool FetchAhead(PgStatement *reader, const QByteArray &cursor, const QList<QByteArray> &fetches);
    // The answer of the first batch asked ahead: its rows or its failure
    // (nullptr if the connection went). The pipeline ends with the last.
    PGresult *FetchedAhead();
    // No other cursor with rows to give is open here.
    bool SoleCursor(const QByteArray &cursor) const { return !HasLiveCursor(cursor); }
    // A failure inside the read transaction: it is rolled back, its cursors lost.
    void AbortRead();

    // --- The reading session (PgCursors.cpp) ---
    // Where a dataset's cursor for `sql` is declared: outside the caller's
    // transaction, on a second session of the same user that only reads
    // (see PgReadingSession); inside it, or for a statement that session
    // cannot run, here.
    PgConnection &CursorSession(const QByteArray &sql);
    // Before a statement that may change the schema: the reading session
    // holds no lock it would wait for.
    void BeforeSchemaChange(const QByteArray &sql);
    // The statement prepared and described for a dataset, by the session
    // that is to read it where that is safe: it then knows the tables
    // before it plans the query.
    std::shared_ptr<const Prepared> DescribeForCursor(const QString &sql);
    // The reading session refused the statement because it writes (a
    // session table made on first use is a write): it is read here from
    // now on.
    void ReadHere(const QByteArray &sql) { m_readingSession.readHere.insert(sql); }
    bool ReadsHere(const QByteArray &sql) const { return m_readingSession.readHere.contains(sql); }
    // A cursor of this session outlives a commit only when held; the
    // reading session's never sees one.
    bool HoldsCursors() const { return !Reading(); }
    // The SQLSTATE of the last failure a cursor's commands met.
    const QByteArray &CursorFailureState() const { return m_read.failureState; }
    // That failure was the making of an opening routine (see
    // PgReadingSession), which this session then goes without, or the
    // settings of the reading session's first making, which the clerk then
    // goes without (SettingsRefused), or the session went with the end of
    // the read before, which the commands went behind: either way the
    // statement opens again where it now can.
    bool OpeningRefused() const { return m_read.openingRefused; }

protected:
    PgConnection() = default;

    // --- Session (PgSession.cpp) ---
    // The session state to hand the server: the clerk's, which is the one
    // the module changes, whichever of the clerk's sessions this is.
    const QHash<QString, QVariant> &SessionState() const { return Clerk().m_state; }
    QVariant SessionStateOf(const QString &key) const { return SessionState().value(key); }
    void AfterConnect();
    // Opens the libpq connection from m_setup's parameters; false if refused.
    bool Reach();
    // The connection went: what the server held of this session (its
    // prepared statements, cursors, settings, transaction) is gone.
    void Lost();
    // Gives up a server that answers nothing, not even the cancel.
    void Abandon();
    // False when nothing arrived within the time allowed.
    bool WaitForAnswer(int milliseconds);
    // The session state kept on this side (user, clock, package state)
    // copied to the server's settings "tolva.<key>" where they differ from
    // what it holds, before a statement runs.
    void SyncSession();
    // What of it differs from what the server holds: the statement that
    // sets it and its values (none when nothing differs).
    struct SessionChange {
        QByteArray sql;
        std::vector<QByteArray> texts;   // name, value, name, value...
        std::vector<const char *> Pointers() const
        {
            std::vector<const char *> pointers;
            for (const QByteArray &t : texts)
                pointers.push_back(t.constData());
            return pointers;
        }
    };
    SessionChange SessionChanges() const;
    // The server took it.
    void SessionChanged(const SessionChange &change);
    // A server routine changed the package state: the copy here follows.
    static void Notice(void *connection, const PGresult *notice);
    int m_stateNotices = 0;   // changes of the package state a routine told
    struct Setup {
        std::vector<QByteArray> keywords, values;   // how to reach the server again
        QHash<QString, QString> sent;               // setting (without "tolva.") -> value the server holds
        // The reading session's settings, made for its first list: nothing
        // it sends needs their answer first, so they wait to travel ahead
        // of its next commands, in their round trip (SetupCommands).
        QByteArrayList held;
        QByteArray heldText;   // as written, for a refusal's words
        bool firstStart = false;   // of the session's first making, not of one made again
    } m_setup;
    // What brings the session to the settings held and to the state
    // `change` (at changeAt, bound to its values; -1 for none), in a
    // transaction of their own: ahead of a list's commands in their round
    // trip, nothing after them undoes them, and their failure skips the rest.
    QByteArrayList SetupCommands(const SessionChange &change, int &changeAt) const;
    // One of them failed: in the words of the statement that failed alone.
    QString SetupFailure(const PGresult *r);
    // The server took them all.
    void SetupDone(const SessionChange &change)
    {
        m_setup.held.clear();
        SessionChanged(change);
    }
    // Settings held, sent in a round trip of their own by what cannot take
    // them along; their refusal raised.
    void SendSetup();
    // The server would not take the session's settings: the session is
    // closed. One made for the clerk's first list leaves him reading alone,
    // as when the server would not have a second session; one made again
    // fails what it was made for, and is made again for the next.
    void SettingsRefused();
    PGconn *m_conn = nullptr;
    int m_answerTimeout = 0;                          // milliseconds
    bool m_timedOut = false;                          // the statement sent was cancelled for it
    QString m_abandoned;                              // why the session was given up
    PgWait m_wait;                                    // the waits shown, cancelled, and their cancel bounded

    // --- The clerk's two sessions ---
    // The clerk's session, whose user, package state and catalogue this
    // one uses: itself, or the one a reading session reads for.
    virtual const PgConnection &Clerk() const { return *this; }
    PgConnection &Clerk() { return const_cast<PgConnection &>(std::as_const(*this).Clerk()); }
    // A reading session (PgReadingSession): its read transaction is
    // read-only and holds every dataset's cursor, ending with the last.
    virtual bool Reading() const { return false; }
    // The command that opens `cursor` over `p`, and the definitions to
    // send before the read transaction's BEGIN when `beginning` one.
    virtual QByteArray Opener(const QByteArray &cursor, const Prepared &p, bool beginning, QByteArrayList &make);
    // The session was made (again): what the last held is gone.
    virtual void SessionMade() {}
    // The server would not make a routine of the session's own.
    virtual void OpeningsRefused() {}
    // This session's reading session, made on first use.
    struct ReadingSessionPlace {
        std::unique_ptr<PgConnection> session;
        bool refused = false;       // the server would not have a second session
        QSet<QByteArray> readHere;  // statements the reading session cannot run
    } m_readingSession;

    // A statement planned to travel ahead of its Execute: prepared, with
    // its values as they go, and the key its answer is found by.
    struct Planned {
        std::shared_ptr<const Prepared> p;
        Values values;
        QByteArray key;
        // Not prepared yet: prepared in the batch, as a first open is (see
        // OpenFirstUse), its answer taken once its description shows it
        // the statement's own; read-only, it leaves nothing whatever it was.
        std::shared_ptr<Prepared> first;
        bool parses = false;   // the first of the batch with its text: prepares it for the others
        // It only draws from sequences (DrawsOnlyFromSequences): it runs
        // outside the read-only transaction, which would refuse it, and
        // its failure is its own.
        bool draws = false;
        QVariantList raw;
        // Going ahead of a write, not prepared yet: a first run (p stands in).
        std::shared_ptr<FirstRun> run;
    };
    // A first run's preparation, description and guard sent, in a pipeline.
    bool SendFirstRun(const FirstRun &run);
    // Their answers, each read to its end, unless `skipped` the run's as the
    // server gave them; false when the connection went.
    bool FirstRunAnswers(FirstRun &run, bool skipped = false);
    // Reads to go ahead of a write again from the one whose guess was
    // wrong: that one as the server prepared it, the rest as they were.
    std::vector<Planned> ReadsAgain(const std::vector<Planned> &reads, size_t wrong);

    // --- Transaction (PgTransactions.cpp) ---
    // The caller's transaction as this side knows it.
    struct CallerTransaction {
        bool begun = false;
        // Transaction commands held back to travel with the next statement
        // (BEGIN, SAVEPOINT, RELEASE): each would be a round trip of its own.
        QByteArrayList deferred;
        bool deferredBegin = false;   // BEGIN is among them: nothing of the transaction was sent
        // The server's id of the transaction, asked for with its BEGIN: a
        // COMMIT whose answer never came is settled by it.
        QByteArray id;
        bool committing = false;      // the caller's COMMIT is about to go
        bool commitSent = false;      // and went: its fate is the server's
        // An undo that failed where nothing could be raised (a statement
        // given up half read): raised by the next statement, in place of
        // the aborted transaction's failure, which names nothing.
        QString undoFailure;
        // A write kept back for the COMMIT, which then travels in its round
        // trip: counted by the server, so that a write of any other number
        // of rows fails there and the COMMIT behind it is skipped.
        QString holdNext;   // the next write may be kept so; its count's refusal
        struct Held {
            std::shared_ptr<const Prepared> p;   // the write, counted
            QVariantList values;
            std::optional<FirstRun> first;       // in place of p, not prepared yet
            QVariantList raw;                    // the values of its binds
            std::vector<Planned> reads;          // those to go ahead of it (SendBeforeNext)
            QByteArray sql;                      // as written, for its failure's words
            QByteArrayList before;               // the commands held back ahead of it
            QString countFailure;
            QHash<QString, QVariant> state;      // the session state it was written under
        };
        std::optional<Held> held;
        // The held write failed where something else sent it first: the
        // transaction may no longer commit, whoever heard that failure.
        QString heldFailure;
        // A first run's guard failed under the statement's savepoint: it is
        // undone ahead of the statement sent next.
        bool undoAhead = false;
    } m_transaction;
    // A transaction is open on the server, or will be with the next statement.
    bool TransactionOpen() const { return m_transaction.deferredBegin || PQtransactionStatus(m_conn) == PQTRANS_INTRANS; }
    // One a script began, whose statements run under no savepoint: a
    // failure undoes it whole, as the server has it.
    bool ScriptTransaction() const { return !m_transaction.begun && !m_read.open && TransactionOpen(); }
    bool Defer(const QByteArray &command);
    void DropDeferred()
    {
        m_transaction.deferred.clear();
        m_transaction.deferredBegin = false;
    }
    void TransactionEnded(bool committed);
    // A held-back command's answer that carries the transaction's id: kept.
    bool TookTransactionId(const PGresult *r);
    // A COMMIT that went and whose answer never came: its fate as the
    // server knows it, on the session made again if need be.
    enum class CommitFate { Committed, Aborted, Unknown };
    CommitFate SettleCommit();
    bool MayHold() const;
    // The held write sent alone, before another command: its failure raised.
    void SendHeld();
    QString HeldFailure(const PGresult *r, const CallerTransaction::Held &held);
    // A held write whose first run did not run: its guard found the guess
    // wrong (it goes again as prepared), or the server would not count it
    // (it runs as written, its rows counted here); the savepoint it ran
    // under undone. Its failure, or empty.
    QString HeldAgain(CallerTransaction::Held &held, bool undo);

    // --- The statement's savepoint (PgTransactions.cpp) ---
    // Inside the caller's transaction every statement runs under it, sent
    // in the statement's round trip, so that one that fails undoes only
    // itself, as on Oracle (and SQLite), and the transaction goes on.
    static constexpr const char *kStatementSavepoint = "SAVEPOINT oracle_statement";
    static constexpr const char *kStatementRelease = "RELEASE SAVEPOINT oracle_statement";
    // Undoes what the failed statement did under it: the undo's own failure,
    // which leaves the transaction unusable, or empty.
    QString UndoStatement();
    // The statement failed with `failure`: undone, and that failure raised,
    // or the undo's should the undo fail too.
    [[noreturn]] void FailStatement(const QString &failure);
public:
    // What to raise for the statement that failed with `failure`: the
    // undo's failure instead, should the undo have failed.
    QString StatementFailure(const QString &failure)
    {
        return m_transaction.undoFailure.isEmpty() ? failure : std::exchange(m_transaction.undoFailure, QString());
    }
protected:

    // --- Cursors and the read transaction (PgCursors.cpp) ---
    struct Cursor {
        PgStatement *reader = nullptr;   // null once given up, waiting to be closed
        bool inTransaction = false;      // declared in the transaction still open
    };
    // Outside the caller's transaction a cursor is declared in a read
    // transaction of the connection's own, so that the server hands its
    // rows out batch by batch as they are fetched: the commit that would
    // end an implicit transaction makes it run the whole query and store
    // the result first. The transaction holds that one cursor; whatever
    // else goes to the server commits it at the head of its own round trip
    // (the cursor then held, its remaining rows stored, as before), and so
    // does the program's return to its event loop, so that no session sits
    // idle in a transaction holding its snapshot.
    struct ReadTransaction {
        QHash<QByteArray, Cursor> cursors;
        int nextCursor = 0;
        bool open = false;
        QByteArray cursor;                 // the one it holds (the reading session's holds them all)
        PgStatement *streaming = nullptr;  // the reader whose batches were asked ahead
        int fetchesAhead = 0;              // batches asked ahead whose answers were not read
        int generation = 0;
        int endInFlight = 0;               // commands of its end sent, their answers not read
        QByteArray failureState;           // the SQLSTATE of the last failure a cursor's commands met
        bool openingRefused = false;       // that failure was the making of an opening routine
        QObject events;   // the queued ending runs on its thread, and not after the connection went
    } m_read;
    bool HasLiveCursor(const QByteArray &besides = {}) const
    {
        for (auto it = m_read.cursors.cbegin(); it != m_read.cursors.cend(); ++it)
            if (it->reader && it.key() != besides)
                return true;
        return false;
    }
    // The cursor's batches belong to the open read transaction.
    bool InRead(const QByteArray &cursor) const
    {
        return m_read.open && (Reading() ? m_read.cursors.contains(cursor) : cursor == m_read.cursor);
    }
    void PostReadEnd();
    // The commands that end the read transaction (its cursor closed first
    // when given up, which spares storing its rest); the caller sends them
    // ahead of its own and hands their answers to ReadEnded.
    QByteArrayList ReadEndCommands(const QByteArray &declared = {});
    void ReadEnded(const QString &error);
    int QueueReadEnd() { return QueueCommands(ReadEndCommands()); }
    // False when the end failed, or the session went with it.
    bool ReadEndAnswers(int commands);
    // When nothing else went to end it: sent at once, its answer read
    // before the session's next command (SettleReadEnd), by when it has
    // mostly come, so that nobody waits for it.
    void EndRead();
    void SettleReadEnd();
public:
    // That end went and its answer has not come yet: a list opened now
    // goes behind it in its pipeline (CursorCommands) rather than waiting
    // for it, so that the next step's first list costs no turn of its own.
    bool ReadEndOnItsWay();
    // What the session reads before a list's open, but for such an end,
    // which the open reads first.
    void FinishReadingBeforeOpen()
    {
        if (!ReadEndOnItsWay())
            FinishReading();
    }
protected:
    // The readers of the cursors declared in the open transaction (or of
    // every cursor) take the rows they still want.
    void InterruptCursors(bool transactionOnly);
    // The server forgot the cursors (of the transaction undone, or all).
    void CursorsLost(bool transactionOnly, const QString &why = {});

    // --- Pipeline (PgPipeline.cpp) ---
    // Commands sent in the pipeline the caller has entered, with a sync of
    // their own so that what follows runs whatever they give; returns how
    // many went.
    int QueueCommands(const QByteArrayList &commands);
    // The answers of the commands of a pipeline, up to its sync: the first
    // result of each (fewer if the connection went).
    std::vector<std::shared_ptr<PGresult>> PipelineAnswers(int commands);
    // Every result up to the pipeline's sync, each with the index of its
    // command; ends too when the connection went or nothing more can come.
    void PipelineResults(const std::function<void(int command, PGresult *r)> &each);
    void EndStatement();
    // The statement sent, whose results are being read.
    struct InFlight {
        bool pipelined = false;   // it travels in a pipeline
        bool guarded = false;     // and runs under its savepoint
        bool done = true;         // every result of it was read
        bool failed = false;
        QByteArray sql;           // for its failure's words
        // Reads prepared ahead of it whose columns the catalogue is to
        // name once its answers are read.
        std::vector<std::shared_ptr<Prepared>> namedAfter;
    } m_sent;
    // What statements planned ahead travel with: a batch of their own, a
    // write they go ahead of, or the COMMIT they follow.
    enum class AheadOf { Batch, Write, Commit };
    // Those not prepared yet are prepared in the batch itself where they
    // run outside the caller's transaction (a batch sent outside one, or
    // after the COMMIT); the others, before it, together.
    std::vector<Planned> PlanAhead(const Ahead &statements, AheadOf with);
    // The statements in one round trip, behind the commands held back (and
    // the COMMIT when `committing`, whose failure is then raised).
    void SendPlanned(const std::vector<Planned> &planned, quint64 action, bool committing);
    // The answers of reads sent ahead of their Execute, and the reads still
    // to go, each kind with the rule of when it goes stale.
    struct AheadAnswers {
        struct Answer {
            struct Free {
                void operator()(PGresult *r) const { PQclear(r); }
            };
            std::unique_ptr<PGresult, Free> rows;
            QString error;
        };
        // Sent ahead (SendAhead) or with the COMMIT: stale once anything
        // that may write goes, or the action that asked ends. A read the
        // screen makes twice in the action travels twice, each answer
        // taken once, in the order sent: each stands for one run.
        std::multimap<QByteArray, Answer> ahead;   // by statement and values as sent
        quint64 aheadAction = 0;
        std::vector<Planned> afterCommit;     // to go with the caller's COMMIT, within its action
        quint64 afterCommitAction = 0;
        std::vector<Planned> beforeNext;      // to go ahead of the next statement sent, within its action
        quint64 beforeNextAction = 0;
        // The answers of those that went: what was there before the
        // statement ran, which no later statement makes stale.
        std::map<QByteArray, Answer> readBefore;
        bool Waiting() const { return !ahead.empty() || !readBefore.empty(); }
        void ForgetBeforeNext()
        {
            beforeNext.clear();
            readBefore.clear();
        }
        void ForgetAll()
        {
            ahead.clear();
            afterCommit.clear();
            ForgetBeforeNext();
        }
        // The answer for `key`, taken: its rows, its failure raised; false
        // when none is waiting or those waiting are stale.
        bool Take(const QByteArray &key, bool alive, Result &rows);
        // Of `planned`, those no answer waits for: one waiting answers one
        // of the same statement and values.
        void LeaveWaiting(std::vector<Planned> &planned) const;
    } m_answers;
    using AheadAnswer = AheadAnswers::Answer;
    // A read prepared in its batch: kept with its answer when right.
    bool SameValuesAs(const Prepared &p, const QVariantList &raw, const Values &sent);
    bool KeepFirstAnswer(const Planned &one, const std::shared_ptr<PGresult> &description, AheadAnswer answer,
                         std::multimap<QByteArray, AheadAnswer> &answers);

    // --- Prepared statements (PgStatementCache.cpp) ---
    StatementCache m_prepared;
    // Statements to prepare (with the types given, or none: the server's)
    // and describe, each in a sync of its own, all in one round trip; each
    // one's description, or the failure the server met (empty for one
    // skipped after another's failure inside the caller's transaction).
    struct ToParse {
        QByteArray name, sql;
        std::vector<Oid> types;
    };
    struct Parsed {
        std::shared_ptr<PGresult> description;
        QString error;
        QByteArray state;
    };
    std::vector<Parsed> ParseTogether(const std::vector<ToParse> &statements);
public:
    struct FirstUse {
        std::vector<ToParse> parses;   // the statement as the server types it, then as guessed
        std::vector<std::shared_ptr<PGresult>> answers;   // of each Parse and Describe
        std::vector<Oid> encodedAs;   // the types its values are written for
        Values sent;
        bool aborted = false;         // failed in the read transaction, left to it to end
        // Outside any transaction whose undo would take back what it ran:
        // nothing runs unless the server's types take the values as sent.
        QByteArray guard;
        bool wrong = false;           // and the guard found them not
    };
protected:
    // The statements prepared, described, typed and kept, those not kept
    // null (the first failure in `failure`, the texts the server refused
    // in `refused`).
    std::vector<std::shared_ptr<const Prepared>> PrepareTogether(const QStringList &sqls, QString &failure,
                                                                 QStringList *refused = nullptr);
    void AsNumbers(const std::vector<Prepared *> &statements);
    // The table column each result column reads, as the SQLite side names
    // it; from the catalogue, read whole once per program, and for a table
    // (or column) made since when a statement names it.
    QStringList OriginsOf(const PGresult *description);
    // The tables of the description's columns the catalogue does not know
    // (or not all of whose columns it knows).
    QList<Oid> UnknownTables(const PGresult *description) const;
    // The statements described, typed as numbers where they take whole
    // numbers, their origins read, and kept; those not kept given up.
    std::vector<std::shared_ptr<const Prepared>> KeepDescribed(const std::vector<std::shared_ptr<Prepared>> &made);
    // What the catalogue told, which is the database's: a clerk's reading
    // session uses its clerk's.
    struct Catalogue {
        QHash<Oid, QHash<int, QString>> tableColumns;
        QHash<QString, QString> sequenceNames;
        bool whole = false;   // every relation of the module's schemas is in tableColumns
        // Views whose rows a volatile routine returns ("schema.view"): it
        // may write as it is read, which a read-only transaction refuses.
        QSet<QByteArray> writingViews;
    } m_catalogue;
    // The query of the catalogue: the columns of the relations whose oids
    // are in $1 and of all those of the schemas in $2 (arrays' texts).
    static const char *const kCatalogueQuery;
    // The module's schemas, as the query takes them.
    static QByteArray ModuleSchemas();
    // Its answer, kept in the clerk's catalogue: the relations asked for
    // are known from now on, even those it found none of.
    void KeepCatalogue(const PGresult *rows, const QList<Oid> &asked, bool whole);
    // The statement reads a view that may write as it is read.
    bool ReadsWritingView(const QByteArray &sql) const;

    // --- Plain statements (PgConnection.cpp) ---
    QVariant SelectNative(const QString &sql);
    QList<QVariantList> RowsOf(const QString &sql, const QVariantList &binds, int limit);
};

// The clerk's reading session. A grid's cursor that is not held computes
// only the rows fetched, but lives only as long as its transaction; held,
// its commit makes the server compute and store every row first. So the
// datasets' cursors live in a read-only transaction of a second session of
// the same user, open while any of them still has rows to give and ended
// with the last, and the clerk's session is free to commit whenever it
// writes. What that costs the server: a second connection per clerk, the
// snapshot of each cursor (vacuum keeps the row versions it may see) and a
// share lock on the tables read, both as long as a grid is half read.
class PgReadingSession final : public PgConnection {
public:
    explicit PgReadingSession(PgConnection &clerk) : m_clerk(clerk) {}

private:
    const PgConnection &Clerk() const override { return m_clerk; }
    bool Reading() const override { return true; }
    QByteArray Opener(const QByteArray &cursor, const Prepared &p, bool beginning, QByteArrayList &make) override;
    void SessionMade() override;
    void OpeningsRefused() override { m_openingsRefused = true; }

    PgConnection &m_clerk;
    // A DECLARE is parsed and planned anew each time, and the server has
    // no cursor over a prepared statement. So the reading session opens
    // the cursors of a long statement through a routine of its own
    // (pg_temp, gone with the session) whose one statement is the query:
    // the server keeps it analysed, and once it finds a plan that does not
    // depend on the values, planned too. A statement's first open in the
    // session is declared: the routine is for one that comes back. A
    // read-only transaction cannot make one: they are made as a read
    // transaction begins, for the statement it opens again and for those
    // opened again inside the one before.
    struct Opening {
        QByteArray name;
        QByteArray definition;   // what makes it; empty for a statement no routine can open
        bool made = false;
    };
    QHash<QByteArray, Opening> m_openings;   // by statement text and parameter types
    QByteArrayList m_openingsToMake;         // keys of those declared but not made
    QSet<QByteArray> m_openedOnce;           // long statements declared in this session, by text
    bool m_openingsRefused = false;          // the server would not make one
    int m_nextOpening = 0;
};

} // namespace db::pg
