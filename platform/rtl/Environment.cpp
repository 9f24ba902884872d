/*
 * Wraps the process environment, folders, whole-file reading and writing, and the splitting of
 * path names. Writing works on raw POSIX descriptors, to control links and permissions at the
 * moment of opening, while reading uses QFile. The writers share WriteBytes and report through
 * errno, which therefore has to survive the closing of the descriptor until the error is raised or
 * returned. The path functions work on the text alone, accept both slashes, and rest on
 * LastSeparator.
 */
#include "platform/rtl/Environment.h"
#include "platform/rtl/Exceptions.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// Reads errno at the moment of the call, so no other system call may come between the failure and
// this one.
[[noreturn]] void CannotCreate(const QString &path) { RaiseCannotCreate(path, errno); }

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

qsizetype LastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsSeparator(path[i])) return i;
    return -1;
}

// Index of the extension's dot within the file-name part, -1 when none.
qsizetype ExtensionDot(const QString &path)
{
    // A dot in a folder name does not count: "a.b/c" has no extension. A name that starts with its
    // only dot, such as ".profile", is all extension.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > LastSeparator(path) ? dot : -1;
}

// The same, closing the descriptor after.
bool WriteAll(int fd, const QByteArray &bytes)
{
    if (!WriteBytes(fd, bytes)) {
        // close may change errno, and the caller should report why the write failed.
        const int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    // Some file systems report a failed write only on closing, so the result of close counts too.
    return ::close(fd) == 0;
}

} // namespace

void RaiseCannotCreate(const QString &path, int error)
{
    throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

bool WriteBytes(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop goes on from where it stopped.
        const ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        left -= w;
    }
    return true;
}

QString GetEnvironmentVariable(const QString &name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }

QString ComputerName() { return QSysInfo::machineHostName(); }

QString UserName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty()) u = qEnvironmentVariable("LOGNAME");
    return u;
}

QString TempDirectory() { return IncludeTrailingPathDelimiter(QDir::tempPath()); }

QString ExeDirectory()
{
    if (QCoreApplication::instance()) return IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath());
    // Without an application object Qt cannot give the folder, so the kernel's link to the running
    // program is resolved and its last component cut off.
    return IncludeTrailingPathDelimiter(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
}

bool FileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }
bool DirectoryExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }
bool ForceDirectories(const QString &path) { return !path.isEmpty() && QDir().mkpath(path); }
bool DeleteFile(const QString &path) { return QFile::remove(path); }

QString ForcePrivateDirectory(const QString &path)
{
    // With a trailing slash lstat would follow a link to its target, and the link test below would
    // not see it.
    const QString dir = ExcludeTrailingPathDelimiter(path);
    if (dir.isEmpty()) return QString();
    const QByteArray native = QFile::encodeName(dir);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        const QString parent = ExtractFilePath(dir);
        if (!parent.isEmpty() && !ForceDirectories(parent)) return QString();
        // EEXIST is no failure here: another process may have made the folder since the first
        // lstat. The second lstat then looks at whatever is there, and the same tests apply to it.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return QString();
        if (::lstat(native.constData(), &st) != 0) return QString();
    }
    // A link planted in the shared temp folder must not redirect our files.
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return QString();
    // Narrows a folder that existed with wider permissions, and also restores bits that the umask
    // took from mkdir's 0700.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return QString();
    return IncludeTrailingPathDelimiter(dir);
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // WriteAll closes the descriptor on success and failure alike, so nothing is left open when
    // this raises.
    if (fd < 0 || !WriteAll(fd, bytes)) CannotCreate(path);
}

void WriteFileBlocks(const QString &path, const std::function<bool(QByteArray &)> &next)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) CannotCreate(path);
    QByteArray block;
    for (;;) {
        block.clear();
        const bool more = next(block);
        // Written before more is looked at, because the call that returns false may still have
        // filled a last block.
        if (!WriteBytes(fd, block)) {
            const int e = errno;
            ::close(fd);
            errno = e;
            CannotCreate(path);
        }
        if (!more) break;
    }
    if (::close(fd) != 0) CannotCreate(path);
}

void ReadFileBlocks(const QString &path, qsizetype block, const std::function<void(const QByteArray &)> &each)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    while (!f.atEnd()) {
        const QByteArray bytes = f.read(block);
        // A failed read returns nothing while atEnd may stay false; without this the loop might
        // not end.
        if (bytes.isEmpty()) break;
        each(bytes);
    }
}

QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return f.readAll();
}

bool AppendFileBytes(const QString &path, const QByteArray &bytes)
{
    // O_APPEND puts each write at the current end of the file, even when another process has added
    // to it meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    // Only a plain file of the user's own, under no second name, and read or
    // written by nobody else from here on: a file left open to others is
    // closed to them before the bytes go in, one that cannot be is refused.
    struct stat st;
    // The questions go to the open descriptor, not to the path, so the file examined is the one
    // written to, even if the name is changed meanwhile.
    const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid()
                     && ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    if (!own) {
        ::close(fd);
        // A file refused for its type, links or owner sets no errno by itself, and close may have
        // changed it, so the caller gets a fixed reason.
        errno = EPERM;
        return false;
    }
    return WriteAll(fd, bytes);
}

// Without a separator LastSeparator is -1, so the whole path is the name and the folder part is
// empty; joined again, the two parts always give the path.
QString ExtractFileName(const QString &path) { return path.mid(LastSeparator(path) + 1); }
QString ExtractFilePath(const QString &path) { return path.left(LastSeparator(path) + 1); }

QString ExtractFileExt(const QString &path)
{
    const qsizetype dot = ExtensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype dot = ExtensionDot(path);
    // ext brings its own dot: "a/b.txt" with ".pdf" gives "a/b.pdf", and an empty ext just removes
    // the old one.
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    // An empty path becomes "/", the root, so callers for whom empty means failure must test
    // before calling.
    return !path.isEmpty() && IsSeparator(path.back()) ? path : path + QLatin1Char('/');
}

QString ExcludeTrailingPathDelimiter(const QString &path)
{
    // Stops at one character, so that the root "/" does not turn into an empty path.
    QString r = path;
    while (r.size() > 1 && IsSeparator(r.back())) r.chop(1);
    return r;
}

QString CleanFileName(const QString &name, QChar replacement)
{
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    QString r = name;
    for (QChar &c : r)
        if (c.unicode() < ' ' || c.unicode() == 0x7F || bad.contains(c)) c = replacement;
    return r;
}

} // namespace rtl
