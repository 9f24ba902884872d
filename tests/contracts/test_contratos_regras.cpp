// The contract rules as plain values: limits in cents, the credit release,
// movements in another currency, commitments.
#include "contracts/U_ContratoCambioRegras.h"

#include <gtest/gtest.h>

using namespace contratos;

namespace {

TEST(ContratosRegras, LimitsCompareWholeCents)
{
    const struct {
        double valor, limite;
        bool excede;
    } casos[] = {
        {28059.49 + 33186.14, 61245.63, false},  // the sum as doubles is 61245.630000000005
        {0.1 + 0.2, 0.3, false},
        {200000.004, 200000.00, false},
        {200000.006, 200000.00, true},
        {199999.99, 200000.00, false},
        {-0.001, 0, false},
        // Half cents count on the written decimals, not on the double just below them.
        {0.295, 0.29, true},
        {100.285, 100.28, true},
        {1.005, 1.00, true},
        {0.285, 0.29, false},
        {-0.295, -0.30, false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ExcedeEmCentavos(c.valor, c.limite), c.excede) << c.valor << " " << c.limite;
    EXPECT_EQ(Centavos(0.285), 29);
    EXPECT_EQ(Centavos(-0.285), -29);
    EXPECT_EQ(Duas(0.285), "0,29");

    // A new tie proposing the remaining balance is accepted, a cent more is not.
    EXPECT_EQ(RecusaTotalOrdens(61245.63, 28059.49, 33186.14, 0), "");
    EXPECT_NE(RecusaTotalOrdens(61245.63, 28059.49, 33186.15, 0), "");
    // Raising a stored tie counts only the difference.
    EXPECT_EQ(RecusaTotalOrdens(1000, 900, 600, 500), QString());
    EXPECT_NE(RecusaTotalOrdens(1000, 900, 600.01, 500), QString());
    EXPECT_TRUE(SemSaldoAVincular(100, 100));
    EXPECT_TRUE(SemSaldoAVincular(0, 0));
    EXPECT_FALSE(SemSaldoAVincular(100, 99.99));
    // The item's balance: its amount less every contract's ties, plus the row's own stored value.
    EXPECT_EQ(RecusaSaldoItem(50000, 0, 0, 50000), "");
    EXPECT_EQ(RecusaSaldoItem(60000, 60000, 60000, 60000), "");
    EXPECT_EQ(RecusaSaldoItem(100000, 0, 0, 50000),
              "Operação não permitida! A Ordem de Pagamento não possui saldo suficente. Saldo da Ordem de Pagamento: "
              "50.000,00.Por favor verifique");
}

TEST(ContratosRegras, CreditReleaseChecksInOrder)
{
    const QVariant vazio;
    const struct {
        TLiberacaoCredito l;
        const char *mensagem, *controle;
    } casos[] = {
        {{true, vazio, 7, 1, 46000.0}, "A conta corrente precisa ser informada!", "DBEditCONTA_CORRENTE"},
        {{true, "  ", 7, 1, 46000.0}, "A conta corrente precisa ser informada!", "DBEditCONTA_CORRENTE"},
        {{false, vazio, vazio, 1, 46000.0}, "A conta contábil precisa ser informada!", "DBEditCODIGO_CONTA_CONTABIL"},
        {{true, "12345-6", 7, vazio, vazio}, "O histórico precisa ser informado!", "DBEditCODIGO_HISTORICO"},
        {{true, "12345-6", 7, 1, vazio}, "A data do movimento bancário precisa ser informada!", "cxDBDateEdit1"},
    };
    for (const auto &c : casos) {
        const auto r = VerificaLiberacaoCredito(c.l);
        ASSERT_TRUE(r.has_value()) << c.mensagem;
        EXPECT_EQ(r->mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(r->controle, QString::fromLatin1(c.controle));
    }
    EXPECT_FALSE(VerificaLiberacaoCredito({true, "12345-6", 7, 1, 46000.0}).has_value());
    // A disabled account edit (an existing contract) passes without an account.
    EXPECT_FALSE(VerificaLiberacaoCredito({false, vazio, 7, 1, 46000.0}).has_value());
}

TEST(ContratosRegras, MovementValueInTheContractCurrency)
{
    EXPECT_EQ(ValorNaMoedaContrato(100, 2, 2, 5.0), 100.0);
    EXPECT_EQ(ValorNaMoedaContrato(100, 2, 2, QVariant()), 100.0);
    EXPECT_EQ(ValorNaMoedaContrato(4010.40, 1, 2, 5.348), 749.89);
    // Rounded to cents with halves to the even cent, on the quotient's decimals.
    const struct { double valor, cotacao, esperado; } conversoes[] = {
        {1.25, 10, 0.12}, {3.75, 10, 0.38}, {0.15, 10, 0.02}, {0.285, 1, 0.28}, {2.675, 1, 2.68}, {-1.25, 10, -0.12},
        {100, 3, 33.33}, {200, 3, 66.67},
    };
    for (const auto &c : conversoes)
        EXPECT_EQ(ValorNaMoedaContrato(c.valor, 1, 2, c.cotacao), c.esperado) << c.valor << " / " << c.cotacao;
    // Another currency without a positive quotation cannot be converted.
    EXPECT_FALSE(ValorNaMoedaContrato(100, 1, 2, 0).has_value());
    EXPECT_FALSE(ValorNaMoedaContrato(100, 1, 2, QVariant()).has_value());
    EXPECT_FALSE(ValorNaMoedaContrato(100, 1, 2, -1).has_value());

    EXPECT_EQ(RecusaTotalMovimentos("D", "US$", 200000, 200000), "");
    EXPECT_EQ(RecusaTotalMovimentos("D", "US$", 200000.01, 200000),
              "O valor total da(s) despesa(s) financeiras(s) ( US$  200000,01 ) está maior que o valor do contrato ( US$  "
              "200000,00 ). ");
    EXPECT_EQ(RecusaTotalMovimentos("M", "€", 10.5, 10),
              "O valor total do(s) movimento bancário(s) ( €  10,50 ) está maior que o valor do contrato ( €  10,00 ). ");
}

TEST(ContratosRegras, CommitmentOfAMovement)
{
    const struct {
        bool informado, existe;
        int ativo, financeiro;
        bool unificado;
        const char *mensagem;
    } casos[] = {
        {false, false, 0, 0, true, ""},
        {true, true, 1, 1, true, ""},
        {true, false, 0, 0, true, "Conta contábil inexistente!!"},
        {true, false, 0, 0, false, "Empenho inexistente!!"},
        {true, true, 0, 1, true, "Conta contábil desativada!!"},
        {true, true, 0, 1, false, "Empenho desativado!!"},
        {true, true, 1, 0, true, "Conta contábil não ativada para o Financeiro!!"},
        {true, true, 1, 0, false, "Empenho não ativado para o Financeiro!!"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(RecusaEmpenho(c.informado, c.existe, c.ativo, c.financeiro, c.unificado), QString::fromUtf8(c.mensagem));
    EXPECT_EQ(DescricaoOperacao("F"), "Câmbio Fechado");
    EXPECT_EQ(DescricaoOperacao("C"), "ACC");
}

} // namespace
