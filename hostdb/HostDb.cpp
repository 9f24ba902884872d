#include "hostdb/HostDb.h"

#include "hostdb/EmbeddedSql.h"
#include "hostdb/RoutineSupport.h"
#include "platform/db/Errors.h"
#include "platform/db/Routines.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>

namespace hostdb {

namespace {

const char *const kSchemas[] = {"TOLVA", "TOLVA_FIN", "TOLVA_FIS", "TOLVA_GER", "TOLVA_MAT",
                                "TOLVA_VEN", "TOLVA_RH", "TOLVA_PCP", "TOLVA_PEC", "TOLVA_ACAD"};

QString Embedded(const QString &file)
{
    for (const detail::EmbeddedFile &f : detail::EmbeddedSqlFiles())
        if (file == QLatin1String(f.name))
            return QString::fromUtf8(f.text);
    throw rtl::Exception(QStringLiteral("missing embedded SQL source %1").arg(file));
}

// Keys handed out by sequences, so that new rows continue after the demo rows.
struct SequenceKey {
    const char *sequence, *table, *column;
};
const SequenceKey kSequenceKeys[] = {
    {"SQ_CONTRATO_CAMBIO", "CONTRATO_CAMBIO", "ID_CONTRATO_CAMBIO"},
    {"SQ_CONTRATO_CAMBIO_MOVIMENTO", "CONTRATO_CAMBIO_MOVIMENTO", "ID_CONTRATO_CAMBIO_MOVIMENTO"},
    {"SQ_MOVIMENTO_CONTRATO_CAMBIO", "MOVIMENTO_CONTRATO_CAMBIO", "ID_MOVIMENTO_CONTRATO_CAMBIO"},
    {"SQ_ORDEM_PAGAMENTO_CONTRATO", "ORDEM_PAGAMENTO_CONTRATO", "ID_ORDEM_PAGAMENTO_CONTRATO"},
    {"SQ_TITULO_PAGAR", "TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR"},
    {"SQ_TITULO_PAGAR_MODALIDADE", "TITULO_PAGAR_MODALIDADE", "ID_TITULO_PAGAR_MODALIDADE"},
    {"SQ_HISTORICO_OCORRENCIA", "HISTORICO_OCORRENCIA", "ID_HISTORICO_OCORRENCIA"},
    {"SQ_TITULO_PAGAR_ANEXOS", "TITULO_PAGAR_ANEXOS", "ID_TITULO_PAGAR_ANEXOS"},
    {"SQ_CUSTO_TITULO_PAGAR", "CUSTO_TITULO_PAGAR", "ID_CUSTO_TITULO_PAGAR"},
    {"SQ_BANCO_PRODUTO_FINANCEIRO", "BANCO_PRODUTO_FINANCEIRO", "ID_BANCO_PRODUTO_FINANCEIRO"},
    {"SQ_CONTA_CORRENTE", "CONTA_CORRENTE", "SEQUENCIAL_CONTA_CORRENTE"},
    {"SQ_TIPO_CODBAR", "TIPO_CODBAR", "ID_TIPO_CODBAR"},
    {"SQ_CONFIG_BOLETO", "CONFIG_BOLETO", "SEQUENCIAL_CONFIG_BOLETO"},
    {"SQ_HISTOR_CONCILIACAO_EXTRATO", "HISTORICO_CONCILIACAO_EXTRATO", "ID_HISTOR_CONCILIACAO_EXTRATO"},
};

// Names of the objects the schema scripts create.
QStringList SchemaObjects()
{
    static const QRegularExpression create(QStringLiteral("CREATE (?:TABLE|VIEW|TRIGGER) \"([A-Z_0-9.]+)\""));
    QStringList names;
    for (const QString &schema : SchemaNames()) {
        auto it = create.globalMatch(SchemaScript(schema));
        while (it.hasNext())
            names << it.next().captured(1);
    }
    return names;
}

} // namespace

QStringList SchemaNames()
{
    QStringList names;
    for (const char *s : kSchemas)
        names << QString::fromLatin1(s);
    return names;
}

QString SchemaScript(const QString &schema)
{
    return Embedded(schema.toLower() + QStringLiteral(".sql"));
}

QString SessionScript()
{
    return Embedded(QStringLiteral("session.sql"));
}

QString DemoScript()
{
    return Embedded(QStringLiteral("demo.sql"));
}

void Install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString &schema : SchemaNames())
            db::RegisterSchemaScript(schema, SchemaScript(schema));
        detail::RegisterTolvaRoutines();
        detail::RegisterFinRoutines();
        detail::RegisterOtherRoutines();
        const QString session = SessionScript();
        db::RegisterConnectionSetup([session](db::Connection &c) { c.ExecuteScript(session); });
    });
}

std::unique_ptr<db::Connection> OpenTestDatabase(const QString &userName, bool withDemoData, const QString &name)
{
    Install();
    static QAtomicInt counter;
    const QString dbName = name.isEmpty()
                               ? QStringLiteral("hostdb_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1))
                               : name;
    auto c = db::Connection::Create(db::Connection::MemoryLocation(dbName), userName);
    if (withDemoData)
        LoadDemoData(*c);
    return c;
}

void LoadDemoData(db::Connection &c)
{
    if (c.SelectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM \"TOLVA_FIS.EMPRESA\") + (SELECT COUNT(*) FROM \"TOLVA_FIN.BANCO\") "
                                     "     + (SELECT COUNT(*) FROM \"TOLVA_FIN.INDICE\") + (SELECT COUNT(*) FROM \"TOLVA_FIN.TITULO_PAGAR\") "
                                     "     + (SELECT COUNT(*) FROM \"TOLVA_FIN.CONTRATO_CAMBIO\")")).toLongLong() > 0)
        throw db::EDatabaseError(QStringLiteral("ORA-20001: o banco de dados já contém dados; os dados de demonstração "
                                                "só são carregados num banco novo"));
    const qint64 today = qint64(detail::Day(c.ServerNow()));
    QString script = DemoScript();
    script.replace(QStringLiteral("$HOJE"), QString::number(today));
    const bool own = !c.InTransaction();
    if (own)
        c.Begin();
    try {
        c.ExecuteScript(script);
        for (const SequenceKey &k : kSequenceKeys)
            c.Execute(QStringLiteral("UPDATE \"SYS.SEQUENCES\" SET VALUE = (SELECT IFNULL(MAX(%1), 0) FROM \"TOLVA_FIN.%2\") "
                                     "WHERE NAME = 'TOLVA_FIN.%3'")
                          .arg(QLatin1String(k.column), QLatin1String(k.table), QLatin1String(k.sequence)));
        if (own)
            c.Commit();
    } catch (...) {
        if (own)
            c.Rollback();
        throw;
    }
}

void CreateDatabaseFile(const QString &path, bool withDemoData)
{
    Install();
    const QFileInfo target(path);
    if (target.exists())
        throw rtl::Exception(QStringLiteral("O arquivo \"%1\" já existe; nada foi alterado.").arg(path));
    QDir().mkpath(target.absolutePath());
    // Built under a name of its own and renamed into place, so a file that
    // appears meanwhile is never replaced and a failed build leaves nothing.
    const QString building = target.absoluteFilePath() + QStringLiteral(".criando-%1").arg(QCoreApplication::applicationPid());
    auto removeBuilding = [&building] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(building + QLatin1String(suffix));
    };
    removeBuilding();
    try {
        auto c = db::Connection::Create(building, QStringLiteral("TOLVA"));
        if (withDemoData)
            LoadDemoData(*c);
        c->ExecuteScript(QStringLiteral("PRAGMA journal_mode=DELETE;"));
    } catch (...) {
        removeBuilding();
        throw;
    }
    if (!QFile::rename(building, target.absoluteFilePath())) {
        removeBuilding();
        throw rtl::Exception(QStringLiteral("O arquivo \"%1\" já existe; nada foi alterado.").arg(path));
    }
}

CheckResult CheckDatabaseFile(const QString &path)
{
    Install();
    CheckResult result;
    if (!QFileInfo(path).isFile()) {
        result.problems << QStringLiteral("O arquivo \"%1\" não existe.").arg(path);
        return result;
    }
    try {
        auto c = db::Connection::Open(path, QStringLiteral("TOLVA"));
        for (const QVariantList &row : c->SelectRows(QStringLiteral("PRAGMA integrity_check")))
            if (row.value(0).toString() != QLatin1String("ok"))
                result.problems << QStringLiteral("integridade: %1").arg(row.value(0).toString());
        for (const QVariantList &row : c->SelectRows(QStringLiteral("PRAGMA foreign_key_check")))
            result.problems << QStringLiteral("chave estrangeira: linha %1 de %2 sem %3")
                                   .arg(row.value(1).toString(), row.value(0).toString(), row.value(2).toString());
        for (const QString &object : SchemaObjects())
            if (c->SelectValue(QStringLiteral("SELECT COUNT(*) FROM main.sqlite_schema WHERE name = ?1"), {object}).toLongLong() == 0)
                result.problems << QStringLiteral("objeto ausente: %1").arg(object);
    } catch (const std::exception &e) {
        result.problems << QString::fromUtf8(e.what());
    }
    result.ok = result.problems.isEmpty();
    return result;
}

void SetSessionRights(db::Connection &c, const QVariant &noInsert, const QVariant &noUpdate, const QVariant &noDelete)
{
    c.SetState(QStringLiteral("NO_INSERT"), noInsert);
    c.SetState(QStringLiteral("NO_UPDATE"), noUpdate);
    c.SetState(QStringLiteral("NO_DELETE"), noDelete);
}

} // namespace hostdb
