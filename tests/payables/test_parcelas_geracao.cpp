/*
 * Exercises the generation of instalments from a payable title, first through the numbering
 * functions alone, then against the database, and last through the dialog. The database tests fill
 * a Pedido, hand it to Gera and read back what was written, taking titles with keys above 10 as
 * the generated ones. Tables of cases share one database within a test, so each round deletes
 * those titles before it starts. Title 8 is the usual source, and title 6 serves for the cost
 * lines. Amounts, due dates, numbers, refusals and the rollback after a failure are all checked on
 * stored rows, not on the generator's internals.
 */
#include "TitulosFixture.h"

#include "payables/U_GerarParcelasContasPagar.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Render.h"

#include <cmath>

using namespace titulostest;
using parcelas::Prazo;

namespace {

// Compared character by character with the text shown to the user, so the space before the
// exclamation mark counts.
const QString kQuantidade = QStringLiteral("Digite a quantidade de parcelas !");
const QString kDuplicado = QStringLiteral(
    "Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e empresa!");

// Gives a date as the day count from 30 December 1899, the zero of TDateTime, so it compares
// directly with AsFloat of a date field; 1 January 1900 gives 2.
double Dia(int a, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(a, m, d))); }

// Filled by position in Novas, so the order of the fields must follow the columns of its SELECT.
struct Criada {
    QString numero;
    double vencimento, valor;
    QString origem;
};

} // namespace

class ParcelasTest : public TitulosTest {
protected:
    // Returns the titles with a key above the limit in key order, which the tests read as the
    // order of creation: index 0 is the first instalment after the source.
    QList<Criada> Novas(double acimaDe = 10)
    {
        db::TQuery q(QStringLiteral("Data_Base"));
        q.SQL().SetText(QStringLiteral("SELECT NUMERO_TITULO, DATA_VENCIMENTO, VALOR, ORIGEM FROM TOLVA_FIN.TITULO_PAGAR "
                                       "WHERE SEQUENCIAL_TITULO_PAGAR > :K ORDER BY SEQUENCIAL_TITULO_PAGAR"));
        q.ParamByName(QStringLiteral("K")).SetAsFloat(acimaDe);
        q.Open();
        QList<Criada> r;
        for (q.First(); !q.Eof(); q.Next())
            r.append({q.Fields(0).AsString(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat(), q.Fields(3).AsString()});
        return r;
    }
    // Builds a new generator for each request, so nothing carries over between cases. The result
    // is the key of the last title created, and exceptions reach the caller untouched.
    double Gera(const parcelas::Pedido &p)
    {
        parcelas::TGeracaoParcelas g(p);
        return g.Executa();
    }
};

TEST(ParcelasNumeracao, NumerosDasParcelasSeguemONumeroDoTitulo)
{
    // A number after the dash is the counter, and a total such as the "/3" stays as suffix. With
    // no dash the whole number is the counter and the prefix is empty, hence "-124". Where the
    // part after the dash is not a number, counting starts at 1, or at 2 in contract mode, where
    // the source stands as the first instalment.
    const struct {
        const char *origem;
        bool contrato;
        QStringList esperados;
    } casos[] = {
        {"123-1/3", false, {"123-2/3", "123-3/3"}},
        {"NF55-1", false, {"NF55-2", "NF55-3"}},
        {"123", false, {"-124", "-125"}},
        {"ABC-X", false, {"ABC-1", "ABC-2"}},
        {"ABC-X", true, {"ABC-2", "ABC-3"}},
        {"A/ 7 /Z", false, {"A-8/Z", "A-9/Z"}},
        {"P-", false, {"P-2", "P-3"}},
    };
    for (const auto &c : casos) {
        const auto n = parcelas::DivideNumero(QString::fromUtf8(c.origem));
        // The initial counter is already that of the first new title, so it is used before being
        // incremented: for "NF55-1" it starts at 2 and yields NF55-2, then NF55-3.
        int k = parcelas::ContadorInicial(n, c.contrato);
        QStringList obtidos;
        for (int i = 0; i < 2; ++i)
            obtidos << parcelas::NumeroParcela(n, k++);
        EXPECT_EQ(obtidos, c.esperados) << c.origem;
    }
}

TEST_F(ParcelasTest, VencimentosPorModoDePrazo)
{
    // Projection adds the days once per instalment: 10 January plus 30, 60 and 90 gives 9
    // February, 11 March and 10 April. A fixed day is cut to the length of a short month but comes
    // back afterwards, 31 January giving 28 February and then 31 March. A base on the last day of
    // its month stays on month ends, so 28 February leads to 31 March. A fixed date repeats
    // unchanged.
    const struct {
        Prazo prazo;
        double base;
        int dias;
        QList<double> vencimentos;
    } casos[] = {
        {Prazo::ProjecaoDias, Dia(2027, 1, 10), 30, {Dia(2027, 2, 9), Dia(2027, 3, 11), Dia(2027, 4, 10)}},
        {Prazo::DiaFixo, Dia(2027, 1, 31), 0, {Dia(2027, 2, 28), Dia(2027, 3, 31), Dia(2027, 4, 30)}},
        {Prazo::DiaFixo, Dia(2027, 2, 28), 0, {Dia(2027, 3, 31), Dia(2027, 4, 30), Dia(2027, 5, 31)}},
        {Prazo::DataFixa, Dia(2027, 5, 5), 0, {Dia(2027, 5, 5), Dia(2027, 5, 5), Dia(2027, 5, 5)}},
    };
    for (const auto &c : casos) {
        // Cost lines go before their titles, so that none is left pointing at a deleted title.
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 10"));
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 10"));
        parcelas::Pedido p;
        p.sequencial = 8;
        p.quantidade = 3;
        p.prazo = c.prazo;
        p.dataBase = c.base;
        p.dias = c.dias;
        Gera(p);
        const auto novas = Novas();
        // Outside contract mode the quantity counts only new titles, so 3 creates three besides
        // the source. The assertion stops the test before the loop indexes a shorter list.
        ASSERT_EQ(novas.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(novas[i].vencimento, c.vencimentos[i]) << int(c.prazo) << " #" << i;
            EXPECT_EQ(novas[i].numero, QStringLiteral("EMB-%1").arg(3091 + i));
            EXPECT_DOUBLE_EQ(novas[i].valor, 7500);
            EXPECT_EQ(novas[i].origem, "D");
        }
    }
}

// The instalments and the source add up to the contract or invoice, to the cent.
TEST_F(ParcelasTest, ValoresSomamOTotalAoCentavo)
{
    // In contract mode the quantity includes the source, so 3 creates two titles, and the last
    // takes the remainder: 1000 - 300 - 300 = 400. A forecast repeats the value with no
    // adjustment, giving 900. With an invoice of 350, the last of two gets 350 - 100 - 100 = 150;
    // at 150 nothing is left over, so it keeps the full 100.
    const struct {
        const char *caso;
        double valorTitulo;
        bool contrato;
        double valorContrato;
        double totalNota;  // 0: no invoice
        int quantidade;
        bool previsao;
        QList<double> valores;
        double total;  // source included
    } casos[] = {
        {"contrato 1000 / 300", 300, true, 1000, 0, 3, false, {300, 400}, 1000},
        {"contrato com centavos", 333.33, true, 1000, 0, 3, false, {333.33, 333.34}, 1000},
        {"contrato previsão", 300, true, 1000, 0, 3, true, {300, 300}, 900},
        {"resto da nota", 100, false, 0, 350, 2, false, {100, 150}, 350},
        {"nota já coberta", 100, false, 0, 150, 2, false, {100, 100}, 300},
        {"sem nota", 7500, false, 0, 0, 2, false, {7500, 7500}, 22500},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 10"));
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 10"));
        // A null invoice key detaches the source, which is how the cases with a zero total run
        // without an invoice.
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET VALOR = :V, SEQUENCIAL_NOTA_ENTRADA = :N "
                               "WHERE SEQUENCIAL_TITULO_PAGAR = 8"),
                {{"V", c.valorTitulo}, {"N", c.totalNota > 0 ? QVariant(1) : QVariant()}});
        Executa(QStringLiteral("UPDATE TOLVA_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :T WHERE SEQUENCIAL_NOTA_ENTRADA = 1"),
                {{"T", c.totalNota - 9000 + 9000}});
        // Title 5 belongs to the invoice too; it is moved away so the invoice holds only the source.
        Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 5"));
        parcelas::Pedido p;
        p.sequencial = 8;
        p.quantidade = c.quantidade;
        p.dataBase = Dia(2027, 1, 10);
        p.modoContrato = c.contrato;
        p.valorContrato = c.valorContrato;
        p.previsao = c.previsao;
        // A forecast is refused without a local company and an issue date, so both are given here.
        if (c.previsao) {
            p.empresaLocal = 2;
            p.dataEmissao = Dia(2027, 1, 2);
        }
        Gera(p);
        const auto novas = Novas();
        ASSERT_EQ(novas.size(), c.valores.size());
        // The sum is kept in whole cents, starting from the source, so that binary fractions
        // cannot accumulate: 33333 + 33333 + 33334 = 100000. Rounding is needed because a product
        // such as 333.33 * 100 may fall just under the integer.
        qint64 centavos = qint64(std::llround(c.valorTitulo * 100));
        for (int i = 0; i < novas.size(); ++i) {
            EXPECT_DOUBLE_EQ(novas[i].valor, c.valores[i]) << i;
            centavos += std::llround(novas[i].valor * 100);
        }
        EXPECT_EQ(centavos, std::llround(c.total * 100));
        if (c.previsao) {
            EXPECT_EQ(novas[0].origem, "P");
            // Both new titles must carry the company and issue date of the request.
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 10 "
                                           "AND CODIGO_EMPRESA_LOCAL = 2 AND DATA_EMISSAO = :E"),
                            {{"E", Dia(2027, 1, 2)}}).toInt(),
                      2);
        }
    }
}

TEST_F(ParcelasTest, LinhasDeCustoCopiadasSomamOValorDaParcela)
{
    // Title 6: 15000 over lines of 9000 and 6000; contract 40000 makes the last instalment 10000.
    parcelas::Pedido p;
    p.sequencial = 6;
    p.quantidade = 3;
    p.dataBase = Dia(2027, 1, 10);
    p.modoContrato = true;
    p.valorContrato = 40000;
    const double ultimo = Gera(p);
    db::TQuery q(QStringLiteral("Data_Base"));
    // The inner join drops a title without cost lines, so the row count of 2 also proves that each
    // instalment received some. Only the sum and number of lines are checked, not how the value is
    // split among them.
    q.SQL().SetText(QStringLiteral("SELECT T.SEQUENCIAL_TITULO_PAGAR, T.VALOR, SUM(C.VALOR) S, COUNT(*) N FROM TOLVA_FIN.TITULO_PAGAR T "
                                   "JOIN TOLVA_FIN.CUSTO_TITULO_PAGAR C ON C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
                                   "WHERE T.SEQUENCIAL_TITULO_PAGAR > 10 GROUP BY T.SEQUENCIAL_TITULO_PAGAR, T.VALOR "
                                   "ORDER BY T.SEQUENCIAL_TITULO_PAGAR"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    QList<double> valores;
    for (q.First(); !q.Eof(); q.Next()) {
        EXPECT_DOUBLE_EQ(q.FieldByName("S").AsFloat(), q.FieldByName("VALOR").AsFloat());
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
        valores << q.FieldByName("VALOR").AsFloat();
    }
    // The source counts as the first of three, leaving 40000 - 15000 - 15000 = 10000 for the last.
    EXPECT_EQ(valores, (QList<double>{15000, 10000}));
    EXPECT_DOUBLE_EQ(Valor(QStringLiteral("SELECT MAX(SEQUENCIAL_TITULO_PAGAR) FROM TOLVA_FIN.TITULO_PAGAR")).toDouble(), ultimo);
    // The source keeps its lines.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 6")).toInt(), 2);
}

// Refusals and failures leave no instalment behind.
TEST_F(ParcelasTest, RecusasNaoDeixamParcelas)
{
    // An empty message marks the case where the commit itself fails; the others must abort with
    // exactly the text given. An empty QVariant stands for a field the user left blank.
    const struct {
        const char *caso;
        int quantidade;
        bool previsao;
        QVariant local, emissao;
        bool duplicado, falhaCommit;
        QString mensagem;
    } casos[] = {
        {"zero parcelas", 0, false, {}, {}, false, false, kQuantidade},
        {"negativo", -2, false, {}, {}, false, false, kQuantidade},
        {"previsão sem local", 2, true, {}, Dia(2027, 1, 2), false, false, QStringLiteral("É necessário informar a Empresa Local!  ")},
        {"previsão sem emissão", 2, true, 1, {}, false, false, QStringLiteral("É necessário informar data de Emissão!  ")},
        {"número repetido na terceira", 3, false, {}, {}, true, false, kDuplicado},
        {"falha ao gravar", 3, false, {}, {}, false, true, QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The comparison below expects this case's message alone, so those of the previous case
        // must be gone first.
        script->Take();
        Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR > 10"));
        // Takes the number of the third instalment, EMB-3093, so the clash comes after two numbers
        // that are free. Its key of 500 lets the next round's delete remove it.
        if (c.duplicado)
            Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                                   "SEQUENCIAL_ESPECIE_TITULO, ORIGEM, NUMERO_TITULO, CODIGO_FORNECEDOR, VALOR) "
                                   "VALUES (500, 1, 1, 2, 'D', 'EMB-3093', 4, 1)"));
        // Counted after the planted duplicate, so that row is part of the expected total.
        const int antes = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR")).toInt();
        base->OnCommit = c.falhaCommit ? std::function<void()>([] { throw rtl::Exception(QStringLiteral("falha")); })
                                       : std::function<void()>();
        parcelas::Pedido p;
        p.sequencial = 8;
        p.quantidade = c.quantidade;
        p.dataBase = Dia(2027, 1, 10);
        p.previsao = c.previsao;
        p.empresaLocal = c.local;
        p.dataEmissao = c.emissao;
        if (c.mensagem.isEmpty()) {
            EXPECT_THROW(Gera(p), rtl::Exception);
        } else {
            EXPECT_THROW(Gera(p), rtl::EAbort);
            EXPECT_EQ(script->Texts(), QStringList{c.mensagem});
        }
        // The hook is removed before the checks, so it cannot make a later commit fail.
        base->OnCommit = nullptr;
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR")).toInt(), antes);
        // An unchanged count is not enough: the transaction must also have been closed, or the
        // next operation would run inside it.
        EXPECT_FALSE(base->InTransaction());
    }
}

// From the detail: the dialog confirms, generates, and the detail reopens on the last instalment.
TEST_F(ParcelasTest, DialogoGeraEReabreOTituloNaUltimaParcela)
{
    db::TQuery &t = Abre(8);
    t.Edit();
    // Registered before GerarParcelasTitulo is called, because the handler runs while that call is
    // holding the modal dialog open.
    script->OnModal([this](ui::TForm &f) {
        auto &d = static_cast<TF_GerarParcelasContasPagar &>(f);
        EXPECT_EQ(d.Edit1->Text(), "1");
        EXPECT_EQ(d.AdrockRadioGroup1->ItemIndex(), int(Prazo::ProjecaoDias));
        EXPECT_FALSE(d.PanelPrevisao->Visible());
        ui::RenderToPng(&d, DirPng() + QStringLiteral("parcelas_dialogo.png"));
        d.Edit1->SetText(QStringLiteral("2"));
        // The answer is queued before the click, since B_OKClick asks for confirmation before it
        // returns.
        script->Answer(ui::mrYes);
        d.B_OKClick(nullptr);
        EXPECT_NE(d.v_new_sequencial, 0);
        // No count: refused, nothing more created.
        d.Edit1->SetText(QString());
        // Confirmation comes before the count is checked, so an answer is needed even for the
        // request that is refused.
        script->Answer(ui::mrYes);
        EXPECT_THROW(d.B_OKClick(nullptr), rtl::EAbort);
        d.Edit1->SetText(QStringLiteral("2"));
        d.cxRadioGroup1->SetItemIndex(1);
        d.cxRadioGroup1Click(nullptr);
        ui::RenderToPng(&d, DirPng() + QStringLiteral("parcelas_previsao.png"));
        d.Close();
    });
    GerarParcelasTitulo(Detalhe());
    QStringList textos = script->Texts();
    // The modal form leaves an empty text in the record, which would shift the positions compared
    // below.
    textos.removeAll(QString());  // the dialog itself
    // Leaving the emptied count box repeats the count message; that is its own rule.
    EXPECT_EQ(textos.mid(0, 4), (QStringList{QStringLiteral("Confirma a criação das parcelas?"), QStringLiteral("Parcelas geradas com sucesso !"),
                                   QStringLiteral("Confirma a criação das parcelas?"), kQuantidade}));
    // Two titles in all: the first OK created them, and neither the refused one nor closing the
    // dialog added more.
    ASSERT_EQ(Novas().size(), 2);
    // The detail's query has moved from title 8 to the second instalment, and is again in edit
    // state as it was before the dialog.
    EXPECT_EQ(t.FieldByName("NUMERO_TITULO").AsString(), "EMB-3092");
    EXPECT_EQ(t.State(), db::dsEdit);
    EXPECT_EQ(Detalhe().gerou_parcela, 1);
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join("|").toStdString();
}
