// The browse's own actions: new, alter and delete through the title detail,
// the audit text, the grid's colours and marks, the listing, the cheque
// request and the receipts' entry.
#include "payables/U_Titulo_Pagar.h"

#include "frame/common/U_TOLVA.h"
#include "frame/forms/C_Global_Form.h"
#include "frame/forms/U_Preview.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Relatorio_Solicitacao_Cheque.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/TituloPagarRelatorio.h"
#include "platform/report/DbDataSource.h"
#include "platform/report/Report.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/ui/Interaction.h"

#include "platform/ui/GridData.h"

#include <QEvent>
#include <QPainter>

using namespace titulopagar;

namespace {

// Field names are read as Latin-1 and titles as UTF-8 when the columns are built, so accented
// letters belong only in `titulo`.
struct TColunaGrade {
    const char *campo, *titulo;
    int largura;
};
// CriaAcoes adds the columns in the order of these entries. Each `campo` must match a field of the
// title query, since the drawing code looks cells up by the same names.
const TColunaGrade kColunas[] = {
    {"CODIGO_EMPRESA", "Empresa", 50}, {"SEQUENCIAL_TITULO_PAGAR", "Chave", 55}, {"CODIGO_ESPECIE", "Espécie", 50},
    {"NUMERO_TITULO", "Número", 90}, {"CODIGO_FORNECEDOR", "Fornecedor", 65},
    {"RAZAO_SOCIAL_FORNECEDOR", "Favorecido", 200}, {"DATA_VENCIMENTO", "Vencimento", 75}, {"CIFRA", "Moeda", 45},
    {"VALOR", "Valor", 90}, {"SITUACAO", "Situação", 80}, {"RETORNO", "PagFor", 40},
    {"VALOR_ATUALIZADO", "Valor Atualizado", 95}, {"VALOR_PAGO", "Valor Pago", 90},
    {"NUMERO_TITULO_BANCO", "Nº Título Banco", 95}, {"DATA_VENCIMENTO_ORIGINAL", "Vencto Original", 90},
    {"DATA_BAIXA", "Liquidação", 75}, {"CODIGO_TIPO_BAIXA", "Tipo Baixa", 65},
    {"DESCRICAO_MODALIDADE_PAGAMENTO", "Modalidade Pagamento", 130}, {"CODIGO_BANCO_PAGAMENTO", "Banco Pagamento", 95},
    {"CODIGO_AGENCIA_PAGAMENTO", "Agência Pagamento", 100}, {"NUMERO_CONTA_PAGAMENTO", "Conta Corrente Pagamento", 140},
    {"DOCUMENTO_PAGAMENTO", "Documento Pagamento", 130}, {"NUMERO_ORDEM_VENDA", "No. Ordem Venda", 100},
    {"NUMERO_REFERENCIA_FRIGORIFICO", "No. Referência Frigorífico", 150},
    {"NUMERO_REFERENCIA_CLIENTE", "No. Frigorífico Cliente", 140},
};

// Keep this equal to the width of RETORNO in kColunas. The grid is built with that width and put
// back to this one after a mouse release, so two different values would make the column jump at
// the first click.
constexpr int kLarguraPagFor = 40;

// The two 17 by 16 marks of the "PagFor" column: a green tick, an hourglass.
QPixmap Marca(bool aguardando)
{
    QPixmap p(17, 16);
    // A new pixmap holds undefined pixels until it is filled; transparency also lets the row's own
    // background show around the mark.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (aguardando) {
        g.setPen(QPen(QColor(0x80, 0x50, 0x00), 1.2));
        g.setBrush(QColor(0xF0, 0xC0, 0x40));
        // The outline passes twice through the middle point (8.5, 8), which gives two triangles
        // touching at their tips.
        g.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 2), QPointF(8.5, 8), QPointF(13, 14), QPointF(4, 14), QPointF(8.5, 8)}));
    } else {
        g.setPen(QPen(QColor(0x00, 0x80, 0x00), 2.2));
        g.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(14, 3)}));
    }
    return p;
}

// Restores the "PagFor" column's width after any mouse release on the grid.
class TSoltaMouse : public QObject {
public:
    // `pai` becomes the Qt parent and so deletes the filter; whoever installs it keeps no pointer
    // to it.
    TSoltaMouse(QObject *pai, std::function<void()> acao) : QObject(pai), m_acao(std::move(acao)) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            m_acao();
        // The base class returns false, so the release still travels on to the grid after the
        // action has run. Returning true here would swallow it and disturb the row selection.
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_acao;
};

// A null date becomes an empty string. Without the test, an unpaid title would show whatever day
// the null converts to.
QString DataCampo(const db::TField &f) { return f.IsNull() ? QString() : rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), f.AsFloat()); }
QString ValorCampo(const db::TField &f) { return rtl::FormatFloat(QStringLiteral("###,###,##0.00"), f.AsFloat()); }

// The listing of the title query: company logo, title, the status boxes, the
// company chosen, one line per title, the totals and the footer.
class TRelatorioTitulos : public report::Report {
public:
    // The whole layout is built here, and the status boxes and the company are read from the
    // browse at this moment. A later change on the screen does not reach an existing report, so
    // each listing needs a new one. The report also reads the browse's query directly, so the
    // browse must outlive it.
    TRelatorioTitulos(TF_Titulo_Pagar &browse) : m_fonte(browse.Q_TituloPagar)
    {
        using namespace report;
        ReportTitle = QStringLiteral("Listagem de Títulos a Pagar");
        SetMargins(6.35, 6.35, 6.35, 6.35);
        SetSource(&m_fonte);
        const QFont normal(QStringLiteral("Liberation Sans"), 7), negrito(QStringLiteral("Liberation Sans"), 7, QFont::Bold);
        const auto rotulo = [](auto &&...a) { return titulopagar::RotuloRelatorio(a...); };
        Band *cab = AddBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand1"), 104);
        ppImage1 = cab->Add<Image>(QStringLiteral("ppImage1"));
        ppImage1->SetGeometry(0, 0, 130, 46);
        ppImage1->SetStretch(true);
        auto *titulo = rotulo(cab, QStringLiteral("ppLabel1"), ReportTitle, 200, 4, cab->Width() - 200,
                              QFont(QStringLiteral("Liberation Sans"), 13, QFont::Bold), Align::Right);
        titulo->SetHeight(24);
        const char *caixas[] = {"Abertos", "Liquidados", "Vencidos", "PagFor"};
        // Same order as `caixas`: the loop below pairs caption and state by index.
        const bool marcadas[] = {browse.CheckBox1->Checked(), browse.CheckBox2->Checked(), browse.CheckBox3->Checked(),
                                 browse.CheckBox4->Checked()};
        // Boxes stand at 200, 300, 400 and 500. Each caption starts 14 to the right of its box and
        // is 80 wide, so the first ends at 294, just before the second box.
        double x = 200;
        for (int i = 0; i < 4; ++i) {
            auto *caixa = cab->Add<Shape>(QStringLiteral("ppCheckBox%1").arg(i + 1));
            caixa->SetGeometry(x, 36, 10, 10);
            if (marcadas[i])
                caixa->SetBrushColor(Qt::black);
            rotulo(cab, QStringLiteral("ppLabelCaixa%1").arg(i + 1),
                   (marcadas[i] ? QStringLiteral("[X] ") : QStringLiteral("[ ] ")) + QString::fromUtf8(caixas[i]), x + 14,
                   34, 80, normal);
            x += 100;
        }
        rotulo(cab, QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 200, 52, 50, negrito);
        // With no open company query, or an empty one, the company is left blank. Otherwise the
        // name is taken from the query's current row: its second column, or the first when there
        // is only one.
        const bool comEmpresa = browse.Q_Empresa.Active() && !browse.Q_Empresa.IsEmpty();
        rotulo(cab, QStringLiteral("ppEmpresa"),
               comEmpresa ? Texto(browse.Q_Empresa.Fields(browse.Q_Empresa.FieldCount() > 1 ? 1 : 0).Value()) : QString(), 252,
               52, 400, normal);
        auto *linha = cab->Add<Shape>(QStringLiteral("ppLine1"));
        linha->SetKind(ShapeKind::HorLine);
        linha->SetGeometry(0, 72, cab->Width(), 2);

        Band *det = AddBand(BandKind::Detail, QStringLiteral("ppDetailBand1"), 14);
        det->SetSource(&m_fonte);
        Band *sum = AddBand(BandKind::Summary, QStringLiteral("ppSummaryBand1"), 22);
        // `valor` marks the money columns: these are right-aligned, get the number format and have
        // a total in the summary band.
        struct Col {
            const char *titulo, *campo;
            double largura;
            bool valor;
        };
        // Columns are laid side by side with a gap of 3: the first takes 0 to 26, the second
        // starts at 29, the third at 68. The last one ends at 692, so a new or wider column pushes
        // everything after it to the right.
        const Col cols[] = {{"Emp.", "CODIGO_EMPRESA", 26, false}, {"Chave", "SEQUENCIAL_TITULO_PAGAR", 36, false},
                            {"Esp.", "CODIGO_ESPECIE", 30, false}, {"Número", "NUMERO_TITULO", 70, false},
                            {"Favorecido", "RAZAO_SOCIAL_FORNECEDOR", 150, false}, {"Emissão", "DATA_EMISSAO", 50, false},
                            {"Vencimento", "DATA_VENCIMENTO", 52, false}, {"Vr. Original", "VALOR", 62, true},
                            {"Vr. Aberto", "VALOR_ABERTO", 62, true}, {"Vr. Atualizado", "VALOR_ATUALIZADO", 62, true},
                            {"Vr.Pago", "VALOR_PAGO", 62, true}};
        x = 0;
        rotulo(sum, QStringLiteral("ppLabelTotal"), QStringLiteral("Total"), 0, 4, 60, negrito);
        for (const Col &c : cols) {
            const QString campo = QString::fromLatin1(c.campo);
            const Align a = c.valor ? Align::Right : Align::Left;
            rotulo(cab, QStringLiteral("ppTitulo_") + campo, QString::fromUtf8(c.titulo), x, 84, c.largura, negrito, a);
            auto *v = det->Add<DataField>(QStringLiteral("ppDB_") + campo);
            v->SetGeometry(x, 0, c.largura, 14);
            v->SetFont(normal);
            v->SetAlignment(a);
            v->SetTransparent(true);
            v->SetField(campo);
            if (c.valor) {
                v->SetDisplayFormat(QStringLiteral("##,##0.00"));
                // The sum takes the x, width and alignment of its detail column, so that the total
                // stands right under the figures it adds up.
                auto *s = sum->Add<DataSum>(QStringLiteral("ppDBCalc_") + campo);
                s->SetField(campo);
                s->SetSource(&m_fonte);
                s->SetMask(QStringLiteral("##,##0.00"));
                s->SetGeometry(x, 4, c.largura, 14);
                s->SetFont(negrito);
                s->SetAlignment(a);
                s->SetTransparent(true);
            }
            x += c.largura + 3;
        }
        Band *rod = AddBand(BandKind::PageFooter, QStringLiteral("ppFooterBand1"), 24);
        rotulo(rod, QStringLiteral("ppLabel20"), QStringLiteral("TOLVA - Sistemas Corporativos"), 0, 6, 160, normal);
        rotulo(rod, QStringLiteral("ppLabel21"), QStringLiteral("Emissão:"), 180, 6, 40, normal);
        auto *emissao = rod->Add<SysData>(QStringLiteral("ppSystemVariable1"));
        emissao->SetData(SysDataKind::DateTime);
        emissao->SetFormat(QStringLiteral("mm/dd/yyyy h:nn:ss"));
        emissao->SetGeometry(222, 6, 110, 14);
        emissao->SetFont(normal);
        auto *pagina = rod->Add<SysData>(QStringLiteral("ppSystemVariable2"));
        pagina->SetData(SysDataKind::PageOfPages);
        pagina->SetGeometry(340, 6, 120, 14);
        pagina->SetFont(normal);
        // Created empty, because the user's name is filled in by BeforePrint; the pointer is kept
        // for that.
        ppUsuario = rotulo(rod, QStringLiteral("ppUsuario"), QString(), 480, 6, rod->Width() - 480, normal, Align::Right);

        // Runs when printing starts, not when the layout is built. The user caption is renewed at
        // each run, the logo is fetched at most once per report.
        BeforePrint = [this](Report &) {
            ppUsuario->SetCaption(QStringLiteral("Usuário: ") + U_TOLVA::RetornaUsuarioBanco());
            if (m_logo)
                return;
            // Set before the attempt, so a logo that fails to load is not asked for again by the
            // same report.
            m_logo = true;
            try {
                ppImage1->SetPicture(U_TOLVA::RetornaLogotipoEmpresa());
            } catch (...) {
                // The listing prints without the logo.
            }
        };
    }
    report::Image *ppImage1;
    report::Label *ppUsuario;

private:
    report::DbDataSource m_fonte;
    bool m_logo = false;
};

} // namespace

void TF_Titulo_Pagar::CriaAcoes()
{
    // Drawn once here and reused by DBGrid1DrawColumnCell for every row: Image1 is the tick,
    // Image2 the hourglass.
    Image1 = Marca(false);
    Image2 = Marca(true);
    DBGrid1->ReadOnly = true;
    // The receipt and the cheque request both work on the set of selected rows, so they depend on
    // this.
    DBGrid1->SetMultiSelect(true);
    // The grid's own sorting is off because a title click is handled by OnCliqueTitulo.
    DBGrid1->SortByTitleClick = false;
    for (const TColunaGrade &c : kColunas) {
        ui::TGridColumn *col = DBGrid1->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), c.largura);
        if (qstrcmp(c.campo, "RETORNO") == 0)
            col->Alignment = Qt::AlignCenter;
    }
    DBGrid1->OnTitleClick = [this](QObject *, ui::TGridColumn *c) { OnCliqueTitulo(c); };
    DBGrid1->OnDblClick = [this](QObject *s) { B_AlteraClick(s); };
    DBGrid1->OnDrawColumnCell = [this](QObject *s, ui::TGridDrawInfo &i) { DBGrid1DrawColumnCell(s, i); };
    // The filter sits on the viewport because Qt delivers the mouse events of a scrolling widget
    // there, not to the grid itself.
    DBGrid1->viewport()->installEventFilter(new TSoltaMouse(DBGrid1, [this] { DBGrid1MouseUp(DBGrid1); }));

    B_Recibo = frame::AdicionaBotao(ToolBar1, QStringLiteral("B_Recibo"), QStringLiteral("&Recibo"),
                                    QStringLiteral("Imprime o recibo de pagamento"));
    // Both extra buttons start hidden but fully wired, so making them visible is enough to put
    // them to use.
    B_Recibo->SetVisible(false);
    B_Recibo->OnClick = [this](QObject *s) { B_ReciboClick(s); };
    b_solicitacao = frame::AdicionaBotao(ToolBar1, QStringLiteral("b_solicitacao"), QStringLiteral("Solicitação de C&heque"),
                                         QString());
    b_solicitacao->SetWidth(130);
    b_solicitacao->SetVisible(false);
    b_solicitacao->OnClick = [this](QObject *s) { b_solicitacaoClick(s); };
}

// Describes the title from the field values at the moment of the call. Callers therefore build the
// text before the detail opens; afterwards the old values may be changed or the row gone.
// `rotuloChave` brings its own colon and space: "Chave: " with key 15 begins "Chave: 15; Emissao:
// ".
QString TF_Titulo_Pagar::TextoAuditoria(const QString &rotuloChave, const QVariant &chave, bool comLocal)
{
    QString t = rotuloChave + Texto(chave) + QStringLiteral("; Emissao: ") + DataCampo(F("DATA_EMISSAO")) +
                QStringLiteral("; Vencimento: ") + DataCampo(F("DATA_VENCIMENTO")) + QStringLiteral("; Valor: ") +
                ValorCampo(F("VALOR")) + QStringLiteral("; Baixa: ") + DataCampo(F("DATA_BAIXA")) +
                QStringLiteral("; Valor Pago: ") + ValorCampo(F("VALOR_PAGO"));
    if (comLocal)
        t += QStringLiteral("; Local de cobrança: ") + Texto(F("CODIGO_EMPRESA_LOCAL").Value());
    return t;
}

void TF_Titulo_Pagar::B_NovoClick(QObject *)
{
    // The rights the detail reads first and the new title's defaults travel
    // together: a key drawn for a clerk then refused is a gap in the keys.
    QList<std::pair<QString, QVariantMap>> leituras;
    frame::AntecipaDireitos(leituras);
    // An empty list skips the whole read-ahead, LeiturasDoNovo included.
    if (!leituras.isEmpty())
        U_TOLVA::AntecipaConsultas(leituras + LeiturasDoNovo());
    // New, alter and delete share one detail form, which keeps its state from the last use. Each
    // path has to set the flag itself before opening it, and here the instalment button must be
    // enabled again because an alteration disables it.
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    F_Titulo_Pagar_Detalhe->b_parcela->SetEnabled(true);
    F_Titulo_Pagar_Detalhe->NovoRegistro(Q_TituloPagar);
}

void TF_Titulo_Pagar::B_AlteraClick(QObject *)
{
    TF_Titulo_Pagar_Detalhe &d = *F_Titulo_Pagar_Detalhe;
    // A null count reads as 0 through Numero, so a title with neither approvals nor endorsements
    // is unrestricted.
    const bool restrito = Numero(F("EXISTE_APROVACAO").Value()) > 0 || Numero(F("EXISTE_VISTO").Value()) > 0;
    bool edita = !restrito;
    if (restrito) {
        // A company without parameters may not change approved titles.
        Q_BloqueiaAlteracaoTitulo.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(F("CODIGO_EMPRESA").Value());
        const QVariant altera = U_TOLVA::BuscaParametro(QStringLiteral("ALTERA_TITULO_PAGAR"), F("CODIGO_EMPRESA").Value());
        // Only for restricted titles: a null or 0 parameter leaves the title view-only, any other
        // number lets it be edited.
        edita = !Vazio(altera) && Numero(altera) != 0;
    }
    // Taken before the detail opens, because the detail works on the same query and may leave it
    // on another row. The totals below must belong to the title that was chosen.
    const QVariant chave = F("SEQUENCIAL_TITULO_PAGAR").Value();
    if (edita) {
        d.AtivaOuDesativa = true;
        // Must come before AlteraRegistro, so that the audit text holds the values from before the
        // change.
        Log_Tolva = TextoAuditoria(QStringLiteral("Chave: "), chave, true);
        d.b_parcela->SetEnabled(false);
        d.AlteraRegistro(Q_TituloPagar);
    } else {
        d.AtivaOuDesativa = false;
        d.ShowModal();
    }
    // The compensation totals of the title just shown or edited.
    d.Q_Total.Close();
    d.Q_Total.ParamByName(QStringLiteral("CHAVE")).SetValue(chave);
    d.Q_Total.Open();
}

void TF_Titulo_Pagar::B_ExcluiClick(QObject *)
{
    F_Titulo_Pagar_Detalhe->AtivaOuDesativa = true;
    // Built while the row still exists; after the delete its fields could no longer be read.
    Log_Tolva = TextoAuditoria(QStringLiteral("Número: "), F("NUMERO_TITULO").Value(), false);
    F_Titulo_Pagar_Detalhe->ExcluiRegistro(Q_TituloPagar);
}

void TF_Titulo_Pagar::DBGrid1DrawColumnCell(QObject *, ui::TGridDrawInfo &Info)
{
    const bool pagFor = Info.Column && Info.Column->FieldName() == QLatin1String("RETORNO");
    ui::TGridData *dados = DBGrid1->Data();
    if (!dados || Info.Row < 0)
        return;
    // The cell's own row, whichever row the query stands on.
    auto valor = [&](const char *campo) { return dados->Value(Info.Row, dados->FieldIndex(QString::fromLatin1(campo))); };
    const QVariant baixa = valor("DATA_BAIXA");
    const QVariant vencimento = valor("DATA_VENCIMENTO");
    // Dates are compared as whole days. An unpaid title due yesterday is red, while one due today
    // is still blue whatever the time, because today is not less than today.
    const double hojeDia = std::floor(rtl::Date());
    // The order of the tests matters: the selected row comes first so that its text stays readable
    // on the highlight, then overdue, then merely open. A settled title matches neither of the
    // last two and keeps the grid's default colour.
    if (Info.Selected && Info.GridFocused)
        Info.FontColor = ui::clWhite;
    else if (Vazio(baixa) && !Vazio(vencimento) && std::floor(Numero(vencimento)) < hojeDia)
        Info.FontColor = ui::clRed;
    else if (Vazio(baixa))
        Info.FontColor = ui::clBlue;
    if (pagFor) {
        // The text is cleared so that the field's raw number is not drawn together with the mark.
        // Null or 0 shows the tick, any other number the hourglass.
        Info.Text.clear();
        Info.Picture = Numero(valor("RETORNO")) != 0 ? Image2 : Image1;
        Info.PictureAt = QPoint(14, 2);
    }
}

void TF_Titulo_Pagar::DBGrid1MouseUp(QObject *)
{
    if (ui::TGridColumn *c = DBGrid1->ColumnByField(QStringLiteral("RETORNO")))
        c->SetWidth(kLarguraPagFor);
}

// A new report for every call, owned by the caller. It reads this form's query and must be
// destroyed before the form.
std::unique_ptr<report::Report> TF_Titulo_Pagar::CriaListagem() { return std::make_unique<TRelatorioTitulos>(*this); }

void TF_Titulo_Pagar::B_PrintClick(QObject *Sender)
{
    if (Sender != B_Print)
        return;
    std::unique_ptr<report::Report> ppRelatorio = CriaListagem();
    // Locals are destroyed in reverse order: F_Preview is cleared first, then the preview form
    // goes, then `lugar`, and the report last. The preview thus never outlives the report it
    // shows, even when Execute throws.
    const report::KeepPlace lugar(Q_TituloPagar);
    std::unique_ptr<TF_Preview> previa(ui::TForm::Create<TF_Preview>(nullptr));
    F_Preview = previa.get();
    struct Solta {
        ~Solta() { F_Preview = nullptr; }
    } solta;
    previa->Execute(*ppRelatorio);
}

void TF_Titulo_Pagar::b_solicitacaoClick(QObject *)
{
    if (!Q_TituloPagar.Active() || Q_TituloPagar.IsEmpty())
        rtl::Abort();
    ui::TPrintDialog dialogo;
    dialogo.Name = QStringLiteral("PrintDialog1");
    // Cancelling the printer dialog ends here, before any title is read or marked.
    if (!dialogo.Execute())
        return;
    QVariantList chaves;
    {
        const report::KeepPlace lugar(Q_TituloPagar);
        const QList<int> selecionadas = DBGrid1->SelectedRows();
        // Walking the query instead of the selection puts the keys in the query's order, whatever
        // order the rows were clicked in. Grid rows count from 0 and records from 1, hence the
        // minus 1: record 5 is grid row 4.
        Q_TituloPagar.First();
        while (!Q_TituloPagar.Eof()) {
            if (selecionadas.contains(Q_TituloPagar.RecNo() - 1))
                chaves << F("SEQUENCIAL_TITULO_PAGAR").Value();
            Q_TituloPagar.Next();
        }
    }
    // Nothing selected means nothing to print. The return also guards the UPDATE below, because an
    // IN list without values is not valid SQL.
    if (chaves.isEmpty())
        return;
    // Titles are marked only once their request has printed.
    {
        std::unique_ptr<TF_Relatorio_Solicitacao_Cheque> relatorio = std::make_unique<TF_Relatorio_Solicitacao_Cheque>();
        F_Relatorio_Solicitacao_Cheque = relatorio.get();
        struct Solta {
            ~Solta() { F_Relatorio_Solicitacao_Cheque = nullptr; }
        } solta;
        relatorio->AbreTitulos(chaves);
        relatorio->Print();
    }
    db::TQuery marca(QStringLiteral("Data_Base"));
    // Three keys give IN (:CHAVE0, :CHAVE1, :CHAVE2); the loop below must bind the same names,
    // counted from 0.
    marca.SQL().SetText(QStringLiteral("UPDATE /*PRG #4043*/ TOLVA_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 1 WHERE SEQUENCIAL_TITULO_PAGAR IN (") +
                        ListaParametros(QStringLiteral("CHAVE"), int(chaves.size())) + QStringLiteral(")"));
    for (int i = 0; i < chaves.size(); ++i)
        marca.ParamByName(QStringLiteral("CHAVE%1").arg(i)).SetValue(chaves[i]);
    marca.ExecSQL();
}

void TF_Titulo_Pagar::Registra_Log_Tolva(QString &log, const QString &action, const QString &form)
{
    const QVariant ativa = U_TOLVA::BuscaConfiguracao(QStringLiteral("ATIVA_LOG_AUDITORIA"));
    // A row is written only when the setting is present and reads as 0. In the other cases the
    // method returns and `log` keeps its text.
    if (Vazio(ativa) || Numero(ativa) != 0)
        return;
    db::TQuery q(QStringLiteral("Data_Base"));
    // USER and SYSDATE are evaluated by the database, so the entry carries the session's database
    // user and the server's clock, not those of the workstation.
    q.SQL().SetText(QStringLiteral("INSERT /*PRG #4043*/ INTO TOLVA.LOG_TOLVA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"
                                   " VALUES (USER, SYSDATE, :FORM, :ACTION, :OBSERVACAO)"));
    q.ParamByName(QStringLiteral("FORM")).SetAsString(form);
    q.ParamByName(QStringLiteral("ACTION")).SetAsString(action);
    q.ParamByName(QStringLiteral("OBSERVACAO")).SetAsString(log);
    q.ExecSQL();
    // Reached only after a successful insert; if ExecSQL throws, the caller still has the text.
    log.clear();
}

void TF_Titulo_Pagar::InserirTituloPagar(const QVariant &)
{
    ui::MessageDlg(QStringLiteral("Teste"), ui::mtWarning, ui::mbOK);
}

void TF_Titulo_Pagar::B_ReciboClick(QObject *Sender)
{
    if (!Q_TituloPagar.Active() || Q_TituloPagar.IsEmpty())
        rtl::Abort();
    const QList<int> selecionadas = DBGrid1->SelectedRows();
    // It is not enough that some rows are selected: the current record must be one of them,
    // otherwise the user is asked to select and the action stops.
    if (selecionadas.isEmpty() || !selecionadas.contains(Q_TituloPagar.RecNo() - 1)) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO: É necessário selecionar o(s) Título(s) !"), ui::mtInformation, ui::mbOK);
        if (DBGrid1->CanFocus())
            DBGrid1->SetFocus();
        rtl::Abort();
    }
    // List 0 is emptied before it is filled, so that keys from an earlier receipt do not mix with
    // these.
    U_TOLVA::ApagaClausulaIn(0);
    {
        const report::KeepPlace lugar(Q_TituloPagar);
        for (int linha : selecionadas) {
            // The grid row counts from 0 and the record from 1, so row 4 is record 5. The inner
            // scope ends before the receipt is asked for, which releases `lugar` first.
            Q_TituloPagar.SetRecNo(linha + 1);
            U_TOLVA::GravaClausulaIn(0, F("SEQUENCIAL_TITULO_PAGAR").AsFloat());
        }
    }
    F_Titulo_Pagar_DataPagamento->ImprimeRecibo(*this, Sender == B_Recibo);
}
