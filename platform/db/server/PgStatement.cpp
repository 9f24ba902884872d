// The reading of a statement's rows that another statement would cut
// short: its reader takes what it still wants first.
#include "platform/db/server/PgStatement.h"


namespace db::pg {

SessionValue sessionValueOf(StatementKind kind)
{
    return kind == StatementKind::SessionUser     ? SessionValue::User
           : kind == StatementKind::SessionUserId ? SessionValue::UserId
                                                  : SessionValue::None;
}

void PgConnection::FinishReading()
{
    SettleReadEnd();
    if (PgStatement *streaming = m_streaming)
        streaming->Buffer();
    PgStatement *reading = m_reading;
    if (!reading)
        return;
    if (reading->OnInterrupt) {
        const auto interrupt = reading->OnInterrupt;
        interrupt();
    }
    if (m_reading == reading)
        reading->Abandon();
}

} // namespace db::pg
