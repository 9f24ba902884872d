// Creates a host database file or an empty server database's schema
// (optionally with the demo data), checks an existing file, writes the
// server's creation script, gives a clerks' role its rights and makes a
// database login a user of the module.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <map>

namespace {

// Goes to standard error, so a script redirected from standard output never holds the help. The 2
// it returns becomes the exit code of main and tells a wrong command line from a failed operation,
// which ends with 1.
int Usage()
{
    std::fprintf(stderr, "%s", QStringLiteral(
        "uso: hostdb_tool create <arquivo | postgresql://...> [--demo]\n"
        "     hostdb_tool check <arquivo>\n"
        "     hostdb_tool script-servidor [--demo] [--conceder <papel> [--relogio <papel>]]\n"
        "     hostdb_tool conceder <postgresql://...> <papel> [--relogio <papel>]\n"
        "         dá ao papel dos escriturários só o que as telas do módulo leem e gravam; só as sessões do papel de\n"
        "         --relogio (nunca as dos escriturários) podem fixar o relógio e o usuário, como os testes fazem\n"
        "     hostdb_tool usuario <arquivo | postgresql://...> <usuário> [--empresas 1,2] [--direitos LISTA]\n"
        "                         [--so-titulos-proprios]\n"
        "         cadastra o usuário do banco no módulo: sem --empresas, todas as empresas; sem --direitos,\n"
        "         só consulta. LISTA: inserir, alterar, excluir, alterar-rateio, excluir-ocorrencia,\n"
        "         excluir-rateio, separados por vírgula, ou todos\n").toUtf8().constData());
    return 2;
}

// The options after the positional words: "--name value" pairs and flags.
bool Options(const QStringList &args, int from, const QStringList &valued, const QStringList &flags,
             std::map<QString, QString> &out)
{
    // Each word must be a known option not seen before, and a valued one needs a word after it;
    // anything else refuses the whole line. For "usuario x.db ANA --empresas 1,2" with from = 3,
    // the word at 3 is stored with "1,2" and the extra ++i steps over the value. A flag is stored
    // with an empty value, so callers test it with count().
    for (int i = from; i < args.size(); ++i) {
        if (valued.contains(args.at(i)) && i + 1 < args.size() && !out.count(args.at(i))) {
            out[args.at(i)] = args.at(i + 1);
            ++i;
        }
        else if (flags.contains(args.at(i)) && !out.count(args.at(i)))
            out[args.at(i)];
        else
            return false;
    }
    return true;
}

// Starts from the defaults of ModuleUserRights: without --empresas the list stays empty, which
// means every company, and without --direitos the write rights stay false. On a bad word it prints
// its own message and returns false.
bool Rights(const std::map<QString, QString> &options, hostdb::ModuleUserRights &rights)
{
    rights.ownTitlesOnly = options.count(QStringLiteral("--so-titulos-proprios")) > 0;
    if (const auto it = options.find(QStringLiteral("--empresas")); it != options.end()) {
        for (const QString &company : it->second.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            // toInt yields 0 for text that is no number, and that 0 is already in the list when it
            // is tested. This does no harm because the refusal below makes the caller drop the
            // whole set; zero and negative numbers are refused the same way.
            rights.companies << company.trimmed().toInt(&ok);
            if (!ok || rights.companies.last() <= 0) {
                std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Empresa inválida em --empresas: \"%1\".").arg(company)));
                return false;
            }
        }
    }
    const auto it = options.find(QStringLiteral("--direitos"));
    if (it == options.end())
        return true;
    // Ties each word to the member it sets, so the loop below needs no branch per right. A new
    // right needs a row here and a mention in the text of Usage.
    const std::map<QString, bool hostdb::ModuleUserRights::*> names = {
        {QStringLiteral("inserir"), &hostdb::ModuleUserRights::insert},
        {QStringLiteral("alterar"), &hostdb::ModuleUserRights::update},
        {QStringLiteral("excluir"), &hostdb::ModuleUserRights::remove},
        {QStringLiteral("alterar-rateio"), &hostdb::ModuleUserRights::changeAllocation},
        {QStringLiteral("excluir-ocorrencia"), &hostdb::ModuleUserRights::deleteOccurrence},
        {QStringLiteral("excluir-rateio"), &hostdb::ModuleUserRights::deleteAllocation},
    };
    for (const QString &word : it->second.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Blanks and case don't matter, so "Inserir, ALTERAR" works; the error message below still
        // quotes the word as typed.
        const QString right = word.trimmed().toLower();
        if (right == QLatin1String("todos")) {
            // Sets the members listed in the map. ownTitlesOnly is not among them, since it
            // narrows what the user sees, and keeps the value taken from its flag.
            for (const auto &[name, member] : names)
                rights.*member = true;
        } else if (const auto n = names.find(right); n != names.end()) {
            rights.*(n->second) = true;
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Direito desconhecido em --direitos: \"%1\".").arg(word)));
            return false;
        }
    }
    return true;
}

} // namespace

// Runs one command per call. A branch that matches returns its own exit code: 0 when done, 1 when
// the operation failed or the check found problems, 2 for a wrong command line.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    const QString command = args.at(0);
    std::map<QString, QString> options;
    try {
        // The server's creation script on standard output, for a DBA who
        // creates the schemas himself; with the clerks' rights when asked.
        if (command == QLatin1String("script-servidor")) {
            // --relogio is refused without --conceder because the clock role is used only as an
            // argument of the grant script.
            if (!Options(args, 1, {QStringLiteral("--conceder"), QStringLiteral("--relogio")}, {QStringLiteral("--demo")}, options)
                || (options.count(QStringLiteral("--relogio")) && !options.count(QStringLiteral("--conceder"))))
                return Usage();
            hostdb::Install();
            QString script = hostdb::ServerCreationScript(options.count(QStringLiteral("--demo")) > 0, QDate::currentDate());
            // Indexing with --relogio yields an empty name when the option is absent. It may
            // insert that key, which is harmless to `it`: a std::map insertion leaves iterators
            // valid.
            if (const auto it = options.find(QStringLiteral("--conceder")); it != options.end())
                script += hostdb::ServerGrantScript(it->second, options[QStringLiteral("--relogio")]);
            // Written only once both parts are complete, so an exception while building them
            // leaves standard output empty.
            std::fputs(script.toUtf8().constData(), stdout);
            return 0;
        }
        // The remaining commands all need a file or server location as their second word.
        if (args.size() < 2)
            return Usage();
        const QString path = args.at(1);
        // When Options refuses the words, the condition is false, no later command name matches,
        // and control reaches the Usage call at the end. "conceder" below relies on the same path.
        if (command == QLatin1String("create") && Options(args, 2, {}, {QStringLiteral("--demo")}, options)) {
            const bool demo = options.count(QStringLiteral("--demo")) > 0;
            if (db::Connection::IsServerLocation(path)) {
                hostdb::CreateServerDatabase(path, demo);
                std::printf("%s\n", qPrintable(QStringLiteral("Esquema criado no servidor.")));
                return 0;
            }
            hostdb::CreateDatabaseFile(path, demo);
            std::printf("%s\n", qPrintable(QStringLiteral("Banco criado: %1").arg(path)));
            return 0;
        }
        // Takes no options, hence the exact size. Problems are the result of this command, not an
        // error of the tool, so they go to standard output and the exit code 1 signals them.
        if (command == QLatin1String("check") && args.size() == 2) {
            const hostdb::CheckResult result = hostdb::CheckDatabaseFile(path);
            for (const QString &problem : result.problems)
                std::printf("%s\n", qPrintable(problem));
            if (result.ok)
                std::printf("ok\n");
            return result.ok ? 0 : 1;
        }
        // Options are read from index 3 because the role stands at index 2.
        if (command == QLatin1String("conceder") && args.size() >= 3 && Options(args, 3, {QStringLiteral("--relogio")}, {}, options)) {
            if (!db::Connection::IsServerLocation(path)) {
                std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("Os direitos dos papéis só existem num servidor; \"%1\" "
                                                                     "não é um banco PostgreSQL.").arg(path)));
                return 1;
            }
            hostdb::GrantClerkRole(path, args.at(2), options[QStringLiteral("--relogio")]);
            std::printf("%s\n", qPrintable(QStringLiteral("Direitos dos escriturários concedidos ao papel \"%1\".").arg(args.at(2))));
            return 0;
        }
        // A third word that starts with "--" means the user name was left out: in "usuario x.db
        // --empresas 1" the option would otherwise be taken as the name.
        if (command == QLatin1String("usuario") && args.size() >= 3 && !args.at(2).startsWith(QLatin1String("--"))) {
            hostdb::ModuleUserRights rights;
            if (!Options(args, 3, {QStringLiteral("--empresas"), QStringLiteral("--direitos")}, {QStringLiteral("--so-titulos-proprios")},
                         options))
                return Usage();
            // Rights has already said what is wrong, so the general help is not printed as well.
            if (!Rights(options, rights))
                return 2;
            // Has to come before OpenForTool, because the routines and the connection setup must
            // be registered before a connection is opened.
            hostdb::Install();
            const bool server = db::Connection::IsServerLocation(path);
            // Tested before opening, so a mistyped path or a folder ends here with the database
            // layer untouched.
            if (!server && !QFileInfo(path).isFile()) {
                std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("O arquivo \"%1\" não existe; crie-o com hostdb_tool create. "
                                                                     "Nada foi alterado.").arg(path)));
                return 1;
            }
            const auto c = hostdb::OpenForTool(path);
            // A module user on a server is the login of its name in lower
            // case; a role that differs from it in case is none of its.
            const QString login = args.at(2).trimmed().toUpper().toLower();
            // The comparison is exact: " Clerk " becomes CLERK, then the login "clerk", and a role
            // named "Clerk" does not satisfy it. Files skip this test, since they have no server
            // roles.
            if (server && !hostdb::ServerValue(*c, QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"), {login}).isValid()) {
                // Looks for roles that differ only in case, to explain the refusal. With no such
                // role string_agg gives NULL, `other` is empty and the message leaves out the part
                // in parentheses.
                const QString other = hostdb::ServerValue(*c, QStringLiteral("SELECT string_agg(format('\"%s\"', rolname), ', ') "
                                                                             "FROM pg_catalog.pg_roles WHERE lower(rolname) = $1"),
                                                          {login}).toString();
                // The two-argument arg() fills %1 and %2 in one pass, so a percent sign inside a
                // role name is not taken for a placeholder.
                std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("O papel \"%1\" não existe no servidor; crie-o antes com "
                                                                     "createuser%2. Nada foi alterado.")
                                                          .arg(login, other.isEmpty() ? QString()
                                                                                      : QStringLiteral(" (%1 é outro papel: o módulo reconhece "
                                                                                                       "um usuário pelo login do seu nome em "
                                                                                                       "minúsculas)").arg(other))));
                return 1;
            }
            // Replaces the rights of an existing user instead of adding to them: a second run
            // without --direitos takes back the write rights given by the first.
            hostdb::AddModuleUser(*c, args.at(2), rights);
            std::printf("%s\n", qPrintable(QStringLiteral("Usuário \"%1\" cadastrado no módulo.").arg(args.at(2).trimmed().toUpper())));
            return 0;
        }
    } catch (const std::exception &e) {
        // Failures raised by the hostdb calls as standard exceptions end here, as one message and
        // exit code 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Reached by an unknown command and by a known one whose words did not fit its condition.
    return Usage();
}
