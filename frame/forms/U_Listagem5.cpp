#include "frame/forms/U_Listagem5.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Grids.h"

namespace {

// Which field types print right-aligned: numbers in a data grid; in the
// DevExpress views also texts and dates.
bool Numerico(const db::TField *f, bool visao)
{
    if (!f) return false;
    switch (f->DataType()) {
    case db::ftInteger:
    case db::ftFloat:
        return true;
    case db::ftString:
    case db::ftDate:
    case db::ftDateTime:
        return visao;
    default:
        return false;
    }
}

void Adiciona(Listagem::Colunas &colunas, const QList<ui::TGridColumn *> &lista, bool visao)
{
    for (ui::TGridColumn *c : lista) {
        const db::TField *f = colunas.DataSet()->FindField(c->FieldName());
        const report::Align a = Numerico(f, visao) ? report::Align::Right : report::Align::Left;
        colunas.AdicionaColuna({c->Caption(), c->FieldName(), double(c->Width()), a, a});
    }
}

db::TDataSet *DadosDe(db::TDataSource *fonte) { return fonte ? fonte->DataSet() : nullptr; }

} // namespace

TF_Listagem5::TF_Listagem5() : Colunas(*this, {QRLabel5, QRSysData1, QRLabel6, QRSysData2})
{
    QRShape1->SetEnabled(false);
    LinhaRodape->SetEnabled(false);
}

void TF_Listagem5::CriaRelatorio(ui::TDBGrid &Grid)
{
    Colunas.Liga(DadosDe(Grid.DataSource()));
    if (Colunas.DataSet()) Adiciona(Colunas, Grid.Columns(), false);
}

void TF_Listagem5::CriaRelatorio(ui::TcxGridDBTableView &cxGridTV)
{
    Colunas.Liga(DadosDe(cxGridTV.DataSource()));
    if (Colunas.DataSet()) Adiciona(Colunas, cxGridTV.Columns(), true);
}

void TF_Listagem5::CriaRelatorio(ui::TcxGridDBBandedTableView &cxGridBDTV)
{
    Colunas.Liga(DadosDe(cxGridBDTV.DataSource()));
    if (Colunas.DataSet()) Adiciona(Colunas, cxGridBDTV.Site()->VisibleColumns(), true);
}
