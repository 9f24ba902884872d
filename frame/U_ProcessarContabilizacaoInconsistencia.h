/*
 * Declares a window whose grid and report draw on one query, with the header texts held apart
 * until printing.
 */
#pragma once
// The accounting inconsistencies a failed online accounting left for this
// session, in a grid and as a printable list.
#include "frame/forms/C_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/DbDataSource.h"
#include "platform/report/Report.h"

#include <memory>

namespace ui {
class TcxGrid;
class TcxGridDBTableView;
}

namespace frame {

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *owner = nullptr);

    ui::TSpeedButton *B_Imprime;
    // Public because the error dialog reopens it and tests it for rows before deciding whether to
    // show the window.
    db::TQuery Q_Inconsistencia;
    db::TDataSource DS_Inconsistencia;
    ui::TcxGrid *cxGrid1 = nullptr;
    ui::TcxGridDBTableView *cxGrid1DBTableView1 = nullptr;

    report::Report Relatorio;
    // Built from Q_Inconsistencia, so it has to stay declared after it: members are initialised in
    // the order of declaration.
    report::DbDataSource Q_Relatorio;
    report::Label *pplbEmpresa = nullptr;
    report::Label *pplbPeriodo = nullptr;

    // Filled by FormCreate and copied into the report's labels before printing.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void B_ImprimeClick(QObject *Sender);
    void RelatorioBeforePrint(report::Report &Sender);

private:
    void MontaRelatorio();
};

// Null except while the error dialog is using the window.
extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;

} // namespace frame
