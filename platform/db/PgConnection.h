#pragma once
// The PostgreSQL side of the connection (see Connection::Open).
#include "platform/db/Connection.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

namespace db {

// Round trips to any server of this process so far: statements sent,
// prepared and described, transaction commands. For the benchmarks.
qint64 ServerRoundTrips();

// For the benchmarks: sees each statement a server connection of this
// process sends (prepared ones and plain text), with its parameters as
// they travel (no value for NULL). Empty to stop.
using ServerStatementHook = std::function<void(const QByteArray &sql, const std::vector<std::optional<QByteArray>> &params)>;
void SetServerStatementHook(ServerStatementHook hook);

} // namespace db
