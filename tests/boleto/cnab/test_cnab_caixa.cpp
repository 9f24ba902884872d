// Bank 104: CNAB 240 and its own CNAB 400, both directions.
#include "CnabTeste.h"

#include "boleto/cnab/boArquivosBanco.h"

#include <QDir>
#include <QTemporaryDir>

using namespace bo;
using namespace cnabteste;

namespace {

// These are the padded forms of the beneficiary name and payer address expected in both layouts.
// They have to agree with what PreencherTitulo puts on the title, so a change to that fixture must
// be repeated here.
const QString Nome30 = Esq("EMPRESA EXEMPLO LTDA", 30);
const QString Endereco40 = Esq("RUA DAS FLORES 100 APTO 1", 40);

// Overrides the shared fixture with the values that the expected records and error messages spell
// out. The ten-digit NossoNumero matters: CNAB 240 is expected to send it as 01234567890 in eleven
// columns, CNAB 400 as 1234567890 in ten.
void TituloCaixa(TboTitulo &t)
{
    PreencherTitulo(t, "104");
    t.NossoNumero = "1234567890";
    t.SeuNumero = "778899";
    t.Carteira = "01";
}

// Builds a one-title collection for bank 104. The adjustment is applied to the title before it
// joins the collection, so each case changes just the field under test. LayoutArquivo is not
// assigned here: callers either set it or rely on the default.
void ColecaoCaixa(TboCobranca &cob, const std::function<void(TboTitulo &)> &ajuste = {})
{
    TboTitulo t;
    TituloCaixa(t);
    // The default argument is an empty std::function. Calling one throws std::bad_function_call,
    // hence the test before the call.
    if (ajuste) ajuste(t);
    Colecao(cob, t);
    // The fixed time makes the header predictable: 10022025 and 102030 in CNAB 240, 100225 in CNAB
    // 400.
    cob.DataArquivo = rtl::EncodeDateTime(2025, 2, 10, 10, 20, 30);
}

// Generates a CNAB 240 remittance through the bank 104 entry point, which picks the layout from
// LayoutArquivo. It uses EXPECT_TRUE because the ASSERT macros return without a value and cannot
// be used in a function that returns one. After a failure the list still goes back to the caller,
// so check its Count before indexing when the case may be refused.
rtl::TStringList Remessa240(const std::function<void(TboTitulo &)> &ajuste = {}, TTipoMovimento movimento = tmRemessa)
{
    TboCobranca cob;
    ColecaoCaixa(cob, ajuste);
    cob.LayoutArquivo = laCNAB240;
    cob.TipoMovimento = movimento;
    rtl::TStringList linhas;
    EXPECT_TRUE(cnab::GerarRemessa104(cob, linhas));
    return linhas;
}

// CNAB 400 counterpart of Remessa240. Setting no layout also pins down the default: if a new
// collection stopped being laCNAB400, the record length and count checks of the callers would
// fail.
rtl::TStringList Remessa400(const std::function<void(TboTitulo &)> &ajuste = {})
{
    TboCobranca cob;
    ColecaoCaixa(cob, ajuste);
    rtl::TStringList linhas;
    EXPECT_TRUE(cnab::GerarRemessa104(cob, linhas));  // a new collection is laCNAB400
    return linhas;
}

} // namespace

// Each expected field is a start column counted from 1, a width and the text. In each record the
// fields follow one another without gaps up to column 240 (for example 212 plus 29 ends at 240),
// so filler is checked as well. Keep it gap-free when changing a field, or a stray character could
// go unnoticed.
TEST(Cnab240Caixa, RemittanceOfOneTitleFieldByField)
{
    const rtl::TStringList l = Remessa240();
    // One title takes two segments, P and Q; the file header, batch header, batch trailer and file
    // trailer make up the other four records.
    ASSERT_EQ(l.Count(), 6);
    ConfereRegistro(l[0], 240,
                    {{1, 3, "104"}, {4, 4, "0000"}, {8, 1, "0"}, {9, 9, Bs(9)}, {18, 1, "2"}, {19, 14, "12345678000190"},
                     {33, 16, Num("654321", 16)}, {49, 4, Bs(4)}, {53, 5, "01234"}, {58, 1, "5"}, {59, 12, Num("56789", 12)},
                     {71, 1, "0"}, {72, 1, "9"}, {73, 30, Nome30}, {103, 30, Esq("CAIXA ECONOMICA FEDERAL", 30)},
                     {133, 10, Bs(10)}, {143, 1, "1"}, {144, 8, "10022025"}, {152, 6, "102030"}, {158, 6, "000042"},
                     {164, 3, "030"}, {167, 5, Zs(5)}, {172, 20, Bs(20)}, {192, 20, Esq("REMESSA-PRODUCAO", 20)}, {212, 29, Bs(29)}});
    // The batch header repeats data of the file header in other widths: the beneficiary
    // inscription has 15 digits instead of 14, and the file number 42 has eight digits here
    // against six in the file header.
    ConfereRegistro(l[1], 240,
                    {{1, 3, "104"}, {4, 4, "0001"}, {8, 1, "1"}, {9, 1, "R"}, {10, 2, "01"}, {12, 2, "00"}, {14, 3, "020"},
                     {17, 1, " "}, {18, 1, "2"}, {19, 15, "012345678000190"}, {34, 16, Num("654321", 16)}, {50, 4, Bs(4)},
                     {54, 5, "01234"}, {59, 1, "5"}, {60, 12, Num("56789", 12)}, {72, 1, "0"}, {73, 1, "9"},
                     {74, 30, Nome30}, {104, 40, Bs(40)}, {144, 40, Bs(40)}, {184, 8, "00000042"}, {192, 8, "10022025"},
                     {200, 8, Bs(8)}, {208, 33, Bs(33)}});
    // Amounts travel in cents without a separator, so 15000 stands for 150.00. Interest at 118 and
    // discount at 142 are each a code, a date and an amount. Without protest or write-off dates on
    // the title, columns 221 to 227 carry "3", "00", "2" and "000".
    ConfereRegistro(l[2], 240,
                    {{1, 3, "104"}, {4, 4, "0001"}, {8, 1, "3"}, {9, 5, "00001"}, {14, 1, "P"}, {15, 1, " "},
                     {16, 2, "01"}, {18, 5, "01234"}, {23, 1, "5"}, {24, 12, Num("56789", 12)}, {36, 1, "0"},
                     {37, 1, "9"}, {38, 9, Bs(9)}, {47, 11, "01234567890"}, {58, 1, "1"}, {59, 1, "1"}, {60, 1, "2"},
                     {61, 2, "22"}, {63, 11, Esq("778899", 11)}, {74, 4, Bs(4)}, {78, 8, "05032025"},
                     {86, 15, Num(15000, 15)}, {101, 5, Zs(5)}, {106, 1, " "}, {107, 2, "02"}, {109, 1, "A"},
                     {110, 8, "01022025"}, {118, 1, "1"}, {119, 8, "06032025"}, {127, 15, Num(50, 15)}, {142, 1, "1"},
                     {143, 8, "01032025"}, {151, 15, Num(500, 15)}, {166, 15, Zs(15)}, {181, 15, Num(125, 15)},
                     {196, 25, Esq("778899", 25)}, {221, 1, "3"}, {222, 2, "00"}, {224, 1, "2"}, {225, 3, "000"},
                     {228, 2, "09"}, {230, 10, Bs(10)}, {240, 1, " "}});
    // Segment Q continues the title begun in P. Its sequence number goes on to 00002, while the
    // movement code in columns 16 and 17 repeats the one in P.
    ConfereRegistro(l[3], 240,
                    {{1, 3, "104"}, {4, 4, "0001"}, {8, 1, "3"}, {9, 5, "00002"}, {14, 1, "Q"}, {15, 1, " "},
                     {16, 2, "01"}, {18, 1, "1"}, {19, 15, Num("12345678901", 15)}, {34, 40, Esq("JOSE DA SILVA", 40)},
                     {74, 40, Endereco40}, {114, 15, Esq("CENTRO", 15)}, {129, 8, "01310100"},
                     {137, 15, Esq("SAO PAULO", 15)}, {152, 2, "SP"}, {154, 1, "0"}, {155, 15, Zs(15)}, {170, 40, Bs(40)},
                     {210, 3, Bs(3)}, {213, 20, Bs(20)}, {233, 8, Bs(8)}});
    // The batch count of 4 covers the batch header, P, Q and this trailer itself; the two
    // file-level records are left out.
    ConfereRegistro(l[4], 240,
                    {{1, 3, "104"}, {4, 4, "0001"}, {8, 1, "5"}, {9, 9, Bs(9)}, {18, 6, "000004"}, {24, 6, Zs(6)},
                     {30, 17, Zs(17)}, {47, 23, Bs(23)}, {70, 6, Zs(6)}, {76, 17, Zs(17)}, {93, 31, Bs(31)},
                     {124, 117, Bs(117)}});
    // The file trailer counts one batch and six records, itself included.
    ConfereRegistro(l[5], 240,
                    {{1, 3, "104"}, {4, 4, "9999"}, {8, 1, "9"}, {9, 9, Bs(9)}, {18, 6, "000001"}, {24, 6, "000006"},
                     {30, 6, Bs(6)}, {36, 205, Bs(205)}});
}

// Varies one title field per case and compares just the columns it affects. In each case the code
// digit has to agree with the date or amount after it, so the expected text usually spans the
// whole group.
TEST(Cnab240Caixa, FieldEdgeCases)
{
    struct Caso {
        const char *nome;
        std::function<void(TboTitulo &)> ajuste;
        // Index of the record in the list, from 0: 0 is the file header, 2 is segment P and 3 is
        // segment Q. The column in inicio counts from 1, as in the layout.
        int linha;
        int inicio;
        QString esperado;
    };
    // Protest and write-off are sent as days after the due date: 10 days gives "1" and "10", hence
    // "110", and 120 days gives "1" and "120", hence "1120". Zero days or, for protest, a date
    // before the due date gives the "none" form, "300" or "2000". The absent codes differ by
    // group: "3" for interest but "0" for discount. Interest or discount without a date keeps code
    // "1" and its amount, with a zeroed date.
    const Caso casos[] = {
        {"no interest", [](TboTitulo &t) { t.ValorMoraJuros = {}; }, 2, 118, "3" + Zs(8) + Zs(15)},
        {"interest without date", [](TboTitulo &t) { t.DataMoraJuros = 0; }, 2, 118, "1" + Zs(8) + Num(50, 15)},
        {"no discount", [](TboTitulo &t) { t.ValorDesconto = {}; }, 2, 142, "0" + Zs(8) + Zs(15)},
        {"protest 10 days after due date", [](TboTitulo &t) { t.DataProtesto = t.DataVencimento + 10; }, 2, 221, "110"},
        {"protest on the due date", [](TboTitulo &t) { t.DataProtesto = t.DataVencimento; }, 2, 221, "300"},
        {"write-off 120 days after", [](TboTitulo &t) { t.DataBaixa = t.DataVencimento + 120; }, 2, 224, "1120"},
        {"write-off on the due date", [](TboTitulo &t) { t.DataBaixa = t.DataVencimento; }, 2, 224, "2000"},
        {"protest before the due date", [](TboTitulo &t) { t.DataProtesto = t.DataVencimento - 3; }, 2, 221, "300"},
        {"discount without date", [](TboTitulo &t) { t.DataDesconto = 0; }, 2, 142, "1" + Zs(8) + Num(500, 15)},
        {"IOF in cents", [](TboTitulo &t) { t.ValorIOF = rtl::Currency(12.34); }, 2, 166, Num(1234, 15)},
        {"payer of other inscription", [](TboTitulo &t) { t.Sacado->TipoInscricao = tiOutro; }, 3, 18, "9"},
        {"beneficiary of other inscription", [](TboTitulo &t) { t.Cedente->TipoInscricao = tiOutro; }, 0, 18, "3"},
        {"warrant without kind code", [](TboTitulo &t) { t.EspecieDocumento = edWarrant; }, 2, 107, "99"},
        {"others without kind code", [](TboTitulo &t) { t.EspecieDocumento = edOutros; }, 2, 107, "99"},
        {"bank issues", [](TboTitulo &t) { t.EmissaoBoleto = ebBancoNaoReemite; }, 2, 61, "52"},
        {"waive interest", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaDispensarJuros; }, 3, 16, "31"},
        {"agency 1234 account 5678", [](TboTitulo &t) { t.Cedente->ContaBancaria.NumeroConta = "5678"; }, 2, 18, "012345000000005678" "0" "9"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const rtl::TStringList l = Remessa240(c.ajuste);
        ASSERT_EQ(l.Count(), 6);
        // The width compared is the length of the expected text; subtracting 1 turns the layout
        // column into a QString index.
        EXPECT_EQ(l[c.linha].mid(c.inicio - 1, c.esperado.size()), c.esperado);
    }
    // A test remittance differs from a production one in the text at columns 192 to 211.
    EXPECT_EQ(Remessa240({}, tmRemessaTeste)[0].mid(191, 20), Esq("REMESSA-TESTE", 20));
}

// Runs the enumerations through the generator one value at a time and reads the code back from the
// record, so a change in a mapping shows up with the value that caused it.
TEST(Cnab240Caixa, RemittanceCodeTables)
{
    // The movement code stands in both segments of the title.
    const std::pair<TTipoOcorrencia, const char *> ocorrencias[] = {
        {toRemessaRegistrar, "01"}, {toRemessaBaixar, "02"}, {toRemessaConcederAbatimento, "04"},
        {toRemessaCancelarAbatimento, "05"}, {toRemessaAlterarVencimento, "06"}, {toRemessaConcederDesconto, "07"},
        {toRemessaCancelarDesconto, "08"}, {toRemessaProtestar, "09"}, {toRemessaCancelarInstrucaoProtesto, "10"},
        {toRemessaDispensarJuros, "31"}, {toRemessaAlterarNomeEnderecoSacado, "31"},
    };
    for (const auto &[ocorrencia, codigo] : ocorrencias) {
        SCOPED_TRACE(codigo);
        // The init-capture copies the value under a new name because, before C++20, a structured
        // binding cannot be captured by a lambda.
        const rtl::TStringList l = Remessa240([o = ocorrencia](TboTitulo &t) { t.TipoOcorrencia = o; });
        ASSERT_EQ(l.Count(), 6);
        EXPECT_EQ(l[2].mid(15, 2), codigo);
        EXPECT_EQ(l[3].mid(15, 2), codigo);
    }
    // Rentals and contracts have no code of their own and fall back to "99", as warrants and
    // others do in FieldEdgeCases.
    const std::pair<TEspecieDocumento, const char *> especies[] = {
        {edCheque, "01"}, {edDuplicataMercantil, "02"}, {edDuplicataMercantialIndicacao, "03"},
        {edDuplicataServico, "04"}, {edDuplicataServicoIndicacao, "05"}, {edDuplicataRural, "06"},
        {edLetraCambio, "07"}, {edNotaCreditoComercial, "08"}, {edNotaCreditoExportacao, "09"},
        {edNotaCreditoIndustrial, "10"}, {edNotaCreditoRural, "11"}, {edNotaPromissoria, "12"},
        {edNotaPromissoriaRural, "13"}, {edTriplicataMercantil, "14"}, {edTriplicataServico, "15"},
        {edNotaSeguro, "16"}, {edRecibo, "17"}, {edFatura, "18"}, {edNotaDebito, "19"}, {edApoliceSeguro, "20"},
        {edMensalidadeEscolar, "21"}, {edParcelaConsorcio, "22"}, {edAluguel, "99"}, {edContrato, "99"},
    };
    for (const auto &[especie, codigo] : especies) {
        // The trace shows the enum ordinal rather than the code, since several kinds share "99"
        // and the code would not tell which one failed.
        SCOPED_TRACE(int(especie));
        EXPECT_EQ(Remessa240([e = especie](TboTitulo &t) { t.EspecieDocumento = e; })[2].mid(106, 2), codigo);
    }
    // One setting fills two adjacent one-character columns, 61 and 62, so the codes are compared
    // as a pair.
    const std::pair<TEmissaoBoleto, const char *> emissoes[] = {
        {ebBancoEmite, "11"}, {ebClienteEmite, "22"}, {ebBancoReemite, "41"}, {ebBancoNaoReemite, "52"}};
    for (const auto &[emissao, codigo] : emissoes) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(Remessa240([e = emissao](TboTitulo &t) { t.EmissaoBoleto = e; })[2].mid(60, 2), codigo);
    }
}

// Checks the full text of the refusals, because that is what the user gets to find the faulty
// title. Field errors name the field, its columns, the record and the value that did not fit.
TEST(Cnab240Caixa, RejectedTitles)
{
    struct Caso {
        const char *nome;
        std::function<void(TboTitulo &)> ajuste;
        QString mensagem;
    };
    // Suffix that ties an error to its title. The bank mismatch message goes without it, as it
    // already quotes the Nosso Número.
    const QString titulo = " - Nosso número: 1234567890 / Seu número: 778899";
    // The limits come from the column widths: protest days have two columns, so 120 is refused,
    // while write-off days have three, so 120 passes in FieldEdgeCases and 1000 is refused here.
    // Values are never cut to fit, since a truncated count would be a valid but different
    // instruction.
    const Caso casos[] = {
        {"other bank", [](TboTitulo &t) { t.Cedente->ContaBancaria.Banco.SetCodigo("341"); },
         "O título (Nosso Número: 1234567890) não pertence ao banco 104 (Caixa Econ. Federal)"},
        {"debit in account", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaDebitarEmConta; },
         "Ocorrência inválida em remessa" + titulo},
        {"a return occurrence", [](TboTitulo &t) { t.TipoOcorrencia = toRetornoLiquidado; },
         "Ocorrência inválida em remessa" + titulo},
        {"change of control number", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaAlterarNumeroControle; },
         "Ocorrência inválida em remessa" + titulo},
        {"other remittance occurrences", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaOutrasOcorrencias; },
         "Ocorrência inválida em remessa" + titulo},
        {"protest 120 days out does not fit two digits", [](TboTitulo &t) { t.DataProtesto = t.DataVencimento + 120; },
         "Campo DiasProtesto (posições 222 a 223) do registro segmento P: o valor '120' não cabe em 2 posições" + titulo},
        {"write-off 1000 days out", [](TboTitulo &t) { t.DataBaixa = t.DataVencimento + 1000; },
         "Campo DiasBaixa (posições 225 a 227) do registro segmento P: o valor '1000' não cabe em 3 posições" + titulo},
        {"CEP short of a digit", [](TboTitulo &t) { t.Sacado->Endereco.CEP = "0131010"; },
         "Campo Sacado.CEP (posições 129 a 136) do registro segmento Q: o valor '0131010' deve ter 8 dígitos" + titulo},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TboCobranca cob;
        ColecaoCaixa(cob, c.ajuste);
        cob.LayoutArquivo = laCNAB240;
        rtl::TStringList l;
        EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa104(cob, l); }), c.mensagem);
    }
    // A layout the bank does not support is reported by a false result, not by an exception. The
    // layout is set before the collection is filled, so this also relies on ColecaoCaixa leaving
    // it alone.
    TboCobranca outro;
    outro.LayoutArquivo = laOutro;
    ColecaoCaixa(outro);
    rtl::TStringList l;
    EXPECT_FALSE(cnab::GerarRemessa104(outro, l));
    // An empty collection is refused by both generators, called here directly and not through the
    // bank's entry point.
    TboCobranca vazia;
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessaCNAB240(vazia, l); }), "Não há títulos para gerar remessa");
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessaCNAB400(vazia, l); }), "Não há títulos para gerar remessa");
}

// Segments are numbered in the batch with five digits: 49,999 titles fill
// it (P and Q of the last are 99997 and 99998), one more is refused before
// any record is built and no file is written.
TEST(Cnab240Caixa, RemittanceBeyondTheBatchNumberingIsRefusedUpFront)
{
    // QTemporaryDir removes the directory when the test ends. It starts empty, which lets the last
    // check conclude that anything found there was written by the remittance.
    QTemporaryDir dir;
    TboCobranca cob;
    cob.LayoutArquivo = laCNAB240;
    cob.NomeArquivo = dir.filePath("remessa.txt");
    ColecaoCaixa(cob);
    // The loop starts at 1 because ColecaoCaixa has already added the first title, giving 49,999
    // in total.
    for (int i = 1; i < 49999; ++i) cob.Titulos().Add(cob.Titulos()[0]);
    rtl::TStringList l;
    ASSERT_TRUE(cnab::GerarRemessaCNAB240(cob, l));
    // 2 × 49,999 segments plus four control records make 100,002 lines.
    ASSERT_EQ(l.Count(), 2 * 49999 + 4);
    // The two trailers close the list, so the third line from the end is segment Q of the last
    // title. Its number, 2 × 49,999 = 99,998, sits in columns 9 to 13.
    EXPECT_EQ(l[l.Count() - 3].mid(8, 5), "99998");
    // The record total in the file trailer has six columns, so 100002 still fits; the five-digit
    // segment number is what limits the batch.
    EXPECT_EQ(l[l.Count() - 1].mid(23, 6), "100002");

    cob.Titulos().Add(cob.Titulos()[0]);
    // This occurrence is refused with another message when a segment is built. Getting the size
    // message instead proves that the count is checked first.
    cob.Titulos()[49999].TipoOcorrencia = toRemessaOutrasOcorrencias;  // would fail only when built
    // Goes through the collection's own method, the path that uses NomeArquivo, and then through
    // the generator directly. Both must refuse with the same text.
    EXPECT_EQ(Mensagem([&] { cob.GerarRemessa(); }),
              "A remessa teria 100000 registros (50000 títulos, segmentos P e Q no lote); o máximo é 99999");
    EXPECT_EQ(Mensagem([&] { cnab::GerarRemessaCNAB240(cob, l); }),
              "A remessa teria 100000 registros (50000 títulos, segmentos P e Q no lote); o máximo é 99999");
    // The list still held the 100,002 lines of the first call, so a count of zero shows that a
    // refused remittance also clears earlier output.
    EXPECT_EQ(l.Count(), 0);
    // Hidden files are included so that a leftover temporary file would be noticed too.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::Files | QDir::Hidden));
}

// ------------------------------------------------------------------ CNAB 240 return

namespace {

// Builds a return file header from start columns and texts. The parameters are the three things
// the reader checks here: the bank, the file type in column 143 ("2" for a return, "1" for a
// remittance) and the record type in column 8. File number and date are left out on purpose of the
// record: the reader takes them from the batch header.
QString Header240(const QString &banco = "104", const QString &tipo = "2", const QString &registro = "0")
{
    return Linha(240, {{1, banco}, {4, "0000"}, {8, registro}, {18, "2"}, {19, "12345678000190"}, {33, Num("654321", 16)},
                       {53, "01234"}, {58, "5"}, {59, Num("56789", 12)}, {71, "0"}, {73, "EMPRESA EXEMPLO LTDA"},
                       {143, tipo}});
}
// Columns 9 to 11 identify a collection return batch as "T01"; another value makes the reader
// refuse the file. The file number at 184 and the date at 192 are the ones that end up in the
// collection.
QString Lote240(const QString &servico = "T01")
{
    return Linha(240, {{1, "104"}, {4, "0001"}, {8, "1"}, {9, servico}, {184, "00000042"}, {192, "10022025"}});
}
// Segment T opens a title and carries its identification, due date, face value, payer, fee and
// reason. The parameters are the fields that the tests below vary.
QString SegT(const QString &nn, const QString &ocorrencia = "06", const QString &vencimento = "05032025")
{
    return Linha(240, {{1, "104"}, {4, "0001"}, {8, "3"}, {9, "00001"}, {14, "T"}, {16, ocorrencia}, {47, nn},
                       {59, "778899     "}, {74, vencimento}, {82, Num(15000, 15)}, {133, "1"},
                       {134, Num("12345678901", 15)}, {149, "JOSE DA SILVA"}, {199, Num(275, 15)}, {214, "MOTIVO0001"}});
}
// Segment U adds the amounts and the credit date to the title opened by T. The six amounts are all
// different, so reading one from another's columns cannot pass unnoticed.
QString SegU(const QString &credito = "07032025")
{
    return Linha(240, {{1, "104"}, {4, "0001"}, {8, "3"}, {9, "00002"}, {14, "U"}, {18, Num(50, 15)}, {33, Num(500, 15)},
                       {48, Num(125, 15)}, {63, Num(12, 15)}, {108, Num(33, 15)}, {123, Num(99, 15)}, {146, credito}});
}
// The trailers carry just the bank, batch and record type. The reader is expected to accept them
// without totals.
QString TrailerLote240() { return Linha(240, {{1, "104"}, {4, "0001"}, {8, "5"}}); }
QString TrailerArquivo240() { return Linha(240, {{1, "104"}, {4, "9999"}, {8, "9"}}); }

// Reads through the bank 104 entry point, which works out the layout from the length of the first
// line and stores it in LayoutArquivo: 240 and 400 are recognised and other lengths are refused.
bool Ler104(TboCobranca &cob, const QStringList &linhas)
{
    rtl::TStringList l(linhas);
    return cnab::LerRetorno104(cob, l);
}

} // namespace

// Round trip from hand-built lines to the collection. Beneficiary data comes from the file header,
// the number and date from the batch header, and the rest from segments T and U.
TEST(Cnab240Caixa, ReturnReadsBackEveryFieldItTakes)
{
    TboCobranca cob;
    ASSERT_TRUE(Ler104(cob, {Header240(), Lote240(), SegT("01234567890"), SegU(), TrailerLote240(), TrailerArquivo240()}));
    EXPECT_EQ(cob.LayoutArquivo, laCNAB240);
    EXPECT_EQ(cob.DataArquivo, Dia(2025, 2, 10));
    EXPECT_EQ(cob.NumeroArquivo, 42);
    ASSERT_EQ(cob.Titulos().Count(), 1);
    const TboTitulo &t = cob.Titulos()[0];
    EXPECT_EQ(t.Cedente->ContaBancaria.Banco.Codigo(), "104");
    EXPECT_EQ(t.Cedente->TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(t.Cedente->NumeroCPFCGC, "12345678000190");
    // Numeric identifiers keep their leading zeros: code, account and payer inscription come back
    // at full column width, not as the shorter numbers that were sent.
    EXPECT_EQ(t.Cedente->CodigoCedente, Num("654321", 16));
    EXPECT_EQ(t.Cedente->ContaBancaria.CodigoAgencia, "01234");
    EXPECT_EQ(t.Cedente->ContaBancaria.DigitoAgencia, "5");
    EXPECT_EQ(t.Cedente->ContaBancaria.NumeroConta, Num("56789", 12));
    EXPECT_EQ(t.Cedente->ContaBancaria.DigitoConta, "0");
    EXPECT_EQ(t.Cedente->Nome, "EMPRESA EXEMPLO LTDA");
    EXPECT_EQ(t.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(t.NossoNumero, "01234567890");
    // SeuNumero keeps its trailing blanks to the full eleven columns, while the names are returned
    // trimmed. Code that matches on SeuNumero has to allow for that.
    EXPECT_EQ(t.SeuNumero, "778899     ");
    EXPECT_EQ(t.DataVencimento, Dia(2025, 3, 5));
    EXPECT_EQ(t.ValorDocumento, rtl::Currency::FromCents(15000));
    EXPECT_EQ(t.Sacado->TipoInscricao, tiPessoaFisica);
    EXPECT_EQ(t.Sacado->NumeroCPFCGC, Num("12345678901", 15));
    EXPECT_EQ(t.Sacado->Nome, "JOSE DA SILVA");
    EXPECT_EQ(t.ValorDespesaCobranca, rtl::Currency::FromCents(275));
    EXPECT_EQ(t.MotivoRejeicaoComando, "MOTIVO0001");
    EXPECT_EQ(t.ValorMoraJuros, rtl::Currency::FromCents(50));
    EXPECT_EQ(t.ValorDesconto, rtl::Currency::FromCents(500));
    EXPECT_EQ(t.ValorAbatimento, rtl::Currency::FromCents(125));
    EXPECT_EQ(t.ValorIOF, rtl::Currency::FromCents(12));
    EXPECT_EQ(t.ValorOutrasDespesas, rtl::Currency::FromCents(33));
    EXPECT_EQ(t.ValorOutrosCreditos, rtl::Currency::FromCents(99));
    EXPECT_EQ(t.DataCredito, Dia(2025, 3, 7));
}

// Segment T alone starts a new title. The repeated U, the unknown segment Y and the second batch
// header in the middle must neither add a title nor disturb the ones around them, so three T
// segments give three titles.
TEST(Cnab240Caixa, EachTitleStartsAfreshAndStrayLinesAreSkipped)
{
    const QString outroSegmento = Linha(240, {{1, "104"}, {4, "0001"}, {8, "3"}, {14, "Y"}});
    TboCobranca cob;
    ASSERT_TRUE(Ler104(cob, {Header240(), Lote240(), SegT("1111111111"), SegU(), SegU(), outroSegmento, Lote240(),
                             SegT("22222222222", "02", "00000000"), SegT("3333333333"), SegU("00000000"), TrailerLote240(),
                             TrailerArquivo240()}));
    ASSERT_EQ(cob.Titulos().Count(), 3);
    // This title has a T but no U. Its amounts and credit date must be at their defaults, not
    // carried over from the previous title, while the beneficiary from the file header still
    // applies to it.
    const TboTitulo &semU = cob.Titulos()[1];
    EXPECT_EQ(semU.NossoNumero, "22222222222");
    EXPECT_EQ(semU.TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(semU.DataVencimento, 0);
    EXPECT_EQ(semU.ValorMoraJuros, rtl::Currency());
    EXPECT_EQ(semU.ValorDesconto, rtl::Currency());
    EXPECT_EQ(semU.ValorOutrosCreditos, rtl::Currency());
    EXPECT_EQ(semU.DataCredito, 0);
    EXPECT_EQ(semU.Cedente->Nome, "EMPRESA EXEMPLO LTDA");
    // A date of eight zeros means no date and is read as 0; the other fields of the same segment
    // are still taken.
    EXPECT_EQ(cob.Titulos()[2].DataCredito, 0);
    EXPECT_EQ(cob.Titulos()[2].ValorMoraJuros, rtl::Currency::FromCents(50));
}

// Puts one title per code into a single file. Blank codes and codes without a mapping, such as
// "04" or "29", become toRetornoOutrasOcorrencias and do not stop the reading.
TEST(Cnab240Caixa, ReturnOccurrenceTable)
{
    const std::pair<const char *, TTipoOcorrencia> casos[] = {
        {"02", toRetornoRegistroConfirmado}, {"03", toRetornoRegistroRecusado}, {"30", toRetornoRegistroRecusado},
        {"17", toRetornoLiquidado}, {"09", toRetornoBaixado}, {"12", toRetornoRecebimentoInstrucaoConcederAbatimento},
        {"13", toRetornoRecebimentoInstrucaoCancelarAbatimento}, {"14", toRetornoRecebimentoInstrucaoAlterarVencimento},
        {"19", toRetornoRecebimentoInstrucaoProtestar}, {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
        {"23", toRetornoEncaminhadoACartorio}, {"24", toRetornoRetiradoDeCartorio}, {"25", toRetornoProtestado},
        {"26", toRetornoComandoRecusado}, {"27", toRetornoRecebimentoInstrucaoAlterarDados}, {"28", toRetornoDebitoTarifas},
        {"36", toRetornoRecebimentoInstrucaoConcederDesconto}, {"37", toRetornoRecebimentoInstrucaoCancelarDesconto},
        {"43", toRetornoProtestoOuSustacaoEstornado}, {"44", toRetornoBaixaOuLiquidacaoEstornada},
        {"45", toRetornoDadosAlterados}, {"99", toRetornoOutrasOcorrencias}, {"  ", toRetornoOutrasOcorrencias},
        {"06", toRetornoLiquidado}, {"04", toRetornoOutrasOcorrencias}, {"29", toRetornoOutrasOcorrencias},
        {"31", toRetornoOutrasOcorrencias},
    };
    QStringList linhas{Header240(), Lote240()};
    for (const auto &c : casos) linhas << SegT("1", c.first);
    linhas << TrailerLote240() << TrailerArquivo240();
    TboCobranca cob;
    ASSERT_TRUE(Ler104(cob, linhas));
    ASSERT_EQ(cob.Titulos().Count(), int(std::size(casos)));
    // Titles keep the order of their lines, so index i pairs each title with its case; the code is
    // printed when one fails.
    for (int i = 0; i < cob.Titulos().Count(); ++i) EXPECT_EQ(cob.Titulos()[i].TipoOcorrencia, casos[i].second) << casos[i].first;
}

TEST(Cnab240Caixa, MalformedReturnsFailNamingTheLineAndReturnNothing)
{
    const QString t = SegT("1"), u = SegU();
    struct Caso {
        const char *nome;
        QStringList linhas;
        QString mensagem;
        TLayoutArquivo layout;
        int numeroArquivo = 42;  // what the batch header brought; 7 when it was not read
    };
    const Caso casos[] = {
        {"empty", {}, "O retorno está vazio. Não há dados para processar", laCNAB400, 7},
        {"first line of another length", {Header240() + Bs(60), Lote240()}, "Tamanho de registro inválido: 300", laOutro, 7},
        {"no return", {Header240("104", "1"), Lote240(), t, u, TrailerLote240(), TrailerArquivo240()},
         "r.ret não é um arquivo de retorno de cobrança com layout CNAB240", laCNAB240, 7},
        {"other bank", {Header240("237"), Lote240(), t, u, TrailerLote240(), TrailerArquivo240()},
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal", laCNAB240, 7},
        {"not a file header", {Header240("104", "2", "1"), Lote240(), t, u, TrailerLote240(), TrailerArquivo240()},
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240", laCNAB240, 7},
        {"not a collection batch", {Header240(), Lote240("C01"), t, u, TrailerLote240(), TrailerArquivo240()},
         "Este não é um lote de retorno de cobrança", laCNAB240, 7},
        {"short segment", {Header240(), Lote240(), t, u.left(200), TrailerLote240(), TrailerArquivo240()},
         "Linha 4: registro de 200 caracteres; esperado 240", laCNAB240},
        {"cut before the trailers", {Header240(), Lote240(), t, u, t, u},
         "Linha 5: esperado o trailer de lote (registro tipo 5), encontrado '" + t.left(20) + "'", laCNAB240},
        {"header and batch only", {Header240(), Lote240()},
         "Linha 3: esperado o header de lote, os títulos e os trailers de lote e de arquivo; o arquivo tem 2 linhas", laCNAB240, 7},
        {"letters in an amount", {Header240(), Lote240(), t, SegU().replace(20, 3, "ABC"), TrailerLote240(), TrailerArquivo240()},
         "Linha 4, posições 18 a 32 (ValorMoraJuros): esperado um número, encontrado '" + Num(50, 15).replace(3, 3, "ABC") + "'", laCNAB240},
        {"date that does not exist", {Header240(), Lote240(), SegT("1", "06", "30022025"), u, TrailerLote240(), TrailerArquivo240()},
         "Linha 3, posições 74 a 81 (DataVencimento): esperado uma data ddmmaaaa, encontrado '30022025'", laCNAB240},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TboCobranca cob;
        cob.NomeArquivo = "r.ret";
        // The number 7 and the blank title are markers: the number shows whether the batch header
        // was reached, and the title must be gone after each failure, even for an empty file.
        cob.NumeroArquivo = 7;
        cob.Titulos().Add(TboTitulo());
        EXPECT_EQ(Mensagem([&] { Ler104(cob, c.linhas); }), c.mensagem);
        EXPECT_EQ(cob.Titulos().Count(), 0);
        EXPECT_EQ(cob.LayoutArquivo, c.layout);
        EXPECT_EQ(cob.NumeroArquivo, c.numeroArquivo);
        // The date is set along with the file number, so it is either the batch header's date or
        // still unset.
        EXPECT_EQ(cob.DataArquivo, c.numeroArquivo == 42 ? Dia(2025, 2, 10) : 0);
    }
    TboCobranca cob;
    // Calling the CNAB 240 reader directly skips the choice of layout by length, so its own length
    // check has to catch the 239 characters. The layout becomes laOutro, replacing the default
    // laCNAB400.
    rtl::TStringList curta({Header240().left(239), Lote240()});
    EXPECT_EQ(Mensagem([&] { cnab::LerRetornoCNAB240(cob, curta); }), "Tamanho de registro diferente de 240 bytes. Tamanho = 239 bytes");
    EXPECT_EQ(cob.LayoutArquivo, laOutro);
}

// ------------------------------------------------------------------ CNAB 400 of 104

TEST(Cnab400Caixa, RemittanceOfOneTitleFieldByField)
{
    // Each carriage return and line feed in the instructions becomes a blank, which is why two
    // blanks separate the texts at column 77. The final pair disappears into the padding. A raw
    // line break there would split the record in two.
    const rtl::TStringList l = Remessa400([](TboTitulo &t) { t.Instrucoes.SetText("PROTESTAR\r\nNAO RECEBER\r\n"); });
    // In this layout a title takes a single record, between the header and the trailer. The last
    // six columns number the lines from 000001.
    ASSERT_EQ(l.Count(), 3);
    ConfereRegistro(l[0], 400,
                    {{1, 11, "01REMESSA01"}, {12, 15, Esq("COBRANCA", 15)}, {27, 4, "1234"}, {31, 11, Num("56789", 11)},
                     {42, 1, "0"}, {43, 4, Bs(4)}, {47, 30, Nome30}, {77, 3, "104"}, {80, 15, Esq("C ECON FEDERAL", 15)},
                     {95, 6, "100225"}, {101, 289, Bs(289)}, {390, 5, "00042"}, {395, 6, "000001"}});
    ConfereRegistro(l[1], 400,
                    {{1, 1, "1"}, {2, 2, "02"}, {4, 14, "12345678000190"}, {18, 4, "1234"}, {22, 11, Num("56789", 11)},
                     {33, 1, "0"}, {34, 2, Bs(2)}, {36, 2, "00"}, {38, 25, Esq("778899", 25)}, {63, 10, "1234567890"},
                     {73, 1, "0"}, {74, 3, Bs(3)}, {77, 30, Esq("PROTESTAR  NAO RECEBER", 30)}, {107, 2, "01"},
                     {109, 2, "01"}, {111, 10, Esq("778899", 10)}, {121, 6, "050325"}, {127, 13, Num(15000, 13)},
                     {140, 3, "104"}, {143, 5, Zs(5)}, {148, 2, "09"}, {150, 1, "A"}, {151, 6, "010225"}, {157, 4, Bs(4)},
                     {161, 13, Num(50, 13)}, {174, 6, "010325"}, {180, 13, Num(500, 13)}, {193, 13, Zs(13)},
                     {206, 13, Num(125, 13)},
                     {219, 2, "01"}, {221, 14, Num("12345678901", 14)}, {235, 40, Esq("JOSE DA SILVA", 40)},
                     {275, 40, Endereco40}, {315, 12, Esq("CENTRO", 12)}, {327, 8, "01310100"},
                     {335, 15, Esq("SAO PAULO", 15)}, {350, 2, "SP"}, {352, 6, Zs(6)}, {358, 10, Zs(10)}, {368, 22, Bs(22)},
                     {390, 2, "00"}, {392, 2, "00"}, {394, 1, "1"}, {395, 6, "000002"}});
    ConfereRegistro(l[2], 400, {{1, 1, "9"}, {2, 393, Bs(393)}, {395, 6, "000003"}});
}

TEST(Cnab400Caixa, EdgeCasesAndRejections)
{
    // Leading zeros do not count towards the width: twelve digits starting with zero lose that
    // zero and fit the eleven columns. Compare the account of twelve significant digits below,
    // which is refused.
    EXPECT_EQ(Remessa400([](TboTitulo &t) { t.Cedente->ContaBancaria.NumeroConta = "012345678901"; })[1].mid(21, 11), "12345678901");
    // A missing account digit is sent as a blank, not as zero, which would be a valid digit.
    EXPECT_EQ(Remessa400([](TboTitulo &t) { t.Cedente->ContaBancaria.DigitoConta = ""; })[1].mid(32, 1), " ");

    struct Caso {
        const char *nome;
        std::function<void(TboTitulo &)> ajuste;
        QString mensagem;
    };
    // Write-off is accepted in CNAB 240 as "02" but refused here. The account error names the
    // header columns 31 to 41, because the header is built first from the beneficiary's account,
    // yet it still quotes the title.
    const Caso casos[] = {
        {"write-off cannot travel as a registration", [](TboTitulo &t) { t.TipoOcorrencia = toRemessaBaixar; },
         "Ocorrência inválida em remessa - Nosso número: 1234567890 / Seu número: 778899"},
        {"account of 12 significant digits", [](TboTitulo &t) { t.Cedente->ContaBancaria.NumeroConta = "123456789012"; },
         "Campo NumeroConta (posições 31 a 41) do registro header: o valor '123456789012' não cabe em 11 posições - Nosso número: 1234567890 / Seu número: 778899"},
        {"other bank", [](TboTitulo &t) { t.Cedente->ContaBancaria.Banco.SetCodigo("001"); },
         "Titulo não pertence ao banco 104 - Caixa Econ. Federal"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TboCobranca cob;
        ColecaoCaixa(cob, c.ajuste);
        rtl::TStringList l;
        EXPECT_EQ(Mensagem([&] { cnab::GerarRemessa104(cob, l); }), c.mensagem);
    }
}

namespace {

// The identification text fills columns 1 to 19. Unlike in CNAB 240, the file date and number are
// in this first record, as there is no batch header.
QString Header400Caixa(const QString &banco = "104")
{
    return Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA EXEMPLO LTDA"}, {77, banco}, {95, "100225"},
                       {390, "00042"}, {395, "000001"}});
}
// One record holds the whole title. The amounts differ from each other so that swapped columns
// show up, and the parameters are the fields whose conversion the tests vary: occurrence, credit
// date and reason.
QString Detalhe400Caixa(const QString &ocorrencia = "21", const QString &credito = "070325", const QString &motivo = "000")
{
    return Linha(400, {{1, "1"}, {2, "02"}, {4, "12345678000190"}, {18, "1234"}, {22, Num("56789", 11)}, {33, "0"},
                       {38, "778899"}, {63, "1234567890"}, {80, motivo}, {107, "01"}, {109, ocorrencia}, {153, Num(15000, 13)},
                       {176, Num(275, 13)}, {215, Num(12, 13)}, {228, Num(125, 13)}, {241, Num(500, 13)},
                       {267, Num(50, 13)}, {280, Num(99, 13)}, {294, credito}, {325, "JOSE DA SILVA"}});
}
QString Trailer400Caixa() { return Linha(400, {{1, "9"}}); }

} // namespace

TEST(Cnab400Caixa, ReturnReadsBackEveryFieldItTakes)
{
    TboCobranca cob;
    // The last two details sit on either side of the two-digit year boundary: 70 is read as 1970
    // and 69 as 2069.
    ASSERT_TRUE(Ler104(cob, {Header400Caixa(), Detalhe400Caixa(), Detalhe400Caixa("99", "070325", "048"),
                             Detalhe400Caixa("00", "010170"), Detalhe400Caixa("01", "311269"), Trailer400Caixa()}));
    EXPECT_EQ(cob.LayoutArquivo, laCNAB400);
    EXPECT_EQ(cob.DataArquivo, Dia(2025, 2, 10));
    EXPECT_EQ(cob.NumeroArquivo, 42);
    ASSERT_EQ(cob.Titulos().Count(), 4);
    const TboTitulo &t = cob.Titulos()[0];
    EXPECT_EQ(t.Cedente->TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(t.Cedente->NumeroCPFCGC, "12345678000190");
    EXPECT_EQ(t.Cedente->ContaBancaria.Banco.Codigo(), "104");
    EXPECT_EQ(t.Cedente->Nome, "EMPRESA EXEMPLO LTDA");
    // SeuNumero and the payer's name keep their padding in this layout, while the beneficiary's
    // name is trimmed. In CNAB 240 the payer's name comes back trimmed as well.
    EXPECT_EQ(t.SeuNumero, Esq("778899", 25));
    EXPECT_EQ(t.ValorDocumento, rtl::Currency::FromCents(15000));
    EXPECT_EQ(t.ValorIOF, rtl::Currency::FromCents(12));
    EXPECT_EQ(t.ValorAbatimento, rtl::Currency::FromCents(125));
    EXPECT_EQ(t.ValorDesconto, rtl::Currency::FromCents(500));
    EXPECT_EQ(t.ValorMoraJuros, rtl::Currency::FromCents(50));
    EXPECT_EQ(t.ValorOutrosCreditos, rtl::Currency::FromCents(99));
    EXPECT_EQ(t.NossoNumero, "1234567890");
    EXPECT_EQ(t.Cedente->ContaBancaria.CodigoAgencia, "1234");
    EXPECT_EQ(t.Cedente->ContaBancaria.NumeroConta, Num("56789", 11));
    EXPECT_EQ(t.Cedente->ContaBancaria.DigitoConta, "0");
    EXPECT_EQ(t.TipoOcorrencia, toRetornoLiquidado);
    EXPECT_EQ(t.MotivoRejeicaoComando, "000");
    EXPECT_EQ(t.Carteira, "01");
    EXPECT_EQ(t.ValorDespesaCobranca, rtl::Currency::FromCents(275));
    EXPECT_EQ(t.DataCredito, Dia(2025, 3, 7));
    EXPECT_EQ(t.Sacado->Nome, Esq("JOSE DA SILVA", 30));
    // Code "99" means a refused registration here, whereas in the CNAB 240 table it falls under
    // other occurrences.
    EXPECT_EQ(cob.Titulos()[1].TipoOcorrencia, toRetornoRegistroRecusado);
    EXPECT_EQ(cob.Titulos()[1].MotivoRejeicaoComando, "048");
    EXPECT_EQ(cob.Titulos()[2].TipoOcorrencia, toRetornoOutrasOcorrencias);
    EXPECT_EQ(cob.Titulos()[2].DataCredito, Dia(1970, 1, 1));
    EXPECT_EQ(cob.Titulos()[3].TipoOcorrencia, toRetornoRegistroConfirmado);
    EXPECT_EQ(cob.Titulos()[3].DataCredito, Dia(2069, 12, 31));
}

// This table is separate from the CNAB 240 one, and the same digits can mean something else: "02"
// is a write-off here but a confirmed registration there, and "06" is changed data here but a
// payment there. Do not merge the two.
TEST(Cnab400Caixa, ReturnOccurrenceTableAndMalformedFiles)
{
    const std::pair<const char *, TTipoOcorrencia> casos[] = {
        {"02", toRetornoBaixado}, {"23", toRetornoBaixado}, {"24", toRetornoBaixado},
        {"03", toRetornoAbatimentoConcedido}, {"04", toRetornoAbatimentoCancelado},
        {"05", toRetornoVencimentoAlterado}, {"06", toRetornoDadosAlterados}, {"12", toRetornoDadosAlterados},
        {"30", toRetornoDadosAlterados}, {"20", toRetornoTituloEmSer}, {"22", toRetornoLiquidado},
        {"25", toRetornoProtestado}, {"26", toRetornoEncaminhadoACartorio}, {"27", toRetornoProtestoSustado},
        {"28", toRetornoProtestoOuSustacaoEstornado}, {"29", toRetornoProtestoOuSustacaoEstornado},
        {"31", toRetornoDebitoTarifas}, {"32", toRetornoDebitoTarifas}, {"33", toRetornoBaixaOuLiquidacaoEstornada},
        {"13", toRetornoOutrasOcorrencias}, {"  ", toRetornoOutrasOcorrencias},
        {"01", toRetornoRegistroConfirmado}, {"07", toRetornoDadosAlterados}, {"09", toRetornoDadosAlterados},
        {"21", toRetornoLiquidado}, {"19", toRetornoOutrasOcorrencias}, {"34", toRetornoOutrasOcorrencias},
        {"99", toRetornoRegistroRecusado}, {"00", toRetornoOutrasOcorrencias},
    };
    QStringList linhas{Header400Caixa()};
    for (const auto &c : casos) linhas << Detalhe400Caixa(c.first);
    linhas << Trailer400Caixa();
    TboCobranca cob;
    ASSERT_TRUE(Ler104(cob, linhas));
    ASSERT_EQ(cob.Titulos().Count(), int(std::size(casos)));
    for (int i = 0; i < cob.Titulos().Count(); ++i) EXPECT_EQ(cob.Titulos()[i].TipoOcorrencia, casos[i].second) << casos[i].first;

    // The collection is reused with its titles still in it, so the later count of zero shows that
    // a failed reading removes the previous result. The name is set because the message quotes it.
    cob.NomeArquivo = "c.ret";
    // A single wrong letter in the identification text is enough to refuse the file.
    EXPECT_EQ(Mensagem([&] { Ler104(cob, {Linha(400, {{1, "02RETORNO01COBRANCX"}}), Trailer400Caixa()}); }),
              "c.ret não é um arquivo de retorno de cobrança com layout CNAB400");
    EXPECT_EQ(Mensagem([&] { Ler104(cob, {Header400Caixa("341"), Trailer400Caixa()}); }),
              "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal");
    EXPECT_EQ(cob.Titulos().Count(), 0);
    // As with the 240 reader, a direct call has to reject a record one character short by itself
    // and leave the layout as laOutro.
    rtl::TStringList curta({Header400Caixa().left(399)});
    EXPECT_EQ(Mensagem([&] { cnab::LerRetornoCNAB400(cob, curta); }), "Tamanho de registro diferente de 400 bytes. Tamanho = 399 bytes");
    EXPECT_EQ(cob.LayoutArquivo, laOutro);
}
