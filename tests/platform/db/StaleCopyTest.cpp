// Two clerks on one row: the save of a record read before another session
// saved the same row must not write its stale copy over that change.
#include "Fixture.h"

#include "platform/db/UpdateSQL.h"

using namespace dbtest;

namespace {

const QString kChanged = QStringLiteral("O registro foi alterado por outro usuário. Feche e abra o registro novamente.");

class StaleCopyTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        other = db::Connection::Open(location, QStringLiteral("bia"));
        otherDatabase = std::make_unique<db::TDatabase>(QStringLiteral("Other_Base"));
        otherDatabase->SetHandle(other.get());
        // As the record editors write: every column back, keyed on the row's key.
        upd.ModifySQL.SetText(kPlain);
    }
    const QString kPlain = QStringLiteral("update tolva_fin.titulo_pagar\n"
                                          "   set numero_titulo = :NUMERO_TITULO, valor = :VALOR,\n"
                                          "       data_vencimento = :DATA_VENCIMENTO, observacao = :OBSERVACAO\n"
                                          " where sequencial = :OLD_SEQUENCIAL");
    // As the title's own statement writes them: empties stored as a mark or
    // zero, dates by the day.
    const QString kWrapped = QStringLiteral("update tolva_fin.titulo_pagar\n"
                                            "   set numero_titulo = NVL(:NUMERO_TITULO, '.'), valor = NVL(:VALOR, 0),\n"
                                            "       data_vencimento = TRUNC(:DATA_VENCIMENTO), observacao = :OBSERVACAO\n"
                                            " where sequencial = :OLD_SEQUENCIAL");
    void TearDown() override
    {
        otherDatabase.reset();
        other.reset();
        DbTest::TearDown();
    }
    // A clerk's copy of title 11, as the detail reads it.
    std::unique_ptr<db::TQuery> Read(db::TDatabase &base, bool cached = true)
    {
        auto q = std::make_unique<db::TQuery>();
        q->Database = &base;
        q->Name = QStringLiteral("MainTable");
        q->SQL().SetText(QStringLiteral("select sequencial, numero_titulo, valor, data_vencimento, observacao, "
                                        "codigo_fornecedor from tolva_fin.titulo_pagar where sequencial = 11"));
        q->UpdateObject = &upd;
        q->SetCachedUpdates(cached);
        q->Open();
        return q;
    }
    // The editor's save: one transaction, apply, commit; on failure nothing.
    static void Save(db::TDatabase &base, db::TQuery &q)
    {
        base.StartTransaction();
        try {
            q.ApplyUpdates();
            base.Commit();
        } catch (...) {
            base.Rollback();
            throw;
        }
        q.CommitUpdates();
    }
    static void Set(db::TQuery &q, const QString &field, const QVariant &value)
    {
        q.Edit();
        q.FieldByName(field).SetValue(value);
        q.Post();
    }
    QString Stored()
    {
        return Select(QStringLiteral("select numero_titulo, valor, data_vencimento, observacao, codigo_fornecedor "
                                     "from tolva_fin.titulo_pagar where sequencial = 11"));
    }

    db::TUpdateSQL upd;
    std::unique_ptr<db::Connection> other;
    std::unique_ptr<db::TDatabase> otherDatabase;
};

} // namespace

TEST_F(StaleCopyTest, ALaterSaveOfAStaleCopyIsRefusedWholeAndWritesNothing)
{
    struct Case {
        const char *what;
        const char *field;     // what the other clerk saved first
        QVariant value;
    };
    const Case cases[] = {
        {"a text", "OBSERVACAO", QStringLiteral("pago em dinheiro")},
        {"an amount", "VALOR", 0.2},
        {"a date", "DATA_VENCIMENTO", 45400.0},
        {"the title number", "NUMERO_TITULO", QStringLiteral("NF-999")},
    };
    for (const QString &statement : {kPlain, kWrapped})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(statement.toStdString());
        upd.ModifySQL.SetText(statement);
        Exec(QStringLiteral("update tolva_fin.titulo_pagar set numero_titulo = 'NF-124', valor = 0.1, "
                            "data_vencimento = 45366.75, observacao = 'obs' where sequencial = 11"));
        auto ana = Read(*database);
        auto bia = Read(*otherDatabase);
        Set(*bia, QString::fromLatin1(c.field), c.value);
        Save(*otherDatabase, *bia);
        const QString afterBia = Stored();

        Set(*ana, QStringLiteral("CODIGO_FORNECEDOR"), 2);
        Set(*ana, QStringLiteral("VALOR"), 7.5);
        try {
            Save(*database, *ana);
            ADD_FAILURE() << "the stale copy was saved";
        } catch (const db::EDatabaseError &e) {
            EXPECT_EQ(e.Message(), kChanged);
        }
        EXPECT_EQ(Stored(), afterBia);
        EXPECT_TRUE(ana->UpdatesPending());  // the clerk's typing is kept for a reread
        EXPECT_FALSE(database->InTransaction());
    }
}

TEST_F(StaleCopyTest, ChangesThatUndoNothingAreSaved)
{
    // The other clerk saved a column this statement does not write, or the
    // same value this clerk writes: nothing of theirs is lost.
    auto ana = Read(*database);
    auto bia = Read(*otherDatabase);
    Set(*bia, QStringLiteral("OBSERVACAO"), QStringLiteral("igual"));
    Save(*otherDatabase, *bia);
    other->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET CODIGO_FORNECEDOR = 3 WHERE SEQUENCIAL = 11"));
    Set(*ana, QStringLiteral("OBSERVACAO"), QStringLiteral("igual"));
    Set(*ana, QStringLiteral("VALOR"), 7.5);
    Save(*database, *ana);
    EXPECT_EQ(Stored(), QStringLiteral("NF-124|7.5|45366.75|igual|3"));

    // Saving twice from one copy is no conflict with oneself.
    Set(*ana, QStringLiteral("VALOR"), 8.25);
    Save(*database, *ana);
    EXPECT_EQ(Stored(), QStringLiteral("NF-124|8.25|45366.75|igual|3"));

    // Nor is a value the statement stores otherwise than typed (the day of
    // a date, a mark for an empty text), saved again from the same copy.
    upd.ModifySQL.SetText(kWrapped);
    Set(*ana, QStringLiteral("NUMERO_TITULO"), QVariant());
    Save(*database, *ana);
    EXPECT_EQ(Stored(), QStringLiteral(".|8.25|45366|igual|3"));
    Set(*ana, QStringLiteral("VALOR"), 9.5);
    Save(*database, *ana);
    EXPECT_EQ(Stored(), QStringLiteral(".|9.5|45366|igual|3"));
}

TEST_F(StaleCopyTest, ARefusedRowLeavesTheCallersTransactionWithoutItsWrite)
{
    // Written as it is posted, inside a transaction that the caller goes on
    // with after the refusal: its commit holds nothing of the stale copy.
    auto ana = Read(*database, false);
    auto bia = Read(*otherDatabase);
    Set(*bia, QStringLiteral("OBSERVACAO"), QStringLiteral("da bia"));
    Save(*otherDatabase, *bia);
    const QString afterBia = Stored();

    database->StartTransaction();
    ana->Edit();
    ana->FieldByName(QStringLiteral("VALOR")).SetValue(7.5);
    try {
        ana->Post();
        ADD_FAILURE() << "the stale copy was saved";
    } catch (const db::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), kChanged);
    }
    ana->Cancel();
    ASSERT_TRUE(database->InTransaction());
    Exec(QStringLiteral("update tolva_fin.titulo_pagar set observacao = 'depois' where sequencial = 12"));
    database->Commit();
    EXPECT_EQ(Stored(), afterBia);
}
