#include "TitulosFixture.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Grids.h"
#include "support/Catalogo.h"

#include <QTest>

#include <cmath>

using namespace titulostest;

namespace {

QList<int> Chaves(db::TQuery &t)
{
    QList<int> r;
    for (t.First(); !t.Eof(); t.Next())
        r << t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toInt();
    std::sort(r.begin(), r.end());
    return r;
}

} // namespace

TEST_F(TitulosTest, ChaveAbreOTituloSozinhoComColunasCalculadas)
{
    db::TQuery &t = Abre(6, "N", "S", "N");
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_ESPECIE")).toString(), "DUP");
    EXPECT_EQ(t.FieldValues(QStringLiteral("SITUACAO")).toString(), "Aprovado");
    EXPECT_EQ(t.FieldValues(QStringLiteral("DESC_TIPO_DESCONTO")).toString(), "$");
    EXPECT_EQ(t.FieldValues(QStringLiteral("EXISTE_APROVACAO")).toInt(), 1);
    EXPECT_EQ(t.FieldValues(QStringLiteral("EXISTE_VISTO")).toInt(), 1);
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VALOR_TITULO")).toDouble(), 15000.0);
    EXPECT_FALSE(t.FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).IsNull());
    EXPECT_TRUE(Abre(-1).IsEmpty());
}

TEST_F(TitulosTest, CaixasDeSituacaoEscolhemOsTitulos)
{
    // Open titles: 1-6, 8 and 10; settled 7 and 9; overdue and open: 6.
    struct Caso {
        const char *a, *l, *v;
        QList<int> chaves;
    } casos[] = {
        {"S", "N", "N", {1, 2, 3, 4, 5, 8, 10}},
        {"S", "N", "S", {1, 2, 3, 4, 5, 6, 8, 10}},
        {"N", "S", "N", {7, 9}},
        {"N", "N", "S", {6}},
        {"S", "S", "S", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"N", "N", "N", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(Chaves(Abre(0, c.a, c.l, c.v)), c.chaves) << c.a << c.l << c.v;
}

TEST_F(TitulosTest, RestricoesDeUsuarioEspecieEEmpresaValemTambemComChave)
{
    // Without the view right the user sees only his own titles.
    Executa(QStringLiteral("UPDATE TOLVA_RH.FUNCIONARIO SET VISUALIZAR_TITULO_PAGAR = 0 WHERE USERNAME = 'TOLVA'"));
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET USUARIO_CRIACAO = 'OUTRO' WHERE SEQUENCIAL_TITULO_PAGAR = 6"));
    EXPECT_TRUE(Abre(6).IsEmpty());
    EXPECT_EQ(Abre(5).RecordCount(), 1);
    // A species not listed for the user.
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = 2 AND USUARIO = 'TOLVA'"));
    EXPECT_TRUE(Abre(5).IsEmpty());
    // A collection site that is not a permitted company.
    Executa(QStringLiteral("DELETE FROM TOLVA.EMPRESA_USUARIO WHERE USUARIO = 'TOLVA' AND CODIGO_EMPRESA = 2"));
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET CODIGO_EMPRESA_LOCAL = 2 WHERE SEQUENCIAL_TITULO_PAGAR = 3"));
    EXPECT_TRUE(Abre(3).IsEmpty());
    EXPECT_EQ(Abre(1).RecordCount(), 1);
}

TEST_F(TitulosTest, ObservacaoLongaVoltaInteiraDepoisDeGravar)
{
    const QString longa = QString(600, QLatin1Char('x')) + QStringLiteral("fim");
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET OBSERVACAO = :O WHERE SEQUENCIAL_TITULO_PAGAR = 8"),
            {{QStringLiteral("O"), longa}});
    db::TQuery &t = Abre(8);
    EXPECT_EQ(t.FieldValues(QStringLiteral("OBSERVACAO")).toString(), longa);
    t.Edit();
    t.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("EMB-3090-A"));
    t.Post();
    base->ApplyUpdates({&t});
    EXPECT_EQ(Valor(QStringLiteral("SELECT OBSERVACAO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString(), longa);
}

// Years of titles: the browse reads only what its first screen shows, and the
// rest when the clerk goes to the last title.
TEST_F(TitulosTest, BrowseDeMuitosTitulosLeSoOQueMostra)
{
    QStringList colunas, copias;
    for (const catalogo::Coluna &c : catalogo::Colunas(*conn, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"))) {
        const QString nome = c.nome;
        colunas << nome;
        copias << (nome == QLatin1String("SEQUENCIAL_TITULO_PAGAR") ? nome + QStringLiteral(" + N.I * 1000") : nome);
    }
    conn->Execute(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 40) "
                                 "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" (%1) SELECT %2 FROM \"TOLVA_FIN.TITULO_PAGAR\", N")
                      .arg(colunas.join(QLatin1Char(',')), copias.join(QLatin1Char(','))));
    browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
    browse->resize(1366, 768);
    browse->Show();
    ASSERT_FALSE(browse->grab().isNull());
    db::TQuery &t = browse->Q_TituloPagar;
    // The rows that cover the grid (a scroll bar may since have taken one row's height).
    const int tela = t.FetchedCount();
    EXPECT_GT(tela, 20);
    EXPECT_LT(tela, db::TDataSet::kFetchBatch);
    EXPECT_GE(tela, browse->DBGrid1->VisibleRowCount());
    EXPECT_LE(tela - 1, browse->DBGrid1->VisibleRowCount());
    EXPECT_FALSE(t.AllFetched());
    EXPECT_EQ(browse->DBGrid1->Model()->rowCount(), tela);
    EXPECT_FALSE(browse->DBGrid1->Model()->data(browse->DBGrid1->Model()->index(tela - 1, 1), Qt::DisplayRole).toString().isEmpty());
    browse->DBGrid1->setFocus();
    QTest::keyClick(browse->DBGrid1, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(t.AllFetched());
    EXPECT_GT(t.FetchedCount(), 2 * db::TDataSet::kFetchBatch);
    EXPECT_EQ(browse->DBGrid1->Model()->rowCount(), t.FetchedCount());
    EXPECT_EQ(t.RecNo(), t.FetchedCount());
}

TEST_F(TitulosTest, PesquisaPorCampoComOperadorEValorLigado)
{
    Abre(-1);
    auto pesquisa = [this](int campo, int operador, const QString &texto) {
        browse->ComboBox1->SetItemIndex(campo);
        browse->ComboBox1Change(nullptr);
        browse->ComboBox2->SetItemIndex(operador);
        browse->Word_Search->SetText(texto);
        browse->B_PesquisaClick(nullptr);
        return Chaves(browse->Q_TituloPagar);
    };
    for (ui::TCheckBox *c : {browse->CheckBox1, browse->CheckBox2, browse->CheckBox3})
        c->SetChecked(true);
    // Values up to 7500: titles 7 (2500), 8 (7500), 9 (2000) and 10 (4800).
    EXPECT_EQ(pesquisa(9, 2, QStringLiteral("7500")), (QList<int>{7, 8, 9, 10}));
    EXPECT_TRUE(browse->Q_TituloPagar.SQL().Text().contains(QStringLiteral("T.VALOR <= :VALOR")));
    // The next search starts from the stored text.
    EXPECT_EQ(pesquisa(0, 3, QStringLiteral("nf-7781")), (QList<int>{7}));
    EXPECT_FALSE(browse->Q_TituloPagar.SQL().Text().contains(QStringLiteral("<=")));
    EXPECT_EQ(pesquisa(0, 0, QStringLiteral("260020")), (QList<int>{1, 2}));
    // A quote in the text is a value, never SQL.
    EXPECT_TRUE(pesquisa(0, 0, QStringLiteral("x' OR '1'='1")).isEmpty());
    // Only listed operators reach the text.
    const QString antes = browse->Q_TituloPagar.SQL().Text();
    EXPECT_THROW(browse->MontaOperadorPesquisa(QStringLiteral("CRITERIO-09"), QStringLiteral("= 1 OR 1")), rtl::Exception);
    EXPECT_EQ(browse->Q_TituloPagar.SQL().Text(), antes);
    // A date that does not convert ends the opening.
    EXPECT_THROW(pesquisa(6, 0, QStringLiteral("31/02/2026")), rtl::Exception);
}

TEST_F(TitulosTest, PagamentosResumidosEmUmValorOuDiversos)
{
    // Title 6 was paid once, through the BB account; title 8 never.
    db::TQuery &t = Abre(6);
    EXPECT_EQ(t.FieldValues(QStringLiteral("Codigo_Banco_Pagamento")).toString(), "1");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Codigo_Agencia_Pagamento")).toString(), "2916");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Numero_Conta_Pagamento")).toString(), "12345-6");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Documento_Pagamento")).toString(), "(2) TED 000481");
    // A second payment through Itaú: every part differs.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                           "SEQUENCIAL_MOVIMENTO_BANCARIO, VALOR_LIQUIDO, VALOR_BRUTO) VALUES (50, 6, 3, 100, 100)"));
    Abre(6);
    EXPECT_EQ(t.FieldValues(QStringLiteral("Codigo_Banco_Pagamento")).toString(), "DIVERSOS");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Codigo_Agencia_Pagamento")).toString(), "DIVERSAS");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Numero_Conta_Pagamento")).toString(), "DIVERSAS");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Documento_Pagamento")).toString(), "DIVERSOS");
    // A payment without a bank movement reads 0 in each part.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                           "VALOR_LIQUIDO, VALOR_BRUTO) VALUES (51, 8, 10, 10)"));
    Abre(8);
    EXPECT_EQ(t.FieldValues(QStringLiteral("Codigo_Banco_Pagamento")).toString(), "0");
    EXPECT_EQ(t.FieldValues(QStringLiteral("Documento_Pagamento")).toString(), "(0) 0");
    Abre(2);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("Numero_Conta_Pagamento")).IsNull());
}

TEST_F(TitulosTest, ContaDoFavorecidoComRecursoAoFornecedorDaEntidade)
{
    struct Caso {
        int conta;
        QString banco, agencia, digitoAgencia, numero, digitoConta, bancoFav, agenciaFav, contaFav;
    } casos[] = {
        // The account row of the favoured party, entity 7 (no supplier of its own).
        {2, "104", "17", "", "30012", "0", "104-CAIXA ECONOMICA FEDERAL", "17-", "30012-0"},
        // A bare row: every part falls back to supplier 3, whose entity it names.
        {60, "341", "405", "", "98001", "7", "341-ITAU UNIBANCO S.A.", "405-", "98001-7"},
    };
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, "
                           "ID_ENTIDADE_FAVORECIDO, ATIVA) VALUES (60, 1, 3, 1)"));
    for (const Caso &c : casos) {
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_CONTA_CORRENTE_ENTIDADE = :C WHERE SEQUENCIAL_TITULO_PAGAR = 6"),
                {{QStringLiteral("C"), c.conta}});
        db::TQuery &t = Abre(6);
        ASSERT_EQ(t.RecordCount(), 1);
        auto v = [&t](const char *n) { return t.FieldByName(QString::fromLatin1(n)).AsString(); };
        EXPECT_EQ(v("CODIGO_BANCO_FAVORECIDO_CCE"), c.banco) << c.conta;
        EXPECT_EQ(v("AGENCIA_FAVORECIDO_CCE"), c.agencia) << c.conta;
        EXPECT_EQ(v("DIGITO_AGENCIA_CCE"), c.digitoAgencia) << c.conta;
        EXPECT_EQ(v("CONTA_FAVORECIDO_CCE"), c.numero) << c.conta;
        EXPECT_EQ(v("DIGITO_CONTA_FAVORECIDO_CCE"), c.digitoConta) << c.conta;
        EXPECT_EQ(v("BANCO_FAV"), c.bancoFav) << c.conta;
        EXPECT_EQ(v("CODIGO_AGENCIA_FAV"), c.agenciaFav) << c.conta;
        EXPECT_EQ(v("CONTA_CORRENTE_FAV"), c.contaFav) << c.conta;
    }
    // A second supplier of the same entity never doubles the title.
    Executa(QStringLiteral("INSERT INTO TOLVA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE, SITUACAO) "
                           "VALUES (90, 'OUTRO DA ENTIDADE 3', 3, 'A')"));
    EXPECT_EQ(Abre(6).RecordCount(), 1);
    // Without an account row the texts stay empty.
    EXPECT_TRUE(Abre(8).FieldByName(QStringLiteral("BANCO_FAV")).IsNull());
}

TEST_F(TitulosTest, OrdensDeVendaDasInvoicesDaNotaEPesquisaPorElas)
{
    // Purchase invoice 1 links invoices 1 and 5 (both of order 1) and 2 (order 2).
    // Title 5 reaches it through its due-date row even though its own invoice
    // is now 2 (order 3); title 8 through its own invoice, having no due-date row.
    Executa(QStringLiteral("INSERT INTO TOLVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, NOTA_ENTRADA, CODIGO_EMPRESA, "
                           "CODIGO_FORNECEDOR) VALUES (2, 4472, 1, 2)"));
    Executa(QStringLiteral("INSERT INTO TOLVA_MAT.NOTA_ENTRADA_INVOICE (SEQUENCIAL_NOTA_ENTRADA, ID_INVOICE) "
                           "VALUES (1, 1), (1, 5), (1, 2), (2, 3)"));
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 2 WHERE SEQUENCIAL_TITULO_PAGAR = 5"));
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = 1 WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    for (int chave : {5, 8}) {
        db::TQuery &t = Abre(chave);
        ASSERT_EQ(t.RecordCount(), 1) << chave;
        EXPECT_EQ(t.FieldValues(QStringLiteral("NUMERO_ORDEM_VENDA")).toString(), "1, 2") << chave;
        EXPECT_EQ(t.FieldValues(QStringLiteral("NUMERO_REFERENCIA_FRIGORIFICO")).toString(), "OV-2026-0101, OV-2026-0102");
        EXPECT_EQ(t.FieldValues(QStringLiteral("NUMERO_REFERENCIA_CLIENTE")).toString(), "CL-55310, HK-88120");
    }
    // A title without a purchase invoice keeps its row.
    EXPECT_TRUE(Abre(6).FieldByName(QStringLiteral("NUMERO_ORDEM_VENDA")).IsNull());

    // The sales-order sections live in the outer query only; the others in
    // both branches as well.
    const QString sql = browse->sql_titulo_pagar;
    EXPECT_EQ(sql.count(QStringLiteral("/*CRITERIO-11(I)*/")), 1);
    EXPECT_EQ(sql.count(QStringLiteral("/*CRITERIO-04(I)*/")), 3);
    auto pesquisa = [this](int campo, int operador, const QString &texto) {
        browse->ComboBox1->SetItemIndex(campo);
        browse->ComboBox1Change(nullptr);
        browse->ComboBox2->SetItemIndex(operador);
        browse->Word_Search->SetText(texto);
        browse->B_PesquisaClick(nullptr);
        return Chaves(browse->Q_TituloPagar);
    };
    for (ui::TCheckBox *c : {browse->CheckBox1, browse->CheckBox2, browse->CheckBox3})
        c->SetChecked(true);
    EXPECT_EQ(pesquisa(11, 0, QStringLiteral("2")), (QList<int>{5, 8}));
    EXPECT_EQ(browse->Q_TituloPagar.FieldValues(QStringLiteral("P_NUMERO_ORDEM_VENDA")).toString(), "%2%");
    EXPECT_EQ(pesquisa(12, 3, QStringLiteral("ov-2026-0101, ov-2026-0102")), (QList<int>{5, 8}));
    EXPECT_TRUE(pesquisa(13, 1, QStringLiteral("hk")).isEmpty());
    EXPECT_EQ(pesquisa(13, 1, QStringLiteral("cl")), (QList<int>{5, 8}));
    EXPECT_EQ(browse->Q_TituloPagar.FieldValues(QStringLiteral("P_NUMERO_REFERENCIA_CLIENTE")).toString(), "CL%");
}

// The browse's companies and the list's criteria travel together as it is
// made and shown; what another clerk changed after it was closed shows
// when it is opened again, in a later action: nothing read for one
// opening serves the next.
TEST_F(TitulosTest, BrowseAbertoDeNovoMostraOQueOutroUsuarioMudou)
{
    auto abre = [this] {
        browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
        browse->Show();
        return browse->Combo_Empresa->Items().join(QLatin1Char('|'));
    };
    const QString empresas = abre();
    EXPECT_TRUE(empresas.contains(QStringLiteral("<Todas>")));
    EXPECT_FALSE(empresas.contains(QStringLiteral("EMPRESA RENOMEADA")));
    db::TQuery &t = browse->Q_TituloPagar;
    ASSERT_FALSE(t.IsEmpty());
    const double chave = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
    EXPECT_NE(t.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("OUTRO-77"));
    browse->Free();
    browse = nullptr;
    {
        auto outro = db::Connection::Open(conn->Location(), QStringLiteral("TOLVA"));
        outro->Execute(QStringLiteral("UPDATE \"TOLVA_FIS.EMPRESA\" SET RAZAO_SOCIAL = 'EMPRESA RENOMEADA' WHERE CODIGO_EMPRESA = 1"));
        outro->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET NUMERO_TITULO = 'OUTRO-77' WHERE SEQUENCIAL_TITULO_PAGAR = ?1"),
                       {chave});
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(abre().contains(QStringLiteral("EMPRESA RENOMEADA")));
    db::TQuery &denovo = browse->Q_TituloPagar;
    ASSERT_TRUE(denovo.Locate(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chave));
    EXPECT_EQ(denovo.FieldByName(QStringLiteral("NUMERO_TITULO")).AsString(), QStringLiteral("OUTRO-77"));
}

// The configuration and the rights travel with the browse's opening reads:
// what a DBA changed between two openings shows at the second.
TEST_F(TitulosTest, BrowseAbertoDeNovoMostraConfiguracaoEDireitosDeAgora)
{
    struct Caso { const char *recibo; int semDireito; };
    for (const Caso &c : {Caso{"1", 0}, Caso{"0", 1}, Caso{"1", 0}}) {
        SCOPED_TRACE(c.recibo);
        Config(QStringLiteral("RECIBO_TITULO_PAGAR"), QString::fromLatin1(c.recibo));
        hostdb::SetSessionRights(*conn, c.semDireito, 0, c.semDireito);
        QCoreApplication::sendPostedEvents();
        browse = ui::TForm::Create<TF_Titulo_Pagar>(nullptr);
        browse->Show();
        EXPECT_EQ(browse->B_Recibo->Visible(), c.semDireito == 0);
        EXPECT_EQ(browse->B_Novo->Enabled(), c.semDireito == 0);
        EXPECT_EQ(browse->B_Exclui->Enabled(), c.semDireito == 0);
        EXPECT_FALSE(browse->Q_TituloPagar.IsEmpty());
        browse->Free();
        browse = nullptr;
    }
}
