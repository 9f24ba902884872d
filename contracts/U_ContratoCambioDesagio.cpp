/*
 * Loads the financial product of an exchange contract and works out the interest of each invoice
 * linked to it. The product is looked up by the contract's bank, account, operation and date, and
 * its id and description are written into the contract record shared through Contexto.
 * CalculaJuros reopens the links and, for each row, AvaliaFormula builds a workbook of named
 * cells, fills them from the row, sets the routine's formula in the result cell and reads the
 * answer back. The row cursor of Q_Desagio and the open Q_CamposFormula are state these steps
 * share, so their order matters.
 */
#include "contracts/U_ContratoCambioDesagio.h"

#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <cmath>

using contratos::Numero;

namespace {

// One row per invoice link. PERIODO counts whole days from credit to settlement and is 0 while
// either date is missing. The quotation is the contract's own, else the receivable's closing rate,
// else the index value at the contract date. The two JUROS columns are first figures that
// CalculaJuros overwrites: with VALOR 10000, PERIODO 30 and TAC 3.6, TAC_DIA is 0.01 and
// JUROS_MOEDA is 10000 * 0.3 / 100 = 30.00; at a quotation of 5, JUROS_REAIS is 150.00.
const char *const kSqlDesagio = R"(SELECT TMP.*,
       round(((TMP.VALOR * (NVL(periodo,0) * NVL(TMP.TAC_DIA,0)))/100),2) JUROS_MOEDA,
       ROUND(round(((TMP.VALOR * (NVL(periodo,0) * NVL(TMP.TAC_DIA,0)))/100),2) * TMP.VALOR_CAMBIO, 2) JUROS_REAIS
  FROM (
SELECT M.DATA_MOVIMENTO DATA_VINCULADA, M.DATA_MOVIMENTO DATA_VINCULACAO,
       O.NUMERO_REFERENCIA_FRIGORIFICO ORDEM_VENDA, I.NUMERO_INVOICE INVOICE, I.ID_INVOICE,
       M.DATA_LIQUIDACAO,
       DECODE(M.DATA_LIQUIDACAO,NULL,0,(TRUNC(M.DATA_LIQUIDACAO) - NVL(TRUNC(C.DATA_CREDITO),TRUNC(M.DATA_LIQUIDACAO)))) PERIODO,
       DECODE(M.DATA_LIQUIDACAO,NULL,0,(TRUNC(M.DATA_LIQUIDACAO) - NVL(TRUNC(C.DATA_CREDITO),TRUNC(M.DATA_LIQUIDACAO)))) DIAS_ANTECIPACAO,
       (PF.TAC /360) TAC_DIA,
       M.VALOR,
       CASE WHEN C.VALOR_CAMBIO > 0 THEN C.VALOR_CAMBIO
            WHEN TR.VALOR_FECHAMENTO_CAMBIO > 0 THEN TR.VALOR_FECHAMENTO_CAMBIO
            ELSE tolva_fin.valor_indice(C.MOEDA,C.DATA_CONTRATO) END VALOR_CAMBIO,
       R.FORMULA, R.FORMULA_VALIDA, R.ID_ROTINA_CALCULO, R.NOME_ROTINA,
       PF.INICIO_VIGENCIA, PF.PERCENTUAL_CDI, PF.SPREAD, PF.TARIFA TARIFA_TITULO, PF.TAC, PF.TAXA OUTRAS_TAXAS,
       PF.OUTRAS_TARIFAS,
       C.DATA_CREDITO DATA_LIBERACAO,
       (SELECT MI.VALOR FROM TOLVA_FIN.MOVIMENTO_INDICE MI
         WHERE MI.CODIGO_INDICE = PR.PRODUTO_FINANCEIRO_COD_INDICE
           AND TRUNC(MI.DATA) = NVL(TRUNC(C.DATA_CREDITO), TRUNC(SYSDATE))) VALOR_CDI,
       SUM(CASE WHEN RT.SEQUENCIAL_RECEBIMENTO_FATURA IS NULL THEN 0 ELSE M.VALOR END) over() VALOR_LIQUIDACAO,
       NVL(TRUNC(C.DATA_CREDITO) , TRUNC(SYSDATE)) DATA_INDICE
  FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO M
 INNER JOIN TOLVA_VEN.INVOICE I ON I.ID_INVOICE = M.ID_INVOICE
 INNER JOIN TOLVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
 INNER JOIN TOLVA_FIN.CONTRATO_CAMBIO C ON C.ID_CONTRATO_CAMBIO = M.ID_CONTRATO_CAMBIO
 INNER JOIN TOLVA_FIN.PARAMETROS PR ON PR.CODIGO_EMPRESA = C.CODIGO_EMPRESA
  LEFT JOIN TOLVA_FIN.RECEBIMENTO_FATURA RT ON RT.ID_MOVIMENTO_CONTRATO_CAMBIO = M.ID_MOVIMENTO_CONTRATO_CAMBIO
  LEFT JOIN TOLVA_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER
  LEFT JOIN TOLVA_FIN.PRODUTO_FINANCEIRO PF ON PF.ID_PRODUTO_FINANCEIRO = C.ID_PRODUTO_FINANCEIRO
  LEFT JOIN TOLVA_FIN.ROTINA_CALCULO R ON R.ID_ROTINA_CALCULO = PF.ID_ROTINA_CALCULO
 WHERE M.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO
) TMP)";

// Gives at most one product: the one with the latest INICIO_VIGENCIA not after DATA. The ordering
// sits in the inner query because Oracle numbers rows before it sorts them, so ROWNUM beside the
// ORDER BY would pick an arbitrary row. An ID_PRODUTO_FINANCEIRO of 0 or null lifts the product
// filter; another value checks that this product fits the bank, account, operation and date. The
// outer joins keep a product whose company has no parameters or which has no routine.
const char *const kSqlProduto = R"(SELECT * FROM (
SELECT P.TAXA OUTRAS_TAXAS, P.TAC, P.ID_PRODUTO_FINANCEIRO,
       TOLVA_FIN.VALOR_INDICE(PR.PRODUTO_FINANCEIRO_COD_INDICE , TRUNC(:DATA)) /100  VALOR_INDICE,
       P.TARIFA TARIFA_TITULO, p.descricao, R.FORMULA_VALIDA, R.NOME_ROTINA
  FROM TOLVA_FIN.PRODUTO_FINANCEIRO P
 INNER JOIN TOLVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = P.SEQUENCIAL_CONTA_CORRENTE
  LEFT JOIN TOLVA_FIN.PARAMETROS PR ON PR.CODIGO_EMPRESA = CC.CODIGO_EMPRESA
  LEFT JOIN TOLVA_FIN.ROTINA_CALCULO R ON R.ID_ROTINA_CALCULO = P.ID_ROTINA_CALCULO
 WHERE P.OPERACAO  = DECODE(:OPERACAO,'P','CP','C','ACC','E','ACE',:OPERACAO)
   AND P.CODIGO_BANCO = :CODIGO_BANCO
   AND P.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE
   AND P.INICIO_VIGENCIA <= :DATA
   AND P.ID_PRODUTO_FINANCEIRO = DECODE(NVL(:ID_PRODUTO_FINANCEIRO,0),0,P.ID_PRODUTO_FINANCEIRO,:ID_PRODUTO_FINANCEIRO)
 ORDER BY P.INICIO_VIGENCIA DESC
) WHERE  ROWNUM = 1)";

// Name of the cell that holds the formula and its result. PreparaPlanilhaJuros creates it,
// AtribuiVariaveisFormula fills it and AvaliaFormula reads it, so the three must agree on it.
const QString kResultado = QStringLiteral("RESULTADO_FORMULA");

// A failure of one link's evaluation: reported, and the calculation goes on.
void FalhaJuros(const std::exception &e)
{
    contratos::Mensagem(QStringLiteral("Falha ao Calcular os Juros -> ") + QString::fromUtf8(e.what()), ui::TMsgDlgType::mtError);
}

// Turns the contract's operation letter into the product's code, as the DECODE in kSqlProduto
// does; a change to one needs the same change in the other. An unlisted operation passes through
// as it is.
QString OperacaoProduto(const QString &operacao)
{
    if (operacao == QLatin1String("P"))
        return QStringLiteral("CP");
    if (operacao == QLatin1String("C"))
        return QStringLiteral("ACC");
    if (operacao == QLatin1String("E"))
        return QStringLiteral("ACE");
    return operacao;
}

void Foca(QWidget *w)
{
    // A widget that is not one of the ui controls, or cannot take the focus now, is left alone, so
    // a check can still report its message.
    if (auto *c = ui::AsControl(w); c && c->CanFocus())
        U_TOLVA::FocaControle(w);
}

} // namespace

TContratoCambioDesagio::TContratoCambioDesagio(QWidget *painelProduto, QWidget *abaDesagio,
                                               contratos::TContratoCambioContexto contexto)
    : QObject(abaDesagio), Contexto(std::move(contexto))
{
    setObjectName(QStringLiteral("Desagio"));
    // Without a panel the three product widgets stay null, which is why later methods test
    // NumEditProdutoFinanceiro before using it. The grid and the queries are set up either way.
    if (painelProduto) {
        db::TDataSource *dsContrato = Contexto.DS_Contrato;
        auto *rotulo = new ui::TLabel(painelProduto, QStringLiteral("LabelTituloProdutoFinanceiro"), QStringLiteral("Produto Financeiro"));
        rotulo->SetBounds(4, 4, 120, 18);
        NumEditProdutoFinanceiro = new ui::TDBNumEdit(painelProduto, QStringLiteral("NumEditProdutoFinanceiro"), dsContrato,
                                                      QStringLiteral("ID_PRODUTO_FINANCEIRO"));
        NumEditProdutoFinanceiro->SetBounds(126, 2, 70, 22);
        BtnBuscaProdutoFinanceiro = new ui::TSpeedButton(painelProduto, QStringLiteral("BtnBuscaProdutoFinanceiro"));
        BtnBuscaProdutoFinanceiro->SetCaption(QStringLiteral("..."));
        BtnBuscaProdutoFinanceiro->SetHint(QStringLiteral("Pesquisa Contas Bancárias"));
        BtnBuscaProdutoFinanceiro->SetBounds(198, 2, 24, 22);
        LabelProdutoFinanceiro = new ui::TDBText(painelProduto, QStringLiteral("LabelProdutoFinanceiro"), dsContrato,
                                                 QStringLiteral("PRODUTO_FINANCEIRO"));
        // As wide as its panel leaves it: wider, its end lay under the panel's edge.
        LabelProdutoFinanceiro->SetBounds(228, 5, painelProduto->width() - 232, 18);
        NumEditProdutoFinanceiro->OnExit = [this](QObject *s) { NumEditProdutoFinanceiroExit(s); };
        ui::BindLookup(NumEditProdutoFinanceiro, BtnBuscaProdutoFinanceiro);
        BtnBuscaProdutoFinanceiro->OnClick = [this](QObject *s) { BtnBuscaProdutoFinanceiroClick(s); };
    }

    Q_ProdutoFinanceiro.DatabaseName = QStringLiteral("Data_Base");
    Q_ProdutoFinanceiro.Name = QStringLiteral("Q_ProdutoFinanceiro");
    Q_ProdutoFinanceiro.SQL().SetText(QString::fromLatin1(kSqlProduto));

    Q_Desagio.DatabaseName = QStringLiteral("Data_Base");
    Q_Desagio.Name = QStringLiteral("Q_Desagio");
    Q_Desagio.SQL().SetText(QString::fromLatin1(kSqlDesagio));
    // Most of these columns are expressions or aliases of the query, so their types are stated
    // here instead of being left to what the database reports.
    for (const char *c : {"DATA_VINCULADA", "DATA_VINCULACAO", "DATA_LIQUIDACAO", "INICIO_VIGENCIA", "DATA_LIBERACAO"})
        Q_Desagio.DeclareFieldType(QString::fromLatin1(c), db::ftDateTime);
    Q_Desagio.DeclareFieldType(QStringLiteral("DATA_INDICE"), db::ftDate);
    for (const char *c : {"PERIODO", "DIAS_ANTECIPACAO", "TAC_DIA", "VALOR_CAMBIO", "VALOR_CDI", "VALOR_LIQUIDACAO",
                          "JUROS_MOEDA", "JUROS_REAIS"})
        Q_Desagio.DeclareFieldType(QString::fromLatin1(c), db::ftFloat);
    // No statements: the interest stays on screen.
    UPD_Desagio.Name = QStringLiteral("UPD_Desagio");
    // CalculaJuros edits and posts rows of a join. With cached updates those posts stay in the
    // dataset's memory, and the next AbreDesagio discards them.
    Q_Desagio.SetCachedUpdates(true);
    Q_Desagio.UpdateObject = &UPD_Desagio;
    Q_Desagio.AfterOpen = [](db::TDataSet &d) {
        for (const char *c : {"JUROS_MOEDA", "JUROS_REAIS"})
            d.FieldByName(QString::fromLatin1(c)).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    };
    ds_desagio.Name = QStringLiteral("ds_desagio");
    ds_desagio.SetDataSet(&Q_Desagio);

    Q_CamposFormula.DatabaseName = QStringLiteral("Data_Base");
    Q_CamposFormula.Name = QStringLiteral("Q_CamposFormula");
    Q_CamposFormula.SQL().SetText(
        QStringLiteral("SELECT * FROM TOLVA_FIN.V_VARIAVEIS_CALCULO_CUSTO WHERE OPERACAO  = 'ACE_ACC_CP'"));

    grdDesagio = new ui::TcxGrid(abaDesagio, QStringLiteral("grdDesagio"));
    grdDesagio->SetAlign(ui::alClient);
    grdDesagioDBTableView1 = grdDesagio->CreateView(QStringLiteral("grdDesagioDBTableView1"));
    grdDesagioDBTableView1->Editing = false;
    const struct { const char *campo, *titulo; int largura; } colunas[] = {
        {"DATA_VINCULADA", "Data Vinculada", 100}, {"ORDEM_VENDA", "Ordem Venda", 110}, {"INVOICE", "Invoice", 120},
        {"DATA_LIQUIDACAO", "Data Liquidação", 100}, {"PERIODO", "Período", 70}, {"JUROS_MOEDA", "Juros", 100},
        {"JUROS_REAIS", "Juros (R$)", 110},
    };
    // Captions hold accented letters and are decoded as UTF-8, while field names are plain ASCII.
    // Each column is read-only because its figures come from the query or from CalculaJuros.
    for (const auto &c : colunas)
        grdDesagioDBTableView1
            ->CreateColumn(QStringLiteral("grdDesagioDBTableView1") + QString::fromLatin1(c.campo), QString::fromLatin1(c.campo),
                           QString::fromUtf8(c.titulo), c.largura)
            ->ReadOnly = true;
    grdDesagioDBTableView1->SetDataSource(&ds_desagio);
    NomeArquivoXls = contratos::ArquivoPlanilhaJuros();
}

TContratoCambioDesagio::~TContratoCambioDesagio()
{
    // The grid belongs to the tab, while the data source and the query are members that die with
    // this object. Detaching them here keeps the view from reaching a destroyed source. The view
    // must therefore still exist when this destructor runs.
    grdDesagioDBTableView1->SetDataSource(nullptr);
    ds_desagio.SetDataSet(nullptr);
}

bool TContratoCambioDesagio::ContratoEditando() const
{
    return Contrato().State() == db::dsEdit || Contrato().State() == db::dsInsert;
}

bool TContratoCambioDesagio::ProdutoSomenteLeitura() const
{
    // Looks at the edit's read-only flag and not at its enabled state, which is what
    // EstadoControlesProduto changes. With no product panel the answer is false.
    return NumEditProdutoFinanceiro && NumEditProdutoFinanceiro->ReadOnly();
}

bool TContratoCambioDesagio::ValidaPrenchimentoCamposProdutoFinanceiro()
{
    // A read-only product is not going to be chosen, so nothing is demanded for it. Otherwise the
    // fields are checked in the order of the table, and the first one whose number is 0 gives its
    // message, takes the focus and ends the check, so the user sees one message at a time.
    if (ProdutoSomenteLeitura())
        return true;
    db::TQuery &c = Contrato();
    const struct { const char *campo; const char *mensagem; QWidget *edit; } regras[] = {
        {"CODIGO_BANCO", "O Banco não foi informado. Por favor Verifique!", EditBanco},
        {"SEQUENCIAL_CONTA_CORRENTE", "A Conta Corrente não foi informada. Por favor Verifique!", EditConta},
        {"DATA_CONTRATO", "A Data do Contrato não foi informada. Por favor Verifique!", EditDataContrato},
    };
    for (const auto &r : regras) {
        const QVariant v = c.FieldValues(QString::fromLatin1(r.campo));
        if (Numero(v) == 0) {
            contratos::Mensagem(QString::fromUtf8(r.mensagem));
            Foca(r.edit);
            return false;
        }
    }
    return true;
}

void TContratoCambioDesagio::LimpaCamposProdutoFinanceiro()
{
    // Never puts the contract into edit mode by itself: outside edit or insert, or with a
    // read-only product, the record stays as it is.
    if (!ContratoEditando() || ProdutoSomenteLeitura())
        return;
    Contrato().FieldByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).Clear();
    Contrato().FieldByName(QStringLiteral("PRODUTO_FINANCEIRO")).Clear();
}

void TContratoCambioDesagio::AbreProdutoEmVigor(double idProduto)
{
    db::TQuery &c = Contrato();
    Q_ProdutoFinanceiro.Close();
    // The floor drops the time of day, so 45000.75 becomes 45000 and the validity test compares
    // from the start of the contract's day. An idProduto of 0 asks for the newest valid product of
    // any id.
    Q_ProdutoFinanceiro.ParamByName(QStringLiteral("DATA")).SetAsDate(std::floor(Numero(c.FieldValues(QStringLiteral("DATA_CONTRATO")))));
    Q_ProdutoFinanceiro.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetAsFloat(Numero(c.FieldValues(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))));
    Q_ProdutoFinanceiro.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(Numero(c.FieldValues(QStringLiteral("CODIGO_BANCO"))));
    Q_ProdutoFinanceiro.ParamByName(QStringLiteral("OPERACAO")).SetAsString(c.FieldByName(QStringLiteral("OPERACAO")).AsString());
    Q_ProdutoFinanceiro.ParamByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).SetAsFloat(idProduto);
    Q_ProdutoFinanceiro.Open();
}

void TContratoCambioDesagio::alimentaInformacoesProduto()
{
    db::TQuery &c = Contrato();
    // A product already on the contract is kept, so repeated calls from the exit handlers do not
    // replace the user's choice.
    if (Numero(c.FieldValues(QStringLiteral("ID_PRODUTO_FINANCEIRO"))) != 0)
        return;
    AbreProdutoEmVigor(0);
    // The fields below can be written only in an edit state. The contract is opened for editing
    // even when the query found nothing, because the else branch clears the two fields.
    if (!ContratoEditando())
        c.Edit();
    if (!Q_ProdutoFinanceiro.IsEmpty()) {
        c.FieldByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).SetValue(Q_ProdutoFinanceiro.FieldValues(QStringLiteral("ID_PRODUTO_FINANCEIRO")));
        c.FieldByName(QStringLiteral("PRODUTO_FINANCEIRO")).SetValue(Q_ProdutoFinanceiro.FieldValues(QStringLiteral("DESCRICAO")));
    } else {
        c.FieldByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).Clear();
        c.FieldByName(QStringLiteral("PRODUTO_FINANCEIRO")).Clear();
    }
}

void TContratoCambioDesagio::NumEditProdutoFinanceiroExit(QObject *)
{
    db::TQuery &c = Contrato();
    const double produto = Numero(c.FieldValues(QStringLiteral("ID_PRODUTO_FINANCEIRO")));
    // An erased or zero code means no product: its description goes too, and no message is shown.
    if (produto <= 0) {
        LimpaCamposProdutoFinanceiro();
        return;
    }
    if (!ValidaPrenchimentoCamposProdutoFinanceiro())
        return;
    AbreProdutoEmVigor(produto);
    // The typed product fits the contract. Its description goes into the record only when that may
    // be changed, but the label shows it in both cases.
    if (!Q_ProdutoFinanceiro.IsEmpty()) {
        const QVariant descricao = Q_ProdutoFinanceiro.FieldValues(QStringLiteral("DESCRICAO"));
        if (ContratoEditando() && !ProdutoSomenteLeitura())
            c.FieldByName(QStringLiteral("PRODUTO_FINANCEIRO")).SetValue(descricao);
        if (LabelProdutoFinanceiro)
            LabelProdutoFinanceiro->SetCaption(descricao.toString());
        return;
    }
    // A stored product may no longer match the filters of kSqlProduto. When it is read-only it is
    // kept, and its description is fetched by id alone. The label needs no null test here, since a
    // read-only answer implies the edit exists and the constructor creates both together.
    if (ProdutoSomenteLeitura()) {
        LabelProdutoFinanceiro->SetCaption(rtl::VarToStr(U_TOLVA::BuscaCampo(
            QStringLiteral("TOLVA_FIN.PRODUTO_FINANCEIRO"), QStringLiteral("Descricao"), QStringLiteral("ID_PRODUTO_FINANCEIRO"),
            QString(), produto)));
        return;
    }
    contratos::Mensagem(
        QStringLiteral("Produto Financeiro não encontrado para esse Banco, Conta Corrente e Data Validade. Por favor Verifique!"));
    // Clearing comes after the message, so the rejected code does not stay in the record, and the
    // focus returns to the edit for another try.
    LimpaCamposProdutoFinanceiro();
    Foca(NumEditProdutoFinanceiro);
}

void TContratoCambioDesagio::BtnBuscaProdutoFinanceiroClick(QObject *)
{
    if (!ValidaPrenchimentoCamposProdutoFinanceiro())
        return;
    db::TQuery &c = Contrato();
    QString sql = QStringLiteral("SELECT prf.id_produto_financeiro \"Código\", prf.descricao \"Descrição\""
                                 "  FROM tolva_fin.produto_financeiro prf"
                                 " WHERE NVL(prf.ATIVO,1) = 1 AND prf.OPERACAO = :OPERACAO");
    U_TOLVA::Binds binds{{QStringLiteral("OPERACAO"), OperacaoProduto(c.FieldByName(QStringLiteral("OPERACAO")).AsString())}};
    // The prerequisite check lets a read-only product through with bank, account or date still
    // empty, so each filter is added only when its field is filled. The clause and its bind go in
    // together, because a bind without its placeholder, or the reverse, would not match the
    // statement.
    if (Numero(c.FieldValues(QStringLiteral("CODIGO_BANCO"))) > 0) {
        sql += QStringLiteral(" AND prf.CODIGO_BANCO = :CODIGO_BANCO");
        binds.insert(QStringLiteral("CODIGO_BANCO"), Numero(c.FieldValues(QStringLiteral("CODIGO_BANCO"))));
    }
    if (Numero(c.FieldValues(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))) > 0) {
        sql += QStringLiteral(" AND prf.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE");
        binds.insert(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), Numero(c.FieldValues(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))));
    }
    if (!c.FieldByName(QStringLiteral("DATA_CONTRATO")).IsNull()) {
        sql += QStringLiteral(" AND prf.INICIO_VIGENCIA < :DATA_CONTRATO");
        binds.insert(QStringLiteral("DATA_CONTRATO"), c.FieldByName(QStringLiteral("DATA_CONTRATO")).AsDateTime());
    }
    Foca(NumEditProdutoFinanceiro);
    const rtl::Variant escolha = contratos::Pesquisa5(sql, 1, 2, 3, binds);
    // A search closed without a choice gives a null or invalid value and changes nothing. A choice
    // is also dropped when the contract is not being edited, since its fields could not be
    // written.
    if (escolha.isNull() || !escolha.isValid() || !ContratoEditando())
        return;
    c.FieldByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).SetValue(escolha);
    c.FieldByName(QStringLiteral("PRODUTO_FINANCEIRO"))
        .SetValue(U_TOLVA::BuscaCampo(QStringLiteral("TOLVA_FIN.Produto_Financeiro"), QStringLiteral("Descricao"),
                                      QStringLiteral("ID_PRODUTO_FINANCEIRO"), QString(), escolha));
}

void TContratoCambioDesagio::EstadoControlesProduto()
{
    const db::TDataSetState estado = Contrato().State();
    // In a state other than edit or insert the controls keep the look they had.
    if (!NumEditProdutoFinanceiro || (estado != db::dsEdit && estado != db::dsInsert))
        return;
    const bool novo = estado == db::dsInsert;
    NumEditProdutoFinanceiro->SetEnabled(novo);
    NumEditProdutoFinanceiro->SetColor(novo ? ui::clWindow : ui::clMenu);
    BtnBuscaProdutoFinanceiro->SetEnabled(novo);
}

void TContratoCambioDesagio::AbreDesagio()
{
    // The new parameter takes effect on reopening, which also replaces interest calculated earlier
    // with the first figures of the query.
    Q_Desagio.Close();
    Q_Desagio.ParamByName(QStringLiteral("ID_CONTRATO_CAMBIO"))
        .SetAsFloat(Numero(Contrato().FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO"))));
    Q_Desagio.Open();
}

void TContratoCambioDesagio::DefineNomeCelula(sheet::Workbook &planilha, int indicePlanilha, const QString &nome,
                                              const QString &coluna, int linha, int colunaRotulo, const QString &formula,
                                              double valor)
{
    sheet::Worksheet &folha = planilha.Sheet(indicePlanilha);
    // Builds an absolute reference: sheet "S", column "B" and row 3 give "S!$B$3". The name counts
    // rows from 1 while SetText counts from 0, hence linha - 1 for the label beside it. A
    // colunaRotulo of -1 writes no label.
    planilha.AddName(nome, folha.Name() + QStringLiteral("!$") + coluna + QStringLiteral("$") + QString::number(linha));
    if (colunaRotulo != -1) {
        folha.SetText(colunaRotulo, linha - 1, nome + QStringLiteral(":"));
        folha.SetFontColor(colunaRotulo, linha - 1, QColor(Qt::blue));
    }
    if (!formula.isEmpty())
        planilha.SetNameFormula(nome, U_TOLVA::TextoEmUmaLinha(formula));
    // A value of 0 means no value, so the cell stays empty instead of holding a zero.
    if (valor != 0)
        planilha.SetNameFloat(nome, valor);
}

void TContratoCambioDesagio::PreparaPlanilhaJuros(sheet::Workbook &planilha)
{
    // Clearing removes the values of the previous link; without it, a variable that is null in
    // this row would keep the last row's number. The variable list stays open afterwards, because
    // AtribuiVariaveisFormula walks it.
    planilha.Sheet(0).Clear();
    Q_CamposFormula.Close();
    Q_CamposFormula.Open();
    DefineNomeCelula(planilha, 0, kResultado, QStringLiteral("B"), 1, 0, QString(), 0);
    int linha = 2;
    // A variable whose name the workbook refuses is reported; the others
    // still take their values.
    for (Q_CamposFormula.First(); !Q_CamposFormula.Eof(); Q_CamposFormula.Next()) {
        try {
            DefineNomeCelula(planilha, 0, Q_CamposFormula.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("B"),
                             linha, 0, QString(), 0);
        } catch (const sheet::EFormulaError &e) {
            FalhaJuros(e);
        }
        // Advances for a refused name too, so each variable has its own row: the first is in B2,
        // the second in B3, below the result in B1.
        ++linha;
    }
}

void TContratoCambioDesagio::AtribuiVariaveisFormula(sheet::Workbook &planilha, db::TQuery &query)
{
    for (Q_CamposFormula.First(); !Q_CamposFormula.Eof(); Q_CamposFormula.Next()) {
        const QString nome = Q_CamposFormula.FieldByName(QStringLiteral("NOME")).AsString();
        for (int i = 0; i < query.FieldCount(); ++i) {
            db::TField &f = query.Fields(i);
            // A variable takes its value from the column whose name matches exactly, case
            // included. A null column leaves the cell empty.
            if (f.DisplayName() != nome || f.IsNull())
                continue;
            try {
                bool ok = true;
                double valor = 0;
                if (f.DataType() == db::ftDate || f.DataType() == db::ftDateTime)
                    valor = f.AsDateTime();
                else
                    valor = f.Value().toDouble(&ok);
                // Dates go in as their day number. Text that does not read as a number fails the
                // conversion and is not written.
                if (ok)
                    planilha.SetNameFloat(nome, valor);
            } catch (const std::exception &) {
                // A value the workbook does not take leaves its cell empty.
            }
        }
    }
    // The formula goes in after the variables, whose names it refers to. A blank one leaves the
    // result cell empty.
    const QString formula = query.FieldByName(QStringLiteral("FORMULA")).AsString().trimmed();
    if (formula.isEmpty())
        return;
    try {
        planilha.SetNameFormula(kResultado, U_TOLVA::TextoEmUmaLinha(formula));
    } catch (const std::exception &e) {
        FalhaJuros(e);
    }
}

double TContratoCambioDesagio::AvaliaFormula()
{
    // The order is fixed: names first, then values and formula, then the recalculation that makes
    // the result valid to read.
    PreparaPlanilhaJuros(xls);
    AtribuiVariaveisFormula(xls, Q_Desagio);
    xls.Recalculate();
    try {
        xls.SaveToFile(NomeArquivoXls);
    } catch (const std::exception &) {
        // The file only lets the user look at the last calculation.
    }
    try {
        return xls.NameAsFloat(kResultado);
    } catch (const std::exception &e) {
        // A formula that gives no number is reported and counts as 0, so the remaining links are
        // still calculated.
        FalhaJuros(e);
        return 0;
    }
}

void TContratoCambioDesagio::CalculaJuros()
{
    AbreDesagio();
    db::TQuery &q = Q_Desagio;
    if (q.IsEmpty())
        return;
    q.First();
    // The formula comes from the product of the contract, which is the same for each link, so the
    // first row speaks for all. A routine without formula text is not refused here; its links get
    // interest 0.
    if (q.FieldByName(QStringLiteral("FORMULA_VALIDA")).AsString() != QStringLiteral("S")
        && !q.FieldByName(QStringLiteral("FORMULA")).AsString().trimmed().isEmpty())
        contratos::Recusa(QStringLiteral("Fórmula ") + q.FieldByName(QStringLiteral("ID_ROTINA_CALCULO")).AsString()
                          + QStringLiteral(" - ") + q.FieldByName(QStringLiteral("NOME_ROTINA")).AsString()
                          + QStringLiteral(" está com erros. Por favor, acessar o cadastro de fórmulas e corrigir o problema"));
    // The index value depends on the contract's credit date, so it would be missing for each link
    // alike; the flag keeps it to one message.
    bool avisado = false;
    // Keeps the grid from following the cursor row by row. Each exit from the loop, the exception
    // path included, must enable the controls again.
    q.DisableControls();
    try {
        for (q.First(); !q.Eof(); q.Next()) {
            double juros = 0;
            if (q.FieldByName(QStringLiteral("FORMULA_VALIDA")).AsString() == QStringLiteral("S")) {
                if (Numero(q.FieldValues(QStringLiteral("VALOR_CDI"))) <= 0) {
                    if (!avisado)
                        contratos::Mensagem(QStringLiteral("É Necessário informar a movimentação do indice na data (")
                                            + q.FieldByName(QStringLiteral("DATA_INDICE")).AsString() + QStringLiteral(")"));
                    avisado = true;
                } else {
                    juros = AvaliaFormula();
                }
            }
            // Zero is written as well, so the query's first figures do not survive for a link
            // without a calculation. Interest of 30 at a quotation of 5 gives 150 in JUROS_REAIS.
            q.Edit();
            q.FieldByName(QStringLiteral("JUROS_MOEDA")).SetAsFloat(juros);
            q.FieldByName(QStringLiteral("JUROS_REAIS")).SetAsFloat(juros * Numero(q.FieldValues(QStringLiteral("VALOR_CAMBIO"))));
            q.Post();
        }
    } catch (...) {
        q.EnableControls();
        throw;
    }
    q.EnableControls();
    q.First();
}
