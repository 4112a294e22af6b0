#pragma once
// The portable archive of an account set: an SQLite file holding the schema, every row, the version
// stamp and a manifest of each table's row count and digest. The template data/Korvane.sys and every backup (.BAK) are such
// archives, so a backup taken on the embedded server restores on PostgreSQL and back.

#include "platform/db.h"

#include <QString>
#include <functional>
#include <memory>

namespace kv::archive {

inline const QString kInvalidArchiveText = QStringLiteral("不是有效的账套文件!");

enum class Status {
    Valid,
    Missing,     // no such file
    NotArchive,  // not an SQLite file, or its schema is not exactly what this version writes
    Damaged,     // truncated, or its rows or structure do not match its manifest
};
// Verifies the whole file: header, schema, stamp, every table's digest and the file's structure.
Status check(const QString &path);
// True when the file is a whole archive of this application and version.
bool isArchive(const QString &path);

// The archive is not an account set of this version, or is not whole.
class InvalidArchive : public DbError {
public:
    explicit InvalidArchive(Status s) : DbError(kInvalidArchiveText), status(s) {}
    Status status;
};

// Writes every schema table of db into an archive at path. The rows are read as one snapshot; the
// file at path is replaced only once the new archive is complete and on disk. Throws DbError.
void backup(Database &db, const QString &path);
// An archive opened and verified whole (InvalidArchive, or DbError for a missing file), held open
// on one read snapshot until it has been restored: nothing is changed before it is known sound.
class VerifiedArchive {
public:
    explicit VerifiedArchive(const QString &path);
    ~VerifiedArchive();
    VerifiedArchive(const VerifiedArchive &) = delete;
    VerifiedArchive &operator=(const VerifiedArchive &) = delete;
    // Replaces every schema table of db by the archive's content in one transaction, so a failure
    // leaves db as it was.
    void restoreInto(Database &db);
private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
// VerifiedArchive(path).restoreInto(db).
void restore(const QString &path, Database &db);

} // namespace kv::archive

// The jobs on account sets that archives are made for.
#include "schema/accountsets.h"
