#pragma once
// The server benches' clerk: with BENCH_POLITICAS set, the screens run as a
// login holding the clerks' rights and every right of the module, instead
// of the superuser that passes over the server's policies; "on" keeps the
// row-level security and the triggers the grant makes, "off" turns them off
// on the same database, so that a pair of runs weighs what they cost.
#include "hostdb/HostDb.h"
#include "hostdb/ServerSchema.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QString>

namespace benchdb {

// The module user the screens run as: the clerk's login when there is one
// (the host takes no other), else `user`.
inline QString ClerkUser(const QString &user)
{
    return qEnvironmentVariableIsEmpty("BENCH_POLITICAS") ? user : QStringLiteral("BENCH_CAIXA");
}

inline QString ClerkLocation(db::Connection &dba, const QString &location)
{
    const QByteArray mode = qgetenv("BENCH_POLITICAS");
    if (mode.isEmpty())
        return location;
    dba.ExecuteNative(QStringLiteral("DO $$ BEGIN IF to_regrole('bench_caixa') IS NULL THEN CREATE ROLE bench_caixa LOGIN; END IF; END $$"));
    hostdb::GrantClerkRole(location, QStringLiteral("bench_caixa"));
    hostdb::ModuleUserRights rights;
    rights.insert = rights.update = rights.remove = rights.changeAllocation = rights.deleteOccurrence = rights.deleteAllocation = true;
    hostdb::AddModuleUser(dba, QStringLiteral("bench_caixa"), rights);
    if (mode == "off")
        dba.ExecuteNative(QStringLiteral(
            "DO $$ DECLARE r record; BEGIN "
            "  FOR r IN SELECT k.oid::regclass AS t FROM pg_class k WHERE k.relrowsecurity LOOP "
            "    EXECUTE format('ALTER TABLE %s NO FORCE ROW LEVEL SECURITY, DISABLE ROW LEVEL SECURITY', r.t); END LOOP; "
            "  FOR r IN SELECT g.tgrelid::regclass AS t, g.tgname FROM pg_trigger g WHERE g.tgname IN ('titulo_pagar__carimbo', "
            "      'titulo_pagar__aprovado', 'titulo_pagar_modalidade__aprovado', 'log_tolva__carimbo', 'historico_ocorrencia__rastro') LOOP "
            "    EXECUTE format('ALTER TABLE %s DISABLE TRIGGER %I', r.t, r.tgname); END LOOP; "
            "END $$"));
    return location + QStringLiteral(" user=bench_caixa");
}

} // namespace benchdb
