#pragma once
// The embedded server's write-ahead log (<file>-wal, and its index <file>-shm) beside an account-set
// or master file. SQLite finds the log by the file's path alone and lays whatever frames it holds over
// whatever file is at that path, and it neither checkpoints nor deletes the log of a file that was
// moved or replaced while open: the log a replaced file's sessions leave behind would corrupt the file
// put in its place. What belongs to another file is set aside beside it under a name that says so,
// with a copy of the file it belongs to when a connection still holds that file.

#include <QList>
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

namespace kv::sqlitelog {

// The file's device, inode and birth time; empty when there is no such file.
QString fileIdentity(const QString &path);

// What was kept when another file had taken a file's path.
struct SetAside {
    QString file;       // the path
    QString log;        // the log of the file before, with saves not yet in that file
    QString copy;       // the file before, kept beside its log; empty when no copy is there
    bool held = false;  // no copy yet, but a connection still holds the file before: its close keeps one
    bool isEmpty() const { return log.isEmpty(); }
};

// The file replaced, what was kept where and what is lost, in the user's words, ending with `now`:
// what the set (or the list) now is, which only the job that opened the file knows.
QString notice(const SetAside &kept, const QString &now);
// `now` for whoever keeps the connection it opened: it reads the file moved in.
QString connectedToTheNewFile();

// What this process set aside since the last call, for a program whose jobs open and close files on
// connections of their own that it does not keep (mendrel's backup, restore, delete and its check
// that no one holds the set): it tells them after each job, saying what the job left the set as.
QList<SetAside> takeSetAside();

namespace testing {
// Tests only: the inode number fileIdentity gives, from the one the file system gives; a test gives a
// new file the number of a removed one, as a file system may.
inline std::function<quint64(quint64 inode)> inodeNumber;
} // namespace testing

class Lock;

// Held while `file` is opened: the file's lock, taken by every open and close of the program. A log
// at the path that belongs to another file is set aside first (setAside() says where); error() says
// why the file must not be opened when it could not be.
class Opening {
public:
    explicit Opening(const QString &file);
    ~Opening();
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;
    // After SQLite opened the file: notes that the log now at the path is this file's, and returns
    // the log's identity.
    QString opened();
    SetAside setAside() const { return m_setAside; }
    QString error() const { return m_error; }

private:
    QString m_file;
    std::unique_ptr<Lock> m_lock;
    SetAside m_setAside;
    QString m_error;
};

// Before a connection on `file` closes, with `handle` still open on the file it opened and `logId`
// the log it opened with: when another file has taken the path meanwhile, the connection's log is set
// aside together with a copy of the file the connection holds, which would be gone with the
// connection otherwise. Returns what was kept; empty when nothing was.
SetAside keepReplaced(sqlite3 *handle, const QString &file, const QString &logId);
// After a connection on `file` closed: the note of whose log it is goes with the log.
void closed(const QString &file);

} // namespace kv::sqlitelog
