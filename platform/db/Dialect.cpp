/*
 * Turns statements written in Oracle's SQL into steps for SQLite or PostgreSQL and runs those
 * steps on a connection. A text is split into tokens, its (+) joins are rewritten on the token
 * list, the Translator writes the target's SQL step by step, and Translate keeps the finished
 * result per engine. Inside the translation a construct it cannot express is thrown as Fail;
 * TranslateUncached turns that into the error text of the result, and ExecuteTranslation raises it
 * before a step runs. The translation cache, the per-text caches and the list of watched tables
 * are shared by the whole process, each behind its own mutex. A second, smaller path rewrites
 * plain SQLite text for PostgreSQL and shares the tokenizer, the name rules and join() with the
 * first.
 */
#include "platform/db/Dialect.h"
#include "platform/db/Connection.h"
#include "platform/db/Routines.h"
#include "platform/db/SqlTokens.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <mutex>

namespace db {
namespace {

using Token = SqlToken;
using Kind = SqlToken::Kind;

// The code below compares the text of Word tokens directly with upper-case literals and sets, so
// it depends on this mode of the tokenizer delivering unquoted words in upper case.
std::vector<Token> tokenize(const QString &s)
{
    return TokenizeSql(s, SqlLanguage::Oracle);
}

// Decides how a dotted name is read: with a first part from this set, A.B is an object of a
// schema, otherwise it is taken as alias and column. A schema missing here would have its tables
// written as plain qualified names, and a table alias equal to one of these names would be read as
// the schema. Lookups are case-sensitive, so callers pass upper case.
const QSet<QString> &knownSchemas()
{
    static const QSet<QString> s{QStringLiteral("TOLVA"), QStringLiteral("TOLVA_FIN"), QStringLiteral("TOLVA_FIS"),
                                 QStringLiteral("TOLVA_GER"), QStringLiteral("TOLVA_MAT"), QStringLiteral("TOLVA_VEN"),
                                 QStringLiteral("TOLVA_RH"), QStringLiteral("TOLVA_PCP"), QStringLiteral("TOLVA_PEC"),
                                 QStringLiteral("TOLVA_ACAD")};
    return s;
}

// Words that never start an operand.
const QSet<QString> &keywords()
{
    // Also used to tell an alias from the next clause: a word after an expression or a table that
    // is not in this set counts as its alias. CASE and NULL are left out because both can begin an
    // operand; range() handles them separately.
    static const QSet<QString> s = [] {
        QSet<QString> k;
        for (const char *w : {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "IN", "IS", "AS", "ON", "BY",
                              "ORDER", "GROUP", "HAVING", "UNION", "ALL", "LIKE", "BETWEEN", "WHEN", "THEN",
                              "ELSE", "END", "EXISTS", "SET", "VALUES", "INTO", "INSERT", "UPDATE", "DELETE",
                              "JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "FULL", "NATURAL", "ASC", "DESC",
                              "OVER", "DISTINCT", "USING", "MINUS", "INTERSECT", "EXCEPT", "ESCAPE", "WITH",
                              "LIMIT", "PARTITION", "NULLS", "FOR", "CONNECT", "START", "PRIOR", "BEGIN"})
            k.insert(QLatin1String(w));
        return k;
    }();
    return s;
}

// Tells where a WHERE or GROUP BY part stops. Quoted tokens do not count, so a column named
// "ORDER" in quotes does not end the clause.
bool clauseEnd(const Token &t)
{
    if (t.kind != Kind::Word)
        return false;
    static const QSet<QString> s{QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"),
                                 QStringLiteral("UNION"), QStringLiteral("MINUS"), QStringLiteral("INTERSECT"),
                                 QStringLiteral("EXCEPT"), QStringLiteral("CONNECT"), QStringLiteral("START")};
    return s.contains(t.text);
}

// Words that range() refuses by name when one stands at the start of an unquoted name. After a dot
// they are taken in with the name and not looked up here, which is why name() tests for CURRVAL
// itself.
const QSet<QString> &uncovered()
{
    static const QSet<QString> s{QStringLiteral("CONNECT"), QStringLiteral("PRIOR"), QStringLiteral("MERGE"),
                                 QStringLiteral("DECLARE"), QStringLiteral("PIVOT"), QStringLiteral("UNPIVOT"),
                                 QStringLiteral("CURRVAL"), QStringLiteral("SAVEPOINT"), QStringLiteral("LEVEL")};
    return s;
}

// Thrown inside the translation and caught in TranslateUncached. It has no base class, so a
// handler for standard or database exceptions would not catch it; the functions that throw it must
// run under that handler.
struct Fail {
    QString message;
};

// Being noreturn lets callers such as matching() end in fail() without a return value after it.
[[noreturn]] void fail(const QString &construct)
{
    throw Fail{QStringLiteral("ORA-03001: unimplemented feature: %1").arg(construct)};
}

bool isPunct(const Token &t, const char *p) { return IsPunct(t, p); }
bool isWord(const Token &t, const char *w) { return IsWord(t, w); }

// A quote inside the name is doubled, so A"B becomes "A""B" and cannot end the identifier early.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Oracle folds unquoted names to upper case, PostgreSQL to lower case: a
// quoted upper-case name is the unquoted one of the other engine.
QString pgQuoted(const QString &name)
{
    // "CLIENTE" becomes "cliente", the name PostgreSQL gave the table when it was created
    // unquoted, while "Cliente" keeps its case because Oracle too would have stored it exactly so.
    static const QRegularExpression folded(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    return quoted(folded.match(name).hasMatch() ? name.toLower() : name);
}

// SCHEMA.PACKAGE.ROUTINE is the server function schema.package__routine.
QString pgRoutineName(const QString &routine)
{
    // TOLVA_FIN.PKG.CALC becomes tolva_fin.pkg__calc, since PostgreSQL has no packages between
    // schema and function. With one or two parts the name is merely lowered. Both the calls in
    // Oracle text and the plain SQLite text go through here, so the two paths agree on the
    // server's function names.
    const QStringList parts = routine.toLower().split(QLatin1Char('.'));
    if (parts.size() == 3)
        return parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral("__") + parts[2];
    return parts.join(QLatin1Char('.'));
}

// What the two targets write differently for the same Oracle text, one row
// per target. The translator asks this table for names, pseudo-columns,
// placeholders and clauses; `server` marks the rewritings only a server
// needs, where its typed placeholders and its grammar differ from Oracle's
// (functions it lacks, names of expression columns and derived tables,
// GROUP BY by result position, the type of a lone bind).
struct Target {
    bool server;
    const char *dual;
    const char *sysdate, *user, *uid;          // the pseudo-columns
    QString (*nextval)(const QString &sequence);
    QString (*object)(const QString &full);     // SCHEMA.OBJECT
    QString (*routine)(const QString &full);    // SCHEMA[.PACKAGE].ROUTINE
    QString (*quotedName)(const QString &name); // "Name" as Oracle reads it
    // A source without alias must be given its bare name to be reachable by
    // it (PostgreSQL does so itself).
    bool aliasBareSources;
    // With positional binds each use gets a number of its own and the step's bindNames tell which
    // parameter is behind it; with named binds the text itself carries the name and bindNames
    // stays empty.
    bool positionalBinds;                        // $n per use, else :NAME
    const char *lockClause, *lockClauseNoWait;   // FOR UPDATE [NOWAIT]
    const char *concatOperand, *concat;          // || chains: %1 an operand, the operands joined by ','
    const char *division;                        // / : %1 the divisor
    // When false, name() turns a call of DBMS_LOB.GETLENGTH into octet_length and refuses the
    // package's other members.
    bool lobFunctions;                           // DBMS_LOB.* as the engine's own functions
};

QString sqliteNextval(const QString &sequence) { return QStringLiteral("\"SYS.NEXTVAL\"('%1')").arg(sequence); }
QString pgNextval(const QString &sequence) { return QStringLiteral("nextval('%1')").arg(sequence.toLower()); }
QString lowered(const QString &full) { return full.toLower(); }

// The rows are filled by position, so a new field in Target must be added at the same place in
// both. targetOf() picks row 1 for PostgreSQL and row 0 for anything else, so the order of the
// rows matters as well.
const Target kTargets[] = {
    /* Sqlite */ {false, "DUAL", "\"SYS.SYSDATE\"()", "\"SYS.USER\"()", "\"SYS.UID\"()", sqliteNextval, quoted, quoted, quoted, true,
                  false,
                  // The file's write transaction holds the whole database already.
                  "", "", "%1", "\"SYS.CONCAT\"(%1)", "\"SYS.DIVISOR\"(%1)", true},
    /* Postgres */ {true, "oracompat.dual", "oracompat.sysdate()", "oracompat.sysuser()", "oracompat.sysuid()", pgNextval, lowered,
                    pgRoutineName, pgQuoted, false, true, " FOR UPDATE", " FOR UPDATE NOWAIT", "oracompat.txt(%1)",
                    "NULLIF(pg_catalog.concat(%1),'')", "(%1)::numeric", false},
};

const Target &targetOf(Engine engine)
{
    return kTargets[engine == Engine::Postgres ? 1 : 0];
}

// --- Oracle outer joins ------------------------------------------------------
// "FROM a, b WHERE a.x = b.y(+)" becomes "FROM a LEFT JOIN b ON a.x = b.y":
// the conditions marked (+) move to the ON clause of the table they mark.

bool isOuterMark(const std::vector<Token> &t, size_t i)
{
    // The tokenizer yields the mark as three separate tokens, so whoever skips one must step over
    // three.
    return i + 2 < t.size() && isPunct(t[i], "(") && isPunct(t[i + 1], "+") && isPunct(t[i + 2], ")");
}

using Tokens = std::vector<Token>;

// Splits [b, e) at top-level tokens for which split() holds.
std::vector<std::pair<size_t, size_t>> splitTop(const Tokens &t, size_t b, size_t e, const std::function<bool(const Token &)> &split)
{
    // The ranges are half-open and leave the separators out, so n separators give n + 1 parts and
    // the second index of a part is the position of the separator after it. rewriteOuterJoins
    // relies on that to put UNION and its kin back.
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t start = b;
    for (size_t i = b; i < e; ++i) {
        if (isPunct(t[i], "("))
            ++depth;
        else if (isPunct(t[i], ")"))
            --depth;
        else if (depth == 0 && split(t[i])) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    parts.emplace_back(start, e);
    return parts;
}

// Upper-case qualifier of a FROM item: its alias, else its bare table name.
QString itemName(const Tokens &t, size_t b, size_t e)
{
    // The last token is the name in both cases: TOLVA.CLI C gives C and TOLVA.CLI gives CLI. It
    // has to equal the qualifier written before a (+), which is raised to upper case in the same
    // way.
    if (e - b >= 2 && (t[e - 1].kind == Kind::Word || t[e - 1].kind == Kind::Quoted) && !isPunct(t[e - 2], "."))
        return t[e - 1].text.toUpper();
    return t[e - 1].text.toUpper();
}

// crossJoins: the inner tables joined by CROSS JOIN rather than commas, for
// an engine whose ON clause sees only the tables joined before it.
Tokens rewriteSegment(const Tokens &t, bool crossJoins)
{
    bool marked = false;
    for (size_t i = 0; i < t.size() && !marked; ++i)
        marked = isOuterMark(t, i);
    // A select without a mark is handed back unchanged, so the restrictions below (no JOIN, no OR,
    // qualified columns) apply just to selects that use (+).
    if (!marked)
        return t;
    // Top-level FROM and WHERE of this select.
    int depth = 0;
    size_t from = 0, where = 0, whereEnd = t.size();
    for (size_t i = 0; i < t.size(); ++i) {
        if (isPunct(t[i], "("))
            ++depth;
        else if (isPunct(t[i], ")"))
            --depth;
        else if (depth == 0 && isWord(t[i], "FROM") && !from)
            from = i;
        else if (depth == 0 && isWord(t[i], "WHERE") && !where)
            where = i;
        else if (depth == 0 && where && clauseEnd(t[i]) && whereEnd == t.size())
            whereEnd = i;
    }
    // Index 0 means not found, which works because a select begins with SELECT and not with FROM
    // or WHERE. A mark inside brackets, as in NVL(b.x(+),0), ends here too: the bracket was
    // handled as a segment of its own, and that segment has no FROM.
    if (!from || !where)
        fail(QStringLiteral("(+) outer join outside a WHERE clause"));
    // The scan ignores bracket depth, so a JOIN inside a derived table of this FROM list is
    // refused as well, including one that the inner pass has just written.
    for (size_t i = from; i < where; ++i)
        if (isWord(t[i], "JOIN"))
            fail(QStringLiteral("(+) outer join mixed with JOIN"));
    const auto items = splitTop(t, from + 1, where, [](const Token &k) { return isPunct(k, ","); });
    const auto conjuncts = splitTop(t, where + 1, whereEnd, [](const Token &k) { return isWord(k, "AND"); });
    // Moving one condition to an ON clause is possible because the conditions are joined by AND
    // alone. The scan looks inside brackets too, so an OR nested in a subquery of this WHERE also
    // refuses the statement.
    for (size_t i = where + 1; i < whereEnd; ++i)
        if (isWord(t[i], "OR"))
            fail(QStringLiteral("(+) outer join with OR"));
    // For WHERE a.x = b.y(+) AND b.z(+) = 1 AND a.w = 2 the entry for B collects a.x = b.y AND b.z
    // = 1, while a.w = 2 goes to rest and stays in the WHERE clause.
    QHash<QString, Tokens> on;  // outer item -> its ON condition
    Tokens rest;
    for (const auto &[cb, ce] : conjuncts) {
        QString outer;
        Tokens condition;
        for (size_t i = cb; i < ce; ++i) {
            if (isOuterMark(t, i)) {
                // The qualifier of the column just before the mark.
                if (condition.size() < 3 || !isPunct(condition[condition.size() - 2], "."))
                    fail(QStringLiteral("(+) on an unqualified column"));
                const QString q = condition[condition.size() - 3].text.toUpper();
                // One condition may carry several marks as long as they name the same table; with
                // two tables there is no single ON clause it could move to.
                if (!outer.isEmpty() && outer != q)
                    fail(QStringLiteral("(+) on two tables in one condition"));
                outer = q;
                i += 2;
                continue;
            }
            condition.push_back(t[i]);
        }
        // A condition without a mark stays a filter on the joined rows. splitTop dropped the AND
        // between conditions, so it is put back as soon as the list already holds one.
        Tokens &target = outer.isEmpty() ? rest : on[outer];
        if (!target.empty())
            target.push_back({Kind::Word, QStringLiteral("AND")});
        target.insert(target.end(), condition.begin(), condition.end());
    }
    // The output starts with the select up to and including FROM. The unmarked tables are written
    // first and the marked ones after them as LEFT JOINs in their FROM order, so that an ON clause
    // finds the unmarked tables already joined.
    Tokens out(t.begin(), t.begin() + long(from) + 1);
    std::vector<std::pair<size_t, size_t>> outerItems;
    bool first = true;
    for (const auto &item : items) {
        if (on.contains(itemName(t, item.first, item.second))) {
            outerItems.push_back(item);
            continue;
        }
        // JOIN binds tighter than a comma in PostgreSQL. In FROM a, c LEFT JOIN b ON a.x = b.y the
        // ON clause could not see a, whereas a CROSS JOIN c LEFT JOIN b lets it.
        if (!first && crossJoins) {
            out.push_back({Kind::Word, QStringLiteral("CROSS")});
            out.push_back({Kind::Word, QStringLiteral("JOIN")});
        } else if (!first) {
            out.push_back({Kind::Punct, QStringLiteral(",")});
        }
        out.insert(out.end(), t.begin() + long(item.first), t.begin() + long(item.second));
        first = false;
    }
    if (first)
        fail(QStringLiteral("(+) outer join without an inner table"));
    for (const auto &item : outerItems) {
        out.push_back({Kind::Word, QStringLiteral("LEFT")});
        out.push_back({Kind::Word, QStringLiteral("JOIN")});
        out.insert(out.end(), t.begin() + long(item.first), t.begin() + long(item.second));
        out.push_back({Kind::Word, QStringLiteral("ON")});
        const Tokens &condition = on[itemName(t, item.first, item.second)];
        out.insert(out.end(), condition.begin(), condition.end());
    }
    // A marked qualifier with no matching FROM item has left an entry in the map that no LEFT JOIN
    // used. Without this test its condition would vanish from the statement unnoticed.
    if (on.size() != int(outerItems.size()))
        fail(QStringLiteral("(+) on a table that is not in the FROM clause"));
    // When every condition has moved to an ON clause the WHERE itself must go too.
    if (!rest.empty()) {
        out.push_back({Kind::Word, QStringLiteral("WHERE")});
        out.insert(out.end(), rest.begin(), rest.end());
    }
    out.insert(out.end(), t.begin() + long(whereEnd), t.end());
    return out;
}

// Works on tokens [b, e) and returns a new list. It calls itself for each bracket, so by the time
// a select is rewritten its subqueries hold no more marks.
Tokens rewriteOuterJoins(const Tokens &t, size_t b, size_t e, bool crossJoins)
{
    // Inner groups first, then each select of a compound at this level.
    Tokens level;
    for (size_t i = b; i < e; ++i) {
        if (isPunct(t[i], "(") && !isOuterMark(t, i)) {
            int depth = 0;
            size_t close = i;
            for (size_t j = i; j < e; ++j) {
                if (isPunct(t[j], "("))
                    ++depth;
                else if (isPunct(t[j], ")") && --depth == 0) {
                    close = j;
                    break;
                }
            }
            // The search starts at the opening bracket itself, so a result still equal to i means
            // that no closing one was found before e.
            if (close == i)
                fail(QStringLiteral("unbalanced parentheses"));
            level.push_back(t[i]);
            const Tokens inner = rewriteOuterJoins(t, i + 1, close, crossJoins);
            level.insert(level.end(), inner.begin(), inner.end());
            level.push_back(t[close]);
            i = close;
            continue;
        }
        level.push_back(t[i]);
    }
    Tokens out;
    // Of UNION ALL just UNION is the separator; ALL stays as the first token of the next segment
    // and comes back in its place.
    const auto selects = splitTop(level, 0, level.size(), [](const Token &k) {
        return isWord(k, "UNION") || isWord(k, "MINUS") || isWord(k, "INTERSECT");
    });
    for (size_t s = 0; s < selects.size(); ++s) {
        if (s > 0)
            out.push_back(level[selects[s - 1].second]);
        const Tokens segment = rewriteSegment(Tokens(level.begin() + long(selects[s].first), level.begin() + long(selects[s].second)), crossJoins);
        out.insert(out.end(), segment.begin(), segment.end());
    }
    return out;
}

// PostgreSQL matches a grouped expression to a result column by its text,
// and a bind written in both is a placeholder of its own in each ($3 and $7
// never match): a grouped expression holding a bind that is also a result
// column is grouped by that column's position instead.
void groupByResultPositions(Tokens &t)
{
    // Binds are compared without regard to case, because :Ano and :ANO are one parameter; other
    // tokens must match exactly. Ranges of unequal length differ at once.
    auto sameTokens = [&t](size_t a, size_t b, size_t c, size_t d) {
        if (b - a != d - c)
            return false;
        for (size_t k = 0; k < b - a; ++k) {
            const Token &x = t[a + k], &y = t[c + k];
            if (x.kind != y.kind || (x.kind == Kind::Param ? x.text.compare(y.text, Qt::CaseInsensitive) != 0 : x.text != y.text))
                return false;
        }
        return true;
    };
    // Visits the selects of subqueries as well, in the order of the text. The edits below touch
    // tokens after the SELECT word being looked at, so the running index stays valid.
    for (size_t s = 0; s < t.size(); ++s) {
        if (!isWord(t[s], "SELECT"))
            continue;
        size_t i = s + 1;
        if (i < t.size() && (isWord(t[i], "DISTINCT") || isWord(t[i], "UNIQUE") || isWord(t[i], "ALL")))
            ++i;
        std::vector<std::pair<size_t, size_t>> items;
        size_t start = i, groupAt = 0;
        int depth = 0;
        bool from = false;
        for (; i < t.size(); ++i) {
            if (isPunct(t[i], "(")) {
                ++depth;
                continue;
            }
            if (isPunct(t[i], ")")) {
                // A closing bracket below the starting depth ends the subquery this SELECT belongs
                // to; a GROUP BY beyond it is another select's.
                if (--depth < 0)
                    break;
                continue;
            }
            if (depth != 0)
                continue;
            if (!from) {
                if (isPunct(t[i], ",") || isWord(t[i], "FROM")) {
                    // The alias is cut off so that TRUNC(D,:M) AS MES compares equal to
                    // TRUNC(D,:M) in the GROUP BY list. The test for a dot keeps the column of
                    // C.NOME from being taken for an alias.
                    size_t end = i;
                    // Without its alias (and AS).
                    if (end >= start + 2 && (t[end - 1].kind == Kind::Quoted || (t[end - 1].kind == Kind::Word && !keywords().contains(t[end - 1].text)))
                        && !isPunct(t[end - 2], ".")) {
                        --end;
                        if (isWord(t[end - 1], "AS"))
                            --end;
                    }
                    items.push_back({start, end});
                    start = i + 1;
                    from = isWord(t[i], "FROM");
                }
                continue;
            }
            // The other side of a compound has its own result columns, so its GROUP BY must not be
            // matched with these; it gets its turn when the loop reaches its own SELECT.
            if (isWord(t[i], "UNION") || isWord(t[i], "MINUS") || isWord(t[i], "INTERSECT") || isPunct(t[i], ";"))
                break;
            if (isWord(t[i], "GROUP") && i + 1 < t.size() && isWord(t[i + 1], "BY")) {
                groupAt = i + 2;
                break;
            }
        }
        if (groupAt == 0)
            continue;
        std::vector<std::pair<size_t, size_t>> groups;
        depth = 0;
        start = groupAt;
        // Runs one step past the last token on purpose, so that a grouped expression at the very
        // end of the text is closed like the others.
        for (i = groupAt;; ++i) {
            bool end = i >= t.size();
            if (!end) {
                if (isPunct(t[i], "(")) {
                    ++depth;
                    continue;
                }
                // The decrement takes place also when the depth is 0. That leaves -1, which the
                // next test reads as the end of the enclosing subquery and so of the GROUP BY
                // list.
                if (isPunct(t[i], ")") && depth-- > 0)
                    continue;
                end = depth < 0 || (depth == 0 && (isPunct(t[i], ",") || isPunct(t[i], ";") || isWord(t[i], "HAVING") || clauseEnd(t[i])));
            }
            if (!end)
                continue;
            groups.push_back({start, i});
            if (i >= t.size() || !isPunct(t[i], ","))
                break;
            start = i + 1;
        }
        // Goes from the last grouped expression to the first, because replacing one shortens the
        // list and would shift the ranges behind it. The result columns lie before them and keep
        // their positions.
        for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
            bool bind = false;
            for (size_t k = g->first; k < g->second && !bind; ++k)
                bind = t[k].kind == Kind::Param;
            // Without a bind both texts come out the same on the server and match by themselves,
            // so the expression is left as written.
            if (!bind)
                continue;
            for (size_t k = 0; k < items.size(); ++k) {
                if (!sameTokens(items[k].first, items[k].second, g->first, g->second))
                    continue;
                // SELECT TRUNC(D,:P), SUM(V) FROM T GROUP BY TRUNC(D,:P) becomes GROUP BY 1.
                // Positions count from 1, hence k + 1.
                t.erase(t.begin() + long(g->first), t.begin() + long(g->second));
                t.insert(t.begin() + long(g->first), Token{Kind::Number, QString::number(k + 1)});
                break;
            }
        }
    }
}

class Translator {
public:
    // Members are set up in the order they are declared, so the target row must stay declared
    // before the flag that is read from it.
    Translator(std::vector<Token> tokens, Engine target) : t(std::move(tokens)), to(targetOf(target)), pg(to.server) {}

    Translation run();

private:
    std::vector<Token> t;
    const Target &to;
    const bool pg;  // the rewritings only a server needs
    // Collects the parameters of the whole text, across the steps of a block, once each and in the
    // spelling and order of their first use.
    QStringList params;
    // Postgres: the parameter behind each $n of the step being written.
    QStringList stepBinds;
    // Postgres: the result columns that Oracle names by their expression
    // text, by the index of the token that ends them.
    QHash<int, QString> expressionNames;
    // Runs on through all steps and nesting levels of one text, so derived_1, derived_2 and so on
    // do not clash.
    int derivedTables = 0;

    // A bind parameter in the step's SQL.
    QString placeholder(const QString &name)
    {
        // X = :A OR :A IS NULL gives $1 and $2 on PostgreSQL, both with A in stepBinds. The number
        // is taken at the moment of the call, so numbers need not rise through the finished text;
        // what counts is that entry n - 1 of stepBinds names the parameter behind $n. Translating
        // the same tokens twice is therefore allowed and simply adds binds.
        if (!params.contains(name, Qt::CaseInsensitive))
            params << name;
        if (!to.positionalBinds)
            return QLatin1Char(':') + name.toUpper();
        // One placeholder per occurrence: each takes its type from its own place.
        stepBinds << name.toUpper();
        return QLatin1Char('$') + QString::number(stepBinds.size());
    }
    Step sqlStep(int b, int e);
    std::vector<std::pair<int, int>> arguments(int open, int close) const;
    QString pgCall(int i, int e, int &next);
    void nameExpressionColumns(int b, int e);

    // Takes the index of an opening bracket and gives that of its partner. It looks no further
    // than e, so a bracket that closes outside the piece being translated counts as unbalanced.
    int matching(int open, int e) const
    {
        int depth = 0;
        for (int i = open; i < e; ++i) {
            if (isPunct(t[i], "("))
                ++depth;
            else if (isPunct(t[i], ")") && --depth == 0)
                return i;
        }
        fail(QStringLiteral("unbalanced parentheses"));
    }

    // Index just past a dotted name: for A.B.C it is i + 5. The star of T.* is punctuation, so the
    // name ends before that dot.
    int nameEnd(int i, int e) const
    {
        int j = i + 1;
        while (j + 1 < e && isPunct(t[j], ".") && (t[j + 1].kind == Kind::Word || t[j + 1].kind == Kind::Quoted))
            j += 2;
        return j;
    }

    // End of the operand starting at i, or -1 when none starts there.
    int primaryEnd(int i, int e) const
    {
        if (i >= e)
            return -1;
        const Token &k = t[i];
        if (k.kind == Kind::String || k.kind == Kind::Number || k.kind == Kind::Param)
            return i + 1;
        if (isPunct(k, "("))
            return matching(i, e) + 1;
        // Inner CASE expressions are counted, so the END found is the one that closes the
        // outermost.
        if (k.kind == Kind::Word && k.text == QLatin1String("CASE")) {
            int depth = 0;
            for (int j = i; j < e; ++j) {
                if (isWord(t[j], "CASE"))
                    ++depth;
                else if (isWord(t[j], "END") && --depth == 0)
                    return j + 1;
            }
            fail(QStringLiteral("CASE without END"));
        }
        // A name, together with its argument list when a bracket follows. An analytic call such as
        // SUM(V) OVER (PARTITION BY C) is one operand, so the OVER bracket is included.
        if ((k.kind == Kind::Word && !keywords().contains(k.text)) || k.kind == Kind::Quoted) {
            int j = nameEnd(i, e);
            if (j < e && isPunct(t[j], "(")) {
                j = matching(j, e) + 1;
                if (j + 1 < e && isWord(t[j], "OVER") && isPunct(t[j + 1], "("))
                    j = matching(j + 1, e) + 1;
            }
            return j;
        }
        return -1;
    }

    // An operand of ||: a primary with its * and / factors.
    int concatOperandEnd(int i, int e) const
    {
        // A * 2 || 'x' has A * 2 as its first operand because the factors bind tighter than ||. A
        // leading sign is counted in. When no primary starts here the -1 passes through, since the
        // loop requires a positive end.
        if (i < e && (isPunct(t[i], "-") || isPunct(t[i], "+")))
            ++i;
        int j = primaryEnd(i, e);
        while (j > 0 && j < e && (isPunct(t[j], "*") || isPunct(t[j], "/"))) {
            const int next = primaryEnd(j + 1, e);
            if (next < 0)
                break;
            j = next;
        }
        return j;
    }

    // Writes the dotted name in tokens [i, j). The flags tell what stands around it: call means an
    // opening bracket follows, fromContext that the name is a table source, aliasFollows that the
    // source already has an alias.
    QString name(int i, int j, bool call, bool fromContext, bool aliasFollows);
    QString range(int b, int e);
};

// Puts the pieces together with blanks where they are wanted. A piece may be a whole translated
// expression and not just one token, so the rules look at the last character of the piece before.
QString join(const QStringList &pieces)
{
    QString out;
    auto tight = [](const QString &p) {
        return p == QLatin1String("(") || p == QLatin1String(")") || p == QLatin1String(",") || p == QLatin1String(".");
    };
    // Unquoted expression columns are named by their text, as Oracle names
    // them: no blank after a comma or a sign.
    auto sign = [&](int k) {
        if (k < 1 || (pieces[k] != QLatin1String("-") && pieces[k] != QLatin1String("+")))
            return false;
        const QString &before = pieces[k - 1];
        return before == QLatin1String("(") || before == QLatin1String(",") || before == QLatin1String("=")
               || before == QLatin1String("*") || before == QLatin1String("/");
    };
    for (int k = 0; k < pieces.size(); ++k) {
        const QString &p = pieces[k];
        if (k > 0) {
            const QString &prev = pieces[k - 1];
            // A bracket joins a preceding name or word, as in COUNT(*) and IN(1,2), but keeps its
            // blank after an operator: A = (B).
            const bool noSpace = (tight(p) && p != QLatin1String("(")) || prev == QLatin1String("(")
                                 || prev == QLatin1String(".") || prev == QLatin1String(",") || sign(k - 1)
                                 || (p == QLatin1String("(") && !prev.isEmpty()
                                     && (prev.back().isLetterOrNumber() || prev.back() == QLatin1Char('"') || prev.back() == QLatin1Char('_')));
            if (!noSpace)
                out += QLatin1Char(' ');
        }
        out += p;
    }
    return out;
}

QString Translator::name(int i, int j, bool call, bool fromContext, bool aliasFollows)
{
    QStringList parts;
    bool anyQuoted = false;
    // Steps by two to pass over the dots. One quoted part is enough to switch off the lookups for
    // schemas, pseudo-columns and routines below, because in Oracle a quoted name means exactly
    // what it says.
    for (int k = i; k < j; k += 2) {
        parts << t[k].text;
        anyQuoted = anyQuoted || t[k].kind == Kind::Quoted;
    }
    const int n = int(parts.size());
    const auto object = to.object;
    const auto routine = to.routine;
    const auto nextval = to.nextval;
    const QString dual = QLatin1String(to.dual);
    // The three-part forms under a schema are a sequence with NEXTVAL, a packaged routine, or a
    // table's column.
    if (!anyQuoted && knownSchemas().contains(parts[0]) && n >= 2) {
        const QString full = parts.join(QLatin1Char('.'));
        const QString schemaObject = parts[0] + QLatin1Char('.') + parts[1];
        if (n == 2) {
            if (parts[1] == QLatin1String("DUAL"))
                return dual;
            if (call)
                return routine(full);
            // Oracle lets a function without arguments be called without brackets; the targets do
            // not, so they are added. It takes the routine table to tell such a call from a table
            // name.
            if (IsRoutineName(full))
                return routine(full) + QStringLiteral("()");
            // A source without alias stays reachable by its bare name, as
            // Oracle lets a column be qualified by it (PostgreSQL does so itself).
            if (to.aliasBareSources && fromContext && !aliasFollows)
                return object(full) + QStringLiteral(" AS ") + parts[1];
            return object(full);
        }
        if (n == 3) {
            if (parts[2] == QLatin1String("NEXTVAL"))
                return nextval(schemaObject);
            if (parts[2] == QLatin1String("CURRVAL"))
                fail(QStringLiteral("CURRVAL"));
            if (call)
                return routine(full);
            if (IsRoutineName(full))
                return routine(full) + QStringLiteral("()");
            // SCHEMA.TABLE.COLUMN loses its schema. On SQLite the table's real name is the single
            // identifier "SCHEMA.TABLE", and the source is reachable by its bare name because of
            // the alias given above.
            return parts[1] + QLatin1Char('.') + parts[2];
        }
        fail(QStringLiteral("name with more than three parts"));
    }
    if (!anyQuoted && n == 1 && !call) {
        const QString &w = parts[0];
        if (w == QLatin1String("DUAL"))
            return dual;
        if (w == QLatin1String("SYSDATE"))
            return QLatin1String(to.sysdate);
        if (w == QLatin1String("USER"))
            return QLatin1String(to.user);
        if (w == QLatin1String("UID"))
            return QLatin1String(to.uid);
        // range() has already taken out the ROWNUM conditions it can turn into a LIMIT, so one
        // that arrives here is used in some other way, for instance as a result column.
        if (w == QLatin1String("ROWNUM"))
            fail(QStringLiteral("ROWNUM outside a WHERE ROWNUM = / <= / < condition"));
        if (w == QLatin1String("MINUS"))
            return QStringLiteral("EXCEPT");
    }
    if (!anyQuoted && n == 2) {
        if (parts[1] == QLatin1String("NEXTVAL"))
            return nextval(parts[0]);
        if (parts[1] == QLatin1String("CURRVAL"))
            fail(QStringLiteral("CURRVAL"));
        const QString full = parts.join(QLatin1Char('.'));
        if (parts[0] == QLatin1String("DBMS_LOB") && !to.lobFunctions) {
            if (call && parts[1] == QLatin1String("GETLENGTH"))
                return QStringLiteral("octet_length");
            fail(full);
        }
        if (call && parts[0] == QLatin1String("DBMS_LOB"))
            return quoted(full);
        // A routine named without its schema. For a call the brackets and arguments follow from
        // the source text, so they are added here just when the source has none.
        if (IsRoutineName(full))
            return routine(full) + (call ? QString() : QStringLiteral("()"));
    }
    // Whatever was not recognised above is written part by part: unquoted words as they are,
    // quoted ones in the target's spelling of that name.
    QStringList out;
    for (int k = i; k < j; k += 2)
        out << (t[k].kind != Kind::Quoted ? t[k].text : to.quotedName(t[k].text));
    return out.join(QLatin1Char('.'));
}

// Takes the indexes of the two brackets and gives one token range per argument. Commas inside
// inner brackets do not split, so F(G(A,B),C) has two arguments, and F() has none.
std::vector<std::pair<int, int>> Translator::arguments(int open, int close) const
{
    std::vector<std::pair<int, int>> args;
    int start = open + 1, depth = 0;
    for (int k = open + 1; k < close; ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        else if (depth == 0 && isPunct(t[k], ",")) {
            args.emplace_back(start, k);
            start = k + 1;
        }
    }
    if (close > open + 1)
        args.emplace_back(start, close);
    return args;
}

// Oracle functions that PostgreSQL lacks or whose namesake there behaves
// otherwise: the call from i, its end in next; empty for any other call.
QString Translator::pgCall(int i, int e, int &next)
{
    // Expects an unqualified name at i with its opening bracket at i + 1; the caller has checked
    // both.
    const QString &f = t[i].text;
    static const QSet<QString> own{QStringLiteral("TO_CHAR"), QStringLiteral("TO_DATE"), QStringLiteral("TO_NUMBER"),
                                   QStringLiteral("TRUNC"), QStringLiteral("ROUND"), QStringLiteral("ADD_MONTHS"),
                                   QStringLiteral("LAST_DAY"), QStringLiteral("MOD")};
    // One digit per argument: 1 has the argument wrapped in oracompat.txt(), 0 leaves it alone.
    // The length of the string is also the greatest number of arguments, so SUBSTR takes up to
    // three and just its first is treated as text.
    static const QHash<QString, QString> textArgs{
        {QStringLiteral("LPAD"), QStringLiteral("101")},   {QStringLiteral("RPAD"), QStringLiteral("101")},
        {QStringLiteral("SUBSTR"), QStringLiteral("100")}, {QStringLiteral("INSTR"), QStringLiteral("1100")},
        {QStringLiteral("TRIM"), QStringLiteral("1")},     {QStringLiteral("LTRIM"), QStringLiteral("11")},
        {QStringLiteral("RTRIM"), QStringLiteral("11")},   {QStringLiteral("REPLACE"), QStringLiteral("111")},
        {QStringLiteral("LENGTH"), QStringLiteral("1")},   {QStringLiteral("UPPER"), QStringLiteral("1")},
        {QStringLiteral("LOWER"), QStringLiteral("1")},    {QStringLiteral("CONCAT"), QStringLiteral("11")}};
    static const QSet<QString> rewritten{QStringLiteral("NVL"), QStringLiteral("NVL2"), QStringLiteral("DECODE"),
                                         QStringLiteral("GREATEST"), QStringLiteral("LEAST"), QStringLiteral("CHR")};
    // Must leave before an argument is translated: range() registers binds, and a call given up
    // halfway would leave numbers in stepBinds that its second translation would add again.
    if (!own.contains(f) && !textArgs.contains(f) && !rewritten.contains(f))
        return {};
    const int close = matching(i + 1, e);
    const auto args = arguments(i + 1, close);
    const int n = int(args.size());
    // Translates the argument anew on each use. A bind inside it then gets a further placeholder,
    // which is what the rewritings that repeat an argument need.
    auto arg = [&](int k) { return range(args[size_t(k)].first, args[size_t(k)].second); };
    auto arity = [&](int least, int most) {
        if (n < least || n > most)
            fail(QStringLiteral("%1 with %2 arguments").arg(f).arg(n));
    };
    QString out;
    if (own.contains(f)) {
        QStringList list;
        for (int k = 0; k < n; ++k)
            list << arg(k);
        // A value bound alone has no type for the server to pick the
        // overload by. The module truncates the dates it binds (with or
        // without a unit), never a bound number; and a mask of days, months
        // or hours formats a date.
        auto lone = [&](int k, Kind kind) {
            return k < n && args[size_t(k)].second == args[size_t(k)].first + 1 && t[args[size_t(k)].first].kind == kind;
        };
        // Looks for date parts in a literal mask: 'DD/MM/YYYY' has them, '990D00' has none, so a
        // number bound to TO_CHAR with such a mask is not cast to a date.
        auto dateMask = [&](int k) {
            static const QRegularExpression parts(QStringLiteral("DD|MM|YY|HH|SS|MON|DY|DAY"));
            return lone(k, Kind::String) && parts.match(t[args[size_t(k)].first].text.toUpper()).hasMatch();
        };
        // TRUNC(:D) and TRUNC(:D,'MM') get $1::timestamp. TRUNC(:V,2) does not, since its second
        // argument is a number and the value is then no date.
        if (lone(0, Kind::Param)
            && ((f == QLatin1String("TRUNC") && (n == 1 || lone(1, Kind::String)))
                || (f == QLatin1String("TO_CHAR") && n == 2 && dateMask(1))))
            list[0] += QStringLiteral("::timestamp");
        out = QStringLiteral("oracompat.") + f.toLower() + QLatin1Char('(') + list.join(QLatin1Char(',')) + QLatin1Char(')');
    } else if (textArgs.contains(f)) {
        const QString &mask = textArgs[f];
        arity(1, int(mask.size()));
        // These forms hold no commas, so the whole of LEADING '0' FROM X would pass for a single
        // argument and be written out wrongly.
        if (f == QLatin1String("TRIM"))
            for (int k = args[0].first; k < args[0].second; ++k)
                if (isWord(t[k], "FROM") || isWord(t[k], "LEADING") || isWord(t[k], "TRAILING") || isWord(t[k], "BOTH"))
                    fail(QStringLiteral("TRIM with LEADING, TRAILING, BOTH or FROM"));
        QStringList list;
        for (int k = 0; k < n; ++k)
            list << (k < mask.size() && mask[k] == QLatin1Char('1') ? QStringLiteral("oracompat.txt(") + arg(k) + QLatin1Char(')') : arg(k));
        const QString joined = list.join(QLatin1Char(','));
        // LENGTH, UPPER and LOWER use the server's own functions once the argument is text. CONCAT
        // follows the same rule as ||: NULL counts as empty text, and an empty result is NULL.
        if (f == QLatin1String("LENGTH") || f == QLatin1String("UPPER") || f == QLatin1String("LOWER"))
            out = f.toLower() + QLatin1Char('(') + joined + QLatin1Char(')');
        else if (f == QLatin1String("CONCAT"))
            out = QStringLiteral("NULLIF(pg_catalog.concat(") + joined + QStringLiteral("),'')");
        else
            out = QStringLiteral("oracompat.") + f.toLower() + QLatin1Char('(') + joined + QLatin1Char(')');
    } else if (f == QLatin1String("NVL")) {
        arity(2, 2);
        // A bound value beside a whole number would take the integer type
        // from it and refuse 0,5; NUMBER has no such narrower type.
        auto lone = [&](int k, Kind kind) {
            const auto [ab, ae] = args[size_t(k)];
            return ae == ab + 1 && t[ab].kind == kind;
        };
        // NVL(:V,0) becomes COALESCE($1,0::numeric). Just a literal without point or exponent is
        // cast, and just when the other argument, 1 - k, is a bind by itself; 0.5 is numeric
        // already.
        auto operand = [&](int k) {
            const bool whole = lone(k, Kind::Number) && !t[args[size_t(k)].first].text.contains(QLatin1Char('.'))
                               && !t[args[size_t(k)].first].text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
            return whole && lone(1 - k, Kind::Param) ? arg(k) + QStringLiteral("::numeric") : arg(k);
        };
        out = QStringLiteral("COALESCE(") + operand(0) + QLatin1Char(',') + operand(1) + QLatin1Char(')');
    } else if (f == QLatin1String("NVL2")) {
        arity(3, 3);
        // The brackets around each argument keep operators inside it from mixing with the words of
        // the CASE. The same is done for DECODE, GREATEST and LEAST.
        out = QStringLiteral("(CASE WHEN (%1) IS NOT NULL THEN (%2) ELSE (%3) END)").arg(arg(0), arg(1), arg(2));
    } else if (f == QLatin1String("DECODE")) {
        if (n < 3)
            fail(QStringLiteral("DECODE with fewer than 3 arguments"));
        // NULL matches NULL, as in DECODE.
        auto isNullLiteral = [&](int k) {
            const auto [ab, ae] = args[size_t(k)];
            return ae == ab + 1 && (isWord(t[ab], "NULL") || t[ab].text == QLatin1String("''"));
        };
        // Checks the search values, which stand at positions 1, 3, 5 and so on with their results
        // after them. When there is an ordinary value among them, the comparison with it gives the
        // bind its type.
        bool onlyNulls = true;
        for (int k = 1; k + 1 < n; k += 2)
            onlyNulls = onlyNulls && isNullLiteral(k);
        // A bound value compared with nothing but NULL has no type to take.
        const bool loneBind = args[0].second == args[0].first + 1 && t[args[0].first].kind == Kind::Param;
        out = QStringLiteral("(CASE");
        int k = 1;
        // DECODE(X,1,'A',NULL,'B','C') has six arguments: the pairs at 1 and 3 become WHEN
        // branches, and the one left at 5 becomes the ELSE. Without a remaining argument there is
        // no ELSE, and the CASE gives NULL as DECODE does.
        for (; k + 1 < n; k += 2) {
            // DECODE(:V,NULL,0,1) becomes (CASE WHEN ($1::text) IS NULL THEN (0) ELSE (1) END). IS
            // NOT DISTINCT FROM serves the other branches because a search value that is NULL at
            // run time has to match as well, which = would not do.
            if (isNullLiteral(k))
                out += QStringLiteral(" WHEN (%1) IS NULL THEN (%2)").arg(arg(0) + (onlyNulls && loneBind ? QStringLiteral("::text") : QString()), arg(k + 1));
            else
                out += QStringLiteral(" WHEN (%1) IS NOT DISTINCT FROM (%2) THEN (%3)").arg(arg(0), arg(k), arg(k + 1));
        }
        if (k < n)
            out += QStringLiteral(" ELSE (%1)").arg(arg(k));
        out += QStringLiteral(" END)");
    } else if (f == QLatin1String("GREATEST") || f == QLatin1String("LEAST")) {
        arity(1, 1000);
        // Oracle's answer is NULL when any argument is.
        QStringList nulls, list;
        // PostgreSQL's own GREATEST and LEAST pass over NULL arguments, so the test for NULL goes
        // in front. Each argument appears twice in the result and its binds are registered twice.
        for (int k = 0; k < n; ++k) {
            nulls << QStringLiteral("(%1) IS NULL").arg(arg(k));
            list << arg(k);
        }
        out = QStringLiteral("(CASE WHEN %1 THEN NULL ELSE %2(%3) END)").arg(nulls.join(QStringLiteral(" OR ")), f, list.join(QLatin1Char(',')));
    } else {
        arity(1, 1);
        out = QStringLiteral("chr((%1)::int)").arg(arg(0));
    }
    // The caller goes on after the closing bracket, as the arguments are already part of the
    // result.
    next = close + 1;
    return out;
}

// Finds the result columns without alias that are more than a plain name and notes for each the
// text Oracle would use as its name. Must run before range(), which writes the AS when it reaches
// the noted token. It stops at the first top-level FROM, so of a compound the first select gives
// the names, as it does in SQL.
void Translator::nameExpressionColumns(int b, int e)
{
    if (b >= e || !isWord(t[b], "SELECT"))
        return;
    int start = b + 1;
    if (start < e && (isWord(t[start], "DISTINCT") || isWord(t[start], "UNIQUE") || isWord(t[start], "ALL")))
        ++start;
    int depth = 0;
    for (int i = start; i < e; ++i) {
        if (isPunct(t[i], "(")) {
            ++depth;
            continue;
        }
        if (isPunct(t[i], ")")) {
            --depth;
            continue;
        }
        const bool end = depth == 0 && (isPunct(t[i], ",") || isWord(t[i], "FROM"));
        if (!end)
            continue;
        const int last = i - 1;
        const bool aliased = last > start && (t[last].kind == Kind::Quoted || (t[last].kind == Kind::Word && !keywords().contains(t[last].text)))
                             && !isPunct(t[last - 1], ".");
        bool plainName = true;
        // A plain column is names and dots in turn, perhaps with a star at the end: NOME, C.NOME
        // or C.*. PostgreSQL names such a column by itself.
        for (int k = start; k < i && plainName; ++k)
            plainName = ((k - start) % 2 == 0) ? (t[k].kind == Kind::Quoted || (t[k].kind == Kind::Word && !keywords().contains(t[k].text))
                                                   || (k == i - 1 && isPunct(t[k], "*")))
                                                : isPunct(t[k], ".");
        if (plainName && i > start) {
            QStringList parts;
            for (int k = start; k < i; k += 2)
                parts << t[k].text;
            // A sequence's NEXTVAL and a routine without brackets look like plain names but turn
            // into function calls, so they are treated as expressions and given a name.
            plainName = (i - start) % 2 == 1 && parts.back() != QLatin1String("NEXTVAL") && !IsRoutineName(parts.join(QLatin1Char('.')));
        }
        if (!aliased && !plainName && i > start) {
            // Oracle names such a column by its text, in upper case, without blanks.
            QString text;
            // Sum(Valor * 2) is named SUM(VALOR*2), and a bind keeps its colon and name. The
            // parameter's name is used here rather than its $n, so the column's name does not
            // depend on the numbering.
            for (int k = start; k < i; ++k) {
                const Token &k2 = t[k];
                text += k2.kind == Kind::Quoted ? quoted(k2.text) : k2.kind == Kind::Param ? QLatin1Char(':') + k2.text.toUpper() : k2.text.toUpper();
            }
            // The key is the index of the comma or FROM that ends the column. Indexes refer to the
            // whole token list, so nested calls of range() cannot take one of them for their own.
            expressionNames.insert(i, text);
        }
        if (isWord(t[i], "FROM"))
            break;
        start = i + 1;
    }
}

// Writes tokens [b, e) in the target's SQL. It first finds the ROWNUM conditions and the ends of
// the ORDER BY items of this level, then writes token by token. Brackets, arguments and
// concatenation operands are handed to a further call of range(), so each subquery gets a LIMIT
// and a NULL order of its own.
QString Translator::range(int b, int e)
{
    // ROWNUM limits at this level become LIMIT.
    std::vector<bool> skip(size_t(e - b), false);
    QString limit;
    {
        int depth = 0, where = -1;
        bool ordered = false, compound = false;
        // A separate first pass, because ORDER BY and UNION stand after the WHERE clause in which
        // ROWNUM is found.
        for (int i = b; i < e; ++i) {
            if (isPunct(t[i], "("))
                ++depth;
            else if (isPunct(t[i], ")"))
                --depth;
            else if (depth == 0 && isWord(t[i], "ORDER"))
                ordered = true;
            else if (depth == 0 && (isWord(t[i], "UNION") || isWord(t[i], "MINUS") || isWord(t[i], "INTERSECT")))
                compound = true;
        }
        depth = 0;
        for (int i = b; i < e; ++i) {
            if (isPunct(t[i], "("))
                ++depth;
            else if (isPunct(t[i], ")"))
                --depth;
            if (depth != 0)
                continue;
            if (isWord(t[i], "WHERE"))
                where = i;
            if (!isWord(t[i], "ROWNUM"))
                continue;
            // Oracle numbers the rows before it sorts them, whereas LIMIT cuts after the sort, so
            // the two would give different rows. The usual form with the ORDER BY in a subquery
            // and ROWNUM outside passes, since the two are then on different levels.
            if (ordered || compound)
                fail(QStringLiteral("ROWNUM with ORDER BY or UNION at the same level"));
            const bool afterWhere = i - 1 == where;
            const bool afterAnd = i - 1 > b && isWord(t[i - 1], "AND");
            // Needs the operator and the value after it, and a place directly behind WHERE or AND.
            // That also keeps out the reversed form, 10 >= ROWNUM.
            if (where < 0 || (!afterWhere && !afterAnd) || i + 2 >= e)
                fail(QStringLiteral("ROWNUM outside a WHERE ROWNUM = / <= / < condition"));
            const Token &op = t[i + 1];
            const Token &value = t[i + 2];
            const bool nextEnds = i + 3 >= e || clauseEnd(t[i + 3]) || isWord(t[i + 3], "AND");
            if (!(isPunct(op, "=") || isPunct(op, "<") || isPunct(op, "<=")) || !nextEnds
                || (value.kind != Kind::Number && value.kind != Kind::Param))
                fail(QStringLiteral("ROWNUM outside a WHERE ROWNUM = / <= / < condition"));
            // The bind is registered now, before the text in front of it is written, so on
            // PostgreSQL the LIMIT may carry a lower number than the placeholders before it.
            const QString v = value.kind == Kind::Number ? value.text : placeholder(value.text);
            // ROWNUM = 1 gives one row and ROWNUM = 2 none, as in Oracle, where no row can be
            // second without a first. ROWNUM < 11 becomes LIMIT (11 - 1), ten rows.
            if (isPunct(op, "="))
                limit = QStringLiteral(" LIMIT (CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(v);
            else if (isPunct(op, "<="))
                limit = QStringLiteral(" LIMIT %1").arg(v);
            else
                limit = QStringLiteral(" LIMIT (%1 - 1)").arg(v);
            for (int k = i; k < i + 3; ++k)
                skip[size_t(k - b)] = true;
            const bool andFollows = i + 3 < e && isWord(t[i + 3], "AND");
            // One connecting word goes with the condition: in A = 1 AND ROWNUM <= 5 the AND before
            // it, in WHERE ROWNUM <= 5 AND A = 1 the AND after it, and with nothing else in the
            // clause the WHERE itself.
            if (afterAnd)
                skip[size_t(i - 1 - b)] = true;
            else if (andFollows)
                skip[size_t(i + 3 - b)] = true;
            else
                skip[size_t(where - b)] = true;
        }
    }

    // Oracle sorts NULL as the largest value: last ascending, first
    // descending; SQLite sorts it first.
    std::vector<std::pair<int, bool>> orderItemEnds;  // (index, descending)
    {
        int depth = 0, orderStart = -1;
        // The ORDER BY of an analytic function is found as well, because the content of its OVER
        // bracket comes through range() as a piece of its own.
        for (int i = b; i < e; ++i) {
            if (isPunct(t[i], "("))
                ++depth;
            else if (isPunct(t[i], ")"))
                --depth;
            else if (depth == 0 && i + 1 < e && isWord(t[i], "ORDER") && isWord(t[i + 1], "BY"))
                orderStart = i + 2;
        }
        if (orderStart >= 0) {
            int itemStart = orderStart;
            depth = 0;
            bool nulls = false;
            // Includes e itself, so that the last item is closed like those followed by a comma.
            for (int i = orderStart; i <= e; ++i) {
                // ROWS and RANGE begin the frame of a window, where its sort list ends; the NULL
                // order has to be written before them.
                const bool end = i == e || isWord(t[i], "ROWS") || isWord(t[i], "RANGE");
                if (!end && isPunct(t[i], "("))
                    ++depth;
                else if (!end && isPunct(t[i], ")"))
                    --depth;
                else if (!end && isWord(t[i], "NULLS"))
                    nulls = true;
                if (end || (depth == 0 && isPunct(t[i], ","))) {
                    // An item that states NULLS FIRST or NULLS LAST itself is left as it is.
                    if (!nulls && i > itemStart)
                        orderItemEnds.emplace_back(i, isWord(t[i - 1], "DESC"));
                    nulls = false;
                    itemStart = i + 1;
                }
                if (end)
                    break;
            }
        }
    }
    // Writes the NULL order just before the token that ends an item, so after its ASC or DESC. The
    // item that ends at e has no such token, which is why it is called once more behind the loop.
    auto nullsOrder = [&](int i, QStringList &out) {
        for (const auto &[at, descending] : orderItemEnds)
            if (at == i)
                out << (descending ? QStringLiteral("NULLS FIRST") : QStringLiteral("NULLS LAST"));
    };

    QStringList out;
    bool inFrom = false;
    for (int i = b; i < e;) {
        nullsOrder(i, out);
        if (pg) {
            auto named = expressionNames.constFind(i);
            if (named != expressionNames.constEnd())
                out << QStringLiteral("AS") << quoted(*named);
        }
        if (skip[size_t(i - b)]) {
            ++i;
            continue;
        }
        const Token &k = t[i];
        // Concatenation chains: Oracle's || treats NULL as the empty text.
        const int first = concatOperandEnd(i, e);
        // In A - B || C the minus stands between two operands, so it is written by itself and the
        // chain begins at B. At the start of a piece, or behind a bracket or comma, a sign belongs
        // to the first operand.
        if (first > 0 && first < e && isPunct(t[first], "||")
            && !(k.kind == Kind::Punct && (k.text == QLatin1String("-") || k.text == QLatin1String("+")) && !out.isEmpty()
                 && !(out.back() == QLatin1String("(") || out.back() == QLatin1String(",")))) {
            QStringList operands;
            int start = i, end = first;
            // Takes the whole chain at once: A || B || C becomes one call with three arguments
            // instead of nested calls of two.
            while (true) {
                operands << range(start, end);
                if (end >= e || !isPunct(t[end], "||"))
                    break;
                start = end + 1;
                end = concatOperandEnd(start, e);
                if (end < 0)
                    fail(QStringLiteral("|| without a right operand"));
            }
            for (QString &operand : operands)
                operand = QString::fromLatin1(to.concatOperand).arg(operand);
            out << QString::fromLatin1(to.concat).arg(operands.join(QLatin1Char(',')));
            i = end;
            continue;
        }
        switch (k.kind) {
        case Kind::String:
            // The empty string is NULL in Oracle but a value of its own in both targets.
            out << (k.text == QLatin1String("''") ? QStringLiteral("NULL") : k.text);
            ++i;
            break;
        case Kind::Number:
        case Kind::Blob:  // none in Oracle's text
            out << k.text;
            ++i;
            break;
        case Kind::Param:
            out << placeholder(k.text);
            // Nothing else gives a NULL bound here a type.
            if (pg && i + 1 < e && isWord(t[i + 1], "IS"))
                out.back() += QStringLiteral("::text");
            ++i;
            break;
        case Kind::Punct:
            if (k.text == QLatin1String("(")) {
                const int close = matching(i, e);
                if (close == i + 2 && isPunct(t[i + 1], "+"))
                    fail(QStringLiteral("(+) outer join"));
                // The content is translated as a piece of its own, so the state of this loop, such
                // as being inside a FROM list, is not passed in and is unchanged afterwards.
                out << QStringLiteral("(") << range(i + 1, close) << QStringLiteral(")");
                // PostgreSQL wants a name for every derived table.
                if (pg && i > b && i + 1 < close && (isWord(t[i + 1], "SELECT") || isWord(t[i + 1], "WITH"))
                    && (isWord(t[i - 1], "FROM") || isWord(t[i - 1], "JOIN") || (inFrom && isPunct(t[i - 1], ",")))
                    && !(close + 1 < e && (t[close + 1].kind == Kind::Quoted || isWord(t[close + 1], "AS")
                                           || (t[close + 1].kind == Kind::Word && !keywords().contains(t[close + 1].text)))))
                    out << QStringLiteral("AS") << QStringLiteral("derived_%1").arg(++derivedTables);
                i = close + 1;
                break;
            }
            if (k.text == QLatin1String("/")) {
                const int end = primaryEnd(i + 1, e);
                if (end < 0)
                    fail(QStringLiteral("/ without a right operand"));
                // X / 2 becomes X / 2.0, and 2.5 or 1e3 stay as they are. A divisor that is not a
                // literal, and a literal zero, get the target's wrapper instead.
                const bool literal = end == i + 2 && t[i + 1].kind == Kind::Number && t[i + 1].text.toDouble() != 0;
                out << QStringLiteral("/");
                // NUMBER division never truncates to an integer.
                if (literal)
                    out << (t[i + 1].text.contains(QLatin1Char('.')) || t[i + 1].text.contains(QLatin1Char('e'), Qt::CaseInsensitive)
                                ? t[i + 1].text : t[i + 1].text + QStringLiteral(".0"));
                else
                    out << QString::fromLatin1(to.division).arg(range(i + 1, end));
                i = end;
                break;
            }
            if (k.text == QLatin1String(":="))
                fail(QStringLiteral(":= outside a BEGIN ... END block"));
            // run() has already removed the semicolons at the end and split a block at its own, so
            // one met here separates two statements.
            if (k.text == QLatin1String(";"))
                fail(QStringLiteral("several statements in one text"));
            if (k.text == QLatin1String("::")) {
                out << QStringLiteral(":");
                ++i;
                break;
            }
            out << k.text;
            ++i;
            break;
        case Kind::Word:
        case Kind::Quoted: {
            if (k.kind == Kind::Word) {
                if (uncovered().contains(k.text))
                    fail(k.text);
                // Remembers whether a comma separates table sources or mere expressions: in FROM
                // A, B the B is a source and may need an alias, after WHERE or in a select list it
                // is not. DELETE FROM has a single table and leaves it off.
                if (k.text == QLatin1String("FROM") || k.text == QLatin1String("JOIN")) {
                    inFrom = true;
                    if (k.text == QLatin1String("FROM") && i > b && isWord(t[i - 1], "DELETE"))
                        inFrom = false;
                } else if (k.text == QLatin1String("WHERE") || k.text == QLatin1String("ON") || k.text == QLatin1String("SET")
                           || clauseEnd(k)) {
                    inFrom = false;
                }
                if (k.text == QLatin1String("INTO") && i > b && !isWord(t[i - 1], "INSERT"))
                    fail(QStringLiteral("SELECT INTO"));
                // Oracle allows DELETE T without FROM; both targets require the word.
                if (k.text == QLatin1String("DELETE") && !(i + 1 < e && isWord(t[i + 1], "FROM"))) {
                    out << QStringLiteral("DELETE FROM");
                    ++i;
                    break;
                }
                if (keywords().contains(k.text) || k.text == QLatin1String("CASE") || k.text == QLatin1String("NULL")) {
                    out << (k.text == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : k.text);
                    ++i;
                    break;
                }
            }
            const int j = nameEnd(i, e);
            const bool call = j < e && isPunct(t[j], "(");
            // Not after INTO, because there the bracket behind the name opens the column list of
            // an INSERT and not the arguments of a function.
            if (pg && call && j == i + 1 && k.kind == Kind::Word && !(i > b && isWord(t[i - 1], "INTO"))) {
                int next = i;
                const QString rewritten = pgCall(i, e, next);
                if (!rewritten.isEmpty()) {
                    out << rewritten;
                    i = next;
                    break;
                }
            }
            if (pg && k.kind == Kind::Word && i > b && isWord(t[i - 1], "AS")) {
                // Oracle's type names in CAST.
                static const QHash<QString, QString> types{{QStringLiteral("NUMBER"), QStringLiteral("numeric")},
                                                           {QStringLiteral("VARCHAR2"), QStringLiteral("varchar")},
                                                           {QStringLiteral("DATE"), QStringLiteral("timestamp(0)")}};
                // Just the type's name is replaced. The size in NUMBER(10,2) follows as an
                // ordinary bracket and gives numeric(10,2). DATE becomes timestamp(0) because
                // Oracle's DATE carries the time to the second.
                auto type = types.constFind(k.text);
                if (type != types.constEnd()) {
                    out << *type;
                    ++i;
                    break;
                }
            }
            const bool fromContext = i > b && (isWord(t[i - 1], "FROM") || isWord(t[i - 1], "JOIN") || isWord(t[i - 1], "UPDATE")
                                               || isWord(t[i - 1], "INTO") || isWord(t[i - 1], "DELETE")
                                               || (inFrom && isPunct(t[i - 1], ",")));
            const bool aliasFollows = j < e && ((t[j].kind == Kind::Word && !keywords().contains(t[j].text)) || t[j].kind == Kind::Quoted || isWord(t[j], "AS"));
            // SCHEMA.TABLE.* names the source by its bare name.
            if (j + 1 < e && isPunct(t[j], ".") && isPunct(t[j + 1], "*") && j - i == 3 && t[i].kind == Kind::Word
                && knownSchemas().contains(t[i].text)) {
                // The dot and the star are left to the next rounds of the loop.
                out << t[i + 2].text;
                i = j;
                break;
            }
            out << name(i, j, call, fromContext, aliasFollows);
            i = j;
            break;
        }
        }
    }
    nullsOrder(e, out);
    // LIMIT has to follow everything else of this level, so it is kept apart until the text is
    // complete.
    return join(out) + limit;
}

Step kindStep(Step::Kind kind)
{
    Step s;
    s.kind = kind;
    return s;
}

// SELECT USER / UID [[AS] alias] FROM [SCHEMA.]DUAL: a value of the session.
StatementKind sessionRead(const Tokens &t, int b, int e)
{
    // The shortest form, SELECT USER FROM DUAL, has four tokens. Whatever deviates from the
    // pattern is an ordinary query.
    if (e - b < 4 || !isWord(t[size_t(b)], "SELECT") || !(isWord(t[size_t(b + 1)], "USER") || isWord(t[size_t(b + 1)], "UID")))
        return StatementKind::Query;
    const StatementKind kind = isWord(t[size_t(b + 1)], "USER") ? StatementKind::SessionUser : StatementKind::SessionUserId;
    int i = b + 2;
    if (i < e && isWord(t[size_t(i)], "AS"))
        ++i;
    if (i < e && (t[size_t(i)].kind == Kind::Quoted || (t[size_t(i)].kind == Kind::Word && !keywords().contains(t[size_t(i)].text))))
        ++i;
    if (i >= e || !isWord(t[size_t(i)], "FROM"))
        return StatementKind::Query;
    ++i;
    if (i + 2 < e && t[size_t(i)].kind == Kind::Word && knownSchemas().contains(t[size_t(i)].text) && isPunct(t[size_t(i + 1)], "."))
        i += 2;
    // DUAL must be the last token; with a WHERE clause behind it the statement counts as a query.
    return i + 1 == e && isWord(t[size_t(i)], "DUAL") ? kind : StatementKind::Query;
}

// Translates one statement, tokens [b, e), with b < e. The numbering of binds starts again at $1
// for each step, since every step is prepared as a statement of its own.
Step Translator::sqlStep(int b, int e)
{
    Step s;
    s.kind = Step::Sql;
    stepBinds.clear();
    expressionNames.clear();
    // A statement may also open with a bracket, as in (SELECT ...) UNION (SELECT ...).
    s.returnsRows = isWord(t[size_t(b)], "SELECT") || isWord(t[size_t(b)], "WITH") || isPunct(t[size_t(b)], "(");
    s.statementKind = s.returnsRows ? sessionRead(t, b, e) : StatementKind::Change;
    // The lock clause closes the statement: FOR UPDATE [NOWAIT].
    int lock = -1;
    for (int i = b, depth = 0; s.returnsRows && i + 1 < e; ++i) {
        if (isPunct(t[size_t(i)], "("))
            ++depth;
        else if (isPunct(t[size_t(i)], ")"))
            --depth;
        else if (depth == 0 && isWord(t[size_t(i)], "FOR") && isWord(t[size_t(i + 1)], "UPDATE"))
            lock = i;
    }
    bool noWait = false;
    if (lock >= 0) {
        noWait = lock + 3 == e && isWord(t[size_t(lock + 2)], "NOWAIT");
        if (lock + 2 != e && !noWait)
            fail(QStringLiteral("FOR UPDATE other than FOR UPDATE [NOWAIT] at the end"));
        s.statementKind = StatementKind::RowLock;
        // The clause is cut off before the rest is translated and the target's wording is added at
        // the end. On SQLite that wording is empty, but the step is still marked as RowLock.
        e = lock;
    }
    if (pg)
        nameExpressionColumns(b, e);
    s.sql = range(b, e);
    if (lock >= 0)
        s.sql += QLatin1String(noWait ? to.lockClauseNoWait : to.lockClause);
    s.bindNames = stepBinds;
    return s;
}

// Sorts the text by its first word: SET ROLE, COMMIT or ROLLBACK, a single statement, or a BEGIN
// ... END block that is split into steps. Calls of fail() leave through TranslateUncached, so a
// translation that comes back from here is complete.
Translation Translator::run()
{
    Translation tr;
    int e = int(t.size());
    // Semicolons at the end are dropped first, so that END is the last token of a block.
    while (e > 0 && isPunct(t[size_t(e - 1)], ";"))
        --e;
    if (e == 0)
        fail(QStringLiteral("empty statement"));
    const Token &head = t[0];
    if (isWord(head, "DECLARE"))
        fail(QStringLiteral("DECLARE block"));
    if (isWord(head, "SET") && e > 1 && isWord(t[1], "ROLE")) {
        // The role password is never echoed, logged or executed.
        tr.steps.push_back(kindStep(Step::Nothing));
        return tr;
    }
    // Two tokens are allowed for COMMIT WORK and ROLLBACK WORK.
    if ((isWord(head, "COMMIT") || isWord(head, "ROLLBACK")) && e <= 2) {
        tr.steps.push_back(kindStep(isWord(head, "COMMIT") ? Step::Commit : Step::Rollback));
        return tr;
    }
    if (!isWord(head, "BEGIN")) {
        tr.steps.push_back(sqlStep(0, e));
        tr.params = params;
        return tr;
    }
    tr.isBlock = true;
    if (!isWord(t[size_t(e - 1)], "END"))
        fail(QStringLiteral("block without END"));
    int bodyEnd = e - 1;
    for (int i = 1; i < bodyEnd; ++i) {
        if (isWord(t[size_t(i)], "EXCEPTION")) {
            // EXCEPTION WHEN OTHERS THEN NULL is five tokens, perhaps with a semicolon as the
            // sixth. The handler runs nothing, so a flag is enough and the body ends before it.
            const bool othersNull = bodyEnd - i >= 5 && isWord(t[size_t(i + 1)], "WHEN") && isWord(t[size_t(i + 2)], "OTHERS")
                                    && isWord(t[size_t(i + 3)], "THEN") && isWord(t[size_t(i + 4)], "NULL")
                                    && (bodyEnd == i + 5 || (bodyEnd == i + 6 && isPunct(t[size_t(i + 5)], ";")));
            if (!othersNull)
                fail(QStringLiteral("EXCEPTION handler other than WHEN OTHERS THEN NULL"));
            tr.swallowErrors = true;
            bodyEnd = i;
            break;
        }
    }
    int start = 1;
    // Goes up to and including bodyEnd, so that a last statement without a semicolon is closed
    // too. Splitting at each semicolon is enough because statements with a body of their own, such
    // as IF and LOOP, are refused below.
    for (int i = 1; i <= bodyEnd; ++i) {
        if (i < bodyEnd && !isPunct(t[size_t(i)], ";"))
            continue;
        const int b = start, se = i;
        start = i + 1;
        if (b >= se)
            continue;
        const Token &first = t[size_t(b)];
        if (isWord(first, "NULL") && se == b + 1)
            continue;
        if ((isWord(first, "COMMIT") || isWord(first, "ROLLBACK")) && se == b + 1) {
            tr.steps.push_back(kindStep(isWord(first, "COMMIT") ? Step::Commit : Step::Rollback));
            continue;
        }
        // :TOTAL := :A + 1 becomes SELECT :A + 1, and runSteps writes the first column of the row
        // to TOTAL. The target is listed among the parameters although its name does not occur in
        // the SQL.
        if (first.kind == Kind::Param && se > b + 2 && isPunct(t[size_t(b + 1)], ":=")) {
            Step s;
            s.kind = Step::Assign;
            s.target = first.text.toUpper();
            if (!params.contains(first.text, Qt::CaseInsensitive))
                params << first.text;
            stepBinds.clear();
            s.sql = QStringLiteral("SELECT ") + range(b + 2, se);
            s.bindNames = stepBinds;
            s.statementKind = StatementKind::Query;
            tr.steps.push_back(s);
            continue;
        }
        if (first.kind != Kind::Word)
            fail(QStringLiteral("block statement starting with ") + first.text);
        static const QSet<QString> dml{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
        if (dml.contains(first.text)) {
            tr.steps.push_back(sqlStep(b, se));
            continue;
        }
        // Refused by name here, since otherwise they would be looked up as routines and reported
        // as unknown ones.
        static const QSet<QString> plsql{QStringLiteral("IF"), QStringLiteral("LOOP"), QStringLiteral("FOR"),
                                         QStringLiteral("WHILE"), QStringLiteral("EXIT"), QStringLiteral("RAISE"),
                                         QStringLiteral("EXECUTE"), QStringLiteral("RETURN"), QStringLiteral("OPEN"),
                                         QStringLiteral("FETCH"), QStringLiteral("CLOSE"), QStringLiteral("GOTO"),
                                         QStringLiteral("BEGIN"), QStringLiteral("SELECT"), QStringLiteral("DECLARE")};
        if (plsql.contains(first.text))
            fail(QStringLiteral("PL/SQL ") + first.text + QStringLiteral(" in a block"));
        const int j = nameEnd(b, se);
        if (j < se && isPunct(t[size_t(j)], ":="))
            fail(QStringLiteral("PL/SQL variable assignment"));
        QStringList parts;
        for (int k = b; k < j; k += 2)
            parts << t[size_t(k)].text;
        const QString routine = parts.join(QLatin1Char('.'));
        std::vector<std::pair<int, int>> args;
        if (j < se) {
            // The argument list must reach to the end of the statement. A routine without
            // arguments may leave out the brackets, and then the list stays empty.
            if (!isPunct(t[size_t(j)], "(") || matching(j, se) != se - 1)
                fail(QStringLiteral("block statement ") + routine);
            int argStart = j + 1, depth = 0;
            for (int k = j + 1; k < se; ++k) {
                // The decrement comes after the comparison, so inner brackets lower the depth and
                // the outermost one closes the last argument. For empty brackets no argument is
                // added.
                if (isPunct(t[size_t(k)], "("))
                    ++depth;
                else if (isPunct(t[size_t(k)], ")") && depth-- == 0) {
                    if (k > argStart)
                        args.emplace_back(argStart, k);
                } else if (depth == 0 && isPunct(t[size_t(k)], ",")) {
                    args.emplace_back(argStart, k);
                    argStart = k + 1;
                }
            }
        }
        const Routine *r = FindRoutine(routine, int(args.size()));
        if (!r)
            fail(QStringLiteral("unknown routine %1 with %2 arguments").arg(routine).arg(args.size()));
        Step s;
        s.kind = Step::Call;
        s.routine = r->name;
        s.arity = int(args.size());
        QStringList exprs;
        stepBinds.clear();
        for (size_t a = 0; a < args.size(); ++a) {
            const auto [ab, ae] = args[a];
            // The value of an OUT or IN OUT argument is written back after the call, which takes a
            // bind parameter and not an expression.
            const bool out = r->params[a] != ParamMode::In;
            if (out && !(ae == ab + 1 && t[size_t(ab)].kind == Kind::Param))
                fail(QStringLiteral("OUT argument %1 of %2 is not a bind parameter").arg(a + 1).arg(routine));
            // One entry per argument, empty for IN, so on SQLite the position in this list is also
            // the position in the routine's argument list.
            s.outParams.push_back(out ? t[size_t(ab)].text.toUpper() : QString());
            // The server function takes the IN and IN OUT values.
            if (!pg || r->params[a] != ParamMode::Out)
                exprs << range(ab, ae);
        }
        // PostgreSQL runs the function itself and returns its OUT values as columns. On SQLite the
        // SELECT merely evaluates the arguments, OUT ones included so that the positions hold, and
        // runSteps passes them to the routine's body. Without arguments the text stays empty and
        // nothing is selected.
        if (pg)
            s.sql = QStringLiteral("SELECT * FROM ") + pgRoutineName(r->name) + QLatin1Char('(') + exprs.join(QLatin1Char(',')) + QLatin1Char(')');
        else if (!exprs.isEmpty())
            s.sql = QStringLiteral("SELECT ") + exprs.join(QLatin1Char(','));
        s.bindNames = stepBinds;
        s.statementKind = StatementKind::Query;
        tr.steps.push_back(s);
    }
    tr.params = params;
    return tr;
}

// Entries are shared and const, so a caller may go on using a translation after the cache has been
// cleared.
struct Cache {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const Translation>> entries[2];  // per target
};

Cache &cache()
{
    static Cache c;
    return c;
}

std::unique_ptr<Statement> runStatement(Connection &c, const Step &s, const Binds &binds)
{
    auto statement = c.Prepare(s.Statement());
    statement->Execute(binds.get);
    return statement;
}

// Gives the first row, or an empty list when there is none. Callers read it with value(), which
// yields a null QVariant for a missing column, so an expression without a row assigns NULL.
QVariantList selectRow(Connection &c, const Step &s, const Binds &binds)
{
    auto statement = runStatement(c, s, binds);
    std::vector<RawValue> raw(size_t(statement->ColumnCount()));
    QVariantList row;
    if (statement->Next(raw.data()))
        for (const RawValue &v : raw)
            row << v.ToVariant();
    statement->Reset();
    return row;
}

struct Watched {
    QString name;   // the table's own name: each engine's text spells its schema its own way
    std::function<void()> forget;
};

struct Watches {
    std::mutex mutex;
    std::vector<Watched> tables;
};

Watches &watches()
{
    static Watches w;
    return w;
}

// The callbacks are gathered under the lock and run after it is released, because one that calls
// WhenWritten would otherwise wait for a mutex its own thread holds. The name is searched as plain
// text, so a write to TITULO_ITEM also notifies a watcher of TITULO: rather one notice too many
// than one missed.
void noteWrite(const QString &sql)
{
    std::vector<std::function<void()>> due;
    {
        Watches &w = watches();
        std::lock_guard lock(w.mutex);
        for (const Watched &t : w.tables)
            if (sql.contains(t.name, Qt::CaseInsensitive))
                due.push_back(t.forget);
    }
    for (const auto &forget : due)
        forget();
}

// Runs the steps in order and returns the row count of the last SQL step, or -1 when there was
// none. An exception leaves the remaining steps undone; ExecuteTranslation decides whether it goes
// further.
int runSteps(Connection &c, const Translation &tr, const Binds &binds)
{
    int affected = -1;
    for (const Step &s : tr.steps) {
        switch (s.kind) {
        case Step::Nothing:
            break;
        case Step::Commit:
            if (c.InTransaction())
                c.Commit();
            break;
        case Step::Rollback:
            c.Rollback();
            break;
        case Step::Sql: {
            auto statement = runStatement(c, s, binds);
            std::vector<RawValue> raw(size_t(statement->ColumnCount()));
            // Rows are read to the end and dropped, so the statement has run completely before its
            // count is asked for.
            while (statement->Next(raw.data())) {
            }
            affected = statement->RowsAffected();
            if (s.statementKind == StatementKind::Change)
                noteWrite(s.sql);
            break;
        }
        case Step::Assign: {
            const QVariantList row = selectRow(c, s, binds);
            // Binds may come without a setter; the expression is still evaluated, its value is
            // then discarded.
            if (binds.set)
                binds.set(s.target, row.value(0));
            break;
        }
        case Step::Call: {
            if (targetOf(tr.target).server) {
                // The server runs the routine itself: its OUT values are the
                // columns of the row the calling SELECT gives, in order.
                const QVariantList outs = s.sql.isEmpty() ? QVariantList() : selectRow(c, s, binds);
                // The row holds the OUT and IN OUT values without gaps, so it needs a counter
                // apart from the argument position: for the arguments IN, OUT, IN OUT the second
                // takes column 0 and the third column 1.
                int next = 0;
                for (const QString &out : s.outParams)
                    if (!out.isEmpty() && binds.set)
                        binds.set(out, outs.value(next++));
                break;
            }
            // A step keeps name and number of arguments, not a pointer, so the routine is looked
            // up again at run time and may by then be missing.
            const Routine *r = FindRoutine(s.routine, s.arity);
            if (!r)
                throw EDatabaseError(QStringLiteral("ORA-06550: routine %1 is not declared").arg(s.routine));
            QVariantList args = s.sql.isEmpty() ? QVariantList() : selectRow(c, s, binds);
            // The body leaves its results in the same list, and they are read back from the
            // positions of the OUT arguments.
            r->body(c, args);
            for (size_t a = 0; a < s.outParams.size(); ++a)
                if (!s.outParams[a].isEmpty() && binds.set)
                    binds.set(s.outParams[a], args.value(int(a)));
            break;
        }
        }
    }
    return affected;
}

} // namespace

bool IsKnownSchema(const QString &upperName)
{
    return knownSchemas().contains(upperName);
}

// True also for a text that yields no tokens at all.
bool IsEmptyStatement(const QString &oracleText)
{
    for (const Token &k : tokenize(oracleText))
        if (!isPunct(k, ";"))
            return false;
    return true;
}

namespace {

// What is read off a statement's text, kept per text: a screen sets and
// opens the same texts again and again (each search rewrites its
// statement's sections). A text that may carry a password (SET ROLE ...
// IDENTIFIED BY) is not kept.
template <class T>
class PerText {
public:
    template <class Read>
    T Get(const QString &text, Read read)
    {
        {
            // The lock is released while the text is read. Two threads may then read the same text
            // twice, which costs time but gives the same value, as long as the reader depends on
            // the text alone.
            std::lock_guard lock(m_mutex);
            const auto it = m_known.constFind(text);
            if (it != m_known.constEnd())
                return *it;
        }
        T value = read();
        if (text.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive))
            return value;
        std::lock_guard lock(m_mutex);
        // A simple bound on memory: once there are more than 20000 texts the whole map is dropped
        // and fills up again.
        if (m_known.size() > 20000)
            m_known.clear();
        m_known.insert(text, value);
        return value;
    }

private:
    std::mutex m_mutex;
    QHash<QString, T> m_known;
};

QHash<QString, int> readPaddedColumnSizes(const QString &oracleText)
{
    // RPAD(expr, n) alias / LPAD(expr, n) AS alias: a text column of n.
    QHash<QString, int> sizes;
    const std::vector<Token> t = tokenize(oracleText);
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (!(isWord(t[i], "RPAD") || isWord(t[i], "LPAD")) || !isPunct(t[i + 1], "("))
            continue;
        int depth = 0;
        // Just a comma at depth 1 separates the arguments of the pad call, so in RPAD(NVL(A,'
        // '),40) NOME the inner one is passed over and NOME gets 40.
        size_t close = i + 1, comma = 0;
        for (size_t j = i + 1; j < t.size(); ++j) {
            if (isPunct(t[j], "("))
                ++depth;
            else if (isPunct(t[j], ")") && --depth == 0) {
                close = j;
                break;
            } else if (depth == 1 && isPunct(t[j], ",") && comma == 0) {
                comma = j;
            }
        }
        // The size must be a literal number directly behind the comma; with an expression or a
        // bind the column is left out of the result.
        if (comma == 0 || close + 1 >= t.size() || comma + 1 >= t.size() || t[comma + 1].kind != Kind::Number)
            continue;
        size_t a = close + 1;
        if (isWord(t[a], "AS") && a + 1 < t.size())
            ++a;
        if ((t[a].kind == Kind::Word && !keywords().contains(t[a].text)) || t[a].kind == Kind::Quoted)
            sizes.insert(t[a].text.toUpper(), t[comma + 1].text.toInt());
    }
    return sizes;
}

} // namespace

QHash<QString, int> PaddedColumnSizes(const QString &oracleText)
{
    static PerText<QHash<QString, int>> known;
    return known.Get(oracleText, [&] { return readPaddedColumnSizes(oracleText); });
}

QStringList ParseParamNames(const QString &oracleText)
{
    static PerText<QStringList> known;
    return known.Get(oracleText, [&] {
        QStringList names;
        // Names keep the spelling and order of their first use, and :Ano and :ANO count once, the
        // same rule the Translator follows for its own list.
        for (const Token &k : tokenize(oracleText))
            if (k.kind == Kind::Param && !names.contains(k.text, Qt::CaseInsensitive))
                names << k.text;
        return names;
    });
}

// Does the whole translation without looking at the cache. A construct that cannot be translated
// does not throw here: the result carries the message, no steps, and the parameter names read
// straight from the text.
std::shared_ptr<const Translation> TranslateUncached(const QString &oracleText, Engine target)
{
    auto tr = std::make_shared<Translation>();
    tr->target = target;
    try {
        Tokens tokens = tokenize(oracleText);
        int depth = 0;
        // The rewriting calls itself once per bracket level, so the depth is checked before it
        // starts and an overlong nesting ends in an error instead of using up the stack.
        for (const Token &k : tokens) {
            if (isPunct(k, "(") && ++depth > kMaxNesting)
                throw Fail{QStringLiteral("ORA-00900: invalid SQL statement (parentheses nested deeper than %1 levels)").arg(kMaxNesting)};
            if (isPunct(k, ")"))
                --depth;
        }
        bool outer = false;
        for (size_t i = 0; i < tokens.size() && !outer; ++i)
            outer = isOuterMark(tokens, i);
        // Has to come before the Translator, which would take the mark for an ordinary bracket.
        // PostgreSQL is the engine that needs CROSS JOIN between the unmarked tables.
        if (outer)
            tokens = rewriteOuterJoins(tokens, 0, tokens.size(), targetOf(target).server);
        // Done while binds still carry their names. Once they are numbered, the two uses of one
        // bind can no longer be recognised as equal.
        if (targetOf(target).server)
            groupByResultPositions(tokens);
        Translator translator(std::move(tokens), target);
        *tr = translator.run();
        // Set again because the assignment above replaced the whole object, including the target
        // set at the start.
        tr->target = target;
    } catch (const Fail &f) {
        tr->error = f.message;
        tr->steps.clear();
        tr->params = ParseParamNames(oracleText);
    }
    return tr;
}

// A stored translation holds the answers the routine table gave when it was made. If that table
// changes, texts already translated keep the old result until this is called.
void ClearTranslationCache()
{
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    for (auto &entries : c.entries)
        entries.clear();
}

// The exact text is the key, so two spellings of one statement are stored separately. Translations
// that failed are kept too, and the same text then gives its error without another attempt. The
// lock is not held while translating.
std::shared_ptr<const Translation> Translate(const QString &oracleText, Engine target)
{
    Cache &c = cache();
    auto &entries = c.entries[target == Engine::Postgres ? 1 : 0];
    {
        std::lock_guard lock(c.mutex);
        auto it = entries.constFind(oracleText);
        if (it != entries.constEnd())
            return *it;
    }
    auto tr = TranslateUncached(oracleText, target);
    // SET ROLE carries a password: it is not kept.
    if (tr->steps.size() == 1 && tr->steps[0].kind == Step::Nothing)
        return tr;
    std::lock_guard lock(c.mutex);
    if (entries.size() > 20000)
        entries.clear();
    entries.insert(oracleText, tr);
    return tr;
}

namespace {

// Throws at once, unlike fail(), whose message is stored in a Translation: this path has no such
// result to carry an error.
[[noreturn]] void refusePlain(const QString &what, const QString &sqliteText)
{
    throw EDialectError(QStringLiteral("ORA-03001: unimplemented feature: %1 in a plain SQLite statement on PostgreSQL: %2")
                            .arg(what, sqliteText.simplified()));
}

} // namespace

QString TranslatePlainSqlite(const QString &sqliteText)
{
    // The stand-in's statements: "SCHEMA.OBJECT" names, ?/?N binds, a few
    // SQLite words; anything else of SQLite's own fails by name.
    static const QSet<QString> sqliteOnly{QStringLiteral("JULIANDAY"), QStringLiteral("STRFTIME"), QStringLiteral("DATETIME"),
                                          QStringLiteral("PRINTF"), QStringLiteral("GROUP_CONCAT"), QStringLiteral("PRAGMA"),
                                          QStringLiteral("ROWID"), QStringLiteral("INSTR"), QStringLiteral("GLOB"),
                                          QStringLiteral("ATTACH"), QStringLiteral("VACUUM"), QStringLiteral("TOTAL_CHANGES"),
                                          QStringLiteral("CHANGES"), QStringLiteral("LAST_INSERT_ROWID"), QStringLiteral("TYPEOF"),
                                          QStringLiteral("UNLIKELY"), QStringLiteral("LIKELY")};
    auto refuse = [&](const QString &what) { refusePlain(what, sqliteText); };
    const Tokens t = TokenizeSql(sqliteText, SqlLanguage::Sqlite);
    QStringList out;
    int next = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        switch (k.kind) {
        case Kind::Quoted: {
            // The SQLite side keeps schema and object in one quoted identifier, "SCHEMA.OBJECT",
            // so the part before the first dot has to be cut out of the token.
            const int dot = int(k.text.indexOf(QLatin1Char('.')));
            const QString schema = dot > 0 ? k.text.left(dot).toUpper() : QString();
            if (schema == QLatin1String("SYS")) {
                // "SYS.NEXTVAL"('TOLVA.SEQ') becomes nextval('tolva.seq'). The other functions
                // under SYS are refused.
                if (k.text.compare(QLatin1String("SYS.NEXTVAL"), Qt::CaseInsensitive) == 0 && i + 3 < t.size() && isPunct(t[i + 1], "(")
                    && t[i + 2].kind == Kind::String && isPunct(t[i + 3], ")")) {
                    out << QStringLiteral("nextval(") + t[i + 2].text.toLower() + QLatin1Char(')');
                    i += 3;
                    break;
                }
                refuse(quoted(k.text));
            }
            // A table renamed keeps its schema on the server, which wants the new name alone.
            if (i >= 2 && isWord(t[i - 1], "TO") && isWord(t[i - 2], "RENAME") && knownSchemas().contains(schema)) {
                // In ALTER TABLE "S.A" RENAME TO "S.B" the old name stands three tokens before the
                // new one. The schemas must agree, because the new name is written without one and
                // would silently stay in the old schema.
                const int from = int(i) - 3;
                const bool sameSchema = from >= 0 && t[size_t(from)].kind == Kind::Quoted
                                        && t[size_t(from)].text.section(QLatin1Char('.'), 0, 0).toUpper() == schema;
                if (!sameSchema)
                    refuse(QStringLiteral("RENAME TO another schema"));
                out << pgQuoted(k.text.mid(dot + 1).toUpper()).remove(QLatin1Char('"'));
                break;
            }
            // A package's routine is a function of the schema on the server.
            if (knownSchemas().contains(schema) && k.text.count(QLatin1Char('.')) == 2)
                out << pgRoutineName(k.text);
            else if (knownSchemas().contains(schema))
                out << schema.toLower() + QLatin1Char('.') + pgQuoted(k.text.mid(dot + 1).toUpper()).remove(QLatin1Char('"'));
            else
                out << pgQuoted(k.text);
            break;
        }
        case Kind::Param:
            if (k.sign != QLatin1Char('?'))
                refusePlain(QStringLiteral("named parameter ") + k.sign + k.text, sqliteText);
            // A bare ? counts on from the bind before it, and ?N sets the count: ?, ?5, ? becomes
            // $1, $5, $6.
            next = k.text.isEmpty() ? next + 1 : k.text.toInt();
            out << QLatin1Char('$') + QString::number(next);
            break;
        case Kind::Blob:
            out << QStringLiteral("'\\x") + k.text + QStringLiteral("'::bytea");
            break;
        case Kind::Punct:
            if (k.text == QLatin1String("@") || k.text == QLatin1String("::") || k.text == QLatin1String("$")) {
                refuse(k.text);
            } else {
                out << k.text;
            }
            break;
        case Kind::Word:
            // Session-private tables are reached by the schema's own name.
            if (k.text == QLatin1String("TEMP") && i + 1 < t.size() && isPunct(t[i + 1], ".")) {
                // Skips the dot as well, so TEMP.X is written as X.
                ++i;
                break;
            }
            if (k.text == QLatin1String("IFNULL")) {
                out << QStringLiteral("COALESCE");
                break;
            }
            // INSERT OR REPLACE and UPDATE OR IGNORE are SQLite's own forms, so OR is refused
            // directly behind those two words and allowed as an operator elsewhere.
            if (sqliteOnly.contains(k.text) || (k.text == QLatin1String("OR") && i > 0 && (isWord(t[i - 1], "INSERT") || isWord(t[i - 1], "UPDATE"))))
                refuse(k.text);
            if (k.text.contains(QLatin1Char('$')))
                refuse(k.text);
            out << k.text;
            break;
        default:
            out << k.text;
        }
    }
    return join(out);
}

// Registers a callback that runs after a changing statement whose text contains the table's name;
// a schema in front of the name is dropped. Registrations are not removed again, so what the
// callback refers to must live as long as statements are run, and it is called on the thread that
// did the write.
void WhenWritten(const QString &table, std::function<void()> forget)
{
    Watches &w = watches();
    std::lock_guard lock(w.mutex);
    w.tables.push_back({table.mid(table.lastIndexOf(QLatin1Char('.')) + 1), std::move(forget)});
}

int ExecuteTranslation(Connection &c, const Translation &tr, const Binds &given)
{
    // Checked before the handling of swallowed errors, so a block that cannot be translated is
    // reported even if it ends in WHEN OTHERS THEN NULL.
    if (!tr.error.isEmpty())
        throw EDialectError(tr.error);
    const Binds binds{CheckedValues(given.get), given.set};
    if (!tr.swallowErrors)
        return runSteps(c, tr, binds);
    // WHEN OTHERS THEN NULL: the failing statement leaves no trace, the
    // ones before it stay, the rest of the block is skipped.
    try {
        return runSteps(c, tr, binds);
    } catch (const rtl::Exception &) {
        // The same value as for a run without an SQL step, so a caller cannot tell from it that an
        // error was swallowed. Exceptions of other types still pass through.
        return -1;
    }
}

} // namespace db
