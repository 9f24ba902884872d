/*
 * Builds titles, Pix payloads and return lines from an index and fixed lists, so every run feeds
 * the engine the same input. Escolha turns the index into list choices, Ou turns a refused call
 * into a line of text, and Linha with Num lays out return files by column. Todas is the entry
 * point: it runs Cnab, which writes and reads real files in the given folder, then adds Codigos
 * and BrCodes, which touch no files of their own and give back bytes.
 */
#pragma once
// The engine's money outputs over a wide spread of inputs, as text: barcodes,
// typeable lines, bars and printed texts over every bank; static and dynamic
// BR Codes; CNAB remittances and the titles read from returns. Kept as golden
// files, so a change of how the engine works must leave every byte as it was.
// Errors are part of the output: a message that changes is a change too.
#include "boleto/boBancoRegra.h"
#include "boleto/boCobranca.h"
#include "boleto/cnab/boArquivoCobranca.h"
#include "boleto/pix/BrCode.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace saidas {

// Codigos walks this list in order, so moving a code moves its forty titles in codigos.txt and
// adding one adds forty.
inline const char *const Bancos[] = {"001", "004", "021", "033", "094", "104", "133", "208", "212", "224", "237", "246",
                                     "274", "275", "329", "336", "341", "347", "356", "399", "409", "422", "453", "457",
                                     "479", "594", "604", "637", "643", "653", "707", "745", "748", "756"};

// What a call gives, or the message it raises.
inline QString Ou(const std::function<QString()> &f)
{
    // Only rtl::Exception becomes text. Anything else a call throws passes through and stops the
    // whole run instead of being stored as a golden line.
    try {
        return f();
    } catch (const rtl::Exception &e) {
        return QStringLiteral("ERRO ") + e.Message();
    }
}

// Picks the k-th choice of a list for title i, so the variants cross.
template <class T, size_t N>
const T &Escolha(const T (&lista)[N], int i, int k)
{
    // The remainder keeps the index below N. The quotient matters when 2k + 3 shares a factor with
    // N: for k = 6 and six dates, 15i + 42 gives only indexes 0 and 3, and adding i / 8 moves that
    // pair to 1 and 4 from title 8 and to 2 and 5 from title 16, so all six are reached.
    return lista[size_t((i * (2 * k + 3) + k * 7 + i / (k + 2))) % N];
}

// Fills a new title from i; the bank code is the one value that differs between banks, so title 7
// has the same data in all of them. Each list has its own k, from 0 to 7. Two lists of equal
// length sharing one k would move in step and never cross.
inline void PreencherVariante(bo::TboTitulo &t, const char *banco, int i)
{
    // Short, long and zero numbers go to every bank alike. Where a bank's rules refuse one, the
    // message reaches the output through Ou.
    static const char *const nns[] = {"1", "12345678", "99999999", "123", "12345678901", "14000000000000001",
                                      "0", "87654321", "1234567890", "5"};
    static const char *const carteiras[] = {"109", "9", "18", "121", "101", "1", "", "112", "19", "21"};
    static const char *const agencias[] = {"1234", "57", "0001", "9999", ""};
    static const char *const contas[] = {"123456", "12345", "1234567", "7", "00000", "98765432"};
    static const char *const cedentes[] = {"1234567", "654321", "123456789012", "0000000", "", "12345"};
    static const char *const convenios[] = {"1234567", "123456", "1234", "12345678", ""};
    // Amounts in cents. 9999999999 is 99,999,999.99, the most that the ten-digit value field of a
    // boleto barcode can hold.
    static const std::int64_t centavos[] = {12345, 1, 0, 9999999999LL, 100000, 1534, 7777777};
    // The barcode's due-date factor counts days from 7 October 1997. It reaches 9999 on 21
    // February 2025 and starts again at 1000 on the next day, the same factor as 3 July 2000, so
    // these dates stand on both sides of the turn. The last entry is the zero date.
    static const rtl::TDateTime datas[] = {rtl::EncodeDate(2025, 3, 5),  rtl::EncodeDate(2025, 2, 21),
                                           rtl::EncodeDate(2025, 2, 22), rtl::EncodeDate(2000, 7, 3),
                                           rtl::EncodeDate(2030, 1, 1),  0};
    bo::TboContaBancaria &c = t.Cedente->ContaBancaria;
    c.Banco.SetCodigo(banco);
    c.CodigoAgencia = Escolha(agencias, i, 0);
    // The agency digit is empty on every third title and the account digit is X on every fourth,
    // so both meet at i = 0, 12, 24 and 36.
    c.DigitoAgencia = i % 3 ? "5" : "";
    c.NumeroConta = Escolha(contas, i, 1);
    c.DigitoConta = i % 4 ? "7" : "X";
    c.PostoAgencia = i % 2 ? "05" : "";
    c.TipoContrato = "12";
    c.NumeroContrato = "1234567";
    c.DigitoContrato = "8";
    // Titles 3, 14, 25 and 36 get 707, and titles 5, 18 and 31 get 320. The two tests would first
    // meet at i = 135, so within forty titles the agency below goes only with 320.
    c.BancoCorrespondente = i % 11 == 3 ? "707" : (i % 13 == 5 ? "320" : "");
    c.CodigoAgenciaCorrespondente = i % 13 == 5 ? "12" : "";
    t.Cedente->CodigoCedente = Escolha(cedentes, i, 2);
    t.Cedente->DigitoCodigoCedente = i % 5 ? "8" : "";
    t.Cedente->CodigoConvenio = Escolha(convenios, i, 3);
    t.Cedente->CodigoEmpresaBanco = "12345678";
    t.Cedente->Cedente7posicoes = i % 6 == 1;
    t.Carteira = Escolha(carteiras, i, 4);
    t.NossoNumero = Escolha(nns, i, 5);
    t.Parcela = i % 2 ? "1" : "12";
    t.DataJuliana = "0645";
    t.TipoImpressaoBoleto = i % 7 == 2 ? 1 : 0;
    t.DataVencimento = Escolha(datas, i, 6);
    t.DataDocumento = rtl::EncodeDate(2025, 2, 1);
    t.ValorDocumento = rtl::Currency::FromCents(Escolha(centavos, i, 7));
}

// Every bank, forty titles each: the nosso-número digit, the barcode with
// its line, bars and ASBACE key, and the printed texts of the bank's rules.
inline QByteArray Codigos()
{
    QString s;
    for (const char *banco : Bancos)
        for (int i = 0; i < 40; ++i) {
            // A new title on each pass keeps whatever one bank's rules write into it away from the
            // next pass.
            bo::TboTitulo t;
            PreencherVariante(t, banco, i);
            // These values go out before any engine call on the title, so they show the input as
            // it was filled in.
            s += QStringLiteral("%1 %2 nn=%3 cart=%4\n").arg(QLatin1String(banco)).arg(i).arg(t.NossoNumero.toString(), t.Carteira.toString());
            // Each group has its own Ou, so a bank that refuses the digit can still show its
            // barcode and printed texts.
            s += QStringLiteral("  digito: ") + Ou([&] { return t.DigitoNossoNumero(); }) + u'\n';
            // CodigoBarra runs in a statement of its own before ChaveASBACE is read, so the key
            // printed is the one the title holds after the call. If a part raises, the text built
            // so far is dropped and one ERRO message stands for the whole group.
            s += QStringLiteral("  codigo: ") + Ou([&] {
                     const auto cb = t.CodigoBarra();
                     return cb->Codigo + QStringLiteral("\n  linha: ") + cb->LinhaDigitavel() +
                            QStringLiteral("\n  barras: ") + cb->GetPadraoBarras() + QStringLiteral("\n  asbace: ") +
                            t.ChaveASBACE;
                 }) + u'\n';
            // The five strings start empty and are joined even when the answer is nao, so a call
            // that does not raise always gives six fields: nao||||| if nothing was written to
            // them.
            s += QStringLiteral("  impresso: ") + Ou([&] {
                     QString ag, nn, cart, especie, uso;
                     const bool ok = bo::TentarOperacaoBanco<bo::TFormatarBoleto>(t.Cedente->ContaBancaria.Banco.Codigo(),
                                                                                  QStringLiteral("FormatarBoleto"), t, ag,
                                                                                  nn, cart, especie, uso);
                     return QStringList{ok ? "sim" : "nao", ag, nn, cart, especie, uso}.join(u'|');
                 }) + u'\n';
        }
    return s.toUtf8();
}

// Gives two refusals, then a static and a dynamic payload for each of 240 indexes. The longest
// list has eight entries, so each value comes back many times beside different neighbours.
inline QByteArray BrCodes()
{
    // A BR Code holds at most 25 characters of merchant name and 15 of city. The lists have texts
    // under and over those limits, with accents and with outer spaces.
    static const char *const nomes[] = {"Comércio de Câmbio Exemplo Ltda", "José", "  Açaí & Cia  ",
                                        "NOME MUITO LONGO DE UM RECEBEDOR QUALQUER SA", "Ñandú Ü Ö ß ç"};
    static const char *const cidades[] = {"São José dos Campos", "SP", "  Curitiba ", "Brasília", "Itaquaquecetuba Norte"};
    static const char *const ceps[] = {"12245-000", "", "01310100", "ab", "12.345-678"};
    // The txid limit is 25 characters: two of these have exactly 25 and the last has 26.
    static const char *const txids[] = {"0123456789ABCDEF012345678", "", "TX1", "  ABC  ", "1234567890123456789012345",
                                        "PEDIDO42", "***", "12345678901234567890123456"};
    static const char *const chaves[] = {"12345678909", "fulano@example.com", "+5511999998888",
                                         "123e4567-e89b-12d3-a456-426614174000"};
    static const char *const infos[] = {"", "Pagamento do pedido 123", "Informação com acentuação çãõ",
                                        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"};
    // The first URL has 67 characters and the last 99, counting the scheme. With k = 6 and five
    // entries the product 15i adds nothing to the index, so the URL changes once every eight
    // payloads.
    static const char *const urls[] = {"https://pix.example.com/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25",
                                       "pix.example.com/qr/1", "HTTP://Pix.Example.com/a", "  https://x.y/z  ",
                                       "https://pix.example.com/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca259d36b84fc70b478fb95c12729b90ca25"};
    // In cents. The largest is written 9999999999.99, which is 13 characters, the full width of
    // the amount field.
    static const std::int64_t valores[] = {0, 1, 12345, 100, 999999999999LL, 50};
    // A merchant category code has four digits, so 12 is shorter than the field and 99999 is
    // longer.
    static const int categorias[] = {0, 5812, 12, 99999};
    QString s;
    // What a payload refuses, once each.
    {
        pix::TPxPIXQRCodeEstatico e;
        s += QStringLiteral("E-vazio ") + Ou([&] { return e.AsString(); }) + u'\n';
        // Name and city are filled in so that the missing URL is what this payload shows.
        pix::TPxPIXQRCodeDinamico d;
        d.NomeRecebedor = QStringLiteral("Fulano");
        d.CidadeRecebedor = QStringLiteral("Recife");
        s += QStringLiteral("D-sem-url ") + Ou([&] { return d.AsString(); }) + u'\n';
    }
    for (int i = 0; i < 240; ++i) {
        // Sets the fields both kinds of payload share, so E and D lines of one index describe the
        // same receiver and amount. Index 0 takes the first name, the city "  Curitiba ", the txid
        // PEDIDO42 and 999999999999 cents.
        auto base = [&](pix::TPxPIXQRCodeBase &d) {
            d.NomeRecebedor = QString::fromUtf8(Escolha(nomes, i, 0));
            d.CidadeRecebedor = QString::fromUtf8(Escolha(cidades, i, 1));
            d.CEPRecebedor = QString::fromUtf8(Escolha(ceps, i, 2));
            d.TxId = QString::fromUtf8(Escolha(txids, i, 3));
            d.Valor = rtl::Currency::FromCents(Escolha(valores, i, 4));
            d.CodCategoriaComerciante = Escolha(categorias, i, 5);
        };
        pix::TPxPIXQRCodeEstatico e;
        base(e);
        e.ChavePix = QString::fromUtf8(Escolha(chaves, i, 6));
        e.infoAdicional = QString::fromUtf8(Escolha(infos, i, 7));
        pix::TPxPIXQRCodeDinamico d;
        base(d);
        d.URL = QString::fromUtf8(Escolha(urls, i, 6));
        s += QStringLiteral("E%1 ").arg(i) + Ou([&] { return e.AsString(); }) + u'\n';
        s += QStringLiteral("D%1 ").arg(i) + Ou([&] { return d.AsString(); }) + u'\n';
    }
    return s.toUtf8();
}

// ------------------------------------------------------------------ CNAB

inline QString Linha(int tamanho, std::initializer_list<std::pair<int, QString>> valores)
{
    // Columns count from 1, as in CNAB layouts: {77, "341"} fills columns 77 to 79. Values are
    // laid down in order, a later one covers an earlier one, and unset columns stay blank. Nothing
    // is cut, so a value running past the end makes the line longer than tamanho.
    QString s(tamanho, QLatin1Char(' '));
    for (const auto &[inicio, valor] : valores) s.replace(inicio - 1, valor.size(), valor);
    return s;
}
// Pads with zeros on the left: Num(42, 5) is 00042. A number too long for n keeps its first n
// characters and loses the last ones, so Num(123456, 5) is 12345; choose n wide enough.
inline QString Num(qint64 v, int n) { return QString::number(v).rightJustified(n, QLatin1Char('0'), true); }

// Fills a new title for a remittance. Assignor and account stay the same for all i, while payer,
// occurrence, dates and charges vary. The title must be new because the instruction is added to
// its list, not set.
inline void PreencherCnab(bo::TboTitulo &t, const char *banco, int i)
{
    static const char *const nomes[] = {"José da Silva", "MARIA DE SOUZA COMÉRCIO E IMPORTAÇÃO DE PRODUTOS LTDA", "Ana",
                                        "João Ç Ñ ü"};
    static const char *const ceps[] = {"01310100", "80000000", "12245000", "01001000"};
    static const char *const ufs[] = {"SP", "PR", "", "rj"};
    static const bo::TTipoOcorrencia ocorrencias[] = {
        bo::toRemessaRegistrar,         bo::toRemessaBaixar,     bo::toRemessaConcederAbatimento,
        bo::toRemessaAlterarVencimento, bo::toRemessaProtestar,  bo::toRemessaCancelarAbatimento,
        bo::toRemessaRegistrar,         bo::toRemessaDispensarJuros, bo::toRemessaCancelarInstrucaoProtesto};
    static const bo::TEspecieDocumento especies[] = {bo::edDuplicataMercantil, bo::edRecibo, bo::edNotaPromissoria,
                                                     bo::edDuplicataServico, bo::edOutros};
    t.Cedente->TipoInscricao = bo::tiPessoaJuridica;
    t.Cedente->NumeroCPFCGC = "12345678000190";
    t.Cedente->Nome = "Empresa Exemplo Ltda";
    t.Cedente->CodigoCedente = "654321";
    t.Cedente->DigitoCodigoCedente = "7";
    bo::TboContaBancaria &c = t.Cedente->ContaBancaria;
    c.Banco.SetCodigo(banco);
    c.CodigoAgencia = "1234";
    c.DigitoAgencia = "5";
    c.NumeroConta = "56789";
    c.DigitoConta = "0";
    t.Sacado->TipoInscricao = i % 3 ? bo::tiPessoaFisica : bo::tiPessoaJuridica;
    t.Sacado->NumeroCPFCGC = i % 3 ? "12345678901" : "98765432000111";
    t.Sacado->Nome = QString::fromUtf8(Escolha(nomes, i, 0));
    t.Sacado->Endereco.Rua = "Rua das Flores";
    t.Sacado->Endereco.Numero = QString::number(100 + i);
    t.Sacado->Endereco.Complemento = i % 2 ? "Apto 1" : "";
    t.Sacado->Endereco.Bairro = "Centro";
    t.Sacado->Endereco.CEP = Escolha(ceps, i, 1);
    t.Sacado->Endereco.Cidade = "São Paulo";
    t.Sacado->Endereco.Estado = Escolha(ufs, i, 2);
    // Bank 104 gets numeric SeuNumero values, other carteiras and only the registration
    // occurrence; the other banks get SN numbers and the whole mix.
    const bool caixa = QLatin1String(banco) == QLatin1String("104");
    t.SeuNumero = caixa ? QString::number(4000 + i) : QStringLiteral("SN%1").arg(i);
    // Eight digits for all the indexes used: title 59 gets 10467221. The Itaú-layout returns in
    // Cnab use the same formula, so title i has the same number there.
    t.NossoNumero = QString::number(10000000 + 7919 * i);
    t.NumeroDocumento = QStringLiteral("DOC%1").arg(i);
    t.Carteira = caixa ? (i % 5 ? "1" : "14") : (i % 5 ? "109" : "112");
    // With k = 3 and nine entries the product 9i adds nothing, so the index is (3 + i / 5) % 9 and
    // changes every five titles. Sixty titles reach all nine entries, twenty-five reach five, and
    // two both get toRemessaAlterarVencimento.
    t.TipoOcorrencia = caixa ? bo::toRemessaRegistrar : Escolha(ocorrencias, i, 3);
    t.EspecieDocumento = Escolha(especies, i, 4);
    t.AceiteDocumento = i % 2 ? bo::adSim : bo::adNao;
    // The day stays between 1 and 28: title 30 falls due on 3 March.
    t.DataVencimento = rtl::EncodeDate(2025, 3, 1 + i % 28);
    t.DataDocumento = rtl::EncodeDate(2025, 2, 1);
    t.ValorDocumento = rtl::Currency::FromCents(15000 + 131 * i);
    // Interest and discount each have a date exactly when they have an amount, because both tests
    // use the same remainder. Keep the pairs together when changing one.
    t.ValorMoraJuros = rtl::Currency::FromCents(i % 4 ? 50 : 0);
    t.DataMoraJuros = i % 4 ? rtl::EncodeDate(2025, 3, 6) : 0;
    t.DataDesconto = i % 3 ? rtl::EncodeDate(2025, 3, 1) : 0;
    t.ValorDesconto = rtl::Currency::FromCents(i % 3 ? 500 : 0);
    t.ValorAbatimento = rtl::Currency::FromCents(i % 5 ? 0 : 125);
    t.DataProtesto = i % 6 == 0 ? rtl::EncodeDate(2025, 4, 1) : 0;
    if (i % 4 == 1) t.Instrucoes.Add("Não receber após o vencimento");
}

// One line per title, with amounts as whole cents and dates as day numbers without decimals. The
// fields have no labels, so their order is the format: a new field in the middle shifts all that
// follow.
inline QString Titulo(const bo::TboTitulo &t)
{
    return QStringList{t.NossoNumero, t.SeuNumero, t.NumeroDocumento, t.Carteira, t.OcorrenciaOriginal,
                       QString::number(int(t.TipoOcorrencia)), t.MotivoRejeicaoComando,
                       QString::number(t.ValorDocumento.Cents()), QString::number(t.ValorDespesaCobranca.Cents()),
                       QString::number(t.ValorIOF.Cents()), QString::number(t.ValorAbatimento.Cents()),
                       QString::number(t.ValorDesconto.Cents()), QString::number(t.ValorMoraJuros.Cents()),
                       QString::number(t.ValorOutrosCreditos.Cents()), QString::number(t.ValorOutrasDespesas.Cents()),
                       QString::number(t.ValorCobrado.Cents()), QString::number(t.DataVencimento, 'f', 0),
                       QString::number(t.DataOcorrencia, 'f', 0), QString::number(t.DataCredito, 'f', 0),
                       t.Sacado->Nome, t.Sacado->NumeroCPFCGC, t.Cedente->NumeroCPFCGC,
                       t.Cedente->ContaBancaria.CodigoAgencia, t.Cedente->ContaBancaria.NumeroConta,
                       t.Cedente->ContaBancaria.DigitoConta, t.Cedente->ContaBancaria.Banco.Codigo()}
        .join(u'|');
}

// Remittances of each bank and layout that writes files, and returns read
// back, under the given folder; the texts by file name.
inline std::map<QString, QByteArray> Cnab(const QDir &pasta)
{
    std::map<QString, QByteArray> saida;
    // The fallback text keeps a missing file visible in the golden output instead of leaving an
    // empty body.
    auto lerArquivo = [](const QString &caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sem arquivo)");
    };
    struct Remessa { const char *nome, *banco; bo::TLayoutArquivo layout; int titulos; };
    // The name becomes both the file name and the key of the output, so it must be unique. The
    // last number is how many titles go into the file.
    const Remessa remessas[] = {{"remessa341", "341", bo::laCNAB400, 60},  {"remessa653", "653", bo::laCNAB400, 25},
                                {"remessa104_400", "104", bo::laCNAB400, 60}, {"remessa104_240", "104", bo::laCNAB240, 60},
                                {"remessa001", "001", bo::laCNAB400, 2}};
    for (const Remessa &r : remessas) {
        bo::TboCobranca cob;
        cob.NomeArquivo = pasta.filePath(QLatin1String(r.nome) + ".txt");
        // Date and number are constants, so the values given to the file do not follow the day of
        // the run.
        cob.DataArquivo = rtl::EncodeDate(2025, 2, 10);
        cob.NumeroArquivo = 42;
        cob.LayoutArquivo = r.layout;
        cob.TipoMovimento = bo::tmRemessa;
        for (int i = 0; i < r.titulos; ++i) {
            bo::TboTitulo t;
            PreencherCnab(t, r.banco, i);
            cob.Titulos().Add(t);
        }
        // The call must finish before the file is read below. Its answer, true, false or an ERRO
        // message, becomes the first line, and the bytes of the file follow.
        const QString resultado = Ou([&] { return cob.GerarRemessa() ? QStringLiteral("true") : QStringLiteral("false"); });
        saida[QLatin1String(r.nome) + ".txt"] = resultado.toUtf8() + '\n' + lerArquivo(cob.NomeArquivo);
    }

    // Returns: Itaú layout (341 and 653), Caixa 400 and 240.
    auto lerRetorno = [&](const QString &nome, const QStringList &linhas) {
        // The lines are saved to a real file first, because LerRetorno is given its input by file
        // name. The layout is not set here, so the number printed later is whatever cob holds
        // after reading.
        rtl::TStringList l(linhas);
        bo::TboCobranca cob;
        cob.NomeArquivo = pasta.filePath(nome);
        l.SaveToFile(cob.NomeArquivo);
        QString s = Ou([&] { return cob.LerRetorno() ? QStringLiteral("true") : QStringLiteral("false"); }) + u'\n';
        s += QStringLiteral("%1 %2 %3\n").arg(cob.NumeroArquivo).arg(cob.DataArquivo, 0, 'f', 0).arg(int(cob.LayoutArquivo));
        // Titles are listed even after a false or an ERRO answer, so those already taken in before
        // a failure show too.
        for (int i = 0; i < cob.Titulos().Count(); ++i) s += Titulo(cob.Titulos()[i]) + u'\n';
        // The folder is a temporary one: the report names the file alone.
        s += cob.Relatorio()->Text().replace(pasta.path() + u'/', QString());
        saida[nome] = s.toUtf8();
    };
    for (const char *banco : {"341", "653"}) {
        // The two files differ only in the bank code at columns 77 to 79. The date at column 95 is
        // ddMMyy: 100225 is 10 February 2025.
        QStringList l{Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA EXEMPLO LTDA"}, {77, banco},
                                  {80, "BANCO ITAU SA"}, {95, "100225"}, {109, "00042"}, {395, "000001"}})};
        static const char *const ocorrencias[] = {"06", "02", "03", "09", "10", "14", "99", "08"};
        // Columns 395 to 400 hold the line's sequence: 1 for the header, i + 2 for the titles, so
        // 2 to 51, and 52 in the trailer. Changing the fifty here means changing that 000052.
        for (int i = 0; i < 50; ++i)
            l << Linha(400, {{1, "1"}, {2, "02"}, {4, "12345678000190"}, {18, "1234"}, {22, "00"}, {24, "56789"},
                             {29, "0"}, {38, QStringLiteral("SN%1").arg(i).leftJustified(25)},
                             {63, QString::number(10000000 + 7919 * i)}, {83, "109"}, {109, Escolha(ocorrencias, i, 0)},
                             {111, QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')) + "0325"},
                             {147, "050325"}, {153, Num(15000 + 131 * i, 13)}, {174, "01"}, {176, Num(i * 3, 13)},
                             {215, Num(i % 3, 13)}, {228, Num(i % 5 ? 0 : 125, 13)}, {241, Num(i % 3 ? 500 : 0, 13)},
                             {254, Num(14000 + 131 * i, 13)}, {267, Num(i % 4 ? 50 : 0, 13)}, {280, Num(i % 7, 13)},
                             {296, "070325"}, {325, QStringLiteral("JOSE DA SILVA %1").arg(i).leftJustified(30)},
                             {378, i % 9 ? "" : "AA"}, {395, Num(i + 2, 6)}});
        l << Linha(400, {{1, "9"}, {395, "000052"}});
        lerRetorno(QStringLiteral("retorno%1.txt").arg(QLatin1String(banco)), l);
    }
    {
        // In this layout the file number stands at column 390, right before the sequence, and the
        // titles have three-digit occurrence codes at column 80.
        QStringList l{Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA EXEMPLO LTDA"}, {77, "104"}, {95, "100225"},
                                  {390, "00042"}, {395, "000001"}})};
        static const char *const ocorrencias[] = {"021", "001", "002", "003", "005", "022", "031", "013"};
        for (int i = 0; i < 50; ++i)
            l << Linha(400, {{1, "1"}, {2, "02"}, {4, "12345678000190"}, {18, "1234"}, {22, Num(56789, 11)}, {33, "0"},
                             {38, QStringLiteral("SN%1").arg(i)}, {63, Num(1234567890 + i, 10)},
                             {80, Escolha(ocorrencias, i, 1)}, {107, "01"}, {147, "050325"},
                             {153, Num(15000 + 131 * i, 13)}, {176, Num(275 + i, 13)}, {215, Num(12, 13)},
                             {228, Num(i % 5 ? 0 : 125, 13)}, {241, Num(500, 13)}, {267, Num(i % 4 ? 50 : 0, 13)},
                             {280, Num(99, 13)}, {294, "070325"}, {325, QStringLiteral("JOSE DA SILVA %1").arg(i)}});
        l << Linha(400, {{1, "9"}});
        lerRetorno(QStringLiteral("retorno104_400.txt"), l);
    }
    {
        // Column 8 tells the record type: 0 opens the file, 1 opens the batch, 3 is a title
        // segment, 5 closes the batch and 9 closes the file. Dates here have eight digits,
        // ddMMyyyy.
        QStringList l{Linha(240, {{1, "104"}, {4, "0000"}, {8, "0"}, {18, "2"}, {19, "12345678000190"},
                                  {33, Num(654321, 16)}, {53, "01234"}, {58, "5"}, {59, Num(56789, 12)}, {71, "0"},
                                  {73, "EMPRESA EXEMPLO LTDA"}, {143, "2"}}),
                      Linha(240, {{1, "104"}, {4, "0001"}, {8, "1"}, {9, "T01"}, {184, "00000042"}, {192, "10022025"}})};
        static const char *const ocorrencias[] = {"06", "02", "03", "09", "17", "14", "28", "45"};
        // Each title takes two lines, T then U, numbered 2i + 1 and 2i + 2 at column 9: title 0
        // has 00001 and 00002, title 49 has 00099 and 00100.
        for (int i = 0; i < 50; ++i) {
            l << Linha(240, {{1, "104"}, {4, "0001"}, {8, "3"}, {9, Num(2 * i + 1, 5)}, {14, "T"},
                             {16, Escolha(ocorrencias, i, 2)}, {47, Num(10000000 + i, 11)},
                             {59, QStringLiteral("DOC%1").arg(i).leftJustified(11)},
                             {74, QStringLiteral("%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')) + "032025"},
                             {82, Num(15000 + 131 * i, 15)}, {133, "1"}, {134, Num(12345678901LL, 15)},
                             {149, QStringLiteral("JOSE DA SILVA %1").arg(i)}, {199, Num(275 + i, 15)},
                             {214, i % 3 ? "MOTIVO0001" : ""}});
            // The U segment has amounts and dates but no title number, so only its place right
            // after the T line ties it to the title. Its eight amounts are 15 digits each and fill
            // columns 18 to 137 without a gap.
            l << Linha(240, {{1, "104"}, {4, "0001"}, {8, "3"}, {9, Num(2 * i + 2, 5)}, {14, "U"}, {18, Num(50, 15)},
                             {33, Num(i % 3 ? 500 : 0, 15)}, {48, Num(125, 15)}, {63, Num(12, 15)},
                             {78, Num(14000 + i, 15)}, {93, Num(14100 + i, 15)}, {108, Num(33, 15)},
                             {123, Num(99, 15)}, {138, "06032025"}, {146, "07032025"}});
        }
        l << Linha(240, {{1, "104"}, {4, "0001"}, {8, "5"}}) << Linha(240, {{1, "104"}, {4, "9999"}, {8, "9"}});
        lerRetorno(QStringLiteral("retorno104_240.txt"), l);
    }
    return saida;
}

// All text outputs by file name.
inline std::map<QString, QByteArray> Todas(const QDir &pasta)
{
    // The folder must exist by now, since Cnab saves files in it. The names added below differ
    // from those of Cnab, so no entry is replaced.
    std::map<QString, QByteArray> saida = Cnab(pasta);
    saida[QStringLiteral("codigos.txt")] = Codigos();
    saida[QStringLiteral("brcodes.txt")] = BrCodes();
    return saida;
}

} // namespace saidas
