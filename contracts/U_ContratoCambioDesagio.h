#pragma once
// The financial product of a contract (its fields on the "Geral" tab) and
// the "Deságio" tab: the contract's invoice links with the period and the
// interest of each, the interest given by the product's calculation routine,
// a formula the user wrote, evaluated in a workbook per link.
#include "contracts/ContratoCambioAbas.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"

#include <QObject>

class TContratoCambioDesagio : public QObject {
    Q_OBJECT
public:
    // The product fields go into `painelProduto` (may be null), the grid into `abaDesagio`.
    TContratoCambioDesagio(QWidget *painelProduto, QWidget *abaDesagio, contratos::TContratoCambioContexto contexto);
    ~TContratoCambioDesagio() override;

    contratos::TContratoCambioContexto Contexto;
    // The contract detail's edits the prerequisite checks focus (may be null).
    QWidget *EditBanco = nullptr, *EditConta = nullptr, *EditDataContrato = nullptr;

    ui::TDBNumEdit *NumEditProdutoFinanceiro = nullptr;
    ui::TSpeedButton *BtnBuscaProdutoFinanceiro = nullptr;
    ui::TDBText *LabelProdutoFinanceiro = nullptr;
    ui::TcxGrid *grdDesagio;
    ui::TcxGridDBTableView *grdDesagioDBTableView1;

    db::TQuery Q_ProdutoFinanceiro, Q_Desagio, Q_CamposFormula;
    db::TUpdateSQL UPD_Desagio;
    db::TDataSource ds_desagio;
    sheet::TXLSReadWriteII5 xls;
    // The workbook's file, written after each evaluation.
    QString NomeArquivoXls;

    bool ValidaPrenchimentoCamposProdutoFinanceiro();
    void LimpaCamposProdutoFinanceiro();
    void alimentaInformacoesProduto();
    void NumEditProdutoFinanceiroExit(QObject *Sender);
    void BtnBuscaProdutoFinanceiroClick(QObject *Sender);

    // The product can be chosen only while the contract is created.
    void EstadoControlesProduto();
    // Reopens the links of the contract.
    void AbreDesagio();
    // The interest of every link (the tab became active).
    void CalculaJuros();
    void PreparaPlanilhaJuros(sheet::Workbook &planilha);
    void DefineNomeCelula(sheet::Workbook &planilha, int indicePlanilha, const QString &nome, const QString &coluna, int linha,
                          int colunaRotulo, const QString &formula, double valor);
    void AtribuiVariaveisFormula(sheet::Workbook &planilha, db::TQuery &query);
    // The evaluation of the current row of the links.
    double AvaliaFormula();

private:
    db::TQuery &Contrato() const { return *Contexto.Contrato; }
    bool ContratoEditando() const;
    bool ProdutoSomenteLeitura() const;
    void AbreProdutoEmVigor(double idProduto);
};
