#pragma once
// What a test asks of the database's own catalogue, on either engine: the
// module's tables and views, their columns by Oracle type, their references,
// the sequences, and rows that break a reference; and a day written in the
// engine's plain SQL. Objects are named as the module writes them
// ("TOLVA_FIN.TITULO_PAGAR", upper case) wherever the engine holds them under
// the name an unquoted Oracle name reaches (SQLite: as written; a server:
// folded to lower case); any other spelling comes back as the engine holds
// it, for the test to see.
#include "hostdb/ServerSchema.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>

namespace catalogo {

// Rows of a statement in the engine's own SQL (a translation the dialect
// made for the connection's engine, a catalogue query); ?1.. (SQLite) or
// $1.. (server) take `binds` in order.
inline QList<QVariantList> Nativo(db::Connection &c, const QString &sql, const QVariantList &binds = {})
{
    return c.Kind() == db::Engine::Sqlite ? c.SelectRows(sql, binds) : hostdb::ServerRows(c, sql, binds);
}

struct Objeto {
    QString nome;
    bool visao = false;
};

struct Coluna {
    QString nome;
    // NUMBER, DATE (to the second), VARCHAR2(n), CHAR(n), BLOB, CLOB; a type
    // of no Oracle counterpart in the engine's own words; empty where the
    // engine tells none (an expression of an SQLite view).
    QString tipo;
    bool obrigatoria = false;
    int chave = 0;   // position in the primary key, 0 outside it
};

// One reference: each column of the row and the key column it names.
struct Referencia {
    QStringList colunas;
    QString tabela;
    QStringList chaves;
};

namespace detalhe {

// The module's spelling of a server name, when it is the folded one.
inline QString Dobrado(const QString &schema, const QString &object)
{
    return QStringLiteral("CASE WHEN %1 = lower(%1) AND %2 = lower(%2) THEN upper(%1 || '.' || %2) ELSE %1 || '.' || %2 END")
        .arg(schema, object);
}

inline QString DobradoUm(const QString &name)
{
    return QStringLiteral("CASE WHEN %1 = lower(%1) THEN upper(%1) ELSE %1 END").arg(name);
}

// The module's schemas on a server: neither the catalogue's nor the
// platform's support schema, nor public (where the unqualified DUAL lives,
// as in the embedded file).
inline QString SchemasDoModulo(const QString &schema)
{
    return QStringLiteral("%1 NOT IN ('pg_catalog', 'information_schema', 'oracompat', 'public') AND %1 NOT LIKE 'pg\\_%'")
        .arg(schema);
}

inline QString TipoOracle(const QString &server)
{
    static const QHash<QString, QString> same{{QStringLiteral("numeric"), QStringLiteral("NUMBER")},
                                              {QStringLiteral("timestamp(0) without time zone"), QStringLiteral("DATE")},
                                              {QStringLiteral("bytea"), QStringLiteral("BLOB")},
                                              {QStringLiteral("text"), QStringLiteral("CLOB")}};
    if (same.contains(server))
        return same.value(server);
    for (const auto &[prefix, oracle] : {std::pair{QStringLiteral("character varying("), QStringLiteral("VARCHAR2(")},
                                         std::pair{QStringLiteral("character("), QStringLiteral("CHAR(")}})
        if (server.startsWith(prefix))
            return oracle + server.mid(prefix.size());
    return server;
}

} // namespace detalhe

// The tables and views of the module's schemas, the session-private ones
// included.
inline QList<Objeto> Objetos(db::Connection &c)
{
    QList<Objeto> out;
    const QString sql = c.Kind() == db::Engine::Sqlite
        ? QStringLiteral("SELECT name, type = 'view' FROM main.sqlite_schema WHERE type IN ('table', 'view') AND instr(name, '.') > 0 "
                         "AND name NOT LIKE 'SYS.%' UNION ALL "
                         "SELECT name, type = 'view' FROM temp.sqlite_schema WHERE type IN ('table', 'view') AND instr(name, '.') > 0")
        : QStringLiteral("SELECT %1, c.relkind = 'v' FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                         "WHERE c.relkind IN ('r', 'p', 'v', 'm') AND %2")
              .arg(detalhe::Dobrado(QStringLiteral("n.nspname"), QStringLiteral("c.relname")),
                   detalhe::SchemasDoModulo(QStringLiteral("n.nspname")));
    for (const QVariantList &r : Nativo(c, sql))
        out << Objeto{r[0].toString(), r[1].toBool()};
    return out;
}

inline QStringList Nomes(const QList<Objeto> &objetos)
{
    QStringList out;
    for (const Objeto &o : objetos)
        out << o.nome;
    return out;
}

// The columns of a table or view, in their order.
inline QList<Coluna> Colunas(db::Connection &c, const QString &objeto)
{
    QList<Coluna> out;
    if (c.Kind() == db::Engine::Sqlite) {
        for (const QVariantList &r : c.SelectRows(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid"),
                                                  {objeto}))
            out << Coluna{r[0].toString(), r[1].toString(), r[2].toInt() != 0 || r[3].toInt() != 0, r[3].toInt()};
        return out;
    }
    const QString sql = QStringLiteral(
        "SELECT %1, pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "       coalesce(array_position(k.conkey, a.attnum), 0) "
        "  FROM pg_catalog.pg_attribute a "
        "  LEFT JOIN pg_catalog.pg_constraint k ON k.conrelid = a.attrelid AND k.contype = 'p' "
        " WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum")
                            .arg(detalhe::DobradoUm(QStringLiteral("a.attname")));
    const QString server = objeto == objeto.toUpper() ? objeto.toLower() : objeto;
    for (const QVariantList &r : Nativo(c, sql, {server}))
        out << Coluna{r[0].toString(), detalhe::TipoOracle(r[1].toString()), r[2].toBool(), r[3].toInt()};
    return out;
}

// The references a table's rows make.
inline QList<Referencia> Referencias(db::Connection &c, const QString &tabela)
{
    QList<Referencia> out;
    QVariant last;
    const QString sql = c.Kind() == db::Engine::Sqlite
        ? QStringLiteral("SELECT id, \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(?1) ORDER BY id, seq")
        : QStringLiteral("SELECT f.oid::bigint, %1, %2, %3 "
                         "  FROM pg_catalog.pg_constraint f "
                         " CROSS JOIN LATERAL unnest(f.conkey, f.confkey) WITH ORDINALITY AS k(filha, mae, i) "
                         "  JOIN pg_catalog.pg_attribute fa ON fa.attrelid = f.conrelid AND fa.attnum = k.filha "
                         "  JOIN pg_catalog.pg_attribute ma ON ma.attrelid = f.confrelid AND ma.attnum = k.mae "
                         "  JOIN pg_catalog.pg_class m ON m.oid = f.confrelid "
                         "  JOIN pg_catalog.pg_namespace n ON n.oid = m.relnamespace "
                         " WHERE f.contype = 'f' AND f.conrelid = to_regclass($1) ORDER BY f.oid, k.i")
              .arg(detalhe::DobradoUm(QStringLiteral("fa.attname")), detalhe::Dobrado(QStringLiteral("n.nspname"), QStringLiteral("m.relname")),
                   detalhe::DobradoUm(QStringLiteral("ma.attname")));
    const QString name = c.Kind() == db::Engine::Sqlite || tabela != tabela.toUpper() ? tabela : tabela.toLower();
    for (const QVariantList &r : Nativo(c, sql, {name})) {
        if (out.isEmpty() || r[0] != last)
            out << Referencia{{}, r[2].toString(), {}};
        last = r[0];
        out.last().colunas << r[1].toString();
        out.last().chaves << r[3].toString();
    }
    return out;
}

// The module's sequences ("TOLVA_FIN.SQ_TITULO_PAGAR").
inline QStringList Sequencias(db::Connection &c)
{
    const QString sql = c.Kind() == db::Engine::Sqlite
        ? QStringLiteral("SELECT NAME FROM \"SYS.SEQUENCES\"")
        : QStringLiteral("SELECT %1 FROM pg_catalog.pg_sequences WHERE %2")
              .arg(detalhe::Dobrado(QStringLiteral("schemaname"), QStringLiteral("sequencename")),
                   detalhe::SchemasDoModulo(QStringLiteral("schemaname")));
    QStringList out;
    for (const QVariantList &r : Nativo(c, sql))
        out << r[0].toString();
    return out;
}

// A moment given as days since 1899-12-30 (as the fields hold dates), as a
// date literal of the engine's plain SQL: the number itself on the embedded
// engine, which keeps dates so, a timestamp on a server.
inline QString Dia(const db::Connection &c, double days)
{
    if (c.Kind() == db::Engine::Sqlite)
        return QString::number(days, 'g', 17);
    const QDateTime moment(QDate(1899, 12, 30).addDays(qint64(std::floor(days))),
                           QTime(0, 0).addSecs(int(std::lround((days - std::floor(days)) * 86400))));
    return QStringLiteral("TIMESTAMP '%1'").arg(moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Rows whose reference names no row, one finding per reference that has
// any, and (on the embedded engine) damage of the file itself; empty for a
// sound database.
inline QStringList Problemas(db::Connection &c)
{
    QStringList out;
    for (const Objeto &t : Objetos(c)) {
        if (t.visao)
            continue;
        for (const Referencia &r : Referencias(c, t.nome)) {
            QStringList present, match;
            for (qsizetype i = 0; i < r.colunas.size(); ++i) {
                present << QStringLiteral("f.%1 IS NOT NULL").arg(r.colunas[i]);
                match << QStringLiteral("m.%1 = f.%2").arg(r.chaves[i], r.colunas[i]);
            }
            const int orphans = c.SelectValue(QStringLiteral("SELECT COUNT(*) FROM \"%1\" f WHERE %2 AND NOT EXISTS "
                                                             "(SELECT 1 FROM \"%3\" m WHERE %4)")
                                                  .arg(t.nome, present.join(QStringLiteral(" AND ")), r.tabela,
                                                       match.join(QStringLiteral(" AND "))))
                                    .toInt();
            if (orphans > 0)
                out << QStringLiteral("%1 (%2) -> %3: %4").arg(t.nome, r.colunas.join(QStringLiteral(", ")), r.tabela).arg(orphans);
        }
    }
    if (c.Kind() == db::Engine::Sqlite) {
        const QString integrity = c.SelectValue(QStringLiteral("PRAGMA integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            out << integrity;
    }
    return out;
}

} // namespace catalogo
