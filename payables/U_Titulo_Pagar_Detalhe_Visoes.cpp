// What already happened to a title's money, read-only: the payment history
// with its reversals and totals per currency, the currency panels and the
// quotation, the exchange closing, conversions, the compensation of an
// advance, the advances used, and the cancelled settlements and payments.
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "frame/common/U_TOLVA.h"
#include "payables/TituloPagarComum.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Vencimentos_Notas_Entrada.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Interaction.h"

#include <cmath>

using namespace titulopagar;

namespace {

// The columns every row kind of the payment history gives, in order.
const char *const kColunasBaixa =
    "CONCILIADO, DATA, CODIGO_TIPO_BAIXA, USUARIO, DATA_CRIACAO, ACRESCIMOS, DESCONTOS, VALOR_LIQUIDO, VALOR_BRUTO,"
    " DESCONTO_DIARIO, CIFRA, VALOR_COTACAO, OBSERVACAO, CODIGO_BANCO, CODIGO_AGENCIA, NUMERO_CONTA, DOCUMENTO,"
    " ESTORNO, SITUACAO, DESCRICAO_ORIGEM_LANCAMENTO";

// One row kind of an invoice payment, paid or awaiting approval.
QString RamoFatura(const QString &tabela, const QString &situacao, const QString &condicao, bool devolucao)
{
    // The five markers are filled in one multi-argument call, so text put in for one marker is not
    // searched for the others. %3 is appended straight after the key condition and therefore has
    // to start with a space and AND, or be empty. With devolucao, the two extra joins supply ND
    // for the document text: a payment tied to return note 55 reads "(DEV-NF: 55)", while one
    // without a note falls back to the species and title number.
    return QStringLiteral(
               "SELECT NULL CONCILIADO, PF.DATA, PF.CODIGO_TIPO_BAIXA, PF.USUARIO, PF.DATA_CRIACAO,\n"
               "       NVL(PF.ACRESCIMO1, 0) + NVL(PF.ACRESCIMO2, 0) ACRESCIMOS, NVL(PF.DESCONTO1, 0) + NVL(PF.DESCONTO2, 0) DESCONTOS,\n"
               "       PF.VALOR_LIQUIDO, PF.VALOR_BRUTO, T.DESCONTO_DIARIO, IP.CIFRA, 0 VALOR_COTACAO, PF.OBSERVACAO,\n"
               "       0 CODIGO_BANCO, NULL CODIGO_AGENCIA, '0' NUMERO_CONTA,\n"
               "       %4 DOCUMENTO,\n"
               "       0 ESTORNO, '%2' SITUACAO, DECODE(PF.ORIGEM_LANCAMENTO, 'LTR', 'Receber', 'Pagar') DESCRICAO_ORIGEM_LANCAMENTO\n"
               "  FROM %1 PF\n"
               " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR\n"
               " INNER JOIN TOLVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
               " CROSS JOIN TOLVA.CONFIG_TOLVA CFG\n"
               "  LEFT JOIN TOLVA_FIN.INDICE IP ON IP.CODIGO_INDICE = CASE WHEN T.CODIGO_INDICE = CFG.MOEDA_ESTRANGEIRA1\n"
               "                                   THEN CFG.MOEDA_ESTRANGEIRA1 ELSE CFG.MOEDA_NACIONAL END\n"
               "%5"
               " WHERE PF.SEQUENCIAL_TITULO_PAGAR = :sequencial%3\n")
        .arg(tabela, situacao, condicao,
             devolucao ? QStringLiteral("NVL2(ND.NUMERO_NOTA, '(DEV-NF: ' || ND.NUMERO_NOTA || ')', '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO)")
                       : QStringLiteral("'(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO"),
             devolucao ? QStringLiteral("  LEFT JOIN TOLVA_MAT.NOTA_DEVOLUCAO_ABATIMENTO NDA ON NDA.ID_NOTA_DEVOLUCAO_ABATIMENTO = PF.ID_NOTA_DEVOLUCAO_ABATIMENTO\n"
                                        "  LEFT JOIN TOLVA_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = NDA.ID_NOTA_DEVOLUCAO\n")
                       : QString());
}

// A reversal row kind: the reversed payment (by its movement) or the reversal itself.
QString RamoEstorno(const char *movimento, int estorno)
{
    // The columns carry no aliases because in a UNION the first SELECT names them, so their order
    // has to match that of the payments branch exactly. The movement is reached by a LEFT JOIN, so
    // a reversal without one still gives its row, with bank 0 and agency and account '0'. %1 picks
    // the movement column of EP and %2 is the ESTORNO flag that drives the sign and the row
    // colour.
    return QStringLiteral(
               "SELECT DECODE(MB.SITUACAO, 'C', '*', NULL) CONCILIADO, EP.DATA, EP.CODIGO_TIPO_BAIXA, EP.USUARIO, EP.DATA_CRIACAO,\n"
               "       NVL(EPT.ACRESCIMO1, 0) + NVL(EPT.ACRESCIMO2, 0), NVL(EPT.DESCONTO1, 0) + NVL(EPT.DESCONTO2, 0),\n"
               "       EPT.VALOR_LIQUIDO, EPT.VALOR_BRUTO, T.DESCONTO_DIARIO, IP.CIFRA, 0, NULL,\n"
               "       NVL(AG.CODIGO_BANCO, 0), NVL(AG.CODIGO_AGENCIA, '0'), NVL(CC.NUMERO_CONTA, '0'),\n"
               "       '(' || MB.CODIGO_ESPECIE_MOVIMENTO || ') ' || MB.DOCUMENTO,\n"
               "       %2, 'Aprovado', 'Pagar'\n"
               "  FROM TOLVA_FIN.ESTORNO_PAGAMENTO EP\n"
               " INNER JOIN TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO EPT ON EPT.ID_ESTORNO_PAGAMENTO = EP.ID_ESTORNO_PAGAMENTO\n"
               " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = EPT.SEQUENCIAL_TITULO_PAGAR\n"
               "  LEFT JOIN TOLVA_FIN.INDICE IP ON IP.CODIGO_INDICE = EPT.MOEDA_PAGAMENTO\n"
               "  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.%1\n"
               "  LEFT JOIN TOLVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE\n"
               "  LEFT JOIN TOLVA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
               " WHERE EPT.SEQUENCIAL_TITULO_PAGAR = :sequencial\n")
        .arg(QString::fromLatin1(movimento))
        .arg(estorno);
}

// Builds the payment history from five row kinds: payments, approved invoice payments, invoice
// payments awaiting approval, reversed payments and their reversals. Two totals are repeated on
// every row. VALOR_ABERTO for a foreign title is the unsettled amount times the rate, so 1000 with
// 400 settled at a rate of 5 gives 3000. VALOR_LIQUIDADO sums only approved rows, where a reversal
// of 100 counts as -100 against the +100 of the payment it reverses. A history without rows
// therefore brings no totals either.
QString SqlBaixa()
{
    // Being first in the UNION, this branch gives the result its column names; an alias changed
    // here has to change in the grid, in Formata's lists and in the bound texts too. The bank,
    // agency and account joins hang on the movement, so all are LEFT JOINs and a payment without a
    // bank movement stays in the list.
    const QString pagamentos = QStringLiteral(
        "SELECT DECODE(MB.SITUACAO, 'C', '*', NULL) CONCILIADO, PAGAMENTO_TITULO.DATA, PAGAMENTO_TITULO.CODIGO_TIPO_BAIXA,\n"
        "       PAGAMENTO_TITULO.USUARIO, PAGAMENTO_TITULO.DATA_CRIACAO,\n"
        "       NVL(PAGAMENTO_TITULO.ACRESCIMO1, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO2, 0) ACRESCIMOS,\n"
        "       NVL(PAGAMENTO_TITULO.DESCONTO1, 0) + NVL(PAGAMENTO_TITULO.DESCONTO2, 0) DESCONTOS,\n"
        "       PAGAMENTO_TITULO.VALOR_LIQUIDO, PAGAMENTO_TITULO.VALOR_BRUTO, T.DESCONTO_DIARIO, IP.CIFRA,\n"
        "       PAGAMENTO_TITULO.VALOR_COTACAO, PAGAMENTO_TITULO.OBSERVACAO,\n"
        "       NVL(AG.CODIGO_BANCO, 0) CODIGO_BANCO, NVL(AG.CODIGO_AGENCIA, '0') CODIGO_AGENCIA, NVL(CC.NUMERO_CONTA, '0') NUMERO_CONTA,\n"
        "       '(' || MB.CODIGO_ESPECIE_MOVIMENTO || ') ' || MB.DOCUMENTO DOCUMENTO,\n"
        "       0 ESTORNO, 'Aprovado' SITUACAO, 'Pagar' DESCRICAO_ORIGEM_LANCAMENTO\n"
        "  FROM TOLVA_FIN.PAGAMENTO_TITULO\n"
        " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR\n"
        "  LEFT JOIN TOLVA_FIN.INDICE IP ON IP.CODIGO_INDICE = PAGAMENTO_TITULO.MOEDA_PAGAMENTO\n"
        "  LEFT JOIN TOLVA_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = PAGAMENTO_TITULO.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
        "  LEFT JOIN TOLVA_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE\n"
        "  LEFT JOIN TOLVA_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
        " WHERE PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
        " /*FILTRO*/\n");
    // A reversal pair nets to zero in the settled total.
    return QStringLiteral(
               "SELECT /*PRG #4044*/ X.*,\n"
               "       CASE WHEN T0.CODIGO_INDICE <> CFG0.MOEDA_NACIONAL\n"
               "            THEN (T0.VALOR - ROUND(TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T0.SEQUENCIAL_TITULO_PAGAR, :HOJE, T0.CODIGO_INDICE), 2))\n"
               "                 * TOLVA_FIN.VALOR_INDICE(T0.CODIGO_INDICE, :HOJE)\n"
               "            ELSE TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:sequencial) END VALOR_ABERTO,\n"
               "       SUM(CASE WHEN X.SITUACAO = 'Aprovado' THEN DECODE(X.ESTORNO, 1, -1, 1) * X.VALOR_LIQUIDO ELSE 0 END) OVER () VALOR_LIQUIDADO\n"
               "  FROM (%1UNION ALL\n%2UNION ALL\n%3UNION ALL\n%4UNION ALL\n%5) X\n"
               " CROSS JOIN TOLVA_FIN.TITULO_PAGAR T0\n"
               " CROSS JOIN TOLVA.CONFIG_TOLVA CFG0\n"
               " WHERE T0.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
               " ORDER BY X.DATA, X.DATA_CRIACAO")
        .arg(pagamentos, RamoFatura(QStringLiteral("TOLVA_FIN.PAGAMENTO_FATURA"), QStringLiteral("Aprovado"), QString(), true),
             RamoFatura(QStringLiteral("TOLVA_GER.PAGAMENTO_FATURA_WF"), QStringLiteral("Aguardando Aprovação"),
                        QStringLiteral(" AND PF.SITUACAO = 'P'"), false),
             RamoEstorno("ID_MOVIMENTO_ESTORNADO", 0), RamoEstorno("ID_MOVIMENTO_GERADO", 1));
}

// The payment currency of the title's n-th payment in a foreign currency,
// payments numbered in the order they were made.
QString MoedaEstrangeiraPaga(int n, const QString &parametro)
{
    // The window function numbers the rows in the inner query because Oracle does not let
    // ROW_NUMBER be filtered in the WHERE of its own level. When the title has fewer than n
    // foreign payments the subquery gives NULL, which LiquidadoEm turns into a total of 0. The
    // parameter is passed as text, so the caller decides which bind name it has to fill.
    return QStringLiteral("(SELECT Y.MOEDA_PAGAMENTO FROM (SELECT P.MOEDA_PAGAMENTO,\n"
                          "        ROW_NUMBER() OVER (ORDER BY P.ID_PAGAMENTO_TITULO) NUMERO\n"
                          "   FROM TOLVA_FIN.PAGAMENTO_TITULO P, TOLVA.CONFIG_TOLVA C2\n"
                          "  WHERE P.SEQUENCIAL_TITULO_PAGAR = %2 AND P.MOEDA_PAGAMENTO <> C2.MOEDA_NACIONAL) Y\n"
                          "  WHERE Y.NUMERO = %1)")
        .arg(n)
        .arg(parametro);
}

// Net paid in a currency: payments by their currency, invoice payments by the title's.
QString LiquidadoEm(const QString &moeda)
{
    // Each sum is wrapped in NVL because SUM over no rows is NULL and would make the whole
    // addition NULL. A NULL currency matches no payment and fails the CASE as well, so the result
    // is then 0. The text refers to T and :sequencial, which the surrounding query has to supply.
    return QStringLiteral("(NVL((SELECT SUM(P.VALOR_LIQUIDO) FROM TOLVA_FIN.PAGAMENTO_TITULO P\n"
                          "       WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = %1), 0)\n"
                          "  + CASE WHEN T.CODIGO_INDICE = %1 THEN NVL((SELECT SUM(F.VALOR_LIQUIDO) FROM TOLVA_FIN.PAGAMENTO_FATURA F\n"
                          "       WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial), 0) ELSE 0 END)")
        .arg(moeda);
}

// Gives one row with three settled totals: national currency and two foreign ones. The foreign
// totals depend on the two binds read from Q_ConfigTolva, so that query has to be open before this
// one runs.
QString SqlResumo()
{
    // The configured currency wins only when the international account setting is 0 or empty and
    // something was settled in it; otherwise the total is taken in the currency really paid. With
    // the setting at 0 and 250 settled in the configured currency the result is 250; with nothing
    // settled in it, the sum in the paid currency appears.
    auto estrangeira = [](const QString &configurada, const QString &paga) {
        return QStringLiteral("CASE WHEN NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) = 0 AND %1 <> 0 THEN %1 ELSE %2 END")
            .arg(LiquidadoEm(configurada), LiquidadoEm(paga));
    };
    // A title kept in foreign currency 1 adds no invoice payments to the national total, because
    // LiquidadoEm already counts them in the foreign one; adding them here too would show the same
    // money twice.
    return QStringLiteral("SELECT /*PRG #4044*/\n"
                          "       NVL((SELECT SUM(P.VALOR_LIQUIDO) FROM TOLVA_FIN.PAGAMENTO_TITULO P\n"
                          "             WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO = C.MOEDA_NACIONAL), 0)\n"
                          "       + CASE WHEN T.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1 THEN 0\n"
                          "              ELSE NVL((SELECT SUM(F.VALOR_LIQUIDO) FROM TOLVA_FIN.PAGAMENTO_FATURA F\n"
                          "                         WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial), 0) END valor_liquidado_n,\n"
                          "       %1 valor_liquidado1_e,\n"
                          "       %2 valor_liquidado2_e\n"
                          "  FROM TOLVA_FIN.TITULO_PAGAR T, TOLVA.CONFIG_TOLVA C\n"
                          " WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial")
        .arg(estrangeira(QStringLiteral("C.MOEDA_ESTRANGEIRA1"), QStringLiteral(":moeda_internacional1")),
             estrangeira(QStringLiteral("C.MOEDA_ESTRANGEIRA2"), QStringLiteral(":moeda_internacional2")));
}

// Serves both sides of a conversion: lado is the item column that leads to the title, valor the
// expression shown as the amount, and agrupa adds DISTINCT. The first two go into the SQL as plain
// text, so they have to be fixed names from the code and not user input.
QString SqlConversao(const char *lado, const char *valor, bool agrupa)
{
    // The quoted aliases, with their accents and blanks, are the field names that the conversion
    // grids, header texts and cell drawing look up, so they have to match letter by letter.
    // Joining on the company as well drops titles whose company differs from that of the
    // conversion.
    return QStringLiteral(
               "SELECT /*PRG #4044*/ %3 T.CODIGO_EMPRESA_LOCAL \"Local\", T.CODIGO_EMPRESA \"Empresa\", T.SEQUENCIAL_TITULO_PAGAR \"Chave\",\n"
               "       E.CODIGO_ESPECIE \"Esp\", T.NUMERO_TITULO \"Número Título\", T.DATA_EMISSAO \"Emissão\",\n"
               "       T.DATA_VENCIMENTO \"Vencimento\", %2 \"Valor\", F.RAZAO_SOCIAL \"Fornecedor\",\n"
               "       C.SEQUENCIAL_CONVERSAO \"Conversão\", C.DATA \"Data\"\n"
               "  FROM TOLVA_FIN.ITEM_CONVERSAO_PAGAR I\n"
               " INNER JOIN TOLVA_FIN.CONVERSAO_TITULO_PAGAR C ON C.SEQUENCIAL_CONVERSAO = I.SEQUENCIAL_CONVERSAO\n"
               " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = I.%1 AND T.CODIGO_EMPRESA = C.CODIGO_EMPRESA\n"
               " INNER JOIN TOLVA_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
               "  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
               " WHERE I.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO\n"
               " ORDER BY T.SEQUENCIAL_TITULO_PAGAR")
        .arg(QString::fromLatin1(lado), QString::fromLatin1(valor), agrupa ? QStringLiteral("DISTINCT") : QString());
}

// Collects the invoices of a title from three sources: the title's own invoice column, the
// due-date rows in VENCIMENTOS_NOTA, and the invoices of a settlement in ACERTO. The first source
// steps aside when the invoice has due-date rows or the title belongs to a settlement, so the same
// link is not listed twice. The shared key bind appears in all three branches and is set once by
// Q_NotaEntradaBeforeOpen.
QString SqlNotaEntrada()
{
    // Shared by the three branches so that their columns stay aligned for the UNION ALL. Only the
    // paid amount and the purchase order differ and come in as markers. ADIANTAMENTO stays NULL
    // unless the title's origin is A.
    const QString colunas = QStringLiteral(
        "SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,\n"
        "       CAT.NUMERO || ' - ' || CAT.DESCRICAO CATEGORIA, N.VALOR_TOTAL, %1 VALOR_PAGO,\n"
        "       CASE WHEN T.ORIGEM = 'A' THEN T.VALOR END ADIANTAMENTO, %2 ORDEM_COMPRA\n");
    // Cut to 250 characters, so an invoice with many purchase orders shows only the start of the
    // list.
    const QString ordemCompra =
        QStringLiteral("SUBSTR(TOLVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250)");
    // A LEFT JOIN, so an invoice without a category is still listed.
    const QString categoria = QStringLiteral(
        "  LEFT JOIN TOLVA_MAT.CATEGORIA_NOTA_ENTRADA CAT ON CAT.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n");
    // The paid amount is the invoice total in the first and third branches and the due-date amount
    // in the second. An invoice of 900 split into due dates of 300 on three titles therefore shows
    // 300 as paid on each of them. Sorting is done outside the union so that it covers all the
    // branches together.
    return QStringLiteral("SELECT /*PRG #4044*/ * FROM (\n") +
           colunas.arg(QStringLiteral("N.VALOR_TOTAL"), ordemCompra) +
           QStringLiteral("  FROM TOLVA_FIN.TITULO_PAGAR T\n"
                          " INNER JOIN TOLVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n") +
           categoria +
           QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND NOT EXISTS (SELECT 1 FROM TOLVA_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)\n"
                          "   AND NOT EXISTS (SELECT 1 FROM TOLVA_PEC.ACERTO_FORMA_PAGAMENTO AF WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
                          "UNION ALL\n") +
           colunas.arg(QStringLiteral("V.VALOR_PAGO"), ordemCompra) +
           QStringLiteral("  FROM TOLVA_MAT.VENCIMENTOS_NOTA V\n"
                          " INNER JOIN TOLVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA\n"
                          " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR\n") +
           categoria +
           QStringLiteral(" WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                          "UNION ALL\n") +
           colunas.arg(QStringLiteral("N.VALOR_TOTAL"), QStringLiteral("A.ORDEM_GADO || ' - ' || TO_CHAR(A.DATA, 'DD/MM/YYYY')")) +
           QStringLiteral("  FROM TOLVA_PEC.ACERTO_FORMA_PAGAMENTO AF\n"
                          " INNER JOIN TOLVA_PEC.ACERTO A ON A.ID_ACERTO = AF.ID_ACERTO\n"
                          " INNER JOIN TOLVA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.ID_ACERTO = A.ID_ACERTO\n"
                          " INNER JOIN TOLVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = ANF.SEQUENCIAL_NOTA_ENTRADA\n"
                          " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = AF.SEQUENCIAL_TITULO_PAGAR\n") +
           categoria +
           QStringLiteral(" WHERE AF.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                          ") ORDER BY DATA_ENTRADA, NOTA_ENTRADA");
}

// The compensation of an advance: six kinds of rows, each for an advance
// title that is not rejected, has an allocation line with an existing
// commitment and is no travel advance.
QString SqlTotal()
{
    // Common tail of all six branches: %1 takes extra joins after the title table and %2 extra
    // conditions after the last NOT EXISTS. Each insertion brings its own leading line break, and
    // an empty string simply removes the marker. Since the origin test is here, a title that is no
    // advance yields no row in any branch, and the outer GROUP BY then returns nothing.
    const QString adiantamento = QStringLiteral(
        "  FROM TOLVA_FIN.TITULO_PAGAR T%1\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R'\n"
        "   AND EXISTS (SELECT 1 FROM TOLVA_FIN.CUSTO_TITULO_PAGAR CT, TOLVA_GER.EMPENHO EM\n"
        "                WHERE CT.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND EM.CODIGO_EMPENHO = CT.CODIGO_EMPENHO)\n"
        "   AND NOT EXISTS (SELECT 1 FROM TOLVA_VEN.ADIANTAMENTO_VIAGEM AV WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)%2\n");
    // Keeps the single-invoice branch and the zero branch away from advances that already have
    // due-date rows, whose amounts the second branch counts.
    const QString semVencimentos = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM TOLVA_MAT.VENCIMENTOS_NOTA VN WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
    // The NVL matters: without due-date rows the sum would be NULL, and the occurrence branch
    // would compensate NULL instead of the full value.
    const QString pagoPorVencimentos = QStringLiteral(
        "NVL((SELECT SUM(VN.VALOR_PAGO) FROM TOLVA_MAT.VENCIMENTOS_NOTA VN WHERE VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0)");
    // Used only by the zero branch, which stands in when the advance has no refund either.
    const QString semRessarcimento = QStringLiteral(
        "NOT EXISTS (SELECT 1 FROM TOLVA_FIN.ADIANTAMENTO_FORNECEDOR AF, TOLVA_FIN.ADIANTAMENTO_RESARCIMENTO AR\n"
        "             WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR)");
    QStringList ramos;
    // The refunded part is the receivable's value less what is still open: 500 with 200 open
    // counts 300. The occurrence branch compensates what the due dates left, so for an advance of
    // 1000 with 300 in due dates it adds 700 and the balance becomes 0. A single linked invoice
    // counts at most the advance itself: 1500 against 1000 counts 1000. The last branch adds only
    // zeros, so an untouched advance still shows its full value as balance.
    ramos << QStringLiteral("/*TITULOS RESARCIDOS*/\nSELECT T.VALOR VALOR_ADIANTAMENTO, 0 COMPENSADO,\n"
                            "       TR.VALOR - TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER, SYSDATE) RESARCIDO\n") +
                 adiantamento.arg(QStringLiteral(
                                      "\n INNER JOIN TOLVA_FIN.ADIANTAMENTO_FORNECEDOR AF ON AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                                      " INNER JOIN TOLVA_FIN.ADIANTAMENTO_RESARCIMENTO AR ON AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR\n"
                                      " INNER JOIN TOLVA_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER"),
                                  QString())
          << QStringLiteral("/*COMPENSADOS*/\nSELECT T.VALOR, VN.VALOR_PAGO, 0\n") +
                 adiantamento.arg(QStringLiteral("\n INNER JOIN TOLVA_MAT.VENCIMENTOS_NOTA VN ON VN.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR"),
                                  QString())
          << QStringLiteral("/*COMPENSADO COM OCORRENCIA*/\nSELECT T.VALOR, T.VALOR - %1, 0\n").arg(pagoPorVencimentos) +
                 adiantamento.arg(QString(), QStringLiteral(
                                                 "\n   AND EXISTS (SELECT 1 FROM TOLVA_FIN.HISTORICO_OCORRENCIA H, TOLVA_FIN.PARAMETROS PA\n"
                                                 "                WHERE PA.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND H.ID_OCORRENCIA_PAGAR = PA.OCORRENCIA_ADIANTAMENTO\n"
                                                 "                  AND H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"))
          << QStringLiteral("/*COMPENSADOS COM UMA NOTA*/\nSELECT T.VALOR, CASE WHEN N.VALOR_TOTAL < T.VALOR THEN N.VALOR_TOTAL ELSE T.VALOR END, 0\n") +
                 adiantamento.arg(QStringLiteral("\n INNER JOIN TOLVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA"),
                                  QStringLiteral("\n   AND ") + semVencimentos)
          << QStringLiteral("/*COMPENSADOS TIPO BAIXA*/\nSELECT T.VALOR, P.VALOR_PAGO, 0\n") +
                 adiantamento.arg(QStringLiteral("\n INNER JOIN TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P ON P.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR"),
                                  QString())
          << QStringLiteral("SELECT T.VALOR, 0, 0\n") +
                 adiantamento.arg(QString(), QStringLiteral("\n   AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL AND ") + semVencimentos +
                                                 QStringLiteral("\n   AND ") + semRessarcimento);
    // All branches carry the same title value, so grouping by it leaves one row. An advance of
    // 1000 with 300 and 200 compensated and 100 refunded gives a balance of 400. UNION ALL is
    // needed here: a plain UNION would merge two equal instalments of 200 into one.
    return QStringLiteral("SELECT /*PRG #4044*/ VALOR_ADIANTAMENTO, SUM(COMPENSADO) T_COMPENSADO, SUM(RESARCIDO) T_RESARCIDO,\n"
                          "       VALOR_ADIANTAMENTO - (SUM(COMPENSADO) + SUM(RESARCIDO)) SALDO\n"
                          "  FROM (\n") +
           ramos.join(QStringLiteral("UNION ALL\n")) + QStringLiteral(") GROUP BY VALOR_ADIANTAMENTO");
}

// Sets one display format on several fields of an open dataset. Names the result does not have are
// skipped, so a misspelt name shows up only as an unformatted column.
void Formata(db::TDataSet &d, std::initializer_list<const char *> campos, const QString &formato)
{
    for (const char *n : campos)
        if (db::TField *f = d.FindField(QString::fromLatin1(n)))
            f->SetDisplayFormat(formato);
}

// Builds a read-only grid from pairs of field name and heading, all with the same column width.
// The caller still has to place it with SetBounds or SetAlign.
ui::TDBGrid *Grade(QWidget *pai, const QString &nome, db::TDataSource *ds,
                   std::initializer_list<std::pair<const char *, const char *>> colunas, int largura = 110)
{
    auto *g = new ui::TDBGrid(pai, nome);
    g->ReadOnly = true;
    // Decoded as UTF-8 because the conversion grids use field names with accents, which Latin-1
    // would turn into names the query does not have.
    for (const auto &[campo, titulo] : colunas)
        g->AddColumn(QString::fromUtf8(campo), QString::fromUtf8(titulo), largura);
    g->SetDataSource(ds);
    return g;
}

// Builds a label 18 pixels high and returns it so that the caller can style or keep it. It shares
// its name with the Texto that turns a field value into a string; the arguments decide which one
// is called.
ui::TLabel *Texto(QWidget *pai, const QString &nome, const QString &texto, int x, int y, int w = 90)
{
    auto *l = new ui::TLabel(pai, nome, texto);
    l->SetBounds(x, y, w, 18);
    return l;
}

// Builds a right-aligned text bound to one field, so that amounts line up under each other. With a
// null source and an empty field name it is only a placed control without data. The Valor that
// runs a query with binds is another overload, told apart by its arguments.
ui::TDBText *Valor(QWidget *pai, const QString &nome, db::TDataSource *ds, const QString &campo, int x, int y, int w = 100)
{
    auto *t = new ui::TDBText(pai, nome, ds, campo);
    t->SetBounds(x, y, w, 18);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return t;
}

} // namespace

// Prepares the queries, their handlers and the controls of the read-only tabs, without opening any
// query; that is left to AbreVisoes, AbreVisoesFinais and other callers. It has to run once before
// those, because it stores the SQL text that AbreVisoes puts back and creates the controls the
// handlers touch.
void TF_Titulo_Pagar_Detalhe::CriaVisoes()
{
    db::TDataSource *ds = &Browse->DS_TituloPagar;
    // One row per query keeps name, database and data source wiring in a single loop. A new query
    // that feeds controls needs its source here, or the bound controls stay empty.
    struct TConsulta {
        db::TQuery *q;
        db::TDataSource *fonte;
        const char *nome;
    } consultas[] = {
        {&Q_Baixa, &DSQ_Baixa, "Q_Baixa"},
        {&Q_ConfigTolva, nullptr, "Q_ConfigTolva"},
        {&Q_Resumo, &DS_Resumo, "Q_Resumo"},
        {&Q_Cotacao, &DS_Cotacao, "Q_Cotacao"},
        {&Q_ConversaoOrigem, &ds_ConversaoOrigem, "Q_ConversaoOrigem"},
        {&Q_ConversaoDestino, &ds_ConversaoDestino, "Q_ConversaoDestino"},
        {&Q_NotaEntrada, &DS_NotaEntrada, "Q_NotaEntrada"},
        {&Q_TipoBaixa, &DS_TipoBaixa, "Q_TipoBaixa"},
        {&Q_Total, &Ds_Total, "Q_Total"},
        {&Q_TitulosAdiantamento, &DS_TitulosAdiantamento, "Q_TitulosAdiantamento"},
        {&Q_HistoricoCancelamento, &dsHistoricoCancelamento, "Q_HistoricoCancelamento"},
        {&Q_HistoricoCancelamentoPagFor, &DTS_HistoricoCancelamentoPagFor, "Q_HistoricoCancelamentoPagFor"},
    };
    for (const TConsulta &c : consultas) {
        c.q->Name = QString::fromLatin1(c.nome);
        c.q->DatabaseName = QStringLiteral("Data_Base");
        // Q_ConfigTolva has no source because its values only feed the binds of Q_Resumo and no
        // control shows them.
        if (c.fonte)
            c.fonte->SetDataSet(c.q);
    }
    Q_Baixa.SQL().SetText(SqlBaixa());
    // Declared as date and time so that the creation time of a payment is kept as well as its day.
    for (const char *d : {"DATA", "DATA_CRIACAO"})
        Q_Baixa.DeclareFieldType(QString::fromLatin1(d), db::ftDateTime);
    // The bind name occurs in both subqueries but is set once, in AbreVisoes. Besides the account
    // setting, the row carries the currencies of the title's first and second foreign payments, or
    // NULL where there is none.
    Q_ConfigTolva.SQL().SetText(QStringLiteral("SELECT /*PRG #4044*/ C.CONTA_MOEDA_INTERNACIONAL,\n       %1 MOEDA_INTERNACIONAL1,\n"
                                               "       %2 MOEDA_INTERNACIONAL2\n  FROM TOLVA.CONFIG_TOLVA C")
                                    .arg(MoedaEstrangeiraPaga(1, QStringLiteral(":sequencial_titulo_pagar")),
                                         MoedaEstrangeiraPaga(2, QStringLiteral(":sequencial_titulo_pagar"))));
    Q_Resumo.SQL().SetText(SqlResumo());
    // For origin T the exchange value is the one stored on the title; for other origins it is
    // looked up for the index and the date in HOJE. COTACAO_HOJE is looked up in both cases.
    Q_Cotacao.SQL().SetText(QStringLiteral(
        "SELECT DECODE(:ORIGEM, 'T', :VALOR, TOLVA_FIN.VALOR_INDICE(:CODIGO_INDICE,:HOJE)) VALOR_CAMBIO,\n"
        "       TOLVA_FIN.VALOR_INDICE(:CODIGO_INDICE,:HOJE) COTACAO_HOJE FROM DUAL"));
    // Oracle gives DECODE the type of its first result, here the bind :VALOR, so the type is
    // declared rather than left to what that bind happens to be.
    for (const char *n : {"VALOR_CAMBIO", "COTACAO_HOJE"})
        Q_Cotacao.DeclareFieldType(QString::fromLatin1(n), db::ftFloat);
    // The origin side shows the amount of each conversion item, so a title used by two items keeps
    // two rows.
    Q_ConversaoOrigem.SQL().SetText(SqlConversao("SEQUENCIAL_TITULO_ORIGEM", "I.VALOR", false));
    // The destination side shows the title's own value and needs DISTINCT: a target title reached
    // by three items would otherwise appear three times with its full value.
    Q_ConversaoDestino.SQL().SetText(SqlConversao("SEQUENCIAL_TITULO_DESTINO", "T.VALOR", true));
    Q_NotaEntrada.SQL().SetText(SqlNotaEntrada());
    // Looks at the link from the advance's side: the titles that this advance helped to pay.
    // Q_TitulosAdiantamento reads the same table from the other side.
    Q_TipoBaixa.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ P.*, F.RAZAO_SOCIAL, T.NUMERO_TITULO, T.DATA_BAIXA\n"
        "  FROM TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P\n"
        " INNER JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
        "  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
        " WHERE P.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE\n"
        " ORDER BY P.SEQUENCIAL_TITULO_PAGAR"));
    Q_Total.SQL().SetText(SqlTotal());
    // The advances used to pay this title. The window sum repeats the grand total on each row, so
    // a single bound text can show it whichever row is current.
    Q_TitulosAdiantamento.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ A.SEQUENCIAL_TITULO_PAGAR, A.NUMERO_TITULO, A.VALOR, A.DATA_BAIXA, A.CODIGO_FORNECEDOR,\n"
        "       F.RAZAO_SOCIAL, P.VALOR_PAGO, SUM(P.VALOR_PAGO) OVER () TOTAL_PAGO\n"
        "  FROM TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P\n"
        " INNER JOIN TOLVA_FIN.TITULO_PAGAR A ON A.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_ADIANTAMENTO\n"
        "  LEFT JOIN TOLVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR\n"
        " WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
        " ORDER BY A.SEQUENCIAL_TITULO_PAGAR"));
    // HISTORICO_CANCELAMENTO_LIQUIDA is narrowed by TIPO 'P' as well as by the document key;
    // without it, rows of another type with the same number could mix in. The newest cancellation
    // comes first.
    Q_HistoricoCancelamento.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ H.DATA_CRIACAO, H.DATA, H.USUARIO, H.VALOR FROM TOLVA_FIN.HISTORICO_CANCELAMENTO_LIQUIDA H\n"
        " WHERE H.TIPO = 'P' AND H.ID_DOCUMENTO = :sequencial_titulo ORDER BY H.DATA_CRIACAO DESC"));
    Q_HistoricoCancelamento.DeclareFieldType(QStringLiteral("DATA_CRIACAO"), db::ftDateTime);
    // The CASE blanks settlement dates before 1900, such as 30/12/1899, the day zero of day-number
    // dates, so an unset date does not show as a real one. DECODE has no default, so a return code
    // outside the four listed shows empty.
    Q_HistoricoCancelamentoPagFor.SQL().SetText(QStringLiteral(
        "SELECT /*PRG #4044*/ H.SEQUENCIAL_TITULO_PAGAR, PE.NUMERO_PAGAMENTO, PE.DATA_PAGAMENTO, M.MODALIDADE_PAGAMENTO,\n"
        "       DECODE(H.RETORNO, 'E', 'Enviado', 'O', 'OK', 'R', 'Rejeitado', 'F', 'Finalizado') RETORNO,\n"
        "       CASE WHEN H.DATA_BAIXA < TO_DATE('01/01/1900', 'DD/MM/YYYY') THEN NULL ELSE H.DATA_BAIXA END DATA_BAIXA,\n"
        "       H.USUARIO, H.DATA\n"
        "  FROM TOLVA_FIN.HISTORICO_CANCELAMENTO_PAGFOR H\n"
        "  LEFT JOIN TOLVA_FIN.PAGAMENTO_ELETRONICO PE ON PE.ID_PAGAMENTO_ELETRONICO = H.ID_PAGAMENTO_ELETRONICO\n"
        "  LEFT JOIN TOLVA_FIN.TITULO_PAGAR_MODALIDADE M ON M.ID_TITULO_PAGAR_MODALIDADE = H.ID_TITULO_PAGAR_MODALIDADE\n"
        " WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar ORDER BY H.DATA DESC"));
    for (const char *d : {"DATA_BAIXA", "DATA_PAGAMENTO"})
        Q_HistoricoCancelamentoPagFor.DeclareFieldType(QString::fromLatin1(d), db::ftDate);
    Q_HistoricoCancelamentoPagFor.DeclareFieldType(QStringLiteral("DATA"), db::ftDateTime);

    // Handlers are attached before anything opens, so the first opening already gets its formats
    // and binds. Each passes on the dataset it was called with, which lets most handlers serve
    // another query of the same shape.
    Q_Baixa.AfterOpen = [this](db::TDataSet &d) { Q_BaixaAfterOpen(d); };
    Q_Resumo.AfterOpen = [this](db::TDataSet &d) { Q_ResumoAfterOpen(d); };
    // Q_Cotacao and Q_NotaEntrada fill their own binds from the current title just before opening.
    // Code that reopens them needs only Close and Open, but the title's record has to be the
    // current one by then.
    Q_Cotacao.BeforeOpen = [this](db::TDataSet &d) { Q_CotacaoBeforeOpen(d); };
    Q_Cotacao.AfterOpen = [this](db::TDataSet &d) { Q_CotacaoAfterOpen(d); };
    Q_ConversaoOrigem.AfterOpen = [this](db::TDataSet &d) { Q_ConversaoOrigemAfterOpen(d); };
    Q_ConversaoDestino.AfterOpen = [this](db::TDataSet &d) { Q_ConversaoDestinoAfterOpen(d); };
    Q_NotaEntrada.BeforeOpen = [this](db::TDataSet &d) { Q_NotaEntradaBeforeOpen(d); };
    Q_NotaEntrada.AfterOpen = [this](db::TDataSet &d) { Q_NotaEntradaAfterOpen(d); };
    // Moving through the invoices and opening the list both lead to the same test, which keeps the
    // attachments button in step with the rows.
    Q_NotaEntrada.AfterScroll = [this](db::TDataSet &d) { Q_NotaEntradaAfterScroll(d); };
    Q_TipoBaixa.AfterOpen = [this](db::TDataSet &d) { Q_TipoBaixaAfterOpen(d); };
    Q_Total.AfterOpen = [this](db::TDataSet &d) { Q_TotalAfterOpen(d); };
    Q_TitulosAdiantamento.AfterOpen = [this](db::TDataSet &d) { Q_TitulosAdiantamentoAfterOpen(d); };
    Q_HistoricoCancelamento.AfterOpen = [this](db::TDataSet &d) { Q_HistoricoCancelamentoAfterOpen(d); };

    // ---- "Documento": exchange closing
    pnlFechamentoCambio = new ui::TPanel(TabSheet1, QStringLiteral("pnlFechamentoCambio"));
    pnlFechamentoCambio->SetBounds(8, 340, 420, 40);
    Texto(pnlFechamentoCambio, QStringLiteral("Label48"), QStringLiteral("Fechamento Câmbio"), 6, 11, 120);
    DBDateEdit5 = new ui::TcxDBDateEdit(pnlFechamentoCambio, QStringLiteral("DBDateEdit5"), ds, QStringLiteral("DATA_FECHAMENTO_CAMBIO"));
    DBDateEdit5->SetBounds(130, 8, 110, 22);
    DBEdit3 = new ui::TDBEdit(pnlFechamentoCambio, QStringLiteral("DBEdit3"), ds, QStringLiteral("VALOR_FECHAMENTO_CAMBIO"));
    DBEdit3->SetBounds(250, 8, 100, 22);
    // The closing value shares the exit handler of DBEdit7, so a change to that handler affects
    // this box too.
    DBEdit3->OnExit = [this](QObject *s) { DBEdit7Exit(s); };
    // Hidden until MostraFechamentoCambio has found that the title is in a foreign currency.
    pnlFechamentoCambio->SetVisible(false);

    // ---- "Histórico Pagamento"
    DBGrid1 = Grade(TabSheet3, QStringLiteral("DBGrid1"), &DSQ_Baixa,
                    {{"CONCILIADO", "Conc."}, {"DATA", "Data"}, {"CODIGO_TIPO_BAIXA", "Tipo"}, {"CIFRA", "Moeda"},
                     {"VALOR_BRUTO", "Bruto"}, {"ACRESCIMOS", "Acréscimos"}, {"DESCONTOS", "Descontos"},
                     {"VALOR_LIQUIDO", "Líquido"}, {"VALOR_COTACAO", "Cotação"}, {"CODIGO_BANCO", "Banco"},
                     {"CODIGO_AGENCIA", "Agência"}, {"NUMERO_CONTA", "Conta"}, {"SITUACAO", "Situação"},
                     {"DOCUMENTO", "Documento"}, {"OBSERVACAO", "Observações"}, {"USUARIO", "Usuário"},
                     {"DATA_CRIACAO", "Data Criação"}, {"DESCRICAO_ORIGEM_LANCAMENTO", "Origem"}},
                    80);
    DBGrid1->SetBounds(8, 8, 870, 190);
    // Only the drawing tells a reversal from a payment: ESTORNO is read from the row data and is
    // not a column of the grid.
    DBGrid1->OnDrawColumnCell = [this](QObject *s, ui::TGridDrawInfo &i) { DBGrid1DrawColumnCell(s, i); };
    b_imprimir = new ui::TSpeedButton(TabSheet3, QStringLiteral("b_imprimir"));
    b_imprimir->SetCaption(QStringLiteral("Im&prime"));
    b_imprimir->SetHint(QStringLiteral("Imprime Histórico Pagamento"));
    b_imprimir->SetBounds(8, 202, 90, 24);
    Panel3 = new ui::TPanel(TabSheet3, QStringLiteral("Panel3"));
    Panel3->SetBounds(8, 230, 870, 150);
    pLegenda = new ui::TPanel(Panel3, QStringLiteral("pLegenda"));
    Texto(pLegenda, QStringLiteral("Label43"), QStringLiteral("Legenda"), 6, 4);
    // The two legend colours are the ones DBGrid1DrawColumnCell uses, so they have to be changed
    // together.
    Texto(pLegenda, QStringLiteral("Label44"), QStringLiteral("Liquidação"), 6, 26)->SetFontColor(ui::clBlack);
    Texto(pLegenda, QStringLiteral("Label46"), QStringLiteral("Estorno"), 6, 46)->SetFontColor(ui::clRed);
    pMoedaNacional = new ui::TPanel(Panel3, QStringLiteral("pMoedaNacional"));
    lbMoedaNacional = Texto(pMoedaNacional, QStringLiteral("lbMoedaNacional"), QStringLiteral("Moeda Nacional"), 6, 4, 220);
    lbMoedaNacional->SetFontBold(true);
    Texto(pMoedaNacional, QStringLiteral("Label49"), QStringLiteral("Original"), 6, 24);
    // The rows of this panel are 18 pixels apart, at 24, 42, 60, 78, 96 and 114. LegendasMoedas
    // counts on the same steps when it hides a foreign row and moves the open amount up.
    Valor(pMoedaNacional, QStringLiteral("DBText29"), ds, QStringLiteral("VALOR_TITULO"), 130, 24);
    Texto(pMoedaNacional, QStringLiteral("Label50"), QStringLiteral("Atualizado"), 6, 42);
    Valor(pMoedaNacional, QStringLiteral("DBText30"), ds, QStringLiteral("VALOR_ATUALIZADO"), 130, 42);
    LbNacional = Texto(pMoedaNacional, QStringLiteral("LbNacional"), QStringLiteral("Liquidado"), 6, 60, 124);
    // The three settled totals come from Q_Resumo, while the original and updated values above
    // them come straight from the title record.
    Valor(pMoedaNacional, QStringLiteral("DBText31"), &DS_Resumo, QStringLiteral("valor_liquidado_n"), 130, 60);
    LbEstrangeira1 = Texto(pMoedaNacional, QStringLiteral("LbEstrangeira1"), QStringLiteral("Liquidado"), 6, 78, 124);
    DBText27 = Valor(pMoedaNacional, QStringLiteral("DBText27"), &DS_Resumo, QStringLiteral("valor_liquidado1_e"), 130, 78);
    LbEstrangeira2 = Texto(pMoedaNacional, QStringLiteral("LbEstrangeira2"), QStringLiteral("Liquidado"), 6, 96, 124);
    DBText15 = Valor(pMoedaNacional, QStringLiteral("DBText15"), &DS_Resumo, QStringLiteral("valor_liquidado2_e"), 130, 96);
    Label42 = Texto(pMoedaNacional, QStringLiteral("Label42"), QStringLiteral("Em Aberto"), 6, 114);
    // The source set here is only the starting one: Q_BaixaAfterOpen switches this text between
    // the history and the title record.
    DBText11 = Valor(pMoedaNacional, QStringLiteral("DBText11"), &DSQ_Baixa, QStringLiteral("VALOR_ABERTO"), 130, 114);
    pCotacao = new ui::TPanel(Panel3, QStringLiteral("pCotacao"));
    Texto(pCotacao, QStringLiteral("Label51"), QStringLiteral("Cotação"), 6, 4)->SetFontBold(true);
    Texto(pCotacao, QStringLiteral("Label52"), QStringLiteral("Câmbio"), 6, 24, 60);
    Valor(pCotacao, QStringLiteral("DBText32"), ds, QStringLiteral("VALOR_CAMBIO"), 60, 24, 90);
    Texto(pCotacao, QStringLiteral("Label53"), QStringLiteral("Hoje"), 6, 42, 60);
    DBTextCotacaoHoje = Valor(pCotacao, QStringLiteral("DBText33"), ds, QStringLiteral("COTACAO_HOJE"), 60, 42, 90);
    DBText35 = Valor(pCotacao, QStringLiteral("DBText35"), nullptr, QString(), 60, 114, 90);
    pMoedaEstrangeira = new ui::TPanel(Panel3, QStringLiteral("pMoedaEstrangeira"));
    lbMoedaEstrangeira = Texto(pMoedaEstrangeira, QStringLiteral("lbMoedaEstrangeira"), QStringLiteral("U$"), 6, 4, 150);
    lbMoedaEstrangeira->SetFontBold(true);
    Valor(pMoedaEstrangeira, QStringLiteral("DBText36"), ds, QStringLiteral("VALOR_TOTAL"), 6, 24);
    Valor(pMoedaEstrangeira, QStringLiteral("DBText37"), ds, QStringLiteral("VALOR_ATUALIZADO_DOLAR"), 6, 42);
    DBText41 = Valor(pMoedaEstrangeira, QStringLiteral("DBText41"), ds, QStringLiteral("VALOR_LIQUIDO_DOLAR"), 6, 78);
    DBText43 = Valor(pMoedaEstrangeira, QStringLiteral("DBText43"), nullptr, QString(), 6, 96);
    DBText42 = Valor(pMoedaEstrangeira, QStringLiteral("DBText42"), nullptr, QString(), 6, 114);
    // Has to come after the four panels are created, since it shows, hides and places all of them.
    // The national layout is the start until the title's currency is known.
    MostraPaineisMoeda(false);

    // ---- "Nota Entrada" / "Compensação"
    gbNotaEntrada = new ui::TGroupBox(TabSheet6, QStringLiteral("gbNotaEntrada"));
    gbNotaEntrada->SetCaption(QStringLiteral("Nota Entrada"));
    DBGridNotaEntrada = Grade(gbNotaEntrada, QStringLiteral("DBGridNotaEntrada"), &DS_NotaEntrada,
                              {{"NOTA_ENTRADA", "Nota Entrada"}, {"ESPECIE", "Espécie"}, {"SERIE", "Série"},
                               {"DATA_ENTRADA", "Data Entrada"}, {"DATA_EMISSAO", "Data Emissão"}, {"CATEGORIA", "Categoria"},
                               {"VALOR_TOTAL", "Valor Total"}, {"VALOR_PAGO", "Valor Pago"},
                               {"ADIANTAMENTO", "Valor Adiantamento"}, {"ORDEM_COMPRA", "Ordem Compra"}},
                              84);
    DBGridNotaEntrada->SetBounds(6, 18, 760, 130);
    DBGridNotaEntrada->SetShowFooter(true);
    // The footer adds up the paid amounts in the grid itself. The column is used without a test,
    // so VALOR_PAGO has to stay in the column list above; the same holds for the settlement type
    // grid.
    DBGridNotaEntrada->ColumnByField(QStringLiteral("VALOR_PAGO"))->FooterKind = ui::TSummaryKind::skSum;
    b_Vencimentos = new ui::TSpeedButton(gbNotaEntrada, QStringLiteral("b_Vencimentos"));
    b_Vencimentos->SetCaption(QStringLiteral("&Vencimentos"));
    b_Vencimentos->SetBounds(772, 18, 90, 24);
    b_AnexosNota = new ui::TSpeedButton(gbNotaEntrada, QStringLiteral("b_AnexosNota"));
    b_AnexosNota->SetCaption(QStringLiteral(" &Anexos"));
    b_AnexosNota->SetBounds(772, 46, 90, 24);
    // The Active test comes first so that IsEmpty is not asked of a closed query. The due-date
    // window receives the query itself and so works on the invoice that is current in the grid.
    b_Vencimentos->OnClick = [this](QObject *) {
        if (!Q_NotaEntrada.Active() || Q_NotaEntrada.IsEmpty())
            return;
        AbreVencimentosNotaEntrada(&Q_NotaEntrada);
    };
    // The enabled state is tested as well as the rows, so the handler does nothing while the
    // button is switched off.
    b_AnexosNota->OnClick = [this](QObject *) {
        if (b_AnexosNota->Enabled() && Q_NotaEntrada.Active() && !Q_NotaEntrada.IsEmpty())
            AbreAnexosNotaEntrada(Q_NotaEntrada.FieldValues(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")));
    };
    gbTipoBaixa = new ui::TGroupBox(TabSheet6, QStringLiteral("gbTipoBaixa"));
    gbTipoBaixa->SetCaption(QStringLiteral("Tipo Baixa"));
    DBGridTipoBaixa = Grade(gbTipoBaixa, QStringLiteral("DBGridTipoBaixa"), &DS_TipoBaixa,
                            {{"SEQUENCIAL_TITULO_PAGAR", "Chave"}, {"NUMERO_TITULO", "Número"}, {"RAZAO_SOCIAL", "Fornecedor"},
                             {"DATA_BAIXA", "Data Baixa"}, {"VALOR_PAGO", "Valor Pago"}});
    DBGridTipoBaixa->SetBounds(6, 18, 760, 90);
    DBGridTipoBaixa->SetShowFooter(true);
    DBGridTipoBaixa->ColumnByField(QStringLiteral("VALOR_PAGO"))->FooterKind = ui::TSummaryKind::skSum;
    p_Total = new ui::TPanel(TabSheet6, QStringLiteral("p_Total"));
    // Each pair holds a heading and the Q_Total field shown beside it. Headings contain accents
    // and are read as UTF-8; the field names are plain ASCII and also form the control names.
    const std::pair<const char *, const char *> totais[] = {
        {"Valor Título", "VALOR_ADIANTAMENTO"}, {"Compensado", "T_COMPENSADO"}, {"Ressarcido", "T_RESARCIDO"}, {"Saldo", "SALDO"}};
    int x = 6;
    // Each step takes 210 pixels: 80 for the heading, 110 for the value and a gap of 20. The
    // headings therefore start at 6, 216, 426 and 636.
    for (const auto &[rotulo, campo] : totais) {
        Texto(p_Total, QStringLiteral("Label_") + QString::fromLatin1(campo), QString::fromUtf8(rotulo), x, 8, 80);
        Valor(p_Total, QStringLiteral("DBText_") + QString::fromLatin1(campo), &Ds_Total, QString::fromLatin1(campo), x + 80, 8, 110);
        x += 210;
    }

    // ---- "Conversão"
    DBTextConversao = Valor(tbs_Conversao, QStringLiteral("DBTextConversao"), &ds_ConversaoDestino, QStringLiteral("Conversão"), 80, 8, 80);
    Texto(tbs_Conversao, QStringLiteral("Label54"), QStringLiteral("Conversão"), 8, 8, 70);
    Texto(tbs_Conversao, QStringLiteral("Label55"), QStringLiteral("Data"), 180, 8, 40);
    DBTextDataConversao = Valor(tbs_Conversao, QStringLiteral("DBTextDataConversao"), &ds_ConversaoDestino, QStringLiteral("Data"), 220, 8, 90);
    Texto(tbs_Conversao, QStringLiteral("Label56"), QStringLiteral("Valor"), 330, 8, 40);
    DBTextValorConversao = Valor(tbs_Conversao, QStringLiteral("DBTextValorConversao"), &ds_ConversaoDestino, QStringLiteral("Valor"), 370, 8, 110);
    // Both grids can share these columns because SqlConversao gives the two sides the same
    // aliases. The names have to match those aliases exactly, including accents and the blank in
    // "Número Título".
    const std::initializer_list<std::pair<const char *, const char *>> colunasConversao = {
        {"Local", "Local"}, {"Empresa", "Empresa"}, {"Chave", "Chave"}, {"Esp", "Esp"}, {"Número Título", "Número Título"},
        {"Emissão", "Emissão"}, {"Vencimento", "Vencimento"}, {"Valor", "Valor"}};
    dbg_Origem = Grade(tbs_Conversao, QStringLiteral("dbg_Origem"), &ds_ConversaoOrigem, colunasConversao, 100);
    dbg_Origem->SetBounds(8, 32, 870, 160);
    dbg_Destino = Grade(tbs_Conversao, QStringLiteral("dbg_Destino"), &ds_ConversaoDestino, colunasConversao, 100);
    dbg_Destino->SetBounds(8, 198, 870, 160);
    dbg_Origem->OnDrawColumnCell = [this](QObject *s, ui::TGridDrawInfo &i) { dbg_OrigemDrawColumnCell(s, i); };
    dbg_Destino->OnDrawColumnCell = [this](QObject *s, ui::TGridDrawInfo &i) { dbg_DestinoDrawColumnCell(s, i); };

    // ---- advances, cancellations
    DBGridAdiantamento = Grade(tabTitulosAdiantamento, QStringLiteral("DBGridAdiantamento"), &DS_TitulosAdiantamento,
                               {{"SEQUENCIAL_TITULO_PAGAR", "Chave"}, {"NUMERO_TITULO", "Número Título"}, {"VALOR", "Valor Título"},
                                {"DATA_BAIXA", "Data Baixa"}, {"RAZAO_SOCIAL", "Fornecedor"}, {"VALOR_PAGO", "Valor Pago"}},
                               130);
    DBGridAdiantamento->SetBounds(8, 8, 870, 300);
    Texto(tabTitulosAdiantamento, QStringLiteral("Label57"), QStringLiteral("Total Pago"), 650, 314, 80);
    // Bound to the window sum, so it shows the total for all the advances and not the amount of
    // the selected row.
    DBTextTotalPago = Valor(tabTitulosAdiantamento, QStringLiteral("DBTextTotalPago"), &DS_TitulosAdiantamento,
                            QStringLiteral("TOTAL_PAGO"), 740, 314, 130);
    DBGridCancelamento = Grade(tbHistoricoCancelamentoBaixa, QStringLiteral("DBGridCancelamento"), &dsHistoricoCancelamento,
                               {{"DATA_CRIACAO", "Cancelamento"}, {"USUARIO", "Usuário"}, {"DATA", "Baixa"}, {"VALOR", "Valor"}},
                               160);
    DBGridCancelamento->SetAlign(ui::alClient);
    DBGridCancelamentoPagFor = Grade(TabSheet7, QStringLiteral("DBGridCancelamentoPagFor"), &DTS_HistoricoCancelamentoPagFor,
                                     {{"SEQUENCIAL_TITULO_PAGAR", "Chave"}, {"NUMERO_PAGAMENTO", "Número Pagamento"},
                                      {"DATA_PAGAMENTO", "Data Pagamento"}, {"MODALIDADE_PAGAMENTO", "Modalidade"},
                                      {"RETORNO", "Retorno"}, {"DATA_BAIXA", "Data Baixa"}, {"USUARIO", "Usuário"}, {"DATA", "Data"}},
                                     105);
    DBGridCancelamentoPagFor->SetAlign(ui::alClient);
    // Kept so that AbreVisoes can start from the full text each time, even if Q_Baixa's SQL was
    // changed in the meantime. It has to be read after SetText above.
    sql_baixa = Q_Baixa.SQL().Text();
}

// ---- panels

void TF_Titulo_Pagar_Detalhe::MostraPaineisMoeda(bool estrangeira)
{
    // The legend and the national panel are shown in both layouts; only the quotation and foreign
    // panels depend on the currency.
    pLegenda->SetVisible(true);
    pMoedaNacional->SetVisible(true);
    pCotacao->SetVisible(estrangeira);
    pMoedaEstrangeira->SetVisible(estrangeira);
    // The panels take the height Panel3 has at this moment and do not follow later changes by
    // themselves.
    const int h = Panel3->Height();
    pLegenda->SetBounds(0, 0, 110, h);
    // With a foreign currency the four panels stand side by side with gaps of 2 pixels: 0 to 110,
    // 112 to 372, 374 to 544 and 546 to 746. Without one, the national panel takes 420 pixels.
    if (estrangeira) {
        pMoedaNacional->SetBounds(112, 0, 260, h);
        pCotacao->SetBounds(374, 0, 170, h);
        pMoedaEstrangeira->SetBounds(546, 0, 200, h);
    } else {
        pMoedaNacional->SetBounds(112, 0, 420, h);
    }
}

// Chooses the layout by comparing the title's currency index with the configured national one. The
// symbol is looked up only for a foreign title, as the panel that shows it is hidden otherwise.
void TF_Titulo_Pagar_Detalhe::PaineisPelaMoeda()
{
    const QVariant indice = T().FieldValues(QStringLiteral("CODIGO_INDICE"));
    // Compared as numbers, so the same index held as text on one side and as a number on the other
    // still counts as equal.
    const bool estrangeira = Numero(indice) != Numero(U_TOLVA::BuscaConfiguracao(QStringLiteral("MOEDA_NACIONAL")));
    MostraPaineisMoeda(estrangeira);
    if (estrangeira) {
        QString cifra;
        BuscaCifraMoeda(indice, cifra);
        lbMoedaEstrangeira->SetCaption(cifra);
    }
}

// Shows the exchange closing panel for titles in a foreign currency and, while a title is being
// edited, clears the closing data that a national title should not keep. Changing the currency of
// a title in edit from foreign to national therefore loses its closing date and value.
void TF_Titulo_Pagar_Detalhe::MostraFechamentoCambio()
{
    bool visivel = false;
    try {
        const QVariant nacional = U_TOLVA::BuscaConfiguracao(QStringLiteral("moeda_nacional"));
        visivel = Numero(T().FieldValues(QStringLiteral("CODIGO_INDICE"))) != Numero(nacional);
    } catch (const std::exception &) {
        // A failed read hides the panel but never touches the title's closing data.
        pnlFechamentoCambio->SetVisible(false);
        // Leaving here is essential: going on with visivel still false would be taken as a
        // national title and wipe its closing data during an edit.
        return;
    }
    pnlFechamentoCambio->SetVisible(visivel);
    // Only a title being changed loses the closing data of a currency it no
    // longer has; one that is only viewed stays as stored.
    if (visivel || !EmEdicao())
        return;
    db::TField &data = T().FieldByName(QStringLiteral("DATA_FECHAMENTO_CAMBIO"));
    db::TField &valor = T().FieldByName(QStringLiteral("VALOR_FECHAMENTO_CAMBIO"));
    // An empty date is left alone for the same reason as the rate below.
    if (!data.IsNull())
        data.Clear();
    // An empty rate stays empty: writing 0 would mark an untouched title changed.
    if (!valor.IsNull() && Numero(valor.Value()) != 0)
        valor.SetAsFloat(0);
}

// Returns the SQL together with its bind instead of running it, so the text and the key it needs
// stay in one place. The row holds the symbols of the national currency, of foreign currency 1 and
// of the currencies of the first two foreign payments, each NULL when there is none.
TF_Titulo_Pagar_Detalhe::TLeitura TF_Titulo_Pagar_Detalhe::LeituraLegendas() const
{
    return {QStringLiteral("SELECT /*PRG #4044*/\n"
                           "       (SELECT I.CIFRA FROM TOLVA_FIN.INDICE I WHERE I.CODIGO_INDICE = c.moeda_nacional) cifra_nacional,\n"
                           "       (SELECT I.CIFRA FROM TOLVA_FIN.INDICE I WHERE I.CODIGO_INDICE = c.moeda_estrangeira1) cifra_estrangeira1,\n"
                           "       c.conta_moeda_internacional,\n"
                           "       (SELECT I.CIFRA FROM TOLVA_FIN.INDICE I WHERE I.CODIGO_INDICE = %1) cifra_internacional1,\n"
                           "       (SELECT I.CIFRA FROM TOLVA_FIN.INDICE I WHERE I.CODIGO_INDICE = %2) cifra_internacional2\n"
                           "  FROM tolva.config_tolva c")
                .arg(MoedaEstrangeiraPaga(1, QStringLiteral(":sequencial_titulo_pagar")),
                     MoedaEstrangeiraPaga(2, QStringLiteral(":sequencial_titulo_pagar"))),
            {{QStringLiteral("sequencial_titulo_pagar"), T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))}}};
}

// Writes the currency symbols into the labels of the totals and shows only the settled rows that
// apply. The result is the pair primeira and segunda, which also decides where the open amount
// stands and how high Panel3 becomes.
void TF_Titulo_Pagar_Detalhe::LegendasMoedas()
{
    std::unique_ptr<db::TQuery> q;
    const TLeitura legendas = LeituraLegendas();
    U_TOLVA::AbreConsulta(q, legendas.first, legendas.second);
    const QString liquidado = QStringLiteral("Liquidado");
    // Label and values of one row appear and vanish together. The caption is written only when the
    // row is shown, for instance "Liquidado (US$) ", so hiding needs no symbol.
    auto linha = [&](ui::TLabel *rotulo, std::initializer_list<ui::TDBText *> valores, bool mostra, const QString &cifra) {
        rotulo->SetVisible(mostra);
        for (ui::TDBText *v : valores)
            v->SetVisible(mostra);
        if (mostra)
            rotulo->SetCaption(liquidado + QStringLiteral(" (") + cifra + QStringLiteral(") "));
    };
    bool primeira = false, segunda = false;
    if (!q->IsEmpty()) {
        lbMoedaNacional->SetCaption(QStringLiteral("Moeda Nacional (") + Texto(q->FieldValues(QStringLiteral("cifra_nacional"))) +
                                    QStringLiteral(") "));
        lbMoedaEstrangeira->SetCaption(Texto(T().FieldValues(QStringLiteral("CIFRA"))));
        // Has to run before the branches below: for a foreign title it sets the caption anew from
        // the symbol, and the last branch appends to that caption. Since the caption is rewritten
        // on each call, the appended part does not pile up from title to title.
        PaineisPelaMoeda();
        const QVariant e1 = q->FieldValues(QStringLiteral("cifra_estrangeira1"));
        const QVariant i1 = q->FieldValues(QStringLiteral("cifra_internacional1"));
        const QVariant i2 = q->FieldValues(QStringLiteral("cifra_internacional2"));
        const double conta = Numero(q->FieldValues(QStringLiteral("conta_moeda_internacional")));
        // Three outcomes. With no symbols at all and the setting at 0, this empty branch leaves
        // both flags false and the rows hidden. With no foreign payment and a setting other than
        // 1, one row appears under the configured foreign currency. Otherwise the currencies
        // really paid decide, one row for each symbol found.
        if (Vazio(e1) && Vazio(i1) && Vazio(i2) && conta == 0) {
        } else if (conta != 1 && Vazio(i1) && Vazio(i2)) {
            primeira = true;
            linha(LbEstrangeira1, {DBText27, DBText41}, true, Texto(e1));
        } else {
            lbMoedaEstrangeira->SetCaption(lbMoedaEstrangeira->Caption() + QStringLiteral(" (") + Texto(i1) + QStringLiteral(") "));
            primeira = !Vazio(i1);
            segunda = !Vazio(i2);
            linha(LbEstrangeira1, {DBText27, DBText41}, primeira, Texto(i1));
            linha(LbEstrangeira2, {DBText15, DBText43}, segunda, Texto(i2));
        }
    }
    // Also covers an empty result and rows left visible by the title shown before.
    if (!primeira)
        linha(LbEstrangeira1, {DBText27, DBText41}, false, QString());
    if (!segunda)
        linha(LbEstrangeira2, {DBText15, DBText43}, false, QString());
    // "Em Aberto" follows the last row shown.
    const int y = segunda ? 114 : primeira ? 96 : 78;
    for (QWidget *w : std::initializer_list<QWidget *>{Label42, DBText11, DBText35, DBText42})
        w->move(w->x(), y);
    Panel3->SetHeight(y + 26);
}

// ---- dataset and grid handlers

void TF_Titulo_Pagar_Detalhe::Q_BaixaAfterOpen(db::TDataSet &d)
{
    // Both totals are included although they are not grid columns, because the open amount is
    // shown by a bound text.
    Formata(d, {"ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "VALOR_BRUTO", "DESCONTO_DIARIO", "VALOR_ABERTO", "VALOR_COTACAO"},
            QStringLiteral("##,###,##0.00"));
    // Copies the format just given to the open amount, so the two totals look alike. It has to
    // follow the Formata call.
    if (db::TField *f = d.FindField(QStringLiteral("VALOR_LIQUIDADO")))
        f->SetDisplayFormat(d.FieldByName(QStringLiteral("VALOR_ABERTO")).DisplayFormat());
    DSQ_Baixa.Notify(db::TDataSource::Changed);
    // Without payments there is no row to carry VALOR_ABERTO, and the text would stay blank; the
    // title's updated value is shown in its place. The other branch has to bind it back, because
    // the same control may have been switched by the previous title.
    if (d.IsEmpty()) {
        DBText11->SetDataSource(&Browse->DS_TituloPagar);
        DBText11->SetDataField(QStringLiteral("VALOR_ATUALIZADO"));
    } else {
        DBText11->SetDataSource(&DSQ_Baixa);
        DBText11->SetDataField(QStringLiteral("VALOR_ABERTO"));
    }
}

namespace {
// Reads a field of any row by its position, without moving the dataset's cursor, which matters
// while the grid is painting. A grid without data, a negative row or an unknown field gives an
// empty value.
QVariant ValorNaLinha(ui::TDBGrid *grade, int linha, const QString &campo)
{
    ui::TGridData *dados = grade->Data();
    if (!dados || linha < 0)
        return {};
    const int indice = dados->FieldIndex(campo);
    return indice < 0 ? QVariant() : dados->Value(linha, indice);
}
} // namespace

void TF_Titulo_Pagar_Detalhe::DBGrid1DrawColumnCell(QObject *, ui::TGridDrawInfo &i)
{
    // The selected row of a focused grid is drawn in white and skips the reversal test, so its
    // text stays readable on the highlight. When the grid loses focus the row returns to its red
    // or black.
    if (i.Selected && i.GridFocused) {
        i.FontColor = ui::clWhite;
        return;
    }
    i.FontColor = Numero(ValorNaLinha(DBGrid1, i.Row, QStringLiteral("ESTORNO"))) == 1 ? ui::clRed : ui::clBlack;
}

void TF_Titulo_Pagar_Detalhe::Q_ResumoAfterOpen(db::TDataSet &d)
{
    Formata(d, {"valor_liquidado_n", "valor_liquidado1_e", "valor_liquidado2_e"}, QStringLiteral(",0.00"));
    // The bound texts show the values in their new formats.
    DS_Resumo.Notify(db::TDataSource::Changed);
}

// Sets the values on the query given, so that the show's copy sent ahead
// (AntecipaExibicao) carries the same ones.
void TF_Titulo_Pagar_Detalhe::Q_CotacaoBeforeOpen(db::TDataSet &d)
{
    // The cast to a reference throws if the dataset is not a query, rather than going on with a
    // null pointer.
    auto &q = dynamic_cast<db::TQuery &>(d);
    // The origin comes from the radio group and not from the record, so the quotation follows a
    // choice that has not been saved yet.
    const QVariant origem = RG_Origem->ItemValue(RG_Origem->ItemIndex());
    q.ParamByName(QStringLiteral("ORIGEM")).SetAsString(Texto(origem));
    q.ParamByName(QStringLiteral("VALOR")).SetValue(T().FieldValues(QStringLiteral("VALOR_CAMBIO")));
    // A date, as the routine takes it: so typed, a first use on the server
    // is parsed and sent with it, not as a number of days it refuses.
    db::TParam &emissao = q.ParamByName(QStringLiteral("HOJE"));
    emissao.SetDataType(db::ftDateTime);
    // Here HOJE receives the title's issue date, unlike Q_Baixa, where the bind of the same name
    // is the server's current day. The rates of this query are therefore those of the issue date.
    emissao.SetValue(T().FieldValues(QStringLiteral("DATA_EMISSAO")));
    q.ParamByName(QStringLiteral("CODIGO_INDICE")).SetValue(T().FieldValues(QStringLiteral("CODIGO_INDICE")));
}

void TF_Titulo_Pagar_Detalhe::Q_CotacaoAfterOpen(db::TDataSet &d)
{
    Formata(d, {"VALOR_CAMBIO", "COTACAO_HOJE"}, QStringLiteral(",0.00"));
}

void TF_Titulo_Pagar_Detalhe::Q_ConversaoOrigemAfterOpen(db::TDataSet &d) { Formata(d, {"Valor"}, QStringLiteral(",0.00;-,0.00")); }
void TF_Titulo_Pagar_Detalhe::Q_ConversaoDestinoAfterOpen(db::TDataSet &d)
{
    // The section after the semicolon is the format for negative amounts and keeps their minus
    // sign.
    Formata(d, {"Valor"}, QStringLiteral(",0.00;-,0.00"));
    // The header texts of the tab are bound to this source and have to be told to show the value
    // in its new format.
    ds_ConversaoDestino.Notify(db::TDataSource::Changed);
}

namespace {
// The title on screen stands out in navy bold among the conversion's titles.
void DestacaTitulo(ui::TDBGrid *grade, const QVariant &chave, ui::TGridDrawInfo &i)
{
    if (i.Selected && i.GridFocused) {
        i.FontColor = ui::clWhite;
        return;
    }
    const QVariant linha = ValorNaLinha(grade, i.Row, QStringLiteral("Chave"));
    // The empty test comes first so that a row without a key is not taken for the title on screen
    // when both would read as the same number.
    const bool proprio = !Vazio(linha) && Numero(linha) == Numero(chave);
    i.FontColor = proprio ? ui::clNavy : ui::clBlack;
    // Set on each call, true or false, so bold does not depend on what the draw information held
    // before.
    i.Bold = proprio;
}
} // namespace

void TF_Titulo_Pagar_Detalhe::dbg_OrigemDrawColumnCell(QObject *, ui::TGridDrawInfo &i)
{
    DestacaTitulo(dbg_Origem, T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")), i);
}

void TF_Titulo_Pagar_Detalhe::dbg_DestinoDrawColumnCell(QObject *, ui::TGridDrawInfo &i)
{
    DestacaTitulo(dbg_Destino, T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")), i);
}

void TF_Titulo_Pagar_Detalhe::Q_NotaEntradaBeforeOpen(db::TDataSet &d)
{
    // Taken from the dataset passed in, so whichever query triggers the handler gets the key of
    // the current title.
    dynamic_cast<db::TQuery &>(d).ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))
        .SetValue(T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
}

void TF_Titulo_Pagar_Detalhe::Q_NotaEntradaAfterOpen(db::TDataSet &d)
{
    Formata(d, {"VALOR_TOTAL", "VALOR_PAGO", "ADIANTAMENTO"}, QStringLiteral(",0.00"));
    // Called directly so that the attachments button is right as soon as the list opens, including
    // when it opens empty.
    Q_NotaEntradaAfterScroll(d);
}

void TF_Titulo_Pagar_Detalhe::Q_NotaEntradaAfterScroll(db::TDataSet &d) { b_AnexosNota->SetEnabled(!d.IsEmpty()); }

void TF_Titulo_Pagar_Detalhe::Q_TipoBaixaAfterOpen(db::TDataSet &d) { Formata(d, {"VALOR_PAGO"}, QStringLiteral(",0.00")); }

void TF_Titulo_Pagar_Detalhe::Q_TotalAfterOpen(db::TDataSet &)
{
    // Works on the member and not on the dataset received, so the formats are applied only while
    // Q_Total itself is open.
    if (Q_Total.Active())
        Formata(Q_Total, {"VALOR_ADIANTAMENTO", "T_COMPENSADO", "T_RESARCIDO", "SALDO"}, QStringLiteral("##,###,##0.00"));
    Ds_Total.Notify(db::TDataSource::Changed);
}

void TF_Titulo_Pagar_Detalhe::Q_TitulosAdiantamentoAfterOpen(db::TDataSet &d)
{
    Formata(d, {"VALOR", "VALOR_PAGO", "TOTAL_PAGO"}, QStringLiteral(",0.00;-,0.00"));
    // The total paid is a bound text outside the grid and needs this notice to show its format.
    DS_TitulosAdiantamento.Notify(db::TDataSource::Changed);
}

void TF_Titulo_Pagar_Detalhe::Q_HistoricoCancelamentoAfterOpen(db::TDataSet &d)
{
    Formata(d, {"VALOR"}, QStringLiteral("##,###,##0.00"));
}

// Shows the sales order panel only when the title was compensated through a receivable
// transaction. The count itself is not displayed; only whether it is above zero matters.
void TF_Titulo_Pagar_Detalhe::ContaTitulosCompensados()
{
    const TLeitura compensados = LeituraCompensados();
    const QVariant n = Valor(compensados.first, compensados.second);
    pnlOrdemVenda->SetVisible(Numero(n) > 0);
    // isVisibleTo asks whether the panel would show if TabSheet1 were showing, so the test also
    // holds while another tab is in front. A plain isVisible would then be false and the exit
    // handler would not run.
    if (pnlOrdemVenda->isVisibleTo(TabSheet1))
        edtOrdemExpExit(nullptr);
}

TF_Titulo_Pagar_Detalhe::TLeitura TF_Titulo_Pagar_Detalhe::LeituraCompensados() const
{
    // Because of the GROUP BY the query gives one row per transaction, and no row at all instead
    // of a 0 when nothing matches. The inner joins can raise the count, for example when two
    // customers share the title's supplier code, which does no harm to a test for more than zero.
    return {QStringLiteral(
        "select /*PRG #4044*/ count(1) qtde_titulos_compensados\n"
        "  from tolva_fin.recebimento_fatura rf, tolva_fin.transacao_receber_pagar trp, tolva_fin.transacao_titulo_pagar ttp,\n"
        "       tolva_fin.transacao_tipo_baixa ttb, tolva_fin.transacao_liquidacao tl, tolva_fin.titulo_pagar tp,\n"
        "       tolva_fin.cliente cl, tolva_fin.tipo_baixa tb, tolva_fin.indice i\n"
        " where trp.sequencial_recebimento_fatura = rf.sequencial_recebimento_fatura\n"
        "   and ttp.id_transacao = trp.id_transacao\n"
        "   and ttb.id_transacao = trp.id_transacao\n"
        "   and tl.id_transacao = trp.id_transacao\n"
        "   and tp.sequencial_titulo_pagar = ttp.sequencial_titulo_pagar\n"
        "   and cl.codigo_fornecedor = tp.codigo_fornecedor\n"
        "   and tb.codigo_tipo_baixa = ttb.codigo_tipo_baixa\n"
        "   and tb.tipo = 'CD'\n"
        "   and i.codigo_indice = ttb.codigo_indice\n"
        "   and tp.sequencial_titulo_pagar = :sequencial_titulo_pagar\n"
        " group by tp.sequencial_titulo_pagar, trp.id_transacao"),
            {{QStringLiteral("sequencial_titulo_pagar"), T().FieldValues(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))}}};
}

// ---- opening by the show

void TF_Titulo_Pagar_Detalhe::AbreVisoes(const QVariant &chave)
{
    // Closed before its SQL is replaced. Putting back the stored text also removes any change made
    // to the query since the last title, so each title starts with its full history.
    Q_Baixa.Close();
    Q_Baixa.SQL().SetText(sql_baixa);
    Q_Baixa.ParamByName(QStringLiteral("sequencial")).SetValue(chave);
    // The server returns day and time as one number whose fraction is the time of day; floor keeps
    // the day, so 45123.75 becomes 45123 and the rate is looked up for a whole date.
    Q_Baixa.ParamByName(QStringLiteral("HOJE")).SetAsDate(std::floor(U_TOLVA::DataHoraServidor()));
    Q_Baixa.Open();
    // Printing is offered only when the history has rows.
    b_imprimir->SetEnabled(!Q_Baixa.IsEmpty());
    Q_ConfigTolva.Close();
    Q_ConfigTolva.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetValue(chave);
    // Has to be open before Q_Resumo is bound, since two of its fields become that query's
    // currencies. They are NULL for a title without foreign payments, and the foreign totals then
    // fall back to 0 unless the configured currency was used.
    Q_ConfigTolva.Open();
    Q_Resumo.Close();
    Q_Resumo.ParamByName(QStringLiteral("sequencial")).SetValue(chave);
    Q_Resumo.ParamByName(QStringLiteral("moeda_internacional1")).SetValue(Q_ConfigTolva.FieldValues(QStringLiteral("MOEDA_INTERNACIONAL1")));
    Q_Resumo.ParamByName(QStringLiteral("moeda_internacional2")).SetValue(Q_ConfigTolva.FieldValues(QStringLiteral("MOEDA_INTERNACIONAL2")));
    Q_Resumo.Open();
    Q_Cotacao.Close();
    // No bind is set here because Q_CotacaoBeforeOpen fills them from the current title. The
    // record therefore has to be on the same title as chave, or the quotation would belong to
    // another one.
    Q_Cotacao.Open();
}

void TF_Titulo_Pagar_Detalhe::AbreVisoesFinais(const QVariant &chave)
{
    // Closed first so that the new key takes effect on opening, as with the queries of AbreVisoes.
    Q_HistoricoCancelamento.Close();
    Q_HistoricoCancelamento.ParamByName(QStringLiteral("sequencial_titulo")).SetValue(chave);
    Q_HistoricoCancelamento.Open();
    // The tab is shown whether or not there are cancellations, so an empty grid there means that
    // none were recorded.
    tbHistoricoCancelamentoBaixa->SetTabVisible(true);
    ContaTitulosCompensados();
}
