#include "TitulosFixture.h"

#include "platform/rtl/Exceptions.h"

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
    // Open titles: 1-6 and 8; settled 7 and 9; overdue and open: 6.
    struct Caso {
        const char *a, *l, *v;
        QList<int> chaves;
    } casos[] = {
        {"S", "N", "N", {1, 2, 3, 4, 5, 8}},
        {"S", "N", "S", {1, 2, 3, 4, 5, 6, 8}},
        {"N", "S", "N", {7, 9}},
        {"N", "N", "S", {6}},
        {"S", "S", "S", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"N", "N", "N", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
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
    // Values up to 7500: titles 7 (2500), 8 (7500) and 9 (2000).
    EXPECT_EQ(pesquisa(9, 2, QStringLiteral("7500")), (QList<int>{7, 8, 9}));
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
