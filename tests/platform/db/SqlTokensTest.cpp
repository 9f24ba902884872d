// The one scanner of SQL text: what each language takes as a literal, a
// comment, a parameter or a name, shown as kind:text per token.
#include "Fixture.h"
#include "platform/db/SqlTokens.h"

#include <gtest/gtest.h>

namespace {

QString shown(const QString &text, db::SqlLanguage language)
{
    static const char kinds[] = {'W', 'Q', 'S', 'B', 'N', 'P', '.'};
    QStringList out;
    for (const db::SqlToken &t : db::TokenizeSql(text, language)) {
        QString one = QLatin1Char(kinds[t.kind]) + QStringLiteral(":") + (t.kind == db::SqlToken::Param ? t.sign + t.text : t.text);
        if (t.kind == db::SqlToken::String)
            one += QStringLiteral("=") + t.Value();
        if (t.unterminated)
            one += QStringLiteral("!");
        // Where it stands gives back what it was written as.
        const bool asWritten = t.kind == db::SqlToken::Word || t.kind == db::SqlToken::String || t.kind == db::SqlToken::Punct;
        if (asWritten)
            EXPECT_EQ(text.mid(t.begin, t.end - t.begin).toUpper(), t.text.toUpper());
        out << one;
    }
    return out.join(QLatin1Char(' '));
}

TEST(SqlTokens, EachLanguageScansItsLiteralsCommentsAndParameters)
{
    FILE_RUN_ONLY("engine-free: the scanner runs no statement");
    using L = db::SqlLanguage;
    const struct {
        L language;
        const char *text;
        const char *expected;
    } cases[] = {
        // shared: doubled quotes, comments anywhere outside literals, operators of two signs
        {L::Oracle, "select 'it''s -- no' a--x\n,b/* 'q */from \"A\"\"B\".c#1", "W:SELECT S:'it''s -- no'=it's -- no W:A .:, W:B W:FROM Q:A\"B .:. W:C#1"},
        {L::Oracle, "x:=:y||:1 <> a::b => .5e-3", "W:X .::= P::y .:|| P::1 .:<> W:A .::: W:B .:=> N:.5e-3"},
        {L::Oracle, "select ':a' from t where c = :a: ", "W:SELECT S:':a'=:a W:FROM W:T W:WHERE W:C .:= P::a .::"},
        {L::Oracle, "select 'open", "W:SELECT S:'open=open!"},
        {L::Oracle, "select \"open", "W:SELECT Q:open!"},
        {L::Oracle, "a /* never closed ; 'x'", "W:A"},
        // SQLite: ?N and named parameters, blobs; # is no part of a name
        {L::Sqlite, "values (?1, ?, :a, @b, $c, X'0aFF', x)", "W:VALUES .:( P:?1 .:, P:? .:, P::a .:, P:@b .:, P:$c .:, B:0aFF .:, W:X .:)"},
        {L::Sqlite, "a$b == c#", "W:A$B .:== W:C .:#"},
        // PostgreSQL: $n, E'' escapes, dollar-quoted bodies
        {L::Postgres, "select $1, E'a\\'b', e'\\\\', 'c\\'", "W:SELECT P:$1 .:, S:E'a\\'b'=a'b .:, S:e'\\\\'=\\ .:, S:'c\\'=c\\"},
        {L::Postgres, "as $x$ select 1; 'q' $x$; $$ -- $$ x", "W:AS S:$x$ select 1; 'q' $x$= select 1; 'q'  .:; S:$$ -- $$= --  W:X"},
        {L::Postgres, "as $body$ never closed", "W:AS S:$body$ never closed= never closed!"},
        {L::Postgres, "e'x' ne'y' a::int", "S:e'x'=x W:NE S:'y'=y W:A .::: W:INT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(QString::fromUtf8(c.text), c.language).toStdString(), c.expected);
    }
}

TEST(SqlTokens, ScriptsSplitAtSemicolonsOutsideLiteralsCommentsAndBodies)
{
    FILE_RUN_ONLY("engine-free: the scanner runs no statement");
    EXPECT_EQ(db::SplitSqlScript(QStringLiteral("a 'x;y' ; -- c;d\nb /* ; */ c;;\"q;\"  "), db::SqlLanguage::Sqlite),
              (QStringList{QStringLiteral("a 'x;y'"), QStringLiteral("b  c"), QStringLiteral("\"q;\"")}));
    EXPECT_EQ(db::SplitSqlScript(QStringLiteral("f() AS $$ a; b $$; g"), db::SqlLanguage::Postgres),
              (QStringList{QStringLiteral("f() AS $$ a; b $$"), QStringLiteral("g")}));
}

} // namespace
