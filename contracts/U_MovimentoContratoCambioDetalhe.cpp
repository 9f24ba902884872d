/*
 * Edits one movement directly in the current record of the browse's main query, so a value typed
 * here is in that record at once and no copy is kept. Leaving the contract or invoice key looks
 * the key up, fills the descriptive fields, reopens Q_Total for fresh balances and then recomputes
 * the converted amounts, in that order. The search buttons write the chosen key and run the same
 * exit handler. FormShow opens Q_Parametro first and derives from it, the record state and the
 * browse's mode what may be edited. The liquidation date, codigo_indice and V_CodigoIndiceInvoice
 * are kept as members because Q_Cotacao reads them when it opens.
 */
#include "contracts/U_MovimentoContratoCambioDetalhe.h"

#include "contracts/ContratoCambioAbas.h"
#include "contracts/U_MovimentoContratoCambio.h"
#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <cmath>
#include <memory>

TF_MovimentoContratoCambioDetalhe *F_MovimentoContratoCambioDetalhe = nullptr;

using contratos::Numero;

namespace {

// Shared by the contract lookup and by the liquidation rate, which takes VALOR_CAMBIO from it. The
// company bind makes another company's contract come back as not found. The left join keeps a
// contract whose currency has no index row; its CIFRA is then null. Operation 'C' with number 123
// reads "ACC - 123", and an operation outside the three listed leaves just " - 123".
const char *const kSqlContrato =
    "SELECT DECODE(CC.OPERACAO,'P', 'Pronto', 'C', 'ACC', 'E', 'ACE')  || ' - ' || CC.NUMERO_CONTRATO NUMERO_CONTRATO,"
    " CC.VALOR_CAMBIO, I.CIFRA, I.CODIGO_INDICE"
    "  FROM TOLVA_FIN.CONTRATO_CAMBIO CC"
    "  LEFT JOIN TOLVA_FIN.INDICE I ON I.CODIGO_INDICE = CC.MOEDA"
    " WHERE CC.CODIGO_EMPRESA = :CODIGO_EMPRESA"
    "   AND CC.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO";

// The editor's date, its empty value counting as 0.
double DataDoEditor(const ui::TCustomDateEdit *e)
{
    // The null date and anything not above 0 both become 0, so callers need a single test, <= 0,
    // for an empty date.
    const double d = e->Date();
    return d == e->NullDate() || d <= 0 ? 0.0 : d;
}

// The caption sits 3 pixels below the given y so that its text lines up with an edit placed at the
// same y.
ui::TLabel *Rotulo(QWidget *pai, const char *nome, const QString &texto, int x, int y, int largura = 150)
{
    auto *l = new ui::TLabel(pai, QString::fromLatin1(nome), texto);
    l->SetBounds(x, y + 3, largura, 18);
    return l;
}

// A key edit with its lookup button and the text it finds, on one row.
template <class Edit = ui::TDBEdit>
void LinhaChave(QWidget *pai, db::TDataSource *ds, int x, int y, const char *edit, const char *campo, Edit *&e,
                const char *botao, ui::TSpeedButton *&b, const char *texto, const char *campoTexto, ui::TDBText *&t,
                int larguraTexto = 300)
{
    // The three controls are returned through the reference parameters, straight into the form's
    // members, and the edit class follows from the type of the member passed. With x = 200 the
    // edit covers 200 to 290, the button starts at 292 and the text at 322, so a wider edit means
    // moving the other two.
    e = new Edit(pai, QString::fromLatin1(edit), ds, QString::fromLatin1(campo));
    e->SetBounds(x, y, 90, 22);
    b = new ui::TSpeedButton(pai, QString::fromLatin1(botao));
    b->SetCaption(QStringLiteral("..."));
    b->SetBounds(x + 92, y, 24, 22);
    t = new ui::TDBText(pai, QString::fromLatin1(texto), ds, QString::fromLatin1(campoTexto));
    t->SetBounds(x + 122, y + 3, larguraTexto, 18);
}

} // namespace

// The browse must exist before this form, because the controls built here bind to its data
// sources. The handlers capture this form and read the movement through the browse each time they
// run.
TF_MovimentoContratoCambioDetalhe::TF_MovimentoContratoCambioDetalhe(QWidget *owner, TF_MovimentoContratoCambio *browse)
    : TF_DetailGrid5(owner, QStringLiteral("F_MovimentoContratoCambioDetalhe")), Browse(browse)
{
    SetCaption(QStringLiteral("Detalhes Movimento de Contratos de Câmbio"));
    SetClientSize(720, 420);
    B_DesfazLiquidacao = frame::AdicionaBotao(ToolBar1, QStringLiteral("B_DesfazLiquidacao"),
                                              QStringLiteral("&Desfaz Liquidação"), QStringLiteral("Desfazer a Liquidação"));
    ToolBar1->ButtonWidth = 110;
    B_DesfazLiquidacao->SetWidth(120);
    B_DesfazLiquidacao->OnClick = [this](QObject *s) { B_DesfazLiquidacaoClick(s); };

    // One data source serves the movement's fields, so the bound controls follow the browse when
    // it moves to another record. Only the company name comes from a different source, the
    // browse's DS_Empresa.
    db::TDataSource *ds = &Browse->DS_MainTable;
    pnlTop = new ui::TPanel(this, QStringLiteral("pnlTop"));
    pnlTop->SetAlign(ui::alClient);
    QWidget *p = pnlTop;
    const int xl = 10, xc = 200;
    // Running top of the current row. Each step of 28 leaves a gap of 6 below the edits, which are
    // 22 high; a new row needs its own step or the rows after it overlap.
    int y = 8;
    Rotulo(p, "Label1", QStringLiteral("Código"), xl, y);
    DBText1 = new ui::TDBText(p, QStringLiteral("DBText1"), ds, QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO"));
    DBText1->SetBounds(xc, y + 3, 90, 18);
    Rotulo(p, "Label2", QStringLiteral("Empresa"), 300, y, 60);
    DBText2 = new ui::TDBText(p, QStringLiteral("DBText2"), &Browse->DS_Empresa, QStringLiteral("RAZAO_SOCIAL"));
    DBText2->SetBounds(360, y + 3, 340, 18);
    y += 28;
    Rotulo(p, "lblContrato", QStringLiteral("Contrato Cambio"), xl, y);
    LinhaChave(p, ds, xc, y, "DBEdit1", "ID_CONTRATO_CAMBIO", DBEdit1, "SpeedButton1", SpeedButton1, "DBText3",
               "NUMERO_CONTRATO", DBText3);
    y += 28;
    Rotulo(p, "lblSaldoVincular", QStringLiteral("Saldo do Contrato a Vincular"), xl, y, 180);
    edtSaldoVincular = new ui::TEdit(p, QStringLiteral("edtSaldoVincular"));
    edtSaldoVincular->SetReadOnly(true);
    edtSaldoVincular->SetColor(ui::clBtnFace);
    edtSaldoVincular->SetBounds(xc, y, 120, 22);
    LblCifraContratoCambio = new ui::TLabel(p, QStringLiteral("LblCifraContratoCambio"));
    LblCifraContratoCambio->SetBounds(xc + 124, y + 3, 60, 18);
    y += 28;
    Rotulo(p, "lblInvoice", QStringLiteral("Invoice"), xl, y);
    LinhaChave(p, ds, xc, y, "DBEdit2", "ID_INVOICE", DBEdit2, "SpeedButton2", SpeedButton2, "DBText4", "NUMERO_INVOICE",
               DBText4);
    y += 28;
    // The invoice's company has a panel of its own so that caption and text are shown or hidden
    // together. Its children count y from the panel's top, hence the 0 and 3. The rows below keep
    // their place when the panel is hidden.
    pnlTop2 = new ui::TPanel(p, QStringLiteral("pnlTop2"));
    pnlTop2->SetBounds(0, y, 700, 26);
    Rotulo(pnlTop2, "Label3", QStringLiteral("Empresa da Invoice"), xl, 0);
    DBText6 = new ui::TDBText(pnlTop2, QStringLiteral("DBText6"), ds, QStringLiteral("EMPRESA_INVOICE_ORDEM"));
    DBText6->SetBounds(xc, 3, 400, 18);
    y += 28;
    Rotulo(p, "lblSaldoFinanceiroInvoice", QStringLiteral("Saldo Financeiro Invoice"), xl, y);
    edtSaldoFinanceiroInvoice = new ui::TEdit(p, QStringLiteral("edtSaldoFinanceiroInvoice"));
    edtSaldoFinanceiroInvoice->SetReadOnly(true);
    edtSaldoFinanceiroInvoice->SetColor(ui::clBtnFace);
    edtSaldoFinanceiroInvoice->SetBounds(xc, y, 120, 22);
    LblCifraSaldoInvoice = new ui::TLabel(p, QStringLiteral("LblCifraSaldoInvoice"));
    LblCifraSaldoInvoice->SetBounds(xc + 124, y + 3, 60, 18);
    y += 28;
    Label10 = Rotulo(p, "Label10", QStringLiteral("Cotação"), xl, y);
    Edt_CotacaoContratoCambio = new ui::TDBNumEdit(p, QStringLiteral("Edt_CotacaoContratoCambio"), ds,
                                                   QStringLiteral("TAXA_CONVERSAO_INVOICE"));
    Edt_CotacaoContratoCambio->Decimals = 4;
    Edt_CotacaoContratoCambio->SetBounds(xc, y, 120, 22);
    Txt_ValorSaldoMoedaInvoice = new ui::TDBText(p, QStringLiteral("Txt_ValorSaldoMoedaInvoice"), ds,
                                                 QStringLiteral("VALOR_SALDO_MOEDA_INVOICE"));
    Txt_ValorSaldoMoedaInvoice->SetBounds(xc + 130, y + 3, 110, 18);
    LblCifraSaldoFinacContratoCambio = new ui::TLabel(p, QStringLiteral("LblCifraSaldoFinacContratoCambio"));
    LblCifraSaldoFinacContratoCambio->SetBounds(xc + 244, y + 3, 60, 18);
    y += 28;
    Rotulo(p, "Label4", QStringLiteral("Data Vinculação"), xl, y);
    cxDBDateEdit1 = new ui::TcxDBDateEdit(p, QStringLiteral("cxDBDateEdit1"), ds, QStringLiteral("DATA_MOVIMENTO"));
    cxDBDateEdit1->SetBounds(xc, y, 110, 22);
    y += 28;
    Rotulo(p, "Label5", QStringLiteral("Nota Fiscal"), xl, y);
    LinhaChave(p, ds, xc, y, "edtNotaFiscal", "NOTA_SAIDA", edtNotaFiscal, "btnNotaFiscal", btnNotaFiscal, "DBText5",
               "DESC_NOTA_SAIDA", DBText5, 380);
    y += 28;
    Rotulo(p, "Label6", QStringLiteral("Data Liquidação"), xl, y);
    cxDBDateEdit2 = new ui::TcxDBDateEdit(p, QStringLiteral("cxDBDateEdit2"), ds, QStringLiteral("DATA_LIQUIDACAO"));
    cxDBDateEdit2->SetBounds(xc, y, 110, 22);
    lbCotacao = Rotulo(p, "lbCotacao", QStringLiteral("Cotação"), xc + 130, y, 60);
    edtCotacao = new ui::TDBNumEdit(p, QStringLiteral("edtCotacao"), ds, QStringLiteral("TAXA_CONVERSAO"));
    edtCotacao->Decimals = 4;
    edtCotacao->SetBounds(xc + 190, y, 110, 22);
    y += 28;
    Rotulo(p, "Label7", QStringLiteral("Valor"), xl, y);
    DBEdit3 = new ui::TDBEdit(p, QStringLiteral("DBEdit3"), ds, QStringLiteral("VALOR"));
    DBEdit3->SetBounds(xc, y, 120, 22);
    LblCifraContratoInvoice = new ui::TLabel(p, QStringLiteral("LblCifraContratoInvoice"));
    LblCifraContratoInvoice->SetBounds(xc + 124, y + 3, 60, 18);
    Txt_ValorMoedaContrato = new ui::TDBText(p, QStringLiteral("Txt_ValorMoedaContrato"), ds,
                                             QStringLiteral("VALOR_MOEDA_CONTRATO"));
    Txt_ValorMoedaContrato->SetBounds(xc + 190, y + 3, 110, 18);
    LblCifraContratoCambioValor = new ui::TLabel(p, QStringLiteral("LblCifraContratoCambioValor"));
    LblCifraContratoCambioValor->SetBounds(xc + 304, y + 3, 60, 18);
    y += 28;
    DBCheckBox1 = new ui::TcxDBCheckBox(p, QStringLiteral("DBCheckBox1"), ds, QStringLiteral("ADIANTAMENTO"),
                                        QStringLiteral("Adiantamento"));
    DBCheckBox1->ValueChecked = QStringLiteral("1");
    DBCheckBox1->ValueUnchecked = QStringLiteral("0");
    DBCheckBox1->SetBounds(xc, y, 140, 22);
    FirstTabField = DBEdit1;

    // Handlers.
    SpeedButton1->OnClick = [this](QObject *s) { SpeedButton1Click(s); };
    SpeedButton2->OnClick = [this](QObject *s) { SpeedButton2Click(s); };
    btnNotaFiscal->OnClick = [this](QObject *s) { btnNotaFiscalClick(s); };
    DBEdit1->OnExit = [this](QObject *s) { DBEdit1Exit(s); };
    DBEdit2->OnExit = [this](QObject *s) { DBEdit2Exit(s); };
    DBEdit3->OnExit = [this](QObject *s) { DBEdit3Exit(s); };
    edtNotaFiscal->OnExit = [this](QObject *s) { edtNotaFiscalExit(s); };
    cxDBDateEdit1->OnExit = [this](QObject *s) { cxDBDateEdit1Exit(s); };
    cxDBDateEdit2->OnEnter = [this](QObject *s) { cxDBDateEdit2Enter(s); };
    cxDBDateEdit2->OnExit = [this](QObject *s) { cxDBDateEdit2Exit(s); };
    Edt_CotacaoContratoCambio->OnExit = [this](QObject *s) { Edt_CotacaoContratoCambioExit(s); };
    const std::pair<ui::TCustomEdit *, ui::TSpeedButton *> f3[] = {
        {DBEdit1, SpeedButton1}, {DBEdit2, SpeedButton2}, {edtNotaFiscal, btnNotaFiscal}};
    // The key goes through the button's Click, so keyboard and mouse share one search path. The
    // button pointer is copied into the handler because the handler outlives both the loop
    // variable and this local array.
    for (const auto &[edit, botao] : f3)
        edit->OnKeyDown = [botao = botao](QObject *, ui::Word &key, ui::TShiftState) {
            if (key == 114)
                botao->Click();
        };

    // Queries.
    for (db::TQuery *q : {&Q_Parametro, &Q_Invoice, &Q_Total, &Q_Cotacao})
        q->DatabaseName = QStringLiteral("Data_Base");
    Q_Parametro.Name = QStringLiteral("Q_Parametro");
    Q_Parametro.SQL().SetText(QStringLiteral(
        "SELECt p.utiliza_integracao_osgt , P.OSGT_PERMITE_EDITAR_CONTRATO, "
        "NVL(P.UTILIZA_LIQ_INVOICE_CONTRATO,0) UTILIZA_LIQ_INVOICE_CONTRATO , "
        "NVL(P.PERMITE_INVOICE_OUTRA_EMPRESA,0) PERMITE_INVOICE_OUTRA_EMPRESA "
        "FROM TOLVA_VEN.PARAMETRO_EXPORTACAO P WHERE codigo_empresa = :codigo_empresa"));
    // The company is read from the movement at each open, not from the browse's selection. The
    // query therefore has to be closed and opened again when the form is shown for another record,
    // as FormShow does.
    Q_Parametro.BeforeOpen = [this](db::TDataSet &) {
        Q_Parametro.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(Numero(Mov().FieldValues(QStringLiteral("CODIGO_EMPRESA"))));
    };
    Q_Invoice.Name = QStringLiteral("Q_Invoice");
    // In invoice-registration mode (CADASTRO_INVOICE = 1) the DECODE returns a balance of 1
    // without calling the package, so DBEdit2Exit's refusal of an invoice without balance cannot
    // occur. Otherwise the balance is rounded to 2 decimals. The inner joins drop an invoice
    // lacking its order or company, while one without a currency index still returns a row. The
    // bind name OPERCAO must match the spelling used in DBEdit2Exit.
    Q_Invoice.SQL().SetText(QStringLiteral(
        "SELECT I.NUMERO_INVOICE,"
        " DECODE(:CADASTRO_INVOICE, 1, 1, ROUND(TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE("
        ":ID_MOVIMENTO_CONTRATO_CAMBIO, I.ID_INVOICE, :DATA, :OPERCAO), 2)) SALDO,"
        " '(' || O.CODIGO_EMPRESA || ') ' || EMP.RAZAO_SOCIAL EMPRESA_INVOICE_ORDEM,"
        " O.CODIGO_EMPRESA CODIGO_EMPRESA_INVOICE, IND.CODIGO_INDICE, IND.CIFRA MOEDA_ORDEM_VENDA"
        "  FROM TOLVA_VEN.INVOICE I"
        " INNER JOIN TOLVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA"
        " INNER JOIN TOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = O.CODIGO_EMPRESA"
        "  LEFT JOIN TOLVA_FIN.INDICE IND ON IND.CODIGO_INDICE = O.CODIGO_MOEDA"
        " WHERE I.ID_INVOICE = :ID_INVOICE"));
    Q_Total.Name = QStringLiteral("Q_Total");
    // Selecting from DUAL gives one row with three balances for the movement, contract and invoice
    // bound in Q_TotalBeforeOpen. The contract and application balances are shown on the form; the
    // financial balance serves to suggest VALOR when a contract is entered.
    Q_Total.SQL().SetText(QStringLiteral(
        "SELECT TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_INVOICE_FINANC(:ID_MOVIMENTO_CONTRATO_CAMBIO, "
        ":ID_INVOICE, :DATA_MOVIMENTO) VALOR_SALDO_FINANCEIRO,"
        " TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(:ID_MOVIMENTO_CONTRATO_CAMBIO, "
        ":ID_CONTRATO_CAMBIO) VALOR_SALDO_CONTRATO,"
        " TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_APLICACAO(:ID_INVOICE, "
        ":ID_MOVIMENTO_CONTRATO_CAMBIO) VALOR_SALDO_APLICACAO"
        "  FROM DUAL"));
    // The columns are results of package functions, so their type is stated here as float before
    // the query first opens.
    for (const char *c : {"VALOR_SALDO_FINANCEIRO", "VALOR_SALDO_CONTRATO", "VALOR_SALDO_APLICACAO"})
        Q_Total.DeclareFieldType(QString::fromLatin1(c), db::ftFloat);
    Q_Total.BeforeOpen = [this](db::TDataSet &d) { Q_TotalBeforeOpen(d); };
    // ReabreTotal copies the DisplayText of these fields into plain edits, so this mask decides
    // what the user sees: 1234.5 appears with a thousands separator and two decimals. Calculations
    // read the field values and are not affected by it.
    Q_Total.AfterOpen = [](db::TDataSet &d) {
        for (const char *c : {"VALOR_SALDO_FINANCEIRO", "VALOR_SALDO_CONTRATO", "VALOR_SALDO_APLICACAO"})
            d.FieldByName(QString::fromLatin1(c)).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    };
    Q_Cotacao.Name = QStringLiteral("Q_Cotacao");
    // Returns the value of an index on a date. Both binds are chosen in Q_CotacaoBeforeOpen, so
    // callers just set newDataLiquidacao and reopen the query.
    Q_Cotacao.SQL().SetText(QStringLiteral("SELECT TOLVA_FIN.VALOR_INDICE(:INDICE, :DATA_LIQUIDACAO) VALOR FROM DUAL"));
    Q_Cotacao.DeclareFieldType(QStringLiteral("VALOR"), db::ftFloat);
    Q_Cotacao.BeforeOpen = [this](db::TDataSet &d) { Q_CotacaoBeforeOpen(d); };
}

// Writing through this reference changes the browse's own record, and saving or cancelling acts on
// that record too.
db::TQuery &TF_MovimentoContratoCambioDetalhe::Mov() const { return *Browse->MainTable; }

bool TF_MovimentoContratoCambioDetalhe::EmEdicao() const
{
    // Guards the writes to movement fields. The lookups can also run while the record is merely
    // being viewed; they then refresh labels and balances and leave the fields alone.
    return Mov().State() == db::dsEdit || Mov().State() == db::dsInsert;
}

// Changes the read-only flag and the colour but not the enabled state, so a control that FormShow
// disabled stays disabled after this call. A widget that is not an edit is left untouched.
void TF_MovimentoContratoCambioDetalhe::Editavel(QWidget *w, bool editavel)
{
    if (auto *e = qobject_cast<ui::TCustomEdit *>(w)) {
        e->SetReadOnly(!editavel);
        e->SetColor(editavel ? ui::clWindow : ui::clBtnFace);
    }
}

// "US$" becomes "(US$)". An empty sign clears the caption, so no empty brackets appear.
void TF_MovimentoContratoCambioDetalhe::PoeCifra(ui::TLabel *label, const QString &cifra)
{
    label->SetCaption(cifra.isEmpty() ? QString() : QStringLiteral("(") + cifra + QStringLiteral(")"));
}

// Shows the conversion rate and the converted amounts only when both currencies are known and
// differ. "US$" with "EUR" shows them; two equal signs, or one still empty, hide them. DBEdit2Exit
// passes two empty strings to hide the group after refusing an invoice.
void TF_MovimentoContratoCambioDetalhe::HabilitaCampoCotacaoSaldoInvoice(const QString &cifraContrato,
                                                                         const QString &cifraInvoice)
{
    const bool visivel = !cifraContrato.isEmpty() && !cifraInvoice.isEmpty() && cifraContrato != cifraInvoice;
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{Label10, Edt_CotacaoContratoCambio,
                                                                 Txt_ValorSaldoMoedaInvoice,
                                                                 LblCifraSaldoFinacContratoCambio,
                                                                 Txt_ValorMoedaContrato, LblCifraContratoCambioValor})
        c->SetVisible(visivel);
}

// Multiplies VALOR by TAXA_CONVERSAO_INVOICE: 1000 at a rate of 1.2 gives 1200 in the contract's
// currency. The liquidation rate, TAXA_CONVERSAO, plays no part. Outside edit or insert it returns
// without writing.
void TF_MovimentoContratoCambioDetalhe::CalculaValorMoedaContrato()
{
    db::TQuery &m = Mov();
    if (!EmEdicao())
        return;
    m.FieldByName(QStringLiteral("VALOR_MOEDA_CONTRATO"))
        .SetAsFloat(Numero(m.FieldValues(QStringLiteral("VALOR"))) * Numero(m.FieldValues(QStringLiteral("TAXA_CONVERSAO_INVOICE"))));
}

// Recomputes both converted amounts from the invoice rate. It uses the balances already held in
// Q_Total, so callers that change a key reopen that query first.
void TF_MovimentoContratoCambioDetalhe::AtualizaValoresConvertidos()
{
    if (!EmEdicao())
        return;
    db::TQuery &m = Mov();
    const double taxa = Numero(m.FieldValues(QStringLiteral("TAXA_CONVERSAO_INVOICE")));
    // Without a positive rate neither conversion has a meaning, so both amounts become 0 instead
    // of keeping the result of an earlier rate.
    if (taxa <= 0) {
        m.FieldByName(QStringLiteral("VALOR_SALDO_MOEDA_INVOICE")).SetAsFloat(0);
        m.FieldByName(QStringLiteral("VALOR_MOEDA_CONTRATO")).SetAsFloat(0);
        return;
    }
    // A balance of 500 at 1.2 gives 600, and a balance of 0 or less gives 0, so a negative one is
    // not carried into the record. If Q_Total is closed or empty the stored balance stays as it
    // was, while the contract amount below is still recomputed.
    if (Q_Total.Active() && !Q_Total.IsEmpty()) {
        const double aplicacao = Numero(Q_Total.FieldValues(QStringLiteral("VALOR_SALDO_APLICACAO")));
        m.FieldByName(QStringLiteral("VALOR_SALDO_MOEDA_INVOICE")).SetAsFloat(aplicacao <= 0 ? 0 : aplicacao * taxa);
    }
    CalculaValorMoedaContrato();
}

// Takes the ids from the movement at each open, so the balances reflect keys just typed even
// though the record has not been posted.
void TF_MovimentoContratoCambioDetalhe::Q_TotalBeforeOpen(db::TDataSet &)
{
    db::TQuery &m = Mov();
    Q_Total.ParamByName(QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO"))
        .SetAsFloat(Numero(m.FieldValues(QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO"))));
    Q_Total.ParamByName(QStringLiteral("ID_INVOICE")).SetAsFloat(Numero(m.FieldValues(QStringLiteral("ID_INVOICE"))));
    Q_Total.ParamByName(QStringLiteral("ID_CONTRATO_CAMBIO"))
        .SetAsFloat(Numero(m.FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO"))));
    // A movement that has no date yet is valued at the server's current date and time, not at the
    // workstation's clock.
    const double data = Numero(m.FieldValues(QStringLiteral("DATA_MOVIMENTO")));
    Q_Total.ParamByName(QStringLiteral("DATA_MOVIMENTO")).SetAsDateTime(data > 0 ? data : U_TOLVA::DataHoraServidor());
}

// Closing first makes the query run again with the present keys and date. The two balance boxes
// are plain edits, not bound to Q_Total, so they have to be filled by hand after each run. Call
// this before any code that reads the balances.
void TF_MovimentoContratoCambioDetalhe::ReabreTotal()
{
    Q_Total.Close();
    Q_Total.Open();
    edtSaldoVincular->SetText(Q_Total.FieldByName(QStringLiteral("VALOR_SALDO_CONTRATO")).DisplayText());
    edtSaldoFinanceiroInvoice->SetText(Q_Total.FieldByName(QStringLiteral("VALOR_SALDO_APLICACAO")).DisplayText());
}

// When the contract and invoice currencies differ, the quotation is that of the invoice's index;
// when they are equal, it is that of the contract's index. newDataLiquidacao must hold the new
// date before the query opens, which is why cxDBDateEdit2Exit sets it first.
void TF_MovimentoContratoCambioDetalhe::Q_CotacaoBeforeOpen(db::TDataSet &)
{
    db::TQuery &m = Mov();
    Q_Cotacao.ParamByName(QStringLiteral("DATA_LIQUIDACAO")).SetAsDateTime(newDataLiquidacao);
    const bool difere = m.FieldByName(QStringLiteral("CIFRA")).AsString()
                        != m.FieldByName(QStringLiteral("MOEDA_ORDEM_VENDA")).AsString();
    Q_Cotacao.ParamByName(QStringLiteral("INDICE")).SetAsFloat(difere ? V_CodigoIndiceInvoice : codigo_indice);
}

// The steps depend on their order. Steps 4 and 5 set the controls by record state, step 7 then
// restricts or reopens them by parameter, and the last steps compute amounts from the balances
// loaded in step 6. The lookups are called directly from here because showing a form with keys
// already filled does not leave any field.
void TF_MovimentoContratoCambioDetalhe::FormShow(QObject *Sender)
{
    db::TQuery &m = Mov();
    auto campo = [&m](const char *nome) -> db::TField & { return m.FieldByName(QString::fromLatin1(nome)); };
    // 1.
    for (ui::TLabel *l : {LblCifraContratoCambio, LblCifraSaldoInvoice, LblCifraSaldoFinacContratoCambio,
                          LblCifraContratoInvoice, LblCifraContratoCambioValor})
        l->SetCaption(QString());
    TF_DetailGrid5::FormShow(Sender);
    // Has to be open before step 4, since DBEdit2Exit reads a parameter to decide whether to show
    // the invoice's company.
    Q_Parametro.Close();
    Q_Parametro.Open();
    // 2.
    oldDataLiquidacao = newDataLiquidacao = Numero(campo("DATA_LIQUIDACAO").Value());
    // 3.
    const QString cifra = campo("CIFRA").AsString(), moedaInvoice = campo("MOEDA_ORDEM_VENDA").AsString();
    if (!cifra.isEmpty())
        PoeCifra(LblCifraContratoCambio, cifra);
    if (!moedaInvoice.isEmpty())
        PoeCifra(LblCifraSaldoInvoice, moedaInvoice);
    // Captions with the same meaning are copied from two source labels: the value entered is in
    // the invoice's currency, and the converted balance and value are in the contract's. The
    // sources must be filled first.
    LblCifraContratoInvoice->SetCaption(LblCifraSaldoInvoice->Caption());
    LblCifraSaldoFinacContratoCambio->SetCaption(LblCifraContratoCambio->Caption());
    LblCifraContratoCambioValor->SetCaption(LblCifraContratoCambio->Caption());
    HabilitaCampoCotacaoSaldoInvoice(cifra, moedaInvoice);
    const bool cadastro = Browse->CadastroInvoice;
    if (m.State() == db::dsInsert) {
        // 4.
        if (!Browse->AbertoPeloContrato()) {
            Editavel(DBEdit1, true);
            SpeedButton1->SetEnabled(true);
        } else {
            try {
                // The contract came from the opener, so its lookup runs now to fill number,
                // currency and balances. When the lookup aborts it has already shown its message;
                // the abort is caught so that the form still finishes showing. The key is then
                // locked to that contract.
                DBEdit1Exit(DBEdit1);
            } catch (const rtl::EAbort &) {
            }
            Editavel(DBEdit1, false);
            SpeedButton1->SetEnabled(false);
        }
        Editavel(DBEdit2, true);
        Editavel(cxDBDateEdit1, true);
        Editavel(DBEdit3, true);
        Editavel(cxDBDateEdit2, false);
        if (cadastro) {
            SpeedButton1->SetEnabled(true);
            try {
                // In invoice-registration mode the invoice is locked just below, so the user
                // cannot change it and its lookup runs here. An abort is caught for the same
                // reason as with the contract.
                DBEdit2Exit(DBEdit2);
            } catch (const rtl::EAbort &) {
            }
            Editavel(DBEdit2, false);
            SpeedButton2->SetEnabled(false);
        } else {
            SpeedButton2->SetEnabled(true);
        }
        DBCheckBox1->SetEnabled(true);
        B_DesfazLiquidacao->SetEnabled(false);
        B_Grava->SetEnabled(true);
    } else {
        // 5.
        Editavel(DBEdit1, false);
        Editavel(DBEdit2, false);
        Editavel(cxDBDateEdit1, false);
        // An empty liquidation date means the movement is still open. The date and the value then
        // stay editable, except in invoice-registration mode without permission to liquidate, and
        // there is nothing to undo.
        if (DataDoEditor(cxDBDateEdit2) <= 0) {
            const bool editavel = !(cadastro && !Browse->vPermitirLiquidar);
            Editavel(cxDBDateEdit2, editavel);
            Editavel(DBEdit3, editavel);
            B_DesfazLiquidacao->SetEnabled(false);
            B_Grava->SetEnabled(true);
            edtCotacao->SetEnabled(true);
        } else {
            Editavel(cxDBDateEdit2, false);
            Editavel(DBEdit3, false);
            Editavel(edtCotacao, false);
            if (cadastro) {
                // In invoice-registration mode undoing depends on the opener's vPermitirLiquidar,
                // and the save button keeps its state. In the other mode a liquidated movement can
                // be undone but not saved, and FormClose takes the disabled save button as a sign
                // to cancel.
                B_DesfazLiquidacao->SetEnabled(Browse->vPermitirLiquidar);
            } else {
                B_DesfazLiquidacao->SetEnabled(true);
                B_Grava->SetEnabled(false);
                edtCotacao->SetEnabled(false);
            }
        }
        SpeedButton1->SetEnabled(false);
        SpeedButton2->SetEnabled(false);
        DBCheckBox1->SetEnabled(false);
    }
    // 6.
    ReabreTotal();
    // 7.
    const bool podeEditar = Numero(Q_Parametro.FieldValues(QStringLiteral("UTILIZA_INTEGRACAO_OSGT"))) == 0
                            || Numero(Q_Parametro.FieldValues(QStringLiteral("OSGT_PERMITE_EDITAR_CONTRATO"))) == 1;
    // Editing is open when the integration is off (0), or when it is on and
    // OSGT_PERMITE_EDITAR_CONTRATO is 1. Combining this with the present state can only take
    // access away: what steps 4 and 5 disabled is not enabled again here.
    for (ui::TControl *c : std::initializer_list<ui::TControl *>{DBEdit1, DBEdit2, DBEdit3, cxDBDateEdit1, cxDBDateEdit2,
                                                                 SpeedButton1, SpeedButton2, DBCheckBox1, B_Novo,
                                                                 B_Grava, edtCotacao})
        c->SetEnabled(podeEditar && c->Enabled());
    // The menu items copy the buttons, so this must follow the loop that settles the buttons'
    // final state.
    Novo1->Enabled = B_Novo->Enabled();
    Grava1->Enabled = B_Grava->Enabled();
    if (!podeEditar) {
        for (ui::TControl *c : std::initializer_list<ui::TControl *>{DBEdit1, DBEdit2, DBEdit3, cxDBDateEdit1,
                                                                     cxDBDateEdit2, SpeedButton1, SpeedButton2,
                                                                     DBCheckBox1, B_Novo, B_Grava, edtCotacao})
            c->SetEnabled(false);
    } else {
        // For the two dates this step overrides what steps 4 and 5 chose: both are enabled and
        // writable while DATA_LIQUIDACAO is null in the record, and both are disabled once it is
        // filled. A change to the dates' access made earlier in this method is lost here when
        // editing is permitted.
        cxDBDateEdit1->SetEnabled(false);
        cxDBDateEdit2->SetEnabled(false);
        if (campo("DATA_LIQUIDACAO").IsNull()) {
            for (ui::TCustomEdit *e : {static_cast<ui::TCustomEdit *>(cxDBDateEdit1), static_cast<ui::TCustomEdit *>(cxDBDateEdit2)}) {
                e->SetEnabled(true);
                Editavel(e, true);
            }
        }
    }
    // 8.
    pnlTop2->SetVisible(Numero(Q_Parametro.FieldValues(QStringLiteral("PERMITE_INVOICE_OUTRA_EMPRESA"))) == 1
                        && Numero(campo("CODIGO_EMPRESA_INVOICE").Value()) > 0
                        && Numero(campo("CODIGO_EMPRESA_INVOICE").Value()) != Browse->EmpresaSelecionada());
    // 9. and 10. fill values shown on screen; on a changed movement they do
    // not count as the user's change.
    QHash<QString, QVariant> mostrados;
    // Equal currencies convert at 1, and two empty signs count as equal. Testing for a value other
    // than 1 avoids a needless write to a record that already holds it.
    if (cifra == moedaInvoice && EmEdicao() && Numero(campo("TAXA_CONVERSAO_INVOICE").Value()) != 1)
        campo("TAXA_CONVERSAO_INVOICE").SetAsFloat(1);
    // Starting values from the record for the index that Q_Cotacao will use. DBEdit1Exit and
    // DBEdit2Exit replace them when another contract or invoice is looked up.
    V_CodigoIndiceInvoice = Numero(campo("CODIGO_INDICE_INVOICE").Value());
    codigo_indice = Numero(campo("CODIGO_INDICE").Value());
    AtualizaValoresConvertidos();
    // Restricted to an existing movement; on an insert the computed values simply remain part of
    // the new record. Only values that differ from the loaded ones are collected: an empty rate
    // that became 1 above is, a rate that was already 1 is not.
    if (m.State() == db::dsEdit) {
        for (const char *c : {"TAXA_CONVERSAO_INVOICE", "VALOR_SALDO_MOEDA_INVOICE", "VALOR_MOEDA_CONTRATO"})
            if (rtl::VarToStr(campo(c).Value()) != rtl::VarToStr(campo(c).OldValue()))
                mostrados.insert(QString::fromLatin1(c), campo(c).Value());
        if (!mostrados.isEmpty()) {
            m.LoadStoredRecord(mostrados);
        }
    }
}

// When the save button is disabled, pending edits are cancelled and the method returns with Action
// as it was passed, without the inherited close. In the other cases the inherited close decides.
void TF_MovimentoContratoCambioDetalhe::FormClose(QObject *Sender, ui::TCloseAction &Action)
{
    // Nothing of a record that cannot be saved is offered for saving.
    if (!B_Grava->Enabled() && MainTable && (MainTable->State() == db::dsEdit || MainTable->State() == db::dsInsert)) {
        MainTable->Cancel();
        return;
    }
    TF_DetailGrid5::FormClose(Sender, Action);
}

// Offers the selected company's contracts that still have a balance, passing the current
// movement's id to the balance function. The balance is shown cut, not rounded, to 2 decimals, but
// the filter tests the full value: 10.019 shows as 10.01, and 0.004 is listed as 0.00.
void TF_MovimentoContratoCambioDetalhe::SpeedButton1Click(QObject *)
{
    SetActiveControl(DBEdit1);
    const rtl::Variant escolha = contratos::Pesquisa5(
        QStringLiteral(
            "SELECT /*PRG# 7549*/ C.ID_CONTRATO_CAMBIO \"Código\","
            " DECODE(C.OPERACAO,'P', 'Pronto', 'C', 'ACC', 'E', 'ACE')  || ' - ' || C.NUMERO_CONTRATO \"Contrato\","
            " TO_CHAR(TRUNC(TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(:ID_MOVIMENTO, "
            "C.ID_CONTRATO_CAMBIO), 2), 'FM9999999999999990.00') \"Saldo\""
            "  FROM TOLVA_FIN.CONTRATO_CAMBIO C"
            " WHERE C.CODIGO_EMPRESA = :CODIGO_EMPRESA"
            "   AND TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.RETORNA_SALDO_CONTRATO(:ID_MOVIMENTO, C.ID_CONTRATO_CAMBIO) > 0"),
        1, 2, 3,
        {{QStringLiteral("ID_MOVIMENTO"), Numero(Mov().FieldValues(QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO")))},
         {QStringLiteral("CODIGO_EMPRESA"), Browse->EmpresaSelecionada()}});
    // Leaving the search without a choice changes nothing, not even the record's state.
    if (escolha.isNull() || !escolha.isValid())
        return;
    if (!EmEdicao())
        Mov().Edit();
    // Assigning the field from code does not count as leaving the edit, so the exit handler is
    // called explicitly to fill the number, currency and balances.
    Mov().FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).SetValue(escolha);
    DBEdit1Exit(DBEdit1);
}

// Validates the contract, then refreshes everything that depends on it. An empty key skips the
// lookup but still reaches the balance refresh, so figures of the previous contract do not stay on
// screen.
void TF_MovimentoContratoCambioDetalhe::DBEdit1Exit(QObject *)
{
    db::TQuery &m = Mov();
    auto campo = [&m](const char *nome) -> db::TField & { return m.FieldByName(QString::fromLatin1(nome)); };
    if (!campo("ID_CONTRATO_CAMBIO").IsNull()) {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, QString::fromLatin1(kSqlContrato),
                              {{QStringLiteral("CODIGO_EMPRESA"), Browse->EmpresaSelecionada()},
                               {QStringLiteral("ID_CONTRATO_CAMBIO"), Numero(campo("ID_CONTRATO_CAMBIO").Value())}});
        // An unknown contract clears its number and currency labels, keeps the typed key for
        // correction and aborts. Nothing below then runs, and a caller that must go on has to
        // catch EAbort, as FormShow does.
        if (q->IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Contrato Câmbio não localizado. Por favor verifique."), ui::mtWarning, ui::mbOK);
            if (EmEdicao())
                campo("NUMERO_CONTRATO").Clear();
            for (ui::TLabel *l : {LblCifraContratoCambio, LblCifraSaldoFinacContratoCambio, LblCifraContratoCambioValor})
                l->SetCaption(QString());
            rtl::Abort();
        }
        // The record is written only while it is being edited; the labels and codigo_indice below
        // are refreshed in either case. A contract without a currency sign leaves the previous
        // sign in place.
        if (EmEdicao()) {
            campo("NUMERO_CONTRATO").SetValue(q->FieldValues(QStringLiteral("NUMERO_CONTRATO")));
            const QString cifra = q->FieldByName(QStringLiteral("CIFRA")).AsString();
            if (!cifra.isEmpty())
                campo("CIFRA").SetAsString(cifra);
        }
        const QString cifra = q->FieldByName(QStringLiteral("CIFRA")).AsString();
        if (!cifra.isEmpty())
            for (ui::TLabel *l : {LblCifraContratoCambio, LblCifraSaldoFinacContratoCambio, LblCifraContratoCambioValor})
                PoeCifra(l, cifra);
        codigo_indice = Numero(q->FieldValues(QStringLiteral("CODIGO_INDICE")));
    }
    HabilitaCampoCotacaoSaldoInvoice(campo("CIFRA").AsString(), campo("MOEDA_ORDEM_VENDA").AsString());
    ReabreTotal();
    // Suggests an amount only for a new movement whose value is still 0, so a typed amount is not
    // overwritten. The smaller balance wins: 800 on the invoice and 500 on the contract suggest
    // 500. If either is not positive there is no suggestion. It needs the balances just reloaded
    // and must come before the conversion that follows.
    if (m.State() == db::dsInsert && Numero(campo("VALOR").Value()) == 0) {
        const double financeiro = Numero(Q_Total.FieldValues(QStringLiteral("VALOR_SALDO_FINANCEIRO")));
        const double contrato = Numero(Q_Total.FieldValues(QStringLiteral("VALOR_SALDO_CONTRATO")));
        if (financeiro > 0 && contrato > 0)
            campo("VALOR").SetAsFloat(std::min(financeiro, contrato));
    }
    AtualizaValoresConvertidos();
}

// Lists invoices for the movement. If the parameter query is closed, other companies count as not
// allowed, and the list is limited to the selected company and its branches.
void TF_MovimentoContratoCambioDetalhe::SpeedButton2Click(QObject *)
{
    SetActiveControl(DBEdit2);
    const bool outraEmpresa = Numero(Q_Parametro.Active() ? Q_Parametro.FieldValues(QStringLiteral("PERMITE_INVOICE_OUTRA_EMPRESA"))
                                                          : QVariant()) != 0;
    const QString restricao =
        outraEmpresa ? QString()
                     : QStringLiteral(" WHERE (O.CODIGO_EMPRESA = :CODIGO_EMPRESA OR O.CODIGO_EMPRESA IN "
                                      "(SELECT F.CODIGO_EMPRESA_FILIAL FROM TOLVA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA = :CODIGO_EMPRESA))");
    const QString de = QStringLiteral(
        "  FROM TOLVA_VEN.INVOICE I"
        " INNER JOIN TOLVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA"
        " INNER JOIN TOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = O.CODIGO_EMPRESA"
        "  LEFT JOIN TOLVA_FIN.INDICE IND ON IND.CODIGO_INDICE = O.CODIGO_MOEDA");
    QString sql;
    // Position of the "Código" column in the list, since that is the value stored in ID_INVOICE.
    // It is second in the first list and first in the registration list; reordering the selected
    // columns means changing this number.
    int resultado = 2;
    if (!Browse->CadastroInvoice) {
        sql = QStringLiteral("SELECT /*PRG# 7549*/ O.CODIGO_EMPRESA \"Empresa\", I.ID_INVOICE \"Código\", "
                             "I.NUMERO_INVOICE \"Invoice\", O.CODIGO_MOEDA \"Moeda\", IND.DESCRICAO \"Descrição Moeda\", "
                             "IND.CIFRA \"Cifra\"")
              + de + restricao + QStringLiteral(" ORDER BY I.NUMERO_INVOICE");
    } else {
        sql = QStringLiteral("SELECT /*PRG# 7549*/ I.ID_INVOICE \"Código\", I.NUMERO_INVOICE \"Invoice\", "
                             "O.CODIGO_EMPRESA \"Empresa\", EMP.RAZAO_SOCIAL \"Razao Social\"")
              + de + restricao;
        resultado = 1;
    }
    U_TOLVA::Binds binds;
    // The company is bound only when the restriction, the sole place that names it, is part of the
    // statement.
    if (!outraEmpresa)
        binds.insert(QStringLiteral("CODIGO_EMPRESA"), Browse->EmpresaSelecionada());
    const rtl::Variant escolha = contratos::Pesquisa5(sql, resultado, 1, 3, binds);
    if (escolha.isNull() || !escolha.isValid())
        return;
    if (!EmEdicao())
        Mov().Edit();
    Mov().FieldByName(QStringLiteral("ID_INVOICE")).SetValue(escolha);
    DBEdit2Exit(DBEdit2);
}

// Validates the invoice and takes over its currency and company, then reloads the balances,
// suggests value and rate, and converts. The conversion comes after the rate is set, otherwise a
// new movement in one currency would show zero amounts.
void TF_MovimentoContratoCambioDetalhe::DBEdit2Exit(QObject *)
{
    db::TQuery &m = Mov();
    auto campo = [&m](const char *nome) -> db::TField & { return m.FieldByName(QString::fromLatin1(nome)); };
    const bool edita = EmEdicao();
    Q_Invoice.Close();
    Q_Invoice.ParamByName(QStringLiteral("ID_INVOICE")).SetAsFloat(Numero(campo("ID_INVOICE").Value()));
    Q_Invoice.ParamByName(QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO"))
        .SetAsFloat(Numero(campo("ID_MOVIMENTO_CONTRATO_CAMBIO").Value()));
    // The balance is taken on the movement's date, or on the server's date when there is none. The
    // time of day is dropped: 45000.75 is bound as 45000.
    const double data = campo("DATA_MOVIMENTO").IsNull() ? U_TOLVA::DataHoraServidor() : campo("DATA_MOVIMENTO").AsDateTime();
    Q_Invoice.ParamByName(QStringLiteral("DATA")).SetAsDate(std::floor(data));
    Q_Invoice.ParamByName(QStringLiteral("OPERCAO")).SetAsString(Browse->OperacaoContrato);
    Q_Invoice.ParamByName(QStringLiteral("CADASTRO_INVOICE")).SetAsInteger(Browse->CadastroInvoice ? 1 : 0);
    Q_Invoice.Open();
    if (!Q_Invoice.IsEmpty()) {
        if (edita)
            campo("MOEDA_ORDEM_VENDA").SetValue(Q_Invoice.FieldValues(QStringLiteral("MOEDA_ORDEM_VENDA")));
        // The balance arrives rounded to 2 decimals, so 0.004 counts as 0 and is refused. The
        // refusal clears the invoice number, hides the conversion fields and aborts, so balances
        // and suggestions are not updated.
        if (Numero(Q_Invoice.FieldValues(QStringLiteral("SALDO"))) <= 0) {
            ui::MessageDlg(QStringLiteral("A Invoice informada não possui saldo. Por favor verifique."), ui::mtWarning, ui::mbOK);
            if (edita)
                campo("NUMERO_INVOICE").Clear();
            LblCifraSaldoInvoice->SetCaption(QString());
            HabilitaCampoCotacaoSaldoInvoice(QString(), QString());
            rtl::Abort();
        }
        if (edita) {
            campo("EMPRESA_INVOICE_ORDEM").SetValue(Q_Invoice.FieldValues(QStringLiteral("EMPRESA_INVOICE_ORDEM")));
            campo("CODIGO_EMPRESA_INVOICE").SetValue(Q_Invoice.FieldValues(QStringLiteral("CODIGO_EMPRESA_INVOICE")));
        }
        V_CodigoIndiceInvoice = Numero(Q_Invoice.FieldValues(QStringLiteral("CODIGO_INDICE")));
    } else if (edita) {
        // An invoice that is not found gives no message here; the company and currency of the
        // previous one are cleared so that they are not saved with the new key.
        campo("EMPRESA_INVOICE_ORDEM").Clear();
        campo("CODIGO_EMPRESA_INVOICE").Clear();
        campo("MOEDA_ORDEM_VENDA").Clear();
    }
    // A filled key that matched nothing gets an empty number, replacing the number of the invoice
    // entered before.
    if (edita && !campo("ID_INVOICE").IsNull())
        campo("NUMERO_INVOICE").SetValue(Q_Invoice.IsEmpty() ? QVariant() : Q_Invoice.FieldValues(QStringLiteral("NUMERO_INVOICE")));
    // The company row matters only when the invoice belongs elsewhere: with company 1 selected, an
    // invoice of company 2 shows it and one of company 1 does not. An unknown company, 0, also
    // hides it.
    pnlTop2->SetVisible(Q_Parametro.Active()
                        && Numero(Q_Parametro.FieldValues(QStringLiteral("PERMITE_INVOICE_OUTRA_EMPRESA"))) == 1
                        && Numero(campo("CODIGO_EMPRESA_INVOICE").Value()) > 0
                        && Numero(campo("CODIGO_EMPRESA_INVOICE").Value()) != Browse->EmpresaSelecionada());
    ReabreTotal();
    // Same rule as for the contract, but the invoice side is limited by the application balance:
    // 300 to apply and 500 on the contract suggest 300. An amount already entered is kept.
    if (m.State() == db::dsInsert) {
        if (Numero(campo("VALOR").Value()) == 0) {
            const double aplicacao = Numero(Q_Total.FieldValues(QStringLiteral("VALOR_SALDO_APLICACAO")));
            const double contrato = Numero(Q_Total.FieldValues(QStringLiteral("VALOR_SALDO_CONTRATO")));
            if (aplicacao > 0 && contrato > 0)
                campo("VALOR").SetAsFloat(std::min(aplicacao, contrato));
        }
        // With equal currencies the rate is 1. With different ones the rate already in the record
        // stays, for the user to set.
        if (campo("CIFRA").AsString() == campo("MOEDA_ORDEM_VENDA").AsString())
            campo("TAXA_CONVERSAO_INVOICE").SetAsFloat(1);
    }
    PoeCifra(LblCifraSaldoInvoice, campo("MOEDA_ORDEM_VENDA").AsString());
    LblCifraContratoInvoice->SetCaption(LblCifraSaldoInvoice->Caption());
    AtualizaValoresConvertidos();
    HabilitaCampoCotacaoSaldoInvoice(campo("CIFRA").AsString(), campo("MOEDA_ORDEM_VENDA").AsString());
}

// Lists the outgoing notes tied to the movement's invoice. Without an invoice there is nothing to
// search by, so the user is warned and any note already entered is cleared.
void TF_MovimentoContratoCambioDetalhe::btnNotaFiscalClick(QObject *)
{
    SetActiveControl(edtNotaFiscal);
    db::TQuery &m = Mov();
    if (Numero(m.FieldValues(QStringLiteral("ID_INVOICE"))) <= 0) {
        ui::MessageDlg(QStringLiteral("Invoice Precisa ser Informada. Por favor verifique!"), ui::mtWarning, ui::mbOK);
        if (EmEdicao()) {
            m.FieldByName(QStringLiteral("NOTA_SAIDA")).Clear();
            m.FieldByName(QStringLiteral("DESC_NOTA_SAIDA")).Clear();
        }
        return;
    }
    // A container marked 'N' supplies its own rate. Otherwise the rate is 1 when the order is in
    // the company's own index, and failing that the index value on the note's issue date, with a
    // missing or zero value replaced by 1.
    const QString taxa = QStringLiteral(
        "DECODE(CT.CAMBIO, 'N', CT.VALOR_TAXA_CAMBIO, DECODE(O.CODIGO_MOEDA, EMP.CODIGO_INDICE, 1, "
        "NVL(NULLIF(TOLVA_FIN.VALOR_INDICE(O.CODIGO_MOEDA, NS.DATA_EMISSAO), 0), 1)))");
    // The outer NVL and NULLIF cover the container's own rate as well: a stored 0 or null is
    // listed as 1.
    const QString colunas = QStringLiteral(
        "SELECT NS.NOTA_SAIDA \"Número\", NS.SERIE \"Série\", NS.DATA_EMISSAO \"Data Emissão\", IND.CIFRA \"Moeda\", "
        "NS.VALOR_TOTAL \"Valor Nota\", NVL(NULLIF(%1, 0), 1) \"Valor Taxa Cambio\" ").arg(taxa);
    const QString comum = QStringLiteral(
        " INNER JOIN TOLVA_VEN.INVOICE I ON I.ID_INVOICE = CT.ID_INVOICE"
        " INNER JOIN TOLVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA"
        "  LEFT JOIN TOLVA_VEN.PEDIDO P ON P.ID_PEDIDO = NS.ID_PEDIDO"
        "  LEFT JOIN TOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = P.CODIGO_EMPRESA"
        "  LEFT JOIN TOLVA_FIN.INDICE IND ON IND.CODIGO_INDICE = NS.CODIGO_INDICE"
        " WHERE CT.ID_INVOICE = :ID_INVOICE");
    // The first half finds notes of the containers' orders, the second notes of orders re-invoiced
    // after a return. Both halves share the columns and the closing joins, so each FROM must
    // supply the aliases CT and NS. UNION ALL keeps a note once for every container that leads to
    // it.
    const QString sql = colunas
                        + QStringLiteral("FROM TOLVA_VEN.CONTAINER CT INNER JOIN TOLVA_MAT.NOTA_SAIDA NS ON NS.ID_PEDIDO = CT.ID_PEDIDO")
                        + comum + QStringLiteral(" UNION ALL ") + colunas
                        + QStringLiteral("FROM TOLVA_VEN.CONTAINER CT"
                                         " INNER JOIN TOLVA_VEN.BOLETIM_OCORRENCIA_DEV B ON B.ID_PEDIDO = CT.ID_PEDIDO"
                                         " INNER JOIN TOLVA_VEN.BOLETIM_PEDIDO_REFATURADO BR"
                                         "         ON BR.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV"
                                         " INNER JOIN TOLVA_MAT.NOTA_SAIDA NS ON NS.ID_PEDIDO = BR.ID_PEDIDO_REFATURADO")
                        + comum;
    const rtl::Variant escolha =
        contratos::Pesquisa5(sql, 1, 2, 3, {{QStringLiteral("ID_INVOICE"), Numero(m.FieldValues(QStringLiteral("ID_INVOICE")))}});
    if (escolha.isNull() || !escolha.isValid())
        return;
    if (!EmEdicao())
        m.Edit();
    m.FieldByName(QStringLiteral("NOTA_SAIDA")).SetValue(escolha);
    // The chosen number goes through the same check as a typed one, which also fills the
    // description.
    edtNotaFiscalExit(edtNotaFiscal);
}

// Accepts a note only if it belongs to the movement's invoice. An empty number, a missing invoice
// and an unknown note each end with number and description both cleared, so neither remains
// without the other.
void TF_MovimentoContratoCambioDetalhe::edtNotaFiscalExit(QObject *)
{
    db::TQuery &m = Mov();
    if (!EmEdicao())
        return;
    db::TField &nota = m.FieldByName(QStringLiteral("NOTA_SAIDA"));
    db::TField &descricao = m.FieldByName(QStringLiteral("DESC_NOTA_SAIDA"));
    auto limpa = [&] {
        nota.Clear();
        descricao.Clear();
    };
    if (nota.IsNull()) {
        limpa();
        return;
    }
    if (m.FieldByName(QStringLiteral("ID_INVOICE")).IsNull()) {
        ui::MessageDlg(QStringLiteral("Invoice Precisa ser Informada. Por favor verifique!"), ui::mtWarning, ui::mbOK);
        limpa();
        return;
    }
    std::unique_ptr<db::TQuery> q;
    qint64 numero = 0;
    // The field holds a floating-point number, so it is written without decimals before being read
    // as an integer key: 1234 gives "1234". If that fails no query is created, which is why the
    // test below checks the pointer before asking for rows.
    if (contratos::ChaveInteira(QString::number(nota.AsFloat(), 'f', 0), numero))
        U_TOLVA::AbreConsulta(q, SqlNotasSaidaInvoice(true, true),
                              {{QStringLiteral("ID_INVOICE"), m.FieldValues(QStringLiteral("ID_INVOICE"))},
                               {QStringLiteral("NOTA_SAIDA"), numero}});
    if (!q || q->IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Nota Fiscal não localizada. Por favor verifique."), ui::mtWarning, ui::mbOK);
        limpa();
        return;
    }
    nota.SetValue(q->FieldValues(QStringLiteral("NOTA_SAIDA")));
    descricao.SetValue(q->FieldValues(QStringLiteral("DESC_NOTA_SAIDA")));
}

// The movement date is an input of the invoice's financial balance, so a new date calls for a new
// query.
void TF_MovimentoContratoCambioDetalhe::cxDBDateEdit1Exit(QObject *) { ReabreTotal(); }
// A new value affects just the amount in the contract's currency; the balances do not depend on
// it.
void TF_MovimentoContratoCambioDetalhe::DBEdit3Exit(QObject *) { CalculaValorMoedaContrato(); }
// A new invoice rate affects the converted balance as well as the converted value, so both are
// recomputed.
void TF_MovimentoContratoCambioDetalhe::Edt_CotacaoContratoCambioExit(QObject *) { AtualizaValoresConvertidos(); }

void TF_MovimentoContratoCambioDetalhe::cxDBDateEdit2Enter(QObject *) { oldDataLiquidacao = DataDoEditor(cxDBDateEdit2); }

// Fills the liquidation rate once a date is entered. Different currencies use the invoice index's
// quotation. Equal currencies use the contract's own rate if the parameter asks for it and a
// contract is set, otherwise the contract index's quotation.
void TF_MovimentoContratoCambioDetalhe::cxDBDateEdit2Exit(QObject *)
{
    // Stored before the early return, so the member follows the editor even when the date was
    // cleared and no rate is fetched.
    newDataLiquidacao = DataDoEditor(cxDBDateEdit2);
    const QString texto = cxDBDateEdit2->Text().trimmed();
    if (texto.isEmpty() || texto == QStringLiteral("00/00/0000") || texto == QStringLiteral("31/12/2000")
        || newDataLiquidacao <= 0 || !EmEdicao())
        return;
    db::TQuery &m = Mov();
    Q_Cotacao.Close();
    Q_Cotacao.Open();
    const QVariant cotacao = Q_Cotacao.FieldValues(QStringLiteral("VALOR"));
    db::TField &taxa = m.FieldByName(QStringLiteral("TAXA_CONVERSAO"));
    // The quotation goes to TAXA_CONVERSAO, while the contract amount is still computed from
    // TAXA_CONVERSAO_INVOICE. The two rates must not be swapped.
    if (m.FieldByName(QStringLiteral("CIFRA")).AsString() != m.FieldByName(QStringLiteral("MOEDA_ORDEM_VENDA")).AsString()) {
        taxa.SetValue(cotacao);
        CalculaValorMoedaContrato();
        return;
    }
    const bool usaContrato = Numero(Q_Parametro.Active() ? Q_Parametro.FieldValues(QStringLiteral("UTILIZA_LIQ_INVOICE_CONTRATO"))
                                                         : QVariant()) != 0;
    // The rate agreed in the contract replaces the quotation just read. If the contract is not
    // found under the selected company, the rate is left empty.
    if (usaContrato && !m.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO")).IsNull()) {
        std::unique_ptr<db::TQuery> q;
        U_TOLVA::AbreConsulta(q, QString::fromLatin1(kSqlContrato),
                              {{QStringLiteral("CODIGO_EMPRESA"), Browse->EmpresaSelecionada()},
                               {QStringLiteral("ID_CONTRATO_CAMBIO"), Numero(m.FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")))}});
        taxa.SetValue(q->IsEmpty() ? QVariant() : q->FieldValues(QStringLiteral("VALOR_CAMBIO")));
    } else {
        taxa.SetValue(cotacao);
    }
    // Reached only with equal currencies, where the amount needs no conversion: a value of 1000 is
    // also 1000 in the contract's currency.
    m.FieldByName(QStringLiteral("VALOR_MOEDA_CONTRATO")).SetValue(m.FieldValues(QStringLiteral("VALOR")));
}

void TF_MovimentoContratoCambioDetalhe::B_DesfazLiquidacaoClick(QObject *)
{
    if (B_DesfazLiquidacao->Enabled())
        DesfazLiquidacao();
}

// Clears the liquidation date and rate and saves at once, without waiting for the save button. Any
// other pending change in the record is posted with them.
void TF_MovimentoContratoCambioDetalhe::DesfazLiquidacao()
{
    if (ui::MessageDlg(QStringLiteral("Deseja Desfazer a Liquidação do Movimento de Contrato de Câmbio?"),
                       ui::mtConfirmation, ui::mbYesNo) != ui::mrYes)
        return;
    db::TQuery &m = Mov();
    try {
        if (!EmEdicao())
            m.Edit();
        m.FieldByName(QStringLiteral("DATA_LIQUIDACAO")).Clear();
        m.FieldByName(QStringLiteral("TAXA_CONVERSAO")).Clear();
        // The order matters: the record is posted first, then the posted change is applied, and
        // the update is marked as done only after applying succeeded. An exception at any of these
        // steps skips the rest, so the controls below keep their liquidated state.
        m.Post();
        m.ApplyUpdates();
        m.CommitUpdates();
        // Posting ended the edit, and the field handlers ignore a record that is not being edited,
        // so editing is resumed for the user to continue.
        m.Edit();
        newDataLiquidacao = oldDataLiquidacao = 0;
        cxDBDateEdit1->SetEnabled(true);
        Editavel(cxDBDateEdit1, true);
        // Enabled according to the record after saving, so the date opens for entry only if it is
        // really empty there.
        cxDBDateEdit2->SetEnabled(m.FieldByName(QStringLiteral("DATA_LIQUIDACAO")).IsNull());
        Editavel(cxDBDateEdit2, true);
        Editavel(DBEdit3, true);
        Editavel(edtCotacao, true);
        // With the liquidation removed there is nothing left to undo.
        B_DesfazLiquidacao->SetEnabled(false);
    } catch (const rtl::EAbort &) {
        // A refusal of the save rules has shown its own message.
    } catch (const std::exception &e) {
        ui::MessageDlg(QStringLiteral("Falha ao Desfazer a Liquidação! \nErro: ") + QString::fromUtf8(e.what()),
                       ui::mtError, ui::mbOK);
    }
}
