/*
 * Runs a browse screen by rewriting the SQL text of a query the screen supplies. FormShow must
 * come first: it settles which query is filtered and keeps its starting text, on which both the
 * filter dialog and the refresh of a single row build. A filter run replaces the text with what
 * the dialog composes and remembers criterion and order for the next run. A title sort instead
 * edits the text the query holds at that moment, and leaves its field behind as the order the next
 * filter starts from.
 */
#include "frame/forms/C_EntryGrid2.h"

#include "platform/rtl/Exceptions.h"

#include <QRegularExpression>

namespace frame {

TF_EntryGrid2::TF_EntryGrid2(QWidget *owner, const QString &name)
    : TEntryGridBase(owner, name, QString(), 67,
                     {
                         {"B_Novo", "&Novo", "Cria um novo registro"},
                         {"B_Altera", "&Altera", "Altera o registro corrente"},
                         {"B_Exclui", "&Exclui", "Exclui o registro corrente"},
                         {"", "", ""},
                         {"B_Filtro", "&Filtro", "Filtra os dados"},
                         {"B_Print", "&Imprime", "Imprime relatório de conferência"},
                         {"", "", ""},
                         {"B_Sair", "&Sair", "Fechar a tela"},
                     })
{
    SetCaption(QStringLiteral("F_EntryGrid2"));
    // FormShow leaves this button as it is, so a screen that offers the listing has to enable it.
    B_Print->SetEnabled(false);
    AdicionaItem(PopupMenu1, "N3", "-", {}, nullptr);
    Permisses1 = AdicionaItem(PopupMenu1, "Permisses1", "Permissões", {}, nullptr);
}

void TF_EntryGrid2::FormCreate(QObject *)
{
    MarcaBrowseCriado();
    MarcaTelaCriada();
}

void TF_EntryGrid2::FormShow(QObject *)
{
    // A query given through SetMaintableFiltro before the show is kept; otherwise the main query
    // is also the one filtered.
    if (!MainTableFiltro)
        MainTableFiltro = MainTable;
    // The query's text must be complete by now, because later filters and AtualizaValueFields
    // start from this copy.
    SQL_INICIAL_Filtro = MainTableFiltro ? MainTableFiltro->SQL().Text() : QString();
    DefineTelaAtual(Name());
    // The rights are read before the events let through end the action,
    // while their answer sent with the opening's reads still serves.
    LeDireitosDoUsuario();
    ui::Application()->ProcessMessages();
    B_Novo->SetEnabled(!NO_Insert);
    // Without the update right the editor opens read-only: the button stays.
    B_Altera->SetCaption(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->SetEnabled(!NO_Delete);
    // The menu items copy the buttons, so these lines must follow the rights being applied above.
    Novo1->Enabled = B_Novo->Enabled();
    Altera1->Enabled = B_Altera->Enabled();
    Exclui1->Enabled = B_Exclui->Enabled();
    if (MainTable)
        MainTable->Open();
}

// Serves the filter button (dialog seen, no new condition) and AplicaFiltro (unseen, with one).
// MainTableFiltro must be set, which FormShow does when there is a main query.
void TF_EntryGrid2::ExecutaFiltro(const QString &condicao, bool oculto)
{
    const QString anterior = MainTableFiltro->SQL().Text();
    QString novo, criterio, ordem, extra;
    QList<db::TParam> parametros;
    {
        // The block ends the dialog's life before the query is reopened, so its results are copied
        // out first.
        std::unique_ptr<IFiltroGlobal> dialogo = Dialogo(DialogosBrowse().FiltroGlobal, "TF_FiltroGlobal")(nullptr);
        dialogo->SetSQL_MAINTABLE(SQL_INICIAL_Filtro);
        dialogo->SetMemoWhere(ULTIMO_CRITERIO_Filtro);
        // A run from the button passes the remembered extra condition again, so a restriction set
        // through AplicaFiltro reaches later filters too.
        dialogo->SetCONDICAO_EXTRA(oculto ? condicao : ULTIMA_CONDICAO_EXTRA);
        dialogo->SetOrdem(ULTIMO_ORDER_BY_Filtro);
        novo = dialogo->Filtro(*MainTableFiltro, oculto);
        parametros = dialogo->ParametersValues();
        criterio = dialogo->MemoWhere();
        ordem = dialogo->Ordem();
        extra = dialogo->CONDICAO_EXTRA();
    }
    // Exact: a change of letter case inside a literal is a different filter.
    if (novo == anterior)
        return;
    // Reached only when the text changed: an unchanged result leaves the remembered values and the
    // open rows alone.
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    if (oculto)
        ULTIMA_CONDICAO_EXTRA = extra;
    ui::CursorScope cursor(ui::crHourGlass);
    MainTableFiltro->Close();
    MainTableFiltro->SQL().SetText(novo);
    // The parameters belong to the new text, so they are filled after SetText and before Open,
    // matched by name.
    for (const db::TParam &p : parametros) {
        db::TParam &alvo = MainTableFiltro->ParamByName(p.Name());
        alvo.SetDataType(p.DataType());
        alvo.SetValue(p.Value());
    }
    MainTableFiltro->Open();
}

void TF_EntryGrid2::B_FiltroClick(QObject *) { ExecutaFiltro(QString(), false); }

void TF_EntryGrid2::AplicaFiltro(const QString &Condicao) { ExecutaFiltro(Condicao, true); }

// With `alterna`, a first click on NOME gives ORDER BY "NOME" ASC, the second finds that text and
// gives DESC, the third ASC again. Without it no direction is written, and the next title click
// starts at ASC.
void TF_EntryGrid2::Ordena(ui::TGridColumn *Column, bool alterna)
{
    ui::CursorScope cursor(ui::crHourGlass);
    db::TQuery &query = QueryDaGrid(Column->Grid());
    const QString campo = Column->FieldName();
    QString sql = query.SQL().Text();
    const QString orderBy = OrderByCampo(campo);
    QString direcao;
    if (alterna)
        direcao = sql.contains(orderBy + QStringLiteral(" ASC /* ORDER ASC */")) ? QStringLiteral(" DESC /* ORDER DESC */")
                                                                                 : QStringLiteral(" ASC /* ORDER ASC */");
    static const QString kOrder = QStringLiteral("/* Clausula ORDER BY */");
    // Everything from the marker on is the previous sort and is dropped. A text without marker is
    // wrapped once, SELECT * FROM T becoming SELECT * FROM (SELECT * FROM T) X; later sorts find
    // the marker and do not nest it again.
    const int marca = sql.indexOf(kOrder);
    if (marca >= 0)
        sql = sql.left(marca);
    else
        sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") X");
    QStringList linhas = sql.split(QLatin1Char('\n'));
    // The cut leaves the line break before the marker, hence an empty last line; kept, it would
    // add a blank line at each sort.
    if (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
        linhas.removeLast();
    linhas << kOrder << orderBy + direcao;
    query.Close();
    query.SQL().Assign(linhas);
    query.Open();
    // Only the quoted field is remembered, without direction, and only for the query that
    // ExecutaFiltro works on.
    if (&query == MainTableFiltro)
        ULTIMO_ORDER_BY_Filtro = EntreAspas(campo);
}

void TF_EntryGrid2::OnCliqueTitulo(ui::TGridColumn *Column) { Ordena(Column, true); }

void TF_EntryGrid2::OrdenaPorColuna(ui::TCustomGrid *, ui::TGridColumn *Column) { Ordena(Column, false); }

void TF_EntryGrid2::AtualizaValueFields(const QString &pChaveUnica)
{
    // The key names a column and goes into the text: only a plain name passes.
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (!nome.match(pChaveUnica).hasMatch())
        throw rtl::Exception(QStringLiteral("Chave inválida: %1").arg(pChaveUnica));
    // Refreshing a row with its own pending change would drop that change.
    if (MainTable->State() != db::dsBrowse || MainTable->UpdateStatus() != db::usUnmodified)
        throw rtl::Exception(QStringLiteral("O registro tem alterações pendentes e não pode ser atualizado."));
    db::TQuery q(QStringLiteral("Data_Base"));
    // The starting text is used, not the filtered one, so the row is found even if it no longer
    // meets the current filter.
    q.SQL().Add(QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral(" )"));
    q.SQL().Add(QStringLiteral(" WHERE ") + pChaveUnica + QStringLiteral(" = :pChaveUnica"));
    // The key's bind comes last in the text, so the inner binds share their positions with the
    // main query's. With two inner binds, 0 and 1 are copied from MainTable and 2 gets the current
    // row's key.
    for (int i = 0; i < q.ParamCount(); ++i) {
        db::TParam &p = q.Params()[i];
        if (p.Name().compare(QStringLiteral("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            db::TField &chave = MainTable->FieldByName(pChaveUnica);
            p.SetDataType(chave.DataType());
            p.SetValue(chave.Value());
        } else if (i < MainTable->ParamCount()) {
            p.SetDataType(MainTable->Params()[i].DataType());
            p.SetValue(MainTable->Params()[i].Value());
        }
    }
    q.Open();
    // The row is gone from the database: the one on screen stays as it was.
    if (q.IsEmpty())
        return;
    QHash<QString, QVariant> valores;
    // Columns pair by position and take the main query's names; the smaller count guards against
    // differing column lists.
    const int n = std::min(q.FieldCount(), MainTable->FieldCount());
    for (int i = 0; i < n; ++i)
        valores.insert(MainTable->Fields(i).FieldName(), q.Fields(i).Value());
    MainTable->LoadStoredRecord(valores);
}

void TF_EntryGrid2::B_PrintClick(QObject *)
{
    std::unique_ptr<IListagem> listagem;
    // A plain grid wins over the views, and the plain view over the banded one; with none set
    // there is nothing to print.
    if (Grid)
        listagem = Dialogo(DialogosBrowse().Listagem, "TF_Listagem")(*Grid);
    else if (ui::TcxGridDBTableView *view = cxGridTV ? cxGridTV : cxGridBandTV)
        listagem = Dialogo(DialogosBrowse().Listagem5, "TF_Listagem5")(nullptr, view);
    else
        return;
    listagem->SetTitulo(TituloListagem(QStringLiteral("Listagem "), Caption()));
    listagem->Preview();
}

void TF_EntryGrid2::FormDestroy(QObject *)
{
    if (MainTable)
        MainTable->Close();
    // Undoes the name registered in FormShow.
    DefineTelaAtual(QString());
}

void TF_EntryGrid2::FormKeyPress(QObject *, QChar &Key) { TrataEnter(*this, Key, RegraEntryGrid2); }

} // namespace frame
