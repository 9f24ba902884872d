// The amount of an instruction as a clerk sees and types it: shown on every
// page that pays one, typed to pay a title through two instructions, and
// corrected after the save refuses more than the title's value.
#include "CodigosTeste.h"
#include "TelaTeste.h"

#include "platform/rtl/NumberFormat.h"

using namespace modalidadetest;
using namespace telateste;

namespace {

// Always two decimals, and at least one digit before them. With the separators the screen uses,
// 1234.56 becomes 1.234,56.
const QString Mascara = QStringLiteral("##,###,##0.00");

QString Dinheiro(double v) { return rtl::FormatFloat(Mascara, v); }
// The amount as a clerk types it, without thousands separators: 1234.56 gives 1234,56.
// QString::number always writes a point whatever the locale, so replacing it is enough.
QString Digitado(double v) { return QString::number(v, 'f', 2).replace(u'.', u','); }

// The amount edit of the page in front: the one VALOR edit the clerk sees.
ui::TCustomEdit *ValorNaTela(TF_Titulo_Pagar_Detalhe_Modalidade *form, QString &onde)
{
    // Collects every match instead of stopping at the first, so that two amounts on screen at once
    // are noticed.
    QList<ui::TCustomEdit *> vistos;
    // The form holds the pages of all banks, each with its own VALOR edit. isVisibleTo leaves out
    // those on hidden pages without asking whether the form itself is shown. The dynamic_cast is
    // needed because being an edit doesn't make a widget data-aware.
    for (auto *e : form->findChildren<ui::TCustomEdit *>())
        if (auto *d = dynamic_cast<ui::TDataAware *>(e); d && d->DataField() == QLatin1String("VALOR") && e->isVisibleTo(form))
            vistos << e;
    QStringList nomes;
    for (auto *e : vistos)
        nomes << e->objectName();
    // The names are handed back even when the search fails, so the caller's message can tell no
    // amount from several.
    onde = nomes.join(u',');
    // Null unless exactly one edit matches; callers must assert on it before use.
    return vistos.size() == 1 ? vistos[0] : nullptr;
}

// A payment type of a bank's tab and the page it must bring up. editavel is false where the amount
// is shown but can't be typed, as on the barcode pages, where it follows from the code.
struct Pagina {
    double banco;
    const char *leiaute;
    const char *legenda;  // the payment type that brings the page to the front
    const char *pagina;
    bool editavel;
};

// Credit, boleto, PIX and tax pages of every tab.
const QList<Pagina> &Paginas()
{
    // The payment type, not the page, tells the rows apart: two types of bank 41 lead to
    // tabBanrisulContaCorrente, and bank 237 appears under two layouts with different pages. The
    // legends have accents and are read as UTF-8.
    static const QList<Pagina> p{
        {1, "CNAB 240", "Crédito em Conta Corrente", "TabCreditoCCBB", true},
        {1, "CNAB 240", "Pagamento de Títulos de outros Bancos", "TabDupBancariaBB", true},
        {1, "CNAB 240", "Tributo - DARF Normal", "TabTributoBB", true},
        {33, "CNAB 240", "Transferências para outros bancos (DOC, TED CIP e TED STR)", "TabCreditoCCSantander", true},
        {33, "CNAB 240", "Liquidação de Títulos outros Bancos", "TabDupBancariaSantander", true},
        {33, "CNAB 240", "Tributo - DARF Normal", "TabTributoSantander", true},
        {33, "CNAB 240", "Tributo - IPVA SP, RS e MG", "TabIpvaSantander", true},
        {33, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", "TabContasTributosComCodigoBarrasSantander", false},
        {41, "CNAB 240", "Crédito em Conta Corrente", "tabBanrisulContaCorrente", true},
        {41, "CNAB 240", "Transferências via PIX", "tabBanrisulContaCorrente", true},
        {41, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "tabBanrisulTT", true},
        {41, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", "tabBanrisulContasTributosComCodigoBarras", false},
        {41, "CNAB 240", "Tributo - DARF Normal", "tabBanrisulTributo", true},
        {237, "CNAB 500", "Crédito Conta Corrente", "TabBradesco", true},
        {237, "CNAB 500", "Título de Terceiro (Boleto Bancário)", "TabBradesco", false},
        {237, "CNAB 240", "Crédito em Conta Corrente", "TabCreditoCCBradesco", true},
        {237, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "TabDupBancariaBradesco", true},
        {237, "CNAB 240", "Tributo - DARF Normal", "TabTributoBradesco", true},
        {237, "CNAB 240", "Tributo - IPVA", "TabIpvaBradeco", true},
        {237, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", "TabContasTributosComCodigoBarras", false},
        {237, "CNAB 240", "Pix Transferência", "TabPix", true},
        {341, "CNAB 240", "CRÉDITO EM CONTA CORRENTE NO ITAÚ", "TabCreditoCCItau", true},
        {341, "CNAB 240", "PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "TabDupBancariaItau", true},
        {341, "CNAB 240", "DARF NORMAL", "TabTributoItau", true},
        {341, "CNAB 240", "IPVA", "TabIpvaItau", true},
        {341, "CNAB 240", "PIX TRANSFERÊNCIA", "tbPIX", true},
        {356, "CNAB 240", "DOC / TED", "TabCreditoCCReal", true},
        {356, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "TabDupBancariaReal", true},
        {356, "CNAB 240", "Tributo - DARF Normal", "TabTributoReal", true},
        {356, "CNAB 240", "Tributo - IPVA SP", "TabIpvaReal", true},
        {399, "CNAB 240", "DOC - Documento de Crédito", "TabSheet1", true},
        {399, "CNAB 240", "Liquidação de Títulos em Carteira em outros Bancos", "TabSheet2", true},
        {409, "CNAB 240", "Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "TabCreditoCCUnb", true},
        {409, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "TabDupBancariaUnb", true},
        {409, "CNAB 240", "Tributo - DARF Normal", "TabTributoUnb", true},
        {745, "CNAB 240", "DOC COMPE", "TabCreditoCCCtb", true},
        {745, "CNAB 240", "Pagamento de título bancário (Ficha de Compensação)", "TabDupBancariaCtb", true},
        {637, "CNAB 240", "TED Outra Titularidade", "tabSofisaContaCorrente", true},
        {637, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "tabSofisaTT", true},
        {637, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", "tabSofisaContasTributosComCodigoBarras", false},
        {637, "CNAB 240", "Tributo - DARF Normal", "tabSofisaTributo", true},
        {637, "CNAB 240", "PIX Transferência", "tabSofisaPIX", true},
        {756, "CNAB 240", "DOC/TED", "TbSCreditoCCSicoob", true},
        {756, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "TbSDupBancariaSicoob", true},
        {756, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", "TbSContasTributosComCodigoBarrasSicoob", false},
        {756, "CNAB 240", "Tributo - DARF Normal", "TbSTributoSicoob", true},
        {422, "CNAB 240", "TED", "tabSafraContaCorrente", true},
        {422, "CNAB 240", "Liquidação de Cobrança Safra", "tabSafraTitulo", true},
        {748, "CNAB 240", "Crédito em Conta Corrente", "TbSCreditoCCSicredi", true},
        {748, "CNAB 240", "Pagamento de Títulos de Outros Bancos", "TbSDupBancariaSicredi", true},
        {748, "CNAB 240", "Pagamento de Contas e Tributos com Código de Barras", "TbSContasTributosComCodigoBarrasSicredi", false},
        {748, "CNAB 240", "Tributo - DARF Normal", "TbSTributoSicredi", true},
    };
    return p;
}

// A credit of each of the fourteen tabs.
struct Credito {
    double banco;
    const char *leiaute;
    const char *legenda;
};
// One type per tab that takes a typed amount, for the test that splits a title in two. Bank 237 is
// listed twice because each of its layouts has a tab of its own.
const Credito Creditos[] = {
    {1, "CNAB 240", "Crédito em Conta Corrente"},
    {33, "CNAB 240", "Transferências para outros bancos (DOC, TED CIP e TED STR)"},
    {41, "CNAB 240", "Crédito em Conta Corrente"},
    {237, "CNAB 500", "Crédito Conta Corrente"},
    {237, "CNAB 240", "Crédito em Conta Corrente"},
    {341, "CNAB 240", "CRÉDITO EM CONTA CORRENTE NO ITAÚ"},
    {356, "CNAB 240", "DOC / TED"},
    {399, "CNAB 240", "DOC - Documento de Crédito"},
    {409, "CNAB 240", "Crédito em Conta Corrente de Outros Bancos (DOC / TED)"},
    {745, "CNAB 240", "DOC COMPE"},
    {637, "CNAB 240", "TED Outra Titularidade"},
    {756, "CNAB 240", "DOC/TED"},
    {422, "CNAB 240", "TED"},
    {748, "CNAB 240", "Crédito em Conta Corrente"},
};

} // namespace

TEST_F(TelaTest, CadaPaginaMostraOValorDaInstrucaoEOClerkODigita)
{
    // The same-bank-only types pair with no supplier account.
    Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET CODIGO_BANCO = NULL, CONTA_CORRENTE_FORNECEDOR = NULL"
                           " WHERE CODIGO_FORNECEDOR = 4"));
    // Gives the supplier a PIX key for the PIX rows of the table. Both updates come before Reabre,
    // so the screen is reopened with the supplier already changed.
    Executa(QStringLiteral("UPDATE TOLVA_MAT.FORNECEDOR SET TIPO_CHAVE = '02', CHAVE_PIX = 'FINANCEIRO@EMBALAGENS.COM.BR'"
                           " WHERE CODIGO_FORNECEDOR = 4"));
    const QString pagamento = rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), hoje + 1);
    Reabre();
    for (const Pagina &p : Paginas()) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(p.banco).arg(QString::fromUtf8(p.legenda), QString::fromLatin1(p.pagina))
                         .toStdString());
        // Set inside the lambda by whichever branch applies, and compared with the saved amount
        // after Adiciona returns.
        double esperado = 0;
        Adiciona(p.banco, p.leiaute, p.legenda, [&] {
            QWidget *pagina = form->C(QString::fromLatin1(p.pagina));
            // Inside the lambda an ASSERT leaves only the lambda, so the loop still goes on with
            // the checks after Adiciona and with the next page.
            ASSERT_NE(pagina, nullptr);
            ASSERT_TRUE(pagina->isVisibleTo(form));
            QString onde;
            ui::TCustomEdit *valor = ValorNaTela(form, onde);
            ASSERT_NE(valor, nullptr) << "VALOR edits on screen: " << onde.toStdString();
            // The one visible amount must also belong to the expected page, not to another part of
            // the form.
            EXPECT_TRUE(pagina->isAncestorOf(valor)) << onde.toStdString();
            // Both sides go through the same mask, so this checks the instruction's own value and
            // its display format together.
            EXPECT_EQ(valor->Text().toStdString(), Dinheiro(form->Valor(QStringLiteral("VALOR")).toDouble()).toStdString());
            EXPECT_EQ(valor->ReadOnly(), !p.editavel);
            if (p.editavel) {
                esperado = 1234.56;
                // The amount differs from the 7500 the title owes, so a save that ignored the
                // typing would show up in Gravados.
                Preenche(valor, Digitado(esperado));
            } else if (QWidget *codigo = CampoDaPagina(pagina, "CODIGO_BARRA_BOLETO")) {
                // The bill's amount comes from its barcode: the title's own amount.
                esperado = 7500;
                // 750000 cents in the code must show as 7.500,00 in the read-only amount as soon
                // as the barcode is accepted.
                Preenche(codigo, codigosteste::Arrecadacao(u'5', u'6', 750000, QStringLiteral("20991231")));
                EXPECT_EQ(valor->Text().toStdString(), Dinheiro(esperado).toStdString());
                // Not every page with a barcode need have a payment date, so it is filled only
                // where the field is found.
                if (QWidget *data = CampoDaPagina(pagina, "DATA_PAGAMENTO_BOLETO"))
                    Preenche(data, pagamento);
            } else {
                // Neither an editable amount nor a barcode: the instruction is saved with the
                // value it was offered.
                esperado = form->Valor(QStringLiteral("VALOR")).toDouble();
            }
            Grava();
        });
        // Exactly one instruction, with the expected amount. The messages are printed on failure
        // because a refused save explains itself there.
        EXPECT_EQ(Gravados(), QList<double>{esperado}) << script->Texts().join(" | ").toStdString();
        // The title has to be free again, or the next page would be offered only what is left of
        // it.
        Limpa();
    }
}

// Every amount the clerk types on a page, the instruction's value and the
// tax amounts alike, is shown in its display format once the focus leaves it.
TEST_F(TelaTest, CadaValorDigitadoMantemSeuFormatoAoSair)
{
    // A copy, because the shared list is constant and the extra tax types below matter only to
    // this test.
    QList<Pagina> paginas = Paginas();
    for (const char *tributo : {"Tributo - DARF Simples", "Tributo - GPS (Guia da Previdência Social)", "Tributo - DARJ",
                                "Tributo - GARE-SP ICMS"})
        paginas << Pagina{1, "CNAB 240", tributo, "TabTributoBB", true};
    // Remembers which columns were really typed into, so the test can't pass by skipping every
    // edit.
    QSet<QString> colunas;
    Reabre();
    for (const Pagina &p : paginas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(p.banco).arg(QString::fromUtf8(p.legenda)).toStdString());
        Adiciona(p.banco, p.leiaute, p.legenda, [&] {
            for (auto *e : form->findChildren<ui::TDBNumEdit *>()) {
                // Leaves out what a clerk couldn't type into: edits on other pages, those that
                // can't take the focus, and read-only ones.
                if (!e->isVisibleTo(form) || !e->CanFocus() || e->ReadOnly())
                    continue;
                SCOPED_TRACE(e->objectName().toStdString());
                Preenche(e, QStringLiteral("1234,56"));
                // Typed without the thousands separator and shown with it, so the text must have
                // been formatted again on the way out.
                EXPECT_EQ(e->Text().toStdString(), "1.234,56");
                colunas << e->DataField();
            }
        });
        Limpa();
    }
    // One column that every kind of page has and two that belong to particular taxes. If any of
    // them was never reached, the loop above proved less than it seems to.
    for (const char *c : {"VALOR", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_OUTRAS_ENTIDADES"})
        EXPECT_TRUE(colunas.contains(QLatin1String(c))) << c;
}

// The title paid through two instructions on every tab: part of its value
// typed in the first, the rest in the second after the save refused the whole
// value, which the clerk then corrects on the same screen.
TEST_F(TelaTest, UmTituloPagoEmDuasInstrucoesEmCadaAba)
{
    Reabre();
    for (const Credito &c : Creditos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.banco).arg(QString::fromLatin1(c.leiaute)).toStdString());
        // Declared outside the lambdas because the second instruction is worked out from the
        // figures of the first.
        double total = 0, parte = 0;
        Adiciona(c.banco, c.leiaute, c.legenda, [&] {
            QString onde;
            ui::TCustomEdit *valor = ValorNaTela(form, onde);
            ASSERT_NE(valor, nullptr) << onde.toStdString();
            total = form->Valor(QStringLiteral("VALOR")).toDouble();
            // The split needs an amount large enough to leave something for both instructions.
            ASSERT_GT(total, 1);
            // Forty per cent, rounded to whole cents so that what is typed is exactly what is
            // compared: 7500 gives 300000 / 100 = 3000, and 1234.56 gives 49382 / 100 = 493.82.
            parte = std::round(total * 40) / 100;
            Preenche(valor, Digitado(parte));
            Grava();
        });
        // Outside the lambda this ASSERT ends the test: without the first part saved, the second
        // instruction would have nothing to complete.
        ASSERT_EQ(Gravados(), QList<double>{parte}) << script->Texts().join(" | ").toStdString();
        EXPECT_TRUE(Detalhe().SpeedButton1->Enabled()) << "part of the value is still uncovered";
        // Drops the messages of the first instruction, so that recusa below holds only those of
        // the second.
        script->Take();

        QString mostrado, focado, recusa;
        Adiciona(c.banco, c.leiaute, c.legenda, [&] {
            QString onde;
            ui::TCustomEdit *valor = ValorNaTela(form, onde);
            ASSERT_NE(valor, nullptr) << onde.toStdString();
            // Read before anything is typed, to see what the screen itself offers: of 7500 with
            // 3000 paid, 4.500,00.
            mostrado = valor->Text();
            // The whole value on top of the part already paid is too much, so the save that
            // follows must refuse it and leave the screen open for the correction.
            Preenche(valor, Digitado(total));
            Grava();
            recusa = script->Texts().join(" | ");
            // Nothing may have the focus, so the pointer is tested first; an empty name then fails
            // the comparison without a crash.
            focado = form->ActiveControl() ? form->ActiveControl()->objectName() : QString();
            EXPECT_EQ(focado, valor->objectName()) << "the refused value takes the focus";
            // The correction goes into the same edit without reopening the screen, and the second
            // Grava has to accept it.
            Preenche(valor, Digitado(total - parte));
            Grava();
        });
        EXPECT_EQ(mostrado.toStdString(), Dinheiro(total - parte).toStdString()) << "the second instruction offers the rest";
        EXPECT_TRUE(recusa.contains(QStringLiteral("O valor a pagar não pode ser maior que o valor do título!"))) << recusa.toStdString();
        const QList<double> gravados = Gravados();
        // Must hold before the two elements are read by index. It also shows that the refused
        // attempt stored no row of its own.
        ASSERT_EQ(gravados.size(), 2) << script->Texts().join(" | ").toStdString();
        EXPECT_DOUBLE_EQ(gravados[0], parte);
        // A tolerance is used because total - parte is a floating-point difference, while the
        // stored amount comes from text typed with two decimals.
        EXPECT_NEAR(gravados[1], total - parte, 0.001);
        EXPECT_FALSE(Detalhe().SpeedButton1->Enabled()) << "the whole value is covered";
        Limpa();
    }
}
