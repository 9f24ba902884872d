#pragma once
// Number and date text conventions. The module always speaks pt-BR,
// whatever the machine's locale says, so the values are fixed here.
#include <QChar>
#include <QString>
#include <QStringList>

namespace rtl {

struct FormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QString CurrencyString = QStringLiteral("R$");
    int CurrencyDecimals = 2;
    // Two-digit years above the pivot belong to the 1900s, the rest to the 2000s.
    int TwoDigitYearPivot = 69;
    QStringList ShortMonthNames;  // "jan" .. "dez"
    QStringList LongMonthNames;   // "janeiro" .. "dezembro"
    QStringList ShortDayNames;    // "dom" .. "sáb", Sunday first
    QStringList LongDayNames;     // "domingo" .. "sábado"

    FormatSettings();
};

// The module-wide instance.
FormatSettings &Settings();

// Replaces the module-wide settings for its lifetime (tests).
class FormatSettingsOverride {
public:
    FormatSettingsOverride() : m_saved(Settings()) {}
    explicit FormatSettingsOverride(const FormatSettings &s) : m_saved(Settings()) { Settings() = s; }
    ~FormatSettingsOverride() { Settings() = m_saved; }
    FormatSettingsOverride(const FormatSettingsOverride &) = delete;
    FormatSettingsOverride &operator=(const FormatSettingsOverride &) = delete;
    FormatSettings *operator->() { return &Settings(); }
private:
    FormatSettings m_saved;
};

} // namespace rtl
