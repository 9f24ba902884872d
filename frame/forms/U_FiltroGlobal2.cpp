/*
 * Adds typed criteria to a query already in use. The dialog edits rows of connector, field,
 * operator and values held in a cached dataset; on OK the rows become a WHERE block with bound
 * parameters, which replaces the marked block in the main query's text. The new text is first
 * opened on a separate query, and the main query is closed, changed and reopened only when that
 * works. The marker lines tie one use to the next, since they show where the earlier block begins.
 */
#include "frame/forms/U_FiltroGlobal2.h"

#include "frame/forms/U_FiltroGlobal.h"
#include "frame/forms/U_PesquisaGlobal2.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Filtro {

namespace {

// The name is compared with upper-cased text, so entries are written in capitals, and they must
// match the operator list given to the combo box. The wildcards become part of the bound value,
// not of the SQL: INICIADO with AB binds AB% to LIKE. DENTRO, ENTRE and NULO build their right
// side separately and do not use them.
struct Operador {
    const char *nome, *sql, *antes, *depois;
};
// The operators, their SQL and the wildcards put around the value.
const Operador kOperadores[] = {
    {"CONTENDO", "LIKE", "%", "%"}, {"DENTRO", "IN", "", ""},      {"DIFERENTE", "<>", "", ""},
    {"ENTRE", "BETWEEN", "", ""},   {"FINALIZADO", "LIKE", "%", ""}, {"IGUAL", "=", "", ""},
    {"INICIADO", "LIKE", "", "%"},  {"MAIOR", ">", "", ""},        {"MAIOR IGUAL", ">=", "", ""},
    {"MENOR", "<", "", ""},         {"MENOR IGUAL", "<=", "", ""}, {"NULO", "IS NULL", "", ""},
};


} // namespace

// Turns the rows into SQL lines plus their parameters, in the same order. Without rows both stay
// empty, which removes the filter. Example: CONTENDO ana followed by E, ENTRE 1 and 10 gives a
// LIKE :pCriterio1 line, then an AND line with BETWEEN :pCriterio2 AND :pCriterio3, where the
// first parameter holds %ana%.
Clausula MontaClausula(const QList<Criterio> &criterios, const db::TDataSet &principal)
{
    Clausula out;
    if (criterios.isEmpty()) return out;
    out.linhas << Pesquisa::MarcaWhere << "WHERE ";
    // The number comes from the parameters already collected, so names run from pCriterio1 without
    // gaps across all rows. A value that does not fit the column raises EConvertError, which the
    // caller tells apart from the other errors.
    auto parametro = [&](const QString &campo, const QString &valor) {
        db::TParam p(QString("pCriterio%1").arg(out.parametros.size() + 1));
        if (!ValorDoCampo(principal.FindField(campo), valor, p)) throw rtl::EConvertError(campo);
        out.parametros.append(p);
        return ':' + p.Name();
    };
    for (int i = 0; i < criterios.size(); ++i) {
        const Criterio &c = criterios[i];
        const QString campo = c.campo.trimmed();
        const QString nome = c.operador.trimmed().toUpper();
        const Operador *op = nullptr;
        for (const Operador &o : kOperadores)
            if (nome == o.nome) op = &o;
        if (!op) throw rtl::Exception("Operador inválido: " + c.operador.trimmed());
        QString conector;
        // The first row's connector is ignored because it follows WHERE directly. Later, whatever
        // is not OU counts as AND. No parentheses are added, so SQL precedence applies: A OU B E C
        // reads as A OR (B AND C).
        if (i > 0) conector = c.conector.trimmed().toUpper() == "OU" ? "OR" : "AND";
        QString valor;
        if (nome == "DENTRO") {
            QStringList itens;
            // Each item gets its own parameter, so surrounding quotes are dropped or they would
            // become part of the value: 'A', 'B' ends as (:pCriterio1,:pCriterio2) bound to A and
            // B. An empty text still splits into one empty item, so the list is never ().
            for (QString item : c.valor1.split(',')) {
                item = item.trimmed();
                if (item.size() >= 2 && item.startsWith('\'') && item.endsWith('\'')) item = item.mid(1, item.size() - 2);
                itens << parametro(campo, item);
            }
            valor = "(" + itens.join(',') + ")";
        } else if (nome == "ENTRE") {
            // The first value is bound in its own statement because C++ does not fix the order in
            // which operands of + are evaluated; in one expression the two numbers could be
            // swapped.
            const QString a = parametro(campo, c.valor1.trimmed());
            valor = a + " AND " + parametro(campo, c.valor2.trimmed());
        } else if (nome != "NULO") {
            valor = parametro(campo, op->antes + c.valor1.trimmed() + op->depois);
        }
        out.linhas << conector + "  " + Pesquisa::Aspas(campo) + ' ' + op->sql + ' ' + valor;
    }
    return out;
}

} // namespace Filtro

namespace {

int UltimaLinhaDepoisDaPrimeira(const QStringList &linhas, const QString &marca)
{
    for (int i = int(linhas.size()) - 1; i > 0; --i)
        if (linhas[i].contains(marca)) return i;
    return -1;
}

} // namespace

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget *owner)
    : TForm(owner, "F_FiltroGlobal2"), Q_Criterio(QStringLiteral("Data_base")), QryTeste(QStringLiteral("Data_Base"))
{
    SetCaption("Filtro");
    SetBorderStyle(ui::bsDialog);
    resize(720, 380);
    Q_Criterio.Name = "Q_Criterio";
    // The condition is never true, so the query brings only the columns and their widths, and the
    // grid starts empty.
    Q_Criterio.SQL().Assign({"select rpad(' ', 2) conector, rpad(' ', 30) campo, rpad(' ', 15) operador,",
                             "       rpad(' ', 40) valor1, rpad(' ', 40) valor2",
                             "  from dual where 1 = 0"});
    Upd_Criterio.Name = "Upd_Criterio";
    Upd_Criterio.ModifySQL.SetText("/* inserido para permitir alterar */");
    Upd_Criterio.InsertSQL.SetText("/* inserido para permitir inserir */");
    Upd_Criterio.DeleteSQL.SetText("/* inserido para permitir excluir */");
    // Rows stay in the dataset's cache; dual has no table behind these columns to write to.
    Q_Criterio.SetCachedUpdates(true);
    Q_Criterio.UpdateObject = &Upd_Criterio;
    Q_Criterio.OnNewRecord = [this](db::TDataSet &q) {
        q.FieldByName("CONECTOR").SetAsString("E");
        q.FieldByName("OPERADOR").SetAsString("IGUAL");
        // A field already filled in is kept; otherwise the first column of the main query is used,
        // which Filtro sets before the dialog is shown.
        if (q.FieldByName("CAMPO").AsString().trimmed().isEmpty()) q.FieldByName("CAMPO").SetAsString(CampoDefault);
    };
    DS_Criterio.Name = "DS_Criterio";
    DS_Criterio.SetDataSet(&Q_Criterio);
    QryTeste.Name = "QryTeste";

    auto *barra = new ui::TPanel(this, "Panel_ToolBar");
    auto *barraLayout = new QHBoxLayout(barra);
    barraLayout->setContentsMargins(2, 2, 2, 2);
    B_OK = new ui::TButton(barra, "B_OK");
    B_OK->SetCaption("&OK");
    B_OK->ModalResult = ui::mrOk;
    B_Cancela = new ui::TButton(barra, "B_Cancela");
    B_Cancela->SetCaption("&Cancela");
    B_Cancela->ModalResult = ui::mrCancel;
    barraLayout->addWidget(B_OK);
    barraLayout->addWidget(B_Cancela);
    barraLayout->addStretch();

    auto *titulo = new ui::TLabel(this, "Label1", "Critério de Seleção");
    titulo->SetFontBold(true);
    // The column labels stand over the row controls below.
    auto *cabecalho = new ui::TPanel(this, "Panel_Cabecalho");
    cabecalho->setFixedHeight(28);
    // Each box of a row has its heading, the connector's and the second value's too.
    (new ui::TLabel(cabecalho, "Label5", "E/OU"))->SetBounds(8, 6, 52, 18);
    (new ui::TLabel(cabecalho, "Label2", "Campo"))->SetBounds(68, 6, 100, 18);
    (new ui::TLabel(cabecalho, "Label3", "Operador"))->SetBounds(262, 6, 100, 18);
    (new ui::TLabel(cabecalho, "Label4", "Valor"))->SetBounds(386, 6, 100, 18);
    (new ui::TLabel(cabecalho, "Label6", "Valor Final"))->SetBounds(550, 6, 86, 18);
    DBNavigator1 = new ui::TDBNavigator(cabecalho, "DBNavigator1");
    DBNavigator1->SetDataSource(&DS_Criterio);
    DBNavigator1->SetVisibleButtons(ui::nbInsert | ui::nbDelete);
    // Deleting drops just a cached criterion, so no confirmation is asked.
    DBNavigator1->ConfirmDelete = false;
    DBNavigator1->SetBounds(640, 2, 60, 24);

    DBCtrlGrid1 = new ui::TDBCtrlGrid(this, "DBCtrlGrid1");
    DBCtrlGrid1->SetDataSource(&DS_Criterio);
    DBCtrlGrid1->SetRowCount(8);
    ui::TPanel *painel = DBCtrlGrid1->Panel();
    DBComboBox3 = new ui::TDBComboBox(painel, "DBComboBox3", &DS_Criterio, "CONECTOR");
    DBComboBox3->SetStyle(ui::csDropDownList);
    DBComboBox3->SetItems({"E", "OU"});
    DBComboBox1 = new ui::TDBComboBox(painel, "DBComboBox1", &DS_Criterio, "CAMPO");
    DBComboBox1->SetStyle(ui::csDropDownList);
    DBComboBox2 = new ui::TDBComboBox(painel, "DBComboBox2", &DS_Criterio, "OPERADOR");
    DBComboBox2->SetStyle(ui::csDropDownList);
    QStringList operadores;
    // These names are the keys of kOperadores; a name missing there makes MontaClausula raise an
    // exception.
    for (const char *o : {"CONTENDO", "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL", "INICIADO", "MAIOR",
                          "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"})
        operadores << o;
    DBComboBox2->SetItems(operadores);
    DBComboBox2->SetSorted(true);
    DBEdit1 = new ui::TDBEdit(painel, "DBEdit1", &DS_Criterio, "VALOR1");
    DBEdit2 = new ui::TDBEdit(painel, "DBEdit2", &DS_Criterio, "VALOR2");
    DBComboBox3->SetBounds(4, 4, 56, 24);
    DBComboBox1->SetBounds(64, 4, 190, 24);
    DBComboBox2->SetBounds(258, 4, 120, 24);
    DBEdit1->SetBounds(382, 4, 160, 24);
    DBEdit2->SetBounds(546, 4, 150, 24);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(barra);
    layout->addWidget(titulo);
    layout->addWidget(cabecalho);
    layout->addWidget(DBCtrlGrid1, 1);

    // The list shows the current row's operator, also one just picked and not yet written.
    auto operadorAtual = [this] { return DBComboBox2->Text().trimmed(); };
    // The box is made read-only rather than disabled, because a disabled one would get no more
    // clicks and could not be unlocked after the operator changes.
    auto travaValor = [](ui::TDBEdit *e, bool livre) {
        e->SetReadOnly(!livre);
        e->setCursor(livre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
    };
    // The helper lambdas are captured by value, since they are locals of the constructor and the
    // handlers outlive it.
    DBEdit1->OnClick = [=, this](QObject *) { travaValor(DBEdit1, operadorAtual() != "NULO"); };
    const ui::TNotifyEvent segundo = [=, this](QObject *) { travaValor(DBEdit2, operadorAtual() == "ENTRE"); };
    DBEdit2->OnClick = segundo;
    DBEdit2->OnDblClick = segundo;
    DBEdit2->OnEnter = segundo;
    DBComboBox2->OnChange = [this](QObject *) { AjustaValores(); };
}

// Clears the values that the newly picked operator does not use, so a hidden leftover is not kept
// in the row: NULO empties both, ENTRE keeps both, the others keep the first.
void TF_FiltroGlobal2::AjustaValores()
{
    const QString op = DBComboBox2->Text().trimmed();
    if (op == "NULO") Q_Criterio.FieldByName("VALOR1").Clear();
    if (op != "ENTRE") Q_Criterio.FieldByName("VALOR2").Clear();
}

QList<Filtro::Criterio> TF_FiltroGlobal2::Linhas()
{
    QList<Filtro::Criterio> out;
    // Settles the row still being edited before the loop moves the cursor, so that the last thing
    // typed is also read.
    Q_Criterio.CheckBrowseMode();
    Q_Criterio.DisableControls();
    for (Q_Criterio.First(); !Q_Criterio.Eof(); Q_Criterio.Next()) {
        auto texto = [this](const char *campo) { return Q_Criterio.FieldByName(campo).AsString(); };
        out.append({texto("CONECTOR"), texto("CAMPO"), texto("OPERADOR"), texto("VALOR1"), texto("VALOR2")});
    }
    Q_Criterio.EnableControls();
    return out;
}

// Opens the text on QryTeste, leaving the main query untouched. The added condition continues the
// WHERE block when there are rows and starts one when there are none. It has to end the text,
// which is why the caller leaves the ORDER BY lines out.
bool TF_FiltroGlobal2::TestaCriterio(const QStringList &linhas, const QList<db::TParam> &parametros, bool temLinhas)
{
    QryTeste.Close();
    QryTeste.SQL().Assign(QStringList(linhas) << (temLinhas ? "AND 1 = 0" : "WHERE 1 = 0"));
    for (const db::TParam &p : parametros)
        if (db::TParam *q = QryTeste.Params().FindParam(p.Name())) q->Assign(p);
    try {
        QryTeste.Open();
        QryTeste.Close();
        return true;
    } catch (const std::exception &) {
        QryTeste.Close();
        return false;
    }
}

void TF_FiltroGlobal2::Filtro(db::TQuery &mainTable)
{
    const QStringList campos = mainTable.FieldNames();
    DBComboBox1->SetItems(campos);
    CampoDefault = campos.value(0);
    ParametersValues.clear();
    for (const db::TParam &p : mainTable.Params()) ParametersValues.append(db::TParam(p.Name(), p.DataType(), p.Value()));
    // Empties the member on every way out, including cancel and the exception from Abort.
    struct Limpa {
        QList<db::TParam> &l;
        ~Limpa() { l.clear(); }
    } limpa{ParametersValues};

    QStringList linhas = mainTable.SQL().List();
    // Opened just once, so criteria from an earlier use of the same dialog are offered again.
    if (!Q_Criterio.Active()) Q_Criterio.Open();
    Q_Criterio.First();
    // Becomes true only at the very end, so cancel, a bad criterion and a failed test all leave it
    // false.
    OK = false;
    if (ShowModal() != ui::mrOk) return;

    const int where = UltimaLinhaDepoisDaPrimeira(linhas, Pesquisa::MarcaWhere);
    const int order = UltimaLinhaDepoisDaPrimeira(linhas, Pesquisa::MarcaOrderBy);
    QStringList ordem;
    if (order >= 0) {
        ordem = linhas.mid(order);
        linhas = linhas.mid(0, order);
    }
    // A WHERE marker found after the ORDER BY marker went away with the part set aside, so nothing
    // is cut here.
    if (where >= 0 && where < linhas.size()) linhas = linhas.mid(0, where);

    Filtro::Clausula clausula;
    const QList<Filtro::Criterio> criterios = Linhas();
    try {
        clausula = Filtro::MontaClausula(criterios, mainTable);
    } catch (const rtl::EConvertError &) {
        ui::MessageDlg("Data Inválida!\n\rFormato válido : DD/MM/AAAA", ui::mtError, ui::mbOK);
        rtl::Abort();
    } catch (const rtl::Exception &) {
        ui::MessageDlg("Erro no Critério de Seleção!", ui::mtError, ui::mbOK);
        return;
    }
    linhas << clausula.linhas;

    // The new values come after the query's own. A second use finds the old pCriterio1 among the
    // main parameters, and the later assignment by name overwrites it.
    QList<db::TParam> todos = ParametersValues;
    todos << clausula.parametros;
    if (!TestaCriterio(linhas, todos, !criterios.isEmpty())) {
        ui::MessageDlg("Erro no Critério de Seleção!", ui::mtError, ui::mbOK);
        return;
    }
    mainTable.Close();
    // The sort lines return behind the new block, and the values are assigned afterwards because
    // they are looked up in the parameters of the new text.
    mainTable.SQL().Assign(linhas + ordem);
    for (const db::TParam &p : todos)
        if (db::TParam *q = mainTable.Params().FindParam(p.Name())) q->Assign(p);
    mainTable.Open();
    OK = true;
}
