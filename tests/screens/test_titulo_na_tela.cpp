// A new title entered on the screens as a clerk enters it, every field
// typed and every button clicked (the entry the turn bench measures far
// from the server): the title, its instruction rows and its cost lines are
// written as typed, with no message shown, whichever chart of accounts the
// company keeps (the cost editor reads the commitment typed through the
// one it keeps). Far from the server, the reads of one of the clerk's
// steps that wait for no other's answer travel together.
#include "TitulosFixture.h"
#include "platform/rtl/Variant.h"
#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_Global_Form.h"
#include "platform/db/PgConnection.h"
#include "support/BancoContado.h"

#include <QCoreApplication>
#include <QMap>

#include <limits>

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

namespace {

// The same screens through a path that counts the turns a clerk far from
// the server waits for (none on the file).
class TitulosContadosTest : public TitulosTest {
protected:
    std::unique_ptr<db::Connection> AbreBanco() override { return contado.Abre(TitulosTest::AbreBanco()); }
    // The most turns of `vezes` runs of `passo`, a step of its own: the
    // measure the clerk's steps (the fewest of a few titles) are judged
    // against, as a loaded machine now and then counts a turn more, or the
    // reading session's end, sent without waiting for its answer, as one.
    long long Maior(int vezes, const std::function<void()> &passo)
    {
        return testsupport::BancoContado::Maior(vezes, [&] { return ComOFim(passo); });
    }
    // The turns of `passo`, the posted events after it (a read's end) counted.
    long long ComOFim(const std::function<void()> &passo)
    {
        QCoreApplication::sendPostedEvents();
        const long long antes = contado.Assentadas();
        passo();
        QCoreApplication::sendPostedEvents();
        return contado.Assentadas() - antes;
    }
    // The most turns of a few runs of two lookups sent together and read,
    // then `depois` more each read after their answers, as a step of the
    // screens sends them.
    long long Juntas(int depois = 0)
    {
        auto nome = [](double indice) {
            return U_TOLVA::LeituraCampo(QStringLiteral("TOLVA_FIN.INDICE"), QStringLiteral("DESCRICAO"),
                                         QStringLiteral("CODIGO_INDICE"), QString(), indice);
        };
        auto le = [](const std::pair<QString, U_TOLVA::Binds> &l) {
            std::unique_ptr<db::TQuery> q;
            U_TOLVA::AbreConsulta(q, l.first, l.second);
        };
        return Maior(3, [&] {
            U_TOLVA::AntecipaConsultas({nome(1), nome(2)});
            for (int i = 1; i <= 2 + depois; ++i)
                le(nome(i));
        });
    }
    testsupport::BancoContado contado;
};

} // namespace

// Novo sends the rights with the new title's key and defaults, and the
// detail's reads after; the value's exit reads the updated value (twice),
// the portfolio value and the server's date together, and the currency's
// value on that date after; a tab clicked reads what the field left reads
// together, then its own rows.
TEST_F(TitulosContadosTest, PassosDoTituloNovoLeemJuntoOQueNaoEsperaOutraResposta)
{
    // A step the clerk's path no longer names fails its bound.
    constexpr long long kSemPasso = std::numeric_limits<long long>::max();
    Abre(-1);
    // Each step's turns, the fewest of the titles entered; and the reads of
    // the currency's value each step of a title ran on the server, those of
    // the first title, whose statements the session has not used yet, apart.
    QMap<QString, long long> passos;
    QMap<QString, int> cotacoes, cotacoesDoPrimeiro;
    int cotacoesEnviadas = 0;
    db::SetServerStatementHook([&cotacoesEnviadas](const QByteArray &sql, const std::vector<std::optional<QByteArray>> &) {
        if (sql.toLower().contains("valor_indice("))
            ++cotacoesEnviadas;
    });
    struct SemGancho {
        ~SemGancho() { db::SetServerStatementHook(nullptr); }
    } semGancho;
    for (int i = 1; i <= 3; ++i) {
        if (i > 1)
            Abre(-1);
        long long antes = contado.Assentadas();
        int cotacoesAntes = cotacoesEnviadas;
        QMap<QString, long long> deste;
        const balcao::TituloGravado g = balcao::NovoTituloNaTela(
            *browse, *script, QStringLiteral("CONTADO-%1").arg(i), 1000, 1, 100, 1, 50, [&](const QString &passo) {
                QCoreApplication::sendPostedEvents();
                const long long agora = contado.Assentadas();
                if (!deste.contains(passo)) {
                    deste[passo] = agora - antes;
                    QMap<QString, int> &onde = i == 1 ? cotacoesDoPrimeiro : cotacoes;
                    const int lidas = cotacoesEnviadas - cotacoesAntes;
                    onde[passo] = onde.contains(passo) ? std::min(onde[passo], lidas) : lidas;
                }
                antes = agora;
                cotacoesAntes = cotacoesEnviadas;
            });
        ASSERT_EQ(g.falhas.join(u'|').toStdString(), "");
        ASSERT_EQ(Mensagens().join(u'|').toStdString(), "");
        script->Take();
        for (auto it = deste.begin(); it != deste.end(); ++it)
            passos[it.key()] = passos.contains(it.key()) ? std::min(passos[it.key()], it.value()) : it.value();
        EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                        {{QStringLiteral("T"), g.titulo}})
                      .toDouble(),
                  1000);
    }
    // Lookups sent together, alone and with one more read after their
    // answer, as a step of the screens sends them.
    const long long juntas = Juntas(), juntasEDepois = Juntas(1);
    ASSERT_LE(juntas, juntasEDepois);
    // The rights, read where a step has sent nothing ahead, come as one
    // lookup: no reading session is opened for them, to be ended after.
    // The fewest of a few reads, as a loaded machine may count one more.
    const long long direitos = testsupport::BancoContado::Menor(3, [&] {
        return ComOFim([] {
            bool insere = false, altera = false, exclui = false;
            frame::LeDireitos(insere, altera, exclui);
        });
    });
    EXPECT_LE(direitos, juntas);
    // A step may also count the reading session's end of the one before it,
    // sent without waiting for its answer: one turn more, never fewer.
    // The key with the defaults, then the detail's reads bound on the key.
    EXPECT_LE(passos.value(QStringLiteral("Novo shown"), kSemPasso), juntasEDepois + 1);
    EXPECT_LE(passos.value(QStringLiteral("VALOR"), kSemPasso), juntasEDepois + 1);
    EXPECT_LE(passos.value(QStringLiteral("Distribuição Financeira"), kSemPasso), juntas + 1);
    // The currency's value is read on a date, which goes as a date: at its
    // first use in the session too the server takes it in the batch that
    // reads it, and it is not read again (a number of days, which the
    // server refuses for its date, made the read go a second time).
    // (On the file nothing goes to a server.)
    for (const char *passo : {"Novo shown", "VALOR"}) {
        SCOPED_TRACE(passo);
        const QString p = QString::fromUtf8(passo);
        if (cotacoesEnviadas > 0)
            EXPECT_GT(cotacoes.value(p, 0), 0);
        EXPECT_LE(cotacoesDoPrimeiro.value(p, 1 << 20), cotacoes.value(p, 0));
    }
    // The Modalidade tab: the currency field's exit, then the tab's rows.
    // No field on the way is entered and left, reading for itself.
    EXPECT_LE(passos.value(QStringLiteral("Modalidade Pagamento"), kSemPasso), juntas + 1);
    // The instruction form's Grava runs the paying bank's exit again: its
    // reads travel with the row's checks and the BEGIN, and the write with
    // its COMMIT after, as a cost line's Grava, which runs no exit, sends
    // its checks and then its write.
    EXPECT_LE(passos.value(QStringLiteral("Adiciona instrução Grava"), kSemPasso),
              passos.value(QStringLiteral("Adiciona custo Grava"), 0));
    // The cost tab's Adiciona on the title as stored: the rights with the
    // save's checks and the state the edit reads, then the line's key and
    // the editor's reads. The save writes nothing and reads nothing more.
    EXPECT_LE(passos.value(QStringLiteral("Adiciona custo shown"), kSemPasso), 2 * juntas + 1);
}

// The detail, made on its first use over a title with a sales order, reads
// the configuration and the order's caption together: as two lookups sent
// at once, each of which took a turn of its own before.
TEST_F(TitulosContadosTest, DetalheFeitoLeAConfiguracaoEALegendaDaOrdemJuntas)
{
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET ID_ORDEM_VENDA = 2 WHERE SEQUENCIAL_TITULO_PAGAR = 6"));
    const long long juntas = Juntas();
    // A browse of its own each time, its detail not made yet.
    long long feito = std::numeric_limits<long long>::max();
    for (int vez = 0; vez < 3; ++vez) {
        if (browse)
            browse->Free();
        browse = nullptr;
        Abre(6);
        ASSERT_EQ(F_Titulo_Pagar_Detalhe.Made(), nullptr);
        feito = std::min(feito, ComOFim([&] { Detalhe(); }));
        EXPECT_EQ(Detalhe().lblOrdemVenda->Caption(), "CARNE BOVINA RESFRIADA - CHILE");
    }
    EXPECT_LE(feito, juntas);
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

// The save before a row is added checks the title as stored all the same:
// a supplier another session made inactive since the last save refuses the
// row, with the check's own message, and no row is written.
TEST_F(TitulosTest, TituloComoGuardadoAindaPassaPelasChecagensAoAdicionarLinha)
{
    const struct {
        const char *caso;
        // The clerk's step after which the other session changes the supplier.
        const char *muda;
        int instrucoes, custos;
        // The rows each tab holds in the end.
        const char *modalidades, *linhasCusto;
    } casos[] = {
        {"instruction tab's second Adiciona", "Adiciona instrução", 2, 0, "1:100", "0:0"},
        {"cost tab's Adiciona", "Distribuição Financeira", 1, 1, "1:100", "0:0"},
    };
    const QVariant situacao = Valor(QStringLiteral("SELECT SITUACAO FROM TOLVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 1"), {});
    auto fornecedor = [](const QVariant &v) {
        sqlteste::Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET SITUACAO = :V WHERE CODIGO_FORNECEDOR = 1"),
                          {{QStringLiteral("V"), v}});
    };
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Abre(-1);
        double titulo = 0;
        bool mudou = false;
        const balcao::TituloGravado g = balcao::NovoTituloNaTela(
            *browse, *script, QStringLiteral("INATIVO-%1").arg(++n), 1000, c.instrucoes, 100, c.custos, 50,
            [&](const QString &passo) {
                if (!mudou && passo == QString::fromUtf8(c.muda)) {
                    mudou = true;
                    titulo = browse->Q_TituloPagar.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
                    fornecedor(QStringLiteral("I"));
                }
            });
        fornecedor(situacao);
        ASSERT_TRUE(mudou);
        EXPECT_NE(g.falhas.join(u'|').toStdString(), "");
        EXPECT_EQ(Mensagens().join(u'|').toStdString(), "ATENÇÃO: Este fornecedor está inativo !");
        script->Take();
        // The refused row's form, scripted but never shown.
        EXPECT_EQ(script->Pending(), 1);
        script->ForgetPending();
        if (browse->Q_TituloPagar.State() != db::dsBrowse)
            browse->Q_TituloPagar.Cancel();
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(VALOR), 0) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE"
                                        " WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         titulo),
                  QStringList{QString::fromLatin1(c.modalidades)});
        EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(VALOR), 0) FROM TOLVA_FIN.CUSTO_TITULO_PAGAR"
                                        " WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                         titulo),
                  QStringList{QString::fromLatin1(c.linhasCusto)});
    }
}
