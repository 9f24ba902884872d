// The modality form on a laptop screen, opened from the title detail's Add:
// on every bank tab, whatever payment type the clerk picks, the window lies
// within the screen, is as tall as the page in front (scrolling when the page
// is taller than the screen) and every option's caption can be read whole.
#include "ModalidadeFixture.h"
#include "TelaTeste.h"

#include "platform/ui/Render.h"
#include "support/TestDir.h"

#include <QApplication>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <set>

using namespace modalidadetest;
using namespace telateste;

namespace {

struct Aba {
    double banco;
    const char *leiaute;
    const char *nome;  // of the PNG
};
const Aba Abas[] = {
    {1, "CNAB 240", "brasil"},       {33, "CNAB 240", "santander"},  {41, "CNAB 240", "banrisul"},
    {237, "PAGFOR", "bradesco"},     {237, "CNAB 240", "bradesco240"}, {341, "CNAB 240", "itau"},
    {356, "CNAB 240", "real"},       {399, "CNAB 240", "hsbc"},      {409, "CNAB 240", "unibanco"},
    {745, "CNAB 240", "citibank"},   {637, "CNAB 240", "sofisa"},    {756, "CNAB 240", "sicoob"},
    {422, "CNAB 240", "safra"},      {748, "CNAB 240", "sicredi"},
};

// The options whose caption does not fit beside the round mark.
QStringList Cortadas(QWidget *form)
{
    QStringList cortadas;
    for (QRadioButton *b : form->findChildren<QRadioButton *>()) {
        if (!b->isVisibleTo(form))
            continue;
        const int marca = b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b)
                          + b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
        if (marca + b->fontMetrics().horizontalAdvance(b->text()) > b->width())
            cortadas << b->parentWidget()->objectName() + QStringLiteral(": ") + b->text();
    }
    return cortadas;
}

// The bottom of the lowest control the clerk sees in the client.
int Fundo(QWidget *cliente)
{
    int fundo = 0;
    for (QWidget *w : cliente->findChildren<QWidget *>())
        if (ui::AsControl(w) && w->isVisibleTo(cliente))
            fundo = std::max(fundo, w->mapTo(cliente, QPoint(0, w->height())).y());
    return fundo;
}

// The controls the clerk sees only in part, cut by the edge of what holds them.
QStringList Recortados(QWidget *cliente)
{
    QStringList recortados;
    for (QWidget *w : cliente->findChildren<QWidget *>()) {
        QWidget *pai = w->parentWidget();
        if (ui::AsControl(w) && w->isVisibleTo(cliente) && pai != cliente && ui::AsControl(pai)
            && !pai->rect().contains(w->geometry()))
            recortados << w->objectName() + QStringLiteral(" in ") + pai->objectName();
    }
    return recortados;
}

// The inner page in front on the bank's tab, as a name for the PNG.
QString PaginaNaFrente(ui::TPageControl *bancos)
{
    QString nome = bancos->ActivePage()->objectName();
    for (auto *pc : bancos->ActivePage()->findChildren<ui::TPageControl *>())
        if (pc->isVisibleTo(bancos) && pc->ActivePage())
            nome += u'_' + pc->ActivePage()->objectName();
    return nome;
}

// The screen as the clerk sees it: the window drawn where it stands.
void DesenhaTela(QWidget *form, const QString &arquivo)
{
    const QRect tela = form->screen()->geometry();
    QImage imagem(tela.size(), QImage::Format_RGB32);
    imagem.fill(QColor(0x30, 0x50, 0x70));
    QPainter p(&imagem);
    const QRect moldura = form->frameGeometry().translated(-tela.topLeft());
    p.fillRect(moldura, QColor(0x20, 0x20, 0x20));
    p.drawPixmap(form->geometry().topLeft() - tela.topLeft(), form->grab());
    p.end();
    EXPECT_TRUE(imagem.save(arquivo)) << arquivo.toStdString();
}

} // namespace

TEST_F(ModalidadeTest, EmCadaAbaOFormularioCabeNaTelaEMostraCadaOpcaoInteira)
{
    const QString destino = qEnvironmentVariableIsSet("MODALIDADE_PNG") ? qEnvironmentVariable("MODALIDADE_PNG") : testsupport::TestDir();
    ASSERT_GE(form->screen()->availableGeometry().width(), 1366);
    db::TQuery &titulo = browse->Q_TituloPagar;
    Reabre();
    std::set<QString> desenhadas;
    for (const Aba &a : Abas) {
        const QString leiaute = QString::fromLatin1(a.leiaute);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(a.banco).arg(leiaute).toStdString());
        if (a.banco == 237)
            LeiauteBradesco(leiaute);
        if (titulo.State() == db::dsBrowse)
            titulo.Edit();
        int vistos = 0;
        script->OnModal([&](ui::TForm &) {
            Preenche(form->DBEdit2, QString::number(a.banco));
            auto *combo = form->C<ui::TComboBox>(ComboDoBanco(a.banco, leiaute));
            ASSERT_NE(combo, nullptr);
            auto *rolagem = form->findChild<QScrollArea *>(QStringLiteral("RolagemCliente"));
            ASSERT_NE(rolagem, nullptr);
            QWidget *cliente = form->C(QStringLiteral("PanelCliente"));
            for (const QString &item : combo->Items()) {
                if (item.trimmed().isEmpty() || !combo->isVisible())
                    continue;
                SCOPED_TRACE(item.toStdString());
                ASSERT_TRUE(testsupport::Escolhe(combo, item));
                ++vistos;
                const QRect tela = form->screen()->availableGeometry();
                EXPECT_TRUE(tela.contains(form->frameGeometry()))
                    << form->frameGeometry().y() << "+" << form->frameGeometry().height() << " on " << tela.height();
                EXPECT_EQ(Cortadas(form).join(u'|').toStdString(), "");
                // No band left empty below the page, and the page's whole width in view.
                EXPECT_LE(cliente->height() - Fundo(cliente), 40) << cliente->height();
                EXPECT_EQ(Recortados(cliente).join(u'|').toStdString(), "");
                EXPECT_GE(rolagem->viewport()->width(), cliente->width());
                const bool rola = rolagem->viewport()->height() < cliente->height();
                EXPECT_EQ(rolagem->verticalScrollBar()->isVisible(), rola);
                if (rola) {
                    // The value the clerk is sent to is scrolled into sight.
                    form->FocaValor();
                    QWidget *foco = QApplication::focusWidget();
                    ASSERT_NE(foco, nullptr);
                    const QRect onde(foco->mapTo(rolagem->viewport(), QPoint()), foco->size());
                    EXPECT_TRUE(rolagem->viewport()->rect().contains(onde)) << foco->objectName().toStdString();
                }
                const QString pagina = PaginaNaFrente(form->PageControl1);
                if (desenhadas.insert(pagina).second)
                    DesenhaTela(form, destino + QStringLiteral("/tela_%1_%2.png").arg(QString::fromLatin1(a.nome), pagina));
            }
            Instrucoes().Cancel();
            form->Close();
        });
        Detalhe().SpeedButton1->click();
        EXPECT_GT(vistos, 1);
        script->Take();
        Reabre();
    }
}
