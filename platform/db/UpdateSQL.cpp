#include "platform/db/UpdateSQL.h"
#include "platform/db/SqlTokens.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Dialect.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace db {

TStrings &TUpdateSQL::SQL(TUpdateKind kind)
{
    return kind == ukInsert ? InsertSQL : kind == ukDelete ? DeleteSQL : ModifySQL;
}

namespace {

const QString kChangedByAnother =
    QStringLiteral("O registro foi alterado por outro usuário. Feche e abra o registro novamente.");

// What the stale-copy check needs of an UPDATE statement: the table as
// written (alias included), its WHERE clause, and the columns set from a
// new-value parameter (column as written, parameter name upper case), alone
// or wrapped in a routine of it and constants ("NVL(:X, 0)", "TRUNC(:X)"):
// such a column is written back as surely as a plain one, and another
// session's change to it would be as surely undone.
struct ModifyShape {
    QString table;  // upper case, as written
    QString from;   // with its alias
    QString where;
    std::vector<std::pair<QString, QString>> columns;
    std::vector<QString> written;   // per column, what it is set to, as written
};

// Top-level words and commas of a statement, outside literals, quoted names
// and comments, with their offsets.
struct Mark {
    int pos;
    int end;
    QString word;  // upper case; "," for a comma
};

std::vector<Mark> TopLevelMarks(const QString &s)
{
    std::vector<Mark> marks;
    int depth = 0;
    const std::vector<SqlToken> t = TokenizeSql(s, SqlLanguage::Oracle);
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsPunct(t[i], "(")) {
            ++depth;
        } else if (IsPunct(t[i], ")")) {
            --depth;
        } else if (depth == 0 && IsPunct(t[i], ",")) {
            marks.push_back({int(t[i].begin), int(t[i].end), QStringLiteral(",")});
        } else if (depth == 0 && t[i].kind == SqlToken::Word) {
            // A qualified name is one mark.
            Mark m{int(t[i].begin), int(t[i].end), t[i].text};
            while (i + 2 < t.size() && IsPunct(t[i + 1], ".") && t[i + 2].kind == SqlToken::Word && t[i + 1].begin == t[i].end
                   && t[i + 2].begin == t[i + 1].end) {
                i += 2;
                m.word += QLatin1Char('.') + t[i].text;
                m.end = int(t[i].end);
            }
            marks.push_back(m);
        }
    }
    return marks;
}

std::optional<ModifyShape> ShapeOf(const QString &text)
{
    const std::vector<Mark> marks = TopLevelMarks(text);
    auto find = [&](const QString &word, size_t from) {
        for (size_t k = from; k < marks.size(); ++k)
            if (marks[k].word == word)
                return k;
        return marks.size();
    };
    const size_t update = find(QStringLiteral("UPDATE"), 0);
    const size_t set = find(QStringLiteral("SET"), update);
    const size_t where = find(QStringLiteral("WHERE"), set);
    // A statement that is no single-row UPDATE (a block, a whole-table
    // update) is left to the statement itself.
    if (update != 0 || set >= marks.size() || where >= marks.size())
        return std::nullopt;
    ModifyShape shape;
    if (set != update + 2 && set != update + 3)  // UPDATE table [alias] SET
        return std::nullopt;
    shape.table = marks[update + 1].word;
    shape.from = text.mid(marks[update + 1].pos, marks[set].pos - marks[update + 1].pos).trimmed();
    static const QRegularExpression assignment(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$#.]*)\\s*=\\s*:([A-Za-z_][A-Za-z0-9_$#]*)\\s*$"));
    // The row is found again by the WHERE clause's plain "column = :value"
    // terms (its key) alone: other terms may call routines whose effects must
    // not run twice. A clause of alternatives is not narrowed.
    QStringList keys;
    int termFrom = marks[where].end;
    for (size_t k = where + 1; k <= marks.size(); ++k) {
        if (k < marks.size() && marks[k].word == QLatin1String("OR"))
            return std::nullopt;
        if (k < marks.size() && marks[k].word != QLatin1String("AND"))
            continue;
        QString term = text.mid(termFrom, (k < marks.size() ? marks[k].pos : int(text.size())) - termFrom).trimmed();
        while (term.endsWith(QLatin1Char(';')))
            term.chop(1);
        if (assignment.match(term).hasMatch())
            keys << term;
        if (k < marks.size())
            termFrom = marks[k].end;
    }
    if (keys.isEmpty())
        return std::nullopt;
    shape.where = keys.join(QStringLiteral(" AND "));
    static const QRegularExpression wrapped(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$#.]*)\\s*=\\s*([A-Za-z_][A-Za-z0-9_$#.]*\\s*\\(\\s*:([A-Za-z_][A-Za-z0-9_$#]*)"
                       "\\s*(?:,\\s*(?:'[^']*'|[-+]?[0-9]+(?:\\.[0-9]+)?)\\s*)*\\))\\s*$"));
    int from = marks[set].end;
    for (size_t k = set + 1; k <= where; ++k) {
        if (k < where && marks[k].word != QLatin1String(","))
            continue;
        const QString term = text.mid(from, marks[k].pos - from);
        if (const QRegularExpressionMatch m = assignment.match(term);
            m.hasMatch() && !m.captured(2).toUpper().startsWith(QLatin1String("OLD_"))) {
            shape.columns.emplace_back(m.captured(1), m.captured(2).toUpper());
            shape.written.push_back(QLatin1Char(':') + m.captured(2));
        } else if (const QRegularExpressionMatch w = wrapped.match(term);
                   w.hasMatch() && !w.captured(3).toUpper().startsWith(QLatin1String("OLD_"))) {
            shape.columns.emplace_back(w.captured(1), w.captured(3).toUpper());
            shape.written.push_back(w.captured(2));
        }
        from = marks[k].end;
    }
    if (shape.columns.empty())
        return std::nullopt;
    return shape;
}

std::shared_ptr<const std::optional<ModifyShape>> CachedShape(const QString &text)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const std::optional<ModifyShape>>> cache;
    QMutexLocker lock(&mutex);
    auto &entry = cache[text];
    if (!entry)
        entry = std::make_shared<const std::optional<ModifyShape>>(ShapeOf(text));
    return entry;
}

QString CountFailure(const QString &name)
{
    return name + QStringLiteral(": Update failed: the statement affected %1 rows instead of 1");
}

bool Blank(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    if (Blank(a) || Blank(b))
        return Blank(a) && Blank(b);
    const int ta = a.typeId(), tb = b.typeId();
    const bool textA = ta == QMetaType::QString, textB = tb == QMetaType::QString;
    if (textA && textB)
        return a.toString() == b.toString();
    if (ta == QMetaType::QByteArray || tb == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB && !textA && !textB)
        return da == db || std::fabs(da - db) <= 1e-9 * std::max(std::fabs(da), std::fabs(db));
    return a == b || a.toString() == b.toString();
}

} // namespace

struct TUpdateSQL::StoredRow {
    TQuery look;
    std::vector<int> fields;   // of the dataset, one for each column looked at
    // Of a column the statement stores otherwise than the field holds it
    // (the day of a date, a mark for an empty text), where the look reads
    // what it would store; -1 for a column stored as held.
    std::vector<int> writtenAt;
    // The same look, judged by the server: it refuses, with the clerk's
    // words, a row that holds neither what this copy read nor what it
    // writes. Empty where a column's values are no plain text, number or date.
    TQuery check;
    bool checkable = false;
};

void TUpdateSQL::Apply(TDataSet &dataSet, TUpdateKind kind)
{
    const QString text = SQL(kind).Text();
    // A cache-only dataset keeps its changes in memory.
    if (IsEmptyStatement(text))
        return;
    TDatabase *db = dataSet.DatabaseObject();
    if (!db)
        throw EDatabaseError(QStringLiteral("%1: No database to apply the updates to").arg(dataSet.Name));
    const auto translation = Translate(text, EngineOf(db));
    // :OLD_NAME is the value the field was read with.
    auto field = [&dataSet](const QString &name, bool &old) -> TField * {
        old = false;
        if (name.startsWith(QLatin1String("OLD_")))
            if (TField *f = dataSet.FindField(name.mid(4))) {
                old = true;
                return f;
            }
        return dataSet.FindField(name);
    };
    const auto value = db->Connection_().TypedBinds(
        [&dataSet, field](const QString &name) -> QVariant {
            bool old;
            TField *f = field(name, old);
            return !f ? QVariant() : old ? dataSet.FieldOldValue(f->Index()) : dataSet.FieldValue(f->Index());
        },
        [field](const QString &name) {
            bool old;
            TField *f = field(name, old);
            return f ? f->DataType() : ftUnknown;
        });
    Connection &c = db->Connection_();
    std::unique_ptr<StoredRow> stored = kind == ukModify ? LookAtStoredRow(dataSet, text, value) : nullptr;
    const QString name = Name.isEmpty() ? dataSet.Name : Name;
    // A lone statement, whose failure nothing of its own swallows: only its
    // refusal may wait for the commit.
    const bool alone = translation->error.isEmpty() && !translation->swallowErrors && translation->steps.size() == 1
                       && translation->steps[0].kind == Step::Sql;
    // In a save whose commit follows, a server judges the row itself, ahead
    // of the write in its round trip: a row found changed fails the write,
    // which never runs, and the COMMIT that may travel behind it.
    const bool judged = alone && stored && stored->checkable && db->CommitFollowsNow() && c.InTransaction()
                        && EngineOf(db) == Engine::Postgres && TQuery::OpenBeforeNext({&stored->check});
    if (judged)
        stored.reset();
    // Inside a transaction a server takes the look in the write's round
    // trip, reading the row as it was before the write; a row found changed
    // then undoes the write, under a savepoint of its own, before the
    // refusal, as if it had never run.
    const bool together = stored && c.InTransaction() && TQuery::OpenBeforeNext({&stored->look});
    if (stored && !together)
        CheckNotChangedByAnother(dataSet, *stored);
    if (together)
        c.ExecuteScript(QStringLiteral("SAVEPOINT ROW_CHECK"));
    // Unguarded by a look, in a transaction whose caller commits next,
    // the write needs nothing of its answer before the commit: a server may
    // send it with the COMMIT, and check there that it changed its one row.
    const bool held = alone && !stored && db->CommitFollowsNow() && c.InTransaction() && c.HoldNextWrite(CountFailure(name));
    Binds binds;
    binds.get = value;
    int affected = 0;
    try {
        affected = ExecuteTranslation(c, *translation, binds);
        if (held)
            c.HoldNextWrite({});
        if (together)
            CheckNotChangedByAnother(dataSet, *stored);
    } catch (...) {
        if (held)
            c.HoldNextWrite({});
        // What stopped the write is the caller's to hear: a session lost
        // meanwhile took the write with it.
        if (together && c.InTransaction())
            try {
                c.ExecuteScript(QStringLiteral("ROLLBACK TO ROW_CHECK"));
                c.ExecuteScript(QStringLiteral("RELEASE ROW_CHECK"));
            } catch (const rtl::Exception &) {
            }
        throw;
    }
    if (together)
        c.ExecuteScript(QStringLiteral("RELEASE ROW_CHECK"));
    if (affected >= 0 && affected != 1)
        throw EDatabaseError(CountFailure(name).arg(affected));
}

// The update statements write every column back from the copy the record
// was read with. Before one runs, the columns it writes must still hold what
// that copy read (or already what it writes): otherwise another session
// saved the row meanwhile, and writing would silently undo its change. Runs
// inside the save's transaction, which holds the write lock, so the row
// cannot change between the look and the write.
std::unique_ptr<TUpdateSQL::StoredRow> TUpdateSQL::LookAtStoredRow(TDataSet &dataSet, const QString &text,
                                                                   const std::function<QVariant(const QString &)> &value)
{
    const auto shape = CachedShape(text);
    if (!shape->has_value())
        return nullptr;
    const ModifyShape &s = **shape;
    std::vector<int> fields;
    QStringList columns, written;
    const QString table = QString(s.table).remove(QLatin1Char('"'));
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const auto &[column, param] = s.columns[i];
        TField *f = dataSet.FindField(param);
        // Only a column written back from a field read straight from it: an
        // expression's value (NVL of a join, a lookup) says nothing of what
        // the row stores.
        if (!f || f->FieldKind() != fkData || f->Origin().isEmpty())
            continue;
        const QString origin = f->Origin().toUpper();
        const QString name = column.section(QLatin1Char('.'), -1).toUpper();
        if (origin != table + QLatin1Char('.') + name)
            continue;
        fields.push_back(f->Index());
        columns << column;
        written << s.written[i];
    }
    if (columns.isEmpty())
        return nullptr;
    auto stored = std::make_unique<StoredRow>();
    stored->fields = std::move(fields);
    TQuery &look = stored->look;
    look.Database = dataSet.DatabaseObject();
    look.Name = dataSet.Name + QStringLiteral("_Stored");
    // A server lets another session's write go on beside this one: the row
    // is locked as it is looked at, so that a save waiting for another's
    // lock sees the row that one committed, not the one before it. (The
    // embedded file's write transaction holds the whole database already;
    // its dialect drops the clause.)
    QStringList looked = columns;
    for (qsizetype k = 0; k < columns.size(); ++k) {
        const bool wrapping = written[k].compare(QLatin1Char(':') + dataSet.Fields(stored->fields[size_t(k)]).FieldName(),
                                                 Qt::CaseInsensitive) != 0;
        stored->writtenAt.push_back(wrapping ? int(looked.size()) : -1);
        if (wrapping)
            looked << written[k];
    }
    look.SQL().SetText(QStringLiteral("SELECT %1 FROM %2 WHERE %3 FOR UPDATE")
                           .arg(looked.join(QStringLiteral(", ")), s.from, s.where));
    for (TParam &p : look.Params())
        p.SetValue(value(p.Name().toUpper()));
    // Each column holds what was read or what is written, as SameValue
    // tells them: a blank is an empty or missing value, a number equal to
    // within its last digits.
    QStringList same;
    stored->checkable = true;
    for (size_t k = 0; k < stored->fields.size(); ++k) {
        const TField &f = dataSet.Fields(stored->fields[k]);
        const QString column = columns[qsizetype(k)];
        const TFieldType type = f.DataType();
        const bool text = type == ftString, number = type == ftInteger || type == ftFloat,
                   date = type == ftDate || type == ftDateTime;
        if (!text && !number && !date) {
            stored->checkable = false;
            break;
        }
        // As CheckNotChangedByAnother judges it: the value read, the value
        // typed, or the value as the statement makes it of the typed one.
        QStringList either;
        const QString plain = QLatin1Char(':') + f.FieldName().toUpper();
        auto blankOf = [text](const QString &expression) {
            return (text ? QStringLiteral("(%1 IS NULL OR LENGTH(%1) = 0)") : QStringLiteral("%1 IS NULL")).arg(expression);
        };
        auto equal = [&](const QString &bind) {
            return number ? QStringLiteral("ABS(%1 - %2) <= 1E-9 * ABS(%1)").arg(column, bind)
                          : QStringLiteral("%1 = %2").arg(column, bind);
        };
        for (const bool old : {true, false}) {
            const QVariant v = old ? dataSet.FieldOldValue(f.Index()) : dataSet.FieldValue(f.Index());
            either << (Blank(v) ? blankOf(column) : equal(old ? QStringLiteral(":OLD_") + f.FieldName().toUpper() : plain));
        }
        if (stored->writtenAt[k] >= 0) {
            const QString made = QLatin1Char('(') + written[qsizetype(k)] + QLatin1Char(')');
            either << QStringLiteral("(%1 AND %2)").arg(blankOf(column), blankOf(made)) << equal(made);
        }
        same << QLatin1Char('(') + either.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (stored->checkable) {
        TQuery &check = stored->check;
        check.Database = dataSet.DatabaseObject();
        check.Name = dataSet.Name + QStringLiteral("_Checked");
        // Judged as this side judges it: only a row found alone.
        check.SQL().SetText(QStringLiteral("SELECT CASE WHEN COUNT(*) <> 1 OR MIN(TOLVA_SAME) = 1 THEN 0 ELSE oracompat.refuse('%2', 0) END "
                                           "TOLVA_CHANGED FROM (SELECT CASE WHEN %1 THEN 1 ELSE 0 END TOLVA_SAME FROM %3 WHERE %4 FOR UPDATE) "
                                           "TOLVA_LOOK")
                                .arg(same.join(QStringLiteral(" AND ")), QStringLiteral("tolva-refused:") + kChangedByAnother,
                                     s.from, s.where));
        for (TParam &p : check.Params())
            p.SetValue(value(p.Name().toUpper()));
    }
    return stored;
}

void TUpdateSQL::CheckNotChangedByAnother(TDataSet &dataSet, StoredRow &stored)
{
    TQuery &look = stored.look;
    const std::vector<int> &fields = stored.fields;
    look.Open();
    // No row, or several: the statement's own count of affected rows says so.
    if (look.RecordCount() != 1)
        return;
    for (size_t k = 0; k < fields.size(); ++k) {
        const QVariant held = look.Fields(int(k)).Value();
        if (SameValue(held, dataSet.FieldOldValue(fields[k])) || SameValue(held, dataSet.FieldValue(fields[k])))
            continue;
        if (const int at = stored.writtenAt[k]; at >= 0 && SameValue(held, look.Fields(at).Value()))
            continue;
        throw EDatabaseError(kChangedByAnother);
    }
}

} // namespace db

