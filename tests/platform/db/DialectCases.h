#pragma once
// The dialect's table of statements over the fixture's data, with what
// SQLite answers: the PostgreSQL target must answer the same.
#include <QVariant>
#include <utility>
#include <vector>

namespace dbtest {

struct Case {
    const char *sql;
    std::vector<std::pair<const char *, QVariant>> binds;
    const char *expected;  // rows "a|b;c"; "ERR:" + a part of the error text
};

extern const std::vector<Case> kCases;

} // namespace dbtest
