#pragma once
// The raising and defaulting forms of the layer's Try... parsers. Internal.
#include "platform/rtl/Exceptions.h"
#include <QString>

namespace rtl::detail {

template <class T>
T ParseOr(bool (*tryParse)(const QString &, T &), const QString &s, T def)
{
    T v;
    return tryParse(s, v) ? v : def;
}

// errorText holds "%1" for the offending text.
template <class T>
T ParseOrRaise(bool (*tryParse)(const QString &, T &), const QString &s, const char *errorText)
{
    T v;
    if (!tryParse(s, v)) throw EConvertError(QString::fromUtf8(errorText).arg(s));
    return v;
}

inline constexpr char NotFloatText[] = "'%1' is not a valid floating point value";
inline constexpr char NotIntegerText[] = "'%1' is not a valid integer value";

} // namespace rtl::detail
