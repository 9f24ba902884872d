// Remittances of banks 341, 653 and 104 read back through each bank's
// published record layout, field by field, against the title's own values;
// and the return fields those layouts put where the readers must look.
// The layouts here are written from the bank manuals, apart from the
// engine's tables, and read by a fixed-width reader of this file.
#include "CnabTeste.h"

#include "boleto/cnab/boArquivosBanco.h"

#include <cmath>

using namespace bo;
using namespace cnabteste;

namespace {

// ------------------------------------------------------------------ the reader

struct TCtx {
    // The collection and the title are held by reference, so a context is meant to be built for
    // one call and dropped while both are still alive.
    const TboCobranca &cob;
    const TboTitulo &t;
    int k;  // index of the title; the number of titles for trailers
};
using TEsperado = std::function<QString(const TCtx &)>;

// The type is checked on the characters of a field whether or not an expected value is given, so a
// field with no value of its own still cannot hold just anything.
enum class TTipo {
    Num,    // 9: digits only
    Alfa,   // X: printable ASCII
    Livre,  // a field of the layout this engine does not fill: all blanks or all zeros
};

// One row of a layout table. Inicio counts columns from 1, as the manuals do, and the rows of a
// record must follow one another without gaps, which the reader checks.
struct TCampoPublicado {
    int Inicio;
    int Tamanho;
    const char *Nome;
    TTipo Tipo;
    TEsperado Esperado = nullptr;  // none: only the field's type is checked
};

// Walks the table and the record together, so it tests both: each row must start where the one
// before ended, and the last must end with the record. For each field it checks first the kind of
// characters, then the value formed from the title.
void LerPeloLeiaute(const QString &registro, int tamanho, const std::vector<TCampoPublicado> &leiaute, const TCtx &ctx)
{
    // The length is checked first and stops the reading, because a short record would yield cut or
    // empty fields and a long list of misleading failures.
    ASSERT_EQ(registro.size(), tamanho) << registro.toStdString();
    int proximo = 1;
    for (const TCampoPublicado &c : leiaute) {
        // After a row at column 1 of length 3 the next must start at 4. A mistake in the table
        // stops here instead of being blamed on the record.
        ASSERT_EQ(c.Inicio, proximo) << "layout table has a gap or overlap at " << c.Nome;
        proximo += c.Tamanho;
        // Columns count from 1 and string offsets from 0: the 8 characters at column 63 are
        // mid(62, 8).
        const QString v = registro.mid(c.Inicio - 1, c.Tamanho);
        // proximo has already moved on, so proximo - 1 is the field's last column: 63 plus 8 gives
        // 71, shown as 63-70. The record's text is put in last, because a percent sign and digit
        // within it would otherwise be taken for a placeholder.
        SCOPED_TRACE(QStringLiteral("%1 (%2-%3) = '%4'").arg(QLatin1String(c.Nome)).arg(c.Inicio).arg(proximo - 1).arg(v).toStdString());
        switch (c.Tipo) {
        case TTipo::Num:
            // isDigit also accepts digits of other scripts, so the bound of 128 is what restricts
            // the field to 0 to 9.
            for (const QChar ch : v) EXPECT_TRUE(ch.isDigit() && ch.unicode() < 128) << "numeric field";
            break;
        case TTipo::Alfa:
            for (const QChar ch : v) EXPECT_TRUE(ch.unicode() >= 0x20 && ch.unicode() < 0x7F) << "text field";
            break;
        case TTipo::Livre:
            // The whole field must be one or the other: blanks mixed with zeros fail.
            EXPECT_TRUE(v == QString(c.Tamanho, QLatin1Char(' ')) || v == QString(c.Tamanho, QLatin1Char('0')));
            break;
        }
        // A null function counts as false, so a row without an expected value ends with the check
        // of its type.
        if (c.Esperado) EXPECT_EQ(v, c.Esperado(ctx));
    }
    // For a record of 400 the next free column must be 401; a table that stops short would leave
    // the tail of the record unchecked.
    ASSERT_EQ(proximo, tamanho + 1) << "layout table does not reach the end of the record";
}

// Expected values, formed from the title as the manuals describe each field.
TEsperado Lit(const char *s) { return [v = QString::fromLatin1(s)](const TCtx &) { return v; }; }
// Pads with blanks and cuts at n. It changes case but leaves accents alone, while the writers drop
// them, so the titles compared through it need unaccented text.
QString X(const QString &s, int n) { return s.toUpper().leftJustified(n, QLatin1Char(' '), true); }
// Pads with zeros on the left. A longer text loses its end, not its beginning: 1234567890 in 8
// columns gives 12345678.
QString Nn(const QString &s, int n) { return s.rightJustified(n, QLatin1Char('0'), true); }
// Amounts travel as whole cents without a separator: 150.00 in 13 columns is 0000000015000.
// Rounding is needed because a product such as 0.29 * 100 falls just below 29 in binary and would
// be cut to 28.
QString Centavos(rtl::Currency v, int n) { return Nn(QString::number(std::llround(v.ToDouble() * 100)), n); }
// Zero means no date and is written as zeros; it must be caught before the conversion, which would
// otherwise turn it into a calendar day.
QString Ddmmaa(rtl::TDateTime d) { return d == 0 ? QString(6, QLatin1Char('0')) : rtl::ToQDate(d).toString("ddMMyy"); }
QString Ddmmaaaa(rtl::TDateTime d) { return d == 0 ? QString(8, QLatin1Char('0')) : rtl::ToQDate(d).toString("ddMMyyyy"); }
// Drops hyphens and blanks, so 01310-100 and 04567 000 become 01310100 and 04567000, eight digits
// as the postal code fields want.
QString SoDigitos(const QString &s)
{
    QString r;
    for (const QChar ch : s)
        if (ch.isDigit()) r += ch;
    return r;
}
// Street, number and complement share one field, joined by single blanks. An empty complement
// leaves a blank at the end, which disappears in the padding done by X.
QString Endereco(const TboTitulo &t)
{
    const TboEndereco &e = t.Sacado->Endereco;
    return e.Rua + ' ' + e.Numero + ' ' + e.Complemento;
}
// A type that is neither a person nor a company becomes 03, so no value is left without a code.
QString Inscricao2(TTipoInscricao i) { return i == tiPessoaFisica ? "01" : i == tiPessoaJuridica ? "02" : "03"; }
bool Positivo(rtl::Currency v) { return v > rtl::Currency(); }
// Modulo 11 over branch (5) and account (12), weights 2-9 from the right.
QString DvAgenciaConta(const TboContaBancaria &c)
{
    // Padding to 5 and 12 digits fixes the weight of each position whatever the length of the
    // numbers. For branch 1 and account 1 the account digit has weight 2 and the branch digit,
    // thirteenth from the right, weight 6: the sum is 8.
    const QString s = Nn(c.CodigoAgencia, 5) + Nn(c.NumeroConta, 12);
    int soma = 0, peso = 2;
    for (int i = s.size() - 1; i >= 0; --i) {
        soma += s[i].digitValue() * peso;
        // The weights run 2 to 9 and start again at 2, so the ninth digit from the right has the
        // same weight as the first.
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    // The sum 8 leaves 8 and gives 3. Remainders 0 and 1 would give 11 and 10, which do not fit in
    // one column, so both become 0.
    return QString::number(r < 2 ? 0 : 11 - r);
}
const TboContaBancaria &Conta(const TCtx &c) { return c.t.Cedente->ContaBancaria; }

// Joins the parts in the order given. The order matters, since the reader expects the first column
// of each part right after the last column of the part before it.
std::vector<TCampoPublicado> Juntar(std::initializer_list<std::vector<TCampoPublicado>> partes)
{
    std::vector<TCampoPublicado> r;
    for (const auto &p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// ------------------------------------------------------------------ what the 400 layouts share

std::vector<TCampoPublicado> Header400Inicio()
{
    using enum TTipo;
    // These rows cover columns 1 to 30; the bank's own part has to go on from 31.
    return {
        {1, 1, "tipo de registro", Num, Lit("0")},
        {2, 1, "operação", Num, Lit("1")},
        {3, 7, "literal de remessa", Alfa, Lit("REMESSA")},
        {10, 2, "código do serviço", Num, Lit("01")},
        {12, 15, "literal de serviço", Alfa, Lit("COBRANCA       ")},
        {27, 4, "agência", Num, [](const TCtx &c) { return Nn(Conta(c).CodigoAgencia, 4); }},
    };
}

// Covers columns 150 to 234 of a detail. The part placed before it must end at 149 and the one
// after it start at 235.
std::vector<TCampoPublicado> Encargos400()
{
    using enum TTipo;
    // Zero amounts and absent dates come out as zeros through Centavos and Ddmmaa, so the title
    // without charges needs no rows of its own. The two instructions are not filled and may be
    // blank or zero.
    return {
        {150, 1, "aceite", Alfa, [](const TCtx &c) { return c.t.AceiteDocumento == adSim ? "A" : "N"; }},
        {151, 6, "data de emissão", Num, [](const TCtx &c) { return Ddmmaa(c.t.DataDocumento); }},
        {157, 2, "instrução 1", Livre},
        {159, 2, "instrução 2", Livre},
        {161, 13, "juros de mora por dia", Num, [](const TCtx &c) { return Centavos(c.t.ValorMoraJuros, 13); }},
        {174, 6, "data do desconto", Num, [](const TCtx &c) { return Ddmmaa(c.t.DataDesconto); }},
        {180, 13, "valor do desconto", Num, [](const TCtx &c) { return Centavos(c.t.ValorDesconto, 13); }},
        {193, 13, "valor do IOF", Num, [](const TCtx &c) { return Centavos(c.t.ValorIOF, 13); }},
        {206, 13, "abatimento", Num, [](const TCtx &c) { return Centavos(c.t.ValorAbatimento, 13); }},
        {219, 2, "código de inscrição do pagador", Num, [](const TCtx &c) { return Inscricao2(c.t.Sacado->TipoInscricao); }},
        {221, 14, "número de inscrição do pagador", Num, [](const TCtx &c) { return Nn(c.t.Sacado->NumeroCPFCGC, 14); }},
    };
}

// ------------------------------------------------------------------ CNAB 400 of Itaú (Indusval the same)

std::vector<TCampoPublicado> Header400Itau(const char *banco, const char *nomeBanco)
{
    using enum TTipo;
    // The bank's name is compared as given, so the caller must pass 15 characters: BANCO INDUSVAL
    // has 14 and takes a blank at the end. The company and its account come from the first title,
    // which is the one the test passes for headers.
    return Juntar({Header400Inicio(), {
        {31, 2, "zeros", Num, Lit("00")},
        {33, 5, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 5); }},
        {38, 1, "DAC", Num, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {39, 8, "brancos", Alfa, Lit("        ")},
        {47, 30, "nome da empresa", Alfa, [](const TCtx &c) { return X(c.t.Cedente->Nome, 30); }},
        {77, 3, "código do banco", Num, Lit(banco)},
        {80, 15, "nome do banco", Alfa, Lit(nomeBanco)},
        {95, 6, "data de geração", Num, [](const TCtx &c) { return Ddmmaa(c.cob.DataArquivo); }},
        {101, 294, "brancos", Alfa, [](const TCtx &) { return QString(294, ' '); }},
        {395, 6, "número sequencial", Num, Lit("000001")},
    }});
}

std::vector<TCampoPublicado> Detalhe400Itau(const char *banco)
{
    using enum TTipo;
    // The header is record 1, so title k is record k + 2: the first title carries 000002. The
    // shared charges are set between columns 149 and 235. The document number here is
    // NumeroDocumento, whereas the Caixa detail repeats SeuNumero in that place.
    return Juntar({{
        {1, 1, "tipo de registro", Num, Lit("1")},
        {2, 2, "código de inscrição", Num, [](const TCtx &c) { return Inscricao2(c.t.Cedente->TipoInscricao); }},
        {4, 14, "número de inscrição", Num, [](const TCtx &c) { return Nn(c.t.Cedente->NumeroCPFCGC, 14); }},
        {18, 4, "agência", Num, [](const TCtx &c) { return Nn(Conta(c).CodigoAgencia, 4); }},
        {22, 2, "zeros", Num, Lit("00")},
        {24, 5, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 5); }},
        {29, 1, "DAC", Num, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {30, 4, "brancos", Alfa, Lit("    ")},
        {34, 4, "instrução / alegação", Livre},
        {38, 25, "uso da empresa", Alfa, [](const TCtx &c) { return X(c.t.SeuNumero, 25); }},
        {63, 8, "nosso número", Num, [](const TCtx &c) { return Nn(c.t.NossoNumero, 8); }},
        {71, 13, "quantidade de moeda", Num, Lit("0000000000000")},
        {84, 3, "número da carteira", Num, [](const TCtx &c) { return Nn(c.t.Carteira, 3); }},
        {87, 21, "uso do banco", Alfa, Lit("                     ")},
        {108, 1, "carteira", Alfa, Lit("I")},
        {109, 2, "código de ocorrência", Num, Lit("01")},
        {111, 10, "número do documento", Alfa, [](const TCtx &c) { return X(c.t.NumeroDocumento, 10); }},
        {121, 6, "vencimento", Num, [](const TCtx &c) { return Ddmmaa(c.t.DataVencimento); }},
        {127, 13, "valor do título", Num, [](const TCtx &c) { return Centavos(c.t.ValorDocumento, 13); }},
        {140, 3, "código do banco", Num, Lit(banco)},
        {143, 5, "agência cobradora", Num, Lit("00000")},
        {148, 2, "espécie", Alfa, Lit("01")},
    }, Encargos400(), {
        {235, 30, "nome do pagador", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Nome, 30); }},
        {265, 10, "brancos", Alfa, Lit("          ")},
        {275, 40, "logradouro", Alfa, [](const TCtx &c) { return X(Endereco(c.t), 40); }},
        {315, 12, "bairro", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Endereco.Bairro, 12); }},
        {327, 8, "CEP", Num, [](const TCtx &c) { return SoDigitos(c.t.Sacado->Endereco.CEP); }},
        {335, 15, "cidade", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Endereco.Cidade, 15); }},
        {350, 2, "estado", Alfa, [](const TCtx &c) { return c.t.Sacado->Endereco.Estado; }},
        {352, 30, "sacador / avalista", Alfa},
        {382, 4, "brancos", Alfa},
        {386, 6, "data de mora", Livre},
        {392, 2, "prazo", Livre},
        {394, 1, "brancos", Alfa},
        {395, 6, "número sequencial", Num, [](const TCtx &c) { return Nn(QString::number(c.k + 2), 6); }},
    }});
}

// Shared by the three banks. For a trailer k is the number of titles, so the sequence number
// counts the header, the titles and the trailer itself: with two titles it is 000004.
std::vector<TCampoPublicado> Trailer400()
{
    using enum TTipo;
    return {
        {1, 1, "tipo de registro", Num, Lit("9")},
        {2, 393, "brancos", Alfa, [](const TCtx &) { return QString(393, ' '); }},
        {395, 6, "número sequencial", Num, [](const TCtx &c) { return Nn(QString::number(c.k + 2), 6); }},
    };
}

// ------------------------------------------------------------------ CNAB 400 of Caixa

std::vector<TCampoPublicado> Header400Caixa()
{
    using enum TTipo;
    // The account takes 11 columns here against 5 in the Itaú header, which moves the blanks after
    // it. The remittance number sits at 390-394, so the long run of blanks is 289 columns, not
    // 294.
    return Juntar({Header400Inicio(), {
        {31, 11, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 11); }},
        {42, 1, "DV da conta", Alfa, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {43, 4, "brancos", Alfa, Lit("    ")},
        {47, 30, "nome da empresa", Alfa, [](const TCtx &c) { return X(c.t.Cedente->Nome, 30); }},
        {77, 3, "código do banco", Num, Lit("104")},
        {80, 15, "nome do banco", Alfa, Lit("C ECON FEDERAL ")},
        {95, 6, "data de geração", Num, [](const TCtx &c) { return Ddmmaa(c.cob.DataArquivo); }},
        {101, 289, "brancos", Alfa, [](const TCtx &) { return QString(289, ' '); }},
        {390, 5, "número da remessa", Num, [](const TCtx &c) { return Nn(QString::number(c.cob.NumeroArquivo), 5); }},
        {395, 6, "número sequencial", Num, Lit("000001")},
    }});
}

std::vector<TCampoPublicado> Detalhe400Caixa()
{
    using enum TTipo;
    // SeuNumero appears twice, in 25 columns for the company's use and in 10 as the document
    // number, where a longer reference is cut. The check digit of the nosso número has no expected
    // value: it is checked only for being a digit.
    return Juntar({{
        {1, 1, "tipo de registro", Num, Lit("1")},
        {2, 2, "código de inscrição", Num, [](const TCtx &c) { return Inscricao2(c.t.Cedente->TipoInscricao); }},
        {4, 14, "número de inscrição", Num, [](const TCtx &c) { return Nn(c.t.Cedente->NumeroCPFCGC, 14); }},
        {18, 4, "agência", Num, [](const TCtx &c) { return Nn(Conta(c).CodigoAgencia, 4); }},
        {22, 11, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 11); }},
        {33, 1, "DV da conta", Alfa, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {34, 2, "brancos", Alfa, Lit("  ")},
        {36, 2, "taxa de permanência", Num, Lit("00")},
        {38, 25, "uso da empresa", Alfa, [](const TCtx &c) { return X(c.t.SeuNumero, 25); }},
        {63, 10, "nosso número", Num, [](const TCtx &c) { return Nn(c.t.NossoNumero, 10); }},
        {73, 1, "DV do nosso número", Num},
        {74, 3, "brancos", Alfa, Lit("   ")},
        {77, 30, "mensagem", Alfa},
        {107, 2, "carteira", Num, [](const TCtx &c) { return Nn(c.t.Carteira, 2); }},
        {109, 2, "código de ocorrência", Num, Lit("01")},
        {111, 10, "número do documento", Alfa, [](const TCtx &c) { return X(c.t.SeuNumero, 10); }},
        {121, 6, "vencimento", Num, [](const TCtx &c) { return Ddmmaa(c.t.DataVencimento); }},
        {127, 13, "valor do título", Num, [](const TCtx &c) { return Centavos(c.t.ValorDocumento, 13); }},
        {140, 3, "código do banco", Num, Lit("104")},
        {143, 5, "agência cobradora", Num, Lit("00000")},
        {148, 2, "espécie", Num, Lit("09")},
    }, Encargos400(), {
        {235, 40, "nome do pagador", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Nome, 40); }},
        {275, 40, "endereço", Alfa, [](const TCtx &c) { return X(Endereco(c.t), 40); }},
        {315, 12, "bairro", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Endereco.Bairro, 12); }},
        {327, 8, "CEP", Num, [](const TCtx &c) { return SoDigitos(c.t.Sacado->Endereco.CEP); }},
        {335, 15, "cidade", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Endereco.Cidade, 15); }},
        {350, 2, "UF", Alfa, [](const TCtx &c) { return c.t.Sacado->Endereco.Estado; }},
        {352, 6, "data da multa", Livre},
        {358, 10, "valor da multa", Livre},
        {368, 22, "sacador / avalista", Alfa},
        {390, 2, "instrução 3", Num, Lit("00")},
        {392, 2, "prazo", Num, Lit("00")},
        {394, 1, "código da moeda", Num, Lit("1")},
        {395, 6, "número sequencial", Num, [](const TCtx &c) { return Nn(QString::number(c.k + 2), 6); }},
    }});
}

// ------------------------------------------------------------------ CNAB 240 of Caixa

std::vector<TCampoPublicado> Controle240(const char *lote, const char *tipo)
{
    using enum TTipo;
    // The first eight columns are common to all records of the 240 layout, so the part that
    // follows starts at 9. The batch is 0000 in the file header, 0001 in the records of the one
    // batch and 9999 in the file trailer.
    return {{1, 3, "banco", Num, Lit("104")}, {4, 4, "lote", Num, Lit(lote)}, {8, 1, "tipo de registro", Num, Lit(tipo)}};
}


std::vector<TCampoPublicado> HeaderArquivo240()
{
    using enum TTipo;
    // Fixed values such as the inscription type 2 hold for the Cedente these tests build; another
    // kind of Cedente would need a function here, as the 400 tables have. The time at 152 comes
    // from the same DataArquivo as the date, so the fixture sets one with hours, minutes and
    // seconds.
    return Juntar({Controle240("0000", "0"), {
        {9, 9, "uso FEBRABAN", Alfa, Lit("         ")},
        {18, 1, "tipo de inscrição", Num, Lit("2")},
        {19, 14, "inscrição", Num, [](const TCtx &c) { return Nn(c.t.Cedente->NumeroCPFCGC, 14); }},
        {33, 16, "código do convênio", Num, [](const TCtx &c) { return Nn(c.t.Cedente->CodigoCedente, 16); }},
        {49, 4, "uso do banco", Alfa, Lit("    ")},
        {53, 5, "agência", Num, [](const TCtx &c) { return Nn(Conta(c).CodigoAgencia, 5); }},
        {58, 1, "DV da agência", Alfa, [](const TCtx &c) { return Conta(c).DigitoAgencia; }},
        {59, 12, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 12); }},
        {71, 1, "DV da conta", Alfa, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {72, 1, "DV da agência e conta", Alfa, [](const TCtx &c) { return DvAgenciaConta(Conta(c)); }},
        {73, 30, "nome da empresa", Alfa, [](const TCtx &c) { return X(c.t.Cedente->Nome, 30); }},
        {103, 30, "nome do banco", Alfa, Lit("CAIXA ECONOMICA FEDERAL       ")},
        {133, 10, "uso FEBRABAN", Alfa, Lit("          ")},
        {143, 1, "código remessa / retorno", Num, Lit("1")},
        {144, 8, "data de geração", Num, [](const TCtx &c) { return Ddmmaaaa(c.cob.DataArquivo); }},
        {152, 6, "hora de geração", Num, [](const TCtx &c) { return rtl::ToQDateTime(c.cob.DataArquivo).toString("HHmmss"); }},
        {158, 6, "número sequencial do arquivo", Num, [](const TCtx &c) { return Nn(QString::number(c.cob.NumeroArquivo), 6); }},
        {164, 3, "versão do leiaute", Num, Lit("030")},
        {167, 5, "densidade", Num, Lit("00000")},
        {172, 20, "reservado do banco", Alfa, Lit("                    ")},
        // literals of the bank's own list, written without accents like every text
        {192, 20, "reservado da empresa", Alfa, [](const TCtx &c) {
             // The last row of Leiautes uses tmRemessaTeste to reach the first of these texts; the
             // other 240 row expects the second.
             return X(c.cob.TipoMovimento == tmRemessaTeste ? "REMESSA-TESTE" : "REMESSA-PRODUCAO", 20);
         }},
        {212, 29, "uso FEBRABAN", Alfa},
    }});
}

std::vector<TCampoPublicado> HeaderLote240()
{
    using enum TTipo;
    // The inscription takes 15 columns here and 14 in the file header, so the fields after it lie
    // one column further on: the branch is at 54 instead of 53. The file number is also wider, 8
    // digits against 6.
    return Juntar({Controle240("0001", "1"), {
        {9, 1, "operação", Alfa, Lit("R")},
        {10, 2, "serviço", Num, Lit("01")},
        {12, 2, "uso FEBRABAN", Alfa, Lit("00")},
        {14, 3, "versão do leiaute do lote", Num, Lit("020")},
        {17, 1, "uso FEBRABAN", Alfa, Lit(" ")},
        {18, 1, "tipo de inscrição", Num, Lit("2")},
        {19, 15, "inscrição", Num, [](const TCtx &c) { return Nn(c.t.Cedente->NumeroCPFCGC, 15); }},
        {34, 16, "código do convênio", Num, [](const TCtx &c) { return Nn(c.t.Cedente->CodigoCedente, 16); }},
        {50, 4, "uso do banco", Alfa, Lit("    ")},
        {54, 5, "agência", Num, [](const TCtx &c) { return Nn(Conta(c).CodigoAgencia, 5); }},
        {59, 1, "DV da agência", Alfa, [](const TCtx &c) { return Conta(c).DigitoAgencia; }},
        {60, 12, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 12); }},
        {72, 1, "DV da conta", Alfa, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {73, 1, "DV da agência e conta", Alfa, [](const TCtx &c) { return DvAgenciaConta(Conta(c)); }},
        {74, 30, "nome da empresa", Alfa, [](const TCtx &c) { return X(c.t.Cedente->Nome, 30); }},
        {104, 40, "mensagem 1", Alfa},
        {144, 40, "mensagem 2", Alfa},
        {184, 8, "número da remessa", Num, [](const TCtx &c) { return Nn(QString::number(c.cob.NumeroArquivo), 8); }},
        {192, 8, "data de gravação", Num, [](const TCtx &c) { return Ddmmaaaa(c.cob.DataArquivo); }},
        {200, 8, "data do crédito", Livre},
        {208, 33, "uso FEBRABAN", Alfa},
    }});
}

// Control fields of a title's segment; title k has records 2k + 1 and 2k + 2.
std::vector<TCampoPublicado> InicioSegmento(const char *letra, int ordem)
{
    using enum TTipo;
    // ordem is captured by value because the function is called long after this one has returned.
    // The count runs through the batch: the first title has numbers 1 and 2, the second 3 and 4.
    return Juntar({Controle240("0001", "3"), {
        {9, 5, "número do registro", Num, [ordem](const TCtx &c) { return Nn(QString::number(2 * c.k + ordem), 5); }},
        {14, 1, "segmento", Alfa, Lit(letra)},
        {15, 1, "uso FEBRABAN", Alfa, Lit(" ")},
        {16, 2, "código de movimento", Num, Lit("01")},
    }});
}

std::vector<TCampoPublicado> SegmentoP()
{
    using enum TTipo;
    // The nosso número has 11 columns here and 10 in the 400 layout, so the ten-digit number of
    // the fixture gets a leading zero. Interest and discount each take a code, a date and an
    // amount, and the three must agree: without an amount the code says so and the date is zeros.
    return Juntar({InicioSegmento("P", 1), {
        {18, 5, "agência", Num, [](const TCtx &c) { return Nn(Conta(c).CodigoAgencia, 5); }},
        {23, 1, "DV da agência", Alfa, [](const TCtx &c) { return Conta(c).DigitoAgencia; }},
        {24, 12, "conta", Num, [](const TCtx &c) { return Nn(Conta(c).NumeroConta, 12); }},
        {36, 1, "DV da conta", Alfa, [](const TCtx &c) { return Conta(c).DigitoConta; }},
        {37, 1, "DV da agência e conta", Alfa, [](const TCtx &c) { return DvAgenciaConta(Conta(c)); }},
        {38, 9, "uso do banco", Alfa, Lit("         ")},
        {47, 11, "nosso número", Num, [](const TCtx &c) { return Nn(c.t.NossoNumero, 11); }},
        {58, 1, "carteira", Num, Lit("1")},
        {59, 1, "forma de cadastramento", Num, Lit("1")},
        {60, 1, "tipo de documento", Alfa, Lit("2")},
        {61, 1, "emissão do boleto", Num, Lit("2")},
        {62, 1, "distribuição do boleto", Alfa, Lit("2")},
        {63, 11, "número do documento", Alfa, [](const TCtx &c) { return X(c.t.SeuNumero, 11); }},
        {74, 4, "uso do banco", Alfa, Lit("    ")},
        {78, 8, "vencimento", Num, [](const TCtx &c) { return Ddmmaaaa(c.t.DataVencimento); }},
        {86, 15, "valor do título", Num, [](const TCtx &c) { return Centavos(c.t.ValorDocumento, 15); }},
        {101, 5, "agência cobradora", Num, Lit("00000")},
        {106, 1, "DV da agência cobradora", Alfa, Lit(" ")},
        {107, 2, "espécie", Num, Lit("02")},
        {109, 1, "aceite", Alfa, [](const TCtx &c) { return c.t.AceiteDocumento == adSim ? "A" : "N"; }},
        {110, 8, "data de emissão", Num, [](const TCtx &c) { return Ddmmaaaa(c.t.DataDocumento); }},
        // juros: 1 amount per day, 2 monthly rate, 3 exempt
        {118, 1, "código de juros", Num, [](const TCtx &c) { return Positivo(c.t.ValorMoraJuros) ? "1" : "3"; }},
        {119, 8, "data de juros", Num, [](const TCtx &c) {
             // The amount decides, not the date: a title without interest gets a date of zeros
             // even if a date is set on it.
             return Ddmmaaaa(Positivo(c.t.ValorMoraJuros) ? c.t.DataMoraJuros : 0);
         }},
        {127, 15, "juros por dia", Num, [](const TCtx &c) { return Centavos(c.t.ValorMoraJuros, 15); }},
        {142, 1, "código de desconto", Num, [](const TCtx &c) { return Positivo(c.t.ValorDesconto) ? "1" : "0"; }},
        {143, 8, "data do desconto", Num, [](const TCtx &c) {
             // The same rule as for interest, but the code for no discount is 0, whereas no
             // interest is 3.
             return Ddmmaaaa(Positivo(c.t.ValorDesconto) ? c.t.DataDesconto : 0);
         }},
        {151, 15, "valor do desconto", Num, [](const TCtx &c) { return Centavos(c.t.ValorDesconto, 15); }},
        {166, 15, "valor do IOF", Num, [](const TCtx &c) { return Centavos(c.t.ValorIOF, 15); }},
        {181, 15, "abatimento", Num, [](const TCtx &c) { return Centavos(c.t.ValorAbatimento, 15); }},
        {196, 25, "uso da empresa", Alfa, [](const TCtx &c) { return X(c.t.SeuNumero, 25); }},
        {221, 1, "código de protesto", Num, Lit("3")},
        {222, 2, "prazo de protesto", Num, Lit("00")},
        {224, 1, "código de baixa", Num, Lit("2")},
        {225, 3, "prazo de baixa", Alfa, Lit("000")},
        {228, 2, "código da moeda", Num, Lit("09")},
        {230, 10, "número do contrato", Livre},
        {240, 1, "uso livre", Alfa},
    }});
}

std::vector<TCampoPublicado> SegmentoQ()
{
    using enum TTipo;
    // The postal code is split in two fields, so 01310-100 gives 01310 at 129 and 100 at 134. The
    // suffix takes all that follows the fifth digit, which fills its three columns only if there
    // are exactly eight digits.
    return Juntar({InicioSegmento("Q", 2), {
        {18, 1, "tipo de inscrição", Num, Lit("1")},
        {19, 15, "inscrição", Num, [](const TCtx &c) { return Nn(c.t.Sacado->NumeroCPFCGC, 15); }},
        {34, 40, "nome", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Nome, 40); }},
        {74, 40, "endereço", Alfa, [](const TCtx &c) { return X(Endereco(c.t), 40); }},
        {114, 15, "bairro", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Endereco.Bairro, 15); }},
        {129, 5, "CEP", Num, [](const TCtx &c) { return SoDigitos(c.t.Sacado->Endereco.CEP).left(5); }},
        {134, 3, "sufixo do CEP", Num, [](const TCtx &c) { return SoDigitos(c.t.Sacado->Endereco.CEP).mid(5); }},
        {137, 15, "cidade", Alfa, [](const TCtx &c) { return X(c.t.Sacado->Endereco.Cidade, 15); }},
        {152, 2, "UF", Alfa, [](const TCtx &c) { return c.t.Sacado->Endereco.Estado; }},
        {154, 1, "tipo de inscrição do avalista", Num, Lit("0")},
        {155, 15, "inscrição do avalista", Num, Lit("000000000000000")},
        {170, 40, "nome do avalista", Alfa},
        {210, 3, "banco correspondente", Livre},
        {213, 20, "nosso número no correspondente", Alfa},
        {233, 8, "uso FEBRABAN", Alfa},
    }});
}

std::vector<TCampoPublicado> TrailerLote240()
{
    using enum TTipo;
    // For trailers k is the number of titles. Each has two segments, and the header and trailer of
    // the batch count too: two titles give 2 * 2 + 2 = 6.
    return Juntar({Controle240("0001", "5"), {
        {9, 9, "uso FEBRABAN", Alfa},
        {18, 6, "quantidade de registros do lote", Num, [](const TCtx &c) { return Nn(QString::number(2 * c.k + 2), 6); }},
        {24, 6, "quantidade de títulos em cobrança simples", Livre},
        {30, 17, "valor dos títulos em cobrança simples", Livre},
        {47, 23, "uso do banco", Alfa},
        {70, 6, "quantidade de títulos em cobrança caucionada", Livre},
        {76, 17, "valor dos títulos em cobrança caucionada", Livre},
        {93, 31, "uso do banco", Alfa},
        {124, 117, "uso FEBRABAN", Alfa},
    }});
}

std::vector<TCampoPublicado> TrailerArquivo240()
{
    using enum TTipo;
    // Counts the whole file, so the file's own header and trailer add two to the batch: 8 records
    // for two titles.
    return Juntar({Controle240("9999", "9"), {
        {9, 9, "uso FEBRABAN", Alfa},
        {18, 6, "quantidade de lotes", Num, Lit("000001")},
        {24, 6, "quantidade de registros", Num, [](const TCtx &c) { return Nn(QString::number(2 * c.k + 4), 6); }},
        {30, 6, "quantidade de contas", Livre},
        {36, 205, "uso FEBRABAN", Alfa},
    }});
}

// ------------------------------------------------------------------ fixtures

// Two titles: one with every charge and a CEP written with its hyphen,
// one with none, and letters in the reference of both.
void Titulos(TboCobranca &cob, const QString &banco)
{
    TboTitulo t;
    PreencherTitulo(t, banco);
    // Name and city are replaced by unaccented text, so that the value formed by X equals what the
    // writer puts in the record.
    t.Sacado->Nome = "Jose da Silva";
    t.Sacado->Endereco.Cidade = "Sao Paulo";
    t.Sacado->Endereco.CEP = "01310-100";
    t.ValorIOF = rtl::Currency::FromCents(12);
    // Caixa needs a nosso número of ten digits and a carteira of two; the number given to the
    // second title below differs for the same reason.
    if (banco == "104") {
        t.NossoNumero = "1234567890";
        t.Carteira = "01";
        t.EmissaoBoleto = ebClienteEmite;
    }
    // The first title goes in before t is changed. The list keeps a copy, so the changes below
    // shape the second title alone.
    Colecao(cob, t);
    cob.DataArquivo = rtl::EncodeDateTime(2025, 2, 10, 10, 20, 30);
    // Reference and nosso número differ from those of the first title, so a record built from the
    // wrong title would not match.
    t.SeuNumero = "NF2025-77A";
    t.NossoNumero = banco == "104" ? "1234567891" : "12345679";
    t.AceiteDocumento = adNao;
    t.ValorMoraJuros = {};
    t.DataMoraJuros = 0;
    t.ValorDesconto = {};
    t.DataDesconto = 0;
    t.ValorIOF = {};
    t.ValorAbatimento = {};
    // A blank in place of the hyphen: the writers must pick out the digits whatever separates
    // them.
    t.Sacado->Endereco.CEP = "04567 000";
    cob.Titulos().Add(t);
}

// One run of the read-back test: what to set on the collection before writing, and the tables for
// the lines in the order they come out.
struct TLeiauteBanco {
    const char *nome;
    QString banco;
    TLayoutArquivo layout;
    TTipoMovimento movimento;
    int tamanho;
    std::vector<TCampoPublicado> cabecalhos[2];  // the second empty for 400 files
    std::vector<TCampoPublicado> detalhes[2];    // the second empty for 400 files
    std::vector<TCampoPublicado> trailers[2];    // the second empty for 400 files
};

std::vector<TLeiauteBanco> Leiautes()
{
    // Banks 341 and 653 share their tables and differ in code and name. Caixa appears three times:
    // once in the 400 layout and twice in the 240 one, because the movement changes a text in the
    // file header.
    return {
        {"341 CNAB 400", "341", laCNAB400, tmRemessa, 400, {Header400Itau("341", "BANCO ITAU S.A."), {}},
         {Detalhe400Itau("341"), {}}, {Trailer400(), {}}},
        {"653 CNAB 400", "653", laCNAB400, tmRemessa, 400, {Header400Itau("653", "BANCO INDUSVAL "), {}},
         {Detalhe400Itau("653"), {}}, {Trailer400(), {}}},
        {"104 CNAB 400", "104", laCNAB400, tmRemessa, 400, {Header400Caixa(), {}}, {Detalhe400Caixa(), {}},
         {Trailer400(), {}}},
        {"104 CNAB 240, production", "104", laCNAB240, tmRemessa, 240, {HeaderArquivo240(), HeaderLote240()},
         {SegmentoP(), SegmentoQ()}, {TrailerLote240(), TrailerArquivo240()}},
        {"104 CNAB 240, test", "104", laCNAB240, tmRemessaTeste, 240, {HeaderArquivo240(), HeaderLote240()},
         {SegmentoP(), SegmentoQ()}, {TrailerLote240(), TrailerArquivo240()}},
    };
}

// Calls the bank's writer directly, without the dispatch or a file on disk. Any code other than
// 341 and 653 goes to the writer of Caixa, so a new bank needs a branch here. An exception of the
// writer passes through to the caller.
rtl::TStringList Gerar(TboCobranca &cob, const QString &banco)
{
    rtl::TStringList linhas;
    const bool ok = banco == "341" ? cnab::GerarRemessa341(cob, linhas)
                  : banco == "653" ? cnab::GerarRemessa653(cob, linhas)
                                   : cnab::GerarRemessa104(cob, linhas);
    EXPECT_TRUE(ok);
    return linhas;
}

} // namespace

TEST(LeiautePublicado, EveryRemittanceReadsBackFieldByField)
{
    // The tables are read in file order: headers, then the details of each title, then trailers.
    // Two titles make 4 lines in a 400 file and 2 + 4 + 2 = 8 in a 240 one.
    for (const TLeiauteBanco &l : Leiautes()) {
        SCOPED_TRACE(l.nome);
        TboCobranca cob;
        Titulos(cob, l.banco);
        cob.LayoutArquivo = l.layout;
        cob.TipoMovimento = l.movimento;
        const rtl::TStringList linhas = Gerar(cob, l.banco);
        const int n = cob.Titulos().Count();
        int i = 0;
        // Reads one line with one table and moves on to the next. An empty table returns before a
        // line is taken, which is how the 400 rows get by with one record per group. A failed
        // ASSERT leaves just this lambda, so the count is checked at each call.
        auto ler = [&](const std::vector<TCampoPublicado> &leiaute, const TboTitulo &t, int k) {
            if (leiaute.empty()) return;
            SCOPED_TRACE("line " + std::to_string(i + 1));
            ASSERT_LT(i, linhas.Count());
            LerPeloLeiaute(linhas[i++], l.tamanho, leiaute, {cob, t, k});
        };
        // Headers have no title of their own; the first one supplies the company and account data.
        for (const auto &c : l.cabecalhos) ler(c, cob.Titulos()[0], 0);
        for (int k = 0; k < n; ++k)
            for (const auto &d : l.detalhes) ler(d, cob.Titulos()[k], k);
        // Here k is the number of titles, from which the trailers form their totals and sequence
        // numbers.
        for (const auto &t : l.trailers) ler(t, cob.Titulos()[0], n);
        // Lines left over after the last trailer would otherwise go unnoticed.
        EXPECT_EQ(i, linhas.Count());
    }
}

TEST(LeiautePublicado, CepThatIsNotEightDigitsRejectsTheTitle)
{
    // The same rule in four writers. The 240 message names columns 129 to 136, the two parts of
    // the postal code taken together, and segment Q instead of the detail.
    const struct {
        const char *banco;
        TLayoutArquivo layout;
        const char *campo;
    } escritores[] = {
        {"341", laCNAB400, "Campo Sacado.CEP (posições 327 a 334) do registro detalhe"},
        {"653", laCNAB400, "Campo Sacado.CEP (posições 327 a 334) do registro detalhe"},
        {"104", laCNAB400, "Campo Sacado.CEP (posições 327 a 334) do registro detalhe"},
        {"104", laCNAB240, "Campo Sacado.CEP (posições 129 a 136) do registro segmento Q"},
    };
    for (const auto &e : escritores)
        for (const QString cep : {"01310-10", "013101000", "", "CEP"}) {
            // The four values have seven, nine, no and again no digits: a short or long code must
            // be refused, neither padded nor cut.
            SCOPED_TRACE(std::string(e.banco) + " / " + cep.toStdString());
            TboCobranca cob;
            Titulos(cob, e.banco);
            cob.LayoutArquivo = e.layout;
            // The first title is valid and the second is the bad one, so the numbers in the
            // message prove that it names the title at fault.
            TboTitulo &segundo = cob.Titulos()[1];
            segundo.Sacado->Endereco.CEP = cep;
            // The message quotes the value as it was typed, hyphen included, not the digits left
            // after cleaning. All texts go in with one arg call, so nothing inserted is taken for
            // a placeholder.
            EXPECT_EQ(Mensagem([&] { Gerar(cob, e.banco); }),
                      QStringLiteral("%1: o valor '%2' deve ter 8 dígitos - Nosso número: %3 / Seu número: %4")
                          .arg(QString::fromUtf8(e.campo), cep, segundo.NossoNumero.toString(), segundo.SeuNumero.toString()));
        }
}

TEST(LeiautePublicado, CaixaReturnsAreReadWhereTheLayoutsPutTheirFields)
{
    // CNAB 400: occurrence at 109-110, rejection reason at 80-82.
    const QString h400 = Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA"}, {77, "104"}, {95, "100225"}, {390, "00042"}});
    // Two codes, 21 and 22, lead to the same type, and 00 falls to the type for other occurrences.
    // The reason of three blanks must come back as three blanks, not trimmed to an empty text.
    const struct {
        const char *ocorrencia;
        const char *motivo;
        TTipoOcorrencia tipo;
    } casos400[] = {
        {"21", "000", toRetornoLiquidado},      {"22", "   ", toRetornoLiquidado},
        {"01", "000", toRetornoRegistroConfirmado}, {"99", "048", toRetornoRegistroRecusado},
        {"02", "000", toRetornoBaixado},        {"00", "021", toRetornoOutrasOcorrencias},
    };
    // Details are added in the order of the cases, so title i answers for case i below.
    QStringList l400{h400};
    for (const auto &c : casos400)
        l400 << Linha(400, {{1, "1"}, {2, "02"}, {63, "1234567890"}, {80, c.motivo}, {109, c.ocorrencia}});
    l400 << Linha(400, {{1, "9"}});
    TboCobranca cob;
    // The reader takes the lines by modifiable reference, so they need a variable of their own.
    rtl::TStringList r400(l400);
    ASSERT_TRUE(cnab::LerRetorno104(cob, r400));
    ASSERT_EQ(cob.Titulos().Count(), int(std::size(casos400)));
    for (int i = 0; i < cob.Titulos().Count(); ++i) {
        SCOPED_TRACE(casos400[i].ocorrencia);
        EXPECT_EQ(cob.Titulos()[i].TipoOcorrencia, casos400[i].tipo);
        EXPECT_EQ(cob.Titulos()[i].MotivoRejeicaoComando, QLatin1String(casos400[i].motivo));
    }

    // CNAB 240: the nosso número of segment T is the 11 characters at 47-57.
    QStringList l240{Linha(240, {{1, "104"}, {8, "0"}, {18, "2"}, {73, "EMPRESA"}, {143, "2"}}),
                     Linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}, {184, "00000042"}, {192, "10022025"}})};
    // The column after the number holds a 1, so reading one character too many would show, and so
    // would starting late on a number that begins with zero.
    const QString nns[] = {"01234567890", "12345678901", "00000000019"};
    for (const QString &nn : nns)
        l240 << Linha(240, {{1, "104"}, {8, "3"}, {14, "T"}, {16, "06"}, {47, nn}, {58, "1"}, {59, "778899"}})
             << Linha(240, {{1, "104"}, {8, "3"}, {14, "U"}});
    l240 << Linha(240, {{1, "104"}, {8, "5"}}) << Linha(240, {{1, "104"}, {8, "9"}});
    rtl::TStringList r240(l240);
    // The same reader as for the 400 file, now given the other layout. The collection still holds
    // the six titles of that file; a count of three, not nine, shows that they were replaced.
    ASSERT_TRUE(cnab::LerRetorno104(cob, r240));
    ASSERT_EQ(cob.Titulos().Count(), int(std::size(nns)));
    for (int i = 0; i < cob.Titulos().Count(); ++i) EXPECT_EQ(cob.Titulos()[i].NossoNumero, nns[i]);
}
