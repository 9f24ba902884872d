/*
 * Fills a tab with the movements tied to one exchange contract: a read-only grid, four totals
 * below it and add, change and delete buttons at the side. One query feeds both grid and totals,
 * and its parameters come from the contract row in Contexto. The constructor builds the controls
 * but leaves the query closed, so AbreValoresAplicados must run before anything is listed. Opening
 * it triggers the formatting, the refresh of the totals and the choice of visible columns. The
 * buttons end in AbreMovimentoContratoCambio, which saves the contract, hands the work to the
 * movement form and reopens the list.
 */
#include "contracts/U_ContratoCambioValoresAplicados.h"

#include "contracts/U_MovimentoContratoCambio.h"
#include "frame/common/U_TOLVA.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Interaction.h"

#include <algorithm>
#include <cmath>

using contratos::Numero;

namespace {

// The OVER () totals repeat on each row, so whichever row is current can feed the labels, and an
// empty list carries no totals. With a contract of 100000 and links of 30000 and 45000, both rows
// hold TOTAL_APLICADO 75000 and SALDO_APLICAR 25000. When UTILIZA_LIQ_INVOICE_CONTRATO is 0,
// VARIACAO_CAMBIO changes sign for operations F and P: 1000 original against 1050 settled gives 50
// there and -50 otherwise. VALOR_ORIGINAL adds note totals per container and falls back to product
// values for a container without such notes. NVL to '#' keeps two missing currency symbols from
// counting as different.
const char *const kSqlValoresAplicados = R"(SELECT TMP.*, TMP.SALDO_APLICAR_PARCIAL SALDO_APLICAR,
       MIN(TMP.DATA_MOVIMENTO) OVER () MENOR_DATA_MOVIMENTO,
       MAX(TMP.DATA_MOVIMENTO) OVER () MAIOR_DATA_MOVIMENTO,
       MAX(CASE WHEN NVL(TMP.CIFRA_INVOICE, '#') <> NVL(TMP.CIFRA_CAMBIO, '#') THEN 1 ELSE 0 END) OVER () MOEDA_DIFERENTE,
       CASE WHEN TMP.UTILIZA_LIQ_INVOICE_CONTRATO = 0
            THEN ROUND(TMP.VALOR_ORIGINAL - TMP.VALOR_LIQUIDACAO_MOEDA, 2) * DECODE(:OPERACAO, 'F', -1, 'P', -1, 1)
            WHEN TMP.ACRESCIMO_LIQ > 0 THEN TMP.ACRESCIMO_LIQ
            WHEN TMP.DESCONTO_LIQ > 0 THEN -TMP.DESCONTO_LIQ
            ELSE 0 END VARIACAO_CAMBIO
  FROM (
SELECT NVL(M.DATA_MOVIMENTO, TRUNC(M.DATA_CRIACAO)) DATA_MOVIMENTO, M.DATA_LIQUIDACAO, M.ID_MOVIMENTO_CONTRATO_CAMBIO,
       I.NUMERO_INVOICE, M.VALOR, M.ADIANTAMENTO,
       O.NUMERO_REFERENCIA_FRIGORIFICO ORDEM_VENDA,
       (SELECT SUM(NVL((SELECT SUM(NS2.VALOR_TOTAL) FROM TOLVA_MAT.NOTA_SAIDA NS2
                         WHERE NS2.ID_PEDIDO = CT.ID_PEDIDO AND NS2.SITUACAO = 'I'),
                       DECODE(:MOEDA, CS.MOEDA_NACIONAL, 1, M.TAXA_CONVERSAO) *
                       (SELECT SUM(ROUND(DECODE(CP.TIPO_UNIDADE, 'P', CP.PESO_EXPEDIDO,
                                                NVL(CP.QUANTIDADE_EXPEDIDO, CP.QUANTIDADE)) * CP.VALOR, 2))
                          FROM TOLVA_VEN.CONTAINER_PRODUTO CP WHERE CP.ID_CONTAINER = CT.ID_CONTAINER)))
          FROM TOLVA_VEN.CONTAINER CT WHERE CT.ID_INVOICE = I.ID_INVOICE) VALOR_ORIGINAL,
       SUM(M.VALOR_MOEDA_CONTRATO) OVER () TOTAL_APLICADO,
       :VALOR - SUM(M.VALOR_MOEDA_CONTRATO) OVER () SALDO_APLICAR_PARCIAL,
       DECODE(M.DATA_LIQUIDACAO, NULL, 0, M.VALOR) VALOR_LIQUIDACAO_MOV,
       DECODE(M.DATA_LIQUIDACAO, NULL, 0, M.VALOR_MOEDA_CONTRATO) VALOR_LIQUIDACAO_CONTRATO,
       SUM(CASE WHEN RT.SEQUENCIAL_RECEBIMENTO_FATURA IS NULL THEN 0 ELSE M.VALOR_MOEDA_CONTRATO END) OVER () VALOR_LIQUIDACAO,
       SUM(CASE WHEN M.DATA_LIQUIDACAO IS NULL THEN NVL(M.VALOR_MOEDA_CONTRATO, M.VALOR) ELSE 0 END) OVER () SALDO_LIQUIDAR,
       DECODE(:MOEDA, CS.MOEDA_NACIONAL,
              tolva_fin.pkg_recebimento_fatura.valor_recebimento_moeda(RT.SEQUENCIAL_RECEBIMENTO_FATURA),
              M.VALOR * M.TAXA_CONVERSAO) VALOR_LIQUIDACAO_MOEDA,
       NVL(M.TAXA_CONVERSAO, 0) TAXA_CONVERSAO,
       (SELECT SUM(CM.VALOR) FROM TOLVA_FIN.CONTRATO_CAMBIO_MOVIMENTO CM
         WHERE CM.ID_CONTRATO_CAMBIO = C.ID_CONTRATO_CAMBIO AND CM.TIPO = 'D') VALOR_DESPESAS,
       NS.NOTA_SAIDA,
       'NF: ' || NS.NOTA_SAIDA || 'Serie: ' || NS.SERIE DESC_NOTA_SAIDA,
       NVL(PE.UTILIZA_LIQ_INVOICE_CONTRATO, 0) UTILIZA_LIQ_INVOICE_CONTRATO,
       NVL(RT.ACRESCIMO1, 0) + NVL(RT.ACRESCIMO2, 0) ACRESCIMO_LIQ,
       NVL(RT.DESCONTO1, 0) + NVL(RT.DESCONTO2, 0) DESCONTO_LIQ,
       M.VALOR_MOEDA_CONTRATO,
       INDO.CIFRA CIFRA_INVOICE, INDC.CIFRA CIFRA_CAMBIO,
       DECODE(INDO.CIFRA, NULL, NULL, '(' || INDO.CIFRA || ')') MOEDA_ORIGINAL,
       DECODE(INDO.CIFRA, NULL, NULL, '(' || INDO.CIFRA || ')') MOEDA_INVOICE,
       DECODE(INDC.CIFRA, NULL, NULL, '(' || INDC.CIFRA || ')') MOEDA_CONTRATO_CAMBIO,
       DECODE(INDC.CIFRA, NULL, NULL, '(' || INDC.CIFRA || ')') MOEDA_LIQ_CONTRATO_CAMBIO
  FROM TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO M
 INNER JOIN TOLVA_FIN.CONTRATO_CAMBIO C ON C.ID_CONTRATO_CAMBIO = M.ID_CONTRATO_CAMBIO
 INNER JOIN TOLVA_VEN.INVOICE I ON I.ID_INVOICE = M.ID_INVOICE
 INNER JOIN TOLVA_VEN.ORDEM_VENDA O ON O.ID_ORDEM_VENDA = I.ID_ORDEM_VENDA
 CROSS JOIN TOLVA.CONFIG_TOLVA CS
 INNER JOIN TOLVA_VEN.PARAMETRO_EXPORTACAO PE ON PE.CODIGO_EMPRESA = C.CODIGO_EMPRESA
  LEFT JOIN TOLVA_FIN.RECEBIMENTO_FATURA RT ON RT.ID_MOVIMENTO_CONTRATO_CAMBIO = M.ID_MOVIMENTO_CONTRATO_CAMBIO
  LEFT JOIN TOLVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = M.SEQUENCIAL_NOTA_SAIDA
  LEFT JOIN TOLVA_FIN.INDICE INDO ON INDO.CODIGO_INDICE = O.CODIGO_MOEDA
  LEFT JOIN TOLVA_FIN.INDICE INDC ON INDC.CODIGO_INDICE = C.MOEDA
 WHERE M.ID_CONTRATO_CAMBIO = :ID_CONTRATO_CAMBIO
) TMP)";

// Columns that are shown only when an invoice currency differs from the contract currency. These
// are component names, the view name followed by the field name, and must match what the
// constructor builds.
const char *const kColunasContrato[] = {"cxGrid1DBTableView1VALOR_MOEDA_CONTRATO", "cxGrid1DBTableView1MOEDA_CONTRATO_CAMBIO",
                                        "cxGrid1DBTableView1VALOR_LIQUIDACAO_CONTRATO"};

} // namespace

// Builds the controls before it wires the query events, because the handlers and the two calls at
// the end use the labels and grid columns without checking that they exist.
TContratoCambioValoresAplicados::TContratoCambioValoresAplicados(QWidget *aba, contratos::TContratoCambioContexto contexto)
    : QObject(aba), Contexto(std::move(contexto))
{
    setObjectName(QStringLiteral("ValoresAplicados"));
    auto *botoes = new ui::TPanel(aba, QStringLiteral("pnlBotoesValoresAplicados"));
    botoes->SetAlign(ui::alRight);
    botoes->SetWidth(40);
    const struct { ui::TSpeedButton **botao; const char *nome, *texto, *dica; } defs[] = {
        {&btnInserirValoresAplicados, "btnInserirValoresAplicados", "+", "Inclui Movimento de Contratos de Câmbio"},
        {&btnAlterarValoresAplicados, "btnAlterarValoresAplicados", "...", "Altera Movimento de Contratos de Câmbio"},
        {&btnExcluirValoresAplicados, "btnExcluirValoresAplicados", "-", "Exclui Movimento de Contratos de Câmbio"},
    };
    // The buttons stack from the top with a step of 30, at 4, 34 and 64, which leaves 4 pixels
    // between buttons 26 high.
    int y = 4;
    for (const auto &d : defs) {
        *d.botao = new ui::TSpeedButton(botoes, QString::fromLatin1(d.nome));
        (*d.botao)->SetCaption(QString::fromUtf8(d.texto));
        (*d.botao)->SetHint(QString::fromUtf8(d.dica));
        (*d.botao)->SetBounds(6, y, 28, 26);
        y += 30;
    }
    btnInserirValoresAplicados->OnClick = [this](QObject *) { AbreMovimentoContratoCambio(0); };
    btnAlterarValoresAplicados->OnClick = [this](QObject *) { AbreMovimentoContratoCambio(1); };
    // Delete goes through its own handler, which first looks for a settlement date; the other two
    // go straight to the movement form.
    btnExcluirValoresAplicados->OnClick = [this](QObject *s) { btnExcluirValoresAplicadosClick(s); };

    DS_ValoresAplicados.Name = QStringLiteral("DS_ValoresAplicados");
    DS_ValoresAplicados.SetDataSet(&Q_ValoresAplicados);
    auto *totais = new ui::TPanel(aba, QStringLiteral("pnlTotaisValoresAplicados"));
    totais->SetAlign(ui::alBottom);
    totais->SetHeight(50);
    // The value control takes its name from the label by dropping the first three letters, so
    // lblSaldoVincular yields txtSaldoVincular. A new label here needs a three-letter prefix too.
    const struct { ui::TLabel **rotulo; ui::TDBText **valor; const char *nome, *campo; } linhas[] = {
        {&lblTotalVinculado, &txtTotalVinculado, "lblTotalVinculado", "TOTAL_APLICADO"},
        {&lblSaldoVincular, &txtSaldoVincular, "lblSaldoVincular", "SALDO_APLICAR"},
        {&lblDespesasFinanceiras, &txtDespesasFinanceiras, "lblDespesasFinanceiras", "VALOR_DESPESAS"},
        {&lblSaldoLiquidar, &txtSaldoLiquidar, "lblSaldoLiquidar", "SALDO_LIQUIDAR"},
    };
    int i = 0;
    for (const auto &l : linhas) {
        // Fills two columns row by row: items 0 and 1 land at (8, 5) and (388, 5), items 2 and 3
        // at (8, 27) and (388, 27).
        const int x = 8 + (i % 2) * 380, y = 5 + (i / 2) * 22;
        *l.rotulo = new ui::TLabel(totais, QString::fromLatin1(l.nome));
        (*l.rotulo)->SetBounds(x, y, 200, 18);
        *l.valor = new ui::TDBText(totais, QStringLiteral("txt") + QString::fromLatin1(l.nome).mid(3), &DS_ValoresAplicados,
                                   QString::fromLatin1(l.campo));
        (*l.valor)->SetBounds(x + 200, y, 120, 18);
        (*l.valor)->SetFontBold(true);
        ++i;
    }

    // The grid takes the space left over by the button panel on the right and the totals panel at
    // the bottom.
    cxGrid1 = new ui::TcxGrid(aba, QStringLiteral("cxGrid1"));
    cxGrid1->SetAlign(ui::alClient);
    cxGrid1DBTableView1 = cxGrid1->CreateView(QStringLiteral("cxGrid1DBTableView1"));
    const struct { const char *campo, *titulo; int largura; } colunas[] = {
        {"DATA_MOVIMENTO", "Data Vinculação", 90}, {"ORDEM_VENDA", "Ordem Venda", 90},
        {"NUMERO_INVOICE", "Invoice", 100}, {"VALOR", "Valor Original", 90},
        {"MOEDA_ORIGINAL", "Moeda Original", 60}, {"VALOR_MOEDA_CONTRATO", "Valor", 90},
        {"MOEDA_CONTRATO_CAMBIO", "Moeda", 50}, {"ADIANTAMENTO", "Adiantamento", 50},
        {"DATA_LIQUIDACAO", "Data Liquidação", 90}, {"VALOR_LIQUIDACAO_MOV", "Valor Liquidação ", 90},
        {"MOEDA_INVOICE", "Moeda Liquidação", 60}, {"VALOR_LIQUIDACAO_CONTRATO", "Valor Liquidação ", 90},
        {"VALOR_ORIGINAL", "Valor Original Faturamento (R$)", 120}, {"VALOR_LIQUIDACAO_MOEDA", "Valor Liquidação (R$)", 110},
        {"TAXA_CONVERSAO", "Cotação Liquidação", 80}, {"VARIACAO_CAMBIO", "Variação Cambio", 90},
        {"NOTA_SAIDA", "Nota Fiscal", 70},
    };
    // The field name becomes part of the component name, and later lookups by ColumnByName depend
    // on it. Renaming a field here means changing the query, kColunasContrato and those lookups
    // together.
    for (const auto &c : colunas) {
        // The title is decoded first so that its size counts characters and not UTF-8 bytes. "Nota
        // Fiscal" has 11, so it needs 11 * 7 + 12 = 89 and overrides the 70 asked for, while
        // "Invoice" needs 61 and keeps its 100.
        const QString titulo = QString::fromUtf8(c.titulo);
        // Wide enough for its title.
        auto *col = cxGrid1DBTableView1->CreateColumn(QStringLiteral("cxGrid1DBTableView1") + QString::fromLatin1(c.campo),
                                                      QString::fromLatin1(c.campo), titulo,
                                                      std::max(c.largura, int(titulo.size()) * 7 + 12));
        // Movements are changed only through the movement form, which the buttons open after the
        // rights check.
        col->ReadOnly = true;
    }
    auto *adiantamento = cxGrid1DBTableView1->ColumnByName(QStringLiteral("cxGrid1DBTableView1ADIANTAMENTO"));
    adiantamento->Kind = ui::ckCheck;
    adiantamento->ValueChecked = QStringLiteral("1");
    adiantamento->ValueUnchecked = QStringLiteral("0");
    // The footer adds VALOR, whereas the Total Vinculado label adds VALOR_MOEDA_CONTRATO, so the
    // two can differ when the currencies do.
    auto *valor = cxGrid1DBTableView1->ColumnByName(QStringLiteral("cxGrid1DBTableView1VALOR"));
    valor->FooterKind = ui::skSum;
    valor->FooterFormat = QStringLiteral(",0.00");
    cxGrid1DBTableView1->SetFooter(true);
    cxGrid1DBTableView1->SetDataSource(&DS_ValoresAplicados);

    Q_ValoresAplicados.DatabaseName = QStringLiteral("Data_Base");
    Q_ValoresAplicados.Name = QStringLiteral("Q_ValoresAplicados");
    Q_ValoresAplicados.SQL().SetText(QString::fromUtf8(kSqlValoresAplicados));
    // These dates are computed by expressions in the query, so their type is declared before the
    // first open. AbreMovimentoContratoCambio does day arithmetic on the lowest and highest.
    for (const char *c : {"DATA_MOVIMENTO", "MENOR_DATA_MOVIMENTO", "MAIOR_DATA_MOVIMENTO"})
        Q_ValoresAplicados.DeclareFieldType(QString::fromLatin1(c), db::ftDateTime);
    Q_ValoresAplicados.AfterOpen = [this](db::TDataSet &) { Q_ValoresAplicadosAfterOpen(); };
    Q_ValoresAplicados.AfterScroll = [this](db::TDataSet &) { MostraColunasMoedaContrato(); };
    // Gives the labels their plain captions and, as the query is still closed, hides the contract
    // currency columns.
    atribuirCifraMoeda(QString());
    MostraColunasMoedaContrato();
}

// Unhooks the view from the data source, then the data source from the query, before these members
// are destroyed. The view must still exist at this point.
TContratoCambioValoresAplicados::~TContratoCambioValoresAplicados()
{
    cxGrid1DBTableView1->SetDataSource(nullptr);
    DS_ValoresAplicados.SetDataSet(nullptr);
}

// Loads the list again for the current contract row. The query is closed first so that the new
// parameters take effect, and Open leads on to Q_ValoresAplicadosAfterOpen. Contexto.Contrato must
// already be on the right contract.
void TContratoCambioValoresAplicados::AbreValoresAplicados()
{
    db::TQuery &c = *Contexto.Contrato;
    Q_ValoresAplicados.Close();
    Q_ValoresAplicados.ParamByName(QStringLiteral("ID_CONTRATO_CAMBIO"))
        .SetAsFloat(Numero(c.FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO"))));
    // The contract total is the starting point for SALDO_APLICAR, so a changed total shows in the
    // balance only after this method runs again.
    Q_ValoresAplicados.ParamByName(QStringLiteral("VALOR")).SetAsFloat(Numero(c.FieldValues(QStringLiteral("VALOR_TOTAL"))));
    Q_ValoresAplicados.ParamByName(QStringLiteral("OPERACAO")).SetAsString(c.FieldByName(QStringLiteral("OPERACAO")).AsString());
    Q_ValoresAplicados.ParamByName(QStringLiteral("MOEDA")).SetAsFloat(Numero(c.FieldValues(QStringLiteral("MOEDA"))));
    Q_ValoresAplicados.Open();
}

// Formats are applied at each open, and the total texts reload after them so that they can show
// the new row with the right format.
void TContratoCambioValoresAplicados::Q_ValoresAplicadosAfterOpen()
{
    for (const char *c : {"VALOR", "TOTAL_APLICADO", "SALDO_APLICAR", "VALOR_LIQUIDACAO", "VALOR_LIQUIDACAO_MOV",
                          "VALOR_DESPESAS", "VALOR_LIQUIDACAO_MOEDA", "VALOR_ORIGINAL", "VARIACAO_CAMBIO", "SALDO_LIQUIDAR",
                          "VALOR_MOEDA_CONTRATO", "VALOR_LIQUIDACAO_CONTRATO"})
        Q_ValoresAplicados.FieldByName(QString::fromLatin1(c)).SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    // The rate keeps four decimals because rounding it to two, as the amounts are, would hide
    // differences that matter in the conversion.
    Q_ValoresAplicados.FieldByName(QStringLiteral("TAXA_CONVERSAO")).SetDisplayFormat(QStringLiteral(",0.0000"));
    for (ui::TDBText *t : {txtTotalVinculado, txtSaldoVincular, txtDespesasFinanceiras, txtSaldoLiquidar})
        t->Reload();
    MostraColunasMoedaContrato();
}

// MOEDA_DIFERENTE is a maximum over the whole list, so a single invoice in another currency shows
// the columns for all rows, and scrolling does not alter the answer.
void TContratoCambioValoresAplicados::MostraColunasMoedaContrato()
{
    // The order of the tests matters: the field is read only once the query is known to be open
    // and to have a row.
    const bool visiveis = Q_ValoresAplicados.Active() && !Q_ValoresAplicados.IsEmpty()
                          && Numero(Q_ValoresAplicados.FieldValues(QStringLiteral("MOEDA_DIFERENTE"))) > 0;
    for (const char *nome : kColunasContrato)
        cxGrid1DBTableView1->ColumnByName(QString::fromLatin1(nome))->SetVisible(visiveis);
}

// The suffix is appended as given, so the caller supplies any space or brackets: " (X)" gives
// "Total Vinculado (X)", and an empty suffix restores the plain captions.
void TContratoCambioValoresAplicados::atribuirCifraMoeda(const QString &sufixo)
{
    const std::pair<ui::TLabel *, const char *> rotulos[] = {{lblTotalVinculado, "Total Vinculado"},
                                                             {lblDespesasFinanceiras, "Despesas Financeiras"},
                                                             {lblSaldoVincular, "Saldo a Vincular"},
                                                             {lblSaldoLiquidar, "Saldo a Liquidar"}};
    for (const auto &[rotulo, texto] : rotulos)
        rotulo->SetCaption(QString::fromUtf8(texto) + sufixo);
    cxGrid1DBTableView1->ColumnByName(QStringLiteral("cxGrid1DBTableView1VALOR_LIQUIDACAO_CONTRATO"))
        ->SetCaption(QStringLiteral("Valor Liquidação") + sufixo);
}

void TContratoCambioValoresAplicados::btnExcluirValoresAplicadosClick(QObject *)
{
    // A closed or empty list passes this test and is dropped by AbreMovimentoContratoCambio. No
    // return follows Recusa, so the delete is skipped only if Recusa leaves by exception.
    if (Q_ValoresAplicados.Active() && !Q_ValoresAplicados.IsEmpty()
        && !Q_ValoresAplicados.FieldByName(QStringLiteral("DATA_LIQUIDACAO")).IsNull())
        contratos::Recusa(QStringLiteral("Operação não permitida! O Movimento de Contratos de Câmbio já foi liquidado."),
                          ui::TMsgDlgType::mtError);
    AbreMovimentoContratoCambio(2);
}

// Runs one operation of the movement form on this contract: 0 adds, 1 changes, 2 deletes. The
// value also indexes direitos, so no other number may be passed.
void TContratoCambioValoresAplicados::AbreMovimentoContratoCambio(int operacao)
{
    static const contratos::TDireito direitos[] = {contratos::TDireito::Inclusao, contratos::TDireito::Alteracao,
                                                   contratos::TDireito::Exclusao};
    const bool temLinha = Q_ValoresAplicados.Active() && !Q_ValoresAplicados.IsEmpty();
    // Changing or deleting needs a movement the user sees on the tab.
    if (operacao != 0 && !temLinha)
        return;
    // The right is checked before the contract is saved or a form is created.
    contratos::ExigeDireito(direitos[operacao]);
    // Saving comes before the id is read, so the form is tied to the contract row as GravaContrato
    // leaves it.
    contratos::GravaContrato(Contexto);
    db::TQuery &c = *Contexto.Contrato;
    const qint64 idContrato = qint64(Numero(c.FieldValues(QStringLiteral("ID_CONTRATO_CAMBIO"))));
    TF_MovimentoContratoCambio *browse = ui::TForm::Create<TF_MovimentoContratoCambio>(Contexto.Detalhe);
    F_MovimentoContratoCambio = browse;
    // Shared by the normal and the failing exit, and run once on either. The global pointer is
    // cleared only if it still points to this form, so that another form set meanwhile is kept.
    // The list is reopened last to pick up what the form changed.
    auto libera = [&] {
        if (F_MovimentoContratoCambio == browse)
            F_MovimentoContratoCambio = nullptr;
        browse->Free();
        AbreValoresAplicados();
    };
    try {
        browse->ContratoCambioDetalhe = &c;
        // An add can arrive with the list still closed, and the rows are needed below to choose
        // the period.
        if (!Q_ValoresAplicados.Active())
            AbreValoresAplicados();
        // Evaluated again instead of using temLinha, since the list may have been opened just
        // above.
        const bool linhas = !Q_ValoresAplicados.IsEmpty();
        const qint64 idMovimento =
            linhas ? qint64(Numero(Q_ValoresAplicados.FieldValues(QStringLiteral("ID_MOVIMENTO_CONTRATO_CAMBIO")))) : 0;
        browse->RestringeContrato(idContrato, idMovimento);
        // The company list is loaded before SelecionaEmpresa is asked to pick the contract's
        // company from it.
        browse->Q_Empresa.Close();
        browse->Q_Empresa.Open();
        browse->OperacaoContrato = c.FieldByName(QStringLiteral("OPERACAO")).AsString();
        browse->SelecionaEmpresa(Numero(c.FieldValues(QStringLiteral("CODIGO_EMPRESA"))));
        double inicio, fim, empresa;
        if (linhas) {
            // Dates are day numbers with the time as fraction, and the limits cover all movements
            // of the contract, not just the current row. A range of 45000.75 to 45010.40 becomes
            // 45000 to 45010.99999, which ends at 23:59:59.
            inicio = std::floor(Numero(Q_ValoresAplicados.FieldValues(QStringLiteral("MENOR_DATA_MOVIMENTO"))));
            // The whole last day, so a link with a time of day stays in.
            fim = std::floor(Numero(Q_ValoresAplicados.FieldValues(QStringLiteral("MAIOR_DATA_MOVIMENTO")))) + 0.99999;
            empresa = 0;
        } else {
            // With no movements the period is the last 30 days plus today by the server's clock,
            // not the workstation's, and the query gets the contract's company instead of 0.
            const double hoje = std::floor(U_TOLVA::DataHoraServidor());
            inicio = hoje - 30;
            fim = hoje + 0.99999;
            empresa = Numero(c.FieldValues(QStringLiteral("CODIGO_EMPRESA")));
        }
        browse->cxDateEdit1->SetDate(inicio);
        // The edit shows the plain day, while the query parameter below keeps the fraction that
        // covers the whole day.
        browse->cxDateEdit2->SetDate(std::floor(fim));
        db::TQuery &m = *browse->MainTable;
        m.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
        m.ParamByName(QStringLiteral("DATA_INICIAL")).SetAsDateTime(inicio);
        m.ParamByName(QStringLiteral("DATA_FINAL")).SetAsDateTime(fim);
        m.Open();
        // The form's handlers are called directly, after MainTable is open. The form is freed as
        // soon as the handler returns, so the handler has to finish its work before that.
        switch (operacao) {
        case 0: browse->B_NovoClick(browse); break;
        case 1: browse->B_AlteraClick(browse); break;
        default: browse->B_ExcluiClick(browse); break;
        }
    } catch (...) {
        // Frees the form and refreshes the list before the error goes on to the caller.
        libera();
        throw;
    }
    libera();
}
