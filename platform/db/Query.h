#pragma once
// TQuery: a dataset whose rows come from an Oracle statement text, run on
// a TDatabase named by DatabaseName.
#include "platform/db/DataSet.h"
#include "platform/db/Dialect.h"
#include "platform/db/Strings.h"

namespace db {

class TQuery : public TDataSet {
public:
    TQuery();
    explicit TQuery(const QString &databaseName);
    ~TQuery() override;

    QString DatabaseName;
    // Set instead of DatabaseName to bind the query to one database object.
    TDatabase *Database = nullptr;
    TDatabase *DatabaseObject() const override;

    // Changing the text closes and unprepares; parameter values stay by name.
    TStrings &SQL() { return m_sql; }
    const TStrings &SQL() const { return m_sql; }
    // The same rows as SQL, in any order, with the columns that are
    // totalled under their fields' names, from a statement that works them
    // out for the whole set at once: the database totals the columns over
    // it rather than over SQL, whose routines would run once for each row.
    // Its parameters take SQL's values.
    TStrings &TotalsSQL() { return m_totalsSql; }
    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    int ParamCount() const { return m_params.Count(); }

    // Master-detail: parameters the caller left unset take the values of the
    // master's fields of the same name, and the query reopens when the
    // master moves to another record.
    class TDataSource *DataSource() const;
    void SetDataSource(class TDataSource *source);

    void Prepare();
    void Unprepare();
    // Queries that the caller opens next, in this action, with the values
    // they hold now and none of them depending on another's rows: their
    // statements travel to the database together (see
    // Connection::SendAhead). Opening them stays the caller's; one whose
    // text cannot be prepared fails there. A single query read so comes
    // whole, as a lookup wants it, rather than through a cursor.
    static void OpenAhead(const std::vector<TQuery *> &queries);
    // Queries the caller opens right after the commit of the transaction
    // open now, in this action (Connection::SendAfterCommit).
    static void OpenAfterCommit(const std::vector<TQuery *> &queries);
    // Queries that read what the next statement run on their connection is
    // about to change (Connection::SendBeforeNext): true when they travel
    // with it, and are opened after it; false when they are to be opened
    // before it.
    static bool OpenBeforeNext(const std::vector<TQuery *> &queries);
    bool Prepared() const { return m_stmt != nullptr; }
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    // The SQLite text the dialect produced (diagnostics).
    QString TranslatedSQL() const;

    void ConnectionLost() override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    bool FetchRows(int rows) override;
    std::vector<std::optional<TTotals>> SourceTotals(const std::vector<int> &fields) override;

private:
    // The statements of `queries` that may travel together, and the
    // connection they share (null if none may).
    // `described`: each statement is to know its columns now (a read that
    // goes ahead of a write, whose answer is checked).
    static Connection *Ahead(const std::vector<TQuery *> &queries, Connection::Ahead &ahead, bool described = false);
    void Prepare(bool ahead);
    void SqlChanged();
    Binds MakeBinds();
    std::shared_ptr<const Translation> CurrentTranslation();
    TStrings m_sql;
    TStrings m_totalsSql;
    std::shared_ptr<const Translation> m_totalsTranslation;
    TParams m_params;
    QHash<QString, TParam> m_remembered;
    std::shared_ptr<const Translation> m_translation;
    std::unique_ptr<class MasterLink> m_masterLink;
    QVariant ParamValue(const QString &name) const;
    std::unique_ptr<Statement> m_stmt;
    Connection *m_stmtConnection = nullptr;
    // While the result is read: one value per column, and the columns whose
    // kind their first value will tell.
    bool ReadRows(int rows);
    void EndReading();
    std::vector<RawValue> m_values;
    std::vector<TFieldType> m_types;
    int m_untyped = 0;
    int m_rowsAffected = 0;
};

} // namespace db
