// A new title entered on the screens as a clerk enters it, every field
// typed and every button clicked (the entry the turn bench measures far
// from the server): the title, its instruction rows and its cost lines are
// written as typed, with no message shown, whichever chart of accounts the
// company keeps (the cost editor reads the commitment typed through the
// one it keeps).
#include "TitulosFixture.h"
#include "platform/rtl/Variant.h"

using namespace titulostest;

namespace {

// The rows of `sql` on the title `titulo`, each its columns joined by ':'.
QStringList Linhas(const QString &sql, double titulo)
{
    QStringList linhas;
    db::TQuery q(QStringLiteral("Data_Base"));
    q.SQL().SetText(sql);
    q.ParamByName(QStringLiteral("T")).SetAsFloat(titulo);
    for (q.Open(); !q.Eof(); q.Next()) {
        QStringList colunas;
        for (int i = 0; i < q.FieldCount(); ++i)
            colunas << (q.Fields(i).DataType() == db::ftString ? q.Fields(i).AsString() : QString::number(q.Fields(i).AsFloat()));
        linhas << colunas.join(u':');
    }
    return linhas;
}

} // namespace

TEST_F(TitulosTest, TituloNovoDigitadoNasTelasGravaOQueOClerkDigitou)
{
    const struct {
        const char *caso;
        int unificado;
    } casos[] = {{"unified chart", 1}, {"chart of its own", 0}};
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Config(QStringLiteral("PLANO_CONTAS_UNIFICADO"), c.unificado);
        Abre(-1);
        const QString numero = QStringLiteral("TELA-%1").arg(++n);
        const balcao::TituloGravado g = balcao::NovoTituloNaTela(*browse, *script, numero, 1000, 2, 100, 2, 50);
        EXPECT_EQ(g.falhas.join(u'|').toStdString(), "");
        EXPECT_EQ(Mensagens().join(u'|').toStdString(), "");
        EXPECT_EQ(script->Problems().join(u'|').toStdString(), "");
        EXPECT_EQ(script->Pending(), 0);
        script->Take();
        EXPECT_EQ(Linhas(QStringLiteral("SELECT NUMERO_TITULO, CODIGO_FORNECEDOR, VALOR FROM TOLVA_FIN.TITULO_PAGAR"
                                        " WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         g.titulo),
                  QStringList{numero + QStringLiteral(":1:1000")});
        // The keys the screens drew, in order, are those of the rows written.
        QStringList esperadas;
        for (double k : g.instrucoes)
            esperadas << QString::number(k) + QStringLiteral(":1:1:100");
        ASSERT_EQ(g.instrucoes.size(), 2);
        EXPECT_EQ(Linhas(QStringLiteral("SELECT ID_TITULO_PAGAR_MODALIDADE, CODIGO_BANCO_MODALIDADE, CODIGO_BANCO_FORNECEDOR, VALOR"
                                        " FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :T ORDER BY 1"),
                         g.titulo),
                  esperadas);
        esperadas.clear();
        ASSERT_EQ(g.custos.size(), 2);
        for (double k : g.custos)
            esperadas << QString::number(k) + QStringLiteral(":3101:20:50");
        EXPECT_EQ(Linhas(QStringLiteral("SELECT ID_CUSTO_TITULO_PAGAR, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR"
                                        " FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T ORDER BY 1"),
                         g.titulo),
                  esperadas);
    }
}

// The title saved before each row is added (on the instruction tab and on
// the cost tab) is the clerk's title as stored: it is not written again.
// Another session's change to a column the clerk never touched, made just
// before such a save, stands: a rewrite of the title as the clerk read it
// would put back what was there.
TEST_F(TitulosTest, TituloSemAlteracaoNaoEGravadoDeNovoAoAdicionarLinha)
{
    const struct {
        const char *caso;
        // The clerk's step after which the other session changes the title,
        // the n-th time it ends (from 1), and the step before which it puts
        // back what was there (empty: it leaves its change).
        const char *muda;
        int vez;
        const char *desfaz;
        int vezDesfaz;
    } casos[] = {
        // Put back before the rows' reopening stores the new portfolio
        // value, a change of the clerk's own title that is written.
        {"instruction tab's Adiciona", "Adiciona instrução", 1, "Adiciona instrução shown", 2},
        {"cost tab's Adiciona", "Distribuição Financeira", 1, "", 0},
    };
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Abre(-1);
        const QString numero = QStringLiteral("INTACTO-%1").arg(++n);
        QHash<QString, int> vezes;
        double titulo = 0;
        QVariant antes, visto;
        auto banco = [&titulo] {
            return sqlteste::Valor(QStringLiteral("SELECT NUMERO_TITULO_BANCO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         {{QStringLiteral("T"), titulo}});
        };
        auto grava = [&titulo](const QVariant &v) {
            sqlteste::Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET NUMERO_TITULO_BANCO = :V"
                                             " WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                              {{QStringLiteral("V"), v}, {QStringLiteral("T"), titulo}});
        };
        const balcao::TituloGravado g = balcao::NovoTituloNaTela(
            *browse, *script, numero, 1000, 2, 100, 2, 50, [&](const QString &passo) {
                const int vez = ++vezes[passo];
                if (passo == QString::fromUtf8(c.muda) && vez == c.vez) {
                    titulo = browse->Q_TituloPagar.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
                    antes = banco();
                    grava(QStringLiteral("OUTRA SESSAO"));
                } else if (passo == QString::fromUtf8(c.desfaz) && vez == c.vezDesfaz) {
                    visto = banco();
                    grava(antes);
                }
            });
        if (!*c.desfaz)
            visto = banco();
        ASSERT_NE(titulo, 0);
        EXPECT_EQ(g.falhas.join(u'|').toStdString(), "");
        EXPECT_EQ(Mensagens().join(u'|').toStdString(), "");
        EXPECT_EQ(script->Problems().join(u'|').toStdString(), "");
        script->Take();
        EXPECT_EQ(g.titulo, titulo);
        EXPECT_EQ(rtl::VarToStr(visto).toStdString(), "OUTRA SESSAO");
        EXPECT_EQ(Linhas(QStringLiteral("SELECT NUMERO_TITULO, VALOR, VALOR_CARTEIRA FROM TOLVA_FIN.TITULO_PAGAR"
                                        " WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         titulo),
                  QStringList{numero + QStringLiteral(":1000:800")});
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         titulo),
                  QStringList{QStringLiteral("2:200")});
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*), SUM(VALOR) FROM TOLVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         titulo),
                  QStringList{QStringLiteral("2:100")});
    }
}
