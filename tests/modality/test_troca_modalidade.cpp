// Payment-type change on the older bank tabs: item -> code, defaults, clearings.
#include "modality/TrocaModalidade.h"

#include <QMap>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace modalidade;

namespace {

// One row of the table: what goes into the change and what must come out. Rows are filled by
// position, so the order of the fields matters. leiaute and avisos come last with defaults, which
// lets most rows stop at colunas; a row that needs only avisos puts {} in place of the layout.
struct Caso {
    const char *nome;
    double banco;
    int item;
    bool inserindo;
    QMap<QString, QVariant> linha;
    // nullopt means that the item has no payment type behind it, so no code may come out.
    std::optional<QString> codigo;
    // nullopt: not written; an invalid QVariant: cleared; an empty QString: emptied.
    std::vector<std::pair<QString, std::optional<QVariant>>> colunas;
    QString leiaute = {};
    int avisos = 0;
};

// Builds the input of TrocaModalidade from a row of the table, replacing the dataset and the
// supplier with two lambdas so that no form or database is needed.
EntradaTroca Ent(const Caso &c)
{
    EntradaTroca e;
    e.banco = c.banco;
    e.leiaute = c.leiaute;
    e.item = c.item;
    e.inserindo = c.inserindo;
    // Each case is either inserting or editing, never both and never neither.
    e.editando = !c.inserindo;
    // Copied and then captured by value, so the reader keeps working whatever becomes of the case
    // it came from.
    const auto linha = c.linha;
    // A column the case doesn't list gives an invalid QVariant, which stands for a null column.
    e.coluna = [linha](const QString &col) { return linha.value(col); };
    // The supplier has a PIX key and answers "01" for any other column, the key type included.
    // That is where the expected CHAVE_PIX and TIPO_CHAVE of the Itau case come from.
    e.fornecedor = [](const QString &col) { return col == "CHAVE_PIX" ? QVariant("11999990000") : QVariant("01"); };
    return e;
}

const std::optional<QVariant> NaoGrava;
const QVariant Nulo;
// Holds a QString, so the variant is valid even though the string is empty. That validity is what
// tells an emptied column from a cleared one in the checks below.
const QVariant Vazio = QString();

} // namespace

TEST(TrocaModalidade, ItemsCodesAndColumns)
{
    // Only the columns a row names are checked; others may be written unnoticed. Several rows come
    // in pairs that differ in one input: Real bills give FINALIDADE_DOC 98 with PAGAMENTO_FGTS 0
    // and 22 with 1, and a CHAVE_PIX already in the row is left alone while an empty one is taken
    // from the supplier. Items are positions, and their meaning depends on the bank and, for
    // Bradesco, on the layout too.
    const std::vector<Caso> casos{
        {"BB credit: bank 1, contributor cleared", 1, 0, true, {}, "01",
         {{"CODIGO_BANCO_FORNECEDOR", 1}, {"TIPO_CONTRIBUINTE", Nulo}, {"ID_CONTRIBUINTE", Nulo}, {"FINALIDADE_DOC", "20"},
          {"TIPO_PESSOA_FAVORECIDO", "F"}, {"ID_PARAMETRO_PAGAMENTO_INSS", Nulo}}},
        {"BB order at disposal clears all bank data", 1, 5, false, {}, "10",
         {{"CODIGO_BANCO_FORNECEDOR", Nulo}, {"BANCO_CREDITO", Nulo}, {"CONTA_CORRENTE_FORNECEDOR", Nulo}, {"DIGITO_AGENCIA_FORNECEDOR", Nulo},
          {"FINALIDADE_DOC", NaoGrava}, {"TIPO_PESSOA_FAVORECIDO", NaoGrava}}},
        {"BB DARF Simples", 1, 11, true, {}, "18",
         {{"FINALIDADE_DOC", "98"}, {"CODIGO_RECEITA_TRIBUTO", "6106"}, {"VALOR_RECEITA_BRUTA_ACUMULADA", 0}}},
        {"BB keeps a company person type", 1, 2, true, {{"TIPO_PESSOA_FAVORECIDO", "J"}}, "03", {{"TIPO_PESSOA_FAVORECIDO", NaoGrava}}},
        {"BB no item: no code", 1, -1, false, {}, std::nullopt, {{"MODALIDADE_PAGAMENTO", NaoGrava}, {"ID_PARAMETRO_PAGAMENTO_INSS", Nulo}}},
        {"Real bills without FGTS", 356, 4, true, {{"PAGAMENTO_FGTS", 0}}, "11", {{"FINALIDADE_DOC", "98"}}},
        {"Real bills with FGTS", 356, 4, true, {{"PAGAMENTO_FGTS", 1}}, "11", {{"FINALIDADE_DOC", "22"}}},
        {"Real tax empties the favoured party", 356, 5, false, {}, "16", {{"RAZAO_SOCIAL_FAVORECIDO", Vazio}, {"TIPO_PESSOA_FAVORECIDO", Vazio}}},
        {"Real DPVAT", 356, 14, false, {}, "27",
         {{"NUMERO_PARCELA_NOTIFICACAO", "5"}, {"FINALIDADE_DOC", "22"}, {"RAZAO_SOCIAL_FAVORECIDO", Vazio}}},
        {"Real own-bank boleto keeps the favoured party", 356, 15, false, {}, "30",
         {{"RAZAO_SOCIAL_FAVORECIDO", NaoGrava}, {"FINALIDADE_DOC", "98"}}},
        {"Real cheque empties the account", 356, 1, false, {}, "02", {{"CONTA_CORRENTE_FORNECEDOR", Vazio}, {"CODIGO_AGENCIA_FORNECEDOR", NaoGrava}}},
        {"Unibanco own-bank credit", 409, 1, true, {}, "02", {{"CODIGO_BANCO_FORNECEDOR", 409}, {"CODIGO_COMPENSACAO", "5"}, {"FINALIDADE_DOC", "2"}}},
        {"Unibanco OCT", 409, 2, false, {}, "03", {{"CODIGO_BANCO_FORNECEDOR", 409}, {"FINALIDADE_DOC", Vazio}}},
        {"Unibanco GPS", 409, 8, false, {}, "07", {{"TIPO_CONTRIBUINTE", "1"}, {"FINALIDADE_DOC", "6"}}},
        {"Citibank cheque keeps the branch", 745, 2, false, {}, "073", {{"CODIGO_FILIAL", NaoGrava}, {"CODIGO_COMPENSACAO", Nulo}}},
        {"Citibank TED clears the branch", 745, 4, false, {}, "083", {{"CODIGO_FILIAL", Nulo}}},
        {"Itau PIX key from the supplier", 341, 21, false, {{"CODIGO_BANCO_FORNECEDOR", 341}}, "45",
         {{"CHAVE_PIX", QString("11999990000")}, {"TIPO_CHAVE", QString("01")}, {"PIX_QRCODE", Nulo}, {"CODIGO_BANCO_FORNECEDOR", Nulo},
          {"ID_PARAMETRO_PAGAMENTO_INSS", Nulo}}},
        {"Itau PIX key already given", 341, 21, false, {{"CHAVE_PIX", "a@b.com"}, {"TIPO_CHAVE", "02"}}, "45",
         {{"CHAVE_PIX", NaoGrava}, {"TIPO_CHAVE", NaoGrava}}},
        {"Itau PIX QR", 341, 22, false, {}, "47", {{"CHAVE_PIX", Nulo}, {"TIPO_CHAVE", Nulo}, {"CONTA_CORRENTE_FORNECEDOR", Nulo}}},
        {"Itau DARF keeps the social-security code", 341, 8, false, {}, "16", {{"ID_PARAMETRO_PAGAMENTO_INSS", NaoGrava}}},
        {"Bradesco CNAB 240 IPVA", 237, 31, true, {}, "25", {{"FINALIDADE_DOC", "01"}, {"TIPO_CONTRIBUINTE", 2}}, "CNAB 240"},
        {"Bradesco CNAB 240 favoured register", 237, 0, false, {}, "99", {}, "CNAB 240"},
        {"Bradesco CNAB 240 PIX", 237, 18, false, {}, "45", {{"CHAVE_PIX", QString("11999990000")}}, "CNAB 240"},
        {"Bradesco PAGFOR TED CIP", 237, 4, true, {}, "07", {{"CAMPO_LIVRE", "C"}}, "PAGFOR"},
        {"HSBC other banks clear HSBC", 399, 7, false, {{"CODIGO_BANCO_FORNECEDOR", 399}}, "31",
         {{"CODIGO_BANCO_FORNECEDOR", Nulo}, {"TIPO_CONTA", 1}, {"FINALIDADE_DOC", 1}}},
        {"HSBC own boleto defaults HSBC", 399, 6, false, {}, "30", {{"CODIGO_BANCO_FORNECEDOR", 399}}},
        {"HSBC blank item", 399, 8, false, {}, std::nullopt, {}},
        {"Santander credit to another bank", 33, 0, true, {{"CODIGO_BANCO_FORNECEDOR", 341}}, "01",
         {{"CODIGO_BANCO_FORNECEDOR", 33}, {"CODIGO_COMPENSACAO", "000"}, {"FINALIDADE_DOC", "20"}}, {}, 1},
        {"Santander credit to Santander", 33, 0, false, {{"CODIGO_BANCO_FORNECEDOR", 33}}, "01", {{"CODIGO_BANCO_FORNECEDOR", NaoGrava}}},
        {"Santander tax on a title with PAGFOR observation", 33, 5, false, {}, "16", {}, {}, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EntradaTroca e = Ent(c);
        // Of the two cases that expect a notice, only the tax one, item 5, gets it from the
        // observation. The credit one, item 0, gets it from a favoured bank of 341 where Santander
        // wants 33, so it must run without the observation.
        if (c.avisos && c.item == 5)
            e.observacaoPagfor = "pagar até as 10h";
        const Troca t = TrocaModalidade(e);
        EXPECT_EQ(t.codigo, c.codigo);
        // A code that comes out must also be written to the row. Cases without a code skip this;
        // the BB one lists MODALIDADE_PAGAMENTO as not written instead.
        if (c.codigo) {
            EXPECT_EQ(t.Gravado("MODALIDADE_PAGAMENTO"), QVariant(*c.codigo));
        }
        for (const auto &[coluna, valor] : c.colunas) {
            SCOPED_TRACE(coluna.toStdString());
            const auto gravado = t.Gravado(coluna);
            // Written or not must agree before any value is compared. It has to be an ASSERT,
            // because the lines below dereference gravado and an empty optional has nothing to
            // read. A failure here ends the whole test, later cases included.
            ASSERT_EQ(gravado.has_value(), valor.has_value());
            if (!valor)
                continue;
            if (!valor->isValid()) {
                // Being null is not enough: an emptied string column must not pass for a cleared
                // one, so the variant has to be invalid as well.
                EXPECT_TRUE(gravado->isNull() && !gravado->isValid());
            } else {
                EXPECT_EQ(*gravado, *valor);
            }
        }
        // Checked for every case, so a notice that appears where none is expected fails too.
        EXPECT_EQ(t.avisos.size(), c.avisos);
    }
}

TEST(TrocaModalidade, WhatFollowsTheChange)
{
    // Gives only the bank, the item and the layout, in edit mode. The row and supplier readers
    // stay as EntradaTroca leaves them, so this suits checks that don't depend on column contents.
    auto troca = [](double banco, int item, const QString &leiaute = {}) {
        EntradaTroca e;
        e.banco = banco;
        e.item = item;
        e.leiaute = leiaute;
        e.editando = true;
        return TrocaModalidade(e);
    };
    // Whether the fields are adjusted afterwards depends on the bank and the layout: yes for bank
    // 1, no for Bradesco PAGFOR and for HSBC.
    EXPECT_TRUE(troca(1, 0).ajustaCampos);
    EXPECT_FALSE(troca(237, 0, "PAGFOR").ajustaCampos);
    EXPECT_FALSE(troca(399, 0).ajustaCampos);
    EXPECT_EQ(ComboModalidade(237, "CNAB 240"), "DBCBFormaLancamentoBradesco");
    // A bank without a combo of this kind gives an empty name rather than an error.
    EXPECT_EQ(ComboModalidade(41, {}), "");

    // The PIX types open the PIX page; Itau also picks its "Fornecedores" purpose.
    Troca t = troca(341, 22);
    // Only the presence of the page change is checked here, not the value it carries.
    EXPECT_TRUE(t.Estado(Propriedade::PaginaAtiva, "tbPIX").has_value());
    EXPECT_EQ(t.Numero(Propriedade::ItemEscolhido, "cxDBRG_itau_pix"), 2);
    EXPECT_TRUE(troca(237, 17, "CNAB 240").Estado(Propriedade::PaginaAtiva, "TabPix").has_value());

    // Santander looks the favoured party's bank up for every type but credit in account.
    EXPECT_TRUE(troca(33, 1).Chama("BuscaBancoFavorecido"));
    EXPECT_FALSE(troca(33, 0).Chama("BuscaBancoFavorecido"));

    // HSBC credit runs the credit-bank edit's exit after defaulting the bank.
    t = troca(399, 0);
    EXPECT_TRUE(t.Chama("OnExit", "DBEdit6"));
    // The row was empty, so the bank's own number is filled in.
    EXPECT_EQ(t.Gravado("CODIGO_BANCO_FORNECEDOR"), QVariant(399));
    // HSBC shows several types on the same page, so the page's caption has to follow the chosen
    // type.
    EXPECT_EQ(troca(399, 7).Legenda("TabSheet2"), "Liquidação de Títulos em Carteira de Cobrança em outros Bancos");
}
