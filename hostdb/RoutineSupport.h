#pragma once
// Helpers shared by the database routines of the host schemas.
#include "platform/db/Connection.h"
#include "platform/db/Routines.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace hostdb::detail {

bool IsNull(const QVariant &v);
double ToNumber(const QVariant &v, double fallback = 0.0);   // text with "," or "." accepted
std::optional<double> ToOptionalNumber(const QVariant &v);
// Days since 1899-12-30 from a REAL, a QDate/QDateTime or "dd/mm/yyyy[ hh:mm:ss]".
std::optional<double> ToDays(const QVariant &v);
double Day(double days);   // the day without its time
QString ToText(const QVariant &v);
QVariant Round2(double value);

// Value from "TOLVA.RESULTADO_ROTINA" for this call, when a test or the host
// has fixed one.
std::optional<QVariant> FixedResult(db::Connection &c, const QString &routine, const QVariantList &args);

// A function whose result may be fixed through "TOLVA.RESULTADO_ROTINA".
void RegisterValueFunction(const QString &name, int arity, db::RoutineBody body);


void RegisterTolvaRoutines();
void RegisterFinRoutines();
void RegisterOtherRoutines();

} // namespace hostdb::detail
