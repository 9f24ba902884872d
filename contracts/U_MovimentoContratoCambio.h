#pragma once
// Movements of foreign-exchange contracts: each links an export invoice to
// a contract for an amount and, once liquidated, records the liquidation.
// The browse holds the movement query and its save and delete rules; its
// record editor is the movement detail, which the browse creates.
#include "frame/forms/C_EntryGrid5.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"

class TF_MovimentoContratoCambioDetalhe;

class TF_MovimentoContratoCambio : public frame::TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TF_MovimentoContratoCambio(QWidget *owner = nullptr);
    ~TF_MovimentoContratoCambio() override;

    ui::TPanel *Panel1;
    ui::TDBLookupComboBox *DBLookupComboBox1;
    ui::TcxDateEdit *cxDateEdit1, *cxDateEdit2;
    ui::TcxGrid *cxGrid1;
    ui::TcxGridDBTableView *cxGrid1DBTableView1;
    db::TQuery Q_Empresa;
    db::TDataSource DS_Empresa;

    // Invoice-registration mode and what goes with it, set by an opener.
    bool CadastroInvoice = false;
    QString OperacaoContrato = QStringLiteral("C");
    double vId_Invoice = 0;
    int vAdiantamentoInvoice = 0;
    bool vPermitirLiquidar = false;
    // The contract record of the contract detail that opened the browse;
    // null when anyone else opened it.
    db::TDataSet *ContratoCambioDetalhe = nullptr;
    bool AbertoPeloContrato() const { return ContratoCambioDetalhe != nullptr; }

    TF_MovimentoContratoCambioDetalhe *Detalhe() const { return m_detalhe; }
    // The selected company (0 when none).
    double EmpresaSelecionada() const;
    void SelecionaEmpresa(double codigoEmpresa);

    // Restricts the main query (closed) to one contract and, when above 0,
    // one movement.
    void RestringeContrato(qint64 idContrato, qint64 idMovimento = 0);

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;
    void B_LocalizaClick(QObject *Sender) override;
    void B_NovoClick(QObject *Sender) override;
    void B_AlteraClick(QObject *Sender) override;
    void B_ExcluiClick(QObject *Sender) override;
    void DBLookupComboBox1CloseUp(QObject *Sender);
    void cxDateEdit2Exit(QObject *Sender);
    void MainTableAfterOpen(db::TDataSet &DataSet) override;
    void MainTableAfterInsert(db::TDataSet &DataSet);
    void MainTableBeforePost(db::TDataSet &DataSet);
    void MainTableBeforeDelete(db::TDataSet &DataSet);

    void InverterCamposInvoiceContratoCambio();

private:
    // The company and period chosen, into the main query's values.
    void AplicaCriterios();
    TF_MovimentoContratoCambioDetalhe *m_detalhe = nullptr;
    QStringList m_sqlBase;
};

extern TF_MovimentoContratoCambio *F_MovimentoContratoCambio;

// The outgoing notes of an invoice: of the orders of its containers, and of
// the orders that re-invoice such an order after a return. `descricaoFormatada`
// formats the total in the description; `comNumero` adds "NS.NOTA_SAIDA = :NOTA_SAIDA".
QString SqlNotasSaidaInvoice(bool descricaoFormatada, bool comNumero);
