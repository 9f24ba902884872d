#pragma once
// TDatabase: a named connection of the module to the host's database.
// Either the host's open connection is attached (Handle), or it logs in by
// itself from its parameter list when a dataset opens.
#include "platform/db/Connection.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class TDataSet;
class TDatabase;

// The engine of a dataset's database; SQLite when it has none yet.
Engine EngineOf(const TDatabase *db);

class TDatabase {
public:
    TDatabase();
    explicit TDatabase(const QString &databaseName);
    ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    // Looked up without regard to case; nullptr when none.
    static TDatabase *Find(const QString &databaseName);

    QString Name;
    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name);
    QString DriverName = QStringLiteral("ORACLE");
    bool LoginPrompt = false;
    QString SessionName = QStringLiteral("Default");

    // name=value lines; replaceable only while not connected.
    const QStringList &Params() const { return m_params; }
    void SetParams(const QStringList &params);
    QString ParamValue(const QString &name) const;

    // The host's connection. Attaching neither logs in nor fires
    // AfterConnect; a handle of another session is refused.
    Connection *Handle() const { return m_handle ? m_handle : m_own.get(); }
    void SetHandle(Connection *handle);

    bool Connected() const { return Handle() != nullptr; }
    // The engine its statements are translated for: the connection's, or,
    // before it logs in, the one its "SERVER NAME" names.
    Engine Kind() const;
    void SetConnected(bool connected);
    // Logs in with the parameter list: "SERVER NAME" names the database,
    // "USER NAME" the user; runs AfterConnect.
    void Open();
    void Close();
    void CloseDataSets();
    // Connected, logging in by itself when nothing is attached.
    Connection &Connection_();

    std::function<void(TDatabase &)> AfterConnect;
    std::function<void(TDatabase &)> BeforeDisconnect;

    bool InTransaction() const;
    void StartTransaction();
    void Commit();
    void Rollback();

    // While one lives, the transaction open is committed right after what
    // runs, and rolled back whole should any of it fail: the datasets'
    // writes then need no answer before the commit but their count, and a
    // server may send them with the COMMIT.
    class CommitFollows {
    public:
        explicit CommitFollows(TDatabase &d) : m_d(d) { ++m_d.m_commitFollows; }
        ~CommitFollows() { --m_d.m_commitFollows; }
        CommitFollows(const CommitFollows &) = delete;
        CommitFollows &operator=(const CommitFollows &) = delete;

    private:
        TDatabase &m_d;
    };
    bool CommitFollowsNow() const { return m_commitFollows > 0; }

    // Applies the cached updates of every dataset in one transaction, then
    // clears their caches; on failure rolls back and keeps them.
    void ApplyUpdates(const std::vector<TDataSet *> &dataSets);

    // Test hook: runs before COMMIT; throwing fails the commit.
    std::function<void()> OnCommit;

    // A second, independent connection from the same parameters (its own
    // transactions; sees committed data only).
    std::unique_ptr<TDatabase> CreateIndependent(const QString &databaseName) const;

    const std::vector<TDataSet *> &DataSets() const { return m_dataSets; }

private:
    friend class TDataSet;
    void AddDataSet(TDataSet *d);
    void RemoveDataSet(TDataSet *d);
    QString m_databaseName;
    QStringList m_params;
    Connection *m_handle = nullptr;
    std::unique_ptr<Connection> m_own;
    std::vector<TDataSet *> m_dataSets;
    int m_commitFollows = 0;
};

} // namespace db
