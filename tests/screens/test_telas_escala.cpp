// Every screen of the module as a clerk meets it on a 1366x768 laptop screen
// shown at 1.5 times its size (a 911x512 room): each opens whole or scrolls
// below its tool bar, no enabled control lies out of reach on any of its
// tabs, its whole frame lies on the screen, and its first control has the
// focus once it is shown.
#include "ContratosFixture.h"
#include "TitulosFixture.h"
#include "modality/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "support/Alcance.h"
#include "support/TestDir.h"

#include "platform/ui/FormScroll.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <cstdlib>

namespace {

// Before the application exists, so the offscreen screen is scaled.
const bool escala = [] {
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        setenv("QT_SCALE_FACTOR", "1.5", 1);
    return true;
}();

// The screen as the clerk sees it: on a window system the screen itself,
// with the window manager's frame; offscreen the window drawn on it, its
// frame in dark grey.
void Desenha(ui::TForm *form, const QString &nome)
{
    const QString pasta = testsupport::TestDir() + QStringLiteral("escala/");
    QDir().mkpath(pasta);
    const QString arquivo = pasta + nome + QStringLiteral(".png");
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QApplication::processEvents();
        EXPECT_TRUE(form->screen()->grabWindow(0).save(arquivo));
        return;
    }
    const QRect tela = form->screen()->geometry();
    const qreal dpr = form->screen()->devicePixelRatio();
    QImage imagem((QSizeF(tela.size()) * dpr).toSize(), QImage::Format_RGB32);
    imagem.setDevicePixelRatio(dpr);
    imagem.fill(QColor(0x30, 0x50, 0x70));
    QPainter p(&imagem);
    p.fillRect(form->frameGeometry().translated(-tela.topLeft()), QColor(0x20, 0x20, 0x20));
    p.drawPixmap(form->geometry().topLeft() - tela.topLeft(), form->grab());
    p.end();
    EXPECT_TRUE(imagem.save(arquivo));
}

QList<ui::TPageControl *> Abas(ui::TForm *form)
{
    QList<ui::TPageControl *> r;
    for (auto *pc : form->findChildren<ui::TPageControl *>())
        if (pc->isVisible())
            r << pc;
    return r;
}

// Every tab of every visible page control in turn, the screen checked on
// each; a form whose pages follow the clerk's choices is checked as it opens.
void VerificaTela(ui::TForm *form, const QString &nome, bool abas = true)
{
    SCOPED_TRACE(nome.toStdString());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(testsupport::ForaDeAlcance(form).join(u'|').toStdString(), "");
    Desenha(form, nome);
    for (ui::TPageControl *pc : abas ? Abas(form) : QList<ui::TPageControl *>()) {
        if (!pc->isVisible())
            continue;
        ui::TTabSheet *antes = pc->ActivePage();
        for (int i = 0; i < pc->PageCount(); ++i) {
            ui::TTabSheet *aba = pc->Pages(i);
            if (!aba->TabVisible() || aba == antes)
                continue;
            SCOPED_TRACE(aba->objectName().toStdString());
            pc->SetActivePage(aba);
            EXPECT_EQ(testsupport::ForaDeAlcance(form).join(u'|').toStdString(), "");
            Desenha(form, nome + u'_' + aba->objectName());
        }
        if (antes)
            pc->SetActivePage(antes);
    }
}

QString Nome(const QWidget *w) { return w ? w->objectName() : QStringLiteral("(none)"); }

class ContratosEscala : public contratostest::ContratosTest {};
class TitulosEscala : public titulostest::TitulosTest {};

TEST_F(ContratosEscala, OBrowseEODetalheDoContrato)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(911, 512));
    ASSERT_NE(AbreBrowse(), nullptr);
    EXPECT_EQ(Nome(QApplication::focusWidget()).toStdString(), "grdContratoCambioDBTV_Site");
    VerificaTela(browse, QStringLiteral("contratos"));
    VaiPara(3);
    bool viu = false;
    script->OnModal([&](ui::TForm &f) {
        viu = true;
        EXPECT_EQ(Nome(QApplication::focusWidget()).toStdString(), "DBEdit1");
        VerificaTela(&f, QStringLiteral("contrato"));
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_TRUE(viu);
}

TEST_F(TitulosEscala, ODetalheDoTituloEAsTelasQueEleAbre)
{
    Abre(8);
    QStringList vistas;
    auto *detalhe = &Detalhe();
    script->OnModal([&](ui::TForm &f) {
        vistas << f.objectName();
        EXPECT_EQ(Nome(QApplication::focusWidget()).toStdString(), "RG_Origem");
        VerificaTela(&f, QStringLiteral("titulo"));
        // A cost line added from its tab, then an instruction from the payment
        // tab. On a title in browse the first click only puts it into edit.
        detalhe->PageControl1->SetActivePage(detalhe->TabSheet2);
        detalhe->b_adiciona->Click();
        if (vistas.size() < 2)
            detalhe->b_adiciona->Click();
        detalhe->PageControl1->SetActivePage(detalhe->TabSheet4);
        detalhe->SpeedButton1->Click();
        if (vistas.size() < 3)
            detalhe->SpeedButton1->Click();
        f.Close();
    });
    script->OnModal([&](ui::TForm &f) {
        vistas << f.objectName();
        EXPECT_EQ(Nome(QApplication::focusWidget()).toStdString(), "DBEdit1");
        VerificaTela(&f, QStringLiteral("custo"));
        f.Close();
    });
    script->OnModal([&](ui::TForm &f) {
        vistas << f.objectName();
        EXPECT_EQ(Nome(QApplication::focusWidget()).toStdString(), Nome(f.FindNextControl(nullptr)).toStdString());
        // Its pages follow the bank and type chosen, and scroll on their own.
        VerificaTela(&f, QStringLiteral("modalidade"), false);
        if (f.Visible())
            f.Close();
    });
    Detalhe().ShowModal();
    EXPECT_EQ(vistas.size(), 3) << vistas.join(u',').toStdString();
}

} // namespace
