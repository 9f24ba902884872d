#pragma once
// Process environment, folders and file names.
#include <QByteArray>
#include <QString>
#include <functional>

namespace rtl {

QString GetEnvironmentVariable(const QString &name);  // "" when unset
QString ComputerName();                               // host name
QString UserName();
QString TempDirectory();                              // ends with "/"
QString ExeDirectory();                               // ends with "/"

bool FileExists(const QString &path);
bool DirectoryExists(const QString &path);
bool ForceDirectories(const QString &path);
bool DeleteFile(const QString &path);

// Private folder (0700) under the temp folder; refuses a symbolic link.
// Returns the path ending with "/", "" on failure.
QString ForcePrivateDirectory(const QString &path);
// Writes a whole file (0600 when created), replacing it; never follows a
// symbolic link at the target. EInOutError on failure.
void WriteFileBytes(const QString &path, const QByteArray &bytes);
QByteArray ReadFileBytes(const QString &path);  // EInOutError on failure
// WriteFileBytes block by block: next fills each block and returns false
// with the last, so a long file never exists whole in memory.
void WriteFileBlocks(const QString &path, const std::function<bool(QByteArray &)> &next);
// Every byte to an open descriptor, again after an interruption; false with
// errno on failure.
bool WriteBytes(int fd, const QByteArray &bytes);
// The platform's EInOutError for a file that could not be written, with the
// system's text for error.
[[noreturn]] void RaiseCannotCreate(const QString &path, int error);
// ReadFileBytes block by block, each handed to each in file order.
void ReadFileBlocks(const QString &path, qsizetype block, const std::function<void(const QByteArray &)> &each);
// Appends to a private file (0600, the user's own, one name), creating it
// when missing and closing an existing one to others first; never follows
// a symbolic link. False on failure, or for a file that cannot be private.
bool AppendFileBytes(const QString &path, const QByteArray &bytes);

// Last component after '/' or '\'.
QString ExtractFileName(const QString &path);
// Folder part including the trailing separator.
QString ExtractFilePath(const QString &path);
// From the last '.' of the file name on ("" when none).
QString ExtractFileExt(const QString &path);
QString ChangeFileExt(const QString &path, const QString &ext);
QString IncludeTrailingPathDelimiter(const QString &path);
QString ExcludeTrailingPathDelimiter(const QString &path);
// Replaces / \ : * ? " < > | and control characters by replacement.
QString CleanFileName(const QString &name, QChar replacement = QLatin1Char('_'));

} // namespace rtl
