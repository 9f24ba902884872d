/*
 * Exercises datasets over three suppliers and their payable titles: states and event order,
 * navigation, conversions, bound controls, calculated fields, master and detail, blobs and large
 * fetched sets. DataSetTest prepares q but leaves it closed, so a test can attach its handlers
 * before opening it. Recorder logs the dataset's events and Control the notifications of a data
 * link; their logs are emptied between steps so that a comparison covers one action. q caches its
 * updates, so the stored table changes only on an apply. FetchedRowsTest adds 2500 rows of mixed
 * value kinds to check records kept as they were fetched.
 */
#include "Fixture.h"

#include "platform/db/DataSource.h"
#include "platform/db/Routines.h"
#include "platform/db/UpdateSQL.h"
#include "platform/rtl/Currency.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

using namespace dbtest;
using db::TDataSet;

namespace {

// Records every event of a dataset and every notification of its links.
struct Recorder : db::TDataLink {
    QStringList log;
    explicit Recorder(TDataSet &d)
    {
        // Assigning replaces the handler that was there, so a handler set by a test after the
        // recorder is made silences the recorder for that event. Only the pointer to the name is
        // kept, so it must be a literal.
        auto hook = [this](db::TDataSetNotifyEvent &e, const char *name) {
            e = [this, name](TDataSet &) { log << QString::fromLatin1(name); };
        };
        hook(d.BeforeOpen, "BeforeOpen");
        hook(d.AfterOpen, "AfterOpen");
        hook(d.BeforeClose, "BeforeClose");
        hook(d.AfterClose, "AfterClose");
        hook(d.BeforeInsert, "BeforeInsert");
        hook(d.AfterInsert, "AfterInsert");
        hook(d.BeforeEdit, "BeforeEdit");
        hook(d.AfterEdit, "AfterEdit");
        hook(d.BeforePost, "BeforePost");
        hook(d.AfterPost, "AfterPost");
        hook(d.BeforeCancel, "BeforeCancel");
        hook(d.AfterCancel, "AfterCancel");
        hook(d.BeforeDelete, "BeforeDelete");
        hook(d.AfterDelete, "AfterDelete");
        hook(d.BeforeScroll, "BeforeScroll");
        hook(d.AfterScroll, "AfterScroll");
        hook(d.OnNewRecord, "OnNewRecord");
    }
    // Hands over the names joined by spaces, the form the expected texts use, and starts an empty
    // log.
    QString take()
    {
        const QString s = log.join(QLatin1Char(' '));
        log.clear();
        return s;
    }
};

// Counts link notifications by kind.
struct Control : db::TDataLink {
    QStringList seen;
    QString pending;  // text typed and not yet written
    // The field that UpdateData writes to; it has to be set before pending is.
    QString field;
    void ActiveChanged() override { seen << QStringLiteral("active"); }
    void DataSetChanged() override { seen << QStringLiteral("changed"); }
    void DataSetScrolled() override { seen << QStringLiteral("scrolled"); }
    // A null field is logged as an asterisk.
    void RecordChanged(db::TField *f) override { seen << QStringLiteral("record:") + (f ? f->FieldName() : QStringLiteral("*")); }
    void StateChanged() override { seen << QStringLiteral("state"); }
    void UpdateData() override
    {
        // A control with nothing typed leaves the record alone. A written field reports back as a
        // record notification, so the flush shows up in seen.
        if (!pending.isEmpty())
            DataSource()->DataSet()->FieldByName(field).SetAsString(pending);
        // Emptied so that the next flush does not write the same text again.
        pending.clear();
    }
};

class DataSetTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        Fresh();
        upd.InsertSQL.SetText(QStringLiteral("insert into tolva_fin.fornecedor(codigo, nome, cidade) values (:CODIGO, :NOME, :CIDADE)"));
        upd.ModifySQL.SetText(QStringLiteral("update tolva_fin.fornecedor set nome = :NOME, cidade = :CIDADE where codigo = :OLD_CODIGO"));
        upd.DeleteSQL.SetText(QStringLiteral("delete tolva_fin.fornecedor where codigo = :OLD_CODIGO"));
    }
    void TearDown() override
    {
        q.reset();
        DbTest::TearDown();
    }
    // Replaces q with a new, closed dataset; its handlers and cached changes go with the old one.
    // The condition is put in front of the order clause and may be empty.
    void Fresh(const QString &where = {})
    {
        q = Query(QStringLiteral("select codigo, nome, cidade from tolva_fin.fornecedor %1 order by codigo").arg(where));
        q->UpdateObject = &upd;
        q->SetCachedUpdates(true);
    }
    // Reads the table and not the dataset, so changes that are merely cached do not appear.
    QString Stored() { return Select(QStringLiteral("select codigo, nome, cidade from tolva_fin.fornecedor order by codigo")); }
    std::unique_ptr<db::TQuery> q;
    db::TUpdateSQL upd;
};

using Op = std::function<void(db::TQuery &)>;

// One row of the state table: bring an open dataset into a state, act on it, and compare the
// events, the state, the count and whether an error came out.
struct Transition {
    const char *name;
    Op prepare;   // after Open, not recorded
    Op action;
    // The events of the action alone, separated by spaces; empty when none is expected.
    const char *events;
    db::TDataSetState state;
    // A record still being inserted is not counted: Insert leaves 3, and the post after Append
    // makes 4.
    int recordCount;
    // True for the abort cases, as rtl::Abort leaves the action as an exception.
    bool throws;
};

// The dataset must already be in edit or insert state, or setting the field throws.
void setName(db::TQuery &d) { d.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("novo")); }

} // namespace

TEST_F(DataSetTest, StateMachineAndEvents)
{
    // Takes a pointer to the event member, so one helper serves BeforeInsert, AfterInsert and
    // BeforePost. The result is a prepare step that sets the aborting handler.
    const auto abortIn = [](db::TDataSetNotifyEvent db::TDataSet::*event) {
        return [event](db::TQuery &d) { d.*event = [](TDataSet &) { rtl::Abort(); }; };
    };
    const Op none = [](db::TQuery &) {};
    // Moving away settles an open edit first: a changed record is posted, an untouched one
    // cancelled. Next at the end announces BeforeScroll but has no AfterScroll, as the cursor
    // stays. An abort in BeforeInsert leaves the dataset browsing, one in AfterInsert takes the
    // new record back through a cancel, and one in BeforePost leaves the edit open.
    const Transition table[] = {
        {"close", none, [](db::TQuery &d) { d.Close(); }, "BeforeClose AfterClose", db::dsInactive, 0, false},
        {"insert", none, [](db::TQuery &d) { d.Insert(); }, "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll", db::dsInsert, 3, false},
        {"append and post", none, [](db::TQuery &d) { d.Append(); d.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(8); d.Post(); },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost", db::dsBrowse, 4, false},
        {"edit", none, [](db::TQuery &d) { d.Edit(); }, "BeforeEdit AfterEdit", db::dsEdit, 3, false},
        {"edit twice", [](db::TQuery &d) { d.Edit(); }, [](db::TQuery &d) { d.Edit(); }, "", db::dsEdit, 3, false},
        {"post", [](db::TQuery &d) { d.Edit(); setName(d); }, [](db::TQuery &d) { d.Post(); }, "BeforePost AfterPost", db::dsBrowse, 3, false},
        {"scroll posts a change", [](db::TQuery &d) { d.Edit(); setName(d); }, [](db::TQuery &d) { d.Next(); },
         "BeforePost AfterPost BeforeScroll AfterScroll", db::dsBrowse, 3, false},
        {"scroll cancels no change", [](db::TQuery &d) { d.Edit(); }, [](db::TQuery &d) { d.Next(); },
         "BeforeCancel AfterCancel BeforeScroll AfterScroll", db::dsBrowse, 3, false},
        {"cancel insert", [](db::TQuery &d) { d.Insert(); }, [](db::TQuery &d) { d.Cancel(); }, "BeforeCancel AfterCancel", db::dsBrowse, 3, false},
        {"delete", none, [](db::TQuery &d) { d.Delete(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll", db::dsBrowse, 2, false},
        {"delete while inserting cancels", [](db::TQuery &d) { d.Insert(); }, [](db::TQuery &d) { d.Delete(); },
         "BeforeCancel AfterCancel", db::dsBrowse, 3, false},
        {"next at the end", [](db::TQuery &d) { d.Last(); d.Next(); }, [](db::TQuery &d) { d.Next(); }, "BeforeScroll", db::dsBrowse, 3, false},
        {"abort in BeforeInsert", abortIn(&TDataSet::BeforeInsert), [](db::TQuery &d) { d.Insert(); }, "", db::dsBrowse, 3, true},
        {"abort in AfterInsert cancels", abortIn(&TDataSet::AfterInsert), [](db::TQuery &d) { d.Insert(); },
         "BeforeInsert BeforeScroll OnNewRecord BeforeCancel AfterCancel", db::dsBrowse, 3, true},
        {"abort in BeforePost keeps the edit", [&](db::TQuery &d) { abortIn(&TDataSet::BeforePost)(d); d.Edit(); setName(d); },
         [](db::TQuery &d) { d.Post(); }, "", db::dsEdit, 3, true},
        {"post in browse does nothing", none, [](db::TQuery &d) { d.Post(); }, "", db::dsBrowse, 3, false},
    };
    for (const Transition &t : table) {
        SCOPED_TRACE(t.name);
        Fresh();
        // Made before Open so that the opening events are logged too.
        Recorder rec(*q);
        q->Open();
        EXPECT_EQ(rec.take(), QStringLiteral("BeforeOpen AfterOpen AfterScroll"));
        t.prepare(*q);
        // Throws away what the preparation logged, so that only the action is compared.
        rec.take();
        bool threw = false;
        try {
            t.action(*q);
        } catch (const rtl::Exception &) {
            threw = true;
        }
        EXPECT_EQ(threw, t.throws);
        // Abort handlers replaced a recorder hook: only compare what was recorded.
        EXPECT_EQ(rec.take(), QString::fromLatin1(t.events));
        EXPECT_EQ(q->State(), t.state);
        EXPECT_EQ(q->RecordCount(), t.recordCount);
    }
    // The changes of all cases stayed in the caches of datasets that were dropped, so the table is
    // as it was.
    EXPECT_EQ(Stored(), QStringLiteral("1|Ações Ômega|São Paulo;2|beta|~;3|Gama|Rio"));
}

TEST_F(DataSetTest, EmptySetsRefuseEditAndDelete)
{
    Fresh(QStringLiteral("where 1 = 0"));
    Recorder rec(*q);
    q->Open();
    // AfterScroll is missing here, unlike when a set with rows is opened, because there is no
    // record to arrive at.
    EXPECT_EQ(rec.take(), QStringLiteral("BeforeOpen AfterOpen"));
    EXPECT_TRUE(q->IsEmpty());
    EXPECT_TRUE(q->Eof());
    EXPECT_THROW(q->Edit(), db::EDatabaseError);
    EXPECT_THROW(q->Delete(), db::EDatabaseError);
    EXPECT_EQ(q->State(), db::dsBrowse);
    q->Insert();
    // The new record already counts for IsEmpty, although it has not been posted.
    EXPECT_FALSE(q->IsEmpty());
}

TEST_F(DataSetTest, NavigationBookmarksAndLocate)
{
    q->Open();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(q->Bof());
    // Returns the distance really moved: from record 1 of 3 only two steps are possible.
    EXPECT_EQ(q->MoveBy(5), 2);
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("codigo")).AsInteger(), 3);
    const db::TBookmark mark = q->GetBookmark();
    q->First();
    EXPECT_EQ(q->RecNo(), 1);
    q->GotoBookmark(mark);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Gama"));
    // The text "2" finds the number 2, so the values are compared after conversion.
    EXPECT_TRUE(q->Locate(QStringLiteral("CODIGO"), QVariant(QStringLiteral("2"))));
    EXPECT_EQ(q->RecNo(), 2);
    // All the fields listed must match. Gama's city is Rio, so nothing is found and the cursor
    // stays at record 2.
    EXPECT_FALSE(q->Locate(QStringLiteral("NOME;CIDADE"), QVariantList{QStringLiteral("Gama"), QStringLiteral("x")}));
    EXPECT_EQ(q->RecNo(), 2);
    // The first option ignores case and the second accepts the start of a value, so "GA" finds
    // Gama.
    EXPECT_TRUE(q->Locate(QStringLiteral("nome"), QVariant(QStringLiteral("GA")), {true, true}));
    EXPECT_EQ(q->RecNo(), 3);
    // Reads the city of another record without moving: the cursor is still on record 3, which the
    // next line deletes.
    EXPECT_EQ(q->Lookup(QStringLiteral("CODIGO"), {1}, QStringLiteral("CIDADE")).toString(), QStringLiteral("São Paulo"));
    q->Delete();
    // The bookmark marks a row and not a position, so it dies with the row.
    EXPECT_FALSE(q->BookmarkValid(mark));
    EXPECT_THROW(q->GotoBookmark(mark), db::EDatabaseError);
    q->CancelUpdates();
    // Changes the table behind the dataset's back; the new name can only show up through Refresh,
    // which also keeps the cursor at record 2.
    Exec(QStringLiteral("update tolva_fin.fornecedor set nome = 'outro' where codigo = 2"));
    q->SetRecNo(2);
    q->Refresh();
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("outro"));
}

TEST_F(DataSetTest, FieldValuesAndConversions)
{
    auto t = Query(QStringLiteral("select sequencial, numero_titulo, valor, data_vencimento, observacao, arquivo "
                                  "from tolva_fin.titulo_pagar order by sequencial"));
    // There is no update object here: cached updates alone make the set editable, and nothing is
    // applied.
    t->SetCachedUpdates(true);
    t->Open();
    db::TField &valor = t->FieldByName(QStringLiteral("VALOR"));
    db::TField &venc = t->FieldByName(QStringLiteral("DATA_VENCIMENTO"));
    db::TField &numero = t->FieldByName(QStringLiteral("NUMERO_TITULO"));
    EXPECT_EQ(numero.Size(), 20);
    EXPECT_EQ(t->FieldByName(QStringLiteral("SEQUENCIAL")).AsString(), QStringLiteral("10"));
    // Text uses the decimal comma, and the display format adds the thousands point.
    EXPECT_EQ(valor.AsString(), QStringLiteral("1500,5"));
    valor.SetDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(valor.DisplayText(), QStringLiteral("1.500,50"));
    EXPECT_EQ(venc.AsString(), QStringLiteral("15/03/2024"));
    // Dates are day counts from 30 December 1899, so 15/03/2024 is 45366. A time is a fraction of
    // a day: 10:30 is 10.5 / 24, as used below.
    EXPECT_EQ(venc.AsDateTime(), 45366.0);
    EXPECT_EQ(dynamic_cast<db::TBlobField *>(&t->FieldByName(QStringLiteral("ARQUIVO"))) != nullptr, true);
    EXPECT_THROW(valor.SetAsFloat(1), db::EDatabaseError);  // not in edit mode

    t->Edit();
    valor.SetValue(QVariant::fromValue(rtl::Currency::FromDouble(3.5)));
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 3.5);
    valor.SetAsString(QStringLiteral("2,25"));
    EXPECT_DOUBLE_EQ(valor.AsFloat(), 2.25);
    venc.SetAsString(QStringLiteral("01/04/2024 10:30:00"));
    EXPECT_NEAR(venc.AsDateTime(), 45383 + 10.5 / 24, 1e-9);
    // An empty text becomes Null, as it does in Oracle.
    numero.SetAsString(QString());
    EXPECT_TRUE(numero.IsNull());
    // Longer than its column: kept whole, for the database to refuse, never cut unsaid.
    numero.SetAsString(QStringLiteral("123456789012345678901234"));
    EXPECT_EQ(numero.AsString(), QStringLiteral("123456789012345678901234"));
    EXPECT_EQ(numero.OldValue().toString(), QStringLiteral("NF-123"));
    EXPECT_EQ(numero.NewValue().toString(), QStringLiteral("123456789012345678901234"));
    // The refused text leaves the record in edit state, so the writes below go on in the same
    // edit.
    EXPECT_THROW(valor.SetAsString(QStringLiteral("abc")), rtl::EConvertError);
    db::TField &arquivo = t->FieldByName(QStringLiteral("ARQUIVO"));
    EXPECT_FALSE(arquivo.Modified());
    arquivo.SetValue(QByteArray("PDF"));
    EXPECT_TRUE(arquivo.Modified());
    // A write inside BeforePost reaches the posted row.
    t->BeforePost = [](TDataSet &d) { d.FieldByName(QStringLiteral("OBSERVACAO")).SetAsString(QStringLiteral("antes")); };
    t->Post();
    EXPECT_EQ(t->FieldByName(QStringLiteral("OBSERVACAO")).AsString(), QStringLiteral("antes"));
    EXPECT_EQ(t->UpdateStatus(), db::usModified);
    // The old value is still the fetched one after Post, because the change has not been applied.
    EXPECT_EQ(t->FieldByName(QStringLiteral("NUMERO_TITULO")).OldValue().toString(), QStringLiteral("NF-123"));
}

TEST_F(DataSetTest, DataSourceNotifiesBoundControls)
{
    db::TDataSource source(q.get());
    Control control;
    control.field = QStringLiteral("NOME");
    control.SetDataSource(&source);
    // Drops whatever the binding itself reported.
    control.seen.clear();
    q->Open();
    EXPECT_EQ(control.seen, QStringList({"active", "state"}));
    control.seen.clear();
    q->Next();
    EXPECT_EQ(control.seen, QStringList({"scrolled"}));
    control.seen.clear();
    source.Edit();  // a control starts typing: AutoEdit
    EXPECT_EQ(q->State(), db::dsEdit);
    q->FieldByName(QStringLiteral("CIDADE")).SetAsString(QStringLiteral("Lima"));
    EXPECT_EQ(control.seen, QStringList({"state", "record:CIDADE"}));
    control.seen.clear();
    control.pending = QStringLiteral("digitado");  // Post flushes the control first
    q->Post();
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("digitado"));
    // The typed text reaches the field while the record is still being edited; only then does the
    // state change and the record count as posted.
    EXPECT_EQ(control.seen, QStringList({"record:NOME", "state", "changed"}));

    control.seen.clear();
    q->DisableControls();
    q->First();
    q->Next();
    EXPECT_TRUE(control.seen.isEmpty());
    q->EnableControls();
    // The two moves made while controls were disabled come out as a single pair of notifications.
    EXPECT_EQ(control.seen, QStringList({"state", "changed"}));
    source.AutoEdit = false;
    // With AutoEdit off, the request of a control to start editing is ignored.
    source.Edit();
    EXPECT_EQ(q->State(), db::dsBrowse);
    control.seen.clear();
    q->Close();
    EXPECT_EQ(control.seen, QStringList({"active", "state"}));
}

TEST_F(DataSetTest, CalculatedAndLookupFields)
{
    // Serves as the source of the lookup field and has to be open for its rows to be found.
    auto cities = Query(QStringLiteral("select codigo, cidade from tolva_fin.fornecedor"));
    cities->Open();
    auto t = Query(QStringLiteral("select sequencial, codigo_fornecedor, valor from tolva_fin.titulo_pagar order by 1"));
    t->SetCachedUpdates(true);
    // Fields are added before Open and come after the query's own columns, in the order in which
    // they were added.
    t->AddCalculatedField(QStringLiteral("DOBRO"), db::ftFloat);
    // The record's CODIGO_FORNECEDOR is looked up as CODIGO in cities, and the field shows the
    // CIDADE found there.
    t->AddLookupField(QStringLiteral("CIDADE"), db::ftString, cities.get(), QStringLiteral("CODIGO"), QStringLiteral("CIDADE"),
                      QStringLiteral("CODIGO_FORNECEDOR"));
    t->OnCalcFields = [](TDataSet &d) {
        d.FieldByName(QStringLiteral("DOBRO")).SetAsFloat(d.FieldByName(QStringLiteral("VALOR")).AsFloat() * 2);
    };
    t->Open();
    // For title 10, 1500.5 * 2 gives 3001. Title 12 belongs to supplier 2, who has no city, so its
    // lookup is Null.
    EXPECT_EQ(Rows(*t), QStringLiteral("10|1|1500.5|3001|São Paulo;11|1|0.1|0.2|São Paulo;12|2|2.675|5.35|~"));
    t->First();
    t->Edit();
    t->FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsInteger(3);
    // The lookup follows its key field at once, before any post: supplier 3 is in Rio.
    EXPECT_EQ(t->FieldByName(QStringLiteral("CIDADE")).AsString(), QStringLiteral("Rio"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("DOBRO")).Value().toDouble(), 3001.0);
}

TEST_F(DataSetTest, LoadStoredRecordExecutesNothing)
{
    q->Open();
    q->Edit();
    setName(*q);
    // Puts the values in as if they had just been read: the open edit ends, nothing is left to
    // apply, and the old value equals the new one.
    q->LoadStoredRecord({{QStringLiteral("NOME"), QStringLiteral("recarregado")}});
    EXPECT_EQ(q->State(), db::dsBrowse);
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("recarregado"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("NOME")).OldValue().toString(), QStringLiteral("recarregado"));
    EXPECT_EQ(Stored(), QStringLiteral("1|Ações Ômega|São Paulo;2|beta|~;3|Gama|Rio"));
}

TEST_F(DataSetTest, MasterDetailThroughADataSource)
{
    q->Open();
    db::TDataSource master(q.get());
    auto detail = Query(QStringLiteral("select sequencial from tolva_fin.titulo_pagar where codigo_fornecedor = :CODIGO order by 1"));
    // A parameter the caller has not set takes its value from the master's field of the same name,
    // here CODIGO.
    detail->SetDataSource(&master);
    detail->Open();
    EXPECT_EQ(Rows(*detail), QStringLiteral("10;11"));
    // Moving the master runs the detail again: supplier 2 has title 12, and supplier 3 has none.
    q->Next();
    EXPECT_EQ(Rows(*detail), QStringLiteral("12"));
    q->Next();
    EXPECT_TRUE(detail->IsEmpty());
    detail->ParamByName(QStringLiteral("CODIGO")).SetAsInteger(1);  // a value set by the caller wins
    detail->Close();
    detail->Open();
    // The master is still on supplier 3, so titles 10 and 11 can only come from the value set by
    // hand.
    EXPECT_EQ(Rows(*detail), QStringLiteral("10;11"));
}

TEST_F(DataSetTest, ReadOnlyFieldsBlobsAndApplyFromAfterPost)
{
    q->Open();
    q->FieldByName(QStringLiteral("CODIGO")).SetReadOnly(true);
    q->Edit();
    EXPECT_THROW(q->FieldByName(QStringLiteral("CODIGO")).SetAsInteger(5), db::EDatabaseError);
    // Ends the edit that the refused write left open, so that the next Edit starts afresh.
    q->Cancel();

    // ApplyUpdates from inside AfterPost, outside a transaction: written at once.
    q->AfterPost = [](TDataSet &d) { d.ApplyUpdates(); };
    q->Edit();
    q->FieldByName(QStringLiteral("CIDADE")).SetAsString(QStringLiteral("Recife"));
    q->Post();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(Select(QStringLiteral("select cidade from tolva_fin.fornecedor where codigo = 1")), QStringLiteral("Recife"));

    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("anexo.bin")), out = dir.filePath(QStringLiteral("copia.bin"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length of 5 keeps the leading zero byte, where a plain C string would end.
    f.write(QByteArray("\x00\x01PDF", 5));
    f.close();
    auto ins = Query(QStringLiteral("update tolva_fin.titulo_pagar set arquivo = :ARQUIVO where sequencial = 10"));
    ins->ParamByName(QStringLiteral("ARQUIVO")).LoadFromFile(in);
    ins->ExecSQL();
    auto read = Query(QStringLiteral("select arquivo, dbms_lob.getlength(arquivo) n from tolva_fin.titulo_pagar where sequencial = 10"));
    read->Open();
    EXPECT_EQ(read->FieldByName(QStringLiteral("N")).AsInteger(), 5);
    read->FieldByName(QStringLiteral("ARQUIVO")).SaveToFile(out);
    QFile copy(out);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("\x00\x01PDF", 5));
}

TEST_F(DataSetTest, TextIntoDateAndNumberColumnsConvertsUnderTheSessionFormats)
{
    auto ins = Query(QStringLiteral("INSERT INTO TOLVA.CLAUSULA_IN ( CHAVE , DATA, NUMERO ) VALUES ( :CHAVE , :DADOS, :NUMERO )"));
    ins->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(0);
    ins->ParamByName(QStringLiteral("DADOS")).SetAsString(QStringLiteral("15/03/2024 10:30:00"));
    ins->ParamByName(QStringLiteral("NUMERO")).SetAsString(QStringLiteral("1,5"));
    ins->ExecSQL();
    // The text "1,5" was stored as the number 1.5, so doubling it gives 3.
    EXPECT_EQ(Select(QStringLiteral("select to_char(data, 'DD/MM/YYYY HH24:MI'), numero * 2 from tolva.clausula_in")),
              QStringLiteral("15/03/2024 10:30|3"));
    // The other two parameters keep their values, so the number is the only thing that can be
    // refused.
    ins->ParamByName(QStringLiteral("NUMERO")).SetAsString(QStringLiteral("abc"));
    try {
        ins->ExecSQL();
        ADD_FAILURE() << "text that is no number was stored";
    } catch (const db::EDatabaseError &e) {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("ORA-01722"))) << e.what();
    }
    EXPECT_EQ(Select(QStringLiteral("select count(*) from tolva.clausula_in")), QStringLiteral("1"));
}

// Every accessor's answer for every field of the current record; a raised
// conversion error counts as an answer.
QString Readings(TDataSet &d)
{
    QStringList out;
    // Adds exactly one entry whether f returns or throws, so the entries stay aligned between two
    // readings of a record.
    const auto read = [&out](const std::function<QString()> &f) {
        try {
            out << f();
        } catch (const rtl::Exception &) {
            out << QStringLiteral("ERR");
        }
    };
    // Each field adds eight entries: type and raw value, text, float, integer, date, boolean, the
    // Null flag and the display text.
    for (int i = 0; i < d.FieldCount(); ++i) {
        const db::TField &f = d.Fields(i);
        read([&] { return QString::number(f.Value().typeId()) + QLatin1Char(':') + ValueText(f.Value()); });
        read([&] { return f.AsString(); });
        // Seventeen digits are enough to tell any two doubles apart, so the slightest difference
        // shows.
        read([&] { return QString::number(f.AsFloat(), 'g', 17); });
        read([&] { return QString::number(f.AsInteger()); });
        read([&] { return QString::number(f.AsDateTime(), 'g', 17); });
        read([&] { return QString::number(f.AsBoolean()); });
        read([&] { return QString::number(f.IsNull()); });
        read([&] { return f.DisplayText(); });
    }
    return out.join(QLatin1Char('|'));
}

// Record n holds SEQUENCIAL n + 99, so record 1 is 100 and record 2500 is 2599. The remainders of
// that number by 6, 3 and 4 decide which kind of value the other columns hold, so expected values
// can be worked out from the record number.
class FetchedRowsTest : public DataSetTest {
protected:
    void SetUp() override
    {
        DataSetTest::SetUp();
        if (IsSkipped())
            return;
        // More rows than one storage chunk, every kind of value SQLite can
        // hand over in each column: numbers as integer, real and text, empty
        // texts, empty blobs and Nulls; text in a number's column as a file
        // made before its columns were converted and checked holds it.
        host->ExecuteScript(QStringLiteral(
            "DROP TRIGGER \"TOLVA_FIN.TITULO_PAGAR#VALUES_IN\";"
            "WITH RECURSIVE N(I) AS (SELECT 100 UNION ALL SELECT I + 1 FROM N WHERE I < 2599) "
            "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\"(SEQUENCIAL, NUMERO_TITULO, VALOR, DATA_VENCIMENTO, OBSERVACAO, ARQUIVO) "
            "SELECT I, 'NF-' || I, CASE I % 6 WHEN 0 THEN I WHEN 1 THEN I * 0.25 WHEN 2 THEN NULL WHEN 3 THEN '1,5' "
            "WHEN 4 THEN 'x' ELSE -I - 0.5 END, CASE I % 3 WHEN 0 THEN 45000 + I WHEN 1 THEN 45000.75 ELSE NULL END, "
            "CASE I % 4 WHEN 0 THEN 'observação ' || I WHEN 1 THEN '' WHEN 2 THEN NULL ELSE ' 12 ' END, "
            "CASE I % 3 WHEN 0 THEN X'00FF' WHEN 1 THEN X'' ELSE NULL END FROM N"));
        // LIVRE mixes the text of one column with the numbers of another, so its type does not
        // follow from a single table column. The condition leaves out the fixture's own titles,
        // which lie below 100.
        t = Query(QStringLiteral("select sequencial, numero_titulo, valor, data_vencimento, observacao, arquivo, "
                                 "nvl(observacao, valor) livre from tolva_fin.titulo_pagar where sequencial >= 100 "
                                 "order by sequencial"));
        t->UpdateObject = &upd;
        t->SetCachedUpdates(true);
        t->Open();
    }
    std::unique_ptr<db::TQuery> t;
};

TEST_F(FetchedRowsTest, RecordsReadAlikeAsFetchedWhileEditedAndOnceWritten)
{
    ASSERT_EQ(t->RecordCount(), 2500);
    EXPECT_EQ(t->FieldByName(QStringLiteral("LIVRE")).DataType(), db::ftString);
    std::vector<QString> fetched;
    for (t->First(); !t->Eof(); t->Next())
        fetched.push_back(Readings(*t));
    // A few records read independently of the code above.
    EXPECT_EQ(fetched[0].section(QLatin1Char('|'), 0, 1), QStringLiteral("4:100|100"));
    // The number before the colon is Qt's type id: 6 a double, 10 a string, 12 a byte array, 0 no
    // value. Index 3 is SEQUENCIAL 103; 103 % 6 is 1, so VALOR is 103 * 0.25 = 25.75, which reads
    // as the integer 26.
    EXPECT_TRUE(fetched[3].contains(QStringLiteral("|6:25.75|25,75|25.75|26|")));  // 103 * 0.25
    EXPECT_TRUE(fetched[3].contains(QStringLiteral("|12:blob:0|")));               // an empty blob is no Null
    EXPECT_TRUE(fetched[4].contains(QStringLiteral("|10:observação 104|")));
    // Index 5 is SEQUENCIAL 105: 105 % 6 is 3, which stores the text '1,5', and 105 % 4 is 1,
    // which stores the empty text.
    EXPECT_TRUE(fetched[5].contains(QStringLiteral("|10:1,5|1,5|1.5|")));          // text kept in a number column
    EXPECT_TRUE(fetched[5].contains(QStringLiteral("|0:~||0|0|0|0|1||")));         // the empty text is Null

    // Editing copies the record, cancelling keeps what was read, and so does
    // a record that became written; the neighbours stay as fetched.
    for (int recNo : {1, 2, 4, 5, 6, 1024, 1025, 2500}) {
        // Records count from 1 and fetched from 0. Records 1, 2, 4, 5 and 6 cover five of the six
        // VALOR cases, 1024 and 1025 are neighbours deep in the set, and 2500 is its last record.
        t->SetRecNo(recNo);
        t->Edit();
        EXPECT_EQ(Readings(*t), fetched[size_t(recNo - 1)]) << recNo;
        t->Cancel();
        EXPECT_EQ(Readings(*t), fetched[size_t(recNo - 1)]) << recNo;
    }
    t->SetRecNo(1025);
    t->Edit();
    t->FieldByName(QStringLiteral("OBSERVACAO")).SetAsString(QStringLiteral("mudou"));
    t->Post();
    // Record 1025 is SEQUENCIAL 1124, and 1124 % 4 is 0, so its text was 'observação 1124'.
    EXPECT_EQ(t->FieldByName(QStringLiteral("OBSERVACAO")).OldValue().toString(), QStringLiteral("observação 1124"));
    t->CancelUpdates();
    // Checks the restored record together with the ones on both sides of it.
    for (int recNo : {1024, 1025, 1026}) {
        t->SetRecNo(recNo);
        EXPECT_EQ(Readings(*t), fetched[size_t(recNo - 1)]) << recNo;
    }
}

TEST_F(FetchedRowsTest, LocateLookupBookmarksAndRefreshOverFetchedRecords)
{
    EXPECT_TRUE(t->Locate(QStringLiteral("NUMERO_TITULO"), QStringLiteral("nf-2200"), {true, false}));
    // 2200 - 99 = 2101. The lower-case text matched because the first option ignores case.
    EXPECT_EQ(t->RecNo(), 2101);
    const db::TBookmark mark = t->GetBookmark();
    // 1500 divides by both 6 and 4, so VALOR is the number itself and OBSERVACAO has its text.
    EXPECT_TRUE(t->Locate(QStringLiteral("VALOR;OBSERVACAO"), QVariantList{1500, QStringLiteral("observação 1500")}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("SEQUENCIAL")).AsInteger(), 1500);
    // 1501 % 4 is 1, so that title has an empty text and the one sought does not exist. The cursor
    // stays at 1500 - 99 = 1401.
    EXPECT_FALSE(t->Locate(QStringLiteral("OBSERVACAO"), QStringLiteral("observação 1501")));
    EXPECT_EQ(t->RecNo(), 1401);
    // 2401 % 6 is 1, so the value is 2401 * 0.25 = 600.25.
    EXPECT_EQ(t->Lookup(QStringLiteral("SEQUENCIAL"), {2401}, QStringLiteral("VALOR")).toDouble(), 600.25);
    t->GotoBookmark(mark);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("NF-2200"));

    host->ExecuteScript(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET NUMERO_TITULO = 'NOVO' WHERE SEQUENCIAL = 2200"));
    // The dataset goes on showing what it fetched until Refresh reads the table again.
    EXPECT_EQ(t->FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("NF-2200"));
    t->Refresh();
    EXPECT_EQ(t->RecNo(), 2101);
    EXPECT_EQ(t->FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("NOVO"));
}

TEST_F(FetchedRowsTest, ReadsFollowTheRowNowAtTheCursor)
{
    // Each change leaves the cursor where it was with another row (or the
    // same row held as written) under it; the fields are read just before,
    // so that what they found for the position is fresh.
    struct Case {
        const char *name;
        Op change;
        const char *expected;  // SEQUENCIAL|NUMERO_TITULO at record 3 after it
    };
    // Needs an open insert or edit and posts it. 9999 lies outside the fetched range of 100 to
    // 2599, so the record cannot be mistaken for a neighbour.
    const auto write = [](db::TQuery &d, const char *number) {
        d.FieldByName(QStringLiteral("SEQUENCIAL")).SetAsInteger(9999);
        d.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QString::fromLatin1(number));
        d.Post();
    };
    // Record 3 starts as title 102. After a delete, title 103 moves up into its place, while an
    // inserted record takes position 3 itself and pushes 102 down.
    const Case cases[] = {
        {"delete", [](db::TQuery &d) { d.Delete(); }, "103|NF-103"},
        {"insert", [&](db::TQuery &d) { d.Insert(); write(d, "NOVO"); }, "9999|NOVO"},
        {"edit", [&](db::TQuery &d) { d.Edit(); write(d, "MUDOU"); }, "9999|MUDOU"},
        {"insert cancelled", [](db::TQuery &d) { d.Insert(); d.Cancel(); }, "102|NF-102"},
        {"deleted, read, restored",
         [](db::TQuery &d) {
             d.Delete();
             // This read happens with title 103 at position 3. After the cancel, the same position
             // must give 102 again and not what was just read.
             EXPECT_EQ(d.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("NF-103"));
             d.CancelUpdates();
         },
         "102|NF-102"},
        {"inserted, read, dropped",
         [&](db::TQuery &d) {
             d.Insert();
             write(d, "NOVO");
             // The same the other way round: the new record is read here, and the cancel then
             // removes it from under the cursor.
             EXPECT_EQ(d.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("NOVO"));
             d.CancelUpdates();
         },
         "102|NF-102"},
    };
    const auto atCursor = [](db::TQuery &d) {
        return QString::number(d.FieldByName(QStringLiteral("SEQUENCIAL")).AsInteger()) + QLatin1Char('|')
               + d.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString();
    };
    for (const Case &c : cases) {
        // Reopening drops the changes of the case before, which were never applied.
        t->Close();
        t->Open();
        t->SetRecNo(3);
        // Besides checking the start, this reads both fields at record 3 just before the change.
        ASSERT_EQ(atCursor(*t), QStringLiteral("102|NF-102")) << c.name;
        c.change(*t);
        EXPECT_EQ(t->RecNo(), 3) << c.name;
        EXPECT_EQ(atCursor(*t), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(DataSetTest, FieldsFoundByNameInAnyOrderAcrossReopenedShapes)
{
    // More names than a dataset keeps at hand, asked in a cycle, out of it
    // and in lower case, over texts whose columns come in other orders.
    QStringList columns;
    // Column Cnn selects the number nn, so the value read tells which column was really found.
    for (int i = 1; i <= 20; ++i)
        columns << QStringLiteral("%1 C%2").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    const auto check = [](db::TQuery &d, const QList<int> &order) {
        for (int i : order) {
            const QString name = QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
            // Odd numbers are asked for in lower case and even ones in upper case.
            const db::TField &f = d.FieldByName(i % 2 ? name : name.toUpper());
            EXPECT_EQ(f.FieldName(), name.toUpper());
            EXPECT_EQ(f.AsInteger(), i) << name.toStdString();
        }
    };
    QList<int> cycle;
    for (int i = 1; i <= 20; ++i)
        cycle << i;
    // Repeats and jumps, so that the names do not come in the order of the columns.
    const QList<int> few{3, 1, 2, 3, 1, 2, 20, 3};
    for (int shape = 0; shape < 3; ++shape) {
        auto d = Query(QStringLiteral("select %1 from dual").arg(columns.join(QStringLiteral(", "))));
        d->Open();
        // The later rounds ask for names that this dataset has already found once.
        for (int round = 0; round < 3; ++round) {
            check(*d, cycle);
            check(*d, few);
        }
        EXPECT_EQ(d->FindField(QStringLiteral("C21")), nullptr);
        EXPECT_THROW(d->FieldByName(QStringLiteral("C21")), rtl::Exception);
        // The failed searches for C21 must not disturb the names found before.
        check(*d, few);
        // Moves the first seven columns to the end: the texts start with C01, then C08, then C15,
        // so each name sits at another position in the next query.
        std::rotate(columns.begin(), columns.begin() + 7, columns.end());
    }
}
