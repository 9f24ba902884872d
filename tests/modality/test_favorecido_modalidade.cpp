// The favoured party, payer and drawer that follow the field states.
#include "modality/RegrasCampos.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

using namespace modalidade;

namespace {

// Runs PassosFavorecido with no form or database. Cena holds one scene as plain values: the bank,
// the inserting flag, the row, the title, the visible panels and the local company. Passos wraps
// these in the lookups of an EntradaFavorecido, runs the rules and gathers the writes by column. A
// test changes the scene first, then calls Passos and checks two things: the value written to a
// column, or that the column is absent, which means the rules left it alone.
struct Cena {
    double banco = 1;
    bool inserindo = true;
    QMap<QString, QVariant> linha;
    QMap<QString, QVariant> titulo{{"RAZAO_SOCIAL_FORNECEDOR", "Forn Ltda"}, {"TIPO_PESSOA_FORNECEDOR", "J"},
                                   {"CGC_FORNECEDOR", "12345678000199"}, {"CODIGO_FAVORECIDO", 0}};
    // The Itau favoured panel is never hidden by any rule.
    QSet<QString> visiveis{"pnlFavorecidoItau", "PnlFavorecidoSicoob"};
    bool empresa = true;

    QMap<QString, QVariant> Passos() const
    {
        EntradaFavorecido e;
        e.banco = banco;
        e.inserindo = inserindo;
        // A column the scene does not set comes back as an invalid QVariant, so to the rules it
        // reads as having no value.
        e.coluna = [l = linha](const QString &c) { return l.value(c); };
        e.titulo = [t = titulo](const QString &c) { return t.value(c); };
        e.visivel = [v = visiveis](const QString &c) { return v.contains(c); };
        e.empresaLocal = [tem = empresa]() -> std::optional<QVariantMap> {
            if (!tem)
                return std::nullopt;
            return QVariantMap{{"cgc", "99888777000166"}, {"razao_social", "Empresa Local"}, {"tipo_pessoa", "J"}};
        };
        QMap<QString, QVariant> final;
        // A later write to a column replaces an earlier one, so the map holds the final value and
        // not the number of writes.
        for (const Gravacao &g : PassosFavorecido(e))
            final[g.coluna] = g.valor;
        return final;
    }
};

} // namespace

TEST(PassosFavorecido, NewRowTakesTheSupplierAndThePayerCompany)
{
    Cena c;
    c.visiveis << "pnlFavorecidoBB" << "pnlDadosFavorecidoBB";
    const auto g = c.Passos();
    EXPECT_EQ(g["RAZAO_SOCIAL_FAVORECIDO"], QVariant("Forn Ltda"));
    EXPECT_EQ(g["CNPJ_CPF_FAVORECIDO"], QVariant("12345678000199"));
    EXPECT_EQ(g["TIPO_PESSOA_FAVORECIDO"], QVariant("J"));
    // Payer and drawer are written for every bank, though only the Itau tab shows them.
    EXPECT_EQ(g["RAZAO_SOCIAL_PAGADOR"], QVariant("Empresa Local"));
    EXPECT_EQ(g["CNPJ_CPF_PAGADOR"], QVariant("99888777000166"));
    EXPECT_EQ(g["RAZAO_SOCIAL_SACADOR"], QVariant("Forn Ltda"));
    EXPECT_EQ(g["CNPJ_CPF_SACADOR"], QVariant("12345678000199"));
}

TEST(PassosFavorecido, WhatTheBankDoesNotShowIsClearedOnANewRow)
{
    Cena tributo;  // Banco do Brasil tax: both favoured panels hidden
    tributo.linha = {{"RAZAO_SOCIAL_FAVORECIDO", "Typed"}, {"CNPJ_CPF_FAVORECIDO", "111"}, {"RAZAO_SOCIAL_PAGADOR", "P"},
                     {"CNPJ_CPF_SACADOR", "S"}};
    auto g = tributo.Passos();
    // Clearing is a write of an empty string, so the column is in the map; a column left alone
    // would be missing from it.
    EXPECT_EQ(g["RAZAO_SOCIAL_FAVORECIDO"], QVariant(QString()));
    EXPECT_EQ(g["CNPJ_CPF_FAVORECIDO"], QVariant(QString()));
    EXPECT_FALSE(g.contains("RAZAO_SOCIAL_PAGADOR"));

    // The copy keeps the hidden panels, the typed values and the inserting flag. Only the bank
    // goes from 1 to 748, so the difference comes from the bank.
    Cena sicredi = tributo;  // a bank without that rule keeps them
    sicredi.banco = 748;
    g = sicredi.Passos();
    EXPECT_FALSE(g.contains("RAZAO_SOCIAL_FAVORECIDO"));
    EXPECT_FALSE(g.contains("CNPJ_CPF_FAVORECIDO"));

    Cena editando = tributo;  // an existing row is never cleared
    editando.inserindo = false;
    g = editando.Passos();
    EXPECT_FALSE(g.contains("RAZAO_SOCIAL_FAVORECIDO"));
}

TEST(PassosFavorecido, TheTitlesFavouredPartyIsCopiedOnEveryRefreshOfANewRow)
{
    Cena c;
    c.banco = 341;
    c.visiveis << "pnlDadosFavorecidoItau";
    c.linha = {{"RAZAO_SOCIAL_FAVORECIDO", "Typed"}, {"CODIGO_BANCO_FORNECEDOR", 1}};
    // With a code of 7 in place of the default 0, the title's favoured party replaces "Typed", and
    // the bank changes from 1 to 237.
    c.titulo["CODIGO_FAVORECIDO"] = 7;
    c.titulo["RAZAO_FAVORECIDO"] = "Favorecido SA";
    c.titulo["CODIGO_BANCO_FAVORECIDO_CCE"] = 237;
    // The null is copied too: the result is an empty string, not the supplier's 12345678000199.
    c.titulo["CGC_FAVORECIDO"] = QVariant();
    c.empresa = false;
    const auto g = c.Passos();
    EXPECT_EQ(g["RAZAO_SOCIAL_FAVORECIDO"], QVariant("Favorecido SA"));
    EXPECT_EQ(g["CODIGO_BANCO_FORNECEDOR"], QVariant(237));
    EXPECT_EQ(g["CNPJ_CPF_FAVORECIDO"], QVariant(QString()));
    EXPECT_FALSE(g.contains("RAZAO_SOCIAL_PAGADOR"));  // no local company row
}
