// The rules of every bank: names, nosso-número digits, free fields and the
// texts of the printed boleto. Expected values are worked out by hand from
// each bank's layout (the arithmetic is noted where it is not obvious) or
// taken from the published examples; every barcode is also checked against
// an independent reading of the FEBRABAN layout.
#include "boleto/boBancoRegra.h"
#include "boleto/boCobranca.h"
#include "boleto/boTesteBoleto.h"

#include "platform/rtl/Clock.h"

#include <functional>
#include <gtest/gtest.h>

using namespace bo;
using teste::Data;

namespace {

// Every text defaults to "", so a case can stop after the last field it needs and no null pointer
// reaches the title.
struct Conta {
    const char *ag = "", *digAg = "", *conta = "", *digConta = "", *posto = "", *corresp = "";
};

// Filled by position, so a new field must go in at the same place in every row of Casos() and in
// the literals of the special cases. Preencher does not read nome, digito or campoLivre, which is
// why those special cases can leave them empty.
struct Caso {
    const char *nome;  // test label
    const char *banco;
    const char *nn, *cart, *ced, *digCed, *conv;
    Conta conta;
    std::function<void(TboTitulo &)> ajuste;  // anything else the case needs
    const char *digito;
    const char *campoLivre;
};

// Turns a case into a title ready for calculation. Due date and amount are the same for all cases,
// which lets the barcode test expect one fixed text for them.
void Preencher(TboTitulo &t, const Caso &c)
{
    TboContaBancaria &cb = t.Cedente->ContaBancaria;
    cb.Banco.SetCodigo(c.banco);
    cb.CodigoAgencia = c.conta.ag;
    cb.DigitoAgencia = c.conta.digAg;
    cb.NumeroConta = c.conta.conta;
    cb.DigitoConta = c.conta.digConta;
    cb.PostoAgencia = c.conta.posto;
    cb.BancoCorrespondente = c.conta.corresp;
    t.NossoNumero = c.nn;
    t.Carteira = c.cart;
    t.Cedente->CodigoCedente = c.ced;
    t.Cedente->DigitoCodigoCedente = c.digCed;
    // Passed on exactly as written, blanks included: the 745 case gives " 123456 " and expects
    // 000123456 in the free field, so trimming and padding are left to the rule.
    t.Cedente->CodigoConvenio = c.conv;
    t.DataVencimento = Data(2025, 3, 5);
    t.ValorDocumento = rtl::Currency::FromCents(12345);
    // Runs last so that a case can override anything set above. A case with {} holds an empty
    // function, which would throw if called, hence the check.
    if (c.ajuste) c.ajuste(t);
}

const Conta ag1234{"1234"};

// One case per bank at least. Digits: Modulo 11 base 9 over a text whose
// only non-zero digit is a final 1 is 11 - 2 = 9, which several cases use.
const std::vector<Caso> &Casos()
{
    // Built once on the first call and shared by the parameterised suite and the coverage check by
    // bank. The expected free field has 25 digits; for 707 it reads 1234 (branch), 121
    // (portfolio), 1234567 (agreement), 0000000001 (number) and 8 (digit), while for 237 it reads
    // 1234, 09, 00000000001, 0012345 and a closing 0.
    static const std::vector<Caso> casos = {
        // Branch-portfolio-agreement layout: Modulo10 of 1234 121 0000000001:
        // 1*2 + 1*2 + 2*1 + 1*2 + 4*1 + 3*2 + 2*1 + 1*2 = 22 -> 8.
        {"707", "707", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"224", "224", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"246", "246", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"212", "212", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"643", "643", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"604", "604", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"594", "594", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        {"637", "637", "1", "121", "", "", "1234567", ag1234, {}, "8", "1234121123456700000000018"},
        // Bradesco layout, the worked example: branch 1234, account 12345,
        // portfolio 9, number 1; digit text 0900000000001, remainder 10.
        {"237", "237", "1", "9", "", "", "", {"1234", "", "12345"}, {}, "1", "1234090000000000100123450"},
        {"208", "208", "1", "9", "", "", "", {"1234", "", "12345"}, {}, "1", "1234090000000000100123450"},
        {"329", "329", "1", "9", "", "", "", {"1234", "", "12345"}, {}, "1", "1234090000000000100123450"},
        {"457", "457", "1", "9", "", "", "", {"1234", "", "12345"}, {}, "1", "1234090000000000100123450"},
        {"133", "133", "1", "9", "", "", "", {"1234", "", "12345"}, {}, "1", "1234090000000000100123450"},
        {"274", "274", "1", "9", "", "", "", {"1234", "", "12345"}, {}, "1", "1234090000000000100123450"},
        // Bradesco's own example: portfolio 19, number 00000000002, digit 8.
        {"237 manual", "237", "2", "19", "", "", "", {"1234", "", "12345"}, {}, "8", "1234190000000000200123450"},
        // 090000000001: 1*2 + 9*6 = 56, remainder 1 -> "P" (never in the code).
        {"094", "094", "1", "9", "123456789012", "", "", ag1234, {}, "P", "1234567890120000000001093"},
        {"336", "336", "1", "9", "123456789012", "", "", ag1234, {}, "P", "1234567890120000000001093"},
        {"336 print type", "336", "1", "9", "123456789012", "", "", ag1234,
         [](TboTitulo &t) { t.TipoImpressaoBoleto = 1; }, "P", "1234567890120000000001094"},
        // Correspondent 707 puts the beneficiary code where the account was.
        {"237 via 707", "237", "1", "9", "7654321", "", "", {"1234", "", "12345", "", "", "707"}, {}, "1",
         "1234090000000000176543210"},
        // Correspondent 320: 09 + branch 12 + 000000001 weighs 1*2 + 2*5 + 1*6 + 9*7
        // = 81, remainder 4 -> 7; the free field is the plain one.
        {"237 via 320", "237", "1", "9", "", "", "", {"1234", "", "12345", "", "", "320"},
         [](TboTitulo &t) { t.Cedente->ContaBancaria.CodigoAgenciaCorrespondente = "12"; }, "7",
         "1234090000000000100123450"},
        // Banco do Brasil, 7-digit agreement: 000000 + 17-digit number + portfolio.
        {"001 agreement 7", "001", "1", "18", "", "", "1234567", ag1234, {}, "9", "0000000000000000000000118"},
        {"001 agreement 6", "001", "1", "18", "12345678", "", "123456", ag1234, {}, "9",
         "0000000000112341234567818"},
        {"004", "004", "1", "21", "", "", "", {"1234", "", "12345", "6"}, {}, "9", "1234001234560000001921000"},
        // ASBACE: Modulo10ASBACE of the 23 digits is 5 (sum 35); with 5 the
        // modulo 11 base 7 remainder is 1 (177), so the first digit becomes 6
        // and the remainder 3 (179): digits 68. Number digits: 9, then
        // Modulo11 base 10 of 000000019 = 11 - 21 mod 11 = 1.
        {"021", "021", "1", "", "", "", "", {"", "", "123456", "7"}, {}, "91", "0000000100001234567402168"},
        // Key 00000001 00000000077 4021: modulo 10 sum 2+2+4+(14-9)+7+1 = 21, so 9;
        // modulo 11 base 7 with 9 is 18+3+8+24+49+14+1*6 = 122, remainder 1, so
        // the 9 becomes 0: 104, remainder 5, second digit 6.
        {"021 first digit wraps", "021", "1", "", "", "", "", {"", "", "7", "7"}, {}, "91",
         "0000000100000000077402106"},
        {"033 short number", "033", "1", "101", "1234567", "", "", ag1234, {}, "9", "9123456700000000000190101"},
        // 000012345678: 8*2+7*3+6*4+5*5+4*6+3*7+2*8+1*9 = 156, remainder 2.
        {"033 long number", "033", "12345678", "101", "1234567", "", "", ag1234, {}, "9",
         "9123456700001234567890101"},
        // Caixa: number 14000000000000001 (digit: 1*2 + 4*9 + 1*2 = 40, remainder 7
        // -> 4); free field digit over 123456700010004000000001: 161, remainder 7.
        {"104", "104", "14000000000000001", "", "123456", "7", "", ag1234, {}, "4", "1234567000100040000000014"},
        {"104 seven positions", "104", "14000000000000001", "", "1234567", "9", "", ag1234,
         [](TboTitulo &t) { t.Cedente->Cedente7posicoes = true; }, "4", "1234567000100040000000014"},
        // 000000000000001 1234 1234567: modulo 10 sum 41 -> 9.
        {"275", "275", "1", "", "", "", "", {"1234", "", "1234567", "8"}, {}, "9", "1234123456780000000000001"},
        {"356", "356", "1", "", "", "", "", {"1234", "", "1234567", "8"}, {}, "9", "1234123456790000000000001"},
        // Itaú: the worked example (portfolio 109, digit 0) and the bank's
        // manual (portfolio 110, digit 8).
        {"341", "341", "12345678", "109", "", "", "", {"57", "", "12345"}, {}, "0", "1091234567800057123457000"},
        {"341 manual", "341", "12345678", "110", "", "", "", {"57", "", "12345"}, {}, "8",
         "1101234567880057123457000"},
        // 12000001: 1*2 + 2*8 + 1*9 = 27, remainder 5 -> 6.
        {"347", "347", "1", "12", "1234567", "", "", ag1234, {}, "6", "1234123456790000000000001"},
        {"399 registered", "399", "1", "", "", "", "", {"1234", "", "12345", "6"}, {}, "9",
         "0000000001912341234506001"},
        {"399 via 637", "399", "1", "", "", "", "", {"1234", "", "12345", "6", "", "637"}, {}, "9",
         "0000000001912340123456001"},
        // Unregistered: digit over the bare number 1234 (30, remainder 8 -> 3).
        {"399 unregistered", "399", "1234", "", "1234567", "", "", ag1234,
         [](TboTitulo &t) {
             // Unregistered collection takes another path in bank 399: the free field is
             // beneficiary code, 13 places of number, the date text and a closing 2. Of the number
             // 1234 only the leading 1 is expected there, giving 0000000000001.
             t.CobrancaRegistrada = 0;
             t.DataJuliana = "0645";
         },
         "3", "1234567000000000000106452"},
        {"399 unregistered short", "399", "12", "", "1234567", "", "", ag1234,
         [](TboTitulo &t) {
             // With just two digits the 13 places of the number are all zeros. The digit still
             // comes from the full 12: 2*2 + 1*3 = 7, and 11 - 7 = 4.
             t.CobrancaRegistrada = 0;
             t.DataJuliana = "0645";
         },
         "4", "1234567000000000000006452"},
        // Second digit over 100000000019: 9*2 + 1*3 + 1*5 = 26, remainder 4 -> 7.
        {"409", "409", "1", "", "", "", "", {"1234", "5"}, {}, "9", "0425030512345000000000197"},
        {"422", "422", "1", "", "", "9", "", {"1234", "", "12345678"}, {}, "9", "7012341234567890000000192"},
        // Weights 0197319731973... over 1234 12 1234567 8 0000001: 217 -> 3.
        {"453", "453", "1", "", "", "", "", ag1234,
         [](TboTitulo &t) {
             // Bank 453 builds its free field from the contract, not from the account: 0, the last
             // three branch digits 234, then 12, 1234567, 8, the number 0000001, the digit 3 and
             // 000. The digit text keeps all four branch digits. The sum 217 ends in 7, and 10 - 7
             // = 3.
             t.Cedente->ContaBancaria.TipoContrato = "12";
             t.Cedente->ContaBancaria.NumeroContrato = "1234567";
             t.Cedente->ContaBancaria.DigitoContrato = "8";
         },
         "3", "0234121234567800000013000"},
        {"479", "479", "1", "", "123456789", "", "", ag1234, {}, "9", "1234567890000000000000198"},
        {"653", "653", "1", "", "", "", "", ag1234,
         [](TboTitulo &t) { t.Cedente->CodigoEmpresaBanco = "1234"; }, "8", "3000000000001000012340000"},
        {"745", "745", "1", "123", "", "", " 123456 ", ag1234, {}, "9", "3123000123456000000000019"},
        // 1234 05 12345 00000001: 139, remainder 7 -> 4; free-field digit over
        // 110000000141234051234510: 221, remainder 1 -> 0.
        {"748", "748", "1", "1", "12345", "", "", {"1234", "", "", "", "05"}, {}, "4", "1100000001412340512345100"},
        // 1234 000000123 4 0000002 weighted 3,1,9,7: 102, remainder 3 -> 8;
        // instalment 1 is written 100.
        {"756", "756", "2", "1", "123", "4", "", ag1234, [](TboTitulo &t) { t.Parcela = "1"; }, "8",
         "1123401000123400000028100"},
    };
    return casos;
}

class RegrasBanco : public ::testing::TestWithParam<Caso> {};

} // namespace

// Takes each case from the digit to the free field, the whole barcode, the typed line and the bar
// pattern, so an error shows at the first stage where it appears.
TEST_P(RegrasBanco, DigitFreeFieldBarcodeAndLine)
{
    const Caso &c = GetParam();
    // Fixes today's date, so that a rule reading the clock, as 237 does for correspondent 422,
    // gives the same result on any day.
    rtl::ClockOverride relogio(Data(2025, 6, 1));
    TboTitulo t;
    Preencher(t, c);
    EXPECT_EQ(t.DigitoNossoNumero(), QString(c.digito));
    const auto cb = t.CodigoBarra();
    // The free field starts at index 19, after bank (3), currency (1), check digit (1), due-date
    // factor (4) and amount (10), and fills the remaining 25 of the 44 digits.
    EXPECT_EQ(cb->Codigo.mid(19), QString(c.campoLivre));
    // The barcode writes the field in place; the published operation gives the same text.
    EXPECT_EQ(ChamarOperacaoBanco<TGetCampoLivreCodigoBarra>(c.banco, QStringLiteral("GetCampoLivreCodigoBarra"),
                                                             QString(), QString(), t),
              QString(c.campoLivre));
    EXPECT_EQ(cb->Codigo.left(3), t.Cedente->ContaBancaria.Banco.Codigo());
    // The factor 1011 stands for 5 March 2025: the count restarted at 1000 on 22 February 2025 and
    // eleven days have passed. The amount of 12345 cents fills the other ten places. Index 4, the
    // check digit, is skipped because it differs from case to case.
    EXPECT_EQ(cb->Codigo.mid(5, 14), "10110000012345");
    teste::ConferirCodigoELinha(cb->Codigo, cb->LinhaDigitavel());
    // Reads the bars back into digits, so the drawn pattern is compared with the code and not with
    // a stored picture.
    EXPECT_EQ(teste::LerIntercalado2de5(cb->GetPadraoBarras()), cb->Codigo);
    // Bank 021 also leaves its free field in ChaveASBACE; for the other banks it must stay empty.
    EXPECT_EQ(t.ChaveASBACE, QString(c.banco) == "021" ? QString(c.campoLivre) : QString());
}

// Each case becomes a test of its own, named after its label.
INSTANTIATE_TEST_SUITE_P(Bancos, RegrasBanco, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<Caso> &info) {
                             std::string n = info.param.nome;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so "237 via 707" becomes b237_via_707
                             // and two labels must not differ only in punctuation. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return "b" + n;
                         });

// Ties the list of names, the registered classes and the table of cases together: a bank added to
// only one of them makes this test fail.
TEST(Bancos, EveryBankHasAClassAndItsName)
{
    const std::pair<const char *, const char *> nomes[] = {
        {"001", "Banco do Brasil SA"}, {"004", "BANCO DO NORDESTE"}, {"021", "BANESTES"},
        {"033", "Santander"}, {"094", "Banco FINAXIS"}, {"104", "Caixa Econ. Federal"},
        {"133", "CRESOL"}, {"208", "BTG Pactual"}, {"212", " Banco Original S/A"},
        {"224", "BANCO FIBRA"}, {"237", "BRADESCO S.A."}, {"246", "ABC do Brasil"},
        {"274", "Banco BMP"}, {"275", "Banco Real S.A."}, {"329", "QI SCD"},
        {"336", "C6 BANK"}, {"341", "Banco Itaú S.A."}, {"347", "SUDAMERIS"},
        {"356", "Banco Real ABN AMRO"}, {"399", "HSBC"}, {"409", "UNIBANCO"},
        {"422", "Banco Safra"}, {"453", "BANCO RURAL"}, {"457", "UY3"},
        {"479", "Bank Boston"}, {"594", "ASA SCD."}, {"604", "BANCO INDUSTRIAL DO BRASIL"},
        {"637", "Banco Sofisa S.A."}, {"643", "Banco Pine S/A"}, {"653", "Banco Indusval S. A. - Voiter"},
        {"707", "DAYCOVAL"}, {"745", "CITIBANK"}, {"748", "SICREDI"}, {"756", "SICOOB"},
    };
    QSet<QString> cobertos;
    // Several cases may belong to one bank; the set keeps each code once.
    for (const Caso &c : Casos()) cobertos.insert(c.banco);
    for (const auto &[codigo, nome] : nomes) {
        TboBanco b;
        b.SetCodigo(codigo);
        EXPECT_EQ(b.Nome(), QString::fromUtf8(nome)) << codigo;
        EXPECT_TRUE(cobertos.contains(codigo)) << "no rule case for bank " << codigo;
        auto regra = CriarRegraBanco(codigo);
        // Stops the test here if no rule was created, since the lines below dereference it.
        ASSERT_TRUE(regra);
        // Either function type may find the name, so this shows only that the operation is
        // published. Its result is checked by the tests that call it.
        for (const char *op : {"GetNomeBanco", "CalcularDigitoNossoNumero", "GetCampoLivreCodigoBarra"})
            EXPECT_TRUE(regra->MethodAddress<TCalcularDigitoNossoNumero>(op) || regra->MethodAddress<TGetNomeBanco>(op))
                << codigo << " " << op;
        EXPECT_TRUE(regra->MethodAddress<TFormatarBoleto>("FormatarBoleto")) << codigo;
    }
    // The list above also has 34 codes, so a newly registered bank fails here until it is given a
    // name there, and then needs a case as well.
    EXPECT_EQ(ClassesBanco().Count(), 34);
    EXPECT_TRUE(CriarRegraBanco("399")->MethodAddress<TDataJuliano>("DataJuliano"));
    // 320 occurs only as a correspondent, in the case "237 via 320"; it has no rule of its own.
    EXPECT_FALSE(CriarRegraBanco("320"));
}

// ----------------------------------------------------------------- special cases

TEST(Bancos, Bradesco422CorrespondentDependsOnTheYear)
{
    // Safra digit of 00000001 is 9; digit text 09 25 00000001 9 weighs
    // 9*2 + 1*3 + 5*5 + 2*6 + 9*7 = 121, remainder 0 -> 0; in 2026 the 6
    // weighs 30: 126, remainder 5 -> 6.
    TboTitulo t;
    // With correspondent 422 the free field becomes 1234, 09, the two-digit year, 00000001, the
    // Safra digit 9, 0012345 and 0.
    Preencher(t, {"", "237", "1", "9", "", "", "", {"1234", "", "12345", "", "", "422"}, {}, "", ""});
    rtl::ClockOverride relogio(Data(2025, 6, 1));
    EXPECT_EQ(t.DigitoNossoNumero(), "0");
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(19), "1234092500000001900123450");
    // The same title is used again after the clock moves, so neither the field nor the digit may
    // be kept from the first calculation.
    relogio.Set(Data(2026, 1, 2));
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(19), "1234092600000001900123450");
    EXPECT_EQ(t.DigitoNossoNumero(), "6");
}

// A beneficiary code made up only of zeros counts as missing, and the account number takes its
// place in both the free field and the digit.
TEST(Bancos, Bank748UsesTheAccountWhenTheBeneficiaryCodeIsZeros)
{
    TboTitulo t;
    Preencher(t, {"", "748", "1", "1", "000", "", "", {"1234", "", "54321", "", "05"}, {}, "", ""});
    // Within the free field the code comes after 17 digits: 11, the number 00000001, its digit,
    // branch 1234 and post 05.
    EXPECT_EQ(t.CodigoBarra()->Codigo.mid(19 + 17, 5), "54321");
    TboTitulo u;
    // The counterpart has 54321 as its code and an unrelated account. Equal digits show that the
    // first title really used its account and that this one ignored 99999.
    Preencher(u, {"", "748", "1", "1", "54321", "", "", {"1234", "", "99999", "", "05"}, {}, "", ""});
    EXPECT_EQ(t.DigitoNossoNumero(), u.DigitoNossoNumero());
}

// Covers the two remainders where 11 minus the remainder would not be a single digit: 0 would give
// 11 and becomes 1, while 1 would give 10 and becomes 0.
TEST(Bancos, SafraDigitRemainders)
{
    TboTitulo t;
    Preencher(t, {"", "422", "0", "", "", "", "", ag1234, {}, "", ""});
    EXPECT_EQ(t.DigitoNossoNumero(), "1");  // remainder 0
    // 6*2 = 12 leaves remainder 1.
    t.NossoNumero = "6";
    EXPECT_EQ(t.DigitoNossoNumero(), "0");  // remainder 1 (12)
}

// Guards the string cutting and padding in the rules: a title with nothing but its bank code must
// still get through the barcode, the typed line and the printed texts.
TEST(Bancos, RulesNeverReadPastShortTexts)
{
    // Every rule with every text empty: shorter fields, never a crash.
    for (const char *codigo : {"001", "004", "021", "033", "094", "104", "133", "208", "212", "224", "237",
                               "246", "274", "275", "329", "336", "341", "347", "356", "399", "409", "422",
                               "453", "457", "479", "594", "604", "637", "643", "653", "707", "745", "748",
                               "756"}) {
        TboTitulo t;
        t.Cedente->ContaBancaria.Banco.SetCodigo(codigo);
        // Sends bank 399 down its unregistered path, where the date text is empty as well. The
        // other banks stay registered.
        t.CobrancaRegistrada = QString(codigo) == "399" ? 0 : 1;
        // Wrapped in one function so that an exception from any of the steps is reported with the
        // bank code and the loop goes on to the next bank.
        auto tudo = [&] {
            const auto cb = t.CodigoBarra();
            cb->LinhaDigitavel();
            QString a, n, c, e, u;
            TentarOperacaoBanco<TFormatarBoleto>(codigo, "FormatarBoleto", t, a, n, c, e, u);
        };
        EXPECT_NO_THROW(tudo()) << codigo;
    }
}

// ------------------------------------------------------------ printed texts

namespace {

// The starting values are markers that no layout prints. A text still reading "nn?" afterwards was
// left alone by the rule, which differs from a text the rule cleared to "".
struct Textos {
    QString agencia = "ag?", nn = "nn?", carteira = "cart?", especie = "esp?", uso = "uso?";
};

// Runs the bank's FormatarBoleto, which writes straight into the five texts. The check requires
// that the bank publishes the operation; the texts are compared by the caller.
Textos Formatar(const TboTitulo &t)
{
    Textos x;
    EXPECT_TRUE(TentarOperacaoBanco<TFormatarBoleto>(t.Cedente->ContaBancaria.Banco.Codigo(), "FormatarBoleto", t,
                                                     x.agencia, x.nn, x.carteira, x.especie, x.uso));
    return x;
}

// Gives all layout tests the same title, with lengths chosen so that padding and cutting show. The
// nine-digit code 123456789, for example, prints as 3456789 for 707, as 56789 for 341 and in full
// for 594.
void Conta9(TboTitulo &t, const char *banco)
{
    TboContaBancaria &cb = t.Cedente->ContaBancaria;
    cb.Banco.SetCodigo(banco);
    cb.CodigoAgencia = "1234";
    cb.DigitoAgencia = "5";
    cb.NumeroConta = "12345";
    cb.DigitoConta = "6";
    // The blanks tell the layouts apart: some print " 12 " untouched, some trim it to "12" and
    // some pad it to "0000012".
    cb.UsoBanco = " 12 ";
    t.Cedente->CodigoCedente = "123456789";
    t.Cedente->DigitoCodigoCedente = "0";
    t.NossoNumero = "1";
    // One character, so that the width each bank uses shows up: "9", "09", "009", or "9 " with
    // blanks on the right.
    t.Carteira = "9";
}

// The five texts of a bank for the account above.
struct TextosEsperados { const char *banco, *agencia, *nn, *carteira, *especie, *uso; };

// Names the bank in every check, because a single test runs through the whole table.
void ConferirTextos(const TextosEsperados &e)
{
    TboTitulo t;
    Conta9(t, e.banco);
    const Textos x = Formatar(t);
    EXPECT_EQ(x.agencia, e.agencia) << e.banco;
    EXPECT_EQ(x.nn, e.nn) << e.banco;
    EXPECT_EQ(x.carteira, e.carteira) << e.banco;
    EXPECT_EQ(x.especie, e.especie) << e.banco;
    EXPECT_EQ(x.uso, e.uso) << e.banco;
}

} // namespace

// Holds the 23 banks whose texts can be checked with the common title as it stands. The other
// eleven need extra settings or have several variants and follow in BradescoCases and OwnLayouts.
TEST(FormatarBoleto, TextsOfEveryLayout)
{
    // Digits: modulo 10 of 1234 009 0000000001 (1*2 + (1+8) + 4 + 3*2 + 2 + 1*2 = 25 -> 5)
    // for the branch layout; Bradesco digit of 09 00000000001 is 1.
    const TextosEsperados casos[] = {
        {"707", "1234-5/3456789-0", "12345/009/0000000001-5", "009", "DM", " 12 "},
        {"224", "1234/1234567890", "1234/009/0000000001-5", "009", "DM", " 12 "},
        {"246", "01234/234567890", "12345/009/0000000001-5", "009", "DM", "12"},
        {"212", "01234/234567890", "12345/009/0000000001-5", "009", "DM", "12"},
        {"643", "1234/3456789", "1234/009/00000000015", "009", "DM", " 12 "},
        {"604", "12345/234567890", "12345/009/0000000001-5", "009", "DM", "12"},
        {"594", "1234/123456789-0", "00000000001-5", "009", "DM", "0000012"},
        {"637", "1234/1234567890", "1234/009/0000000001-5", "009", "DM", "0000012"},
        {"457", "1234-5/123456789-0", "09/00000000001-1", "09", "DM", " 12 "},
        {"133", "1234-5/123456789-0", "09/00000000001-1", "09", "DM", " 12 "},
        {"274", "1234-5/123456789-0", "09/00000000001-1", "09", "DM", " 12 "},
        {"208", "1234-5/123456789-0", "09/00000000001-1", "09", "DM", " 12 "},
        {"329", "1234/123456789-0", "00000000001-1", "009", "DM", "0000012"},
        // Digits: 341 modulo 10 of 1234 12345 009 00000001 (sum 48) -> 2; 275
        // and 356 modulo 10 of ...0001 1234 0012345 (sum 30) -> 0; 347 modulo 10
        // of 0000000000001 1234 3456789 (sum 54) -> 6.
        {"341", "1234/56789-0", "009/00000001-2", "009", "DM", "12"},
        {"033", "1234/123456789", "0000001-9", "009", "DM", "12"},
        {"021", "1234/00123456789-0", "00000001-91", "09", "DM", "12"},
        {"275", "1234/0012345-6", "000000000000001-0", "9", "", "12"},
        {"356", "1234/0012345-0", "0000001", "09", "DM", "12"},
        {"347", "1234.3456789.6", "0000000000001", "9 ", "05", "12"},
        {"422", "01234/23456789-0", "00000001-9", "09", "DM", "12"},
        {"479", "1234/123456789", "             1-9", "9  ", "DM", "12"},
        {"653", "1234/123456789-0", "00000001", "009", "DM", "12"},
        {"004", "1234-5/3456789-0", "0000001-9", "09", "DM", "12"},
    };
    for (const TextosEsperados &e : casos) ConferirTextos(e);
}

TEST(FormatarBoleto, BradescoCases)
{
    // The year goes into the printed number for correspondent 422, so it is fixed at 25.
    rtl::ClockOverride relogio(Data(2025, 6, 1));
    TboTitulo t;
    Conta9(t, "237");
    t.NossoNumero = "12345678901";
    // Standard display rule: portfolio/first four/last seven-digit.
    t.Cedente->ContaBancaria.NossoNumeroRegraPadrao = 1;
    Textos x = Formatar(t);
    // The digit is taken from the title itself, because only its place in the text matters here;
    // its value is checked with the cases above.
    const QString dv = t.DigitoNossoNumero();
    EXPECT_EQ(x.nn, "009/1234/5678901-" + dv);
    EXPECT_EQ(x.carteira, "009");
    EXPECT_EQ(x.uso, "0000012");
    EXPECT_EQ(x.agencia, "1234-5/123456789-0");
    // Without the standard rule the portfolio shrinks from 009 to 09, the number is printed in one
    // piece and the bank-use text is no longer padded.
    t.Cedente->ContaBancaria.NossoNumeroRegraPadrao = 0;
    x = Formatar(t);
    EXPECT_EQ(x.nn, "09/12345678901-" + dv);
    EXPECT_EQ(x.uso, " 12 ");
    // Safra correspondent: yy + 8 digits + Safra digit of the whole number.
    t.Cedente->ContaBancaria.BancoCorrespondente = "422";
    t.NossoNumero = "1";
    // A blank bank-use text is replaced by CIP130 under this correspondent. The number expected is
    // 25, 00000001 and Safra digit 9, followed by the Bradesco digit 0 worked out for 2025 above.
    t.Cedente->ContaBancaria.UsoBanco = "  ";
    x = Formatar(t);
    EXPECT_EQ(x.nn, "09/25000000019-0");
    EXPECT_EQ(x.uso, "CIP130");

    // 336: portfolio, number and digit without separators; 094 cut to 10.
    TboTitulo c6;
    // The parts are portfolio 009, number 0000000001 and the letter P, which stands in the printed
    // text although the barcode leaves it out.
    Conta9(c6, "336");
    EXPECT_EQ(Formatar(c6).nn, "0090000000001P");
    TboTitulo fin;
    Conta9(fin, "094");
    EXPECT_EQ(Formatar(fin).nn, "0000000001-P");
}

// Covers the banks whose printed texts depend on extra fields, or which leave some of the five
// texts untouched.
TEST(FormatarBoleto, OwnLayouts)
{
    TboTitulo bb;
    Conta9(bb, "001");
    // A seven-digit agreement selects the 17-place number. Its digit is printed only once
    // ImprimirDigitoBoleto is set.
    bb.Cedente->CodigoConvenio = "1234567";
    EXPECT_EQ(Formatar(bb).nn, "00000000000000001");
    bb.Cedente->ContaBancaria.ImprimirDigitoBoleto = 1;
    Textos x = Formatar(bb);
    EXPECT_EQ(x.nn, "00000000000000001-9");
    EXPECT_EQ(x.agencia, "1234-5/23456789-0");
    EXPECT_EQ(x.uso, "12");

    TboTitulo sicoob;
    Conta9(sicoob, "756");
    // The code 000123 and its digit 0 are printed together as 0001230, with no hyphen between
    // them.
    sicoob.Cedente->CodigoCedente = "000123";
    x = Formatar(sicoob);
    EXPECT_EQ(x.nn, "0000001");  // the free field keeps the digit, the display not
    EXPECT_EQ(x.agencia, "1234/0001230");
    EXPECT_EQ(x.carteira, "9");

    TboTitulo caixa;
    Conta9(caixa, "104");
    // Covers kinds with an abbreviation and two, edWarrant and edAluguel, that must print as an
    // empty text and not keep the marker.
    const std::pair<TEspecieDocumento, const char *> especies[] = {
        {edDuplicataMercantil, "DM"}, {edNotaPromissoriaRural, "NPR"}, {edRecibo, "RC"}, {edWarrant, ""},
        {edAluguel, ""}, {edFatura, "FAT"}};
    for (const auto &[e, texto] : especies) {
        caixa.EspecieDocumento = e;
        EXPECT_EQ(Formatar(caixa).especie, texto) << int(e);
    }
    // The kind is still the last one of the loop, which has no effect on the two texts checked
    // next.
    x = Formatar(caixa);
    EXPECT_EQ(x.carteira, "9 ");
    EXPECT_EQ(x.agencia, "1234/456789-0");

    // Unregistered HSBC: only the kind is cleared.
    TboTitulo hsbc;
    Conta9(hsbc, "399");
    hsbc.CobrancaRegistrada = 0;
    x = Formatar(hsbc);
    EXPECT_EQ(x.especie, "");
    EXPECT_EQ(x.nn, "nn?");
    EXPECT_EQ(x.agencia, "ag?");
    // Registered collection does write the branch text, with the account digit widened to 06, but
    // the portfolio still keeps its marker.
    hsbc.CobrancaRegistrada = 1;
    x = Formatar(hsbc);
    EXPECT_EQ(x.agencia, "1234/12345-06");
    EXPECT_EQ(x.carteira, "cart?");

    // Citibank leaves the portfolio, and the kind unless a duplicata.
    TboTitulo citi;
    Conta9(citi, "745");
    // The branch text uses the agreement, padded to nine places, where most banks print the
    // beneficiary code.
    citi.Cedente->CodigoConvenio = "123";
    x = Formatar(citi);
    EXPECT_EQ(x.agencia, "1234/000000123");
    EXPECT_EQ(x.carteira, "cart?");
    EXPECT_EQ(x.especie, "esp?");
    citi.EspecieDocumento = edDuplicataMercantialIndicacao;
    EXPECT_EQ(Formatar(citi).especie, "DMI");

    TboTitulo sicredi;
    Conta9(sicredi, "748");
    sicredi.Cedente->ContaBancaria.PostoAgencia = "5";
    // The first two digits are split off as the year, giving 25/123456. Only ten characters are
    // compared, so the digit after the hyphen is not checked here.
    sicredi.NossoNumero = "25123456";
    x = Formatar(sicredi);
    EXPECT_EQ(x.agencia, "1234.5.56789");
    EXPECT_EQ(x.nn.left(10), "25/123456-");

    TboTitulo unibanco;
    Conta9(unibanco, "409");
    // A branch shorter than four digits is filled with blanks on the left, not with zeros.
    unibanco.Cedente->ContaBancaria.CodigoAgencia = "12";
    x = Formatar(unibanco);
    EXPECT_EQ(x.agencia, "  12-5/456789-0");
    // The text holds the number with its digit 9 and then the second digit 7, the same pair that
    // closes the free field in the 409 case.
    EXPECT_EQ(x.nn, "1/00000000019/7");
    EXPECT_EQ(x.carteira, "9  ");

    TboTitulo rural;
    Conta9(rural, "453");
    // The account type is printed with two places, as the 01 before the account. The portfolio
    // text is CV although the title says 9.
    rural.Cedente->ContaBancaria.TipoConta = "1";
    x = Formatar(rural);
    EXPECT_EQ(x.agencia, "1234 01.0012345-6");
    EXPECT_EQ(x.carteira, "CV");
    EXPECT_EQ(x.uso, "0000000012");
}

// The result is the day of the year followed by the last digit of the year. As a number it loses
// the leading zero, so 5 March 2025 gives 645 where the barcode cases carry the text 0645.
TEST(Bancos, DataJulianoOfBank399)
{
    auto regra = CriarRegraBanco("399");
    const TDataJuliano fn = regra->MethodAddress<TDataJuliano>("DataJuliano");
    ASSERT_TRUE(fn);
    EXPECT_EQ(fn(Data(2025, 3, 5)), 645);  // day 064 of 2025
    // 2024 is a leap year, so 31 December is day 366.
    EXPECT_EQ(fn(Data(2024, 12, 31)), 3664);
}
