/*
 * Exercises the rules a payable title's dataset applies on Insert, Post, Delete and Edit, without
 * showing the detail form. Abre hands back the dataset, the test changes fields or, through
 * Executa and Config, the rows and settings behind it, and then checks three things: the field
 * values, the dataset's state and the messages collected in script. Several tests change the
 * database while the dataset stays open, to prove that a rule reads its data when it runs.
 */
#include "TitulosFixture.h"

#include "platform/rtl/Exceptions.h"

using namespace titulostest;

TEST_F(TitulosTest, NovoTituloRecebeOsPadroes)
{
    // Tests that insert pass -1; those that work on a stored title pass its
    // SEQUENCIAL_TITULO_PAGAR, such as 6 or 8 below.
    db::TQuery &t = Abre(-1);
    t.Insert();
    // The key is there right after Insert, before any Post. Only a lower bound is checked, so the
    // exact number drawn doesn't matter.
    EXPECT_GT(t.FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toInt(), 9);
    EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_EMPRESA")).toInt(), 1);
    EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_EMPRESA_LOCAL")).toInt(), 1);
    EXPECT_EQ(t.FieldValues(QStringLiteral("ORIGEM")).toString(), "D");
    EXPECT_EQ(t.FieldValues(QStringLiteral("MODALIDADE_PAGAMENTO")).toString(), "00");
    EXPECT_EQ(t.FieldValues(QStringLiteral("USUARIO_CRIACAO")).toString(), "TOLVA");
    EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_ESPECIE")).toString(), "DUP");
    EXPECT_EQ(t.FieldValues(QStringLiteral("TIPO_DESCONTO")).toString(), "P");
    EXPECT_EQ(t.FieldValues(QStringLiteral("DESC_TIPO_DESCONTO")).toString(), "%");
    EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_INDICE")).toInt(), 1);
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("VALOR")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("DATA_EMISSAO")).AsFloat(), hoje);
    t.Cancel();
    // Only "TIT" allowed: "TIT".
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.ESPECIE_TITULO_USUARIO WHERE USUARIO = 'TOLVA' AND ID_ESPECIE_TITULO <> 1"));
    // The dataset was not reopened, so a default remembered from the first Insert would still give
    // DUP here.
    t.Insert();
    EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_ESPECIE")).toString(), "TIT");
    t.Cancel();
}

// With no company chosen in the browse, a new title's company and what
// follows from it come from the session's company as it is now, not as a
// title before this one found it.
TEST_F(TitulosTest, NovoTituloSegueAEmpresaDaSessaoQuandoEstaMuda)
{
    db::TQuery &t = Abre(-1);
    browse->Q_Empresa.Close();
    // The step to 2 fails if the first title's company is kept, the step back to 1 if the second's
    // is.
    for (const int empresa : {1, 2, 1}) {
        SCOPED_TRACE(empresa);
        Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(%1); END;").arg(empresa));
        t.Insert();
        EXPECT_EQ(t.FieldValues(QStringLiteral("CODIGO_EMPRESA")).toInt(), empresa);
        EXPECT_EQ(t.FieldValues(QStringLiteral("RAZAO_SOCIAL_EMPRESA")).toString(),
                  empresa == 1 ? QStringLiteral("TOLVA ALIMENTOS S.A.") : QStringLiteral("TOLVA ALIMENTOS S.A. - FILIAL DOURADOS"));
        t.Cancel();
    }
}

namespace {
// A title that passes every rule.
void Preenche(db::TQuery &t)
{
    t.FieldByName(QStringLiteral("NUMERO_TITULO")).SetAsString(QStringLiteral("T-1"));
    t.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsFloat(1);
    // The code alone is not enough: the first case below clears only this name and is refused for
    // lack of a supplier.
    t.FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).SetAsString(QStringLiteral("FORNECEDOR"));
    t.FieldByName(QStringLiteral("VALOR")).SetAsFloat(100);
}
} // namespace

// Each case spoils one field of a title that otherwise passes, so the refusal comes from that
// field's rule. Posting the unspoiled title at the end proves the base is valid.
TEST_F(TitulosTest, GravacaoRecusaComAMensagemDaRegra)
{
    struct Caso {
        const char *nome;
        std::function<void(db::TQuery &)> muda;
        QString mensagem;
    } casos[] = {
        {"sem fornecedor", [](db::TQuery &t) { t.FieldByName(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).Clear(); },
         QStringLiteral("Fornecedor inexistente ou inativo!")},
        {"especie desconhecida", [](db::TQuery &t) { t.FieldByName(QStringLiteral("CODIGO_ESPECIE")).SetAsString(QStringLiteral("ZZZ")); },
         QStringLiteral("Espécie de título não permitida para o usuário! Por favor, verifique!")},
        {"desconto sem data", [](db::TQuery &t) { t.FieldByName(QStringLiteral("DESCONTO")).SetAsFloat(5); },
         QStringLiteral("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. Por favor, verifique!")},
        {"contrato sem contrato", [](db::TQuery &t) { t.FieldByName(QStringLiteral("ORIGEM")).SetAsString(QStringLiteral("T")); },
         QStringLiteral("É necessário informar o contrato !")},
        {"empresa nao permitida", [](db::TQuery &t) { t.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(99); },
         QStringLiteral("Empresa não permitida para este usuário! ")},
    };
    for (const Caso &c : casos) {
        db::TQuery &t = Abre(-1);
        t.Insert();
        Preenche(t);
        c.muda(t);
        // Clears what earlier cases left, so that text 0 below is this case's message.
        script->Take();
        EXPECT_THROW(t.Post(), rtl::EAbort) << c.nome;
        // A refused title stays in insert, with the typed values still there to correct.
        EXPECT_EQ(t.State(), db::dsInsert) << c.nome;
        EXPECT_EQ(script->Texts().value(0), c.mensagem) << c.nome;
        t.Cancel();
    }
    // The same title passes, the rebate follows the occurrences (none: 0).
    db::TQuery &t = Abre(-1);
    t.Insert();
    Preenche(t);
    t.FieldByName(QStringLiteral("ABATIMENTO")).SetAsFloat(50);
    t.Post();
    EXPECT_DOUBLE_EQ(t.FieldValues(QStringLiteral("ABATIMENTO")).toDouble(), 0.0);
}

TEST_F(TitulosTest, JanelaDaEmissaoDeTituloAvulso)
{
    Executa(QStringLiteral("UPDATE TOLVA_FIS.PARAMETRO_CONTABIL SET VALOR_N = 5 WHERE NOME = 'p$dias_emissao_titulo_avulso'"));
    // Dates count in days and both ends are included: with 5 days allowed, today and today - 5
    // pass, today - 6 and tomorrow do not.
    const std::pair<double, bool> casos[] = {{hoje, true}, {hoje - 5, true}, {hoje - 6, false}, {hoje + 1, false}};
    for (const auto &[emissao, passa] : casos) {
        db::TQuery &t = Abre(-1);
        t.Insert();
        Preenche(t);
        t.FieldByName(QStringLiteral("DATA_EMISSAO")).SetAsFloat(emissao);
        EXPECT_EQ(browse->ValidaDataEmissao(t), passa) << emissao - hoje;
        t.Cancel();
    }
}

TEST_F(TitulosTest, ExclusaoRecusadaPorAprovacaoSoComAprovacaoLigada)
{
    db::TQuery &t = Abre(6);
    // Set after the title was opened, and switched off below without reopening: the setting counts
    // at the moment of the delete.
    Config(QStringLiteral("APROVACAO_PAGAMENTO"), 1);
    EXPECT_THROW(t.Delete(), rtl::EAbort);
    EXPECT_EQ(script->Texts().value(0), QStringLiteral("Atenção! Não é permitido excluir um título já aprovado!"));
    EXPECT_EQ(t.RecordCount(), 1);
    Executa(QStringLiteral("DELETE FROM TOLVA_FIN.TITULO_PAGAR_APROVACAO WHERE TIPO = 'A'"));
    EXPECT_THROW(t.Delete(), rtl::EAbort);
    // Nothing took the first message out, so the second refusal is at index 1.
    EXPECT_EQ(script->Texts().value(1), QStringLiteral("Atenção! Não é permitido excluir um título já vistado!"));
    Config(QStringLiteral("APROVACAO_PAGAMENTO"), 0);
    EXPECT_NO_THROW(t.Delete());
    EXPECT_TRUE(t.IsEmpty());
}

TEST_F(TitulosTest, VencimentoComAlteracaoPendenteNaoVoltaAoGravado)
{
    db::TQuery &t = Abre(8);
    const double guardado = t.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsFloat();
    t.Edit();
    t.FieldByName(QStringLiteral("DATA_VENCIMENTO")).SetAsFloat(guardado + 10);
    t.Post();
    // As after a failed save: the record goes back into edit.
    t.Edit();
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsFloat(), guardado + 10);
    t.Cancel();
    // Cancel only leaves the edit; the posted change stays pending until this call. Without it the
    // next Edit would still show guardado + 10.
    t.CancelUpdates();
    // Without a pending change the stored date comes in.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET DATA_VENCIMENTO = DATA_VENCIMENTO + 3 WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    t.Edit();
    EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsFloat(), guardado + 3);
    t.Cancel();
}
