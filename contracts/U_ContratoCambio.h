#pragma once
// The foreign-exchange contract browse: the contracts of one company (or of
// every permitted one) issued or due in a period, with their linked,
// liquidated and open amounts. Its main query is the contract record that
// the contract detail edits; the contract's save rules run in its BeforePost.
#include "frame/forms/C_EntryGrid5.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/PageControl.h"

#include <QPointer>

class TF_ContratoCambioDetalhe;

class TF_ContratoCambio : public frame::TF_EntryGrid5 {
public:
    explicit TF_ContratoCambio(QWidget *owner = nullptr);
    ~TF_ContratoCambio() override;

    ui::TPanel *PanelFiltro;
    ui::TDBLookupComboBox *DBLookupComboBox1;
    ui::TcxDateEdit *edtDataInicial, *edtDataFinal;
    ui::TComboBox *cbxTipoPeriodo;
    ui::TcxGrid *grdContratoCambio;
    ui::TcxGridDBTableView *grdContratoCambioDBTV;

    db::TQuery Q_Empresa{"Data_Base"};
    db::TDataSource DS_Empresa;

    void FormShow(QObject *Sender) override;
    void LeiturasDaAbertura(QList<std::pair<QString, QVariantMap>> &consultas, std::vector<db::TQuery *> &proprias) override;
    void FormDestroy(QObject *Sender) override;
    void B_LocalizaClick(QObject *Sender) override;
    void B_NovoClick(QObject *Sender) override;
    void B_AlteraClick(QObject *Sender) override;
    void B_ExcluiClick(QObject *Sender) override;
    void B_PrintClick(QObject *Sender) override;
    void DBLookupComboBox1CloseUp(QObject *Sender);
    void MainTableAfterInsert(db::TDataSet &DataSet);
    void MainTableAfterOpen(db::TDataSet &DataSet) override;
    void MainTableBeforePost(db::TDataSet &DataSet);

    // The contract detail of this browse, built when first needed: New,
    // Alter, Delete and the save rules need it, the list does not.
    TF_ContratoCambioDetalhe &Detalhe();

    // The company chosen in the combo (0: every company); Q_Empresa stands on its row.
    double EmpresaEscolhida();
    // The contract-number mask of a company's export parameters, or none.
    void AplicaMascaraContrato(const QVariant &empresa);
    void AntecipaMascaraContrato();

private:
    // The company, period and kind of date chosen, into the main query's values.
    void AplicaCriterios();
    // The refusal of a save rule: message, tab and control of the detail, abort.
    [[noreturn]] void RecusaNoDetalhe(const QString &mensagem, ui::TMsgDlgType tipo, ui::TTabSheet *aba,
                                      QWidget *controle);
    void VerificaObjetoCustoPermitido(db::TDataSet &d);
    // Guarded: the module's exit may free the detail's window before the browse.
    QPointer<TF_ContratoCambioDetalhe> m_detalhe;
};
