// Payable titles of a contract: linking, unlinking, selection, the side
// delete, the next title number and creating or changing a title through the
// payable-title screens (a stand-in of them here).
#include "test_invoices_fixture.h"

#include "contracts/ITituloPagarContrato.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "frame/common/U_TOLVA.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Render.h"

using namespace abascontratotest;

namespace {

// The payable-title browse and detail as far as the contract detail uses them.
class TelasTituloFalsas : public contratos::ITituloPagarContrato {
public:
    // Counts one more set of screens in criadas and keeps a reference to liberadas for the
    // destructor to count the release. Both counters belong to the caller and must outlive the
    // object. The form built here holds just the named controls, with no behaviour behind them.
    explicit TelasTituloFalsas(QWidget *owner, int &criadas, int &liberadas) : m_liberadas(liberadas)
    {
        ++criadas;
        // The conditions on :empresa, :Usuario, :aberto, :liquidado and :vencido only put those
        // parameters into the statement. A null becomes 0 or 'x', so each test still holds and
        // :chave alone picks the row. The literal columns give the dataset fields that the table
        // does not have, such as CONTRATO_CAMBIO, which starts at 0.
        m_titulo.SQL().SetText(
            "SELECT T.*, '' CODIGO_ESPECIE, '' DESCRICAO_ESPECIE_TITULO, 0 CONTRATO_CAMBIO, '' RAZAO_SOCIAL_FORNECEDOR "
            "  FROM TOLVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :chave AND NVL(:empresa, 0) >= 0 "
            "   AND NVL(:Usuario, 'x') || NVL(:aberto, 'x') || NVL(:liquidado, 'x') || NVL(:vencido, 'x') IS NOT NULL");
        // The parameters take their values from the fields of the same names, except the currency
        // index, which is always written as 1. A field missing from this list, such as
        // CONTRATO_CAMBIO, lives only in the dataset and never reaches the table.
        m_upd.InsertSQL.SetText(
            "INSERT INTO TOLVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
            "SEQUENCIAL_ESPECIE_TITULO, ORIGEM, NUMERO_TITULO, DATA_EMISSAO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, "
            "VALOR, ID_CONTRATO_CAMBIO, CODIGO_INDICE, CODIGO_FORNECEDOR) VALUES (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_EMPRESA, "
            ":CODIGO_EMPRESA_LOCAL, :SEQUENCIAL_ESPECIE_TITULO, :ORIGEM, :NUMERO_TITULO, :DATA_EMISSAO, :DATA_VENCIMENTO, "
            ":DATA_VENCIMENTO_ORIGINAL, :VALOR, :ID_CONTRATO_CAMBIO, 1, :CODIGO_FORNECEDOR)");
        // A changed title saves its VALOR and nothing else. The OLD_ prefix asks for the key as it
        // was read, before any edit.
        m_upd.ModifySQL.SetText("UPDATE TOLVA_FIN.TITULO_PAGAR SET VALOR = :VALOR WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR");
        // With cached updates a Post stays in memory. The row reaches the database only when
        // ApplyUpdates runs the statements of m_upd, so whoever fills in the title must call both.
        m_titulo.SetCachedUpdates(true);
        m_titulo.UpdateObject = &m_upd;
        // A new row gets its key from the sequence and starts with species 2, "DUP". The species
        // is deliberately not the one a contract's title should have, so a test can tell whether
        // the tab replaced it.
        m_titulo.AfterInsert = [](db::TDataSet &d) {
            d.FieldByName("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(U_TOLVA::ProximoValorSequence("TOLVA_FIN.SQ_TITULO_PAGAR"));
            d.FieldByName("SEQUENCIAL_ESPECIE_TITULO").SetAsFloat(2);
            d.FieldByName("CODIGO_ESPECIE").SetAsString("DUP");
        };
        m_empresa.SQL().SetText("SELECT CODIGO_EMPRESA FROM TOLVA_FIS.EMPRESA");
        // The form is created under the caller's widget but deleted by the destructor below, so
        // this object has to go before that owner does.
        detalhe = new ui::TForm(owner, "F_Titulo_Pagar_Detalhe");
        auto *origem = new ui::TRadioGroup(detalhe, "RG_Origem");
        origem->SetItems({"Outras Despesas", "Contratos"});
        new ui::TEdit(detalhe, "DBEdit2");
        // The names must stay as they are, since controls are looked up by name: the tests use
        // findChild with B_Novo, b_parcela and B_Grava, and likewise with RG_Origem, Panel1 and
        // DBEdit7.
        for (const char *b : {"b_Fornecedor", "B_Novo", "b_parcela", "B_Grava"})
            new ui::TSpeedButton(detalhe, b);
        new ui::TMenuItem(detalhe, "Novo1", "&Novo", 45);
        new ui::TMenuItem(detalhe, "Grava1", "&Grava");
        auto *panel1 = new ui::TPanel(detalhe, "Panel1");
        new ui::TEdit(panel1, "EditCabecalho");
        auto *tab = new ui::TPanel(detalhe, "TabSheet1");
        new ui::TEdit(tab, "DBEdit7");
    }
    // Counting here lets a test check that each set of screens created was also released, by
    // comparing liberadas with the number of openings.
    ~TelasTituloFalsas() override
    {
        ++m_liberadas;
        delete detalhe;
    }
    db::TQuery &Q_TituloPagar() override { return m_titulo; }
    db::TQuery &Q_Empresa() override { return m_empresa; }
    // Closed first, so that Open reads the companies again instead of finding the query already
    // open.
    void AbreEmpresas() override
    {
        m_empresa.Close();
        m_empresa.Open();
    }
    void SetSQL_INICIAL_Filtro(const QString &sql) override { filtro = sql; }
    ui::TForm &F_Titulo_Pagar_Detalhe() override { return *detalhe; }
    // Only records the last value passed, for a test to read while the form is showing.
    void SetAtivaOuDesativa(bool ativa) override { ativaOuDesativa = ativa; }

    ui::TForm *detalhe;
    QString filtro;
    bool ativaOuDesativa = false;

private:
    db::TQuery m_titulo{"Data_Base"};
    db::TQuery m_empresa{"Data_Base"};
    db::TUpdateSQL m_upd;
    int &m_liberadas;
};

class TitulosTest : public AbasContratoTest {
protected:
    // The order matters: the base prepares the database, the contract is opened, and only then can
    // the context take its pointer. The tab is built from that context and lists the titles before
    // a test starts.
    void SetUp() override
    {
        AbasContratoTest::SetUp();
        aba = new QWidget;
        aba->resize(900, 320);
        AbreContrato(3);
        contratos::TContratoCambioContexto ctx;
        ctx.Detalhe = aba;
        ctx.Contrato = contrato.get();
        // Saving goes through the fixture's GravaContrato, so a test can count in gravacoes how
        // often the tab asked for it.
        ctx.Grava = [this] { GravaContrato(); };
        tab = new TContratoCambioTitulosPagar(aba, ctx);
        tab->AbreTitulos();
        // The factory keeps a plain pointer in ultima while ownership passes to the tab. That
        // pointer is good only while the screens live, so tests read it inside the OnModal
        // callback and not after the click returns.
        contratos::RegistraTituloPagarContrato([this](QWidget *owner) {
            auto telas = std::make_unique<TelasTituloFalsas>(owner, criadas, liberadas);
            ultima = telas.get();
            return telas;
        });
    }
    // The factory goes first because its lambda captures this fixture. The widget, and the tab on
    // it, go before the base is torn down, since the tab works on the contract and the connection
    // held there.
    void TearDown() override
    {
        contratos::RegistraTituloPagarContrato({});
        delete aba;
        AbasContratoTest::TearDown();
    }
    // Gives the keys in the order listed, with a star on the automatic title, as in "1*", "8". The
    // walk leaves the query past its last row, so a test that acts on the current title has to
    // call Locate again afterwards.
    QStringList Chaves()
    {
        QStringList c;
        db::TQuery &q = tab->Q_TitulosPagarDesagio;
        for (q.First(); !q.Eof(); q.Next())
            c << q.FieldByName("CHAVE").AsString() + (q.FieldByName("AUTOMATICO").AsInteger() ? "*" : "");
        return c;
    }
    // Asks the table and not the tab's own query, so the answer is what was really written. It is
    // null for a title linked to no contract.
    QVariant ContratoDoTitulo(int chave)
    {
        return Valor("SELECT ID_CONTRATO_CAMBIO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :C", {{"C", chave}});
    }
    // Links behind the tab's back: the title shows in the list only after the next AbreTitulos.
    void Liga(int chave) { Executa("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_CONTRATO_CAMBIO = 3 WHERE SEQUENCIAL_TITULO_PAGAR = :C", {{"C", chave}}); }
    // Ticks the title straight in the dataset, without the grid's edit handler, and leaves the
    // query on that row. The title must already be listed. A failed ASSERT returns from this
    // helper only, and the test goes on.
    void Marca(int chave)
    {
        db::TQuery &q = tab->Q_TitulosPagarDesagio;
        ASSERT_TRUE(q.Locate("CHAVE", chave));
        q.Edit();
        q.FieldByName("SELECAO").SetAsInteger(1);
        q.Post();
    }
    QWidget *aba = nullptr;
    TContratoCambioTitulosPagar *tab = nullptr;
    int criadas = 0, liberadas = 0;
    TelasTituloFalsas *ultima = nullptr;
};

TEST_F(TitulosTest, ListsTheAutomaticTitleFirstAndRendersIt)
{
    // Contract 3 starts with two titles: 1, created automatically, and 8, linked by hand. The
    // other tests build on this list.
    EXPECT_EQ(Chaves(), QStringList({"1*", "8"}));
    EXPECT_TRUE(tab->btnTitulosPagarDesagioAlterar->Enabled());
    EXPECT_TRUE(ui::RenderToPng(aba, DirPng() + "TabTitulosPagarDesagio.png", 900, 320));
}

// Every title the contract holds, the automatic one first and the rest by
// number (a number's titles by key), each row with its own title's species,
// payee and values as the database's routines give them on the day.
TEST_F(TitulosTest, EachRowShowsItsOwnTitlesValuesInNumberOrder)
{
    // Links every title that is not some contract's automatic one. The IS NOT NULL is needed: a
    // single null in the list would make NOT IN unknown for every remaining title, and none would
    // be updated.
    Executa("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_CONTRATO_CAMBIO = 3 WHERE SEQUENCIAL_TITULO_PAGAR NOT IN "
            "(SELECT SEQUENCIAL_TITULO_PAGAR FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE SEQUENCIAL_TITULO_PAGAR IS NOT NULL)");
    // Titles 6 and 8 now share a number, so only the key can decide between them: 6 must come
    // before 8.
    Executa("UPDATE TOLVA_FIN.TITULO_PAGAR SET NUMERO_TITULO = "
            "(SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8) WHERE SEQUENCIAL_TITULO_PAGAR = 6");
    tab->AbreTitulos();
    QStringList esperadas{"1*"};
    db::TQuery ordem("Data_Base");
    // Title 1 is left out because it already stands at the head of the expected list, whatever its
    // number.
    ordem.SQL().SetText("SELECT SEQUENCIAL_TITULO_PAGAR FROM TOLVA_FIN.TITULO_PAGAR"
                        " WHERE ID_CONTRATO_CAMBIO = 3 AND SEQUENCIAL_TITULO_PAGAR <> 1"
                        " ORDER BY NUMERO_TITULO, SEQUENCIAL_TITULO_PAGAR");
    ordem.Open();
    for (; !ordem.Eof(); ordem.Next())
        esperadas << ordem.Fields(0).AsString();
    // With only a few rows the order would prove little, so the test stops here unless the list
    // has at least five.
    ASSERT_GT(esperadas.size(), 4);
    EXPECT_EQ(Chaves(), esperadas);

    // Pairs each column of the tab with an expression that computes the same thing for one title,
    // evaluated below with a separate query for each row and column.
    const std::pair<const char *, const char *> colunas[] = {
        {"VALOR_ABERTO", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE))"},
        {"VALOR_ATUALIZADO", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE))"},
        {"VALOR_LIQUIDADO", "TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE), T.CODIGO_INDICE)"},
        {"DESCRICAO_TITULO", "SUBSTR(TOLVA_FIN.DESCRICAO_TITULO(T.SEQUENCIAL_TITULO_PAGAR), 1, 40)"},
        {"CODIGO_ESPECIE", "SUBSTR(TOLVA_FIN.ESPECIE(NVL(T.SEQUENCIAL_ESPECIE_TITULO, 0)), 1, 3)"},
        {"DESCRICAO_INDICE", "(SELECT I.DESCRICAO FROM TOLVA_FIN.INDICE I WHERE I.CODIGO_INDICE = T.CODIGO_INDICE)"},
    };
    double liquidado = 0;
    db::TQuery &q = tab->Q_TitulosPagarDesagio;
    for (q.First(); !q.Eof(); q.Next()) {
        const int chave = q.FieldByName("CHAVE").AsInteger();
        for (const auto &[coluna, expressao] : colunas) {
            const QVariant banco = Valor(QStringLiteral("SELECT %1 FROM TOLVA_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :C")
                                             .arg(QLatin1String(expressao)),
                                         {{"C", chave}});
            const db::TField &campo = q.FieldByName(coluna);
            // Nulls are compared on their own because the conversions below would hide them: a
            // null variant converts to 0 or to an empty text, just like a real zero or blank.
            EXPECT_EQ(campo.IsNull(), banco.isNull()) << coluna << " of title " << chave;
            // The prefix decides the comparison: VALOR_ columns as exact numbers, the descriptions
            // and the species code as text.
            if (QString::fromLatin1(coluna).startsWith(QLatin1String("VALOR_")))
                EXPECT_EQ(campo.AsFloat(), banco.toDouble()) << coluna << " of title " << chave;
            else
                EXPECT_EQ(campo.AsString(), banco.toString()) << coluna << " of title " << chave;
        }
        liquidado += q.FieldByName("VALOR_LIQUIDADO").AsFloat();
    }
    EXPECT_GT(liquidado, 0);   // some title has settlements: the settled column tells a title from another
}

TEST_F(TitulosTest, TypedKeysThatCannotBeLinked)
{
    // Title 7 is settled, 5 is of origin "M", 8 is linked already; 4 belongs to company 2.
    Executa("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_CONTRATO_CAMBIO = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 5");
    struct Caso {
        const char *texto;
        // Whether the button is enabled once the edit is left. It differs from being accepted: for
        // title 5 the button is enabled, and the origin is refused only on the click.
        bool vinculavel;
        QString mensagem;
    };
    // In "6 OR 1=1" the key 6 alone could be linked, as the next test does, but the text as a
    // whole is not a key and gets the same answer as "abc".
    const Caso casos[] = {
        {"abc", false, "Título inexistente ou título já foi baixado !"},
        {"6 OR 1=1", false, "Título inexistente ou título já foi baixado !"},
        {"7", false, "Título inexistente ou título já foi baixado !"},
        {"4", false, "Título inexistente ou título já foi baixado !"},
        {"8", false, "Título já vinculado ao Contrato de Câmbio 3 !"},
        {"5", true, "Não é permitdo incluir Títulos a Pagar que tenham Origem diferente de \"Outras Despesas\"!"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        tab->edtTitulosPagarDesagio->SetText(c.texto);
        tab->edtTitulosPagarDesagioExit(tab->edtTitulosPagarDesagio);
        EXPECT_EQ(tab->btnTitulosPagarDesagioAdicionarTitulo->Enabled(), c.vinculavel);
        // Earlier messages are taken away so that the one checked below comes from this click.
        script->Take();
        // The handler is called directly because the button is disabled in every case but the
        // last, and the refusal has to hold without relying on that.
        EXPECT_THROW(tab->btnTitulosPagarDesagioAdicionarTituloClick(nullptr), rtl::EAbort);
        ASSERT_NE(script->Last(), nullptr);
        EXPECT_EQ(script->Last()->text, c.mensagem);
    }
    EXPECT_TRUE(ContratoDoTitulo(5).isNull());
}

TEST_F(TitulosTest, LinkSavesTheContractFirstAndPositionsOnTheTitle)
{
    // Leaves an unsaved change on the contract, so that the link has something to save first.
    contrato->Edit();
    contrato->FieldByName("OBSERVACAO").SetAsString("ALTERADO");
    // The blanks around the key are part of the test: they must not stop title 6 from being found.
    tab->edtTitulosPagarDesagio->SetText(" 6 ");
    tab->edtTitulosPagarDesagioExit(tab->edtTitulosPagarDesagio);
    EXPECT_TRUE(tab->btnTitulosPagarDesagioAdicionarTitulo->Enabled());
    tab->btnTitulosPagarDesagioAdicionarTitulo->Click();
    EXPECT_EQ(ContratoDoTitulo(6).toInt(), 3);
    EXPECT_EQ(gravacoes, 1);
    // After the save the contract is back in edit state, so the user can go on changing it.
    EXPECT_EQ(contrato->State(), db::dsEdit);
    EXPECT_EQ(Valor("SELECT OBSERVACAO FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = 3").toString(), "ALTERADO");
    EXPECT_EQ(tab->Q_TitulosPagarDesagio.FieldByName("CHAVE").AsInteger(), 6);
    EXPECT_EQ(tab->edtTitulosPagarDesagio->Text(), "");
}

TEST_F(TitulosTest, WriteActionsFollowTheRights)
{
    // With these rights linking, unlinking and deleting are all refused, each checked against the
    // table. The other set, further down, refuses creating a title.
    Direitos(0, 1, 1);
    tab->edtTitulosPagarDesagio->SetText("6");
    EXPECT_THROW(tab->btnTitulosPagarDesagioAdicionarTituloClick(nullptr), rtl::EAbort);
    EXPECT_TRUE(ContratoDoTitulo(6).isNull());
    Marca(8);
    EXPECT_THROW(tab->DesvinculaTitulosSelecionados(), rtl::EAbort);
    EXPECT_EQ(ContratoDoTitulo(8).toInt(), 3);
    tab->Q_TitulosPagarDesagio.Locate("CHAVE", 8);
    EXPECT_THROW(tab->btnTitulosPagarDesagioExcluirClick(nullptr), rtl::EAbort);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8").toInt(), 1);
    Direitos(1, 0, 0);
    EXPECT_THROW(tab->btnTitulosPagarDesagioAdicionarClick(nullptr), rtl::EAbort);
    // The refusal comes before the factory is called, so no screen was ever built.
    EXPECT_EQ(criadas, 0);
}

TEST_F(TitulosTest, AutomaticTitleCanBeNeitherTickedNorDeleted)
{
    // Ticking all ticks title 8, the first inversion clears it and the second ticks it again, so
    // the count ends at 1 with the automatic title left out.
    tab->MarcaTodosTitulos(1);
    tab->InverteSelecaoTitulos();
    tab->InverteSelecaoTitulos();
    EXPECT_EQ(tab->QuantidadeTitulosSelecionados(), 1);  // title 8 only
    db::TQuery &q = tab->Q_TitulosPagarDesagio;
    q.Locate("CHAVE", 1);
    // Forces the tick into the dataset, as if the grid had accepted it, so that the handler below
    // has something to undo. It must set SELECAO back to 0 as well as abort.
    q.Edit();
    q.FieldByName("SELECAO").SetAsInteger(1);
    q.Post();
    script->Take();
    EXPECT_THROW(tab->view_TitulosPagarDesagioSelecaoPropertiesEditValueChanged(nullptr), rtl::EAbort);
    EXPECT_EQ(script->Last()->text, "Não é permitido selecionar um Título criado automaticamente para Contratos ACC e ACE!");
    EXPECT_EQ(q.FieldByName("SELECAO").AsInteger(), 0);
    // The query is still on title 1. Here the refusal is a message alone, with no EAbort, unlike
    // the handler above.
    tab->btnTitulosPagarDesagioExcluirClick(nullptr);
    EXPECT_EQ(script->Last()->text, "Não é permitido excluir um Título criado automaticamente para Contratos ACC e ACE!");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 1").toInt(), 1);
}

TEST_F(TitulosTest, UnlinkAsksInSingularOrPluralAndUnlinksAllOrNone)
{
    Liga(6);
    tab->AbreTitulos();
    script->Take();
    tab->btnTitulosPagarDesagioExcluirTituloClick(nullptr);
    EXPECT_EQ(script->Last()->text, "Para realizar a exclusão é necessário que ao menos um título esteja selecionado!");
    Marca(6);
    // Answering no keeps title 6 ticked. That is why ticking title 8 next makes two, and the
    // question turns to the plural.
    script->Answer(ui::mrNo);
    tab->btnTitulosPagarDesagioExcluirTituloClick(nullptr);
    EXPECT_EQ(script->Last()->text, "Confirma exclusão do titulo selecionado do Contrato de Câmbio?");
    Marca(8);
    // A failing commit leaves both titles linked.
    base->OnCommit = [] { throw rtl::Exception("disco cheio"); };
    script->Answer(ui::mrYes);
    EXPECT_THROW(tab->btnTitulosPagarDesagioExcluirTituloClick(nullptr), std::exception);
    EXPECT_EQ(script->Last()->text, "Confirma exclusão dos titulos selecionados do Contrato de Câmbio?");
    EXPECT_EQ(ContratoDoTitulo(6).toInt(), 3);
    EXPECT_EQ(ContratoDoTitulo(8).toInt(), 3);
    base->OnCommit = nullptr;
    script->Answer(ui::mrYes);
    // Nothing is ticked again before this call: the selection has to survive the failed attempt
    // for both titles to be unlinked now.
    tab->btnTitulosPagarDesagioExcluirTituloClick(nullptr);
    EXPECT_TRUE(ContratoDoTitulo(6).isNull());
    EXPECT_TRUE(ContratoDoTitulo(8).isNull());
    EXPECT_EQ(Chaves(), QStringList({"1*"}));
}

TEST_F(TitulosTest, SideDeleteRemovesTheTitleAfterTheApprovalRule)
{
    Liga(6);
    tab->AbreTitulos();
    // With payment approval on, the approved title 6 stays.
    Executa("UPDATE TOLVA.CONFIG_TOLVA SET APROVACAO_PAGAMENTO = 1");
    // The delete acts on the current row and ignores the ticks, so the query has to be placed on
    // the title first.
    tab->Q_TitulosPagarDesagio.Locate("CHAVE", 6);
    script->Answer(ui::mrYes);
    EXPECT_THROW(tab->btnTitulosPagarDesagioExcluirClick(nullptr), rtl::EAbort);
    EXPECT_EQ(script->Last()->text, "Atenção! Não é permitido excluir um título já aprovado!");
    EXPECT_EQ(Chaves(), QStringList({"1*", "6", "8"}));
    // Title 8 goes.
    tab->Q_TitulosPagarDesagio.Locate("CHAVE", 8);
    script->Answer(ui::mrYes);
    tab->btnTitulosPagarDesagioExcluirClick(nullptr);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8").toInt(), 0);
    EXPECT_EQ(Chaves(), QStringList({"1*", "6"}));
}

// A title that other rows still hold is refused with what holds it, in
// Portuguese, and stays; without them it goes.
TEST_F(TitulosTest, SideDeleteOfATitleWithChildRowsNamesThem)
{
    Liga(6);
    // Gives title 8 one occurrence and one payment, the two kinds its message must name. Title 6
    // gets nothing here, since the rows that hold it are already in the base data.
    Executa("INSERT INTO TOLVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, DATA) VALUES (900, 8, SYSDATE)");
    Executa("INSERT INTO TOLVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, DATA) VALUES (900, 8, SYSDATE)");
    tab->AbreTitulos();
    const struct { int chave; const char *mensagem; } casos[] = {
        {6, "Não é permitido excluir o título: ele possui aprovações, pagamentos, compensações de adiantamento, ocorrências."},
        {8, "Não é permitido excluir o título: ele possui pagamentos, ocorrências."},
    };
    for (const auto &c : casos) {
        tab->Q_TitulosPagarDesagio.Locate("CHAVE", c.chave);
        script->Answer(ui::mrYes);
        EXPECT_THROW(tab->btnTitulosPagarDesagioExcluirClick(nullptr), rtl::EAbort);
        EXPECT_EQ(script->Last()->text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :C", {{"C", c.chave}}).toInt(), 1);
    }
    EXPECT_EQ(Chaves(), QStringList({"1*", "6", "8"}));
    // No message shown may carry the database's own error text, whose codes begin with "ORA-".
    for (const QString &t : Textos())
        EXPECT_FALSE(t.contains("ORA-")) << t.toStdString();
    // With both rows gone nothing holds title 8, and the same delete now succeeds.
    Executa("DELETE FROM TOLVA_FIN.HISTORICO_OCORRENCIA WHERE ID_HISTORICO_OCORRENCIA = 900");
    Executa("DELETE FROM TOLVA_FIN.PAGAMENTO_TITULO WHERE ID_PAGAMENTO_TITULO = 900");
    tab->Q_TitulosPagarDesagio.Locate("CHAVE", 8);
    script->Answer(ui::mrYes);
    tab->btnTitulosPagarDesagioExcluirClick(nullptr);
    EXPECT_EQ(Chaves(), QStringList({"1*", "6"}));
}

TEST_F(TitulosTest, NextNumberCountsOnlyTheContractsOwnNumbering)
{
    // Only the automatic title, numbered as the contract.
    EXPECT_EQ(tab->ProximoNumeroTitulo(), "260020001-1");
    // Only -10 and -9 count, and as numbers: 10 is the highest, so the next is 11, whereas as text
    // "9" would win. "X" and "2-1" are not numbers, and "2600200" and "OUTRO" are not this
    // contract's number, so 99 and 500 are passed over.
    const QStringList numeros = {"260020001-10", "260020001-9", "260020001-X", "2600200-99", "OUTRO-500", "260020001-2-1"};
    int chave = 100;
    for (const QString &n : numeros)
        Executa("INSERT INTO TOLVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, ID_CONTRATO_CAMBIO, "
                "ORIGEM, VALOR) VALUES (:C, 1, :N, 3, 'T', 0)",
                {{"C", chave++}, {"N", n}});
    EXPECT_EQ(tab->ProximoNumeroTitulo(), "260020001-11");
}

// When the contract's titles cannot be read, no number is guessed: "-1"
// could be one the contract already has.
TEST_F(TitulosTest, ANumberThatCannotBeWorkedOutIsAnErrorNotAGuess)
{
    // Takes the number 1, so a wrong fallback to "-1" would repeat an existing number and the
    // right answer is 2.
    Executa("INSERT INTO TOLVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, NUMERO_TITULO, ID_CONTRATO_CAMBIO, "
            "ORIGEM, VALOR) VALUES (100, 1, '260020001-1', 3, 'T', 0)");
    // Renaming the table makes the read fail. It has to get its name back before the last check,
    // which shows that the same call works once the titles can be read.
    conn->ExecuteScript(QStringLiteral("ALTER TABLE \"TOLVA_FIN.TITULO_PAGAR\" RENAME TO \"TOLVA_FIN.TITULO_PAGAR_FORA\""));
    QString numero;
    EXPECT_THROW(numero = tab->ProximoNumeroTitulo(), std::exception);
    // The exception leaves before the assignment, so the text keeps its initial empty value.
    EXPECT_TRUE(numero.isEmpty()) << numero.toStdString();
    conn->ExecuteScript(QStringLiteral("ALTER TABLE \"TOLVA_FIN.TITULO_PAGAR_FORA\" RENAME TO \"TOLVA_FIN.TITULO_PAGAR\""));
    EXPECT_EQ(tab->ProximoNumeroTitulo(), "260020001-2");
}

TEST_F(TitulosTest, NewTitleIsPreparedForTheContractAndListed)
{
    // Species 'TIT' under another key than 1: that key is the one written.
    Executa("UPDATE TOLVA_FIN.ESPECIE_TITULO SET CODIGO_ESPECIE = 'XX' WHERE SEQUENCIAL_ESPECIE_TITULO = 1");
    // Only the code moves to species 3. Its description stays, which is why "NOTA FISCAL" is
    // expected with "TIT" below.
    Executa("UPDATE TOLVA_FIN.ESPECIE_TITULO SET CODIGO_ESPECIE = 'TIT' WHERE SEQUENCIAL_ESPECIE_TITULO = 3");
    QVariantMap visto;
    // Runs while the form is showing, after the tab has prepared the title. Everything is copied
    // into visto because the screens are already released when the click returns.
    script->OnModal([&](ui::TForm &f) {
        db::TQuery &t = ultima->Q_TituloPagar();
        for (const char *c : {"NUMERO_TITULO", "ORIGEM", "ID_CONTRATO_CAMBIO", "CONTRATO_CAMBIO", "SEQUENCIAL_ESPECIE_TITULO",
                              "CODIGO_ESPECIE", "DESCRICAO_ESPECIE_TITULO", "CODIGO_EMPRESA", "VALOR", "CODIGO_FORNECEDOR"})
            visto.insert(c, t.FieldValues(c));
        visto.insert("B_Novo.width", f.findChild<ui::TSpeedButton *>("B_Novo")->Width());
        visto.insert("b_parcela.visible", f.findChild<ui::TSpeedButton *>("b_parcela")->Visible());
        visto.insert("RG_Origem.enabled", f.findChild<ui::TRadioGroup *>("RG_Origem")->Enabled());
        visto.insert("ativa", ultima->ativaOuDesativa);
        // Plays the user's part: types a value, saves the row through the cached updates and
        // closes with OK, which leaves a new title in the table for the tab to list.
        t.FieldByName("VALOR").SetAsFloat(350);
        t.Post();
        t.ApplyUpdates();
        f.SetModalResult(ui::mrOk);
    });
    tab->btnTitulosPagarDesagioAdicionar->Click();
    EXPECT_EQ(criadas, 1);
    EXPECT_EQ(liberadas, 1);
    EXPECT_EQ(visto["NUMERO_TITULO"].toString(), "260020001-1");
    EXPECT_EQ(visto["ORIGEM"].toString(), "T");
    EXPECT_EQ(visto["ID_CONTRATO_CAMBIO"].toInt(), 3);
    EXPECT_EQ(visto["CONTRATO_CAMBIO"].toInt(), 1);
    // Neither 2, which AfterInsert put there, nor 1, where "TIT" used to be: the tab looked the
    // key up by the species code.
    EXPECT_EQ(visto["SEQUENCIAL_ESPECIE_TITULO"].toInt(), 3);
    EXPECT_EQ(visto["CODIGO_ESPECIE"].toString(), "TIT");
    EXPECT_EQ(visto["DESCRICAO_ESPECIE_TITULO"].toString(), "NOTA FISCAL");
    EXPECT_EQ(visto["CODIGO_EMPRESA"].toInt(), 1);
    EXPECT_DOUBLE_EQ(visto["VALOR"].toDouble(), 0);
    EXPECT_TRUE(visto["CODIGO_FORNECEDOR"].isNull());  // the account's entity is no supplier
    EXPECT_EQ(visto["B_Novo.width"].toInt(), 0);
    EXPECT_FALSE(visto["b_parcela.visible"].toBool());
    EXPECT_FALSE(visto["RG_Origem.enabled"].toBool());
    EXPECT_TRUE(visto["ativa"].toBool());
    // After the OK the list stands on the new title, so its key is read from the current row
    // without a search.
    const int nova = tab->Q_TitulosPagarDesagio.FieldByName("CHAVE").AsInteger();
    EXPECT_EQ(Valor("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :C", {{"C", nova}}).toString(),
              "260020001-1");
}

TEST_F(TitulosTest, UserWithoutTheSpeciesCannotCreateATitle)
{
    // Species 1 still carries its original code in this test, so taking this row away removes the
    // user's right to it. The check comes before the screens are created.
    Executa("DELETE FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = 1 AND USUARIO = 'TOLVA'");
    script->Take();
    EXPECT_THROW(tab->btnTitulosPagarDesagioAdicionarClick(nullptr), rtl::EAbort);
    EXPECT_EQ(script->Last()->text, "Espécie de Título não permitida para o usuário! Por favor, verifique!");
    EXPECT_EQ(criadas, 0);
}

TEST_F(TitulosTest, ChangingTheAutomaticTitleOnlyShowsIt)
{
    struct Visto {
        bool grava, cabecalho, documento, ativa;
    };
    // Opens the title for change, notes the state of the controls while the form is showing, and
    // cancels so that nothing is saved. The form is modal, so v is filled by the time Click
    // returns.
    auto altera = [&](int chave) {
        Visto v{};
        tab->Q_TitulosPagarDesagio.Locate("CHAVE", chave);
        script->OnModal([&](ui::TForm &f) {
            v.grava = f.findChild<ui::TSpeedButton *>("B_Grava")->Visible();
            v.cabecalho = f.findChild<ui::TPanel *>("Panel1")->Enabled();
            // True when the document can be typed in, the opposite of ReadOnly, so that in all
            // four fields true means open to change.
            v.documento = !f.findChild<ui::TEdit *>("DBEdit7")->ReadOnly();
            v.ativa = ultima->ativaOuDesativa;
            f.SetModalResult(ui::mrCancel);
        });
        tab->btnTitulosPagarDesagioAlterar->Click();
        return v;
    };
    const Visto automatico = altera(1);
    EXPECT_FALSE(automatico.grava);
    EXPECT_FALSE(automatico.cabecalho);
    EXPECT_FALSE(automatico.documento);
    EXPECT_FALSE(automatico.ativa);
    const Visto manual = altera(8);
    EXPECT_TRUE(manual.grava);
    // The header is locked for a manual title too. What sets the automatic one apart is the save
    // button, the document field and the flag passed to SetAtivaOuDesativa.
    EXPECT_FALSE(manual.cabecalho);
    EXPECT_TRUE(manual.documento);
    EXPECT_TRUE(manual.ativa);
    // One set of screens for each of the two changes, both released although the form was
    // cancelled.
    EXPECT_EQ(liberadas, 2);
}

} // namespace
