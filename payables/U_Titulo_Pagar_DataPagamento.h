#pragma once
// Payment receipts of the titles chosen in the payable-title browse: the
// dialog that asks the payment date for the date-based layouts, and the
// queries and receipt layouts it holds.
#include "frame/forms/C_Filter.h"

#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LazyForm.h"

#include <memory>

class TF_Titulo_Pagar;

namespace recibo {
class TRecibo;
}

class TF_Titulo_Pagar_DataPagamento : public frame::TFilter {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_DataPagamento(QWidget *owner);
    ~TF_Titulo_Pagar_DataPagamento() override;

    ui::TDateEdit *data_pagamento;
    QString v_lista_valor_liquidado = QStringLiteral("N");
    double v_valor_titulo = 0;

    db::TQuery Q_Empresa_Report, Q_Firma, Q_Recibo, Q_Pagamento, Q_FormaPagamento, Q_HistoricoPagamento, Q_Recibo_layoutA;

    // Layouts B, C, D, E, F and the default one.
    std::unique_ptr<recibo::TRecibo> ppReport1, ppReport2, ppReport3, ppReport5, ppRLayout_F, ppReport4;
    // The report of the receipt being printed, while its preview runs.
    report::Report *RelatorioAtual = nullptr;

    // The amount in words of the receipts.
    static QString Extenso1(double valor);

    void B_OKClick(QObject *Sender) override;
    // The receipt of the titles listed under key 0, for the browse's current
    // title; on screen or to the printer.
    void ImprimeRecibo(TF_Titulo_Pagar &browse, bool naTela);

    void AbreRecibo();
    void AbrePagamento(const QVariant &fornecedor);
    void AbreFormaPagamento(const QVariant &fornecedor);
    void AbreHistoricoPagamento(const QVariant &fornecedor);
};

// Made by the browse the first time it is used.
extern ui::TLazyForm<TF_Titulo_Pagar_DataPagamento> F_Titulo_Pagar_DataPagamento;
