// The text report of a collection.
#include "CnabTeste.h"

#include "platform/rtl/Win1252.h"

#include <QFile>
#include <QTemporaryDir>

using namespace bo;
using namespace cnabteste;

namespace {

// Copies out the lines of a newly requested report, so a test can change the collection and call
// this again to see the effect of that change.
QStringList Relatorio(const TboCobranca &cob)
{
    return cob.Relatorio()->List();
}

// The lines of title block i (0-based), without the report head.
QStringList Bloco(const QStringList &linhas, int i)
{
    // The report head takes up indices 0 to 8, so the first title block starts at index 9. If the
    // head gains or loses a line, this number has to follow, as do the size checks that add 9.
    int inicio = 9;
    // Each block ends in a rule of 80 dashes, and the next one starts right after it. With a first
    // block of 25 lines, its rule is at index 33 and block 1 starts at 34. The index i must name
    // an existing block: indexOf gives -1 when no rule is left, which would send inicio back to 0,
    // into the head.
    for (int b = 0; b < i; ++b) inicio = int(linhas.indexOf(QString(80, '-'), inicio)) + 1;
    const int fim = int(linhas.indexOf(QString(80, '-'), inicio));
    // The + 1 keeps the closing rule in the result, so the expected lists end with it.
    return linhas.mid(inicio, fim - inicio + 1);
}

} // namespace

TEST(Relatorio, HeadOfAnEmptyCollection)
{
    TboCobranca cob;
    cob.NomeArquivo = "/tmp/r.txt";
    cob.NumeroArquivo = 7;
    cob.DataArquivo = rtl::EncodeDateTime(2025, 2, 10, 9, 30, 0);
    // Layout and movement are not set here, so CNAB400 and Retorno are the values a new collection
    // starts with. The loops below cover the other values.
    EXPECT_EQ(Relatorio(cob), (QStringList{QString(80, '='), "", "Nome do arquivo  : /tmp/r.txt", "Número do arquivo: 7",
                                           "Data do arquivo  : 10/02/2025 09:30:00", "Layout do arquivo: CNAB400",
                                           "Tipo de movimento: Retorno", "", QString(80, '=')}));
    const std::pair<TLayoutArquivo, const char *> layouts[] = {{laCNAB240, "CNAB240"}, {laOutro, "Outro"}};
    for (const auto &l : layouts) {
        cob.LayoutArquivo = l.first;
        EXPECT_EQ(Relatorio(cob)[5], QString("Layout do arquivo: ") + l.second);
    }
    const std::pair<TTipoMovimento, const char *> movimentos[] = {
        {tmRemessa, "Remessa"}, {tmRemessaTeste, "Remessa - Teste"}, {tmRetornoTeste, "Retorno - Teste"}, {tmOutro, "Outro"}};
    for (const auto &m : movimentos) {
        cob.TipoMovimento = m.first;
        EXPECT_EQ(Relatorio(cob)[6], QString("Tipo de movimento: ") + m.second);
    }
    // A date without a time of day is printed alone, where 09:30:00 was appended above.
    cob.DataArquivo = Dia(2025, 2, 10);
    EXPECT_EQ(Relatorio(cob)[4], "Data do arquivo  : 10/02/2025");
}

TEST(Relatorio, BlockOfARemittanceTitle)
{
    TboCobranca cob;
    TboTitulo t;
    PreencherTitulo(t, "341");
    // The text goes in without a final line break, but the report shows it with one. It also stays
    // a single list entry with its breaks inside, so it counts as one line in the size check.
    t.Instrucoes.SetText("PROTESTAR\r\nNAO RECEBER");
    Colecao(cob, t);
    const QStringList linhas = Relatorio(cob);
    EXPECT_EQ(Bloco(linhas, 0),
              (QStringList{"",
                           "Tipo ocorrência  : Registrar o título no banco",
                           "Seu número       : SN0001",
                           "Nosso número     : 12345678",
                           "Carteira         : 109",
                           "Número documento : DOC1",
                           "Data documento   : 01/02/2025",
                           "Data vencimento  : 05/03/2025",
                           "Valor documento  : 150,00",
                           "Valor abatimento : 1,25",
                           "Desconto até     : 01/03/2025",
                           "Vr. desconto/dia : 5,00",
                           "Juros a partir de: 06/03/2025",
                           "Valor juros/dia  : 0,50",
                           "CEDENTE",
                           " Nome / CNPJ     : Empresa Exemplo Ltda / 12.345.678/0001-90",
                           " Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 1234 / 56789-0",
                           " Código cedente  : 654321-7",
                           "SACADO",
                           " Nome / CPF      : José da Silva / 123.456.789-01",
                           " Endereço        : Rua das Flores 100 Apto 1 - Centro - São Paulo - SP - 01310-100",
                           "<INSTRUÇÕES>     :",
                           "PROTESTAR\r\nNAO RECEBER\r\n",
                           "",
                           QString(80, '-')}));
    // Nine head lines plus one block of 25: nothing follows the rule of the last title.
    EXPECT_EQ(linhas.size(), 9 + 25);
}

TEST(Relatorio, ConditionalLinesOfReturnTitles)
{
    TboCobranca cob;
    cob.TipoMovimento = tmRetorno;
    TboTitulo t;
    t.TipoOcorrencia = toRetornoLiquidado;
    // The blanks around the code are deliberate: the reason is expected untrimmed after the label.
    t.MotivoRejeicaoComando = "  A1 ";
    t.DataCredito = Dia(2025, 3, 7);
    t.DataOcorrencia = Dia(2025, 3, 6);
    t.ValorDocumento = rtl::Currency::FromCents(123456789);
    t.ValorDespesaCobranca = rtl::Currency::FromCents(275);
    t.ValorDesconto = rtl::Currency(10);
    t.ValorMoraJuros = rtl::Currency::FromCents(50);
    t.ValorOutrosCreditos = rtl::Currency::FromCents(100);
    t.ValorOutrasDespesas = rtl::Currency::FromCents(25);
    t.ValorIOF = rtl::Currency::FromCents(7);
    t.DataProtesto = Dia(2025, 4, 1);
    t.DataBaixa = Dia(2025, 5, 1);
    t.DataAbatimento = Dia(2025, 3, 1);
    // With tiOutro the label becomes Inscrição and the number is printed as it stands, without a
    // CPF or CNPJ mask. The Cedente is left unfilled, so its line shows the CPF mask with blanks
    // in place of digits.
    t.Sacado->TipoInscricao = tiOutro;
    t.Sacado->NumeroCPFCGC = "ABC-123";
    t.Sacado->Nome = "Fulano";
    // The collection keeps its own copy, so t can be altered and added again as the second title
    // without disturbing block 0.
    cob.Titulos().Add(t);
    t.TipoOcorrencia = toRetornoCustasEdital;
    // A zero amount drops the mora/juros amount line from the second block, even though a date for
    // it is set next.
    t.ValorMoraJuros = {};
    t.DataMoraJuros = Dia(2025, 3, 8);
    cob.Titulos().Add(t);

    const QStringList b = Bloco(Relatorio(cob), 0);
    // The credit is 1.234.567,89 - 2,75 - 10,00 + 0,50 + 1,00 - 0,25 = 1.234.556,39. The 0,25 of
    // other expenses is deducted without a line of its own, while the IOF of 0,07 has a line but
    // does not enter the sum. Fields left empty, such as Seu número and Carteira, give no line at
    // all.
    EXPECT_EQ(b, (QStringList{"",
                              "Tipo ocorrência  : O título foi liquidado",
                              "Motivo rejeição  :   A1 ",
                              "Data ocorrência  : 06/03/2025",
                              "Data crédito     : 07/03/2025",
                              "Valor documento  : 1.234.567,89",
                              "Despesa cobrança : 2,75",
                              "Abatimento até   : 01/03/2025",
                              "Valor desconto   : 10,00",
                              "Valor mora/juros : 0,50",
                              "Outros acréscimos: 1,00",
                              "Valor IOF        : 0,07",
                              "Valor do crédito : 1.234.556,39",
                              "Protestar em     : 01/04/2025",
                              "Baixar em        : 01/05/2025",
                              "CEDENTE",
                              " Nome / CPF      :  /    .   .   -  ",
                              "SACADO",
                              " Nome / Inscrição: Fulano / ABC-123",
                              "",
                              QString(80, '-')}));
    const QStringList segundo = Bloco(Relatorio(cob), 1);
    // Index 1, because a block opens with an empty line. This occurrence type gets the general
    // text for unidentified ones.
    EXPECT_EQ(segundo[1], "Tipo ocorrência  : Outra ocorrência não identificada");
    EXPECT_FALSE(segundo.join("\n").contains("juros"));
}

TEST(Relatorio, CheckDigitOnRequestAndBankFailures)
{
    TboCobranca cob;
    TboTitulo t;
    PreencherTitulo(t, "341");
    Colecao(cob, t);
    // The flag has to be set on the stored title, since changing t after Colecao would not reach
    // it.
    cob.Titulos()[0].Cedente->ContaBancaria.ImprimirDigitoBoleto = 1;  // Add's copy leaves it out
    const QString linha = Bloco(Relatorio(cob), 0)[3];
    EXPECT_EQ(linha, "Nosso número     : 12345678-" + t.DigitoNossoNumero());

    // Here the bank of the Sacado is changed, not that of the Cedente. One title with an
    // unavailable bank makes the whole report fail with this message instead of leaving out a
    // line.
    cob.Titulos()[0].Sacado->ContaBancaria.Banco.SetCodigo("999");
    EXPECT_EQ(Mensagem([&] { cob.Relatorio(); }), "O banco 999 não está disponível");
}

TEST(Relatorio, TitleReadFromAnItauReturn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TboCobranca cob;
    cob.NomeArquivo = dir.filePath("itau.ret");
    // Layout and movement start with values that differ from the file's, so the CNAB400 and
    // Retorno expected below can only come from LerRetorno.
    cob.LayoutArquivo = laCNAB240;
    cob.TipoMovimento = tmRemessa;
    // Each pair gives a column, counted from 1, and the text placed there in a 400-character
    // record. Amounts are 13 digits in cents: 15000 is read as 150,00 and 275 as 2,75. Dates are
    // day, month and two-digit year, so 100225 becomes 10/02/2025.
    const QStringList linhas{
        Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA EXEMPLO LTDA"}, {77, "341"}, {95, "100225"}, {109, "00042"}}),
        Linha(400, {{1, "1"}, {2, "02"}, {4, "12345678000190"}, {18, "1234"}, {24, "56789"}, {29, "0"}, {38, "SN0001"},
                    {63, "12345678"}, {83, "109"}, {109, "06"}, {153, Num(15000, 13)}, {174, "01"}, {176, Num(275, 13)},
                    {296, "070325"}, {325, "JOSE DA SILVA"}}),
        Linha(400, {{1, "9"}})};
    QFile f(cob.NomeArquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtl::Win1252::Encode(linhas.join("\r\n") + "\r\n"));
    // Closing flushes the buffered data to disk before LerRetorno opens the file by name.
    f.close();
    ASSERT_TRUE(cob.LerRetorno());

    const QStringList r = Relatorio(cob);
    EXPECT_EQ(r.mid(0, 9), (QStringList{QString(80, '='), "", "Nome do arquivo  : " + cob.NomeArquivo,
                                        "Número do arquivo: 42", "Data do arquivo  : 10/02/2025",
                                        "Layout do arquivo: CNAB400", "Tipo de movimento: Retorno", "", QString(80, '=')}));
    // Text fields keep the padding of their columns: SN0001 fills 25 characters and the name 30.
    // The record holds no registration number for the Sacado, so the label is Inscrição and
    // nothing follows the slash. The credit is 150,00 - 2,75 = 147,25.
    EXPECT_EQ(Bloco(r, 0), (QStringList{"",
                                        "Tipo ocorrência  : O título foi liquidado",
                                        "Seu número       : SN0001" + Bs(19),
                                        "Nosso número     : 12345678",
                                        "Carteira         : 109",
                                        "Data crédito     : 07/03/2025",
                                        "Valor documento  : 150,00",
                                        "Despesa cobrança : 2,75",
                                        "Valor do crédito : 147,25",
                                        "CEDENTE",
                                        " Nome / CNPJ     : EMPRESA EXEMPLO LTDA / 12.345.678/0001-90",
                                        " Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 1234 / 56789-0",
                                        " Código cedente  : 56789-0",
                                        "SACADO",
                                        " Nome / Inscrição: JOSE DA SILVA" + Bs(17) + " / ",
                                        "",
                                        QString(80, '-')}));
    // Only the detail record yields a block, here of 17 lines; the first and last records add
    // none.
    EXPECT_EQ(r.size(), 9 + 17);
}
