#include "frame/common/ValoresTituloPagar.h"

namespace valorestitulo {

// The routines' rules as each engine's routines have them, step by step in
// the same order: the embedded file's routines compute in floating point,
// and a sum taken in another order may differ in its last digit.
QString ValoresHoje(const QString &titulos)
{
    static const QString sql = QStringLiteral(
        // The day, the national currency and whether any result is fixed, once:
        // a call's texts are made only then.
        "WITH TOLVA__TITULOS AS (%1),"
        " TOLVA__HOJE AS (SELECT TRUNC(SYSDATE) DIA,"
        "                        NVL((SELECT C.MOEDA_NACIONAL FROM TOLVA.CONFIG_TOLVA C WHERE ROWNUM = 1), 1) MOEDA,"
        "                        (SELECT COUNT(*) FROM TOLVA.RESULTADO_ROTINA) FIXOS"
        "                   FROM DUAL),"
        " TOLVA__CHAVES AS (SELECT DISTINCT SEQUENCIAL_TITULO_PAGAR CHAVE FROM TOLVA__TITULOS),"
        // Settled up to the end of the day, each part grouped by title: title
        // payments in the title's currency (converted by their quotation when
        // paid in another), invoice payments, advances, less reversals.
        " TOLVA__PAGO AS (SELECT P.SEQUENCIAL_TITULO_PAGAR CHAVE,"
        "                        SUM(CASE WHEN P.MOEDA_PAGAMENTO IS NULL OR P.MOEDA_PAGAMENTO = NVL(T.CODIGO_INDICE, H.MOEDA)"
        "                                      OR NVL(P.VALOR_COTACAO, 0) <= 0 THEN P.VALOR_BRUTO"
        "                                 WHEN NVL(T.CODIGO_INDICE, H.MOEDA) = H.MOEDA THEN P.VALOR_BRUTO * P.VALOR_COTACAO"
        "                                 ELSE P.VALOR_BRUTO / P.VALOR_COTACAO END) VALOR"
        "                   FROM TOLVA__CHAVES K"
        "                   JOIN TOLVA_FIN.PAGAMENTO_TITULO P ON P.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                   JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                  CROSS JOIN TOLVA__HOJE H"
        "                  WHERE P.DATA IS NULL OR P.DATA < H.DIA + 1"
        "                  GROUP BY P.SEQUENCIAL_TITULO_PAGAR),"
        " TOLVA__FATURA AS (SELECT F.SEQUENCIAL_TITULO_PAGAR CHAVE, SUM(F.VALOR_BRUTO) VALOR"
        "                     FROM TOLVA__CHAVES K"
        "                     JOIN TOLVA_FIN.PAGAMENTO_FATURA F ON F.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                    CROSS JOIN TOLVA__HOJE H"
        "                    WHERE F.DATA IS NULL OR F.DATA < H.DIA + 1"
        "                    GROUP BY F.SEQUENCIAL_TITULO_PAGAR),"
        " TOLVA__ADIANTADO AS (SELECT A.SEQUENCIAL_TITULO_PAGAR CHAVE, SUM(A.VALOR_PAGO) VALOR"
        "                        FROM TOLVA__CHAVES K"
        "                        JOIN TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO A ON A.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                       GROUP BY A.SEQUENCIAL_TITULO_PAGAR),"
        " TOLVA__ESTORNADO AS (SELECT R.SEQUENCIAL_TITULO_PAGAR CHAVE, SUM(R.VALOR_BRUTO) VALOR"
        "                        FROM TOLVA__CHAVES K"
        "                        JOIN TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO R ON R.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                        JOIN TOLVA_FIN.ESTORNO_PAGAMENTO E ON E.ID_ESTORNO_PAGAMENTO = R.ID_ESTORNO_PAGAMENTO"
        "                       CROSS JOIN TOLVA__HOJE H"
        "                       WHERE E.DATA IS NULL OR E.DATA < H.DIA + 1"
        "                       GROUP BY R.SEQUENCIAL_TITULO_PAGAR),"
        // The title's terms with its settled and open values; nothing is
        // open once the title is settled on or before the day.
        " TOLVA__TERMOS AS (SELECT V.*,"
        "                          CASE WHEN V.DATA_BAIXA < V.DIA + 1 THEN 0"
        "                               ELSE ROUND(GREATEST(0, NVL(V.VALOR, 0) - NVL(V.ABATIMENTO, 0) - V.LIQUIDADO), 2) END ABERTO"
        "                     FROM (SELECT K.CHAVE, H.DIA, T.VALOR, T.ABATIMENTO, T.DATA_BAIXA, T.CODIGO_INDICE,"
        "                                  TRUNC(T.DATA_VENCIMENTO) VENCIMENTO,"
        "                                  NVL(TRUNC(T.DATA_DESCONTO), TRUNC(T.DATA_VENCIMENTO)) LIMITE_DESCONTO,"
        "                                  NVL(T.DESPESAS, 0) DESPESAS, NVL(T.MULTA, 0) MULTA, NVL(T.JUROS_MULTA, 0) JUROS_MULTA,"
        "                                  NVL(T.VALOR_JUROS, 0) VALOR_JUROS, NVL(T.MORA_DIARIA, 0) MORA_DIARIA,"
        "                                  NVL(T.JUROS_MORA, 0) JUROS_MORA, T.TIPO_DESCONTO, NVL(T.DESCONTO, 0) DESCONTO,"
        "                                  NVL(T.DESCONTO_DIARIO, 0) DESCONTO_DIARIO,"
        "                                  NVL(PG.VALOR, 0) + NVL(FT.VALOR, 0) + NVL(AD.VALOR, 0) - NVL(ES.VALOR, 0) LIQUIDADO"
        "                             FROM TOLVA__CHAVES K"
        "                             JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                            CROSS JOIN TOLVA__HOJE H"
        "                             LEFT JOIN TOLVA__PAGO PG ON PG.CHAVE = K.CHAVE"
        "                             LEFT JOIN TOLVA__FATURA FT ON FT.CHAVE = K.CHAVE"
        "                             LEFT JOIN TOLVA__ADIANTADO AD ON AD.CHAVE = K.CHAVE"
        "                             LEFT JOIN TOLVA__ESTORNADO ES ON ES.CHAVE = K.CHAVE) V),"
        // The fixed results of the three routines, one per call's texts
        // (NULL: any call).
        " TOLVA__FIXO AS (SELECT UPPER(R.ROTINA) ROTINA, R.ARGUMENTOS, MIN(R.RESULTADO) RESULTADO"
        "                   FROM TOLVA.RESULTADO_ROTINA R"
        "                  WHERE UPPER(R.ROTINA) IN ('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO',"
        "                                            'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO',"
        "                                            'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO')"
        "                  GROUP BY UPPER(R.ROTINA), R.ARGUMENTOS)"
        // Updated value. Late: open value plus expenses, the fine (amount
        // plus percentage), the fixed interest and, per day late, the daily
        // charge. On time: open value plus expenses less the discount up to
        // its date (the due date when none) and the daily discount per day
        // before the due date. Never below zero.
        " SELECT X.*,"
        "        CASE WHEN FA.ROTINA IS NOT NULL THEN FA.RESULTADO WHEN GA.ROTINA IS NOT NULL THEN GA.RESULTADO"
        "             ELSE Y.ABERTO END VALOR_ABERTO,"
        "        CASE WHEN FU.ROTINA IS NOT NULL THEN FU.RESULTADO WHEN GU.ROTINA IS NOT NULL THEN GU.RESULTADO"
        "             WHEN Y.ABERTO <= 0 THEN 0"
        "             ELSE ROUND(GREATEST(0,"
        "                    CASE WHEN Y.VENCIMENTO IS NOT NULL AND Y.DIA > Y.VENCIMENTO"
        "                         THEN Y.ABERTO + Y.DESPESAS"
        "                              + (Y.MULTA + Y.ABERTO * Y.JUROS_MULTA / 100.0 + Y.VALOR_JUROS"
        "                                 + (Y.DIA - Y.VENCIMENTO) * (Y.MORA_DIARIA + Y.ABERTO * Y.JUROS_MORA / 100.0))"
        "                         ELSE Y.ABERTO + Y.DESPESAS"
        "                              - CASE WHEN Y.LIMITE_DESCONTO IS NULL OR Y.DIA <= Y.LIMITE_DESCONTO"
        "                                     THEN CASE WHEN Y.TIPO_DESCONTO = 'P' THEN Y.ABERTO * Y.DESCONTO / 100.0"
        "                                               ELSE Y.DESCONTO END"
        "                                     ELSE 0 END"
        "                              - CASE WHEN Y.VENCIMENTO IS NOT NULL THEN (Y.VENCIMENTO - Y.DIA) * Y.DESCONTO_DIARIO"
        "                                     ELSE 0 END END), 2) END VALOR_ATUALIZADO,"
        "        CASE WHEN FL.ROTINA IS NOT NULL THEN FL.RESULTADO WHEN GL.ROTINA IS NOT NULL THEN GL.RESULTADO"
        "             ELSE ROUND(Y.LIQUIDADO, 2) END VALOR_LIQUIDADO"
        "   FROM TOLVA__TITULOS X"
        "  CROSS JOIN TOLVA__HOJE H"
        "   LEFT JOIN TOLVA__TERMOS Y ON Y.CHAVE = X.SEQUENCIAL_TITULO_PAGAR"
        "   LEFT JOIN TOLVA__FIXO FA ON FA.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO'"
        "         AND FA.ARGUMENTOS = CASE WHEN H.FIXOS > 0 THEN TO_CHAR(X.SEQUENCIAL_TITULO_PAGAR) || '|'"
        "                                 || TO_CHAR(H.DIA - TO_DATE('30/12/1899', 'DD/MM/YYYY')) END"
        "   LEFT JOIN TOLVA__FIXO GA ON GA.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO' AND GA.ARGUMENTOS IS NULL"
        "   LEFT JOIN TOLVA__FIXO FU ON FU.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO'"
        "         AND FU.ARGUMENTOS = CASE WHEN H.FIXOS > 0 THEN TO_CHAR(X.SEQUENCIAL_TITULO_PAGAR) || '|'"
        "                                 || TO_CHAR(H.DIA - TO_DATE('30/12/1899', 'DD/MM/YYYY')) END"
        "   LEFT JOIN TOLVA__FIXO GU ON GU.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO' AND GU.ARGUMENTOS IS NULL"
        "   LEFT JOIN TOLVA__FIXO FL ON FL.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO'"
        "         AND FL.ARGUMENTOS = CASE WHEN H.FIXOS > 0 THEN TO_CHAR(X.SEQUENCIAL_TITULO_PAGAR) || '|'"
        "                                 || TO_CHAR(H.DIA - TO_DATE('30/12/1899', 'DD/MM/YYYY')) || '|' || TO_CHAR(Y.CODIGO_INDICE) END"
        "   LEFT JOIN TOLVA__FIXO GL ON GL.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO' AND GL.ARGUMENTOS IS NULL");
    return sql.arg(titulos);
}

} // namespace valorestitulo
