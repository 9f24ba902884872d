// Every failure of the server is told here: by the server's SQLSTATE and
// libpq's status, never by the words of a message, which a server or a
// libpq with translations writes in the language of its own locale.
#include "platform/db/server/PgErrors.h"
#include "platform/db/Errors.h"
#include "platform/db/server/PgValues.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstring>

namespace db::pg {

namespace {

// What the Oracle text carries after its code.
enum class Detail {
    None,
    // A fault of the server's own, worded for the user in one sentence:
    // the server's state and its own text follow on a line of their own,
    // for the error window's technical details (the translation reads the
    // first line only).
    Said,
    Busy,         // a lock not had in time, worded as on the embedded file
    Message,      // the server's own message
    Object,       // SCHEMA.TABLE.COLUMN the failure names
    KeyColumns,   // the key's columns, qualified by their table
    Constraint,   // the constraint's name
    Column,       // the column where the server names it, else its message
    Reference,    // a foreign key: which side of it failed
    Lost,         // the connection went
};

struct StateCode {
    const char *state;   // a whole SQLSTATE, or its class alone (two characters)
    const char *oracle;  // the text, %1 its detail
    Detail detail;
};

// The server's states as Oracle's errors, which the module's error
// translation words in Portuguese; the server's faults that are no
// statement's (a lock not had in time, a deadlock, a cancel, the server's
// limits) are worded here, and the translation gives the same sentence
// for their code. A state not here keeps its SQLSTATE in the text.
const StateCode kStates[] = {
    {"23505", "ORA-00001: unique constraint (%1) violated", Detail::KeyColumns},
    {"23502", "ORA-01400: cannot insert NULL into (%1)", Detail::Object},
    {"23503", "", Detail::Reference},
    {"23514", "ORA-02290: check constraint (%1) violated", Detail::Constraint},
    {"22001", "ORA-12899: value too large for column %1", Detail::Column},
    {"42P01", "ORA-00942: table or view does not exist (%1)", Detail::Message},
    {"3F000", "ORA-00942: table or view does not exist (%1)", Detail::Message},
    {"42703", "ORA-00904: %1: invalid identifier", Detail::Message},
    {"42883", "ORA-00904: %1: invalid identifier", Detail::Message},
    {"55P03", "", Detail::Busy},
    {"40P01", "ORA-00060: Conflito com outra sessão ao gravar: nada foi gravado; tente de novo.", Detail::Said},
    {"40001", "ORA-08177: Conflito com outra sessão ao gravar: nada foi gravado; tente de novo.", Detail::Said},
    {"22012", "ORA-01476: divisor is equal to zero", Detail::None},
    {"22P02", "ORA-01722: invalid number (%1)", Detail::Message},
    {"22003", "ORA-01438: value larger than specified precision allowed for this column (%1)", Detail::Message},
    {"22008", "ORA-01839: date not valid for month specified (%1)", Detail::Message},
    {"22007", "ORA-01861: literal does not match format string (%1)", Detail::Message},
    {"42501", "ORA-01031: insufficient privileges (%1)", Detail::Message},
    {"42601", "ORA-00900: invalid SQL statement (%1)", Detail::Message},
    {"57014", "ORA-01013: A operação foi cancelada no servidor de banco de dados e não foi gravada.", Detail::Said},
    {"57P01", "", Detail::Lost},   // the server shut down
    {"57P02", "", Detail::Lost},   // another of its processes crashed
    {"57P03", "", Detail::Lost},   // it is starting or stopping
    {"08", "", Detail::Lost},
    {"53300", "ORA-00018: O servidor de banco de dados já tem o número máximo de sessões; tente de novo em alguns instantes.",
     Detail::Said},
    {"53100", "ORA-01653: O disco do servidor de banco de dados está cheio; a operação não foi gravada.", Detail::Said},
    {"53", "ORA-04030: O servidor de banco de dados ficou sem memória; a operação não foi gravada. Tente novamente.", Detail::Said},
};

// The server's state and its own words, for the technical details.
QString technical(const QString &state, const QString &said)
{
    if (said.isEmpty())
        return {};
    return QLatin1Char('\n') + (state.isEmpty() ? QStringLiteral("(%1)").arg(said) : QStringLiteral("(SQLSTATE %1: %2)").arg(state, said));
}

const StateCode *codeOf(const QString &state)
{
    for (const StateCode &k : kStates)
        if (std::strlen(k.state) == 5 ? state == QLatin1String(k.state) : state.startsWith(QLatin1String(k.state)))
            return &k;
    return nullptr;
}

QString objectName(const PGresult *r)
{
    QStringList parts;
    for (int field : {PG_DIAG_SCHEMA_NAME, PG_DIAG_TABLE_NAME, PG_DIAG_COLUMN_NAME}) {
        const char *v = PQresultErrorField(r, field);
        if (v && *v)
            parts << text(v).toUpper();
    }
    return parts.join(QLatin1Char('.'));
}

// The columns of a key's detail ("Key (a, b)=(1, 2) ..."), qualified as the
// SQLite side names them; the parenthesis is the server's syntax, the same
// in every language.
QString keyColumns(const PGresult *r)
{
    const QString detail = text(PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL));
    static const QRegularExpression key(QStringLiteral("^[^(]*\\(([^)]*)\\)="));
    const QRegularExpressionMatch m = key.match(detail);
    const QString table = objectName(r);
    if (!m.hasMatch())
        return table.isEmpty() ? text(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME)).toUpper() : table;
    QStringList columns;
    for (const QString &c : m.captured(1).split(QLatin1Char(',')))
        columns << (table.isEmpty() ? QString() : table + QLatin1Char('.')) + c.trimmed().toUpper();
    return columns.join(QLatin1String(", "));
}

// A foreign key fails on one of two sides: a child written without its
// parent, or a parent changed under its children. The server names the
// child's table either way; the statement that failed tells the side
// (a routine's statement is not seen: its message names three objects on
// the parent's side, two on the child's).
bool childFound(const PGresult *r, const QByteArray &statement)
{
    static const QRegularExpression verb(QStringLiteral("^\\s*(DELETE|INSERT|UPDATE)\\b(?:\\s+(?:FROM|INTO))?\\s+([\\w.\"]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = verb.match(QString::fromUtf8(statement));
    if (m.hasMatch()) {
        const QString what = m.captured(1).toUpper();
        if (what == QLatin1String("DELETE"))
            return true;
        if (what == QLatin1String("INSERT"))
            return false;
        QString target = m.captured(2).remove(QLatin1Char('"')).toLower();
        target = target.section(QLatin1Char('.'), -1);
        return target != text(PQresultErrorField(r, PG_DIAG_TABLE_NAME)).toLower();
    }
    return text(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).count(QLatin1Char('"')) >= 6;
}

} // namespace

QString lostText(PGconn *conn, const QString &serverSaid, const QString &state)
{
    const QString why = !serverSaid.isEmpty() ? serverSaid : conn ? text(PQerrorMessage(conn)).simplified() : QString();
    return QStringLiteral("ORA-03113: A conexão com o servidor de banco de dados foi perdida; a operação não foi gravada. "
                          "Tente novamente.")
        + technical(state, why);
}

QString notReconnectedText(PGconn *conn)
{
    return QStringLiteral("ORA-03114: A conexão com o servidor de banco de dados foi perdida e ainda não pôde ser refeita; "
                          "a operação não foi gravada. Tente novamente.")
        + technical({}, text(conn ? PQerrorMessage(conn) : nullptr).simplified());
}

QString inDoubtText()
{
    return QStringLiteral("ORA-25408: A conexão com o servidor de banco de dados caiu enquanto a gravação era confirmada, e "
                          "não é possível saber se ela foi gravada. Antes de gravar de novo, feche e abra a tela e confira se "
                          "o registro já está lá: se estiver, não grave outra vez.");
}

QString timeoutText(int milliseconds)
{
    const QString limit = milliseconds % 1000 == 0 ? QStringLiteral("%1 s").arg(milliseconds / 1000)
                                                   : QStringLiteral("%1 ms").arg(milliseconds);
    return QStringLiteral("ORA-01013: O servidor de banco de dados não respondeu no tempo limite de %1; a operação foi "
                          "cancelada e não foi gravada. Tente novamente.")
        .arg(limit);
}

QString errorText(const PGresult *r, PGconn *conn, const QByteArray &statement)
{
    const QString message = text(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : PQerrorMessage(conn)).trimmed();
    // A routine's own error (RAISE of an Oracle text) travels as it is.
    if (message.startsWith(QLatin1String("ORA-")))
        return message;
    if (!r || PQstatus(conn) == CONNECTION_BAD)
        return lostText(conn);
    const QString state = text(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    // A refusal the module's own statement raises in the clerk's words.
    static const QLatin1String refused("tolva-refused:");
    if (state == QLatin1String("P0001") && message.startsWith(refused))
        return message.mid(refused.size());
    const StateCode *k = codeOf(state);
    if (!k)
        return QStringLiteral("ORA-00600: %1 (SQLSTATE %2)").arg(message, state);
    const QString oracle = QString::fromUtf8(k->oracle);
    switch (k->detail) {
    case Detail::None:
        return oracle;
    case Detail::Said:
        return oracle + technical(state, message);
    case Detail::Busy:
        return BusyText(QStringLiteral("SQLSTATE %1: %2").arg(state, message));
    case Detail::Message:
        return oracle.arg(message);
    case Detail::Object:
        return oracle.arg(objectName(r));
    case Detail::KeyColumns:
        return oracle.arg(keyColumns(r));
    case Detail::Constraint:
        return oracle.arg(text(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME)).toUpper());
    case Detail::Column: {
        const QString column = text(PQresultErrorField(r, PG_DIAG_COLUMN_NAME));
        return column.isEmpty() ? oracle.arg(QStringLiteral("(%1)").arg(message))
                                : oracle.arg(QStringLiteral("\"%1\"").arg(objectName(r).replace(QLatin1Char('.'), QLatin1String("\".\""))));
    }
    case Detail::Reference:
        return childFound(r, statement) ? QStringLiteral("ORA-02292: integrity constraint violated - child record found")
                                        : QStringLiteral("ORA-02291: integrity constraint violated - parent key not found");
    case Detail::Lost:
        return lostText(conn, message, state);
    }
    return oracle;
}

namespace {

// The parameters of the attempt with more of them after, which libpq takes
// over what came before.
struct Attempt {
    std::vector<const char *> k, v;
    Attempt(const char *const *keywords, const char *const *values, std::initializer_list<std::pair<const char *, const char *>> more)
    {
        for (int i = 0; keywords[i]; ++i) {
            k.push_back(keywords[i]);
            v.push_back(values[i]);
        }
        for (const auto &[key, value] : more) {
            k.push_back(key);
            v.push_back(value);
        }
        k.push_back(nullptr);
        v.push_back(nullptr);
    }
    bool Reaches() const
    {
        const PGPing ping = PQpingParams(k.data(), v.data(), 1);
        return ping == PQPING_OK || ping == PQPING_REJECT;
    }
    bool GetsIn() const
    {
        PGconn *c = PQconnectdbParams(k.data(), v.data(), 1);
        const bool in = c && PQstatus(c) == CONNECTION_OK;
        PQfinish(c);
        return in;
    }
};

QString optionOf(PGconn *conn, const char *keyword)
{
    QString value;
    if (PQconninfoOption *options = PQconninfo(conn)) {
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, keyword) == 0 && o->val)
                value = text(o->val);
        PQconninfoFree(options);
    }
    return value;
}

// A refusal of TLS, told by what the server lets in: libpq's own words on
// it are no more than text, in the language of its locale.
QString tlsProblem(PGconn *conn, const char *const *keywords, const char *const *values, PGPing ping)
{
    const QString mode = optionOf(conn, "sslmode");
    const bool verifying = mode == QLatin1String("verify-ca") || mode == QLatin1String("verify-full");
    // TLS that verifies nothing: libpq takes "require" for "verify-ca" when
    // it finds a root certificate, so none is named (a path that cannot be).
    const Attempt unverified(keywords, values, {{"sslmode", "require"}, {"sslrootcert", "/dev/null/none"}});
    if (ping == PQPING_NO_RESPONSE && verifying && unverified.Reaches()) {
        // The server is there over TLS: its certificate is what was refused.
        if (mode == QLatin1String("verify-full") && Attempt(keywords, values, {{"sslmode", "verify-ca"}}).Reaches())
            return QStringLiteral("o certificado do servidor não é para o nome \"%1\" a que a conexão se dirige; "
                                  "use na conexão o nome que consta do certificado")
                .arg(text(PQhost(conn)));
        return QStringLiteral("o certificado do servidor não é de uma autoridade confiável (sslrootcert); confira com o "
                              "administrador do banco de dados o certificado a usar");
    }
    // Without TLS (allow tries it only once refused), a server that lets
    // the same parameters in over TLS is refusing the clear connection.
    const bool clear = mode == QLatin1String("disable") || mode == QLatin1String("allow");
    if (ping == PQPING_OK && clear && unverified.GetsIn())
        return QStringLiteral("o servidor só aceita conexões criptografadas (TLS); use sslmode=verify-full na conexão");
    return {};
}

} // namespace

QString connectionProblem(PGconn *conn, const QString &location, const char *const *keywords, const char *const *values)
{
    // libpq's own words, on one line, for the technical text only.
    const QString raw = text(PQerrorMessage(conn)).simplified();
    QString what;
    // What the session's own attempt shows comes first: a server that asked
    // for a password is there.
    const QString user = text(PQuser(conn));
    if (PQconnectionNeedsPassword(conn))
        what = QStringLiteral("o servidor pede uma senha e nenhuma foi encontrada (arquivo de senhas ~/.pgpass, "
                              "arquivo de serviço ou variável PGPASSWORD)");
    else if (PQconnectionUsedPassword(conn))
        what = QStringLiteral("o servidor recusou o usuário ou a senha (usuário \"%1\")").arg(user);
    else if (const PGPing ping = PQpingParams(keywords, values, 1); (what = tlsProblem(conn, keywords, values, ping)).isEmpty())
    switch (ping) {
    case PQPING_NO_ATTEMPT: {
        // The parameters could not be used: a service that is not defined,
        // or words libpq does not know.
        QString service;
        if (PQconninfoOption *options = PQconninfo(conn)) {
            for (PQconninfoOption *o = options; o->keyword; ++o)
                if (std::strcmp(o->keyword, "service") == 0 && o->val)
                    service = text(o->val);
            PQconninfoFree(options);
        }
        for (int i = 0; service.isEmpty() && keywords[i]; ++i) {
            if (std::strcmp(keywords[i], "dbname") != 0 || !values[i])
                continue;
            char *error = nullptr;
            if (PQconninfoOption *options = PQconninfoParse(values[i], &error)) {
                for (PQconninfoOption *o = options; o->keyword; ++o)
                    if (std::strcmp(o->keyword, "service") == 0 && o->val)
                        service = text(o->val);
                PQconninfoFree(options);
            }
            PQfreemem(error);
        }
        // A service file named in the environment must be there; libpq
        // looks for no other then.
        const QString file = qEnvironmentVariable("PGSERVICEFILE");
        if (service.isEmpty())
            what = QStringLiteral("os parâmetros de conexão são inválidos");
        else if (!file.isEmpty() && !QFileInfo::exists(file))
            what = QStringLiteral("o arquivo de serviços \"%1\" não existe (PGSERVICEFILE ou ~/.pg_service.conf)").arg(file);
        else
            what = QStringLiteral("o serviço \"%1\" não está definido no arquivo de serviços").arg(service);
        break;
    }
    case PQPING_NO_RESPONSE:
    case PQPING_REJECT:   // starting, stopping or recovering
        what = QStringLiteral("o servidor de banco de dados não está respondendo");
        break;
    case PQPING_OK: {
        // The server is there and refused this session. The same user let
        // into another database: it is this one's that is missing (or
        // closed to the user).
        std::vector<const char *> k, v;
        for (int i = 0; keywords[i]; ++i) {
            k.push_back(keywords[i]);
            v.push_back(values[i]);
        }
        k.push_back("dbname");
        v.push_back("template1");
        k.push_back(nullptr);
        v.push_back(nullptr);
        PGconn *other = PQconnectdbParams(k.data(), v.data(), 1);
        const bool userIn = other && PQstatus(other) == CONNECTION_OK;
        PQfinish(other);
        what = userIn ? QStringLiteral("o banco de dados \"%1\" não existe no servidor").arg(text(PQdb(conn)))
                      : QStringLiteral("o usuário \"%1\" não existe no servidor ou não pode entrar nele").arg(user);
        break;
    }
    }
    return QStringLiteral("ORA-12154: Não foi possível conectar ao banco de dados %1: %2 (%3).").arg(location, what, raw);
}

} // namespace db::pg
