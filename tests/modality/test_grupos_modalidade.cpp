// The small rules of the radio groups on the bank tabs.
#include "modality/GruposModalidade.h"

#include <gtest/gtest.h>

using namespace modalidade;

// Checks the radio group rules as plain functions, with no form. Each takes values and flags and
// returns the property states, column writes and calls that should follow, which the tests read
// with Estado, Gravado and Chama. A Gravado without a value means the rule does not write that
// column, so a value already there is kept.
TEST(GruposModalidade, BradescoDocTedAndDdaExits)
{
    EXPECT_EQ(CliqueTipoDocTed(1).Estado(Propriedade::Visivel, "AdrockRadioGroup4"), true);
    EXPECT_EQ(CliqueTipoDocTed(1).Estado(Propriedade::Visivel, "AdrockRadioGroup3"), false);
    // The two groups swap places: index 1 shows AdrockRadioGroup4 and hides AdrockRadioGroup3,
    // while -1 shows AdrockRadioGroup3.
    EXPECT_EQ(CliqueTipoDocTed(-1).Estado(Propriedade::Visivel, "AdrockRadioGroup3"), true);

    Regras r = SaidaTipoDocTed(QVariant(), false);
    EXPECT_EQ(r.Gravado("FINALIDADE_DOC"), QVariant(1));
    EXPECT_TRUE(r.Chama("SetFocus", "AdrockRadioGroup4"));
    EXPECT_TRUE(SaidaTipoDocTed(7, true).gravacoes.isEmpty());
    EXPECT_TRUE(SaidaTipoDocTed(7, true).chamadas.isEmpty());

    // A one-digit account type of another page becomes the two-digit current account.
    for (const QVariant &v : {QVariant(), QVariant("1"), QVariant("2")}) {
        r = SaidaFinalidadeDoc(v);
        EXPECT_EQ(r.Gravado("TIPO_CONTA"), QVariant("01"));
        EXPECT_TRUE(r.Chama("SetFocus", "AdrockDBRadioGroup1"));
    }
    for (const QVariant &v : {QVariant("02"), QVariant("11")})
        EXPECT_TRUE(SaidaFinalidadeDoc(v).gravacoes.isEmpty());

    // The default needs both conditions: a null with false writes nothing, a null with true writes
    // "01", and "03" with true is kept.
    EXPECT_TRUE(SaidaTipoContaDda(QVariant(), false).gravacoes.isEmpty());
    r = SaidaTipoContaDda(QVariant(), true);
    EXPECT_EQ(r.Gravado("TIPO_DOCUMENTO"), QVariant("01"));
    EXPECT_TRUE(r.Chama("SetFocus", "cxDBRadioGroup18"));
    EXPECT_FALSE(SaidaTipoContaDda("03", true).Gravado("TIPO_DOCUMENTO").has_value());

    EXPECT_EQ(SaidaTipoContaHsbc(QVariant()).Gravado("FINALIDADE_DOC"), QVariant(20));
    EXPECT_TRUE(SaidaTipoContaHsbc(98).gravacoes.isEmpty());
}

TEST(GruposModalidade, BanrisulClearingHouse)
{
    // PIX for a type that is not the PIX transfer: key cleared first, then refused.
    CliqueCamara r = CliqueCamaraBanrisul(true, 2, "01", true);
    // A refusal does not empty the result: the panel state and the write to CHAVE_PIX are still in
    // it.
    EXPECT_TRUE(r.recusa);
    EXPECT_EQ(r.Estado(Propriedade::Habilitado, "pnlBanrisulPix"), true);
    EXPECT_TRUE(r.Gravado("CHAVE_PIX").has_value());

    r = CliqueCamaraBanrisul(true, 0, "01", true);
    EXPECT_FALSE(r.recusa);
    EXPECT_EQ(r.Estado(Propriedade::Editavel, "edt_Banrisul_chave_pix"), false);

    // With the first flag false the result is empty, whatever the index and type.
    r = CliqueCamaraBanrisul(false, 2, "45", true);
    EXPECT_FALSE(r.recusa);
    EXPECT_TRUE(r.acoes.isEmpty());
    EXPECT_TRUE(r.gravacoes.isEmpty());
    EXPECT_EQ(TituloOpcaoIndisponivel, ".:: Opção Não Disponível ::.");
}

TEST(GruposModalidade, FgtsBoxAndLayoutLabels)
{
    EXPECT_FALSE(MudancaFgts(false, false, 1).has_value());
    // The 2 is written only when the second flag is true as well; with (true, false, 1) there is a
    // result but no write.
    EXPECT_EQ(MudancaFgts(true, true, 1)->Gravado("TIPO_CONTRIBUINTE"), QVariant(2));
    EXPECT_FALSE(MudancaFgts(true, false, 1)->Gravado("TIPO_CONTRIBUINTE").has_value());
    EXPECT_TRUE(MudancaFgts(true, false, 0)->Chama("AjustaCamposModalidade"));

    // The label cannot be worked out from the group's name: rgTipoLayoutBradesco leads to
    // lblCodBarItau. A group without a label gives an empty string.
    EXPECT_EQ(RotuloDoLeiaute("RdGTipoLayoutSicredi"), "Lbl_CodigoBarraSicredi");
    EXPECT_EQ(RotuloDoLeiaute("rgTipoLayoutBradesco"), "lblCodBarItau");
    EXPECT_EQ(RotuloDoLeiaute("RdGTipoLayoutTributosSicoob"), "");
}
