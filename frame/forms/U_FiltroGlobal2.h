#pragma once
// Criteria filter of the generation-5 browse: rows of connector, column,
// operator and values become the WHERE clause after the main query's
// "/* Clausula WHERE */" marker, every value a bound :pCriterioN.
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"

#include <QList>

namespace Filtro {

struct Criterio {
    QString conector, campo, operador, valor1, valor2;
};
// The WHERE part of the rows and its parameters in order. Raises
// rtl::EConvertError with the column's name for a value that is not a date
// of a date column, rtl::Exception for an unknown operator.
struct Clausula {
    QStringList linhas;
    QList<db::TParam> parametros;
};
Clausula MontaClausula(const QList<Criterio> &criterios, const db::TDataSet &principal);

} // namespace Filtro

class TF_FiltroGlobal2 : public ui::TForm {
public:
    explicit TF_FiltroGlobal2(QWidget *owner = nullptr);

    // The criteria rows, in memory only: conector, campo, operador, valor1, valor2.
    db::TQuery Q_Criterio;
    db::TUpdateSQL Upd_Criterio;
    db::TDataSource DS_Criterio;
    bool OK = false;

    // Rewrites and reopens the main query when the user confirms a criterion
    // that the database accepts; OK tells.
    void Filtro(db::TQuery &mainTable);

    ui::TDBNavigator *DBNavigator1;
    ui::TDBCtrlGrid *DBCtrlGrid1;
    ui::TDBComboBox *DBComboBox3, *DBComboBox1, *DBComboBox2;
    ui::TDBEdit *DBEdit1, *DBEdit2;
    ui::TButton *B_OK, *B_Cancela;

private:
    QList<Filtro::Criterio> Linhas();
    bool TestaCriterio(const QStringList &linhas, const QList<db::TParam> &parametros, bool temLinhas);
    void AjustaValores();
    QString CampoDefault;
    QList<db::TParam> ParametersValues;
    db::TQuery QryTeste;
};
