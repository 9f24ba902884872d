/*
 * Wraps the caller's SELECT as a subquery, shows it in a modal lookup and changes it through two
 * marker lines: the search stands between them, the sort after the second. TF_PesquisaBase builds
 * the query, list and menus, and TF_PesquisaGlobal2 adds the search panel, with m_geracao choosing
 * the variant. Abre assembles the text, binds, opens and shows; searches and title clicks rewrite
 * the text and go through AbreQuery again. The searched value travels as the parameter
 * :WordSearch.
 */
#include "frame/forms/U_PesquisaGlobal2.h"

#include "platform/ui/Application.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

namespace Pesquisa {

// Inner quotes are doubled on a copy, as SQL asks of quoted identifiers: A"B becomes "A""B".
QString Aspas(const QString &nome)
{
    QString s = nome;
    return '"' + s.replace('"', QStringLiteral("\"\"")) + '"';
}

int UltimaLinha(const QStringList &linhas, const QString &marca)
{
    // Goes backwards so that the dialog's own markers, which follow the caller's SELECT, win over
    // equal text inside it.
    for (int i = int(linhas.size()) - 1; i >= 0; --i)
        if (linhas[i].contains(marca)) return i;
    return -1;
}

// "Iniciado" with AB gives LIKE :WordSearch and the value AB%, while "<=" gives <= :WordSearch and
// plain AB. An operator other than the three words enters the SQL as it stands, so it has to come
// from a fixed list.
Condicao Predicado(const QString &operador, const QString &valor)
{
    const QString like = QStringLiteral("LIKE :WordSearch");
    if (operador == "Contendo") return {like, '%' + valor + '%'};
    if (operador == "Iniciado") return {like, valor + '%'};
    if (operador == "Finalizado") return {like, '%' + valor};
    return {operador + " :WordSearch", valor};
}

// Column and text change case together, so the comparison ignores it. NOME, "Iniciado" and " silva
// " in capitals give WHERE Upper("NOME") LIKE :WordSearch with the value SILVA%.
Condicao MontaBusca(const QString &coluna, const QString &operador, const QString &texto, Caixa caixa)
{
    QString expressao = Aspas(coluna);
    QString valor = texto;
    switch (caixa) {
    case Caixa::Maiuscula:
        expressao = "Upper(" + expressao + ")";
        valor = valor.toUpper();
        break;
    case Caixa::Minuscula:
        expressao = "Lower(" + expressao + ")";
        valor = valor.toLower();
        break;
    case Caixa::Identico:
        break;
    }
    // Trimmed before the wildcards go on; otherwise "ab " would become "ab %" and demand the
    // blank.
    const Condicao c = Predicado(operador, valor.trimmed());
    return {"WHERE " + expressao + ' ' + c.sql, c.valor};
}

QStringList InsereBusca(const QStringList &linhas, const QString &linhaWhere)
{
    QStringList out = linhas;
    int where = UltimaLinha(out, MarcaWhere);
    int order = UltimaLinha(out, MarcaOrderBy);
    if (order < 0) order = int(out.size());
    // Without a usable WHERE marker nothing is erased and the search goes in just before the ORDER
    // BY marker, or at the end if that is missing too.
    if (where < 0 || where > order) where = order;
    out.erase(out.begin() + where, out.begin() + order);
    out.insert(where, MarcaWhere);
    out.insert(where + 1, linhaWhere);
    return out;
}

// No direction is written, so a second click on the same title gives the same ascending order.
// Without a marker the sort is appended.
QStringList OrdenaPor(const QStringList &linhas, const QString &campo)
{
    QStringList out = linhas;
    const int order = UltimaLinha(out, MarcaOrderBy);
    if (order >= 0) out.erase(out.begin() + order, out.end());
    out << MarcaOrderBy << "ORDER BY " + Aspas(campo);
    return out;
}

void AtribuiParametros(db::TQuery &query, const U_TOLVA::Binds &valores)
{
    for (auto it = valores.begin(); it != valores.end(); ++it)
        query.ParamByName(it.key()).SetValue(it.value());
}

bool UmaLinhaSo(db::TDataSet &query)
{
    if (query.IsEmpty()) return false;
    query.First();
    // With a single row this step already reaches the end. Both outcomes then return to the first
    // row, so that its fields can be read afterwards.
    query.Next();
    if (!query.Eof()) {
        query.First();
        return false;
    }
    query.First();
    return true;
}

ui::TButton *Botao(QWidget *pai, const QString &nome, const QString &legenda, const QString &dica)
{
    auto *b = new ui::TButton(pai, nome);
    b->SetCaption(legenda);
    if (!dica.isEmpty()) b->SetHint(dica);
    return b;
}

void AjustaColunas(ui::TCustomGrid *grid, db::TDataSet &dados)
{
    const QFontMetrics fm(grid->font());
    for (ui::TGridColumn *c : grid->Columns()) {
        const db::TField *f = dados.FindField(c->FieldName());
        // Text counts its size up to 40 characters, anything else 10. With an M of 8 pixels, a
        // field of size 20 gets 160 * 3 / 4 + 12 = 132 pixels, unless its title is wider.
        const int conteudo = f && f->DataType() == db::ftString ? std::min(f->Size(), 40) : 10;
        c->SetWidth(std::max(fm.horizontalAdvance(c->Caption()), fm.horizontalAdvance(QString(conteudo, 'M')) * 3 / 4) + 12);
    }
}

void CancelaComEsc(ui::TForm &lookup, ui::TMenuItem *cancela)
{
    // KeyPreview lets the form see the key before the focused control does. The key is consumed
    // only when the menu item really fired; otherwise it goes on to the control.
    lookup.KeyPreview = true;
    lookup.OnKeyDown = [cancela](QObject *, ui::Word &key, ui::TShiftState shift) {
        if (ui::ShortCut(key, shift) == cancela->ShortCut && cancela->Trigger())
            key = 0;
    };
}

} // namespace Pesquisa

TF_PesquisaBase::TF_PesquisaBase(QWidget *owner, const QString &name, const QString &legendaF3)
    : TForm(owner, name), Query(QStringLiteral("Data_Base"))
{
    SetCaption(QStringLiteral("Pesquisa "));
    Query.Name = "Query";
    Query.ReadOnly = true;
    DataSource1.Name = "DataSource1";
    DataSource1.SetDataSet(&Query);
    DataSource1.AutoEdit = false;
    resize(640, 440);

    Panel_ToolBar = new ui::TPanel(this, "Panel_ToolBar");
    auto *barraLayout = new QHBoxLayout(Panel_ToolBar);
    barraLayout->setContentsMargins(2, 2, 2, 2);
    B_OK = new ui::TButton(Panel_ToolBar, "B_OK");
    B_OK->SetCaption("&OK");
    B_OK->ModalResult = ui::mrOk;
    B_Cancela = new ui::TButton(Panel_ToolBar, "B_Cancela");
    B_Cancela->SetCaption("&Cancela");
    B_Cancela->ModalResult = ui::mrCancel;
    barraLayout->addWidget(B_OK);
    barraLayout->addWidget(B_Cancela);

    DBGrid1 = new ui::TDBGrid(this, "DBGrid1");
    DBGrid1->ReadOnly = true;
    DBGrid1->SetDataSource(&DataSource1);

    // Enter is a shortcut in both menus: on the list it confirms, while PopupMenu2 is left for the
    // derived dialogs to attach to their search box, where it searches.
    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->Add("Pesquisar1", legendaF3, ui::VK_F3);
    OK1 = PopupMenu1->Add("OK1", "OK", ui::VK_RETURN);
    Cancela1 = PopupMenu1->Add("Cancela1", "Cancela", ui::VK_ESCAPE);
    DBGrid1->PopupMenu = PopupMenu1;
    PopupMenu2 = new ui::TPopupMenu(this, "PopupMenu2");
    Localizar1 = PopupMenu2->Add("Localizar1", "&Localizar", ui::VK_RETURN);

    OK1->OnClick = [this](QObject *) { SetModalResult(ui::mrOk); };
    Cancela1->OnClick = [this](QObject *) { SetModalResult(ui::mrCancel); };
    DBGrid1->OnDblClick = [this](QObject *) { SetModalResult(ui::mrOk); };
    Pesquisa::CancelaComEsc(*this, Cancela1);
}

namespace {

// The operators' order matters, since DefaultOperator counts from 1 in this list: 1 is "Contendo",
// 4 is "=". The three false values leave out the confirming single hit, the ROWID hiding and the
// toolbar button.
GeracaoPesquisa Geracao2()
{
    return {{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"},
            false, false, false, "B_Pesquisa", "&Pesquisar", "&Pesquisar"};
}

} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *owner) : TF_PesquisaGlobal2(owner, "F_PesquisaGlobal2", Geracao2()) {}

// The base is initialised first and reads the menu caption before the structure is moved into
// m_geracao; from there on only m_geracao may be used.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *owner, const QString &name, GeracaoPesquisa geracao)
    : TF_PesquisaBase(owner, name, geracao.legendaMenuBusca), m_geracao(std::move(geracao))
{
    auto *barra = Panel_ToolBar;
    auto *barraLayout = static_cast<QHBoxLayout *>(barra->layout());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    Panel_Pesquisa = new ui::TPanel(this, "Panel_Pesquisa");
    auto *painel = new QVBoxLayout(Panel_Pesquisa);
    painel->setContentsMargins(4, 4, 4, 4);
    auto *linha1 = new QHBoxLayout;
    ComboBox1 = new ui::TComboBox(Panel_Pesquisa, "ComboBox1");
    ComboBox1->SetStyle(ui::csDropDownList);
    ComboBox2 = new ui::TComboBox(Panel_Pesquisa, "ComboBox2");
    // A closed list keeps free text out of the operator, which Predicado writes into the SQL.
    ComboBox2->SetStyle(ui::csDropDownList);
    ComboBox2->SetItems(m_geracao.operadores);
    Word_Search = new ui::TEdit(Panel_Pesquisa, "Word_Search");
    linha1->addWidget(ComboBox1, 2);
    linha1->addWidget(ComboBox2, 1);
    linha1->addWidget(Word_Search, 3);
    B_Busca = new ui::TButton(m_geracao.buscaNaBarra ? static_cast<QWidget *>(barra) : Panel_Pesquisa,
                              m_geracao.nomeBusca);
    B_Busca->SetCaption(m_geracao.legendaBusca);
    if (m_geracao.buscaNaBarra) {
        B_Busca->SetHint("Localiza um registro");
        barraLayout->addWidget(B_Busca);
    } else {
        linha1->addWidget(B_Busca);
    }
    barraLayout->addStretch();
    auto *linha2 = new QHBoxLayout;
    RadioMaiuscula = new ui::TRadioButton(Panel_Pesquisa, "RadioMaiuscula", "&Maiúsculas");
    RadioMinuscula = new ui::TRadioButton(Panel_Pesquisa, "RadioMinuscula", "Mi&núsculas");
    RadioIdentico = new ui::TRadioButton(Panel_Pesquisa, "RadioIdentico", "&Idêntico");
    RadioMaiuscula->SetChecked(true);
    linha2->addWidget(RadioMaiuscula);
    linha2->addWidget(RadioMinuscula);
    linha2->addWidget(RadioIdentico);
    linha2->addStretch();
    painel->addLayout(linha1);
    painel->addLayout(linha2);

    layout->addWidget(barra);
    layout->addWidget(Panel_Pesquisa);
    layout->addWidget(DBGrid1, 1);

    Word_Search->PopupMenu = PopupMenu2;

    B_Busca->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    Pesquisar1->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    Localizar1->OnClick = [this](QObject *s) {
        B_PesquisaClick(s);
        if (DBGrid1->CanFocus()) SetActiveControl(DBGrid1);
    };
    DBGrid1->OnTitleClick = [this](QObject *, ui::TGridColumn *c) { DBGrid1TitleClick(c); };
    // This blocks only the button on an empty box; F3 and Enter call the search directly.
    if (m_geracao.buscaNaBarra) {
        B_Busca->SetEnabled(false);
        Word_Search->OnChange = [this](QObject *) { B_Busca->SetEnabled(!Word_Search->Text().isEmpty()); };
    }
}

QString TF_PesquisaGlobal2::Predicado(const QString &operador, const QString &valor) const
{
    return Pesquisa::Predicado(operador, valor).sql;
}

rtl::Variant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style, const U_TOLVA::Binds &valores)
{
    return Abre(SQL, ResultField, DefaultField, DefaultOperator, Style, {}, valores);
}

// Shared by the first opening, searches and sorts, so widths and the hidden ROWID are applied anew
// each time.
void TF_PesquisaGlobal2::AbreQuery()
{
    Query.Close();
    Query.Open();
    Pesquisa::AjustaColunas(DBGrid1, Query);
    if (!m_geracao.ocultaRowid) return;
    for (ui::TGridColumn *c : DBGrid1->Columns())
        if (c->FieldName().toUpper() == "ROWID") c->SetVisible(false);
}

rtl::Variant TF_PesquisaGlobal2::Abre(const QString &sql, int resultField, int defaultField, int defaultOperator,
                                      pgStyle style, const QString &orderField, const U_TOLVA::Binds &valores)
{
    m_style = style;
    Query.Close();
    // The markers are there from the start, with nothing between them, so that the first search
    // and the first sort find their places.
    QStringList linhas{"SELECT * FROM (", sql, ")", Pesquisa::MarcaWhere, Pesquisa::MarcaOrderBy};
    if (!orderField.trimmed().isEmpty()) linhas << "ORDER BY " + Pesquisa::Aspas(orderField.trimmed());
    Query.SQL().Assign(linhas);
    // Binding comes after the text that names the parameters and before the opening that needs
    // them.
    Pesquisa::AtribuiParametros(Query, valores);
    FechaQuery fecha{Query};
    AbreQuery();

    const bool busca = style == pgWordSearch;
    B_Busca->SetVisible(busca);
    Panel_Pesquisa->SetVisible(busca);
    Pesquisar1->Enabled = busca;
    if (busca) {
        // The column names are known only once the query is open. Both defaults count from 1, so 2
        // selects the second item.
        ComboBox1->SetItems(Query.FieldNames());
        ComboBox1->SetItemIndex(defaultField - 1);
        ComboBox2->SetItemIndex(defaultOperator - 1);
        // The default position counts ROWID too, so it is resolved first and then found again by
        // name: in ROWID, CODIGO, NOME the default 3 is NOME, which ends at index 1. If ROWID
        // itself was the default, the index is -1.
        if (m_geracao.ocultaRowid) {
            const QString escolhida = ComboBox1->Text();
            QStringList itens = ComboBox1->Items();
            itens.removeIf([](const QString &n) { return n.toUpper() == "ROWID"; });
            ComboBox1->SetItems(itens);
            ComboBox1->SetItemIndex(int(itens.indexOf(escolhida)));
        }
    }
    // OK on an empty list also gives Null, as there is no row to read.
    if (ShowModal() != ui::mrOk || Query.IsEmpty()) return rtl::Null();
    return Query.Fields(resultField - 1).Value();
}

void TF_PesquisaGlobal2::FormShow(QObject *)
{
    // Without a search the list gets the focus only in the generation that confirms single hits;
    // the other leaves the focus as it is.
    if (m_style == pgWordSearch && Word_Search->CanFocus()) {
        SetActiveControl(Word_Search);
        if (m_geracao.confirmaUnico) Word_Search->SelectAll();
    } else if (m_geracao.confirmaUnico && DBGrid1->CanFocus()) {
        SetActiveControl(DBGrid1);
    }
}

Pesquisa::Caixa TF_PesquisaGlobal2::CaixaEscolhida() const
{
    if (RadioMinuscula->Checked()) return Pesquisa::Caixa::Minuscula;
    if (RadioIdentico->Checked()) return Pesquisa::Caixa::Identico;
    return Pesquisa::Caixa::Maiuscula;
}

// Puts the search into the current text, binds its value and reopens. Where single hits confirm,
// UmaLinhaSo leaves the cursor on that row, and ending the dialog lets Abre return its column.
void TF_PesquisaGlobal2::B_PesquisaClick(QObject *)
{
    ui::CursorScope cursor(ui::crHourGlass);
    const Pesquisa::Condicao busca =
        Pesquisa::MontaBusca(ComboBox1->Text(), ComboBox2->Text(), Word_Search->Text(), CaixaEscolhida());
    Query.Close();
    Query.SQL().Assign(Pesquisa::InsereBusca(Query.SQL().List(), busca.sql));
    Query.ParamByName("WordSearch").SetAsString(busca.valor);
    AbreQuery();
    if (m_geracao.confirmaUnico && Pesquisa::UmaLinhaSo(Query)) SetModalResult(ui::mrOk);
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::TGridColumn *Column)
{
    if (!Column) return;
    ui::CursorScope cursor(ui::crHourGlass);
    Query.Close();
    // Starts from the current text, so a search already made keeps filtering the sorted list.
    Query.SQL().Assign(Pesquisa::OrdenaPor(Query.SQL().List(), Column->FieldName()));
    AbreQuery();
}
