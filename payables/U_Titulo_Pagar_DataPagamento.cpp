#include "payables/U_Titulo_Pagar_DataPagamento.h"

TF_Titulo_Pagar_DataPagamento *F_Titulo_Pagar_DataPagamento = nullptr;

namespace recibo {
class TRecibo : public report::Report {};
}

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(QWidget *owner) : TFilter(owner, QStringLiteral("F_Titulo_Pagar_DataPagamento")) {}
TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento() = default;
void TF_Titulo_Pagar_DataPagamento::B_OKClick(QObject *) {}
void TF_Titulo_Pagar_DataPagamento::ImprimeRecibo(TF_Titulo_Pagar &, bool) {}
