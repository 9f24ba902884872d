#pragma once
// Editor of one field of a barcode type's map, and the rule on the column
// names a map may give.
#include "frame/forms/C_DetailGrid2.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DBControls.h"

class TF_Config_Boleto : public frame::TF_DetailGrid2 {
    Q_OBJECT
public:
    TF_Config_Boleto(QWidget *owner, db::TDataSource *dsConfig);
    ~TF_Config_Boleto() override;

    ui::TPanel *Panel1;
    ui::TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5;
    ui::TSpeedButton *B_Campo;
    ui::TDBRadioGroup *DBRadioGroup1;

    void FormShow(QObject *Sender) override;
    void DBEdit2Exit(QObject *Sender);
    void DBEdit2KeyDown(QObject *Sender, ui::Word &Key, ui::TShiftState Shift);
    void B_CampoClick(QObject *Sender);
};

extern TF_Config_Boleto *F_Config_Boleto;

namespace bancos {

// Columns of TOLVA_FIN.TITULO_PAGAR_MODALIDADE that no field map may name:
// the instruction's key and its links to the title and to the barcode type.
// Writing a barcode piece there would corrupt the key or move the
// instruction; the split of a code refuses them as well.
const QStringList &ColunasReservadasModalidade();
bool ColunaReservadaModalidade(const QString &coluna);
// True when the name is a column of the payment-instruction table as the
// data dictionary holds it (exact, upper case) and not a reserved one. A
// failing question counts as false. `tag` is the statement's program tag.
bool CampoModalidadeValido(const QString &nomeCampo, const QString &tag);

} // namespace bancos
