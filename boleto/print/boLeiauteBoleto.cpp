/*
 * Keeps one constant table per boleto model, with section heights, feature switches, bank marks,
 * replaced headings and the receipt's header function, and answers lookups on it. LeiauteModelo
 * picks the table from the model; its caller then asks that table for the wording of a heading or
 * the mark controls of a section. The mark entries are static and shared by pointer, so nobody
 * frees them.
 */
#include "boleto/print/boLeiauteBoleto.h"

namespace bo {

namespace {

// The result indexes Controles, so the enum must keep its order (Entrega 0 to Compensacao 3), or
// marks would land in another section.
int Indice(TSecaoBoleto s) { return int(s); }

// The loop has to bind by reference: the pointers must reach the static table, as the address of a
// loop copy would dangle.
std::vector<const TLogotipoBanco *> TodosPadrao()
{
    std::vector<const TLogotipoBanco *> v;
    for (const TLogotipoBanco &l : LogotiposPadrao()) v.push_back(&l);
    return v;
}

} // namespace

const TLogotipoBanco &LogotipoCaixa()
{
    static const TLogotipoBanco l{"104", "Caixa", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"}};
    return l;
}

const TLogotipoBanco &LogotipoBanestes()
{
    static const TLogotipoBanco l{"021", "Banestes",
                                  {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2",
                                   "imgNomeBancoBanestes3"}};
    return l;
}

const TLeiauteModelo &LeiauteModelo(TModeloBoleto AModelo)
{
    // The first call builds all four tables, whichever model it asks for. A switch that is not
    // named stays false.
    static const TLeiauteModelo padrao{
        .Alturas = {187, 367, 339, 378}, .NomeBanco = true, .NomeAcimaDosLogotipos = true, .Cip = true, .Qr = true,
        .EnderecoCedente = true, .AntesDaFicha = true, .Bancos = TodosPadrao(),
        .CabecalhoRecibo = CabecalhoReciboPadrao};
    // Both codes must keep their rows in LogotiposPadrao, since Logotipos dereferences every entry
    // of Bancos.
    static const TLeiauteModelo semRegistro{
        .Alturas = {187, 388, 339, 378}, .NomeBanco = true, .EnderecoCedenteSacado = true, .Parcela = true,
        .Bancos = {LogotipoDoBanco(QStringLiteral("399")), LogotipoDoBanco(QStringLiteral("356"))},
        .Textos = {{"Beneficiário", "Cedente"},
         {"Pagador", "Sacado"},
         {"Data do Documento", "Data de Emissão"},
         {"Agência/Código Beneficiário", "Agência/Código Cedente"},
         {"Agência/Código Beneficiario", "Agência/Código Cedente"},
         {"CPF/CNPJ do Pagador", "CPF/CNPJ do Sacado"},
         {"Recibo do Pagador", "Recibo do Sacado"},
         {"banco pagador.", "banco sacado."},
         {"Uso do Banco", "Para Uso do Banco"},
         {"Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)",
          "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do cedente.)"}},
        .CabecalhoRecibo = CabecalhoReciboSemRegistro,
        .ImagensVazias = {{"imgNomeBanco3", TSecaoBoleto::Recibo, false}}};
    // Here imgNomeBanco3 is the compensation mark, so the empty image of the receipt needs a
    // different name.
    static const TLeiauteModelo caixa{
        .Alturas = {187, 390, 339, 380}, .NomeBanco = true, .EnderecoCedente = true, .MemoCaixa = true,
        .AntesDaFicha = true, .Bancos = {&LogotipoCaixa()},
        .Textos = {{"Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)", "Local de Pagamento"},
         {"Espécie", "Espécie Moeda"},
         {"Quantidade", "Quantidade Moeda "},
         {"Valor", "xValor"},
         {"(-) Desconto/Abatimento", "(-) Desconto"},
         {"(-) Outras Deduções", "(-) Outras Deduções/Abatimentos"},
         {"(+) Mora/Multa", "(+) Mora/Multa/Juros"}},
        .CabecalhoRecibo = CabecalhoReciboCaixa,
        .ImagensVazias = {{"imgNomeBancox3", TSecaoBoleto::Recibo, false}}};
    static const TLeiauteModelo banestes{
        .Alturas = {187, 367, 339, 378}, .Cip = true, .EnderecoCedente = true, .Asbace = true, .AntesDaFicha = true,
        .Bancos = {&LogotipoBanestes()}, .CabecalhoRecibo = CabecalhoReciboPadrao,
        .ImagensVazias = {{"imgNomebancoFibra2", TSecaoBoleto::Compensacao, true}}};
    switch (AModelo) {
    case TModeloBoleto::SemRegistro: return semRegistro;
    case TModeloBoleto::Caixa: return caixa;
    case TModeloBoleto::Banestes: return banestes;
    default: return padrao;
    }
}

// Compares the whole heading, so "Beneficiário" becomes "Cedente" while "Agência/Código
// Beneficiário" needs its own row. The first match wins and is not looked up again; other headings
// return unchanged.
QString TLeiauteModelo::Texto(const QString &ATexto) const
{
    for (const auto &[de, para] : Textos)
        if (ATexto == QString::fromUtf8(de)) return QString::fromUtf8(para);
    return ATexto;
}

std::vector<std::pair<const char *, const TLogotipoBanco *>> TLeiauteModelo::Logotipos(TSecaoBoleto ASecao) const
{
    std::vector<std::pair<const char *, const TLogotipoBanco *>> v;
    // Tests the first character, so a section without a mark needs "" and not a null pointer.
    for (const TLogotipoBanco *l : Bancos)
        if (*l->Controles[Indice(ASecao)]) v.emplace_back(l->Controles[Indice(ASecao)], l);
    return v;
}

// Reads the standard table and ignores Bancos, so the answer is the same for every model. Entrega
// gives the controls of 208, 637 and 756; the other sections give only 208 and 637.
std::vector<const char *> TLeiauteModelo::LogotiposAcimaDoNome(TSecaoBoleto ASecao) const
{
    std::vector<const char *> v;
    for (const char *banco : {"208", "637", "756"}) {
        if (QLatin1String(banco) == QLatin1String("756") && ASecao != TSecaoBoleto::Entrega) continue;
        if (const TLogotipoBanco *l = LogotipoDoBanco(QLatin1String(banco))) v.push_back(l->Controles[Indice(ASecao)]);
    }
    return v;
}

} // namespace bo
