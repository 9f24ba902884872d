#pragma once
// The one scanner of SQL text: quotes, comments, literals and parameters
// the same for every reader (the dialect, the update statements, the
// classification of statements, the server's scripts). The languages differ
// in a few signs only; see the table in SqlTokens.cpp.
#include "platform/db/SqlStatement.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db {

// Oracle: the module's statements. Sqlite: the stand-in's scripts and plain
// statements. Postgres: a server's own text.
enum class SqlLanguage { Oracle, Sqlite, Postgres };

struct SqlToken {
    enum Kind { Word, Quoted, String, Blob, Number, Param, Punct };
    SqlToken() = default;
    // A token a reader writes itself, standing nowhere in the source.
    SqlToken(Kind k, QString t) : kind(k), text(std::move(t)) {}
    Kind kind = Punct;
    // Word: upper case. Quoted: the name, doubled quotes undone. String: as
    // written, quotes and all (Value() gives the text). Blob: the hex
    // digits. Param: the name without its sign. Others: as written.
    QString text;
    qsizetype begin = 0, end = 0;  // where it stands in the source
    QChar sign;                    // Param: ':', '?', '@' or '$'
    bool unterminated = false;     // a literal or quoted name the text ends inside

    // A String's text: without its quotes, doubled quotes (and Postgres'
    // E'...' escapes) undone.
    QString Value() const;
};

// Comments and blanks are dropped; nothing ever fails: a reader that minds
// an unterminated literal looks at the token.
std::vector<SqlToken> TokenizeSql(const QString &text, SqlLanguage language);

inline bool IsPunct(const SqlToken &t, const char *p) { return t.kind == SqlToken::Punct && t.text == QLatin1String(p); }
inline bool IsWord(const SqlToken &t, const char *w) { return t.kind == SqlToken::Word && t.text == QLatin1String(w); }

// What stands between two tokens (from the end of one to the start of the
// next): the blanks as written, each comment replaced by `comment`.
QString SqlBetweenTokens(const QString &text, qsizetype from, qsizetype to, const QString &comment);

// The statements of a script, split at the semicolons outside literals,
// quoted names, comments and dollar-quoted bodies; comments are left out,
// everything else stays as written.
QStringList SplitSqlScript(const QString &text, SqlLanguage language);

} // namespace db
