// Statements prepared once per session and described in the same round
// trip; their parameters typed as Oracle's numbers, their columns named by
// the table column they read.
#include "platform/db/server/PgServerConnection.h"
#include "platform/db/Routines.h"

#include <QCoreApplication>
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

void StatementCache::Forget()
{
    m_order.clear();
    m_index.clear();
    m_released.clear();
}

std::shared_ptr<const Prepared> PgConnection::PrepareOnServer(const QString &sql)
{
    // A session found lost is made again here, before a statement of the
    // lost one is looked up. On the reading session, which opens its
    // cursors by the statement's text and finds a lost session again
    // before it sends, the end of a read still on its way is not waited
    // for here: it is read when the next command goes, by when it has
    // mostly come.
    if (!Reading() || !Alive() || m_read.endInFlight == 0 || !PQconsumeInput(m_conn) || !PQisBusy(m_conn))
        Ready();
    if (std::shared_ptr<const Prepared> known = m_prepared.Find(sql))
        return known;
    FinishReading();
    Ready();
    auto p = std::make_shared<Prepared>();
    p->name = m_prepared.NewName();
    const QByteArray utf8 = sql.toUtf8();
    p->sql = utf8;
    // Given up statements go first, then the statement is prepared and
    // described, all in one round trip, which ends the read transaction
    // first: a statement the server refuses would undo it.
    QByteArrayList release;
    for (const QByteArray &name : m_prepared.TakeReleased())
        release << "DEALLOCATE " + name;
    if (!PQenterPipelineMode(m_conn))
        Fail(nullptr);
    const int ended = QueueReadEnd();
    const int released = QueueCommands(release);
    // Inside the caller's transaction a statement the server refuses
    // undoes only itself, as when it runs.
    const bool inside = !m_read.open && PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    auto guard = [&](const char *command) {
        return !inside || PQsendQueryParams(m_conn, command, 0, nullptr, nullptr, nullptr, nullptr, 0);
    };
    const bool sent = guard(kStatementSavepoint) && PQsendPrepare(m_conn, p->name.constData(), utf8.constData(), 0, nullptr)
                      && PQsendDescribePrepared(m_conn, p->name.constData()) && guard(kStatementRelease)
                      && PQpipelineSync(m_conn);
    ReadEndAnswers(ended);
    if (released)
        PipelineAnswers(released);
    const int first = inside ? 1 : 0;
    std::vector<std::shared_ptr<PGresult>> answers =
        sent ? PipelineAnswers(2 + 2 * first) : std::vector<std::shared_ptr<PGresult>>();
    PQexitPipelineMode(m_conn);
    if (answers.size() < size_t(2 + 2 * first))
        Fail(nullptr);
    answers.erase(answers.begin(), answers.begin() + first);
    if (PQresultStatus(answers[0].get()) != PGRES_COMMAND_OK) {
        const QString error = ErrorOf(answers[0].get(), utf8);
        if (inside)
            FailStatement(error);
        throw EDatabaseError(error);
    }
    // The types the server gave the parameters: a date travels as days.
    p->description = answers[1];
    if (PQresultStatus(p->description.get()) != PGRES_COMMAND_OK)
        Fail(p->description.get(), utf8);
    for (int i = 0; i < PQnparams(p->description.get()); ++i)
        p->paramTypes.push_back(PQparamtype(p->description.get(), i));
    try {
        AsNumbers(*p, utf8);
        p->origins = OriginsOf(p->description.get());
    } catch (const EDatabaseError &) {
        // Not kept: the next use prepares and describes it again.
        m_prepared.GiveUp(p->name);
        throw;
    }
    m_prepared.Keep(sql, p);
    return p;
}

// A value bound beside a whole number ("NVL(:x, 0)", ":x + 1") is taken by
// the server for an integer, and a fraction bound there would be refused;
// Oracle's numbers have no such kind. Such a statement is prepared again
// with those values as numeric, unless the server will not have it so (a
// position only an integer fits): then it stays as the server chose.
void PgConnection::AsNumbers(Prepared &p, const QByteArray &utf8)
{
    std::vector<Oid> types = p.paramTypes;
    bool integers = false;
    for (Oid &t : types)
        if (t == kInt2 || t == kInt4 || t == kInt8) {
            t = kNumeric;
            integers = true;
        }
    if (!integers)
        return;
    // A refused preparation must not spoil the caller's transaction.
    const bool inside = PQtransactionStatus(m_conn) == PQTRANS_INTRANS;
    if (inside) {
        Result set(Exec(kStatementSavepoint));
        if (PQresultStatus(set.r) != PGRES_COMMAND_OK)
            Fail(set.r);
    }
    const QByteArray name = m_prepared.NewName();
    Result r(PQsendPrepare(m_conn, name.constData(), utf8.constData(), int(types.size()), types.data()) ? Collect() : nullptr);
    Result description;
    if (PQresultStatus(r.r) == PGRES_COMMAND_OK && PQsendDescribePrepared(m_conn, name.constData()))
        description.Reset(Collect());
    const PGresult *failed = PQresultStatus(r.r) != PGRES_COMMAND_OK ? r.r : description.r;
    const bool described = PQresultStatus(description.r) == PGRES_COMMAND_OK;
    // Only the server's refusal of the types (a position only an integer
    // fits: class 42) leaves the statement as it chose; a time-out or a
    // lost session fails the statement, which is not kept half typed.
    const bool refused = !described && failed && QByteArray(PQresultErrorField(failed, PG_DIAG_SQLSTATE)).startsWith("42");
    const QString failure = described || refused ? QString() : ErrorOf(failed, utf8);
    if (!described && PQresultStatus(r.r) == PGRES_COMMAND_OK)
        m_prepared.GiveUp(name);
    if (inside) {
        if (described) {
            Result release(Exec(kStatementRelease));
            if (PQresultStatus(release.r) != PGRES_COMMAND_OK)
                Fail(release.r);
        } else if (const QString undo = UndoStatement(); !undo.isEmpty()) {
            throw EDatabaseError(undo);
        }
    }
    if (!Alive())
        Fail(nullptr);
    if (!failure.isEmpty())
        throw EDatabaseError(failure);
    if (!described)
        return;
    Result deallocated(Exec("DEALLOCATE " + p.name));
    if (PQresultStatus(deallocated.r) != PGRES_COMMAND_OK)
        Fail(deallocated.r);
    p.name = name;
    p.description.reset(description.Release(), PQclear);
    p.paramTypes = types;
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

QStringList PgConnection::OriginsOf(const PGresult *description)
{
    // The catalogue is the database's: the reading session keeps what its
    // owner read. The first statement to need it reads it whole, should
    // the session's start not have; a table made since (or one of this
    // session's own), or a column added to one, is asked for as a
    // statement names it, with the other tables it names.
    Catalogue &catalogue = Clerk().m_catalogue;
    QList<Oid> unknown;
    QStringList texts;
    for (int i = 0; i < PQnfields(description); ++i) {
        const Oid table = PQftable(description, i);
        if (table == InvalidOid || unknown.contains(table))
            continue;
        // A system column (a row's ctid) has no number the catalogue gives.
        const int column = PQftablecol(description, i);
        const auto known = catalogue.tableColumns.constFind(table);
        if (known == catalogue.tableColumns.constEnd() || (column > 0 && !known->contains(column))) {
            unknown << table;
            texts << QString::number(table);
        }
    }
    if (!unknown.isEmpty()) {
        // A read of the catalogue writes nothing: reads sent ahead stand.
        auto ahead = std::move(m_answers.ahead);
        // A catalogue that could not be read fails the statement, and is
        // read again the next time: origins left unknown would turn off,
        // for good, the check against another clerk's save.
        struct Restore {
            std::map<QByteArray, AheadAnswer> &ahead, kept;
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
