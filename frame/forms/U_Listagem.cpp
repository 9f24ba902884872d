/*
 * Builds a report's header and detail bands from a grid's columns, placing a title and a data
 * field at the same left edge for each. CriaRelatorio first calls Liga with the grid's dataset and
 * then AdicionaColuna per visible column, in that order because each field takes the source that
 * Liga stored. A column's position follows from the last title left in the header band.
 */
#include "frame/forms/U_Listagem.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Grids.h"

namespace Listagem {

namespace {

// How far the footer's right-hand items move when the page turns.
constexpr double kDeslocamentoPaisagem = 328;
constexpr double kAlturaLinha = 18;

} // namespace

Colunas::Colunas(report::Report &relatorio, QList<report::Item *> direita)
    : m_relatorio(relatorio), m_direita(std::move(direita))
{
    ColumnHeaderBand1 = relatorio.AddBand(report::BandKind::ColumnHeader, "ColumnHeaderBand1", kAlturaLinha + 4);
    DetailBand1 = relatorio.AddBand(report::BandKind::Detail, "DetailBand1", kAlturaLinha);
}

void Colunas::Liga(db::TDataSet *dados)
{
    m_dados = dados;
    // The report and the detail band hold plain pointers to this object, so both are set again
    // right after it is replaced. A null dataset clears them and disables the band.
    m_fonte = dados ? std::make_unique<report::DbDataSource>(*dados) : nullptr;
    m_relatorio.SetSource(m_fonte.get());
    DetailBand1->SetSource(m_fonte.get());
    DetailBand1->SetEnabled(dados != nullptr);
}

void Colunas::AdicionaColuna(const Coluna &coluna)
{
    const report::Item *ultimo = ColumnHeaderBand1->LastItem();
    // A title ending at 101 puts the next column at 111; the first one starts at 1.
    const double esquerda = ultimo ? ultimo->Right() + 10 : 1;
    auto *titulo = ColumnHeaderBand1->Add<report::Label>("QRLabel_" + coluna.campo);
    titulo->SetCaption(coluna.titulo);
    titulo->SetGeometry(esquerda, 2, coluna.largura, kAlturaLinha);
    titulo->SetFont(QFont("Liberation Sans", 8, QFont::Bold));
    titulo->SetTransparent(true);
    titulo->SetAlignment(coluna.cabecalho);
    auto *dado = DetailBand1->Add<report::DataField>("QRDBText_" + coluna.campo);
    dado->SetGeometry(esquerda, 0, coluna.largura, kAlturaLinha);
    dado->SetFont(QFont("Liberation Sans", 8));
    dado->SetField(coluna.campo);
    dado->SetSource(m_fonte.get());
    dado->SetTransparent(true);
    dado->SetAlignment(coluna.dados);

    // The orientation test lets the footer items shift only once: after the turn it fails for
    // later columns.
    if (dado->Right() > DetailBand1->Width() && m_relatorio.PageOrientation() == report::Orientation::Portrait) {
        m_relatorio.SetOrientation(report::Orientation::Landscape);
        for (report::Item *item : m_direita) item->SetLeft(item->Left() + kDeslocamentoPaisagem);
    }
    // The width is read again because the page may just have turned. Removing title and field
    // together keeps the bands aligned, and a narrower column after this one can still take the
    // place.
    if (dado->Right() > DetailBand1->Width()) {
        ColumnHeaderBand1->Remove(titulo);
        DetailBand1->Remove(dado);
    }
}

} // namespace Listagem

namespace {

report::Align Alinhamento(Qt::Alignment a)
{
    if (a & Qt::AlignRight) return report::Align::Right;
    if (a & Qt::AlignHCenter) return report::Align::Center;
    return report::Align::Left;
}

} // namespace

TF_Listagem::TF_Listagem() : Colunas(*this, {QRLabel5, QRSysData1, QRLabel6, QRSysData2})
{
    QRShape1->SetEnabled(false);
    LinhaRodape->SetEnabled(false);
}

void TF_Listagem::CriaRelatorio(ui::TDBGrid &Grid)
{
    db::TDataSet *dados = Grid.DataSource() ? Grid.DataSource()->DataSet() : nullptr;
    Colunas.Liga(dados);
    if (!dados) return;
    // The grid keeps one alignment per column; its title follows it.
    for (ui::TGridColumn *c : Grid.VisibleColumns())
        Colunas.AdicionaColuna({c->Caption(), c->FieldName(), double(c->Width()), Alinhamento(Grid.ColumnAlignment(c)),
                                Alinhamento(Grid.ColumnAlignment(c))});
}
