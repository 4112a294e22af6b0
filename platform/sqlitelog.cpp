#include "sqlitelog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kv::sqlitelog {

QString fileIdentity(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct statx st;
    if (p.isEmpty() || ::statx(AT_FDCWD, p.constData(), 0, STATX_INO | STATX_BTIME, &st) != 0)
        return QString();
    // The birth time tells a new file apart from one that got a removed file's inode number.
    const qint64 born = st.stx_mask & STATX_BTIME ? qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec : 0;
    const quint64 inode = testing::inodeNumber ? testing::inodeNumber(st.stx_ino) : quint64(st.stx_ino);
    return QStringLiteral("%1:%2:%3:%4").arg(st.stx_dev_major).arg(st.stx_dev_minor).arg(inode).arg(born);
}

namespace {

QMutex keptLock;
QList<SetAside> keptSinceAsked;

// Said to the user by whoever opened or closed the file, and kept for takeSetAside(): backups and
// restores open their files on a thread of their own.
SetAside told(const SetAside &kept)
{
    const QMutexLocker locker(&keptLock);
    keptSinceAsked << kept;
    return kept;
}

QString logOf(const QString &file) { return file + QStringLiteral("-wal"); }
QString indexOf(const QString &file) { return file + QStringLiteral("-shm"); }

// A log of its header alone (or nothing) holds no page that could be laid over a file.
bool holdsFrames(const QString &log)
{
    return QFileInfo(log).size() > 32;
}

// Whether a connection, of any program or of this one, still has the log's index open: SQLite holds
// a read lock on its byte 128 for as long as it does. Read from the kernel's list of locks rather than
// asked with a descriptor of our own, whose close would drop the locks this program's own connections
// hold on the file. Its device numbers are the file system's own, which some (btrfs subvolumes,
// overlays) show otherwise than stat: the inode number alone is compared.
bool indexInUse(const QString &index)
{
    struct stat st;
    if (::stat(QFile::encodeName(index).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino));
    // "1: POSIX  ADVISORY  READ 1234 fe:00:10952898 128 128"; a waiter's line has "->" after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() != 8 || !f.at(5).endsWith(inode))
            continue;
        const qint64 end = f.at(7) == "EOF" ? LLONG_MAX : f.at(7).toLongLong();
        if (f.at(6).toLongLong() <= 128 && end >= 128)
            return true;
    }
    return false;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString connectedToTheNewFile()
{
    return QStringLiteral("现在连接的是替换后的文件。");
}

// A line each: the file replaced, what was kept where, how it can be used and what is lost, and
// what the set now is. What was kept is beside the file, named without its folder.
QString notice(const SetAside &kept, const QString &now)
{
    const QString log = QFileInfo(kept.log).fileName();
    const QString copy = QFileInfo(kept.log.chopped(4)).fileName();  // "-wal"
    QStringList lines{QStringLiteral("数据库文件%1已被替换。").arg(shown(kept.file))};
    if (!kept.copy.isEmpty()) {
        lines << QStringLiteral("替换前的文件另存为同一文件夹中的%1,它的日志(其中有还没写入那个文件的数据)另存为%2。").arg(copy, log)
              << QStringLiteral("两者合起来就是替换前的账套,保存过的数据都在其中,没有丢失。");
    } else if (kept.held) {
        lines << QStringLiteral("替换前的文件已不在原处,但还有程序打开着它;它的日志(其中有还没写入那个文件的数据)另存为同一文件夹中的%1。").arg(log)
              << QStringLiteral("那个程序退出或重新连接时会把替换前的文件另存为%1,两者合起来就是替换前的账套;"
                                "那个程序如果被强行结束,替换前的文件就丢失了,日志中的数据也不能再用。")
                     .arg(copy);
    } else {
        lines << QStringLiteral("替换前的文件已不在原处,也没有留下副本;它的日志(其中有还没写入那个文件的数据)另存为同一文件夹中的%1。").arg(log)
              << QStringLiteral("这个日志只能和替换前的那个文件一起用:把那个文件改名为%1,放在同一文件夹中,两者合起来就是替换前的账套。"
                                "替换前的文件如果已被删除(例如被移入的文件覆盖),它的数据和日志中的数据都已丢失。")
                     .arg(copy);
    }
    if (!now.isEmpty())
        lines << now;
    return lines.join(QLatin1Char('\n'));
}

namespace {

// "<set>-被替换前-<time>.db": what the file at the path was before another took its place. Its log
// and index keep their own endings after that name, so that SQLite, opening the copy, finds the log
// that belongs to it there and applies it.
QString keptName(const QString &file)
{
    const QFileInfo info(file);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-被替换前-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString name = (n == 1 ? stem : stem + QStringLiteral("-%1").arg(n)) + suffix;
        if (!QFileInfo::exists(name) && !QFileInfo::exists(logOf(name)) && !QFileInfo::exists(indexOf(name)))
            return name;
    }
}

// Moves the log and its index at the file's path aside; the kept log's path, empty when it could not
// be moved. A connection that still holds them keeps working on them where they are now.
QString moveAside(const QString &file)
{
    const QString kept = keptName(file);
    if (!QFile::rename(logOf(file), logOf(kept)))
        return QString();
    if (QFileInfo::exists(indexOf(file)))
        QFile::rename(indexOf(file), indexOf(kept));
    return logOf(kept);
}

// A log set aside earlier (by another program that opened the path first) that is `logId`.
QString keptLogWithIdentity(const QString &file, const QString &logId)
{
    const QFileInfo info(file);
    const QDir dir = info.absoluteDir();
    const QStringList logs = dir.entryList({info.completeBaseName() + QStringLiteral("-被替换前-*.") + info.suffix() + QStringLiteral("-wal")},
                                           QDir::Files);
    for (const QString &name : logs)
        if (fileIdentity(dir.filePath(name)) == logId)
            return dir.filePath(name);
    return QString();
}

// The file a connection holds, byte for byte as it is on disk (the log not applied), under a read
// transaction so that the log cannot be restarted meanwhile: with its log beside it, it is the set
// as the connection left it.
bool copyHeldFile(sqlite3 *handle, const QString &to)
{
    sqlite3_file *held = nullptr;
    if (!handle || sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &held) != SQLITE_OK || !held || !held->pMethods)
        return false;
    const bool reading = sqlite3_exec(handle, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    bool copied = false;
    sqlite3_int64 size = 0;
    if (held->pMethods->xFileSize(held, &size) == SQLITE_OK) {
        QSaveFile out(to);
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        copied = out.open(QIODevice::WriteOnly);
        for (sqlite3_int64 at = 0; copied && at < size;) {
            const int n = int(std::min<sqlite3_int64>(chunk.size(), size - at));
            copied = held->pMethods->xRead(held, chunk.data(), n, at) == SQLITE_OK && out.write(chunk.constData(), n) == n;
            at += n;
        }
        copied = copied && out.commit();
    }
    if (reading)
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
    return copied;
}

} // namespace

// The lock every open and close of a file takes, on "<file>-logid", which also notes whose log the
// log at the path is while there is one. A close that finds no log removes it; whoever waited on
// the removed one takes the new one.
class Lock {
public:
    explicit Lock(const QString &file) : m_path(QFile::encodeName(file + QStringLiteral("-logid")))
    {
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            const int fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                return;  // a folder the program may not write: SQLite cannot open the file either
            int locked;
            do
                locked = ::flock(fd, LOCK_EX);
            while (locked != 0 && errno == EINTR);
            struct stat held, there;
            if (locked == 0 && ::fstat(fd, &held) == 0 && ::stat(m_path.constData(), &there) == 0 && held.st_dev == there.st_dev
                && held.st_ino == there.st_ino)
                m_fd = fd;
            else
                ::close(fd);
        }
    }
    ~Lock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The file's and its log's identities as the last open noted them.
    QStringList noted() const
    {
        char text[512];
        const ssize_t n = m_fd < 0 ? -1 : ::pread(m_fd, text, sizeof text, 0);
        return n > 0 ? QString::fromLatin1(text, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    }
    void note(const QString &fileId, const QString &logId)
    {
        const QByteArray text = (fileId + QLatin1Char('\n') + logId + QLatin1Char('\n')).toLatin1();
        if (m_fd >= 0 && ::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size())
            ::ftruncate(m_fd, 0);
    }
    void remove()
    {
        if (m_fd >= 0)
            ::unlink(m_path.constData());
    }

private:
    QByteArray m_path;
    int m_fd = -1;
};

// Whose log it is. SQLite links a log to its file by the path alone: the salts and checksums in the
// log's header tell its own good frames from stale or torn ones, never which file they were written
// for, and the file's change counter is not kept in WAL mode. So every open notes the identity
// (device, inode, birth time) of the file and of the log it opened with. A log at the path that is
// the noted one while the file there is not the noted one was left by a file that has been replaced:
// it is set aside. A log with no note, or another log than the noted one (made by another program),
// is taken as the file's own, as SQLite takes it: the log a crash left must be applied.
Opening::Opening(const QString &file) : m_file(file), m_lock(std::make_unique<Lock>(file))
{
    const QString log = logOf(file);
    const QString logId = fileIdentity(log);
    if (logId.isEmpty())
        return;
    const QStringList noted = m_lock->noted();
    if (noted.size() != 2 || noted.at(1) != logId || noted.at(0) == fileIdentity(file))
        return;
    if (!holdsFrames(log)) {
        // Nothing to keep; the file must not share it with the sessions of the one it belonged to.
        QFile::remove(log);
        QFile::remove(indexOf(file));
        return;
    }
    // Whose close keeps the file before, when a program still holds it.
    const bool held = indexInUse(indexOf(file));
    const QString kept = moveAside(file);
    if (kept.isEmpty())
        m_error = QStringLiteral("数据库文件%1已被替换,替换前的文件的日志%2无法另存,所以没有打开它!").arg(shown(file), shown(log));
    else
        m_setAside = told({file, kept, QString(), held});
}

Opening::~Opening() = default;

QString Opening::opened()
{
    const QString logId = fileIdentity(logOf(m_file));
    if (!logId.isEmpty())
        m_lock->note(fileIdentity(m_file), logId);
    return logId;
}

SetAside keepReplaced(sqlite3 *handle, const QString &file, const QString &logId)
{
    if (logId.isEmpty())
        return {};
    Lock lock(file);
    // A file removed and none in its place: the log stays until a file is put there, whose open
    // then finds it another file's.
    if (fileIdentity(file).isEmpty())
        return {};
    const QString log = logOf(file);
    QString kept;
    if (fileIdentity(log) == logId) {
        if (!holdsFrames(log)) {
            QFile::remove(log);
            QFile::remove(indexOf(file));
            return {};
        }
        kept = moveAside(file);
    } else {
        kept = keptLogWithIdentity(file, logId);
    }
    if (kept.isEmpty())
        return {};
    const QString copy = kept.chopped(4);  // "-wal"
    // No copy: the file before goes with this connection.
    return told({file, kept, QFileInfo::exists(copy) || copyHeldFile(handle, copy) ? copy : QString(), false});
}

QList<SetAside> takeSetAside()
{
    const QMutexLocker locker(&keptLock);
    return std::exchange(keptSinceAsked, QList<SetAside>());
}

void closed(const QString &file)
{
    Lock lock(file);
    if (!QFileInfo::exists(logOf(file)))
        lock.remove();
}

} // namespace kv::sqlitelog
