// A file connection keeps the statements it runs by text prepared; reusing
// them must not change a result: a text running inside itself, the values
// of an earlier run, another session's commit, a changed table or a text
// long forgotten.
#include "Fixture.h"
#include "platform/db/Connection.h"
#include "platform/db/Routines.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<db::Connection> Arquivo(const QTemporaryDir &pasta)
{
    return db::Connection::Create(pasta.filePath(QStringLiteral("cache.db")), QStringLiteral("ana"));
}

} // namespace

TEST(StatementCache, ATextRunningInsideItselfGetsItsOwnStatement)
{
    FILE_RUN_ONLY("the file connection's statement cache");
    // A routine whose statement calls the routine again, as the host's
    // value routines call one another.
    db::RegisterFunction(QStringLiteral("TESTE_CACHE.PROFUNDIDADE"), 1, [](db::Connection &c, QVariantList &a) -> QVariant {
        const int n = a[0].toInt();
        if (n == 0) return 0;
        return c.SelectValue(QStringLiteral("SELECT \"TESTE_CACHE.PROFUNDIDADE\"(?) + 1"), {n - 1}).toInt();
    });
    QTemporaryDir pasta;
    auto c = Arquivo(pasta);
    for (int n : {0, 1, 4, 7})
        EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT \"TESTE_CACHE.PROFUNDIDADE\"(?) + 1"), {n}).toInt(), n + 1);
}

TEST(StatementCache, EachRunSeesOnlyItsOwnValuesAndTheLatestCommit)
{
    FILE_RUN_ONLY("the file connection's statement cache");
    QTemporaryDir pasta;
    auto a = Arquivo(pasta);
    a->ExecuteScript(QStringLiteral("CREATE TABLE T (K INTEGER PRIMARY KEY, V TEXT);"
                                    "INSERT INTO T VALUES (1, 'um'), (2, 'dois'), (3, 'tres');"));
    const QString par = QStringLiteral("SELECT COUNT(*) FROM T WHERE K = ?1 OR V = ?2");
    EXPECT_EQ(a->SelectValue(par, {1, QStringLiteral("dois")}).toInt(), 2);
    // A value left out of the next run is NULL, not the last run's.
    EXPECT_EQ(a->SelectValue(par, {3}).toInt(), 1);

    // A read that stopped at its first row holds no snapshot: another
    // session's commit is seen by the next run of the same text.
    const QString primeira = QStringLiteral("SELECT V FROM T ORDER BY K");
    EXPECT_EQ(a->SelectValue(primeira).toString(), QStringLiteral("um"));
    auto b = db::Connection::Open(a->Location(), QStringLiteral("bia"));
    b->Execute(QStringLiteral("UPDATE T SET V = 'ONE' WHERE K = 1"));
    EXPECT_EQ(a->SelectValue(primeira).toString(), QStringLiteral("ONE"));
    // ... and it does not keep the other session from writing again.
    EXPECT_EQ(b->Execute(QStringLiteral("DELETE FROM T WHERE K = 3")), 1);
    EXPECT_EQ(a->SelectRows(QStringLiteral("SELECT * FROM T")).size(), 2);

    // A failed run leaves the text usable.
    EXPECT_THROW(a->Execute(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {1, QStringLiteral("de novo")}), std::exception);
    EXPECT_EQ(a->Execute(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {9, QStringLiteral("nove")}), 1);
}

TEST(StatementCache, ATableMadeAgainAndTextsLongForgottenReadAsNew)
{
    FILE_RUN_ONLY("the file connection's statement cache");
    QTemporaryDir pasta;
    auto c = Arquivo(pasta);
    c->ExecuteScript(QStringLiteral("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (1);"));
    const QString todas = QStringLiteral("SELECT * FROM T");
    ASSERT_EQ(c->SelectRows(todas).value(0).size(), 1);
    c->Execute(QStringLiteral("DROP TABLE T"));
    c->ExecuteScript(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT); INSERT INTO T VALUES (2, 'b');"));
    const QList<QVariantList> linhas = c->SelectRows(todas);
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_EQ(linhas[0], (QVariantList{2, QStringLiteral("b")}));

    // Far more texts than are kept: the first is prepared again and still right.
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(c->SelectValue(QStringLiteral("SELECT A + %1 FROM T").arg(i)).toInt(), 2 + i);
    EXPECT_EQ(c->SelectValue(QStringLiteral("SELECT A + 0 FROM T")).toInt(), 2);
}
