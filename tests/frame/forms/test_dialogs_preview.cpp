// The report preview: generation on first focus, page buttons and box,
// zoom list, the page keys across page ends, printing.
#include "frame/forms/U_Preview.h"

#include "platform/report/DataSource.h"
#include "platform/report/Printing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include "support/TestDir.h"

namespace {

// A report of `linhas` rows, about fifty to a page.
struct Relatorio {
    explicit Relatorio(int linhas) : fonte({"N"})
    {
        for (int i = 1; i <= linhas; ++i) fonte.AddRow({QString("Linha %1").arg(i)});
        auto *d = r.AddBand(report::BandKind::Detail, "Detalhe", 20);
        d->SetSource(&fonte);
        d->Add<report::DataField>("N")->SetField("N");
        r.SetSource(&fonte);
    }
    report::ListDataSource fonte;
    report::Report r;
};

class Impressora : public report::PrinterSystem {
public:
    void Print(const report::PreparedReport &report, const report::PrintSettings &) override { paginas << report.PageCount(); }
    QList<int> paginas;
};

void Tecla(QWidget *w, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, m);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(Preview, PagesZoomAndKeys)
{
    Relatorio rel(150);
    ui::ScriptedInteraction script;
    auto *p = ui::TForm::Create<TF_Preview>(nullptr);
    QList<int> paginas;
    script.OnModal([&](ui::TForm &) {
        EXPECT_TRUE(p->Executed);
        EXPECT_EQ(p->Model.PageCount(), 3);
        EXPECT_EQ(p->AdrockComboBox1->Text(), "Largura da Página");
        EXPECT_EQ(p->L_Status->Caption(), "Página 1 de 3");
        p->B_Proxima->Click();
        paginas << int(p->NumEdit1->Value());
        p->B_Ultima->Click();
        paginas << int(p->NumEdit1->Value());
        p->B_Anterior->Click();
        p->B_Primeira->Click();
        paginas << p->Model.Page();
        EXPECT_EQ(p->L_Status->Caption(), "Página 1 de 3");
        // The page box: a typed page, Enter.
        p->NumEdit1->SetText("3");
        Tecla(p->NumEdit1, Qt::Key_Return);
        paginas << p->Model.Page();
        Tecla(p->NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        paginas << p->Model.Page();
        // Page Up at the top of the first page: its foot.
        Tecla(p->NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(p->Model.Page(), 1);
        EXPECT_EQ(p->Model.ScrollY(), p->Model.MaxScrollY());
        EXPECT_GT(p->Model.MaxScrollY(), 0);
        // Page Down at the foot of a page: the next one from its top.
        Tecla(p->NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(p->Model.Page(), 2);
        EXPECT_EQ(p->Model.ScrollY(), 0);
        Tecla(p->NumEdit1, Qt::Key_End, Qt::ControlModifier);
        Tecla(p->NumEdit1, Qt::Key_End);
        Tecla(p->NumEdit1, Qt::Key_PageDown);  // foot of the last page: back to its top
        EXPECT_EQ(p->Model.Page(), 3);
        EXPECT_EQ(p->Model.ScrollY(), 0);
        Tecla(p->NumEdit1, Qt::Key_Down);
        EXPECT_EQ(p->Model.ScrollY(), report::PreviewModel::kScrollStep);
        // Zoom: the list, then the focus back to the page box.
        p->AdrockComboBox1->SetItemIndex(5);
        p->AdrockComboBox1->OnChange(p->AdrockComboBox1);
        EXPECT_EQ(p->Model.ZoomPercent(), 50);
        EXPECT_EQ(p->ActiveControl(), p->NumEdit1);
        const QString dir = testsupport::TestDir();
        QDir().mkpath(dir);
        p->AdrockComboBox1->SetItemIndex(1);
        p->AdrockComboBox1->OnChange(p->AdrockComboBox1);
        EXPECT_TRUE(ui::RenderToPng(p, dir + "Preview.png", 900, 640));
        Tecla(p->NumEdit1, Qt::Key_Escape);
    });
    p->Execute(rel.r);
    EXPECT_EQ(paginas, (QList<int>{2, 3, 1, 3, 1}));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join("; ").toStdString();
    delete p;
}

TEST(Preview, OnePageStaysAndPrintGoesThroughThePrinter)
{
    Relatorio rel(3);
    Impressora impressora;
    report::PrinterSystem::SetCurrent(&impressora);
    ui::ScriptedInteraction script;
    auto *p = ui::TForm::Create<TF_Preview>(nullptr);
    script.OnModal([&](ui::TForm &) {
        for (ui::TButton *b : {p->B_Proxima, p->B_Ultima, p->B_Anterior}) {
            b->Click();
            EXPECT_EQ(p->Model.Page(), 1);
        }
        Tecla(p->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        p->B_Imprime->Click();
        p->B_Sair->Click();
    });
    p->Execute(rel.r);
    report::PrinterSystem::SetCurrent(nullptr);
    EXPECT_EQ(impressora.paginas, (QList<int>{1, 1}));
    // A new showing generates again.
    script.OnModal([&](ui::TForm &f) { EXPECT_TRUE(p->Executed); f.Close(); });
    p->Execute(rel.r);
    delete p;
}
