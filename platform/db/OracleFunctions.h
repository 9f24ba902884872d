#pragma once
// Oracle's built-in functions and pseudo-columns as SQLite functions, and the
// database routines of the registry, made callable on one connection.
#include <QString>
#include <QVariant>

struct sqlite3;

namespace db {

class Connection;

void RegisterOracleFunctions(Connection &connection);
// The function the CHECK constraints of a file's text columns call ("SYS.FITS",
// refusing a text longer than the column or holding a NUL): a handle opened
// on a module's file outside a Connection registers it to check or read it.
void RegisterValueChecks(sqlite3 *db);

// Session formats: connection state keys with the Brazilian defaults the
// host's SET_NLS_PARAMETERS establishes.
inline const char *const kNlsDateFormat = "NLS_DATE_FORMAT";           // "DD/MM/YYYY"
inline const char *const kNlsNumericCharacters = "NLS_NUMERIC_CHARACTERS"; // ",."

// Oracle's TO_CHAR of a number under a format model ("09", "fm9G999D99").
QString FormatOracleNumber(double value, const QString &format, QChar decimal, QChar group);
// Oracle's TO_CHAR of a date (days since 1899-12-30).
QString FormatOracleDate(double days, const QString &format);
// TO_DATE; false when the text does not match the format.
bool ParseOracleDate(const QString &text, const QString &format, double &days);
// The same, with Oracle's refusal of a text that is no date under the format
// ("ORA-01839: ...", see Errors.h); empty when it is one. An empty format
// takes the ISO forms SQLite's date functions write.
QString OracleDateProblem(const QString &text, const QString &format, double &days);
// A text written where a DATE goes, as Oracle converts it implicitly: the
// session's format (empty: "DD/MM/YYYY"), or that day with the time.
QString ImplicitDateProblem(const QString &text, const QString &sessionFormat, double &days);
// Oracle's refusal of a date held as days (since 1899-12-30) that falls
// outside the years 1 to 9999 or is no number; empty when DATE holds it.
QString DateDaysProblem(double days);
// Oracle's refusal of a value written into NUMBER(precision, scale) (NaN,
// an infinity, more whole digits than the column holds; precision 0 for a
// NUMBER without one); empty when the column takes it, stored then set to
// the value it keeps: rounded half away from zero to the scale.
QString NumberProblem(double value, int precision, int scale, double *stored = nullptr);
// Half away from zero on the decimal value, as NUMBER rounds.
double RoundDecimal(double value, int places);

} // namespace db
