/*
 * Edits one exchange contract together with its bank movements, financial expenses and
 * payment-order ties. The contract record is not its own: Contrato() is the browse's main table,
 * so each field written here changes the browse's current row. The constructor builds the screen
 * and the queries, FormCreate the child forms and the registered extensions, and FormShow fits the
 * screen to the record. Tabs load their rows when they become active. Child rows need a saved
 * contract, so the add paths save it first, and the BeforePost handlers check totals against the
 * contract before a row is accepted.
 */
#include "contracts/U_ContratoCambioDetalhe.h"

#include "contracts/U_ContratoCambio.h"
#include "contracts/U_ContratoCambioDetalheMovimento.h"
#include "contracts/U_ContratoCambioDetalheOrdemPagamento.h"
#include "contracts/ContratoCambioAbas.h"
#include "contracts/U_ContratoCambioControles.h"
#include "contracts/U_ContratoCambioRegras.h"
#include "frame/common/Rotinas.h"
#include "frame/common/U_TOLVA.h"
#include "frame/forms/U_PesquisaGlobal5.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

// Set back to null by the destructor when it still points at the form being destroyed.
TF_ContratoCambioDetalhe *F_ContratoCambioDetalhe = nullptr;

using namespace contratos;

namespace {

std::vector<FabricaExtensaoDetalhe> &Fabricas()
{
    // A static inside the function is built on the first call, so a registration that runs during
    // the static initialisation of another file still finds the list ready.
    static std::vector<FabricaExtensaoDetalhe> f;
    return f;
}

// Blank text counts as empty, but a code of 0 does not, since its text is "0".
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

// Company or a company whose branch it is, on the company parameter.
const char *const kEmpresaOuFilial =
    "(%1.CODIGO_EMPRESA = :CODIGO_EMPRESA OR %1.CODIGO_EMPRESA IN "
    "(SELECT F.CODIGO_EMPRESA FROM TOLVA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))";
// The alias replaces each %1 of the template, so one call qualifies both tests. The parameter
// appears twice under one name, and the callers bind it once.
QString EmpresaOuFilial(const QString &alias) { return QString::fromLatin1(kEmpresaOuFilial).arg(alias); }

// Buttons are 80 wide and the callers place them 84 apart (4, 88, 172), which leaves a gap of 4.
ui::TSpeedButton *BotaoBarra(QWidget *parent, const QString &nome, const QString &caption, int x)
{
    auto *b = new ui::TSpeedButton(parent, nome);
    b->SetCaption(caption);
    b->SetBounds(x, 3, 80, 24);
    return b;
}

// The "Movimento Bancário" and "Despesas Financeiras" tabs share one layout.
struct TAbaMovimento {
    ui::TcxGrid *grid;
    ui::TcxGridDBTableView *view;
    ui::TSpeedButton *adiciona, *altera, *exclui;
    // The captions and the values run in step: 0 is the contract total, 1 the movements, 2 the
    // open amount and 3 the expenses. AbreMovimentos relies on this order when it writes the
    // captions.
    ui::TLabel *rotulos[4];
    ui::TDBText *valores[4];
};
TAbaMovimento MontaAbaMovimento(ui::TTabSheet *aba, db::TDataSource *dsMov, db::TDataSource *dsContrato,
                                db::TDataSource *dsTotais, const QString &grid, const QString &view,
                                const QStringList &botoes, const QStringList &totais)
{
    // Names come from the caller because the two tabs need different ones: botoes must hold three
    // entries, in the order add, change, delete, and totais four, in the order of the value
    // fields. The widgets belong to their parents; the returned structure only carries pointers
    // for the caller to copy into the form's members.
    TAbaMovimento t{};
    auto *barra = new ui::TPanel(aba, aba->Name() + "_Botoes");
    barra->SetAlign(ui::alTop);
    barra->SetHeight(30);
    t.adiciona = BotaoBarra(barra, botoes[0], QStringLiteral("Adiciona"), 4);
    t.altera = BotaoBarra(barra, botoes[1], QStringLiteral("Altera"), 88);
    t.exclui = BotaoBarra(barra, botoes[2], QStringLiteral("Exclui"), 172);
    auto *rodape = new ui::TPanel(aba, aba->Name() + "_Totais");
    rodape->SetAlign(ui::alBottom);
    rodape->SetHeight(44);
    for (int i = 0; i < 4; ++i) {
        // Four columns of 198 with a gap of 4 start at 8, 210, 412 and 614. The caption is left
        // blank here, because it carries the contract's currency, which AbreMovimentos knows only
        // once a record is loaded.
        t.rotulos[i] = Rotulo(rodape, {}, 8 + i * 202, 4);
        t.rotulos[i]->SetWidth(198);
        t.rotulos[i]->setObjectName(totais[i] + "Caption");
        // The first total is a field of the contract itself, and the other three come from the
        // totals query, hence the choice of data source by index.
        t.valores[i] = new ui::TDBText(rodape, totais[i], i == 0 ? dsContrato : dsTotais,
                                       QStringList{"VALOR_TOTAL", "VALOR_MOEDA_CONTRATO", "VALOR_ABERTO",
                                                   "VALOR_DESPESA_CONTRATO"}[i]);
        t.valores[i]->SetBounds(8 + i * 202, 20, 198, 16);
        t.valores[i]->SetFontBold(true);
    }
    t.grid = new ui::TcxGrid(aba, grid);
    t.grid->SetAlign(ui::alClient);
    t.view = t.grid->CreateView(view);
    t.view->SetDataSource(dsMov);
    // Rows are not changed in the grid. Changes go through the buttons to the movement form, and
    // from there through the checks of Q_MovimentoContratoBeforePost.
    t.view->Site()->ReadOnly = true;
    const struct {
        const char *campo, *caption;
        int largura;
    } colunas[] = {{"NUMERO_CONTA", "Conta Corrente", 110}, {"DATA", "Data", 80},
                   {"DESCRICAO_HISTORICO", "Histórico", 280}, {"VALOR", "Valor", 110}};
    for (const auto &c : colunas) {
        auto *col = t.view->CreateColumn(view + c.campo, c.campo, QString::fromUtf8(c.caption), c.largura);
        col->ReadOnly = true;
        // Only the amount is summed in the footer. Q_MovimentoContratoAfterPost later replaces
        // this format with one that shows the account's currency symbol.
        if (QLatin1String(c.campo) == QLatin1String("VALOR")) {
            col->FooterKind = ui::skSum;
            col->FooterFormat = QStringLiteral(",0.00");
            col->Alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
    t.view->SetFooter(true);
    return t;
}

} // namespace

// Has effect for forms whose FormCreate runs afterwards, since that is where the factories are
// called; a form already created does not pick up a later registration.
void RegistraExtensaoContratoCambioDetalhe(FabricaExtensaoDetalhe fabrica) { Fabricas().push_back(std::move(fabrica)); }

// DS_Contrato points into the browse, so the browse must outlive this form. The whole layout is
// built here, before FormCreate, which is why nothing in MontaTela may rely on the child forms or
// the extensions.
TF_ContratoCambioDetalhe::TF_ContratoCambioDetalhe(TF_ContratoCambio *browse)
    : TF_DetailGrid5(browse, QStringLiteral("F_ContratoCambioDetalhe")), Browse(browse), DS_Contrato(&browse->DS_MainTable)
{
    SetCaption(QStringLiteral("Detalhes do Contrato de Câmbio"));
    resize(820, 560);
    MontaTela();
}

TF_ContratoCambioDetalhe::~TF_ContratoCambioDetalhe()
{
    // Controls bound to the browse's data source let go before either goes.
    for (QObject *o : Components())
        if (auto *d = dynamic_cast<ui::TDataAware *>(o))
            d->SetDataSource(nullptr);
    // These views read from data sources that are members of this form, so they are detached
    // before the members are destroyed, and after that the sources let go of their queries.
    for (ui::TcxGridDBTableView *v : {cxGrid2DBTableView1, cxGridDBTableView1, cxGridOrdensPagamentoDBTV})
        v->SetDataSource(nullptr);
    DS_MovimentoContrato.SetDataSet(nullptr);
    DS_ValidaValorMovimento.SetDataSet(nullptr);
    DS_OrdensPagamento.SetDataSet(nullptr);
    // The test keeps the destruction of one form from clearing a pointer that already refers to
    // another.
    if (F_ContratoCambioDetalhe == this)
        F_ContratoCambioDetalhe = nullptr;
}

// Returns the browse's own table, not a copy: state, cursor and pending edits are shared with the
// browse.
db::TQuery &TF_ContratoCambioDetalhe::Contrato() const { return *Browse->MainTable; }

bool TF_ContratoCambioDetalhe::ContratoEditando() const
{
    const auto s = Contrato().State();
    // Insert counts as editing too. The exit handlers ask this before they write, because leaving
    // a field must not change a record that is only being viewed.
    return s == db::dsEdit || s == db::dsInsert;
}

// ---- layout

void TF_ContratoCambioDetalhe::MontaTela()
{
    PanelCabecalho = new ui::TPanel(this, QStringLiteral("PanelCabecalho"));
    PanelCabecalho->SetAlign(ui::alTop);
    PanelCabecalho->SetHeight(96);
    QWidget *p = PanelCabecalho;
    DBEditID_CONTRATO_CAMBIO = Campo(p, "Código", "DBEditID_CONTRATO_CAMBIO", DS_Contrato, "ID_CONTRATO_CAMBIO", 8, 4, 70);
    SomenteLeitura(DBEditID_CONTRATO_CAMBIO);
    DBEditCODIGO_BANCO = Campo(p, "Banco", "DBEditCODIGO_BANCO", DS_Contrato, "CODIGO_BANCO", 86, 4, 50);
    SpeedButton1 = BotaoPesquisa(p, "SpeedButton1", DBEditCODIGO_BANCO);
    DBEditBANCO = Descricao(p, "DBEditBANCO", DS_Contrato, "BANCO", SpeedButton1, 220);
    Rotulo(p, QStringLiteral("Empresa"), 400, 4);
    // The company name comes from the browse's company source and not from the contract record, so
    // it is shown read-only.
    DBEditRAZAO_SOCIAL = new ui::TDBEdit(p, QStringLiteral("DBEditRAZAO_SOCIAL"), &Browse->DS_Empresa,
                                         QStringLiteral("RAZAO_SOCIAL"));
    DBEditRAZAO_SOCIAL->SetBounds(400, 19, 360, 21);
    SomenteLeitura(DBEditRAZAO_SOCIAL);

    Rotulo(p, QStringLiteral("Número Contrato"), 8, 48);
    DBEdit1 = new ui::TDBMaskEdit(p, QStringLiteral("DBEdit1"), DS_Contrato, QStringLiteral("NUMERO_CONTRATO"));
    DBEdit1->SetBounds(8, 63, 128, 21);
    cxDBRadioGroupOPERACAO = new ui::TcxDBRadioGroup(p, QStringLiteral("cxDBRadioGroupOPERACAO"), DS_Contrato,
                                                     QStringLiteral("OPERACAO"));
    cxDBRadioGroupOPERACAO->SetCaption(QStringLiteral("Operação"));
    cxDBRadioGroupOPERACAO->SetColumns(3);
    cxDBRadioGroupOPERACAO->SetRadioItems({{QStringLiteral("Pronto"), QStringLiteral("P")},
                                           {QStringLiteral("ACC"), QStringLiteral("C")},
                                           {QStringLiteral("ACE"), QStringLiteral("E")}});
    cxDBRadioGroupOPERACAO->SetBounds(144, 44, 246, 44);
    // Both events lead to the same handler, so one choice may run it twice. That does no harm as
    // long as the handler only sets tab visibility and offers a product, which is skipped once the
    // contract has one.
    cxDBRadioGroupOPERACAO->OnClick = [this](QObject *s) { cxDBRadioGroupOPERACAOClick(s); };
    cxDBRadioGroupOPERACAO->OnPropertiesChange = [this](QObject *s) { cxDBRadioGroupOPERACAOClick(s); };
    DBEditCONTA_CORRENTE = Campo(p, "Conta Corrente", "DBEditCONTA_CORRENTE", DS_Contrato, "CONTA_CORRENTE", 400, 48, 100);
    SpeedButton3 = BotaoPesquisa(p, "SpeedButton3", DBEditCONTA_CORRENTE);
    DBEditDESC_CONTA_CORRENTE = Descricao(p, "DBEditDESC_CONTA_CORRENTE", DS_Contrato, "DESC_CONTA_CORRENTE", SpeedButton3, 232);

    PageControl1 = new ui::TPageControl(this, QStringLiteral("PageControl1"));
    PageControl1->SetAlign(ui::alClient);
    // The pages are created before the Monta methods, which use them as parents. Nothing is placed
    // here on tabDesagio or TabTitulosPagarDesagio; the extensions receive the form and are told
    // through AbaAtivada when a tab becomes active.
    TabGeral = PageControl1->AddPage(QStringLiteral("TabGeral"), QStringLiteral("Geral"));
    TabMovimento = PageControl1->AddPage(QStringLiteral("TabMovimento"), QStringLiteral("Liberação Crédito"));
    TabMovimentoFechado = PageControl1->AddPage(QStringLiteral("TabMovimentoFechado"), QStringLiteral("Movimento Bancário"));
    TabDespesasFinanceiras =
        PageControl1->AddPage(QStringLiteral("TabDespesasFinanceiras"), QStringLiteral("Despesas Financeiras"));
    TabValoresAplicados = PageControl1->AddPage(QStringLiteral("TabValoresAplicados"), QStringLiteral("Invoices Vinculadas"));
    tabDesagio = PageControl1->AddPage(QStringLiteral("tabDesagio"), QStringLiteral("Deságio"));
    tabOrdensPagamento = PageControl1->AddPage(QStringLiteral("tabOrdensPagamento"), QStringLiteral("Ordens Pagamento"));
    TabTitulosPagarDesagio = PageControl1->AddPage(QStringLiteral("TabTitulosPagarDesagio"), QStringLiteral("Títulos a Pagar"));
    PageControl1->OnChange = [this](QObject *s) { PageControl1Change(s); };

    // These calls must come before the table of handlers below. That table copies the control
    // pointers as they stand, and a control not yet created would be stored as null and then
    // dereferenced in the loop.
    MontaGeral();
    MontaLiberacao();
    MontaMovimentos();
    MontaOrdens();

    // Handlers bound by name, as the layout binds them.
    using Handler = void (TF_ContratoCambioDetalhe::*)(QObject *);
    // Each row joins a control, the event slot to fill and the method to run, so one loop can bind
    // exits and clicks alike.
    const struct {
        ui::TControl *control;
        ui::TNotifyEvent ui::TControl::*evento;
        Handler handler;
    } ligacoes[] = {
        {DBEditCODIGO_BANCO, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditCODIGO_BANCOExit},
        {DBEditMOEDA, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditMOEDAExit},
        {DBEditVALOR_TOTAL, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditVALOR_TOTALExit},
        {DBEditVALOR_CAMBIO, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditVALOR_CAMBIOExit},
        {DBEditCONTA_CORRENTE, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditCONTA_CORRENTEExit},
        {DBEditCODIGO_CONTA_CONTABIL, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditCODIGO_CONTA_CONTABILExit},
        {DBEditCODIGO_HISTORICO, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditCODIGO_HISTORICOExit},
        {DBEditCODIGO_OBJETO_CUSTO, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::DBEditCODIGO_OBJETO_CUSTOExit},
        {cxDBDateEditDATA_CONTRATO, &ui::TControl::OnExit, &TF_ContratoCambioDetalhe::cxDBDateEditDATA_CONTRATOExit},
        {SpeedButton1, &ui::TControl::OnClick, &TF_ContratoCambioDetalhe::SpeedButton1Click},
        {SpeedButton2, &ui::TControl::OnClick, &TF_ContratoCambioDetalhe::SpeedButton2Click},
        {SpeedButton3, &ui::TControl::OnClick, &TF_ContratoCambioDetalhe::SpeedButton3Click},
        {SpeedButton4, &ui::TControl::OnClick, &TF_ContratoCambioDetalhe::SpeedButton4Click},
        {SpeedButton5, &ui::TControl::OnClick, &TF_ContratoCambioDetalhe::SpeedButton5Click},
        {b_objeto_custo, &ui::TControl::OnClick, &TF_ContratoCambioDetalhe::b_objeto_custoClick},
    };
    for (const auto &l : ligacoes) {
        // The method pointer is copied out because the table is local to this function, while the
        // handler lives as long as the control.
        const Handler h = l.handler;
        l.control->*l.evento = [this, h](QObject *sender) { (this->*h)(sender); };
    }
    // The discount has no handler in this form; the extensions alone are told when the user leaves
    // the field.
    DBEditVALOR_DESAGIO->OnExit = [this](QObject *) {
        for (auto &e : m_extensoes)
            e->ValorDesagioAlterado();
    };

    // The movement grids' pop-up menu and double click.
    Adiciona1->OnClick = [this](QObject *s) { Adiciona1Click(s); };
    Modifica1->OnClick = [this](QObject *s) { Modifica1Click(s); };
    Exclui1->OnClick = [this](QObject *s) { Exclui1Click(s); };
    // The two movement grids show the same dataset and share menu and double click. The handlers
    // find out from the active tab whether a movement or an expense is meant.
    for (ui::TcxGridDBTableView *v : {cxGrid2DBTableView1, cxGridDBTableView1}) {
        v->Site()->PopupMenu = PopupMenu2;
        v->OnDblClick = [this](QObject *s) { cxGrid2DBTableView1DblClick(s); };
    }
    FirstTabField = DBEditCODIGO_BANCO;
}

void TF_ContratoCambioDetalhe::MontaGeral()
{
    QWidget *t = TabGeral;
    cxDBDateEditDATA_CONTRATO = Data(t, "Data Contrato", "cxDBDateEditDATA_CONTRATO", DS_Contrato, "DATA_CONTRATO", 12, 8);
    cxDBDateEditDATA_CONTRATO->ImmediatePost = true;
    cxDBDateEditDATA_VALIDADE = Data(t, "Vencimento", "cxDBDateEditDATA_VALIDADE", DS_Contrato, "DATA_VALIDADE", 12, 52);
    cxDBDateEditDATA_ENCERRAMENTO =
        Data(t, "Encerramento", "cxDBDateEditDATA_ENCERRAMENTO", DS_Contrato, "DATA_ENCERRAMENTO", 12, 96);
    cxDBDateEditDATA_ENTREGA_DOCUMENTOS = Data(t, "Data Entrega Docs", "cxDBDateEditDATA_ENTREGA_DOCUMENTOS", DS_Contrato,
                                               "DATA_ENTREGA_DOCUMENTOS", 12, 140);
    DBEditVALOR_TOTAL = Campo(t, "Valor Contrato", "DBEditVALOR_TOTAL", DS_Contrato, "VALOR_TOTAL", 140, 8, 120);
    DBEditVALOR_CAMBIO = Campo(t, "Cotação", "DBEditVALOR_CAMBIO", DS_Contrato, "VALOR_CAMBIO", 140, 52, 120);
    DBEditVALOR_TOTAL_CONVERSAO =
        Campo(t, "Valor R$", "DBEditVALOR_TOTAL_CONVERSAO", DS_Contrato, "VALOR_TOTAL_CONVERSAO", 140, 96, 120);
    // This amount is quotation times contract value, written by atualizaValorCambio, so the user
    // cannot type into it.
    DBEditVALOR_TOTAL_CONVERSAO->SetEnabled(false);
    DBEditVALOR_TOTAL_CONVERSAO->SetColor(ui::clMenu);
    for (ui::TDBEdit *e : {DBEditVALOR_TOTAL, DBEditVALOR_CAMBIO, DBEditVALOR_TOTAL_CONVERSAO})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBEditMOEDA = Campo(t, "Moeda", "DBEditMOEDA", DS_Contrato, "MOEDA", 280, 8, 50);
    SpeedButton2 = BotaoPesquisa(t, "SpeedButton2", DBEditMOEDA);
    DBEditINDICE = Descricao(t, "DBEditINDICE", DS_Contrato, "INDICE", SpeedButton2, 180);
    // Only reserves a frameless area of 480 by 130 beside the dates and values; this form puts no
    // control in it.
    PanelProdutoFinanceiro = new ui::TPanel(t, QStringLiteral("PanelProdutoFinanceiro"));
    PanelProdutoFinanceiro->SetBounds(276, 50, 480, 130);
    PanelProdutoFinanceiro->setFrameShape(QFrame::NoFrame);
    Rotulo(t, QStringLiteral("Observação"), 12, 186);
    DBMemoOBSERVACAO = new ui::TDBMemo(t, QStringLiteral("DBMemoOBSERVACAO"), DS_Contrato, QStringLiteral("OBSERVACAO"));
    DBMemoOBSERVACAO->SetBounds(12, 201, 740, 90);
}

void TF_ContratoCambioDetalhe::MontaLiberacao()
{
    QWidget *t = TabMovimento;
    // Kept as a member because FormShow changes its caption according to the chart-of-accounts
    // setting. The edit below therefore gets an empty caption of its own.
    Label18 = Rotulo(t, QStringLiteral("Empenho"), 12, 8);
    Label18->setObjectName(QStringLiteral("Label18"));
    DBEditCODIGO_CONTA_CONTABIL = Campo(t, {}, "DBEditCODIGO_CONTA_CONTABIL", DS_Contrato, "CONTA", 12, 8, 80);
    SpeedButton4 = BotaoPesquisa(t, "SpeedButton4", DBEditCODIGO_CONTA_CONTABIL);
    DBEditDESC_CONTA_CONTABIL = Descricao(t, "DBEditDESC_CONTA_CONTABIL", DS_Contrato, "DESC_CONTA_CONTABIL", SpeedButton4, 300);
    DBEditCODIGO_HISTORICO = Campo(t, "Histórico", "DBEditCODIGO_HISTORICO", DS_Contrato, "CODIGO_HISTORICO", 12, 52, 80);
    SpeedButton5 = BotaoPesquisa(t, "SpeedButton5", DBEditCODIGO_HISTORICO);
    DBEditDESC_HISTORICO = Descricao(t, "DBEditDESC_HISTORICO", DS_Contrato, "DESC_HISTORICO", SpeedButton5, 300);
    // This edit holds the release date DATA_CREDITO. EstadoControlesContrato treats it apart from
    // the other fields that lock after creation.
    cxDBDateEdit1 = Data(t, "Data Liberação", "cxDBDateEdit1", DS_Contrato, "DATA_CREDITO", 12, 96);
    DBEditCODIGO_OBJETO_CUSTO =
        Campo(t, "Objeto Custo", "DBEditCODIGO_OBJETO_CUSTO", DS_Contrato, "CODIGO_OBJETO_CUSTO", 12, 140, 80);
    b_objeto_custo = BotaoPesquisa(t, "b_objeto_custo", DBEditCODIGO_OBJETO_CUSTO);
    DBEditDESC_OBJETO_CUSTO = Descricao(t, "DBEditDESC_OBJETO_CUSTO", DS_Contrato, "DESC_OBJETO_CUSTO", b_objeto_custo, 300);

    GroupBoxMovimentoBancario = new ui::TGroupBox(t, QStringLiteral("GroupBoxMovimentoBancario"));
    GroupBoxMovimentoBancario->SetCaption(QStringLiteral("Movimento Bancário"));
    GroupBoxMovimentoBancario->SetBounds(470, 4, 280, 180);
    QWidget *g = GroupBoxMovimentoBancario;
    // The table holds the addresses of the members, so the loop can create each pair and store it
    // in the form. The rows fall at 22, 70 and 118.
    const struct {
        ui::TLabel **rotulo;
        ui::TDBEdit **edit;
        const char *nome, *campo;
    } valores[] = {{&LabelValorContratoCC, &DBEditVALOR_CONTRATO_CC, "DBEditVALOR_CONTRATO_CC", "VALOR_CONTRATO_CC"},
                   {&LabelValorDesagio, &DBEditVALOR_DESAGIO, "DBEditVALOR_DESAGIO", "VALOR_DESAGIO"},
                   {&LabelValorLiquido, &DBEditVALOR_LIQUIDO_CONTRATO_CC, "DBEditVALOR_LIQUIDO_CONTRATO_CC",
                    "VALOR_LIQUIDO_CONTRATO_CC"}};
    int y = 22;
    for (const auto &v : valores) {
        *v.rotulo = Rotulo(g, {}, 12, y);
        *v.edit = Campo(g, {}, v.nome, DS_Contrato, v.campo, 12, y, 150);
        (*v.edit)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += 48;
    }
    LabelValorContratoCC->setObjectName(QStringLiteral("LabelValorContratoCC"));
    LabelValorDesagio->setObjectName(QStringLiteral("LabelValorDesagio"));
    LabelValorLiquido->setObjectName(QStringLiteral("LabelValorLiquido"));
    // Contract value and net value are written by atualizaValoresMovimentoBancario, which leaves
    // the discount as the one amount of this group the user types.
    for (ui::TDBEdit *e : {DBEditVALOR_CONTRATO_CC, DBEditVALOR_LIQUIDO_CONTRATO_CC})
        SomenteLeitura(e);
    // Must follow the loop and the three names above, since it writes the captions of labels
    // created there. The contract may not be open yet at this point, and the method allows for
    // that.
    atribuirCifraMovimentoBancario();
}

void TF_ContratoCambioDetalhe::MontaMovimentos()
{
    // One query serves the movements tab and the expenses tab: the parameter tipo is M for the
    // first and D for the second, so the two tabs never hold their rows at the same time.
    Q_MovimentoContrato.Name = QStringLiteral("Q_MovimentoContrato");
    // Commitment and history outer-joined: a row whose code has no match still shows.
    Q_MovimentoContrato.SQL().SetText(QStringLiteral(
        "SELECT /*PRG# 7489*/ M.*, C.numero_conta, C.nome nome_conta_corrente, I.cifra cifra_moeda_conta,\n"
        "       E.descricao descricao_empenho, H.descricao descricao_historico, H.codigo_especie_movimento\n"
        "  FROM tolva_fin.contrato_cambio_movimento M\n"
        "  JOIN tolva_fin.conta_corrente C ON C.sequencial_conta_corrente = M.sequencial_conta_corrente\n"
        "  JOIN tolva_fin.indice I ON I.codigo_indice = C.codigo_indice\n"
        "  LEFT JOIN tolva_ger.empenho E ON E.codigo_empenho = M.codigo_empenho\n"
        "  LEFT JOIN tolva_fin.historico_bancario H ON H.codigo_historico_bancario = M.codigo_historico\n"
        " WHERE M.tipo = :tipo\n"
        "   AND M.id_contrato_cambio = :id_contrato_cambio\n"
        " ORDER BY M.data"));
    Q_MovimentoContrato.DeclareFieldType(QStringLiteral("DATA"), db::ftDate);
    // The select joins other tables, so the dataset cannot be written back as it is. Posts are
    // cached and applied with the three statements below, which touch contrato_cambio_movimento
    // alone; joined columns such as the currency symbol are for display.
    Q_MovimentoContrato.SetCachedUpdates(true);
    Q_MovimentoContrato.UpdateObject = &Upd_MovimentoContrato;
    Upd_MovimentoContrato.Name = QStringLiteral("Upd_MovimentoContrato");
    Upd_MovimentoContrato.InsertSQL.SetText(QStringLiteral(
        "insert into tolva_fin.contrato_cambio_movimento\n"
        "  (ID_CONTRATO_CAMBIO_MOVIMENTO, ID_CONTRATO_CAMBIO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPENHO, CODIGO_HISTORICO,\n"
        "   DATA, VALOR, TIPO)\n"
        "values\n"
        "  (:ID_CONTRATO_CAMBIO_MOVIMENTO, :ID_CONTRATO_CAMBIO, :SEQUENCIAL_CONTA_CORRENTE, :CODIGO_EMPENHO,\n"
        "   :CODIGO_HISTORICO, :DATA, :VALOR, :TIPO)"));
    // The OLD_ parameter carries the key as it was read, so the row is still found if the key
    // field was changed in the meantime.
    Upd_MovimentoContrato.ModifySQL.SetText(QStringLiteral(
        "update tolva_fin.contrato_cambio_movimento\n"
        "   set SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE, CODIGO_EMPENHO = :CODIGO_EMPENHO,\n"
        "       CODIGO_HISTORICO = :CODIGO_HISTORICO, DATA = :DATA, VALOR = :VALOR, TIPO = :TIPO\n"
        " where ID_CONTRATO_CAMBIO_MOVIMENTO = :OLD_ID_CONTRATO_CAMBIO_MOVIMENTO"));
    Upd_MovimentoContrato.DeleteSQL.SetText(QStringLiteral(
        "delete from tolva_fin.contrato_cambio_movimento\n"
        " where ID_CONTRATO_CAMBIO_MOVIMENTO = :OLD_ID_CONTRATO_CAMBIO_MOVIMENTO"));
    // AfterInsert supplies the keys, BeforePost may refuse the row, and AfterOpen and AfterPost
    // refresh the footer's currency.
    Q_MovimentoContrato.AfterInsert = [this](db::TDataSet &d) { Q_MovimentoContratoAfterInsert(d); };
    Q_MovimentoContrato.BeforePost = [this](db::TDataSet &d) { Q_MovimentoContratoBeforePost(d); };
    Q_MovimentoContrato.AfterOpen = [this](db::TDataSet &d) { Q_MovimentoContratoAfterOpen(d); };
    Q_MovimentoContrato.AfterPost = [this](db::TDataSet &d) { Q_MovimentoContratoAfterPost(d); };
    DS_MovimentoContrato.Name = QStringLiteral("DS_MovimentoContrato");
    DS_MovimentoContrato.SetDataSet(&Q_MovimentoContrato);

    Q_ValidaValorMovimento.Name = QStringLiteral("Q_ValidaValorMovimento");
    // Movements in another currency than the contract's are divided by its
    // quotation; without a quotation they count as 0 instead of failing.
    const QString soma = QStringLiteral(
        "NVL(ROUND(SUM(DECODE(M.tipo, '%1', DECODE(C.codigo_indice, :moeda_contrato, M.valor,"
        " (M.valor / NULLIF(:valor_cambio, 0))), 0)), 2), 0)");
    // The inner sums have no GROUP BY, so one row comes back even without movements. Take a
    // contract of 1000 at a quotation of 5: a movement of 300 in its currency and one of 500 in
    // another give 300 + 500 / 5 = 400 and leave 600 open. Expenses are summed apart and do not
    // lower the open amount. The last condition leaves out one movement, so that a row being
    // changed is not counted with its old value.
    Q_ValidaValorMovimento.SQL().SetText(
        "SELECT /*PRG# 7489*/ X.VALOR_MOEDA_CONTRATO, X.VALOR_DESPESA_CONTRATO,\n"
        "       (:valor_contrato - X.VALOR_MOEDA_CONTRATO) VALOR_ABERTO\n"
        "  FROM (SELECT " + soma.arg('M') + " VALOR_MOEDA_CONTRATO,\n"
        "               " + soma.arg('D') + " VALOR_DESPESA_CONTRATO\n"
        "          FROM tolva_fin.contrato_cambio_movimento M\n"
        "          JOIN tolva_fin.conta_corrente C ON C.sequencial_conta_corrente = M.sequencial_conta_corrente\n"
        "         WHERE M.id_contrato_cambio = :id_contrato_cambio\n"
        "           AND M.id_contrato_cambio_movimento <> :id_contrato_cambio_movimento) X");
    for (const char *c : {"VALOR_MOEDA_CONTRATO", "VALOR_DESPESA_CONTRATO", "VALOR_ABERTO"})
        Q_ValidaValorMovimento.DeclareFieldType(QString::fromLatin1(c), db::ftFloat);
    // The display formats are set after each opening, and the handler then reloads the labels that
    // show them.
    Q_ValidaValorMovimento.AfterOpen = [this](db::TDataSet &d) { Q_ValidaValorMovimentoAfterOpen(d); };
    DS_ValidaValorMovimento.Name = QStringLiteral("DS_ValidaValorMovimento");
    DS_ValidaValorMovimento.SetDataSet(&Q_ValidaValorMovimento);

    // Both tabs are built over the same two data sources, so opening the rows for one tab also
    // changes what the other grid is bound to. PageControl1Change reopens with the right type when
    // the user switches.
    const TAbaMovimento m = MontaAbaMovimento(
        TabMovimentoFechado, &DS_MovimentoContrato, DS_Contrato, &DS_ValidaValorMovimento, "cxGrid2",
        "cxGrid2DBTableView1", {"B_Adiciona", "B_Altera", "B_Exclui"},
        {"lbValorContrato", "lbValorMovimento", "lbValorAberto", "lbValorDespesasMov"});
    cxGrid2 = m.grid, cxGrid2DBTableView1 = m.view;
    B_Adiciona = m.adiciona, B_Altera = m.altera, B_Exclui = m.exclui;
    lbCaptionValorContrato = m.rotulos[0], lbCaptionValorMovimento = m.rotulos[1];
    lbCaptionValorAberto = m.rotulos[2], lbCaptionValorDespesasMov = m.rotulos[3];
    lbValorContrato = m.valores[0], lbValorMovimento = m.valores[1], lbValorAberto = m.valores[2];
    lbValorDespesasMov = m.valores[3];
    const TAbaMovimento d = MontaAbaMovimento(
        TabDespesasFinanceiras, &DS_MovimentoContrato, DS_Contrato, &DS_ValidaValorMovimento, "cxGrid3",
        "cxGridDBTableView1", {"b_AdicionaDespesa", "b_AlteraDespesa", "b_ExcluirDespesa"},
        {"lbValorContratoCambio", "lbValorMovimentoBancario", "lbValorAbertoContrato", "lbValorDespesas"});
    cxGrid3 = d.grid, cxGridDBTableView1 = d.view;
    b_AdicionaDespesa = d.adiciona, b_AlteraDespesa = d.altera, b_ExcluirDespesa = d.exclui;
    lbCaptionValorContratoCambio = d.rotulos[0], lbCaptionValorMovimentoBancario = d.rotulos[1];
    lbCaptionValorAbertoContrato = d.rotulos[2], lbCaptionValorDespesas = d.rotulos[3];
    lbValorContratoCambio = d.valores[0], lbValorMovimentoBancario = d.valores[1];
    lbValorAbertoContrato = d.valores[2], lbValorDespesas = d.valores[3];
    // Each pair of buttons shares one handler, which tells movement from expense by comparing
    // Sender with the button of the movements tab.
    for (ui::TSpeedButton *b : {B_Adiciona, b_AdicionaDespesa})
        b->OnClick = [this](QObject *s) { B_AdicionaClick(s); };
    for (ui::TSpeedButton *b : {B_Altera, b_AlteraDespesa})
        b->OnClick = [this](QObject *s) { B_AlteraClick(s); };
    for (ui::TSpeedButton *b : {B_Exclui, b_ExcluirDespesa})
        b->OnClick = [this](QObject *s) { B_ExcluiClick(s); };
}

void TF_ContratoCambioDetalhe::MontaOrdens()
{
    // The analytic SUM repeats the total of the ties on each row, so the total can be read from
    // whichever row is current. Bank, currency and invoice are outer-joined, so a tie still shows
    // when one of them is missing.
    Q_OrdensPagamento.Name = QStringLiteral("Q_OrdensPagamento");
    Q_OrdensPagamento.SQL().SetText(QStringLiteral(
        "SELECT OPC.ID_ORDEM_PAGAMENTO_CONTRATO, OPC.ID_ORDEM_PAGAMENTO_ITEM, OPC.ID_CONTRATO_CAMBIO, OPC.VALOR_VINCULADO,\n"
        "       OP.DATA, OP.ID_ORDEM_PAGAMENTO, OP.NUMERO_ORDEM_PAGAMENTO, OP.CODIGO_BANCO, B.NOME DESCRICAO_BANCO,\n"
        "       I.CIFRA || ' - ' || I.DESCRICAO DESCRICAO_MOEDA,\n"
        "       'Ordem Venda (' || OV.ID_ORDEM_VENDA || ')' ||  DECODE(IV.ID_INVOICE, NULL, NULL, ' Invoice (' || "
        "IV.NUMERO_INVOICE || ')') DESCRICAO_ORDEM_PAGAMENTO,\n"
        "       SUM(OPC.VALOR_VINCULADO) OVER() TOTAL_VALOR_VINCULADO\n"
        "  FROM TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO OPC\n"
        "  JOIN TOLVA_FIN.ORDEM_PAGAMENTO_ITEM OPI ON OPI.ID_ORDEM_PAGAMENTO_ITEM = OPC.ID_ORDEM_PAGAMENTO_ITEM\n"
        "  JOIN TOLVA_FIN.ORDEM_PAGAMENTO OP ON OP.ID_ORDEM_PAGAMENTO = OPI.ID_ORDEM_PAGAMENTO\n"
        "  LEFT JOIN TOLVA_FIN.BANCO B ON B.CODIGO_BANCO = OP.CODIGO_BANCO\n"
        "  LEFT JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = OP.CODIGO_INDICE\n"
        "  JOIN TOLVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = OPI.ID_ORDEM_VENDA\n"
        "  LEFT JOIN TOLVA_VEN.INVOICE IV ON IV.ID_INVOICE = OPI.ID_INVOICE\n"
        " WHERE OPC.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"));
    Q_OrdensPagamento.DeclareFieldType(QStringLiteral("DATA"), db::ftDate);
    Q_OrdensPagamento.DeclareFieldType(QStringLiteral("DESCRICAO_MOEDA"), db::ftString, 80);
    Q_OrdensPagamento.DeclareFieldType(QStringLiteral("DESCRICAO_ORDEM_PAGAMENTO"), db::ftString, 120);
    Q_OrdensPagamento.DeclareFieldType(QStringLiteral("TOTAL_VALOR_VINCULADO"), db::ftFloat);
    // As with the movements, the select is a join, so posts are cached and written by statements
    // that name only the columns of the tie.
    Q_OrdensPagamento.SetCachedUpdates(true);
    Q_OrdensPagamento.UpdateObject = &UPD_OrdensPagamento;
    UPD_OrdensPagamento.Name = QStringLiteral("UPD_OrdensPagamento");
    UPD_OrdensPagamento.InsertSQL.SetText(QStringLiteral(
        "INSERT INTO TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO\n"
        "  (ID_ORDEM_PAGAMENTO_CONTRATO, ID_ORDEM_PAGAMENTO_ITEM, ID_CONTRATO_CAMBIO, VALOR_VINCULADO)\n"
        "VALUES (:ID_ORDEM_PAGAMENTO_CONTRATO, :ID_ORDEM_PAGAMENTO_ITEM, :ID_CONTRATO_CAMBIO, :VALOR_VINCULADO)"));
    UPD_OrdensPagamento.ModifySQL.SetText(QStringLiteral(
        "UPDATE TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO\n"
        "   SET ID_ORDEM_PAGAMENTO_CONTRATO = :ID_ORDEM_PAGAMENTO_CONTRATO, ID_ORDEM_PAGAMENTO_ITEM = :ID_ORDEM_PAGAMENTO_ITEM,\n"
        "       ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO, VALOR_VINCULADO = :VALOR_VINCULADO\n"
        " WHERE ID_ORDEM_PAGAMENTO_CONTRATO = :OLD_ID_ORDEM_PAGAMENTO_CONTRATO"));
    UPD_OrdensPagamento.DeleteSQL.SetText(QStringLiteral(
        "DELETE FROM TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO WHERE ID_ORDEM_PAGAMENTO_CONTRATO = :OLD_ID_ORDEM_PAGAMENTO_CONTRATO"));
    Q_OrdensPagamento.AfterOpen = [this](db::TDataSet &d) { Q_OrdensPagamentoAfterOpen(d); };
    Q_OrdensPagamento.AfterInsert = [this](db::TDataSet &d) { Q_OrdensPagamentoAfterInsert(d); };
    Q_OrdensPagamento.BeforePost = [this](db::TDataSet &d) { Q_OrdensPagamentoBeforePost(d); };
    DS_OrdensPagamento.Name = QStringLiteral("DS_OrdensPagamento");
    DS_OrdensPagamento.SetDataSet(&Q_OrdensPagamento);

    // Compares what an item offers with what its contracts already use. The old Oracle outer join
    // (+) keeps an item without ties, whose sum is then 0. The item's own amount is repeated on
    // each joined row, so MAX picks it once: ties of 200 and 100 on an item of 500 give 300 and
    // 500.
    Q_SaldoOrdemPagamentoItem.Name = QStringLiteral("Q_SaldoOrdemPagamentoItem");
    Q_SaldoOrdemPagamentoItem.SQL().SetText(QStringLiteral(
        "select sum(nvl(opc.valor_vinculado, 0)) valor_vinculado_contrato,\n"
        "       max(opi.valor_vinculado) valor_vinculado\n"
        "  from tolva_fin.ordem_pagamento_item opi, tolva_fin.ordem_pagamento_contrato opc\n"
        " where opc.id_ordem_pagamento_item(+) = opi.id_ordem_pagamento_item\n"
        "   and opi.id_ordem_pagamento_item = :id_ordem_pagamento_item"));
    Q_SaldoOrdemPagamentoItem.DeclareFieldType(QStringLiteral("VALOR_VINCULADO_CONTRATO"), db::ftFloat);
    Q_SaldoOrdemPagamentoItem.DeclareFieldType(QStringLiteral("VALOR_VINCULADO"), db::ftFloat);

    QWidget *t = tabOrdensPagamento;
    auto *barra = new ui::TPanel(t, QStringLiteral("tabOrdensPagamento_Botoes"));
    barra->SetAlign(ui::alTop);
    barra->SetHeight(30);
    btnAdicionaOrdemPagamento = BotaoBarra(barra, "btnAdicionaOrdemPagamento", "Adiciona", 4);
    btnAlteraOrdemPagamento = BotaoBarra(barra, "btnAlteraOrdemPagamento", "Altera", 88);
    btnExcluiOrdemPagamento = BotaoBarra(barra, "btnExcluiOrdemPagamento", "Exclui", 172);
    btnAdicionaOrdemPagamento->OnClick = [this](QObject *s) { btnAdicionaOrdemPagamentoClick(s); };
    btnAlteraOrdemPagamento->OnClick = [this](QObject *s) { btnAlteraOrdemPagamentoClick(s); };
    btnExcluiOrdemPagamento->OnClick = [this](QObject *s) { btnExcluiOrdemPagamentoClick(s); };
    cxGridOrdensPagamento = new ui::TcxGrid(t, QStringLiteral("cxGridOrdensPagamento"));
    cxGridOrdensPagamento->SetAlign(ui::alClient);
    cxGridOrdensPagamentoDBTV = cxGridOrdensPagamento->CreateView(QStringLiteral("cxGridOrdensPagamentoDBTV"));
    cxGridOrdensPagamentoDBTV->SetDataSource(&DS_OrdensPagamento);
    cxGridOrdensPagamentoDBTV->Site()->ReadOnly = true;
    const struct {
        const char *campo, *caption;
        int largura;
    } colunas[] = {{"DATA", "Data", 80}, {"NUMERO_ORDEM_PAGAMENTO", "Número", 110}, {"CODIGO_BANCO", "Banco Recebedor", 115},
                   {"DESCRICAO_BANCO", "Nome", 200}, {"DESCRICAO_MOEDA", "Moeda", 175}, {"VALOR_VINCULADO", "Valor", 110}};
    for (const auto &c : colunas) {
        auto *col = cxGridOrdensPagamentoDBTV->CreateColumn(QStringLiteral("cxGridOrdensPagamentoDBTV") + c.campo, c.campo,
                                                            QString::fromUtf8(c.caption), c.largura);
        col->ReadOnly = true;
        // The footer sums the tied amounts shown in the grid.
        if (QLatin1String(c.campo) == QLatin1String("VALOR_VINCULADO")) {
            col->FooterKind = ui::skSum;
            col->FooterFormat = QStringLiteral(",0.00");
            col->Alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
    cxGridOrdensPagamentoDBTV->SetFooter(true);
}

// ---- life cycle

void TF_ContratoCambioDetalhe::FormCreate(QObject *Sender)
{
    // The base class goes first, and then the parts that need a complete form.
    TF_DetailGrid5::FormCreate(Sender);
    Q_ContaContabil.Name = QStringLiteral("Q_ContaContabil");
    // POSSUI_OBJETO_CUSTO is the number of cost objects linked to the account, not a flag.
    // CODIGO_OBJETO_CUSTO is filled only when there is exactly one, because only then can
    // verifica_conta_contabil choose it for the user; the outer join keeps the row when it is
    // null.
    Q_ContaContabil.SQL().SetText(
        "SELECT /*PRG# 7489*/ X.*, O.DESCRICAO\n"
        "  FROM (SELECT E.CODIGO_EMPENHO, NVL(C.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,\n"
        "               (SELECT COUNT(*) FROM TOLVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
        "                 WHERE CO.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,\n"
        "               (SELECT CASE WHEN COUNT(*) = 1 THEN MAX(CO.CODIGO_OBJETO_CUSTO) END\n"
        "                  FROM TOLVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO\n"
        "                 WHERE CO.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) CODIGO_OBJETO_CUSTO,\n"
        "               C.CODIGO_CONTA_CONTABIL, C.CONTA\n"
        "          FROM TOLVA_GER.EMPENHO E\n"
        "          JOIN TOLVA_FIS.CONTA_CONTABIL C ON E.CODIGO_EMPENHO = C.CONTA\n"
        "         WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO\n"
        "           AND " + EmpresaOuFilial("C") + ") X\n"
        "  LEFT JOIN TOLVA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = X.CODIGO_OBJETO_CUSTO");
    for (const char *c : {"POSSUI_CENTRO_CUSTO", "POSSUI_OBJETO_CUSTO", "CODIGO_OBJETO_CUSTO"})
        Q_ContaContabil.DeclareFieldType(QString::fromLatin1(c), db::ftInteger);

    // The child forms exist before the factories run, so an extension can already find them.
    // DoCreate is called here explicitly after construction.
    F_ContratoCambioDetalheMovimento = new TF_ContratoCambioDetalheMovimento(this);
    F_ContratoCambioDetalheMovimento->DoCreate();
    F_ContratoCambioDetalheOrdemPagamento = new TF_ContratoCambioDetalheOrdemPagamento(this);
    F_ContratoCambioDetalheOrdemPagamento->DoCreate();
    // A factory may return nothing for this form, and then nothing is kept. The order of
    // registration is the order in which extensions are called later.
    for (const FabricaExtensaoDetalhe &f : Fabricas())
        if (auto e = f(*this))
            m_extensoes.push_back(std::move(e));
}

void TF_ContratoCambioDetalhe::FormDestroy(QObject *Sender)
{
    TF_DetailGrid5::FormDestroy(Sender);
    // Extensions are released first, while the child forms and the controls they may refer to
    // still exist. The pointers are set to null after each delete, so a later test does not see a
    // dead form.
    m_extensoes.clear();
    delete F_ContratoCambioDetalheMovimento;
    F_ContratoCambioDetalheMovimento = nullptr;
    delete F_ContratoCambioDetalheOrdemPagamento;
    F_ContratoCambioDetalheOrdemPagamento = nullptr;
}

void TF_ContratoCambioDetalhe::FormShow(QObject *Sender)
{
    TF_DetailGrid5::FormShow(Sender);
    // Built anew at each showing, so the name is not carried over from an earlier one.
    NomeArquivoXls = contratos::ArquivoPlanilhaJuros();
    // The number mask follows the company of the record being edited.
    Browse->AplicaMascaraContrato(Contrato().FieldValues(QStringLiteral("CODIGO_EMPRESA")));
    // Makes the number appear again under the mask just applied; the text on screen was formatted
    // before it.
    DBEdit1->Reload();
    // The extensions are prepared before the currency captions, which are passed on to them by
    // atribuirCifraMoeda.
    for (auto &e : m_extensoes)
        e->Mostra();
    atribuirCifraMoeda();
    atribuirCifraMovimentoBancario();
    PageControl1->SetActivePage(TabGeral);
    // Read at each showing, so a changed setting works without restarting. A value that is not a
    // number gives 0. The setting also steers the account search, the cost-object rules and the
    // check of a movement's commitment.
    plano_contas_unificado = int(U_TOLVA::BuscaConfiguracao(QStringLiteral("plano_contas_unificado")).toDouble());
    Label18->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho"));
    // An existing contract needs the cost-object button and edit set to match its account. A new
    // one has no account yet, and the exit handler of that field does the same later.
    if (Contrato().State() == db::dsEdit && plano_contas_unificado == 1)
        verifica_conta_contabil(Contrato().FieldByName(QStringLiteral("CONTA")).AsFloat());
    // Called by hand, because showing a record is not a click and the tabs must still match its
    // operation.
    cxDBRadioGroupOPERACAOClick(cxDBRadioGroupOPERACAO);
    EstadoControlesContrato();
}

void TF_ContratoCambioDetalhe::EstadoControlesContrato()
{
    // Controls are changed only for a contract being edited or inserted; in other states the locks
    // stay as they were.
    const auto estado = Contrato().State();
    if (estado == db::dsEdit || estado == db::dsInsert) {
        // What decides the contract's nature is chosen only when it is created.
        const bool novo = estado == db::dsInsert;
        // The release date is required at every save, so a contract stored
        // without one keeps it enterable until it has one.
        const bool semLiberacao = Contrato().FieldByName(QStringLiteral("DATA_CREDITO")).IsNull();
        for (QWidget *w : std::initializer_list<QWidget *>{cxDBRadioGroupOPERACAO, DBEditCODIGO_BANCO, SpeedButton1,
                                                           DBEditMOEDA, SpeedButton2, DBEditVALOR_CAMBIO,
                                                           DBEditCONTA_CORRENTE, SpeedButton3, cxDBDateEdit1}) {
            // In insert each listed control is free. In edit they are locked, with one exception:
            // the release date stays open while it is null. A contract saved with a release date
            // therefore opens with that field locked.
            const bool livre = novo || (w == cxDBDateEdit1 && semLiberacao);
            ui::TControl *c = ui::AsControl(w);
            c->SetEnabled(livre);
            // Search buttons are in the same list but are not edits, so they are enabled or
            // disabled without a change of colour.
            if (dynamic_cast<ui::TCustomEdit *>(w))
                c->SetColor(livre ? ui::clWindow : ui::clMenu);
        }
    }
    // Repeated outside the condition, so the calculated amount stays locked whatever state the
    // contract is in.
    DBEditVALOR_TOTAL_CONVERSAO->SetEnabled(false);
    DBEditVALOR_TOTAL_CONVERSAO->SetColor(ui::clMenu);
}

void TF_ContratoCambioDetalhe::ExigeDireito(bool negado, const QString &mensagem)
{
    // The argument is a denial, not a permission: false lets the caller go on. When denied, the
    // warning comes first and Abort then ends the whole action with an exception, so the code
    // after the call does not run.
    if (!negado)
        return;
    ui::MessageDlg(mensagem, ui::mtWarning, ui::mbOK);
    rtl::Abort();
}

void TF_ContratoCambioDetalhe::Grava()
{
    // Read-only mode and the rights hold for every path that saves, the
    // buttons of the tabs included.
    frame::LeDireitos(NO_Insert, NO_Update, NO_Delete);
    // The state decides which right applies, and it must be read before the base class saves,
    // because saving changes it.
    if (Contrato().State() == db::dsInsert)
        ExigeDireito(NO_Insert, QStringLiteral("Usuário sem permissão para incluir registros."));
    else
        ExigeDireito(NO_Update, QStringLiteral("Usuário sem permissão para alterar registros."));
    // Reached only when neither check above raised, so the base class never starts to save without
    // the right.
    TF_DetailGrid5::Grava();
}

void TF_ContratoCambioDetalhe::GravaContratoParaFilhos(bool tambemEmEdicao)
{
    // Child rows store ID_CONTRATO_CAMBIO, so a contract still being inserted must be saved before
    // they are. With tambemEmEdicao the pending changes of an existing contract are saved as well;
    // without it they stay pending.
    const auto estado = Contrato().State();
    if (estado == db::dsInsert || (tambemEmEdicao && estado == db::dsEdit))
        Grava();
    // Saving leaves the contract in browse state. It is opened for editing again, so the user can
    // go on with the form as before.
    if (Contrato().State() == db::dsBrowse && !Contrato().IsEmpty())
        Contrato().Edit();
}

// ---- lookups

bool TF_ContratoCambioDetalhe::Pesquisa(ui::TDBEdit *edit, const QString &sql, int resultField, int defaultField,
                                        int defaultOperator, const QString &campo, const QVariantMap &binds)
{
    // Supplies the form and the contract record for each search button. The result says whether a
    // choice was made, which only the account search uses.
    return PesquisaNoCampo(*this, edit, Contrato(), campo, sql, resultField, defaultField, defaultOperator, binds);
}

static QVariantMap EmpresaDoContrato(const db::TQuery &c)
{
    // The company is taken from the contract and not from the user's session, so the searches
    // match the record being edited.
    return {{QStringLiteral("CODIGO_EMPRESA"), c.FieldValues(QStringLiteral("CODIGO_EMPRESA"))}};
}

void TF_ContratoCambioDetalhe::SpeedButton1Click(QObject *)
{
    Pesquisa(DBEditCODIGO_BANCO, QStringLiteral("SELECT /*PRG# 7489*/ B.CODIGO_BANCO \"Código\", B.NOME \"Nome\" FROM TOLVA_FIN.BANCO B"),
             1, 2, 3, QStringLiteral("CODIGO_BANCO"));
}

void TF_ContratoCambioDetalhe::SpeedButton2Click(QObject *)
{
    Pesquisa(DBEditMOEDA,
             QStringLiteral("SELECT /*PRG# 7489*/ I.CODIGO_INDICE \"Código\", I.DESCRICAO \"Descrição\" FROM TOLVA_FIN.INDICE I"), 1,
             2, 3, QStringLiteral("MOEDA"));
}

void TF_ContratoCambioDetalhe::SpeedButton3Click(QObject *)
{
    // Offers active accounts of the contract's company. The bank is not part of this filter; the
    // check that the account belongs to the bank is made in DBEditCONTA_CORRENTEExit.
    const bool escolhida = Pesquisa(
        DBEditCONTA_CORRENTE,
        QStringLiteral("SELECT /*PRG# 7489*/ c.numero_conta \"Número Conta\", c.nome \"Nome\", a.nome \"Agência\"\n"
                       "  FROM TOLVA_FIN.CONTA_CORRENTE c JOIN TOLVA_FIN.AGENCIA a ON a.sequencial_agencia = c.sequencial_agencia\n"
                       " WHERE c.ativa = 'S' AND c.codigo_empresa = :CODIGO_EMPRESA"),
        1, 1, 1, QStringLiteral("CONTA_CORRENTE"), EmpresaDoContrato(Contrato()));
    // No choice is taken as no account: number, key and description are cleared together, so they
    // cannot disagree. The product goes too, because it depends on the account.
    if (!escolhida && ContratoEditando()) {
        for (const char *c : {"SEQUENCIAL_CONTA_CORRENTE", "DESC_CONTA_CORRENTE", "CONTA_CORRENTE"})
            Contrato().FieldByName(QString::fromLatin1(c)).Clear();
        LimpaCamposProdutoFinanceiro();
    }
    // Runs after a choice and after a clearing, so that a contract left without a product is
    // offered one for its present data.
    alimentaInformacoesProduto();
}

void TF_ContratoCambioDetalhe::SpeedButton4Click(QObject *)
{
    // The select is wrapped as X because the clause below joins on its quoted column "Conta". The
    // result is column 2, the account, while the search starts on column 1, the description.
    QString sql = "SELECT X.* FROM (SELECT /*PRG# 7489*/ NVL(C.DESCRICAO,'-') \"Descrição\", C.CONTA \"Conta\"\n"
                  "  FROM TOLVA_FIS.CONTA_CONTABIL C JOIN TOLVA_GER.EMPENHO E ON C.CONTA = E.CODIGO_EMPENHO\n"
                  " WHERE C.ATIVA = 1 AND " + EmpresaOuFilial("C") + ") X";
    // With the unified chart, only accounts without children are offered. The company filter is
    // repeated under the alias cc, so the joined account must belong to the same company or its
    // parent.
    if (plano_contas_unificado == 1)
        sql += "\n JOIN TOLVA_FIS.CONTA_CONTABIL cc ON X.\"Conta\" = cc.conta\n WHERE " + EmpresaOuFilial("cc") +
               "\n   AND tolva_fis.pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0";
    Pesquisa(DBEditCODIGO_CONTA_CONTABIL, sql, 2, 1, 1, QStringLiteral("CONTA"), EmpresaDoContrato(Contrato()));
}

void TF_ContratoCambioDetalhe::SpeedButton5Click(QObject *)
{
    Pesquisa(DBEditCODIGO_HISTORICO,
             QStringLiteral("  SELECT descricao \"Descrição\", codigo_historico_bancario \"Código\"     FROM tolva_fin.historico_bancario"),
             2, 1, 1, QStringLiteral("CODIGO_HISTORICO"));
}

void TF_ContratoCambioDetalhe::b_objeto_custoClick(QObject *)
{
    // The button is enabled or locked by verifica_conta_contabil, and the handler can also be
    // reached without a click on it, so it asks again.
    if (!b_objeto_custo->Enabled())
        return;
    QString sql;
    QVariantMap binds;
    if (plano_contas_unificado != 0) {
        // Refreshes Q_ContaContabil for the account now in the record, since the count of linked
        // objects below is read from it. The call may also fill or clear the cost object and puts
        // the contract into edit state.
        verifica_conta_contabil(Contrato().FieldByName(QStringLiteral("CONTA")).AsFloat());
        sql = QStringLiteral("SELECT /*PRG# 7489*/ O.Descricao \"Descrição\", O.Codigo_Objeto_Custo \"Código\"   FROM "
                             "TOLVA_GER.Objeto_Custo O WHERE O.Ativo = 1  ");
        const qint64 objetos = Q_ContaContabil.IsEmpty() ? 0 : Q_ContaContabil.FieldByName("POSSUI_OBJETO_CUSTO").AsInteger();
        // With more than one linked object the list is narrowed to those of the account. With
        // none, each active object is offered.
        if (plano_contas_unificado == 1 && objetos > 1) {
            sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM TOLVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO co "
                                  "WHERE co.codigo_objeto_custo = O.Codigo_Objeto_Custo "
                                  "AND co.codigo_conta_contabil = :CODIGO_CONTA_CONTABIL)");
            binds[QStringLiteral("CODIGO_CONTA_CONTABIL")] = Q_ContaContabil.FieldValues(QStringLiteral("CODIGO_CONTA_CONTABIL"));
        }
    } else {
        // Without the unified chart, the objects allowed are those tied to the commitment within
        // the contract's company, so both values are bound.
        sql = QStringLiteral("SELECT /*PRG# 7489*/ O.Descricao \"Descrição\", O.Codigo_Objeto_Custo \"Código\"\n"
                             "  FROM TOLVA_GER.Objeto_Custo O JOIN TOLVA_GER.Empenho_Conta E ON E.Codigo_Objeto_Custo = O.Codigo_Objeto_Custo\n"
                             " WHERE E.Codigo_Empenho = :CONTA AND E.Codigo_Empresa = :CODIGO_EMPRESA AND O.Ativo = 1");
        binds = EmpresaDoContrato(Contrato());
        binds[QStringLiteral("CONTA")] = Contrato().FieldValues(QStringLiteral("CONTA"));
    }
    Pesquisa(DBEditCODIGO_OBJETO_CUSTO, sql, 2, 1, 3, QStringLiteral("CODIGO_OBJETO_CUSTO"), binds);
}

// ---- exit handlers

void TF_ContratoCambioDetalhe::DBEditCODIGO_BANCOExit(QObject *)
{
    db::TField &banco = Contrato().FieldByName(QStringLiteral("CODIGO_BANCO"));
    // Only the bank's name is fetched here. An unknown code is not refused at this point.
    if (!banco.IsNull() && ContratoEditando())
        Contrato().FieldByName(QStringLiteral("BANCO"))
            .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.BANCO"), QStringLiteral("NOME"),
                                          QStringLiteral("CODIGO_BANCO"), QString(), banco.Value()));
    alimentaInformacoesProduto();
}

void TF_ContratoCambioDetalhe::DBEditMOEDAExit(QObject *)
{
    if (!ContratoEditando())
        return;
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("select descricao, cifra, tolva_fin.valor_indice(codigo_indice, SYSDATE) valor  from "
                                         "tolva_fin.indice where codigo_indice = :codigo_indice "),
                          {{QStringLiteral("codigo_indice"), Contrato().FieldValues(QStringLiteral("MOEDA"))}});
    db::TQuery &c = Contrato();
    // An unknown currency code clears both texts, so no symbol of the previous currency stays on
    // the record.
    c.FieldByName(QStringLiteral("INDICE")).SetValue(q->IsEmpty() ? QVariant() : q->FieldValues(QStringLiteral("DESCRICAO")));
    c.FieldByName(QStringLiteral("CIFRA")).SetValue(q->IsEmpty() ? QVariant() : q->FieldValues(QStringLiteral("CIFRA")));
    // Today's value of the index is only a proposal: a quotation already on the contract is kept,
    // even when the currency changes.
    if (c.FieldByName(QStringLiteral("VALOR_CAMBIO")).IsNull() && !q->IsEmpty())
        c.FieldByName(QStringLiteral("VALOR_CAMBIO")).SetValue(q->FieldValues(QStringLiteral("VALOR")));
    atribuirCifraMoeda();
}

void TF_ContratoCambioDetalhe::DBEditVALOR_TOTALExit(QObject *)
{
    // The extensions hear of the new total before the converted amount is updated.
    for (auto &e : m_extensoes)
        e->ValorTotalAlterado();
    atualizaValorCambio();
}

void TF_ContratoCambioDetalhe::DBEditVALOR_CAMBIOExit(QObject *) { atualizaValorCambio(); }

namespace {

// A code typed into the contract, checked against its table: an empty code
// clears what depends on it; an unknown one is refused with its message and
// the same clearing; a known one fills the record from the row.
struct TConferencia {
    // The field whose code was typed. Its value decides between the empty case and the lookup, and
    // it is not itself cleared unless it also stands in limpar.
    QString campo;
    // Fields that lose their meaning without a valid code, such as its key and description.
    QStringList limpar;
    QString sql;
    QVariantMap binds;
    QString mensagem;
    QWidget *foco;
    QList<QPair<QString, QString>> copias;  // record field <- column of the row
};

// False for an empty code.
bool Confere(db::TQuery &c, const TConferencia &t, const std::function<void()> &aoLimpar = {})
{
    // One clearing serves the empty and the unknown code, so both leave the record in the same
    // state. The optional callback lets the caller clear what depends on the code outside this
    // list.
    const auto limpa = [&] {
        for (const QString &f : t.limpar)
            c.FieldByName(f).Clear();
        if (aoLimpar)
            aoLimpar();
    };
    if (Vazio(c.FieldValues(t.campo))) {
        limpa();
        return false;
    }
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q, t.sql, t.binds);
    if (q->IsEmpty()) {
        // The message comes before the clearing, and the focus is set before Abort, because Abort
        // raises and nothing after it runs. Abort also keeps the caller from going on to its next
        // steps with an unknown code.
        ui::MessageDlg(t.mensagem, ui::mtInformation, ui::mbOK);
        limpa();
        U_TOLVA::FocaControle(t.foco);
        rtl::Abort();
    }
    // Runs only with a row found, so each target field takes the value of that row, a null
    // included.
    for (const auto &[destino, origem] : t.copias)
        c.FieldByName(destino).SetValue(q->FieldValues(origem));
    return true;
}

} // namespace

void TF_ContratoCambioDetalhe::DBEditCONTA_CORRENTEExit(QObject *)
{
    if (!ContratoEditando())
        return;
    db::TQuery &c = Contrato();
    // The query below filters by bank, so without one each account would look unknown. Asking for
    // the bank first gives the user the real reason. An empty account skips this test and goes on
    // to the clearing.
    if (!Vazio(c.FieldValues(QStringLiteral("CONTA_CORRENTE"))) && c.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat() == 0) {
        ui::MessageDlg(QStringLiteral("É Necessário Informar o Banco!"), ui::mtWarning, ui::mbOK);
        U_TOLVA::FocaControle(DBEditCODIGO_BANCO);
        rtl::Abort();
    }
    // The binds are read from the record when this structure is built, so it must be created after
    // the user's value has reached the record, as it has on exit.
    const TConferencia t{
        QStringLiteral("CONTA_CORRENTE"),
        {QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), QStringLiteral("DESC_CONTA_CORRENTE")},
        QStringLiteral("SELECT C.*, I.CIFRA FROM TOLVA_FIN.CONTA_CORRENTE C, TOLVA_FIN.AGENCIA A, TOLVA_FIN.INDICE I "
                       "WHERE C.CODIGO_INDICE = I.CODIGO_INDICE AND C.SEQUENCIAL_AGENCIA = A.SEQUENCIAL_AGENCIA "
                       "AND C.ATIVA = 'S' AND C.NUMERO_CONTA = :NUMERO_CONTA "
                       "AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA AND A.CODIGO_BANCO = :CODIGO_BANCO"),
        {{QStringLiteral("NUMERO_CONTA"), c.FieldByName(QStringLiteral("CONTA_CORRENTE")).AsString()},
         {QStringLiteral("CODIGO_EMPRESA"), c.FieldValues(QStringLiteral("CODIGO_EMPRESA"))},
         {QStringLiteral("CODIGO_BANCO"), c.FieldValues(QStringLiteral("CODIGO_BANCO"))}},
        QStringLiteral("Conta Corrente inexistente ou não está ativa!"),
        DBEditCONTA_CORRENTE,
        {{QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")},
         {QStringLiteral("DESC_CONTA_CORRENTE"), QStringLiteral("NOME")},
         {QStringLiteral("CIFRA_CC"), QStringLiteral("CIFRA")},
         {QStringLiteral("CODIGO_INDICE_CC"), QStringLiteral("CODIGO_INDICE")}}};
    // False means an empty account, so there is no new currency to show. The callback clears the
    // product with the account; an unknown account does not come back here, since Confere aborts.
    if (Confere(c, t, [this] { LimpaCamposProdutoFinanceiro(); }))
        atribuirCifraMovimentoBancario();
    alimentaInformacoesProduto();
}

void TF_ContratoCambioDetalhe::DBEditCODIGO_CONTA_CONTABILExit(QObject *)
{
    if (!ContratoEditando())
        return;
    db::TQuery &c = Contrato();
    // The account typed is CONTA, while CODIGO_CONTA_CONTABIL is its key and is filled from the
    // row found. Accounts of the company and of the company it is a branch of are both accepted.
    const TConferencia t{
        QStringLiteral("CONTA"),
        {QStringLiteral("CODIGO_CONTA_CONTABIL"), QStringLiteral("DESC_CONTA_CONTABIL")},
        "SELECT * FROM TOLVA_FIS.CONTA_CONTABIL C  WHERE C.CONTA = :CONTA    AND C.ATIVA = 1 AND " + EmpresaOuFilial("C"),
        {{QStringLiteral("CONTA"), c.FieldValues(QStringLiteral("CONTA"))},
         {QStringLiteral("CODIGO_EMPRESA"), c.FieldValues(QStringLiteral("CODIGO_EMPRESA"))}},
        QStringLiteral("Conta Contábil inexistente ou não está ativa!"),
        DBEditCODIGO_CONTA_CONTABIL,
        {{QStringLiteral("CODIGO_CONTA_CONTABIL"), QStringLiteral("CODIGO_CONTA_CONTABIL")},
         {QStringLiteral("DESC_CONTA_CONTABIL"), QStringLiteral("DESCRICAO")}}};
    // Under the unified chart the account decides whether a cost object is fixed, free or not
    // allowed, so that rule is applied again once the account is known to be valid.
    if (Confere(c, t) && plano_contas_unificado == 1)
        verifica_conta_contabil(c.FieldByName(QStringLiteral("CONTA")).AsFloat());
}

void TF_ContratoCambioDetalhe::DBEditCODIGO_HISTORICOExit(QObject *)
{
    if (!ContratoEditando())
        return;
    db::TQuery &c = Contrato();
    // Shares its message with the check of a movement's history in Q_MovimentoContratoBeforePost,
    // so both places refuse in the same words.
    const TConferencia t{
        QStringLiteral("CODIGO_HISTORICO"),
        {QStringLiteral("DESC_HISTORICO")},
        QStringLiteral("SELECT * FROM TOLVA_FIN.HISTORICO_BANCARIO  WHERE CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO "),
        {{QStringLiteral("CODIGO_HISTORICO"), c.FieldValues(QStringLiteral("CODIGO_HISTORICO"))}},
        contratos::MensagemHistoricoInexistente(),
        DBEditCODIGO_HISTORICO,
        {{QStringLiteral("DESC_HISTORICO"), QStringLiteral("DESCRICAO")}}};
    Confere(c, t);
}

void TF_ContratoCambioDetalhe::DBEditCODIGO_OBJETO_CUSTOExit(QObject *)
{
    if (!ContratoEditando())
        return;
    db::TQuery &c = Contrato();
    // Fetches the description for the typed code without refusing anything, unlike the account and
    // history checks.
    c.FieldByName(QStringLiteral("DESC_OBJETO_CUSTO"))
        .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_GER.OBJETO_CUSTO"), QStringLiteral("descricao"),
                                      QStringLiteral("CODIGO_OBJETO_CUSTO"), QString(),
                                      c.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO"))));
}

// The product must be valid on the contract's date, so a contract without a product gets another
// search when the date changes.
void TF_ContratoCambioDetalhe::cxDBDateEditDATA_CONTRATOExit(QObject *) { alimentaInformacoesProduto(); }

void TF_ContratoCambioDetalhe::cxDBRadioGroupOPERACAOClick(QObject *)
{
    const bool fechado = cxDBRadioGroupOPERACAO->ItemIndex() == 3;
    TabMovimentoFechado->SetTabVisible(fechado);
    TabMovimento->SetTabVisible(!fechado);
    // The operation is one of the filters of the product, so a contract without a product is
    // offered one after a change.
    alimentaInformacoesProduto();
}

// ---- routines

void TF_ContratoCambioDetalhe::verifica_conta_contabil(double codigoEmpenho)
{
    // Close, set, open: the query keeps its rows after this call, and b_objeto_custoClick reads
    // the key and the count from them.
    Q_ContaContabil.Close();
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(codigoEmpenho);
    Q_ContaContabil.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(Contrato().FieldValues(QStringLiteral("CODIGO_EMPRESA")));
    Q_ContaContabil.Open();
    // The branches below write to the record, so it is put into an edit state first. A caller must
    // expect a contract in browse state to be in edit afterwards.
    if (!ContratoEditando())
        Contrato().Edit();
    const bool vazio = Q_ContaContabil.IsEmpty();
    // An account that is not found counts as having no cost centre, which leads to the last
    // branch.
    const qint64 centro = vazio ? 0 : Q_ContaContabil.FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO")).AsInteger();
    const qint64 objetos = vazio ? 0 : Q_ContaContabil.FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO")).AsInteger();
    db::TField &objeto = Contrato().FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"));
    db::TField &descricao = Contrato().FieldByName(QStringLiteral("DESC_OBJETO_CUSTO"));
    bool livre;
    // Three cases. With centre 1 and exactly one linked object, that object is filled in and
    // locked. With centre 1 and 0 or 3 objects, the user chooses. With centre 0 the object is
    // cleared and locked, so no stale code is saved.
    if (centro == 1 && objetos == 1) {
        objeto.SetValue(Q_ContaContabil.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO")));
        descricao.SetValue(Q_ContaContabil.FieldValues(QStringLiteral("DESCRICAO")));
        livre = false;
    } else if (centro != 0) {
        livre = true;
    } else {
        objeto.Clear();
        descricao.Clear();
        livre = false;
    }
    // Button and edit follow the same flag, so a locked object cannot be changed through the
    // search either.
    b_objeto_custo->SetEnabled(livre);
    DBEditCODIGO_OBJETO_CUSTO->SetReadOnly(!livre);
    DBEditCODIGO_OBJETO_CUSTO->SetColor(livre ? ui::clWindow : ui::clMenu);
}

void TF_ContratoCambioDetalhe::atualizaValorCambio()
{
    if (!ContratoEditando())
        return;
    db::TQuery &c = Contrato();
    double v = 0;
    try {
        // A total of 1000 at a quotation of 5.25 gives 5250. The product is stored without
        // rounding.
        v = c.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat() * c.FieldByName(QStringLiteral("VALOR_CAMBIO")).AsFloat();
        // An overflow would give infinity, which must not reach a database field. It becomes 0,
        // the same as a value that cannot be read.
        if (!std::isfinite(v))
            v = 0;
    } catch (const std::exception &) {
        v = 0;
    }
    c.FieldByName(QStringLiteral("VALOR_TOTAL_CONVERSAO")).SetAsFloat(v);
}

void TF_ContratoCambioDetalhe::atualizaValoresMovimentoBancario()
{
    if (!ContratoEditando())
        return;
    // The figures are computed from the record as it stands: 1000 at a quotation of 5 gives 5000
    // in the account, and a discount of 150 leaves 4850 net. The result goes back into the two
    // read-only fields. Nothing is refreshed when the contract is only being viewed, and the
    // stored figures then stay on screen.
    db::TQuery &c = Contrato();
    std::unique_ptr<db::TQuery> q;
    U_TOLVA::AbreConsulta(q,
                          QStringLiteral("SELECT X.VALOR_CONTRATO_CC, X.VALOR_DESAGIO, X.VALOR_CONTRATO_CC - X.VALOR_DESAGIO VALOR_LIQUIDO_CONTRATO_CC "
                                         "FROM (SELECT NVL(:VALOR_CAMBIO, 1) * NVL(:VALOR_TOTAL, 0) VALOR_CONTRATO_CC, "
                                         "NVL(:VALOR_DESAGIO, 0) VALOR_DESAGIO FROM DUAL) X"),
                          {{QStringLiteral("VALOR_CAMBIO"), c.FieldByName(QStringLiteral("VALOR_CAMBIO")).AsFloat()},
                           {QStringLiteral("VALOR_TOTAL"), c.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat()},
                           {QStringLiteral("VALOR_DESAGIO"), c.FieldByName(QStringLiteral("VALOR_DESAGIO")).AsFloat()}});
    c.FieldByName(QStringLiteral("VALOR_LIQUIDO_CONTRATO_CC"))
        .SetAsFloat(q->FieldByName(QStringLiteral("VALOR_LIQUIDO_CONTRATO_CC")).AsFloat());
    c.FieldByName(QStringLiteral("VALOR_CONTRATO_CC")).SetAsFloat(q->FieldByName(QStringLiteral("VALOR_CONTRATO_CC")).AsFloat());
}

void TF_ContratoCambioDetalhe::atribuirCifraMoeda()
{
    QString sufixo;
    // A closed table or a contract without a currency gives an empty suffix, so the captions carry
    // no empty brackets.
    const double moeda = Contrato().Active() ? Contrato().FieldByName(QStringLiteral("MOEDA")).AsFloat() : 0;
    if (moeda > 0)
        sufixo = " (" + U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.INDICE"), QStringLiteral("CIFRA"),
                                            QStringLiteral("CODIGO_INDICE"), QString(), moeda)
                             .toString() + ")";
    // The suffix, for example " (US$)" with its leading space, is handed over ready to append; no
    // caption of this form is changed here.
    for (auto &e : m_extensoes)
        e->atribuirCifraMoeda(sufixo);
}

void TF_ContratoCambioDetalhe::atribuirCifraMovimentoBancario()
{
    // MontaLiberacao calls this while the form is being built, when the table may be closed or the
    // field absent, so both are tested before the value is read.
    const QString cifra = Contrato().Active() && Contrato().FindField(QStringLiteral("CIFRA_CC"))
                              ? Contrato().FieldByName(QStringLiteral("CIFRA_CC")).AsString()
                              : QString();
    const QString sufixo = cifra.isEmpty() ? QString() : " (" + cifra + ")";
    LabelValorContratoCC->SetCaption("Valor Contrato" + sufixo);
    LabelValorDesagio->SetCaption(QStringLiteral("Valor Deságio na Operação") + sufixo);
    LabelValorLiquido->SetCaption(QStringLiteral("Valor Líquido") + sufixo);
}

void TF_ContratoCambioDetalhe::alimentaInformacoesProduto()
{
    // Reaches each extension in the order of registration. Several exit handlers call it, so it
    // must be cheap to repeat and must leave a chosen product alone.
    for (auto &e : m_extensoes)
        e->alimentaInformacoesProduto();
}

void TF_ContratoCambioDetalhe::LimpaCamposProdutoFinanceiro()
{
    // Called when the account is emptied, refused or not chosen, because the product was selected
    // for that account.
    for (auto &e : m_extensoes)
        e->LimpaCamposProdutoFinanceiro();
}

void TF_ContratoCambioDetalhe::PageControl1Change(QObject *)
{
    // Rows are read when their tab is entered and read again at each return, so a tab shows the
    // state after changes made on another. The two types M and D share one query, which is why
    // switching must reopen it.
    ui::TTabSheet *aba = PageControl1->ActivePage();
    if (aba == TabMovimentoFechado)
        AbreMovimentos(QStringLiteral("M"));
    else if (aba == TabDespesasFinanceiras)
        AbreMovimentos(QStringLiteral("D"));
    else if (aba == TabMovimento)
        atualizaValoresMovimentoBancario();
    else if (aba == tabOrdensPagamento)
        AbreOrdensPagamento();
    // Each change is passed on, including to tabs handled above, so an extension has to compare
    // the tab with its own.
    for (auto &e : m_extensoes)
        e->AbaAtivada(aba);
}

// ---- pop-up menu and double click of the movement grids

// They act through the buttons of the tab the grid is on, so an expense
// is always edited in expense mode (debit histories only).
namespace {
ui::TSpeedButton *BotaoDaAba(const TF_ContratoCambioDetalhe &f, ui::TSpeedButton *movimento, ui::TSpeedButton *despesa)
{
    // A tab other than the expenses gives the movement button.
    return f.PageControl1->ActivePage() == f.TabDespesasFinanceiras ? despesa : movimento;
}
} // namespace

// ClickIfEnabled respects a locked button, so the menu offers no way round it. The button also
// becomes the Sender that the handlers compare.
void TF_ContratoCambioDetalhe::Adiciona1Click(QObject *) { BotaoDaAba(*this, B_Adiciona, b_AdicionaDespesa)->ClickIfEnabled(); }
void TF_ContratoCambioDetalhe::Modifica1Click(QObject *) { BotaoDaAba(*this, B_Altera, b_AlteraDespesa)->ClickIfEnabled(); }
void TF_ContratoCambioDetalhe::Exclui1Click(QObject *) { BotaoDaAba(*this, B_Exclui, b_ExcluirDespesa)->ClickIfEnabled(); }
// A double click means the same as the menu's change entry, so it follows the active tab too.
void TF_ContratoCambioDetalhe::cxGrid2DBTableView1DblClick(QObject *Sender) { Modifica1Click(Sender); }

// ---- bank movements and financial expenses

void TF_ContratoCambioDetalhe::AbreValidaValorMovimento(double idMovimentoFora)
{
    // Uses the contract's values as they stand in the record, pending edits included, so the
    // totals follow a quotation or total not yet saved. The movement given in idMovimentoFora is
    // left out of the sums.
    db::TQuery &c = Contrato();
    Q_ValidaValorMovimento.Close();
    Q_ValidaValorMovimento.ParamByName(QStringLiteral("moeda_contrato")).SetValue(c.FieldValues(QStringLiteral("MOEDA")));
    Q_ValidaValorMovimento.ParamByName(QStringLiteral("valor_cambio")).SetValue(c.FieldValues(QStringLiteral("VALOR_CAMBIO")));
    Q_ValidaValorMovimento.ParamByName(QStringLiteral("id_contrato_cambio"))
        .SetValue(c.FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
    Q_ValidaValorMovimento.ParamByName(QStringLiteral("valor_contrato")).SetAsFloat(c.FieldByName("VALOR_TOTAL").AsFloat());
    Q_ValidaValorMovimento.ParamByName(QStringLiteral("id_contrato_cambio_movimento")).SetAsFloat(idMovimentoFora);
    Q_ValidaValorMovimento.Open();
}

// No movement is left out, provided none has the key 0; the keys come from a sequence.
void TF_ContratoCambioDetalhe::AtualizaTotalMovimento() { AbreValidaValorMovimento(0); }

void TF_ContratoCambioDetalhe::Q_ValidaValorMovimentoAfterOpen(db::TDataSet &d)
{
    for (const char *c : {"VALOR_ABERTO", "VALOR_MOEDA_CONTRATO", "VALOR_DESPESA_CONTRATO"})
        d.FieldByName(QString::fromLatin1(c)).SetDisplayFormat(QStringLiteral(",0.00"));
    // The totals were shown as the query opened, before their formats.
    for (ui::TDBText *t : {lbValorMovimento, lbValorAberto, lbValorDespesasMov, lbValorMovimentoBancario, lbValorAbertoContrato,
                           lbValorDespesas})
        t->Reload();
}

void TF_ContratoCambioDetalhe::AbreMovimentos(const QString &tipo)
{
    // Replaces the rows of whichever type was open before.
    Q_MovimentoContrato.Close();
    Q_MovimentoContrato.ParamByName(QStringLiteral("tipo")).SetAsString(tipo);
    Q_MovimentoContrato.ParamByName(QStringLiteral("id_contrato_cambio"))
        .SetValue(Contrato().FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
    Q_MovimentoContrato.Open();
    // The captions of both tabs are written each time, because both are bound to the same data and
    // show the same contract. With the symbol US$ the first reads "Valor Contrato (US$)".
    const QString cifra = Contrato().FieldByName(QStringLiteral("CIFRA")).AsString();
    const QString textos[] = {"Valor Contrato (", "Valor Movimento Bancário (", "Valor Aberto (",
                              "Valor Despesas Financeiras ("};
    ui::TLabel *rotulos[2][4] = {
        {lbCaptionValorContrato, lbCaptionValorMovimento, lbCaptionValorAberto, lbCaptionValorDespesasMov},
        {lbCaptionValorContratoCambio, lbCaptionValorMovimentoBancario, lbCaptionValorAbertoContrato, lbCaptionValorDespesas}};
    for (auto &aba : rotulos)
        for (int i = 0; i < 4; ++i)
            aba[i]->SetCaption(textos[i] + cifra + ")");
    // The total query is opened last, when rows and captions already belong to the current
    // contract.
    AtualizaTotalMovimento();
}

void TF_ContratoCambioDetalhe::B_AdicionaClick(QObject *Sender)
{
    // A Sender other than the button of the movements tab is taken as an expense, so a direct call
    // must pass the right button.
    const bool despesa = Sender != B_Adiciona;
    // The new row stores the contract's key, so the contract is saved first, pending changes
    // included. If the right is missing, Grava aborts here and no movement form opens.
    GravaContratoParaFilhos(true);
    if (!Q_MovimentoContrato.Active())
        AbreMovimentos(despesa ? QStringLiteral("D") : QStringLiteral("M"));
    F_ContratoCambioDetalheMovimento->SetCaption(despesa ? QStringLiteral("Contrato Câmbio - Detalhes Despesa Financeira")
                                                         : QStringLiteral("Contrato Câmbio - Detalhes Movimento Bancário"));
    // Must be set before the form opens, since it decides which histories can be chosen there.
    F_ContratoCambioDetalheMovimento->vDespesasFinanceiras = despesa;
    // The destructor refreshes the totals however the edit ends, by confirmation, cancellation or
    // exception. BeforePost leaves the edited movement out of the total query, and without this
    // refresh the labels would stay short by that amount.
    struct Totais {
        TF_ContratoCambioDetalhe *f;
        ~Totais() { f->AtualizaTotalMovimento(); }
    } totais{this};
    F_ContratoCambioDetalheMovimento->NovoRegistro(Q_MovimentoContrato);
}

void TF_ContratoCambioDetalhe::B_AlteraClick(QObject *Sender)
{
    const bool despesa = Sender != B_Altera;
    // Without a current row there is nothing to edit. Unlike the add path, this one does not save
    // the contract first, because a listed movement already belongs to a stored contract.
    if (!Q_MovimentoContrato.Active() || Q_MovimentoContrato.IsEmpty())
        return;
    F_ContratoCambioDetalheMovimento->SetCaption(despesa ? QStringLiteral("Contrato Câmbio - Detalhes Despesa Financeira")
                                                         : QStringLiteral("Contrato Câmbio - Detalhes Movimento Bancário"));
    F_ContratoCambioDetalheMovimento->vDespesasFinanceiras = despesa;
    // As in the add path, the full totals come back after an edit that BeforePost checked against
    // partial ones.
    struct Totais {
        TF_ContratoCambioDetalhe *f;
        ~Totais() { f->AtualizaTotalMovimento(); }
    } totais{this};
    F_ContratoCambioDetalheMovimento->AlteraRegistro(Q_MovimentoContrato);
}

void TF_ContratoCambioDetalhe::B_ExcluiClick(QObject *)
{
    // Guards the menu entry as well, which can be used over an empty grid.
    if (!Q_MovimentoContrato.Active() || Q_MovimentoContrato.IsEmpty())
        return;
    // The totals are read again after the deletion, or after it was given up.
    struct Totais {
        TF_ContratoCambioDetalhe *f;
        ~Totais() { f->AtualizaTotalMovimento(); }
    } totais{this};
    F_ContratoCambioDetalheMovimento->ExcluiRegistro(Q_MovimentoContrato, true);
}

void TF_ContratoCambioDetalhe::Q_MovimentoContratoAfterInsert(db::TDataSet &d)
{
    // The key is taken from the sequence at insertion, so BeforePost already has an id to leave
    // out of the totals. A row given up afterwards just leaves a gap in the numbering.
    d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO_MOVIMENTO"))
        .SetAsFloat(U_TOLVA::ProximoValorSequence(QStringLiteral("tolva_fin.sq_contrato_cambio_movimento")));
    d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).SetValue(Contrato().FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
    // The type follows the active tab. On another tab it stays unset, and BeforePost then skips
    // the test against the contract's total.
    if (PageControl1->ActivePage() == TabMovimentoFechado)
        d.FieldByName(QStringLiteral("TIPO")).SetAsString(QStringLiteral("M"));
    else if (PageControl1->ActivePage() == TabDespesasFinanceiras)
        d.FieldByName(QStringLiteral("TIPO")).SetAsString(QStringLiteral("D"));
}


void TF_ContratoCambioDetalhe::Q_MovimentoContratoBeforePost(db::TDataSet &d)
{
    // The checks run in order: account, conversion to the contract's currency, totals, history,
    // commitment. The first refusal stops the post, and the row stays open for correction.
    db::TQuery &c = Contrato();
    std::unique_ptr<db::TQuery> conta;
    U_TOLVA::AbreConsulta(conta,
                          QStringLiteral("SELECT /*PRG# 7489*/ c.ativa, c.sequencial_conta_corrente, c.codigo_indice, i.cifra "
                                         "from tolva_fin.conta_corrente c, tolva_fin.indice i"
                                         " WHERE i.codigo_indice  = c.codigo_indice    AND c.ativa          = 'S' "
                                         "   AND c.numero_conta   = :numero_conta   AND c.codigo_empresa = :codigo_empresa"),
                          {{QStringLiteral("numero_conta"), d.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString()},
                           {QStringLiteral("codigo_empresa"), c.FieldValues(QStringLiteral("CODIGO_EMPRESA"))}});
    // The typed account number is turned into its key. When no active account of the contract's
    // company matches, key and symbol are cleared before the refusal, so the key of an earlier
    // account cannot be stored under a new number.
    const bool achou = !conta->IsEmpty();
    d.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetValue(achou ? conta->FieldValues(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")) : QVariant());
    d.FieldByName(QStringLiteral("CIFRA_MOEDA_CONTA")).SetValue(achou ? conta->FieldValues(QStringLiteral("CIFRA")) : QVariant());
    if (!achou)
        contratos::Recusa(QStringLiteral("Conta corrente inexistente ou não está ativa !"), ui::mtError);

    // Amounts are compared in the contract's currency. An empty result means the conversion has no
    // usable quotation, and the row is refused instead of being counted as 0.
    const std::optional<double> valor = contratos::ValorNaMoedaContrato(
        d.FieldByName(QStringLiteral("VALOR")).AsFloat(), conta->FieldValues(QStringLiteral("CODIGO_INDICE")),
        c.FieldValues(QStringLiteral("MOEDA")), c.FieldValues(QStringLiteral("VALOR_CAMBIO")));
    if (!valor)
        contratos::Recusa(contratos::MensagemSemCotacao(), ui::mtError);

    // Leaves out this row, so its stored value is not added to its new one. With a contract of
    // 1000 and movements of 400 and 300, changing 300 to 500 reads 400 already used and tests 900.
    AbreValidaValorMovimento(d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO_MOVIMENTO")).AsFloat());
    const QString tipo = d.FieldByName(QStringLiteral("TIPO")).AsString();
    if (tipo == QLatin1String("M") || tipo == QLatin1String("D")) {
        // Movements and expenses are each held against the contract's total with their own sum.
        const double ja = Q_ValidaValorMovimento.FieldByName(tipo == QLatin1String("M") ? QStringLiteral("VALOR_MOEDA_CONTRATO")
                                                                                      : QStringLiteral("VALOR_DESPESA_CONTRATO"))
                              .AsFloat();
        const QString msg = contratos::RecusaTotalMovimentos(tipo, c.FieldByName(QStringLiteral("CIFRA")).AsString(), ja + *valor,
                                                             c.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat());
        if (!msg.isEmpty())
            contratos::Recusa(msg, ui::mtError);
    }

    // A code the list cannot show is refused, so every stored row stays reachable.
    const QVariant historico = d.FieldValues(QStringLiteral("CODIGO_HISTORICO"));
    // An empty history passes, since only a code that was entered has to exist.
    if (!Vazio(historico) && rtl::VarIsNull(U_TOLVA::BuscaCampo(QStringLiteral("tolva_fin.historico_bancario"),
                                                                 QStringLiteral("codigo_historico_bancario"),
                                                                 QStringLiteral("codigo_historico_bancario"), QString(), historico)))
        contratos::Recusa(contratos::MensagemHistoricoInexistente(), ui::mtWarning);

    // The query runs only for a commitment that was entered, so the pointer may stay null; the
    // line after it tests for that before reading.
    const QVariant empenho = d.FieldValues(QStringLiteral("CODIGO_EMPENHO"));
    std::unique_ptr<db::TQuery> e;
    if (!Vazio(empenho))
        U_TOLVA::AbreConsulta(e,
                              QStringLiteral(" Select /*PRG #7489*/ ativo, tipo_empenho_financeiro, descricao from tolva_ger.empenho "
                                             "  Where codigo_empenho = :codigo_empenho "),
                              {{QStringLiteral("codigo_empenho"), empenho}});
    const bool existe = e && !e->IsEmpty();
    // The rule itself receives plain values: whether a code was given, whether it exists, its
    // active flag and its type, with 0 for a missing row, and whether the unified chart is in use.
    // An empty answer means accepted.
    const QString msg = contratos::RecusaEmpenho(!Vazio(empenho), existe,
                                                 existe ? int(e->FieldByName(QStringLiteral("ATIVO")).AsInteger()) : 0,
                                                 existe ? int(e->FieldByName(QStringLiteral("TIPO_EMPENHO_FINANCEIRO")).AsInteger()) : 0,
                                                 plano_contas_unificado != 0);
    if (!msg.isEmpty())
        contratos::Recusa(msg, ui::mtWarning);
}

void TF_ContratoCambioDetalhe::Q_MovimentoContratoAfterOpen(db::TDataSet &d)
{
    d.FieldByName(QStringLiteral("VALOR")).SetDisplayFormat(QStringLiteral(",0.00"));
    // Opening needs the same footer refresh as a post, because the rows may belong to an account
    // in another currency.
    Q_MovimentoContratoAfterPost(d);
}

void TF_ContratoCambioDetalhe::Q_MovimentoContratoAfterPost(db::TDataSet &d)
{
    // The symbol is that of the current row's account, and the footer of both grids takes it.
    // Without rows the brackets stay empty.
    const QString cifra = d.IsEmpty() ? QString() : d.FieldByName(QStringLiteral("CIFRA_MOEDA_CONTA")).AsString().trimmed();
    for (ui::TcxGridDBTableView *v : {cxGrid2DBTableView1, cxGridDBTableView1})
        if (ui::TGridColumn *col = v->Site()->ColumnByField(QStringLiteral("VALOR")))
            col->FooterFormat = "(" + cifra + ") ,0.00";
}

// ---- payment-order ties

void TF_ContratoCambioDetalhe::AbreOrdensPagamento()
{
    // Reopening also runs Q_OrdensPagamentoAfterOpen, which sets vValorTotalOrdensPagamento again
    // from the rows read.
    Q_OrdensPagamento.Close();
    Q_OrdensPagamento.ParamByName(QStringLiteral("ID_CONTRATO_CAMBIO"))
        .SetValue(Contrato().FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
    Q_OrdensPagamento.Open();
}

namespace {
// Reopens the ties however the action ended and stands on the given one.
struct ReabreOrdens {
    TF_ContratoCambioDetalhe *f;
    // Left invalid when there is no tie to return to; the cursor then stays where the reopening
    // puts it.
    QVariant chave;
    ~ReabreOrdens()
    {
        // A destructor may run while another exception is on its way, and a second one leaving it
        // would end the program. A failed reopening is therefore swallowed here.
        try {
            f->AbreOrdensPagamento();
            if (chave.isValid())
                f->Q_OrdensPagamento.Locate(QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"), chave);
        } catch (...) {
        }
    }
};
} // namespace

void TF_ContratoCambioDetalhe::btnAdicionaOrdemPagamentoClick(QObject *)
{
    if (!btnAdicionaOrdemPagamento->Enabled())
        return;
    // Declared before the steps that can fail, so the ties are read again also when the save, the
    // balance test or the edit raises.
    ReabreOrdens reabre{this, {}};
    // A contract being inserted is saved, so its key exists for the tie. Changes to a contract
    // already in edit stay pending.
    GravaContratoParaFilhos(false);
    if (!Q_OrdensPagamento.Active())
        AbreOrdensPagamento();
    // Each row carries the total of the ties, so reading it from the current row is enough;
    // without rows it is 0.
    const double vinculado =
        Q_OrdensPagamento.IsEmpty() ? 0 : Q_OrdensPagamento.FieldByName(QStringLiteral("TOTAL_VALOR_VINCULADO")).AsFloat();
    // Tested before the form opens, so the user does not fill in a tie that could not be accepted.
    if (contratos::SemSaldoAVincular(Contrato().FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat(), vinculado))
        contratos::Recusa(QStringLiteral("Operação não permitida! Não existe Saldo a Vincular. Por favor verifique!"), ui::mtError);
    // Locals are destroyed in reverse order, so this one runs first: it copies the key of the row
    // just edited into reabre, whose destructor then reopens the list and finds that row. Declared
    // the other way round, the key would arrive after the reopening.
    struct Chave {
        ReabreOrdens &r;
        db::TQuery &q;
        ~Chave()
        {
            if (q.Active() && !q.IsEmpty())
                r.chave = q.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"));
        }
    } chave{reabre, Q_OrdensPagamento};
    F_ContratoCambioDetalheOrdemPagamento->NovoRegistro(Q_OrdensPagamento);
}

void TF_ContratoCambioDetalhe::btnAlteraOrdemPagamentoClick(QObject *)
{
    if (!btnAlteraOrdemPagamento->Enabled() || !Q_OrdensPagamento.Active() || Q_OrdensPagamento.IsEmpty())
        return;
    // The key is read before the contract is saved and the list reopened, so the user returns to
    // the same tie whatever the edit did to the cursor.
    ReabreOrdens reabre{this, Q_OrdensPagamento.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"))};
    // Saves pending contract changes first, so the tie is checked against a total that is already
    // stored.
    GravaContratoParaFilhos(true);
    F_ContratoCambioDetalheOrdemPagamento->AlteraRegistro(Q_OrdensPagamento);
}

void TF_ContratoCambioDetalhe::btnExcluiOrdemPagamentoClick(QObject *)
{
    if (!btnExcluiOrdemPagamento->Enabled() || !Q_OrdensPagamento.Active() || Q_OrdensPagamento.IsEmpty())
        return;
    // The row is about to be deleted, so no key is kept to return to.
    ReabreOrdens reabre{this, {}};
    GravaContratoParaFilhos(true);
    F_ContratoCambioDetalheOrdemPagamento->ExcluiRegistro(Q_OrdensPagamento, true);
}

void TF_ContratoCambioDetalhe::Q_OrdensPagamentoAfterOpen(db::TDataSet &d)
{
    d.FieldByName(QStringLiteral("VALOR_VINCULADO")).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    // The total is kept in a member because a row being inserted has no value in the analytic
    // column. AfterInsert and BeforePost work from this member instead.
    vValorTotalOrdensPagamento = d.IsEmpty() ? 0 : d.FieldByName(QStringLiteral("TOTAL_VALOR_VINCULADO")).AsFloat();
}

void TF_ContratoCambioDetalhe::Q_OrdensPagamentoAfterInsert(db::TDataSet &d)
{
    // The tie gets its own key from the sequence and the key of the contract, which the add path
    // has saved by now.
    d.FieldByName(QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"))
        .SetAsFloat(U_TOLVA::ProximoValorSequence(QStringLiteral("TOLVA_FIN.SQ_ORDEM_PAGAMENTO_CONTRATO")));
    d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).SetValue(Contrato().FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
    // Proposes the whole remaining balance. The subtraction is done in whole cents, so binary
    // fractions do not leave a stray cent: 1000.00 less 750.40 is 100000 - 75040 = 24960, which is
    // 249.60.
    const qint64 saldo = contratos::Centavos(Contrato().FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat()) -
                         contratos::Centavos(vValorTotalOrdensPagamento);
    d.FieldByName(QStringLiteral("VALOR_VINCULADO")).SetAsFloat(double(saldo) / 100.0);
}

void TF_ContratoCambioDetalhe::Q_OrdensPagamentoBeforePost(db::TDataSet &d)
{
    // Order of the checks: the contract's total, the presence of an order, whether its item may be
    // tied, and the balance of that item. Each refusal raises, so the running total at the end
    // changes only for an accepted tie.
    const QVariant chave = d.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"));
    const QVariant gravado = U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.ORDEM_PAGAMENTO_CONTRATO"), QStringLiteral("VALOR_VINCULADO"),
                                                 QStringLiteral("ID_ORDEM_PAGAMENTO_CONTRATO"), QString(), chave);
    // The old amount comes from the database and not from the row, whose field already holds the
    // new one. A tie not stored yet counts as 0.
    const double antigo = rtl::VarIsNull(gravado) ? 0 : gravado.toDouble();
    const double novo = d.FieldByName(QStringLiteral("VALOR_VINCULADO")).AsFloat();
    // Old and new amounts are both passed, since the total already contains the old one. With 800
    // tied and a tie going from 300 to 350, the new total to judge is 850.
    QString msg = contratos::RecusaTotalOrdens(Contrato().FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat(),
                                               vValorTotalOrdensPagamento, novo, antigo);
    if (!msg.isEmpty())
        contratos::Recusa(msg, ui::mtError);
    QWidget *edit = F_ContratoCambioDetalheOrdemPagamento->edtOrdemPagamento;
    if (Vazio(d.FieldValues(QStringLiteral("NUMERO_ORDEM_PAGAMENTO")))) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! É Obrigatório informar a Ordem Pagamento. Por favor verifique"), ui::mtWarning,
                       ui::mbOK);
        // The focus goes to the order edit of the child form, where this post was started, before
        // Abort stops it.
        U_TOLVA::FocaControle(edit);
        rtl::Abort();
    }
    if (!F_ContratoCambioDetalheOrdemPagamento->ItemElegivel(d.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM")))) {
        ui::MessageDlg(QStringLiteral("ATENÇÃO! Ordem Pagamento não Localizado. Por favor verifique"), ui::mtWarning, ui::mbOK);
        // The item key and its description are cleared together, so the form does not go on
        // showing an order that was refused.
        d.FieldByName(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM")).Clear();
        d.FieldByName(QStringLiteral("DESCRICAO_ORDEM_PAGAMENTO")).Clear();
        U_TOLVA::FocaControle(edit);
        rtl::Abort();
    }
    // Read again for each post, because the item can also be tied to other contracts and its use
    // may have changed.
    Q_SaldoOrdemPagamentoItem.Close();
    Q_SaldoOrdemPagamentoItem.ParamByName(QStringLiteral("id_ordem_pagamento_item"))
        .SetValue(d.FieldValues(QStringLiteral("ID_ORDEM_PAGAMENTO_ITEM")));
    Q_SaldoOrdemPagamentoItem.Open();
    if (!Q_SaldoOrdemPagamentoItem.IsEmpty()) {
        // The sum of the item's ties includes this tie's stored amount, so the old value is passed
        // along with the new one. With an item of 500 and ties of 300, of which 100 is this one,
        // raising it to 250 needs 300 - 100 + 250 = 450.
        msg = contratos::RecusaSaldoItem(novo, Q_SaldoOrdemPagamentoItem.FieldByName(QStringLiteral("VALOR_VINCULADO_CONTRATO")).AsFloat(),
                                         antigo, Q_SaldoOrdemPagamentoItem.FieldByName(QStringLiteral("VALOR_VINCULADO")).AsFloat());
        if (!msg.isEmpty())
            contratos::Recusa(msg, ui::mtError);
    }
    // Keeps the total right until the next reopening sets it from the rows again: the change is
    // added, so a tie going from 300 to 350 adds 50.
    vValorTotalOrdensPagamento += novo - antigo;
}
