/*
 * Manages a database connection, either opened here from the parameter list or handed in through
 * SetHandle, together with the datasets registered on it. Connection_ opens on demand, closing
 * tells the datasets before the connection goes, and Commit and Rollback pass the outcome on to
 * them. Every TDatabase also enters a process-wide list, through which Find looks it up by name.
 */
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"

#include <algorithm>

namespace db {
namespace {

std::vector<TDatabase *> &databases()
{
    // Built on first use, so a TDatabase that is itself a global object can register from its
    // constructor.
    static std::vector<TDatabase *> list;
    return list;
}

} // namespace

TDatabase::TDatabase()
{
    databases().push_back(this);
}

TDatabase::TDatabase(const QString &databaseName) : TDatabase()
{
    m_databaseName = databaseName;
}

TDatabase::~TDatabase()
{
    // No events while being destroyed: their handlers may be gone already.
    BeforeDisconnect = nullptr;
    // An exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
    // Datasets still registered would otherwise keep a pointer to a destroyed object.
    for (TDataSet *d : m_dataSets)
        d->m_registeredDb = nullptr;
    auto &list = databases();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TDatabase *TDatabase::Find(const QString &databaseName)
{
    // Names are not kept unique: with duplicates, the database created first wins.
    for (TDatabase *db : databases())
        if (db->m_databaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void TDatabase::SetDatabaseName(const QString &name)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    m_databaseName = name;
}

void TDatabase::SetParams(const QStringList &params)
{
    if (Connected())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
    m_params = params;
}

QString TDatabase::ParamValue(const QString &name) const
{
    for (const QString &line : m_params) {
        // Splits at the first '=' and trims only the name: "user name = a=b" asked for as "USER
        // NAME" gives " a=b", leading space included. The first matching line wins.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void TDatabase::SetHandle(Connection *handle)
{
    if (handle == m_handle)
        return;
    if (handle) {
        if (m_own)
            throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
        // Checked before anything is closed, so a refused handle leaves the datasets as they were.
        const QString session = handle->State(QStringLiteral("SESSION_NAME")).toString();
        if (!session.isEmpty() && session.compare(SessionName, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("The database handle belongs to another session (%1)").arg(session));
    }
    CloseDataSets();
    for (TDataSet *d : std::vector<TDataSet *>(m_dataSets))
        d->ConnectionLost();
    // Replaced only after the datasets have closed against the previous handle.
    m_handle = handle;
}

void TDatabase::SetConnected(bool connected)
{
    connected ? Open() : Close();
}

void TDatabase::Open()
{
    if (Connected())
        return;
    const QString server = ParamValue(QStringLiteral("SERVER NAME"));
    if (server.isEmpty())
        throw EDatabaseError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    // The password stays in the parameter list: SQLite has none to check,
    // and it is never written to a trace or an error text.
    m_own = Connection::Open(server, ParamValue(QStringLiteral("USER NAME")));
    if (AfterConnect)
        AfterConnect(*this);
}

void TDatabase::Close()
{
    if (!Connected())
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    // The datasets let go while the connection still exists; only then is it rolled back and
    // released.
    for (TDataSet *d : std::vector<TDataSet *>(m_dataSets))
        d->ConnectionLost();
    // Only a connection opened here is rolled back; a handle passed in is merely dropped, its
    // transaction left as it stands.
    if (m_own && m_own->InTransaction())
        m_own->Rollback();
    m_own.reset();
    m_handle = nullptr;
}

void TDatabase::CloseDataSets()
{
    for (TDataSet *d : std::vector<TDataSet *>(m_dataSets))
        d->Close();
}

Connection &TDatabase::Connection_()
{
    if (!Connected())
        Open();
    // Open raises when it cannot connect, so this is reached only with a connection.
    return *Handle();
}

bool TDatabase::InTransaction() const
{
    return Connected() && Handle()->InTransaction();
}

void TDatabase::StartTransaction()
{
    Connection &c = Connection_();
    if (c.InTransaction())
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    c.Begin();
}

void TDatabase::Commit()
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    // Runs while the transaction is still open: if the handler throws, nothing has been committed
    // and the datasets are not told of an end.
    if (OnCommit)
        OnCommit();
    Handle()->Commit();
    for (TDataSet *d : std::vector<TDataSet *>(m_dataSets))
        d->TransactionEnded(true);
}

void TDatabase::Rollback()
{
    // Unlike Commit, needs no active transaction, and the datasets are told even when nothing is
    // connected.
    if (Connected())
        Handle()->Rollback();
    for (TDataSet *d : std::vector<TDataSet *>(m_dataSets))
        d->TransactionEnded(false);
}

void TDatabase::ApplyUpdates(const std::vector<TDataSet *> &dataSets)
{
    // Stays outside the try: when a transaction is already active this throws, and the catch below
    // must not roll back that earlier one.
    StartTransaction();
    try {
        {
            // The inner block ends this object's life before Commit runs.
            CommitFollows commitFollows(*this);
            for (TDataSet *d : dataSets)
                d->ApplyUpdates();
        }
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    // The caches are forgotten only once the commit has succeeded; a failure rethrows before
    // reaching here.
    for (TDataSet *d : dataSets)
        d->CommitUpdates();
}

Engine TDatabase::Kind() const
{
    if (Connection *c = Handle())
        return c->Kind();
    // Before connecting, the engine is told from the configured server name alone.
    return Connection::IsServerLocation(ParamValue(QStringLiteral("SERVER NAME"))) ? Engine::Postgres : Engine::Sqlite;
}

Engine EngineOf(const TDatabase *db)
{
    return db ? db->Kind() : Engine::Sqlite;
}

std::unique_ptr<TDatabase> TDatabase::CreateIndependent(const QString &databaseName) const
{
    auto db = std::make_unique<TDatabase>(databaseName);
    db->DriverName = DriverName;
    db->SessionName = SessionName;
    db->m_params = m_params;
    // A database working through a passed handle may have no server name of its own, so the live
    // connection supplies it. The copy starts unconnected and opens its own connection.
    if (db->ParamValue(QStringLiteral("SERVER NAME")).isEmpty() && Connected())
        db->m_params << QStringLiteral("SERVER NAME=") + Handle()->Location();
    if (db->ParamValue(QStringLiteral("USER NAME")).isEmpty() && Connected())
        db->m_params << QStringLiteral("USER NAME=") + Handle()->UserName();
    return db;
}

void TDatabase::AddDataSet(TDataSet *d)
{
    // Registering twice has no effect; a duplicate entry would be notified twice.
    if (std::find(m_dataSets.begin(), m_dataSets.end(), d) == m_dataSets.end())
        m_dataSets.push_back(d);
}

void TDatabase::RemoveDataSet(TDataSet *d)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), d), m_dataSets.end());
}

} // namespace db
