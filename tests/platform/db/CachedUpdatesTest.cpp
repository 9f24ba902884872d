/*
 * Checks how changes posted to a dataset with cached updates reach the database, or stay in the
 * cache when a statement, a post or a commit fails. MakeChanges fills the cache of q, Grava saves
 * it the way an editor would, and Stored reads the table to set against Rows, which reads the
 * dataset. Each statement in upd takes a step that StepCount counts, and FailAtStep picks the one
 * to fail; 0 picks none. Both are shared with the fixture, so SetUp resets them before any step is
 * taken.
 */
#include "Fixture.h"

#include "platform/db/UpdateSQL.h"

using namespace dbtest;

namespace {

// Rows are split by a semicolon and columns by a bar, and a tilde stands for Null: supplier 2 has
// no city.
const char *const kBefore = "1|Ações Ômega|São Paulo;2|beta|~;3|Gama|Rio";
// What MakeChanges leaves: row 1 renamed, row 2 untouched, row 3 gone and row 4 added.
const char *const kAfter = "1|alterado|São Paulo;2|beta|~;4|novo|Lima";

class CachedUpdatesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so this one has to return by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        // One test calls SetUp again in its own body, so the counters cannot be taken as fresh
        // here.
        StepCount = 0;
        FailAtStep = 0;
        // Every statement passes through PASSO, which fails the chosen one
        // by making it touch no row.
        upd.InsertSQL.SetText(QStringLiteral("insert into tolva_fin.fornecedor(codigo, nome, cidade) "
                                             "select :CODIGO, :NOME, :CIDADE from dual where tolva.pkg_teste.passo = 1"));
        // The OLD_ parameter carries the key as it was before the edit, which is what finds the
        // stored row.
        upd.ModifySQL.SetText(QStringLiteral("update tolva_fin.fornecedor set nome = :NOME, cidade = :CIDADE\n"
                                             "where codigo = :OLD_CODIGO and tolva.pkg_teste.passo = 1"));
        upd.DeleteSQL.SetText(QStringLiteral("delete tolva_fin.fornecedor where codigo = :OLD_CODIGO and tolva.pkg_teste.passo = 1"));
        q = Query(QStringLiteral("select codigo, nome, cidade from tolva_fin.fornecedor order by codigo"));
        q->UpdateObject = &upd;
        q->SetCachedUpdates(true);
        q->Open();
    }
    void TearDown() override
    {
        q.reset();
        DbTest::TearDown();
    }
    QString Stored() { return Select(QStringLiteral("select codigo, nome, cidade from tolva_fin.fornecedor order by codigo")); }
    // One change of each kind: modify 1, delete 3, insert 4.
    void MakeChanges()
    {
        // Needs the rows of kBefore in q: First is then supplier 1 and Last is supplier 3. The new
        // record is appended, so the dataset keeps the key order that Stored sorts by.
        q->First();
        q->Edit();
        q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("alterado"));
        q->Post();
        q->Last();
        q->Delete();
        q->Append();
        q->FieldByName(QStringLiteral("CODIGO")).SetAsInteger(4);
        q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("novo"));
        q->FieldByName(QStringLiteral("CIDADE")).SetAsString(QStringLiteral("Lima"));
        q->Post();
    }
    // The save of a record editor: a transaction only when none is open,
    // apply, commit; on failure roll back and keep the cache.
    void Grava()
    {
        // When the caller already has a transaction open, nothing is committed or rolled back
        // here; the error that is thrown on leaves that to the caller.
        const bool own = !database->InTransaction();
        if (own)
            database->StartTransaction();
        try {
            q->ApplyUpdates();
            if (own)
                database->Commit();
        } catch (...) {
            if (own)
                database->Rollback();
            // Leaving here skips CommitUpdates, and that is what keeps the changes for another
            // try.
            throw;
        }
        // Has to come after the commit: once the cache is forgotten, a failed commit would leave
        // nothing to save again.
        q->CommitUpdates();
    }
    std::unique_ptr<db::TQuery> q;
    db::TUpdateSQL upd;
};

} // namespace

TEST_F(CachedUpdatesTest, PostOnlyCachesAndApplyWritesAll)
{
    MakeChanges();
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(Rows(*q), QString::fromUtf8(kAfter));
    EXPECT_EQ(Stored(), QString::fromUtf8(kBefore));
    Grava();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(Stored(), QString::fromUtf8(kAfter));
    // One statement each for the modify, the delete and the insert.
    EXPECT_EQ(StepCount, 3);
}

TEST_F(CachedUpdatesTest, FailureAtEachApplyStatementWritesNothingAndKeepsTheCache)
{
    // Two transaction modes times three failing statements make six rounds.
    for (bool callerTransaction : {false, true}) {
        for (int failAt = 1; failAt <= 3; ++failAt) {
            SCOPED_TRACE(QStringLiteral("statement %1, caller transaction %2").arg(failAt).arg(callerTransaction).toStdString());
            // Gives each round the original rows and a step count of 0. The framework's own SetUp
            // has already run before the first round, and its TearDown follows the last one here,
            // so both must bear being called twice in a row.
            SetUp();
            MakeChanges();
            FailAtStep = failAt;
            if (callerTransaction)
                database->StartTransaction();
            EXPECT_THROW(Grava(), db::EDatabaseError);
            // For false this shows that Grava ended its own transaction, for true that it left the
            // caller's open.
            EXPECT_EQ(database->InTransaction(), callerTransaction);
            if (callerTransaction)
                database->Rollback();
            EXPECT_EQ(Stored(), QString::fromUtf8(kBefore));
            EXPECT_TRUE(q->UpdatesPending());
            EXPECT_EQ(Rows(*q), QString::fromUtf8(kAfter));
            // Saved again once the fault is gone.
            FailAtStep = 0;
            // No transaction is open by now in either mode, so this save starts and commits its
            // own.
            Grava();
            EXPECT_EQ(Stored(), QString::fromUtf8(kAfter));
            EXPECT_FALSE(q->UpdatesPending());
            TearDown();
        }
    }
}

TEST_F(CachedUpdatesTest, FailureAtPostAndAtCommit)
{
    // At Post: nothing cached, the edit stays open and can be posted again.
    q->BeforePost = [](db::TDataSet &) { throw db::EDatabaseError(QStringLiteral("recusado")); };
    q->Edit();
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("alterado"));
    EXPECT_THROW(q->Post(), db::EDatabaseError);
    EXPECT_EQ(q->State(), db::dsEdit);
    EXPECT_FALSE(q->UpdatesPending());
    q->BeforePost = nullptr;
    // With the handler gone, the same edit is posted without typing the name again.
    q->Post();
    EXPECT_TRUE(q->UpdatesPending());

    // At Commit: rolled back, the cache still holds the change.
    database->OnCommit = [] { throw db::EDatabaseError(QStringLiteral("ORA-02091: transaction rolled back")); };
    // The update has already run when Commit throws. That happens inside Grava's try block, so the
    // transaction is rolled back and CommitUpdates is not reached.
    EXPECT_THROW(Grava(), db::EDatabaseError);
    EXPECT_FALSE(database->InTransaction());
    EXPECT_EQ(Stored(), QString::fromUtf8(kBefore));
    EXPECT_TRUE(q->UpdatesPending());
    database->OnCommit = nullptr;
    Grava();
    EXPECT_EQ(Select(QStringLiteral("select nome from tolva_fin.fornecedor where codigo = 1")), QStringLiteral("alterado"));
}

TEST_F(CachedUpdatesTest, DatabaseAppliesSeveralDataSetsAtomically)
{
    auto titles = Query(QStringLiteral("select sequencial, observacao from tolva_fin.titulo_pagar order by 1"));
    db::TUpdateSQL titleUpd;
    // This statement takes no step, so steps 1 to 3 all belong to q.
    titleUpd.ModifySQL.SetText(QStringLiteral("update tolva_fin.titulo_pagar set observacao = :OBSERVACAO where sequencial = :OLD_SEQUENCIAL"));
    titles->UpdateObject = &titleUpd;
    titles->SetCachedUpdates(true);
    titles->Open();
    titles->Edit();
    titles->FieldByName(QStringLiteral("OBSERVACAO")).SetAsString(QStringLiteral("junto"));
    titles->Post();
    MakeChanges();
    FailAtStep = 3;  // the last statement of the second dataset
    // The title is written first, and then the third statement of q fails. The count of 0 below
    // shows that the title's update was undone with it.
    EXPECT_THROW(database->ApplyUpdates({titles.get(), q.get()}), db::EDatabaseError);
    EXPECT_EQ(Select(QStringLiteral("select count(*) from tolva_fin.titulo_pagar where observacao = 'junto'")), QStringLiteral("0"));
    EXPECT_TRUE(titles->UpdatesPending());
    FailAtStep = 0;
    database->ApplyUpdates({titles.get(), q.get()});
    EXPECT_FALSE(titles->UpdatesPending() || q->UpdatesPending());
    EXPECT_EQ(Stored(), QString::fromUtf8(kAfter));
    EXPECT_EQ(Select(QStringLiteral("select count(*) from tolva_fin.titulo_pagar where observacao = 'junto'")), QStringLiteral("1"));
}

TEST_F(CachedUpdatesTest, CancelAndCommitUpdates)
{
    MakeChanges();
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(Rows(*q), QString::fromUtf8(kBefore));
    // Works a second time because the cancel brought back rows 1 and 3, which MakeChanges edits
    // and deletes.
    MakeChanges();
    q->CommitUpdates();  // forgets without writing
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(Stored(), QString::fromUtf8(kBefore));
    // Neither dropping nor forgetting the changes ran a statement.
    EXPECT_EQ(StepCount, 0);
}

TEST_F(CachedUpdatesTest, UpdateObjectForms)
{
    // The modify statement replaced at run time and restored.
    const QStringList saved = upd.ModifySQL.List();
    // Touches the single row of DUAL and alters nothing, so the rule of exactly one affected row
    // holds while the supplier table stays as it is.
    upd.ModifySQL.SetText(QStringLiteral("UPDATE DUAL SET DUMMY = DUMMY"));
    q->Edit();
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("so em memoria"));
    q->Post();
    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_EQ(Stored(), QString::fromUtf8(kBefore));
    upd.ModifySQL.Assign(saved);

    // Rows affected must be exactly one.
    upd.ModifySQL.SetText(QStringLiteral("update tolva_fin.fornecedor set cidade = :CIDADE where codigo >= :OLD_CODIGO"));
    // The cursor is on supplier 1, so the condition codigo >= 1 matches all three rows.
    q->Edit();
    q->FieldByName(QStringLiteral("CIDADE")).SetAsString(QStringLiteral("x"));
    q->Post();
    try {
        q->ApplyUpdates();
        ADD_FAILURE() << "three rows updated";
    } catch (const db::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("affected 3 rows"))) << e.what();
    }
    EXPECT_EQ(Stored(), QString::fromUtf8(kBefore));
    // The refused change is still pending and would otherwise be applied with the next one.
    q->CancelUpdates();

    // Expressions around parameters.
    upd.ModifySQL.SetText(QStringLiteral("update tolva_fin.fornecedor set nome = DECODE(:NOME,NULL,'sem nome',:NOME) where codigo = :OLD_CODIGO"));
    q->Edit();
    // The cleared name binds Null to both uses of :NOME. DECODE treats two Nulls as equal, so 'sem
    // nome' is stored.
    q->FieldByName(QStringLiteral("NOME")).Clear();
    q->Post();
    q->ApplyUpdates();
    EXPECT_FALSE(q->UpdatesPending());  // applied outside a transaction: committed at once
    EXPECT_EQ(Select(QStringLiteral("select nome from tolva_fin.fornecedor where codigo = 1")), QStringLiteral("sem nome"));
}

TEST_F(CachedUpdatesTest, CacheOnlyTableWithCommentStatements)
{
    db::TUpdateSQL memory;
    // A statement that holds nothing but a comment has nothing to run, so applying it raises no
    // error and the row lives in the dataset alone.
    memory.InsertSQL.SetText(QStringLiteral("/* nada */"));
    memory.ModifySQL.SetText(QStringLiteral("-- nada\n"));
    // The false condition yields no rows, while the rpad calls still give the set two text columns
    // to fill.
    auto t = Query(QStringLiteral("select rpad(' ', 2) conector, rpad(' ', 30) campo from dual where 1 = 0"));
    t->UpdateObject = &memory;
    t->SetCachedUpdates(true);
    t->Open();
    t->Append();
    t->FieldByName(QStringLiteral("CAMPO")).SetAsString(QStringLiteral("VALOR"));
    t->Post();
    t->Edit();
    t->FieldByName(QStringLiteral("CONECTOR")).SetAsString(QStringLiteral("E"));
    t->Post();
    t->ApplyUpdates();
    EXPECT_EQ(Rows(*t), QStringLiteral("E|VALOR"));
    t->Delete();  // no delete statement: a cache-only delete too
    t->ApplyUpdates();
    EXPECT_TRUE(t->IsEmpty());
}

TEST_F(CachedUpdatesTest, WithoutCacheAPostWritesAtOnce)
{
    auto t = Query(QStringLiteral("select codigo, nome, cidade from tolva_fin.fornecedor order by codigo"));
    t->UpdateObject = &upd;
    t->Open();
    t->Edit();
    t->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("direto"));
    FailAtStep = 1;
    EXPECT_THROW(t->Post(), db::EDatabaseError);
    EXPECT_EQ(t->State(), db::dsEdit);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("direto"));
    // This post takes step 2, and FailAtStep is still 1, so the same edit now goes through.
    t->Post();
    EXPECT_EQ(Select(QStringLiteral("select nome from tolva_fin.fornecedor where codigo = 1")), QStringLiteral("direto"));
    EXPECT_FALSE(t->UpdatesPending());

    // This query has neither an update object nor cached updates, and so it cannot be edited.
    auto readOnly = Query(QStringLiteral("select codigo from tolva_fin.fornecedor"));
    readOnly->Open();
    EXPECT_FALSE(readOnly->CanModify());
    EXPECT_THROW(readOnly->Edit(), db::EDatabaseError);
    EXPECT_TRUE(t->CanModify());
}

TEST_F(CachedUpdatesTest, ApplyingTwiceInOneTransactionWritesEachChangeOnce)
{
    database->StartTransaction();
    q->Append();
    q->FieldByName(QStringLiteral("CODIGO")).SetAsInteger(4);
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("primeiro"));
    q->Post();
    q->ApplyUpdates();
    EXPECT_TRUE(q->UpdatesPending());  // written, not yet committed
    q->Edit();
    q->FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("segundo"));
    q->Post();
    q->ApplyUpdates();  // a modify of the row just inserted, not a second insert
    ASSERT_TRUE(q->Locate(QStringLiteral("CODIGO"), 3));
    q->Delete();
    q->ApplyUpdates();
    // The commit of the transaction settles the applied changes by itself; CommitUpdates is not
    // called.
    database->Commit();
    EXPECT_FALSE(q->UpdatesPending());
    // Row 4 never got a city, hence the tilde, and it appears once, with the second name.
    EXPECT_EQ(Stored(), QStringLiteral("1|Ações Ômega|São Paulo;2|beta|~;4|segundo|~"));
}
