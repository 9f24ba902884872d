#pragma once
// Record editor of one foreign-exchange contract: the current row of the
// contract browse's main query, with the contract's own fields, the credit
// release, the bank movements and financial expenses and the payment-order
// ties. The tabs served by other units (applied values, discount, payable
// titles, financial product) plug in through TExtensaoContratoCambioDetalhe.
#include "frame/forms/C_DetailGrid5.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/PageControl.h"

#include <functional>
#include <memory>
#include <vector>

class TF_ContratoCambio;
class TF_ContratoCambioDetalhe;
class TF_ContratoCambioDetalheMovimento;
class TF_ContratoCambioDetalheOrdemPagamento;

// What a unit serving a tab of the detail adds. One instance per detail,
// created by the detail's FormCreate (after its own controls exist) from the
// factories registered at load; every step has a do-nothing default.
class TExtensaoContratoCambioDetalhe {
public:
    virtual ~TExtensaoContratoCambioDetalhe() = default;
    // FormShow, after the detail's step 2 (the workbook name) and before the
    // first tab is made active: reopen the tab's queries for the contract.
    virtual void Mostra() {}
    // A tab became active (PageControl1Change).
    virtual void AbaAtivada(ui::TTabSheet *) {}
    // The contract's bank, account, operation or issue date changed.
    virtual void alimentaInformacoesProduto() {}
    virtual void LimpaCamposProdutoFinanceiro() {}
    // The contract value was left: the applied values follow it.
    virtual void ValorTotalAlterado() {}
    // Captions of the applied-values tab: reset, then `sufixo` (" (US$)" or empty) appended.
    virtual void atribuirCifraMoeda(const QString &) {}
    // The discount value was left.
    virtual void ValorDesagioAlterado() {}
};
using FabricaExtensaoDetalhe = std::function<std::unique_ptr<TExtensaoContratoCambioDetalhe>(TF_ContratoCambioDetalhe &)>;
// Called by a static registrar of the unit serving the tab.
void RegistraExtensaoContratoCambioDetalhe(FabricaExtensaoDetalhe fabrica);

class TF_ContratoCambioDetalhe : public frame::TF_DetailGrid5 {
public:
    // `browse` is the owner, whose main query and company list the detail edits and shows.
    explicit TF_ContratoCambioDetalhe(TF_ContratoCambio *browse);
    ~TF_ContratoCambioDetalhe() override;

    TF_ContratoCambio *Browse;
    // The browse's DS_MainTable, to which every contract control is bound.
    db::TDataSource *DS_Contrato;
    db::TQuery &Contrato() const;

    // ---- header
    ui::TPanel *PanelCabecalho;
    ui::TDBEdit *DBEditID_CONTRATO_CAMBIO, *DBEditCODIGO_BANCO, *DBEditBANCO;
    ui::TSpeedButton *SpeedButton1;
    ui::TDBEdit *DBEditRAZAO_SOCIAL;
    ui::TDBMaskEdit *DBEdit1;
    ui::TcxDBRadioGroup *cxDBRadioGroupOPERACAO;
    ui::TDBEdit *DBEditCONTA_CORRENTE, *DBEditDESC_CONTA_CORRENTE;
    ui::TSpeedButton *SpeedButton3;

    ui::TPageControl *PageControl1;
    ui::TTabSheet *TabGeral, *TabMovimento, *TabMovimentoFechado, *TabDespesasFinanceiras, *TabValoresAplicados,
        *tabDesagio, *tabOrdensPagamento, *TabTitulosPagarDesagio;

    // ---- "Geral"
    ui::TcxDBDateEdit *cxDBDateEditDATA_CONTRATO, *cxDBDateEditDATA_VALIDADE, *cxDBDateEditDATA_ENCERRAMENTO,
        *cxDBDateEditDATA_ENTREGA_DOCUMENTOS;
    ui::TDBEdit *DBEditVALOR_TOTAL, *DBEditVALOR_CAMBIO, *DBEditMOEDA, *DBEditINDICE, *DBEditVALOR_TOTAL_CONVERSAO;
    ui::TSpeedButton *SpeedButton2;
    ui::TDBMemo *DBMemoOBSERVACAO;
    // Where the financial-product fields go.
    ui::TPanel *PanelProdutoFinanceiro;

    // ---- "Liberação Crédito"
    ui::TLabel *Label18;
    ui::TDBEdit *DBEditCODIGO_CONTA_CONTABIL, *DBEditDESC_CONTA_CONTABIL, *DBEditCODIGO_HISTORICO, *DBEditDESC_HISTORICO,
        *DBEditCODIGO_OBJETO_CUSTO, *DBEditDESC_OBJETO_CUSTO;
    ui::TSpeedButton *SpeedButton4, *SpeedButton5, *b_objeto_custo;
    ui::TcxDBDateEdit *cxDBDateEdit1;
    ui::TGroupBox *GroupBoxMovimentoBancario;
    ui::TLabel *LabelValorContratoCC, *LabelValorDesagio, *LabelValorLiquido;
    ui::TDBEdit *DBEditVALOR_CONTRATO_CC, *DBEditVALOR_DESAGIO, *DBEditVALOR_LIQUIDO_CONTRATO_CC;

    // ---- "Movimento Bancário" and "Despesas Financeiras"
    ui::TcxGrid *cxGrid2, *cxGrid3;
    ui::TcxGridDBTableView *cxGrid2DBTableView1, *cxGridDBTableView1;
    ui::TSpeedButton *B_Adiciona, *B_Altera, *B_Exclui, *b_AdicionaDespesa, *b_AlteraDespesa, *b_ExcluirDespesa;
    // Captions of the totals and their values, per tab.
    ui::TLabel *lbCaptionValorContrato, *lbCaptionValorMovimento, *lbCaptionValorAberto, *lbCaptionValorDespesasMov;
    ui::TDBText *lbValorContrato, *lbValorMovimento, *lbValorAberto, *lbValorDespesasMov;
    ui::TLabel *lbCaptionValorContratoCambio, *lbCaptionValorMovimentoBancario, *lbCaptionValorAbertoContrato,
        *lbCaptionValorDespesas;
    ui::TDBText *lbValorContratoCambio, *lbValorMovimentoBancario, *lbValorAbertoContrato, *lbValorDespesas;

    // ---- "Ordens Pagamento"
    ui::TcxGrid *cxGridOrdensPagamento;
    ui::TcxGridDBTableView *cxGridOrdensPagamentoDBTV;
    ui::TSpeedButton *btnAdicionaOrdemPagamento, *btnAlteraOrdemPagamento, *btnExcluiOrdemPagamento;

    // ---- queries
    db::TQuery Q_ContaContabil{"Data_Base"};
    db::TQuery Q_MovimentoContrato{"Data_Base"};
    db::TUpdateSQL Upd_MovimentoContrato;
    db::TDataSource DS_MovimentoContrato;
    db::TQuery Q_ValidaValorMovimento{"Data_Base"};
    db::TDataSource DS_ValidaValorMovimento;
    db::TQuery Q_OrdensPagamento{"Data_Base"};
    db::TUpdateSQL UPD_OrdensPagamento;
    db::TDataSource DS_OrdensPagamento;
    db::TQuery Q_SaldoOrdemPagamentoItem{"Data_Base"};

    int plano_contas_unificado = 0;
    double vValorTotalOrdensPagamento = 0;
    // The workbook of the interest calculation.
    QString NomeArquivoXls;

    TF_ContratoCambioDetalheMovimento *F_ContratoCambioDetalheMovimento = nullptr;
    TF_ContratoCambioDetalheOrdemPagamento *F_ContratoCambioDetalheOrdemPagamento = nullptr;
    const std::vector<std::unique_ptr<TExtensaoContratoCambioDetalhe>> &Extensoes() const { return m_extensoes; }

    // ---- handlers
    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;
    void Grava() override;
    void SpeedButton1Click(QObject *Sender);
    void SpeedButton2Click(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void b_objeto_custoClick(QObject *Sender);
    void DBEditCODIGO_BANCOExit(QObject *Sender);
    void DBEditMOEDAExit(QObject *Sender);
    void DBEditVALOR_TOTALExit(QObject *Sender);
    void DBEditVALOR_CAMBIOExit(QObject *Sender);
    void DBEditCONTA_CORRENTEExit(QObject *Sender);
    void DBEditCODIGO_CONTA_CONTABILExit(QObject *Sender);
    void DBEditCODIGO_HISTORICOExit(QObject *Sender);
    void DBEditCODIGO_OBJETO_CUSTOExit(QObject *Sender);
    void cxDBDateEditDATA_CONTRATOExit(QObject *Sender);
    void cxDBRadioGroupOPERACAOClick(QObject *Sender);
    void PageControl1Change(QObject *Sender);
    void Adiciona1Click(QObject *Sender);
    void Modifica1Click(QObject *Sender);
    void Exclui1Click(QObject *Sender);
    void cxGrid2DBTableView1DblClick(QObject *Sender);

    // Movements and expenses.
    void B_AdicionaClick(QObject *Sender);
    void B_AlteraClick(QObject *Sender);
    void B_ExcluiClick(QObject *Sender);
    void AtualizaTotalMovimento();
    // Reopens the totals for the contract leaving out one movement (0: none).
    void AbreValidaValorMovimento(double idMovimentoFora);
    void Q_MovimentoContratoAfterInsert(db::TDataSet &DataSet);
    void Q_MovimentoContratoBeforePost(db::TDataSet &DataSet);
    void Q_MovimentoContratoAfterOpen(db::TDataSet &DataSet);
    void Q_MovimentoContratoAfterPost(db::TDataSet &DataSet);
    void Q_ValidaValorMovimentoAfterOpen(db::TDataSet &DataSet);
    // Reopens the movement rows of the active tab's type and the totals.
    void AbreMovimentos(const QString &tipo);

    // Payment orders.
    void btnAdicionaOrdemPagamentoClick(QObject *Sender);
    void btnAlteraOrdemPagamentoClick(QObject *Sender);
    void btnExcluiOrdemPagamentoClick(QObject *Sender);
    void Q_OrdensPagamentoAfterOpen(db::TDataSet &DataSet);
    void Q_OrdensPagamentoAfterInsert(db::TDataSet &DataSet);
    void Q_OrdensPagamentoBeforePost(db::TDataSet &DataSet);
    void AbreOrdensPagamento();

    // ---- routines used by the browse and the other tabs
    void verifica_conta_contabil(double codigoEmpenho);
    void atualizaValorCambio();
    void atualizaValoresMovimentoBancario();
    void atribuirCifraMoeda();
    void atribuirCifraMovimentoBancario();
    void alimentaInformacoesProduto();
    void LimpaCamposProdutoFinanceiro();
    // The contract being created or changed is saved and put back into edit,
    // so child rows refer to a stored contract. Refused without the right.
    void GravaContratoParaFilhos(bool tambemEmEdicao);
    bool ContratoEditando() const;
    // Write actions on child rows follow the user's rights.
    void ExigeDireito(bool negado, const QString &mensagem);

private:
    void MontaTela();
    void MontaGeral();
    void MontaLiberacao();
    void MontaMovimentos();
    void MontaOrdens();
    void EstadoControlesContrato();
    // Lookup: focus the edit, open the shared dialog, store and run the exit handler.
    bool Pesquisa(ui::TDBEdit *edit, const QString &sql, int resultField, int defaultField, int defaultOperator,
                  const QString &campo, const QVariantMap &binds = {});
    std::vector<std::unique_ptr<TExtensaoContratoCambioDetalhe>> m_extensoes;
};

extern TF_ContratoCambioDetalhe *F_ContratoCambioDetalhe;
