/*
 * Fills in the Portuguese month and day names and holds the one settings object that the whole
 * module shares.
 */
#include "platform/rtl/FormatSettings.h"

namespace rtl {

// The lists start at 0 with January and Sunday, so a month or weekday counted from 1 needs 1
// subtracted.
FormatSettings::FormatSettings()
    : ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
      LongMonthNames{QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
                     QStringLiteral("abril"), QStringLiteral("maio"), QStringLiteral("junho"),
                     QStringLiteral("julho"), QStringLiteral("agosto"), QStringLiteral("setembro"),
                     QStringLiteral("outubro"), QStringLiteral("novembro"), QStringLiteral("dezembro")},
      ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", QStringLiteral("sáb")},
      LongDayNames{QStringLiteral("domingo"), QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
                   QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
                   QStringLiteral("sábado")}
{
}

FormatSettings &Settings()
{
    // Built on the first call, so it is ready even for static initializers elsewhere. Callers get
    // a reference, and a change through it is seen by everyone.
    static FormatSettings settings;
    return settings;
}

} // namespace rtl
