// The sequences of a database live in a database of their own beside it,
// advanced on a connection of their own in autocommit: a value handed out is
// never handed out again, even when the caller's transaction rolls back, and
// taking one neither joins the caller's transaction nor waits for its lock.
// Statements of the caller's connection still see the rows as
// "SYS.SEQUENCES": a virtual table reading and writing them on the
// sequence connection.
#include "platform/db/Connection.h"
#include "platform/db/Sequences.h"

#include <sqlite3.h>

namespace db {
namespace {

const char kCreateTable[] = "CREATE TABLE IF NOT EXISTS \"SYS.SEQUENCES\"(NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL DEFAULT 0)";

struct Table : sqlite3_vtab {
    Connection *owner = nullptr;
};

struct Cursor : sqlite3_vtab_cursor {
    QList<QVariantList> rows;   // rowid, NAME, VALUE
    qsizetype at = 0;
};

QVariant valueOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    default:
        return QVariant();
    }
}

int failWith(sqlite3_vtab *table, const EDatabaseError &e)
{
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", e.Message().toUtf8().constData());
    if (e.Message().startsWith(QLatin1String("ORA-00054")))
        return SQLITE_BUSY;
    if (e.Message().startsWith(QLatin1String("ORA-00001")) || e.Message().startsWith(QLatin1String("ORA-01400")))
        return SQLITE_CONSTRAINT;
    return SQLITE_ERROR;
}

int xConnect(sqlite3 *db, void *owner, int, const char *const *, sqlite3_vtab **out, char **)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(NAME TEXT, VALUE INTEGER)");
    if (rc != SQLITE_OK)
        return rc;
    auto *table = new Table();   // zeroed: SQLite reads the base's fields
    table->owner = static_cast<Connection *>(owner);
    *out = table;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab *table)
{
    sqlite3_free(table->zErrMsg);
    delete static_cast<Table *>(table);
    return SQLITE_OK;
}

int xBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    info->estimatedCost = 20;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    *out = new Cursor();
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<Cursor *>(cursor);
    return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor *base, int, const char *, int, sqlite3_value **)
{
    auto *cursor = static_cast<Cursor *>(base);
    try {
        cursor->rows = static_cast<Table *>(base->pVtab)->owner->Sequences().SelectRows(
            QStringLiteral("SELECT rowid, NAME, VALUE FROM \"SYS.SEQUENCES\" ORDER BY NAME"));
    } catch (const EDatabaseError &e) {
        return failWith(base->pVtab, e);
    }
    cursor->at = 0;
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor *base)
{
    ++static_cast<Cursor *>(base)->at;
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor *base)
{
    auto *cursor = static_cast<Cursor *>(base);
    return cursor->at >= cursor->rows.size();
}

int xColumn(sqlite3_vtab_cursor *base, sqlite3_context *ctx, int column)
{
    const QVariantList &row = static_cast<Cursor *>(base)->rows.at(static_cast<Cursor *>(base)->at);
    if (column == 0) {
        const QByteArray name = row.at(1).toString().toUtf8();
        sqlite3_result_text64(ctx, name.constData(), sqlite3_uint64(name.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        sqlite3_result_int64(ctx, row.at(2).toLongLong());
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor *base, sqlite_int64 *rowid)
{
    auto *cursor = static_cast<Cursor *>(base);
    *rowid = cursor->rows.at(cursor->at).at(0).toLongLong();
    return SQLITE_OK;
}

int xUpdate(sqlite3_vtab *base, int argc, sqlite3_value **argv, sqlite_int64 *rowid)
{
    auto *table = static_cast<Table *>(base);
    Connection &store = table->owner->Sequences();
    try {
        if (argc == 1) {
            store.Execute(QStringLiteral("DELETE FROM \"SYS.SEQUENCES\" WHERE rowid = ?"), {valueOf(argv[0])});
        } else if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            QString verb = QStringLiteral("INSERT");
            switch (sqlite3_vtab_on_conflict(SqliteHandle(*table->owner))) {
            case SQLITE_IGNORE:
                verb = QStringLiteral("INSERT OR IGNORE");
                break;
            case SQLITE_REPLACE:
                verb = QStringLiteral("INSERT OR REPLACE");
                break;
            default:
                break;
            }
            store.Execute(verb + QStringLiteral(" INTO \"SYS.SEQUENCES\"(NAME, VALUE) VALUES (UPPER(?), IFNULL(?, 0))"),
                          {valueOf(argv[2]), valueOf(argv[3])});
            *rowid = sqlite3_last_insert_rowid(SqliteHandle(store));
        } else {
            store.Execute(QStringLiteral("UPDATE \"SYS.SEQUENCES\" SET NAME = UPPER(?), VALUE = ? WHERE rowid = ?"),
                          {valueOf(argv[2]), valueOf(argv[3]), valueOf(argv[0])});
        }
    } catch (const EDatabaseError &e) {
        return failWith(base, e);
    }
    return SQLITE_OK;
}

const sqlite3_module &module()
{
    static const sqlite3_module m = [] {
        sqlite3_module s{};
        s.xConnect = xConnect;   // no xCreate: the table exists on every connection by its name
        s.xBestIndex = xBestIndex;
        s.xDisconnect = xDisconnect;
        s.xDestroy = xDisconnect;
        s.xOpen = xOpen;
        s.xClose = xClose;
        s.xFilter = xFilter;
        s.xNext = xNext;
        s.xEof = xEof;
        s.xColumn = xColumn;
        s.xRowid = xRowid;
        s.xUpdate = xUpdate;
        return s;
    }();
    return m;
}

} // namespace

void RegisterSequenceTable(Connection &connection)
{
    sqlite3_create_module_v2(SqliteHandle(connection), "SYS.SEQUENCES", &module(), &connection, nullptr);
}

void PrepareSequenceStore(Connection &store)
{
    store.ExecuteScript(QString::fromLatin1(kCreateTable));
}

void MoveSequencesOutOfMain(Connection &connection)
{
    // A file made before the sequences had a database of their own keeps
    // them in a table of its own; they move out, the higher value winning,
    // and only once they are safe in the store is the old table dropped.
    // A store opened as a database of its own has the table but no DUAL.
    if (connection.SelectValue(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_schema WHERE type = 'table' "
                                              "AND name IN ('SYS.SEQUENCES', 'DUAL')"))
            .toLongLong() < 2)
        return;
    Connection &store = connection.Sequences();
    for (const QVariantList &row : connection.SelectRows(QStringLiteral("SELECT NAME, VALUE FROM main.\"SYS.SEQUENCES\"")))
        store.Execute(QStringLiteral("INSERT INTO \"SYS.SEQUENCES\"(NAME, VALUE) VALUES (?1, ?2) "
                                     "ON CONFLICT(NAME) DO UPDATE SET VALUE = MAX(VALUE, excluded.VALUE)"),
                      row);
    connection.ExecuteScript(QStringLiteral("DROP TABLE main.\"SYS.SEQUENCES\""));
}

} // namespace db
