// What a clerk types into the title detail is kept exactly: dates that are
// no day of the calendar, amounts written as the screen shows them, long
// notes; each typed into the real controls, left with Tab, saved with the
// Save button and read back from the database.
#include "TitulosFixture.h"

#include "platform/rtl/Exceptions.h"
#include "support/Teclado.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

using namespace titulostest;
using testsupport::Digita;
using testsupport::Tecla;

namespace {

class DigitacaoTest : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
    }
    // Shows title 8 and runs `acao` on the shown detail; closes it afterwards,
    // dropping what was not saved.
    void NoTitulo(const std::function<void(TF_Titulo_Pagar_Detalhe &)> &acao)
    {
        Abre(8);
        Detalhe().AtivaOuDesativa = true;
        script->OnModal([this, acao](ui::TForm &) {
            TF_Titulo_Pagar_Detalhe &d = Detalhe();
            acao(d);
            // Not saved: dropped without the question.
            if (d.ModalResult() == ui::mrNone) {
                if (d.MainTable->State() != db::dsBrowse)
                    d.MainTable->Cancel();
                d.SetModalResult(ui::mrCancel);
            }
        });
        Detalhe().ShowModal();
    }
    // The clerk goes into the edit, replaces its text by typing and presses
    // Tab. True when the focus went on.
    static bool Digita(TF_Titulo_Pagar_Detalhe &d, QWidget *edit, const QString &texto)
    {
        d.PageControl1->SetActivePage(d.TabSheet1);
        d.SetActiveControl(edit);
        if (auto *e = qobject_cast<QLineEdit *>(edit))
            e->selectAll();
        Tecla(edit, Qt::Key_Backspace);
        testsupport::Digita(edit, texto);
        Tecla(edit, Qt::Key_Tab);
        return d.ActiveControl() != edit;
    }
    QVariant Coluna(const char *coluna)
    {
        return Valor(QStringLiteral("SELECT %1 FROM TOLVA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 8").arg(QLatin1String(coluna)));
    }
    // Texts shown from `desde` on, one a line.
    std::string Mostrados(qsizetype desde) const
    {
        QStringList r;
        for (qsizetype i = desde; i < script->Shown().size(); ++i)
            if (script->Shown()[i].kind != ui::DialogKind::ModalForm)
                r << script->Shown()[i].text;
        return r.join('\n').toStdString();
    }
};

// An impossible or incomplete date is refused as the edit is left: the
// message says what is wrong, the focus stays, and neither the field nor,
// after Save, the database lose the date they held.
TEST_F(DigitacaoTest, DataImpossivelOuIncompletaERecusadaAoSair)
{
    const double original = Coluna("DATA_VENCIMENTO_ORIGINAL").toDouble();
    ASSERT_GT(original, 0);
    const struct {
        const char *digitado, *mensagem;
    } casos[] = {
        {"31022026", "'31/02/2026' não é uma data válida: fevereiro de 2026 tem 28 dias."},
        {"29022027", "'29/02/2027' não é uma data válida: fevereiro de 2027 tem 28 dias."},
        {"15132026", "'15/13/2026' não é uma data válida: não existe o mês 13."},
        {"00052026", "'00/05/2026' não é uma data válida: não existe o dia 0."},
        {"01010000", "'01/01/0000' não é uma data válida: o ano deve estar entre 1 e 9999."},
        {"1205202", "'12/05/202 ' não é uma data completa: informe dia, mês e ano (DD/MM/AAAA)."},
        {"1205", "'12/05/    ' não é uma data completa: informe dia, mês e ano (DD/MM/AAAA)."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        NoTitulo([&](TF_Titulo_Pagar_Detalhe &d) {
            const qsizetype marca = script->Shown().size();
            EXPECT_FALSE(Digita(d, d.DBDateEdit2, QString::fromLatin1(c.digitado)));
            EXPECT_EQ(Mostrados(marca), std::string(c.mensagem));
            EXPECT_EQ(d.ActiveControl(), d.DBDateEdit2);
            EXPECT_DOUBLE_EQ(d.MainTable->FieldByName(QStringLiteral("DATA_VENCIMENTO_ORIGINAL")).AsFloat(), original);
            // Saving now is refused for the same reason; nothing is written.
            d.B_Grava->Click();
            EXPECT_EQ(d.ModalResult(), ui::mrNone);
        });
        EXPECT_DOUBLE_EQ(Coluna("DATA_VENCIMENTO_ORIGINAL").toDouble(), original);
    }
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

// A whole date is taken, and only emptying the edit on purpose empties the field.
TEST_F(DigitacaoTest, DataInteiraEGravadaEEdicaoEsvaziadaLimpaOCampo)
{
    NoTitulo([&](TF_Titulo_Pagar_Detalhe &d) {
        EXPECT_TRUE(Digita(d, d.DBDateEdit2, QStringLiteral("28022027")));
        EXPECT_EQ(d.DBDateEdit2->Text(), "28/02/2027");
        d.B_Grava->Click();
        EXPECT_NE(d.ModalResult(), ui::mrNone);
    });
    EXPECT_DOUBLE_EQ(Coluna("DATA_VENCIMENTO_ORIGINAL").toDouble(), rtl::EncodeDate(2027, 2, 28));
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET DATA_DESCONTO = DATA_VENCIMENTO WHERE SEQUENCIAL_TITULO_PAGAR = 8"));
    NoTitulo([&](TF_Titulo_Pagar_Detalhe &d) {
        ui::AsControl(d.DBDateEdit4)->SetEnabled(true);
        EXPECT_TRUE(Digita(d, d.DBDateEdit4, QString()));
        d.B_Grava->Click();
        EXPECT_NE(d.ModalResult(), ui::mrNone);
    });
    EXPECT_TRUE(Coluna("DATA_DESCONTO").isNull());
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

// An amount typed as the screen shows it is taken, rounded to the places
// the screen shows; a dot that groups no three digits, letters, a number
// the column cannot hold or an amount a double cannot hold to the cent are
// refused as the edit is left.
TEST_F(DigitacaoTest, ValorDigitadoComoATelaMostra)
{
    const struct {
        ui::TDBEdit *TF_Titulo_Pagar_Detalhe::*edit;
        const char *coluna, *digitado;
        const char *mensagem;  // empty: taken
        double gravado;
        const char *mostrado;
    } casos[] = {
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "1.234,56", "", 1234.56, "1.234,56"},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "7500,125", "", 7500.13, "7.500,13"},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "-0,005", "", -0.01, "-0,01"},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "1.5",
         "'1.5' não é um número válido: o ponto separa os milhares em grupos de três algarismos e a vírgula, os "
         "decimais (1.234,56).", 0, ""},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "12.34,5",
         "'12.34,5' não é um número válido: o ponto separa os milhares em grupos de três algarismos e a vírgula, os "
         "decimais (1.234,56).", 0, ""},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "1e308", "'1e308' é um número grande demais para o campo VALOR.", 0, ""},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "99999999999999999999999",
         "'99999999999999999999999' é um valor grande demais para o campo VALOR: um valor em dinheiro vai até "
         "9.999.999.999.999,99.", 0, ""},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "9.999.999.999.999,99", "", 9999999999999.99, "9.999.999.999.999,99"},
        {&TF_Titulo_Pagar_Detalhe::DBEdit7, "VALOR", "ABC", "'ABC' não é um número válido.", 0, ""},
        {&TF_Titulo_Pagar_Detalhe::DBEdit10, "CODIGO_BANCO", "ABC", "'ABC' não é um número válido.", 0, ""},
        {&TF_Titulo_Pagar_Detalhe::DBEdit10, "CODIGO_BANCO", "341", "", 341, "341"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        const QVariant antes = Coluna(c.coluna);
        // The allocation follows the value, so the close has nothing to refuse.
        if (!*c.mensagem && QLatin1String(c.coluna) == QLatin1String("VALOR"))
            Executa(QStringLiteral("UPDATE TOLVA_FIN.CUSTO_TITULO_PAGAR SET VALOR = :V WHERE SEQUENCIAL_TITULO_PAGAR = 8"),
                    {{QStringLiteral("V"), c.gravado}});
        NoTitulo([&](TF_Titulo_Pagar_Detalhe &d) {
            ui::TDBEdit *edit = d.*(c.edit);
            ui::AsControl(edit)->SetEnabled(true);
            const qsizetype marca = script->Shown().size();
            const bool saiu = Digita(d, edit, QString::fromLatin1(c.digitado));
            if (*c.mensagem) {
                EXPECT_FALSE(saiu);
                EXPECT_EQ(Mostrados(marca), std::string(c.mensagem));
                EXPECT_EQ(d.MainTable->FieldByName(QString::fromLatin1(c.coluna)).Value(), antes);
                return;
            }
            EXPECT_TRUE(saiu);
            EXPECT_EQ(edit->Text(), QString::fromLatin1(c.mostrado));
            d.B_Grava->Click();
            EXPECT_NE(d.ModalResult(), ui::mrNone) << Mostrados(marca);
        });
        if (*c.mensagem)
            EXPECT_EQ(Coluna(c.coluna), antes);
        else
            EXPECT_DOUBLE_EQ(Coluna(c.coluna).toDouble(), c.gravado);
    }
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

// Notes longer than their columns are taken only as far as the columns go,
// by the keys and by the menu, and saved as they are shown.
TEST_F(DigitacaoTest, ObservacaoLongaFicaNoTamanhoDaColuna)
{
    QString longo;
    for (int i = 0; longo.size() < 10000; ++i)
        longo += QStringLiteral("observação %1; ").arg(i);
    longo.truncate(10000);
    QString mostrado, mostradoPagFor;
    NoTitulo([&](TF_Titulo_Pagar_Detalhe &d) {
        d.PageControl1->SetActivePage(d.TabSheet1);
        QApplication::clipboard()->setText(longo);
        d.pgcObservacao->SetActivePage(d.pgcObservacao->Pages(0));
        d.SetActiveControl(d.edmObservacao);
        d.edmObservacao->selectAll();
        QTest::keyClick(d.edmObservacao, Qt::Key_V, Qt::ControlModifier);
        d.edmObservacao->moveCursor(QTextCursor::Start);
        d.edmObservacao->paste();
        mostrado = d.edmObservacao->Text();
        d.pgcObservacao->SetActivePage(d.pgcObservacao->Pages(1));
        d.SetActiveControl(d.edmObservacaoPagFor);
        d.edmObservacaoPagFor->selectAll();
        d.edmObservacaoPagFor->paste();
        mostradoPagFor = d.edmObservacaoPagFor->Text();
        d.B_Grava->Click();
        EXPECT_NE(d.ModalResult(), ui::mrNone);
    });
    EXPECT_EQ(mostrado.toStdString(), longo.left(1024).toStdString());
    EXPECT_EQ(Coluna("OBSERVACAO").toString().toStdString(), longo.left(1024).toStdString());
    EXPECT_EQ(mostradoPagFor.toStdString(), longo.left(40).toStdString());
    EXPECT_EQ(Coluna("OBSERVACAO_PAGFOR").toString().toStdString(), longo.left(40).toStdString());
    // A one-line edit takes as much of a paste as its column holds.
    NoTitulo([&](TF_Titulo_Pagar_Detalhe &d) {
        ui::AsControl(d.DBEdit1)->SetEnabled(true);
        d.PageControl1->SetActivePage(d.TabSheet1);
        d.SetActiveControl(d.DBEdit1);
        d.DBEdit1->selectAll();
        QTest::keyClick(d.DBEdit1, Qt::Key_V, Qt::ControlModifier);
        mostrado = d.DBEdit1->Text();
        Tecla(d.DBEdit1, Qt::Key_Tab);
        d.B_Grava->Click();
        EXPECT_NE(d.ModalResult(), ui::mrNone);
    });
    const int coluna = Detalhe().MainTable->FieldByName(QStringLiteral("NUMERO_TITULO")).Size();
    ASSERT_GT(coluna, 0);
    EXPECT_EQ(mostrado.size(), coluna);
    EXPECT_EQ(Coluna("NUMERO_TITULO").toString().toStdString(),
              TF_Titulo_Pagar_Detalhe::LimpaNumeroTitulo(longo.left(coluna)).toStdString());
    EXPECT_TRUE(script->Problems().isEmpty()) << script->Problems().join('|').toStdString();
}

// Letters in the browse's search of a number, or a date that is none, are
// refused with a message in Portuguese that says what is wrong.
TEST_F(DigitacaoTest, PesquisaDoBrowseRecusaEmPortugues)
{
    Abre(8);
    const struct {
        int campo;
        const char *texto, *mensagem;
    } casos[] = {
        {1, "ABC", "'ABC' não é um número válido."},
        {1, "1.5", "'1.5' não é um número válido: o ponto separa os milhares em grupos de três algarismos e a vírgula, "
                   "os decimais (1.234,56)."},
        {6, "31/02/2026", "'31/02/2026' não é uma data válida: fevereiro de 2026 tem 28 dias."},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // Picked as the clerk picks them: the field's choice brings its operators.
        browse->ComboBox1->setCurrentIndex(c.campo);
        emit browse->ComboBox1->activated(c.campo);
        ASSERT_EQ(browse->ComboBox2->Text(), "=");
        browse->Word_Search->SetText(QString::fromLatin1(c.texto));
        const qsizetype marca = script->Shown().size();
        browse->B_Pesquisa->Click();
        EXPECT_EQ(Mostrados(marca), std::string(c.mensagem));
    }
}

} // namespace
