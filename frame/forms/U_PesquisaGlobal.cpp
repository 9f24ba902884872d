/*
 * Runs the caller's SELECT in a modal lookup, with the typed text bound as a pattern. Open binds
 * the caller's values and shows the form, FormShow opens the query, and each search binds a new
 * pattern and reopens it; the chosen row is copied before the query closes. The title sort is
 * separate and works on any grid over a query: it rewrites the SQL text, reopens, and restores the
 * old text on failure.
 */
#include "frame/forms/U_PesquisaGlobal.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *owner) : TF_PesquisaBase(owner, "F_PesquisaGlobal", "&Pesquisar")
{
    static_cast<QHBoxLayout *>(Panel_ToolBar->layout())->addStretch();

    Panel_Pesquisa = new ui::TPanel(this, "Panel_Pesquisa");
    auto *painel = new QHBoxLayout(Panel_Pesquisa);
    painel->setContentsMargins(4, 4, 4, 4);
    Label1 = new ui::TLabel(Panel_Pesquisa, "Label1", "Modo de Pesquisa:");
    RadioButton1 = new ui::TRadioButton(Panel_Pesquisa, "RadioButton1", "Conteúdo");
    RadioButton2 = new ui::TRadioButton(Panel_Pesquisa, "RadioButton2", "Iniciado por");
    RadioButton3 = new ui::TRadioButton(Panel_Pesquisa, "RadioButton3", "Finalizado por");
    RadioButton1->SetChecked(true);
    Word_Search = new ui::TEdit(Panel_Pesquisa, "Word_Search");
    Word_Search->PopupMenu = PopupMenu2;
    B_Pesquisa = new ui::TButton(Panel_Pesquisa, "B_Pesquisa");
    B_Pesquisa->SetCaption("&Pesquisar");
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, RadioButton1, RadioButton2, RadioButton3})
        painel->addWidget(w);
    painel->addWidget(Word_Search, 1);
    painel->addWidget(B_Pesquisa);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel_Pesquisa);
    layout->addWidget(DBGrid1, 1);

    B_Pesquisa->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    Pesquisar1->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    // Moving the focus to the list after the search lets a second Enter confirm the row through
    // the list's own menu.
    Localizar1->OnClick = [this](QObject *s) {
        B_PesquisaClick(s);
        if (DBGrid1->CanFocus()) SetActiveControl(DBGrid1);
    };
    DBGrid1->OnTitleClick = [this](QObject *, ui::TGridColumn *c) { OrdenaGridPorColuna(DBGrid1, c); };
}

rtl::Variant TF_PesquisaGlobal::Open(const U_TOLVA::Binds &valores)
{
    Pesquisa::AtribuiParametros(Query, valores);
    // Closes the query on every way out, but only after the return value has been read from the
    // row.
    FechaQuery fecha{Query};
    // Results is cleared only past this test, so a cancelled lookup keeps the row of the previous
    // one.
    if (ShowModal() != ui::mrOk || !Query.Active() || Query.IsEmpty()) return rtl::Null();
    Results.clear();
    for (int i = 0; i < Query.FieldCount(); ++i) Results.append(Query.Fields(i).Value());
    return Query.Fields(ResultField - 1).Value();
}

// Index counts from 1; outside the row, value() gives an empty variant instead of failing.
rtl::Variant TF_PesquisaGlobal::GetResults(int Index) const { return Results.value(Index - 1); }

void TF_PesquisaGlobal::AtribuiWordSearch()
{
    // Typing " silva " binds %SILVA%, SILVA% or %SILVA by the chosen mode. Only the text is put in
    // capitals here; the column's side of the comparison belongs to the caller's SELECT.
    const QString texto = Word_Search->Text().toUpper().trimmed();
    QString valor = '%' + texto + '%';
    if (RadioButton2->Checked()) valor = texto + '%';
    else if (RadioButton3->Checked()) valor = '%' + texto;
    Query.ParamByName("WordSearch").SetAsString(valor);
}

void TF_PesquisaGlobal::FormShow(QObject *)
{
    Pesquisar1->Enabled = WordSearch;
    Word_Search->Clear();
    Panel_Pesquisa->SetVisible(WordSearch);
    // The box was cleared just above, so the first opening binds a pattern of wildcards alone.
    if (WordSearch) {
        SetActiveControl(Word_Search);
        AtribuiWordSearch();
    }
    Query.Close();
    Query.Open();
    Pesquisa::AjustaColunas(DBGrid1, Query);
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject *)
{
    AtribuiWordSearch();
    Query.Close();
    Query.Open();
}

QString OrdenaTextoPorColuna(const QString &s, const QString &campo)
{
    const qsizetype where = s.indexOf("where", 0, Qt::CaseInsensitive);
    const qsizetype order = s.indexOf("order by", 0, Qt::CaseInsensitive);
    auto semQuebraFinal = [](QString t) {
        if (t.endsWith('\n')) t.chop(1);
        if (t.endsWith('\r')) t.chop(1);
        return t;
    };
    const qsizetype fimCabeca = where >= 0 ? where : order >= 0 ? order : s.size();
    QString texto = s.left(fimCabeca);
    QString condicao, ordem;
    if (where >= 0) {
        const qsizetype inicio = where + 6;
        condicao = order > where ? s.mid(inicio, order - inicio) : semQuebraFinal(s.mid(inicio));
    }
    if (order >= 0) ordem = semQuebraFinal(s.mid(order + 9));
    if (!condicao.trimmed().isEmpty()) texto += " where " + condicao.trimmed();

    const QString q = Pesquisa::Aspas(campo);
    const QString direcao = s.contains(" order by " + q + " ASC /* ORDER ASC */") ? " DESC /* ORDER DESC */"
                                                                                  : " ASC /* ORDER ASC */";
    if (ordem != q) texto += " order by " + q + direcao;
    return texto;
}

void OrdenaGridPorColuna(ui::TCustomGrid *grid, ui::TGridColumn *Column)
{
    if (!grid || !Column || !grid->DataSource()) return;
    auto *query = dynamic_cast<db::TQuery *>(grid->DataSource()->DataSet());
    if (!query) return;
    ui::CursorScope cursor(ui::crHourGlass);
    const QStringList original = query->SQL().List();
    QString s;
    for (const QString &linha : original) s += linha + "\r\n";
    // Copied before the text changes, so the values can be given back to the new SQL or, on
    // failure, to the old one.
    db::TParams parametros = query->Params();
    query->Close();
    query->SQL().Assign({OrdenaTextoPorColuna(s, Column->FieldName())});
    query->Params().AssignValues(parametros);
    try {
        query->Open();
    } catch (const std::exception &) {
        ui::MessageDlg("Erro no filtro!", ui::mtError, ui::mbOK);
        query->Close();
        // Text, then values, then Open, as above: the grid shows its former rows again before the
        // abort ends the click.
        query->SQL().Assign(original);
        query->Params().AssignValues(parametros);
        query->Open();
        rtl::Abort();
    }
}
