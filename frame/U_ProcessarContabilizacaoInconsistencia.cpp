/*
 * Shows the recorded accounting inconsistencies in a grid and prints the same rows as a report.
 * The constructor prepares the query, binds the grid to it, lays out the report through
 * MontaRelatorio and opens the query last. FormCreate later works out the company and period
 * texts, and RelatorioBeforePrint copies them into the report header when printing starts. Grid
 * and report share Q_Inconsistencia, so closing or reopening it affects both.
 */
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_Global_Form.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/Grids.h"

namespace frame {

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;


// The query is opened at the very end, when grid and report are already bound to it.
// AbreConsultaSegura rethrows, so a failed read leaves the constructor as an exception and no form
// results.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *owner)
    : TF_Single_Form5(owner, QStringLiteral("F_ProcessarContabilizacaoInconsistencia")),
      Q_Inconsistencia(QStringLiteral("Data_Base")), Q_Relatorio(Q_Inconsistencia)
{
    SetCaption(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    SetClientSize(760, 420);

    B_Imprime = AdicionaBotao(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };

    Q_Inconsistencia.Name = QStringLiteral("Q_Inconsistencia");
    Q_Inconsistencia.SQL().Add(QStringLiteral("select i.*,"));
    // The grid shows this cut of at most 250 characters, while the report prints the full
    // DESCRICAO_ERRO, which i.* brings along.
    Q_Inconsistencia.SQL().Add(QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"));
    Q_Inconsistencia.SQL().Add(QStringLiteral("  from tolva_fis.inconsistencia_contabilizacao i"));
    Q_Inconsistencia.SQL().Add(QStringLiteral(" order by data, especie"));
    Q_Inconsistencia.DeclareFieldType(QStringLiteral("DATA"), db::ftDateTime);
    Q_Inconsistencia.DeclareFieldType(QStringLiteral("DESCRICAO"), db::ftString, 250);
    DS_Inconsistencia.SetDataSet(&Q_Inconsistencia);

    cxGrid1 = new ui::TcxGrid(this, QStringLiteral("cxGrid1"));
    cxGrid1->SetAlign(ui::alClient);
    cxGrid1DBTableView1 = cxGrid1->CreateView(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->SetDataSource(&DS_Inconsistencia);
    struct Coluna { const char *name, *field, *caption; int width; };
    const Coluna colunas[] = {
        {"cxGrid1DBTableView1CODIGO_EMPRESA", "CODIGO_EMPRESA", "Empresa", 90},
        {"cxGrid1DBTableView1DATA", "DATA", "Data", 80},
        {"cxGrid1DBTableView1CHAVE", "CHAVE", "Chave", 90},
        {"cxGrid1DBTableView1ESPECIE", "ESPECIE", "Espécie", 60},
        {"cxGrid1DBTableView1DOCUMENTO", "DOCUMENTO", "Documento", 90},
        {"cxGrid1DBTableView1DESCRICAO", "DESCRICAO", "Descrição", 330},
    };
    // Names and fields are plain ASCII, but captions such as "Espécie" hold accents and must be
    // decoded as UTF-8.
    for (const Coluna &c : colunas)
        cxGrid1DBTableView1->CreateColumn(QString::fromLatin1(c.name), QString::fromLatin1(c.field),
                                          QString::fromUtf8(c.caption), c.width);
    // The row count goes under whichever column comes first in the table above, so reordering the
    // table moves the footer with it.
    ui::TGridColumn *empresa = cxGrid1DBTableView1->Columns().first();
    empresa->FooterKind = ui::skCount;
    empresa->FooterFormat = QStringLiteral("Total:,0");
    cxGrid1DBTableView1->SetFooter(true);
    ui::ArrangeAligned(this);

    MontaRelatorio();
    U_TOLVA::AbreConsultaSegura(Q_Inconsistencia);
}

// Lays out the header, detail and footer bands. Positions are fixed numbers except where something
// runs to the right edge or is centred; those are derived from the printable width.
void TF_ProcessarContabilizacaoInconsistencia::MontaRelatorio()
{
    Relatorio.ReportTitle = QStringLiteral("Relação Inconsistências Contabilização");
    Relatorio.SetMargins(6.35, 6.35, 6.35, 19.05);
    Relatorio.SetSource(&Q_Relatorio);
    Relatorio.BeforePrint = [this](report::Report &r) { RelatorioBeforePrint(r); };
    // Read after SetMargins, because the widths below have to fit between the margins just set.
    const double largura = Relatorio.PrintableWidth();

    auto label = [](report::Band *band, const QString &name, const QString &caption, double left, double top,
                    double width, double size = 8, bool bold = false) {
        auto *l = band->Add<report::Label>(name);
        l->SetCaption(caption);
        l->SetGeometry(left, top, width, 16);
        l->SetFontSize(size);
        l->SetBold(bold);
        l->SetTransparent(true);
        return l;
    };
    // Columns of the header titles and the detail fields.
    struct Coluna { const char *field, *caption; double left, width; };
    // A width of 0 means "up to the right edge": the description starts at 376 and gets largura -
    // 376. The other columns leave a gap of 4, as in 60 + 70 + 4 = 134 for the third. One table
    // places both titles and fields, which keeps them lined up.
    const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Empresa", 0, 56}, {"DATA", "Data", 60, 70},       {"CHAVE", "Chave", 134, 90},
        {"ESPECIE", "Espécie", 228, 50},     {"DOCUMENTO", "Documento", 282, 90}, {"DESCRICAO_ERRO", "Descrição", 376, 0},
    };

    report::Band *cabecalho = Relatorio.AddBand(report::BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 100);
    auto *titulo = label(cabecalho, QStringLiteral("ppLabelTitulo"), Relatorio.ReportTitle, 0, 4, largura, 12, true);
    titulo->SetAlignment(report::Align::Center);
    label(cabecalho, QStringLiteral("ppLabelEmpresa"), QStringLiteral("Empresa:"), 0, 34, 60, 8, true);
    // Created empty and kept in a member, as its text is known only after FormCreate. It starts at
    // 62, just past the 60 wide title, and takes the rest of the line.
    pplbEmpresa = label(cabecalho, QStringLiteral("pplbEmpresa"), QString(), 62, 34, largura - 62);
    label(cabecalho, QStringLiteral("ppLabelPeriodo"), QStringLiteral("Período:"), 0, 52, 60, 8, true);
    pplbPeriodo = label(cabecalho, QStringLiteral("pplbPeriodo"), QString(), 62, 52, largura - 62);
    auto *linha = cabecalho->Add<report::Shape>(QStringLiteral("ppLine1"));
    linha->SetGeometry(0, 96, largura, 2);
    for (const Coluna &c : colunas)
        label(cabecalho, QStringLiteral("ppTitulo") + QString::fromLatin1(c.field), QString::fromUtf8(c.caption), c.left,
              78, c.width > 0 ? c.width : largura - c.left, 8, true);

    report::Band *detalhe = Relatorio.AddBand(report::BandKind::Detail, QStringLiteral("ppDetailBand1"), 30);
    for (const Coluna &c : colunas) {
        auto *f = detalhe->Add<report::DataField>(QStringLiteral("ppDB") + QString::fromLatin1(c.field));
        f->SetField(QString::fromLatin1(c.field));
        // The description field is 26 high and wraps; from top 2 it ends at 28, inside the band's
        // 30. The fixed columns get 14 and do not wrap.
        f->SetGeometry(c.left, 2, c.width > 0 ? c.width : largura - c.left, c.width > 0 ? 14 : 26);
        f->SetFontSize(7);
        f->SetTransparent(true);
        f->SetWordWrap(c.width == 0);
    }

    report::Band *rodape = Relatorio.AddBand(report::BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 24);
    auto *linhaRodape = rodape->Add<report::Shape>(QStringLiteral("ppLine2"));
    linhaRodape->SetGeometry(0, 0, largura, 2);
    label(rodape, QStringLiteral("ppLabelTolva"), QStringLiteral("Tolva - Sistemas Corporativos - RB"), 0, 6, 260, 7);
    auto *emissao = rodape->Add<report::SysData>(QStringLiteral("ppSystemVariable1"));
    emissao->SetData(report::SysDataKind::Date);
    emissao->SetText(QStringLiteral("Emissão: "));
    emissao->SetGeometry(largura / 2 - 60, 6, 140, 14);
    emissao->SetFontSize(7);
    emissao->SetTransparent(true);
    auto *pagina = rodape->Add<report::SysData>(QStringLiteral("ppSystemVariable2"));
    pagina->SetData(report::SysDataKind::PageNumber);
    pagina->SetText(QStringLiteral("Pag.: "));
    // Starting 80 before the right edge with a width of 80 makes the right-aligned page number end
    // exactly at the margin.
    pagina->SetGeometry(largura - 80, 6, 80, 14);
    pagina->SetFontSize(7);
    pagina->SetAlignment(report::Align::Right);
    pagina->SetTransparent(true);
}

// Reads the header texts once, after the base class has done its part. A session company of 0 or
// less gives "<Todas>" as the name, and both ends of the period are the server's current day.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = U_TOLVA::RetornaNomeEmpresa(U_TOLVA::RetornaEmpresaSessao().toDouble());
    const QString hoje = rtl::DateToStr(U_TOLVA::DataHoraServidor());
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *Sender)
{
    TF_Single_Form5::FormShow(Sender);
}

// The captions are copied here and not in MontaRelatorio, because that runs inside the
// constructor, when both strings are still empty.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report &)
{
    pplbEmpresa->SetCaption(sEmpresaContabil);
    pplbPeriodo->SetCaption(sPeriodoContabil);
}

// Prints from the query the grid already has open, without reading it again here.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    Relatorio.Print();
}

} // namespace frame
