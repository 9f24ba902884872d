/*
 * Adapters between the title objects and the fields of a CNAB record. The functions in fonte turn
 * part of the context into one value for MontarRegistro to write, and those in destino store one
 * member of a field that was read in the title. Widths, padding and refusals are left to
 * MontarRegistro and LerCampo. The kind of value must match the form of the field: a V field reads
 * Moeda and a D field reads Data, whatever else the value holds.
 */
#include "boleto/cnab/boFontesCnab.h"

#include "boleto/cnab/boArquivoCobranca.h"

namespace bo::cnab::fonte {

namespace {
// Cedente is dereferenced directly, here and in the sources below, so the title must have it set
// before a record is built. The same holds for Sacado.
const TboContaBancaria &Conta(const TContexto &c) { return c.Titulo.Cedente->ContaBancaria; }
const TboEndereco &EnderecoDoSacado(const TContexto &c) { return c.Titulo.Sacado->Endereco; }
} // namespace

// Dates are wrapped in TData because the date forms read the Data member of the value.
TValor DataArquivo(const TContexto &c) { return TData{c.Cobranca.DataArquivo}; }
TValor NumeroArquivo(const TContexto &c) { return c.Cobranca.NumeroArquivo; }
TValor CedenteNome(const TContexto &c) { return c.Titulo.Cedente->Nome; }
TValor CedenteCPFCGC(const TContexto &c) { return c.Titulo.Cedente->NumeroCPFCGC; }
TValor CodigoCedente(const TContexto &c) { return c.Titulo.Cedente->CodigoCedente; }
TValor CodigoAgencia(const TContexto &c) { return Conta(c).CodigoAgencia; }
TValor DigitoAgencia(const TContexto &c) { return Conta(c).DigitoAgencia; }
TValor NumeroConta(const TContexto &c) { return Conta(c).NumeroConta; }
TValor DigitoConta(const TContexto &c) { return Conta(c).DigitoConta; }
TValor CodigoBanco(const TContexto &c) { return Conta(c).Banco.Codigo(); }
TValor SeuNumero(const TContexto &c) { return c.Titulo.SeuNumero; }
TValor NossoNumero(const TContexto &c) { return c.Titulo.NossoNumero; }
TValor Carteira(const TContexto &c) { return c.Titulo.Carteira; }
TValor DataVencimento(const TContexto &c) { return TData{c.Titulo.DataVencimento}; }
TValor DataDocumento(const TContexto &c) { return TData{c.Titulo.DataDocumento}; }
TValor ValorDocumento(const TContexto &c) { return c.Titulo.ValorDocumento; }
TValor ValorIOF(const TContexto &c) { return c.Titulo.ValorIOF; }
TValor ValorAbatimento(const TContexto &c) { return c.Titulo.ValorAbatimento; }
TValor ValorMoraJuros(const TContexto &c) { return c.Titulo.ValorMoraJuros; }
TValor DataDesconto(const TContexto &c) { return TData{c.Titulo.DataDesconto}; }
TValor ValorDesconto(const TContexto &c) { return c.Titulo.ValorDesconto; }
// Every state other than adSim goes out as N.
TValor Aceite(const TContexto &c) { return c.Titulo.AceiteDocumento == adSim ? "A" : "N"; }
TValor SacadoCPFCGC(const TContexto &c) { return c.Titulo.Sacado->NumeroCPFCGC; }
TValor SacadoNome(const TContexto &c) { return c.Titulo.Sacado->Nome; }
TValor SacadoEndereco(const TContexto &c) { return EnderecoSacado(c.Titulo); }
TValor SacadoBairro(const TContexto &c) { return EnderecoDoSacado(c).Bairro; }
TValor SacadoCEP(const TContexto &c) { return EnderecoDoSacado(c).CEP; }
TValor SacadoCidade(const TContexto &c) { return EnderecoDoSacado(c).Cidade; }
TValor SacadoEstado(const TContexto &c) { return EnderecoDoSacado(c).Estado; }
// Indice 0 gives 2, which leaves number 1 to a record ahead of the details.
TValor Sequencia400(const TContexto &c) { return c.Indice + 2; }

} // namespace bo::cnab::fonte

namespace bo::cnab::destino {

// LerCampo sets Texto only for TLeitura::Texto, which keeps the surrounding blanks, and
// TLeitura::Aparado, which trims them.
void SeuNumero(TboTitulo &t, const TLido &v) { t.SeuNumero = v.Texto; }
void NossoNumero(TboTitulo &t, const TLido &v) { t.NossoNumero = v.Texto; }
void Carteira(TboTitulo &t, const TLido &v) { t.Carteira = v.Texto; }
void CedenteCPFCGC(TboTitulo &t, const TLido &v) { t.Cedente->NumeroCPFCGC = v.Texto; }
void CodigoAgencia(TboTitulo &t, const TLido &v) { t.Cedente->ContaBancaria.CodigoAgencia = v.Texto; }
// Moeda is filled only by TLeitura::Moeda, with the digits taken as cents: 0000012345 arrives as
// 123.45. A blank field arrives as zero and replaces the amount the title had.
void ValorDocumento(TboTitulo &t, const TLido &v) { t.ValorDocumento = v.Moeda; }
void ValorDespesaCobranca(TboTitulo &t, const TLido &v) { t.ValorDespesaCobranca = v.Moeda; }
void ValorIOF(TboTitulo &t, const TLido &v) { t.ValorIOF = v.Moeda; }
void ValorAbatimento(TboTitulo &t, const TLido &v) { t.ValorAbatimento = v.Moeda; }
void ValorDesconto(TboTitulo &t, const TLido &v) { t.ValorDesconto = v.Moeda; }
void ValorMoraJuros(TboTitulo &t, const TLido &v) { t.ValorMoraJuros = v.Moeda; }
void ValorOutrosCreditos(TboTitulo &t, const TLido &v) { t.ValorOutrosCreditos = v.Moeda; }
// For a blank or all-zero field LerCampo leaves Data as TLido starts it, and the title receives
// that.
void DataCredito(TboTitulo &t, const TLido &v) { t.DataCredito = v.Data; }
void SacadoNome(TboTitulo &t, const TLido &v) { t.Sacado->Nome = v.Texto; }
void MotivoRejeicaoComando(TboTitulo &t, const TLido &v) { t.MotivoRejeicaoComando = v.Texto; }

} // namespace bo::cnab::destino
