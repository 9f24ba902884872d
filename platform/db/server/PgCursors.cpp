// Server cursors, which a grid reads batch by batch while the session runs
// other statements, and the read transaction of the connection's own that
// a cursor declared outside the caller's transaction lives in.
#include "platform/db/server/PgErrors.h"
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/WaitHook.h"
#include "platform/db/server/PgStatement.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace db::pg {

QByteArray PgConnection::OpenCursor(PgStatement *reader)
{
    const QByteArray name = "tolva_cursor_" + m_prepared.Mark() + QByteArray::number(++m_read.nextCursor);
    m_read.cursors.insert(name, {reader, m_transaction.begun && TransactionOpen()});
    return name;
}

void PgConnection::CloseCursor(const QByteArray &name)
{
    auto it = m_read.cursors.find(name);
    if (it != m_read.cursors.end())
        it->reader = nullptr;
    // The reading session's transaction ends with its last cursor.
    if (Reading() && m_read.open && !HasLiveCursor())
        PostReadEnd();
}

namespace {

// The session's TLS was libpq's "prefer": taken where the server has it.
bool TlsPreferred(PGconn *conn)
{
    bool preferred = false;
    if (PQconninfoOption *options = PQconninfo(conn)) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, "sslmode") == 0)
                preferred = o->val && std::strcmp(o->val, "prefer") == 0;
        PQconninfoFree(options);
    }
    return preferred;
}

} // namespace

PgConnection &PgConnection::CursorSession(const QByteArray &sql)
{
    ReadingSessionPlace &place = m_readingSession;
    if (Reading() || (m_transaction.begun && TransactionOpen()) || place.readHere.contains(sql))
        return *this;
    // A draw from a sequence writes, if only the sequence: the reading
    // session's read-only transaction would refuse it.
    if (DrawsOnlyFromSequences(QString::fromUtf8(sql)))
        return *this;
    // Known to write as it reads, it would only be refused there, after
    // the reading session was made for it.
    if (ReadsWritingView(sql)) {
        place.readHere.insert(sql);
        return *this;
    }
    if (!place.session && !place.refused) {
        std::unique_ptr<PgConnection> r(new PgReadingSession(*this));
        r->m_location = m_location;
        r->m_userName = m_userName;
        r->m_userId = m_userId;
        r->m_answerTimeout = m_answerTimeout;
        r->m_setup.keywords = m_setup.keywords;
        r->m_setup.values = m_setup.values;
        // So that a DBA tells the two sessions of a clerk apart.
        for (size_t i = 0; i < r->m_setup.keywords.size(); ++i)
            if (r->m_setup.keywords[i] == "fallback_application_name")
                r->m_setup.values[i] += " (leitura)";
        // Where libpq was only to prefer TLS and the clerk's session found
        // the server without it, the reading session does not ask again:
        // the question costs its start a round trip for the same answer.
        // One made again later asks, as the server may have changed.
        const bool plain = Alive() && !PQsslInUse(m_conn) && TlsPreferred(m_conn);
        if (plain) {
            r->m_setup.keywords.push_back("sslmode");
            r->m_setup.values.push_back("disable");
        }
        try {
            const bool reached = r->Reach();
            if (plain) {
                r->m_setup.keywords.pop_back();
                r->m_setup.values.pop_back();
            }
            if (reached) {
                r->AfterConnect();
                r->m_setup.firstStart = true;
                place.session = std::move(r);
            }
        } catch (const EDatabaseError &) {
        }
        // A server out of connections still serves the clerk, on one.
        place.refused = !place.session;
    }
    return place.session && !place.refused ? *place.session : *this;
}

void PgReadingSession::SessionMade()
{
    // A new server session knows none of the routines of the last.
    m_openings.clear();
    m_openingsToMake.clear();
    m_openedOnce.clear();
    m_openingsRefused = false;
}

void PgConnection::BeforeSchemaChange(const QByteArray &sql)
{
    PgConnection *r = m_readingSession.session.get();
    if (!r || !r->m_read.open || !r->Alive())
        return;
    if (!ChangesSchema(QString::fromUtf8(sql)))
        return;
    // A change of the schema waits for every lock on the tables it touches,
    // the reading session's share locks too, which would be this session
    // waiting for itself: the datasets take the rows they still want first,
    // and the reading session's transaction ends.
    r->FinishReading();
    r->InterruptCursors(false);
    for (auto it = r->m_read.cursors.begin(); it != r->m_read.cursors.end(); it = r->m_read.cursors.erase(it))
        if (it->reader)
            it->reader->CursorLost();
    r->m_read.open = false;
    r->m_read.cursor.clear();
    if (r->Alive() && PQtransactionStatus(r->m_conn) != PQTRANS_IDLE)
        PQclear(r->Exec("COMMIT"));
}

std::shared_ptr<const Prepared> PgConnection::DescribeForCursor(const QString &sql)
{
    PgConnection &on = CursorSession(sql.toUtf8());
    // A statement the server refuses would undo the reading session's
    // transaction, and the cursors still open in it: this session
    // describes it then.
    // So does a reading session just made, whose settings are to travel
    // with its cursor's commands rather than alone.
    if (&on != this && ((on.m_read.open && on.HasLiveCursor()) || !on.m_setup.held.isEmpty()) && !on.m_prepared.Find(sql))
        return PrepareOnServer(sql);
    return on.PrepareOnServer(sql);
}

bool PgConnection::FetchAhead(PgStatement *reader, const QByteArray &cursor, const QList<QByteArray> &fetches)
{
    if (!InRead(cursor) || m_reading || !Alive())
        return false;
    if (m_read.streaming != reader) {
        // Another cursor's batches asked ahead are taken by their reader
        // first; should they have failed, the transaction went with them.
        FinishReading();
        if (!InRead(cursor) || !Alive())
            return false;
        if (!PQenterPipelineMode(m_conn))
            Fail(nullptr);
        m_timedOut = false;
        m_read.streaming = reader;
    }
    // Each with a sync of its own: a batch that fails leaves those before
    // it whole, and the ones after it fail as the transaction is undone.
    for (const QByteArray &fetch : fetches) {
        if (!PQsendQueryParams(m_conn, fetch.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) || !PQpipelineSync(m_conn))
            Fail(nullptr);
        ++m_read.fetchesAhead;
    }
    return true;
}

PGresult *PgConnection::FetchedAhead()
{
    PGresult *answer = Receive();
    // The batch's end, then its sync.
    if (answer && PQresultStatus(answer) != PGRES_PIPELINE_SYNC) {
        while (PGresult *more = Receive())
            PQclear(more);
        PQclear(Receive());
    }
    if (--m_read.fetchesAhead <= 0 || !Alive()) {
        m_read.fetchesAhead = 0;
        m_read.streaming = nullptr;
        if (Alive())
            PQexitPipelineMode(m_conn);
    }
    return answer;
}

PGresult *PgConnection::CursorCommands(const QByteArray &cursor, const QList<QByteArray> &commands, const Prepared *p,
                                       const QVariantList &values, FirstUse *firstUse)
{
    // An open goes behind the end of the read before still on its way, in
    // its pipeline: nothing else is in flight then, and its answer is read
    // first, as the end sent with the commands would be.
    const int behind = p && ReadEndOnItsWay() ? std::exchange(m_read.endInFlight, 0) : 0;
    FinishReading();
    Ready();
    // A session made again knows no cursor of the lost one.
    if (!p && !m_read.cursors.contains(cursor))
        throw EDatabaseError(lostText(nullptr));
    // A batch of the read transaction's own cursor goes on in it, under the
    // settings its query started with; anything else ends it first, but on
    // the reading session, where it lives while any of its cursors does.
    const bool keep = !p && InRead(cursor);
    const bool beside = Reading() && m_read.open && HasLiveCursor(cursor);
    // The reading session's state goes in the commands' round trip, ahead
    // of them, where no read transaction of its holds it (SetupCommands);
    // beside its other cursors, in that transaction, as before.
    const bool carried = Reading() && !keep && !beside;
    if (!keep && !carried)
        SyncSession();
    m_read.failureState.clear();
    m_read.openingRefused = false;
    const Values v = p ? valuesOf(firstUse ? firstUse->encodedAs : p->paramTypes, values,
                                  SessionStateOf(QLatin1String(kNlsNumericCharacters)))
                       : Values{};
    if (firstUse)
        firstUse->sent = v;
    if (g_statementHook && p)
        g_statementHook(p->sql, hookValues(v));
    // Beside the reading session's other cursors, a declaration runs under
    // a savepoint, as one in the caller's transaction does: its failure
    // undoes only itself.
    const bool inside = (m_transaction.begun && TransactionOpen()) || (beside && p);
    const QByteArrayList ending = keep || beside ? QByteArrayList() : ReadEndCommands(p ? cursor : QByteArray());
    const SessionChange change = carried && Alive() ? SessionChanges() : SessionChange();
    int changeAt = -1;
    QList<QByteArray> sent = carried ? SetupCommands(change, changeAt) : QByteArrayList();
    const int setupEnd = int(sent.size());
    const std::vector<const char *> changeValues = change.Pointers();
    // A declaration outside the caller's transaction opens a read
    // transaction of the connection's own.
    const bool reading = p && !inside;
    QByteArrayList making;
    const QByteArray opener = p ? Opener(cursor, *p, reading, making) : QByteArray();
    sent << m_transaction.deferred;
    DropDeferred();
    if (inside)
        sent << kStatementSavepoint;
    for (auto it = m_read.cursors.begin(); it != m_read.cursors.end();) {
        if (it->reader) {
            ++it;
            continue;
        }
        sent << "CLOSE " + it.key();
        it = m_read.cursors.erase(it);
    }
    // The routines live as long as the session: their commit need not wait
    // for the disk.
    const int makingFirst = int(sent.size());
    if (!making.isEmpty())
        sent << "BEGIN" << "SET LOCAL synchronous_commit TO off" << making << "COMMIT";
    const int makingEnd = int(sent.size());
    if (reading)
        sent << (Reading() ? QByteArrayLiteral("BEGIN TRANSACTION READ ONLY") : QByteArrayLiteral("BEGIN"));
    const int first = int(sent.size());
    if (p)
        sent << opener;
    sent << commands;
    const int last = int(sent.size()) - 1;
    // A first use's savepoint stays until its guess is found right.
    if (inside && !firstUse)
        sent << kStatementRelease;
    const int parses = firstUse ? 2 * int(firstUse->parses.size()) + (firstUse->guard.isEmpty() ? 0 : 1) : 0;
    // The first command of a pipeline inherits the row-by-row reading of a
    // statement read so before it: one that returns nothing (a savepoint, a
    // close, a declaration) takes it; a lone FETCH goes without a pipeline.
    const bool pipelined = sent.size() > 1 || !ending.isEmpty() || firstUse || behind;
    if (pipelined && !PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const int ended = QueueCommands(ending);
    // A first use is prepared and described ahead of the transaction its
    // cursor begins, in the same sync: refused, nothing after it runs. The
    // routines made go first, on their own.
    const int parsedAt = makingEnd;
    for (int i = 0; i < sent.size(); ++i) {
        if (i == parsedAt && firstUse) {
            for (const ToParse &one : firstUse->parses)
                if (!PQsendPrepare(m_conn, one.name.constData(), one.sql.constData(), int(one.types.size()), one.types.data())
                    || !PQsendDescribePrepared(m_conn, one.name.constData())) {
                    PQexitPipelineMode(m_conn);
                    Fail(nullptr);
                }
            if (!firstUse->guard.isEmpty()
                && !PQsendQueryParams(m_conn, firstUse->guard.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
                PQexitPipelineMode(m_conn);
                Fail(nullptr);
            }
        }
        const bool bound = i == first && p;
        const bool changing = i == changeAt;
        if (!PQsendQueryParams(m_conn, sent[i].constData(),
                               bound ? int(p->paramTypes.size()) : changing ? int(changeValues.size()) : 0,
                               bound ? p->paramTypes.data() : nullptr,
                               bound ? v.pointers.data() : changing ? changeValues.data() : nullptr,
                               bound ? v.lengths.data() : nullptr, bound ? v.formats.data() : nullptr, 0)) {
            if (pipelined)
                PQexitPipelineMode(m_conn);
            Fail(nullptr);
        }
    }
    if (pipelined && !PQpipelineSync(m_conn))
        Fail(nullptr);
    // The session went with that end: what went behind it went too, and
    // the list opens again on the session made again, as it would have
    // had it waited for the end.
    if (behind && !ReadEndAnswers(behind))
        m_read.openingRefused = !Alive();
    ReadEndAnswers(ended);
    // Each command's results end with a null; the sync's answer ends all.
    Result rows;
    QString error;
    bool refused = false;   // at a first use's preparation, or at the settings, before anything began
    QString setupFailure;   // settings or state refused: the server skipped the rest
    bool setupDone = setupEnd == 0;
    auto take = [&](int command, PGresult *r) {
        const ExecStatusType status = PQresultStatus(r);
        if (command < setupEnd) {
            if (error.isEmpty() && status == PGRES_FATAL_ERROR) {
                error = setupFailure = SetupFailure(r);
                refused = true;
            }
            setupDone = setupDone || (command == setupEnd - 1 && status == PGRES_COMMAND_OK);
            PQclear(r);
            return;
        }
        if (command >= parsedAt && command < parsedAt + parses) {
            if (size_t(command - parsedAt) == firstUse->answers.size()) {
                // The guard's: refused, the guess was wrong, and nothing began.
                if (error.isEmpty() && status == PGRES_FATAL_ERROR) {
                    firstUse->wrong = true;
                    error = ErrorOf(r, p->sql);
                    refused = true;
                }
                PQclear(r);
                return;
            }
            firstUse->answers[size_t(command - parsedAt)].reset(r, PQclear);
            if (error.isEmpty() && status == PGRES_FATAL_ERROR) {
                m_read.failureState = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                error = ErrorOf(r, p->sql);
                refused = true;
            }
            return;
        }
        if (command >= parsedAt)
            command -= parses;
        if (error.isEmpty() && (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE)) {
            m_read.failureState = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            error = ErrorOf(r, p ? p->sql : QByteArray());
            if (command >= makingFirst && command < makingEnd) {
                // Whatever the reason (no right to make a session's own
                // objects), the session declares its cursors as before.
                m_read.openingRefused = true;
                OpeningsRefused();
            }
        }
        if (command == last && status == PGRES_TUPLES_OK) {
            rows.Reset(r);
        } else {
            TookTransactionId(r);
            PQclear(r);
        }
    };
    if (pipelined) {
        PipelineResults(take);
        PQexitPipelineMode(m_conn);
    } else {
        while (PGresult *r = Receive())
            take(last, r);
    }
    if (error.isEmpty() && !Alive())
        error = ErrorOf(nullptr);
    if (setupDone) {
        if (setupEnd > 0)
            SetupDone(change);
    } else if (!m_setup.held.isEmpty()) {
        SettingsRefused();
        throw EDatabaseError(setupFailure.isEmpty() ? error : setupFailure);
    }
    if (reading && Alive()) {
        m_read.open = true;
        m_read.cursor = cursor;
        ++m_read.generation;
    }
    if (!error.isEmpty()) {
        if (inside)
            FailStatement(error);
        if (refused && reading) {
            m_read.open = false;
            m_read.cursor.clear();
        } else if (firstUse && reading && Alive()) {
            firstUse->aborted = true;   // its first use tells whether that was the statement's failure
        } else if ((reading || keep) && Alive()) {
            AbortRead();
        }
        throw EDatabaseError(error);
    }
    if (reading)
        PostReadEnd();
    return rows.Release();
}

namespace {

std::vector<Oid> paramTypesOf(const PGresult *description)
{
    std::vector<Oid> types;
    for (int i = 0; i < PQnparams(description); ++i)
        types.push_back(PQparamtype(description, i));
    return types;
}

// The texts whose values the server typed without a whole number, as the
// last session of the program to open a list of each found: their guess
// is never the statement kept, retyped, and goes unprepared.
struct NoWholeNumbersOf {
    QMutex lock;
    QSet<QByteArray> texts;
};
NoWholeNumbersOf &noWholeNumbers()
{
    static NoWholeNumbersOf known;
    return known;
}
// A program that runs ever new texts prepares their guesses past these.
constexpr qsizetype kMostWithoutWholeNumbers = 20000;

bool typedWithoutWholeNumbers(const QByteArray &sql)
{
    NoWholeNumbersOf &known = noWholeNumbers();
    QMutexLocker locked(&known.lock);
    return known.texts.contains(sql);
}

void learnWholeNumbers(const QByteArray &sql, bool whole)
{
    NoWholeNumbersOf &known = noWholeNumbers();
    QMutexLocker locked(&known.lock);
    if (whole)
        known.texts.remove(sql);
    else if (known.texts.size() < kMostWithoutWholeNumbers)
        known.texts.insert(sql);
}

} // namespace

bool PgConnection::MayOpenFirstUse(const QByteArray &sql)
{
    // A session lost is made again first: the cursor about to be declared
    // is not among those it lost. One still to read the end of its last
    // read finds it lost there, and the open goes again.
    if (!ReadEndOnItsWay())
        Ready();
    const QString text = QString::fromUtf8(sql);
    if (m_prepared.Find(text))
        return false;
    if (Reading())
        return !(m_read.open && HasLiveCursor());
    // Outside the caller's transaction, a guard in its round trip keeps a
    // wrong guess from running at all (see FirstUse::guard); not in one a
    // script began, which the guard's failure would undo.
    return !ScriptTransaction();
}

void PgConnection::OpenFirstUse(const QByteArray &cursor, const QByteArray &fetch, const QString &sql, const QVariantList &values,
                                FirstOpen &open)
{
    if (!ReadEndOnItsWay())
        Ready();
    const QByteArray utf8 = sql.toUtf8();
    // Unknown, the cursor's parameters are typed as the server types them,
    // and the values written as their kind would be for a type of theirs.
    Prepared guess;
    guess.sql = utf8;
    guess.paramTypes = StatementCache::KnownTypes(utf8);
    FirstUse first;
    first.encodedAs = guess.paramTypes;
    // What runs outside the caller's transaction may last: it runs only
    // as the statement's own types make it, declared as the server types it.
    const bool guarded = !Reading() && !(m_transaction.begun && TransactionOpen());
    if (guess.paramTypes.size() != size_t(values.size()) || guarded) {
        if (guess.paramTypes.size() != size_t(values.size()))
            first.encodedAs = guessedTypes(values, utf8);
        guess.paramTypes.assign(size_t(values.size()), 0);
    }
    try {
        first.sent = valuesOf(first.encodedAs, values, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
    } catch (const EDatabaseError &) {
        return;   // the statement's own types tell
    }
    first.parses.push_back({m_prepared.NewName(), utf8, {}});
    if (guarded && (!values.isEmpty() || utf8.contains('$'))) {
        first.guard = typesGuard(first.parses[0].name, values, first.sent, SessionStateOf(QLatin1String(kNlsNumericCharacters)));
        if (first.guard.isEmpty())
            return;
    }
    // As guessed: the types the cursor is declared with, whose description
    // tells what the server made of them. A guess naming every type is
    // described as it was given, and only one with numbers the server made
    // whole numbers can be the statement kept, retyped: any other is tried
    // by the cursor's own declaration, and the statement is not analysed a
    // second time for it.
    const bool typed = std::any_of(guess.paramTypes.begin(), guess.paramTypes.end(), [](Oid t) { return t != 0; });
    const bool named = std::none_of(guess.paramTypes.begin(), guess.paramTypes.end(), [](Oid t) { return t == 0; });
    const bool guessesNumbers = std::any_of(guess.paramTypes.begin(), guess.paramTypes.end(), [](Oid t) { return t == kNumeric; });
    if (typed && (!named || (guessesNumbers && !typedWithoutWholeNumbers(utf8))))
        first.parses.push_back({m_prepared.NewName(), utf8, guess.paramTypes});
    first.answers.resize(2 * first.parses.size());
    std::exception_ptr failure;
    const int notices = m_stateNotices;
    try {
        open.rows.Reset(CursorCommands(cursor, {fetch}, &guess, values, &first));
    } catch (const EDatabaseError &) {
        failure = std::current_exception();
    }
    auto ok = [&](size_t answer) { return first.answers[answer] && PQresultStatus(first.answers[answer].get()) == PGRES_COMMAND_OK; };
    const bool described = ok(0) && ok(1);
    if (!described) {
        // Refused as the server types it, or lost: what any first use meets.
        for (size_t i = 0; i < first.parses.size(); ++i)
            if (ok(2 * i))
                m_prepared.GiveUp(first.parses[i].name);
        if (failure)
            std::rethrow_exception(failure);
        Fail(nullptr);
    }
    // Lost on the way: nothing of it is the next session's.
    if (!Alive()) {
        if (failure)
            std::rethrow_exception(failure);
        Fail(nullptr);
    }
    const std::vector<Oid> own = paramTypesOf(first.answers[1].get());
    const std::vector<Oid> numbers = asNumbers(own);
    learnWholeNumbers(utf8, numbers != own);
    const bool typedParsed = first.parses.size() > 1;
    const bool typedDescribed = typedParsed && ok(2) && ok(3);
    const std::vector<Oid> declared = typedDescribed ? paramTypesOf(first.answers[3].get())
                                      : typedParsed  ? std::vector<Oid>()
                                      : typed        ? guess.paramTypes
                                                     : own;
    bool right = !first.wrong && own.size() == size_t(values.size()) && declared == numbers;
    if (right) {
        try {
            right = sameValues(valuesOf(numbers, values, SessionStateOf(QLatin1String(kNlsNumericCharacters))), first.sent);
        } catch (const EDatabaseError &) {
            right = false;
        }
    }
    auto p = std::make_shared<Prepared>();
    p->sql = utf8;
    // The statement kept is the one its own types make: the server's, or
    // with whole numbers as numbers, which the guessed one is when the
    // server described it so.
    const bool asGuessed = numbers != own && typedDescribed && paramTypesOf(first.answers[3].get()) == numbers;
    const size_t keptAt = asGuessed ? 1 : 0;
    p->name = first.parses[keptAt].name;
    p->description = first.answers[2 * keptAt + 1];
    p->paramTypes = asGuessed ? numbers : own;
    for (size_t i = 0; i < first.parses.size(); ++i)
        if (i != keptAt && ok(2 * i))
            m_prepared.GiveUp(first.parses[i].name);
    if (!right) {
        // Not what the statement's types would have opened: undone. The
        // read transaction, which left nothing, ends with the next command
        // even when the guess failed in it; the settings the session holds
        // are then as they were before it, unless a routine changed them.
        if (Alive() && Reading() && first.aborted && m_stateNotices != notices) {
            AbortRead();
        } else if (Alive() && Reading() && (!failure || first.aborted)) {
            CloseCursor(cursor);
        } else if (!failure && Alive() && guarded) {
            CloseCursor(cursor);
        } else if (!failure && Alive()) {
            if (const QString undo = UndoStatement(); !undo.isEmpty())
                throw EDatabaseError(undo);
        }
        open.rows.Reset(nullptr);
    } else if (failure) {
        // The statement's own failure, met as any open meets it.
        if (first.aborted)
            AbortRead();
    } else if (!Reading() && !guarded) {
        m_transaction.deferred << kStatementRelease;
    }
    try {
        if (!asGuessed && numbers != own) {
            std::vector<Prepared *> retyped{p.get()};
            AsNumbers(retyped);
        }
        p->origins = OriginsOf(p->description.get());
    } catch (const EDatabaseError &) {
        m_prepared.GiveUp(p->name);
        throw;
    }
    m_prepared.Keep(sql, p);
    StatementCache::LearnTypes(utf8, p->paramTypes);
    open.prepared = p;
    if (right && failure)
        std::rethrow_exception(failure);
    open.taken = right;
}

namespace {

// The parameter types an opening routine is declared with, as the server
// gave them to the statement; any other keeps the statement declared.
const char *typeName(Oid type)
{
    switch (type) {
    case kBool: return "boolean";
    case kBytea: return "bytea";
    case kInt8: return "bigint";
    case kInt2: return "smallint";
    case kInt4: return "integer";
    case kText: return "text";
    case kOid: return "oid";
    case kFloat4: return "real";
    case kFloat8: return "double precision";
    case kBpchar: return "character";
    case kVarchar: return "character varying";
    case kDate: return "date";
    case kTimestamp: return "timestamp without time zone";
    case kTimestampTz: return "timestamp with time zone";
    case kNumeric: return "numeric";
    default: return nullptr;
    }
}

// A session that runs ever new texts keeps declaring the ones past these.
constexpr int kMostOpenings = 1000;
// A short statement is parsed and planned in less time than its routine
// takes to make and compile: it stays declared.
constexpr qsizetype kShortestOpened = 1000;

} // namespace

QByteArray PgConnection::Opener(const QByteArray &cursor, const Prepared &p, bool, QByteArrayList &)
{
    return "DECLARE " + cursor + " NO SCROLL CURSOR " + (HoldsCursors() ? "WITH HOLD " : "") + "FOR " + p.sql;
}

QByteArray PgReadingSession::Opener(const QByteArray &cursor, const Prepared &p, bool beginning, QByteArrayList &make)
{
    const QByteArray declaration = PgConnection::Opener(cursor, p, beginning, make);
    if (m_openingsRefused || p.sql.size() < kShortestOpened)
        return declaration;
    // The routine's first five calls are each planned for their values, as
    // a declaration is, and its making and compiling cost more: it pays
    // only for a statement that comes back. Its first open in the session
    // is declared, whatever the program knew of it.
    if (!m_openedOnce.contains(p.sql)) {
        if (m_openedOnce.size() < kMostOpenings)
            m_openedOnce.insert(p.sql);
        return declaration;
    }
    QByteArray key = p.sql;
    for (Oid type : p.paramTypes)
        key += ' ' + QByteArray::number(type);
    auto it = m_openings.find(key);
    if (it == m_openings.end()) {
        if (m_openings.size() >= kMostOpenings)
            return declaration;
        Opening o;
        QByteArrayList types;
        bool typed = true;
        for (Oid type : p.paramTypes) {
            const char *name = typeName(type);
            typed = typed && name;
            types << QByteArray(name);
        }
        // The query goes whole between dollar quotes; the cursor's name
        // comes last, so that its parameters keep their numbers.
        static const QByteArray quote = "$tolva_query$";
        if (typed && !p.sql.contains(quote)) {
            o.name = "tolva_open_" + m_prepared.Mark() + QByteArray::number(++m_nextOpening);
            const QByteArray last = "$" + QByteArray::number(types.size() + 1);
            types << "refcursor";
            // A column named as the routine's variable is the column.
            o.definition = "CREATE OR REPLACE FUNCTION pg_temp." + o.name + "(" + types.join(", ") +
                           ") RETURNS refcursor LANGUAGE plpgsql AS " + quote + "\n#variable_conflict use_column\nDECLARE tolva__cursor refcursor := " +
                           last + ";\nBEGIN\nOPEN tolva__cursor NO SCROLL FOR " + p.sql + "\n;\nRETURN tolva__cursor;\nEND\n" + quote;
            m_openingsToMake << key;
        }
        it = m_openings.insert(key, o);
    }
    if (it->definition.isEmpty())
        return declaration;
    if (!it->made) {
        if (!beginning)
            return declaration;
        for (const QByteArray &k : std::exchange(m_openingsToMake, {})) {
            Opening &o = m_openings[k];
            make << o.definition;
            o.made = true;
        }
    }
    QByteArray call = "SELECT pg_temp." + it->name + "(";
    for (size_t i = 0; i < p.paramTypes.size(); ++i)
        call += "$" + QByteArray::number(i + 1) + ", ";
    return call + "'" + cursor + "')";
}

void PgConnection::InterruptCursors(bool transactionOnly)
{
    QList<PgStatement *> readers;
    for (const Cursor &c : std::as_const(m_read.cursors))
        if (c.reader && (c.inTransaction || !transactionOnly))
            readers << c.reader;
    for (PgStatement *reader : readers) {
        if (!reader->OnInterrupt)
            continue;
        const auto interrupt = reader->OnInterrupt;
        try {
            interrupt();
        } catch (const rtl::Exception &) {
            // What could not be read is out of reach; its reader says so.
        }
    }
}

void PgConnection::CursorsLost(bool transactionOnly, const QString &why)
{
    for (auto it = m_read.cursors.begin(); it != m_read.cursors.end();) {
        if (transactionOnly && !it->inTransaction) {
            ++it;
            continue;
        }
        if (it->reader)
            it->reader->CursorLost(why);
        it = m_read.cursors.erase(it);
    }
    if (!transactionOnly) {
        m_read.open = false;
        m_read.cursor.clear();
        m_read.streaming = nullptr;
        m_read.fetchesAhead = 0;
    }
}

QByteArrayList PgConnection::ReadEndCommands(const QByteArray &declared)
{
    // The reading session's transaction goes on while a cursor of it does
    // (the one about to be declared is not of it yet).
    if (!m_read.open || (Reading() && HasLiveCursor(declared)))
        return {};
    m_read.open = false;
    QByteArrayList commands;
    if (Reading()) {
        // Only given up cursors are left (see EndRead), and none is held.
        for (auto it = m_read.cursors.begin(); it != m_read.cursors.end();)
            it = it->reader ? std::next(it) : m_read.cursors.erase(it);
        return {"COMMIT"};
    }
    auto it = m_read.cursors.find(m_read.cursor);
    if (it != m_read.cursors.end() && !it->reader) {
        commands << "CLOSE " + m_read.cursor;
        m_read.cursors.erase(it);
    }
    commands << "COMMIT";
    return commands;
}

void PgConnection::ReadEnded(const QString &error)
{
    const QByteArray cursor = std::exchange(m_read.cursor, QByteArray());
    if (error.isEmpty())
        return;
    // The rest of the rows could not be stored (the query failed further
    // on): the transaction is undone, and whatever the session's routines
    // set in it, and the cursor is gone; its reader says why.
    m_setup.sent.clear();
    auto it = m_read.cursors.find(cursor);
    if (it == m_read.cursors.end())
        return;
    if (it->reader)
        it->reader->CursorLost(error);
    m_read.cursors.erase(it);
}

bool PgConnection::ReadEndAnswers(int commands)
{
    if (commands == 0)
        return true;
    QString error;
    for (const std::shared_ptr<PGresult> &r : PipelineAnswers(commands)) {
        const ExecStatusType s = PQresultStatus(r.get());
        if (error.isEmpty() && (s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE))
            error = ErrorOf(r.get());
    }
    if (error.isEmpty() && !Alive())
        error = ErrorOf(nullptr);
    ReadEnded(error);
    return error.isEmpty();
}

void PgConnection::EndRead()
{
    // Nothing to end (an end posted twice, by the opening and by the last
    // close, finds the first one sent): whatever is still on its way is
    // read with the next command, not waited for here.
    if (m_reading || !m_read.open)
        return;
    FinishReading();
    // Not while another statement's answers are still arriving, nor on the
    // reading session while a cursor of its transaction has rows to give.
    if (!m_read.open || (Reading() && HasLiveCursor()) || !m_sent.done || !Alive() || PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF)
        return;
    if (!PQenterPipelineMode(m_conn))
        return;
    m_read.endInFlight = QueueReadEnd();
    if (m_read.endInFlight == 0)
        PQexitPipelineMode(m_conn);
}

bool PgConnection::ReadEndOnItsWay()
{
    return Reading() && m_read.endInFlight > 0 && Alive() && PQconsumeInput(m_conn) && PQisBusy(m_conn);
}

void PgConnection::SettleReadEnd()
{
    const int ended = std::exchange(m_read.endInFlight, 0);
    if (ended == 0)
        return;
    ReadEndAnswers(ended);
    PQexitPipelineMode(m_conn);
}

void PgConnection::AbortRead()
{
    m_read.open = false;
    m_read.cursor.clear();
    m_setup.sent.clear();
    if (Alive() && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(Exec("ROLLBACK"));
    // The reading session's other cursors went with its transaction.
    if (Reading())
        CursorsLost(false);
}

void PgConnection::PostReadEnd()
{
    // The ending runs on the thread the connection was made on: used from
    // another, it waits for the next statement instead.
    if (!QCoreApplication::instance() || m_read.events.thread() != QThread::currentThread())
        return;
    const int generation = m_read.generation;
    QMetaObject::invokeMethod(
        &m_read.events,
        [this, generation] {
            if (generation != m_read.generation)
                return;
            if (WaitShown())   // run from the events a statement's wait lets through: after it
                return PostReadEnd();
            try {
                EndRead();
            } catch (const std::exception &) {
                // The next statement finds what went wrong.
            }
        },
        Qt::QueuedConnection);
}

} // namespace db::pg
