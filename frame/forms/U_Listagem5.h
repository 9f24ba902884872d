#pragma once
// Generation-5 listing: numeric columns print right-aligned; it builds from
// a data grid (every column), a DevExpress table view (every column) or a
// banded view (only the visible ones).
#include "frame/forms/U_Listagem.h"

namespace ui {
class TcxGridDBTableView;
class TcxGridDBBandedTableView;
}

class TF_Listagem5 : public TF_Relatorio_Default5 {
public:
    TF_Listagem5();
    void CriaRelatorio(ui::TDBGrid &Grid);
    void CriaRelatorio(ui::TcxGridDBTableView &cxGridTV);
    void CriaRelatorio(ui::TcxGridDBBandedTableView &cxGridBDTV);
    Listagem::Colunas Colunas;
};

// Gives the browses their listing factories (TF_Listagem for a data grid,
// TF_Listagem5 for a grid or a DevExpress view); the listing shows in TF_Preview.
void InstalaListagens();
