#pragma once
// The "Invoices Vinculadas" tab of the contract detail: the invoices linked
// to the contract with their liquidation figures and the contract's totals,
// and the buttons that create, change or delete a link through the movements
// browse and its detail.
#include "contracts/ContratoCambioAbas.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"

#include <QObject>

class TContratoCambioValoresAplicados : public QObject {
    Q_OBJECT
public:
    // Lays the tab's controls into `aba`.
    TContratoCambioValoresAplicados(QWidget *aba, contratos::TContratoCambioContexto contexto);
    ~TContratoCambioValoresAplicados() override;

    contratos::TContratoCambioContexto Contexto;

    ui::TcxGrid *cxGrid1;
    ui::TcxGridDBTableView *cxGrid1DBTableView1;
    ui::TLabel *lblTotalVinculado, *lblSaldoVincular, *lblDespesasFinanceiras, *lblSaldoLiquidar;
    ui::TDBText *txtTotalVinculado, *txtSaldoVincular, *txtDespesasFinanceiras, *txtSaldoLiquidar;
    ui::TSpeedButton *btnInserirValoresAplicados, *btnAlterarValoresAplicados, *btnExcluirValoresAplicados;

    db::TQuery Q_ValoresAplicados;
    db::TDataSource DS_ValoresAplicados;

    // Reopens the list with the contract's key, value, operation and currency.
    void AbreValoresAplicados();
    // 0 New, 1 Alter, 2 Delete.
    void AbreMovimentoContratoCambio(int operacao);
    // Resets the captions of the totals and of the contract-currency
    // liquidation column, then appends `sufixo` (" (US$)" or empty).
    void atribuirCifraMoeda(const QString &sufixo);

    void btnExcluirValoresAplicadosClick(QObject *Sender);

private:
    void Q_ValoresAplicadosAfterOpen();
    void MostraColunasMoedaContrato();
};
