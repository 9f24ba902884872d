// Rows read as they are asked for: what reads the next batch, what reads the
// rest, and the statements of the same connection that must not meet a
// result half read.
#include "Fixture.h"

#include "platform/db/DataSource.h"
#include "platform/db/UpdateSQL.h"

#include <functional>

using namespace dbtest;

namespace {

constexpr int kRows = 1000;
constexpr int kBatch = db::TDataSet::kFetchBatch;

class FetchTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        host->ExecuteScript(QStringLiteral(
            "CREATE TABLE \"TOLVA_FIN.LINHA\"(K NUMERIC PRIMARY KEY, NOME VARCHAR2(20));"
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000) "
            "INSERT INTO \"TOLVA_FIN.LINHA\" SELECT I, 'L' || I FROM N;"));
    }
    std::unique_ptr<db::TQuery> Lines(bool cached = false)
    {
        auto q = Query(QStringLiteral("select k, nome from tolva_fin.linha order by k"));
        q->SetCachedUpdates(cached);
        q->Open();
        return q;
    }
    // Walks from the current record to the end: the keys met, in order.
    static std::vector<int> KeysToEnd(db::TQuery &q)
    {
        std::vector<int> keys;
        for (; !q.Eof(); q.Next())
            keys.push_back(q.FieldByName(QStringLiteral("K")).AsInteger());
        return keys;
    }
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> r;
        for (int k = from; k <= to; ++k)
            r.push_back(k);
        return r;
    }
};

TEST_F(FetchTest, OpenHoldsTheFirstBatchAndMovingOnReadsTheNext)
{
    auto q = Lines();
    EXPECT_EQ(q->FetchedCount(), kBatch);
    EXPECT_FALSE(q->AllFetched());
    EXPECT_EQ(q->MoveBy(kBatch + 20), kBatch + 20);
    EXPECT_EQ(q->RecNo(), kBatch + 21);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("L%1").arg(kBatch + 21));
    EXPECT_EQ(q->FetchedCount(), 2 * kBatch);
    // Back and forth over rows held reads nothing.
    q->First();
    q->MoveBy(50);
    EXPECT_EQ(q->FetchedCount(), 2 * kBatch);
    EXPECT_EQ(KeysToEnd(*q), Range(51, kRows));
    EXPECT_TRUE(q->AllFetched());
    EXPECT_EQ(q->FetchedCount(), kRows);
}

TEST_F(FetchTest, WhatNeedsEveryRowReadsTheRest)
{
    struct Case {
        const char *what;
        std::function<void(db::TQuery &)> run;
        int recNo;     // where it leaves the cursor
        int fetched;   // rows held afterwards
    };
    const std::vector<Case> cases = {
        {"RecordCount", [](db::TQuery &q) { EXPECT_EQ(q.RecordCount(), kRows); }, 1, kRows},
        {"Last", [](db::TQuery &q) { q.Last(); EXPECT_TRUE(q.Eof()); }, kRows, kRows},
        {"Locate beyond", [](db::TQuery &q) { EXPECT_TRUE(q.Locate(QStringLiteral("NOME"), QStringLiteral("L250"))); }, 250, 300},
        {"Locate of nothing", [](db::TQuery &q) { EXPECT_FALSE(q.Locate(QStringLiteral("K"), 5000)); }, 1, kRows},
        {"Lookup beyond",
         [](db::TQuery &q) { EXPECT_EQ(q.Lookup(QStringLiteral("K"), {777}, QStringLiteral("NOME")).toString(), QStringLiteral("L777")); },
         1, 800},
        {"RecNo beyond", [](db::TQuery &q) { q.SetRecNo(640); }, 640, 640},
        {"Refresh beyond",
         [](db::TQuery &q) {
             q.SetRecNo(420);
             q.Refresh();
         },
         420, 420},
        {"Append", [](db::TQuery &q) { q.Append(); q.Cancel(); }, 1, kRows},
    };
    for (const Case &c : cases) {
        auto q = Lines(true);
        ASSERT_EQ(q->FetchedCount(), kBatch) << c.what;
        c.run(*q);
        EXPECT_EQ(q->RecNo(), c.recNo) << c.what;
        EXPECT_EQ(q->FetchedCount(), c.fetched) << c.what;
        EXPECT_EQ(q->FieldByName(QStringLiteral("K")).AsInteger(), c.recNo) << c.what;
    }
}

// A row that fails further on fails the walk where the walk reaches it,
// after every row before it, wherever the dataset's batches begin and end.
TEST_F(FetchTest, ARowFailingFurtherOnFailsTheWalkAfterTheRowsBeforeIt)
{
    // Within the first batch asked for after the open, and with the batch
    // that meets the failure read by the move itself.
    for (const int walked : {30, kBatch + 30}) {
        SCOPED_TRACE(walked);
        auto q = Query(QStringLiteral("select k, 1 / (k - %1) as quociente from tolva_fin.linha order by k").arg(kBatch + 50));
        q->Open();
        EXPECT_EQ(q->MoveBy(walked), walked);
        std::vector<int> keys;
        try {
            for (; !q->Eof(); q->Next())
                keys.push_back(q->FieldByName(QStringLiteral("K")).AsInteger());
            ADD_FAILURE() << "the walk did not fail";
        } catch (const db::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("ORA-01476"))) << e.what();
        }
        EXPECT_EQ(keys, Range(walked + 1, kBatch + 49));
        // Met once: what the dataset holds stays readable.
        EXPECT_EQ(q->FieldByName(QStringLiteral("K")).AsInteger(), kBatch + 49);
    }
}

// Moving every key forward while the ordered scan is half way would meet the
// moved rows again; a rollback would cut the scan short; a write's commit
// would wait for the scan to end. Each reads the rest first, as it stood.
TEST_F(FetchTest, AStatementThatChangesTheDatabaseHasTheRestReadFirst)
{
    struct Case {
        const char *what;
        std::function<void()> change;
        int keyOfFirstAfter;  // the first row's key once the change is done
    };
    const std::vector<Case> cases = {
        {"write through the connection",
         [this] { host->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.LINHA\" SET K = K + 100000")); }, 100001},
        {"write of a query",
         [this] { Exec(QStringLiteral("update tolva_fin.linha set k = k + 100000")); }, 100001},
        {"write in a transaction, committed",
         [this] {
             host->Begin();
             host->Execute(QStringLiteral("DELETE FROM \"TOLVA_FIN.LINHA\" WHERE K <= 500"));
             host->Commit();
         },
         501},
        {"transaction rolled back",
         [this] {
             host->Begin();
             host->Execute(QStringLiteral("DELETE FROM \"TOLVA_FIN.LINHA\""));
             host->Rollback();
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto q = Lines();
        q->MoveBy(30);
        ASSERT_EQ(q->FetchedCount(), kBatch);
        c.change();
        EXPECT_FALSE(host->InTransaction());
        EXPECT_EQ(q->FetchedCount(), kRows);
        EXPECT_EQ(KeysToEnd(*q), Range(31, kRows));
        // Committed: another session sees it.
        auto other = db::Connection::Open(location, QStringLiteral("ana"));
        EXPECT_EQ(other->SelectValue(QStringLiteral("SELECT MIN(K) FROM \"TOLVA_FIN.LINHA\"")).toInt(), c.keyOfFirstAfter);
        host->ExecuteScript(QStringLiteral(
            "DELETE FROM \"TOLVA_FIN.LINHA\";"
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000) "
            "INSERT INTO \"TOLVA_FIN.LINHA\" SELECT I, 'L' || I FROM N;"));
    }
}

TEST_F(FetchTest, ReadsOfTheSameConnectionLeaveTheResultHalfRead)
{
    auto q = Lines();
    auto other = Lines();
    EXPECT_EQ(Select(QStringLiteral("select count(*) from tolva_fin.linha")), QStringLiteral("1000"));
    EXPECT_EQ(q->FetchedCount(), kBatch);
    EXPECT_EQ(other->FetchedCount(), kBatch);
    // Both walk on, each on its own statement.
    other->MoveBy(500);
    EXPECT_EQ(KeysToEnd(*q), Range(1, kRows));
    EXPECT_EQ(KeysToEnd(*other), Range(501, kRows));
}

TEST_F(FetchTest, AResultClosedOrGoneHalfReadLeavesTheConnectionFree)
{
    auto q = Lines();
    q->Close();
    auto gone = Lines();
    gone.reset();
    host->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.LINHA\" SET NOME = 'X' WHERE K = 1"));
    EXPECT_FALSE(host->InTransaction());
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("X"));
    EXPECT_EQ(q->FetchedCount(), kBatch);
    // Changing the text of a result half read closes it first.
    q->SQL().SetText(QStringLiteral("select count(*) n from tolva_fin.linha"));
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("N")).AsInteger(), kRows);
}

TEST_F(FetchTest, BookmarksAndCachedUpdatesSpanTheBatches)
{
    db::TUpdateSQL upd;
    upd.ModifySQL.SetText(QStringLiteral("update tolva_fin.linha set nome = :NOME where k = :OLD_K"));
    upd.InsertSQL.SetText(QStringLiteral("insert into tolva_fin.linha(k, nome) values (:K, :NOME)"));
    auto q = Query(QStringLiteral("select k, nome from tolva_fin.linha order by k"));
    q->SetCachedUpdates(true);
    q->UpdateObject = &upd;
    q->Open();
    q->MoveBy(9);
    const db::TBookmark tenth = q->GetBookmark();
    q->Edit();
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("dez"));
    q->Post();
    q->Insert();
    q->FieldByName(QStringLiteral("K")).SetAsInteger(5000);
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("novo"));
    q->Post();
    EXPECT_EQ(q->FetchedCount(), kBatch + 1);
    q->MoveBy(300);
    EXPECT_EQ(q->FieldByName(QStringLiteral("K")).AsInteger(), 309);
    q->GotoBookmark(tenth);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("dez"));
    q->ApplyUpdates();
    EXPECT_EQ(q->FetchedCount(), kRows + 1);
    EXPECT_EQ(Select(QStringLiteral("select nome from tolva_fin.linha where k in (10, 5000) order by k")),
              QStringLiteral("dez;novo"));
    EXPECT_EQ(Select(QStringLiteral("select count(*) from tolva_fin.linha")), QStringLiteral("1001"));
}

// Many rows of a browse have a column empty: finding its kind reads no more
// than the first batch, and a declared kind holds for every row.
TEST_F(FetchTest, AnExpressionColumnIsTypedFromTheFirstBatchOrAsDeclared)
{
    const QString sql = QStringLiteral("select k, case when k > 150 then k * 1.5 end metade from tolva_fin.linha order by k");
    auto q = Query(sql);
    q->Open();
    EXPECT_EQ(q->FetchedCount(), kBatch);
    EXPECT_EQ(q->FieldByName(QStringLiteral("METADE")).DataType(), db::ftString);
    auto declared = Query(sql);
    declared->DeclareFieldType(QStringLiteral("METADE"), db::ftFloat);
    declared->Open();
    EXPECT_EQ(declared->FetchedCount(), kBatch);
    declared->SetRecNo(151);
    EXPECT_EQ(declared->FieldByName(QStringLiteral("METADE")).DataType(), db::ftFloat);
    EXPECT_DOUBLE_EQ(declared->FieldByName(QStringLiteral("METADE")).AsFloat(), 226.5);
}

TEST_F(FetchTest, CalculatedFieldsAreComputedForEveryBatch)
{
    auto q = Query(QStringLiteral("select k from tolva_fin.linha order by k"));
    q->AddCalculatedField(QStringLiteral("DOBRO"), db::ftInteger);
    int computed = 0;
    q->OnCalcFields = [&](db::TDataSet &d) {
        ++computed;
        d.FieldByName(QStringLiteral("DOBRO")).SetAsInteger(2 * d.FieldByName(QStringLiteral("K")).AsInteger());
    };
    q->Open();
    EXPECT_EQ(computed, kBatch);
    q->SetRecNo(333);
    EXPECT_EQ(q->FieldByName(QStringLiteral("DOBRO")).AsInteger(), 666);
    EXPECT_EQ(computed, 333);
}

} // namespace
