// Routines of schema TOLVA_FIN: title values, contract and invoice balances,
// index values, descriptions, releases and permissions.
#include "hostdb/RoutineSupport.h"
#include "platform/db/Errors.h"

#include <QDate>
#include <QStringList>
#include <algorithm>

namespace hostdb::detail {

namespace {

using db::Connection;

double Today(Connection &c)
{
    return Day(c.ServerNow());
}

// The day of a date argument; a missing date means today.
double DayArg(Connection &c, const QVariant &v)
{
    const auto days = ToDays(v);
    return days ? Day(*days) : Today(c);
}

double NationalCurrency(Connection &c)
{
    return ToNumber(c.SelectValue(QStringLiteral("SELECT MOEDA_NACIONAL FROM \"TOLVA.CONFIG_TOLVA\" LIMIT 1")), 1.0);
}

struct Title {
    double valor = 0, abatimento = 0;
    std::optional<double> baixa, vencimento, dataDesconto;
    double multa = 0, moraDiaria = 0, jurosMulta = 0, jurosMora = 0, valorJuros = 0;
    double descontoDiario = 0, despesas = 0, desconto = 0;
    QString tipoDesconto;
};

constexpr const char *kTitleColumns =
    "VALOR, ABATIMENTO, CODIGO_INDICE, DATA_BAIXA, DATA_VENCIMENTO, DATA_DESCONTO, MULTA, MORA_DIARIA, JUROS_MULTA, "
    "JUROS_MORA, VALOR_JUROS, DESCONTO_DIARIO, DESPESAS, DESCONTO, TIPO_DESCONTO";

// The title's terms from a row of kTitleColumns.
Title TitleOf(const QVariantList &r)
{
    Title t;
    t.valor = ToNumber(r[0]);
    t.abatimento = ToNumber(r[1]);
    t.baixa = ToDays(r[3]);
    t.vencimento = ToDays(r[4]);
    t.dataDesconto = ToDays(r[5]);
    t.multa = ToNumber(r[6]);
    t.moraDiaria = ToNumber(r[7]);
    t.jurosMulta = ToNumber(r[8]);
    t.jurosMora = ToNumber(r[9]);
    t.valorJuros = ToNumber(r[10]);
    t.descontoDiario = ToNumber(r[11]);
    t.despesas = ToNumber(r[12]);
    t.desconto = ToNumber(r[13]);
    t.tipoDesconto = ToText(r[14]);
    return t;
}

std::optional<Title> ReadTitle(Connection &c, const QVariant &key)
{
    if (IsNull(key))
        return std::nullopt;
    const QList<QVariantList> rows = c.SelectRows(
        QStringLiteral("SELECT %1 FROM \"TOLVA_FIN.TITULO_PAGAR\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1")
            .arg(QLatin1String(kTitleColumns)),
        {ToNumber(key)});
    if (rows.isEmpty())
        return std::nullopt;
    return TitleOf(rows.first());
}

// A title's terms with the principal settled up to the end of a day.
struct TitleOnDay {
    Title t;
    double settled = 0;
};

// The title and its settled principal in one statement: a browse computes
// the values of every title it totals. Settled in the currency `index`
// (the title's own when null): title payments (converted by their
// quotation when paid in another currency), invoice payments and advances
// set against the title, less reversals.
std::optional<TitleOnDay> ReadTitleOnDay(Connection &c, const QVariant &key, double day, const QVariant &index)
{
    if (IsNull(key))
        return std::nullopt;
    // The national currency and the currency settled in, as expressions
    // of the title's row: no table of their own for SQLite to build per call.
    static const QString national = QStringLiteral(
        "IFNULL(NULLIF((SELECT C.MOEDA_NACIONAL FROM \"TOLVA.CONFIG_TOLVA\" C LIMIT 1), ''), 1)");
    static const QString currency = QStringLiteral("IFNULL(?3, IFNULL(NULLIF(T.CODIGO_INDICE, ''), %1))").arg(national);
    static const QString sql =
        QStringLiteral(
            "SELECT %1, "
            "       (SELECT TOTAL(CASE WHEN P.MOEDA_PAGAMENTO IS NULL OR P.MOEDA_PAGAMENTO = %2 "
            "                            OR IFNULL(P.VALOR_COTACAO, 0) <= 0 THEN P.VALOR_BRUTO "
            "                          WHEN %2 = %3 THEN P.VALOR_BRUTO * P.VALOR_COTACAO "
            "                          ELSE P.VALOR_BRUTO / P.VALOR_COTACAO END) "
            "          FROM \"TOLVA_FIN.PAGAMENTO_TITULO\" P "
            "         WHERE P.SEQUENCIAL_TITULO_PAGAR = ?1 AND (P.DATA IS NULL OR P.DATA < ?2 + 1)) "
            "     + (SELECT TOTAL(F.VALOR_BRUTO) FROM \"TOLVA_FIN.PAGAMENTO_FATURA\" F "
            "         WHERE F.SEQUENCIAL_TITULO_PAGAR = ?1 AND (F.DATA IS NULL OR F.DATA < ?2 + 1)) "
            "     + (SELECT TOTAL(A.VALOR_PAGO) FROM \"TOLVA_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO\" A "
            "         WHERE A.SEQUENCIAL_TITULO_PAGAR = ?1) "
            "     - (SELECT TOTAL(R.VALOR_BRUTO) FROM \"TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO\" R "
            "          JOIN \"TOLVA_FIN.ESTORNO_PAGAMENTO\" E ON E.ID_ESTORNO_PAGAMENTO = R.ID_ESTORNO_PAGAMENTO "
            "         WHERE R.SEQUENCIAL_TITULO_PAGAR = ?1 AND (E.DATA IS NULL OR E.DATA < ?2 + 1)) "
            "  FROM \"TOLVA_FIN.TITULO_PAGAR\" T WHERE T.SEQUENCIAL_TITULO_PAGAR = ?1")
            .arg(QLatin1String(kTitleColumns), currency, national);
    const QList<QVariantList> rows = c.SelectRows(sql,
        {ToNumber(key), day, index});
    if (rows.isEmpty())
        return std::nullopt;
    TitleOnDay x;
    x.t = TitleOf(rows.first());
    x.settled = ToNumber(rows.first().value(15));
    return x;
}

// Open value on a day: face value less rebate and settled principal; nothing
// is open once the title is settled (DATA_BAIXA on or before the day).
QVariant OpenOf(const TitleOnDay &x, double day)
{
    if (x.t.baixa && Day(*x.t.baixa) <= day)
        return Round2(0);
    return Round2(std::max(0.0, x.t.valor - x.t.abatimento - x.settled));
}

QVariant OpenValue(Connection &c, const QVariant &key, double day)
{
    const auto x = ReadTitleOnDay(c, key, day, QVariant());
    return x ? OpenOf(*x, day) : QVariant();
}

// Updated value on a day. Late (after the due date): open value plus
// expenses, the fine (amount plus percentage), the fixed interest and, per
// day late, the daily charge (amount plus percentage of the open value).
// On time: open value plus expenses less the discount (percentage or amount)
// up to the discount date (the due date when none) and the daily discount
// per day before the due date. Never below zero.
QVariant UpdatedValue(Connection &c, const QVariant &key, double day)
{
    const auto x = ReadTitleOnDay(c, key, day, QVariant());
    if (!x)
        return QVariant();
    const Title *t = &x->t;
    const double open = OpenOf(*x, day).toDouble();
    if (open <= 0)
        return Round2(0);
    double value = open + t->despesas;
    const std::optional<double> due = t->vencimento ? std::optional<double>(Day(*t->vencimento)) : std::nullopt;
    if (due && day > *due) {
        const double late = day - *due;
        value += t->multa + open * t->jurosMulta / 100.0 + t->valorJuros
                 + late * (t->moraDiaria + open * t->jurosMora / 100.0);
    } else {
        const std::optional<double> discountUntil = t->dataDesconto ? std::optional<double>(Day(*t->dataDesconto)) : due;
        if (!discountUntil || day <= *discountUntil)
            value -= t->tipoDesconto == QLatin1String("P") ? open * t->desconto / 100.0 : t->desconto;
        if (due)
            value -= (*due - day) * t->descontoDiario;
    }
    return Round2(std::max(0.0, value));
}

// Value of an export invoice in its own currency: shipped weight (or
// quantity) times unit value over its containers.
std::optional<double> InvoiceValue(Connection &c, const QVariant &invoice)
{
    if (IsNull(invoice))
        return std::nullopt;
    const QList<QVariantList> rows = c.SelectRows(
        QStringLiteral("SELECT (SELECT TOTAL((CASE WHEN P.TIPO_UNIDADE = 'P' THEN P.PESO_EXPEDIDO "
                       "                          ELSE IFNULL(P.QUANTIDADE_EXPEDIDO, P.QUANTIDADE) END) * P.VALOR) "
                       "          FROM \"TOLVA_VEN.CONTAINER\" C "
                       "          JOIN \"TOLVA_VEN.CONTAINER_PRODUTO\" P ON P.ID_CONTAINER = C.ID_CONTAINER "
                       "         WHERE C.ID_INVOICE = I.ID_INVOICE) "
                       "  FROM \"TOLVA_VEN.INVOICE\" I WHERE I.ID_INVOICE = ?1"),
        {ToNumber(invoice)});
    if (rows.isEmpty())
        return std::nullopt;
    return ToNumber(rows.first().value(0));
}

// Amount of the invoice already linked to contracts (invoice currency),
// leaving out one movement; optionally only links dated up to a day and
// only links to contracts of one operation ('F' counts as 'P').
double InvoiceLinked(Connection &c, const QVariant &invoice, const QVariant &movement,
                     std::optional<double> untilDay, const QVariant &operation)
{
    return ToNumber(c.SelectValue(
        QStringLiteral("SELECT TOTAL(M.VALOR) FROM \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" M "
                       "  LEFT JOIN \"TOLVA_FIN.CONTRATO_CAMBIO\" CC ON CC.ID_CONTRATO_CAMBIO = M.ID_CONTRATO_CAMBIO "
                       " WHERE M.ID_INVOICE = ?1 AND M.ID_MOVIMENTO_CONTRATO_CAMBIO IS NOT ?2 "
                       "   AND (?3 IS NULL OR IFNULL(M.DATA_MOVIMENTO, CAST(M.DATA_CRIACAO AS INTEGER)) < ?3 + 1) "
                       "   AND (?4 IS NULL OR (CASE WHEN CC.OPERACAO = 'F' THEN 'P' ELSE CC.OPERACAO END) "
                       "                      = (CASE WHEN ?4 = 'F' THEN 'P' ELSE ?4 END))"),
        {ToNumber(invoice), IsNull(movement) ? QVariant() : QVariant(ToNumber(movement)),
         untilDay ? QVariant(*untilDay) : QVariant(), IsNull(operation) ? QVariant() : QVariant(ToText(operation))}));
}

QVariant InvoiceBalance(Connection &c, const QVariant &invoice, const QVariant &movement,
                        std::optional<double> untilDay, const QVariant &operation)
{
    const auto value = InvoiceValue(c, invoice);
    if (!value)
        return QVariant();
    return Round2(*value - InvoiceLinked(c, invoice, movement, untilDay, operation));
}

// Contract balance left to link: its total less the contract-currency value
// of its other links, expressed in the invoice's currency through the
// movement's invoice-to-contract rate when the movement has one.
QVariant ContractBalance(Connection &c, const QVariant &movement, const QVariant &contract)
{
    if (IsNull(contract))
        return QVariant();
    const QList<QVariantList> rows = c.SelectRows(
        QStringLiteral("SELECT VALOR_TOTAL FROM \"TOLVA_FIN.CONTRATO_CAMBIO\" WHERE ID_CONTRATO_CAMBIO = ?1"),
        {ToNumber(contract)});
    if (rows.isEmpty())
        return QVariant();
    const QVariant movementKey = IsNull(movement) ? QVariant() : QVariant(ToNumber(movement));
    const double used = ToNumber(c.SelectValue(
        QStringLiteral("SELECT TOTAL(IFNULL(VALOR_MOEDA_CONTRATO, VALOR)) FROM \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" "
                       " WHERE ID_CONTRATO_CAMBIO = ?1 AND ID_MOVIMENTO_CONTRATO_CAMBIO IS NOT ?2"),
        {ToNumber(contract), movementKey}));
    double balance = ToNumber(rows.first().value(0)) - used;
    if (!movementKey.isNull()) {
        const double rate = ToNumber(c.SelectValue(
            QStringLiteral("SELECT TAXA_CONVERSAO_INVOICE FROM \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" "
                           " WHERE ID_MOVIMENTO_CONTRATO_CAMBIO = ?1"),
            {movementKey}));
        if (rate > 0)
            balance /= rate;
    }
    return Round2(balance);
}

// Titles chosen for a receipt (TOLVA.CLAUSULA_IN key 0) of one payee, one
// column joined with ", " in key order; the receipt's date does not narrow
// the choice.
QVariant ChosenTitlesJoined(Connection &c, const QVariant &supplier, const QString &column)
{
    const QList<QVariantList> rows = c.SelectRows(
        QStringLiteral("SELECT %1 FROM \"TOLVA_FIN.TITULO_PAGAR\" T "
                       " WHERE T.CODIGO_FORNECEDOR = ?1 "
                       "   AND T.SEQUENCIAL_TITULO_PAGAR IN (SELECT NUMERO FROM \"TOLVA.CLAUSULA_IN\" WHERE CHAVE = 0) "
                       " ORDER BY T.SEQUENCIAL_TITULO_PAGAR")
            .arg(column),
        {ToNumber(supplier)});
    QStringList parts;
    for (const QVariantList &r : rows) {
        QVariant v = r.value(0);
        if (IsNull(v))
            continue;
        if (column.startsWith(QLatin1String("DATA_")))
            v = QDate(1899, 12, 30).addDays(qint64(Day(v.toDouble()))).toString(QStringLiteral("dd/MM/yyyy"));
        parts << ToText(v);
    }
    if (parts.isEmpty())
        return QVariant();
    return parts.join(QStringLiteral(", ")).left(4000);
}

} // namespace

void RegisterFinRoutines()
{
    const QString pkgTitulo = QStringLiteral("TOLVA_FIN.PKG_TITULO_PAGAR.");
    const QString pkgMov = QStringLiteral("TOLVA_FIN.PKG_MOVIMENTO_CONTRATO_CAMBIO.");

    // The index value of the exact day (the time is ignored); NULL when that
    // day has none. The national currency is worth 1 on days without a row.
    RegisterValueFunction(QStringLiteral("TOLVA_FIN.VALOR_INDICE"), 2, [](Connection &c, QVariantList &args) {
        if (IsNull(args.value(0)) || !ToDays(args.value(1)))
            return QVariant();
        const double index = ToNumber(args.value(0));
        const double day = Day(*ToDays(args.value(1)));
        const QList<QVariantList> rows = c.SelectRows(
            QStringLiteral("SELECT VALOR FROM \"TOLVA_FIN.MOVIMENTO_INDICE\" "
                           " WHERE CODIGO_INDICE = ?1 AND DATA >= ?2 AND DATA < ?2 + 1 ORDER BY DATA LIMIT 1"),
            {index, day});
        if (!rows.isEmpty())
            return rows.first().value(0);
        return index == NationalCurrency(c) ? QVariant(1.0) : QVariant();
    });

    // The species code padded to three characters, " - ", its description.
    db::RegisterFunction(QStringLiteral("TOLVA_FIN.ESPECIE"), 1, [](Connection &c, QVariantList &args) {
        const QList<QVariantList> rows = c.SelectRows(
            QStringLiteral("SELECT CODIGO_ESPECIE, DESCRICAO FROM \"TOLVA_FIN.ESPECIE_TITULO\" "
                           " WHERE SEQUENCIAL_ESPECIE_TITULO = ?1"),
            {ToNumber(args.value(0))});
        if (rows.isEmpty())
            return QVariant();
        return QVariant(ToText(rows.first().value(0)).leftJustified(3, QLatin1Char(' ')) + QStringLiteral(" - ")
                        + ToText(rows.first().value(1)));
    });

    // Whom the title pays: its favoured party's name, else the favoured
    // supplier, else the client, else the supplier.
    db::RegisterFunction(QStringLiteral("TOLVA_FIN.DESCRICAO_TITULO"), 1, [](Connection &c, QVariantList &args) {
        return c.SelectValue(
            QStringLiteral("SELECT COALESCE(T.RAZAO_SOCIAL_FAVORECIDO, FAV.RAZAO_SOCIAL, CL.RAZAO_SOCIAL, F.RAZAO_SOCIAL) "
                           "  FROM \"TOLVA_FIN.TITULO_PAGAR\" T "
                           "  LEFT JOIN \"TOLVA_MAT.FORNECEDOR\" FAV ON FAV.CODIGO_FORNECEDOR = NULLIF(T.CODIGO_FAVORECIDO, 0) "
                           "  LEFT JOIN \"TOLVA_FIN.CLIENTE\" CL ON CL.CODIGO_CLIENTE = T.CODIGO_CLIENTE "
                           "  LEFT JOIN \"TOLVA_MAT.FORNECEDOR\" F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
                           " WHERE T.SEQUENCIAL_TITULO_PAGAR = ?1"),
            {ToNumber(args.value(0))});
    });

    // Net value to pay is the updated value of the day (today by default).
    RegisterValueFunction(QStringLiteral("TOLVA_FIN.VALOR_LIQUIDO_PAGAR"), 1, [](Connection &c, QVariantList &args) {
        return UpdatedValue(c, args.value(0), Today(c));
    });
    RegisterValueFunction(QStringLiteral("TOLVA_FIN.VALOR_LIQUIDO_PAGAR"), 2, [](Connection &c, QVariantList &args) {
        return UpdatedValue(c, args.value(0), DayArg(c, args.value(1)));
    });

    // The account of a commitment in the unified chart: the active account
    // whose code is the commitment, of the company or of its head company.
    db::RegisterFunction(QStringLiteral("TOLVA_FIN.PROCURA_CONTA_EMPENHO"), 3, [](Connection &c, QVariantList &args) {
        if (IsNull(args.value(0)))
            return QVariant();
        return c.SelectValue(
            QStringLiteral("SELECT CC.CONTA FROM \"TOLVA_FIS.CONTA_CONTABIL\" CC "
                           " WHERE CC.CONTA = ?1 AND CC.ATIVA = 1 "
                           "   AND (CC.CODIGO_EMPRESA = ?2 OR CC.CODIGO_EMPRESA IN "
                           "        (SELECT CODIGO_EMPRESA FROM \"TOLVA_FIS.FILIAL\" WHERE CODIGO_EMPRESA_FILIAL = ?2)) "
                           " ORDER BY CC.CODIGO_EMPRESA = ?2 DESC LIMIT 1"),
            {ToNumber(args.value(0)), ToNumber(args.value(1))});
    });

    RegisterValueFunction(pkgTitulo + QStringLiteral("VALOR_ABERTO"), 1, [](Connection &c, QVariantList &args) {
        return OpenValue(c, args.value(0), Today(c));
    });
    RegisterValueFunction(pkgTitulo + QStringLiteral("VALOR_ABERTO"), 2, [](Connection &c, QVariantList &args) {
        return OpenValue(c, args.value(0), DayArg(c, args.value(1)));
    });
    RegisterValueFunction(pkgTitulo + QStringLiteral("VALOR_ATUALIZADO"), 2, [](Connection &c, QVariantList &args) {
        return UpdatedValue(c, args.value(0), DayArg(c, args.value(1)));
    });
    RegisterValueFunction(pkgTitulo + QStringLiteral("VALOR_LIQUIDADO"), 3, [](Connection &c, QVariantList &args) {
        // A day or currency that is no value refuses only a title that exists.
        double day = 0;
        QVariant index;
        try {
            day = DayArg(c, args.value(1));
            if (!IsNull(args.value(2)))
                index = ToNumber(args.value(2));
        } catch (const db::EDatabaseError &) {
            if (!ReadTitle(c, args.value(0)))
                return QVariant();
            throw;
        }
        const auto x = ReadTitleOnDay(c, args.value(0), day, index);
        return x ? Round2(x->settled) : QVariant();
    });
    // Cash paid for the title: net amounts of its payments less reversals.
    RegisterValueFunction(pkgTitulo + QStringLiteral("VALOR_PAGO"), 1, [](Connection &c, QVariantList &args) {
        if (!ReadTitle(c, args.value(0)))
            return QVariant();
        return Round2(ToNumber(c.SelectValue(
            QStringLiteral("SELECT (SELECT TOTAL(VALOR_LIQUIDO) FROM \"TOLVA_FIN.PAGAMENTO_TITULO\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1) "
                           "     + (SELECT TOTAL(VALOR_LIQUIDO) FROM \"TOLVA_FIN.PAGAMENTO_FATURA\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1) "
                           "     - (SELECT TOTAL(VALOR_LIQUIDO) FROM \"TOLVA_FIN.ESTORNO_PAGAMENTO_TITULO\" WHERE SEQUENCIAL_TITULO_PAGAR = ?1)"),
            {ToNumber(args.value(0))})));
    });
    // 1 when this user was released to give this title this due date.
    RegisterValueFunction(pkgTitulo + QStringLiteral("LIBERACAOVENCIMENTOPAGAR"), 5, [](Connection &c, QVariantList &args) {
        const auto due = ToDays(args.value(4));
        if (!due || IsNull(args.value(0)) || IsNull(args.value(1)) || IsNull(args.value(2)) || IsNull(args.value(3)))
            return QVariant(0);
        const QVariant n = c.SelectValue(
            QStringLiteral("SELECT COUNT(*) FROM \"TOLVA_FIN.LIBERACAO_VENCIMENTO_PAGAR\" "
                           " WHERE CODIGO_EMPRESA = ?1 AND CODIGO_FORNECEDOR = ?2 AND NUMERO_TITULO = ?3 "
                           "   AND UPPER(TRIM(USUARIO_LIBERADO)) = UPPER(TRIM(?4)) "
                           "   AND DATA_VENCIMENTO >= ?5 AND DATA_VENCIMENTO < ?5 + 1"),
            {ToNumber(args.value(0)), ToNumber(args.value(1)), ToText(args.value(2)), ToText(args.value(3)), Day(*due)});
        return QVariant(n.toLongLong() > 0 ? 1 : 0);
    });
    const std::pair<const char *, const char *> joined[] = {
        {"CONCATENA_NUMERO_TITULO", "T.NUMERO_TITULO"},
        {"CONCATENA_DATA_EMISSAO", "T.DATA_EMISSAO"},
        {"CONCATENA_DATA_VENCIMENTO", "T.DATA_VENCIMENTO"},
        {"CONCATENA_OBS_TITULO_RECIBO", "T.OBSERVACAO"},
    };
    for (const auto &[routine, column] : joined) {
        const QString col = QString::fromLatin1(column).mid(2);
        db::RegisterFunction(pkgTitulo + QString::fromLatin1(routine), 2, [col](Connection &c, QVariantList &args) {
            return ChosenTitlesJoined(c, args.value(0), col);
        });
    }

    // Open value of a receivable: its value less the links liquidated by the day.
    auto receivableOpen = [](Connection &c, const QVariant &key, double day) -> QVariant {
        const QList<QVariantList> rows = c.SelectRows(
            QStringLiteral("SELECT VALOR - (SELECT TOTAL(M.VALOR) FROM \"TOLVA_FIN.RECEBIMENTO_FATURA\" R "
                           "                  JOIN \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" M "
                           "                    ON M.ID_MOVIMENTO_CONTRATO_CAMBIO = R.ID_MOVIMENTO_CONTRATO_CAMBIO "
                           "                 WHERE R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER "
                           "                   AND M.DATA_LIQUIDACAO < ?2 + 1) "
                           "  FROM \"TOLVA_FIN.TITULO_RECEBER\" T WHERE T.SEQUENCIAL_TITULO_RECEBER = ?1"),
            {ToNumber(key), day});
        if (rows.isEmpty())
            return QVariant();
        return Round2(std::max(0.0, ToNumber(rows.first().value(0))));
    };
    RegisterValueFunction(QStringLiteral("TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO"), 1,
                          [receivableOpen](Connection &c, QVariantList &args) {
                              return receivableOpen(c, args.value(0), Today(c));
                          });
    RegisterValueFunction(QStringLiteral("TOLVA_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO"), 2,
                          [receivableOpen](Connection &c, QVariantList &args) {
                              return receivableOpen(c, args.value(0), DayArg(c, args.value(1)));
                          });

    RegisterValueFunction(pkgMov + QStringLiteral("RETORNA_SALDO_CONTRATO"), 2, [](Connection &c, QVariantList &args) {
        return ContractBalance(c, args.value(0), args.value(1));
    });
    // Financial balance of the invoice at the link date: links dated up to it.
    RegisterValueFunction(pkgMov + QStringLiteral("RETORNA_SALDO_INVOICE_FINANC"), 3, [](Connection &c, QVariantList &args) {
        return InvoiceBalance(c, args.value(1), args.value(0), DayArg(c, args.value(2)), QVariant());
    });
    // Balance left to apply: every other link, whatever its date (invoice first).
    RegisterValueFunction(pkgMov + QStringLiteral("RETORNA_SALDO_APLICACAO"), 2, [](Connection &c, QVariantList &args) {
        return InvoiceBalance(c, args.value(0), args.value(1), std::nullopt, QVariant());
    });
    // Balance for one operation: links to contracts of that operation up to the day.
    RegisterValueFunction(pkgMov + QStringLiteral("RETORNA_SALDO_INVOICE"), 4, [](Connection &c, QVariantList &args) {
        return InvoiceBalance(c, args.value(1), args.value(0), DayArg(c, args.value(2)), args.value(3));
    });

    // Received amount in the invoice's currency: the liquidated link plus
    // additions less discounts of the receipt.
    RegisterValueFunction(QStringLiteral("TOLVA_FIN.PKG_RECEBIMENTO_FATURA.VALOR_RECEBIMENTO_MOEDA"), 1,
                          [](Connection &c, QVariantList &args) {
                              return c.SelectValue(
                                  QStringLiteral("SELECT ROUND(IFNULL(M.VALOR, 0) + IFNULL(R.ACRESCIMO1, 0) + IFNULL(R.ACRESCIMO2, 0) "
                                                 "       - IFNULL(R.DESCONTO1, 0) - IFNULL(R.DESCONTO2, 0), 2) "
                                                 "  FROM \"TOLVA_FIN.RECEBIMENTO_FATURA\" R "
                                                 "  LEFT JOIN \"TOLVA_FIN.MOVIMENTO_CONTRATO_CAMBIO\" M "
                                                 "    ON M.ID_MOVIMENTO_CONTRATO_CAMBIO = R.ID_MOVIMENTO_CONTRATO_CAMBIO "
                                                 " WHERE R.SEQUENCIAL_RECEBIMENTO_FATURA = ?1"),
                                  {ToNumber(args.value(0))});
                          });

    // A kind listed for some users is theirs alone; an unlisted kind is open to all.
    db::RegisterFunction(QStringLiteral("TOLVA_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO"), 1,
                         [](Connection &c, QVariantList &args) {
                             const QVariant ok = c.SelectValue(
                                 QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM \"TOLVA_FIN.OCORRENCIA_PAGAR_USUARIO\" WHERE ID_OCORRENCIA_PAGAR = ?1) "
                                                "    OR EXISTS (SELECT 1 FROM \"TOLVA_FIN.OCORRENCIA_PAGAR_USUARIO\" "
                                                "                WHERE ID_OCORRENCIA_PAGAR = ?1 AND UPPER(USUARIO) = ?2)"),
                                 {ToNumber(args.value(0)), c.UserName()});
                             return QVariant(ok.toLongLong() ? 1 : 0);
                         });
}

} // namespace hostdb::detail
