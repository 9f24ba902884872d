// Payment receipts of the titles chosen in the browse: each layout printed
// to PDF and read back, the date dialog, and the refusals.
#include "TitulosFixture.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_Preview.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "platform/report/PreparedReport.h"
#include "platform/rtl/Exceptions.h"

#include <QProcess>
#include <QTemporaryDir>

using namespace titulostest;

namespace {

// Read at month() - 1, so the order must stay January to December. "MARÇO" holds a letter outside
// ASCII, which is why PorExtenso decodes the entry with fromUtf8.
const char *const kMeses[] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                              "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// Dates are day counts from 30 December 1899: 2 gives 1 January 1900. The cast drops the fraction,
// so a value that carries a time of day still yields its date.
QDate Data(double d) { return QDate(1899, 12, 30).addDays(qint64(d)); }
QString PorExtenso(double d)
{
    const QDate x = Data(d);
    // The day is padded to two digits, so a fifth of March starts "05 de MARÇO de". The receipts
    // are searched for this exact text, padding and capitals included.
    return QStringLiteral("%1 de %2 de %3").arg(x.day(), 2, 10, QLatin1Char('0')).arg(QString::fromUtf8(kMeses[x.month() - 1])).arg(x.year());
}
QString Dia(double d) { return Data(d).toString(QStringLiteral("dd/MM/yyyy")); }

// The final "-" sends the text to standard output, where it is read back, and -layout keeps texts
// that stand side by side on one line. Without the pdftotext program the result is an empty
// string, which shows up as failed checks for the expected texts.
QString Texto(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A test names the layout with Config, chooses titles with Escolhe and then calls Imprime, which
// answers the dialogs and returns the printed text. Escolhe has to come before Imprime because the
// click works on the browse's selection and current row. Rows added with Pagamento must be in the
// database before the print that should sum them.
class Recibos : public TitulosTest {
protected:
    void SetUp() override
    {
        TitulosTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // its PDFs without a directory.
        ASSERT_TRUE(dir.isValid());
        Config(QStringLiteral("RECIBO_TITULO_PAGAR"), 1);
    }
    // The browse on every title, with these titles selected and `atual` the current one.
    void Escolhe(std::initializer_list<double> chaves, double atual)
    {
        Abre(0);
        db::TQuery &t = browse->Q_TituloPagar;
        QList<int> linhas;
        int linhaAtual = -1;
        // r counts from 0 like the grid's rows while RecNo counts from 1, hence the + 1 here and
        // when the current row is set below.
        for (int r = 0; r < t.RecordCount(); ++r) {
            t.SetRecNo(r + 1);
            const double c = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).AsFloat();
            // Exact comparison of doubles works here because the keys are whole numbers.
            if (std::find(chaves.begin(), chaves.end(), c) != chaves.end())
                linhas << r;
            if (c == atual)
                linhaAtual = r;
        }
        // `atual` must be a key the browse shows: without a match linhaAtual stays -1 and SetRecNo
        // gets 0. The current row and the selection are set apart from each other, so a test can
        // select title 7 while standing on title 6.
        t.SetRecNo(linhaAtual + 1);
        auto *g = browse->DBGrid1;
        // The selection starts empty because the Select flag below only adds to it. ModelRow turns
        // the dataset row into the model's row, and the Rows flag widens the cell in column 0 to
        // the whole row.
        g->selectionModel()->clearSelection();
        for (int l : linhas)
            g->selectionModel()->select(g->Model()->index(g->Model()->ModelRow(l), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Prints the receipt on screen and writes what the preview shows to a PDF; the text read back.
    QString Imprime(const QString &nome, bool pedeData)
    {
        const QString pdf = dir.filePath(nome + QStringLiteral(".pdf"));
        // Handlers are queued in the order the dialogs open, the date dialog before the preview.
        // OK is pressed on the date the dialog itself offers, so the text checked afterwards also
        // depends on that offer.
        if (pedeData)
            script->OnModal([](ui::TForm &f) { F_Titulo_Pagar_DataPagamento->B_OKClick(&f); });
        script->OnModal([this, pdf, nome](ui::TForm &f) {
            // The report comes from the payment-date form and is prepared again here, while the
            // preview is still open.
            report::Report *r = F_Titulo_Pagar_DataPagamento->RelatorioAtual;
            // A null report is recorded as a failure and skipped without leaving the handler, so
            // Close below still runs and ends the modal preview.
            EXPECT_NE(r, nullptr);
            if (r) {
                const report::PreparedReport p = r->Prepare();
                p.ExportPdf(pdf);
                // The texts as the pages print them: the PDF's text layer
                // loses the blanks of a spaced heading.
                escritos.clear();
                for (const report::PreparedPage &pagina : p.Pages())
                    for (const report::PageOp &op : pagina.Ops())
                        if (op.kind == report::OpKind::Text)
                            escritos << op.text;
                p.PageImage(0).save(DirPng() + QStringLiteral("recibo_") + nome + QStringLiteral(".png"));
            }
            f.Close();
        });
        browse->B_ReciboClick(browse->B_Recibo);
        // The click has to leave the global preview pointer null again once the preview is closed.
        EXPECT_EQ(F_Preview, nullptr);
        return Texto(pdf);
    }
    QStringList escritos;   // every text of the last receipt's pages
    // Net and gross value are both :V. The creation time is the day plus id / 1000, so payments of
    // one day get distinct times in the order of their ids: id 10 falls 0.010 of a day, about 14
    // minutes, after midnight.
    void Pagamento(int id, int titulo, double dia, double valor, int tipo = 1, int movimento = 2)
    {
        Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_TITULO (ID_PAGAMENTO_TITULO, SEQUENCIAL_TITULO_PAGAR, "
                               "SEQUENCIAL_MOVIMENTO_BANCARIO, MOEDA_PAGAMENTO, CODIGO_TIPO_BAIXA, DATA, DATA_CRIACAO, USUARIO, "
                               "VALOR_LIQUIDO, VALOR_BRUTO, OBSERVACAO) VALUES (:I, :T, :M, 1, :K, :D, :C, 'TOLVA', :V, :V, :O)"),
                {{QStringLiteral("I"), id}, {QStringLiteral("T"), titulo}, {QStringLiteral("M"), movimento},
                 {QStringLiteral("K"), tipo}, {QStringLiteral("D"), dia}, {QStringLiteral("C"), dia + id / 1000.0},
                 {QStringLiteral("V"), valor}, {QStringLiteral("O"), QStringLiteral("OBS %1").arg(id)}});
    }
    // Deletes itself and the PDFs when the fixture ends; the page images go to DirPng() instead
    // and outlive the test.
    QTemporaryDir dir;
};

} // namespace

// Runs every layout over the same two titles with title 6 current, and compares the text read back
// with the phrases that must and must not appear. The absent phrases matter as much: they show
// which titles and which amounts a layout leaves out.
TEST_F(Recibos, CadaLayoutComSeusValoresNomesDatasEExtenso)
{
    // Title 6 (AGROPECUARIA BOA VISTA, value 15,000.00) paid 5,000.00 twenty
    // days ago; title 7 (JOAO CARLOS PEREIRA, 2,500.00) paid in full five days ago.
    struct Caso {
        const char *layout;
        bool pedeData;
        QStringList tem, naoTem;
        int vias;  // copies of "DECLARO"
    };
    const QString hojeTexto = PorExtenso(hoje), pagoTexto = PorExtenso(hoje - 20);
    const QString firma = QStringLiteral("TOLVA ALIMENTOS S.A.");
    // Has to come back on a single line of the extracted text, since contains does not match
    // across a line break.
    const QString quitacao = QStringLiteral("dando ampla, geral e irrevogável quitação, nada mais tendo a receber.");
    // LAYOUT_A differs from the rest: it spells title 6's own value, fifteen thousand, and is
    // dated hoje - 10, the title's due date. LAYOUT_C and LAYOUT_D ask for a date and print only
    // the current title, so JOAO CARLOS PEREIRA of title 7 must be missing there.
    const Caso casos[] = {
        // The words spell the amount paid, never the title's whole value.
        {"LAYOUT_B", false,
         {"5.000,00", "(cinco mil reais)", "2.500,00", "(dois mil e quinhentos reais)", "AGROPECUARIA BOA VISTA LTDA",
          "JOAO CARLOS PEREIRA", "123.456.789-09", "44.555.666/0001-81", "BV-2211-1", "NF-7781", Dia(hoje - 40), hojeTexto,
          "1ª Via", "2ª Via", quitacao, firma, "referente ao pagamento do(s):"},
         {"Vencimento(s):", "(quinze mil reais)"},
         4},
        {"LAYOUT_E", false,
         {"Vencimento(s):", Dia(hoje - 10), Dia(hoje - 5), "(cinco mil reais)", "(dois mil e quinhentos reais)"},
         {"(quinze mil reais)"}, 4},
        {"LAYOUT_F", false,
         {"DECLARO, para os devidos fins de direito, ter recebido da empresa", "Data de Emissão:", "Observação:",
          "PARCELA EM ATRASO", "Através das formas de Pagamento:", "Tipo: PAGAMENTO BANCARIO", "Valor : 5.000,00",
          "Data: " + Dia(hoje - 20), "(2) TED 000481", "Inscrição Estadual:", "11.222.333/0001-81", "CAMPO GRANDE - MS",
          "firmo o presente recibo.", quitacao},
         {}, 4},
        {"LAYOUT_C", true,
         {"5.000,00", "(cinco mil reais)", "referente ao pagamento parcial do(s):", "Através das formas de pagamento:",
          "PAGAMENTO BANCARIO Nº TED 000481 do Banco 1 - BANCO DO BRASIL", "Observações:", "Título No. BV-2211-1: PAGAMENTO PARCIAL",
          pagoTexto},
         {"JOAO CARLOS PEREIRA", "no valor de"}, 2},
        {"LAYOUT_D", true, {"5.000,00", "(cinco mil reais)", "1ª Via", pagoTexto}, {"2ª Via", "JOAO CARLOS PEREIRA"}, 1},
        {"LAYOUT_A", false,
         {"Recebemos de TOLVA ALIMENTOS S.A.", "(quinze mil reais)", "(dois mil e quinhentos reais)",
          "15.000,00", "BV-2211-1", "CAMPO GRANDE, " + PorExtenso(hoje - 10), "2916-3", "456789-1"},
         {"DECLARO"}, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.layout);
        Config(QStringLiteral("IMPRIME_RECIBO_PAGAR"), QString::fromLatin1(c.layout));
        Escolhe({6, 7}, 6);
        // Clears the date an earlier round may have left in the form. With 0 a receipt is dated
        // today, as LAYOUT_B expects in hojeTexto, while LAYOUT_C and LAYOUT_D take the date from
        // the dialog and show hoje - 20.
        F_Titulo_Pagar_DataPagamento->data_pagamento->SetDate(0);
        const QString texto = Imprime(QString::fromLatin1(c.layout), c.pedeData);
        for (const QString &s : c.tem)
            EXPECT_TRUE(texto.contains(s)) << s.toStdString() << "\n" << texto.toStdString();
        for (const QString &s : c.naoTem)
            EXPECT_FALSE(texto.contains(s)) << s.toStdString();
        // LAYOUT_B prints two titles in two copies each, which makes 4. LAYOUT_C prints one title
        // in two copies, LAYOUT_D one title once, and LAYOUT_A has no such sentence.
        EXPECT_EQ(texto.count(QStringLiteral("DECLARO, para os devidos fins")), c.vias);
        // The default receipt's heading, one per title, spaced as the layout has it.
        EXPECT_EQ(escritos.count(QStringLiteral("R E C I B O")), QByteArray(c.layout) == "LAYOUT_A" ? 2 : 0);
        // No handler may be left over: one still pending would mean that an expected dialog never
        // opened.
        EXPECT_EQ(script->Pending(), 0);
    }
}

TEST_F(Recibos, LayoutCListaQuatroFormasPorViaELayoutDTodas)
{
    // Six payments of title 6 on the same day: 5,000.00 and five of 100.00.
    for (int i = 0; i < 5; ++i)
        Pagamento(10 + i, 6, hoje - 20, 100);
    // 5,500.00 in all. Both layouts must show this sum, although LAYOUT_C lists only four of the
    // six payments in each copy.
    const double total = 5000 + 5 * 100;
    for (const char *layout : {"LAYOUT_C", "LAYOUT_D"}) {
        SCOPED_TRACE(layout);
        Config(QStringLiteral("IMPRIME_RECIBO_PAGAR"), QString::fromLatin1(layout));
        Escolhe({6}, 6);
        const QString texto = Imprime(QString::fromLatin1(layout), true);
        EXPECT_TRUE(texto.contains(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(total, 'f', 2)));
        EXPECT_TRUE(texto.contains(QStringLiteral("(cinco mil e quinhentos reais)")));
        // Counts the payment lines by the ending they share. The value belongs to it only when
        // there are several payments: with a single one, LAYOUT_C prints no "no valor de", as the
        // test above checks.
        const int linhas = int(texto.count(QStringLiteral(" do Banco 1 - BANCO DO BRASIL S.A. no valor de R$")));
        // Two copies of four lines make 8 for LAYOUT_C; the single copy of LAYOUT_D lists all 6.
        EXPECT_EQ(linhas, QLatin1String(layout) == QLatin1String("LAYOUT_C") ? 2 * 4 : 6);
        EXPECT_TRUE(texto.contains(QStringLiteral("no valor de R$5.000,00")));
    }
}

// The wording depends on the title's payments and its settlement date: "total" and "final" are
// checked here, "parcial" for an unsettled title in the layout test above.
TEST_F(Recibos, FrasesDeReferenciaPelosPagamentosDoDia)
{
    // Title 7 settled on the day of its single payment: total.
    Config(QStringLiteral("IMPRIME_RECIBO_PAGAR"), QStringLiteral("LAYOUT_D"));
    Escolhe({7}, 7);
    EXPECT_TRUE(Imprime(QStringLiteral("total"), true).contains(QStringLiteral("referente ao pagamento total do(s):")));
    // Title 6 settled on the day of its second payment: final.
    Pagamento(20, 6, hoje - 2, 10000);
    // Pagamento only inserts the payment row, so the settlement date is set by hand. 5,000.00 and
    // 10,000.00 together reach the title's 15,000.00.
    Executa(QStringLiteral("UPDATE TOLVA_FIN.TITULO_PAGAR SET DATA_BAIXA = :D WHERE SEQUENCIAL_TITULO_PAGAR = 6"),
            {{QStringLiteral("D"), hoje - 2}});
    Escolhe({6}, 6);
    const QString texto = Imprime(QStringLiteral("final"), true);
    EXPECT_TRUE(texto.contains(QStringLiteral("referente ao pagamento final do(s):")));
    // Only the payment of the chosen day is spelled out, ten thousand, not the fifteen thousand
    // paid over both days.
    EXPECT_TRUE(texto.contains(QStringLiteral("(dez mil reais)")));
}

// The steps build on each other: the LAYOUT_C refusal reuses the selection of title 5, and the
// dialog steps run on title 6, the only title here with a payment to date.
TEST_F(Recibos, RecusasEADataForaDoIntervalo)
{
    Config(QStringLiteral("IMPRIME_RECIBO_PAGAR"), QStringLiteral("LAYOUT_B"));
    // The current row must be among the selected ones.
    Escolhe({7}, 6);
    // A refusal shows its message and then raises EAbort, so both the exception and the last text
    // shown are checked.
    EXPECT_THROW(browse->B_ReciboClick(browse->B_Recibo), rtl::EAbort);
    EXPECT_EQ(script->Texts().last(), QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Título(s) !"));
    // An unpaid title has no receipt; the chosen keys stay under key 0.
    Escolhe({5}, 5);
    EXPECT_THROW(browse->B_ReciboClick(browse->B_Recibo), rtl::EAbort);
    EXPECT_EQ(script->Texts().last(), QStringLiteral("Não existe pagamento para o título FR-88120!"));
    // Shows that the key is stored before the payment check refuses the title, and that the
    // refusal does not clear it.
    EXPECT_EQ(Valor(QStringLiteral("SELECT NUMERO FROM TOLVA.CLAUSULA_IN WHERE CHAVE = 0")).toInt(), 5);
    // Date-based layout without any paying payment.
    Config(QStringLiteral("IMPRIME_RECIBO_PAGAR"), QStringLiteral("LAYOUT_C"));
    EXPECT_THROW(browse->B_ReciboClick(browse->B_Recibo), rtl::EAbort);
    EXPECT_EQ(script->Texts().last(), QStringLiteral("Não existe Pagamento nesta data!"));
    // The date dialog refuses an empty date and stays open; Cancel prints nothing.
    Escolhe({6}, 6);
    script->OnModal([this](ui::TForm &f) {
        auto &d = static_cast<TF_Titulo_Pagar_DataPagamento &>(f);
        EXPECT_EQ(d.data_pagamento->Date(), hoje - 20);
        EXPECT_EQ(f.Caption(), QStringLiteral("Informe a data"));
        d.data_pagamento->SetDate(0);
        // The exception is caught inside the handler, so the dialog is still open for the
        // visibility check and for Cancel.
        EXPECT_THROW(d.B_OKClick(nullptr), rtl::EAbort);
        EXPECT_EQ(script->Texts().last(), QStringLiteral("Informe uma data válida !"));
        EXPECT_TRUE(d.Visible());
        d.B_CancelaClick(nullptr);
    });
    // Cancel returns normally, unlike the refusals above, and no handler is queued for a preview.
    browse->B_ReciboClick(browse->B_Recibo);
    EXPECT_EQ(script->Pending(), 0);

    // A date outside 1970 to ten years ahead is no date: the receipt is dated today.
    TF_Titulo_Pagar_DataPagamento &d = *F_Titulo_Pagar_DataPagamento;
    d.data_pagamento->SetDate(rtl::EncodeDate(1960, 5, 1));
    Config(QStringLiteral("IMPRIME_RECIBO_PAGAR"), QStringLiteral("LAYOUT_B"));
    d.AbreRecibo();
    // Fatal because the field reads below need a current row.
    ASSERT_FALSE(d.Q_Recibo.IsEmpty());
    EXPECT_EQ(d.Q_Recibo.FieldValues(QStringLiteral("ATUAL_EMISSAO")).toString(), PorExtenso(hoje));
    d.data_pagamento->SetDate(hoje - 20);
    d.AbreRecibo();
    EXPECT_EQ(d.Q_Recibo.FieldValues(QStringLiteral("ATUAL_EMISSAO")).toString(), PorExtenso(hoje - 20));
}

// Calls the form's queries directly, without a click or a dialog, to check which rows count as
// paid and in what order they are listed.
TEST_F(Recibos, SomaPagaDasCincoFontes)
{
    Abre(-1);
    TF_Titulo_Pagar_DataPagamento &d = *F_Titulo_Pagar_DataPagamento;
    // Stored open with empty parameters: the empty sum.
    EXPECT_TRUE(d.Q_Pagamento.Active());
    EXPECT_EQ(d.v_lista_valor_liquidado, QStringLiteral("N"));
    // The queries take their titles from the list under key 0, so it is emptied first and then
    // holds title 6 alone.
    U_TOLVA::ApagaClausulaIn(0);
    U_TOLVA::GravaClausulaIn(0, 6);
    // An invoice payment, a reversal pair that nets to zero and a rebate occurrence.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, CODIGO_TIPO_BAIXA, "
                           "DATA, VALOR_LIQUIDO, VALOR_BRUTO) VALUES (1, 6, 2, :D, 300, 300)"),
            {{QStringLiteral("D"), hoje - 3}});
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ESTORNO_PAGAMENTO (ID_ESTORNO_PAGAMENTO, ID_MOVIMENTO_ESTORNADO, ID_MOVIMENTO_GERADO, "
                           "CODIGO_TIPO_BAIXA, DATA) VALUES (1, 2, 3, 1, :D)"),
            {{QStringLiteral("D"), hoje - 2}});
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO (ID_ESTORNO_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, VALOR_LIQUIDO, "
                           "VALOR_BRUTO) VALUES (1, 6, 700, 700)"));
    // The rebate's amount is held as text in COMPLEMENTO: '150' has to be counted as 150.00.
    Executa(QStringLiteral("INSERT INTO TOLVA_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, "
                           "SEQUENCIAL_TITULO_PAGAR, DATA, COMPLEMENTO) VALUES (50, 2, 6, :D, '150')"),
            {{QStringLiteral("D"), hoje - 1}});
    d.AbrePagamento(1);
    // 5,000 + 300 + 700 - 700 + 150 = 5,450; the reversal pair cancels out of the sum but still
    // gives two lines in the list below.
    EXPECT_DOUBLE_EQ(d.Q_Pagamento.FieldValues(QStringLiteral("VALOR_PAGO")).toDouble(), 5000 + 300 + 150);
    d.AbreFormaPagamento(1);
    QStringList linhas;
    for (d.Q_FormaPagamento.First(); !d.Q_FormaPagamento.Eof(); d.Q_FormaPagamento.Next())
        linhas << d.Q_FormaPagamento.FieldValues(QStringLiteral("VALOR")).toString();
    // The order is part of the check. The payments' dates also rise in this sequence, from hoje -
    // 20 to hoje - 1.
    EXPECT_EQ(linhas, (QStringList{"Valor : 5.000,00", "Valor : 300,00", "Valor : 700,00", "Valor : -700,00", "Valor : 150,00"}));
    // The rebate does not count when a settled-values list is given.
    d.v_lista_valor_liquidado = QStringLiteral("S");
    // With "S" the whole sum is 0, not 5,300: the payment and the invoice payment drop out along
    // with the rebate.
    d.AbrePagamento(1);
    EXPECT_DOUBLE_EQ(d.Q_Pagamento.FieldValues(QStringLiteral("VALOR_PAGO")).toDouble(), 0);
}
