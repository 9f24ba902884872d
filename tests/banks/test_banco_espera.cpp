// A bank's save that the server keeps waiting (another clerk holds the
// bank's row): the clerk sees the busy cursor and a screen that still
// paints, then the waiting window, whose "Cancelar" fails the save with
// nothing written; saved again once the row is free, it is written. Only a
// server keeps a statement waiting.
#include "BancosFixture.h"

#include "platform/db/WaitHook.h"
#include "platform/ui/Application.h"
#include "platform/ui/WaitWindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>

using namespace bancostest;

namespace {

const char *const kNome = "SELECT NOME FROM \"TOLVA_FIN.BANCO\" WHERE CODIGO_BANCO = 104";

// The paints a widget gets while a statement waits.
struct PaintsWhileWaiting : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && db::WaitShown())
            ++count;
        return false;
    }
};

TEST_F(BancosTest, ASaveTheServerKeepsWaitingShowsTheWaitAndItsCancelarFailsTheSaveWhole)
{
    if (conn->Kind() != db::Engine::Postgres)
        GTEST_SKIP() << "the embedded database keeps no statement waiting on a server";
    const QString antes = Linhas(kNome);
    auto outro = db::Connection::Open(conn->Location(), QStringLiteral("TOLVA"));
    outro->Begin();
    outro->Execute(QStringLiteral("UPDATE \"TOLVA_FIN.BANCO\" SET NOME = NOME WHERE CODIGO_BANCO = 104"), {});

    struct {
        bool cursorBusy = false;      // the busy cursor, before the window
        bool repainted = false;       // the screen painted while waiting
        bool windowShown = false;
        QString texto, imagem;
    } visto;
    PaintsWhileWaiting paints;
    ui::TForm *detalhe = nullptr;
    QTimer relogio;
    relogio.setInterval(50);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (!db::WaitShown() || !detalhe)
            return;
        QDialog *janela = ui::TWaitWindow::Instance().Window();
        if (!janela || !janela->isVisible()) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            visto.cursorBusy |= cursor && cursor->shape() == Qt::WaitCursor;
            detalhe->update();
            return;
        }
        visto.repainted = paints.count > 0;
        if (visto.windowShown)
            return;
        visto.windowShown = true;
        for (const QLabel *l : janela->findChildren<QLabel *>())
            visto.texto += l->text();
        visto.imagem = Render(janela, QStringLiteral("aguardando_servidor"));
        testsupport::Clica(janela->findChild<QPushButton *>(QStringLiteral("Cancelar")));
    });
    relogio.start();

    QStringList falhas;
    QString depoisDoCancelar;
    script->OnModal([&](ui::TForm &f) {
        auto &d = static_cast<TF_Banco_Detalhe &>(f);
        detalhe = &d;
        d.installEventFilter(&paints);
        d.DBEdit2->SetFocus();
        d.DBEdit2->selectAll();
        Digita(d.DBEdit2, QStringLiteral("CAIXA ESPERADA"));
        testsupport::Clica(d.B_Grava);
        falhas = std::exchange(errors, {});
        depoisDoCancelar = Linhas(kNome);
        outro->Rollback();
        testsupport::Clica(d.B_Grava);
        if (d.isVisible())
            d.B_Sair->Click();
    });
    ASSERT_TRUE(F_Banco->Q_Banco.Locate("CODIGO_BANCO", 104));
    EXPECT_TRUE(Handler([] { F_Banco->B_Altera->Click(); }));
    relogio.stop();

    EXPECT_TRUE(visto.cursorBusy);
    EXPECT_TRUE(visto.repainted);
    EXPECT_TRUE(visto.windowShown);
    EXPECT_EQ(visto.texto, QStringLiteral("Aguardando o servidor de banco de dados..."));
    EXPECT_FALSE(visto.imagem.isEmpty());
    ASSERT_EQ(falhas.size(), 1) << falhas.join("; ").toStdString();
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("cancelada pelo usuário"))) << falhas[0].toStdString();
    EXPECT_EQ(depoisDoCancelar, antes);
    EXPECT_EQ(Linhas(kNome), QStringLiteral("CAIXA ESPERADA"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ui::TWaitWindow::Instance().Window(), nullptr);
}

} // namespace
