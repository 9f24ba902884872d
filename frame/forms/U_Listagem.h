#pragma once
// Listings of whatever a browse's grid shows: one header label and one data
// field per grid column, on the report frame. Columns that do not fit the
// page turn it to landscape once; those that fit neither way are left out.
#include "frame/forms/U_Relatorio_Default.h"
#include "frame/forms/U_Relatorio_Default5.h"
#include "platform/report/DbDataSource.h"

#include <memory>

namespace db {
class TDataSet;
}
namespace ui {
class TDBGrid;
class TGridColumn;
}

namespace Listagem {

// One column of a listing as the grid gives it.
struct Coluna {
    QString titulo;
    QString campo;
    double largura;
    report::Align cabecalho;
    report::Align dados;
};

// What a listing adds to its report frame; shared by both generations.
class Colunas {
public:
    Colunas(report::Report &relatorio, QList<report::Item *> direita);
    report::Band *ColumnHeaderBand1;
    report::Band *DetailBand1;
    void Liga(db::TDataSet *dados);
    void AdicionaColuna(const Coluna &coluna);
    db::TDataSet *DataSet() const { return m_dados; }

private:
    report::Report &m_relatorio;
    QList<report::Item *> m_direita;  // footer items that move with the landscape page
    db::TDataSet *m_dados = nullptr;
    std::unique_ptr<report::DbDataSource> m_fonte;
};

} // namespace Listagem

class TF_Listagem : public TF_Relatorio_Default {
public:
    TF_Listagem();
    // The grid's visible columns, in its order; nothing without a dataset.
    void CriaRelatorio(ui::TDBGrid &Grid);
    Listagem::Colunas Colunas;
};
