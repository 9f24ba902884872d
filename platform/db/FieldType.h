#pragma once
// The type of a field or parameter value, apart from the fields themselves:
// the connection types its binds by it.

namespace db {

enum TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftDate, ftDateTime, ftBoolean, ftBlob, ftMemo, ftGraphic };

} // namespace db
