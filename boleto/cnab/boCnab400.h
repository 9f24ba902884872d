#pragma once
// What the 400-character layouts share: the header / one detail per title /
// trailer shape of the remittance, and the return's header and details.
// The banks differ only in their tables.
#include "boleto/cnab/boFontesCnab.h"
#include "boleto/cnab/boLeiauteCnab.h"

#include <span>

namespace bo::cnab {

struct TEscritor400 {
    const char *Banco;  // three-digit code the titles must carry
    std::span<const TCampo> Cabecalho;
    std::span<const TCampo> Detalhe;
    // Checks a title before its detail is built; may reject it.
    void (*Verificar)(const TboTitulo &) = nullptr;
};

// What a return header hands to every title.
struct TCabecalhoLido {
    QString NomeCedente;
    rtl::TDateTime DataArquivo = 0;
    int NumeroArquivo = 0;
};

struct TLeitor400 {
    const char *Banco;
    const char *NaoRetorno;  // follows the file name when the header is not a return header
    std::span<const TCampoLido<TCabecalhoLido>> Cabecalho;
    std::span<const TCampoLido<TboTitulo>> Detalhe;
};

// Detail positions 150-218, the same in every 400 layout here: acceptance,
// issue date, interest per day, discount date and amount, IOF and rebate.
inline constexpr TCampo Encargos400[] = {
    {150, 1, TForma::X, "AceiteDocumento", fonte::Aceite},
    {151, 6, TForma::D, "DataDocumento", fonte::DataDocumento},
    {157, 4, TForma::B, ""},
    {161, 13, TForma::V, "ValorMoraJuros", fonte::ValorMoraJuros},
    {174, 6, TForma::Dz, "DataDesconto", fonte::DataDesconto},
    {180, 13, TForma::V, "ValorDesconto", fonte::ValorDesconto},
    {193, 13, TForma::V, "ValorIOF", fonte::ValorIOF},
    {206, 13, TForma::V, "ValorAbatimento", fonte::ValorAbatimento},
};

bool GerarRemessa400(TboCobranca &ACobranca, rtl::TStringList &Remessa, const TEscritor400 &AEscritor);
bool GerarRemessa400(TboCobranca &ACobranca, TSaidaRegistros &ASaida, const TEscritor400 &AEscritor);
bool LerRetorno400(TboCobranca &ACobranca, rtl::TStringList &Retorno, const TLeitor400 &ALeitor);
bool LerRetorno400(TboCobranca &ACobranca, TLinhasRetorno &ALinhas, const TLeitor400 &ALeitor);

// Inscription codes "01" person, "02" company, "03" other, as both 400
// layouts write and read them.
const char *Inscricao400(TTipoInscricao ATipo);
TTipoInscricao InscricaoLida400(const QString &ACodigo);
TValor Servico400(const TContexto &c);
TValor CedenteInscricao400(const TContexto &c);
TValor SacadoInscricao400(const TContexto &c);
void LerCedenteInscricao400(TboTitulo &t, const TLido &v);

// "Titulo não pertence ao banco %s - %s"
[[noreturn]] void RecusarBanco400(const QString &ABanco);

} // namespace bo::cnab
