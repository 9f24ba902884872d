/*
 * Lists the contracts of a company and period and guards how a contract row is created and saved.
 * The filter controls feed MainTable's parameters through AplicaCriterios, which runs while the
 * query is closed and before it opens; opening then sets the contract-number mask and the number
 * formats. New, alter and delete hand MainTable to the detail form, which Detalhe() builds on
 * first use. Inserts and posts made there come back to the handlers assigned in the constructor,
 * and these fill defaults or refuse the row by raising an abort. MainTable's current row is
 * therefore shared by the grid, the detail and the save rules.
 */
#include "contracts/U_ContratoCambio.h"

#include "contracts/U_ContratoCambioDetalhe.h"
#include "contracts/U_ContratoCambioRegras.h"
#include "frame/Library.h"
#include "frame/common/U_TOLVA.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <cmath>
#include <memory>

namespace {

// Each contract's linked and settled amounts come from its own movements,
// found by the contract's index, as its applied amount does: a grouping of
// every movement joined to the contracts is redone for each contract when
// the server loops over them.
const char *const kSqlContratos = R"(SELECT /*PRG# 7488*/ X.*
  FROM (SELECT TMP.*,
               TMP.VALOR_CONTRATO_CC - TMP.VALOR_DESAGIO VALOR_LIQUIDO_CONTRATO_CC,
               TMP.VALOR_TOTAL - TMP.VALOR_APLICADO - TMP.VALOR_DESPESA SALDO,
               CASE WHEN TMP.VALOR_TOTAL - TMP.VALOR_VINCULADO < 0 THEN 0
                    ELSE TMP.VALOR_TOTAL - TMP.VALOR_VINCULADO END SALDO_VINCULAR,
               CASE WHEN TMP.VALOR_VINCULADO - TMP.VALOR_LIQUIDACAO < 0 THEN 0
                    ELSE TMP.VALOR_VINCULADO - TMP.VALOR_LIQUIDACAO END SALDO_LIQUIDAR
          FROM (SELECT C.ID_CONTRATO_CAMBIO, C.CODIGO_EMPRESA, C.NUMERO_CONTRATO,
                       DECODE(C.OPERACAO, 'F', 'P', C.OPERACAO) OPERACAO,
                       DECODE(C.OPERACAO, 'C', 'ACC', 'E', 'ACE', 'Pronto') DESCRICAO_OPERACAO,
                       C.CODIGO_BANCO, C.MOEDA, C.DATA_CONTRATO, C.VALOR_TOTAL, C.VALOR_CAMBIO,
                       C.DATA_ENTREGA_DOCUMENTOS, C.DATA_VALIDADE, C.DATA_ENCERRAMENTO,
                       C.SEQUENCIAL_CONTA_CORRENTE, C.CODIGO_CONTA_CONTABIL, C.CODIGO_HISTORICO, C.OBSERVACAO,
                       C.DATA_CREDITO, C.CODIGO_OBJETO_CUSTO, C.ID_PRODUTO_FINANCEIRO,
                       NVL(C.VALOR_DESAGIO, 0) VALOR_DESAGIO,
                       C.SEQUENCIAL_TITULO_PAGAR, C.SEQUENCIAL_MOVIMENTO_BANCARIO,
                       NVL(C.VALOR_TOTAL, 0) * NVL(C.VALOR_CAMBIO, 1) VALOR_TOTAL_CONVERSAO,
                       NVL(C.VALOR_TOTAL, 0) * NVL(C.VALOR_CAMBIO, 1) VALOR_CONTRATO_CC,
                       CC.NUMERO_CONTA CONTA_CORRENTE, CC.NOME DESC_CONTA_CORRENTE,
                       CC.CODIGO_INDICE CODIGO_INDICE_CC, ICC.CIFRA CIFRA_CC,
                       CT.CONTA, CT.DESCRICAO DESC_CONTA_CONTABIL,
                       H.DESCRICAO DESC_HISTORICO,
                       B.NOME BANCO,
                       I.DESCRICAO INDICE, I.CIFRA,
                       O.DESCRICAO DESC_OBJETO_CUSTO,
                       PF.DESCRICAO PRODUTO_FINANCEIRO,
                       NVL((SELECT SUM(A.VALOR_MOEDA_CONTRATO)
                              FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO A
                             WHERE A.ID_CONTRATO_CAMBIO = C.ID_CONTRATO_CAMBIO), 0) VALOR_APLICADO,
                       NVL((SELECT SUM(D.VALOR) / NULLIF(C.VALOR_CAMBIO, 0)
                              FROM TOLVA_FIN.CONTRATO_CAMBIO_MOVIMENTO D
                             WHERE D.ID_CONTRATO_CAMBIO = C.ID_CONTRATO_CAMBIO
                               AND D.TIPO = 'D'), 0) VALOR_DESPESA,
                       (SELECT SUM(MCC.VALOR_MOEDA_CONTRATO)
                          FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO MCC
                          JOIN TOLVA_VEN.INVOICE INV ON INV.ID_INVOICE = MCC.ID_INVOICE
                          JOIN TOLVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = INV.ID_ORDEM_VENDA
                         WHERE MCC.ID_CONTRATO_CAMBIO = C.ID_CONTRATO_CAMBIO) VALOR_VINCULADO,
                       (SELECT SUM(CASE WHEN EXISTS (SELECT 1 FROM TOLVA_FIN.RECEBIMENTO_FATURA RF
                                                      WHERE RF.ID_MOVIMENTO_CONTRATO_CAMBIO = MCC.ID_MOVIMENTO_CONTRATO_CAMBIO)
                                        THEN MCC.VALOR_MOEDA_CONTRATO ELSE 0 END)
                          FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO MCC
                          JOIN TOLVA_VEN.INVOICE INV ON INV.ID_INVOICE = MCC.ID_INVOICE
                          JOIN TOLVA_VEN.ORDEM_VENDA OV ON OV.ID_ORDEM_VENDA = INV.ID_ORDEM_VENDA
                         WHERE MCC.ID_CONTRATO_CAMBIO = C.ID_CONTRATO_CAMBIO) VALOR_LIQUIDACAO
                  FROM TOLVA_FIN.CONTRATO_CAMBIO C
                  JOIN TOLVA_FIN.BANCO B ON B.CODIGO_BANCO = C.CODIGO_BANCO
                  JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = C.MOEDA
                  LEFT JOIN TOLVA_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR
                  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = C.SEQUENCIAL_MOVIMENTO_BANCARIO
                  LEFT JOIN TOLVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE
                  LEFT JOIN TOLVA_FIN.INDICE ICC ON ICC.CODIGO_INDICE = CC.CODIGO_INDICE
                  LEFT JOIN TOLVA_FIS.CONTA_CONTABIL CT ON CT.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL
                  LEFT JOIN TOLVA_FIN.HISTORICO_BANCARIO H ON H.CODIGO_HISTORICO_BANCARIO = C.CODIGO_HISTORICO
                  LEFT JOIN TOLVA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO
                  LEFT JOIN TOLVA_FIN.PRODUTO_FINANCEIRO PF ON PF.ID_PRODUTO_FINANCEIRO = C.ID_PRODUTO_FINANCEIRO
                 WHERE C.CODIGO_EMPRESA = DECODE(NVL(:CODIGO_EMPRESA, 0), 0, C.CODIGO_EMPRESA, :CODIGO_EMPRESA)
                   AND TOLVA.PERMISSAO_EMPRESA(C.CODIGO_EMPRESA) = 1
                   AND DECODE(:TIPO, 'V', C.DATA_VALIDADE, C.DATA_CONTRATO) BETWEEN :DATA_INICIAL AND :DATA_FINAL) TMP) X)";

// The columns of the contract table that are written back. Joined names and computed amounts of
// the list query must stay out, as they are not columns of that table. The key is left out too,
// because MontaUpdate places it itself.
const char *const kCamposGravados =
    "CODIGO_BANCO, MOEDA, OPERACAO, DATA_CONTRATO, VALOR_TOTAL, VALOR_CAMBIO, DATA_ENTREGA_DOCUMENTOS, DATA_VALIDADE, "
    "DATA_ENCERRAMENTO, CODIGO_EMPRESA, NUMERO_CONTRATO, SEQUENCIAL_CONTA_CORRENTE, CODIGO_CONTA_CONTABIL, "
    "CODIGO_HISTORICO, OBSERVACAO, DATA_CREDITO, CODIGO_OBJETO_CUSTO, ID_PRODUTO_FINANCEIRO, VALOR_DESAGIO";

// The update statements from one column list, so insert and modify never drift apart.
void MontaUpdate(db::TUpdateSQL &upd)
{
    // The separator is a comma and exactly one blank. A name added to the list without that blank
    // would stay glued to its neighbour and spoil all the parameters built from it.
    const QStringList campos = QString::fromLatin1(kCamposGravados).split(QStringLiteral(", "));
    QStringList params, sets;
    // CODIGO_BANCO, for example, gives ":CODIGO_BANCO" for the insert and "CODIGO_BANCO =
    // :CODIGO_BANCO" for the update. Parameter names equal field names, so a new column must also
    // be selected by kSqlContratos under the same name.
    for (const QString &c : campos) {
        params << ':' + c;
        sets << c + " = :" + c;
    }
    upd.InsertSQL.SetText("INSERT /*PRG# 7488*/ INTO TOLVA_FIN.CONTRATO_CAMBIO (ID_CONTRATO_CAMBIO, " + campos.join(", ") +
                          ")\nVALUES (:ID_CONTRATO_CAMBIO, " + params.join(", ") + ")");
    // The key is missing from the SET list and the row is found by its OLD_ parameter, so a modify
    // cannot move a contract to another key.
    upd.ModifySQL.SetText("UPDATE /*PRG# 7488*/ TOLVA_FIN.CONTRATO_CAMBIO SET " + sets.join(",\n  ") +
                          "\nWHERE ID_CONTRATO_CAMBIO = :OLD_ID_CONTRATO_CAMBIO");
    upd.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG# 7488*/ FROM TOLVA_FIN.CONTRATO_CAMBIO WHERE ID_CONTRATO_CAMBIO = :OLD_ID_CONTRATO_CAMBIO"));
}

// One grid column. The caption is UTF-8 text and must be decoded as such; the field name also
// becomes the end of the column's component name.
struct TColunaGrid {
    const char *caption;
    const char *campo;
    int largura;
};
// The array order is the order in which the columns are created. Each field appears once, which
// keeps the component names made from it distinct.
const TColunaGrid kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", 55},           {"Nro. Contrato", "NUMERO_CONTRATO", 95},
    {"Emissão", "DATA_CONTRATO", 80},            {"Entrega Docs", "DATA_ENTREGA_DOCUMENTOS", 85},
    {"Vencimento", "DATA_VALIDADE", 80},         {"Banco", "BANCO", 170},
    {"Operação", "DESCRICAO_OPERACAO", 62},      {"Valor Contrato", "VALOR_TOTAL", 105},
    {"Invoices Vinculadas", "VALOR_APLICADO", 120}, {"Saldo a Vincular", "SALDO_VINCULAR", 105},
    {"Valor Liquidado", "VALOR_LIQUIDACAO", 105}, {"Saldo a Liquidar", "SALDO_LIQUIDAR", 105},
    {"Despesas", "VALOR_DESPESA", 90},           {"Moeda", "INDICE", 120},
    {"Código Banco", "CODIGO_BANCO", 80},        {"Conta Corrente", "CONTA_CORRENTE", 95},
    {"Cód. Contrato", "ID_CONTRATO_CAMBIO", 80}, {"Produto Financeiro", "PRODUTO_FINANCEIRO", 170},
};

// The amounts, used twice: to right-align the grid columns that show them and to give their fields
// two decimals. Names without a grid column, such as SALDO or VALOR_DESAGIO, only get the number
// format.
const char *const kValores[] = {"VALOR_TOTAL", "VALOR_APLICADO", "VALOR_DESPESA", "SALDO", "VALOR_TOTAL_CONVERSAO",
                                "SALDO_VINCULAR", "SALDO_LIQUIDAR", "VALOR_LIQUIDACAO", "VALOR_DESAGIO",
                                "VALOR_CONTRATO_CC", "VALOR_LIQUIDO_CONTRATO_CC"};

// The company combo is bound to no field: leaving it or reloading it keeps
// the chosen key (the platform's unbound lookup combo would drop it).
class TComboEmpresa : public ui::TDBLookupComboBox {
public:
    using ui::TDBLookupComboBox::TDBLookupComboBox;

protected:
    // With a field passed in or a data field named, the inherited loading applies. Otherwise the
    // present key is set again, so a reload ends on the same company.
    void LoadFromField(db::TField *f) override
    {
        if (f || !DataField().isEmpty())
            ui::TDBLookupComboBox::LoadFromField(f);
        else
            SetKeyValue(KeyValue());
    }
};

// Blank text counts as empty, but zero does not: the key 0 of the "<Todas>" row is a real choice
// and passes as filled.
bool Vazio(const QVariant &v) { return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty(); }

} // namespace

// Builds the controls in code and wires the queries, but opens nothing; the first reads happen in
// FormShow, once the filter has its values.
TF_ContratoCambio::TF_ContratoCambio(QWidget *owner) : TF_EntryGrid5(owner, QStringLiteral("F_ContratoCambio"))
{
    SetCaption(QStringLiteral("Contratos de Câmbio"));
    resize(1100, 560);

    MainTable->SQL().SetText(QString::fromUtf8(kSqlContratos));
    const QStringList datas = {"DATA_CONTRATO", "DATA_ENTREGA_DOCUMENTOS", "DATA_VALIDADE", "DATA_ENCERRAMENTO",
                               "DATA_CREDITO"};
    // The date columns get their type here, while the query is still closed, so it does not depend
    // on a first result.
    for (const QString &d : datas)
        MainTable->DeclareFieldType(d, db::ftDate);
    // These handlers run for whoever opens, inserts into or posts MainTable, the detail form
    // included. MainTableAfterOpen is missing here because it overrides a method of the inherited
    // form.
    MainTable->BeforeOpen = [this](db::TDataSet &) { AntecipaMascaraContrato(); };
    MainTable->AfterInsert = [this](db::TDataSet &d) { MainTableAfterInsert(d); };
    MainTable->BeforePost = [this](db::TDataSet &d) { MainTableBeforePost(d); };
    MontaUpdate(UPD_MainTable);

    Q_Empresa.Name = QStringLiteral("Q_Empresa");
    // The added row with code 0 stands for all companies. Its ORDER value 0 sorts it ahead of the
    // real ones, which carry 1; these then sort by their text, which begins with the two-digit
    // code.
    Q_Empresa.SQL().SetText(QStringLiteral(
        "SELECT EMPRESA.CODIGO_EMPRESA, EMPRESA.UF,\n"
        "       '('||to_char(EMPRESA.codigo_empresa,'09')||') '||EMPRESA.razao_social RAZAO_SOCIAL, 1 ORDEM\n"
        "  FROM TOLVA_FIS.EMPRESA EMPRESA\n"
        " WHERE tolva.permissao_empresa(empresa.codigo_empresa) = 1\n"
        "UNION ALL\n"
        "SELECT 0, '', '(00) '||'<Todas> ', 0 FROM DUAL\n"
        " ORDER BY 4, 3"));
    DS_Empresa.Name = QStringLiteral("DS_Empresa");
    DS_Empresa.SetDataSet(&Q_Empresa);

    // Company and period, under the toolbar.
    PanelFiltro = new ui::TPanel(this, QStringLiteral("PanelFiltro"));
    PanelFiltro->SetAlign(ui::alTop);
    PanelFiltro->SetHeight(44);
    auto *lbEmpresa = new ui::TLabel(PanelFiltro, QStringLiteral("lbEmpresa"), QStringLiteral("Empresa"));
    lbEmpresa->SetBounds(8, 4, 60, 14);
    DBLookupComboBox1 = new TComboEmpresa(PanelFiltro, QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->SetBounds(8, 19, 340, 21);
    // Only the list side is connected, no data source: the chosen key lives in the combo itself,
    // and EmpresaEscolhida reads it from there.
    DBLookupComboBox1->ListSource = &DS_Empresa;
    DBLookupComboBox1->KeyField = QStringLiteral("CODIGO_EMPRESA");
    DBLookupComboBox1->ListField = QStringLiteral("RAZAO_SOCIAL");
    DBLookupComboBox1->OnCloseUp = [this](QObject *s) { DBLookupComboBox1CloseUp(s); };
    auto *lbData = new ui::TLabel(PanelFiltro, QStringLiteral("lbData"), QStringLiteral("Data"));
    lbData->SetBounds(360, 4, 40, 14);
    edtDataInicial = new ui::TcxDateEdit(PanelFiltro, QStringLiteral("edtDataInicial"));
    edtDataInicial->SetBounds(360, 19, 95, 21);
    auto *lbA = new ui::TLabel(PanelFiltro, QStringLiteral("lbA"), QStringLiteral("a"));
    lbA->SetBounds(460, 22, 10, 14);
    edtDataFinal = new ui::TcxDateEdit(PanelFiltro, QStringLiteral("edtDataFinal"));
    edtDataFinal->SetBounds(472, 19, 95, 21);
    cbxTipoPeriodo = new ui::TComboBox(PanelFiltro, QStringLiteral("cbxTipoPeriodo"));
    // A fixed drop-down list keeps free text out, which matters because AplicaCriterios recognises
    // the kind of date by the item's text. Renaming "Vencimento" here means renaming it there.
    cbxTipoPeriodo->SetStyle(ui::csDropDownList);
    cbxTipoPeriodo->SetItems({QStringLiteral("Emissão"), QStringLiteral("Vencimento")});
    cbxTipoPeriodo->SetItemIndex(0);
    cbxTipoPeriodo->SetBounds(574, 19, 100, 21);

    grdContratoCambio = new ui::TcxGrid(this, QStringLiteral("grdContratoCambio"));
    grdContratoCambio->SetAlign(ui::alClient);
    grdContratoCambioDBTV = grdContratoCambio->CreateView(QStringLiteral("grdContratoCambioDBTV"));
    grdContratoCambioDBTV->SetDataSource(&DS_MainTable);
    // The grid only displays. Changes go through the detail form, so the row cannot be edited,
    // deleted or inserted from a cell.
    grdContratoCambioDBTV->Editing = grdContratoCambioDBTV->Deleting = grdContratoCambioDBTV->Inserting = false;
    grdContratoCambioDBTV->GroupByBox = false;
    grdContratoCambioDBTV->Site()->ReadOnly = true;
    for (const TColunaGrid &c : kColunas) {
        auto *col = grdContratoCambioDBTV->CreateColumn(QStringLiteral("grdContratoCambioDBTV") + c.campo, c.campo,
                                                        QString::fromUtf8(c.caption), c.largura);
        col->ReadOnly = true;
        // The names are compared by content with qstrcmp, since equal literals in the two tables
        // need not share an address.
        for (const char *valor : kValores)
            if (qstrcmp(valor, c.campo) == 0)
                col->Alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    // A double click takes the same path as the alter button, including its test for a disabled
    // button.
    grdContratoCambioDBTV->OnDblClick = [this](QObject *s) { B_AlteraClick(s); };
    cxGridTV = grdContratoCambioDBTV;
}

TF_ContratoCambio::~TF_ContratoCambio()
{
    // Q_Empresa and DS_Empresa are members of this class and are destroyed before the child
    // controls, which the base class frees later. Cutting the links here keeps those controls from
    // reaching a source that is already gone.
    grdContratoCambioDBTV->SetDataSource(nullptr);
    DBLookupComboBox1->ListSource = nullptr;
    DS_Empresa.SetDataSet(nullptr);
}

TF_ContratoCambioDetalhe &TF_ContratoCambio::Detalhe()
{
    // The guarded pointer also turns null when the detail is destroyed elsewhere, so the next call
    // builds a new one instead of returning a dead window.
    if (!m_detalhe) {
        m_detalhe = new TF_ContratoCambioDetalhe(this);
        // Both pointers are set before DoCreate, so code that runs during creation can already
        // reach the detail, and a nested call to Detalhe() returns this same form instead of
        // building a second.
        F_ContratoCambioDetalhe = m_detalhe;
        m_detalhe->DoCreate();
    }
    return *m_detalhe;
}

void TF_ContratoCambio::FormDestroy(QObject *Sender)
{
    TF_EntryGrid5::FormDestroy(Sender);
    // If the window is already gone the guarded pointer is null and nothing is freed twice. The
    // member is cleared before Free, so nothing running during the release finds the form through
    // it.
    if (TF_ContratoCambioDetalhe *d = m_detalhe.data()) {
        m_detalhe = nullptr;
        d->Free();
    }
}

// The company and the last 30 days are chosen before the inherited show
// opens the contracts, so that they are read once, for that choice (not
// first for no period at all, which reads through every contract to find none).
void TF_ContratoCambio::FormShow(QObject *Sender)
{
    // Closed first, because LeiturasDaAbertura offers the company query for early reading only
    // while it is inactive. Showing the form again thus reads the list afresh.
    Q_Empresa.Close();
    AntecipaAbertura();
    Q_Empresa.Open();
    // The list is loaded before the key is set, so that the session's company has a row to be
    // found on.
    DBLookupComboBox1->RefreshList();
    DBLookupComboBox1->SetKeyValue(U_TOLVA::RetornaEmpresaSessao());
    // The whole part of the server's date-time is the day and the fraction is the time. A clock of
    // 45000.75 gives 45000 as the final date and 44970 as the initial one.
    const double hoje = std::floor(U_TOLVA::DataHoraServidor());
    edtDataInicial->SetDate(hoje - 30);
    edtDataFinal->SetDate(hoje);
    // A query left open from an earlier show would keep its old rows, so it is closed before the
    // new values go in; the inherited show comes last.
    MainTable->Close();
    AplicaCriterios();
    TF_EntryGrid5::FormShow(Sender);
}

// The companies, the session's company and the clock: none waits for
// another's answer, and the period and the company of the list wait for them.
void TF_ContratoCambio::LeiturasDaAbertura(QList<std::pair<QString, QVariantMap>> &consultas,
                                           std::vector<db::TQuery *> &proprias)
{
    // An open list already has its rows and is not queued again.
    if (!Q_Empresa.Active())
        proprias.push_back(&Q_Empresa);
    U_TOLVA::AntecipaEmpresaSessao(consultas);
    U_TOLVA::AntecipaDataHora(consultas);
}

// A closed list, a blank key and a key missing from the list all give 0, just like the "<Todas>"
// row. Callers that need one company test for greater than 0. Locate moves Q_Empresa's current
// row, so the call is not a pure read.
double TF_ContratoCambio::EmpresaEscolhida()
{
    const QVariant chave = DBLookupComboBox1->KeyValue();
    if (!Q_Empresa.Active() || Vazio(chave))
        return 0;
    if (!Q_Empresa.Locate(QStringLiteral("CODIGO_EMPRESA"), chave))
        return 0;
    return Q_Empresa.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
}

void TF_ContratoCambio::B_LocalizaClick(QObject *Sender)
{
    TF_EntryGrid5::B_LocalizaClick(Sender);
    // Parameter changes take effect only on a new open, hence close, fill, open. The open also
    // runs the handlers that fetch and apply the mask.
    MainTable->Close();
    AplicaCriterios();
    MainTable->Open();
}

void TF_ContratoCambio::AplicaCriterios()
{
    // The query tests only for 'V', which filters by DATA_VALIDADE; the 'E' sent for any other
    // text filters by DATA_CONTRATO.
    const QString tipo = cbxTipoPeriodo->Text() == QStringLiteral("Vencimento") ? QStringLiteral("V") : QStringLiteral("E");
    // A 0 makes the query compare CODIGO_EMPRESA with itself, so all companies pass this condition
    // and the permission test alone limits them.
    MainTable->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(EmpresaEscolhida());
    MainTable->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(edtDataInicial->Date());
    MainTable->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(edtDataFinal->Date());
    MainTable->ParamByName(QStringLiteral("TIPO")).SetAsString(tipo);
}

// Choosing a company searches at once, through the button's own click.
void TF_ContratoCambio::DBLookupComboBox1CloseUp(QObject *) { B_Localiza->Click(); }

void TF_ContratoCambio::B_NovoClick(QObject *)
{
    // The company is checked before the row exists: no sequence value spent,
    // no half-filled row left in the query.
    if (!(EmpresaEscolhida() > 0)) {
        ui::MessageDlg(QStringLiteral("A Empresa precisa ser informada! Por favor escolha uma empresa diferente de (00) Todas."),
                       ui::mtInformation, ui::mbOK);
        // The abort leaves the click handler, so the detail is never asked for a new record.
        // MainTableAfterInsert repeats the test for inserts that start elsewhere.
        rtl::Abort();
    }
    Detalhe().NovoRegistro(*MainTable);
}

void TF_ContratoCambio::B_AlteraClick(QObject *)
{
    // The grid's double click calls this directly, so a disabled button alone would not stop it.
    if (!B_Altera->Enabled())
        return;
    Detalhe().AlteraRegistro(*MainTable);
}

void TF_ContratoCambio::B_ExcluiClick(QObject *)
{
    // The same guard as for altering: a direct call must respect the button's state too.
    if (!B_Exclui->Enabled())
        return;
    Detalhe().ExcluiRegistro(*MainTable, true);
}

void TF_ContratoCambio::B_PrintClick(QObject *Sender)
{
    // The inherited printing works with the view held in cxGridTV; it is pointed at the contract
    // grid again in case it was changed since the constructor.
    cxGridTV = grdContratoCambioDBTV;
    TF_EntryGrid5::B_PrintClick(Sender);
}

// Gives a new row its key, operation and company. The company is tested first because a value
// taken from the sequence is not given back when the insert is cancelled.
void TF_ContratoCambio::MainTableAfterInsert(db::TDataSet &d)
{
    try {
        const double empresa = EmpresaEscolhida();
        if (!(empresa > 0)) {
            ui::MessageDlg(
                QStringLiteral("A Empresa precisa ser informada! Por favor escolha uma empresa diferente de (00) Todas."),
                ui::mtInformation, ui::mbOK);
            rtl::Abort();
        }
        d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO"))
            .SetAsFloat(U_TOLVA::ProximoValorSequence(QStringLiteral("TOLVA_FIN.SQ_CONTRATO_CAMBIO")));
        // New contracts start as "P", the operation the list describes as "Pronto".
        d.FieldByName(QStringLiteral("OPERACAO")).SetAsString(QStringLiteral("P"));
        d.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    } catch (...) {
        // A refused insert leaves nothing behind.
        d.Cancel();
        // Rethrown so that the code that asked for the insert stops as well, instead of going on
        // with a row that no longer exists.
        throw;
    }
}

namespace {
// The early read and the real one both take their text and value from here, so the two requests
// stay identical. The company is always turned into a double, whether it comes from the combo or
// from a field. A blank company becomes a null value, which matches no row and so yields no mask.
std::pair<QString, U_TOLVA::Binds> LeituraMascara(const QVariant &empresa)
{
    return {QStringLiteral("SELECT    DECODE(P.MASCARA_CONTRATO_CAMBIO,null,'',P.MASCARA_CONTRATO_CAMBIO || ';0') "
                           "MASCARA_CONTRATO_CAMBIO FROM TOLVA_VEN.PARAMETRO_EXPORTACAO P "
                           "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
            {{QStringLiteral("CODIGO_EMPRESA"), Vazio(empresa) ? QVariant() : QVariant(empresa.toDouble())}}};
}
} // namespace

// The list of one company shows that company's contracts only: the mask
// its first row asks for goes ahead of the list. Of every company, the
// first row's is known only once the list is read.
void TF_ContratoCambio::AntecipaMascaraContrato()
{
    // Runs before each open of MainTable; a 0 skips the early read and leaves the mask to
    // AplicaMascaraContrato alone.
    const double empresa = EmpresaEscolhida();
    if (empresa > 0)
        U_TOLVA::AntecipaConsultas({LeituraMascara(empresa)});
}

void TF_ContratoCambio::AplicaMascaraContrato(const QVariant &empresa)
{
    db::TField *numero = MainTable->FindField(QStringLiteral("NUMERO_CONTRATO"));
    if (!numero)
        return;
    std::unique_ptr<db::TQuery> q;
    const auto [sql, binds] = LeituraMascara(empresa);
    U_TOLVA::AbreConsulta(q, sql, binds);
    // A company without a parameter row gives an empty mask, which is still applied, so the mask
    // of a previously listed company does not linger.
    const QString mascara = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("MASCARA_CONTRATO_CAMBIO")).AsString();
    numero->SetEditMask(mascara.trimmed());
}

void TF_ContratoCambio::MainTableAfterOpen(db::TDataSet &d)
{
    TF_EntryGrid5::MainTableAfterOpen(d);
    // The mask belongs to the field, not to the row: in a list of several companies the first
    // row's company decides it for all. An empty list leaves the mask as it was.
    if (!d.IsEmpty())
        AplicaMascaraContrato(d.FieldValues(QStringLiteral("CODIGO_EMPRESA")));
    for (const char *campo : kValores)
        if (db::TField *f = d.FindField(QString::fromLatin1(campo)))
            f->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    // The exchange rate needs four decimals; with the two used for amounts, 5.4321 would show as
    // 5.43.
    if (db::TField *f = d.FindField(QStringLiteral("VALOR_CAMBIO")))
        f->SetDisplayFormat(QStringLiteral("##,###,##0.0000"));
}

void TF_ContratoCambio::RecusaNoDetalhe(const QString &mensagem, ui::TMsgDlgType tipo, ui::TTabSheet *aba,
                                        QWidget *controle)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    // The tab comes to the front before the focus is tried, since a control on a hidden page
    // cannot take it. Both the tab and the control may be null, for refusals that concern no
    // single field.
    if (aba)
        Detalhe().PageControl1->SetActivePage(aba);
    if (controle && ui::AsControl(controle) && ui::AsControl(controle)->CanFocus())
        Detalhe().SetActiveControl(controle);
    // Raised inside BeforePost, the abort keeps the row from being written and leaves it open for
    // correction. The method is declared as never returning, so callers rely on this line to end
    // them.
    rtl::Abort();
}

// Runs the save rules in order, and the first refusal ends the post. The rules read the detail's
// controls and queries, so a post from any source builds the detail if it does not exist yet.
void TF_ContratoCambio::MainTableBeforePost(db::TDataSet &d)
{
    TF_ContratoCambioDetalhe *det = &Detalhe();
    const QString operacao = d.FieldByName(QStringLiteral("OPERACAO")).AsString();
    // The description is computed by the list query, so after a change of operation the row in
    // memory would keep the old text. It is not among the written columns; setting it only
    // refreshes what is shown.
    d.FieldByName(QStringLiteral("DESCRICAO_OPERACAO")).SetAsString(contratos::DescricaoOperacao(operacao));

    if (operacao != QLatin1String("F")) {
        contratos::TLiberacaoCredito l;
        l.contaCorrenteHabilitada = det->DBEditCONTA_CORRENTE->Enabled();
        l.contaCorrente = d.FieldValues(QStringLiteral("CONTA_CORRENTE"));
        l.contaContabil = d.FieldValues(QStringLiteral("CODIGO_CONTA_CONTABIL"));
        l.historico = d.FieldValues(QStringLiteral("CODIGO_HISTORICO"));
        l.dataCredito = d.FieldValues(QStringLiteral("DATA_CREDITO"));
        // The rule itself only sees the values collected above. A refusal carries its message and
        // the name of the control to focus; a name not found gives null, and then only the tab
        // changes.
        if (const auto recusa = contratos::VerificaLiberacaoCredito(l))
            RecusaNoDetalhe(recusa->mensagem, ui::mtInformation, det->TabMovimento,
                            det->findChild<QWidget *>(recusa->controle));
    } else {
        // For operation F the contract's total is checked against its movements instead. The sum
        // is read anew at each post, and no row counts as 0.
        det->AbreValidaValorMovimento(0);
        const double movimentos =
            det->Q_ValidaValorMovimento.IsEmpty() ? 0 : det->Q_ValidaValorMovimento.FieldByName("VALOR_MOEDA_CONTRATO").AsFloat();
        const QString msg = contratos::RecusaTotalMovimentos(QStringLiteral("M"), d.FieldByName("CIFRA").AsString(), movimentos,
                                                             d.FieldByName("VALOR_TOTAL").AsFloat());
        // An empty message means the total was accepted.
        if (!msg.isEmpty())
            RecusaNoDetalhe(msg, ui::mtError, nullptr, nullptr);
    }

    // Comes last because it may clear a field of the row, which should not happen when an earlier
    // rule refuses the post.
    if (det->plano_contas_unificado == 1)
        VerificaObjetoCustoPermitido(d);
}

void TF_ContratoCambio::VerificaObjetoCustoPermitido(db::TDataSet &d)
{
    TF_ContratoCambioDetalhe *det = &Detalhe();
    // The lookup by CONTA comes before Q_ContaContabil is read, so the flags below belong to this
    // row's account. If no account is found both flags count as 0: nothing is refused, but a
    // filled cost object is cleared.
    det->verifica_conta_contabil(d.FieldByName(QStringLiteral("CONTA")).AsFloat());
    db::TQuery &cc = det->Q_ContaContabil;
    const qint64 possuiObjeto = cc.IsEmpty() ? 0 : cc.FieldByName(QStringLiteral("POSSUI_OBJETO_CUSTO")).AsInteger();
    const qint64 possuiCentro = cc.IsEmpty() ? 0 : cc.FieldByName(QStringLiteral("POSSUI_CENTRO_CUSTO")).AsInteger();
    if (possuiObjeto >= 1) {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(
            q,
            QStringLiteral("SELECT /*PRG# 7488*/ O.CODIGO_OBJETO_CUSTO FROM TOLVA_GER.OBJETO_CUSTO O "
                           "WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo "
                           "AND EXISTS (SELECT 1 FROM TOLVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                           "WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                           "AND CO.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil)"),
            {{QStringLiteral("codigo_conta_contabil"), cc.FieldValues(QStringLiteral("CODIGO_CONTA_CONTABIL"))},
             {QStringLiteral("codigo_objeto_custo"), d.FieldValues(QStringLiteral("CODIGO_OBJETO_CUSTO"))}});
        // Only a flag above 1 makes the pairing compulsory: with 1 a missing pair passes, with 2
        // it is refused. An empty cost object matches no row either, so with 2 it is refused too.
        if (q->IsEmpty() && possuiObjeto > 1)
            RecusaNoDetalhe(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                            ui::mtError, nullptr, nullptr);
    }
    // An account without a cost centre keeps no cost object in the contract. The null test leaves
    // an already empty field untouched.
    if (possuiCentro == 0 && !d.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).IsNull())
        d.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
}

namespace {
// The host's request opens this browse.
const bool registrada = [] {
    // The constant exists only so that its initialiser runs at program start, before the host can
    // ask for the screen. The host receives a function, so no form is built until it is called.
    frame::RegistraTelaContratoCambio([](QWidget *owner) -> ui::TForm * {
        return ui::TForm::Create<TF_ContratoCambio>(owner);
    });
    return true;
}();
} // namespace
