// Record editors of both generations: save step, close question, read-only
// mode, rights, delete.
#include "FormsFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"

#include <QFileInfo>
#include "support/TestDir.h"


using namespace formstest;
using namespace ui;

namespace {

// Runs the tests on either editor generation. The query is opened and bound to the editor before
// the test body starts, with the full rights granted by FormsTest::SetUp.
template <class E>
class DetailTest : public FormsTest {
protected:
    // The base fixture goes first, since QueryBancos needs "Data_Base" attached and the statements
    // in upd filled in.
    void SetUp() override
    {
        FormsTest::SetUp();
        q = QueryBancos();
        e = TForm::Create<E>(nullptr);
        e->Liga(*q);
    }
    // Reverse order of SetUp: the editor's data source still points at the query, and the query
    // still uses upd and the database.
    void TearDown() override
    {
        e->Free();
        q.reset();
        FormsTest::TearDown();
    }
    // Runs an entry point as a button handler would (the silent abort ends it).
    bool Handler(const std::function<void()> &f) { return Application()->Dispatch(e, f); }
    // Enabled states of the toolbar and menus, "name=0/1" in creation order.
    QString Estados()
    {
        QStringList out;
        // Creation order fixes the order of names in the result, and the expected strings in the
        // tests rely on it. Separators are left out.
        for (QObject *o : e->Components()) {
            if (auto *item = qobject_cast<TMenuItem *>(o); item && !item->IsSeparator())
                out << o->objectName() + "=" + QString::number(item->Enabled);
            else if (auto *b = qobject_cast<QAbstractButton *>(o))
                out << o->objectName() + "=" + QString::number(b->isEnabled());
        }
        out << "grid=" + QString(e->Grid_Bancos->ReadOnly ? "ro" : "rw");
        return out.join(' ');
    }
    // Selecting the old text first makes the typed text replace it. The edit keeps the focus, so
    // the new text may still be unposted when the test goes on. The qualified call is needed
    // because this method hides the helper of the same name.
    void Digita(const QString &texto)
    {
        e->Edit_Nome->SetFocus();
        e->Edit_Nome->selectAll();
        formstest::Digita(e->Edit_Nome, texto);
    }
    std::unique_ptr<db::TQuery> q;
    E *e = nullptr;
};

using Editores = ::testing::Types<TEditor2, TEditor5>;
TYPED_TEST_SUITE(DetailTest, Editores);

// Breaks the save at four successive points. After a failure the transaction must be closed, the
// stored rows unchanged and the record back in edit with "Bradesco SA", so that a second Grava
// succeeds once the cause is gone.
TYPED_TEST(DetailTest, FailingSaveRollsBackAndLeavesTheRecordInEditWithItsChange)
{
    enum Ponto { Post, Apply, Gancho, Commit };
    const char *nomes[] = {"Post", "ApplyUpdates", "commit hook", "Commit"};
    for (Ponto ponto : {Post, Apply, Gancho, Commit}) {
        SCOPED_TRACE(nomes[ponto]);
        auto *e = this->e;
        auto &q = *this->q;
        ASSERT_TRUE(q.Locate("CODIGO_BANCO", 237));
        e->MainTable = &q;
        q.Edit();
        q.FieldByName("NOME").SetAsString("Bradesco SA");
        // Post, the commit hook and Commit fail by throwing. Apply fails because the row is
        // deleted behind the query's back, so the update for code 237 finds nothing to change.
        switch (ponto) {
        case Post: q.BeforePost = [](db::TDataSet &) { throw rtl::Exception("Nome inválido"); }; break;
        case Apply: this->conn->Execute("DELETE FROM \"TOLVA_FIN.BANCO\" WHERE CODIGO_BANCO = 237"); break;
        case Gancho: e->OnCommit = [](bool) { throw rtl::Exception("gancho"); }; break;
        case Commit: this->base->OnCommit = [] { throw rtl::Exception("commit"); }; break;
        }
        // Taken after the failure is prepared, because the Apply case has already removed a row:
        // there it reads "1|Banco do Brasil;341|Itau".
        const QString antes = this->Bancos();
        EXPECT_THROW(e->Grava(), std::exception);
        EXPECT_FALSE(this->base->InTransaction());
        EXPECT_EQ(q.State(), db::dsEdit);
        EXPECT_EQ(q.FieldByName("NOME").AsString(), "Bradesco SA");
        // A refused post never reaches the update cache, so nothing is pending. At the three later
        // points the change was already posted, and it stays pending although the record is shown
        // in edit again.
        EXPECT_EQ(q.UpdatesPending(), ponto != Post);
        EXPECT_EQ(this->Bancos(), antes);

        // The cause removed, the same record saves.
        q.BeforePost = nullptr;
        e->OnCommit = [](bool) {};
        this->base->OnCommit = nullptr;
        if (ponto == Apply)
            this->conn->Execute("INSERT INTO \"TOLVA_FIN.BANCO\" (CODIGO_BANCO, NOME) VALUES (237, 'Bradesco')");
        e->Grava();
        EXPECT_EQ(q.State(), db::dsBrowse);
        EXPECT_FALSE(q.UpdatesPending());
        EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;237|Bradesco SA;341|Itau");
        // Puts the old name back in the table and reopens the query, so the next failure point
        // starts from "Bradesco" with an empty cache.
        this->conn->Execute("UPDATE \"TOLVA_FIN.BANCO\" SET NOME = 'Bradesco' WHERE CODIGO_BANCO = 237");
        q.Close();
        q.Open();
    }
}

// Leaves a changed record through B_Sair with the three possible answers. Yes stores the new name;
// No and Cancel leave "Bradesco" stored, but after Cancel the form must still be open.
TYPED_TEST(DetailTest, CloseQuestionSavesDiscardsOrKeepsTheFormOpen)
{
    // Text typed only in the focused edit counts as a change (not posted yet).
    struct Caso { int resposta; const char *gravado; };
    const Caso casos[] = {
        {mrYes, "1|Banco do Brasil;237|Bradesco SA;341|Itau"},
        {mrNo, "1|Banco do Brasil;237|Bradesco;341|Itau"},
        {mrCancel, "1|Banco do Brasil;237|Bradesco;341|Itau"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.resposta);
        auto *e = this->e;
        ASSERT_TRUE(this->q->Locate("CODIGO_BANCO", 237));
        bool ficouAberta = false;
        // AlteraRegistro shows the form modally and returns when it closes, so the user's actions
        // are registered beforehand and run while the form is up.
        this->script->OnModal([&](TForm &f) {
            this->Digita("Bradesco SA");
            e->B_Sair->Click();
            ficouAberta = f.Modal();
            if (ficouAberta)
                e->B_Sair->Click();  // answered No the second time
        });
        // Answers are queued before the form opens and used in order. The Cancel case needs two:
        // mrCancel keeps the form open, then mrNo lets the second click close it.
        this->script->Answer(c.resposta);
        if (c.resposta == mrCancel)
            this->script->Answer(mrNo);
        e->AlteraRegistro(*this->q);
        EXPECT_EQ(ficouAberta, c.resposta == mrCancel);
        EXPECT_EQ(this->Bancos(), QString::fromUtf8(c.gravado));
        EXPECT_EQ(this->q->State(), db::dsBrowse);
        EXPECT_FALSE(this->q->UpdatesPending());
        const QStringList textos = this->script->Texts();
        ASSERT_FALSE(textos.isEmpty());
        EXPECT_EQ(textos[1], "Dados alterados. Deseja gravar o registro?");
        // Empties the recorded texts, so that the next case finds its own question at the same
        // index.
        this->script->Take();
        this->conn->Execute("UPDATE \"TOLVA_FIN.BANCO\" SET NOME = 'Bradesco' WHERE CODIGO_BANCO = 237");
        this->q->Close();
        this->q->Open();
    }
}

// The question depends on the right for the pending operation: a new record asks under the insert
// right even when updates are denied. An untouched existing record closes without a question.
TYPED_TEST(DetailTest, CloseQuestionFollowsTheRightOfWhatIsBeingClosed)
{
    auto *e = this->e;
    // Insert granted, update denied: a typed new record is not lost silently.
    this->Direitos(0, 1, 0);
    this->script->OnModal([&](TForm &) {
        // The code goes straight into the field because the editor has no control for it; the name
        // is typed to act as the user's change.
        this->q->FieldByName("CODIGO_BANCO").SetAsInteger(104);
        this->Digita("Caixa");
        e->B_Sair->Click();
    });
    this->script->Answer(mrYes);
    e->NovoRegistro(*this->q);
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;104|Caixa;237|Bradesco;341|Itau");
    // Entry 0 belongs to the modal form itself, so the first question is entry 1.
    EXPECT_EQ(this->script->Texts().value(1), "Dados alterados. Deseja gravar o registro?");
    this->script->Take();

    // Update denied: opening and closing a record asks nothing.
    this->script->OnModal([&](TForm &) { e->B_Sair->Click(); });
    e->AlteraRegistro(*this->q);
    // A single entry means the form was shown and no question followed it.
    EXPECT_EQ(this->script->Take().size(), 1);
    EXPECT_EQ(this->q->State(), db::dsBrowse);
}

// Compares control states before, during and after read-only mode. Opening read-only twice in a
// row matters: the second opening must not take the already disabled states for the ones to
// restore later.
TYPED_TEST(DetailTest, ReadOnlyModeDisablesTheEditorAndNovoRegistroRestoresIt)
{
    auto *e = this->e;
    const bool gen5 = std::is_same_v<TypeParam, TEditor5>;
    this->Direitos(0, 1, 1);
    QString antes, leitura, segunda, depois;
    this->script->OnModal([&](TForm &) { leitura = this->Estados(); e->B_Sair->Click(); });
    // Read before the editor is opened, so it holds the untouched states even though update and
    // delete are already denied.
    antes = this->Estados();
    e->AlteraRegistro(*this->q);
    // A second read-only opening before any new record.
    this->script->OnModal([&](TForm &) { segunda = this->Estados(); e->B_Sair->Click(); });
    e->AlteraRegistro(*this->q);
    EXPECT_EQ(segunda, leitura);

    this->Direitos(0, 0, 0);
    this->script->OnModal([&](TForm &) { depois = this->Estados(); e->B_Sair->Click(); });
    // The new record is left empty, so closing it asks nothing and no answer is queued; the bank
    // list checked below stays at three.
    e->NovoRegistro(*this->q);
    EXPECT_EQ(depois, antes);
    // B_Apagado was disabled from the start and must still be 0 after the restore. Enabling every
    // control on leaving read-only mode would fail here.
    EXPECT_EQ(antes, "B_Novo=1 B_Grava=1 B_Sair=1 B_Apagado=0 Novo1=1 Grava1=1 Sair1=1 "
                     "Adiciona1=1 Modifica1=1 Exclui1=1 B_Extra=1 grid=rw");
    // Generation 5 lets the detail menu follow the rights (insert granted,
    // delete denied); generation 2 disables it all.
    EXPECT_EQ(leitura, QString("B_Novo=0 B_Grava=0 B_Sair=1 B_Apagado=0 Novo1=0 Grava1=0 Sair1=1 "
                               "Adiciona1=%1 Modifica1=0 Exclui1=0 B_Extra=0 grid=ro").arg(gen5 ? 1 : 0));
    EXPECT_EQ(this->q->State(), db::dsBrowse);
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;237|Bradesco;341|Itau");

    // A change opened with the update right after read-only mode also finds the editor usable.
    this->Direitos(0, 1, 1);
    this->script->OnModal([&](TForm &) { e->B_Sair->Click(); });
    e->AlteraRegistro(*this->q);
    this->Direitos(0, 0, 0);
    this->script->OnModal([&](TForm &) { depois = this->Estados(); e->B_Sair->Click(); });
    e->AlteraRegistro(*this->q);
    EXPECT_EQ(depois, antes);
}

// The rights are all granted here, so the disabled save button and menu item come from
// ConsultaRegistro itself. A new record opened afterwards must find both enabled again.
TYPED_TEST(DetailTest, ViewingThenNewRecordFindsSavingEnabled)
{
    auto *e = this->e;
    // Starts as true so that the test fails if the modal callback never runs.
    bool gravaNaConsulta = true;
    QString depois;
    this->script->OnModal([&](TForm &) { gravaNaConsulta = e->B_Grava->Enabled() || e->Grava1->Enabled; e->B_Sair->Click(); });
    e->ConsultaRegistro(*this->q);
    EXPECT_FALSE(gravaNaConsulta);
    EXPECT_EQ(this->q->State(), db::dsBrowse);
    this->script->OnModal([&](TForm &) { depois = this->Estados(); e->B_Sair->Click(); });
    e->NovoRegistro(*this->q);
    EXPECT_TRUE(depois.startsWith("B_Novo=1 B_Grava=1")) << depois.toStdString();
    EXPECT_TRUE(depois.contains("Novo1=1 Grava1=1")) << depois.toStdString();
}

// A refusal ends in the silent abort: Handler returns false and errors stays empty. The two
// missing rights show a message, while changing a record in an empty set shows none.
TYPED_TEST(DetailTest, DeniedOperationsAreRefusedBeforeTouchingTheQuery)
{
    auto *e = this->e;
    struct Caso { const char *nome; int noInsert, noDelete; bool vazio; QString mensagem; };
    const Caso casos[] = {
        {"new without the insert right", 1, 0, false, "Usuário sem permissão para incluir registros."},
        {"delete without the delete right", 0, 1, false, "Usuário sem permissão para excluir registros."},
        {"change on an empty set", 0, 0, true, QString()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        this->Direitos(c.noInsert, 0, c.noDelete);
        // The condition 1 = 0 returns no rows. The original statement is not put back, so this
        // case has to remain the last one.
        if (c.vazio) {
            this->q->Close();
            this->q->SQL().SetText("select codigo_banco, nome, home_page from tolva_fin.banco where 1 = 0");
            this->q->Open();
        }
        const bool ok = this->Handler([&] {
            // The denied right selects the entry point: noInsert leads to NovoRegistro, noDelete
            // to ExcluiRegistro, and with neither set AlteraRegistro runs on the empty set.
            if (c.noInsert)
                e->NovoRegistro(*this->q);
            else if (c.noDelete)
                e->ExcluiRegistro(*this->q);
            else
                e->AlteraRegistro(*this->q);
        });
        EXPECT_FALSE(ok);
        EXPECT_TRUE(this->errors.isEmpty());
        EXPECT_EQ(this->script->Texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
        EXPECT_EQ(this->q->State(), db::dsBrowse);
        // Still three rows, or none for the empty set: a refused insert has not left a blank row
        // in the query.
        EXPECT_EQ(this->q->RecordCount(), c.vazio ? 0 : 3);
        EXPECT_FALSE(this->q->UpdatesPending());
        EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;237|Bradesco;341|Itau");
        this->script->Take();
    }
}

// Three attempts on bank 237: answered No, answered Yes with a failing hook, and answered Yes with
// the hook harmless. Only the last may remove the row.
TYPED_TEST(DetailTest, DeleteAsksAndRestoresTheRowWhenItFails)
{
    auto *e = this->e;
    ASSERT_TRUE(this->q->Locate("CODIGO_BANCO", 237));
    this->script->Answer(mrNo);
    e->ExcluiRegistro(*this->q);
    EXPECT_EQ(this->q->RecordCount(), 3);

    // The hook receives true when the commit is for a deletion, so this one fails deletes and
    // would let a save pass.
    e->OnCommit = [](bool exclusao) { if (exclusao) throw rtl::Exception("não pode"); };
    this->script->Answer(mrYes);
    // Called directly rather than through Handler, so the exception reaches the test. The row must
    // then be back in the query, with no deletion left waiting in the cache.
    EXPECT_THROW(e->ExcluiRegistro(*this->q), rtl::Exception);
    EXPECT_FALSE(this->base->InTransaction());
    EXPECT_EQ(this->q->RecordCount(), 3);
    EXPECT_FALSE(this->q->UpdatesPending());
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;237|Bradesco;341|Itau");

    e->OnCommit = [](bool) {};
    ASSERT_TRUE(this->q->Locate("CODIGO_BANCO", 237));
    this->script->Answer(mrYes);
    e->ExcluiRegistro(*this->q);
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;341|Itau");
    EXPECT_FALSE(this->q->UpdatesPending());
    // Texts has not been emptied since the start, so this covers the three attempts: the failed
    // delete added no dialog of its own.
    for (const QString &t : this->script->Texts())
        EXPECT_EQ(t, "Deseja excluir registro?");
}

// Saving from the button first makes the focused edit run its exit handler. When that handler
// throws, the save stops with no transaction begun, the form open and the focus still in the edit.
TYPED_TEST(DetailTest, RefusingExitHandlerStopsTheSaveBeforeATransaction)
{
    auto *e = this->e;
    bool emTransacao = false;
    e->Edit_Nome->OnExit = [&](QObject *) {
        // Records whether a transaction was already open when the edit was left; a save that began
        // one before this point would be caught.
        emTransacao = this->base->InTransaction();
        if (e->Edit_Nome->Text().isEmpty()) throw rtl::Exception("Informe o nome");
    };
    bool aberta = false;
    QWidget *foco = nullptr;
    this->script->OnModal([&](TForm &f) {
        e->Edit_Nome->SetFocus();
        e->Edit_Nome->selectAll();
        Tecla(e->Edit_Nome, Qt::Key_Backspace);
        e->B_Grava->Click();
        aberta = f.Modal();
        foco = f.ActiveControl();
        // Removed before closing, otherwise the still empty name would raise the same error again
        // on the way out.
        e->Edit_Nome->OnExit = nullptr;
        e->B_Sair->Click();
    });
    this->script->Answer(mrNo);
    ASSERT_TRUE(this->q->Locate("CODIGO_BANCO", 237));
    e->AlteraRegistro(*this->q);
    EXPECT_TRUE(aberta);
    EXPECT_FALSE(emTransacao);
    EXPECT_EQ(foco, e->Edit_Nome);
    EXPECT_EQ(this->errors, QStringList{"Informe o nome"});
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;237|Bradesco;341|Itau");
}

// B_Novo saves the current record and goes on to another insert within the same modal form. In the
// second half the insert right is missing, so the press must not even save the pending change.
TYPED_TEST(DetailTest, NewButtonSavesStartsAnotherRecordAndShowsAgain)
{
    auto *e = this->e;
    int mostras = 0;
    // Replacing OnShow would drop the form's own work, so the counter passes the call on to
    // FormShow.
    e->OnShow = [&](QObject *s) { ++mostras; e->FormShow(s); };
    QString estado;
    this->script->OnModal([&](TForm &) {
        this->q->FieldByName("CODIGO_BANCO").SetAsInteger(104);
        this->Digita("Caixa");
        e->B_Novo->Click();
        estado = QString("%1 %2").arg(this->q->State()).arg(e->ActiveControl() == e->Edit_Nome);
        e->B_Sair->Click();  // the new empty record goes without a question
    });
    e->NovoRegistro(*this->q);
    EXPECT_EQ(estado, QString("%1 1").arg(db::dsInsert));
    // One show for opening the form and one for the record started by B_Novo.
    EXPECT_EQ(mostras, 2);
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;104|Caixa;237|Bradesco;341|Itau");
    EXPECT_EQ(this->q->State(), db::dsBrowse);
    EXPECT_EQ(this->script->Take().size(), 1);

    // Without the insert right the button saves nothing and adds nothing.
    this->Direitos(1, 0, 0);
    ASSERT_TRUE(this->q->Locate("CODIGO_BANCO", 237));
    this->script->OnModal([&](TForm &f) {
        this->Digita("Bradesco SA");
        e->B_Novo->Click();
        // The refused press must leave the record in dsEdit and the form modal. The following
        // click on B_Sair then asks about the typed name and takes the queued No.
        estado = QString("%1 %2").arg(this->q->State()).arg(f.Modal());
        e->B_Sair->Click();
    });
    this->script->Answer(mrNo);
    e->AlteraRegistro(*this->q);
    EXPECT_EQ(estado, QString("%1 1").arg(db::dsEdit));
    EXPECT_EQ(this->script->Texts().value(1), "Usuário sem permissão para incluir registros.");
    EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;104|Caixa;237|Bradesco;341|Itau");
}

// A caller that began a transaction of its own keeps it: the editor's save
// and delete join it, and what becomes of both is the caller's to decide.
TYPED_TEST(DetailTest, SaveAndDeleteLeaveACallersTransactionToTheCaller)
{
    auto *e = this->e;
    auto &q = *this->q;
    const QString antes = this->Bancos();
    // Rolling back comes first, since it returns the table to its starting rows for the pass that
    // commits.
    for (bool desfaz : {true, false}) {
        SCOPED_TRACE(desfaz ? "caller rolls back" : "caller commits");
        this->base->StartTransaction();
        // The caller's own change, made inside the same transaction. Bank 104 must disappear with
        // the editor's changes on rollback and stay with them on commit.
        this->conn->Execute("INSERT INTO \"TOLVA_FIN.BANCO\" (CODIGO_BANCO, NOME) VALUES (104, 'Caixa')");
        ASSERT_TRUE(q.Locate("CODIGO_BANCO", 237));
        this->script->OnModal([&](TForm &) {
            this->Digita("Bradesco SA");
            e->B_Grava->Click();
            EXPECT_TRUE(this->base->InTransaction()) << "the save ended the caller's transaction";
            // The record was saved just before, so closing asks nothing; the one answer queued
            // later is for the delete.
            e->B_Sair->Click();
        });
        e->AlteraRegistro(q);
        ASSERT_TRUE(q.Locate("CODIGO_BANCO", 341));
        this->script->Answer(mrYes);
        e->ExcluiRegistro(q);
        EXPECT_TRUE(this->base->InTransaction()) << "the delete ended the caller's transaction";
        EXPECT_TRUE(this->script->Problems().isEmpty()) << this->script->Problems().join("; ").toStdString();
        this->script->Take();
        // With the transaction already ended, the Rollback or Commit below would have nothing left
        // to act on.
        if (!this->base->InTransaction())
            break;
        if (desfaz) {
            this->base->Rollback();
            EXPECT_EQ(this->Bancos(), antes);
            // The query still holds the rows as saved and deleted by the editor, so it is reread
            // after the rollback; otherwise bank 341 could not be located in the next pass.
            q.Close();
            q.Open();
        } else {
            this->base->Commit();
            EXPECT_EQ(this->Bancos(), "1|Banco do Brasil;104|Caixa;237|Bradesco SA");
        }
    }
}

using Detail5 = DetailTest<TEditor5>;

// With false as second argument no dialog appears and the third argument serves as the answer.
// mrNo leaves bank 341 in place and current, so the next call with mrYes deletes that same row.
TEST_F(Detail5, DeleteWithoutAskingTakesTheGivenAnswer)
{
    ASSERT_TRUE(q->Locate("CODIGO_BANCO", 341));
    e->ExcluiRegistro(*q, false, mrNo);
    e->ExcluiRegistro(*q, false, mrYes);
    EXPECT_TRUE(script->Shown().isEmpty());
    EXPECT_EQ(Bancos(), "1|Banco do Brasil;237|Bradesco");
}

} // namespace

namespace {

// A smoke test of the drawing: the form is shown with a record, and the picture must exceed 1000
// bytes. Its content is not compared.
TEST_F(Detail5, EditorRendersToPng)
{
    ASSERT_TRUE(q->Locate("CODIGO_BANCO", 237));
    e->Show();
    const QString png = testsupport::TestFile(QStringLiteral("frame_forms_F_DetailGrid5.png"));
    EXPECT_TRUE(RenderToPng(e, png, 560, 300));
    EXPECT_GT(QFileInfo(png).size(), 1000);
    e->Hide();
}

} // namespace
