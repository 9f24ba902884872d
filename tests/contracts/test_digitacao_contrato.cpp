// What a clerk does in the contract detail reaches the contract exactly:
// tabbing through an amount changes nothing, a long observation is taken
// only as far as its column goes.
#include "ContratosFixture.h"

#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"
#include "support/Teclado.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

using namespace contratostest;
using testsupport::Tecla;

namespace {

void Cola(QWidget *w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QCoreApplication::sendEvent(w, &release);
}

class Digitacao : public ContratosTest {
protected:
    db::TQuery &C() { return *browse->MainTable; }
    QStringList Alterados()
    {
        QStringList r;
        for (int i = 0; i < C().FieldCount(); ++i)
            if (rtl::VarToStr(C().Fields(i).Value()) != rtl::VarToStr(C().Fields(i).OldValue()))
                r << C().Fields(i).FieldName();
        return r;
    }
};

// Tab in, Tab out, a few times, without typing: the amount keeps its
// display, the record stays as it was read, the close asks nothing.
TEST_F(Digitacao, TabbingThroughTheAmountChangesNothing)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(5);
    QStringList mostrados, alterados;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        d.PageControl1->SetActivePage(d.TabGeral);
        QWidget *anterior = d.FindNextControl(d.DBEditVALOR_TOTAL, false);
        ASSERT_NE(anterior, nullptr);
        for (int volta = 0; volta < 3; ++volta) {
            d.SetActiveControl(anterior);
            Tecla(anterior, Qt::Key_Tab);
            ASSERT_EQ(d.ActiveControl(), d.DBEditVALOR_TOTAL);
            Tecla(d.DBEditVALOR_TOTAL, Qt::Key_Tab);
            EXPECT_NE(d.ActiveControl(), d.DBEditVALOR_TOTAL);
            mostrados << d.DBEditVALOR_TOTAL->Text();
        }
        alterados = Alterados();
        f.Close();
    });
    browse->B_Altera->Click();
    EXPECT_EQ(mostrados, QStringList({"120.000,00", "120.000,00", "120.000,00"}));
    EXPECT_EQ(alterados, QStringList());
    EXPECT_FALSE(script->Texts().contains(QStringLiteral("Dados alterados. Deseja gravar o registro?")))
        << script->Texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Valor("SELECT VALOR_TOTAL FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 5").toDouble(), 120000);
}

// Every demo contract of every company, opened from the browse and closed
// without a key pressed: the record is as it was read and the close asks nothing.
TEST_F(Digitacao, EveryDemoContractOpenedAndClosedUntouchedAsksNothing)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    int vistos = 0;
    for (int empresa : {1, 2}) {
        browse->DBLookupComboBox1->SetKeyValue(empresa);
        browse->B_Localiza->Click();
        const QStringList ids = Coluna(QStringLiteral("ID_CONTRATO_CAMBIO"));
        ASSERT_FALSE(ids.isEmpty()) << empresa;
        for (const QString &id : ids) {
            SCOPED_TRACE(id.toStdString());
            VaiPara(id.toDouble());
            QStringList alterados;
            const qsizetype desde = script->Shown().size();
            script->OnModal([&](ui::TForm &f) {
                alterados = Alterados();
                f.Close();
            });
            browse->B_Altera->Click();
            EXPECT_EQ(alterados, QStringList());
            EXPECT_EQ(TextosDesde(desde), QStringList());
            ++vistos;
        }
    }
    EXPECT_EQ(vistos, Valor("SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\"").toInt());
}

// Typing an amount as it is shown, and typing and taking it back.
TEST_F(Digitacao, AnAmountTypedAsShownIsSavedAndATypedBackOneIsNoChange)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(5);
    QStringList alterados;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        d.PageControl1->SetActivePage(d.TabGeral);
        d.SetActiveControl(d.DBEditVALOR_TOTAL);
        Tecla(d.DBEditVALOR_TOTAL, Qt::Key_End);
        testsupport::Digita(d.DBEditVALOR_TOTAL, QStringLiteral("9"));
        Tecla(d.DBEditVALOR_TOTAL, Qt::Key_Backspace);
        Tecla(d.DBEditVALOR_TOTAL, Qt::Key_Tab);
        alterados = Alterados();
        d.SetActiveControl(d.DBEditVALOR_TOTAL);
        d.DBEditVALOR_TOTAL->selectAll();
        testsupport::Digita(d.DBEditVALOR_TOTAL, QStringLiteral("130.500,25"));
        Tecla(d.DBEditVALOR_TOTAL, Qt::Key_Tab);
        EXPECT_EQ(d.DBEditVALOR_TOTAL->Text(), "130.500,25");
        EXPECT_TRUE(Executa([&] { d.B_GravaClick(nullptr); }));
        if (f.Visible())
            f.SetModalResult(ui::mrOk);
    });
    browse->B_Altera->Click();
    EXPECT_EQ(alterados, QStringList());
    EXPECT_DOUBLE_EQ(Valor("SELECT VALOR_TOTAL FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 5").toDouble(),
                     130500.25);
}

// A pasted observation longer than its column is taken as far as the
// column goes, by the keys and by the menu; the saved text is what was shown.
TEST_F(Digitacao, AnObservationTakesAtMostItsColumn)
{
    ASSERT_NE(AbreBrowse(), nullptr);
    VaiPara(5);
    QString longo;
    for (int i = 0; longo.size() < 10000; ++i)
        longo += QStringLiteral("linha %1 da observação; ").arg(i);
    longo.truncate(10000);
    QString mostrado;
    script->OnModal([&](ui::TForm &f) {
        auto &d = dynamic_cast<TF_ContratoCambioDetalhe &>(f);
        d.PageControl1->SetActivePage(d.TabGeral);
        d.SetActiveControl(d.DBMemoOBSERVACAO);
        QApplication::clipboard()->setText(longo);
        d.DBMemoOBSERVACAO->selectAll();
        Cola(d.DBMemoOBSERVACAO);
        EXPECT_EQ(d.DBMemoOBSERVACAO->Text().size(), 4000);
        // The menu's paste at the end finds no room left.
        d.DBMemoOBSERVACAO->moveCursor(QTextCursor::End);
        d.DBMemoOBSERVACAO->paste();
        mostrado = d.DBMemoOBSERVACAO->Text();
        EXPECT_TRUE(Executa([&] { d.B_GravaClick(nullptr); }));
        if (f.Visible())
            f.SetModalResult(ui::mrOk);
    });
    browse->B_Altera->Click();
    EXPECT_EQ(mostrado, longo.left(4000));
    EXPECT_EQ(Valor("SELECT OBSERVACAO FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = 5").toString(),
              longo.left(4000));
}

} // namespace
