/*
 * Creates GUIDs through one replaceable generator and converts them to and from text. CreateGUID
 * calls whatever Generator() holds, and the setters and the scoped override swap that shared
 * function.
 */
#include "platform/rtl/Guid.h"
#include "platform/rtl/Exceptions.h"

namespace rtl {

namespace {
TGUID SystemGUID() { return QUuid::createUuid(); }

std::function<TGUID()> &Generator()
{
    static std::function<TGUID()> g = SystemGUID;
    return g;
}
} // namespace

TGUID CreateGUID() { return Generator()(); }

QString GUIDToString(const TGUID &g) { return g.toString(QUuid::WithBraces).toUpper(); }
QString GUIDToHex32(const TGUID &g) { return g.toString(QUuid::Id128).toUpper(); }

TGUID StringToGUID(const QString &s)
{
    const QString t = s.trimmed();
    // A failed parse comes back as a null GUID, so the all-zero text has to be told apart by
    // comparing it with its own text form.
    const TGUID g = QUuid::fromString(t);
    // QUuid also takes the unbraced form; the platform's text always has braces.
    if (g.isNull() && t != GUIDToString(TGUID())) throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(s));
    if (!t.startsWith(QLatin1Char('{')) || !t.endsWith(QLatin1Char('}')))
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(s));
    return g;
}

// An empty function selects SystemGUID, so the stored generator stays callable.
void SetGUIDGenerator(std::function<TGUID()> generator) { Generator() = generator ? std::move(generator) : SystemGUID; }
void ResetGUIDGenerator() { Generator() = SystemGUID; }

GUIDGeneratorOverride::GUIDGeneratorOverride(std::function<TGUID()> generator) : m_previous(Generator())
{
    SetGUIDGenerator(std::move(generator));
}

// Nested overrides must end in reverse order.
GUIDGeneratorOverride::~GUIDGeneratorOverride() { Generator() = m_previous; }

} // namespace rtl
