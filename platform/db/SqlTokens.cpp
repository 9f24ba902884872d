/*
 * Cuts SQL text into tokens in one pass from left to right, steered by a small table of rules per
 * language, and answers questions about statements from those tokens. TokenizeSql drops comments
 * and keeps each literal whole, so the functions built on it never mistake a semicolon or keyword
 * inside one for SQL. Tokens carry their offsets in the source, which SplitSqlScript needs to copy
 * statements as they were written. The functions that classify a statement read it by the Postgres
 * rules. Nothing is kept between calls but constant tables.
 */
#include "platform/db/SqlTokens.h"

#include <algorithm>
#include <cstring>

namespace db {
namespace {

// What sets the languages apart; everything else is scanned alike.
struct Rules {
    bool hashInWords;     // Oracle's names take '#' ($ they all take)
    const char *signs;    // what starts a parameter: a name follows (digits after '?' and '$')
    bool blobs;           // X'0A0B'
    bool escapeStrings;   // E'it\'s'
    bool dollarQuotes;    // $tag$ ... $tag$ bodies, read as one String
};

const Rules &rulesOf(SqlLanguage language)
{
    // Indexed by the value of the enum, so the rows must stay in the order of SqlLanguage's
    // members.
    static const Rules table[] = {
        /* Oracle   */ {true, ":", false, false, false},
        /* Sqlite   */ {false, ":?@$", true, false, false},
        /* Postgres */ {false, "$", false, true, true},
    };
    return table[int(language)];
}

bool isWordChar(QChar c, const Rules &r)
{
    // Digits and '$' count too, so V$SESSION is one word in all three languages, while A#B is one
    // only for Oracle.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || (r.hashInWords && c == QLatin1Char('#'));
}

// The end of a literal opened at `open` by `quote`, past its closing quote;
// a doubled quote stands for one. n when the text ends first.
qsizetype literalEnd(const QString &s, qsizetype open, QChar quote, bool backslashes)
{
    const qsizetype n = s.size();
    for (qsizetype j = open + 1; j < n; ++j) {
        // The character after a backslash is stepped over unread, so \' does not close the
        // literal. If the backslash is the last character, j runs past the end and n is returned.
        if (backslashes && s[j] == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (s[j] != quote)
            continue;
        // For 'a''b' opened at 0, the quotes at 3 and 4 are not confused with an end: the pair at
        // 2 and 3 is skipped, the quote at 5 closes, and 6 is returned.
        if (j + 1 < n && s[j + 1] == quote) {
            ++j;
            continue;
        }
        return j + 1;
    }
    return n;
}

// The tag of a dollar quote starting at i ("$body$", "$$"), empty for none.
QString dollarTag(const QString &s, qsizetype i)
{
    qsizetype j = i + 1;
    // A digit cannot come first in a tag, which keeps $1 a parameter.
    while (j < s.size() && (s[j].isLetter() || s[j] == QLatin1Char('_') || (j > i + 1 && s[j].isDigit())))
        ++j;
    return j < s.size() && s[j] == QLatin1Char('$') ? s.mid(i, j + 1 - i) : QString();
}

// A comment starting at i: its end, or -1 for none.
qsizetype commentEnd(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    if (i + 1 >= n)
        return -1;
    if (s[i] == QLatin1Char('-') && s[i + 1] == QLatin1Char('-')) {
        const qsizetype eol = s.indexOf(QLatin1Char('\n'), i + 2);
        // The line break is not part of the comment, so SqlBetweenTokens keeps it and the words on
        // either side stay apart.
        return eol < 0 ? n : eol;
    }
    if (s[i] == QLatin1Char('/') && s[i + 1] == QLatin1Char('*')) {
        const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
        return close < 0 ? n : close + 2;
    }
    return -1;
}

} // namespace

QString SqlToken::Value() const
{
    // Other kinds already had their quotes or signs taken off by TokenizeSql; a String keeps its
    // source form until here.
    if (kind != String)
        return text;
    qsizetype from = 0;
    const bool escapes = text.startsWith(QLatin1Char('E')) || text.startsWith(QLatin1Char('e'));
    if (escapes)
        from = 1;
    if (text.startsWith(QLatin1Char('$'))) {
        // tag is the length of the opening tag with both its signs. For $b$hi$b$ it is 3, and 8 -
        // 2 * 3 leaves the two characters of hi; an unterminated body has only the opening tag to
        // take off.
        const qsizetype tag = text.indexOf(QLatin1Char('$'), 1) + 1;
        return text.mid(tag, text.size() - (unterminated ? 1 : 2) * tag);
    }
    QString out;
    // The closing quote is left out, if there is one.
    const qsizetype last = unterminated ? text.size() : text.size() - 1;
    for (qsizetype j = from + 1; j < last; ++j) {
        // E'it\'s' yields it's: apart from n and t, the character after the backslash is taken as
        // it stands.
        if (escapes && text[j] == QLatin1Char('\\') && j + 1 < last) {
            const QChar e = text[++j];
            out += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : e;
            continue;
        }
        // Steps over the first quote of a doubled pair, so that just one is added.
        if (text[j] == QLatin1Char('\'') && j + 1 < last && text[j + 1] == QLatin1Char('\''))
            ++j;
        out += text[j];
    }
    return out;
}

std::vector<SqlToken> TokenizeSql(const QString &s, SqlLanguage language)
{
    const Rules &r = rulesOf(language);
    std::vector<SqlToken> out;
    const qsizetype n = s.size();
    // The pointer returned is good only until the next push, which may move the vector's storage;
    // callers set the remaining fields at once.
    auto push = [&](SqlToken::Kind kind, qsizetype b, qsizetype e, QString text) {
        SqlToken t;
        t.kind = kind;
        t.text = std::move(text);
        t.begin = b;
        t.end = e;
        out.push_back(std::move(t));
        return &out.back();
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Has to come before the operators, or the dashes and the slash would be read as
        // punctuation.
        if (const qsizetype comment = commentEnd(s, i); comment >= 0) {
            i = comment;
            continue;
        }
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        // A letter or '$' right behind a word character does not open a literal or a parameter: in
        // 1E'x' the E follows a digit, so it is read as a word and 'x' as a plain string.
        const bool glued = i > 0 && isWordChar(s[i - 1], r);
        if (c == QLatin1Char('\'') || (r.escapeStrings && (c == QLatin1Char('E') || c == QLatin1Char('e')) && next == QLatin1Char('\'') && !glued)) {
            const qsizetype quote = c == QLatin1Char('\'') ? i : i + 1;
            // Backslashes escape only when the E prefix is there, that is, when the quote is not
            // at i itself.
            const qsizetype e = literalEnd(s, quote, QLatin1Char('\''), quote != i);
            SqlToken *t = push(SqlToken::String, i, e, s.mid(i, e - i));
            // An opening quote alone at the end of the text is also its last character, hence the
            // test on the length.
            t->unterminated = e == n && (e - quote < 2 || s[e - 1] != QLatin1Char('\''));
            i = e;
        } else if (c == QLatin1Char('"')) {
            const qsizetype e = literalEnd(s, i, c, false);
            const bool open = e == n && (e - i < 2 || s[e - 1] != QLatin1Char('"'));
            // "A""B" becomes A"B. The case is kept, unlike that of a Word.
            SqlToken *t = push(SqlToken::Quoted, i, e, s.mid(i + 1, e - i - (open ? 1 : 2)).replace(QLatin1String("\"\""), QLatin1String("\"")));
            t->unterminated = open;
            i = e;
        } else if (r.blobs && (c == QLatin1Char('X') || c == QLatin1Char('x')) && next == QLatin1Char('\'') && !glued) {
            const qsizetype e = literalEnd(s, i + 1, QLatin1Char('\''), false);
            const bool open = e == n && (e - i < 3 || s[e - 1] != QLatin1Char('\''));
            // For X'0A0B', 7 characters long, the prefix and both quotes take 3 and leave the 4
            // digits.
            SqlToken *t = push(SqlToken::Blob, i, e, s.mid(i + 2, e - i - (open ? 2 : 3)));
            t->unterminated = open;
            i = e;
        } else if (r.dollarQuotes && c == QLatin1Char('$') && !glued && !dollarTag(s, i).isEmpty()) {
            // Tried before the parameters, as '$' also starts those in Postgres; $1 has no tag and
            // goes on to them.
            const QString tag = dollarTag(s, i);
            const qsizetype close = s.indexOf(tag, i + tag.size());
            const qsizetype e = close < 0 ? n : close + tag.size();
            SqlToken *t = push(SqlToken::String, i, e, s.mid(i, e - i));
            t->unterminated = close < 0;
            i = e;
        } else if (c == QLatin1Char(':') && (next == QLatin1Char(':') || next == QLatin1Char('='))) {
            // Taken as a pair before ':' can be seen as the sign of a parameter, so the cast in
            // A::TEXT does not yield one named TEXT.
            push(SqlToken::Punct, i, i + 2, s.mid(i, 2));
            i += 2;
        } else if (c.unicode() != 0 && c.unicode() < 128 && std::strchr(r.signs, char(c.unicode())) && !(c == QLatin1Char('$') && glued)) {
            // ?N and a server's $N take digits, the others a name.
            const bool digits = c == QLatin1Char('?') || language == SqlLanguage::Postgres;
            qsizetype e = i + 1;
            while (e < n && (digits ? s[e].isDigit() : isWordChar(s[e], r)))
                ++e;
            if (e == i + 1 && c != QLatin1Char('?')) {
                // A sign without a name is no parameter (SQLite's lone ? is one).
                push(SqlToken::Punct, i, e, QString(c));
            } else {
                // The text is the name without its sign and in its own case: :Id gives Id with
                // sign ':'. A lone ? has empty text.
                SqlToken *t = push(SqlToken::Param, i, e, s.mid(i + 1, e - i - 1));
                t->sign = c;
            }
            i = e;
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            qsizetype j = i;
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                ++j;
            // The exponent belongs to the number only when a digit follows, after a sign or not:
            // 2E-3 is one token, but 1ELSE is the number 1 and the word ELSE.
            if (j + 1 < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))
                && (s[j + 1].isDigit() || ((s[j + 1] == QLatin1Char('-') || s[j + 1] == QLatin1Char('+')) && j + 2 < n && s[j + 2].isDigit()))) {
                j += 2;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            push(SqlToken::Number, i, j, s.mid(i, j - i));
            i = j;
        } else if (isWordChar(c, r)) {
            qsizetype j = i;
            while (j < n && isWordChar(s[j], r))
                ++j;
            // Upper case lets keywords be compared directly; the source spelling can still be
            // reached through begin and end.
            push(SqlToken::Word, i, j, s.mid(i, j - i).toUpper());
            i = j;
        } else {
            static const char *const pairs[] = {"||", "<=", ">=", "<>", "!=", "=>", "=="};
            qsizetype e = i + 1;
            for (const char *p : pairs)
                if (s.mid(i, 2) == QLatin1String(p))
                    e = i + 2;
            push(SqlToken::Punct, i, e, s.mid(i, e - i));
            i = e;
        }
    }
    return out;
}

QString SqlBetweenTokens(const QString &text, qsizetype from, qsizetype to, const QString &comment)
{
    // The range must not start inside a literal, since two dashes there would be taken for a
    // comment.
    QString out;
    for (qsizetype i = from; i < to;) {
        const qsizetype end = commentEnd(text, i);
        if (end >= 0) {
            out += comment;
            // A comment may reach beyond the range asked for; the cap ends the loop at to.
            i = std::min(end, to);
        } else {
            out += text[i++];
        }
    }
    return out;
}

QStringList SplitSqlScript(const QString &text, SqlLanguage language)
{
    QStringList out;
    QString current;
    qsizetype from = 0;  // the end of the last token taken
    auto flush = [&] {
        // Pieces with nothing but space are dropped, so ;; adds no empty statement.
        if (!current.trimmed().isEmpty())
            out << current.trimmed();
        current.clear();
    };
    for (const SqlToken &t : TokenizeSql(text, language)) {
        // Copies the gap before the token without its comments, and the token from the source, as
        // t.text may lack its quotes or sign. SELECT 'a;b'; COMMIT gives two statements, SELECT
        // 'a;b' and COMMIT.
        current += SqlBetweenTokens(text, from, t.begin, QString());
        from = t.end;
        if (IsPunct(t, ";"))
            flush();
        else
            current += text.mid(t.begin, t.end - t.begin);
    }
    current += SqlBetweenTokens(text, from, text.size(), QString());
    flush();
    return out;
}

StatementKind ClassifyStatement(const QString &sql)
{
    const std::vector<SqlToken> t = TokenizeSql(sql, SqlLanguage::Postgres);
    size_t n = t.size();
    // Closing semicolons are left out of n, because the checks below compare the exact number of
    // tokens.
    while (n > 0 && IsPunct(t[n - 1], ";"))
        --n;
    if (n == 0)
        return StatementKind::Change;
    const SqlToken &head = t[0];
    if (IsWord(head, "SELECT") || IsWord(head, "WITH") || IsPunct(head, "(")) {
        int depth = 0;
        // A FOR inside parentheses does not count, as in SUBSTRING(A FROM 1 FOR 2). The loop stops
        // one short of n so that t[i + 1] can be read.
        for (size_t i = 0; i + 1 < n; ++i) {
            if (IsPunct(t[i], "("))
                ++depth;
            else if (IsPunct(t[i], ")"))
                --depth;
            else if (depth == 0 && IsWord(t[i], "FOR")
                     && (IsWord(t[i + 1], "UPDATE") || IsWord(t[i + 1], "SHARE") || IsWord(t[i + 1], "NO") || IsWord(t[i + 1], "KEY")))
                return StatementKind::RowLock;
        }
        return StatementKind::Query;
    }
    // A single name after the word, as the transaction commands have it.
    auto named = [&](size_t from) { return n == from + 1 && (t[from].kind == SqlToken::Word || t[from].kind == SqlToken::Quoted); };
    // BEGIN followed by anything else, such as the body of a block, falls through to Change.
    if (IsWord(head, "BEGIN") && (n == 1 || (n == 2 && (IsWord(t[1], "TRANSACTION") || IsWord(t[1], "WORK")))))
        return StatementKind::Begin;
    if ((IsWord(head, "SAVEPOINT") && named(1)) || (IsWord(head, "RELEASE") && (named(1) || (n == 3 && IsWord(t[1], "SAVEPOINT") && named(2)))))
        return StatementKind::Savepoint;
    if (IsWord(head, "COMMIT") || IsWord(head, "END") || IsWord(head, "ROLLBACK"))
        return StatementKind::TransactionEnd;
    return StatementKind::Change;
}

bool ChangesSchema(const QString &sql)
{
    // The commands that take a table's exclusive lock, at the head of any
    // statement of the text.
    static const char *const kChanges[] = {"CREATE", "ALTER", "DROP", "TRUNCATE", "LOCK", "COMMENT", "REINDEX", "CLUSTER", "VACUUM"};
    const std::vector<SqlToken> t = TokenizeSql(sql, SqlLanguage::Postgres);
    for (size_t i = 0; i < t.size(); ++i) {
        // Looks just at the first token and those right after a semicolon: SELECT 1; DROP TABLE T
        // is a change, a column named COMMENT is not.
        if (i > 0 && !IsPunct(t[i - 1], ";"))
            continue;
        for (const char *word : kChanges)
            if (IsWord(t[i], word))
                return true;
    }
    return false;
}

bool DrawsOnlyFromSequences(const QString &sql)
{
    // Most texts are told apart without reading them.
    if (!sql.contains(QLatin1String("nextval"), Qt::CaseInsensitive))
        return false;
    const std::vector<SqlToken> t = TokenizeSql(sql, SqlLanguage::Postgres);
    size_t n = t.size();
    while (n > 0 && IsPunct(t[n - 1], ";"))
        --n;
    if (n == 0 || !IsWord(t[0], "SELECT"))
        return false;
    // nextval('sequence') [[AS] alias], each of the list.
    size_t i = 1;
    for (;;) {
        // The length is checked first, so the four reads stay in range; a comma with nothing after
        // it fails here too.
        if (i + 4 > n || !IsWord(t[i], "NEXTVAL") || !IsPunct(t[i + 1], "(") || t[i + 2].kind != SqlToken::String
            || !IsPunct(t[i + 3], ")"))
            return false;
        i += 4;
        if (i < n && IsWord(t[i], "AS"))
            ++i;
        // FROM is not taken as an alias, or the check for DUAL below would miss it.
        if (i < n && (t[i].kind == SqlToken::Quoted || (t[i].kind == SqlToken::Word && !IsWord(t[i], "FROM"))))
            ++i;
        if (i < n && IsPunct(t[i], ",")) {
            ++i;
            continue;
        }
        break;
    }
    // One row: from nothing, or from DUAL.
    return i == n
           || (i + 4 == n && IsWord(t[i], "FROM") && IsWord(t[i + 1], "ORACOMPAT") && IsPunct(t[i + 2], ".") && IsWord(t[i + 3], "DUAL"));
}

} // namespace db
