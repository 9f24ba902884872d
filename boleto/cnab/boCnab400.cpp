// CNAB 400: the shape every 400-character file shares, and the layout of
// Itaú (341), which Indusval (653) uses unchanged under its own code.
#include "boleto/cnab/boCnab400.h"
#include "boleto/cnab/boFontesCnab.h"

#include "boleto/cnab/boArquivoCobranca.h"
#include "boleto/cnab/boArquivosBanco.h"
#include "platform/rtl/Exceptions.h"

#include <exception>
#include <vector>

namespace bo::cnab {

using enum TForma;
using enum TLeitura;
using C = const TContexto &;
using Val = TValor;

// ------------------------------------------------------------------ shared shape

namespace {

// Builds and reads 400-character collection files from tables of fields, with one shared routine
// for each direction. Writing goes header, one detail per title, trailer, and each record reaches
// the output as soon as it is built, so a failure can come after records have gone out. Reading
// clears the titles, checks the header, holds one line back to tell the last detail from the
// trailer, and gives the collection its new titles only once the whole file has passed. The tables
// further down serve two banks through descriptors that differ only in the bank code.
const TCampo Trailer400[] = {
    {1, 1, L, "9"},
    {2, 393, B, ""},
    {395, 6, N, "NumeroSequencial", fonte::Sequencia400},
};

} // namespace

// The tiOutro case only leaves the switch, so it shares "03" with a value outside the enumeration
// and the result is never null.
const char *Inscricao400(TTipoInscricao ATipo)
{
    switch (ATipo) {
    case tiPessoaFisica: return "01";
    case tiPessoaJuridica: return "02";
    case tiOutro: break;
    }
    return "03";
}

// No code is refused here: "03", blanks and unknown text all become tiOutro, while "01" and "02"
// give back the types that Inscricao400 writes them for.
TTipoInscricao InscricaoLida400(const QString &ACodigo)
{
    if (ACodigo == QLatin1String("01")) return tiPessoaFisica;
    if (ACodigo == QLatin1String("02")) return tiPessoaJuridica;
    return tiOutro;
}

// The text goes to position 12, right after the eleven characters "01REMESSA01"; LerRetorno400
// looks for the same word at the same place after "02RETORNO01".
TValor Servico400(const TContexto &) { return "COBRANCA"; }
TValor CedenteInscricao400(const TContexto &c) { return Inscricao400(c.Titulo.Cedente->TipoInscricao); }
TValor SacadoInscricao400(const TContexto &c) { return Inscricao400(c.Titulo.Sacado->TipoInscricao); }
void LerCedenteInscricao400(TboTitulo &t, const TLido &v) { t.Cedente->TipoInscricao = InscricaoLida400(v.Texto); }

void RecusarBanco400(const QString &ABanco)
{
    throw rtl::Exception(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(ABanco, NomeBanco(ABanco)));
}

bool GerarRemessa400(TboCobranca &ACobranca, TSaidaRegistros &ASaida, const TEscritor400 &AEscritor)
{
    // Stands before the first use of titulos[0], which raises EListError on an empty list.
    ExigirTitulos(ACobranca);
    const TboTituloList &titulos = ACobranca.Titulos();
    // The sequence field has six digits.
    ExigirNumeracao(qint64(titulos.Count()) + 2, titulos.Count(), "header e trailer", 999999);
    const QString banco = QLatin1String(AEscritor.Banco);
    // The first title supplies the beneficiary of the header. Indice is 0 here, k for the details
    // and the number of titles for the trailer: with three titles the details get 0, 1 and 2 and
    // the trailer gets 3, one step past the last detail.
    ASaida.Montar(AEscritor.Cabecalho, "header", {ACobranca, titulos[0], 0, banco});
    for (int k = 0; k < titulos.Count(); ++k) {
        const TboTitulo &t = titulos[k];
        // One file carries one bank. The title is compared with the writer's code, and the message
        // names that bank, not the title's own. The header has already gone to ASaida by now, so
        // the caller has to drop the output when this raises.
        if (t.Cedente->ContaBancaria.Banco.Codigo() != banco) RecusarBanco400(banco);  // stored codes are normalised
        // Null for the writers of 341 and 653. It runs before Montar, so a rejected title gets no
        // detail record.
        if (AEscritor.Verificar) AEscritor.Verificar(t);
        ASaida.Montar(AEscritor.Detalhe, "detalhe", {ACobranca, t, k, banco});
    }
    ASaida.Montar(Trailer400, "trailer", {ACobranca, titulos[0], titulos.Count(), banco});
    return true;
}

bool GerarRemessa400(TboCobranca &ACobranca, rtl::TStringList &Remessa, const TEscritor400 &AEscritor)
{
    // Cleared ahead of every check, so a refused collection does not leave the lines of an earlier
    // remittance in the list.
    Remessa.Clear();
    TSaidaLista saida(Remessa);
    return GerarRemessa400(ACobranca, saida, AEscritor);
}

bool LerRetorno400(TboCobranca &ACobranca, TLinhasRetorno &ALinhas, const TLeitor400 &ALeitor)
{
    // Emptied first, so each exception below leaves the collection without titles from an earlier
    // read.
    ACobranca.Titulos().Clear();
    QString cabecalho, linha;
    if (!ALinhas.Proxima(cabecalho)) RecusarRetornoVazio();
    if (LinhaVazia(cabecalho)) {
        // A blank first line is not skipped. The rest is scanned only to choose the message: all
        // blank means an empty return, while one line with content lets the blank header go on and
        // fail the prefix test below.
        bool util = false;
        while (!util && ALinhas.Proxima(linha)) util = !LinhaVazia(linha);
        if (!util) RecusarRetornoVazio();
    }
    const QString banco = QLatin1String(ALeitor.Banco);
    // Tested before the length, so a file of another kind is reported as not being a return
    // instead of as having a line of the wrong size.
    if (!cabecalho.startsWith(QLatin1String("02RETORNO01COBRANCA")))
        throw rtl::Exception(ACobranca.NomeArquivo + QString::fromUtf8(ALeitor.NaoRetorno));
    ExigirTamanho(cabecalho, 1, 400);
    // Positions count from 1: these are columns 77 to 79, where the remittance header also carries
    // the bank code.
    if (Trecho(cabecalho, 77, 3) != banco)
        throw rtl::Exception(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2").arg(banco, NomeBanco(banco)));
    TCabecalhoLido lido;
    LerRegistro(ALeitor.Cabecalho, cabecalho, 1, lido);
    // The header's own values stand even when a later line fails.
    ACobranca.DataArquivo = lido.DataArquivo;
    ACobranca.NumeroArquivo = lido.NumeroArquivo;

    // One pass over the lines: a line is a detail once a later line that is
    // not blank shows it is not the trailer. The trailer is checked first,
    // as the file's shape comes before its contents, so the first failing
    // detail is held until the trailer has been seen.
    TboTituloList titulos;
    // One string per detail field, kept from one detail to the next. The size must follow the
    // Detalhe table, since LerRegistro receives it next to that table.
    std::vector<QString> anteriores(ALeitor.Detalhe.size());
    std::exception_ptr falha;
    auto detalhe = [&](const QString &l, int numero) {
        // After the first failure no further detail is read, so the error reported is the earliest
        // one in the file. Lines that do not start with '1' are passed over without an error.
        if (falha || !l.startsWith(QLatin1Char('1'))) return;
        try {
            ExigirTamanho(l, numero, 400);
            auto t = std::make_unique<TboTitulo>();
            // The detail tables hold neither the beneficiary's name nor the bank code, so both
            // come from the header and the reader.
            t->Cedente->Nome = lido.NomeCedente;
            t->Cedente->ContaBancaria.Banco.SetCodigo(banco);
            LerRegistro(ALeitor.Detalhe, l, numero, *t, std::span<QString>(anteriores));
            // Needs a title before this one, hence the count test; it runs after the fields are
            // read and before the title moves into the list.
            if (titulos.Count()) t->CompartilharBlocos(titulos[titulos.Count() - 1]);
            titulos.Insert(titulos.Count(), std::move(t));
        } catch (const rtl::Exception &) {
            // Kept instead of thrown, because a missing trailer must be reported first. Other
            // exception types are not caught and end the read at once.
            falha = std::current_exception();
        }
    };
    QString ultima;     // the last line so far that is not blank
    int numeroUltima = 0;  // its 1-based number; 0 while only the header was seen
    for (int numero = 2; ALinhas.Proxima(linha); ++numero) {
        if (LinhaVazia(linha)) continue;
        if (numeroUltima) detalhe(ultima, numeroUltima);
        // Must follow the detalhe call, which still needs the old text; swapping avoids copying
        // the line.
        std::swap(ultima, linha);
        numeroUltima = numero;
    }
    // A file cut short loses its trailer; without this check its last detail
    // would silently go missing.
    if (!numeroUltima || !ultima.startsWith(QLatin1Char('9')))
        throw rtl::Exception(QStringLiteral("Linha %1: esperado o registro trailer (tipo 9), encontrado '%2'")
                                 .arg(numeroUltima ? numeroUltima : 2)
                                 .arg(numeroUltima ? Trecho(ultima, 1, 20) : QString()));
    ExigirTamanho(ultima, numeroUltima, 400);
    if (falha) std::rethrow_exception(falha);
    // The only place where the collection receives titles, reached after the trailer and every
    // detail have passed.
    ACobranca.Titulos() = std::move(titulos);
    return true;
}

bool LerRetorno400(TboCobranca &ACobranca, rtl::TStringList &Retorno, const TLeitor400 &ALeitor)
{
    TLinhasDaLista linhas(Retorno);
    return LerRetorno400(ACobranca, linhas, ALeitor);
}

// ------------------------------------------------------------------ Itaú layout

namespace {

const TCodigoRemessa<TTipoOcorrencia> OcorrenciasRemessa[] = {
    {toRemessaRegistrar, "01"},
    {toRemessaBaixar, "02"},
    {toRemessaConcederAbatimento, "04"},
    {toRemessaCancelarAbatimento, "05"},
    {toRemessaAlterarVencimento, "06"},
    {toRemessaAlterarNumeroControle, "08"},
    {toRemessaProtestar, "09"},
    {toRemessaCancelarInstrucaoProtesto, "18"},
    {toRemessaDispensarJuros, "47"},
};

// Several kinds share a code, so the way back is not exact: edDuplicataMercantialIndicacao goes
// out as "01", and EspeciesRetorno reads 1 as edDuplicataMercantil.
const TCodigoRemessa<TEspecieDocumento> EspeciesRemessa[] = {
    {edDuplicataMercantil, "01"}, {edDuplicataMercantialIndicacao, "01"},
    {edNotaPromissoria, "02"},    {edNotaPromissoriaRural, "02"},
    {edNotaSeguro, "03"},         {edMensalidadeEscolar, "04"},
    {edRecibo, "05"},             {edContrato, "06"},
    {edCosseguros, "07"},         {edDuplicataServico, "08"},
    {edDuplicataServicoIndicacao, "08"},
    {edLetraCambio, "09"},        {edNotaDebito, "13"},
};

// Each row is first code, last code, result, both ends included: {16, 17} covers two codes. No
// ranges overlap, so the order of rows does not matter; a new row must keep it so.
const TFaixaOcorrencia OcorrenciasRetorno[] = {
    {2, 2, toRetornoRegistroConfirmado},
    {3, 3, toRetornoRegistroRecusado},
    {6, 6, toRetornoLiquidado},
    {8, 8, toRetornoLiquidado},
    {9, 9, toRetornoBaixado},
    {11, 11, toRetornoTituloEmSer},
    {12, 12, toRetornoAbatimentoConcedido},
    {13, 13, toRetornoAbatimentoCancelado},
    {14, 14, toRetornoVencimentoAlterado},
    {16, 17, toRetornoComandoRecusado},
    {19, 19, toRetornoRecebimentoInstrucaoProtestar},
    {20, 20, toRetornoRecebimentoInstrucaoSustarProtesto},
    {23, 23, toRetornoEncaminhadoACartorio},
    {32, 32, toRetornoProtestado},
    {34, 34, toRetornoDespesasProtesto},
    {45, 45, toRetornoDespesasProtesto},
    {35, 35, toRetornoDespesasSustacaoProtesto},
    {46, 46, toRetornoDespesasSustacaoProtesto},
    {26, 30, toRetornoDebitoTarifas},
    {33, 33, toRetornoDebitoTarifas},
    {36, 44, toRetornoDebitoTarifas},
    {48, 48, toRetornoDebitoTarifas},
    {51, 56, toRetornoDebitoTarifas},
};

const TFaixa<TEspecieDocumento> EspeciesRetorno[] = {
    {1, 1, edDuplicataMercantil}, {2, 2, edNotaPromissoria}, {3, 3, edNotaSeguro}, {4, 4, edMensalidadeEscolar},
    {5, 5, edRecibo},             {6, 6, edContrato},        {7, 7, edCosseguros}, {8, 8, edDuplicataServico},
    {9, 9, edLetraCambio},        {13, 13, edNotaDebito},
};

// Each field starts where the one before ends, up to position 400, so a changed width moves all
// that follow.
const TCampo Cabecalho341[] = {
    {1, 11, L, "01REMESSA01"},
    {12, 15, X, "Servico", Servico400},
    {27, 4, N, "CodigoAgencia", fonte::CodigoAgencia},
    {31, 2, L, "00"},
    {33, 5, N, "NumeroConta", fonte::NumeroConta},
    {38, 1, X, "DigitoConta", fonte::DigitoConta},
    {39, 8, B, ""},
    {47, 30, X, "Cedente.Nome", fonte::CedenteNome},
    {77, 3, N, "Banco.Codigo", fonte::CodigoBanco},
    {80, 15, X, "Banco.Nome", [](C c) -> Val { return NomeBanco(c.Banco); }},
    {95, 6, D, "DataArquivo", fonte::DataArquivo},
    {101, 294, B, ""},
    {395, 6, L, "000001"},
};

constexpr TCampo Detalhe341Inicio[] = {
    {1, 1, L, "1"},
    {2, 2, N, "Cedente.TipoInscricao", CedenteInscricao400},
    {4, 14, N, "Cedente.NumeroCPFCGC", fonte::CedenteCPFCGC},
    {18, 4, N, "CodigoAgencia", fonte::CodigoAgencia},
    {22, 2, L, "00"},
    {24, 5, N, "NumeroConta", fonte::NumeroConta},
    {29, 1, X, "DigitoConta", fonte::DigitoConta},
    {30, 8, B, ""},
    {38, 25, X, "SeuNumero", fonte::SeuNumero},
    {63, 8, N, "NossoNumero", fonte::NossoNumero},
    {71, 13, Z, ""},
    {84, 3, N, "Carteira", fonte::Carteira},
    {87, 21, B, ""},
    {108, 1, L, "I"},
    {109, 2, X, "TipoOcorrencia", [](C c) -> Val { return CodigoOcorrencia(OcorrenciasRemessa, c.Titulo); }},
    {111, 10, X, "NumeroDocumento", [](C c) -> Val { return c.Titulo.NumeroDocumento; }},
    {121, 6, D, "DataVencimento", fonte::DataVencimento},
    {127, 13, V, "ValorDocumento", fonte::ValorDocumento},
    {140, 3, N, "Banco.Codigo", fonte::CodigoBanco},
    {143, 5, Z, ""},
    {148, 2, X, "EspecieDocumento", [](C c) -> Val { return CodigoEspecie(EspeciesRemessa, c.Titulo); }},
};

constexpr TCampo Detalhe341Fim[] = {
    {219, 2, N, "Sacado.TipoInscricao", SacadoInscricao400},
    {221, 14, N, "Sacado.NumeroCPFCGC", fonte::SacadoCPFCGC},
    {235, 30, X, "Sacado.Nome", fonte::SacadoNome},
    {265, 10, B, ""},
    {275, 40, X, "Sacado.Endereco", fonte::SacadoEndereco},
    {315, 12, X, "Sacado.Bairro", fonte::SacadoBairro},
    {327, 8, NE, "Sacado.CEP", fonte::SacadoCEP},
    {335, 15, X, "Sacado.Cidade", fonte::SacadoCidade},
    {350, 2, XR, "Sacado.Estado", fonte::SacadoEstado},
    {352, 43, B, ""},
    {395, 6, N, "NumeroSequencial", fonte::Sequencia400},
};

// The three parts meet without a gap: 1 to 149, the shared charges at 150 to 218, then 219 to 400.
constexpr auto Detalhe341 = Juntar(Detalhe341Inicio, Encargos400, Detalhe341Fim);

const TCampoLido<TCabecalhoLido> CabecalhoRetorno341[] = {
    {47, 30, Aparado, "Cedente.Nome", [](TCabecalhoLido &h, const TLido &v) { h.NomeCedente = v.Texto; }},
    {95, 6, D6, "DataArquivo", [](TCabecalhoLido &h, const TLido &v) { h.DataArquivo = v.Data; }},
    {109, 5, Inteiro, "NumeroArquivo", [](TCabecalhoLido &h, const TLido &v) { h.NumeroArquivo = int(v.Inteiro); }},
};

using Tit = TboTitulo &;
using R = const TLido &;

// Positions here are those of the return and cannot be taken from the remittance table: Carteira
// is written at 84 but read at 83.
const TCampoLido<TboTitulo> DetalheRetorno341[] = {
    {2, 2, Texto, "Cedente.TipoInscricao", LerCedenteInscricao400},
    {4, 14, Texto, "Cedente.NumeroCPFCGC", destino::CedenteCPFCGC},
    {18, 4, Texto, "CodigoAgencia", destino::CodigoAgencia},
    {24, 5, Texto, "NumeroConta", [](Tit t, R v) {
         t.Cedente->ContaBancaria.NumeroConta = v.Texto;
         // This table has no field for the beneficiary code, so the account number and its digit
         // fill it as well.
         t.Cedente->CodigoCedente = v.Texto;
     }},
    {29, 1, Texto, "DigitoConta", [](Tit t, R v) {
         t.Cedente->ContaBancaria.DigitoConta = v.Texto;
         t.Cedente->DigitoCodigoCedente = v.Texto;
     }},
    {38, 25, Texto, "SeuNumero", destino::SeuNumero},
    {63, 8, Texto, "NossoNumero", destino::NossoNumero},
    {83, 3, Texto, "Carteira", destino::Carteira},
    {109, 2, Inteiro, "TipoOcorrencia", [](Tit t, R v) { t.TipoOcorrencia = OcorrenciaRetorno(OcorrenciasRetorno, v.Inteiro); }},
    {153, 13, Moeda, "ValorDocumento", destino::ValorDocumento},
    {174, 2, Inteiro, "EspecieDocumento", [](Tit t, R v) { t.EspecieDocumento = ValorDaFaixa<TEspecieDocumento>(EspeciesRetorno, v.Inteiro, edOutros); }},
    {176, 13, Moeda, "ValorDespesaCobranca", destino::ValorDespesaCobranca},
    {215, 13, Moeda, "ValorIOF", destino::ValorIOF},
    {228, 13, Moeda, "ValorAbatimento", destino::ValorAbatimento},
    {241, 13, Moeda, "ValorDesconto", destino::ValorDesconto},
    {267, 13, Moeda, "ValorMoraJuros", destino::ValorMoraJuros},
    {280, 13, Moeda, "ValorOutrosCreditos", destino::ValorOutrosCreditos},
    {296, 6, D6, "DataCredito", destino::DataCredito},
    {325, 30, Texto, "Sacado.Nome", [](Tit t, R v) {
         t.Sacado->Nome = v.Texto;
         t.Sacado->TipoInscricao = tiOutro;  // the return does not say
     }},
};

// Both writers point at the same tables, so a change made for one bank also changes the files of
// the other.
const TEscritor400 Escritor341{"341", Cabecalho341, Detalhe341};
const TEscritor400 Escritor653{"653", Cabecalho341, Detalhe341};
const TLeitor400 Leitor341{"341", " não é um arquivo de retorno de cobrança", CabecalhoRetorno341, DetalheRetorno341};
const TLeitor400 Leitor653{"653", " não é um arquivo de retorno de cobrança", CabecalhoRetorno341, DetalheRetorno341};

} // namespace

bool GerarRemessa341(TboCobranca &ACobranca, rtl::TStringList &Remessa)
{
    return GerarRemessa400(ACobranca, Remessa, Escritor341);
}

bool Remessa341(TboCobranca &ACobranca, TSaidaRegistros &ASaida)
{
    return GerarRemessa400(ACobranca, ASaida, Escritor341);
}

bool LerRetorno341(TboCobranca &ACobranca, rtl::TStringList &Retorno)
{
    return LerRetorno400(ACobranca, Retorno, Leitor341);
}

bool Retorno341(TboCobranca &ACobranca, TLinhasRetorno &ALinhas)
{
    return LerRetorno400(ACobranca, ALinhas, Leitor341);
}

bool GerarRemessa653(TboCobranca &ACobranca, rtl::TStringList &Remessa)
{
    return GerarRemessa400(ACobranca, Remessa, Escritor653);
}

bool Remessa653(TboCobranca &ACobranca, TSaidaRegistros &ASaida)
{
    return GerarRemessa400(ACobranca, ASaida, Escritor653);
}

bool LerRetorno653(TboCobranca &ACobranca, rtl::TStringList &Retorno)
{
    return LerRetorno400(ACobranca, Retorno, Leitor653);
}

bool Retorno653(TboCobranca &ACobranca, TLinhasRetorno &ALinhas)
{
    return LerRetorno400(ACobranca, ALinhas, Leitor653);
}

} // namespace bo::cnab
