#pragma once
// Editor of one barcode type of a bank, with its field map: where each
// field of a payment instruction sits in the barcode or the typeable line.
#include "frame/forms/C_DetailGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Grids.h"

class TF_TipoCodBar : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    // The controls edit the type row that `dsTipo` shows.
    TF_TipoCodBar(QWidget *owner, db::TDataSource *dsTipo);
    ~TF_TipoCodBar() override;

    ui::TPanel *Panel1;
    ui::TDBEdit *DBEdit1;
    ui::TDBEdit *dbDescricaoTipo;
    ui::TDBCheckBox *Chk_Padrao;
    ui::TcxGrid *grdCfgBoleto;
    ui::TcxGridDBBandedTableView *DBTVCfgBoleto;
    ui::TSpeedButton *bt_Adiciona, *bt_Modifica, *bt_Excluir;

    db::TQuery Q_Config_Boleto{QStringLiteral("Data_Base")};
    db::TUpdateSQL Upd_Config_Boleto;
    db::TDataSource DS_Config_Boleto;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;

    void ChamaCadastroConfigBoleto(QObject *Sender);
    void Q_Config_BoletoAfterInsert(db::TDataSet &DataSet);
    void Q_Config_BoletoBeforePost(db::TDataSet &DataSet);

private:
    db::TDataSource *m_dsTipo;
};

extern TF_TipoCodBar *F_TipoCodBar;
