/*
 * Lists a data grid or a DevExpress view on the generation-5 report and installs the factories
 * that hand listings to the browses. Each CriaRelatorio binds the dataset and, if there is one,
 * passes its columns to Adiciona, which aligns them by field type. The factories fill a report and
 * return it inside ListagemDoBrowse, which sets the title and runs the preview.
 */
#include "frame/forms/U_Listagem5.h"

#include "frame/forms/C_EntryGridDialogs.h"
#include "frame/forms/U_Preview.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Grids.h"

namespace {

// Which field types print right-aligned: numbers in a data grid; in the
// DevExpress views also texts and dates.
bool Numerico(const db::TField *f, bool visao)
{
    // A column without a field in the dataset arrives here as null and prints left-aligned.
    if (!f) return false;
    switch (f->DataType()) {
    case db::ftInteger:
    case db::ftFloat:
        return true;
    case db::ftString:
    case db::ftDate:
    case db::ftDateTime:
        // The same text column prints left from a data grid and right from a view.
        return visao;
    default:
        return false;
    }
}

// Reads the dataset without a null test, so callers check DataSet() after Liga.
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

namespace {

// A listing as the browses see it: built, titled, previewed, freed.
template <class R>
class ListagemDoBrowse : public frame::IListagem {
public:
    R relatorio;
    void SetTitulo(const QString &titulo) override { relatorio.QRLabel1->SetCaption(titulo); }
    void Preview() override
    {
        // The preview form is freed when Execute returns; the report stays with the listing and
        // can be previewed again.
        std::unique_ptr<TF_Preview> previa(ui::TForm::Create<TF_Preview>(nullptr));
        previa->Execute(relatorio);
    }
};

} // namespace

void InstalaListagens()
{
    frame::TDialogosBrowse &d = frame::DialogosBrowse();
    d.Listagem = [](ui::TDBGrid &grid) {
        auto l = std::make_unique<ListagemDoBrowse<TF_Listagem>>();
        l->relatorio.CriaRelatorio(grid);
        return std::unique_ptr<frame::IListagem>(std::move(l));
    };
    d.Listagem5 = [](ui::TDBGrid *grid, ui::TcxGridDBTableView *view) {
        auto l = std::make_unique<ListagemDoBrowse<TF_Listagem5>>();
        // Overloads go by static type, so the banded view must be tried before the plain one;
        // otherwise it would list every column. The data grid wins if both are given, and with
        // neither the listing stays unfilled.
        if (grid) l->relatorio.CriaRelatorio(*grid);
        else if (auto *bandas = dynamic_cast<ui::TcxGridDBBandedTableView *>(view)) l->relatorio.CriaRelatorio(*bandas);
        else if (view) l->relatorio.CriaRelatorio(*view);
        return std::unique_ptr<frame::IListagem>(std::move(l));
    };
}
