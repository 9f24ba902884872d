#pragma once
// Read-only list of every payable title of one purchase invoice: due date,
// value, open value and amount paid.
#include "frame/forms/C_Form5.h"

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Grids.h"

class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public frame::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QWidget *owner = nullptr);

    // The invoice key, set by the opener before the screen is shown.
    int pb_Sequencial_Nota_Entrada = 0;

    db::TQuery Q_VencimentosNotaEntrada;
    db::TDataSource DS_VencimentosNotaEntrada;
    ui::TDBGrid *DBGrid1;

    void FormShow(QObject *Sender) override;
    void Q_VencimentosNotaEntradaBeforeOpen(db::TDataSet &DataSet);
    void Q_VencimentosNotaEntradaAfterOpen(db::TDataSet &DataSet);
};

// The invoice group's "Vencimentos" action: shows the screen modally for the
// current invoice of `notasEntrada`; does nothing unless that dataset is open
// on an invoice whose key is 1 or more.
void AbreVencimentosNotaEntrada(db::TDataSet *notasEntrada);
