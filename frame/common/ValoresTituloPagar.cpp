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
        " TOLVA__HOJE AS (SELECT TRUNC(SYSDATE) DIA, TRUNC(SYSDATE) + 1 AMANHA,"
        "                        COALESCE((SELECT C.MOEDA_NACIONAL FROM TOLVA.CONFIG_TOLVA C WHERE ROWNUM = 1), 1) MOEDA,"
        "                        (SELECT COUNT(*) FROM TOLVA.RESULTADO_ROTINA) FIXOS"
        "                   FROM DUAL),"
        " TOLVA__CHAVES AS (SELECT DISTINCT SEQUENCIAL_TITULO_PAGAR CHAVE FROM TOLVA__TITULOS),"
        // Settled up to the end of the day, each part grouped by title: title
        // payments in the title's currency (converted by their quotation when
        // paid in another), invoice payments, advances, less reversals.
        " TOLVA__PAGO AS (SELECT P.SEQUENCIAL_TITULO_PAGAR CHAVE,"
        "                        SUM(CASE WHEN P.MOEDA_PAGAMENTO IS NULL OR P.MOEDA_PAGAMENTO = COALESCE(T.CODIGO_INDICE, H.MOEDA)"
        "                                      OR COALESCE(P.VALOR_COTACAO, 0) <= 0 THEN P.VALOR_BRUTO"
        "                                 WHEN COALESCE(T.CODIGO_INDICE, H.MOEDA) = H.MOEDA THEN P.VALOR_BRUTO * P.VALOR_COTACAO"
        "                                 ELSE P.VALOR_BRUTO / P.VALOR_COTACAO END) VALOR"
        "                   FROM TOLVA__CHAVES K"
        "                   JOIN TOLVA_FIN.PAGAMENTO_TITULO P ON P.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                   JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                  CROSS JOIN TOLVA__HOJE H"
        "                  WHERE P.DATA IS NULL OR P.DATA < H.AMANHA"
        "                  GROUP BY P.SEQUENCIAL_TITULO_PAGAR),"
        " TOLVA__FATURA AS (SELECT F.SEQUENCIAL_TITULO_PAGAR CHAVE, SUM(F.VALOR_BRUTO) VALOR"
        "                     FROM TOLVA__CHAVES K"
        "                     JOIN TOLVA_FIN.PAGAMENTO_FATURA F ON F.SEQUENCIAL_TITULO_PAGAR = K.CHAVE"
        "                    CROSS JOIN TOLVA__HOJE H"
        "                    WHERE F.DATA IS NULL OR F.DATA < H.AMANHA"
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
        "                       WHERE E.DATA IS NULL OR E.DATA < H.AMANHA"
        "                       GROUP BY R.SEQUENCIAL_TITULO_PAGAR),"
        // Each row with its title's terms, settled and open values, under
        // names of their own; nothing is open once the title is settled on
        // or before the day, and nothing is known of a title that does not
        // exist.
        " TOLVA__TERMOS AS (SELECT V.*,"
        "                          CASE WHEN V.TOLVA__BAIXA < V.TOLVA__AMANHA THEN 0"
        "                               WHEN V.TOLVA__VALOR - V.TOLVA__ABATIMENTO - V.TOLVA__LIQUIDADO > 0"
        "                               THEN ROUND(V.TOLVA__VALOR - V.TOLVA__ABATIMENTO - V.TOLVA__LIQUIDADO, 2)"
        "                               WHEN V.TOLVA__LIQUIDADO IS NOT NULL THEN 0"
        "                          END TOLVA__ABERTO"
        "                     FROM (SELECT X.*, H.DIA TOLVA__DIA, H.AMANHA TOLVA__AMANHA, H.FIXOS TOLVA__FIXOS,"
        "                                  COALESCE(T.VALOR, 0) TOLVA__VALOR, COALESCE(T.ABATIMENTO, 0) TOLVA__ABATIMENTO,"
        "                                  T.DATA_BAIXA TOLVA__BAIXA, T.CODIGO_INDICE TOLVA__INDICE,"
        "                                  H.DIA - TRUNC(T.DATA_VENCIMENTO) TOLVA__ATRASO,"
        "                                  COALESCE(T.DATA_DESCONTO, T.DATA_VENCIMENTO) TOLVA__DESCONTO_ATE,"
        "                                  COALESCE(T.DESPESAS, 0) TOLVA__DESPESAS, COALESCE(T.MULTA, 0) TOLVA__MULTA,"
        "                                  COALESCE(T.JUROS_MULTA, 0) TOLVA__JUROS_MULTA, COALESCE(T.VALOR_JUROS, 0) TOLVA__VALOR_JUROS,"
        "                                  COALESCE(T.MORA_DIARIA, 0) TOLVA__MORA_DIARIA, COALESCE(T.JUROS_MORA, 0) TOLVA__JUROS_MORA,"
        "                                  T.TIPO_DESCONTO TOLVA__TIPO_DESCONTO, COALESCE(T.DESCONTO, 0) TOLVA__DESCONTO,"
        "                                  COALESCE(T.DESCONTO_DIARIO, 0) TOLVA__DESCONTO_DIARIO,"
        "                                  CASE WHEN T.SEQUENCIAL_TITULO_PAGAR IS NOT NULL"
        "                                       THEN COALESCE(PG.VALOR, 0) + COALESCE(FT.VALOR, 0) + COALESCE(AD.VALOR, 0) - COALESCE(ES.VALOR, 0)"
        "                                  END TOLVA__LIQUIDADO"
        "                             FROM TOLVA__TITULOS X"
        "                            CROSS JOIN TOLVA__HOJE H"
        "                             LEFT JOIN TOLVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = X.SEQUENCIAL_TITULO_PAGAR"
        "                             LEFT JOIN TOLVA__PAGO PG ON PG.CHAVE = X.SEQUENCIAL_TITULO_PAGAR"
        "                             LEFT JOIN TOLVA__FATURA FT ON FT.CHAVE = X.SEQUENCIAL_TITULO_PAGAR"
        "                             LEFT JOIN TOLVA__ADIANTADO AD ON AD.CHAVE = X.SEQUENCIAL_TITULO_PAGAR"
        "                             LEFT JOIN TOLVA__ESTORNADO ES ON ES.CHAVE = X.SEQUENCIAL_TITULO_PAGAR) V),"
        // The fixed results of the three routines, one per call's texts
        // (NULL: any call).
        " TOLVA__FIXO AS (SELECT UPPER(R.ROTINA) ROTINA, R.ARGUMENTOS, MIN(R.RESULTADO) RESULTADO"
        "                   FROM TOLVA.RESULTADO_ROTINA R"
        "                  WHERE UPPER(R.ROTINA) IN ('TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO',"
        "                                            'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO',"
        "                                            'TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO')"
        "                  GROUP BY UPPER(R.ROTINA), R.ARGUMENTOS)");
    // A routine's fixed result for a call's texts, else one for any call,
    // else the value worked out; looked for only while some result is fixed.
    const auto fixo = [](const char *rotina, const QString &textos, const QString &calculado) {
        const QString exato = QStringLiteral(" FROM TOLVA__FIXO F WHERE F.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.%1' AND F.ARGUMENTOS = %2")
                                  .arg(QLatin1String(rotina), textos);
        const QString qualquer = QStringLiteral(" FROM TOLVA__FIXO F WHERE F.ROTINA = 'TOLVA_FIN.PKG_TITULO_PAGAR.%1' AND F.ARGUMENTOS IS NULL")
                                     .arg(QLatin1String(rotina));
        return QStringLiteral("CASE WHEN Y.TOLVA__FIXOS = 0 THEN %1 WHEN EXISTS (SELECT 1%2) THEN (SELECT F.RESULTADO%2)"
                              " WHEN EXISTS (SELECT 1%3) THEN (SELECT F.RESULTADO%3) ELSE %1 END")
            .arg(calculado, exato, qualquer);
    };
    const QString dia = QStringLiteral("TO_CHAR(Y.SEQUENCIAL_TITULO_PAGAR) || '|' || TO_CHAR(Y.TOLVA__DIA - TO_DATE('30/12/1899', 'DD/MM/YYYY'))");
    // Updated value. Late: open value plus expenses, the fine (amount plus
    // percentage), the fixed interest and, per day late, the daily charge.
    // On time: open value plus expenses less the discount up to its date
    // (the due date when none) and the daily discount per day before the
    // due date. Never below zero. The days late are a number worked out
    // once per title, as the file's routine has them (the day less the due
    // date, negated for the days before it).
    static const QString atualizado = QStringLiteral(
        "CASE WHEN Y.TOLVA__ABERTO <= 0 THEN 0"
        " ELSE ROUND(GREATEST(0,"
        "        CASE WHEN Y.TOLVA__ATRASO > 0"
        "             THEN Y.TOLVA__ABERTO + Y.TOLVA__DESPESAS"
        "                  + (Y.TOLVA__MULTA + Y.TOLVA__ABERTO * Y.TOLVA__JUROS_MULTA / 100.0 + Y.TOLVA__VALOR_JUROS"
        "                     + Y.TOLVA__ATRASO * (Y.TOLVA__MORA_DIARIA + Y.TOLVA__ABERTO * Y.TOLVA__JUROS_MORA / 100.0))"
        "             ELSE Y.TOLVA__ABERTO + Y.TOLVA__DESPESAS"
        "                  - CASE WHEN Y.TOLVA__DESCONTO_ATE IS NULL OR Y.TOLVA__DESCONTO_ATE >= Y.TOLVA__DIA"
        "                         THEN CASE WHEN Y.TOLVA__TIPO_DESCONTO = 'P' THEN Y.TOLVA__ABERTO * Y.TOLVA__DESCONTO / 100.0"
        "                                   ELSE Y.TOLVA__DESCONTO END"
        "                         ELSE 0 END"
        "                  - CASE WHEN Y.TOLVA__ATRASO IS NOT NULL THEN (0 - Y.TOLVA__ATRASO) * Y.TOLVA__DESCONTO_DIARIO"
        "                         ELSE 0 END END), 2) END");
    // The rows' terms are read twice below, so that neither engine folds
    // them into the select and works out the open value again for each use.
    const QString select =
        QStringLiteral(" SELECT Y.*, %1 VALOR_ABERTO, %2 VALOR_ATUALIZADO, %3 VALOR_LIQUIDADO"
                       "   FROM TOLVA__TERMOS Y"
                       "  WHERE NOT EXISTS (SELECT 1 FROM TOLVA__TERMOS Z WHERE Z.TOLVA__FIXOS IS NULL)")
            .arg(fixo("VALOR_ABERTO", dia, QStringLiteral("Y.TOLVA__ABERTO")), fixo("VALOR_ATUALIZADO", dia, atualizado),
                 fixo("VALOR_LIQUIDADO", dia + QStringLiteral(" || '|' || TO_CHAR(Y.TOLVA__INDICE)"),
                      QStringLiteral("ROUND(Y.TOLVA__LIQUIDADO, 2)")));
    return sql.arg(titulos) + select;
}

} // namespace valorestitulo
