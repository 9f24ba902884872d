#include "platform/db/Dialect.h"
#include "platform/db/EmbeddedSql.h"

namespace db {

// What the PostgreSQL translations rely on (sql/oracompat.sql), in the schema oracompat:
// DUAL, SYSDATE/USER/UID, Oracle's date arithmetic as operators on
// timestamp (date +/- days, date - date in days), the assignment of a number
// of days to a timestamp column, and the Oracle functions whose PostgreSQL
// namesakes differ or are missing. Idempotent; run by the owner of the
// database with the right to create casts (a superuser: the casts are
// between built-in types).
//
// Every connection must then set
//     SET search_path = oracompat, pg_catalog, public
// (oracompat ahead of pg_catalog, so that timestamp - timestamp gives days
// as Oracle does); the translations name every object by its schema, so
// nothing else needs to be on the path. Optional session settings, read
// when present: tolva.server_clock (a fixed SYSDATE, 'YYYY-MM-DD
// HH24:MI:SS'), tolva.user_name and tolva.user_id (USER and UID; else the session's
// role), tolva.nls_date_format (default DD/MM/YYYY) and
// tolva.nls_numeric_characters (default ",."). Dates written as text
// ('15/03/2024') into timestamp places need the session's DateStyle to
// read the day first:
//     SET datestyle = 'ISO, DMY'
// and the database's collation C.UTF-8 sorts and folds text as the
// embedded engine does.
QString PostgresSupportScript()
{
    return QString::fromUtf8(detail::kOracompatSql);
}

} // namespace db
