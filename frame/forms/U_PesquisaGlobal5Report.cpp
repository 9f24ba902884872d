/*
 * Runs a caller's SELECT in a modal grid, lets the user narrow it and returns the chosen row or
 * the ticked rows as text. The caller fills parametrosPesquisa and then calls Open, which opens
 * the query once to learn its columns, binds them to the grid and shows the form. FormShow starts
 * the first search, and later searches rebuild the SQL from the same parameters. Resultado reads
 * the answer from the still open query, so closing it and resetting the parameters come last.
 */
#include "frame/forms/U_PesquisaGlobal5Report.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

// Multi-selection needs a column of this name in the SELECT: ticks are written to it as 1 or 0,
// and Resultado reads them back.
const QString kSel = QStringLiteral("SEL");

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *owner)
    : TForm(owner, "F_PesquisaGlobal5Report"), Query(QStringLiteral("Data_Base"))
{
    SetCaption(QStringLiteral("Pesquisa "));
    resize(700, 460);
    Query.Name = "Query";
    // Ticks live in the local cache only; nothing is ever written back.
    Query.SetCachedUpdates(true);
    DataSource1.Name = "DataSource1";
    DataSource1.SetDataSet(&Query);

    Panel_ToolBar = new ui::TPanel(this, "Panel_ToolBar");
    auto *barra = new QHBoxLayout(Panel_ToolBar);
    barra->setContentsMargins(2, 2, 2, 2);
    B_OK = Pesquisa::Botao(Panel_ToolBar, "B_OK", "&OK");
    B_OK->ModalResult = ui::mrOk;
    B_Cancela = Pesquisa::Botao(Panel_ToolBar, "B_Cancela", "&Cancela");
    B_Cancela->ModalResult = ui::mrCancel;
    B_Localiza = Pesquisa::Botao(Panel_ToolBar, "B_Localiza", "&Localizar", "Localiza um registro");
    B_Localiza->SetEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{B_OK, B_Cancela, B_Localiza}) barra->addWidget(w);
    barra->addSpacing(16);
    pnlMultiplasSelecao = new ui::TPanel(Panel_ToolBar, "pnlMultiplasSelecao");
    auto *multi = new QHBoxLayout(pnlMultiplasSelecao);
    multi->setContentsMargins(0, 0, 0, 0);
    b_SelecionarTodos = Pesquisa::Botao(pnlMultiplasSelecao, "b_SelecionarTodos", "Todos", "Selecionar Todos");
    b_DesmarcarTodos = Pesquisa::Botao(pnlMultiplasSelecao, "b_DesmarcarTodos", "Nenhum", "Desmarcar Todos");
    b_InverterSelecao = Pesquisa::Botao(pnlMultiplasSelecao, "b_InverterSelecao", "Inverter", "Inverter Seleção");
    for (QWidget *w : std::initializer_list<QWidget *>{b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao})
        multi->addWidget(w);
    barra->addWidget(pnlMultiplasSelecao);
    barra->addStretch();

    Panel_Pesquisa = new ui::TPanel(this, "Panel_Pesquisa");
    auto *painel = new QVBoxLayout(Panel_Pesquisa);
    painel->setContentsMargins(4, 4, 4, 4);
    auto *linha1 = new QHBoxLayout;
    ComboBox1 = new ui::TComboBox(Panel_Pesquisa, "ComboBox1");
    ComboBox1->SetStyle(ui::csDropDownList);
    ComboBox2 = new ui::TComboBox(Panel_Pesquisa, "ComboBox2");
    ComboBox2->SetStyle(ui::csDropDownList);
    ComboBox2->SetItems(OperadoresGeracao5());
    Word_Search = new ui::TEdit(Panel_Pesquisa, "Word_Search");
    linha1->addWidget(ComboBox1, 2);
    linha1->addWidget(ComboBox2, 1);
    linha1->addWidget(Word_Search, 3);
    auto *linha2 = new QHBoxLayout;
    RadioMaiuscula = new ui::TRadioButton(Panel_Pesquisa, "RadioMaiuscula", "&Maiúsculas");
    RadioMinuscula = new ui::TRadioButton(Panel_Pesquisa, "RadioMinuscula", "Mi&núsculas");
    RadioIdentico = new ui::TRadioButton(Panel_Pesquisa, "RadioIdentico", "&Idêntico");
    RadioMaiuscula->SetChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{RadioMaiuscula, RadioMinuscula, RadioIdentico})
        linha2->addWidget(w);
    linha2->addStretch();
    pnlAtivo = new ui::TPanel(Panel_Pesquisa, "pnlAtivo");
    auto *ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new ui::TCheckBox(pnlAtivo, "chkAtivos", "Ativos");
    chkInativos = new ui::TCheckBox(pnlAtivo, "chkInativos", "Inativos");
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    linha2->addWidget(pnlAtivo);
    painel->addLayout(linha1);
    painel->addLayout(linha2);

    cxGrid1 = new ui::TcxGrid(this, "cxGrid1");
    cxGrid1DBTableView1 = cxGrid1->CreateView<ui::TcxGridDBTableView>("cxGrid1DBTableView1");
    cxGrid1DBTableView1->SetDataSource(&DataSource1);
    grdColunSelecionado = cxGrid1DBTableView1->CreateColumn("grdColunSelecionado", {}, {}, 24);
    grdColunSelecionado->Kind = ui::ckCheck;
    grdColunSelecionado->ValueChecked = 1;
    grdColunSelecionado->ValueUnchecked = 0;
    for (int i = 1; i <= kColunasExibidas; ++i) {
        ui::TGridColumn *c = cxGrid1DBTableView1->CreateColumn(QString("grdColuna%1").arg(i), {}, {}, 100);
        c->ReadOnly = true;
        grdColunas << c;
    }
    grdAtivo = cxGrid1DBTableView1->CreateColumn("grdAtivo", {}, {}, 40);
    grdAtivo->SetVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(Panel_Pesquisa);
    layout->addWidget(cxGrid1, 1);

    PopupMenu1 = new ui::TPopupMenu(this, "PopupMenu1");
    Pesquisar1 = PopupMenu1->Add("Pesquisar1", "&Localizar", ui::VK_F3);
    OK1 = PopupMenu1->Add("OK1", "OK", ui::VK_RETURN);
    Cancela1 = PopupMenu1->Add("Cancela1", "Cancela", ui::VK_ESCAPE);
    cxGrid1DBTableView1->Site()->PopupMenu = PopupMenu1;
    PopupMenu2 = new ui::TPopupMenu(this, "PopupMenu2");
    // Enter in the search box runs the search, while Enter in the grid's menu accepts the dialog,
    // hence two menus.
    Localizar1 = PopupMenu2->Add("Localizar1", "&Localizar", ui::VK_RETURN);
    Word_Search->PopupMenu = PopupMenu2;

    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    Pesquisar1->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    // Moves the focus to the grid after the search, so a second Enter reaches OK1 instead of
    // searching again.
    Localizar1->OnClick = [this](QObject *s) {
        B_LocalizaClick(s);
        if (cxGrid1DBTableView1->Site()->CanFocus()) SetActiveControl(cxGrid1DBTableView1->Site());
    };
    OK1->OnClick = [this](QObject *) { SetModalResult(ui::mrOk); };
    Cancela1->OnClick = [this](QObject *) { SetModalResult(ui::mrCancel); };
    Pesquisa::CancelaComEsc(*this, Cancela1);
    Word_Search->OnChange = [this](QObject *) { B_Localiza->SetEnabled(!Word_Search->Text().isEmpty()); };
    auto ativos = [this](QObject *s) {
        if (!m_ajustandoAtivos) B_LocalizaClick(s);
    };
    chkAtivos->OnClick = ativos;
    chkInativos->OnClick = ativos;
    cxGrid1DBTableView1->OnDblClick = [this](QObject *) {
        if (Query.IsEmpty()) return;
        // Ticks the row first, because the multi-selection result is built from ticked rows and
        // not from the cursor position. Rows ticked earlier are returned along with it.
        if (parametrosPesquisa.utilizaMultiplasSelecao) {
            Query.Edit();
            Query.FieldByName(kSel).SetAsInteger(1);
            Query.Post();
        }
        SetModalResult(ui::mrOk);
    };
    b_SelecionarTodos->OnClick = [this](QObject *) { Marca(1); };
    b_DesmarcarTodos->OnClick = [this](QObject *) { Marca(0); };
    b_InverterSelecao->OnClick = [this](QObject *) { Marca(-1); };
    cxGrid1DBTableView1->OnGetContentStyle = [this](QObject *, ui::TGridDrawInfo &info) {
        if (info.Selected) {
            info.FontColor = ui::clWhite;
            info.BrushColor = ui::RGB(10, 36, 106);
            return;
        }
        // Unselected rows are painted red unless their flag column reads exactly "1". With no flag
        // column in use, they all count as active and stay black.
        const QString campo = parametrosPesquisa.nomeCampoAtivo;
        const bool ativo = !pnlAtivo->Visible() || campo.isEmpty() ||
                           cxGrid1DBTableView1->Site()->Data()->Text(info.Row,
                               cxGrid1DBTableView1->Site()->Data()->FieldIndex(campo)) == "1";
        info.FontColor = ativo ? ui::clBlack : ui::clRed;
    };
    LimpaParametros();
}

void TF_PesquisaGlobal5Report::LimpaParametros() { parametrosPesquisa = TParametrosPesquisa(); }

QString TF_PesquisaGlobal5Report::Predicado(const QString &operador, const QString &valor) const
{
    return Pesquisa::Predicado(operador, valor).sql;
}

// Wraps the caller's SELECT as derived table T, so that conditions added later can name its output
// columns, aliases included. Starting again from the parameters each time keeps the conditions of
// an earlier search from piling up.
void TF_PesquisaGlobal5Report::MontaConsulta()
{
    Query.Close();
    Query.SQL().Assign({"SELECT T.*  FROM (", parametrosPesquisa.Sql, ") T ", Pesquisa::MarcaWhere, Pesquisa::MarcaOrderBy});
    Pesquisa::AtribuiParametros(Query, parametrosPesquisa.Parametros);
    Query.Open();
}

// Binds fields to grid columns by position; slot 0 is the tick column and slots 1 to 9 are the
// display columns. With multi-selection, SEL, CODIGO, NOME go to slots 0, 1 and 2, so SEL must
// come first in the SELECT. Without it, CODIGO, NOME go to slots 1 and 2, and slot 0 stays unbound
// and hidden. The query must be open, since it supplies the field names.
void TF_PesquisaGlobal5Report::LigaColunas()
{
    const bool multi = parametrosPesquisa.utilizaMultiplasSelecao;
    const QStringList campos = Query.FieldNames();
    QStringList busca = campos;
    // Single selection takes nine fields, or ten when an active flag is named. Multi-selection
    // takes up to eleven: SEL, nine display columns and the flag. Anything wider ends the lookup
    // here, before the form is shown.
    if (campos.size() > kColunasExibidas + 2 ||
        (!multi && campos.size() > kColunasExibidas + (parametrosPesquisa.nomeCampoAtivo.isEmpty() ? 0 : 1)))
        throw rtl::Exception(QStringLiteral("A consulta tem mais colunas do que a grade comporta."));
    QList<ui::TGridColumn *> grade{grdColunSelecionado};
    grade << grdColunas;
    // Clears the bindings of an earlier Open, whose SELECT may have had other or more columns.
    for (ui::TGridColumn *c : grade) c->SetFieldName({});
    for (int k = 0; k < campos.size(); ++k) {
        const int destino = multi ? k : k + 1;
        if (campos[k].toUpper() == parametrosPesquisa.nomeCampoAtivo) continue;
        if (destino < grade.size()) {
            grade[destino]->SetFieldName(campos[k]);
            grade[destino]->SetCaption(campos[k]);
        }
    }
    busca.removeIf([&](const QString &n) { return n.toUpper() == parametrosPesquisa.nomeCampoAtivo; });
    // First slot to hide, with the active flag left out of the count. For SEL, CODIGO, NOME, ATIVO
    // three names remain, so slots 1 and 2 are shown and 3 to 9 hidden. Single selection adds one
    // because its fields start at slot 1.
    const int primeiraOculta = int(busca.size()) + (multi ? 0 : 1);
    for (int i = 1; i <= kColunasExibidas; ++i) grade[i]->SetVisible(i < primeiraOculta);
    grdColunSelecionado->SetVisible(multi);
    if (multi) grdColunSelecionado->SetCaption(QStringLiteral(" "));
    // Equal share of the form's width: at 700 pixels with three fields in single selection, (700 -
    // 64) / 3 gives 212. It never drops below 80, and the inner max prevents a division by zero
    // when SEL is the only field.
    const int largura = std::max(80, (width() - 40 - 24) / std::max<int>(1, int(busca.size()) - (multi ? 1 : 0)));
    if (busca.size() > 3)
        Pesquisa::AjustaColunas(cxGrid1DBTableView1->Site(), Query);
    else
        for (int i = 1; i <= kColunasExibidas; ++i) grade[i]->SetWidth(largura);
    grdColunSelecionado->SetWidth(24);
    // SEL leaves the list only now because the width and slot counts above include it. It must not
    // be offered as a column to search.
    if (multi) busca.removeIf([](const QString &n) { return n.toUpper() == kSel; });
    ComboBox1->SetItems(busca);
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // Its destructor runs on each way out of Open, exceptions included, but after the return value
    // has been built, so Resultado still finds the query open and the parameters intact. The
    // caller must therefore fill parametrosPesquisa again before every Open.
    struct Fecha {
        TF_PesquisaGlobal5Report &d;
        ~Fecha() { d.Query.Close(); d.LimpaParametros(); }
    } fecha{*this};
    TParametrosPesquisa &p = parametrosPesquisa;
    pnlMultiplasSelecao->SetVisible(p.utilizaMultiplasSelecao);
    // When no flag column is named, the text ATIVO anywhere in the SELECT, in any letter case, is
    // taken to mean a column of that name.
    if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains("ATIVO")) p.nomeCampoAtivo = "ATIVO";
    // LigaColunas compares this name with upper-cased field names, so it has to be in upper case
    // before that call.
    p.nomeCampoAtivo = p.nomeCampoAtivo.toUpper();
    pnlAtivo->SetVisible(!p.nomeCampoAtivo.isEmpty());
    grdAtivo->SetFieldName(p.nomeCampoAtivo);
    chkAtivos->SetVisible(!p.EscondeCheckAtivoInativo);
    chkInativos->SetVisible(!p.EscondeCheckAtivoInativo);

    MontaConsulta();
    Panel_Pesquisa->SetVisible(true);
    B_Localiza->SetVisible(true);
    Pesquisar1->Enabled = true;
    LigaColunas();
    // Both defaults count from 1 and need the combos filled first. DefaultField 2 selects index 1,
    // the second column once SEL is left out; DefaultOperator 3 selects index 2, "Contendo".
    ComboBox1->SetItemIndex(p.DefaultField.toInt() - 1);
    ComboBox2->SetItemIndex(p.DefaultOperator.toInt() - 1);

    if (ShowModal() != ui::mrOk) return std::nullopt;
    return Resultado();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Resultado()
{
    if (!Query.Active() || Query.IsEmpty()) return std::nullopt;
    QStringList lista;
    if (!parametrosPesquisa.utilizaMultiplasSelecao) {
        for (int i = 0; i < Query.FieldCount(); ++i) lista << Query.Fields(i).AsString();
        return lista;
    }
    const int coluna = parametrosPesquisa.ResultField.toInt();
    // Settles an edit still open on the current row, so that its tick is counted below.
    Query.CheckBrowseMode();
    // A lone row counts as chosen even when it is not ticked, which lets B_LocalizaClick accept
    // the dialog on a single hit.
    if (Query.RecordCount() == 1) {
        Query.First();
        return QStringList{Query.Fields(coluna).AsString()};
    }
    Query.DisableControls();
    for (Query.First(); !Query.Eof(); Query.Next())
        if (Query.FieldByName(kSel).AsInteger() == 1) lista << Query.Fields(coluna).AsString();
    Query.EnableControls();
    return lista;
}

void TF_PesquisaGlobal5Report::FormShow(QObject *)
{
    if (Word_Search->CanFocus()) {
        SetActiveControl(Word_Search);
        Word_Search->SelectAll();
    }
    // Presetting the boxes must not start searches with only one of them set; the single search
    // follows once both have their values.
    m_ajustandoAtivos = true;
    chkAtivos->SetChecked(true);
    chkInativos->SetChecked(false);
    m_ajustandoAtivos = false;
    B_LocalizaClick(this);
}

// Searches by reopening the query with new SQL, so ticks made before are not carried over to the
// new result.
void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject *)
{
    const QString campo = parametrosPesquisa.nomeCampoAtivo;
    const bool filtraAtivo = pnlAtivo->Visible();
    if (filtraAtivo && !chkAtivos->Checked() && !chkInativos->Checked()) {
        ui::MessageDlg("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", ui::mtInformation, ui::mbOK);
        return;
    }
    MontaConsulta();
    ui::CursorScope cursor(ui::crHourGlass);
    Pesquisa::Caixa caixa = Pesquisa::Caixa::Maiuscula;
    if (RadioMinuscula->Checked()) caixa = Pesquisa::Caixa::Minuscula;
    else if (RadioIdentico->Checked()) caixa = Pesquisa::Caixa::Identico;
    const Pesquisa::Condicao busca = Pesquisa::MontaBusca(ComboBox1->Text(), ComboBox2->Text(), Word_Search->Text(), caixa);
    QStringList linhas = Pesquisa::InsereBusca(Query.SQL().List(), busca.sql);
    if (filtraAtivo) {
        // One box alone restricts the flag to 1 or 0. With both ticked no condition is added, and
        // rows of either state are listed.
        if (chkAtivos->Checked() && !chkInativos->Checked()) linhas << " AND " + campo + " = 1 ";
        else if (chkInativos->Checked() && !chkAtivos->Checked()) linhas << " AND " + campo + " = 0 ";
        else linhas << QString();
    }
    Query.Close();
    Query.SQL().Assign(linhas);
    // The typed text travels as a parameter, so quotes in it need no escaping.
    Query.ParamByName("WordSearch").SetAsString(busca.valor);
    Query.Open();
    if (Pesquisa::UmaLinhaSo(Query)) SetModalResult(ui::mrOk);
}

void TF_PesquisaGlobal5Report::Marca(int como)
{
    if (!Query.Active()) Query.Open();
    if (Query.IsEmpty()) return;
    // The loop below leaves the cursor at the end, so the bookmark brings the user back to the
    // same row. Controls are disabled meanwhile to keep the grid from following every step.
    const db::TBookmark atual = Query.GetBookmark();
    Query.DisableControls();
    for (Query.First(); !Query.Eof(); Query.Next()) {
        db::TField &sel = Query.FieldByName(kSel);
        // Inverting turns 1 into 0 and any other value into 1; 0 and 1 are written as they are.
        const qint64 novo = como >= 0 ? como : (sel.AsInteger() == 1 ? 0 : 1);
        Query.Edit();
        sel.SetAsInteger(novo);
        Query.Post();
    }
    Query.GotoBookmark(atual);
    Query.EnableControls();
}
