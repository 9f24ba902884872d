#pragma once
// The statements a connection prepared on the server, by their text.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <libpq-fe.h>
#include <list>
#include <memory>
#include <vector>

namespace db::pg {

struct Prepared {
    QByteArray name;
    QByteArray sql;
    std::vector<Oid> paramTypes;
    std::shared_ptr<PGresult> description;   // its parameters and columns
    QStringList origins;   // per column, "SCHEMA.TABLE.COLUMN" of a table column
};

// Each prepared statement holds a plan in the server's session. A session
// that runs many different texts keeps the ones it used last; the least
// recently used is given up (deallocated with the next preparation), so that
// the statements in use are never all thrown away together.
// Whole-number parameters as Oracle's numbers (see PgConnection::AsNumbers).
std::vector<Oid> asNumbers(std::vector<Oid> types);

class StatementCache {
public:
    explicit StatementCache(size_t capacity = 2000) : m_capacity(capacity), m_mark(NewMark()) {}
    // The statement for this text, now the most recently used; null if none.
    std::shared_ptr<const Prepared> Find(const QString &sql);
    void Keep(const QString &sql, std::shared_ptr<const Prepared> p);
    // A statement prepared on the server and not kept: deallocated with
    // the next preparation.
    void GiveUp(const QByteArray &name) { m_released << name; }
    // The names of the statements given up since the last call.
    QByteArrayList TakeReleased() { return std::exchange(m_released, {}); }
    // A new session: nothing is prepared there.
    void Forget();
    QByteArray NewName() { return "s" + m_mark + QByteArray::number(++m_nextName); }
    // What the names this connection gives to what it leaves in the
    // server's session (statements, cursors, routines) carry: a pooler may
    // hand the session on, with all of it, to the next connection of any
    // program.
    const QByteArray &Mark() const { return m_mark; }
    size_t Size() const { return m_order.size(); }
    // The parameter types a session of this program last prepared the
    // text with (none if none did): a first use's best guess of them.
    static std::vector<Oid> KnownTypes(const QByteArray &sql);
    static void LearnTypes(const QByteArray &sql, const std::vector<Oid> &types);

private:
    using Entry = std::pair<QString, std::shared_ptr<const Prepared>>;
    size_t m_capacity;
    std::list<Entry> m_order;   // the most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
    QByteArrayList m_released;
    int m_nextName = 0;
    QByteArray m_mark;
    static QByteArray NewMark();
};

} // namespace db::pg
