#pragma once
// The PostgreSQL side of the connection (see Connection::Open).
#include "platform/db/Connection.h"

namespace db {

// Round trips to any server of this process so far: statements sent,
// prepared and described, transaction commands. For the benchmarks.
qint64 ServerRoundTrips();

} // namespace db
