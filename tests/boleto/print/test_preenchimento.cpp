// The fill-in of the printed boletos, read back from the prepared pages:
// field texts, the bank header of each section, the instruction list, what
// each variant form shows, and the refusals.
#include "BoletoTeste.h"

#include "boleto/boBancoRegra.h"
#include "platform/rtl/Exceptions.h"

#include <QStringList>

using namespace bo;
using teste::Impresso;
using teste::Titulo;

namespace {

// A bank of our own whose rules leave the printed texts alone, so the
// fill-in's own values can be asserted exactly.
class BancoDeTeste : public ::testing::Test {
protected:
    // The rules are registered under TboBanco plus the bank code, ahead of the title made with
    // code 999. The three functions return constants, so expected texts follow from them: digit 5
    // prints as 12345678-5, and the 25 digits become the free field of the barcode.
    void SetUp() override
    {
        RegistrarClasseBanco(
            {"TboBanco999",
             {{"GetNomeBanco", TGetNomeBanco([] { return QStringLiteral("Banco de Teste"); })},
              {"CalcularDigitoNossoNumero", TCalcularDigitoNossoNumero([](const TboTitulo &) { return QStringLiteral("5"); })},
              {"GetCampoLivreCodigoBarra",
               TGetCampoLivreCodigoBarra([](const TboTitulo &) { return QStringLiteral("1234567890123456789012345"); })}}});
        t = Titulo(QStringLiteral("999"));
    }
    // googletest calls this even after a failed ASSERT in the test body, so bank 999 does not stay
    // registered for later tests.
    void TearDown() override { RemoverClasseBanco(QStringLiteral("TboBanco999")); }

    // Freezes the clock for the life of the fixture, which gives txtDataProcessamento a fixed
    // date. Day 14 cannot pass for a month, so a swap would show.
    rtl::ClockOverride relogio{rtl::EncodeDateTime(2026, 12, 14, 14, 5, 9)};
    // Made anew for each test, so tests may change it freely. It is destroyed after TearDown, when
    // its bank is no longer registered.
    std::unique_ptr<TboTitulo> t;
};

// Takes the expected line from the title's own barcode instead of a literal, so these checks prove
// that the form prints what the title computes, not that the computation is right.
QString Linha(TboTitulo &t) { return t.CodigoBarra()->LinhaDigitavel(); }

// Reads the lines held by the form's control, not the text on the page. Find's result is used
// unchecked, so the name must be that of a memo on the form.
QStringList LinhasDoMemo(const Impresso &imp, const QString &nome)
{
    return imp.form->Find<report::Memo>(nome)->Lines();
}

} // namespace

// Turns on both optional sections and fills the optional amounts, so one title exercises the same
// cells in four places. A few controls outside that pattern are then read singly.
TEST_F(BancoDeTeste, FieldsOfTheThreeBoletoSectionsAndTheDeliveryReceipt)
{
    t->Cedente->ContaBancaria.ImprimirDigitoBoleto = 1;
    t->Cedente->ContaBancaria.CIP = QStringLiteral("865");
    t->AceiteDocumento = adSim;
    t->DescontoAbatimento = rtl::Currency::FromCents(1000);
    t->ValorOutrosCreditos = rtl::Currency::FromCents(250);
    // Set apart from the other amounts: 1.234,56 - 10,00 + 2,50 would give 1.227,06, so the
    // expected 1.247,06 shows that this field is printed and no sum is made.
    t->ValorCobrado = rtl::Currency::FromCents(124706);
    t->SacadoAvalista->Nome = QStringLiteral("Garantia Ávila S.A.");
    t->SacadoAvalista->NumeroCPFCGC = QStringLiteral("11222333000181");
    t->ImprimeComprovanteEntrega = aSim;
    t->ImprimeFichaRegistro = tSim;
    t->Sacado->Endereco.CEP = QStringLiteral("01310100");
    Impresso imp(*t);
    ASSERT_EQ(imp.paginas.PageCount(), 2);
    // The leading space and the two spaces after NF10 are part of the expected title. The payer's
    // name keeps its case here but prints in capitals in the cells.
    EXPECT_EQ(imp.paginas.Title(), " Cobrança - NF10  Banco de Teste - Sacado: João da Silva Importações");

    struct Campo {
        const char *raiz, *texto;
    };
    // Names come without the section suffix, and a row with an empty text expects a blank cell.
    // The 250 cents of ValorOutrosCreditos land in txtValorMoraMultaB as 2,50, while
    // txtValorMoraMulta, without the B, stays blank.
    const Campo campos[] = {
        {"txtDataVencimento", "05/03/2025"},
        {"txtNomeCedente", "CÂMBIO EXPORTADORA LTDA"},
        {"txtAgenciaCodigoCedente", "1234/1234567"},
        {"txtNumeroDocumento", "NF10"},
        {"txtDataProcessamento", "14/12/2026"},
        {"txtNossoNumero", "12345678-5"},
        {"txtEspecieMoeda", "R$"},
        {"txtValorDocumento", "1.234,56"},
        {"txtSacadoNome", "JOÃO DA SILVA IMPORTAÇÕES"},
        {"txtDataDocumento", "20/02/2025"},
        {"txtCIP", "865"},
        {"txtEspecieDocumento", ""},
        {"txtAceite", "S"},
        {"txtCarteira", "109"},
        {"txtQuantidadeMoeda", ""},
        {"txtValorDescontoAbatimento", "10,00"},
        {"txtValorDescontoAbatimentoB", ""},
        {"txtValorMoraMulta", ""},
        {"txtValorMoraMultaB", "2,50"},
        {"txtValorCobrado", "1.247,06"},
        {"txtSacadoCPFCGC", "CPF: 123.456.789-09"},
        {"txtSacadoRuaNumeroComplemento", "AVENIDA PAULISTA, 1000   SALA 12"},
        {"txtSacadoCEPBairroCidadeEstado", "01310-100    BELA VISTA    SÃO PAULO    SP"},
        {"txtCodigoBaixa", "12345678-5"},
        {"txtEnderecoCedente", "Rua das Flores, 100 - Centro - Curitiba/PR"},
        {"lblInstrucoes", "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                          "beneficiário.)"},
    };
    // Pairs each section with its zero-based page. With both optional sections printed, the
    // compensation form moves to the second page.
    const std::pair<TSecaoBoleto, int> secoes[] = {{TSecaoBoleto::Entrega, 0}, {TSecaoBoleto::Recibo, 0},
                                                   {TSecaoBoleto::Registro, 0}, {TSecaoBoleto::Compensacao, 1}};
    for (const auto &[s, pagina] : secoes) {
        for (const Campo &c : campos) {
            // The payer's receipt uses the bare root, the registration form adds 2, the
            // compensation form 3 and the delivery receipt Entrega: txtNomeCedente,
            // txtNomeCedente2, txtNomeCedente3, txtNomeCedenteEntrega.
            const QString nome = TFormBoleto::NomeControle(QLatin1String(c.raiz), s);
            if (s == TSecaoBoleto::Entrega && !imp.form->Find(nome)) continue;  // the receipt's smaller set
            SCOPED_TRACE(nome.toStdString());
            EXPECT_EQ(imp.Texto(nome, pagina), QString::fromUtf8(c.texto));
        }
    }
    // Spelled unlike the root in the table, which yields txtCIP2, so it needs a check of its own.
    EXPECT_EQ(imp.Texto("txtCip2"), "865");
    EXPECT_EQ(imp.Texto("txtSacadoAvalistaNome"), "GARANTIA ÁVILA S.A.");
    EXPECT_EQ(imp.Texto("txtSacadoAvalistaCPFCGC3", 1), "CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(imp.Texto("txtLinhaDigitavel3", 1), Linha(*t));
    EXPECT_FALSE(imp.form->Find("txtSacadoAvalistaNome2")) << "the registration form has no guarantor";
}

// Zero is treated in two ways: the document date and value still print, while the other amounts
// and the guarantor's cells and labels go blank. With no optional section the compensation form
// shares page 0, so names ending in 3 are read without a page argument.
TEST_F(BancoDeTeste, ZeroValuesAndDatesAndAnEmptyGuarantor)
{
    // Day zero of the Delphi-style date is 30/12/1899, and it prints as such instead of leaving
    // the cell empty.
    t->DataDocumento = 0;
    t->ValorDocumento = rtl::Currency();
    Impresso imp(*t);
    EXPECT_EQ(imp.Texto("txtDataDocumento"), "30/12/1899");
    EXPECT_EQ(imp.Texto("txtValorDocumento3"), "0,00");
    for (const char *vazio : {"txtValorDescontoAbatimento", "txtValorCobrado3", "txtValorMoraMultaB",
                              "txtSacadoAvalistaNome", "lblSacadoAvalista", "lblSacadoAvalista3"})
        EXPECT_EQ(imp.Texto(vazio), "") << vazio;
    EXPECT_EQ(imp.Texto("txtNossoNumero"), "12345678") << "without ImprimirDigitoBoleto no digit";
    EXPECT_FALSE(imp.Tem("QRBandComprovanteEntrega") || imp.Tem("txtNomeCedenteEntrega"));
    EXPECT_FALSE(imp.Tem("txtNomeCedente2")) << "a new title prints no registration form";
    EXPECT_EQ(imp.paginas.PageCount(), 1);
}

// The mask follows the count of digits, not of characters: 123.456.789-09 is 14 characters long
// but has 11 digits, so it gets the CPF mask even under tiPessoaJuridica. EX-998877 has 6 digits,
// fits neither mask and prints as given. The payer's and guarantor's cells must agree.
TEST_F(BancoDeTeste, DocumentsPrintThroughTheMaskTheirLengthCallsFor)
{
    struct Caso {
        TTipoInscricao tipo;
        const char *numero, *impresso;
    };
    const Caso casos[] = {
        {tiPessoaFisica, "12345678909", "CPF: 123.456.789-09"},
        {tiPessoaJuridica, "11222333000181", "CNPJ: 11.222.333/0001-81"},
        // The kind of person is often left at its default: the digits decide.
        {tiPessoaFisica, "11222333000181", "CNPJ: 11.222.333/0001-81"},
        {tiPessoaJuridica, "123.456.789-09", "CPF: 123.456.789-09"},
        {tiOutro, "EX-998877", "EX-998877"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.numero);
        t->Sacado->TipoInscricao = c.tipo;
        t->Sacado->NumeroCPFCGC = QLatin1String(c.numero);
        t->SacadoAvalista->Nome = QStringLiteral("Avalista");
        t->SacadoAvalista->TipoInscricao = c.tipo;
        t->SacadoAvalista->NumeroCPFCGC = QLatin1String(c.numero);
        Impresso imp(*t);
        EXPECT_EQ(imp.Texto("txtSacadoCPFCGC"), QString::fromUtf8(c.impresso));
        EXPECT_EQ(imp.Texto("txtSacadoAvalistaCPFCGC3"), QString::fromUtf8(c.impresso));
    }
}

// Fixes the order of the whole list: generated lines for protest, abatement, discount and
// interest, then the title's own text, then the three lines that correspondent 320 brings in,
// eight in all. The bank 329 part leaves the amounts unset and gets no lines for them.
TEST_F(BancoDeTeste, InstructionListGeneratedLinesAndFiduciaryAssignment)
{
    t->GeraObsevacaoPadraoVariaveis = 1;
    t->DataProtesto = teste::Data(2025, 4, 1);
    t->ValorAbatimento = rtl::Currency::FromCents(1250);
    // The date adds the ending "para pagamento até 10/01/2025". The discount has no date set here,
    // so its line stops after the amount.
    t->DataAbatimento = teste::Data(2025, 1, 10);
    t->ValorDesconto = rtl::Currency::FromCents(-500);  // not zero includes negative
    t->ValorMoraJuros = rtl::Currency::FromCents(41);
    t->Cedente->ContaBancaria.BancoCorrespondente = QStringLiteral("320");
    // The last line of the list is built from these separate fields, not from the EnderecoCedente
    // text. The CEP and CNPJ stay plain digits there, unlike the payer's cells, which are masked.
    t->Cedente->Endereco.Rua = QStringLiteral("Rua A");
    t->Cedente->Endereco.Numero = QStringLiteral("10");
    t->Cedente->Endereco.CEP = QStringLiteral("80000000");
    t->Cedente->Endereco.Bairro = QStringLiteral("Centro");
    t->Cedente->Endereco.Cidade = QStringLiteral("Curitiba");
    t->Cedente->Endereco.Estado = QStringLiteral("PR");
    Impresso imp(*t);
    const QStringList esperado = {
        "Protestar em 01/04/2025",
        "Conceder abatimento de R$ 12,50 para pagamento até 10/01/2025",
        "Conceder desconto de -R$ 5,00",
        "Cobrar juros de R$ 0,41 por dia de atraso",
        "Não receber após 30 dias do vencimento.",
        "Titulo cedido fiduciariamente, não pagar diretamente a Câmbio Exportadora Ltda",
        "Câmbio Exportadora Ltda CNPJ: 12345678000195",
        "Rua A, 10 - 80000000 Centro Curitiba PR",
    };
    EXPECT_EQ(LinhasDoMemo(imp, "txtInstrucoes"), esperado);
    EXPECT_EQ(LinhasDoMemo(imp, "txtInstrucoes3"), esperado);
    // A name in the beneficiary's field of a fiduciary assignment stays bare.
    EXPECT_EQ(imp.Texto("txtNomeCedente"), "CÂMBIO EXPORTADORA LTDA");

    // Bank 329 puts the title's own lines first.
    auto qi = Titulo(QStringLiteral("329"));
    qi->GeraObsevacaoPadraoVariaveis = 1;
    qi->DataProtesto = teste::Data(2025, 4, 1);
    Impresso imp329(*qi);
    EXPECT_EQ(LinhasDoMemo(imp329, "txtInstrucoes"),
              QStringList({"Não receber após 30 dias do vencimento.", "Protestar em 01/04/2025"}));
}

// Steps one title through four states: address present, address removed with correspondent 637,
// document number removed, correspondent 707. The order matters, since a cleared field stays
// cleared for the steps after it.
TEST_F(BancoDeTeste, BeneficiaryLayoutFollowsItsAddressAndCorrespondent)
{
    {
        Impresso imp(*t);
        const auto *nome = imp.form->Find("txtNomeCedente");
        EXPECT_EQ(QPointF(nome->Left(), nome->Top()), QPointF(48, 61));
        EXPECT_TRUE(imp.Tem("txtEnderecoCedente3"));
    }
    t->Cedente->EnderecoCedente.clear();
    t->Cedente->ContaBancaria.BancoCorrespondente = QStringLiteral("637");
    {
        Impresso imp(*t);
        const auto *nome = imp.form->Find("txtNomeCedente3");
        // Without an address the name sits 11 units below its label, 72 against 61, and starts at
        // 8. With one, the receipt's name stood at 48, 61.
        EXPECT_EQ(QPointF(nome->Left(), nome->Top()), QPointF(8, 72));
        EXPECT_EQ(imp.form->Find("lblNomeCedente3")->Top(), 61);
        EXPECT_FALSE(imp.Tem("txtEnderecoCedente3"));
        EXPECT_EQ(imp.Texto("txtNomeCedente3"), "CÂMBIO EXPORTADORA LTDA      CNPJ: 12345678000195");
    }
    t->Cedente->NumeroCPFCGC.clear();
    EXPECT_EQ(Impresso(*t).Texto("txtNomeCedente"), "CÂMBIO EXPORTADORA LTDA");
    t->Cedente->ContaBancaria.BancoCorrespondente = QStringLiteral("707");
    // Brings txtNomeCedenteEntrega onto the page. One optional section leaves the compensation
    // form on page 0, so both names are read there.
    t->ImprimeComprovanteEntrega = aSim;
    Impresso daycoval(*t);
    EXPECT_EQ(daycoval.Texto("txtNomeCedenteEntrega"), "CÂMBIO EXPORTADORA LTDA / BANCO DAYCOVAL S.A");
    EXPECT_EQ(daycoval.Texto("txtNomeCedente3"), "CÂMBIO EXPORTADORA LTDA / BANCO DAYCOVAL S.A");
}

// The option is text, and of the values tried "1" alone turns the line on; "S" does not. The two
// headings take turns: lblReciboSacado without the line, lblReciboPagador with it.
TEST_F(BancoDeTeste, TypeableLineOfThePayersReceiptOnlyWhenAskedFor)
{
    for (const char *valor : {"", "0", "S"}) {
        t->Cedente->LinhaDigitavelRecibPagador = QLatin1String(valor);
        Impresso imp(*t);
        EXPECT_FALSE(imp.Tem("txtLinhaDigitavel")) << valor;
        EXPECT_FALSE(imp.Tem("lblReciboPagador")) << valor;
        EXPECT_EQ(imp.Texto("lblReciboSacado"), "Recibo do Pagador") << valor;
    }
    t->Cedente->LinhaDigitavelRecibPagador = QStringLiteral("1");
    Impresso imp(*t);
    EXPECT_EQ(imp.Texto("txtLinhaDigitavel"), Linha(*t));
    EXPECT_EQ(imp.Texto("lblReciboPagador"), "Recibo Pagador");
    EXPECT_FALSE(imp.Tem("lblReciboSacado"));
}

// Tries a charge without a BR code, then with one, then Gerar set to 2. The picture appears in the
// second case alone, so both conditions are needed and a non-zero Gerar is not enough.
TEST_F(BancoDeTeste, PixQrCodeOnlyWithAChargeAndItsBrCode)
{
    t->EmissaoQrCode->Gerar = 1;
    // Puts the registration form on the page, so that ImgQRCode2 can print; the three pictures
    // then share page 0.
    t->ImprimeFichaRegistro = tSim;
    {
        Impresso imp(*t);
        EXPECT_FALSE(imp.Tem("ImgQRCode") || imp.Tem("ImgQRCode2") || imp.Tem("ImgQRCode3"));
        EXPECT_EQ(imp.form->Find("txtInstrucoes")->Width(), 502);
    }
    t->QRCodePix->QrCode = QStringLiteral("00020101021226800014br.gov.bcb.pix2558pix.example.com/qr/v2/cobv/abc5204000053039865802BR6304ABCD");
    Impresso imp(*t);
    for (const char *qr : {"ImgQRCode", "ImgQRCode2", "ImgQRCode3"}) {
        ASSERT_TRUE(imp.Tem(qr)) << qr;
        EXPECT_EQ(imp.Pagina().RectOf(qr).size(), QSizeF(123, 97)) << qr;
    }
    // The instructions make room for the picture: this memo is 368 wide in 6-point type, where the
    // receipt's had 502 without one.
    auto *memo = imp.form->Find<report::Memo>("txtInstrucoes3");
    EXPECT_EQ(memo->Width(), 368);
    EXPECT_EQ(memo->FontSize(), 6);
    t->EmissaoQrCode->Gerar = 2;
    EXPECT_FALSE(Impresso(*t).Tem("ImgQRCode3"));
}

// Each row gives the header expected for a bank, a correspondent and one section. Some choices
// depend on more than the bank: 237 prints 237-2 with correspondent 229 or none but 237-4 with
// 707, and 094 prints 094-9 on the delivery receipt but 094-1 on the payer's receipt.
TEST(BoletoPreenchimento, BankHeaderOfEachSection)
{
    struct Caso {
        const char *banco, *corresp;
        TSecaoBoleto secao;
        const char *nome;      // name label as printed
        double pt;             // its size, 0 where it does not matter
        const char *logotipo;  // the mark drawn, or ""
        const char *titulo;    // payment-place heading
        const char *codigo;
    };
    using S = TSecaoBoleto;
    const char *agencia = "Local de Pagamento (Pagável preferencialmente em qualquer Agência ";
    // Builds the heading for rows where titulo is null: Banco Safra gives "Local de Pagamento
    // (Pagável preferencialmente em qualquer Agência Banco Safra)". An empty name leaves the space
    // before the bracket, and the rows without a name expect that.
    auto comNome = [&](const char *n) { return QString::fromUtf8(agencia) + QString::fromUtf8(n) + ")"; };
    const Caso casos[] = {
        {"341", "", S::Recibo, "", 0, "imgNomeBancoItau", "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)", "341-7"},
        {"341", "", S::Entrega, "", 0, "imgNomeBancoEntregaItau", "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)", "341-7"},
        {"237", "229", S::Compensacao, "BRADESCO S.A.", 10, "", "Local de Pagamento", "237-2"},
        {"237", "707", S::Recibo, "BRADESCO S.A.", 10, "", "Local de Pagamento", "237-4"},
        {"237", "", S::Registro, "BRADESCO S.A.", 10, "", nullptr, "237-2"},
        {"707", "", S::Entrega, "", 0, "", nullptr, "707-2"},
        {"707", "", S::Recibo, "", 0, "imgNomeBancoDaycoval1", nullptr, "707-2"},
        {"594", "", S::Compensacao, "ASA", 19, "", nullptr, nullptr},
        {"004", "", S::Recibo, "BANCO DO NORDESTE", 8, "", nullptr, "004-3"},
        {"422", "", S::Compensacao, "Banco Safra", 10, "", nullptr, "422-7"},
        {"399", "", S::Compensacao, "HSBC", 10, "imgNomeBanco03", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)", "399-9"},
        {"094", "", S::Entrega, "", 0, "imgNomeBancoEntregaFinaxis", nullptr, "094-9"},
        {"094", "", S::Recibo, "", 0, "imgNomeBancoFinaxis", nullptr, "094-1"},
        {"748", "", S::Registro, "", 0, "imgNomeBancoSicredi2", nullptr, "748-X"},
        {"208", "", S::Compensacao, "", 0, "imgNomeBancoBTG3", nullptr, "208-1"},
        {"329", "", S::Recibo, "", 0, "imgNomeBancoQI", "Local de Pagamento", "329-8"},
        {"001", "", S::Recibo, "Banco do Brasil SA", 10, "", "Local de Pagamento", "001-9"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.banco) + " " + c.corresp + " " + TFormBoleto::Sufixo(c.secao).toStdString());
        auto t = Titulo(QLatin1String(c.banco));
        t->Cedente->ContaBancaria.BancoCorrespondente = QLatin1String(c.corresp);
        // Both optional sections are on for each row, so whichever section the row names is
        // printed, and the compensation form is at page index 1.
        t->ImprimeComprovanteEntrega = aSim;
        t->ImprimeFichaRegistro = tSim;
        Impresso imp(*t);
        const int pagina = c.secao == S::Compensacao ? 1 : 0;
        const QString nome = TFormBoleto::NomeControle("txtNomeBanco", c.secao);
        EXPECT_EQ(imp.Texto(nome, pagina), QString::fromUtf8(c.nome));
        if (c.pt) {
            EXPECT_EQ(imp.form->Find<report::Label>(nome)->FontSize(), c.pt);
        }
        // Exactly the bank's own mark, or none.
        int marcas = 0;
        // Page 0 holds three sections, so a picture counts when its name starts with imgNomeBanco
        // and it also belongs to the band under test. The name check runs per picture found; the
        // count after the loop catches a missing or a second mark.
        for (const auto &op : imp.Pagina(pagina).Ops())
            if (op.kind == report::OpKind::Image && op.item.startsWith("imgNomeBanco")
                && imp.form->Banda(c.secao)->Find(op.item)) {
                ++marcas;
                EXPECT_EQ(op.item, QLatin1String(c.logotipo));
            }
        EXPECT_EQ(marcas, *c.logotipo ? 1 : 0);
        const QString titulo = c.titulo ? QString::fromUtf8(c.titulo) : comNome(c.nome);
        EXPECT_EQ(imp.Texto(TFormBoleto::NomeControle("lblLocalPagamento", c.secao), pagina), titulo);
        if (c.codigo) {
            EXPECT_EQ(imp.Texto(TFormBoleto::NomeControle("txtCodigoBanco", c.secao), pagina), QLatin1String(c.codigo));
        }
    }
}

// Bank 001 prints the text in capitals at 7 points, accented letters included. Bank 409 keeps its
// case at 8 points and has a heading of its own.
TEST(BoletoPreenchimento, PaymentPlaceInCapitalsExceptBank409)
{
    auto bb = Titulo(QStringLiteral("001"));
    bb->LocalPagamento = QStringLiteral("pagável em qualquer banco até o vencimento");
    bb->ImprimeComprovanteEntrega = aSim;
    Impresso imp(*bb);
    EXPECT_EQ(imp.Texto("txtLocalPagamento"), "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(imp.form->Find<report::Label>("txtLocalPagamento")->FontSize(), 7);
    EXPECT_EQ(imp.form->Find<report::Label>("txtLocalPagamentoEntrega")->FontSize(), 7);

    auto unibanco = Titulo(QStringLiteral("409"));
    unibanco->LocalPagamento = QStringLiteral("Pagável em qualquer banco");
    Impresso u(*unibanco);
    EXPECT_EQ(u.Texto("txtLocalPagamento3"), "Pagável em qualquer banco");
    EXPECT_EQ(u.Texto("lblLocalPagamento3"), "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
    EXPECT_EQ(u.form->Find<report::Label>("txtLocalPagamento3")->FontSize(), 8);
}

// The amounts are non-zero because zero prints blank anyway and would prove nothing. The first
// expectation gets 2,00 before CobrancaRegistrada is cleared, so the blanks afterwards come from
// that flag.
TEST(BoletoPreenchimento, UnregisteredItauLeavesPortfolioAndAmountsBlank)
{
    auto t = Titulo(QStringLiteral("341"));
    t->DescontoAbatimento = rtl::Currency::FromCents(100);
    t->ValorCobrado = rtl::Currency::FromCents(200);
    t->ValorOutrosCreditos = rtl::Currency::FromCents(300);
    EXPECT_EQ(Impresso(*t).Texto("txtValorCobrado"), "2,00");
    t->CobrancaRegistrada = 0;
    Impresso imp(*t);
    for (const char *raiz : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                             "lblOutrasDeducoes", "lblOutrosAcrescimos"})
        for (TSecaoBoleto s : {TSecaoBoleto::Recibo, TSecaoBoleto::Compensacao})
            EXPECT_EQ(imp.Texto(TFormBoleto::NomeControle(raiz, s)), "") << raiz;
}

// Calls PrepararBoleto on a form the test owns, so the form can be inspected after the exception.
// The empty and all-zero numbers are quoted in the message as given, for example (0000000), while
// ABC raises a conversion error instead.
TEST(BoletoPreenchimento, AnEmptyZeroOrNonNumericNossoNumeroIsRefused)
{
    for (const char *nn : {"", "0000000"}) {
        auto t = Titulo();
        t->NossoNumero = QLatin1String(nn);
        TBoleto form;
        try {
            PrepararBoleto(*t, form);
            ADD_FAILURE() << "no refusal for " << nn;
        } catch (const rtl::Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Nosso Número em branco ou Inválido (") + nn + ")!");
        }
        EXPECT_EQ(form.Find<report::Label>("txtNomeCedente")->Caption(), "") << "nothing written before";
    }
    auto t = Titulo();
    t->NossoNumero = QStringLiteral("ABC");
    TBoleto form;
    EXPECT_THROW(PrepararBoleto(*t, form), rtl::EConvertError);
    // A bank without rules cannot print.
    auto sem = Titulo(QStringLiteral("998"));
    EXPECT_THROW(CriarBoleto(*sem), rtl::Exception);
    // A refusal must leave no rule object behind. The titles t and sem are still in scope here, so
    // zero also means that they keep none alive.
    EXPECT_EQ(TboRegraBanco::InstanciasVivas(), 0);
}

// ------------------------------------------------------------------ variants

TEST(BoletoVariantes, EachTitleGetsItsForm)
{
    struct Caso {
        const char *banco;
        int registrada;
        TModeloBoleto modelo;
    };
    // CobrancaRegistrada changes the form for 399 but not for 104, and 0 does not take 341 off the
    // standard form.
    const Caso casos[] = {{"399", 0, TModeloBoleto::SemRegistro}, {"399", 1, TModeloBoleto::Padrao},
                          {"104", 1, TModeloBoleto::Caixa},       {"104", 0, TModeloBoleto::Caixa},
                          {"021", 1, TModeloBoleto::Banestes},    {"341", 0, TModeloBoleto::Padrao}};
    for (const Caso &c : casos) {
        auto t = Titulo(QLatin1String(c.banco));
        t->CobrancaRegistrada = c.registrada;
        EXPECT_EQ(CriarBoleto(*t)->Modelo(), c.modelo) << c.banco << " " << c.registrada;
    }
}

// The controls of this form differ from the standard ones: some do not exist, the typeable line
// has a fourth copy, and the headings are worded differently.
TEST(BoletoVariantes, CaixaShowsItsMarkMemoAndLineInEverySection)
{
    auto t = Titulo(QStringLiteral("104"));
    t->NossoNumero = QStringLiteral("14000000000000001");
    t->Cedente->CodigoCedente = QStringLiteral("123456");
    t->Cedente->DigitoCodigoCedente = QStringLiteral("7");
    t->ImprimeFichaRegistro = tSim;
    t->Cedente->ContaBancaria.BoletoResponsabilidade = QStringLiteral("S");
    t->Cedente->ContaBancaria.BancoCorrespondente = QStringLiteral("320");
    Impresso imp(*t);
    // The registration form alone is enough for a second page here, unlike the standard form,
    // where one optional section leaves the compensation form on page 0.
    ASSERT_EQ(imp.paginas.PageCount(), 2);
    EXPECT_EQ(imp.form->QRSubDetail1->Height(), 390);
    EXPECT_EQ(imp.form->bandDetalhe->Height(), 380);
    for (const char *logo : {"imgNomeBanco", "imgNomeBanco2"}) EXPECT_TRUE(imp.Tem(logo)) << logo;
    EXPECT_TRUE(imp.Tem("imgNomeBanco3", 1));
    EXPECT_FALSE(imp.Tem("imgNomeBancox3"));
    EXPECT_EQ(imp.Texto("txtNomeBanco"), "");
    EXPECT_EQ(imp.Texto("lblLocalPagamento2"), "Local de Pagamento");
    EXPECT_EQ(imp.Texto("txtLinhaDigitavel4"), imp.Texto("txtLinhaDigitavel3", 1));
    EXPECT_EQ(imp.Texto("txtLinhaDigitavel4"), Linha(*t));
    EXPECT_EQ(imp.Texto("lblInstrucoes"), "Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    // Differs from the receipt's heading by the full stop before the bracket.
    EXPECT_EQ(imp.Texto("lblInstrucoes2"), "Instruções (Texto de Responsabilidade do Sacador/Avalista.)");
    EXPECT_TRUE(imp.Texto("QRMemo1").startsWith("SAC CAIXA: 0800 726 0101"));
    EXPECT_FALSE(imp.form->Find("txtCIP") || imp.form->Find("ImgQRCode3") || imp.form->Find("lblReciboPagador"));
    EXPECT_EQ(LinhasDoMemo(imp, "txtInstrucoes").size(), 4) << "own line and the three of the assignment";
    QStringList textos;
    for (const auto &op : imp.Pagina().Ops()) textos << op.text;
    for (const char *h : {"(-) Desconto", "(-) Outras Deduções/Abatimentos", "(+) Mora/Multa/Juros", "Espécie Moeda",
                          "Quantidade Moeda ", "xValor"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(h))) << h;
}

// Printing itself must compute the barcode and derive the key from it, replacing whatever key the
// title held.
TEST(BoletoVariantes, BanestesPrintsTheKeyOfTheBarcodeItPrints)
{
    auto t = Titulo(QStringLiteral("021"));
    t->Cedente->ContaBancaria.CodigoAgencia.clear();
    t->Cedente->ContaBancaria.NumeroConta = QStringLiteral("123456");
    t->Cedente->ContaBancaria.DigitoConta = QStringLiteral("7");
    t->ImprimeFichaRegistro = tSim;
    // The correspondent that adds three assignment lines on the standard and Caixa forms adds none
    // here: the memo holds the title's own line.
    t->Cedente->ContaBancaria.BancoCorrespondente = QStringLiteral("320");
    t->ChaveASBACE = QStringLiteral("velha");
    // The caller never read the barcode and asks for no line in the receipt:
    // the key still prints, the one the bars carry.
    Impresso imp(*t);
    // Must stay after the printing: a read before it could do the computing that the form has to
    // trigger itself.
    const QString codigo = t->CodigoBarra()->Codigo;
    // Skips 19 digits of the 44-digit barcode (bank 3, currency 1, check digit 1, due factor 4,
    // amount 10) and takes the 25 of the free field.
    const QString chave = QStringLiteral("CHAVE ASBACE: ") + codigo.mid(19, 25);
    EXPECT_EQ(imp.Texto("txtChaveASBACE1"), chave);
    EXPECT_EQ(imp.Texto("txtChaveASBACE2"), chave);
    EXPECT_EQ(imp.Texto("txtChaveASBACE3"), chave);
    for (const char *logo : {"imgNomeBancoBanestes1", "imgNomeBancoBanestes2"}) EXPECT_TRUE(imp.Tem(logo)) << logo;
    EXPECT_TRUE(imp.Tem("imgNomeBancoBanestes3"));
    EXPECT_FALSE(imp.form->Find("txtNomeBanco3") || imp.form->Find("ImgQRCode"));
    EXPECT_EQ(imp.Texto("lblLocalPagamento"),
              "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)");
    EXPECT_FALSE(imp.Tem("txtEnderecoCedente3")) << "the compensation form takes the layout without address";
    EXPECT_TRUE(imp.Tem("txtEnderecoCedente"));
    EXPECT_EQ(LinhasDoMemo(imp, "txtInstrucoes"), QStringList({"Não receber após 30 dias do vencimento."}));
}

// An unregistered HSBC title goes to a form that leaves several cells blank and prints no digit
// after the nosso número, although ImprimirDigitoBoleto is set. Registered at the end, the same
// title gets the standard form.
TEST(BoletoVariantes, UnregisteredHsbcPrintsTheOlderWording)
{
    auto t = Titulo(QStringLiteral("399"));
    t->CobrancaRegistrada = 0;
    // Agrees with the due date 05/03/2025: 31 + 28 + 5 makes day 064, followed by 5, the last
    // digit of the year.
    t->DataJuliana = QStringLiteral("0645");
    t->NossoNumero = QStringLiteral("1234");
    t->Parcela = QStringLiteral("02");
    t->Cedente->ContaBancaria.ImprimirDigitoBoleto = 1;
    t->Cedente->Endereco.Rua = QStringLiteral("Rua XV");
    // This form feeds its postcode and state cell from Complemento, so the text appears whole in
    // txtCedenteCEPEstado.
    t->Cedente->Endereco.Complemento = QStringLiteral("80020-000 PR");
    Impresso imp(*t);
    EXPECT_EQ(imp.paginas.Title(), "Cobrança - NF10 - HSBC - Sacado: João da Silva Importações");
    EXPECT_EQ(imp.form->QRSubDetail1->Height(), 388);
    for (const char *raiz : {"txtEspecieDocumento", "txtAceite", "txtDataProcessamento", "txtCodigoBaixa"})
        EXPECT_EQ(imp.Texto(TFormBoleto::NomeControle(raiz, TSecaoBoleto::Compensacao)), "") << raiz;
    EXPECT_EQ(imp.Texto("txtNossoNumero3"), "1234");
    EXPECT_EQ(imp.Texto("txtAgenciaCodigoCedente"), "1234567");
    EXPECT_EQ(imp.Texto("txtEspecieMoeda"), "REAL");
    EXPECT_EQ(imp.Texto("txtParcela3"), "02");
    EXPECT_EQ(imp.Texto("txtCedenteRuaNumeroComplementoBairro"), "Rua XV");
    EXPECT_EQ(imp.Texto("txtCedenteCEPEstado"), "80020-000 PR");
    EXPECT_EQ(imp.Texto("txtNomeCedente"), "CÂMBIO EXPORTADORA LTDA      CNPJ: 12345678000195");
    EXPECT_TRUE(imp.Tem("imgNomeBanco") && imp.Tem("imgNomeBanco03"));
    // imgNomeBanco3 and imgNomeBanco03 are different pictures; this form draws the one with the
    // zero.
    EXPECT_FALSE(imp.Tem("imgNomeBanco3") || imp.Tem("txtLinhaDigitavel") || imp.form->Find("txtCIP"));
    QStringList textos;
    for (const auto &op : imp.Pagina().Ops()) textos << op.text;
    for (const char *h : {"Cedente", "Sacado", "Data de Emissão", "Agência/Código Cedente", "CPF/CNPJ do Sacado",
                          "Recibo do Sacado", "banco sacado.", "CNR - COBRANÇA NÃO REGISTRADA", "Para Uso do Banco"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(h))) << h;

    // Registered, the title prints on the standard form.
    t->CobrancaRegistrada = 1;
    Impresso registrado(*t);
    EXPECT_EQ(registrado.Texto("txtEspecieDocumento"), "PD");
    EXPECT_EQ(registrado.Texto("txtEspecieMoeda3"), "REAL");
}

// Prepares the title twice: with the delivery receipt alone, which still fits one page, and with
// both sections, where the compensation form must be on the second page and gone from the first.
TEST(BoletoVariantes, OptionalSectionsPushTheCompensationFormToPageTwo)
{
    auto t = Titulo();
    t->ImprimeComprovanteEntrega = aSim;
    Impresso so(*t);
    EXPECT_EQ(so.paginas.PageCount(), 1);
    EXPECT_TRUE(so.Tem("txtNomeCedenteEntrega"));
    t->ImprimeFichaRegistro = tSim;
    Impresso ambos(*t);
    ASSERT_EQ(ambos.paginas.PageCount(), 2);
    EXPECT_TRUE(ambos.Tem("txtNomeCedente2"));
    EXPECT_FALSE(ambos.Tem("txtNomeCedente3"));
    EXPECT_TRUE(ambos.Tem("txtNomeCedente3", 1));
    EXPECT_TRUE(ambos.Tem("imgCodigoBarras3", 1));
}

// The function takes numbers as text and returns their sum as text: 100 + 20 + 3 gives 123. The
// decimal mark is a comma both ways.
TEST(BoletoVariantes, ModuloHsbcAddsThreeNumbers)
{
    EXPECT_EQ(ModuloHsbc("100", "20", "3"), "123");
    EXPECT_EQ(ModuloHsbc("1,5", "2", "0"), "3,5");
    // The sum, 1000000000000000, has 16 digits and comes out in exponent form instead of a plain
    // run of digits.
    EXPECT_EQ(ModuloHsbc("999999999999999", "1", "0"), "1E15");
    // An empty part is an error, not a zero.
    EXPECT_THROW(ModuloHsbc("100", "", "3"), rtl::EConvertError);
}
