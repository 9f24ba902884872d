// Several clerks on one database, each in a session of its own: another
// process saving titles beside this one's, holding a title in its open
// save, or a connection of this one cut off half-way through a save.
#include "TitulosFixture.h"
#include "DigitaTitulo.h"

#include "frame/U_Erro.h"
#include "hostdb/ServerSchema.h"
#include "platform/ui/Application.h"

#include <QProcess>
#include <QSet>
#include <QTest>

using namespace titulostest;


namespace {

const QString kBusy = QStringLiteral("ORA-00054: O registro está em uso por outra sessão");
const QString kAlterado = QStringLiteral("O registro foi alterado por outro usuário. Feche e abra o registro novamente.");

// Another clerk's session in a process of its own; the test keeps step with
// it through its pipes.
class Sessao {
public:
    explicit Sessao(const QString &banco)
    {
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QStringLiteral(SESSAO_TITULOS), {banco});
        EXPECT_EQ(Linha(), QStringLiteral("pronto"));
    }
    ~Sessao()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        Envia(QStringLiteral("sai"));
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(60000))
            m_p.kill();
    }
    void Envia(const QString &linha) { m_p.write((linha + QLatin1Char('\n')).toUtf8()); }
    // The next line it answered; empty once it ended without one.
    QString Linha()
    {
        while (!m_p.canReadLine()) {
            if (m_p.state() == QProcess::NotRunning || !m_p.waitForReadyRead(120000)) {
                if (m_p.canReadLine())
                    break;
                ADD_FAILURE() << "a sessão não respondeu";
                return QString();
            }
        }
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }
    // Its answers up to "fim" (left out) or a failure (kept).
    QStringList AteOFim()
    {
        QStringList linhas;
        for (QString l = Linha(); l != QLatin1String("fim"); l = Linha()) {
            linhas << l;
            if (l.isEmpty() || l.startsWith(QLatin1String("erro")))
                break;
        }
        return linhas;
    }

private:
    QProcess m_p;
};

class SessoesTest : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        // Two processes need a database both reach: a file beside the
        // embedded default's, or the server database of the test.
        if (conn->Kind() == db::Engine::Sqlite) {
            banco = testsupport::TestFile(QStringLiteral("sessoes/%1.db").arg(
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())));
            hostdb::CreateDatabaseFile(banco, true);
        } else {
            banco = conn->Location();
        }
        Conecta(db::BusyTimeout());
    }
    void TearDown() override
    {
        if (browse)
            browse->Free();
        browse = nullptr;
        base->SetHandle(nullptr);
        propria.reset();
        TitulosTest::TearDown();
    }
    // This clerk's session on the shared database, waiting `espera`
    // milliseconds for another session's lock.
    void Conecta(int espera)
    {
        const int antes = db::BusyTimeout();
        db::SetBusyTimeout(espera);
        auto nova = db::Connection::Open(banco, QStringLiteral("TOLVA"));
        db::SetBusyTimeout(antes);
        base->SetHandle(nova.get());
        propria = std::move(nova);
        Executa(QStringLiteral("BEGIN TOLVA.PKG_TOLVA.SET_EMPRESA(1); END;"));
    }
    // The messages shown to the clerk since the last look, the shown forms left out.
    QStringList Mensagens()
    {
        QStringList textos;
        for (; vistas < script->Shown().size(); ++vistas)
            if (script->Shown()[vistas].kind != ui::DialogKind::ModalForm)
                textos << script->Shown()[vistas].text;
        return textos;
    }
    QString Titulo8()
    {
        return Valor(QStringLiteral("SELECT NUMERO_TITULO || ' ' || TO_CHAR(VALOR) FROM TOLVA_FIN.TITULO_PAGAR "
                                    "WHERE SEQUENCIAL_TITULO_PAGAR = 8")).toString();
    }
    static void Grava(TF_Titulo_Pagar_Detalhe &d)
    {
        QTest::mouseClick(d.findChild<QWidget *>(QStringLiteral("B_Grava")), Qt::LeftButton);
    }
    // Runs `acao` in the shown detail of title 8, then drops what it left unsaved.
    void NoTitulo8(const std::function<void(TF_Titulo_Pagar_Detalhe &)> &acao)
    {
        Abre(8);
        Detalhe().AtivaOuDesativa = true;
        script->OnModal([this, acao](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            acao(d);
            if (!d.Visible())
                return;
            if (d.MainTable->State() != db::dsBrowse)
                d.MainTable->Cancel();
            d.MainTable->CancelUpdates();
            d.Close();
        });
        Detalhe().ShowModal();
    }

    QString banco;
    std::unique_ptr<db::Connection> propria;
    qsizetype vistas = 0;
};

} // namespace

// Two clerks entering titles with their instruction rows at the same time:
// every save is there, and no key drawn from a sequence was handed out twice.
TEST_F(SessoesTest, DuasSessoesGravandoAoMesmoTempoNaoPerdemNemRepetemChaves)
{
    const int n = 20;
    const int antes = Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR")).toInt();
    Sessao a(banco), b(banco);
    a.Envia(QStringLiteral("grava %1 SA").arg(n));
    b.Envia(QStringLiteral("grava %1 SB").arg(n));
    const QStringList respostas[] = {a.AteOFim(), b.AteOFim()};
    QSet<qint64> titulos, instrucoes;
    const char *prefixos[] = {"SA", "SB"};
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(respostas[s].size(), n) << respostas[s].join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < n; ++i) {
            const QStringList campos = respostas[s][i].split(QLatin1Char(' '));
            ASSERT_EQ(campos.size(), 4) << respostas[s][i].toStdString();
            ASSERT_EQ(campos[0], QStringLiteral("titulo"));
            const qint64 titulo = campos[1].toLongLong();
            titulos.insert(titulo);
            instrucoes.insert(campos[2].toLongLong());
            instrucoes.insert(campos[3].toLongLong());
            // The title that session saved, under the number it gave, with its two rows.
            const QString numero = QStringLiteral("%1-%2").arg(QLatin1String(prefixos[s])).arg(i + 1);
            EXPECT_EQ(Valor(QStringLiteral("SELECT SEQUENCIAL_TITULO_PAGAR FROM TOLVA_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :N"),
                            {{QStringLiteral("N"), numero}})
                          .toLongLong(),
                      titulo)
                << numero.toStdString();
            EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) || ' ' || SUM(VALOR) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE "
                                           "WHERE SEQUENCIAL_TITULO_PAGAR = :T AND ID_TITULO_PAGAR_MODALIDADE IN (:I1, :I2)"),
                            {{QStringLiteral("T"), titulo}, {QStringLiteral("I1"), campos[2].toLongLong()},
                             {QStringLiteral("I2"), campos[3].toLongLong()}})
                          .toString(),
                      QStringLiteral("2 60"))
                << numero.toStdString();
        }
    }
    EXPECT_EQ(titulos.size(), 2 * n);
    EXPECT_EQ(instrucoes.size(), 4 * n);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR")).toInt(), antes + 2 * n);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(DISTINCT ID_TITULO_PAGAR_MODALIDADE) FROM TOLVA_FIN.TITULO_PAGAR_MODALIDADE "
                                   "WHERE SEQUENCIAL_TITULO_PAGAR IN (SELECT SEQUENCIAL_TITULO_PAGAR FROM TOLVA_FIN.TITULO_PAGAR "
                                   "WHERE NUMERO_TITULO LIKE 'S_-%')")).toInt(),
              4 * n);
}

// While another session holds title 8 in its open save, this clerk's save
// of the same title waits the busy time-out and writes nothing; once the
// other has committed, saving the copy read before is refused.
TEST_F(SessoesTest, TituloSeguroPorOutraSessaoDaOcupadoEDepoisRecusaACopiaVelha)
{
    Conecta(200);
    Sessao outra(banco);
    NoTitulo8([&](TF_Titulo_Pagar_Detalhe &d) {
        outra.Envia(QStringLiteral("segura 8 8200 solta"));
        ASSERT_EQ(outra.Linha(), QStringLiteral("segurando"));
        AcrescentaAoNumeroEGrava(d, QStringLiteral("-A"));
        const QStringList ocupado = Mensagens();
        ASSERT_EQ(ocupado.size(), 1) << ocupado.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(ocupado[0].startsWith(kBusy)) << ocupado[0].toStdString();
        // The clerk's change stays on the screen, for another try.
        EXPECT_EQ(d.MainTable->FieldValues(QStringLiteral("NUMERO_TITULO")).toString(), QStringLiteral("EMB-3090-A"));
        outra.Envia(QStringLiteral("solta"));
        EXPECT_EQ(outra.AteOFim(), QStringList());
        EXPECT_EQ(Titulo8(), QStringLiteral("EMB-3090 8200"));
        // The clerk tries again.
        Grava(d);
        EXPECT_EQ(Mensagens(), QStringList{kAlterado});
    });
    EXPECT_EQ(Titulo8(), QStringLiteral("EMB-3090 8200"));
}

// Another connection holds title 8 in a transaction of its own, with no
// save of the module around it: this clerk's save, whose write goes with its
// commit, is refused busy as a whole, his change stays on the screen, and
// once the row is free the same click saves it.
TEST_F(SessoesTest, TituloPresoPorOutraConexaoRecusaAGravacaoInteiraEAProximaGrava)
{
    Conecta(200);
    auto outra = db::Connection::Open(banco, QStringLiteral("OUTRO"));
    NoTitulo8([&](TF_Titulo_Pagar_Detalhe &d) {
        outra->Begin();
        outra->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.TITULO_PAGAR\" SET VALOR = VALOR WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
        AcrescentaAoNumeroEGrava(d, QStringLiteral("-A"));
        const QStringList ocupado = Mensagens();
        ASSERT_EQ(ocupado.size(), 1) << ocupado.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(ocupado[0].startsWith(kBusy)) << ocupado[0].toStdString();
        EXPECT_EQ(d.MainTable->FieldValues(QStringLiteral("NUMERO_TITULO")).toString(), QStringLiteral("EMB-3090-A"));
        outra->Rollback();
        EXPECT_EQ(Titulo8(), QStringLiteral("EMB-3090 7500"));
        Grava(d);
        EXPECT_EQ(Mensagens(), QStringList());
    });
    EXPECT_EQ(Titulo8(), QStringLiteral("EMB-3090-A 7500"));
}

// This clerk's save reaches the row while the other session still holds it
// and waits for it (the lock, not the time-out, ends the wait): the copy it
// read is stale by then, and the other's saved value stays.
TEST_F(SessoesTest, GravacaoQueEsperouOutraSessaoRecusaACopiaVelha)
{
    Sessao outra(banco);
    NoTitulo8([&](TF_Titulo_Pagar_Detalhe &d) {
        outra.Envia(QStringLiteral("segura 8 8200 esperarem"));
        ASSERT_EQ(outra.Linha(), QStringLiteral("segurando"));
        AcrescentaAoNumeroEGrava(d, QStringLiteral("-A"));
        EXPECT_EQ(Mensagens(), QStringList{kAlterado});
        EXPECT_EQ(outra.AteOFim(), QStringList());
    });
    EXPECT_EQ(Titulo8(), QStringLiteral("EMB-3090 8200"));
}

// The connection is cut off (by another session, as a server's operator
// would) after the title was written and before the rest of its save: the
// whole save is undone, and the clerk is told the connection was lost.
TEST_F(SessoesTest, ConexaoDerrubadaNoMeioDaGravacaoNaoDeixaNadaPelaMetade)
{
    if (propria->Kind() == db::Engine::Sqlite)
        GTEST_SKIP() << "an embedded database has no server connection another session could end";
    auto vinculos = [this] {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 5")).toInt() * 10 +
               Valor(QStringLiteral("SELECT COUNT(*) FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5"
                                    " AND SEQUENCIAL_NOTA_ENTRADA IS NOT NULL AND ORIGEM = 'M'")).toInt();
    };
    ASSERT_EQ(vinculos(), 11);
    auto operador = db::Connection::Open(banco, QStringLiteral("TOLVA"));
    const QVariant pid = hostdb::ServerValue(*propria, QStringLiteral("SELECT pg_backend_pid()"));
    // The module's error dialog, as the module installs it.
    ui::Application()->CreateForm(frame::F_Erro);
    ui::Application()->OnException = [](QObject *sender, const std::exception &e) { frame::F_Erro->Translate(sender, e); };
    QString mostrada;
    Abre(5);
    Detalhe().AtivaOuDesativa = true;
    const auto proprio = Detalhe().OnCommit;
    Detalhe().OnCommit = [&](bool exclusao) {
        hostdb::ServerValue(*operador, QStringLiteral("SELECT pg_terminate_backend($1::int)"), {pid});
        proprio(exclusao);
    };
    script->OnModal([&](ui::TForm &) {
        TF_Titulo_Pagar_Detalhe &d = Detalhe();
        d.MainTable->Edit();
        // "Outras despesas" leaves the invoices: confirmed, they are unlinked with the save.
        script->Answer(ui::mrYes);
        d.RG_Origem->SetEnabled(true);
        d.RG_Origem->SetItemEnabled(3, true);
        d.SetActiveControl(d.RG_Origem);
        QTest::mouseClick(d.RG_Origem->findChildren<QRadioButton *>().value(3), Qt::LeftButton);
        script->OnModal([&](ui::TForm &) {
            mostrada = frame::F_Erro->Memo1->Text();
            frame::F_Erro->SpeedButton1->Click();
        });
        Grava(d);
        if (d.MainTable->State() != db::dsBrowse)
            d.MainTable->Cancel();
        d.MainTable->CancelUpdates();
        d.Close();
    });
    Detalhe().ShowModal();
    Detalhe().OnCommit = proprio;
    ui::Application()->OnException = nullptr;
    frame::F_Erro->Free();
    frame::F_Erro = nullptr;
    EXPECT_EQ(mostrada.toStdString(), "A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente.");
    EXPECT_EQ(vinculos(), 11);
}
