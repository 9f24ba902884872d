/*
 * Builds the toolbar, menu and click routing that both browse generations rest on, and implements
 * the generation 5 browse on top of them. The base constructor creates the controls and points
 * every click at a virtual method, so descendants change behaviour by overriding. The generation 5
 * form owns its main query and an in-memory list of filter criteria; its show opens the criteria,
 * reads the rights, opens the main query and focuses the list. From then on the query's open, post
 * and delete events bring the buttons back in step. Sorting rewrites the query's text between
 * comment markers and reopens it.
 */
#include "frame/forms/C_EntryGrid5.h"

#include "frame/common/U_TOLVA.h"
#include "platform/ui/Application.h"

namespace frame {

// ---- shared helpers

QList<ui::TSpeedButton *> MontaBotoes(ui::TToolBar *bar, std::initializer_list<TBotaoDef> botoes)
{
    QList<ui::TSpeedButton *> out;
    int divisor = 0;
    for (const TBotaoDef &b : botoes) {
        // The test reads the first character, so a name may be empty but not null. Dividers are
        // numbered from 1 within a strip, which keeps their names distinct.
        if (!*b.name) {
            AdicionaDivisor(bar, QStringLiteral("Divisor%1").arg(++divisor));
            continue;
        }
        out << AdicionaBotao(bar, QString::fromUtf8(b.name), QString::fromUtf8(b.caption), QString::fromUtf8(b.hint));
    }
    return out;
}

// Doubling the inner quotes keeps the field one identifier: A"B becomes "A""B". In standard SQL a
// quoted name is also matched by letter case, so the field must be spelled as the query returns
// it.
QString EntreAspas(const QString &campo)
{
    QString quoted = campo;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString OrderByCampo(const QString &campo) { return QStringLiteral("ORDER BY ") + EntreAspas(campo); }

// Works on whole lines: the line holding the ORDER BY marker goes entirely, so the marker should
// stand on a line of its own.
void OrdenaPorTitulo(db::TQuery &query, const QString &campo, const QString &sufixo, TMarcaWhere marca)
{
    ui::CursorScope cursor(ui::crHourGlass);
    static const QString kWhere = QStringLiteral("/* Clausula WHERE */");
    static const QString kOrder = QStringLiteral("/* Clausula ORDER BY */");
    QStringList linhas = query.SQL().List();
    // Checked before the cut, on the full text.
    const bool tinhaWhere = linhas.join(QLatin1Char('\n')).contains(kWhere);
    int ultima = -1;
    // Searching from the end finds the last marker, so an inner query that carries its own keeps
    // it.
    for (int i = int(linhas.size()) - 1; i >= 0 && ultima < 0; --i)
        if (linhas[i].contains(kOrder))
            ultima = i;
    if (ultima > 0)
        linhas = linhas.mid(0, ultima);
    // One mode adds the WHERE marker when the text had none, the other when no ORDER BY marker was
    // found, that is, on the first sort.
    const bool poeWhere = marca == TMarcaWhere::QuandoTextoSemWhere ? !tinhaWhere : ultima < 0;
    if (poeWhere)
        linhas << kWhere;
    linhas << kOrder << OrderByCampo(campo) + sufixo;
    // The query is closed before its text changes, and reopening fetches the rows in the new
    // order.
    query.Close();
    query.SQL().Assign(linhas);
    query.Open();
}

db::TQuery &QueryDaGrid(ui::TCustomGrid *grid)
{
    // A null grid, a grid without data source and a dataset of another type all end in the
    // exception below, so callers can use the reference unchecked.
    auto *q = grid && grid->DataSource() ? dynamic_cast<db::TQuery *>(grid->DataSource()->DataSet()) : nullptr;
    if (!q)
        throw rtl::Exception(QStringLiteral("A grade não está ligada a uma consulta."));
    return *q;
}

QString TituloListagem(const QString &palavra, const QString &caption)
{
    QString p = palavra;
    // The words come with and without a trailing blank: "Listagem " and "Report" both end up with
    // one before the caption.
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    return p + QLatin1Char(' ') + caption;
}

void CopiaCriterios(db::TDataSet &origem, db::TDataSet &destino)
{
    // For Q_Criterio_Filtro2 reopening discards the kept rows, because its SELECT returns none.
    destino.Close();
    destino.Open();
    // An inactive source has no rows to give; the destination is still left open.
    if (!origem.Active())
        return;
    origem.First();
    while (!origem.Eof()) {
        destino.Append();
        // Only the leading columns common to both are copied, so the two lists must keep the same
        // column order.
        const int n = std::min(origem.FieldCount(), destino.FieldCount());
        for (int i = 0; i < n; ++i)
            destino.Fields(i).SetValue(origem.Fields(i).Value());
        destino.Post();
        origem.Next();
    }
}

// ---- the form

TEntryGridBase::TEntryGridBase(QWidget *owner, const QString &name, const QString &stripParent, int buttonWidth,
                               std::initializer_list<TBotaoDef> botoes)
    : ui::TForm(owner, name)
{
    // Lets the form see keys before the focused control, which the FormKeyPress handlers depend
    // on.
    KeyPreview = true;
    resize(640, 420);
    QWidget *pai = this;
    // Generation 2 passes no name and has its strip directly on the form; generation 5 asks for
    // Template_Panel1.
    if (!stripParent.isEmpty()) {
        auto *painel = new ui::TPanel(this, stripParent);
        painel->SetAlign(ui::alTop);
        painel->SetHeight(38);
        pai = painel;
    }
    // Assigns the TToolbarStrip part of this object in one go. ToolBar1 and Panel_ToolBar are
    // usable only after this line.
    static_cast<TToolbarStrip &>(*this) = MontaToolbarStrip(pai, buttonWidth, 26);
    if (pai != this)
        Panel_ToolBar->SetAlign(ui::alClient);
    MontaBotoes(ToolBar1, botoes);
    // Buttons are found by name, so a generation's table must list all six: a missing one would be
    // null and fail at the OnClick assignments below.
    B_Novo = Botao("B_Novo"), B_Altera = Botao("B_Altera"), B_Exclui = Botao("B_Exclui");
    B_Filtro = Botao("B_Filtro"), B_Print = Botao("B_Print"), B_Sair = Botao("B_Sair");

    PopupMenu1 = new ui::TPopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu = PopupMenu1;
    Novo1 = AdicionaItem(PopupMenu1, "Novo1", "&Novo", "Ins", B_Novo);
    Altera1 = AdicionaItem(PopupMenu1, "Altera1", "&Altera", "Alt+Enter", B_Altera);
    Exclui1 = AdicionaItem(PopupMenu1, "Exclui1", "&Exclui", "Ctrl+Del", B_Exclui);
    AdicionaItem(PopupMenu1, "N1", "-", {}, nullptr);
    Filtro1 = AdicionaItem(PopupMenu1, "Filtro1", "&Filtro", "Ctrl+F", B_Filtro);
    Imprime1 = AdicionaItem(PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P", B_Print);
    AdicionaItem(PopupMenu1, "N2", "-", {}, nullptr);
    Sair1 = AdicionaItem(PopupMenu1, "Sair1", "&Sair", "Alt+F4", B_Sair);

    // The lambdas call virtual methods at click time, when the descendant is fully built, so its
    // overrides are the ones that run.
    B_Novo->OnClick = [this](QObject *s) { B_NovoClick(s); };
    B_Altera->OnClick = [this](QObject *s) { B_AlteraClick(s); };
    B_Exclui->OnClick = [this](QObject *s) { B_ExcluiClick(s); };
    B_Filtro->OnClick = [this](QObject *s) { B_FiltroClick(s); };
    B_Print->OnClick = [this](QObject *s) { B_PrintClick(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };
    Novo1->OnClick = [this](QObject *s) { Novo1Click(s); };
    Altera1->OnClick = [this](QObject *s) { Altera1Click(s); };
    Exclui1->OnClick = [this](QObject *s) { Exclui1Click(s); };
    Filtro1->OnClick = [this](QObject *s) { Filtro1Click(s); };
    Imprime1->OnClick = [this](QObject *s) { Imprime1Click(s); };
    Sair1->OnClick = [this](QObject *s) { Sair1Click(s); };
}

// Searches nested children as well, so it finds buttons in a strip that sits in a panel. Gives
// null when no speed button has the name.
ui::TSpeedButton *TEntryGridBase::Botao(const QString &name) const { return findChild<ui::TSpeedButton *>(name); }

// Fills the three NO_ flags, where true means the right is missing. The buttons do not change
// until the caller applies them.
void TEntryGridBase::LeDireitosDoUsuario()
{
    LeDireitos(NO_Insert, NO_Update, NO_Delete);
}

void TEntryGridBase::B_SairClick(QObject *) { Close(); }
// The menu items click the button instead of calling its handler, so whatever a screen assigns to
// the button's OnClick also serves the menu.
void TEntryGridBase::Novo1Click(QObject *) { B_Novo->Click(); }
void TEntryGridBase::Altera1Click(QObject *) { B_Altera->Click(); }
void TEntryGridBase::Exclui1Click(QObject *) { B_Exclui->Click(); }
void TEntryGridBase::Filtro1Click(QObject *) { B_Filtro->Click(); }
void TEntryGridBase::Imprime1Click(QObject *) { B_Print->Click(); }
void TEntryGridBase::Sair1Click(QObject *) { B_Sair->Click(); }

// ---- generation 5

TF_EntryGrid5::TF_EntryGrid5(QWidget *owner, const QString &name)
    : TEntryGridBase(owner, name, QStringLiteral("Template_Panel1"), 70,
                     {
                         {"", "", ""},
                         {"B_Novo", "&Novo", "Cria um novo registro"},
                         {"B_Altera", "&Altera", "Altera o registro corrente"},
                         {"B_Exclui", "&Exclui", "Exclui o registro corrente"},
                         {"", "", ""},
                         {"B_Localiza", "&Localiza", "Localiza um registro"},
                         {"B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro"},
                         {"B_Filtro", "&Filtro", "Filtra os dados"},
                         {"B_Print", "&Imprime", "Imprime relatório de conferência"},
                         {"", "", ""},
                         {"B_Sair", "&Sair", "Fechar a janela"},
                     })
{
    SetCaption(QStringLiteral("EntryGrid5"));
    // The base constructor created this panel from the name passed to it; here it is only looked
    // up.
    Template_Panel1 = findChild<ui::TPanel *>(QStringLiteral("Template_Panel1"));
    B_Localiza = Botao("B_Localiza");
    B_Pesquisa_Principal = Botao("B_Pesquisa_Principal");
    // Hidden, and without a handler of its own here: a screen that shows it must also give it one.
    B_Pesquisa_Principal->SetVisible(false);
    // The search ends on the list it filled, whoever asked for it (the
    // button, its key, a filter control of the descendant's).
    B_Localiza->OnClick = [this](QObject *s) {
        B_LocalizaClick(s);
        FocaLista();
    };

    MainTable = std::make_unique<db::TQuery>(QStringLiteral("Data_Base"));
    MainTable->Name = QStringLiteral("MainTable");
    UPD_MainTable.Name = QStringLiteral("UPD_MainTable");
    // Posted changes are held in memory until applied, with UPD_MainTable as the source of the
    // statements.
    MainTable->SetCachedUpdates(true);
    MainTable->UpdateObject = &UPD_MainTable;
    // The events lead to virtual methods; an override has to call the base version to keep the
    // buttons in step.
    MainTable->AfterOpen = [this](db::TDataSet &d) { MainTableAfterOpen(d); };
    MainTable->AfterPost = [this](db::TDataSet &d) { MainTableAfterPost(d); };
    MainTable->AfterDelete = [this](db::TDataSet &d) { MainTableAfterDelete(d); };
    DS_MainTable.Name = QStringLiteral("DS_MainTable");
    DS_MainTable.SetDataSet(MainTable.get());

    Q_Criterio_Filtro2 = std::make_unique<db::TQuery>(QStringLiteral("Data_base"));
    Q_Criterio_Filtro2->Name = QStringLiteral("Q_Criterio_Filtro2");
    // The condition 1 = 0 returns no rows, while the padded blanks fix the columns and their
    // widths, 30 characters for campo and 40 for each value. The rows come later, from
    // CopiaCriterios.
    Q_Criterio_Filtro2->SQL().SetText(QStringLiteral(
        "select rpad(' ',2) conector, rpad(' ',30) campo, rpad(' ',15) operador,\n"
        "       rpad(' ',40) valor1, rpad(' ',40) valor2\n"
        "  from dual\n"
        " where 1 = 0"));
    Upd_Criterio.Name = QStringLiteral("Upd_Criterio");
    // These texts hold nothing but an SQL comment: they are there so the list can be edited, and
    // carry no statement that would change data.
    Upd_Criterio.ModifySQL.SetText(QStringLiteral("/* inserido para permitir alterar */"));
    Upd_Criterio.InsertSQL.SetText(QStringLiteral("/* inserido para permitir inserir */"));
    Upd_Criterio.DeleteSQL.SetText(QStringLiteral("/* inserido para permitir excluir */"));
    Q_Criterio_Filtro2->SetCachedUpdates(true);
    Q_Criterio_Filtro2->UpdateObject = &Upd_Criterio;

    siLang_F_EntryGrid5 = new ui::TsiLang(this, QStringLiteral("siLang_F_EntryGrid5"), &DispatcherPrincipal());
    // Each row pairs the controls that share a caption with its Portuguese, Spanish and English
    // texts. B_Localiza stands alone because it has no menu item.
    const std::pair<QStringList, ui::TLangTexts> captions[] = {
        {{"B_Novo", "Novo1"}, {"&Novo", "&Nuevo", "&New"}},
        {{"B_Altera", "Altera1"}, {"&Altera", "&Edita", "&Edit"}},
        {{"B_Exclui", "Exclui1"}, {"&Exclui", "&Borra", "&Delete"}},
        {{"B_Localiza"}, {"&Localiza", "En&contra", "&Find"}},
        {{"B_Filtro", "Filtro1"}, {"&Filtro", "&Filtro", "&Filter"}},
        {{"B_Print", "Imprime1"}, {"&Imprime", "&Imprime", "&Print"}},
        {{"B_Sair", "Sair1"}, {"&Sair", "&Salir", "E&xit"}},
    };
    for (const auto &[names, textos] : captions)
        for (const QString &n : names)
            siLang_F_EntryGrid5->SetCaptions(n, textos);
    // B_PrintClick reads this text as the first word of the listing's title.
    siLang_F_EntryGrid5->SetString(QStringLiteral("IDS_0"), {"Listagem ", "Listado", "Report"});
    // Titles Confirm, Error, Information, Warning; buttons Yes, No, Cancel, OK.
    // An empty text has no translation and keeps the Portuguese one.
    siLang_F_EntryGrid5->SetDialogTexts({
        {"Confirmação", "Erro", "Informação", "Advertência", "&Sim", "&Não", "Cancela", "OK"},
        {"", "Error", "Informacíon", "", "&Si", "&No", "Cancela", "OK"},
        {"Confirm", "Error", "Information", "Warning", "&Yes", "&No", "Cancel", "OK"},
    });
    // Comes last, once all captions and texts are registered.
    siLang_F_EntryGrid5->Translate();
}

TF_EntryGrid5::~TF_EntryGrid5()
{
    // The data source and links go before the queries they point at.
    DS_MainTable.SetDataSet(nullptr);
}

void TF_EntryGrid5::FormCreate(QObject *) { MarcaBrowseCriado(); }

void TF_EntryGrid5::AntecipaAbertura()
{
    QList<std::pair<QString, QVariantMap>> consultas;
    std::vector<db::TQuery *> proprias;
    // The descendant adds its own reads first; the base then appends the rights and the criteria
    // list, and everything goes out in one call.
    LeiturasDaAbertura(consultas, proprias);
    // The show reads the user's rights next: they travel with the rest.
    AntecipaDireitos(consultas);
    // An already open list needs no read, as when the browse is shown again without having been
    // closed.
    if (!Q_Criterio_Filtro2->Active())
        proprias.push_back(Q_Criterio_Filtro2.get());
    U_TOLVA::AntecipaConsultas(consultas, proprias);
}

void TF_EntryGrid5::FormShow(QObject *)
{
    DefineTelaAtual(Name());
    // Must be open before the filter button can be used, since B_FiltroClick copies from it.
    Q_Criterio_Filtro2->Open();
    // The rights are read before the events let through end the action,
    // while their answer sent with the opening's reads still serves.
    LeDireitosDoUsuario();
    ui::Application()->ProcessMessages();
    MainTable->Open();
    // Opening already leads here through MainTableAfterOpen; the direct call covers a descendant
    // whose override does not pass it on.
    Ativa_Desativa_Botoes();
    // The browse opens on its list, so the keys move through the rows at once.
    FocaLista();
}

// Same order of choice as for printing: grid, plain view, banded view. For a view the result is
// its site, the widget that can hold the focus; null when the screen has set none.
QWidget *TF_EntryGrid5::Lista() const
{
    if (Grid)
        return Grid;
    ui::TcxGridDBTableView *view = cxGridTV ? cxGridTV : cxGridBandTV;
    return view ? view->Site() : nullptr;
}

void TF_EntryGrid5::FocaLista()
{
    QWidget *lista = Lista();
    ui::TControl *c = ui::AsControl(lista);
    // While hidden the form only notes the control for its show, so CanFocus is asked only of a
    // visible form.
    if (c && (!Visible() || c->CanFocus()))
        SetActiveControl(lista);
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    B_Novo->SetEnabled(!NO_Insert);
    // An unopened query counts as having no rows, and IsEmpty is asked only when it is open.
    const bool temLinhas = MainTable->Active() && !MainTable->IsEmpty();
    // With two rows and no right to delete, Altera and Print are on and Exclui is off; with no
    // rows all three are off.
    const std::pair<ui::TSpeedButton *, bool> estados[] = {
        {B_Altera, temLinhas}, {B_Print, temLinhas}, {B_Exclui, temLinhas && !NO_Delete}};
    // A button the screen has hidden keeps its state, and its menu item below copies that state.
    for (const auto &[botao, ligado] : estados)
        if (botao->Visible())
            botao->SetEnabled(ligado);
    Novo1->Enabled = B_Novo->Enabled();
    Altera1->Enabled = B_Altera->Enabled();
    Exclui1->Enabled = B_Exclui->Enabled();
    Imprime1->Enabled = B_Print->Enabled();
}

void TF_EntryGrid5::MainTableAfterOpen(db::TDataSet &) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(db::TDataSet &) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(db::TDataSet &) { Ativa_Desativa_Botoes(); }

// Takes the focus off the current control; the button's OnClick then moves it to the list.
void TF_EntryGrid5::B_LocalizaClick(QObject *) { SetActiveControl(nullptr); }

void TF_EntryGrid5::B_FiltroClick(QObject *)
{
    std::unique_ptr<IFiltroGlobal2> dialogo = Dialogo(DialogosBrowse().FiltroGlobal2, "TF_FiltroGlobal2")(this);
    F_FiltroGlobal2 = dialogo.get();
    // Clears F_FiltroGlobal2 on every way out, exceptions included. Declared after the dialog, it
    // is destroyed before it, so the pointer never outlives its target.
    struct Solta {
        IFiltroGlobal2 *&slot;
        ~Solta() { slot = nullptr; }
    } solta{F_FiltroGlobal2};
    // The dialog works on a copy of the criteria. They are copied back only when Filtro returns
    // true, so otherwise the earlier ones stay for the next run.
    CopiaCriterios(*Q_Criterio_Filtro2, dialogo->Criterios());
    if (dialogo->Filtro(*MainTable))
        CopiaCriterios(dialogo->Criterios(), *Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick(QObject *)
{
    const QString titulo = TituloListagem(siLang_F_EntryGrid5->GetText(QStringLiteral("IDS_0")), Caption());
    ui::TcxGridDBTableView *view = cxGridTV ? cxGridTV : cxGridBandTV;
    if (!Grid && !view)
        return;
    // Exactly one of the two arguments is set: the view is passed only when there is no grid.
    std::unique_ptr<IListagem> listagem = Dialogo(DialogosBrowse().Listagem5, "TF_Listagem5")(Grid, Grid ? nullptr : view);
    listagem->SetTitulo(titulo);
    listagem->Preview();
}

// Writes no direction, so the database's default applies and a second click on the same title does
// not reverse the order.
void TF_EntryGrid5::CliqueTitulo(ui::TGridColumn *Column)
{
    OrdenaPorTitulo(QueryDaGrid(Column->Grid()), Column->FieldName(), QString(), TMarcaWhere::QuandoTextoSemWhere);
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::TcxGridDBTableView *pGrid, ui::TGridColumn *)
{
    // The focused column decides, not the one passed in; with none focused nothing is sorted.
    ui::TGridColumn *focada = nullptr;
    for (ui::TGridColumn *c : pGrid->Columns())
        if (c->Focused())
            focada = c;
    if (!focada)
        return;
    // Only a column now ascending turns to DESC; a descending or unsorted one gets ASC.
    const QString sufixo = focada->SortOrder() == ui::soAscending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    OrdenaPorTitulo(QueryDaGrid(pGrid->Site()), focada->FieldName(), sufixo, TMarcaWhere::QuandoTextoSemWhere);
}

// Ends the life of the kept criteria. The main query stays open until FormDestroy, so its rows can
// still be read after the browse closes.
void TF_EntryGrid5::FormClose(QObject *, ui::TCloseAction &) { Q_Criterio_Filtro2->Close(); }

void TF_EntryGrid5::FormDestroy(QObject *) { MainTable->Close(); }

void TF_EntryGrid5::FormKeyPress(QObject *, QChar &Key) { TrataEnter(*this, Key, RegraSingleForm); }

} // namespace frame
