#pragma once
// The bank register's list: every bank of TOLVA_FIN.BANCO with its current
// account, edited in the bank detail.
#include "frame/forms/C_EntryGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Grids.h"

class TF_Banco_Detalhe;

class TF_Banco : public frame::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_Banco(QWidget *owner = nullptr);
    ~TF_Banco() override;

    db::TQuery Q_Banco{QStringLiteral("Data_Base")};
    db::TUpdateSQL UpdateSQL1;
    db::TDataSource DS_Banco;
    ui::TDBGrid *DBGrid1;

    void FormCreate(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;
    void B_NovoClick(QObject *Sender) override;
    void B_AlteraClick(QObject *Sender) override;
    void B_ExcluiClick(QObject *Sender) override;
    void B_PrintClick(QObject *Sender) override;
    void DBGrid1DblClick(QObject *Sender);
    void DBGrid1TitleClick(ui::TGridColumn *Column);

    void Q_BancoAfterInsert(db::TDataSet &DataSet);
    void Q_BancoBeforePost(db::TDataSet &DataSet);
    // Present for a current-account dataset that no screen binds.
    void Q_ContaAfterInsert(db::TDataSet &DataSet);
};

extern TF_Banco *F_Banco;

namespace bancos {
// The columns the register writes, in the order of its insert statement.
const QStringList &ColunasGravadasBanco();
}
