// The contract detail with the tabs of the applied values, the discount and
// the payable titles plugged in: each tab lists the contract's rows when chosen.
#include "ContratosFixture.h"

#include "contracts/U_ContratoCambioDesagio.h"
#include "contracts/U_ContratoCambioDetalheAbas.h"
#include "contracts/U_ContratoCambioTitulosPagar.h"
#include "contracts/U_ContratoCambioValoresAplicados.h"
#include "frame/common/ValoresTituloPagar.h"
#include "platform/db/Query.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Render.h"
#include "support/Catalogo.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <cmath>
#include "support/TestDir.h"

using namespace contratostest;

namespace {

class AbasDetalhe : public ContratosTest {
protected:
    void SetUp() override
    {
        RegistraAbasContratoCambio();
        ContratosTest::SetUp();
    }
};

TEST_F(AbasDetalhe, TabsOfTheDetailListTheContractsRows)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    const QString dir = testsupport::TestDir();
    QDir().mkpath(dir);
    int valores = -1, titulos = -1, desagio = -1;
    bool produto = false;
    script->OnModal([&](ui::TForm &f) {
        TF_ContratoCambioDetalhe &d = Detalhe();
        // An existing contract keeps its product.
        auto *editProduto = d.PanelProdutoFinanceiro->findChild<ui::TDBNumEdit *>("NumEditProdutoFinanceiro");
        produto = editProduto && !editProduto->Enabled() && editProduto->Text() == "1";
        auto *va = d.TabValoresAplicados->findChild<TContratoCambioValoresAplicados *>();
        auto *tp = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>();
        auto *de = d.tabDesagio->findChild<TContratoCambioDesagio *>();
        if (!va || !tp || !de) {
            f.Close();
            return;
        }
        const std::pair<ui::TTabSheet *, const char *> abas[] = {
            {d.TabValoresAplicados, "F_ContratoCambioDetalhe_ValoresAplicados.png"},
            {d.tabDesagio, "F_ContratoCambioDetalhe_Desagio.png"},
            {d.TabTitulosPagarDesagio, "F_ContratoCambioDetalhe_TitulosPagar.png"}};
        for (const auto &[aba, png] : abas) {
            d.PageControl1->SetActivePage(aba);
            Executa([&] { d.PageControl1Change(d.PageControl1); });
            EXPECT_TRUE(ui::RenderToPng(&f, dir + png));
        }
        valores = va->Q_ValoresAplicados.RecordCount();
        titulos = tp->Q_TitulosPagarDesagio.RecordCount();
        desagio = de->Q_Desagio.RecordCount();
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_TRUE(produto);
    EXPECT_EQ(valores, 1);
    EXPECT_EQ(titulos, 2);  // the automatic title, and title 8 linked by hand
    EXPECT_EQ(desagio, 1);
}

// A contract holding years of titles: the tab reads the titles of its first
// screen, and its footer totals every title all the same, by the database.
TEST_F(AbasDetalhe, TitlesTabTotalsEveryTitleWithoutReadingThem)
{
    constexpr int kCopias = 400;
    QStringList colunas, copias;
    for (const catalogo::Coluna &c : catalogo::Colunas(*host, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"))) {
        colunas << c.nome;
        copias << (c.nome == QLatin1String("SEQUENCIAL_TITULO_PAGAR") ? c.nome + QStringLiteral(" + N.I * 1000") : c.nome);
    }
    Executa(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %3) "
                           "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" (%1) SELECT %2 FROM \"TOLVA_FIN.TITULO_PAGAR\", N "
                           " WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                .arg(colunas.join(QLatin1Char(',')), copias.join(QLatin1Char(',')))
                .arg(kCopias));
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    QStringList rodape;
    int lidos = -1, linhas = -1;
    bool todos = true;
    script->OnModal([&](ui::TForm &f) {
        TF_ContratoCambioDetalhe &d = Detalhe();
        f.resize(1366, 768);
        d.PageControl1->SetActivePage(d.TabTitulosPagarDesagio);
        Executa([&] { d.PageControl1Change(d.PageControl1); });
        // The footer as painted once the first screen is shown and the
        // program is back to its events.
        f.grab();
        QApplication::processEvents();
        EXPECT_TRUE(ui::RenderToPng(&f, testsupport::TestDir() + QStringLiteral("F_ContratoCambioDetalhe_TitulosPagar_muitos.png")));
        if (auto *tp = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>()) {
            for (const char *coluna : {"VALOR", "VALOR_ABERTO"})
                rodape << tp->view_TitulosPagarDesagio->Site()->FooterTextShown(
                    tp->view_TitulosPagarDesagio->ColumnByName(QStringLiteral("view_TitulosPagarDesagio") + QLatin1String(coluna)));
            lidos = tp->Q_TitulosPagarDesagio.FetchedCount();
            todos = tp->Q_TitulosPagarDesagio.AllFetched();
            linhas = tp->Q_TitulosPagarDesagio.RecordCount();
        }
        f.Close();
    });
    browse->B_Altera->Click();
    // The automatic title of the contract and the title linked by hand, with its copies.
    EXPECT_EQ(linhas, kCopias + 2);
    EXPECT_FALSE(todos);
    EXPECT_GT(lidos, 10);
    EXPECT_LT(lidos, kCopias);
    const QString total = rtl::FormatFloat(QStringLiteral("##,###,##0.00"), 200000.00 + 7500.00 * (kCopias + 1));
    EXPECT_EQ(rodape, QStringList({total, total}));
}

// Copies of title 8 (7500.00, contract 3's, issued 6 days ago, due in 24)
// under the keys 8 + n * 1000, for n from `de` to `ate`.
void CopiaTitulo8(db::Connection &host, int de, int ate)
{
    QStringList colunas, copias;
    for (const catalogo::Coluna &c : catalogo::Colunas(host, QStringLiteral("TOLVA_FIN.TITULO_PAGAR"))) {
        colunas << c.nome;
        copias << (c.nome == QLatin1String("SEQUENCIAL_TITULO_PAGAR") ? c.nome + QStringLiteral(" + N.I * 1000") : c.nome);
    }
    host.Execute(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT %3 UNION ALL SELECT I + 1 FROM N WHERE I < %4) "
                                "INSERT INTO \"TOLVA_FIN.TITULO_PAGAR\" (%1) SELECT %2 FROM \"TOLVA_FIN.TITULO_PAGAR\", N "
                                " WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                     .arg(colunas.join(QLatin1Char(',')), copias.join(QLatin1Char(',')))
                     .arg(de)
                     .arg(ate));
}

QString Centavos(const QVariant &v)
{
    return v.isNull() ? QStringLiteral("nulo") : QString::number(v.toDouble(), 'f', 2);
}

// Each branch of the value rules on a title of contract 3 (dates taken from
// title 8's own: issued 6 days ago, due in 24), beside enough plain titles
// that the tab reads only its first screen. The footer's totals, worked out
// for the whole set, are the sums of the values the routines give the rows,
// fixed results included; and title by title the set's values are the
// routines' own.
TEST_F(AbasDetalhe, TitlesTabFooterIsTheSumOfTheRoutinesValuesOnEveryBranch)
{
    CopiaTitulo8(*host, 1, 14);
    CopiaTitulo8(*host, 100, 399);
    const auto titulo = [](int n) { return QString::number(8 + n * 1000); };
    // A payment, invoice payment, advance or reversal of title n: the date
    // given by an expression of title 8's dates.
    int id = 9000;
    const auto pagamento = [&](int n, const char *moeda, const char *cotacao, const char *data, const char *bruto) {
        Executa(QStringLiteral("INSERT INTO \"TOLVA_FIN.PAGAMENTO_TITULO\" (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, MOEDA_PAGAMENTO,"
                               " VALOR_COTACAO, DATA, VALOR_BRUTO, VALOR_LIQUIDO) SELECT %1, %2, %3, %4, %5, %6, %6"
                               " FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                    .arg(++id)
                    .arg(titulo(n), QLatin1String(moeda), QLatin1String(cotacao), QLatin1String(data), QLatin1String(bruto)));
    };
    const auto estorno = [&](int n, const char *data, const char *bruto) {
        Executa(QStringLiteral("INSERT INTO \"TOLVA_FIN.ESTORNO_PAGAMENTO\" (ID_ESTORNO_PAGAMENTO, DATA)"
                               " SELECT %1, %2 FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                    .arg(++id)
                    .arg(QLatin1String(data)));
        Executa(QStringLiteral("INSERT INTO \"TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO\" (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR,"
                               " VALOR_BRUTO, VALOR_LIQUIDO) VALUES (%1, %2, %3, %3)")
                    .arg(id)
                    .arg(titulo(n), QLatin1String(bruto)));
    };
    const struct {
        int n;
        const char *termos;
    } casos[] = {
        {1, "CODIGO_INDICE = 1"},                                  // partly paid in its own currency
        {2, "CODIGO_INDICE = 2"},                                  // a dollar title paid in reais
        {3, "CODIGO_INDICE = 1"},                                  // a real title paid in dollars
        {4, "CODIGO_INDICE = 1"},                                  // no quotation, no currency
        {5, "CODIGO_INDICE = 1"},                                  // paid later than today, and undated
        {6, "CODIGO_INDICE = 1"},                                  // invoice, advance, reversals
        {7, "CODIGO_INDICE = 1"},                                  // paid over its value
        {8, "CODIGO_INDICE = 1, DATA_BAIXA = DATA_EMISSAO"},       // settled
        {9, "CODIGO_INDICE = 1, DATA_BAIXA = DATA_VENCIMENTO"},    // to be settled later
        {10, "CODIGO_INDICE = 1, DATA_VENCIMENTO = DATA_EMISSAO, MULTA = 10, JUROS_MULTA = 2, VALOR_JUROS = 3.33,"
             " MORA_DIARIA = 1.5, JUROS_MORA = 0.033, DESPESAS = 7.77"},  // late
        {11, "CODIGO_INDICE = 1, TIPO_DESCONTO = 'P', DESCONTO = 2.5, DATA_DESCONTO = NULL, DESCONTO_DIARIO = 0.37,"
             " DESPESAS = 1"},                                     // on time, a percentage off
        {12, "CODIGO_INDICE = 1, TIPO_DESCONTO = 'V', DESCONTO = 15.5, DATA_DESCONTO = DATA_EMISSAO,"
             " DESCONTO_DIARIO = 0.5"},                            // the discount's day gone
        {13, "CODIGO_INDICE = 1, ABATIMENTO = 500.01, SITUACAO_APROVACAO = 'R'"},
        {14, "CODIGO_INDICE = 3, VALOR = 1000.03"},
    };
    for (const auto &c : casos)
        Executa(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET %1 WHERE SEQUENCIAL_TITULO_PAGAR = %2")
                    .arg(QLatin1String(c.termos), titulo(c.n)));
    pagamento(1, "1", "1", "DATA_EMISSAO", "1234.56");
    pagamento(1, "1", "1", "DATA_EMISSAO + 1", "0.07");
    pagamento(2, "1", "5.35", "DATA_EMISSAO", "1000");
    pagamento(3, "2", "5.35", "DATA_EMISSAO", "333.33");
    pagamento(4, "2", "0", "DATA_EMISSAO", "100.10");
    pagamento(4, "NULL", "NULL", "DATA_EMISSAO", "200.20");
    pagamento(5, "1", "1", "DATA_VENCIMENTO", "3000");
    pagamento(5, "1", "1", "NULL", "10.01");
    pagamento(7, "1", "1", "DATA_EMISSAO", "9000");
    pagamento(14, "2", "3.3", "DATA_EMISSAO", "77.7");
    Executa(QStringLiteral("INSERT INTO \"TOLVA_FIN.PAGAMENTO_FATURA\" (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR_BRUTO,"
                           " VALOR_LIQUIDO) SELECT 9901, %1, DATA_EMISSAO, 400.4, 400.4 FROM \"TOLVA_FIN.TITULO_PAGAR\""
                           " WHERE SEQUENCIAL_TITULO_PAGAR = 8")
                .arg(titulo(6)));
    Executa(QStringLiteral("INSERT INTO \"TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO\" (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_TITULO_ADIANTAMENTO,"
                           " VALOR_PAGO) VALUES (%1, 9, 250.25)")
                .arg(titulo(6)));
    pagamento(6, "1", "1", "DATA_EMISSAO", "800");
    estorno(6, "DATA_EMISSAO", "300.3");
    estorno(6, "DATA_VENCIMENTO", "99");
    // Fixed results for some calls: the day's number in the texts.
    const QVariant emissao = Valor(QStringLiteral("SELECT DATA_EMISSAO FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    const qint64 hoje = (emissao.typeId() == QMetaType::QDateTime
                             ? QDate(1899, 12, 30).daysTo(emissao.toDateTime().date())
                             : qint64(std::floor(emissao.toDouble())))
                        + 6;
    const auto fixa = [&](const char *rotina, const QString &argumentos, const char *resultado) {
        Executa(QStringLiteral("INSERT INTO \"TOLVA.RESULTADO_ROTINA\" (ROTINA, ARGUMENTOS, RESULTADO) VALUES ('TOLVA_FIN.PKG_TITULO_PAGAR.%1', %2, %3)")
                    .arg(QLatin1String(rotina), argumentos, QLatin1String(resultado)));
    };
    const auto texto = [&](int n, const char *mais) {
        return QStringLiteral("'%1|%2%3'").arg(titulo(n)).arg(hoje).arg(QLatin1String(mais));
    };
    fixa("VALOR_ABERTO", texto(1, ""), "123.45");
    fixa("VALOR_ATUALIZADO", texto(13, ""), "NULL");  // an empty result wins too
    fixa("valor_liquidado", texto(2, "|2"), "42.42");
    fixa("VALOR_ABERTO", texto(3, "|1"), "999");  // another call's texts: not this one

    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(3);
    const char *const colunas[] = {"VALOR", "VALOR_ABERTO", "VALOR_ATUALIZADO", "VALOR_LIQUIDADO"};
    // Twice: the second time a result fixed for every call of a routine.
    for (int vez = 0; vez < 2; ++vez) {
        if (vez == 1)
            fixa("VALOR_LIQUIDADO", QStringLiteral("NULL"), "11.11");
        QStringList rodape, somas, divergentes, fixos;
        bool todos = true;
        int linhas = 0;
        script->OnModal([&](ui::TForm &f) {
            TF_ContratoCambioDetalhe &d = Detalhe();
            f.resize(1366, 768);
            d.PageControl1->SetActivePage(d.TabTitulosPagarDesagio);
            Executa([&] { d.PageControl1Change(d.PageControl1); });
            auto *tp = d.TabTitulosPagarDesagio->findChild<TContratoCambioTitulosPagar *>();
            if (!tp) {
                f.Close();
                return;
            }
            for (const char *coluna : colunas)
                rodape << tp->view_TitulosPagarDesagio->Site()->FooterText(
                    tp->view_TitulosPagarDesagio->ColumnByName(QStringLiteral("view_TitulosPagarDesagio") + QLatin1String(coluna)));
            db::TQuery &q = tp->Q_TitulosPagarDesagio;
            todos = q.AllFetched();
            for (const char *coluna : colunas) {
                double soma = 0;
                for (q.First(); !q.Eof(); q.Next())
                    soma += q.FieldByName(QLatin1String(coluna)).AsFloat();
                somas << rtl::FormatFloat(QStringLiteral("##,###,##0.00"), soma);
            }
            linhas = q.RecordCount();
            // Every title of the database, by its routines and by the set.
            db::TQuery v(QStringLiteral("Data_Base"));
            v.SQL().SetText(valorestitulo::ValoresHoje(QStringLiteral(
                "SELECT T.SEQUENCIAL_TITULO_PAGAR,"
                " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) ROTINA_ABERTO,"
                " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) ROTINA_ATUALIZADO,"
                " TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE), T.CODIGO_INDICE) ROTINA_LIQUIDADO"
                "  FROM TOLVA_FIN.TITULO_PAGAR T")));
            v.Open();
            for (v.First(); !v.Eof(); v.Next()) {
                // The fixed results reach the routines: a day worked out
                // wrong above would leave both sides agreeing without them.
                const QString chave = v.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsString();
                if (chave == titulo(1))
                    fixos << QStringLiteral("aberto 1: ") + Centavos(v.FieldValues(QStringLiteral("ROTINA_ABERTO")));
                if (chave == titulo(13))
                    fixos << QStringLiteral("atualizado 13: ") + Centavos(v.FieldValues(QStringLiteral("ROTINA_ATUALIZADO")));
                for (const char *valor : {"ABERTO", "ATUALIZADO", "LIQUIDADO"}) {
                    const QString rotina = Centavos(v.FieldValues(QStringLiteral("ROTINA_") + QLatin1String(valor)));
                    const QString conjunto = Centavos(v.FieldValues(QStringLiteral("VALOR_") + QLatin1String(valor)));
                    if (rotina != conjunto)
                        divergentes << QStringLiteral("%1 %2: %3 / %4")
                                           .arg(v.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsString(),
                                                QLatin1String(valor), rotina, conjunto);
                }
            }
            f.Close();
        });
        browse->B_Altera->Click();
        EXPECT_EQ(linhas, 14 + 300 + 2) << vez;
        EXPECT_FALSE(todos) << vez;  // the footer came before the rows below the first screen
        EXPECT_EQ(rodape, somas) << vez;
        EXPECT_EQ(divergentes, QStringList()) << vez;
        fixos.sort();
        EXPECT_EQ(fixos, QStringList({QStringLiteral("aberto 1: 123.45"), QStringLiteral("atualizado 13: nulo")})) << vez;
    }
}

} // namespace
