#pragma once
// Which database engine a connection talks to, and so which SQL the dialect
// writes for it.

namespace db {

enum class Engine { Sqlite, Postgres };

} // namespace db
