#pragma once
// GUIDs in the platform's text form, with a replaceable generator for tests.
#include <QByteArray>
#include <QString>
#include <QUuid>
#include <functional>

namespace rtl {

using TGUID = QUuid;

TGUID CreateGUID();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString GUIDToString(const TGUID &g);
// 32 upper-case hex digits, no braces or dashes.
QString GUIDToHex32(const TGUID &g);
TGUID StringToGUID(const QString &s);  // EConvertError when malformed

void SetGUIDGenerator(std::function<TGUID()> generator);
void ResetGUIDGenerator();

class GUIDGeneratorOverride {
public:
    explicit GUIDGeneratorOverride(std::function<TGUID()> generator);
    ~GUIDGeneratorOverride();
    GUIDGeneratorOverride(const GUIDGeneratorOverride &) = delete;
    GUIDGeneratorOverride &operator=(const GUIDGeneratorOverride &) = delete;
private:
    std::function<TGUID()> m_previous;
};

} // namespace rtl
