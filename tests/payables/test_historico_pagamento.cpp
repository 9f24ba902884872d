// The payment history report of the title detail's history tab.
#include "TitulosFixture.h"

#include "frame/forms/U_Preview.h"
#include "platform/report/Units.h"
#include "platform/rtl/Exceptions.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace titulostest;

namespace {

class Historico : public TitulosTest {
protected:
    // Shows the detail of a title, prints its history and keeps the pages the preview showed.
    report::PreparedReport Imprime(double chave, const QString &pdf)
    {
        Abre(chave);
        report::PreparedReport paginas;
        script->OnModal([this](ui::TForm &f) {
            Detalhe().MenuItem6Click(nullptr);
            f.Close();
        });
        script->OnModal([&](ui::TForm &f) {
            EXPECT_EQ(f.Caption(), QStringLiteral("Visualização"));
            paginas = Detalhe().RB_Relatorio->Prepare();
            paginas.ExportPdf(pdf);
            f.Close();
        });
        Detalhe().ShowModal();
        EXPECT_EQ(F_Preview, nullptr);
        return paginas;
    }
    static QString Texto(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Historico, TituloPagoEmMoedaNacional)
{
    // Without a configured foreign currency the tab shows only the national "Liquidado".
    Config(QStringLiteral("MOEDA_ESTRANGEIRA1"), QVariant());
    const QString pdf = dir.filePath(QStringLiteral("historico.pdf"));
    const report::PreparedReport p = Imprime(6, pdf);
    EXPECT_FALSE(Detalhe().LbEstrangeira1->Visible());
    ASSERT_EQ(p.PageCount(), 1);
    p.PageImage(0).save(DirPng() + QStringLiteral("historico_pagamento.png"));
    const QString texto = Texto(pdf);
    for (const char *s : {"Histórico Pagamento", "AGROPECUARIA BOA VISTA LTDA", "TOLVA ALIMENTOS S.A.", "BV-2211-1",
                          "15.000,00", "5.000,00", "(2) TED 000481", "Original", "Atualizado", "Liquidado", "Em Aberto",
                          "TOLVA - Sistemas Corporativos (RB)", "1 de 1"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(s))) << s << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QDate(1899, 12, 30).addDays(qint64(hoje - 10)).toString(QStringLiteral("dd/MM/yyyy"))));
    // Only the national currency was paid: "Em Aberto" right under the one "Liquidado".
    const report::PreparedPage &pg = p.Page(0);
    EXPECT_FALSE(pg.Has(QStringLiteral("ppLabelResumo4")));
    EXPECT_EQ(pg.TextOf(QStringLiteral("ppLabelResumo3")), Detalhe().LbNacional->Caption());
    const double passo = pg.RectOf(QStringLiteral("ppLabelResumo5")).top() - pg.RectOf(QStringLiteral("ppLabelResumo3")).top();
    EXPECT_NEAR(passo, report::MmToPx(21.96 - 17.73), 0.5);
    // The open value: the face value less the net paid, as the history computes it.
    EXPECT_EQ(pg.TextOf(QStringLiteral("ppDBResumo5")), QStringLiteral("9.000,00"));
}

TEST_F(Historico, HistoricoVazioNaoImprime)
{
    Abre(5);
    bool recusou = false;
    script->OnModal([&](ui::TForm &f) {
        EXPECT_FALSE(Detalhe().b_imprimir->Enabled());
        try {
            Detalhe().b_imprimirClick(nullptr);
        } catch (const rtl::EAbort &) {
            recusou = true;
        }
        // The menu item clicks only an enabled button.
        Detalhe().MenuItem6Click(nullptr);
        f.Close();
    });
    Detalhe().ShowModal();
    EXPECT_TRUE(recusou);
    EXPECT_EQ(script->Texts().count(QStringLiteral("Não há Dados para Imprimir! ")), 1);
}
