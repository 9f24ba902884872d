// CNAB 400 of banks 341 and 653: golden records, edge cases, return reading.
#include "CnabTeste.h"

#include "boleto/cnab/boArquivosBanco.h"

#include <QTemporaryDir>
#include <utility>

using namespace bo;
using namespace cnabteste;

namespace {

// Expected header of a remittance, built from the values PreencherTitulo and Colecao put in:
// agency 1234, account 56789 with digit 0, file date 10 February 2025 written as 100225.
// ConfereRegistro refuses a value whose length differs from its width, so nomeBanco must be
// exactly 15 characters, blanks included. The file number 42 set by Colecao appears nowhere in
// this record.
std::vector<Esperado> HeaderItau(const QString &banco, const QString &nomeBanco)
{
    return {{1, 11, "01REMESSA01"}, {12, 15, Esq("COBRANCA", 15)}, {27, 4, "1234"}, {31, 2, "00"},
            {33, 5, "56789"},      {38, 1, "0"},                   {39, 8, Bs(8)},   {47, 30, Esq("EMPRESA EXEMPLO LTDA", 30)},
            {77, 3, banco},        {80, 15, nomeBanco},            {95, 6, "100225"}, {101, 294, Bs(294)},
            {395, 6, "000001"}};
}

// Expected detail for the unmodified title of PreencherTitulo, so a change to that title has to be
// carried over here. Texts come out in capitals without accents, and street, number and complement
// are joined by single blanks into one 40-wide field. The payer's 11-digit number is padded on the
// left to 14, and amounts are cents: 15000 becomes 0000000015000.
std::vector<Esperado> DetalheItau(const QString &banco)
{
    return {
        {1, 1, "1"},
        {2, 2, "02"},
        {4, 14, "12345678000190"},
        {18, 4, "1234"},
        {22, 2, "00"},
        {24, 5, "56789"},
        {29, 1, "0"},
        {30, 8, Bs(8)},
        {38, 25, Esq("SN0001", 25)},
        {63, 8, "12345678"},
        {71, 13, Zs(13)},
        {84, 3, "109"},
        {87, 21, Bs(21)},
        {108, 1, "I"},
        {109, 2, "01"},
        {111, 10, Esq("DOC1", 10)},
        {121, 6, "050325"},
        {127, 13, Num(15000, 13)},
        {140, 3, banco},
        {143, 5, Zs(5)},
        {148, 2, "01"},
        {150, 1, "A"},
        {151, 6, "010225"},
        {157, 4, Bs(4)},
        {161, 13, Num(50, 13)},
        {174, 6, "010325"},
        {180, 13, Num(500, 13)},
        {193, 13, Zs(13)},
        {206, 13, Num(125, 13)},
        {219, 2, "01"},
        {221, 14, "00012345678901"},
        {235, 30, Esq("JOSE DA SILVA", 30)},
        {265, 10, Bs(10)},
        {275, 40, Esq("RUA DAS FLORES 100 APTO 1", 40)},
        {315, 12, Esq("CENTRO", 12)},
        {327, 8, "01310100"},
        {335, 15, Esq("SAO PAULO", 15)},
        {350, 2, "SP"},
        {352, 43, Bs(43)},
        {395, 6, "000002"},
    };
}

// Builds a one-title remittance and returns its lines. Any bank other than 653 goes to the 341
// generator. The generator's result is checked with EXPECT because the ASSERT macros return
// without a value, which does not compile in a function that returns the lines.
rtl::TStringList Remessa(const QString &banco, const std::function<void(TboTitulo &)> &ajuste = {})
{
    TboTitulo t;
    PreencherTitulo(t, banco);
    // The adjustment has to run before Colecao, which stores a copy of the title; a later change
    // to t would not reach the file. The test for an empty function is needed because calling an
    // empty std::function throws.
    if (ajuste) ajuste(t);
    TboCobranca cob;
    Colecao(cob, t);
    rtl::TStringList linhas;
    EXPECT_TRUE(banco == "653" ? cnab::GerarRemessa653(cob, linhas) : cnab::GerarRemessa341(cob, linhas));
    return linhas;
}

} // namespace

TEST(Cnab400Itau, RemittanceOfOneTitleFieldByField)
{
    const rtl::TStringList linhas = Remessa("341");
    // Stops the test here if the count is wrong, because the checks below index the three lines
    // directly.
    ASSERT_EQ(linhas.Count(), 3);
    ConfereRegistro(linhas[0], 400, HeaderItau("341", "BANCO ITAU S.A."));
    ConfereRegistro(linhas[1], 400, DetalheItau("341"));
    // The trailer holds only its type and its sequence number, with blanks between: 1 + 393 + 6 =
    // 400. Sequence numbers count records, so header, detail and trailer are 1, 2 and 3.
    ConfereRegistro(linhas[2], 400, {{1, 1, "9"}, {2, 393, Bs(393)}, {395, 6, "000003"}});
}

TEST(Cnab400Itau, Bank653WritesTheSameLayoutUnderItsOwnCode)
{
    const rtl::TStringList linhas = Remessa("653");
    ASSERT_EQ(linhas.Count(), 3);
    // The blank at the end of the bank name is part of the expected value: the name has 14
    // characters and the field 15.
    ConfereRegistro(linhas[0], 400, HeaderItau("653", "BANCO INDUSVAL "));
    ConfereRegistro(linhas[1], 400, DetalheItau("653"));

    // The two generators share a layout but not their titles: one of bank 341 is refused by the
    // 653 generator, and the message names the generator's bank, not the title's.
    TboTitulo t;
    PreencherTitulo(t, "341");
    TboCobranca cob;
    Colecao(cob, t);
    rtl::TStringList saida;
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa653(cob, saida); }),
              "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter");
}

// Each case changes one property of the standard title and compares only the positions that
// property ends up in; the rest of the record is covered by the field-by-field test.
TEST(Cnab400Itau, FieldEdgeCases)
{
    struct Caso {
        const char *nome;
        std::function<void(TboTitulo &)> ajuste;
        int inicio;
        int tamanho;
        QString esperado;
    };
    // Amounts go out in cents: 1234.5 becomes 123450. The raw value 12345650 stands for 1234.5650,
    // or 123456.5 cents, and must give 123457; rounding to the even cent would give 123456, so
    // this case tells the two apart. An eleven-digit NossoNumero fits in eight positions only
    // because the three digits dropped are zeros. A missing discount date is written as zeros,
    // unlike a missing due date, which is refused.
    const Caso casos[] = {
        {"amount in cents", [](TboTitulo &t) { t.ValorDocumento = rtl::Currency(1234.5); }, 127, 13, "0000000123450"},
        {"half cent rounds away from zero", [](TboTitulo &t) { t.ValorDocumento = rtl::Currency::FromRaw(12345650); }, 127, 13, "0000000123457"},
        {"no discount date", [](TboTitulo &t) { t.DataDesconto = 0; }, 174, 6, "000000"},
        {"CEP written with its hyphen", [](TboTitulo &t) { t.Sacado->Endereco.CEP = "01310-100"; }, 327, 8, "01310100"},
        {"one-letter state right-aligned", [](TboTitulo &t) { t.Sacado->Endereco.Estado = "S"; }, 350, 2, " S"},
        {"long SeuNumero keeps its first 25", [](TboTitulo &t) { t.SeuNumero = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"; }, 38, 25, "ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {"leading zeros beyond the width are dropped", [](TboTitulo &t) { t.NossoNumero = "00012345678"; }, 63, 8, "12345678"},
        {"accents folded", [](TboTitulo &t) { t.Sacado->Nome = "ÁÇÊÕÜ ñ"; }, 235, 7, "ACEOU N"},
        {"no acceptance", [](TboTitulo &t) { t.AceiteDocumento = adNao; }, 150, 1, "N"},
        {"kind without code", [](TboTitulo &t) { t.EspecieDocumento = edWarrant; }, 148, 2, "99"},
        {"kind 08", [](TboTitulo &t) { t.EspecieDocumento = edDuplicataServicoIndicacao; }, 148, 2, "08"},
        {"occurrence 47", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, 109, 2, "47"},
        {"occurrence 18", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaCancelarInstrucaoProtesto; }, 109, 2, "18"},
        {"payer other inscription", [](TboTitulo &t) { t.Sacado->TipoInscricao = tiOutro; }, 219, 2, "03"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const rtl::TStringList linhas = Remessa("341", c.ajuste);
        ASSERT_EQ(linhas.Count(), 3);
        // The table holds positions counted from 1 as in the layout, while mid counts from 0.
        EXPECT_EQ(linhas[1].mid(c.inicio - 1, c.tamanho), c.esperado);
        // The length is checked as well, so a value of the wrong width cannot pass by pushing the
        // later fields along.
        EXPECT_EQ(linhas[1].size(), 400);
    }
}

TEST(Cnab400Itau, RemittanceOccurrenceAndKindTables)
{
    // These are the remittance codes. The return uses the same two digits with other meanings: 09
    // asks for a protest here, but reads as toRetornoBaixado in the return table.
    const std::pair<TTipoOcorrencia, const char *> ocorrencias[] = {
        {toRemessaRegistrar, "01"}, {toRemessaBaixar, "02"}, {toRemessaConcederAbatimento, "04"},
        {toRemessaCancelarAbatimento, "05"}, {toRemessaAlterarVencimento, "06"}, {toRemessaAlterarNumeroControle, "08"},
        {toRemessaProtestar, "09"}, {toRemessaCancelarInstrucaoProtesto, "18"}, {toRemessaDispensarJuros, "47"},
    };
    for (const auto &[ocorrencia, codigo] : ocorrencias) {
        SCOPED_TRACE(codigo);
        // The occurrence is copied into the lambda under a new name because C++17 does not let a
        // lambda capture a structured binding directly. The slice at 108 is positions 109 and 110.
        EXPECT_EQ(Remessa("341", [o = ocorrencia](TboTitulo &t) { t.TipoOcorrencia = o; })[1].mid(108, 2), codigo);
    }
    // The mapping is many to one, so a code cannot be turned back into the kind it came from: 01,
    // 02 and 08 each stand for two kinds here. A kind with no code of its own falls to 99 instead
    // of being refused, unlike an occurrence.
    const std::pair<TEspecieDocumento, const char *> especies[] = {
        {edDuplicataMercantil, "01"}, {edDuplicataMercantialIndicacao, "01"}, {edNotaPromissoria, "02"},
        {edNotaPromissoriaRural, "02"}, {edNotaSeguro, "03"}, {edMensalidadeEscolar, "04"}, {edRecibo, "05"},
        {edContrato, "06"}, {edCosseguros, "07"}, {edDuplicataServico, "08"}, {edDuplicataServicoIndicacao, "08"},
        {edLetraCambio, "09"}, {edNotaDebito, "13"}, {edCheque, "99"}, {edFatura, "99"}, {edOutros, "99"},
    };
    for (const auto &[especie, codigo] : especies) {
        SCOPED_TRACE(int(especie));
        EXPECT_EQ(Remessa("341", [e = especie](TboTitulo &t) { t.EspecieDocumento = e; })[1].mid(147, 2), codigo);
    }
    // Occurrences the layout has no code for refuse the title.
    for (TTipoOcorrencia o : {toRemessaDebitarEmConta, toRemessaCancelarDesconto, toRemessaAlterarNomeEnderecoSacado,
                              toRemessaOutrasOcorrencias, toRetornoLiquidado}) {
        // The list mixes remittance occurrences with toRetornoLiquidado, a return one, to show
        // that an occurrence of the wrong direction is refused in the same way.
        SCOPED_TRACE(int(o));
        TboTitulo t;
        PreencherTitulo(t, "341");
        t.TipoOcorrencia = o;
        TboCobranca cob;
        Colecao(cob, t);
        rtl::TStringList linhas;
        EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa341(cob, linhas); }),
                  "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: SN0001");
    }
}

// Every case must raise an exception with the exact text. Mensagem records a failure when nothing
// is raised, so a generator that accepts a bad title is caught too. Field errors give the field,
// its positions and the record, followed by the title's numbers; the wrong-bank message carries no
// title numbers.
TEST(Cnab400Itau, RejectedTitlesNameTheTitleAndTheField)
{
    struct Caso {
        const char *nome;
        std::function<void(TboTitulo &)> ajuste;
        QString mensagem;
    };
    // A placeholder is needed because the numbers are known only after the adjustment has run: the
    // case with the wide nosso número must report 123456789, not the standard 12345678.
    const QString titulo = QStringLiteral("%T");  // the rejected title's numbers
    // The limits are chosen just past what fits. 10000000000000 cents has 14 digits for a field of
    // 13, and the message shows it in whole currency units as 100000000000. The year 2070 would be
    // written as 70, which the return side reads as 1970, so the date is refused rather than
    // written ambiguously.
    const Caso casos[] = {
        {"other bank", [](TboTitulo &t) { t.Cedente->ContaBancaria.Banco.SetCodigo("237"); },
         "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
        {"occurrence outside the table", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaConcederDesconto; },
         "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: SN0001"},
        {"nosso número wider than its field", [](TboTitulo &t) { t.NossoNumero = "123456789"; },
         "Campo NossoNumero (posições 63 a 70) do registro detalhe: o valor '123456789' não cabe em 8 posições" + titulo},
        {"punctuation in a numeric field", [](TboTitulo &t) { t.Sacado->NumeroCPFCGC = "123.456.789-01"; },
         "Campo Sacado.NumeroCPFCGC (posições 221 a 234) do registro detalhe: o valor '123.456.789-01' deve ter apenas dígitos" + titulo},
        {"CEP of seven digits", [](TboTitulo &t) { t.Sacado->Endereco.CEP = "1234567"; },
         "Campo Sacado.CEP (posições 327 a 334) do registro detalhe: o valor '1234567' deve ter 8 dígitos" + titulo},
        {"missing due date", [](TboTitulo &t) { t.DataVencimento = 0; },
         "Campo DataVencimento (posições 121 a 126) do registro detalhe: data não informada" + titulo},
        {"missing document date", [](TboTitulo &t) { t.DataDocumento = 0; },
         "Campo DataDocumento (posições 151 a 156) do registro detalhe: data não informada" + titulo},
        {"due date the two-digit year cannot carry", [](TboTitulo &t) { t.DataVencimento = Dia(2070, 1, 2); },
         "Campo DataVencimento (posições 121 a 126) do registro detalhe: a data 02/01/2070 não cabe no formato do campo" + titulo},
        {"negative amount", [](TboTitulo &t) { t.ValorAbatimento = rtl::Currency(-1); },
         "Campo ValorAbatimento (posições 206 a 218) do registro detalhe: valor negativo -1" + titulo},
        {"amount wider than 13 digits", [](TboTitulo &t) { t.ValorDocumento = rtl::Currency::FromCents(10000000000000LL); },
         "Campo ValorDocumento (posições 127 a 139) do registro detalhe: o valor 100000000000 não cabe em 13 posições" + titulo},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TboTitulo t;
        PreencherTitulo(t, "341");
        c.ajuste(t);
        TboCobranca cob;
        Colecao(cob, t);
        rtl::TStringList linhas;
        // Copied because replace changes the string in place and the case is const.
        QString esperada = c.mensagem;
        // The numbers come from the adjusted title. Messages without the placeholder pass through
        // unchanged.
        esperada.replace("%T", " - Nosso número: " + t.NossoNumero + " / Seu número: " + t.SeuNumero);
        EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa341(cob, linhas); }), esperada);
    }
}

TEST(Cnab400Itau, SecondTitleOfAnotherBankRejectedAfterTheFirst)
{
    TboTitulo t;
    PreencherTitulo(t, "341");
    TboCobranca cob;
    Colecao(cob, t);
    // The first title is already in the collection as its own copy, so this turns only the second
    // one into a title of bank 104.
    t.Cedente->ContaBancaria.Banco.SetCodigo("104");
    cob.Titulos().Add(t);
    rtl::TStringList linhas;
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa341(cob, linhas); }), "Titulo não pertence ao banco 341 - Banco Itaú S.A.");
    // An empty collection is an error in itself; no file with just a header and a trailer is
    // produced.
    TboCobranca vazia;
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa341(vazia, linhas); }), "Não há títulos para gerar remessa");
    // The collection still holds the title of bank 104, yet the missing file date is what gets
    // reported, so the header is checked before the second title's bank. The header error also
    // carries title numbers.
    cob.DataArquivo = 0;
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa341(cob, linhas); }),
              "Campo DataArquivo (posições 95 a 100) do registro header: data não informada - Nosso número: 12345678 / Seu número: SN0001");
}

// ------------------------------------------------------------------ return

namespace {

// A return header as the bank would send it. Positions 95 to 100 carry the file date and 109 to
// 113 the file number, which the tests expect back as 10 February 2025 and 42.
QString HeaderRetorno(const QString &banco = "341")
{
    return Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA EXEMPLO LTDA"}, {77, banco},
                       {80, "BANCO ITAU SA"}, {95, "100225"}, {109, "00042"}, {395, "000001"}});
}

// The sequence number is fixed, although the files built here vary in length; the reader accepts
// them all the same, so it need not match the number of lines.
QString TrailerRetorno() { return Linha(400, {{1, "9"}, {395, "000009"}}); }

// A detail at the return positions, filled from a title.
QString DetalheRetorno(const TboTitulo &t, const QString &ocorrencia = "06", const QString &credito = "070325")
{
    // Return positions are not those of the remittance: Carteira starts at 83 instead of 84, and
    // the document value at 153 instead of 127. The kind at 174 is always 01, whatever the title's
    // EspecieDocumento, so tests of other kinds overwrite it. Texts are written as given, without
    // folding accents or case.
    return Linha(400, {{1, "1"},
                       {2, "02"},
                       {4, t.Cedente->NumeroCPFCGC},
                       {18, t.Cedente->ContaBancaria.CodigoAgencia},
                       {22, "00"},
                       {24, t.Cedente->ContaBancaria.NumeroConta},
                       {29, t.Cedente->ContaBancaria.DigitoConta},
                       {38, Esq(t.SeuNumero, 25)},
                       {63, t.NossoNumero},
                       {83, t.Carteira},
                       {109, ocorrencia},
                       {153, Num(t.ValorDocumento.Cents(), 13)},
                       {174, "01"},
                       {176, Num(t.ValorDespesaCobranca.Cents(), 13)},
                       {215, Num(t.ValorIOF.Cents(), 13)},
                       {228, Num(t.ValorAbatimento.Cents(), 13)},
                       {241, Num(t.ValorDesconto.Cents(), 13)},
                       {267, Num(t.ValorMoraJuros.Cents(), 13)},
                       {280, Num(t.ValorOutrosCreditos.Cents(), 13)},
                       {296, credito},
                       {325, Esq(t.Sacado->Nome, 30)}});
}

// Lets the tests pass a braced list of lines and still call the reader with the string list it
// takes.
bool Ler341(TboCobranca &cob, const QStringList &linhas)
{
    rtl::TStringList l(linhas);
    return cnab::LerRetorno341(cob, l);
}

} // namespace

TEST(Cnab400Itau, ReturnReadsBackEveryFieldItTakes)
{
    TboTitulo t;
    PreencherTitulo(t, "341");
    // PreencherTitulo leaves these three amounts unset. Distinct non-zero values are given so that
    // a field read from a neighbour's position shows up.
    t.ValorDespesaCobranca = rtl::Currency::FromCents(275);
    t.ValorIOF = rtl::Currency::FromCents(12);
    t.ValorOutrosCreditos = rtl::Currency::FromCents(99);
    t.Sacado->Nome = "JOSE DA SILVA";
    TboCobranca cob;
    cob.NomeArquivo = "retorno.txt";
    // The record of type 4 between the details must be skipped without error: five lines give two
    // titles.
    ASSERT_TRUE(Ler341(cob, {HeaderRetorno(), DetalheRetorno(t), Linha(400, {{1, "4"}}), DetalheRetorno(t, "02"), TrailerRetorno()}));
    EXPECT_EQ(cob.DataArquivo, Dia(2025, 2, 10));
    EXPECT_EQ(cob.NumeroArquivo, 42);
    ASSERT_EQ(cob.Titulos().Count(), 2);
    const TboTitulo &r = cob.Titulos()[0];
    EXPECT_EQ(r.Cedente->TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(r.Cedente->NumeroCPFCGC, "12345678000190");
    EXPECT_EQ(r.Cedente->Nome, "EMPRESA EXEMPLO LTDA");
    EXPECT_EQ(r.Cedente->ContaBancaria.Banco.Codigo(), "341");
    EXPECT_EQ(r.Cedente->ContaBancaria.CodigoAgencia, "1234");
    EXPECT_EQ(r.Cedente->ContaBancaria.NumeroConta, "56789");
    // The code and digit of the beneficiary come back from the account, 56789 and 0, not from the
    // 654321 and 7 of the original title, which the return does not carry.
    EXPECT_EQ(r.Cedente->CodigoCedente, "56789");
    EXPECT_EQ(r.Cedente->ContaBancaria.DigitoConta, "0");
    EXPECT_EQ(r.Cedente->DigitoCodigoCedente, "0");
    // The value keeps the blanks that pad it to 25, as the payer's name does to 30, while the
    // beneficiary's name from the header comes back without them. Code comparing SeuNumero has to
    // allow for that.
    EXPECT_EQ(r.SeuNumero, Esq("SN0001", 25));
    EXPECT_EQ(r.NossoNumero, "12345678");
    EXPECT_EQ(r.Carteira, "109");
    EXPECT_EQ(r.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(r.ValorDocumento, t.ValorDocumento);
    EXPECT_EQ(r.EspecieDocumento, edDuplicataMercantil);
    EXPECT_EQ(r.ValorDespesaCobranca, t.ValorDespesaCobranca);
    EXPECT_EQ(r.ValorIOF, t.ValorIOF);
    EXPECT_EQ(r.ValorAbatimento, t.ValorAbatimento);
    EXPECT_EQ(r.ValorDesconto, t.ValorDesconto);
    EXPECT_EQ(r.ValorMoraJuros, t.ValorMoraJuros);
    EXPECT_EQ(r.ValorOutrosCreditos, t.ValorOutrosCreditos);
    EXPECT_EQ(r.DataCredito, Dia(2025, 3, 7));
    // The return detail built here has no payer inscription, so the reader gives tiOutro and not
    // the tiPessoaFisica of the original title.
    EXPECT_EQ(r.Sacado->TipoInscricao, tiOutro);
    EXPECT_EQ(r.Sacado->Nome, Esq("JOSE DA SILVA", 30));
    EXPECT_EQ(cob.Titulos()[1].TipoOcorrencia, toRetornoRegistroConfirmado);
}

// Fields a file repeats line after line are shared between titles; a field
// that changes and changes back must still read as each line has it.
TEST(Cnab400Itau, ReturnFieldsRepeatedOrNotReadAsEachLineHasThem)
{
    TboTitulo t;
    PreencherTitulo(t, "341");
    const QStringList agencias = {"1234", "4321", "1234", "1234"};
    QStringList linhas{HeaderRetorno()};
    // Index 17 is position 18, where the agency starts; the other fields stay equal on all four
    // lines.
    for (const QString &a : agencias) linhas << QString(DetalheRetorno(t)).replace(17, 4, a);
    linhas << TrailerRetorno();
    TboCobranca cob;
    ASSERT_TRUE(Ler341(cob, linhas));
    ASSERT_EQ(cob.Titulos().Count(), 4);
    // A beneficiary the next line repeats is held once.
    const auto cedente = [&](int i) { return &*std::as_const(cob.Titulos()[i]).Cedente; };
    // The addresses are taken through a const title, so that asking for them counts as a read and
    // gives the title no reason to make its own copy. Titles 0 and 1 differ in agency and cannot
    // share a beneficiary; titles 2 and 3 are equal neighbours and must.
    EXPECT_NE(cedente(0), cedente(1));
    EXPECT_NE(cedente(1), cedente(2));
    EXPECT_EQ(cedente(2), cedente(3));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cob.Titulos()[i].Cedente->ContaBancaria.CodigoAgencia, agencias[i]) << i;
        EXPECT_EQ(cob.Titulos()[i].Cedente->ContaBancaria.NumeroConta, "56789") << i;
    }
    cob.Titulos()[2].Cedente->ContaBancaria.CodigoAgencia = "9234";  // changing one title changes no other
    // Title 3 held the very same beneficiary as title 2 at the check above, so this fails if a
    // write through one title reaches the other.
    EXPECT_EQ(cob.Titulos()[3].Cedente->ContaBancaria.CodigoAgencia, "1234");
}

TEST(Cnab400Itau, ReturnOccurrenceAndKindTables)
{
    // Several codes lead to one occurrence, and codes without an entry, blanks included, read as
    // toRetornoOutrasOcorrencias instead of failing. An unknown code therefore never stops a file
    // from being read.
    const std::pair<const char *, TTipoOcorrencia> ocorrencias[] = {
        {"02", toRetornoRegistroConfirmado}, {"03", toRetornoRegistroRecusado}, {"08", toRetornoLiquidado},
        {"09", toRetornoBaixado}, {"11", toRetornoTituloEmSer}, {"12", toRetornoAbatimentoConcedido},
        {"13", toRetornoAbatimentoCancelado}, {"14", toRetornoVencimentoAlterado}, {"16", toRetornoComandoRecusado},
        {"17", toRetornoComandoRecusado}, {"19", toRetornoRecebimentoInstrucaoProtestar},
        {"20", toRetornoRecebimentoInstrucaoSustarProtesto}, {"23", toRetornoEncaminhadoACartorio},
        {"32", toRetornoProtestado}, {"34", toRetornoDespesasProtesto}, {"45", toRetornoDespesasProtesto},
        {"35", toRetornoDespesasSustacaoProtesto}, {"46", toRetornoDespesasSustacaoProtesto},
        {"26", toRetornoDebitoTarifas}, {"30", toRetornoDebitoTarifas}, {"33", toRetornoDebitoTarifas},
        {"36", toRetornoDebitoTarifas}, {"44", toRetornoDebitoTarifas}, {"48", toRetornoDebitoTarifas},
        {"51", toRetornoDebitoTarifas}, {"56", toRetornoDebitoTarifas}, {"57", toRetornoOutrasOcorrencias},
        {"00", toRetornoOutrasOcorrencias}, {"  ", toRetornoOutrasOcorrencias}, {"31", toRetornoOutrasOcorrencias},
        {"06", toRetornoLiquidado}, {"29", toRetornoDebitoTarifas}, {"40", toRetornoDebitoTarifas},
        {"53", toRetornoDebitoTarifas}, {"01", toRetornoOutrasOcorrencias}, {"25", toRetornoOutrasOcorrencias},
        {"47", toRetornoOutrasOcorrencias}, {"50", toRetornoOutrasOcorrencias},
    };
    TboTitulo t;
    PreencherTitulo(t, "341");
    QStringList linhas{HeaderRetorno()};
    for (const auto &o : ocorrencias) linhas << DetalheRetorno(t, o.first);
    linhas << TrailerRetorno();
    TboCobranca cob;
    ASSERT_TRUE(Ler341(cob, linhas));
    // The loop below pairs titles with table rows by index, which holds only if each detail gave
    // one title and kept its order.
    ASSERT_EQ(cob.Titulos().Count(), int(std::size(ocorrencias)));
    for (int i = 0; i < cob.Titulos().Count(); ++i)
        EXPECT_EQ(cob.Titulos()[i].TipoOcorrencia, ocorrencias[i].second) << "code '" << ocorrencias[i].first << "'";

    const std::pair<const char *, TEspecieDocumento> especies[] = {
        {"01", edDuplicataMercantil}, {"02", edNotaPromissoria}, {"03", edNotaSeguro}, {"04", edMensalidadeEscolar},
        {"05", edRecibo}, {"06", edContrato}, {"07", edCosseguros}, {"08", edDuplicataServico},
        {"09", edLetraCambio}, {"13", edNotaDebito}, {"10", edOutros}, {"  ", edOutros},
    };
    for (const auto &e : especies) {
        QString detalhe = DetalheRetorno(t);
        detalhe.replace(173, 2, QLatin1String(e.first));
        // The same collection is reused for every kind, so looking at title 0 works only because a
        // read replaces the titles of the one before.
        ASSERT_TRUE(Ler341(cob, {HeaderRetorno(), detalhe, TrailerRetorno()}));
        EXPECT_EQ(cob.Titulos()[0].EspecieDocumento, e.second) << e.first;
    }
}

TEST(Cnab400Itau, ReturnBlankAndZeroFieldsReadAsEmpty)
{
    TboTitulo t;
    PreencherTitulo(t, "341");
    struct Caso {
        QString credito;
        rtl::TDateTime esperada;
    };
    // Two-digit years fall between 1970 and 2069: 70 gives 1970 and 69 gives 2069, the two ends of
    // the range. Zeros and blanks both mean no date and read as 0.
    const Caso casos[] = {{"000000", 0}, {"      ", 0}, {"010170", Dia(1970, 1, 1)}, {"311269", Dia(2069, 12, 31)}};
    for (const Caso &c : casos) {
        TboCobranca cob;
        QString detalhe = DetalheRetorno(t, "06", c.credito);
        detalhe.replace(152, 13, Bs(13));  // blank amount
        ASSERT_TRUE(Ler341(cob, {HeaderRetorno(), detalhe, TrailerRetorno()})) << c.credito.toStdString();
        EXPECT_EQ(cob.Titulos()[0].DataCredito, c.esperada);
        EXPECT_EQ(cob.Titulos()[0].ValorDocumento, rtl::Currency());
    }
}

// Each case starts from a collection that already has a title, a file number of 7 and no date.
// After the failure the titles must be gone, while the number and date show whether the header had
// been accepted before the error.
TEST(Cnab400Itau, MalformedReturnsFailNamingTheLineAndReturnNothing)
{
    TboTitulo t;
    PreencherTitulo(t, "341");
    const QString bom = DetalheRetorno(t);
    QString dataInexistente = bom;
    // 31 February is six digits in the right form, so only a real calendar check can refuse it.
    dataInexistente.replace(295, 6, "310225");
    QString lixo = bom;
    lixo.replace(152, 13, "00000001A3450");
    struct Caso {
        const char *nome;
        QStringList linhas;
        QString mensagem;
        int numeroArquivo = 42;  // what the header brought; 7 when the header was refused
    };
    const Caso casos[] = {
        {"empty", {}, "O retorno está vazio. Não há dados para processar", 7},
        {"not a return header", {Linha(400, {{1, "01REMESSA01COBRANCA"}}), bom, TrailerRetorno()},
         "ret.txt não é um arquivo de retorno de cobrança", 7},
        {"other bank", {HeaderRetorno("237"), bom, TrailerRetorno()},
         "Este não é um retorno de cobrança do banco 341 - Banco Itaú S.A.", 7},
        {"short detail", {HeaderRetorno(), bom, bom.left(250), TrailerRetorno()},
         "Linha 3: registro de 250 caracteres; esperado 400"},
        {"cut before the trailer", {HeaderRetorno(), bom, bom},
         "Linha 3: esperado o registro trailer (tipo 9), encontrado '" + bom.left(20) + "'"},
        {"header only", {HeaderRetorno()}, "Linha 2: esperado o registro trailer (tipo 9), encontrado ''"},
        {"date that does not exist", {HeaderRetorno(), bom, dataInexistente, TrailerRetorno()},
         "Linha 3, posições 296 a 301 (DataCredito): esperado uma data ddmmaa, encontrado '310225'"},
        {"letters in an amount", {HeaderRetorno(), lixo, TrailerRetorno()},
         "Linha 2, posições 153 a 165 (ValorDocumento): esperado um número, encontrado '00000001A3450'"},
        // The file's shape is told before a bad detail in it.
        {"bad detail in a file cut short", {HeaderRetorno(), lixo, bom},
         "Linha 3: esperado o registro trailer (tipo 9), encontrado '" + bom.left(20) + "'"},
        {"two bad details, blank lines, then the trailer",
         {HeaderRetorno(), bom, bom.left(250), "", lixo, TrailerRetorno(), " ", QString(QChar(0x1A))},
         "Linha 3: registro de 250 caracteres; esperado 400"},
        {"trailer cut short after blank lines", {HeaderRetorno(), bom, "", TrailerRetorno().left(399), ""},
         "Linha 4: registro de 399 caracteres; esperado 400"},
        {"blank lines only", {"", "  ", QString(QChar(0x1A))}, "O retorno está vazio. Não há dados para processar", 7},
        {"blank line before the header", {"", HeaderRetorno(), bom, TrailerRetorno()},
         "ret.txt não é um arquivo de retorno de cobrança", 7},
    };
    QTemporaryDir dir;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TboCobranca cob;
        cob.NomeArquivo = "ret.txt";
        cob.NumeroArquivo = 7;
        // A leftover title, there to show that a failed read also clears what the collection held
        // before.
        cob.Titulos().Add(t);
        EXPECT_EQ(Mensagem([&] { Ler341(cob, c.linhas); }), c.mensagem);
        EXPECT_EQ(cob.Titulos().Count(), 0);
        EXPECT_EQ(cob.NumeroArquivo, c.numeroArquivo);
        EXPECT_EQ(cob.DataArquivo, c.numeroArquivo == 42 ? Dia(2025, 2, 10) : 0);
        // Read from a file a line at a time, a return tells the same.
        if (c.linhas.size() < 3 || !c.linhas[0].startsWith("02RETORNO01COBRANCA") || c.linhas[0].mid(76, 3) != "341")
            continue;
        // Only cases with at least three lines and an accepted header of bank 341 get this far.
        // LerRetorno is given no lines and works from NomeArquivo, so the list has to be saved
        // first; each case overwrites the same file in the temporary directory.
        TboCobranca arquivo;
        arquivo.NomeArquivo = dir.filePath("ret.txt");
        rtl::TStringList(c.linhas).SaveToFile(arquivo.NomeArquivo);
        arquivo.Titulos().Add(t);
        // The full path takes the place of the short name in any message that mentions the file.
        // The expected text is copied first because replace works in place.
        EXPECT_EQ(Mensagem([&] { arquivo.LerRetorno(); }), QString(c.mensagem).replace("ret.txt", arquivo.NomeArquivo));
        EXPECT_EQ(arquivo.Titulos().Count(), 0);
    }
}

TEST(Cnab400Itau, TrailingBlankLinesAndEndOfFileMarkAreIgnored)
{
    TboTitulo t;
    PreencherTitulo(t, "341");
    TboCobranca cob;
    // The character 0x1A is the old DOS end-of-file mark; here it stands on a line of its own
    // after the trailer and a blank line, and still only one title comes out.
    ASSERT_TRUE(Ler341(cob, {HeaderRetorno(), DetalheRetorno(t), TrailerRetorno(), "", QString(QChar(0x1A))}));
    EXPECT_EQ(cob.Titulos().Count(), 1);
    // The details are the same as for 341: the title's bank comes from the header and from the
    // reader called, not from the detail line.
    rtl::TStringList l653({HeaderRetorno("653"), DetalheRetorno(t), TrailerRetorno()});
    ASSERT_TRUE(cnab::LerRetorno653(cob, l653));
    EXPECT_EQ(cob.Titulos()[0].Cedente->ContaBancaria.Banco.Codigo(), "653");
    // The first trailer stands where a detail would be, but the bank in the header is refused
    // first, so that is the error reported.
    EXPECT_EQ(Mensagem([&] { Ler341(cob, {HeaderRetorno("653"), TrailerRetorno(), TrailerRetorno()}); }),
              "Este não é um retorno de cobrança do banco 341 - Banco Itaú S.A.");
}
