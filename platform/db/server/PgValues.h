#pragma once
// Values between the server's texts and what the SQLite side holds.
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QVariant>
#include <optional>
#include <vector>
#include <libpq-fe.h>

namespace db::pg {

// Type oids of the server's catalogue (fixed since long before version 15).
enum TypeOid : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

inline QString text(const char *s) { return QString::fromUtf8(s ? s : ""); }

bool isDateOid(Oid type);
// Days since 1899-12-30 as the server's timestamp text, to the second.
QByteArray timestampText(double days);

// A NUMERIC's text as the SQLite side holds it: a whole number of fewer
// than 19 characters as an integer, any other as the double nearest to it.
RawValue numberOfText(const char *value, int length);
// A date or timestamp's text ("2024-03-15 10:20:30[.fraction][+zone][ BC]",
// in the session's ISO style) as days since 1899-12-30; 0 for infinity.
double daysOfText(const char *value, int length);

// A value of a result row as the SQLite side would hold it; bytes that
// had to be decoded are kept in buffer.
RawValue rawOf(const PGresult *r, int row, int column, Oid type, QByteArray &buffer);

// A statement's values as the server's texts, for one sending.
struct Values {
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    std::vector<int> lengths, formats;
};
// Raises EDatabaseError for a value the server cannot hold (a text with a
// NUL character, which its text protocol would cut there).
Values valuesOf(const std::vector<Oid> &types, const QVariantList &values, const QVariant &numericCharacters);
// The types a first use guesses for its values, where no earlier session
// of this program prepared its statement `sql`.
std::vector<Oid> guessedTypes(const QVariantList &values, const QByteArray &sql = {});
// The types a first use of `sql` is parsed with, its values written as
// `encodedAs` guessed: a number beside a whole number ("$1 = 0",
// "COALESCE($1, 0)", "$1 + 1") as numeric, which the server would make an
// integer and the statement kept would be retyped to in the end; any other
// left for the server to choose (0).
std::vector<Oid> parsedTypes(const std::vector<Oid> &encodedAs, const QByteArray &sql);
// The same texts, each a value or none, in the same format.
bool sameValues(const Values &a, const Values &b);
// A query that fails unless the statement prepared as `name` has a
// parameter for each of `values`, each of a type valuesOf writes the value
// for as `sent` holds it; whole-number types never pass, as the statement
// is then retyped as numbers (AsNumbers) and ":x / 2" is no longer what it
// was. Empty when no type takes some value as sent.
QByteArray typesGuard(const QByteArray &name, const QVariantList &values, const Values &sent, const QVariant &numericCharacters);
// The values as the statement hook shows them (a null one as none).
std::vector<std::optional<QByteArray>> hookValues(const Values &v);

// A state value as the server's setting holds it: whole numbers without
// decimals, Null as the empty text.
QString sessionText(const QVariant &value);

} // namespace db::pg
