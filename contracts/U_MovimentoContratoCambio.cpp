/*
 * Browses the movements that link invoices to exchange contracts, and holds the rules a movement
 * must pass before it is saved or deleted. The company and the period chosen at the top become
 * parameters of one query, opened on show and again at each search. New, Alter and Delete hand
 * that same dataset to the detail form, so edits made there still run the insert, post and delete
 * handlers set here. Openers can narrow the list to one contract, or preset an invoice for new
 * rows. The post check also reads balances from the detail, so the detail must exist before
 * anything is posted.
 */
#include "contracts/U_MovimentoContratoCambio.h"

#include "contracts/ContratoCambioAbas.h"
#include "contracts/U_ContratoCambioRegras.h"
#include "contracts/U_MovimentoContratoCambioDetalhe.h"
#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Render.h"

#include <cmath>

TF_MovimentoContratoCambio *F_MovimentoContratoCambio = nullptr;

using contratos::Numero;
using contratos::Recusa;

namespace {

// Company 0 makes DECODE compare the column with itself, which lets all companies through; 5 keeps
// company 5. A movement without its own date counts under its creation day, and one without a rate
// shows the index rate of the liquidation day. That subquery must give at most one row per
// currency and day, or Oracle fails the whole query. The outer SELECT lets conditions be appended
// on the result's column names.
const char *const kSqlMovimentos = R"(SELECT * FROM(
SELECT /*PRG# 7548*/ M.ID_MOVIMENTO_CONTRATO_CAMBIO, M.ID_CONTRATO_CAMBIO, M.ID_INVOICE, M.CODIGO_EMPRESA,
       M.DATA_CRIACAO, M.USUARIO_CRIACAO,
       NVL(M.DATA_MOVIMENTO, TRUNC(M.DATA_CRIACAO)) DATA_MOVIMENTO,
       M.VALOR, M.ADIANTAMENTO, M.OBSERVACAO, M.DATA_LIQUIDACAO,
       NVL(M.TAXA_CONVERSAO, (SELECT MI.VALOR FROM TOLVA_FIN.MOVIMENTO_INDICE MI
                               WHERE MI.CODIGO_INDICE = C.MOEDA
                                 AND TRUNC(MI.DATA) = TRUNC(M.DATA_LIQUIDACAO))) TAXA_CONVERSAO,
       M.SEQUENCIAL_NOTA_SAIDA,
       I.NUMERO_INVOICE,
       IND.CIFRA,
       DECODE(C.OPERACAO, 'P', 'Pronto', 'C', 'ACC', 'E', 'ACE') || ' - ' || C.NUMERO_CONTRATO NUMERO_CONTRATO,
       O.NUMERO_REFERENCIA_FRIGORIFICO ORDEM_VENDA,
       C.MOEDA CODIGO_INDICE,
       NS.NOTA_SAIDA,
       DECODE(NS.SEQUENCIAL_NOTA_SAIDA, NULL, '',
              'NF: ' || NS.NOTA_SAIDA || ' Serie: ' || NS.SERIE || ' Valor: ' || INDN.CIFRA || ' ' ||
              TO_CHAR(NS.VALOR_TOTAL, 'fm9G999G999G999D99')) DESC_NOTA_SAIDA,
       '(' || O.CODIGO_EMPRESA || ') ' || EMP.RAZAO_SOCIAL EMPRESA_INVOICE_ORDEM,
       O.CODIGO_EMPRESA CODIGO_EMPRESA_INVOICE,
       O.CODIGO_MOEDA CODIGO_INDICE_INVOICE,
       IND_ORDEM_VENDA.CIFRA MOEDA_ORDEM_VENDA,
       NVL(M.TAXA_CONVERSAO_INVOICE, 0) TAXA_CONVERSAO_INVOICE,
       NVL(M.VALOR_MOEDA_CONTRATO, 0) VALOR_MOEDA_CONTRATO,
       0 VALOR_SALDO_MOEDA_INVOICE
  FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO M
 INNER JOIN TOLVA_VEN.INVOICE I ON I.ID_INVOICE = M.ID_INVOICE
 INNER JOIN TOLVA_FIN.CONTRATO_CAMBIO C ON C.ID_CONTRATO_CAMBIO = M.ID_CONTRATO_CAMBIO
 INNER JOIN TOLVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
  LEFT JOIN TOLVA_FIN.INDICE IND ON IND.CODIGO_INDICE = C.MOEDA
  LEFT JOIN TOLVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = M.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN TOLVA_FIN.INDICE INDN ON INDN.CODIGO_INDICE = NS.CODIGO_INDICE
  LEFT JOIN TOLVA_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = O.CODIGO_EMPRESA
  LEFT JOIN TOLVA_FIN.INDICE IND_ORDEM_VENDA ON IND_ORDEM_VENDA.CODIGO_INDICE = O.CODIGO_MOEDA
 WHERE M.CODIGO_EMPRESA = DECODE(:CODIGO_EMPRESA, 0, M.CODIGO_EMPRESA, :CODIGO_EMPRESA)
   AND NVL(M.DATA_MOVIMENTO, TRUNC(M.DATA_CRIACAO)) BETWEEN :DATA_INICIAL AND :DATA_FINAL
))";

// The UPDATE and the INSERT are both built from this list, so a column added here is written by
// both. Each name is also a parameter name and must match a field of the movements query. The key
// and the company are left out: the INSERT names them itself and the UPDATE leaves them alone.
const char *const kColunasGravadas =
    "ID_CONTRATO_CAMBIO, ID_INVOICE, DATA_MOVIMENTO, VALOR, ADIANTAMENTO, DATA_LIQUIDACAO, TAXA_CONVERSAO, "
    "SEQUENCIAL_NOTA_SAIDA, TAXA_CONVERSAO_INVOICE, VALOR_MOEDA_CONTRATO";

// Turns a column list into a parameter list: "VALOR, ADIANTAMENTO" with prefix ":" gives ":VALOR,
// :ADIANTAMENTO". The trim matters, because otherwise the blank after each comma would land
// between the colon and the name.
QString ListaParametros(const QString &colunas, const QString &prefixo)
{
    QStringList saida;
    for (const QString &c : colunas.split(','))
        saida << prefixo + c.trimmed();
    return saida.join(QStringLiteral(", "));
}

QString DeixaSoDuasCasas(double v) { return QString::number(v, 'f', 2); }

// A plain number as the platform writes it in a message.
QString NumeroSimples(double v) { return QString::number(v, 'g', 15).replace('.', ','); }

} // namespace

// Finds the notes of an invoice by two routes joined with UNION ALL: those of the orders in its
// containers, and those of the orders that replaced them after a return report. Both halves share
// the select list and the parameter names, so a change to the columns reaches both. With
// `comNumero` the caller must also supply NOTA_SAIDA.
QString SqlNotasSaidaInvoice(bool descricaoFormatada, bool comNumero)
{
    // The formatted form takes its separators from the session and, because of "fm", drops
    // trailing zeros: 1500.50 reads 1.500,5 with Brazilian separators. This affects just the
    // description; the VALOR_TOTAL column stays a number.
    const QString total = descricaoFormatada ? QStringLiteral("TO_CHAR(NS.VALOR_TOTAL, 'fm9G999G999G999D99')")
                                             : QStringLiteral("NS.VALOR_TOTAL");
    const QString colunas = QStringLiteral(
        "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, "
        "'NF: '||NS.NOTA_SAIDA||' Serie: '||NS.SERIE||' Valor: '||IND.CIFRA||' '||%1 DESC_NOTA_SAIDA, "
        "NS.VALOR_TOTAL, CT.VALOR_TAXA_CAMBIO ").arg(total);
    const QString numero = comNumero ? QStringLiteral(" AND NS.NOTA_SAIDA = :NOTA_SAIDA") : QString();
    return colunas
           + QStringLiteral("FROM TOLVA_VEN.CONTAINER CT "
                            "INNER JOIN TOLVA_MAT.NOTA_SAIDA NS ON NS.ID_PEDIDO = CT.ID_PEDIDO "
                            "INNER JOIN TOLVA_FIN.INDICE IND ON IND.CODIGO_INDICE = NS.CODIGO_INDICE "
                            "WHERE CT.ID_INVOICE = :ID_INVOICE") + numero
           + QStringLiteral(" UNION ALL ") + colunas
           + QStringLiteral("FROM TOLVA_VEN.CONTAINER CT "
                            "INNER JOIN TOLVA_VEN.BOLETIM_OCORRENCIA_DEV B ON B.ID_PEDIDO = CT.ID_PEDIDO "
                            "INNER JOIN TOLVA_VEN.BOLETIM_PEDIDO_REFATURADO BR "
                            "        ON BR.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV "
                            "INNER JOIN TOLVA_MAT.NOTA_SAIDA NS ON NS.ID_PEDIDO = BR.ID_PEDIDO_REFATURADO "
                            "INNER JOIN TOLVA_FIN.INDICE IND ON IND.CODIGO_INDICE = NS.CODIGO_INDICE "
                            "WHERE CT.ID_INVOICE = :ID_INVOICE") + numero;
}

// Builds the controls and the SQL texts but opens no query; the data is first read on show.
TF_MovimentoContratoCambio::TF_MovimentoContratoCambio(QWidget *owner)
    : TF_EntryGrid5(owner, QStringLiteral("F_MovimentoContratoCambio"))
{
    SetCaption(QStringLiteral("Movimento de Contratos de Câmbio"));
    SetClientSize(760, 460);
    B_Print->SetVisible(false);

    Panel1 = new ui::TPanel(this, QStringLiteral("Panel1"));
    Panel1->SetAlign(ui::alTop);
    Panel1->SetHeight(48);
    new ui::TLabel(Panel1, QStringLiteral("Label1"), QStringLiteral("Empresa"));
    findChild<ui::TLabel *>(QStringLiteral("Label1"))->SetBounds(8, 4, 200, 16);
    Q_Empresa.DatabaseName = QStringLiteral("Data_Base");
    Q_Empresa.Name = QStringLiteral("Q_Empresa");
    // Lists the companies the permission function grants to the session. The label starts with the
    // code padded to two digits, so ordering by column 2 sorts by code. The mask has room for
    // codes up to 99.
    Q_Empresa.SQL().SetText(QStringLiteral(
        "SELECT CODIGO_EMPRESA, '('||to_char(codigo_empresa,'09')||') '||razao_social RAZAO_SOCIAL "
        "  FROM TOLVA_FIS.EMPRESA empresa "
        " WHERE tolva.permissao_empresa(empresa.codigo_empresa) = 1 "
        " ORDER BY 2"));
    DS_Empresa.Name = QStringLiteral("DS_Empresa");
    DS_Empresa.SetDataSet(&Q_Empresa);
    DBLookupComboBox1 = new ui::TDBLookupComboBox(Panel1, QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->ListSource = &DS_Empresa;
    DBLookupComboBox1->KeyField = QStringLiteral("CODIGO_EMPRESA");
    DBLookupComboBox1->ListField = QStringLiteral("RAZAO_SOCIAL");
    DBLookupComboBox1->SetBounds(8, 20, 360, 22);
    DBLookupComboBox1->OnCloseUp = [this](QObject *s) { DBLookupComboBox1CloseUp(s); };
    auto *lblMov = new ui::TLabel(Panel1, QStringLiteral("Label2"), QStringLiteral("Movimento"));
    lblMov->SetBounds(380, 4, 200, 16);
    cxDateEdit1 = new ui::TcxDateEdit(Panel1, QStringLiteral("cxDateEdit1"));
    cxDateEdit1->SetBounds(380, 20, 100, 22);
    cxDateEdit2 = new ui::TcxDateEdit(Panel1, QStringLiteral("cxDateEdit2"));
    cxDateEdit2->SetBounds(488, 20, 100, 22);
    cxDateEdit2->OnExit = [this](QObject *s) { cxDateEdit2Exit(s); };

    cxGrid1 = new ui::TcxGrid(this, QStringLiteral("cxGrid1"));
    cxGrid1->SetAlign(ui::alClient);
    cxGrid1DBTableView1 = cxGrid1->CreateView(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->SetDataSource(&DS_MainTable);
    // The first text is the component name, by which the footer code below finds the amount column
    // again; the second is the dataset field.
    const struct { const char *nome, *campo, *titulo; int largura; } colunas[] = {
        {"cxGrid1DBTableView1DATA_MOVIMENTO", "DATA_MOVIMENTO", "Data Movimento", 100},
        {"cxGrid1DBTableView1NUMERO_CONTRATO", "NUMERO_CONTRATO", "Contrato Cambio", 150},
        {"cxGrid1DBTableView1ORDEM_VENDA", "ORDEM_VENDA", "Ordem de Venda", 110},
        {"cxGrid1DBTableView1NUMERO_INVOICE", "NUMERO_INVOICE", "Invoice", 120},
        {"cxGrid1DBTableView1CIFRA", "CIFRA", "Moeda", 60},
        {"cxGrid1DBTableView1VALOR", "VALOR", "Valor", 110},
    };
    for (const auto &c : colunas) {
        auto *col = cxGrid1DBTableView1->CreateColumn(QString::fromLatin1(c.nome), QString::fromLatin1(c.campo),
                                                       QString::fromUtf8(c.titulo), c.largura);
        col->ReadOnly = true;
    }
    auto *valor = cxGrid1DBTableView1->ColumnByName(QStringLiteral("cxGrid1DBTableView1VALOR"));
    valor->FooterKind = ui::skSum;
    valor->FooterFormat = QStringLiteral(",0.00");
    cxGrid1DBTableView1->SetFooter(true);
    cxGrid1DBTableView1->OnDblClick = [this](QObject *s) { B_Altera->Click(); (void)s; };
    cxGridTV = cxGrid1DBTableView1;

    MainTable->SQL().SetText(QString::fromUtf8(kSqlMovimentos));
    // Keeps the statement without any contract condition, so that each restriction starts afresh
    // instead of adding a second WHERE to the previous one.
    m_sqlBase = MainTable->SQL().List();
    for (const char *data : {"DATA_MOVIMENTO", "DATA_LIQUIDACAO", "DATA_CRIACAO"})
        MainTable->DeclareFieldType(QString::fromLatin1(data), db::ftDateTime);
    for (const char *num : {"TAXA_CONVERSAO", "TAXA_CONVERSAO_INVOICE", "VALOR_MOEDA_CONTRATO",
                            "VALOR_SALDO_MOEDA_INVOICE", "CODIGO_EMPRESA_INVOICE", "CODIGO_INDICE_INVOICE",
                            "CODIGO_INDICE", "NOTA_SAIDA"})
        MainTable->DeclareFieldType(QString::fromLatin1(num), db::ftFloat);
    // Starting values. The show and the search replace all three through AplicaCriterios before
    // the table opens.
    MainTable->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(0);
    MainTable->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(0);
    MainTable->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(0);
    const QString colunasGravadas = QString::fromLatin1(kColunasGravadas);
    // Produces "VALOR = :VALOR" for each saved column. The OLD_ prefix in the WHERE takes the key
    // as it was read, so the row is found by its stored key.
    UPD_MainTable.ModifySQL.SetText(QStringLiteral("UPDATE /*PROG# 7548*/ TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO SET ")
                                    + [&] {
                                          QStringList sets;
                                          for (const QString &c : colunasGravadas.split(','))
                                              sets << c.trimmed() + QStringLiteral(" = :") + c.trimmed();
                                          return sets.join(QStringLiteral(", "));
                                      }()
                                    + QStringLiteral(" WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = :OLD_ID_MOVIMENTO_CONTRATO_CAMBIO"));
    UPD_MainTable.InsertSQL.SetText(
        QStringLiteral("INSERT /*PROG# 7548*/ INTO TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO (ID_MOVIMENTO_CONTRATO_CAMBIO, "
                       "CODIGO_EMPRESA, %1) VALUES (:ID_MOVIMENTO_CONTRATO_CAMBIO, :CODIGO_EMPRESA, %2)")
            .arg(colunasGravadas, ListaParametros(colunasGravadas, QStringLiteral(":"))));
    UPD_MainTable.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PROG# 7548*/ FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO "
        " WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = :OLD_ID_MOVIMENTO_CONTRATO_CAMBIO"));
    // The dataset calls these whoever starts the edit, so the rules hold for the detail form too.
    // An exception raised in the post or delete handler stops that operation before it reaches the
    // database.
    MainTable->AfterInsert = [this](db::TDataSet &d) { MainTableAfterInsert(d); };
    MainTable->BeforePost = [this](db::TDataSet &d) { MainTableBeforePost(d); };
    MainTable->BeforeDelete = [this](db::TDataSet &d) { MainTableBeforeDelete(d); };
}

TF_MovimentoContratoCambio::~TF_MovimentoContratoCambio()
{
    // The data source points at the query and both are members of this form. Unlinking them here,
    // while both still exist, makes the order of their destruction irrelevant.
    DS_Empresa.SetDataSet(nullptr);
    // Another instance may have taken the global pointer since, so it is cleared just when it
    // still points here.
    if (F_MovimentoContratoCambio == this)
        F_MovimentoContratoCambio = nullptr;
}

void TF_MovimentoContratoCambio::FormCreate(QObject *Sender)
{
    TF_EntryGrid5::FormCreate(Sender);
    // One detail form is created with the browse and serves all its edits. The values below are
    // the defaults for a plain opening: no preset invoice, and operation C, which the movements
    // query shows as ACC. An opener that wants others must set them after this has run.
    m_detalhe = ui::TForm::Create<TF_MovimentoContratoCambioDetalhe>(this, this);
    F_MovimentoContratoCambioDetalhe = m_detalhe;
    CadastroInvoice = false;
    OperacaoContrato = QStringLiteral("C");
    vId_Invoice = 0;
    vAdiantamentoInvoice = 0;
    vPermitirLiquidar = false;
}

void TF_MovimentoContratoCambio::FormDestroy(QObject *Sender)
{
    TF_EntryGrid5::FormDestroy(Sender);
    // The global pointer is cleared before the detail is freed, so that it doesn't point at a dead
    // form. Nulling the member makes a second call harmless.
    if (m_detalhe) {
        if (F_MovimentoContratoCambioDetalhe == m_detalhe)
            F_MovimentoContratoCambioDetalhe = nullptr;
        m_detalhe->Free();
        m_detalhe = nullptr;
    }
}

// The company and period come before the inherited show opens the
// movements: they are read once, for that choice.
void TF_MovimentoContratoCambio::FormShow(QObject *Sender)
{
    Q_Empresa.Close();
    Q_Empresa.Open();
    SelecionaEmpresa(Numero(U_TOLVA::RetornaEmpresaSessao()));
    // Dates are day numbers with the time as a fraction, so floor leaves midnight: 45000.73
    // becomes 45000. The period then runs from 44970 to 45000, which is 31 days because BETWEEN
    // includes both ends.
    const double hoje = std::floor(U_TOLVA::DataHoraServidor());
    cxDateEdit1->SetDate(hoje - 30);
    cxDateEdit2->SetDate(hoje);
    MainTable->Close();
    AplicaCriterios();
    TF_EntryGrid5::FormShow(Sender);
}

// Reads the current row of the company query, not the combo box. With no row it returns 0, which
// the movements query takes as all companies.
double TF_MovimentoContratoCambio::EmpresaSelecionada() const
{
    if (!Q_Empresa.Active() || Q_Empresa.IsEmpty())
        return 0;
    return Numero(Q_Empresa.FieldValues(QStringLiteral("CODIGO_EMPRESA")));
}

// Moves the query row and the combo box together. The user sees the combo while EmpresaSelecionada
// reads the row, so setting just one of them would search a company other than the one shown.
void TF_MovimentoContratoCambio::SelecionaEmpresa(double codigoEmpresa)
{
    if (!Q_Empresa.Active())
        Q_Empresa.Open();
    Q_Empresa.Locate(QStringLiteral("CODIGO_EMPRESA"), QVariant(codigoEmpresa));
    DBLookupComboBox1->RefreshList();
    DBLookupComboBox1->SetKeyValue(QVariant(codigoEmpresa));
}

// Restricts the list to one contract and, when `idMovimento` is above 0, to one movement: (120,
// 57) appends "WHERE ID_CONTRATO_CAMBIO = 120" and "AND ID_MOVIMENTO_CONTRATO_CAMBIO = 57". The
// conditions add to the company and period inside the base query and do not replace them. The
// table is left closed for the caller to open, and later searches keep the restriction.
void TF_MovimentoContratoCambio::RestringeContrato(qint64 idContrato, qint64 idMovimento)
{
    MainTable->Close();
    QStringList linhas = m_sqlBase;
    // Keys are numbers of our own records, written as integers.
    linhas << QStringLiteral("WHERE ID_CONTRATO_CAMBIO = ") + QString::number(idContrato);
    if (idMovimento > 0)
        linhas << QStringLiteral("AND ID_MOVIMENTO_CONTRATO_CAMBIO = ") + QString::number(idMovimento);
    MainTable->SQL().SetText(linhas.join('\n'));
}

void TF_MovimentoContratoCambio::B_LocalizaClick(QObject *Sender)
{
    TF_EntryGrid5::B_LocalizaClick(Sender);
    // The table is closed first because an open one would go on showing the rows fetched with the
    // old parameters.
    MainTable->Close();
    AplicaCriterios();
    MainTable->Open();
}

void TF_MovimentoContratoCambio::AplicaCriterios()
{
    MainTable->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(EmpresaSelecionada());
    MainTable->ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDate(cxDateEdit1->Date());
    MainTable->ParamByName(QStringLiteral("DATA_FINAL")).SetAsDate(cxDateEdit2->Date());
}

void TF_MovimentoContratoCambio::DBLookupComboBox1CloseUp(QObject *)
{
    // The row must move before the search runs, since the search takes the company from it; in the
    // other order it would use the previous company.
    SelecionaEmpresa(Numero(DBLookupComboBox1->KeyValue()));
    B_Localiza->Click();
}

// Leaving the final date completes the period and starts the search. The initial date has no such
// handler, so a change there waits for the next search.
void TF_MovimentoContratoCambio::cxDateEdit2Exit(QObject *) { B_Localiza->Click(); }

// These three replace the inherited actions instead of extending them: the edit happens in the
// detail form, on the browse's own dataset.
void TF_MovimentoContratoCambio::B_NovoClick(QObject *) { m_detalhe->NovoRegistro(*MainTable); }
void TF_MovimentoContratoCambio::B_AlteraClick(QObject *) { m_detalhe->AlteraRegistro(*MainTable); }
void TF_MovimentoContratoCambio::B_ExcluiClick(QObject *) { m_detalhe->ExcluiRegistro(*MainTable, true); }

void TF_MovimentoContratoCambio::MainTableAfterOpen(db::TDataSet &DataSet)
{
    TF_EntryGrid5::MainTableAfterOpen(DataSet);
    // Set again at each open, on the fields of the result just opened. The formats touch the
    // display alone: a rate of 5.43217 shows with four decimals and keeps its full value for the
    // calculations.
    for (const char *taxa : {"TAXA_CONVERSAO", "TAXA_CONVERSAO_INVOICE"})
        DataSet.FieldByName(QString::fromLatin1(taxa)).SetDisplayFormat(QStringLiteral(",0.0000"));
    for (const char *valor : {"VALOR", "VALOR_SALDO_MOEDA_INVOICE", "VALOR_MOEDA_CONTRATO"})
        DataSet.FieldByName(QString::fromLatin1(valor)).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
}

void TF_MovimentoContratoCambio::MainTableAfterInsert(db::TDataSet &d)
{
    // The key is drawn from the sequence as soon as the row is inserted, so a cancelled insert
    // leaves a gap in the numbering.
    d.FieldByName(QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO"))
        .SetAsFloat(U_TOLVA::ProximoValorSequence(QStringLiteral("TOLVA_FIN.SQ_MOVIMENTO_CONTRATO_CAMBIO")));
    d.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(EmpresaSelecionada());
    // Stored without the time, so a movement made today still falls inside a period that ends
    // today at midnight.
    d.FieldByName(QStringLiteral("DATA_MOVIMENTO")).SetAsDateTime(std::floor(U_TOLVA::DataHoraServidor()));
    d.FieldByName(QStringLiteral("ADIANTAMENTO")).SetAsInteger(0);
    d.FieldByName(QStringLiteral("VALOR")).SetAsFloat(0);
    // When a contract detail dataset is attached, its current contract becomes the new movement's
    // contract; otherwise the user has to choose one, or the post is refused.
    if (ContratoCambioDetalhe)
        d.FieldByName(QStringLiteral("ID_CONTRATO_CAMBIO"))
            .SetValue(ContratoCambioDetalhe->FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO")));
    // Comes after the zero set above, because the advance flag of the preset invoice has to
    // replace it.
    if (CadastroInvoice) {
        d.FieldByName(QStringLiteral("ID_INVOICE")).SetAsFloat(vId_Invoice);
        d.FieldByName(QStringLiteral("ADIANTAMENTO")).SetAsInteger(vAdiantamentoInvoice);
    }
}

// Runs the checks in order and relies on Recusa not returning: the first failure ends the post,
// and later steps take the earlier ones as passed. Most steps just read the row, but the fiscal
// note step also writes to it.
void TF_MovimentoContratoCambio::MainTableBeforePost(db::TDataSet &d)
{
    using ui::TMsgDlgType;
    auto campo = [&d](const char *nome) -> db::TField & { return d.FieldByName(QString::fromLatin1(nome)); };

    // 1. The contract, of the selected company unless the contract detail opened us.
    {
        std::unique_ptr<db::TQuery> q;
        // Looks the contract up by key and company together. Passing company 0 when the contract
        // detail opened the screen lifts the company condition, so a contract of any company is
        // accepted there.
        U_TOLVA::AbreConsulta(
            q,
            QStringLiteral(" SELECT /*PRG# 7548*/ c.ID_CONTRATO_CAMBIO \"Código\", DECODE(C.OPERACAO,'P', 'Pronto', "
                           "'C', 'ACC', 'E', 'ACE')  || ' - ' || C.NUMERO_CONTRATO \"Contrato\" FROM TOLVA_FIN.Contrato_Cambio c "
                           "  where c.codigo_empresa = decode(:codigo_empresa, 0, c.codigo_empresa, :codigo_empresa) "
                           "and c.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO"),
            {{QStringLiteral("codigo_empresa"), AbertoPeloContrato() ? 0.0 : Numero(campo("CODIGO_EMPRESA").Value())},
             {QStringLiteral("ID_CONTRATO_CAMBIO"), Numero(campo("ID_CONTRATO_CAMBIO").Value())}});
        // An empty result has two causes, told apart by the key: 0 or less means no contract was
        // chosen, while 88 means contract 88 was not found under that company.
        if (q->IsEmpty()) {
            if (Numero(campo("ID_CONTRATO_CAMBIO").Value()) <= 0)
                Recusa(QStringLiteral("Não Informado um Contrato de Câmbio, por favor verifique!"), TMsgDlgType::mtError);
            Recusa(QStringLiteral("Este Contrato de Câmbio não pertence à empresa selecionada! "), TMsgDlgType::mtError);
        }
    }
    // 2. Liquidation.
    const QString semNota = QStringLiteral(
        "Operação não permitida!  Para a Liquidação precisa ser Informado o Número da Nota Fiscal. Por favor verifique!");
    // Taken once here because the fiscal note step needs it again, after it may have cleared the
    // note.
    const bool liquidando = !campo("DATA_LIQUIDACAO").IsNull();
    if (liquidando) {
        // Equal dates pass, so a movement can be linked and liquidated on the same day.
        if (!campo("DATA_MOVIMENTO").IsNull()
            && campo("DATA_MOVIMENTO").AsDateTime() > campo("DATA_LIQUIDACAO").AsDateTime())
            Recusa(QStringLiteral("Operação não permitida!  A Data Liquidação deverá ser maior ou igual a Data de "
                                  "Movimento. Por favor verifique!"),
                   TMsgDlgType::mtError);
        if (campo("NOTA_SAIDA").IsNull())
            Recusa(semNota, TMsgDlgType::mtError);
    }
    // 3. Link date.
    if (campo("DATA_MOVIMENTO").IsNull())
        Recusa(QStringLiteral("Operação não permitida!  A Data Vinculação tem que ser preenchida. Por favor verifique!"),
               TMsgDlgType::mtError);
    // 4. Balances: a new movement, one open when shown, or one whose amount,
    // contract or invoice changed.
    auto mudou = [&](const char *nome) {
        return rtl::VarToStr(campo(nome).Value()) != rtl::VarToStr(campo(nome).OldValue());
    };
    // A new row has no earlier values to compare, so this is tested before `mudou`. For a movement
    // that was already liquidated when shown, changing the note alone skips the balances, while
    // changing the amount from 1000 to 1200 checks them. Without the skip, a contract with no
    // balance left would refuse even such unrelated edits.
    const bool novo = d.State() == db::dsInsert;
    if (novo || m_detalhe->oldDataLiquidacao <= 0 || mudou("VALOR") || mudou("ID_CONTRATO_CAMBIO")
        || mudou("ID_INVOICE")) {
        // The totals are queried again so that the balances belong to the row being posted and not
        // to an earlier state of it.
        m_detalhe->ReabreTotal();
        db::TQuery &t = m_detalhe->Q_Total;
        const QVariant financeiro = t.FieldValues(QStringLiteral("VALOR_SALDO_FINANCEIRO"));
        const QVariant contrato = t.FieldValues(QStringLiteral("VALOR_SALDO_CONTRATO"));
        // The invoice balance just has to be above zero; the amount itself is measured against the
        // contract balance further down. There, with 500.00 left, 500.00 passes and 500.01 is
        // refused.
        if (Numero(financeiro) <= 0)
            Recusa(QStringLiteral("A Invoice não possui saldo a ser vinculado."), TMsgDlgType::mtError);
        if (Numero(contrato) <= 0)
            Recusa(QStringLiteral("O Contrato Câmbio não possui saldo a ser vinculado."), TMsgDlgType::mtError);
        const double valor = Numero(campo("VALOR").Value());
        // Amounts compared in cents.
        if (contratos::Centavos(Numero(contrato)) < contratos::Centavos(valor))
            Recusa(QStringLiteral("O  valor vinculado (") + NumeroSimples(valor)
                       + QStringLiteral(")ultrapassa o Saldo disponível do Contrato (") + NumeroSimples(Numero(contrato))
                       + QStringLiteral(")."),
                   TMsgDlgType::mtError);
    }
    // 5. Amount.
    if (Numero(campo("VALOR").Value()) <= 0)
        Recusa(QStringLiteral("Informe o Valor Maior que 0."), TMsgDlgType::mtError);
    // 6. Fiscal note.
    if (!campo("NOTA_SAIDA").IsNull()) {
        if (campo("ID_INVOICE").IsNull())
            Recusa(QStringLiteral("Invoice Precisa ser Informada. Por favor verifique!"));
        std::unique_ptr<db::TQuery> q;
        qint64 numero = 0;
        // The field holds a float, so it is written without decimals and parsed as a whole number.
        // If that fails no query is made and `q` stays null, which the test below treats as a note
        // not found.
        const bool numerica = contratos::ChaveInteira(QString::number(campo("NOTA_SAIDA").AsFloat(), 'f', 0), numero);
        if (numerica)
            U_TOLVA::AbreConsulta(q, SqlNotasSaidaInvoice(false, true),
                                  {{QStringLiteral("ID_INVOICE"), campo("ID_INVOICE").Value()},
                                   {QStringLiteral("NOTA_SAIDA"), numero}});
        if (q && !q->IsEmpty()) {
            // The sequential key is what gets saved; the number and the description come from
            // joins and are set for display. If several notes match, the first row is taken.
            campo("SEQUENCIAL_NOTA_SAIDA").SetValue(q->FieldValues(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")));
            campo("DESC_NOTA_SAIDA").SetValue(q->FieldValues(QStringLiteral("DESC_NOTA_SAIDA")));
        } else {
            contratos::Mensagem(QStringLiteral("Nota Fiscal não localizada. Por favor verifique."));
            // Clearing all three keeps the row from saving the key of a note that no longer
            // matches the number typed. An unliquidated movement then carries on and is posted
            // without a note.
            campo("NOTA_SAIDA").Clear();
            campo("SEQUENCIAL_NOTA_SAIDA").Clear();
            campo("DESC_NOTA_SAIDA").Clear();
            // A liquidation never goes without its note.
            if (liquidando)
                Recusa(semNota, TMsgDlgType::mtError);
        }
    }
    // 7. Currencies.
    const QString moedaInvoice = campo("MOEDA_ORDEM_VENDA").AsString().trimmed();
    // The currencies are compared by symbol, trimmed of blanks. With an invoice in EUR and a
    // contract in US$, a rate of 0 is refused and 1.08 passes; with equal symbols the rate isn't
    // looked at.
    const QString moedaContrato = campo("CIFRA").AsString().trimmed();
    if (moedaInvoice != moedaContrato && Numero(campo("TAXA_CONVERSAO_INVOICE").Value()) <= 0) {
        ui::MessageDlg(QStringLiteral("A invoice escolhida está em %1 e o Contrato de Cambio em %2 . Por favor, informe "
                                      "a Cotação para o Saldo Financeiro da Invoice!")
                           .arg(moedaInvoice, moedaContrato),
                       TMsgDlgType::mtError, ui::mbOK);
        // The post may come while the rate box is hidden or disabled, and such a control can't
        // take the focus.
        if (m_detalhe->Edt_CotacaoContratoCambio->CanFocus())
            m_detalhe->SetActiveControl(m_detalhe->Edt_CotacaoContratoCambio);
        // The message has already been shown, so the silent exception just stops the post.
        rtl::Abort();
    }
}

void TF_MovimentoContratoCambio::MainTableBeforeDelete(db::TDataSet &d)
{
    // A liquidated movement can't be deleted; the exception leaves the row in place.
    if (!d.FieldByName(QStringLiteral("DATA_LIQUIDACAO")).IsNull())
        Recusa(QStringLiteral("Operação não permitida! O Movimento de Contratos de Câmbio já foi liquidado."),
               ui::TMsgDlgType::mtError);
}

// Swaps the contract and invoice rows on the detail form, and likewise their two balances, then
// locks the invoice so that it can't be changed there. A second call would move the rows back but
// leave the invoice locked.
void TF_MovimentoContratoCambio::InverterCamposInvoiceContratoCambio()
{
    TF_MovimentoContratoCambioDetalhe *d = m_detalhe;
    auto troca = [](QList<QWidget *> a, QList<QWidget *> b) {
        if (a.isEmpty() || b.isEmpty())
            return;
        // Both heights are read before anything moves, since the second loop needs the original
        // ones. With first controls at 40 and 90, group `a` goes down 50 and group `b` up 50. Each
        // control keeps its offset within its group, and its horizontal place.
        const int ta = a.first()->y(), tb = b.first()->y();
        for (QWidget *w : a)
            w->move(w->x(), w->y() - ta + tb);
        for (QWidget *w : b)
            w->move(w->x(), w->y() - tb + ta);
    };
    // These labels are reached by name, so the names must match those given in the detail form; a
    // missing one would yield a null pointer that `troca` then uses.
    auto rotulo = [d](const char *nome) { return static_cast<QWidget *>(d->findChild<QWidget *>(QString::fromLatin1(nome))); };
    troca({rotulo("lblContrato"), d->DBEdit1, d->SpeedButton1, d->DBText3},
          {rotulo("lblInvoice"), d->DBEdit2, d->SpeedButton2, d->DBText4});
    troca({rotulo("lblSaldoFinanceiroInvoice"), d->edtSaldoFinanceiroInvoice, d->LblCifraSaldoInvoice},
          {rotulo("lblSaldoVincular"), d->edtSaldoVincular, d->LblCifraContratoCambio});
    d->DBEdit2->SetReadOnly(true);
    d->DBEdit2->SetColor(ui::clBtnFace);
    d->SpeedButton2->SetEnabled(false);
}

namespace {
// The constant exists for its initializer, which registers the screen while the program loads,
// before anyone can ask for it by name. Each request builds a new form without an owner.
const bool registrado = [] {
    ui::RegisterScreen(QStringLiteral("F_MovimentoContratoCambio"),
                       [] { return ui::TForm::Create<TF_MovimentoContratoCambio>(nullptr); });
    return true;
}();
} // namespace
