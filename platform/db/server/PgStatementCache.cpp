// Statements prepared once per session and described in the same round
// trip; their parameters typed as Oracle's numbers, their columns named by
// the table column they read.
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/Routines.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRandomGenerator>
#include <atomic>
#include <cctype>

namespace db::pg {

std::shared_ptr<const Prepared> StatementCache::Find(const QString &sql)
{
    auto it = m_index.constFind(sql);
    if (it == m_index.constEnd())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, *it);
    return m_order.front().second;
}

void StatementCache::Keep(const QString &sql, std::shared_ptr<const Prepared> p)
{
    if (auto it = m_index.find(sql); it != m_index.end()) {
        m_released << (*it)->second->name;
        m_order.erase(*it);
        m_index.erase(it);
    }
    m_order.emplace_front(sql, std::move(p));
    m_index.insert(sql, m_order.begin());
    while (m_order.size() > m_capacity) {
        m_released << m_order.back().second->name;
        m_index.remove(m_order.back().first);
        m_order.pop_back();
    }
}

QByteArray StatementCache::NewMark()
{
    // The program by its process id and a word drawn once, since programs
    // on other machines may run under the same id, then the connection.
    static const QByteArray program = QByteArray::number(QCoreApplication::applicationPid(), 36) + "_"
                                      + QByteArray::number(QRandomGenerator::system()->generate(), 36) + "_";
    static std::atomic<int> connections{0};
    return program + QByteArray::number(++connections, 36) + "_";
}

namespace {
struct KnownTypesOf {
    QMutex lock;
    QHash<QByteArray, std::vector<Oid>> types;
};
KnownTypesOf &knownTypes()
{
    static KnownTypesOf known;
    return known;
}
// A program that runs ever new texts keeps guessing from the values past these.
constexpr qsizetype kMostKnownTypes = 20000;
} // namespace

std::vector<Oid> StatementCache::KnownTypes(const QByteArray &sql)
{
    KnownTypesOf &known = knownTypes();
    QMutexLocker locked(&known.lock);
    return known.types.value(sql);
}

void StatementCache::LearnTypes(const QByteArray &sql, const std::vector<Oid> &types)
{
    KnownTypesOf &known = knownTypes();
    QMutexLocker locked(&known.lock);
    if (known.types.size() < kMostKnownTypes || known.types.contains(sql))
        known.types.insert(sql, types);
}

void StatementCache::Forget()
{
    m_order.clear();
    m_index.clear();
    m_released.clear();
}

std::vector<Oid> asNumbers(std::vector<Oid> types)
{
    for (Oid &t : types)
        if (t == kInt2 || t == kInt4 || t == kInt8)
            t = kNumeric;
    return types;
}

std::shared_ptr<const Prepared> PgConnection::PrepareOnServer(const QString &sql)
{
    // A session found lost is made again here, before a statement of the
    // lost one is looked up. On the reading session, which opens its
    // cursors by the statement's text and finds a lost session again
    // before it sends, the end of a read still on its way is not waited
    // for here: it is read when the next command goes, by when it has
    // mostly come.
    if (!ReadEndOnItsWay())
        Ready();
    if (std::shared_ptr<const Prepared> known = m_prepared.Find(sql))
        return known;
    QString failure;
    std::shared_ptr<const Prepared> p = PrepareTogether({sql}, failure).front();
    if (!p)
        throw EDatabaseError(failure);
    return p;
}

std::vector<PgConnection::Parsed> PgConnection::ParseTogether(const std::vector<ToParse> &statements)
{
    // As a list's open does, the preparation goes behind the end of the
    // reading session's last read still on its way (CursorCommands).
    const int behind = m_setup.held.isEmpty() && ReadEndOnItsWay() ? std::exchange(m_read.endInFlight, 0) : 0;
    FinishReading();
    Ready();
    SendSetup();
    // Given up statements go first, then each statement is prepared and
    // described in a sync of its own, all in one round trip, which ends
    // the read transaction first: a statement the server refuses would
    // undo it. Inside the caller's transaction a statement the server
    // refuses undoes only itself, as when it runs; those after it meet the
    // aborted transaction, and are left unprepared.
    // A first run's guard that failed under the statement's savepoint is
    // undone first.
    const bool undo = std::exchange(m_transaction.undoAhead, false);
    const bool inside = undo || (!m_read.open && PQtransactionStatus(m_conn) == PQTRANS_INTRANS);
    QByteArrayList release;
    for (const QByteArray &name : m_prepared.TakeReleased())
        release << "DEALLOCATE " + name;
    if (!PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const int ended = QueueReadEnd();
    const int released = QueueCommands(release);
    const int undone = undo ? QueueCommands({"ROLLBACK TO SAVEPOINT oracle_statement", kStatementRelease}) : 0;
    auto guard = [&](const char *command) {
        return !inside || PQsendQueryParams(m_conn, command, 0, nullptr, nullptr, nullptr, nullptr, 0);
    };
    bool sent = true;
    for (const ToParse &one : statements)
        sent = sent && guard(kStatementSavepoint)
               && PQsendPrepare(m_conn, one.name.constData(), one.sql.constData(), int(one.types.size()), one.types.data())
               && PQsendDescribePrepared(m_conn, one.name.constData()) && guard(kStatementRelease) && PQpipelineSync(m_conn);
    // The session went with that end, and what went behind it: the
    // statements are prepared on the session made again, as they would
    // have been had they waited for the end.
    if (behind && !ReadEndAnswers(behind) && !Alive())
        return ParseTogether(statements);
    ReadEndAnswers(ended);
    if (released)
        PipelineAnswers(released);
    QString undoFailure;
    if (undone)
        for (const std::shared_ptr<PGresult> &r : PipelineAnswers(undone))
            if (undoFailure.isEmpty() && PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                undoFailure = ErrorOf(r.get());
    const int first = inside ? 1 : 0;
    std::vector<Parsed> parsed(statements.size());
    bool failed = false;
    for (size_t i = 0; sent && i < statements.size(); ++i) {
        std::vector<std::shared_ptr<PGresult>> answers = PipelineAnswers(2 + 2 * first);
        if (answers.size() < size_t(2 + 2 * first)) {
            sent = false;
            break;
        }
        Parsed &one = parsed[i];
        const PGresult *parse = answers[size_t(first)].get();
        if (failed) {
            if (PQresultStatus(parse) == PGRES_COMMAND_OK)
                m_prepared.GiveUp(statements[i].name);
            continue;   // skipped by the failure before it
        }
        if (PQresultStatus(parse) != PGRES_COMMAND_OK) {
            one.state = PQresultErrorField(parse, PG_DIAG_SQLSTATE);
            one.error = ErrorOf(parse, statements[i].sql);
            failed = inside;
            continue;
        }
        if (PQresultStatus(answers[size_t(first) + 1].get()) != PGRES_COMMAND_OK) {
            one.error = ErrorOf(answers[size_t(first) + 1].get(), statements[i].sql);
            m_prepared.GiveUp(statements[i].name);
            failed = inside;
            continue;
        }
        one.description = answers[size_t(first) + 1];
    }
    PQexitPipelineMode(m_conn);
    if (!sent || !Alive())
        Fail(nullptr);
    if (!undoFailure.isEmpty())
        throw EDatabaseError(undoFailure);
    if (failed)
        if (const QString undo = UndoStatement(); !undo.isEmpty())
            throw EDatabaseError(undo);
    return parsed;
}

std::vector<std::shared_ptr<const Prepared>> PgConnection::PrepareTogether(const QStringList &sqls, QString &failure,
                                                                          QStringList *refused)
{
    std::vector<ToParse> parses;
    for (const QString &sql : sqls)
        parses.push_back({m_prepared.NewName(), sql.toUtf8(), {}});
    std::vector<Parsed> parsed = ParseTogether(parses);
    std::vector<std::shared_ptr<Prepared>> made(sqls.size());
    for (size_t i = 0; i < parses.size(); ++i) {
        if (!parsed[i].description) {
            if (failure.isEmpty())
                failure = parsed[i].error;
            if (refused && !parsed[i].error.isEmpty())
                *refused << sqls[int(i)];
            continue;
        }
        made[i] = std::make_shared<Prepared>();
        Prepared &p = *made[i];
        p.name = parses[i].name;
        p.sql = parses[i].sql;
        // The types the server gave the parameters: a date travels as days.
        p.description = parsed[i].description;
        for (int k = 0; k < PQnparams(p.description.get()); ++k)
            p.paramTypes.push_back(PQparamtype(p.description.get(), k));
    }
    return KeepDescribed(made);
}

std::vector<std::shared_ptr<const Prepared>> PgConnection::KeepDescribed(const std::vector<std::shared_ptr<Prepared>> &made)
{
    std::vector<Prepared *> typed;
    for (const std::shared_ptr<Prepared> &p : made)
        if (p)
            typed.push_back(p.get());
    std::vector<std::shared_ptr<const Prepared>> kept(made.size());
    try {
        AsNumbers(typed);
        for (size_t i = 0; i < made.size(); ++i) {
            if (!made[i])
                continue;
            made[i]->origins = OriginsOf(made[i]->description.get());
            m_prepared.Keep(QString::fromUtf8(made[i]->sql), made[i]);
            StatementCache::LearnTypes(made[i]->sql, made[i]->paramTypes);
            kept[i] = made[i];
        }
    } catch (const EDatabaseError &) {
        // Not kept: the next use prepares and describes it again.
        for (const std::shared_ptr<Prepared> &p : made)
            if (p && !m_prepared.Find(QString::fromUtf8(p->sql)))
                m_prepared.GiveUp(p->name);
        throw;
    }
    return kept;
}

bool PgConnection::PlanFirstRun(const QString &sql, const QVariantList &values, FirstRun &run)
{
    // A session found lost is made again first, as a preparation would.
    Ready();
    // Beside the reading session's cursors, a guess found wrong would undo
    // the transaction they live in.
    // Nor in a transaction a script began, which a wrong guess would undo.
    if (m_prepared.Find(sql) || (Reading() && m_read.open && HasLiveCursor()) || ScriptTransaction())
        return false;
    const QByteArray utf8 = sql.toUtf8();
    std::vector<Oid> encodedAs = StatementCache::KnownTypes(utf8);
    // The types a session of the program kept the text with are parsed as
    // they are: the server took them, and choosing again it would choose
    // an integer where they were retyped numeric.
    run.parsedAs = encodedAs;
    if (encodedAs.size() != size_t(values.size())) {
        encodedAs = guessedTypes(values, utf8);
        run.parsedAs = parsedTypes(encodedAs, utf8);
    }
    const QVariant numericCharacters = SessionStateOf(QLatin1String(kNlsNumericCharacters));
    try {
        run.sent = valuesOf(encodedAs, values, numericCharacters);
    } catch (const EDatabaseError &) {
        return false;   // the statement's own types tell
    }
    run.name = m_prepared.NewName();
    run.sql = utf8;
    // A text without a parameter's sign has none to guess.
    if (!values.isEmpty() || utf8.contains('$')) {
        run.guard = typesGuard(run.name, values, run.sent, numericCharacters);
        if (run.guard.isEmpty())
            return false;
    }
    return true;
}

std::shared_ptr<Prepared> PgConnection::MadeBy(const FirstRun &run)
{
    auto p = std::make_shared<Prepared>();
    p->name = run.name;
    p->sql = run.sql;
    p->description = run.description;
    for (int k = 0; k < PQnparams(p->description.get()); ++k)
        p->paramTypes.push_back(PQparamtype(p->description.get(), k));
    return p;
}

// A value bound beside a whole number ("NVL(:x, 0)", ":x + 1") is taken by
// the server for an integer, and a fraction bound there would be refused;
// Oracle's numbers have no such kind. Such a statement is prepared again
// with those values as numeric, unless the server will not have it so (a
// position only an integer fits): then it stays as the server chose. The
// statements so typed are prepared again together, in one round trip.
void PgConnection::AsNumbers(const std::vector<Prepared *> &statements)
{
    std::vector<Prepared *> retyped;
    for (Prepared *p : statements)
        if (asNumbers(p->paramTypes) != p->paramTypes)
            retyped.push_back(p);
    QString failure;
    while (!retyped.empty()) {
        std::vector<ToParse> parses;
        for (Prepared *p : retyped)
            parses.push_back({m_prepared.NewName(), p->sql, asNumbers(p->paramTypes)});
        const std::vector<Parsed> parsed = ParseTogether(parses);
        std::vector<Prepared *> skipped;
        for (size_t i = 0; i < parses.size(); ++i) {
            Prepared &p = *retyped[i];
            if (!parsed[i].description) {
                // Only the server's refusal of the types (a position only
                // an integer fits: class 42) leaves the statement as it
                // chose; any other failure fails the statement, which is
                // not kept half typed. One skipped after another's failure
                // inside the caller's transaction goes again.
                if (parsed[i].error.isEmpty())
                    skipped.push_back(&p);
                else if (!parsed[i].state.startsWith("42") && failure.isEmpty())
                    failure = parsed[i].error;
                continue;
            }
            m_prepared.GiveUp(p.name);
            p.name = parses[i].name;
            p.description = parsed[i].description;
            p.paramTypes = parses[i].types;
        }
        retyped = std::move(skipped);
    }
    if (!failure.isEmpty())
        throw EDatabaseError(failure);
}

// A relation's columns by number; a view flagged when a volatile routine
// gives its rows (a session's table, made on the first read of it). The
// module's schemas are those its program registered: the database may hold
// others' tables, which it never reads.
const char *const PgConnection::kCatalogueQuery =
    "SELECT c.oid::bigint, n.nspname::text, c.relname::text, a.attnum::int, a.attname::text, "
    "       c.relkind = 'v' AND EXISTS (SELECT 1 FROM pg_catalog.pg_rewrite w "
    "                                     JOIN pg_catalog.pg_depend d ON d.classid = 'pg_catalog.pg_rewrite'::regclass "
    "                                      AND d.objid = w.oid AND d.refclassid = 'pg_catalog.pg_proc'::regclass "
    "                                     JOIN pg_catalog.pg_proc f ON f.oid = d.refobjid "
    "                                    WHERE w.ev_class = c.oid AND f.provolatile = 'v' AND f.proretset) "
    "  FROM pg_catalog.pg_class c "
    "  JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "  JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
    " WHERE (c.oid = ANY ($1::oid[]) "
    "        OR (n.nspname = ANY ($2::text[]) AND c.relkind IN ('r', 'v', 'm', 'p', 'f'))) "
    "   AND a.attnum > 0 AND NOT a.attisdropped";

QByteArray PgConnection::ModuleSchemas()
{
    // The server's names are the registered ones in lower case, quoted as
    // an array's elements are.
    QStringList quoted;
    for (QString schema : RegisteredSchemas()) {
        schema = schema.toLower().replace(QLatin1String("\\"), QLatin1String("\\\\"));
        quoted << QLatin1Char('"') + schema.replace(QLatin1String("\""), QLatin1String("\\\"")) + QLatin1Char('"');
    }
    return (QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

void PgConnection::KeepCatalogue(const PGresult *rows, const QList<Oid> &asked, bool whole)
{
    Catalogue &catalogue = Clerk().m_catalogue;
    QHash<Oid, QHash<int, QString>> found;
    for (int row = 0; row < PQntuples(rows); ++row) {
        const Oid table = Oid(QByteArray(PQgetvalue(rows, row, 0)).toLongLong());
        const QString schema = text(PQgetvalue(rows, row, 1)), name = text(PQgetvalue(rows, row, 2));
        found[table].insert(QByteArray(PQgetvalue(rows, row, 3)).toInt(),
                            (schema + QLatin1Char('.') + name + QLatin1Char('.') + text(PQgetvalue(rows, row, 4))).toUpper());
        if (PQgetvalue(rows, row, 5)[0] == 't')
            catalogue.writingViews.insert((schema + QLatin1Char('.') + name).toLower().toUtf8());
    }
    for (auto it = found.begin(); it != found.end(); ++it)
        catalogue.tableColumns.insert(it.key(), std::move(it.value()));
    // One gone meanwhile has no columns to name.
    for (Oid table : asked)
        if (!found.contains(table))
            catalogue.tableColumns.insert(table, {});
    catalogue.whole = catalogue.whole || whole;
}

bool PgConnection::ReadsWritingView(const QByteArray &sql) const
{
    const QSet<QByteArray> &views = Clerk().m_catalogue.writingViews;
    if (views.isEmpty())
        return false;
    const QByteArray lower = sql.toLower();
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    for (const QByteArray &view : views)
        for (qsizetype at = lower.indexOf(view); at >= 0; at = lower.indexOf(view, at + 1)) {
            const qsizetype end = at + view.size();
            if ((at == 0 || (!wordChar(lower[at - 1]) && lower[at - 1] != '.')) && (end == lower.size() || !wordChar(lower[end])))
                return true;
        }
    return false;
}

QList<Oid> PgConnection::UnknownTables(const PGresult *description) const
{
    const Catalogue &catalogue = Clerk().m_catalogue;
    QList<Oid> unknown;
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid table = PQftable(description, i);
        if (table == InvalidOid || unknown.contains(table))
            continue;
        // A system column (a row's ctid) has no number the catalogue gives.
        const int column = PQftablecol(description, i);
        const auto known = catalogue.tableColumns.constFind(table);
        if (known == catalogue.tableColumns.constEnd() || (column > 0 && !known->contains(column)))
            unknown << table;
    }
    return unknown;
}

QStringList PgConnection::OriginsOf(const PGresult *description)
{
    // The catalogue is the database's: the reading session keeps what its
    // owner read. The first statement to need it reads it whole, should
    // the session's start not have; a table made since (or one of this
    // session's own), or a column added to one, is asked for as a
    // statement names it, with the other tables it names.
    Catalogue &catalogue = Clerk().m_catalogue;
    const QList<Oid> unknown = UnknownTables(description);
    QStringList texts;
    for (Oid table : unknown)
        texts << QString::number(table);
    if (!unknown.isEmpty()) {
        // A read of the catalogue writes nothing: reads sent ahead stand.
        auto ahead = std::move(m_answers.ahead);
        // A catalogue that could not be read fails the statement, and is
        // read again the next time: origins left unknown would turn off,
        // for good, the check against another clerk's save.
        struct Restore {
            std::multimap<QByteArray, AheadAnswer> &ahead, kept;
            ~Restore() { ahead = std::move(kept); }
        } restore{m_answers.ahead, std::move(ahead)};
        const bool whole = !catalogue.whole;
        Result rows(RunWhole(QString::fromLatin1(kCatalogueQuery), {QStringLiteral("{%1}").arg(texts.join(QLatin1Char(','))),
                                                                    QString::fromUtf8(whole ? ModuleSchemas() : "{}")}));
        KeepCatalogue(rows.r, unknown, whole);
    }
    QStringList origins;
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid table = PQftable(description, i);
        origins << (table == InvalidOid ? QString() : catalogue.tableColumns.value(table).value(PQftablecol(description, i)));
    }
    return origins;
}

} // namespace db::pg
