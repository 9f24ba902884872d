// The payment history of the title on screen, printed from the tab
// "Histórico Pagamento": the title, one line per history row and the totals
// the tab's national panel shows.
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_Preview.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/TituloPagarRelatorio.h"
#include "platform/report/DbDataSource.h"
#include "platform/report/Units.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

namespace {

// Two sections, for positive and negative numbers: thousands are grouped, two decimals are always
// shown and a negative keeps its minus sign.
const QString kValor = QStringLiteral("#,0.00;-#,0.00");
// Tops of the summary rows, in millimetres from the band's top.
constexpr double kLinhas[] = {9.26, 13.49, 17.73, 21.96, 26.19};

class THistoricoPagamento : public report::Report {
public:
    // Binds the report to three queries of the detail: history rows, title and totals. MainTable
    // is dereferenced here, so it must already be set, and the detail must outlive the report.
    THistoricoPagamento(TF_Titulo_Pagar_Detalhe &d)
        : BDE_Q_Baixa(d.Q_Baixa), BDE_Q_Titulo_Pagar(*d.MainTable), BDE_Q_Resumo(d.Q_Resumo)
    {
        using namespace report;
        ReportTitle = QStringLiteral("Histórico Pagamento");
        SetMargins(6.35, 6.35, 6.35, 6.35);
        SetSource(&BDE_Q_Baixa);
        const QFont normal(QStringLiteral("Liberation Sans"), 7), negrito(QStringLiteral("Liberation Sans"), 7, QFont::Bold);
        const auto texto = [](auto &&...a) { return titulopagar::RotuloRelatorio(a...); };
        // Adds one data field. `valor` gives it the money format and right alignment. The history
        // columns pass a null `fonte`, as their band has its own source; the header and summary
        // fields name theirs.
        auto campo = [&](Band *b, const QString &nome, DataSource *fonte, const QString &f, double x, double y, double w,
                         bool valor, const QFont &fonteTexto) {
            auto *c = b->Add<DataField>(nome);
            c->SetSource(fonte);
            c->SetField(f);
            c->SetGeometry(x, y, w, 14);
            c->SetFont(fonteTexto);
            c->SetTransparent(true);
            if (valor) {
                c->SetDisplayFormat(kValor);
                c->SetAlignment(Align::Right);
            }
            return c;
        };
        Band *cab = AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 120);
        ppImage1 = cab->Add<Image>(QStringLiteral("ppImage1"));
        ppImage1->SetGeometry(0, 0, MmToPx(42.86), MmToPx(14.82));
        ppImage1->SetStretch(true);
        auto *titulo = texto(cab, QStringLiteral("ppLabel1"), ReportTitle, 200, 2, cab->Width() - 200,
                             QFont(QStringLiteral("Liberation Sans"), 13, QFont::Bold), Align::Right);
        titulo->SetHeight(24);
        texto(cab, QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 200, 34, 60, negrito);
        campo(cab, QStringLiteral("ppDBText_Empresa"), &BDE_Q_Titulo_Pagar, QStringLiteral("RAZAO_SOCIAL_EMPRESA"), 262, 34, 400, false, normal);
        texto(cab, QStringLiteral("ppLabel3"), QStringLiteral("Fornecedor:"), 200, 50, 60, negrito);
        campo(cab, QStringLiteral("ppDBText_Fornecedor"), &BDE_Q_Titulo_Pagar, QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), 262, 50, 300, false, normal);
        texto(cab, QStringLiteral("ppLabel4"), QStringLiteral("Vencimento:"), 580, 50, 60, negrito);
        campo(cab, QStringLiteral("ppDBText_Vencimento"), &BDE_Q_Titulo_Pagar, QStringLiteral("DATA_VENCIMENTO"), 642, 50, 80, false, normal);
        texto(cab, QStringLiteral("ppLabel5"), QStringLiteral("N° Título:"), 200, 66, 60, negrito);
        campo(cab, QStringLiteral("ppDBText_Numero"), &BDE_Q_Titulo_Pagar, QStringLiteral("NUMERO_TITULO"), 262, 66, 200, false, normal);
        texto(cab, QStringLiteral("ppLabel6"), QStringLiteral("Valor:"), 580, 66, 60, negrito);
        campo(cab, QStringLiteral("ppDBText_Valor"), &BDE_Q_Titulo_Pagar, QStringLiteral("VALOR"), 620, 66, 100, true, normal);
        auto *linha = cab->Add<Shape>(QStringLiteral("ppLine1"));
        linha->SetKind(ShapeKind::HorLine);
        linha->SetGeometry(0, 88, cab->Width(), 2);

        Band *det = AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 14);
        det->SetSource(&BDE_Q_Baixa);
        struct Col {
            const char *titulo, *campo;
            double largura;
            bool valor;
        };
        // Each column starts 3 after the end of the previous one: the first takes 0 to 24, the
        // second starts at 27, the third at 80. The last one ends at 692.
        const Col cols[] = {{"Conc.", "CONCILIADO", 24, false},     {"Data", "DATA", 50, false},
                            {"Tipo", "CODIGO_TIPO_BAIXA", 26, false}, {"Moeda", "CIFRA", 30, false},
                            {"Bruto", "VALOR_BRUTO", 58, true},      {"Acréscimos", "ACRESCIMOS", 52, true},
                            {"Descontos", "DESCONTOS", 52, true},     {"Líquido", "VALOR_LIQUIDO", 58, true},
                            {"Banco", "CODIGO_BANCO", 32, false},     {"Agência", "CODIGO_AGENCIA", 40, false},
                            {"Conta", "NUMERO_CONTA", 54, false},     {"Documento", "DOCUMENTO", 120, false},
                            {"Usuário", "USUARIO", 60, false}};
        double x = 0;
        for (const Col &c : cols) {
            const QString f = QString::fromLatin1(c.campo);
            // Heading and field are placed in the same pass with the same x and width, so they
            // cannot drift apart when a column changes.
            texto(cab, QStringLiteral("ppTitulo_") + f, QString::fromUtf8(c.titulo), x, 100, c.largura, negrito,
                  c.valor ? Align::Right : Align::Left);
            campo(det, QStringLiteral("ppDB_") + f, nullptr, f, x, 0, c.largura, c.valor, normal);
            x += c.largura + 3;
        }

        // The last row starts at 26.19 mm, which leaves 4.81 mm of the band for its text; a
        // further row would need a taller band.
        Band *sum = AddBand(BandKind::Summary, QStringLiteral("ppSummaryBand1"), MmToPx(31));
        // Labels are 86 wide and right-aligned, so they end at 506, and the values begin at 510.
        const double xr = 420, xv = 510;
        // `i` counts from 0 and picks the height in kLinhas, while the component names count from
        // 1. The returned pair is kept because b_imprimirClick hides and moves some of these rows.
        auto resumo = [&](int i, const QString &rotulo, DataSource *fonte, const QString &f) {
            Linha l;
            l.rotulo = texto(sum, QStringLiteral("ppLabelResumo%1").arg(i + 1), rotulo, xr, MmToPx(kLinhas[i]), 86, negrito, Align::Right);
            l.valor = campo(sum, QStringLiteral("ppDBResumo%1").arg(i + 1), fonte, f, xv, MmToPx(kLinhas[i]), 90, true, normal);
            return l;
        };
        Original = resumo(0, QStringLiteral("Original"), &BDE_Q_Titulo_Pagar, QStringLiteral("VALOR"));
        Atualizado = resumo(1, QStringLiteral("Atualizado"), &BDE_Q_Titulo_Pagar, QStringLiteral("VALOR_LIQUIDO"));
        Nacional = resumo(2, QStringLiteral("Liquidado"), &BDE_Q_Resumo, QStringLiteral("valor_liquidado_n"));
        Estrangeira = resumo(3, QStringLiteral("Liquidado"), &BDE_Q_Resumo, QStringLiteral("valor_liquidado1_e"));
        EmAberto = resumo(4, QStringLiteral("Em Aberto"), &BDE_Q_Baixa, QStringLiteral("VALOR_ABERTO"));

        Band *rod = AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 24);
        texto(rod, QStringLiteral("ppLabel20"), QStringLiteral("TOLVA - Sistemas Corporativos (RB)"), 0, 6, 180, normal);
        texto(rod, QStringLiteral("ppLabel21"), QStringLiteral("Emissão :"), 260, 6, 44, normal);
        auto *emissao = rod->Add<SysData>(QStringLiteral("ppSystemVariable1"));
        emissao->SetData(SysDataKind::DateTime);
        emissao->SetGeometry(306, 6, 120, 14);
        emissao->SetFont(normal);
        auto *pagina = rod->Add<SysData>(QStringLiteral("ppSystemVariable2"));
        pagina->SetData(SysDataKind::PageOfPages);
        pagina->SetGeometry(rod->Width() - 120, 6, 120, 14);
        pagina->SetFont(normal);
        pagina->SetAlignment(Align::Right);
    }

    struct Linha {
        report::Label *rotulo = nullptr;
        report::DataField *valor = nullptr;
        // `linha` is the position to use, not the row's own number, so a row can move up into the
        // place of a hidden one. Label and value move together. Both pointers must have been
        // filled by the constructor, as they are not tested here, and `linha` must be from 0 to 4.
        void Mostra(bool v, int linha)
        {
            rotulo->SetVisible(v);
            valor->SetVisible(v);
            rotulo->SetTop(report::MmToPx(kLinhas[linha]));
            valor->SetTop(report::MmToPx(kLinhas[linha]));
        }
    };
    report::DbDataSource BDE_Q_Baixa, BDE_Q_Titulo_Pagar, BDE_Q_Resumo;
    report::Image *ppImage1;
    // 0 until the first attempt to load the logo, 1 afterwards.
    int TagLogo = 0;
    Linha Original, Atualizado, Nacional, Estrangeira, EmAberto;
};

} // namespace

void TF_Titulo_Pagar_Detalhe::CriaHistoricoRelatorio()
{
    b_imprimir->OnClick = [this](QObject *s) { b_imprimirClick(s); };
    PopupMenuHistorico = new ui::TPopupMenu(this, QStringLiteral("PopupMenu2"));
    MenuItem6 = PopupMenuHistorico->Add(QStringLiteral("MenuItem6"), QStringLiteral("Imprime"), ui::scCtrl | 'P');
    MenuItem6->OnClick = [this](QObject *s) { MenuItem6Click(s); };
    DBGrid1->PopupMenu = PopupMenuHistorico;
}

void TF_Titulo_Pagar_Detalhe::RB_RelatorioBeforePrint(report::Report &Report)
{
    // The cast relies on b_imprimirClick, which creates the report as a THistoricoPagamento and
    // sets this handler on it.
    auto &r = static_cast<THistoricoPagamento &>(Report);
    if (!r.ppImage1->Visible() || r.TagLogo != 0)
        return;
    // Set before the attempt, so a failed load is not repeated. As the report is kept between
    // prints, the logo is fetched once for all of them.
    r.TagLogo = 1;
    try {
        r.ppImage1->SetPicture(U_TOLVA::RetornaLogotipoEmpresa());
    } catch (...) {
        // The history prints without the logo.
    }
}

void TF_Titulo_Pagar_Detalhe::b_imprimirClick(QObject *)
{
    // Without history rows the user is told so, and Abort leaves the handler before a report is
    // built.
    if (!Q_Baixa.Active() || Q_Baixa.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não há Dados para Imprimir! "), ui::mtInformation, ui::mbOK);
        rtl::Abort();
    }
    // Built at the first print, when the title query is the detail's.
    if (!RB_Relatorio) {
        RB_Relatorio = std::make_unique<THistoricoPagamento>(*this);
        RB_Relatorio->BeforePrint = [this](report::Report &rep) { RB_RelatorioBeforePrint(rep); };
    }
    auto &r = static_cast<THistoricoPagamento &>(*RB_Relatorio);
    // The summary rows as the tab's national panel shows them.
    r.Nacional.Mostra(true, 2);
    r.Estrangeira.Mostra(true, 3);
    r.EmAberto.Mostra(true, 4);
    r.Nacional.rotulo->SetCaption(QStringLiteral("Liquidado"));
    r.Estrangeira.rotulo->SetCaption(QStringLiteral("Liquidado"));
    // With no foreign amount on the tab, its row is hidden and "Em Aberto" moves up from 26.19 to
    // 21.96 mm, so no gap is left. The national row then takes its caption from the tab.
    if (!LbEstrangeira1->Visible() || !DBText27->Visible()) {
        r.Estrangeira.Mostra(false, 3);
        r.EmAberto.Mostra(true, 3);
        r.Nacional.rotulo->SetCaption(LbNacional->Caption());
    } else if (!LbNacional->Visible()) {
        // With only the foreign amount, its row moves up to 17.73 mm, the national row's place,
        // and "Em Aberto" follows at 21.96 mm. When both amounts are visible neither case applies,
        // and the three rows keep positions 2, 3 and 4.
        r.Nacional.Mostra(false, 2);
        r.Estrangeira.Mostra(true, 2);
        r.EmAberto.Mostra(true, 3);
        r.Estrangeira.rotulo->SetCaption(LbEstrangeira1->Caption());
    }
    std::unique_ptr<TF_Preview> previa(ui::TForm::Create<TF_Preview>(this));
    F_Preview = previa.get();
    // Declared after `previa` and therefore destroyed before it: F_Preview is cleared while the
    // form still exists, also when Execute throws. The report itself stays in RB_Relatorio for the
    // next print.
    struct Solta {
        ~Solta() { F_Preview = nullptr; }
    } solta;
    previa->Execute(r);
}

// Goes through the button instead of calling b_imprimirClick, so a disabled button also blocks the
// menu item and its Ctrl+P shortcut.
void TF_Titulo_Pagar_Detalhe::MenuItem6Click(QObject *) { b_imprimir->ClickIfEnabled(); }
