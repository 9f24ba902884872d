#pragma once
// The sources and destinations the layout tables of several banks share:
// where a record field takes its value from, or where a read field goes.
#include "boleto/cnab/boLeiauteCnab.h"

namespace bo::cnab::fonte {

// The collection
TValor DataArquivo(const TContexto &c);
TValor NumeroArquivo(const TContexto &c);
// The beneficiary and its account
TValor CedenteNome(const TContexto &c);
TValor CedenteCPFCGC(const TContexto &c);
TValor CodigoCedente(const TContexto &c);
TValor CodigoAgencia(const TContexto &c);
TValor DigitoAgencia(const TContexto &c);
TValor NumeroConta(const TContexto &c);
TValor DigitoConta(const TContexto &c);
TValor CodigoBanco(const TContexto &c);
// The title
TValor SeuNumero(const TContexto &c);
TValor NossoNumero(const TContexto &c);
TValor Carteira(const TContexto &c);
TValor DataVencimento(const TContexto &c);
TValor DataDocumento(const TContexto &c);
TValor ValorDocumento(const TContexto &c);
TValor ValorIOF(const TContexto &c);
TValor ValorAbatimento(const TContexto &c);
TValor ValorMoraJuros(const TContexto &c);
TValor DataDesconto(const TContexto &c);
TValor ValorDesconto(const TContexto &c);
TValor Aceite(const TContexto &c);
// The payer
TValor SacadoCPFCGC(const TContexto &c);
TValor SacadoNome(const TContexto &c);
TValor SacadoEndereco(const TContexto &c);
TValor SacadoBairro(const TContexto &c);
TValor SacadoCEP(const TContexto &c);
TValor SacadoCidade(const TContexto &c);
TValor SacadoEstado(const TContexto &c);
// Detail k of a 400 file is record k + 2
TValor Sequencia400(const TContexto &c);

} // namespace bo::cnab::fonte

namespace bo::cnab::destino {

void SeuNumero(TboTitulo &t, const TLido &v);
void NossoNumero(TboTitulo &t, const TLido &v);
void Carteira(TboTitulo &t, const TLido &v);
void CedenteCPFCGC(TboTitulo &t, const TLido &v);
void CodigoAgencia(TboTitulo &t, const TLido &v);
void ValorDocumento(TboTitulo &t, const TLido &v);
void ValorDespesaCobranca(TboTitulo &t, const TLido &v);
void ValorIOF(TboTitulo &t, const TLido &v);
void ValorAbatimento(TboTitulo &t, const TLido &v);
void ValorDesconto(TboTitulo &t, const TLido &v);
void ValorMoraJuros(TboTitulo &t, const TLido &v);
void ValorOutrosCreditos(TboTitulo &t, const TLido &v);
void DataCredito(TboTitulo &t, const TLido &v);
void SacadoNome(TboTitulo &t, const TLido &v);
void MotivoRejeicaoComando(TboTitulo &t, const TLido &v);

} // namespace bo::cnab::destino
