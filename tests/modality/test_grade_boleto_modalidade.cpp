// The barcode type of a boleto page and its grid of mapped fields: the grid
// shows the row's values, its edits go back into the row, and a map that
// names a key column or reaches past the code changes nothing.
#include "CodigosTeste.h"
#include "ModalidadeFixture.h"

#include "modality/U_Titulo_Pagar_Detalhe_Modalidade_Boleto.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

using namespace modalidadetest;
using namespace codigosteste;

namespace {

class GradeBoletoTest : public ModalidadeTest {
protected:
    void SetUp() override
    {
        ModalidadeTest::SetUp();
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO)"
                               " VALUES (60, 341, 'ITAU GRADE', 1), (61, 341, 'ITAU CHAVE', 0), (62, 341, 'ITAU LONGO', 0)"));
        Def(60, 1, "Fator", "FATOR_VENCIMENTO", 6, 4);
        Def(60, 2, "Valor", "VALOR_DOCUMENTO", 10, 10);
        Def(60, 3, "Rastreamento", "CODIGO_RASTREAMENTO", 20, 5);
        Def(61, 1, "Fator", "FATOR_VENCIMENTO", 6, 4);
        Def(61, 2, "Chave", "SEQUENCIAL_TITULO_PAGAR", 20, 3);
        Def(62, 1, "Fator", "FATOR_VENCIMENTO", 6, 4);
        Def(62, 2, "Resto", "CODIGO_RASTREAMENTO", 40, 6);
        NovaInstrucao(1, QStringLiteral("31"));
        Instrucoes().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsFloat(341);
    }
    void Def(int tipo, int ordem, const char *desc, const char *campo, int pos, int tam)
    {
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, ORDEM,"
                               " DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO, TIPO) VALUES (:S, 341, :I, :O, :D, :C, :P, :T, 0)"),
                {{"S", ++seq}, {"I", tipo}, {"O", ordem}, {"D", desc}, {"C", campo}, {"P", pos}, {"T", tam}});
    }
    void Tipo(double id)
    {
        Instrucoes().FieldByName("ID_TIPO_CODBAR").SetAsFloat(id);
        auto *e = F<ui::TCustomEdit>("dbtTipoCodBarBB");
        e->OnExit(e);
    }
    QMap<QString, QString> Grade()
    {
        QMap<QString, QString> g;
        db::TQuery &q = form->Q_Grid;
        if (!q.Active())
            return g;
        const int rec = q.RecNo();
        for (int i = 1; i <= q.RecordCount(); ++i) {
            q.SetRecNo(i);
            g[q.FieldByName("DESCRICAO_CAMPO").AsString()] = q.FieldByName("VALOR_CAMPO").AsString();
        }
        q.SetRecNo(rec);
        return g;
    }
    int seq = 600;
};

} // namespace

TEST_F(GradeBoletoTest, GradeMostraEGravaDeVolta)
{
    Instrucoes().FieldByName("CODIGO_RASTREAMENTO").SetAsString("O'K /*NOME_CAMPO*/");
    Instrucoes().FieldByName("VALOR_DOCUMENTO").SetAsFloat(12.345);
    Tipo(60);
    EXPECT_EQ(F<ui::TLabel>("lblTipoCodBarBB")->Caption(), "ITAU GRADE");
    const QMap<QString, QString> g = Grade();
    EXPECT_EQ(g.value("Rastreamento"), "O'K /*NOME_CAMPO*/");
    EXPECT_EQ(g.value("Valor"), "12,35");
    EXPECT_EQ(g.value("Fator"), " ");
    // An edit in the grid reaches the row when the whole grid is copied.
    db::TQuery &q = form->Q_Grid;
    ASSERT_TRUE(q.Locate("DESCRICAO_CAMPO", "Valor"));
    q.Edit();
    q.FieldByName("VALOR_CAMPO").SetAsString("99,5");
    q.Post();
    form->SetaValorCampoBoleto(true);
    EXPECT_DOUBLE_EQ(Instrucoes().FieldByName("VALOR_DOCUMENTO").AsFloat(), 99.5);
    EXPECT_EQ(Instrucoes().FieldByName("CODIGO_RASTREAMENTO").AsString(), "O'K /*NOME_CAMPO*/");
    // The grid takes no new rows.
    EXPECT_THROW(q.Append(), rtl::EAbort);
    // A browsed row is not written.
    Instrucoes().Cancel();
    const QVariant antes = Instrucoes().IsEmpty() ? QVariant() : Instrucoes().FieldByName("VALOR_DOCUMENTO").Value();
    q.Edit();
    q.FieldByName("VALOR_CAMPO").SetAsString("1");
    q.Post();
    form->SetaValorCampoBoleto(true);
    EXPECT_EQ(Instrucoes().State(), db::dsBrowse);
    if (!Instrucoes().IsEmpty())
        EXPECT_EQ(Instrucoes().FieldByName("VALOR_DOCUMENTO").Value(), antes);
}

TEST_F(GradeBoletoTest, SeparacaoTudoOuNada)
{
    const QString codigo = BoletoCodigo();
    auto *edit = F<ui::TCustomEdit>("edtCodBarBB");
    auto enter = [&] {
        ui::Word k = ui::VK_RETURN;
        edit->OnKeyDown(edit, k, {});
    };
    edit->SetText(codigo);
    // A map naming a key column of the instruction writes nothing at all.
    Tipo(61);
    const QVariant chave = Instrucoes().FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
    EXPECT_THROW(enter(), rtl::Exception);
    EXPECT_EQ(Instrucoes().FieldByName("SEQUENCIAL_TITULO_PAGAR").Value(), chave);
    EXPECT_TRUE(Instrucoes().FieldByName("FATOR_VENCIMENTO").AsString().trimmed().isEmpty());
    // A map reaching past the code: the message names both lengths.
    Tipo(62);
    script->Take();
    EXPECT_THROW(enter(), rtl::EAbort);
    EXPECT_EQ(script->Texts().value(0),
              "Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse banco!\r"
              "Existem campos parametrizados que vão até a posição 45 e o código de barras informado possui apenas 44 posições.");
    EXPECT_TRUE(Instrucoes().FieldByName("FATOR_VENCIMENTO").AsString().trimmed().isEmpty());
    // The sound map: the pieces, and the grid shows them.
    Tipo(60);
    enter();
    EXPECT_EQ(Instrucoes().FieldByName("FATOR_VENCIMENTO").AsString(), codigo.mid(5, 4));
    EXPECT_EQ(Grade().value("Rastreamento"), codigo.mid(19, 5));
    EXPECT_EQ(Grade().value("Valor"), "150");
}

TEST_F(GradeBoletoTest, TipoExigeBancoEBuscaOPadrao)
{
    EXPECT_DOUBLE_EQ(modalidade::BuscaTipoCodBarPadrao(341), 60);
    EXPECT_DOUBLE_EQ(modalidade::BuscaTipoCodBarPadrao(999), 0);
    Instrucoes().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
    EXPECT_THROW(Tipo(60), rtl::EAbort);
    ASSERT_NE(script->Last(), nullptr);
    EXPECT_EQ(script->Last()->text, "Informe o banco do fornecedor/pagamento para continuar!");
    // Nor is the lookup offered without the supplier's bank.
    auto *psq = F<ui::TSpeedButton>("psqTipoCodBarBB");
    EXPECT_THROW(psq->OnClick(psq), rtl::EAbort);
    // F3 presses only an enabled lookup.
    F<ui::TSpeedButton>("psqTipoCodBarBB")->SetEnabled(false);
    auto *tipo = F<ui::TCustomEdit>("dbtTipoCodBarBB");
    ui::Word k = ui::VK_F3;
    EXPECT_NO_THROW(tipo->OnKeyDown(tipo, k, {}));
}
