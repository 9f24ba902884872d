// The server's texts of numbers and dates read as the SQLite side holds
// them: numbers as strtod and strtoll read them, dates as QDate counts the
// days, over the texts the server writes.
#include "platform/db/server/PgValues.h"

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

TEST(ServerValues, NumbersReadAsStrtodAndStrtollReadThem)
{
    const struct {
        const char *text;
        bool whole;   // held as an integer
    } cases[] = {
        {"0", true},
        {"-0", true},
        {"7", true},
        {"-7", true},
        {"999999999999999", true},
        {"123456789012345678", true},     // 18 digits
        {"-12345678901234567", true},     // 18 characters with the sign
        {"1234567890123456789", false},   // 19: no longer an integer
        {"-123456789012345678", false},
        {"0.1", false},
        {"-0.5", false},
        {"125000.00", false},
        {"0.30000000000000004", false},
        {"123456789012345.6", false},     // 16 digits
        {"999999999999999.9", false},
        {"3.14159265358979323846264338", false},
        {"0.000000000000000000001", false},
        {"0.0000000000000000000000001", false},
        {"-0.000", false},
        {"12345678901234567890123456789.5", false},
        {"1e+100", false},
        {"-1.5e-07", false},
        {"NaN", false},
        {"Infinity", false},
        {"-Infinity", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        const db::RawValue v = db::pg::numberOfText(k.text, int(std::strlen(k.text)));
        if (k.whole) {
            ASSERT_EQ(v.kind, db::RawValue::Integer);
            EXPECT_EQ(v.integer, std::strtoll(k.text, nullptr, 10));
            continue;
        }
        ASSERT_EQ(v.kind, db::RawValue::Real);
        const double expected = std::strtod(k.text, nullptr);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(v.real));
        else
            EXPECT_EQ(std::memcmp(&v.real, &expected, sizeof expected), 0) << v.real << " != " << expected;
    }
}

TEST(ServerValues, DatesCountTheDaysAsQDateCountsThem)
{
    const QDate epoch(1899, 12, 30);
    const struct {
        const char *text;
        QDate day;   // QDate's years have no 0: 1 BC is -1
        double seconds;
    } cases[] = {
        {"1899-12-30 00:00:00", {1899, 12, 30}, 0},
        {"1899-12-29 18:00:00", {1899, 12, 29}, 18 * 3600},
        {"1900-02-28 23:59:59", {1900, 2, 28}, 86399},
        {"1900-03-01 00:00:00", {1900, 3, 1}, 0},
        {"2000-02-29 12:00:00", {2000, 2, 29}, 12 * 3600},
        {"2024-02-29", {2024, 2, 29}, 0},
        {"2024-03-15 10:20:30.5", {2024, 3, 15}, 37230.5},
        {"2024-03-15 10:20:30.123456", {2024, 3, 15}, 37230.123456},
        {"2024-03-15 10:20:30-03", {2024, 3, 15}, 37230},
        {"2024-03-15 10:20:30.25+05:30", {2024, 3, 15}, 37230.25},
        {"1582-10-04 00:00:00", {1582, 10, 4}, 0},
        {"0001-01-01 00:00:00", {1, 1, 1}, 0},
        {"0001-12-31 23:00:00 BC", {-1, 12, 31}, 23 * 3600},
        {"0005-02-29 BC", {-5, 2, 29}, 0},
        {"0044-03-15 12:00:00+00 BC", {-44, 3, 15}, 12 * 3600},
        {"4713-11-24 BC", {-4713, 11, 24}, 0},
        {"9999-12-31 23:59:59", {9999, 12, 31}, 86399},
        {"10000-01-01 00:00:00", {10000, 1, 1}, 0},
        {"294276-12-31 23:59:59", {294276, 12, 31}, 86399},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(k.day.isValid());
        const double expected = double(epoch.daysTo(k.day)) + k.seconds / 86400.0;
        EXPECT_NEAR(db::pg::daysOfText(k.text, int(std::strlen(k.text))), expected, 1e-10);
    }
    // No day at all: the day the fields count from, as an empty one reads.
    for (const char *text : {"infinity", "-infinity", ""})
        EXPECT_EQ(db::pg::daysOfText(text, int(std::strlen(text))), 0) << text;
}

} // namespace
