#pragma once
// The value routines of payable titles worked out for a whole set of titles
// in one statement, for totals over many titles.
#include <QString>

namespace valorestitulo {

// The rows of `titulos` (a statement whose rows carry
// SEQUENCIAL_TITULO_PAGAR; their other columns are kept) with what
//   TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(título, TRUNC(SYSDATE)),
//   TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(título, TRUNC(SYSDATE)),
//   TOLVA_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(título, TRUNC(SYSDATE), its own CODIGO_INDICE)
// give for each, as VALOR_ABERTO, VALOR_ATUALIZADO and VALOR_LIQUIDADO,
// fixed results (TOLVA.RESULTADO_ROTINA) included, and none for a title that
// does not exist; and columns of the statement's own, named TOLVA__*. The
// payments and reversals are grouped once for the set rather than read once
// per title and routine.
QString ValoresHoje(const QString &titulos);

} // namespace valorestitulo
