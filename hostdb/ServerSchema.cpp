// Turns the stand-in's SQLite scripts into PostgreSQL on tokens: names,
// types and literals are rewritten where the grammar puts them, never by
// searching the text. A construct the scripts do not use yet fails with an
// error naming it, so a new script line cannot turn silently into
// something else on the server.
#include "hostdb/ServerSchema.h"

#include "hostdb/EmbeddedSql.h"
#include "hostdb/HostDb.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/SqlTokens.h"
#include "platform/rtl/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <cmath>
#include <memory>
#include <functional>

namespace hostdb {

namespace {

// A token holds its own copy of the text, so it does not depend on the script it was cut from.
// kind has to be checked along with text: the string 'ON' and the word ON hold the same text. Expr
// writes a token back according to its kind.
struct Token {
    enum Kind { Word, Quoted, String, Number, Blob, Param, Punct };
    Kind kind;
    QString text;    // Word upper case; Quoted/String without their quotes, doubled quotes undone
    QString space;   // what stood before it (comments become one blank)
};
using Tokens = std::vector<Token>;

// Throws, so a construct without a translation stops the whole script instead of being passed on.
// [[noreturn]] lets Close and ServerType end in a call to it without returning a value.
[[noreturn]] void Fail(const QString &what)
{
    throw rtl::Exception(QStringLiteral("Script SQLite sem tradução para o servidor: %1").arg(what));
}

Tokens Tokenize(const QString &s)
{
    Tokens out;
    // End of the previous token; whatever lies between it and the next token's begin becomes that
    // token's space.
    qsizetype from = 0;
    for (const db::SqlToken &k : db::TokenizeSql(s, db::SqlLanguage::Sqlite)) {
        // What stood before it: blanks as written, a comment as one blank.
        const QString space = db::SqlBetweenTokens(s, from, k.begin, QStringLiteral(" "));
        from = k.end;
        if (k.unterminated)
            Fail(QStringLiteral("texto sem fim"));
        switch (k.kind) {
        case db::SqlToken::Word: out.push_back({Token::Word, k.text, space}); break;
        case db::SqlToken::Quoted: out.push_back({Token::Quoted, k.text, space}); break;
        // Strings go through Value(), which gives the bare text; Literal puts the quotes back and
        // doubles the inner ones on output.
        case db::SqlToken::String: out.push_back({Token::String, k.Value(), space}); break;
        case db::SqlToken::Blob: out.push_back({Token::Blob, k.text, space}); break;
        case db::SqlToken::Number: out.push_back({Token::Number, k.text, space}); break;
        case db::SqlToken::Param:
            if (k.text.isEmpty())
                Fail(QStringLiteral("'%1' solto").arg(k.sign));
            out.push_back({Token::Param, k.sign + k.text, space});
            break;
        // A colon, @ or $ that did not become part of a parameter is refused. Passed on, it would
        // mean something else to PostgreSQL, where :: is a cast and $ can open a quoted body.
        case db::SqlToken::Punct:
            if (k.text.startsWith(QLatin1Char(':')) || k.text == QLatin1String("@") || k.text == QLatin1String("$"))
                Fail(QStringLiteral("'%1' solto").arg(k.text[0]));
            out.push_back({Token::Punct, k.text, space});
            break;
        }
    }
    return out;
}

bool IsPunct(const Token &t, const char *p) { return t.kind == Token::Punct && t.text == QLatin1String(p); }
bool IsWord(const Token &t, const char *w) { return t.kind == Token::Word && t.text == QLatin1String(w); }

// Statements of a script; a trigger's body keeps its own semicolons.
std::vector<Tokens> Statements(const QString &script)
{
    std::vector<Tokens> out;
    Tokens current;
    bool trigger = false;
    int blocks = 0;
    for (Token &t : Tokenize(script)) {
        if (current.empty() && IsPunct(t, ";"))
            continue;
        // The token is not yet in current, so size() is the position it will take. TRIGGER counts
        // at position 1 or 2, that is right after CREATE or with one word between, as in CREATE
        // TEMP TRIGGER.
        if (current.size() <= 2 && IsWord(t, "TRIGGER") && IsWord(current.front(), "CREATE"))
            trigger = true;
        // CASE is counted with BEGIN because both close with END. Without it, the END of a CASE
        // inside the body would bring the count to 0 and the next semicolon would cut the trigger
        // in two.
        if (trigger && (IsWord(t, "BEGIN") || IsWord(t, "CASE")))
            ++blocks;
        if (trigger && IsWord(t, "END"))
            --blocks;
        // In "BEGIN a; b; END;" blocks is 1 at the first two semicolons, which stay in the
        // statement, and 0 at the last, which ends it. The ending semicolon itself is not stored.
        if (IsPunct(t, ";") && (!trigger || blocks == 0)) {
            out.push_back(std::move(current));
            current.clear();
            trigger = false;
            continue;
        }
        current.push_back(std::move(t));
    }
    // The last statement of a script may lack its semicolon.
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// The token after the parenthesis that closes the one at `open`.
size_t Close(const Tokens &t, size_t open, size_t end)
{
    // The result is the index of the closing parenthesis itself, and callers add one to go past
    // it. In "( a ( b ) )" with open at 0 the depth is back at 0 at index 5, not at 4. The token
    // at open must be a parenthesis, or the count does not start at 1.
    int depth = 0;
    for (size_t i = open; i < end; ++i) {
        if (IsPunct(t[i], "("))
            ++depth;
        else if (IsPunct(t[i], ")") && --depth == 0)
            return i;
    }
    Fail(QStringLiteral("parêntese sem fechamento"));
}

// Ranges [b, e) split at top-level commas.
std::vector<std::pair<size_t, size_t>> SplitCommas(const Tokens &t, size_t b, size_t e)
{
    // The depth keeps the comma of NUMBER(10, 2) from splitting a column. An empty range gives no
    // entry and a trailing comma adds none, but two commas in a row give an entry with b == e,
    // which Columns refuses.
    std::vector<std::pair<size_t, size_t>> out;
    int depth = 0;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (IsPunct(t[i], "("))
            ++depth;
        else if (IsPunct(t[i], ")"))
            --depth;
        else if (depth == 0 && IsPunct(t[i], ",")) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < e)
        out.emplace_back(start, e);
    return out;
}

// Doubles the quotes inside: D'AGUA becomes 'D''AGUA'. Backslashes are left alone, being plain
// characters in a standard SQL literal. The checks further down also use it to set their messages
// into a query.
QString Literal(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// A day number (days since 1899-12-30, fraction the time) as a timestamp.
QString DayLiteral(double days)
{
    // Rounds to whole seconds, since a time of day is seldom exact as a binary fraction and the
    // server's date columns hold no smaller unit. The sum is done in UTC, so no daylight saving
    // change shifts the hour. For 2.5 it adds 216000 seconds and gives 1900-01-01 12:00:00.
    const qint64 seconds = qint64(std::llround(days * 86400.0));
    const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
    return QStringLiteral("TIMESTAMP '%1'").arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Functions that exist only in SQLite, with their server form when the
// server has the same function under another name.
const QHash<QString, QString> &SqliteOnlyFunctions()
{
    // An empty server name means that there is no direct equivalent: Expr fails on such a call. To
    // support one of these functions it is not enough to give it a name here unless the server's
    // function takes the same arguments.
    static const QHash<QString, QString> f = {
        {QStringLiteral("IFNULL"), QStringLiteral("coalesce")},
        {QStringLiteral("TOTAL"), QString()},       {QStringLiteral("GROUP_CONCAT"), QString()},
        {QStringLiteral("TYPEOF"), QString()},      {QStringLiteral("INSTR"), QString()},
        {QStringLiteral("PRINTF"), QString()},      {QStringLiteral("STRFTIME"), QString()},
        {QStringLiteral("JULIANDAY"), QString()},   {QStringLiteral("DATETIME"), QString()},
        {QStringLiteral("IIF"), QString()},         {QStringLiteral("RANDOMBLOB"), QString()},
        {QStringLiteral("ZEROBLOB"), QString()},    {QStringLiteral("HEX"), QString()},
        {QStringLiteral("CHAR"), QString()},        {QStringLiteral("UNICODE"), QString()},
        {QStringLiteral("LIKELIHOOD"), QString()},  {QStringLiteral("GLOB"), QString()},
        {QStringLiteral("RAISE"), QString()},
    };
    return f;
}

} // namespace

QString ServerName(const QString &sqliteName)
{
    // PostgreSQL would read a name of three parts as database, schema and object, so the last two
    // are joined: TOLVA.PKG_SESSAO.USUARIO becomes tolva.pkg_sessao__usuario. Lower case matches
    // what the server makes of unquoted names. Columns and other names of one part pass through
    // here as well.
    const QStringList parts = sqliteName.toLower().split(QLatin1Char('.'));
    if (parts.size() == 3)
        return parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral("__") + parts[2];
    if (parts.size() == 2 && parts[0] == QLatin1String("sys"))
        Fail(QStringLiteral("objeto %1").arg(sqliteName));
    // dual is created in the schema public by PostgresScript::Ddl, and naming that schema makes it
    // independent of the search path.
    if (parts.size() == 1 && parts[0] == QLatin1String("dual"))
        return QStringLiteral("public.dual");
    return parts.join(QLatin1Char('.'));
}

QString ServerType(const QString &sqliteType)
{
    // Removing the blanks makes "number (10, 2)" and "NUMBER(10,2)" the same text, so the tests
    // below need one spelling only.
    const QString t = sqliteType.toUpper().simplified().remove(QLatin1Char(' '));
    if (t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t == QLatin1String("INTEGER"))
        return QStringLiteral("numeric");
    // An Oracle DATE carries a time down to the second, so the server's date type, which has no
    // time, would lose part of the value.
    if (t == QLatin1String("DATE"))
        return QStringLiteral("timestamp(0) without time zone");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    if (t == QLatin1String("CLOB") || t == QLatin1String("TEXT"))
        return QStringLiteral("text");
    // Only the part from the parenthesis on is kept: VARCHAR2(40) becomes varchar(40). CHAR(3)
    // becomes varchar(3) too, so the server does not pad the value with blanks. Without a length
    // these types match nothing here and fail.
    for (const char *text : {"VARCHAR2(", "VARCHAR(", "CHAR("})
        if (t.startsWith(QLatin1String(text)) && t.endsWith(QLatin1Char(')')))
            return QStringLiteral("varchar") + t.mid(t.indexOf(QLatin1Char('(')));
    if (t.startsWith(QLatin1String("NUMBER(")) || t.startsWith(QLatin1String("NUMERIC(")))
        return QStringLiteral("numeric") + t.mid(t.indexOf(QLatin1Char('(')));
    Fail(QStringLiteral("tipo %1").arg(sqliteType));
}

namespace {

// What Oracle's DATE and NUMBER refuse and the server's types hold: years
// beyond 9999, NaN and the infinities. A comparison a row costs per column
// written; the refusal, with Oracle's reason, only for a value outside.
QString ServerValueCheck(const QString &column, const QString &sqliteType)
{
    // Normalised as in ServerType, so both read a type the same way. PostgreSQL sorts NaN above
    // all numbers, infinity included, so the upper bound catches it as well. An INTEGER column
    // gets no check, and the empty result tells Columns to add none.
    const QString t = sqliteType.toUpper().simplified().remove(QLatin1Char(' '));
    if (t == QLatin1String("DATE"))
        return QStringLiteral("CHECK (%1 >= '0001-01-01' AND %1 < '10000-01-01' OR oracompat.refuse_date(%1))").arg(column);
    if (t == QLatin1String("NUMBER") || t == QLatin1String("NUMERIC") || t.startsWith(QLatin1String("NUMBER("))
        || t.startsWith(QLatin1String("NUMERIC(")))
        return QStringLiteral("CHECK (%1 > '-Infinity' AND %1 < 'Infinity' OR oracompat.refuse_number(%1))").arg(column);
    return QString();
}

} // namespace

// Reads SQLite statements and appends the PostgreSQL text to the PostgresScript it was given, or
// returns it in the case of Data. The column types noted by Table and SessionTable are what Insert
// later uses to write literals, so the tables have to be translated before the data that fills
// them.
class ScriptTranslator {
public:
    explicit ScriptTranslator(PostgresScript &out) : m_out(out) {}

    // Expression and query text: names, SQLite-only functions and literals.
    QString Expr(const Tokens &t, size_t b, size_t e) const
    {
        // Writes the tokens from b up to but not including e. Runs of blanks and line ends become
        // one blank, and the first token gets none, so callers set the blank before the text
        // themselves. Constructs of several tokens move i to their last token, and the loop then
        // steps past it.
        QString s;
        for (size_t i = b; i < e; ++i) {
            const Token &k = t[i];
            const QString space = i == b ? QString() : (k.space.isEmpty() ? QString() : QStringLiteral(" "));
            // The parenthesis tells a function from a column of the same name: a column called HEX
            // passes, the call HEX(...) is refused.
            const bool call = i + 1 < e && IsPunct(t[i + 1], "(");
            switch (k.kind) {
            case Token::Quoted:
                s += space + ServerName(k.text);
                break;
            case Token::String:
                s += space + Literal(k.text);
                break;
            case Token::Blob:
                // The backslash and x introduce the hexadecimal form of a bytea literal.
                s += space + QStringLiteral("'\\x%1'::bytea").arg(k.text);
                break;
            case Token::Number:
                s += space + k.text;
                break;
            case Token::Param:
                // The marker is set only while Data runs. In a schema or session script it is
                // empty, and a named parameter ends in the failure below.
                if (!m_dayMarker.isEmpty() && k.text == m_dayMarker) {
                    // The day and the days added to it or taken from it (a
                    // number, a column or a parenthesis), as a date-time.
                    const QString day = DayLiteral(double(QDate(1899, 12, 30).daysTo(m_today)));
                    // Takes the sign and the one term after it. A marker followed by "- 3" becomes
                    // the day's TIMESTAMP literal, then "- (3) * interval '1 day'", all in
                    // parentheses; the multiplication binds first, so three days are taken off.
                    // The interval is needed because the server does not add a bare number to a
                    // timestamp.
                    if (i + 2 < e && (IsPunct(t[i + 1], "+") || IsPunct(t[i + 1], "-"))) {
                        size_t term = i + 2;
                        if (IsPunct(t[term], "("))
                            term = Close(t, term, e);
                        else if (t[term].kind != Token::Number && t[term].kind != Token::Word && t[term].kind != Token::Quoted)
                            Fail(QStringLiteral("%1 %2 %3").arg(k.text, t[i + 1].text, t[term].text));
                        // A column may be qualified, as in p.dias: each dot and word after the
                        // first name belongs to the same term.
                        while (term + 2 < e && IsPunct(t[term + 1], ".") && t[term + 2].kind == Token::Word)
                            term += 2;
                        s += space + QStringLiteral("(%1 %2 (%3) * interval '1 day')").arg(day, t[i + 1].text, Expr(t, i + 2, term + 1));
                        // The term has already been written by the inner call, so the loop must go
                        // on after it.
                        i = term;
                    } else {
                        s += space + day;
                    }
                } else if (k.text.startsWith(QLatin1Char('?')))
                    s += space + QLatin1Char('$') + k.text.mid(1);
                else
                    Fail(QStringLiteral("parâmetro %1").arg(k.text));
                break;
            case Token::Punct:
                if (k.text == QLatin1String("=="))
                    s += space + QLatin1Char('=');
                else
                    s += space + k.text;
                break;
            case Token::Word:
                if (k.text == QLatin1String("ROWID") || k.text == QLatin1String("_ROWID_") || k.text == QLatin1String("OID"))
                    Fail(k.text);
                // Looked up only for calls, so the list does not touch a plain column or alias of
                // the same name.
                if (call && SqliteOnlyFunctions().contains(k.text)) {
                    const QString server = SqliteOnlyFunctions().value(k.text);
                    if (server.isEmpty())
                        Fail(QStringLiteral("função %1").arg(k.text));
                    s += space + server;
                } else if (call && k.text == QLatin1String("CAST")) {
                    // The AS that belongs to this CAST is the one at depth 0 between its
                    // parentheses. In CAST(CAST(a AS TEXT) AS NUMBER) the inner AS lies at depth 1
                    // and is passed over; the inner CAST is translated when Expr is called on the
                    // value.
                    const size_t close = Close(t, i + 1, e);
                    size_t as = close;
                    int depth = 0;
                    for (size_t j = i + 2; j < close; ++j) {
                        depth += IsPunct(t[j], "(") ? 1 : IsPunct(t[j], ")") ? -1 : 0;
                        if (depth == 0 && IsWord(t[j], "AS"))
                            as = j;
                    }
                    if (as == close)
                        Fail(QStringLiteral("CAST sem AS"));
                    QString type;
                    for (size_t j = as + 1; j < close; ++j)
                        type += t[j].text;
                    const QString value = Expr(t, i + 2, as);
                    // In SQLite, casting a text to BLOB gives its bytes, which on the server is
                    // convert_to with the encoding named; ServerType's bytea would have the text
                    // parsed as a bytea literal instead.
                    if (type == QLatin1String("BLOB"))
                        s += space + QStringLiteral("convert_to(%1, 'UTF8')").arg(value);
                    else
                        s += space + QStringLiteral("CAST(%1 AS %2)").arg(value, ServerType(type));
                    // Jumps to the closing parenthesis, whose text is already part of what was
                    // written.
                    i = close;
                } else if (k.text == QLatin1String("IS") && i + 1 < e && !IsWord(t[i + 1], "NULL")
                           && !IsWord(t[i + 1], "NOT") && !IsWord(t[i + 1], "TRUE") && !IsWord(t[i + 1], "FALSE")) {
                    // SQLite's IS compares two values of whatever kind and treats null as equal to
                    // null. PostgreSQL takes IS only before NULL, TRUE and the like, so "a IS b"
                    // needs this form; a plain = would give null when a side is null.
                    s += space + QStringLiteral("IS NOT DISTINCT FROM");
                } else if (k.text == QLatin1String("IS") && i + 2 < e && IsWord(t[i + 1], "NOT") && !IsWord(t[i + 2], "NULL")) {
                    s += space + QStringLiteral("IS DISTINCT FROM");
                    // Passes over the NOT, which is already part of IS DISTINCT FROM.
                    ++i;
                } else if (k.text == QLatin1String("DUAL") && !call) {
                    s += space + QStringLiteral("public.dual");
                } else {
                    s += space + k.text;
                }
                break;
            }
        }
        return s;
    }

    void Schema(const QString &script)
    {
        // Results are sorted into the separate lists of m_out, so the order in which kinds of
        // statement are mixed in a script does not matter; Ddl and ViewDdl set the final order. An
        // INSERT is accepted only for SYS.SEQUENCES, with the table name as fifth token, as in
        // INSERT OR IGNORE INTO; other rows belong in a data script.
        for (const Tokens &t : Statements(script)) {
            if (t.size() >= 3 && IsWord(t[0], "CREATE") && IsWord(t[1], "TABLE"))
                Table(t, 2);
            else if (t.size() >= 3 && IsWord(t[0], "CREATE") && (IsWord(t[1], "INDEX") || IsWord(t[2], "INDEX")))
                Index(t);
            else if (t.size() >= 3 && IsWord(t[0], "CREATE") && IsWord(t[1], "VIEW"))
                View(t);
            else if (t.size() >= 3 && IsWord(t[0], "CREATE") && IsWord(t[1], "TRIGGER"))
                Trigger(t);
            else if (t.size() >= 6 && IsWord(t[0], "INSERT") && t[4].kind == Token::Quoted
                     && t[4].text.compare(QLatin1String("SYS.SEQUENCES"), Qt::CaseInsensitive) == 0)
                Sequences(t);
            else
                Fail(Head(t));
        }
    }

    void Session(const QString &script)
    {
        // Only temporary tables are accepted here, and SessionTable relies on this test: it takes
        // the name from the fourth token on.
        for (const Tokens &t : Statements(script)) {
            if (t.size() < 4 || !IsWord(t[0], "CREATE") || !(IsWord(t[1], "TEMP") || IsWord(t[1], "TEMPORARY")) || !IsWord(t[2], "TABLE"))
                Fail(Head(t));
            SessionTable(t);
        }
    }

    QString Data(const QString &script, const QDate &today, const QString &marker)
    {
        // Both are set before the first statement, because Expr reads them when it meets the
        // marker.
        m_today = today;
        m_dayMarker = marker;
        QString out;
        for (const Tokens &t : Statements(script)) {
            // Only INSERT gets literals typed by their column. In the other statements a number
            // meant for a date column stays a number, so they need the marker or an expression of
            // the server.
            if (IsWord(t[0], "INSERT"))
                out += Insert(t) + QStringLiteral(";\n");
            else if (IsWord(t[0], "WITH") || IsWord(t[0], "UPDATE") || IsWord(t[0], "DELETE"))
                out += Expr(t, 0, t.size()) + QStringLiteral(";\n");
            else
                Fail(Head(t));
        }
        return out;
    }

private:
    static QString Head(const Tokens &t)
    {
        QStringList words;
        for (size_t i = 0; i < t.size() && i < 4; ++i)
            words << t[i].text;
        return QStringLiteral("instrução %1").arg(words.join(QLatin1Char(' ')));
    }

    // Index of the name after CREATE ... [IF NOT EXISTS].
    static size_t AfterIfNotExists(const Tokens &t, size_t i)
    {
        // The words are skipped and not written again, so the server statements fail when the
        // object exists instead of leaving an old one in place unnoticed.
        if (i + 2 < t.size() && IsWord(t[i], "IF") && IsWord(t[i + 1], "NOT") && IsWord(t[i + 2], "EXISTS"))
            return i + 3;
        return i;
    }

    static QString NameOf(const Token &k)
    {
        // Upper case gives a quoted and a bare spelling of a name the same key in m_columns. A
        // string or number in the place of a name is refused.
        if (k.kind != Token::Quoted && k.kind != Token::Word)
            Fail(QStringLiteral("nome %1").arg(k.text));
        return k.text.toUpper();
    }

    // The parts of a parenthesised column list, kept apart because they end in different
    // statements: foreign keys wait until the tables they point to exist, while the rest goes into
    // the table itself.
    struct ColumnDefs {
        QStringList columns;       // server text of each column
        QStringList constraints;   // kept in CREATE TABLE
        QStringList references;    // ADD FOREIGN KEY clauses
        QStringList valueChecks;   // a table's own, of what its DATE and NUMBER columns refuse
        std::vector<ScriptColumn> declared;
    };

    QString Reference(const Tokens &t, size_t b, size_t e) const
    {
        // REFERENCES "T" (cols) [ON DELETE|UPDATE action] [DEFERRABLE INITIALLY DEFERRED]
        if (b + 1 >= e || !IsWord(t[b], "REFERENCES"))
            Fail(QStringLiteral("referência"));
        QString s = QStringLiteral("REFERENCES ") + ServerName(NameOf(t[b + 1]));
        size_t i = b + 2;
        if (i < e && IsPunct(t[i], "(")) {
            const size_t close = Close(t, i, e);
            s += QStringLiteral(" (") + Expr(t, i + 1, close) + QLatin1Char(')');
            i = close + 1;
        }
        // The words after the column list are copied as they stand, so only words whose meaning is
        // the same on the server are let through. Their order is left for the server to judge.
        static const QSet<QString> allowed = {QStringLiteral("ON"), QStringLiteral("DELETE"), QStringLiteral("UPDATE"),
                                              QStringLiteral("CASCADE"), QStringLiteral("SET"), QStringLiteral("NULL"),
                                              QStringLiteral("RESTRICT"), QStringLiteral("NO"), QStringLiteral("ACTION"),
                                              QStringLiteral("DEFAULT"), QStringLiteral("DEFERRABLE"), QStringLiteral("NOT"),
                                              QStringLiteral("INITIALLY"), QStringLiteral("DEFERRED"), QStringLiteral("IMMEDIATE")};
        for (; i < e; ++i) {
            if (t[i].kind != Token::Word || !allowed.contains(t[i].text))
                Fail(QStringLiteral("referência com %1").arg(t[i].text));
            s += QLatin1Char(' ') + t[i].text;
        }
        return s;
    }

    ColumnDefs Columns(const Tokens &t, size_t open, size_t close) const
    {
        ColumnDefs d;
        // open and close are the positions of the list's own parentheses. An item that begins with
        // a constraint word belongs to the table; otherwise its first token is the name of a
        // column.
        for (const auto &[b, e] : SplitCommas(t, open + 1, close)) {
            if (b == e)
                Fail(QStringLiteral("coluna vazia"));
            if (IsWord(t[b], "PRIMARY") || IsWord(t[b], "UNIQUE") || IsWord(t[b], "CHECK")) {
                d.constraints << Expr(t, b, e);
                continue;
            }
            if (IsWord(t[b], "FOREIGN")) {
                if (b + 2 >= e || !IsWord(t[b + 1], "KEY") || !IsPunct(t[b + 2], "("))
                    Fail(QStringLiteral("FOREIGN sem KEY"));
                const size_t cols = Close(t, b + 2, e);
                d.references << QStringLiteral("FOREIGN KEY (") + Expr(t, b + 3, cols) + QStringLiteral(") ")
                                    + Reference(t, cols + 1, e);
                continue;
            }
            // A named constraint is refused rather than losing its name in silence.
            if (IsWord(t[b], "CONSTRAINT"))
                Fail(QStringLiteral("restrição com nome"));
            // name type [(n)] constraints...
            const QString name = NameOf(t[b]);
            // The type is made of the words up to the first constraint word, followed by a
            // parenthesis if there is one: "VARCHAR2 ( 40 ) NOT NULL" gives VARCHAR2(40) and
            // leaves i at NOT.
            size_t i = b + 1;
            QString type;
            while (i < e && t[i].kind == Token::Word && !IsWord(t[i], "NOT") && !IsWord(t[i], "NULL") && !IsWord(t[i], "DEFAULT")
                   && !IsWord(t[i], "PRIMARY") && !IsWord(t[i], "UNIQUE") && !IsWord(t[i], "REFERENCES") && !IsWord(t[i], "CHECK")
                   && !IsWord(t[i], "COLLATE") && !IsWord(t[i], "CONSTRAINT"))
                type += (type.isEmpty() ? QString() : QStringLiteral(" ")) + t[i++].text;
            if (i < e && IsPunct(t[i], "(")) {
                const size_t c = Close(t, i, e);
                for (size_t j = i; j <= c; ++j)
                    type += t[j].text;
                i = c + 1;
            }
            if (type.isEmpty())
                Fail(QStringLiteral("coluna %1 sem tipo").arg(name));
            QString column = name.toLower() + QLatin1Char(' ') + ServerType(type);
            if (const QString check = ServerValueCheck(name.toLower(), type); !check.isEmpty())
                d.valueChecks << check;
            while (i < e) {
                if (IsWord(t[i], "NOT") && i + 1 < e && IsWord(t[i + 1], "NULL")) {
                    column += QStringLiteral(" NOT NULL");
                    i += 2;
                } else if (IsWord(t[i], "NULL")) {
                    // An explicit NULL says only what holds by default, so it is dropped.
                    ++i;
                } else if (IsWord(t[i], "DEFAULT") && i + 1 < e) {
                    // The default is one token, a signed value or a whole parenthesis; a longer
                    // expression has to be in parentheses, or its second token fails as an unknown
                    // constraint.
                    size_t v = i + 1;
                    size_t end = v + 1;
                    if (IsPunct(t[v], "("))
                        end = Close(t, v, e) + 1;
                    else if ((IsPunct(t[v], "-") || IsPunct(t[v], "+")) && v + 1 < e)
                        end = v + 2;
                    // On a DATE column an unsigned number is a day number: DEFAULT 2 becomes
                    // TIMESTAMP '1900-01-01 00:00:00'. The server would not take the number for a
                    // timestamp.
                    column += QStringLiteral(" DEFAULT ") + (type == QLatin1String("DATE") && t[v].kind == Token::Number
                                                                 ? DayLiteral(t[v].text.toDouble())
                                                                 : Expr(t, v, end));
                    i = end;
                } else if (IsWord(t[i], "PRIMARY") && i + 1 < e && IsWord(t[i + 1], "KEY")) {
                    column += QStringLiteral(" PRIMARY KEY");
                    i += 2;
                } else if (IsWord(t[i], "UNIQUE")) {
                    column += QStringLiteral(" UNIQUE");
                    ++i;
                } else if (IsWord(t[i], "CHECK") && i + 1 < e && IsPunct(t[i + 1], "(")) {
                    const size_t c = Close(t, i + 1, e);
                    column += QStringLiteral(" CHECK ") + Expr(t, i + 1, c + 1);
                    i = c + 1;
                } else if (IsWord(t[i], "REFERENCES")) {
                    // The reference takes all the remaining tokens of the column, so other
                    // constraints have to stand before it.
                    d.references << QStringLiteral("FOREIGN KEY (%1) ").arg(name.toLower()) + Reference(t, i, e);
                    i = e;
                } else {
                    Fail(QStringLiteral("coluna %1 com %2").arg(name, t[i].text));
                }
            }
            d.columns << column;
            // Keeps the SQLite type, not the server's, because Insert chooses the form of a
            // literal by names such as DATE and VARCHAR2.
            d.declared.push_back({name, type.toUpper()});
        }
        return d;
    }

    void NoteSchema(const QString &sqliteName)
    {
        // Schemas are listed once each, in the order in which they first appear; Ddl creates them
        // from this list. A name without a dot adds none.
        const QString schema = sqliteName.section(QLatin1Char('.'), 0, 0).toLower();
        if (!sqliteName.contains(QLatin1Char('.')))
            return;
        if (!m_out.m_schemas.contains(schema))
            m_out.m_schemas << schema;
    }

    void Table(const Tokens &t, size_t at)
    {
        size_t i = AfterIfNotExists(t, at);
        const QString name = NameOf(t[i]);
        // m_columns outlives this translator, so a table repeated in a later script is caught too.
        if (m_out.m_columns.contains(name))
            Fail(QStringLiteral("tabela %1 declarada duas vezes").arg(name));
        if (i + 1 >= t.size() || !IsPunct(t[i + 1], "("))
            Fail(QStringLiteral("tabela %1 sem colunas").arg(name));
        const size_t close = Close(t, i + 1, t.size());
        // Nothing may follow the column list: an ending such as WITHOUT ROWID has no counterpart
        // on the server and fails here.
        if (close + 1 != t.size())
            Fail(QStringLiteral("tabela %1 com %2").arg(name, t[close + 1].text));
        NoteSchema(name);
        const ColumnDefs d = Columns(t, i + 1, close);
        const QString server = ServerName(name);
        m_out.m_tables << QStringLiteral("CREATE TABLE %1 (\n  %2\n);\n").arg(server, (d.columns + d.constraints + d.valueChecks).join(QStringLiteral(",\n  ")));
        // Written as separate ALTER TABLE statements, so tables can refer to each other in a
        // circle or to one declared later.
        for (const QString &r : d.references)
            m_out.m_references << QStringLiteral("ALTER TABLE %1 ADD %2;\n").arg(server, r);
        m_out.m_columns.insert(name, d.declared);
        m_out.m_tableOrder << name;
    }

    void Index(const Tokens &t)
    {
        size_t i = 1;
        const bool unique = IsWord(t[i], "UNIQUE");
        if (unique)
            ++i;
        // i stands on INDEX here, whether or not UNIQUE came before it, so the name is looked for
        // one token further on.
        i = AfterIfNotExists(t, i + 1);
        const QString name = NameOf(t[i]);
        if (i + 3 >= t.size() || !IsWord(t[i + 1], "ON") || !IsPunct(t[i + 3], "("))
            Fail(QStringLiteral("índice %1").arg(name));
        const QString table = NameOf(t[i + 2]);
        const size_t close = Close(t, i + 3, t.size());
        QString where;
        // The only thing accepted after the columns is the condition of a partial index, which the
        // server writes the same way.
        if (close + 1 < t.size()) {
            if (!IsWord(t[close + 1], "WHERE"))
                Fail(QStringLiteral("índice %1 com %2").arg(name, t[close + 1].text));
            where = QStringLiteral(" WHERE ") + Expr(t, close + 2, t.size());
        }
        // An index lives in its table's schema on the server.
        m_out.m_indexes << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5;\n")
                               .arg(unique ? QStringLiteral("UNIQUE ") : QString(), name.section(QLatin1Char('.'), -1).toLower(),
                                    ServerName(table), Expr(t, i + 4, close), where);
    }

    void View(const Tokens &t)
    {
        // AS has to follow the name directly, so a view with its own list of column names is
        // refused. Views are kept in script order: one that reads another must come after it.
        size_t i = AfterIfNotExists(t, 2);
        const QString name = NameOf(t[i]);
        if (i + 2 >= t.size() || !IsWord(t[i + 1], "AS"))
            Fail(QStringLiteral("visão %1").arg(name));
        NoteSchema(name);
        m_out.m_viewDdl << QStringLiteral("CREATE VIEW %1 AS\n  %2;\n").arg(ServerName(name), Expr(t, i + 2, t.size()));
        m_out.m_views << name;
    }

    // CREATE TRIGGER name BEFORE|AFTER INSERT|UPDATE [OF cols]|DELETE ON table
    // [FOR EACH ROW] [WHEN condition] BEGIN statements END
    void Trigger(const Tokens &t)
    {
        // PostgreSQL triggers have no body of their own, so each one becomes a function and a
        // trigger that calls it. i walks over the header token by token, and every part read has
        // to leave it on the next one.
        size_t i = AfterIfNotExists(t, 2);
        const QString name = NameOf(t[i++]);
        // SQLite takes BEFORE when no timing is written, while the server wants it spelled out.
        QString timing = QStringLiteral("BEFORE");
        if (IsWord(t[i], "BEFORE") || IsWord(t[i], "AFTER"))
            timing = t[i++].text;
        else if (IsWord(t[i], "INSTEAD"))
            Fail(QStringLiteral("gatilho INSTEAD OF %1").arg(name));
        const QString event = t[i++].text;
        QString of;
        if (event == QLatin1String("UPDATE") && IsWord(t[i], "OF")) {
            size_t j = i + 1;
            while (j < t.size() && !IsWord(t[j], "ON"))
                ++j;
            of = QStringLiteral(" OF ") + Expr(t, i + 1, j);
            i = j;
        }
        if (!IsWord(t[i], "ON"))
            Fail(QStringLiteral("gatilho %1").arg(name));
        const QString table = ServerName(NameOf(t[i + 1]));
        i += 2;
        // Skips FOR EACH ROW, three tokens. The output writes it in any case, because the server's
        // own default is one call per statement, in which NEW and OLD hold no row.
        if (IsWord(t[i], "FOR"))
            i += 3;
        QString when;
        size_t begin = i;
        while (begin < t.size() && !IsWord(t[begin], "BEGIN"))
            ++begin;
        // The condition becomes an IF around the body inside the function. There it may hold a
        // subquery, which the WHEN clause of a PostgreSQL trigger does not allow.
        if (IsWord(t[i], "WHEN"))
            when = Expr(t, i + 1, begin);
        if (begin >= t.size() || !IsWord(t.back(), "END"))
            Fail(QStringLiteral("gatilho %1 sem corpo").arg(name));
        QStringList body;
        size_t s = begin + 1;
        // Splits the body at its semicolons and stops before the closing END, the last token. The
        // code after the loop picks up a last statement without a semicolon.
        for (size_t j = s; j < t.size() - 1; ++j) {
            if (!IsPunct(t[j], ";"))
                continue;
            body << Statement(t, s, j);
            s = j + 1;
        }
        if (s < t.size() - 1)
            body << Statement(t, s, t.size() - 1);
        // A BEFORE trigger that returns null cancels the operation on that row. On a DELETE NEW is
        // null, so OLD must be returned to let it go on. After the event the result is ignored,
        // and NULL will do.
        const QString ret = timing == QLatin1String("AFTER") ? QStringLiteral("NULL")
                            : event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
        QString code = body.join(QStringLiteral("\n  "));
        if (!when.isEmpty())
            code = QStringLiteral("IF %1 THEN\n  %2\n  END IF;").arg(when, code);
        const QString function = ServerName(name);
        // The values go in through one arg() call, which does not search the inserted text, so a
        // percent sign and digit in the trigger's code are not taken for a placeholder. The
        // function carries the schema in its name; the trigger does not, as it belongs to its
        // table.
        m_out.m_triggers << QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $gatilho$\nBEGIN\n  %2\n  RETURN %3;\nEND\n$gatilho$;\n"
                                           "CREATE TRIGGER %4 %5 %6%7 ON %8 FOR EACH ROW EXECUTE FUNCTION %1();\n")
                                .arg(function, code, ret, name.section(QLatin1Char('.'), -1).toLower(), timing, event, of, table);
    }

    // One statement of a trigger body; SELECT RAISE(ABORT, 'text') raises.
    QString Statement(const Tokens &t, size_t b, size_t e) const
    {
        if (e - b == 7 && IsWord(t[b], "SELECT") && IsWord(t[b + 1], "RAISE") && IsPunct(t[b + 2], "(")
            && (IsWord(t[b + 3], "ABORT") || IsWord(t[b + 3], "FAIL") || IsWord(t[b + 3], "ROLLBACK")) && t[b + 5].kind == Token::String)
            return QStringLiteral("RAISE EXCEPTION USING MESSAGE = %1;").arg(Literal(t[b + 5].text));
        // plpgsql refuses a SELECT whose result goes nowhere; PERFORM runs it and drops the
        // result. A RAISE in another form than the one above also comes this way, and Expr then
        // fails on it.
        if (IsWord(t[b], "SELECT"))
            return QStringLiteral("PERFORM ") + Expr(t, b + 1, e) + QLatin1Char(';');
        return Expr(t, b, e) + QLatin1Char(';');
    }

    void Sequences(const Tokens &t)
    {
        // The table name is the fifth token, so the search for VALUES starts after it, at index 5.
        size_t i = 5;
        while (i < t.size() && !IsWord(t[i], "VALUES"))
            ++i;
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (!IsPunct(t[j], "("))
                continue;
            const size_t close = Close(t, j, t.size());
            // A row must be exactly a name, a comma and a number between parentheses, which puts
            // the closing one four tokens after the opening one.
            if (close != j + 4 || t[j + 1].kind != Token::String || t[j + 3].kind != Token::Number)
                Fail(QStringLiteral("sequência"));
            const QString name = t[j + 1].text.toUpper();
            NoteSchema(name);
            // The server starts one above the number in the script: a row with 100 gives START
            // WITH 101.
            m_out.m_sequenceDdl << QStringLiteral("CREATE SEQUENCE %1 START WITH %2;\n").arg(ServerName(name)).arg(t[j + 3].text.toLongLong() + 1);
            m_out.m_sequences << name;
            j = close;
        }
    }

    // A table of one session: its rows live in a temporary table of the
    // session, made on first use; the schema's object of that name is a view
    // of them whose writes go to the same temporary table.
    void SessionTable(const Tokens &t)
    {
        size_t i = AfterIfNotExists(t, 3);
        const QString name = NameOf(t[i]);
        const size_t close = Close(t, i + 1, t.size());
        const ColumnDefs d = Columns(t, i + 1, close);
        // Only the column texts are passed on to the temporary table, so table constraints and
        // references would be lost. The same texts also form a CREATE TYPE, which takes names and
        // types but no NOT NULL or DEFAULT.
        if (!d.references.isEmpty() || !d.constraints.isEmpty())
            Fail(QStringLiteral("tabela de sessão %1 com restrições").arg(name));
        NoteSchema(name);
        const QString server = ServerName(name);
        // A temporary table lives in the session's own schema, so the module's schema moves into
        // the name: tolva.lista gives tolva__lista. This keeps tables of the same name in two
        // schemas apart.
        const QString temp = server.section(QLatin1Char('.'), 0, 0) + QStringLiteral("__") + server.section(QLatin1Char('.'), 1);
        QStringList cols, olds, news, sets;
        for (const ScriptColumn &c : d.declared) {
            const QString n = c.name.toLower();
            cols << n;
            olds << QStringLiteral("OLD.") + n;
            news << QStringLiteral("NEW.") + n;
        }
        const QString list = cols.join(QStringLiteral(", "));
        // Both functions below begin with this call, so the temporary table is there whichever
        // comes first in a session, a read or a write. The name and the column definitions travel
        // as text literals.
        const QString prepare = QStringLiteral("PERFORM tolva.sessao__prepara(%1, %2);").arg(Literal(temp), Literal(d.columns.join(QStringLiteral(", "))));
        // The view has no key to find a row by, so the trigger looks for one equal in all columns.
        // IS NOT DISTINCT FROM lets nulls match, and LIMIT 1 with ctid changes a single row when
        // several are alike, which matches one call of the trigger per row.
        const QString one = QStringLiteral("ctid = (SELECT ctid FROM pg_temp.%1 WHERE ROW(%2) IS NOT DISTINCT FROM ROW(%3) LIMIT 1)")
                                .arg(temp, list, olds.join(QStringLiteral(", ")));
        // The order matters to the server: the row type, the function that returns it, the view
        // over that function, then the write function and its trigger. The bodies may name a
        // temporary table that does not exist yet, since plpgsql resolves tables when the code
        // runs.
        m_out.m_session << QStringLiteral(
            "CREATE TYPE %1__linha AS (%2);\n"
            "CREATE FUNCTION %1__linhas() RETURNS SETOF %1__linha LANGUAGE plpgsql AS $sessao$\n"
            "BEGIN\n  %3\n  RETURN QUERY SELECT %4 FROM pg_temp.%5;\nEND\n$sessao$;\n"
            "CREATE VIEW %1 AS SELECT * FROM %1__linhas();\n"
            "CREATE FUNCTION %1__grava() RETURNS trigger LANGUAGE plpgsql AS $sessao$\n"
            "BEGIN\n  %3\n"
            "  IF TG_OP = 'INSERT' THEN\n    INSERT INTO pg_temp.%5 (%4) VALUES (%6);\n    RETURN NEW;\n"
            "  ELSIF TG_OP = 'UPDATE' THEN\n    UPDATE pg_temp.%5 SET (%4) = (SELECT %6) WHERE %7;\n    RETURN NEW;\n"
            "  END IF;\n  DELETE FROM pg_temp.%5 WHERE %7;\n  RETURN OLD;\nEND\n$sessao$;\n"
            "CREATE TRIGGER grava INSTEAD OF INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION %1__grava();\n")
                                .arg(server, d.columns.join(QStringLiteral(", ")), prepare, list, temp, news.join(QStringLiteral(", ")), one);
        m_out.m_columns.insert(name, d.declared);
        m_out.m_sessionTables << name;
    }

    QString Insert(const Tokens &t) const
    {
        // Only a plain INSERT INTO is accepted. A form such as INSERT OR REPLACE fails, as the
        // server has no such clause.
        if (t.size() < 4 || !IsWord(t[1], "INTO"))
            Fail(Head(t));
        const QString table = NameOf(t[2]);
        const auto known = m_out.m_columns.constFind(table);
        // After this block i stands behind the column list, or still at 3 when there is none.
        // Without a list the declared order of the table gives the columns, so that values can
        // still be matched to types.
        size_t i = 3;
        QStringList columns;
        if (IsPunct(t[i], "(")) {
            const size_t close = Close(t, i, t.size());
            for (const auto &[b, e] : SplitCommas(t, i + 1, close))
                columns << NameOf(t[b]);
            i = close + 1;
        } else if (known != m_out.m_columns.constEnd()) {
            for (const ScriptColumn &c : *known)
                columns << c.name;
        }
        QString head = QStringLiteral("INSERT INTO ") + ServerName(table);
        if (IsPunct(t[3], "("))
            head += QStringLiteral(" (") + Expr(t, 4, i - 1) + QLatin1Char(')');
        // Rows that come from a query are translated as an expression, without typing by column:
        // the literals in it stay as they were written.
        if (i >= t.size() || !IsWord(t[i], "VALUES"))
            return head + QLatin1Char(' ') + Expr(t, i, t.size());
        // Literals take the type of their column: a number written into a
        // text column stays the text it was written as, a day number into a
        // date column is that day.
        auto typeOf = [&](int column) {
            if (known == m_out.m_columns.constEnd() || column >= columns.size())
                return QString();
            for (const ScriptColumn &c : *known)
                if (c.name == columns[column])
                    return c.type;
            return QString();
        };
        QStringList rows;
        // What follows the last row, such as ON CONFLICT, is neither a comma nor a parenthesis and
        // is refused.
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (IsPunct(t[j], ","))
                continue;
            if (!IsPunct(t[j], "("))
                Fail(QStringLiteral("VALUES em %1").arg(table));
            const size_t close = Close(t, j, t.size());
            QStringList values;
            int column = 0;
            for (const auto &[b, e] : SplitCommas(t, j + 1, close)) {
                const QString type = typeOf(column++);
                // True for a number alone or with a minus before it. In a date column -1 becomes
                // 1899-12-29, in a text column 007 becomes '007' with its zeros. Calculations and
                // other expressions go through Expr untyped.
                const bool number = (e == b + 1 && t[b].kind == Token::Number)
                                    || (e == b + 2 && IsPunct(t[b], "-") && t[b + 1].kind == Token::Number);
                if (number && type == QLatin1String("DATE"))
                    values << DayLiteral((e == b + 2 ? -1 : 1) * t[e - 1].text.toDouble());
                else if (number && (type.startsWith(QLatin1String("VARCHAR")) || type.startsWith(QLatin1String("CHAR")) || type == QLatin1String("CLOB")))
                    values << Literal((e == b + 2 ? QStringLiteral("-") : QString()) + t[e - 1].text);
                else
                    values << Expr(t, b, e);
            }
            rows << QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
            j = close;
        }
        return head + QStringLiteral(" VALUES\n  ") + rows.join(QStringLiteral(",\n  "));
    }

    PostgresScript &m_out;
    // Day that replaces the marker; this field and m_dayMarker are set by Data alone.
    QDate m_today;
    QString m_dayMarker;
};

void PostgresScript::AddSchema(const QString &sqliteScript)
{
    ScriptTranslator(*this).Schema(sqliteScript);
}

void PostgresScript::AddSessionObjects(const QString &sqliteScript)
{
    ScriptTranslator(*this).Session(sqliteScript);
}

// The translator needs a reference it could write to, hence the const_cast, but its Data path only
// reads the noted columns, so the object stays unchanged. Tables have to be added first: for an
// unknown table the literals are written without regard to column type.
QString PostgresScript::Data(const QString &sqliteScript, const QDate &today, const QString &dayMarker) const
{
    return ScriptTranslator(const_cast<PostgresScript &>(*this)).Data(sqliteScript, today, dayMarker);
}

// Ordered by what depends on what: schemas before the tables in them, and foreign keys and indexes
// after all tables. dual holds its single row from the start, because a query on an empty one
// would give nothing.
QString PostgresScript::Ddl() const
{
    QString s;
    for (const QString &schema : m_schemas)
        s += QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1;\n").arg(schema);
    s += QStringLiteral("CREATE TABLE public.dual (dummy varchar(1));\nINSERT INTO public.dual VALUES ('X');\n");
    for (const QStringList *part : {&m_tables, &m_sequenceDdl, &m_references, &m_indexes})
        s += part->join(QString());
    return s;
}

QString PostgresScript::SessionDdl() const
{
    return m_session.join(QString());
}

// The triggers come after the views, each list in script order.
QString PostgresScript::ViewDdl() const
{
    return m_viewDdl.join(QString()) + m_triggers.join(QString());
}

namespace {

const PostgresScript &ServerSchema()
{
    // Built on the first call and kept for the life of the process. If a script cannot be
    // translated, the exception leaves the variable uninitialised and the next call tries again.
    static const PostgresScript script = [] {
        PostgresScript p;
        for (const QString &schema : SchemaNames())
            p.AddSchema(SchemaScript(schema));
        p.AddSessionObjects(ServerSessionScript());
        return p;
    }();
    return script;
}

} // namespace

// What makes a database unfit for the module's schema, each as one query
// of the server that gives the reason for the DBA, or nothing: the tool asks
// them before it writes, and the creation script raises them at its head,
// so that a DBA loading it with psql gets the same refusal and nothing
// changes.
QString CollationProblemSql()
{
    // The module's lists sort as the embedded database compares text: by
    // code point, with Unicode case folding; the ICU provider's collations
    // do neither, whatever the libc settings beside them say.
    static const QString sql = QStringLiteral(
        "SELECT CASE WHEN datlocprovider = 'i' THEN format(%1, coalesce(daticulocale, '')) "
        "            WHEN datlocprovider = 'c' AND lower(datcollate) IN ('c.utf-8', 'c.utf8', 'c', 'posix') "
        "                 AND lower(datctype) IN ('c.utf-8', 'c.utf8') THEN NULL "
        "            ELSE format(%2, datcollate) END "
        "  FROM pg_catalog.pg_database WHERE datname = current_database()")
        .arg(Literal(QStringLiteral("o banco de dados usa o provedor de localidade ICU (\"%s\"), que não ordena o texto como o módulo; "
                                    "o módulo requer o provedor libc com C.UTF-8: crie-o com createdb --locale-provider=libc "
                                    "--locale=C.UTF-8 --template=template0. Nada foi alterado.")),
             Literal(QStringLiteral("o banco de dados ordena o texto por \"%s\" e o módulo requer C.UTF-8; crie-o com "
                                    "CREATE DATABASE ... LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8' TEMPLATE template0. Nada foi alterado.")));
    // arg() fills only the numbered marks; the %s inside the messages stays for the server's
    // format(), which puts in the locale found. A NULL result means the database fits.
    return sql;
}

// The query gives no row when the role is a superuser or the cast is already there. Callers read
// that as an empty text, that is, as no problem.
QString SuperuserProblemSql()
{
    // Days written into dates convert by casts between the server's own
    // types, which only a superuser creates (once per database).
    static const QString sql = QStringLiteral(
        "SELECT format(%1, current_user) FROM pg_catalog.pg_roles WHERE rolname = current_user AND NOT rolsuper "
        "   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_cast WHERE castsource = 'numeric'::regtype "
        "                      AND casttarget = 'timestamp'::regtype)")
        .arg(Literal(QStringLiteral("o papel \"%s\" não é superusuário, e só um superusuário cria as conversões de "
                                    "número de dias em data que o módulo usa. Nada foi alterado.")));
    return sql;
}

QString TablesProblemSql()
{
    // Relations outside the system's schemas that no extension brought: a
    // database holding any is someone's, and nothing is written to it.
    static const QString sql = QStringLiteral(
        "SELECT CASE WHEN count(*) > 0 THEN %1 END FROM pg_catalog.pg_class k "
        "  JOIN pg_catalog.pg_namespace n ON n.oid = k.relnamespace "
        " WHERE k.relkind IN ('r', 'v', 'm', 'S', 'f', 'p') AND n.nspname <> 'information_schema' "
        "   AND n.nspname NOT LIKE 'pg\\_%' "
        "   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_depend d WHERE d.classid = 'pg_catalog.pg_class'::regclass "
        "                      AND d.objid = k.oid AND d.deptype = 'e')")
        .arg(Literal(QStringLiteral("O banco de dados já contém tabelas; o esquema do módulo só é criado num banco vazio. "
                                    "Nada foi alterado.")));
    // count(*) gives one row in any case, with NULL for an empty database. The backslash before
    // the underscore keeps LIKE from taking it as a wildcard, so a schema called pgdados is still
    // counted as the user's.
    return sql;
}

namespace {

// The head of the creation script: the checks above, raised.
QString GuardScript()
{
    // coalesce reports the first problem only, in the order of the three checks. Being the first
    // statement, the block raises before the script has created anything.
    return QStringLiteral("DO $guarda$\nDECLARE\n  problema text := coalesce((%1), (%2), (%3));\nBEGIN\n"
                          "  IF problema IS NOT NULL THEN\n"
                          "    RAISE EXCEPTION 'Banco de dados % não criado: %', current_database(), problema;\n"
                          "  END IF;\nEND\n$guarda$;\n")
        .arg(CollationProblemSql(), SuperuserProblemSql(), TablesProblemSql());
}

// A role's name as the server's SQL writes it. Refused when it holds what
// a name written into the grants could break out of.
QString RoleIdentifier(const QString &role)
{
    // One character and up to 62 more make 63, the server's limit for a name; a longer one would
    // be cut and could mean another role. The quotes added below keep upper case and allow the
    // hyphen, dot and @ that a bare name could not hold.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$.@-]{0,62}$"));
    if (!plain.match(role).hasMatch())
        throw rtl::Exception(QStringLiteral("Nome de papel inválido: \"%1\" (letras sem acento, algarismos, _, $, ., @ ou -, "
                                            "começando por letra ou _). Nada foi alterado.").arg(role));
    return QLatin1Char('"') + role + QLatin1Char('"');
}

} // namespace

QString ServerGrantScript(const QString &role, const QString &clockRole)
{
    // Checked before the grants are put together, so that one role does not end up with both sets
    // of rights.
    if (!clockRole.isEmpty() && clockRole == role)
        throw rtl::Exception(QStringLiteral("O papel dos escriturários \"%1\" não pode acertar o relógio do servidor; nomeie em --relogio "
                                            "um papel só dos testes. Nada foi alterado.").arg(role));
    const PostgresScript &p = ServerSchema();
    // public holds dual and oracompat the support functions, so the clerks need them besides the
    // module's own schemas.
    QStringList schemas{QStringLiteral("public"), QStringLiteral("oracompat")};
    for (const QString &schema : SchemaNames())
        schemas << schema.toLower();
    QStringList session;
    for (const QString &table : p.SessionTables())
        session << ServerName(table);
    QString s = ServerGrantsSource();
    // The replacement of the marks runs over the grants source only; the database source is
    // appended afterwards as it is. The clock role goes through RoleIdentifier for its test and
    // then loses the quotes again, because it lands inside a text. Without a clock role that text
    // is empty.
    s.replace(QStringLiteral("$ESQUEMAS"), schemas.join(QStringLiteral(", ")));
    s.replace(QStringLiteral("$SESSAO"), session.join(QStringLiteral(", ")));
    // The names written into texts first: "$PAPEL" begins "$PAPEL_TEXTO".
    // A valid name holds no quote to break out of a text with.
    s.replace(QStringLiteral("$RELOGIO"), clockRole.isEmpty() ? QString() : RoleIdentifier(clockRole).mid(1).chopped(1));
    s.replace(QStringLiteral("$PAPEL_TEXTO"), RoleIdentifier(role).mid(1).chopped(1));
    s.replace(QStringLiteral("$PAPEL"), RoleIdentifier(role));
    return s + ServerDatabaseSource();
}

QStringList SplitServerScript(const QString &text)
{
    // Has to split by PostgreSQL's rules: the function bodies between $gatilho$ or $sessao$ marks
    // contain semicolons that do not end a statement.
    return db::SplitSqlScript(text, db::SqlLanguage::Postgres);
}

QStringList ServerCreationStatements(bool withDemoData, const QDate &today)
{
    return SplitServerScript(ServerCreationScript(withDemoData, today));
}

// The order carries the dependencies: the guard before anything is written, then support
// functions, tables, routines, session objects, and last the views and triggers, which may call
// the routines. Demo rows are inserted when the triggers already exist, so these fire on them; the
// sequences are aligned after the rows are in.
QString ServerCreationScript(bool withDemoData, const QDate &today)
{
    const PostgresScript &p = ServerSchema();
    // What the translated SQL of the module relies on comes before anything
    // that may use it.
    QString s = GuardScript() + db::PostgresSupportScript() + QStringLiteral(";\n") + p.Ddl() + ServerRoutinesScript() + p.SessionDdl() + p.ViewDdl();
    if (withDemoData)
        s += p.Data(DemoScript(), today) + ServerAlignSequencesScript();
    return s;
}

void CreateServerSchema(const ServerStatement &run, bool withDemoData)
{
    // Asked before the first definition runs, so a database in use is refused with the plain
    // reason. The function opens no transaction: a caller that wants all or nothing has to begin
    // one, as CreateServerDatabase does.
    const QString held = run(TablesProblemSql()).toString();
    if (!held.isEmpty())
        throw rtl::Exception(held);
    // The demo data's day is the session's SYSDATE (a fixed clock of the session included).
    const QDate today = QDate::fromString(run(QStringLiteral("SELECT CAST(CAST(coalesce(nullif(current_setting('tolva.server_clock', true), '')::timestamp, "
                                                             "localtimestamp) AS date) AS text)")).toString(), Qt::ISODate);
    // If the server's answer is not a date in ISO form, this computer's date is used.
    for (const QString &statement : ServerCreationStatements(withDemoData, today.isValid() ? today : QDate::currentDate()))
        run(statement);
}

// The result keeps a reference to the connection, so it must not outlive it.
ServerStatement ServerRunner(db::Connection &c)
{
    return [&c](const QString &sql) -> QVariant {
        // Only what gives a value is prepared: a definition sent as it is
        // leaves no prepared statement behind on the server.
        if (!sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            // The test looks at the first word only. A query that begins with WITH or with a
            // comment is sent this way as well, and its result is not returned.
            c.ExecuteNative(sql);
            return QVariant();
        }
        return ServerValue(c, sql);
    };
}

QList<QVariantList> ServerRows(db::Connection &c, const QString &sql, const QVariantList &binds, int maxRows)
{
    // The binds are named by position, "0", "1" and so on, so that the callback below can turn a
    // name back into an index; the first one is $1 in the SQL.
    QStringList names;
    for (int i = 0; i < binds.size(); ++i)
        names << QString::number(i);
    auto st = c.Prepare(sql, names);
    st->Execute([&binds](const QString &name) { return binds.value(name.toInt()); });
    std::vector<db::RawValue> row(size_t(st->ColumnCount()));
    QList<QVariantList> rows;
    // A statement without columns gives an empty row and ends the loop before Next is called. The
    // limit is tested before Next, so no row beyond it is fetched; a negative maxRows means no
    // limit. The same buffer serves every row, so its values are turned into QVariants before the
    // next round.
    while (!row.empty() && (maxRows < 0 || rows.size() < maxRows) && st->Next(row.data())) {
        QVariantList values;
        for (const db::RawValue &v : row)
            values << v.ToVariant();
        rows << values;
    }
    st->Reset();
    return rows;
}

QVariant ServerValue(db::Connection &c, const QString &sql, const QVariantList &binds)
{
    // value() returns a default instead of failing, so a query without rows gives an invalid
    // QVariant. GrantClerkRole relies on that to see that a role does not exist.
    return ServerRows(c, sql, binds, 1).value(0).value(0);
}

QStringList ServerSchemaProblems(db::Connection &c)
{
    // Every schema, relation and sequence of the module, what the module's
    // translated SQL relies on, and the routines the host itself calls; one
    // round trip.
    const PostgresScript &p = ServerSchema();
    QStringList names{QStringLiteral("oracompat"), QStringLiteral("oracompat.sysdate"), QStringLiteral("tolva.set_nls_parameters"),
                      QStringLiteral("tolva.pkg_tolva__set_empresa")};
    for (const QString &schema : SchemaNames())
        names << schema.toLower();
    for (const QStringList *objects : {&p.Views(), &p.Sequences(), &p.SessionTables()})
        for (const QString &name : *objects)
            names << ServerName(name);
    // Sorted so that the list of missing tables comes out in the same order at each run.
    QStringList tables = p.Tables().keys();
    tables.sort();
    for (const QString &name : tables)
        names << ServerName(name);
    names.removeDuplicates();
    // The names travel as one text joined by commas and are split on the server, with their
    // position kept for the order of the answer. A name counts as present if it is a schema, a
    // relation or a function: tolva.pkg_tolva__set_empresa is found by its two halves in pg_proc.
    const QString missing = ServerValue(c, QStringLiteral(
        "SELECT string_agg(n, ',' ORDER BY o) FROM unnest(string_to_array($1, ',')) WITH ORDINALITY AS x(n, o) "
        " WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_namespace s WHERE s.nspname = n) "
        "   AND pg_catalog.to_regclass(n) IS NULL "
        "   AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_proc f JOIN pg_catalog.pg_namespace s ON s.oid = f.pronamespace "
        "                    WHERE s.nspname = pg_catalog.split_part(n, '.', 1) AND f.proname = pg_catalog.split_part(n, '.', 2))"),
        {names.join(QLatin1Char(','))}).toString();
    // Tested first because splitting an empty text gives a list with one empty name, which would
    // look like a problem.
    return missing.isEmpty() ? QStringList() : missing.split(QLatin1Char(','));
}

std::unique_ptr<db::Connection> OpenForTool(const QString &location)
{
    Install();
    // Opened as every session opens it: a password in the location is
    // refused, the server's version checked, each failure worded for the user.
    try {
        return db::Connection::Open(location, QStringLiteral("TOLVA"));
    } catch (const db::EDatabaseError &e) {
        // Removes a leading code such as "ORA-12345: ", so the tool's user reads only the sentence
        // after it.
        throw rtl::Exception(QString(e.Message()).remove(QRegularExpression(QStringLiteral("^ORA-\\d+: "))));
    }
}

namespace {

// The tool's work on the server database at `location`: a failure undoes
// what `work` wrote and is the user's message `failed`, with the database
// and where it is (%1) and why (%2).
void AsTool(const QString &location, const QString &failed,
            const std::function<void(db::Connection &, const ServerStatement &)> &work)
{
    const std::unique_ptr<db::Connection> c = OpenForTool(location);
    const ServerStatement run = ServerRunner(*c);
    // Asked before the try block, while the connection works, because the failure message needs
    // it. inet_server_addr is null on a Unix socket, hence the replacement text.
    const QString where = QStringLiteral("%1 em %2").arg(run(QStringLiteral("SELECT current_database()")).toString(),
                                                        run(QStringLiteral("SELECT coalesce(inet_server_addr()::text, 'socket local')")).toString());
    try {
        work(*c, run);
    } catch (const std::exception &e) {
        // Done first, before the message is built, so that nothing of a half-finished job stays.
        // It also runs when work failed before its Begin, as in the checks of the two functions
        // below.
        c->Rollback();
        QString why = QString::fromUtf8(e.what());
        why.remove(QRegularExpression(QStringLiteral("^ORA-\\d+: ")));
        // Both texts go in with one arg() call, so a percent sign and digit in the server's
        // message are left alone.
        throw rtl::Exception(failed.arg(where, why));
    }
}

} // namespace

void CreateServerDatabase(const QString &location, bool withDemoData)
{
    AsTool(location, QStringLiteral("Banco de dados %1 não criado: %2"), [&](db::Connection &c, const ServerStatement &run) {
        // These two run before Begin; the check for existing tables follows in CreateServerSchema.
        // The guard at the head of the script asks all three again, which also serves a script
        // loaded by hand.
        for (const QString &check : {CollationProblemSql(), SuperuserProblemSql()}) {
            const QString problem = run(check).toString();
            if (!problem.isEmpty())
                throw rtl::Exception(problem);
        }
        // Definitions are part of the transaction in PostgreSQL, so a failing statement takes the
        // earlier ones back with it and the database stays empty.
        c.Begin();
        CreateServerSchema(run, withDemoData);
        c.Commit();
    });
}

void GrantClerkRole(const QString &location, const QString &role, const QString &clockRole)
{
    // Built before connecting, so an invalid role name or a clock role equal to the clerks' role
    // is refused without opening a connection.
    const QString script = ServerGrantScript(role, clockRole);
    AsTool(location, QStringLiteral("Direitos não concedidos no banco de dados %1: %2"), [&](db::Connection &c, const ServerStatement &run) {
        const QStringList missing = ServerSchemaProblems(c);
        // Without the schema the grants would stop at the first object they name; this test says
        // so in words and lists at most four of the missing names.
        if (!missing.isEmpty())
            throw rtl::Exception(QStringLiteral("o banco de dados não contém o esquema do módulo (falta: %1); crie-o antes com "
                                                "hostdb_tool create. Nada foi alterado.").arg(missing.mid(0, 4).join(QStringLiteral(", "))));
        // One query answers two questions: an invalid result means that the role does not exist,
        // and a true one that it is a superuser, which is refused further down.
        const QVariant super = ServerValue(c, QStringLiteral("SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = $1"), {role});
        if (!super.isValid())
            throw rtl::Exception(QStringLiteral("o papel \"%1\" não existe no servidor; crie-o antes (CREATE ROLE ou createuser). "
                                                "Nada foi alterado.").arg(role));
        if (!clockRole.isEmpty() && !ServerValue(c, QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"), {clockRole}).isValid())
            throw rtl::Exception(QStringLiteral("o papel \"%1\" de --relogio não existe no servidor; crie-o antes (CREATE ROLE ou "
                                                "createuser). Nada foi alterado.").arg(clockRole));
        // A superuser or the owner of the schema passes over every right:
        // granting them the clerks' rights would restrict nothing.
        if (super.toBool() || ServerValue(c, QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = 'tolva' "
                                                            "AND pg_catalog.pg_has_role($1, nspowner, 'USAGE')"), {role}).isValid())
            throw rtl::Exception(QStringLiteral("o papel \"%1\" é superusuário ou dono do esquema do módulo, e passa por cima de "
                                                "qualquer direito; conceda os direitos a um papel só dos escriturários. "
                                                "Nada foi alterado.").arg(role));
        // One transaction for all grants, so a failure in the middle does not leave the role with
        // part of its rights.
        c.Begin();
        for (const QString &statement : SplitServerScript(script))
            run(statement);
        c.Commit();
    });
}

} // namespace hostdb
