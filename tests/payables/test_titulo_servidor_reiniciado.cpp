// The server restarted, or the session's connection cut, while a clerk has
// a title open with a change not saved yet: the change is still on the
// screen, and Save stores it (the save that met the loss told so once).
// The restart on a server of the test's own, which waits for the disk.
#include "TitulosFixture.h"
#include "DigitaTitulo.h"

#include "hostdb/ServerSchema.h"
#include "support/PrivateServer.h"

#include <QTest>

using namespace titulostest;

namespace {

const QString kPerdida =
    QStringLiteral("A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente.");

// A title open with a change not saved yet, on the tests' database.
class EdicaoPendenteTest : public TitulosTest {
protected:
    QString Numero(int titulo)
    {
        return Valor(QStringLiteral("SELECT NUMERO_TITULO FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :T"),
                     {{QStringLiteral("T"), titulo}})
            .toString();
    }
    // The title open with "-A" typed after its number; `perde` takes the
    // session's server away before the first Save, `durante` during it.
    // The messages the clerk saw, one per Save pressed until the detail
    // closed with the title saved.
    QStringList EditaPerdeEGrava(int titulo, const std::function<void()> &perde, const std::function<void()> &durante)
    {
        QStringList mostradas;
        Abre(titulo);
        Detalhe().AtivaOuDesativa = true;
        const auto proprio = Detalhe().OnCommit;
        bool primeira = true;
        Detalhe().OnCommit = [&](bool exclusao) {
            if (std::exchange(primeira, false) && durante)
                durante();
            proprio(exclusao);
        };
        script->OnModal([&](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            // What the clerk is told since the last look.
            qsizetype vistas = script->Shown().size();
            auto novas = [&] {
                QStringList textos;
                for (; vistas < script->Shown().size(); ++vistas)
                    if (script->Shown()[vistas].kind != ui::DialogKind::ModalForm)
                        textos << script->Shown()[vistas].text;
                return textos.join(QLatin1Char('\n'));
            };
            QWidget *numero = d.findChild<QWidget *>(QStringLiteral("DBEdit1"));
            numero->setFocus();
            testsupport::Tecla(numero, Qt::Key_End);
            testsupport::Digita(numero, QStringLiteral("-A"));
            testsupport::Tecla(numero, Qt::Key_Tab);
            if (perde)
                perde();
            // Save until a Save goes without a word, twice at most.
            for (int vez = 0; vez < 2; ++vez) {
                QTest::mouseClick(d.findChild<QWidget *>(QStringLiteral("B_Grava")), Qt::LeftButton);
                mostradas << novas();
                if (mostradas.last().isEmpty())
                    break;
                // The change is still there for the next try.
                EXPECT_TRUE(d.MainTable->FieldValues(QStringLiteral("NUMERO_TITULO")).toString().endsWith(QLatin1String("-A")));
            }
            if (d.Visible()) {
                d.MainTable->Cancel();
                d.MainTable->CancelUpdates();
                d.Close();
            }
        });
        Detalhe().ShowModal();
        Detalhe().OnCommit = proprio;
        return mostradas;
    }

};

class ConexaoPerdidaTest : public EdicaoPendenteTest {
protected:
    void SetUp() override
    {
        EdicaoPendenteTest::SetUp();
        if (conn->Kind() == db::Engine::Sqlite)
            GTEST_SKIP() << "an embedded database has no server connection to lose";
    }
};

class ServidorReiniciadoTest : public EdicaoPendenteTest {
protected:
    static void SetUpTestSuite()
    {
        if (!hostdb::TestServer().isEmpty())
            s_servidor = new testsupport::PrivateServer;
    }
    static void TearDownTestSuite()
    {
        delete s_servidor;
        s_servidor = nullptr;
    }
    void SetUp() override
    {
        if (!s_servidor)
            GTEST_SKIP() << "needs a database server: runs with MODULE_TEST_DATABASE=postgresql";
        ASSERT_TRUE(s_servidor->Up());
        EdicaoPendenteTest::SetUp();
    }
    void TearDown() override
    {
        if (s_servidor)
            EdicaoPendenteTest::TearDown();
    }
    std::unique_ptr<db::Connection> AbreBanco() override
    {
        return hostdb::OpenServerTestDatabase(s_servidor->Location(), QStringLiteral("TOLVA"), true, QString());
    }
    inline static testsupport::PrivateServer *s_servidor = nullptr;
};

} // namespace

TEST_F(ServidorReiniciadoTest, ReiniciadoComOTituloAbertoAGravacaoSeguinteGuardaAAlteracao)
{
    const QString antes = Numero(5);
    // Restarted while the clerk was typing: the session is made again
    // before anything goes, and the first Save already stores the change.
    const QStringList mostradas = EditaPerdeEGrava(
        5, [] {
            ASSERT_TRUE(s_servidor->Kill());
            ASSERT_TRUE(s_servidor->Resume());
        },
        nullptr);
    EXPECT_EQ(mostradas.join(QLatin1String(" | ")).toStdString(), "");
    EXPECT_EQ(Numero(5).toStdString(), (antes + QStringLiteral("-A")).toStdString());
}

TEST_F(ConexaoPerdidaTest, ConexaoPerdidaNaGravacaoFalhaUmaVezEASegundaGuardaAAlteracao)
{
    const QString antes = Numero(5);
    auto operador = db::Connection::Open(conn->Location(), QStringLiteral("TOLVA"));
    // Cut off after the title's row went and before the commit: that save
    // fails whole, with one message; the second stores the change.
    const QStringList mostradas = EditaPerdeEGrava(5, nullptr, [&] {
        const QVariant pid = hostdb::ServerValue(*conn, QStringLiteral("SELECT pg_backend_pid()"));
        hostdb::ServerValue(*operador, QStringLiteral("SELECT pg_terminate_backend($1::int, 60000)"), {pid});
    });
    ASSERT_EQ(mostradas.size(), 2) << mostradas.join(QLatin1String(" | ")).toStdString();
    EXPECT_TRUE(mostradas[0].contains(kPerdida)) << mostradas[0].toStdString();
    EXPECT_EQ(mostradas[1].toStdString(), "");
    EXPECT_EQ(Numero(5).toStdString(), (antes + QStringLiteral("-A")).toStdString());
}
