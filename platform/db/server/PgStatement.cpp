// The reading of a statement's rows that another statement would cut
// short: its reader takes what it still wants first.
#include "platform/db/server/PgStatement.h"

#include <QRegularExpression>

namespace db::pg {

SessionValue sessionValueOf(const QString &sql)
{
    static const QRegularExpression only(
        QStringLiteral("^\\s*SELECT\\s+oracompat\\.(sysuser|sysuid)\\(\\)(\\s+AS)?(\\s+(\"[^\"]*\"|[A-Za-z_][A-Za-z0-9_]*))?"
                       "\\s+FROM\\s+oracompat\\.dual\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = only.match(sql);
    if (!m.hasMatch())
        return SessionValue::None;
    return m.captured(1).compare(QLatin1String("sysuser"), Qt::CaseInsensitive) == 0 ? SessionValue::User : SessionValue::UserId;
}

void PgConnection::FinishReading()
{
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
