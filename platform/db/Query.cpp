#include "platform/db/Query.h"
#include "platform/db/Database.h"
#include "platform/db/DataSource.h"

#include <QRegularExpression>
#include <optional>


namespace db {
namespace {

TFieldType typeFromDeclaration(const QByteArray &decl, int &size)
{
    size = 0;
    if (decl.isEmpty())
        return ftUnknown;
    const QByteArray d = decl.toUpper();
    const int open = d.indexOf('(');
    if (open >= 0)
        size = d.mid(open + 1, d.indexOf(')') - open - 1).split(',').value(0).trimmed().toInt();
    if (d.startsWith("DATE") || d.startsWith("TIMESTAMP"))
        return ftDateTime;
    if (d.contains("CLOB") || d.startsWith("LONG"))
        return ftMemo;
    if (d.contains("BLOB") || d.startsWith("RAW"))
        return ftBlob;
    if (d.contains("CHAR") || d.contains("TEXT"))
        return ftString;
    if (d.startsWith("INTEGER") || d.startsWith("INT") || d.startsWith("SMALLINT"))
        return ftInteger;
    // NUMBER is a float even when whole, as the Oracle driver gave it.
    size = 0;
    return ftFloat;
}

// The type of a parameter's value: its own when the caller set it, else
// that of the master's field that gives it.
TFieldType paramType(TQuery &q, const QString &name)
{
    const TParam *p = q.Params().FindParam(name);
    if (p && p->Bound())
        return p->DataType();
    TDataSource *master = q.DataSource();
    if (master && master->DataSet())
        if (TField *f = master->DataSet()->FindField(name))
            return f->DataType();
    return p ? p->DataType() : ftUnknown;
}

Connection::BindValues typedBinds(TQuery &q, Connection::BindValues value)
{
    TDatabase *db = q.DatabaseObject();
    if (!db)
        return value;
    return db->Connection_().TypedBinds(std::move(value), [&q](const QString &name) { return paramType(q, name); });
}

} // namespace

class MasterLink : public TDataLink {
public:
    explicit MasterLink(TQuery &detail) : m_detail(detail) {}
    void ActiveChanged() override { Refresh(); }
    void DataSetChanged() override { Refresh(); }
    void DataSetScrolled() override { Refresh(); }

private:
    void Refresh()
    {
        TDataSet *master = DataSource() ? DataSource()->DataSet() : nullptr;
        if (!master || master->State() == dsInsert || master->State() == dsEdit)
            return;
        if (!master->Active()) {
            m_detail.Close();
            return;
        }
        if (m_detail.Active()) {
            m_detail.Close();
            m_detail.Open();
        }
    }
    TQuery &m_detail;
};

TQuery::TQuery()
{
    m_sql.OnChange = [this] { SqlChanged(); };
    m_totalsSql.OnChange = [this] { m_totalsTranslation.reset(); };
}

TQuery::TQuery(const QString &databaseName) : TQuery()
{
    DatabaseName = databaseName;
}

TQuery::~TQuery()
{
    m_masterLink.reset();
    m_sql.OnChange = nullptr;
    m_totalsSql.OnChange = nullptr;
}

TDatabase *TQuery::DatabaseObject() const
{
    return Database ? Database : TDatabase::Find(DatabaseName);
}

void TQuery::SqlChanged()
{
    Close();
    Unprepare();
    m_translation.reset();
    // Values stay with their names, also across a text rewritten in steps.
    for (TParam &p : m_params)
        if (p.Bound())
            m_remembered.insert(p.Name().toUpper(), p);
    m_params.Rebuild(ParseParamNames(m_sql.Text()));
    for (TParam &p : m_params) {
        if (p.Bound())
            continue;
        const auto it = m_remembered.constFind(p.Name().toUpper());
        if (it != m_remembered.constEnd()) {
            const QString name = p.Name();
            p = TParam(name, it->DataType(), it->Value());
        }
    }
}

std::shared_ptr<const Translation> TQuery::CurrentTranslation()
{
    const Engine engine = EngineOf(DatabaseObject());
    if (!m_translation || m_translation->target != engine)
        m_translation = Translate(m_sql.Text(), engine);
    if (!m_translation->error.isEmpty())
        throw EDialectError(m_translation->error);
    return m_translation;
}

QString TQuery::TranslatedSQL() const
{
    const auto tr = Translate(m_sql.Text(), EngineOf(DatabaseObject()));
    if (!tr->error.isEmpty())
        return tr->error;
    QStringList parts;
    for (const Step &s : tr->steps)
        parts << s.sql;
    return parts.join(QStringLiteral(";\n"));
}

TDataSource *TQuery::DataSource() const
{
    // Through the link: it forgets a data source that goes away.
    return m_masterLink ? m_masterLink->DataSource() : nullptr;
}

void TQuery::SetDataSource(TDataSource *source)
{
    if (!source) {
        m_masterLink.reset();
        return;
    }
    if (!m_masterLink)
        m_masterLink = std::make_unique<MasterLink>(*this);
    m_masterLink->SetDataSource(source);
}

QVariant TQuery::ParamValue(const QString &name) const
{
    const TParam *p = m_params.FindParam(name);
    if (p && p->Bound())
        return p->Value();
    TDataSource *master = DataSource();
    if (master && master->DataSet())
        if (TField *f = master->DataSet()->FindField(name))
            return f->Value();
    return p ? p->Value() : QVariant();
}

Binds TQuery::MakeBinds()
{
    Binds b;
    b.get = typedBinds(*this, [this](const QString &name) { return ParamValue(name); });
    b.set = [this](const QString &name, const QVariant &value) {
        if (TParam *p = m_params.FindParam(name))
            p->SetValue(value);
    };
    return b;
}

void TQuery::Prepare()
{
    Prepare(false);
}

void TQuery::Prepare(bool ahead)
{
    TDatabase *db = DatabaseObject();
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: Database '%2' not found").arg(Name, DatabaseName));
    Connection &c = db->Connection_();
    const auto tr = CurrentTranslation();
    if (m_stmt && m_stmtConnection == &c)
        return;
    Unprepare();
    if (tr->steps.size() != 1 || tr->steps[0].kind != Step::Sql)
        return;  // blocks run step by step in ExecSQL
    m_stmt = ahead ? c.PrepareAhead(tr->steps[0].Statement()) : c.Prepare(tr->steps[0].Statement(), true);
    m_stmtConnection = &c;
    RegisterWith(db);
}

void TQuery::OpenAhead(const std::vector<TQuery *> &queries)
{
    Connection::Ahead ahead;
    if (Connection *c = Ahead(queries, ahead))
        c->SendAhead(ahead);
}

void TQuery::OpenAfterCommit(const std::vector<TQuery *> &queries)
{
    Connection::Ahead ahead;
    if (Connection *c = Ahead(queries, ahead))
        c->SendAfterCommit(ahead);
}

bool TQuery::OpenBeforeNext(const std::vector<TQuery *> &queries)
{
    Connection::Ahead ahead;
    Connection *c = Ahead(queries, ahead, true);
    return c && ahead.size() == queries.size() && c->SendBeforeNext(ahead);
}

Connection *TQuery::Ahead(const std::vector<TQuery *> &queries, Connection::Ahead &ahead, bool described)
{
    Connection *c = nullptr;
    for (TQuery *q : queries) {
        if (!q || q->Active())
            continue;
        TDatabase *db = q->DatabaseObject();
        if (!db || !db->Connection_().TakesReadsAhead())
            continue;
        try {
            q->Prepare(!described);
        } catch (const rtl::Exception &) {
            continue;
        }
        if (!q->m_stmt || !q->m_translation->steps[0].returnsRows || (c && c != &db->Connection_()))
            continue;
        c = &db->Connection_();
        ahead.emplace_back(q->m_stmt.get(), CheckedValues(q->MakeBinds().get));
    }
    return ahead.empty() ? nullptr : c;
}

void TQuery::Unprepare()
{
    // An open result keeps its rows.
    if (Active())
        FetchAll();
    m_stmt.reset();
    m_stmtConnection = nullptr;
}

void TQuery::ConnectionLost()
{
    Close();
    Unprepare();
}

void TQuery::InternalOpen()
{
    Prepare();
    if (!m_stmt || !m_translation->steps[0].returnsRows)
        throw EDatabaseError(QStringLiteral("%1: The statement does not return a result set").arg(Name));
    Statement &st = *m_stmt;
    st.OnInterrupt = nullptr;
    st.FirstRows = RowsShown();
    st.NextRows = 0;
    st.Execute(CheckedValues(MakeBinds().get));
    const int n = st.ColumnCount();
    m_types.assign(size_t(n), ftUnknown);
    std::vector<int> sizes(static_cast<size_t>(n));
    m_untyped = 0;
    for (int i = 0; i < n; ++i) {
        m_types[size_t(i)] = typeFromDeclaration(st.ColumnDeclaration(i), sizes[size_t(i)]);
        m_untyped += m_types[size_t(i)] == ftUnknown;
    }
    m_values.assign(size_t(n), RawValue{});
    BeginRows(n);
    bool more = false;
    try {
        // An expression column takes the kind of its first value in this
        // batch; one the screen needs whatever its rows hold is declared
        // (DeclareFieldType).
        more = ReadRows(FirstBatch());
    } catch (...) {
        EndReading();
        throw;
    }
    const QHash<QString, int> padded = PaddedColumnSizes(m_sql.Text());
    for (int i = 0; i < n; ++i) {
        const QString name = st.ColumnName(i);
        TFieldType type = m_types[size_t(i)] == ftUnknown ? ftString : m_types[size_t(i)];
        int size = sizes[size_t(i)];
        const auto pad = padded.constFind(name.toUpper());
        if (pad != padded.constEnd()) {
            type = ftString;
            size = *pad;
        }
        AddColumn(name, type, size, st.ColumnOrigin(i));
    }
    m_untyped = 0;  // the kinds are settled
    // The statement stays open on the rest. Another statement of the
    // connection that would change what it reads (a write, a transaction's
    // end) or make it unreachable (a server's next statement) has the rest
    // read first: no row then appears twice or goes missing, and a write
    // commits at once instead of waiting for this reading to end. Reads of
    // the same connection meanwhile see what this result sees.
    if (more)
        st.OnInterrupt = [this] { FetchAll(); };
    MoreRowsFollow(more);
}

bool TQuery::ReadRows(int rows)
{
    Statement &st = *m_stmt;
    RawValue *values = m_values.data();
    const int n = int(m_values.size());
    for (int k = 0; k < rows; ++k) {
        if (!st.Next(values)) {
            // Releases the read snapshot at once; values are converted as
            // fields read them.
            EndReading();
            return false;
        }
        const RawSlots row = AppendRawRow();
        for (int i = 0; i < n; ++i)
            StoreRaw(row, i, values[i]);
        if (m_untyped == 0)
            continue;
        for (int i = 0; i < n; ++i) {
            const RawValue &value = values[i];
            if (m_types[size_t(i)] != ftUnknown || value.IsNull())
                continue;
            switch (value.kind) {
            case RawValue::Integer: m_types[size_t(i)] = ftFloat; break;
            case RawValue::Real: m_types[size_t(i)] = st.IsDateValue(i) ? ftDateTime : ftFloat; break;
            case RawValue::Blob: m_types[size_t(i)] = ftBlob; break;
            default: m_types[size_t(i)] = ftString;
            }
            --m_untyped;
        }
    }
    return true;
}

bool TQuery::FetchRows(int rows)
{
    if (!m_stmt)
        return false;
    // Fewer than a batch is a grid's uncovered rows; a walk asks batches.
    m_stmt->NextRows = rows < kFetchBatch ? rows : 0;
    try {
        return ReadRows(rows);
    } catch (...) {
        EndReading();
        throw;
    }
}

// The database totals the columns over the statement itself, with the same
// values, in one pass: the rows are neither read nor sent, only the totals.
std::vector<std::optional<TDataSet::TTotals>> TQuery::SourceTotals(const std::vector<int> &fields)
{
    std::vector<std::optional<TTotals>> totals(fields.size());
    TDatabase *db = DatabaseObject();
    if (!db || !m_stmt || !m_translation || m_translation->steps.size() != 1)
        return totals;
    const Step &step = m_translation->steps[0];
    if (step.statementKind != StatementKind::Query)
        return totals;
    // Inside a transaction a statement the server refused would undo it:
    // the rows are read instead, as they always could be.
    Connection &c = db->Connection_();
    if (c.InTransaction())
        return totals;
    // The result's columns by position: its own names may repeat or be no
    // names at all. A statement of the totals' own has them by the fields'
    // names.
    const bool own = !m_totalsSql.Text().trimmed().isEmpty();
    if (own && (!m_totalsTranslation || m_totalsTranslation->target != c.Kind()))
        m_totalsTranslation = Translate(m_totalsSql.Text(), c.Kind());
    if (own && (!m_totalsTranslation->error.isEmpty() || m_totalsTranslation->steps.size() != 1
                || m_totalsTranslation->steps[0].statementKind != StatementKind::Query))
        return totals;
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList columns;
    for (int i = 0; i < m_stmt->ColumnCount(); ++i)
        columns << (!own ? QStringLiteral("tolva__c%1").arg(i)
                         : plainName.match(Fields(i).FieldName()).hasMatch() ? Fields(i).FieldName() : QString());
    QStringList aggregates{QStringLiteral("COUNT(*)")}, totalled;
    std::vector<size_t> asked;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int f = fields[i];
        if (f < 0 || f >= columns.size() || columns[f].isEmpty()
            || (Fields(f).DataType() != ftInteger && Fields(f).DataType() != ftFloat))
            continue;
        for (const char *aggregate : {"COUNT", "SUM", "MIN", "MAX"})
            aggregates << QStringLiteral("%1(%2)").arg(QLatin1String(aggregate), columns[f]);
        if (!totalled.contains(columns[f]))
            totalled << columns[f];
        asked.push_back(i);
    }
    if (asked.empty())
        return totals;
    // The totalled columns are taken once per row below a bound neither
    // engine merges into the aggregate: merged, each of the four aggregates
    // of a column would compute its expression (a routine that reads tables)
    // again, and the columns not totalled are left out.
    const QString bound = c.Kind() == Engine::Postgres ? QStringLiteral("OFFSET 0") : QStringLiteral("LIMIT -1");
    const Step &rows = own ? m_totalsTranslation->steps[0] : step;
    const QString names = own ? QString() : QStringLiteral("(%1)").arg(columns.join(QLatin1Char(',')));
    const SqlStatement sql{QStringLiteral("WITH tolva__linhas%1 AS (%2) SELECT %3 FROM (SELECT %4 FROM tolva__linhas %5) tolva__somadas")
                               .arg(names, rows.sql, aggregates.join(QLatin1Char(',')), totalled.join(QLatin1Char(',')), bound),
                           rows.bindNames, StatementKind::Query};
    std::vector<std::optional<double>> values(size_t(aggregates.size()));
    try {
        std::unique_ptr<Statement> st = c.Prepare(sql, true);
        st->Execute(CheckedValues(MakeBinds().get));
        std::vector<RawValue> row(values.size());
        const bool read = st->Next(row.data());
        if (read)
            for (size_t i = 0; i < row.size(); ++i)
                if (!row[i].IsNull())
                    values[i] = row[i].ToVariant().toDouble();
        st->Reset();
        if (!read)
            return totals;
    } catch (const EDatabaseError &) {
        return totals;
    }
    for (size_t k = 0; k < asked.size(); ++k) {
        const size_t at = 1 + 4 * k;
        TTotals t;
        t.rows = qint64(values[0].value_or(0));
        t.values = qint64(values[at].value_or(0));
        t.sum = values[at + 1].value_or(0);
        t.min = values[at + 2].value_or(0);
        t.max = values[at + 3].value_or(0);
        totals[asked[k]] = t;
    }
    return totals;
}

void TQuery::EndReading()
{
    if (!m_stmt)
        return;
    m_stmt->OnInterrupt = nullptr;
    m_stmt->Reset();
}

void TQuery::InternalClose()
{
    EndReading();
}

void TQuery::ExecSQL()
{
    Close();
    TDatabase *db = DatabaseObject();
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: Database '%2' not found").arg(Name, DatabaseName));
    const auto tr = CurrentTranslation();
    m_rowsAffected = ExecuteTranslation(db->Connection_(), *tr, MakeBinds());
    if (m_rowsAffected < 0)
        m_rowsAffected = 0;
}

} // namespace db
