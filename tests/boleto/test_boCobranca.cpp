// The title model, the shaping and check-digit routines, the due-date factor,
// the barcode, its typeable line and its bars.
#include "boleto/boBancoRegra.h"
#include "boleto/boCobranca.h"
#include "boTesteBoleto.h"

#include "platform/rtl/Exceptions.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bo;
using teste::Data;

namespace {

// Itaú, branch 0057, account 12345, portfolio 109, number 12345678.
void PreencherItau(TboTitulo &t)
{
    // The agency goes in as "57", without its leading zero. The free field of the barcode expected
    // further down, 109 12345678 0 0057 12345 7 000, holds it padded to four digits.
    t.Cedente->ContaBancaria.Banco.SetCodigo("341");
    t.Cedente->ContaBancaria.CodigoAgencia = "57";
    t.Cedente->ContaBancaria.NumeroConta = "12345";
    t.Carteira = "109";
    t.NossoNumero = "12345678";
    t.DataVencimento = Data(2025, 3, 5);
    t.ValorDocumento = rtl::Currency(150);
}

// Runs the callable and hands back the text of the rtl::Exception it raised, so a test can compare
// the whole message. Conversion errors are caught here too, being derived from that class. Any
// other exception type passes through to the test framework.
template <class Fn>
QString MensagemDe(Fn fn)
{
    try {
        fn();
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    // Returned when nothing was raised. It matches none of the expected messages, so a missing
    // refusal shows up as a failed comparison instead of passing unnoticed.
    return "(nada levantado)";
}

} // namespace

// ------------------------------------------------------------------ model

TEST(Modelo, DefaultsOfANewTitle)
{
    TboTitulo t;
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.ImprimeComprovanteEntrega, aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro, tNao);
    EXPECT_EQ(t.TipoOcorrencia, toRemessaRegistrar);
    EXPECT_EQ(t.Sacado->TipoInscricao, tiPessoaFisica);
    // Zero stands for "no due date": the factor routine turns it into "0000" instead of counting
    // days from it.
    EXPECT_EQ(t.DataVencimento, 0.0);
    EXPECT_EQ(t.ValorDocumento, rtl::Currency());
    EXPECT_TRUE(t.Cedente->ContaBancaria.Banco.Codigo().isEmpty());
    // The numeric values and the one-byte size are pinned, so renumbering these enums or changing
    // their underlying type fails here.
    EXPECT_EQ(toRetornoOutrasOcorrencias, 70);
    EXPECT_EQ(edWarrant, 30);
    EXPECT_EQ(sizeof(TTipoOcorrencia), 1u);
}

TEST(Modelo, BankCodeIsNormalisedAndCarriesItsDigit)
{
    struct Caso { const char *escrito, *lido, *digito; };
    // Digits as the banks publish their codes: 001-9, 237-2, 341-7, 104-0,
    // 033-7, 756-0, 399-9, 422-7.
    const Caso casos[] = {{"1", "001", "9"},     {"237", "237", "2"}, {"341", "341", "7"}, {"104", "104", "0"},
                          {"033", "033", "7"},   {"756", "756", "0"}, {"399", "399", "9"}, {"422", "422", "7"},
                          {"0341", "341", "7"},  {"12345", "345", ""}, {"0", "", ""},       {"000", "", ""},
                          {"", "", ""},          {" 1 ", "001", "9"}};
    // A code is trimmed, padded to three digits, and cut to its last three when longer: " 1 "
    // gives "001" and "12345" gives "345". A code made only of zeros counts as no code at all and
    // reads back empty.
    for (const Caso &c : casos) {
        TboBanco b;
        b.SetCodigo(c.escrito);
        EXPECT_EQ(b.Codigo(), QString(c.lido)) << c.escrito;
        // An empty expected digit means the digit is not checked for that case, as for "345".
        if (*c.digito) {
            EXPECT_EQ(b.Digito(), QString(c.digito)) << c.escrito;
        }
    }
    TboBanco vazio;
    EXPECT_EQ(vazio.Digito(), "");
    TboBanco letras;
    letras.SetCodigo("abc");
    // Letters are accepted and kept in upper case; no conversion error is raised here.
    EXPECT_EQ(letras.Codigo(), "ABC");
}

TEST(Modelo, AssignCopiesOnlyItsListedProperties)
{
    TboTitulo origem, destino;
    PreencherItau(origem);
    TboContaBancaria &co = origem.Cedente->ContaBancaria;
    // From here on the source gets a distinct value in properties that Assign copies and in
    // properties that it leaves alone, so the checks below can tell the two kinds apart.
    co.DigitoAgencia = "1";
    co.BancoCorrespondente = "422";
    co.CIP = "130";
    co.ImprimirDigitoBoleto = 1;
    co.NossoNumeroRegraPadrao = 1;
    co.BoletoResponsabilidade = "S";
    co.UsoBanco = "USO";
    origem.Cedente->CodigoCedente = "12345";
    origem.Cedente->IdentificacaoEmpresa = "ID";
    origem.Cedente->CodigoEmpresaBanco = "EMP";
    origem.Cedente->Cedente7posicoes = true;
    origem.Cedente->Endereco.Cidade = "Vitória";
    origem.Sacado->Nome = "Pagador";
    origem.Sacado->TipoInscricao = tiPessoaJuridica;
    origem.SacadoAvalista->NumeroCPFCGC = "123";
    origem.Instrucoes.Add("Não receber após o vencimento");
    origem.Parcela = "2";
    origem.GeraObsevacaoPadraoVariaveis = 1;
    origem.DataJuliana = "0645";
    origem.ChaveASBACE = "chave";
    origem.TipoImpressaoBoleto = 1;
    origem.EmissaoQrCode->ChavePIX = "pix";
    origem.QRCodePix->QrCode = "br";
    origem.Tag = 7;
    origem.SetName("boBoleto");

    // The target gets its own values in properties outside the copied list. Without them, "left
    // untouched" could not be told from "copied as empty".
    destino.Cedente->ContaBancaria.BancoCorrespondente = "707";
    destino.Cedente->ContaBancaria.CIP = "999";
    destino.Cedente->IdentificacaoEmpresa = "proprio";
    destino.DataJuliana = "1111";
    destino.EmissaoQrCode->ChavePIX = "minha";

    destino.Assign(origem);

    const TboContaBancaria &cd = destino.Cedente->ContaBancaria;
    EXPECT_EQ(cd.Banco.Codigo(), "341");
    EXPECT_EQ(cd.CodigoAgencia, "57");
    EXPECT_EQ(cd.DigitoAgencia, "1");
    EXPECT_EQ(cd.UsoBanco, "USO");
    // The source held "422" and "130" here; the target's own values survive. The flags below stay
    // at their defaults although the source had them set to 1.
    EXPECT_EQ(cd.BancoCorrespondente, "707");
    EXPECT_EQ(cd.CIP, "999");
    EXPECT_EQ(cd.ImprimirDigitoBoleto, 0);
    EXPECT_EQ(cd.NossoNumeroRegraPadrao, 0);
    EXPECT_EQ(cd.BoletoResponsabilidade, "");
    EXPECT_EQ(destino.Cedente->CodigoCedente, "12345");
    EXPECT_TRUE(destino.Cedente->Cedente7posicoes);
    EXPECT_EQ(destino.Cedente->IdentificacaoEmpresa, "proprio");
    // The cedente is copied property by property: CodigoCedente and Cedente7posicoes arrive, while
    // CodigoEmpresaBanco stays empty and IdentificacaoEmpresa keeps the target's value.
    EXPECT_EQ(destino.Cedente->CodigoEmpresaBanco, "");
    EXPECT_EQ(destino.Cedente->Endereco.Cidade, "Vitória");
    EXPECT_EQ(destino.Sacado->Nome, "Pagador");
    EXPECT_EQ(destino.Sacado->TipoInscricao, tiPessoaJuridica);
    EXPECT_EQ(destino.SacadoAvalista->NumeroCPFCGC, "123");
    EXPECT_EQ(destino.NossoNumero, "12345678");
    EXPECT_EQ(destino.DataVencimento, Data(2025, 3, 5));
    EXPECT_EQ(destino.ValorDocumento, rtl::Currency(150));
    EXPECT_EQ(destino.Instrucoes.List(), QStringList{"Não receber após o vencimento"});
    EXPECT_EQ(destino.Parcela, "2");
    EXPECT_EQ(destino.GeraObsevacaoPadraoVariaveis, 1);
    EXPECT_EQ(destino.DataJuliana, "1111");
    EXPECT_EQ(destino.ChaveASBACE, "");
    EXPECT_EQ(destino.TipoImpressaoBoleto, 0);
    EXPECT_EQ(destino.EmissaoQrCode->ChavePIX, "minha");
    EXPECT_EQ(destino.QRCodePix->QrCode, "");
    // The Tag and the name belong to each object, so the copy does not take on those of its
    // source.
    EXPECT_EQ(destino.Tag, 0);
    EXPECT_EQ(destino.Name(), "");

    // The list is copied, not shared.
    origem.Instrucoes.Add("outra");
    EXPECT_EQ(destino.Instrucoes.Count(), 1);

    // Only the lines are copied: a sorted source does not make the target
    // sort, so a line added after is appended behind the two copied ones.
    origem.Instrucoes.SetSorted(true);
    // A second Assign replaces the lines of the first one. The result has three lines, not four,
    // and "0 juros", which a sorted list would put first, stays last.
    destino.Assign(origem);
    destino.Instrucoes.Add("0 juros");
    EXPECT_EQ(destino.Instrucoes.List(), (QStringList{"Não receber após o vencimento", "outra", "0 juros"}));
}

// --------------------------------------------------------------- dispatch

TEST(Despacho, FindsTheRuleClassByTheThreeDigitCode)
{
    TboBanco b;
    b.SetCodigo("1");
    EXPECT_EQ(b.Nome(), "Banco do Brasil SA");
    b.SetCodigo("0341");
    EXPECT_EQ(b.Nome(), "Banco Itaú S.A.");
    // The count is exact, so a rule class added to or dropped from the registry has to be
    // reflected here. A test that registers a class of its own must remove it again for the same
    // reason.
    EXPECT_EQ(ClassesBanco().Count(), 34);

    b.SetCodigo("000");
    // The code "000" is stored as empty, yet the message still names the bank with three digits.
    EXPECT_EQ(MensagemDe([&] { b.Nome(); }), "O banco 000 não está disponível");

    TboTitulo t;
    t.Cedente->ContaBancaria.Banco.SetCodigo("999");
    // With no class registered for the code, every operation on the title fails with the same
    // general message. A class that exists but lacks the operation gets a message of its own, as
    // the next test shows.
    EXPECT_EQ(MensagemDe([&] { t.DigitoNossoNumero(); }), "Os boletos para o banco 999 não estão disponíveis");
    EXPECT_EQ(MensagemDe([&] { t.CodigoBarra(); }), "Os boletos para o banco 999 não estão disponíveis");
    // Accounts of 229 have no rules of their own and are reported as such.
    t.Cedente->ContaBancaria.Banco.SetCodigo("229");
    EXPECT_EQ(MensagemDe([&] { t.CodigoBarra(); }), "Os boletos para o banco 229 não estão disponíveis");
}

TEST(Despacho, AClassWithoutAnOperationIsReportedByName)
{
    // A class with an empty operation table: the lookup by code succeeds and the lookup of the
    // operation fails, which is the case wanted here.
    TboClasseBanco falsa{"TboBanco998", {}};
    RegistrarClasseBanco(falsa);
    TboTitulo t;
    t.Cedente->ContaBancaria.Banco.SetCodigo("998");
    t.DataVencimento = Data(2025, 3, 5);
    // Each missing operation has its own wording, so the message tells the maintainer which entry
    // the bank's class lacks.
    EXPECT_EQ(MensagemDe([&] { t.Cedente->ContaBancaria.Banco.Nome(); }), "O nome do banco 998 não está disponível");
    EXPECT_EQ(MensagemDe([&] { t.DigitoNossoNumero(); }),
              "O cálculo do dígito do nosso número para o banco 998 não está disponível");
    EXPECT_EQ(MensagemDe([&] { t.CodigoBarra(); }),
              "A geração de código de barras para títulos do banco 998 não está disponível");

    // A published name with the wrong signature is no such operation either.
    RegistrarClasseBanco({"TboBanco998", {{"GetCampoLivreCodigoBarra", TGetNomeBanco([] { return QString(); })}}});
    EXPECT_EQ(MensagemDe([&] { t.CodigoBarra(); }),
              "A geração de código de barras para títulos do banco 998 não está disponível");

    QString a = "a", n = "n", c = "c", e = "e", u = "u";
    // The "try" form reports a missing operation by returning false instead of raising, and leaves
    // its reference arguments as they were. The five letters joined afterwards prove that none was
    // altered.
    EXPECT_FALSE(TentarOperacaoBanco<TFormatarBoleto>("998", "FormatarBoleto", t, a, n, c, e, u));
    EXPECT_EQ(a + n + c + e + u, "anceu");
    // The registry outlives the test, so the invented bank has to go, or the count of 34 classes
    // would no longer hold for a test that runs later.
    RemoverClasseBanco("TboBanco998");
    EXPECT_EQ(TboRegraBanco::InstanciasVivas(), 0);
}

TEST(Despacho, AnExceptionInsideARuleLeavesNoInstanceBehind)
{
    TboTitulo t;
    PreencherItau(t);
    // The letter sits inside the number, so the error comes up only while the rule is computing
    // its digit, when a rule instance already exists.
    t.NossoNumero = "1234A678";
    EXPECT_EQ(MensagemDe([&] { t.DigitoNossoNumero(); }), "'A' is not a valid integer value");
    EXPECT_THROW(t.CodigoBarra(), rtl::EConvertError);
    // The count must return to zero after both failed calls: the instance made for a call is
    // destroyed while the exception unwinds, not only on a normal return.
    EXPECT_EQ(TboRegraBanco::InstanciasVivas(), 0);
}

// --------------------------------------------------------------- routines

TEST(Rotinas, FormatarCampoShapesToTheWidth)
{
    struct Caso { QString texto; int largura; bool esquerda; QChar fill; QString esperado; };
    // With esquerda true the text stands at the left and keeps its start; with false it stands at
    // the right and keeps its end. Trimming comes before padding, so " 123 " in five places gives
    // "00123". A width of zero or less gives an empty field. The fill 'x' comes out as "X", while
    // '*' as a fill gives blanks, although '*' inside a text is kept.
    const Caso casos[] = {
        {"1", 3, false, '0', "001"},
        {"12345", 3, false, '0', "345"},       // the start is dropped
        {" ab ", 4, true, ' ', "AB  "},
        {"abcdef", 3, true, ' ', "ABC"},         // the end is dropped
        {"ação é", 8, true, ' ', "ACAO E  "},
        {"ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ", 24, true, ' ', "AAAAACEEEEIIIINOOOOOUUUU"},
        {"ÅÆÐ×Ø?", 6, true, ' ', "      "},
        {"a?b", 3, true, ' ', "A B"},
        {"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>", 31, true, ' ', "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"},
        {"\t12\r\n", 4, false, '0', "0012"},
        {"ß", 2, true, ' ', "  "},
        {"ıſ", 2, true, ' ', "IS"},  // capitals I and S are ASCII letters
        {"1", 3, false, 'x', "XX1"},
        {"1", 3, false, '*', "  1"},
        {"1", 0, false, '0', ""},
        {"1", -2, true, '0', ""},
        {"", 2, false, '0', "00"},
        {"9876543210", 4, false, '0', "3210"},
        {"12a", 5, false, '0', "0012A"},
        {"a123", 3, false, '0', "123"},
        {" 123 ", 5, false, '0', "00123"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(FormatarCampo(c.texto, c.largura, c.esquerda, c.fill), c.esperado) << c.texto.toStdString();
        // The same field written in place after a text, as the bank rules write it.
        TTextoCampo t;
        // The leading "x" shows that a field is appended behind what is already there and that its
        // width counts from its own start, not from the start of the text.
        t << "x";
        // F is the short form for a right-aligned field filled with zeros; every other combination
        // goes through Campo. Both must agree with FormatarCampo.
        if (!c.esquerda && c.fill == u'0')
            t.F(c.texto, c.largura);
        else
            t.Campo(c.texto, c.largura, c.esquerda, c.fill);
        EXPECT_EQ(t.Texto(), u'x' + c.esperado) << c.texto.toStdString();
    }
}

TEST(Rotinas, RemoverZerosEsquerda)
{
    // Leading letters go together with the zeros, so "a012" gives "12" and "abc" gives nothing. A
    // minus sign ends the stripping, so "0-5" gives "-5". A text of zeros alone becomes empty, not
    // "0".
    const std::pair<QString, QString> casos[] = {
        {"00120", "120"}, {"", ""}, {"000", ""}, {"abc", ""}, {"a012", "12"}, {"0-5", "-5"}, {"7", "7"}};
    for (const auto &[entrada, esperado] : casos) EXPECT_EQ(RemoverZerosEsquerda(entrada), esperado) << entrada.toStdString();
}

TEST(Rotinas, FormatarMascaraAppliesTheEditMask)
{
    // The "0" after the first semicolon says that the text comes without the mask's literals, so
    // the hyphen is inserted: 29050010 becomes 29050-010. In the second mask each backslash marks
    // the next character as a literal.
    EXPECT_EQ(FormatarMascara("00000-000;0; ", "29050010"), "29050-010");
    EXPECT_EQ(FormatarMascara("!000\\.000\\.000\\-00;0; ", "12345678909"), "123.456.789-09");
}

TEST(Rotinas, CheckDigitsOfPublishedExamples)
{
    // Itaú's own example: branch 0057, account 12345, portfolio 110, number
    // 12345678 has the digit 8.
    EXPECT_EQ(Modulo10("00571234511012345678"), "8");
    // The three fields of the worked typeable line.
    EXPECT_EQ(Modulo10("341910912"), "3");
    // Weights 2 and 1 alternate from the right, and the digits of each product are added: 5 gives
    // 10, counted as 1, and the whole text sums to 34, so 6 is missing to the next ten.
    EXPECT_EQ(Modulo10("3456780005"), "6");
    EXPECT_EQ(Modulo10("7123457000"), "1");
    // General digit of the worked barcode.
    EXPECT_EQ(Modulo11("3419101100000150001091234567800057123457000", 9, false), "8");
    // Bradesco's example: portfolio 19, number 00000000002, digit 8 (remainder 3).
    EXPECT_EQ(Modulo11("1900000000002", 7, true), "3");
    // Base 7 runs the weights 2 to 7 from the right: 2*2 + 9*7 + 1*2 = 69, which leaves 3. The
    // last argument chooses between that bare remainder and the digit, 11 - 3 = 8.
    EXPECT_EQ(Modulo11("1900000000002", 7, false), "8");
    // Remainders 1 and 0 (one digit under weight 2: 6 -> 12, 0 -> 0) and 10 (5).
    EXPECT_EQ(Modulo11("6"), "0");
    EXPECT_EQ(Modulo11("0"), "0");
    // A bare remainder can have two characters, so a caller that asks for it must handle "10"
    // before putting it into a one-digit field.
    EXPECT_EQ(Modulo11("5", 9, true), "10");
    EXPECT_EQ(Modulo11("5"), "1");
    // This variant differs from Modulo11 at remainder 0, where it gives 1 instead of 0. Remainders
    // 1 and 10 give the same digits in both, and the bare remainder is not altered.
    EXPECT_EQ(Modulo11Safra("6"), "0");
    EXPECT_EQ(Modulo11Safra("0"), "1");
    EXPECT_EQ(Modulo11Safra("5"), "1");
    EXPECT_EQ(Modulo11Safra("6", 9, true), "1");
    EXPECT_EQ(DigitoModulo11("1900000000002"), Modulo11("1900000000002", 9, false));
    // Weights 2..9 restart after 9: nine ones weigh 2+3+...+9+2 = 46, remainder 2.
    EXPECT_EQ(Modulo11("111111111", 9, true), "2");
    // Base 7: 2+3+4+5+6+7+2 = 29, remainder 7.
    EXPECT_EQ(Modulo11("1111111", 7, true), "7");
    // 0*0 + 1*1 + 2*9 + 3*7 + 4*3 + 5*1 + 6*9 + 7*7 + 8*3 + 9*1 = 193.
    EXPECT_EQ(Modulo10Pesos1973("0123456789"), "3");
    // An empty text sums to zero and gives "0"; it is not an error.
    EXPECT_EQ(Modulo10(""), "0");
    EXPECT_EQ(Modulo11(""), "0");
}

TEST(Rotinas, NonDigitsRaiseTheConversionError)
{
    // The message names the single offending character, not the whole text.
    EXPECT_EQ(MensagemDe([] { Modulo10("12a"); }), "'a' is not a valid integer value");
    EXPECT_EQ(MensagemDe([] { Modulo11("1 2"); }), "' ' is not a valid integer value");
    // Read from the right: the last non-digit is the one named.
    EXPECT_EQ(MensagemDe([] { Modulo10("a1b2"); }), "'b' is not a valid integer value");
    // The scan starts at the right end, so it meets 'y' before it can reach 'x'.
    EXPECT_EQ(MensagemDe([] { Modulo11("x12y3", 7); }), "'y' is not a valid integer value");
    EXPECT_THROW(Modulo11Safra("x"), rtl::EConvertError);
    EXPECT_THROW(DigitoModulo11("-1"), rtl::EConvertError);
    EXPECT_THROW(Modulo10Pesos1973("1.2"), rtl::EConvertError);
    // More digits than weights is refused plainly, not read past the weights.
    EXPECT_EQ(MensagemDe([] { Modulo10Pesos1973(QString(22, u'1')); }),
              "O texto 1111111111111111111111 tem mais de 21 dígitos para o módulo 10 de pesos 1973");
}

TEST(Rotinas, DueDateFactorAcrossBothBases)
{
    struct Caso { rtl::TDateTime data; const char *fator; };
    // The factor counts days from 07/10/1997. It reaches 9999 on 21/02/2025 and starts again at
    // 1000 the next day, so 05/03/2025, eleven days later, has 1011. The time of day is ignored:
    // 0.99 added to the last day of the first range still gives 9999.
    const Caso casos[] = {
        {Data(1997, 10, 7), "0000"},  {Data(1997, 10, 8), "0001"},  {Data(2000, 7, 3), "1000"},
        {Data(2025, 2, 21), "9999"},  {Data(2025, 2, 22), "1000"},  {Data(2025, 2, 23), "1001"},
        {Data(2025, 3, 5), "1011"},   {Data(2049, 10, 13), "9999"}, {Data(2049, 10, 14), "0000"},
        {Data(2025, 2, 22) + 0.75, "1000"}, {Data(2025, 2, 21) + 0.99, "9999"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FormatarCampo(CalcularFatorVencimento(c.data), 4), c.fator) << rtl::DateToStr(c.data).toStdString();
    // The routine returns the number without padding, from one digit up to five. Shaping to four
    // places is left to the caller: "1" becomes "0001", and "10000" loses its first digit and
    // reads "0000".
    EXPECT_EQ(CalcularFatorVencimento(Data(2025, 2, 22)), "1000");
    EXPECT_EQ(CalcularFatorVencimento(Data(1997, 10, 8)), "1");
    EXPECT_EQ(CalcularFatorVencimento(Data(2049, 10, 14)), "10000");
    // No due date: the standard's "0000", not a factor of some day in 1982.
    EXPECT_EQ(CalcularFatorVencimento(0), "0000");
    EXPECT_EQ(MensagemDe([] { CalcularFatorVencimento(Data(1997, 10, 2)); }),
              "A data de vencimento 02/10/1997 é anterior à data-base do fator de vencimento (07/10/1997)");
    EXPECT_THROW(CalcularFatorVencimento(Data(1990, 1, 1)), rtl::Exception);
}

// ---------------------------------------------------------------- barcode

TEST(CodigoBarra, WorkedExampleOfBank341)
{
    TboTitulo t;
    PreencherItau(t);
    auto cb = t.CodigoBarra();
    // The parts are bank 341, the 9, general digit 8, factor 1011, the value in centavos
    // 0000015000 and the 25 digits of the bank's free field.
    EXPECT_EQ(cb->Codigo, "34198101100000150001091234567800057123457000");
    // The first field joins "3419" with the first five free digits, 10912, and its check digit 3.
    // The next two take ten free digits each, with digits 6 and 1. The general digit follows, then
    // factor and value unseparated.
    EXPECT_EQ(cb->LinhaDigitavel(), "34191.09123 34567.800056 71234.570001 8 10110000015000");
    EXPECT_EQ(t.ChaveASBACE, "");
    teste::ConferirCodigoELinha(cb->Codigo, cb->LinhaDigitavel());
}

TEST(CodigoBarra, ValueFieldAndItsLimits)
{
    TboTitulo t;
    PreencherItau(t);
    // Raw units are ten-thousandths. The exact half centavo goes up to 1234.57; rounding half to
    // even would have stayed at 1234.56.
    t.ValorDocumento = rtl::Currency::FromRaw(12345650);  // 1234.565
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(9, 10), "0000123457");
    t.ValorDocumento = rtl::Currency::FromRaw(999999999900LL);  // 99 999 999.99
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(9, 10), "9999999999");
    // In centavos this takes eleven digits. It has to be refused, because cutting it to the ten
    // places of the field would leave only zeros.
    t.ValorDocumento = rtl::Currency(100000000);
    EXPECT_EQ(MensagemDe([&] { t.CodigoBarra(); }),
              "O valor do documento 100.000.000,00 não cabe no código de barras (de 0,00 a 99.999.999,99)");
    t.ValorDocumento = rtl::Currency(-1);
    EXPECT_THROW(t.CodigoBarra(), rtl::Exception);
    // Zero is a legal value and fills the field with zeros; only negative and too large amounts
    // are refused.
    t.ValorDocumento = rtl::Currency();
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(9, 10), "0000000000");
}

TEST(CodigoBarra, DueDateFactorInTheCode)
{
    TboTitulo t;
    PreencherItau(t);
    // A title without a due date still gets a barcode, with "0000" in the factor's place. A date
    // before the base, as below, makes the whole generation fail.
    t.DataVencimento = 0;
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(5, 4), "0000");
    t.DataVencimento = Data(2025, 2, 22);
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(5, 4), "1000");
    t.DataVencimento = Data(1997, 10, 1);
    EXPECT_THROW(t.CodigoBarra(), rtl::Exception);
}

TEST(CodigoBarra, GeneralDigitIsOneForRemainders0_1And10)
{
    TboTitulo t;
    PreencherItau(t);
    bool vistos[11] = {};
    // Each value changes the weighted sum. The last digit of the value has weight 3, so one more
    // centavo without a carry moves the remainder by 3, and the range passes through the special
    // remainders.
    for (int centavos = 1; centavos <= 300; ++centavos) {
        t.ValorDocumento = rtl::Currency::FromCents(centavos);
        const QString codigo = t.CodigoBarra()->Codigo;
        // The general digit at index 4 is left out, since it is computed over the other 43 digits.
        const QString s = codigo.left(4) + codigo.mid(5);
        int soma = 0;
        // The sum is worked out here on its own, with weights 2 to 9 repeating from the right, so
        // that the test does not lean on the Modulo11 it is meant to check.
        for (int i = 0; i < s.size(); ++i) soma += (s[s.size() - 1 - i].unicode() - '0') * (2 + i % 8);
        const int resto = soma % 11;
        vistos[resto] = true;
        // Unlike plain Modulo11, which gives 0 for remainders 0 and 1, the barcode's general digit
        // is never 0.
        const int esperado = (resto == 0 || resto == 1 || resto == 10) ? 1 : 11 - resto;
        ASSERT_EQ(codigo[4].unicode() - '0', esperado) << codigo.toStdString();
    }
    // Guards the test itself: if the loop never met these three remainders, its checks would pass
    // without having tried the special rule.
    EXPECT_TRUE(vistos[0] && vistos[1] && vistos[10]);
}

TEST(CodigoBarra, TypeableLineOnlyOfA44DigitCode)
{
    TboCobCodBar cb;
    // A code of any other length than 44 has no typeable line: it is refused, not shaped.
    for (const char *codigo : {"", "123", "3419810110000015000109123456780005712345700",
                               "34198101100000150001091234567800057123457000" "1"}) {
        // The lengths tried are 0, 3, 43 and 45, so both neighbours of 44 are covered.
        cb.Codigo = QString::fromLatin1(codigo);
        EXPECT_EQ(MensagemDe([&] { cb.LinhaDigitavel(); }),
                  QStringLiteral("Código de barras com %1 caracteres: a linha digitável pede um código de 44.")
                      .arg(cb.Codigo.size()))
            << codigo;
    }
    cb.Codigo = "34198101100000150001091234567800057123457000";
    EXPECT_EQ(cb.LinhaDigitavel(), "34191.09123 34567.800056 71234.570001 8 10110000015000");
    // A code set by hand: a non-digit in a field is refused, one outside the
    // fields' digits is copied.
    cb.Codigo = "3419810110000015000109123456780005712345700A";
    // The letter is the last character of the third field, and computing that field's check digit
    // raises the error.
    EXPECT_EQ(MensagemDe([&] { cb.LinhaDigitavel(); }), "'A' is not a valid integer value");
    cb.Codigo = "3419X101100000150001091234567800057123457000";
    // The general digit stands in a group of its own and enters no field's check digit, so it is
    // carried over unread.
    EXPECT_EQ(cb.LinhaDigitavel(), "34191.09123 34567.800056 71234.570001 X 10110000015000");
}

TEST(CodigoBarra, BarPatternReadsBackAsTheCode)
{
    TboTitulo t;
    PreencherItau(t);
    const auto cb = t.CodigoBarra();
    const QString padrao = cb->GetPadraoBarras();
    // The pattern has four start elements, five for each digit and three stop elements: 227 in
    // all.
    EXPECT_EQ(padrao.size(), 4 + 44 * 5 + 3);
    EXPECT_EQ(teste::LerIntercalado2de5(padrao), cb->Codigo);

    TboCobCodBar impar;
    impar.Codigo = "123";
    // Interleaved 2 of 5 codes digits in pairs, one in the bars and the other in the spaces. An
    // odd count therefore needs a leading zero, and "123" reads back as "0123".
    EXPECT_EQ(teste::LerIntercalado2de5(impar.GetPadraoBarras()), "0123");
    impar.Codigo = "12a4";
    // A non-digit does not raise here; the method returns the word "Erro" in place of a pattern,
    // and Imagem has to cope with that.
    EXPECT_EQ(impar.GetPadraoBarras(), "Erro");
}

TEST(CodigoBarra, ImageDrawsThePattern)
{
    TboTitulo t;
    PreencherItau(t);
    const auto cb = t.CodigoBarra();
    const QImage img = cb->Imagem();
    // With narrow elements of one pixel and wide ones of three, the start takes 4, each digit 9
    // and the stop 5: 4 + 44 * 9 + 5 = 405. No room is left for quiet zones.
    EXPECT_EQ(img.width(), 405);
    EXPECT_EQ(img.height(), 50);
    EXPECT_EQ(teste::LerIntercalado2de5(teste::ElementosDaImagem(img)), cb->Codigo);
    // Every column is one colour over the whole height.
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.pixel(x, 0), img.pixel(x, 49));

    TboCobCodBar erro;
    erro.Codigo = "x";
    const QImage imgErro = erro.Imagem();
    EXPECT_EQ(imgErro.height(), 50);
    int escuros = 0;
    for (int y = 0; y < imgErro.height(); ++y)
        for (int x = 0; x < imgErro.width(); ++x) escuros += qGray(imgErro.pixel(x, y)) < 128;
    EXPECT_GT(escuros, 0) << "the word Erro is written";
}

TEST(CodigoBarra, AStockReaderDecodesTheImage)
{
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    // The program is optional on a build machine, so its absence skips the test and does not fail
    // it.
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg not installed";
    TboTitulo t;
    PreencherItau(t);
    const auto cb = t.CodigoBarra();
    const QImage barras = cb->Imagem();
    // Twice the size, with the quiet zones a printed form leaves around it.
    QImage pagina(barras.width() * 2 + 80, 120, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs filling before the bars are drawn, or the
    // quiet zones would not be white.
    pagina.fill(Qt::white);
    QPainter p(&pagina);
    // The scale is exactly two in both directions, which keeps the ratio of wide to narrow bars.
    // There are 40 white pixels at each side.
    p.drawImage(QRect(40, 10, barras.width() * 2, 100), barras);
    // Painting is ended before the image is saved, as the painter still holds it until then.
    p.end();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("barras.png");
    ASSERT_TRUE(pagina.save(arquivo));
    QProcess zbar;
    // The options print the decoded text alone, without the name of the symbology, suppress the
    // statistics, and switch on the Interleaved 2 of 5 decoder.
    zbar.start(zbarimg, {"--raw", "-q", "-Si25.enable", arquivo});
    ASSERT_TRUE(zbar.waitForFinished(10000));
    EXPECT_EQ(QString::fromLatin1(zbar.readAllStandardOutput()).trimmed(), cb->Codigo);
}
