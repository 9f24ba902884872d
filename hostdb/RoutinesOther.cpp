// Routines of schemas TOLVA_FIS, TOLVA_GER and TOLVA_MAT: chart of
// accounts, accounting inconsistencies, cost distribution, suppliers.
#include "hostdb/RoutineSupport.h"

#include "platform/db/OracleFunctions.h"

namespace hostdb::detail {

namespace {

using db::Connection;
using db::ParamMode;

struct Share {
    QVariant empenho, objeto;
    double weight = 0;
};

// Writes cost lines of a title that share `amount` by weight, in cents; the
// last line takes the rounding rest so the lines add up to the amount.
void WriteCostLines(Connection &c, double title, const QList<Share> &shares, double amount, const QVariant &origem)
{
    double weights = 0;
    for (const Share &s : shares)
        weights += s.weight;
    if (shares.isEmpty() || weights <= 0 || amount <= 0)
        return;
    double written = 0;
    for (int i = 0; i < shares.size(); ++i) {
        const double value = i + 1 == shares.size() ? db::RoundDecimal(amount - written, 2)
                                                    : db::RoundDecimal(amount * shares[i].weight / weights, 2);
        written += value;
        c.Execute(QStringLiteral("INSERT INTO \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" (ID_CUSTO_TITULO_PAGAR, "
                                 "SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                  {c.NextSequenceValue(QStringLiteral("TOLVA_FIN.SQ_CUSTO_TITULO_PAGAR")), title, shares[i].objeto,
                   shares[i].empenho, value, origem});
    }
}

QList<Share> Shares(Connection &c, const QString &sql, const QVariant &key)
{
    QList<Share> shares;
    for (const QVariantList &r : c.SelectRows(sql, {ToNumber(key)}))
        shares.append({r.value(0), r.value(1), ToNumber(r.value(2))});
    return shares;
}

} // namespace

void RegisterOtherRoutines()
{
    // Account codes are hierarchical by prefix (3, 31, 3101): an account has
    // children when an account of its company extends its code.
    db::RegisterFunction(QStringLiteral("TOLVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS"), 1, [](Connection &c, QVariantList &args) {
        const QVariant n = c.SelectValue(
            QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIS.CONTA_CONTABIL\" P, \"TOLVA_FIS.CONTA_CONTABIL\" F "
                           " WHERE P.CODIGO_CONTA_CONTABIL = ?1 AND F.CODIGO_EMPRESA IS P.CODIGO_EMPRESA "
                           "   AND F.CODIGO_CONTA_CONTABIL <> P.CODIGO_CONTA_CONTABIL "
                           "   AND length(CAST(F.CONTA AS TEXT)) > length(CAST(P.CONTA AS TEXT)) "
                           "   AND substr(CAST(F.CONTA AS TEXT), 1, length(CAST(P.CONTA AS TEXT))) = CAST(P.CONTA AS TEXT)"),
            {ToNumber(args.value(0))});
        return QVariant(n.toLongLong() > 0 ? 1 : 0);
    });

    // The accounting of this connection queues its inconsistencies; recording
    // moves them into the connection's own INCONSISTENCIA_CONTABILIZACAO.
    db::RegisterProcedure(QStringLiteral("TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), {},
                          [](Connection &c, QVariantList &) {
                              c.Execute(QStringLiteral(
                                  "INSERT INTO temp.\"TOLVA_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                                  "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                                  "  FROM temp.\"TOLVA_FIS.INCONSISTENCIA_PENDENTE\""));
                              c.Execute(QStringLiteral("DELETE FROM temp.\"TOLVA_FIS.INCONSISTENCIA_PENDENTE\""));
                              return QVariant();
                          });
    db::RegisterProcedure(QStringLiteral("TOLVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), {},
                          [](Connection &c, QVariantList &) {
                              c.Execute(QStringLiteral("DELETE FROM temp.\"TOLVA_FIS.INCONSISTENCIA_PENDENTE\""));
                              return QVariant();
                          });

    // Shares the part of the title's value not yet distributed by the
    // table's percentages; a fully distributed title gets no new lines.
    db::RegisterProcedure(
        QStringLiteral("TOLVA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR"), {ParamMode::In, ParamMode::In},
        [](Connection &c, QVariantList &args) {
            const double title = ToNumber(args.value(1));
            const double rest = ToNumber(c.SelectValue(
                QStringLiteral("SELECT T.VALOR - (SELECT TOTAL(VALOR) FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" "
                               "                   WHERE SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) "
                               "  FROM \"TOLVA_FIN.TITULO_PAGAR\" T WHERE T.SEQUENCIAL_TITULO_PAGAR = ?1"),
                {title}));
            WriteCostLines(c, title,
                           Shares(c,
                                  QStringLiteral("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL "
                                                 "  FROM \"TOLVA_GER.TABELA_RATEIO_ITEM\" WHERE ID_TABELA_RATEIO = ?1 "
                                                 " ORDER BY rowid"),
                                  args.value(0)),
                           rest, QVariant());
            return QVariant();
        });

    // Replaces the title's lines by the invoice's distribution scaled to the
    // title's value (the title is one instalment of the invoice). The due date
    // does not change the distribution.
    db::RegisterProcedure(
        QStringLiteral("TOLVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR"),
        {ParamMode::In, ParamMode::In, ParamMode::In}, [](Connection &c, QVariantList &args) {
            const double title = ToNumber(args.value(1));
            const QList<Share> shares = Shares(
                c,
                QStringLiteral("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR FROM \"TOLVA_MAT.NOTA_ENTRADA_CUSTO\" "
                               " WHERE SEQUENCIAL_NOTA_ENTRADA = ?1 ORDER BY rowid"),
                args.value(0));
            if (shares.isEmpty())
                return QVariant();
            c.Execute(QStringLiteral("DELETE FROM \"TOLVA_FIN.CUSTO_TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1"), {title});
            WriteCostLines(c, title, shares,
                           ToNumber(c.SelectValue(QStringLiteral("SELECT VALOR FROM \"TOLVA_FIN.TITULO_PAGAR\" "
                                                                 " WHERE SEQUENCIAL_TITULO_PAGAR = ?1"),
                                                  {title})),
                           QStringLiteral("M"));
            return QVariant();
        });

    // 'B' (blocked) for a supplier whose registered entity is inactive,
    // otherwise the supplier's own situation.
    db::RegisterFunction(QStringLiteral("TOLVA_MAT.SITUACAO_FORNECEDOR"), 1, [](Connection &c, QVariantList &args) {
        return c.SelectValue(
            QStringLiteral("SELECT CASE WHEN E.ATIVA = 0 THEN 'B' ELSE F.SITUACAO END "
                           "  FROM \"TOLVA_MAT.FORNECEDOR\" F "
                           "  LEFT JOIN \"TOLVA_VEN.ENTIDADE\" E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                           " WHERE F.CODIGO_FORNECEDOR = ?1"),
            {ToNumber(args.value(0))});
    });

    // The stand-in keeps no purchase orders, so an invoice names none.
    db::RegisterFunction(QStringLiteral("TOLVA_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA"), 1,
                         [](Connection &, QVariantList &) { return QVariant(); });
}

} // namespace hostdb::detail
