#pragma once
// Editor of one tie of a payment-order item to a contract, on the contract
// detail's payment-order query. Only items of sales orders whose invoices
// are linked to the contract can be tied.
#include "frame/forms/C_DetailGrid5.h"

#include "platform/ui/DBControls.h"

class TF_ContratoCambioDetalhe;

class TF_ContratoCambioDetalheOrdemPagamento : public frame::TF_DetailGrid5 {
public:
    explicit TF_ContratoCambioDetalheOrdemPagamento(TF_ContratoCambioDetalhe *detalhe);
    ~TF_ContratoCambioDetalheOrdemPagamento() override;

    TF_ContratoCambioDetalhe *Detalhe;
    ui::TDBEdit *edtOrdemPagamento, *edtDescricaoOrdemPagamento, *edtValorVinculado;
    ui::TSpeedButton *btnOrdemPagamento;
    // The order number last resolved in the editor.
    QString numeroOrdemPagamentoOld;

    void FormShow(QObject *Sender) override;
    void btnOrdemPagamentoClick(QObject *Sender);
    void edtOrdemPagamentoExit(QObject *Sender);

    // An eligible item of the contract (the current row's own item counts).
    bool ItemElegivel(const QVariant &item);
    // The eligible items of the contract with `colunas`, narrowed by `filtro`;
    // with `semOutrosVinculos` the items already tied to the contract are left
    // out, but for the current row's own one.
    QString SqlElegiveis(const QString &colunas, const QString &filtro, bool semOutrosVinculos) const;
    // The contract, and the current row's item when the other ties are left out.
    QVariantMap Parametros(bool semOutrosVinculos) const;
};

extern TF_ContratoCambioDetalheOrdemPagamento *F_ContratoCambioDetalheOrdemPagamento;
