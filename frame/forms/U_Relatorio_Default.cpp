/*
 * Builds the page frame of a listing: a header with logo, title and line, and a footer with the
 * system's name, issue time and page number. The constructor creates the items, while BeforePrint
 * settles the widths and loads the logo, so the orientation may still be changed between the two.
 */
#include "frame/forms/U_Relatorio_Default.h"

#include "frame/common/U_TOLVA.h"

namespace {

// Page parts in design pixels.
constexpr double kAlturaCabecalho = 64;
constexpr double kAlturaRodape = 30;
constexpr double kLarguraTitulo = 460;

} // namespace

TF_Relatorio_Default::TF_Relatorio_Default()
    : TF_Relatorio_Default({"Título do Relatório", "TOLVA - Sistemas Corporativos", "QRShape2", false})
{
}

TF_Relatorio_Default::TF_Relatorio_Default(const FormatoRelatorio &formato)
{
    ReportTitle = formato.tituloRelatorio;
    SetOrientation(report::Orientation::Portrait);
    QRBand2 = AddBand(report::BandKind::PageHeader, "QRBand2", kAlturaCabecalho);
    QRBand2->SetPrintOnFirstPage(true);
    QRImage1 = QRBand2->Add<report::Image>("QRImage1");
    QRImage1->SetGeometry(0, 2, 130, 52);
    QRImage1->SetStretch(true);
    QRLabel1 = QRBand2->Add<report::Label>("QRLabel1");
    QRLabel1->SetCaption("Título do Relatório");
    QRLabel1->SetAlignment(report::Align::Right);
    QRLabel1->SetFont(QFont("Liberation Sans", 14, QFont::Bold));
    QRLabel1->SetTransparent(true);
    QRShape1 = QRBand2->Add<report::Shape>("QRShape1");
    QRShape1->SetKind(report::ShapeKind::HorLine);

    QRBand4 = AddBand(report::BandKind::PageFooter, "QRBand4", kAlturaRodape);
    QRBand4->SetPrintOnLastPage(true);
    LinhaRodape = QRBand4->Add<report::Shape>(formato.nomeLinhaRodape);
    LinhaRodape->SetKind(report::ShapeKind::HorLine);
    LinhaRodape->SetGeometry(0, 0, QRBand4->Width(), 4);
    auto texto = [this](report::TextItem *t, double left, double width) {
        t->SetGeometry(left, 8, width, 16);
        t->SetFont(QFont("Liberation Sans", 8));
        t->SetTransparent(true);
    };
    QRLabel4 = QRBand4->Add<report::Label>("QRLabel4");
    QRLabel4->SetCaption(formato.linhaSistema);
    texto(QRLabel4, 0, 200);
    QRLabel5 = QRBand4->Add<report::Label>("QRLabel5");
    QRLabel5->SetCaption("Emissão:");
    texto(QRLabel5, 300, 50);
    QRSysData1 = QRBand4->Add<report::SysData>("QRSysData1");
    QRSysData1->SetData(report::SysDataKind::DateTime);
    texto(QRSysData1, 352, 130);
    QRLabel6 = QRBand4->Add<report::Label>("QRLabel6");
    QRLabel6->SetCaption("Página:");
    texto(QRLabel6, 600, 50);
    QRSysData2 = QRBand4->Add<report::SysData>("QRSysData2");
    QRSysData2->SetData(report::SysDataKind::PageNumber);
    texto(QRSysData2, 652, 50);

    // Lines and the title follow the page's width, which the orientation sets.
    auto ajusta = [this] {
        // The title is anchored to the right edge: on a band 718 wide it starts at 718 - 460 =
        // 258.
        const double largura = QRBand2->Width();
        QRLabel1->SetGeometry(largura - kLarguraTitulo, 8, kLarguraTitulo, 26);
        QRShape1->SetGeometry(0, kAlturaCabecalho - 6, largura, 4);
        LinhaRodape->SetGeometry(0, 0, largura, 4);
    };
    const bool logoEmCadaPagina = formato.logoEmCadaPagina;
    BeforePrint = [this, ajusta](report::Report &) {
        // Reset first, or a second run of the same report would skip loading and keep the earlier
        // picture.
        m_logoCarregado = false;
        ajusta();
        CarregaLogotipo();
    };
    // This hook has an effect only if the start of the run did not attempt the load, as when the
    // image was disabled then and enabled later.
    if (logoEmCadaPagina)
        QRBand2->BeforePrint = [this](report::Band &, bool &) { CarregaLogotipo(); };
}

// Attempts the load at most once per run. The flag is set before the attempt, so a failing load is
// not repeated at every page header. A disabled image leaves the flag unset, which keeps a later
// attempt possible.
void TF_Relatorio_Default::CarregaLogotipo()
{
    if (!QRImage1->Enabled() || m_logoCarregado) return;
    m_logoCarregado = true;
    try {
        QRImage1->SetPicture(U_TOLVA::RetornaLogotipoEmpresa());
    } catch (...) {
        // A listing without the logo is still a listing.
    }
}
