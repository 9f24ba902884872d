#pragma once
// A statement run on a database file by SQLite itself, beside the module's
// own path: for fixtures that must make a file the module would never write
// (another program's table, a damaged page).
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

inline void ExecutaNoArquivo(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace testsupport
