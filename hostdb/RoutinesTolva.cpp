// Routines of schema TOLVA: session company and rights, formats, error texts,
// permitted companies, document formatting.
#include "hostdb/RoutineSupport.h"

#include "platform/db/OracleFunctions.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace hostdb::detail {

namespace {

using db::Connection;
using db::ParamMode;

// Key in the connection's state under which SET_EMPRESA stores the company and GET_EMPRESA reads
// it back; both go through this constant, so the two cannot drift apart.
const char *const kEmpresa = "EMPRESA";

// Keeps the digits and drops everything else: "12.345-6" gives "123456", and a text without digits
// gives an empty string. A sign or decimal separator vanishes too, so it fits document numbers,
// not amounts.
QString Digits(const QString &text)
{
    QString d;
    for (QChar ch : text)
        if (ch.isDigit())
            d += ch;
    return d;
}

// Punctuation by a pattern of '9's; text of another length comes back as is.
QVariant FormatDocument(const QVariant &value, const QString &pattern)
{
    if (IsNull(value))
        return QVariant();
    const QString digits = Digits(ToText(value));
    const int wanted = int(pattern.count(QLatin1Char('9')));
    // Only a text with no digit, or with more digits than the pattern has 9s, is handed back
    // unchanged; a shorter one is padded below. With the CPF pattern (eleven 9s) "1234567890" has
    // ten digits, becomes "01234567890" and prints as 012.345.678-90.
    if (digits.isEmpty() || digits.size() > wanted)
        return ToText(value);
    // Documents stored as numbers lose their leading zeros.
    const QString padded = digits.rightJustified(wanted, QLatin1Char('0'));
    QString out;
    int i = 0;
    // padded has exactly as many digits as the pattern has 9s, because longer texts have already
    // returned, so i cannot run past its end.
    for (QChar ch : pattern)
        out += ch == QLatin1Char('9') ? padded.at(i++) : ch;
    return out;
}

// A state registration is printed in groups of three digits; "ISENTO" and
// other words stay as typed.
QVariant FormatRegistration(const QVariant &value)
{
    if (IsNull(value))
        return QVariant();
    const QString text = ToText(value).trimmed();
    // One character other than a digit, dot, slash, blank or hyphen is enough to treat the value
    // as words; it then comes back trimmed but otherwise as typed.
    static const QRegularExpression onlyDigitsAndMarks(QStringLiteral("^[0-9./ -]+$"));
    if (!onlyDigitsAndMarks.match(text).hasMatch())
        return text;
    const QString digits = Digits(text);
    QString out;
    for (int i = 0; i < digits.size(); i += 3) {
        if (!out.isEmpty())
            out += QLatin1Char('.');
        out += digits.mid(i, 3);
    }
    return out;
}

struct KnownError {
    const char *code;
    const char *text;
};
// ErrorMessage compares the whole matched code, "ORA-" and five digits, so an entry must be
// written in that form to be found, and its text must be UTF-8, as it is decoded there. The text
// of ORA-25408 must not promise that nothing was saved: that failure falls while the commit is
// being confirmed.
const KnownError kKnownErrors[] = {
    {"ORA-00001", "Registro já cadastrado: a chave informada já existe."},
    {"ORA-01400", "Campo obrigatório não informado."},
    {"ORA-02291", "Registro relacionado não encontrado."},
    {"ORA-02292", "O registro não pode ser excluído porque existem registros dependentes."},
    {"ORA-01476", "Divisão por zero."},
    {"ORA-00942", "Tabela ou visão inexistente."},
    {"ORA-00904", "Coluna inválida."},
    {"ORA-01722", "Número inválido."},
    {"ORA-01839", "Data inválida: o dia informado não existe nesse mês."},
    {"ORA-01841", "Data inválida: o ano deve estar entre 1 e 9999."},
    {"ORA-01843", "Data inválida: o mês deve estar entre 1 e 12."},
    {"ORA-01847", "Data inválida: o dia deve estar entre 1 e o último dia do mês."},
    {"ORA-01850", "Hora inválida: a hora deve estar entre 0 e 23."},
    {"ORA-01851", "Hora inválida: os minutos devem estar entre 0 e 59."},
    {"ORA-01852", "Hora inválida: os segundos devem estar entre 0 e 59."},
    {"ORA-01830", "Data inválida: o texto informado vai além do formato da data."},
    {"ORA-01861", "Data inválida: o texto informado não corresponde ao formato da data."},
    {"ORA-01426", "Número grande demais para ser gravado."},
    {"ORA-01438", "O valor informado é maior do que o campo comporta."},
    {"ORA-01031", "Privilégios insuficientes."},
    {"ORA-00060", "Conflito com outra sessão ao gravar: nada foi gravado; tente de novo."},
    {"ORA-03113", "A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente."},
    {"ORA-03114", "A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. Tente novamente."},
    {"ORA-00911", "O texto informado contém um caractere nulo (código 0), que não pode ser gravado."},
    {"ORA-00054", "O registro está em uso por outra sessão, que não o liberou a tempo; a operação não foi gravada. Tente novamente."},
    {"ORA-08177", "Conflito com outra sessão ao gravar: nada foi gravado; tente de novo."},
    {"ORA-25408", "A conexão com o servidor de banco de dados caiu enquanto a gravação era confirmada, e não é possível saber se ela foi gravada. Antes de gravar de novo, feche e abra a tela e confira se o registro já está lá: se estiver, não grave outra vez."},
    {"ORA-00018", "O servidor de banco de dados já tem o número máximo de sessões; tente de novo em alguns instantes."},
    {"ORA-01653", "O disco do servidor de banco de dados está cheio; a operação não foi gravada."},
    {"ORA-04030", "O servidor de banco de dados ficou sem memória; a operação não foi gravada. Tente novamente."},
};

// ORA-12899 names the column and both lengths when the database knows them;
// each part it leaves out is left out of the message too.
QString TooLargeMessage(const QString &line)
{
    // Skips the quoted qualifiers and captures the last quoted name. From: column
    // "TOLVA"."CLIENTE"."NOME" (actual: 45, maximum: 40) the three patterns take NOME, 45 and 40,
    // and the message says that the text for NOME has 45 characters and the maximum is 40. A
    // pattern that does not match leaves its part empty.
    static const QRegularExpression column(QStringLiteral("column (?:\"[^\"]*\"\\.)*\"([^\"]+)\""));
    static const QRegularExpression actual(QStringLiteral("actual: (\\d+)"));
    static const QRegularExpression maximum(QStringLiteral("maximum: (\\d+)"));
    const QString name = column.match(line).captured(1);
    const QString n = actual.match(line).captured(1);
    const QString m = maximum.match(line).captured(1);
    QString out = QStringLiteral("O texto informado");
    if (!name.isEmpty())
        out += QStringLiteral(" para o campo ") + name;
    if (!n.isEmpty() && !m.isEmpty())
        return out + QStringLiteral(" tem %1 caracteres; o máximo é %2.").arg(n, m);
    out += QStringLiteral(" é maior do que o campo comporta");
    if (!m.isEmpty())
        out += QStringLiteral(" (máximo de %1 caracteres)").arg(m);
    return out + QLatin1Char('.');
}

// The user's text for a database error: the known classes in Portuguese, an
// application error (ORA-20000 to ORA-20999) and a cancelled operation
// (ORA-01013, worded by the connection with its time-out) by their own text,
// anything else by its first line.
QString ErrorMessage(const QString &raw)
{
    const QString firstLine = raw.section(QLatin1Char('\n'), 0, 0).trimmed();
    static const QRegularExpression code(QStringLiteral("ORA-(\\d{5})"));
    const QRegularExpressionMatch m = code.match(firstLine);
    if (!m.hasMatch())
        return firstLine;
    const int number = m.captured(1).toInt();
    if ((number >= 20000 && number <= 20999) || number == 1013) {
        QString text = firstLine.mid(m.capturedEnd()).trimmed();
        if (text.startsWith(QLatin1Char(':')))
            text = text.mid(1).trimmed();
        const int next = text.indexOf(QLatin1String("ORA-"));
        return (next >= 0 ? text.left(next) : text).trimmed();
    }
    // Handled apart from the table because its text depends on the column and lengths found in the
    // message.
    if (number == 12899)
        return TooLargeMessage(firstLine);
    for (const KnownError &known : kKnownErrors)
        if (m.captured(0) == QLatin1String(known.code))
            return QString::fromUtf8(known.text);
    return firstLine;
}

// A right set for the connection by the host wins; otherwise the user's row.
QVariant Right(Connection &c, const QString &key)
{
    // The presence of the key decides, not its value, so a null set by the host also hides the
    // user's row.
    if (c.StateMap().contains(key))
        return c.State(key);
    // A column name cannot be a bound parameter, so key is pasted into the SQL and must stay one
    // of the fixed names that RegisterTolvaRoutines passes. Only the column side is put in upper
    // case, so UserName() has to be upper case to match. A user without a row gets null.
    const QList<QVariantList> rows = c.SelectRows(
        QStringLiteral("SELECT %1 FROM \"TOLVA.DIREITO_USUARIO\" WHERE UPPER(USUARIO) = ?1").arg(key), {c.UserName()});
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

// The distinct values of a group, sorted (as numbers when all are) and
// joined by ", ". Values that would pass the limit are left out whole, so
// the list never ends in a cut value.
struct DistinctList {
    QStringList values;
    // Counted in QString characters, separators included; 0 or less means no limit.
    int limit = 0;
};

// Two numbers compare by value, so "9" comes before "10"; a number comes before a word; two words
// compare as text.
bool NumericLess(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x < y;
    if (okA != okB)
        return okA;
    return a < b;
}

void DistinctStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // SQLite gives each group zeroed raw memory and frees it without running destructors, so only
    // a pointer is kept there. The list is created on the group's first row and has to be deleted
    // in DistinctFinal.
    auto **slot = static_cast<DistinctList **>(sqlite3_aggregate_context(ctx, sizeof(DistinctList *)));
    if (!slot)
        return sqlite3_result_error_nomem(ctx);
    if (!*slot)
        *slot = new DistinctList;
    // Read before the null test below, so a row without a value still sets the limit; the last
    // non-null limit counts.
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL)
        (*slot)->limit = sqlite3_value_int(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    QString text;
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        text = ToText(sqlite3_value_double(argv[0]));
    else
        text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).trimmed();
    // Text is compared after trimming, so "A" and " A" count once. The search is linear, so the
    // cost of a row grows with the number of distinct values.
    if (!text.isEmpty() && !(*slot)->values.contains(text))
        (*slot)->values.append(text);
}

void DistinctFinal(sqlite3_context *ctx)
{
    // A size of 0 allocates nothing: for a group without rows DistinctStep did not run, the slot
    // is null and the result is NULL.
    auto **slot = static_cast<DistinctList **>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot || (*slot)->values.isEmpty()) {
        if (slot)
            delete *slot;
        return sqlite3_result_null(ctx);
    }
    DistinctList *list = *slot;
    std::sort(list->values.begin(), list->values.end(), NumericLess);
    QString out;
    for (const QString &v : std::as_const(list->values)) {
        const QString next = out.isEmpty() ? v : out + QStringLiteral(", ") + v;
        // The first value that does not fit ends the list, even if a shorter one follows. With
        // limit 8 and the values 10, 20 and 30, "10, 20" has 6 characters and a third value would
        // make 10, so "10, 20" stays. A first value over the limit leaves nothing, and the result
        // is NULL.
        if (list->limit > 0 && next.size() > list->limit)
            break;
        out = next;
    }
    delete list;
    if (out.isEmpty())
        return sqlite3_result_null(ctx);
    const QByteArray utf8 = out.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; utf8 is gone when this function
    // returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

void RegisterTolvaRoutines()
{
    // The text aggregate of the host: TOLVA.CONCATENA_DISTINTOS(value, limit).
    db::RegisterConnectionSetup([](Connection &c) {
        if (c.Kind() != db::Engine::Sqlite)
            return;   // the server has it as an aggregate of its own
        // SQLite keeps functions by name and argument count, so each form needs its own
        // registration. The scalar callback stays null: the step and final callbacks make it an
        // aggregate.
        for (int arity : {1, 2})
            sqlite3_create_function_v2(db::SqliteHandle(c), "TOLVA.CONCATENA_DISTINTOS", arity, SQLITE_UTF8, nullptr, nullptr,
                                       DistinctStep, DistinctFinal, nullptr);
    });

    // Session values the stored views and triggers read.
    db::RegisterFunction(QStringLiteral("TOLVA.PKG_SESSAO.USUARIO"), 0,
                         [](Connection &c, QVariantList &) { return QVariant(c.UserName()); });
    db::RegisterFunction(QStringLiteral("TOLVA.PKG_SESSAO.DATA_HORA"), 0,
                         [](Connection &c, QVariantList &) { return QVariant(c.ServerNow()); });

    db::RegisterProcedure(QStringLiteral("TOLVA.SET_NLS_PARAMETERS"), {}, [](Connection &c, QVariantList &) {
        c.SetState(QString::fromLatin1(db::kNlsDateFormat), QStringLiteral("DD/MM/YYYY"));
        // The first character is the decimal separator and the second the group separator, as in
        // 1.234,56.
        c.SetState(QString::fromLatin1(db::kNlsNumericCharacters), QStringLiteral(",."));
        return QVariant();
    });

    db::RegisterProcedure(QStringLiteral("TOLVA.PKG_TOLVA.SET_EMPRESA"), {ParamMode::In},
                          [](Connection &c, QVariantList &args) {
                              // When the argument gives no number, a null replaces the earlier
                              // company instead of leaving it in force.
                              const auto company = ToOptionalNumber(args.value(0));
                              c.SetState(QString::fromLatin1(kEmpresa), company ? QVariant(*company) : QVariant());
                              return QVariant();
                          });
    db::RegisterFunction(QStringLiteral("TOLVA.PKG_TOLVA.GET_EMPRESA"), 0, [](Connection &c, QVariantList &) {
        return c.State(QString::fromLatin1(kEmpresa));
    });
    for (const char *right : {"NO_INSERT", "NO_UPDATE", "NO_DELETE"}) {
        // The lambda copies key, since it is called long after this loop has ended.
        const QString key = QString::fromLatin1(right);
        db::RegisterFunction(QStringLiteral("TOLVA.PKG_TOLVA.GET_") + key, 0,
                             [key](Connection &c, QVariantList &) { return Right(c, key); });
    }

    db::RegisterFunction(QStringLiteral("TOLVA.PKG_ERRO.MENSAGEM_ERRO"), 1, [](Connection &, QVariantList &args) {
        return IsNull(args.value(0)) ? QVariant() : QVariant(ErrorMessage(ToText(args.value(0))));
    });

    db::RegisterFunction(QStringLiteral("TOLVA.PERMISSAO_EMPRESA"), 1, [](Connection &c, QVariantList &args) {
        if (IsNull(args.value(0)))
            return QVariant(0);
        // COUNT gives a row even when nothing matches, and several matching rows still end as 1
        // below.
        const QVariant found = c.SelectValue(
            QStringLiteral("SELECT COUNT(*) FROM \"TOLVA.EMPRESA_USUARIO\" WHERE UPPER(USUARIO) = ?1 AND CODIGO_EMPRESA = ?2"),
            {c.UserName(), ToNumber(args.value(0))});
        return QVariant(found.toLongLong() > 0 ? 1 : 0);
    });

    // The pattern takes fourteen digits. A number stored as 1234567000195 has thirteen, is padded
    // to 01234567000195 and prints as 01.234.567/0001-95.
    db::RegisterFunction(QStringLiteral("TOLVA.FORMATA_CNPJ"), 1, [](Connection &, QVariantList &args) {
        return FormatDocument(args.value(0), QStringLiteral("99.999.999/9999-99"));
    });
    db::RegisterFunction(QStringLiteral("TOLVA.FORMATA_CPF"), 1, [](Connection &, QVariantList &args) {
        return FormatDocument(args.value(0), QStringLiteral("999.999.999-99"));
    });
    db::RegisterFunction(QStringLiteral("TOLVA.FORMATA_RG_INSCRICAO"), 1,
                         [](Connection &, QVariantList &args) { return FormatRegistration(args.value(0)); });
}

} // namespace hostdb::detail
