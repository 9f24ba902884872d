#pragma once
// The SQL sources of platform/db/sql, compiled into the library.

namespace db::detail {

extern const char *const kOracompatSql;  // sql/oracompat.sql, UTF-8

} // namespace db::detail
