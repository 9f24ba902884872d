#pragma once
// The SQL sources of hostdb/sql, compiled into the library.
#include <vector>

namespace hostdb::detail {

struct EmbeddedFile {
    const char *name;   // file name, e.g. "tolva_fin.sql"
    const char *text;   // UTF-8
};

const std::vector<EmbeddedFile> &EmbeddedSqlFiles();

} // namespace hostdb::detail
