// Payment-type resets of a new instruction on the newer CNAB 240 tabs.
#include "modality/ReiniciaModalidade.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace modalidade;

namespace {

// Builds the input of a row being inserted. Columns left out of `linha` read as an invalid
// QVariant, so a test lists just the values the row already holds; `lembrada` is the payment type
// remembered from before.
EntradaReinicio Nova(double banco, const QString &tipo, QMap<QString, QVariant> linha = {}, const QString &lembrada = {})
{
    EntradaReinicio e;
    e.banco = banco;
    e.modalidade = tipo;
    e.inserindo = true;
    e.lembrada = lembrada;
    // The map is captured by value because the returned entry outlives this call; a reference to
    // the parameter would dangle by the time the reset reads a column.
    e.coluna = [linha](const QString &c) { return linha.value(c); };
    // The supplier answers "02" for every column but the key, so a "02" found later in TIPO_CHAVE
    // can be traced to the supplier.
    e.fornecedor = [](const QString &c) { return c == "CHAVE_PIX" ? QVariant("forn@x.com") : QVariant("02"); };
    return e;
}

// Tells a column written as null from one never written: Gravado gives an empty optional for the
// latter, and this returns false. Checks that a column is left alone therefore use has_value()
// instead.
bool Limpo(const Reinicio &r, const QString &coluna)
{
    const auto v = r.Gravado(coluna);
    return v && v->isNull();
}

} // namespace

// Two separate ways to get no reset: bank 756 has a routine but the row is not being inserted,
// while bank 1 is inserting but has none. An empty `lembrada` in the result means the remembered
// type is not replaced.
TEST(ReiniciaModalidade, AnEditedRowOrABankWithoutResetIsLeftAlone)
{
    EntradaReinicio e = Nova(756, "01");
    e.inserindo = false;
    const Reinicio r = ReiniciaModalidade(e);
    EXPECT_TRUE(r.gravacoes.isEmpty());
    EXPECT_TRUE(r.acoes.isEmpty());
    EXPECT_FALSE(r.lembrada.has_value());
    EXPECT_TRUE(ReiniciaModalidade(Nova(1, "01")).gravacoes.isEmpty());
    EXPECT_EQ(RotinaReinicio(756), "ReiniciaModalidadeSicoob");
    EXPECT_EQ(RotinaReinicio(341), "");
}

// The remembered type is "30" and the new one "01", so the boleto columns go and the credit
// defaults come in. The purpose "3" already in the row is overwritten with "20", and the person
// type, absent from the row, falls back to "F".
TEST(ReiniciaModalidade, SicoobFromBoletoToCredit)
{
    const Reinicio r = ReiniciaModalidade(
        Nova(756, "01", {{"CODIGO_BANCO_FORNECEDOR", 0}, {"LINHA_DIGITAVEL_BOLETO", "2379..."}, {"FINALIDADE_DOC", "3"}}, "30"));
    for (const char *c : {"CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BLOCO1", "LINHA_DIGITAVEL_BOLETO", "VALOR_DOCUMENTO", "ID_FGTS",
                          "ID_TIPO_CODBAR", "CODIGO_COMPENSACAO", "CODIGO_BANCO_FORNECEDOR"})
        EXPECT_TRUE(Limpo(r, c)) << c;
    EXPECT_EQ(r.Gravado("FINALIDADE_TED"), QVariant("5"));
    EXPECT_EQ(r.Gravado("FINALIDADE_DOC"), QVariant("20"));
    EXPECT_EQ(r.Gravado("COMP_TIPO_SERVICO"), QVariant("01"));
    EXPECT_EQ(r.Gravado("INDICATIVO_FORMA_PAGAMENTO"), QVariant("01"));
    EXPECT_EQ(r.Gravado("TIPO_PESSOA_FAVORECIDO"), QVariant("F"));
    EXPECT_TRUE(Limpo(r, "TIPO_CONTRIBUINTE"));  // defaulted, then cleared with the other payments' data
    EXPECT_EQ(r.Legenda("LblTipoCodigoBarraSicoob"), "");
    EXPECT_EQ(r.Estado(Propriedade::Habilitado, "cxDBRadioGroup28"), true);
    EXPECT_TRUE(r.Chama("Q_Grid.Close"));
    EXPECT_EQ(r.lembrada, "01");
}

// Every case starts from a row with purpose "3" and person type "J". Where a clearing house is
// written, as "018" for 41/"10", its radio group is disabled; where the column is cleared, as for
// 637/"05", the group is enabled.
TEST(ReiniciaModalidade, ClearingHouseAndDefaultsPerMember)
{
    struct Caso {
        double banco;
        QString tipo;
        QVariant camara;  // invalid: cleared
        QString grupo;
        bool grupoHabilitado;
        QString finalidadeDoc;
    };
    const QList<Caso> casos{
        {756, "03", "700", "cxDBRadioGroup28", false, "20"},
        {756, "41", "018", "cxDBRadioGroup28", false, "20"},
        {637, "05", {}, "rgpSofisaCamaraCompensacao", true, "20"},
        {748, "41", "018", "RGCompensacaoSicredi", false, "20"},
        {41, "10", "018", "rgpBanrisulCamaraCompensacao", false, "3"},  // Banrisul keeps a purpose already given
        {637, "01", {}, "rgpSofisaCamaraCompensacao", true, "20"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(QString("%1 %2").arg(c.banco).arg(c.tipo).toStdString());
        const Reinicio r = ReiniciaModalidade(Nova(c.banco, c.tipo, {{"FINALIDADE_DOC", "3"}, {"TIPO_PESSOA_FAVORECIDO", "J"}}));
        // An invalid QVariant in the table stands for a cleared column, which needs Limpo:
        // comparing with Gravado alone would not state that a null was written.
        if (c.camara.isValid()) {
            EXPECT_EQ(r.Gravado("CODIGO_COMPENSACAO"), c.camara);
        } else {
            EXPECT_TRUE(Limpo(r, "CODIGO_COMPENSACAO"));
        }
        // With no write the row keeps its own "3", so value_or supplies that value. Banrisul
        // passes with "3" this way, while the other members must really have written "20".
        EXPECT_EQ(r.Gravado("FINALIDADE_DOC").value_or(QVariant("3")), QVariant(c.finalidadeDoc));
        // The supplier's person type survives the refresh.
        EXPECT_FALSE(r.Gravado("TIPO_PESSOA_FAVORECIDO").has_value());
        EXPECT_EQ(r.Estado(Propriedade::Habilitado, c.grupo), c.grupoHabilitado);
    }
}

TEST(ReiniciaModalidade, BanrisulPix)
{
    // "Dados Bancários" keeps the account; an empty key comes from the supplier.
    EntradaReinicio e = Nova(41, "45", {{"CODIGO_BANCO_FORNECEDOR", 341}, {"TIPO_CHAVE", "05"}});
    // Set apart from TIPO_CHAVE, since the reset takes the chosen item as its own input: item 4
    // goes with "05" here and item 0 with "01" below.
    e.itemTipoChave = 4;
    Reinicio r = ReiniciaModalidade(e);
    EXPECT_EQ(r.Gravado("CODIGO_COMPENSACAO"), QVariant("009"));
    EXPECT_FALSE(r.Gravado("CODIGO_BANCO_FORNECEDOR").has_value());
    EXPECT_EQ(r.Gravado("CHAVE_PIX"), QVariant("forn@x.com"));
    // The supplier's "02" must not replace the row's "05", even though the supplier's key is
    // taken.
    EXPECT_FALSE(r.Gravado("TIPO_CHAVE").has_value());
    EXPECT_TRUE(Limpo(r, "PIX_QRCODE"));
    EXPECT_TRUE(r.Chama("OnClick", "ckb_Banrisul_tipo_chave_pix"));

    // A key kind clears the account and key, then the supplier's key and kind fill them.
    e = Nova(41, "45", {{"CODIGO_BANCO_FORNECEDOR", 341}, {"CHAVE_PIX", "typed"}, {"TIPO_CHAVE", "01"}});
    // Assigning a fresh entry dropped the 4 set earlier, so the item has to be given again before
    // the call.
    e.itemTipoChave = 0;
    r = ReiniciaModalidade(e);
    EXPECT_TRUE(Limpo(r, "CODIGO_BANCO_FORNECEDOR"));
    EXPECT_TRUE(Limpo(r, "CONTA_CORRENTE_FORNECEDOR"));
    EXPECT_EQ(r.Gravado("CHAVE_PIX"), QVariant("forn@x.com"));
    EXPECT_EQ(r.Gravado("TIPO_CHAVE"), QVariant("02"));
}

// Goes through the tax, bills, boleto and PIX types on otherwise empty rows, with `r` reused for
// each result. An empty row still shows what was cleared, because Limpo looks for a written null
// and not for a change of value.
TEST(ReiniciaModalidade, TaxBoletoAndPixSteps)
{
    // Sofisa: a tax other than the special code loses its reference; "16" keeps it.
    Reinicio r = ReiniciaModalidade(Nova(637, "27"));
    EXPECT_TRUE(Limpo(r, "NUMERO_REFERENCIA_TRIBUTO"));
    EXPECT_TRUE(Limpo(r, "ID_TIPO_CODBAR"));
    // The purpose depends on the type as well as the bank: Sofisa writes "3" for this tax but "20"
    // for its credit types "01" and "05".
    EXPECT_EQ(r.Gravado("FINALIDADE_DOC"), QVariant("3"));
    EXPECT_EQ(r.lembrada, "27");
    EXPECT_EQ(r.Gravado("TIPO_CONTRIBUINTE"), QVariant(2));
    r = ReiniciaModalidade(Nova(637, "16"));
    EXPECT_FALSE(r.Gravado("NUMERO_REFERENCIA_TRIBUTO").has_value());
    EXPECT_FALSE(r.Gravado("ID_PARAMETRO_PAGAMENTO_INSS").has_value());

    // Sicredi: "11" is its bills page, so a scanned barcode survives; "16" is the tax with a reference.
    r = ReiniciaModalidade(Nova(748, "11"));
    EXPECT_FALSE(r.Gravado("CODIGO_BARRA_BOLETO").has_value());
    EXPECT_FALSE(r.lembrada.has_value());
    r = ReiniciaModalidade(Nova(748, "16"));
    EXPECT_FALSE(r.Gravado("NUMERO_REFERENCIA_TRIBUTO").has_value());
    // Contrast with "11" just above: the same bank clears the barcode once the type is a tax.
    EXPECT_TRUE(Limpo(r, "CODIGO_BARRA_BOLETO"));
    EXPECT_EQ(r.Gravado("FINALIDADE_DOC"), QVariant("20"));

    // Boleto: other data cleared, the member's purpose set.
    r = ReiniciaModalidade(Nova(748, "30"));
    EXPECT_TRUE(Limpo(r, "CODIGO_COMPENSACAO"));
    EXPECT_EQ(r.Gravado("FINALIDADE_DOC"), QVariant("20"));
    EXPECT_FALSE(r.Gravado("ID_TIPO_CODBAR").has_value());

    // Sofisa PIX: account, key and boleto data cleared, the remembered type kept.
    r = ReiniciaModalidade(Nova(637, "47"));
    EXPECT_TRUE(Limpo(r, "CHAVE_PIX"));
    EXPECT_TRUE(Limpo(r, "LINHA_DIGITAVEL_BOLETO"));
    EXPECT_FALSE(r.lembrada.has_value());
}

// Safra's types are words, not numbers. "COB" on a row with supplier bank 0 clears the boleto and
// account data; "TED" with "COB" remembered closes the grid query, leaves ID_TIPO_CODBAR and the
// clearing house unwritten and becomes the remembered type.
TEST(ReiniciaModalidade, Safra)
{
    Reinicio r = ReiniciaModalidade(Nova(422, "COB", {{"CODIGO_BANCO_FORNECEDOR", 0}}));
    EXPECT_TRUE(Limpo(r, "ID_TIPO_CODBAR"));
    EXPECT_TRUE(Limpo(r, "FINALIDADE_DOC"));
    EXPECT_EQ(r.Gravado("INDICATIVO_FORMA_PAGAMENTO"), QVariant("01"));
    EXPECT_EQ(r.Gravado("TIPO_DOCUMENTO"), QVariant("OUT"));
    EXPECT_EQ(r.Legenda("LblBancoFornSafra"), "");
    EXPECT_TRUE(Limpo(r, "CODIGO_BANCO_FORNECEDOR"));

    r = ReiniciaModalidade(Nova(422, "TED", {}, "COB"));
    EXPECT_FALSE(r.Gravado("ID_TIPO_CODBAR").has_value());
    EXPECT_TRUE(r.Chama("Q_Grid.Close"));
    EXPECT_EQ(r.Gravado("INDICATIVO_FORMA_PAGAMENTO"), QVariant("01"));
    EXPECT_FALSE(r.Gravado("CODIGO_COMPENSACAO").has_value());
    EXPECT_EQ(r.lembrada, "TED");
}

// Pins a difference between the field rules and the reset, so that neither list is aligned with
// the other unnoticed: Sofisa "05" clears the clearing house, yet "04" must not touch it.
TEST(ReiniciaModalidade, TypesOnTheCreditPageThatTheResetDoesNotList)
{
    // Sofisa "04" and Banrisul "05" open the credit page but get only the common defaults.
    for (const auto &[banco, tipo, pagina] : {std::tuple{637.0, "04", "tabSofisaContaCorrente"}, {41.0, "05", "tabBanrisulContaCorrente"}}) {
        SCOPED_TRACE(tipo);
        Entrada v;
        v.banco = banco;
        v.modalidade = tipo;
        v.inserindo = true;
        // Proves the premise first: the rules do turn to the credit page for this type, so the
        // short reset below is not due to a type without a page.
        EXPECT_TRUE(RegrasCampos(v).Estado(Propriedade::PaginaAtiva, pagina).has_value());
        const Reinicio r = ReiniciaModalidade(Nova(banco, tipo));
        // The exact count makes an extra write fail here too. It holds because the row is empty;
        // with a person type already present, as in the clearing house cases, that default is not
        // written.
        EXPECT_EQ(r.gravacoes.size(), 2);  // person type and contributor type
        EXPECT_FALSE(r.lembrada.has_value());
        EXPECT_FALSE(r.Gravado("CODIGO_COMPENSACAO").has_value());
    }
}
