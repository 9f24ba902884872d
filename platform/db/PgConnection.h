#pragma once
// The PostgreSQL side of the connection (see Connection::Open).
#include "platform/db/Connection.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

namespace db {

// For the benchmarks: sees each statement a server connection of this
// process sends (prepared ones and plain text), with its parameters as
// they travel (no value for NULL). Empty to stop.
using ServerStatementHook = std::function<void(const QByteArray &sql, const std::vector<std::optional<QByteArray>> &params)>;
void SetServerStatementHook(ServerStatementHook hook);

// How long a server connection waits for an answer before it cancels the
// statement (milliseconds; 0 waits as long as it takes). Applies to
// connections opened afterwards; the default, 60 s, may be given in the
// environment as MODULE_DB_ANSWER_TIMEOUT. A network server's silence is
// noticed as soon by TCP keepalives and tcp_user_timeout.
void SetServerAnswerTimeout(int milliseconds);
int ServerAnswerTimeout();

} // namespace db
