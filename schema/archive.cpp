#include "archive.h"
#include "schema.h"
#include "platform/textfold.h"
#include "platform/nextrow.h"
#include "platform/dbfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QCryptographicHash>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

// Archives are read and written through SQLite's own interface, and PostgreSQL rows travel by COPY:
// row-by-row copies through Qt's query layer are several times slower than the engines' own dumps.

namespace kv::archive {

using schema::Column;
using schema::Table;
using schema::accountSetTables;
using schema::createStatements;

namespace {

const char *const kManifest = "kv_archive";

// ---- SQLite through its own interface ----

// A failure SQLite's interface reported, with the connection it came from (none when a file could not
// be opened) and its code. SQLite's text is English: backup() and restoreInto() tell it in the user's
// words, as the archive file's failure or as the account set's.
class LiteFailure : public DbError {
public:
    LiteFailure(const QString &text, sqlite3 *from, int code) : DbError(text, text), handle(from), code(code) {}
    sqlite3 *handle;
    int code;
};

class Lite {
public:
    Lite() = default;
    ~Lite() { close(); }
    Lite(const Lite &) = delete;
    Lite &operator=(const Lite &) = delete;

    void open(const QString &path, bool readOnly)
    {
        close();
        const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_h, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString msg = m_h ? QString::fromUtf8(sqlite3_errmsg(m_h)) : QStringLiteral("out of memory");
            close();
            throw LiteFailure(msg, nullptr, rc);
        }
        sqlite3_extended_result_codes(m_h, 0);
        // The indexes of an account set are built with the program's fold.
        if (!registerSqliteFolds(m_h)) {
            close();
            throw DbError(QStringLiteral("无法注册数据库函数!"));
        }
        // A file from outside runs none of its own SQL: no trigger or view of it is trusted.
        sqlite3_db_config(m_h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(m_h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    void close()
    {
        if (m_h)
            sqlite3_close_v2(m_h);
        m_h = nullptr;
    }
    sqlite3 *handle() const { return m_h; }
    void exec(const QString &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("sqlite error");
            sqlite3_free(err);
            throw LiteFailure(msg, m_h, sqlite3_errcode(m_h));
        }
    }
    LiteFailure failure() const { return LiteFailure(QString::fromUtf8(sqlite3_errmsg(m_h)), m_h, sqlite3_errcode(m_h)); }

private:
    sqlite3 *m_h = nullptr;
};

class Stmt {
public:
    Stmt(sqlite3 *h, const QString &sql) : m_h(h)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), static_cast<int>(text.size()), &m_s, nullptr) != SQLITE_OK) {
            m_code = sqlite3_errcode(h);
            throw LiteFailure(QString::fromUtf8(sqlite3_errmsg(h)), h, m_code);
        }
    }
    ~Stmt() { sqlite3_finalize(m_s); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    sqlite3_stmt *get() const { return m_s; }
    void bind(int i, const QString &v)
    {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(m_s, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_s, i, v); }
    // True while a row is there; throws on errors.
    bool step()
    {
        const int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_code = rc;
        throw LiteFailure(QString::fromUtf8(sqlite3_errmsg(m_h)), m_h, rc);
    }
    void reset() { sqlite3_reset(m_s); }
    QString text(int col) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_s, col)),
                                 sqlite3_column_bytes(m_s, col));
    }
    qint64 int64(int col) const { return sqlite3_column_int64(m_s, col); }
    int code() const { return m_code; }

private:
    sqlite3 *m_h;
    sqlite3_stmt *m_s = nullptr;
    int m_code = SQLITE_OK;
};

bool liteTableExists(sqlite3 *h, const QString &schemaName, const QString &table)
{
    Stmt s(h, QStringLiteral("select 1 from %1.sqlite_master where type = 'table' and lower(name) = lower(?)").arg(schemaName));
    s.bind(1, table);
    return s.step();
}

// Column names of a table in an SQLite database, in their order.
QStringList liteColumns(sqlite3 *h, const QString &schemaName, const QString &table)
{
    QStringList out;
    Stmt s(h, QStringLiteral("select name from pragma_table_info(?, ?)"));
    s.bind(1, table);
    s.bind(2, schemaName);
    while (s.step())
        out << s.text(0);
    return out;
}

// The handles below Qt's connections.
sqlite3 *sqliteOf(Database &db)
{
    const QVariant v = db.handle().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.data());
    throw DbError(QStringLiteral("no SQLite handle"));
}

PGconn *pgOf(Database &db)
{
    const QVariant v = db.handle().driver()->handle();
    if (v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(v.data());
    throw DbError(QStringLiteral("no PostgreSQL handle: %1").arg(QLatin1String(v.typeName())));
}

// ---- what the archive holds ----

enum class Kind { Text, Int, Real };

Kind kindOf(const Column &c)
{
    if (c.type == QLatin1String("int") || c.type == QLatin1String("identity"))
        return Kind::Int;
    if (c.type == QLatin1String("decimal"))
        return Kind::Real;
    return Kind::Text;  // text and datetime ("yyyy-MM-dd HH:mm:ss" on both sides)
}

// The schema's columns that a source table really has, in schema order.
QList<const Column *> presentColumns(const Table &t, const QStringList &have)
{
    QList<const Column *> out;
    for (const Column &c : t.columns)
        for (const QString &h : have)
            if (h.compare(c.name, Qt::CaseInsensitive) == 0) {
                out << &c;
                break;
            }
    return out;
}

QString columnList(const QList<const Column *> &cols)
{
    QStringList names;
    for (const Column *c : cols)
        names << c->name;
    return names.join(QStringLiteral(", "));
}

bool sameColumns(const Table &t, const QStringList &have)
{
    if (have.size() != t.columns.size())
        return false;
    for (int i = 0; i < have.size(); ++i)
        if (have[i].compare(t.columns[i].name, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QList<const Column *> identityColumns(const Table &t)
{
    QList<const Column *> out;
    for (const Column &c : t.columns)
        if (c.type == QLatin1String("identity"))
            out << &c;
    return out;
}

quint32 be32(const QByteArray &b, int at)
{
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8)
         | quint32(uchar(b[at + 3]));
}

// The file's own header: an SQLite file, not shorter than the pages it says it has.
Status checkHeader(const QString &path, int *pageSize = nullptr)
{
    QFile f(path);
    if (!f.exists())
        return Status::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return Status::Missing;
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    static const QByteArray magic("SQLite format 3\0", 16);
    if (head.size() < 100)
        return magic.startsWith(head) && !head.isEmpty() ? Status::Damaged : Status::NotArchive;
    if (!head.startsWith(magic))
        return Status::NotArchive;
    int page = (uchar(head[16]) << 8) | uchar(head[17]);
    if (page == 1)
        page = 65536;
    if (page < 512 || (page & (page - 1)) != 0)
        return Status::NotArchive;
    if (pageSize)
        *pageSize = page;
    if (size % page != 0)
        return Status::Damaged;
    const quint32 pages = be32(head, 28);
    const bool countValid = be32(head, 24) == be32(head, 92);
    if (countValid && pages > 0 && size < qint64(pages) * page)
        return Status::Damaged;
    return Status::Valid;
}

const QString kManifestSql = QStringLiteral("CREATE TABLE kv_archive (tbl TEXT NOT NULL, nrows INTEGER NOT NULL, digest TEXT NOT NULL)");

// The objects of an SQLite file as "type|name|table|sql", its own internal ones included.
QSet<QString> catalogueOf(sqlite3 *h)
{
    QSet<QString> out;
    Stmt s(h, QStringLiteral("select type, name, tbl_name, coalesce(sql, '') from sqlite_master"));
    while (s.step())
        out.insert(s.text(0) + QChar(0x1f) + s.text(1) + QChar(0x1f) + s.text(2) + QChar(0x1f) + s.text(3));
    return out;
}

void createArchiveSchema(Lite &out, bool withIndexes);

// Exactly what this version writes into an archive (the manifest and SQLite's own objects
// included), and the statistics tables that ANALYZE may add to an account set.
struct ExpectedCatalogue {
    QSet<QString> required;
    QSet<QString> optional;
};

const ExpectedCatalogue &expectedCatalogue()
{
    static const ExpectedCatalogue expected = [] {
        ExpectedCatalogue e;
        Lite mem;
        mem.open(QStringLiteral(":memory:"), false);
        createArchiveSchema(mem, true);
        e.required = catalogueOf(mem.handle());
        mem.exec(QStringLiteral("ANALYZE"));
        e.optional = catalogueOf(mem.handle()) - e.required;
        return e;
    }();
    return expected;
}

enum class SchemaOf { Archive, Source };

// The file's objects are exactly what this version writes: no trigger, view, index or table of
// anyone else's, whatever its name. A source account set may carry a manifest left behind.
bool exactSchema(sqlite3 *h, SchemaOf of)
{
    const ExpectedCatalogue &e = expectedCatalogue();
    QSet<QString> have = catalogueOf(h);
    const QString manifestKey = QStringLiteral("table") + QChar(0x1f) + QLatin1String(kManifest) + QChar(0x1f)
                              + QLatin1String(kManifest) + QChar(0x1f);
    if (of == SchemaOf::Source) {
        for (auto it = have.begin(); it != have.end();)
            it = it->startsWith(manifestKey) ? have.erase(it) : std::next(it);
        have.insert(manifestKey + kManifestSql);
    }
    for (const QString &o : e.required)
        if (!have.remove(o))
            return false;
    for (const QString &o : have)
        if (!e.optional.contains(o))
            return false;
    return true;
}

// The tables a manifest covers: the schema's, and SQLite's own that the file has.
QStringList digestedTables(sqlite3 *h)
{
    QStringList out;
    for (const Table &t : accountSetTables())
        out << t.name;
    Stmt s(h, QStringLiteral("select name from sqlite_master where type = 'table' and name like 'sqlite\\_%' escape '\\' "
                             "order by name"));
    while (s.step())
        out << s.text(0);
    return out;
}

// A digest of a table's rows in rowid order, over the values as stored (type and bytes).
QString tableDigest(sqlite3 *h, const QString &table, qint64 *rows)
{
    Stmt s(h, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
    sqlite3_stmt *st = s.get();
    const int n = sqlite3_column_count(st);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::string buf;
    auto put64 = [&](quint64 v) {
        char b[8];
        qToLittleEndian(v, b);
        buf.append(b, 8);
    };
    qint64 count = 0;
    while (s.step()) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL:
                buf += 'N';
                break;
            case SQLITE_INTEGER:
                buf += 'I';
                put64(quint64(sqlite3_column_int64(st, i)));
                break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(st, i);
                quint64 bits;
                std::memcpy(&bits, &d, sizeof bits);
                buf += 'R';
                put64(bits);
                break;
            }
            case SQLITE_TEXT: {
                const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                const int len = sqlite3_column_bytes(st, i);
                buf += 'T';
                put64(quint64(len));
                buf.append(p, size_t(len));
                break;
            }
            default: {
                const char *p = static_cast<const char *>(sqlite3_column_blob(st, i));
                const int len = sqlite3_column_bytes(st, i);
                buf += 'B';
                put64(quint64(len));
                if (len > 0)
                    buf.append(p, size_t(len));
            }
            }
        }
        ++count;
        if (buf.size() > (1 << 16)) {
            hash.addData(QByteArrayView(buf.data(), qsizetype(buf.size())));
            buf.clear();
        }
    }
    hash.addData(QByteArrayView(buf.data(), qsizetype(buf.size())));
    *rows = count;
    return QString::fromLatin1(hash.result().toHex());
}

// Fills the manifest of a finished archive from its own rows; runs inside the caller's transaction.
void writeManifest(Lite &out)
{
    sqlite3 *h = out.handle();
    out.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(kManifest)));
    Stmt ins(h, QStringLiteral("INSERT INTO %1 (tbl, nrows, digest) VALUES (?, ?, ?)").arg(QLatin1String(kManifest)));
    for (const QString &t : digestedTables(h)) {
        qint64 rows = 0;
        const QString digest = tableDigest(h, t, &rows);
        ins.bind(1, t);
        ins.bind(2, rows);
        ins.bind(3, digest);
        ins.step();
        ins.reset();
    }
}

// The stamp, the schema, the manifest's digests and the file's structure of an open archive.
Status checkContent(sqlite3 *h)
{
    try {
        if (!exactSchema(h, SchemaOf::Archive))
            return Status::NotArchive;
        {
            Stmt s(h, QStringLiteral("select 1 from sp_xtbb where xtmc = ? and xtbb = ?"));
            s.bind(1, schema::kApplicationId);
            s.bind(2, schema::kApplicationVersion);
            if (!s.step())
                return Status::NotArchive;
        }
        QHash<QString, QPair<qint64, QString>> manifest;
        {
            Stmt s(h, QStringLiteral("select tbl, nrows, digest from %1").arg(QLatin1String(kManifest)));
            while (s.step())
                manifest.insert(s.text(0), {s.int64(1), s.text(2)});
        }
        const QStringList tables = digestedTables(h);
        if (manifest.size() != tables.size())
            return Status::Damaged;
        for (const QString &t : tables) {
            const auto it = manifest.constFind(t);
            qint64 rows = 0;
            if (it == manifest.constEnd() || tableDigest(h, t, &rows) != it->second || rows != it->first)
                return Status::Damaged;
        }
        // The indexes too: a damaged index page would otherwise be taken over with the tables.
        Stmt check(h, QStringLiteral("PRAGMA integrity_check(1)"));
        if (!check.step() || check.text(0) != QLatin1String("ok"))
            return Status::Damaged;
        return Status::Valid;
    } catch (const DbError &) {
        const int code = sqlite3_errcode(h);
        return code == SQLITE_NOTADB ? Status::NotArchive : Status::Damaged;
    }
}

// The archive file at `path` could not be written or read; `code` is SQLite's when it said why.
DbError fileFailure(const QString &path, bool writing, int code, const QString &detail)
{
    const QString file = QDir::toNativeSeparators(path);
    if (!writing)
        return DbError(QStringLiteral("无法读取文件 %1!").arg(file), detail);
    if (code == SQLITE_FULL)
        return DbError(QStringLiteral("无法写入文件 %1,磁盘空间不足!").arg(file), detail);
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return DbError(QStringLiteral("无法写入文件 %1,文件夹 %2 不存在!").arg(file, QDir::toNativeSeparators(folder.filePath())), detail);
    if (!folder.isWritable())
        return DbError(QStringLiteral("无法写入文件 %1,没有写入文件夹 %2 的权限!").arg(file, QDir::toNativeSeparators(folder.filePath())),
                       detail);
    return DbError(QStringLiteral("无法写入文件 %1!").arg(file), detail);
}

// A failure of SQLite's interface in the user's words: the account set's, on db's own connection,
// as any failure of its server; any other is the archive file's.
DbError toldFailure(const LiteFailure &e, Database &db, const QString &path, bool writing)
{
    if (db.engine() == Engine::Sqlite && e.handle && e.handle == sqliteOf(db))
        return statementFailure(QSqlError(e.detail(), e.detail(), QSqlError::StatementError, QString::number(e.code)), QString(),
                                db.handle().driver());
    return fileFailure(path, writing, e.code, e.detail());
}

// Opens an archive for reading, holds one read snapshot of it and verifies it whole; throws
// InvalidArchive, or DbError for a missing file.
void openVerified(Lite &in, const QString &path, int *pageSize = nullptr)
{
    const Status head = checkHeader(path, pageSize);
    if (head == Status::Missing) {
        if (QFileInfo::exists(path))
            throw fileFailure(path, false, SQLITE_OK, QString());
        throw DbError(QStringLiteral("文件 %1 不存在!").arg(path));
    }
    if (head != Status::Valid)
        throw InvalidArchive(head);
    try {
        in.open(path, true);
        in.exec(QStringLiteral("BEGIN"));
    } catch (const DbError &) {
        throw InvalidArchive(Status::NotArchive);
    }
    const Status content = checkContent(in.handle());
    if (content != Status::Valid)
        throw InvalidArchive(content);
}

QString tempPathFor(const QString &path)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.')
         + QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".part");
}

// The finished archive reaches the disk before it takes the place of an older file.
void publish(const QString &tmp, const QString &path)
{
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(path);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw fileFailure(path, true, SQLITE_OK, why);
    }
    ::close(fd);
    if (std::rename(from.constData(), to.constData()) != 0)
        throw fileFailure(path, true, SQLITE_OK, QString::fromLocal8Bit(std::strerror(errno)));
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// An empty archive: the tables (and, unless deferred, their indexes) and the manifest table.
void createArchiveSchema(Lite &out, bool withIndexes)
{
    out.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; "
                            "PRAGMA cache_size=-65536"));
    out.exec(QStringLiteral("BEGIN"));
    for (const Table &t : accountSetTables()) {
        const QStringList sql = createStatements(t, Engine::Sqlite);
        for (int i = 0; i < sql.size(); ++i)
            if (i == 0 || withIndexes)
                out.exec(sql[i]);
    }
    out.exec(kManifestSql);
}

// ---- COPY text format ----

void appendEscaped(std::string &out, const char *p, int n)
{
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// One field of a COPY text row, unescaped into out; returns false for \N.
bool decodeField(const char *p, const char *end, std::string &out)
{
    out.clear();
    if (end - p == 2 && p[0] == '\\' && p[1] == 'N')
        return false;
    for (; p < end; ++p) {
        if (*p != '\\' || p + 1 >= end) {
            out += *p;
            continue;
        }
        const char c = *++p;
        switch (c) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int v = 0, k = 0;
            while (k < 2 && p + 1 < end && std::isxdigit(uchar(p[1]))) {
                const char h = *++p;
                v = v * 16 + (std::isdigit(uchar(h)) ? h - '0' : (std::tolower(uchar(h)) - 'a' + 10));
                ++k;
            }
            out += char(v);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int v = c - '0', k = 1;
                while (k < 3 && p + 1 < end && p[1] >= '0' && p[1] <= '7') {
                    v = v * 8 + (*++p - '0');
                    ++k;
                }
                out += char(v);
            } else {
                out += c;
            }
        }
    }
    return true;
}

// A failure of a COPY on db's connection in the user's words: `r` is the failed result, or none when
// the connection itself failed. COPY is told as the read or the insert it is (`sql`), so that a
// refused right names the table and which right.
DbError pgFailure(Database &db, const PGresult *r, const QString &sql)
{
    QString text = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(pgOf(db))).trimmed();
    const QString code = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    return statementFailure(QSqlError(text, text, QSqlError::StatementError, code), sql, db.handle().driver());
}

// Reads what is left of a COPY and its results, so the connection can be used again.
void drainPg(PGconn *conn)
{
    char *buf = nullptr;
    while (PQgetCopyData(conn, &buf, 0) > 0)
        PQfreemem(buf);
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) == PGRES_COPY_IN)
            PQputCopyEnd(conn, "aborted");
        PQclear(r);
    }
}

void finishPg(Database &db, const QString &sql)
{
    PGconn *conn = pgOf(db);
    std::optional<DbError> error;
    while (PGresult *r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !error)
            error = pgFailure(db, r, sql);
        PQclear(r);
    }
    if (error)
        throw *error;
}

// ---- backup ----

// A source of this version's own layout is copied page by page (SQLite's online backup, one
// snapshot), then the manifest is added to the copy.
void backupSqlitePages(Database &db, const QString &tmp)
{
    Lite out;
    out.open(tmp, false);
    sqlite3_backup *b = sqlite3_backup_init(out.handle(), "main", sqliteOf(db), "main");
    if (!b)
        throw out.failure();
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    // The copy is the archive's alone: a lock not given is the account set's; the rest is the copy's.
    if (rc != SQLITE_DONE)
        throw LiteFailure(QString::fromUtf8(sqlite3_errstr(rc)), rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? sqliteOf(db) : out.handle(), rc);
    // An archive is a plain file, whatever journal the account set keeps.
    out.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    out.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    out.exec(QStringLiteral("BEGIN"));
    out.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kManifest)));
    out.exec(kManifestSql);
    writeManifest(out);
    out.exec(QStringLiteral("COMMIT"));
}

void backupSqlite(Database &db, const QString &tmp)
{
    if (!db.inTransaction() && exactSchema(sqliteOf(db), SchemaOf::Source)) {
        backupSqlitePages(db, tmp);
        return;
    }
    {
        Lite out;
        out.open(tmp, false);
        createArchiveSchema(out, true);
        out.exec(QStringLiteral("COMMIT"));
    }
    db.exec(QStringLiteral("ATTACH DATABASE ? AS kvarc"), {tmp});
    const bool ownTx = !db.inTransaction();
    try {
        db.exec(QStringLiteral("PRAGMA kvarc.journal_mode=OFF"));
        db.exec(QStringLiteral("PRAGMA kvarc.synchronous=OFF"));
        sqlite3 *h = sqliteOf(db);
        if (ownTx)
            db.exec(QStringLiteral("BEGIN"));  // one read snapshot of every table
        for (const Table &t : accountSetTables()) {
            const QStringList have = liteColumns(h, QStringLiteral("main"), t.name);
            if (have.isEmpty())
                throw DbError(QStringLiteral("数据表 %1 不存在!").arg(t.name));
            // "select *" between identical tables lets SQLite copy the records without decoding them.
            if (sameColumns(t, have)) {
                db.exec(QStringLiteral("INSERT INTO kvarc.%1 SELECT * FROM main.%1").arg(t.name));
            } else {
                const QString cols = columnList(presentColumns(t, have));
                db.exec(QStringLiteral("INSERT INTO kvarc.%1 (%2) SELECT %2 FROM main.%1").arg(t.name, cols));
            }
        }
        if (liteTableExists(h, QStringLiteral("main"), QStringLiteral("sqlite_sequence"))) {
            db.exec(QStringLiteral("DELETE FROM kvarc.sqlite_sequence"));
            db.exec(QStringLiteral("INSERT INTO kvarc.sqlite_sequence (name, seq) SELECT name, seq FROM main.sqlite_sequence "
                                   "WHERE name IN (SELECT name FROM kvarc.sqlite_master WHERE type = 'table')"));
        }
        if (ownTx)
            db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Cleans up and passes the failure on; a cleanup step that fails too is swallowed so that
        // the first failure is the one told.
        if (ownTx)
            try { db.exec(QStringLiteral("ROLLBACK")); } catch (...) {}
        try { db.exec(QStringLiteral("DETACH DATABASE kvarc")); } catch (...) {}
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE kvarc"));
    Lite out;
    out.open(tmp, false);
    out.exec(QStringLiteral("BEGIN"));
    writeManifest(out);
    out.exec(QStringLiteral("COMMIT"));
}

void backupPostgres(Database &db, const QString &tmp)
{
    Lite out;
    out.open(tmp, false);
    createArchiveSchema(out, false);
    sqlite3 *h = out.handle();

    // Which schema columns the server's tables have.
    QHash<QString, QStringList> serverColumns;
    {
        QSqlQuery q = db.exec(QStringLiteral("select lower(table_name), column_name from information_schema.columns "
                                             "where table_schema = current_schema()"));
        while (nextRow(q))
            serverColumns[q.value(0).toString()] << q.value(1).toString();
    }
    const bool ownTx = !db.inTransaction();
    if (ownTx)
        db.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));  // one snapshot of every table
    try {
        db.exec(QStringLiteral("SET LOCAL DateStyle TO 'ISO, YMD'"));
        PGconn *conn = pgOf(db);
        for (const Table &t : accountSetTables()) {
            const QStringList have = serverColumns.value(t.name.toLower());
            if (have.isEmpty())
                throw DbError(QStringLiteral("数据表 %1 不存在!").arg(t.name));
            const QList<const Column *> cols = presentColumns(t, have);
            std::vector<Kind> kinds;
            QStringList marks;
            for (const Column *c : cols) {
                kinds.push_back(kindOf(*c));
                marks << QStringLiteral("?");
            }
            Stmt ins(h, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.name, columnList(cols), marks.join(QLatin1Char(','))));
            const QByteArray copy = QStringLiteral("COPY %1 (%2) TO STDOUT").arg(t.name, columnList(cols)).toUtf8();
            const QString read = QStringLiteral("select %1 from %2").arg(columnList(cols), t.name);
            PGresult *r = PQexec(conn, copy.constData());
            if (PQresultStatus(r) != PGRES_COPY_OUT) {
                const DbError failed = pgFailure(db, r, read);
                PQclear(r);
                drainPg(conn);
                throw failed;
            }
            PQclear(r);
            std::vector<std::string> fields(cols.size());
            try {
                for (;;) {
                    char *buf = nullptr;
                    const int n = PQgetCopyData(conn, &buf, 0);
                    if (n == -1)
                        break;
                    if (n < 0)
                        throw pgFailure(db, nullptr, read);
                    const char *p = buf, *end = buf + n;
                    if (end > p && end[-1] == '\n')
                        --end;
                    sqlite3_stmt *st = ins.get();
                    for (int i = 0; i < int(cols.size()); ++i) {
                        const char *f = p;
                        while (p < end && *p != '\t')
                            ++p;
                        const bool notNull = decodeField(f, p, fields[i]);
                        if (p < end)
                            ++p;
                        const std::string &v = fields[i];
                        if (!notNull) {
                            sqlite3_bind_null(st, i + 1);
                        } else if (kinds[i] == Kind::Int) {
                            long long x = 0;
                            const auto res = std::from_chars(v.data(), v.data() + v.size(), x);
                            if (res.ec == std::errc() && res.ptr == v.data() + v.size())
                                sqlite3_bind_int64(st, i + 1, x);
                            else
                                sqlite3_bind_text(st, i + 1, v.data(), int(v.size()), SQLITE_STATIC);
                        } else if (kinds[i] == Kind::Real) {
                            double x = 0;
                            const auto res = std::from_chars(v.data(), v.data() + v.size(), x);
                            if (res.ec == std::errc() && res.ptr == v.data() + v.size())
                                sqlite3_bind_double(st, i + 1, x);
                            else
                                sqlite3_bind_text(st, i + 1, v.data(), int(v.size()), SQLITE_STATIC);
                        } else {
                            sqlite3_bind_text(st, i + 1, v.data(), int(v.size()), SQLITE_STATIC);
                        }
                    }
                    PQfreemem(buf);
                    ins.step();
                    ins.reset();
                }
                finishPg(db, read);
            } catch (...) {
                // Passed on once the server's copy stream is drained.
                drainPg(conn);
                throw;
            }
            // The next number the server would draw is kept, also past deleted rows.
            for (const Column *c : identityColumns(t)) {
                const QVariant last = db.scalar(QStringLiteral("select pg_sequence_last_value(pg_get_serial_sequence(?, ?)::regclass)"),
                                                {t.name, c->name});
                qint64 seq = last.isNull() ? 0 : last.toLongLong();
                {
                    Stmt mx(h, QStringLiteral("select coalesce(max(%1), 0) from %2").arg(c->name, t.name));
                    mx.step();
                    seq = std::max(seq, mx.int64(0));
                }
                if (seq > 0) {
                    Stmt del(h, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"));
                    del.bind(1, t.name);
                    del.step();
                    Stmt set(h, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
                    set.bind(1, t.name);
                    set.bind(2, seq);
                    set.step();
                }
            }
        }
        if (ownTx)
            db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Passed on; a rollback that fails too is swallowed so that the first failure is told.
        if (ownTx)
            try { db.exec(QStringLiteral("ROLLBACK")); } catch (...) {}
        throw;
    }
    // Indexes are built once the rows are in, which is quicker than keeping them up row by row.
    for (const Table &t : accountSetTables()) {
        const QStringList sql = createStatements(t, Engine::Sqlite);
        for (int i = 1; i < sql.size(); ++i)
            out.exec(sql[i]);
    }
    writeManifest(out);
    out.exec(QStringLiteral("COMMIT"));
}

// ---- restore ----

// `in` is the archive, open and verified.
void restoreSqlitePages(Lite &in, Database &db)
{
    sqlite3 *dst = sqliteOf(db);
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", in.handle(), "main");
    if (!b)
        throw LiteFailure(QString::fromUtf8(sqlite3_errmsg(dst)), dst, sqlite3_errcode(dst));
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    // The archive was read whole when it was verified: what fails now is the account set's writing.
    if (rc != SQLITE_DONE)
        throw LiteFailure(QString::fromUtf8(sqlite3_errstr(rc)), dst, rc);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kManifest)));
}

void restoreSqliteRows(const QString &path, Database &db)
{
    db.exec(QStringLiteral("ATTACH DATABASE ? AS kvsrc"), {path});
    try {
        sqlite3 *h = sqliteOf(db);
        Transaction tx(db);
        for (const Table &t : accountSetTables())
            if (db.tableExists(t.name))
                db.exec(QStringLiteral("DROP TABLE main.%1").arg(t.name));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS main.%1").arg(QLatin1String(kManifest)));
        const bool srcSeq = liteTableExists(h, QStringLiteral("kvsrc"), QStringLiteral("sqlite_sequence"));
        for (const Table &t : accountSetTables()) {
            const QStringList sql = createStatements(t, Engine::Sqlite);
            db.exec(sql[0]);
            const QString cols = columnList(presentColumns(t, liteColumns(h, QStringLiteral("kvsrc"), t.name)));
            db.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM kvsrc.%1").arg(t.name, cols));
            for (int i = 1; i < sql.size(); ++i)
                db.exec(sql[i]);
            if (srcSeq && !identityColumns(t).isEmpty()) {
                const QVariant seq = db.scalar(QStringLiteral("select seq from kvsrc.sqlite_sequence where name = ?"), {t.name});
                if (!seq.isNull()) {
                    const QVariant cur = db.scalar(QStringLiteral("select seq from main.sqlite_sequence where name = ?"), {t.name});
                    if (cur.isNull())
                        db.exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (?, ?)"), {t.name, seq});
                    else if (seq.toLongLong() > cur.toLongLong())
                        db.exec(QStringLiteral("UPDATE main.sqlite_sequence SET seq = ? WHERE name = ?"), {seq, t.name});
                }
            }
        }
        tx.commit();
    } catch (...) {
        // Passed on; a detach that fails too is swallowed so that the first failure is told.
        try { db.exec(QStringLiteral("DETACH DATABASE kvsrc")); } catch (...) {}
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE kvsrc"));
}

// An archive of this version's own layout is taken over page by page, in one write transaction of
// the target; one of another page size or encoding is copied row by row into freshly made tables.
void restoreSqlite(Lite &in, int pageSize, const QString &path, Database &db)
{
    bool pages = pageSize == db.scalar(QStringLiteral("PRAGMA page_size")).toInt()
              && db.scalar(QStringLiteral("PRAGMA encoding")).toString() == QLatin1String("UTF-8");
    if (pages) {
        Stmt enc(in.handle(), QStringLiteral("PRAGMA encoding"));
        enc.step();
        pages = enc.text(0) == QLatin1String("UTF-8");
    }
    if (pages)
        restoreSqlitePages(in, db);
    else
        restoreSqliteRows(path, db);
}

void restorePostgres(Lite &in, Database &db)
{
    sqlite3 *h = in.handle();
    const bool srcSeq = liteTableExists(h, QStringLiteral("main"), QStringLiteral("sqlite_sequence"));
    Transaction tx(db);
    db.exec(QStringLiteral("SET LOCAL DateStyle TO 'ISO, YMD'"));
    for (const Table &t : accountSetTables())
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t.name));
    for (const QString &sql : schema::functionStatements(Engine::Postgres))
        db.exec(sql);
    PGconn *conn = pgOf(db);
    std::string buf;
    buf.reserve(1 << 20);
    for (const Table &t : accountSetTables()) {
        const QStringList sql = createStatements(t, Engine::Postgres);
        db.exec(sql[0]);
        const QList<const Column *> cols = presentColumns(t, liteColumns(h, QStringLiteral("main"), t.name));
        Stmt sel(h, QStringLiteral("SELECT %1 FROM %2").arg(columnList(cols), t.name));
        const QByteArray copy = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(t.name, columnList(cols)).toUtf8();
        const QString insert = QStringLiteral("insert into %1 (%2)").arg(t.name, columnList(cols));
        PGresult *r = PQexec(conn, copy.constData());
        if (PQresultStatus(r) != PGRES_COPY_IN) {
            const DbError failed = pgFailure(db, r, insert);
            PQclear(r);
            drainPg(conn);
            throw failed;
        }
        PQclear(r);
        try {
            auto flush = [&] {
                if (!buf.empty() && PQputCopyData(conn, buf.data(), int(buf.size())) != 1)
                    throw pgFailure(db, nullptr, insert);
                buf.clear();
            };
            sqlite3_stmt *st = sel.get();
            char num[64];
            while (sel.step()) {
                for (int i = 0; i < int(cols.size()); ++i) {
                    if (i)
                        buf += '\t';
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_NULL:
                        buf += "\\N";
                        break;
                    case SQLITE_INTEGER: {
                        const auto res = std::to_chars(num, num + sizeof num, sqlite3_column_int64(st, i));
                        buf.append(num, res.ptr);
                        break;
                    }
                    case SQLITE_FLOAT: {
                        const double d = sqlite3_column_double(st, i);
                        const auto res = std::to_chars(num, num + sizeof num, d);
                        buf.append(num, res.ptr);
                        break;
                    }
                    default: {
                        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                        const int n = sqlite3_column_bytes(st, i);
                        // An empty text in a number or date column is no value on a typed server.
                        if (n == 0 && cols[i]->type != QLatin1String("text"))
                            buf += "\\N";
                        else
                            appendEscaped(buf, p, n);
                    }
                    }
                }
                buf += '\n';
                if (buf.size() > (1 << 19))
                    flush();
            }
            flush();
            if (PQputCopyEnd(conn, nullptr) != 1)
                throw pgFailure(db, nullptr, insert);
            finishPg(db, insert);
        } catch (...) {
            // Passed on once the copy is ended and the stream drained.
            buf.clear();
            PQputCopyEnd(conn, "aborted");
            drainPg(conn);
            throw;
        }
        for (int i = 1; i < sql.size(); ++i)
            db.exec(sql[i]);
        for (const Column *c : identityColumns(t)) {
            qint64 next = db.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(c->name, t.name)).toLongLong();
            if (srcSeq) {
                Stmt s(h, QStringLiteral("select seq from sqlite_sequence where name = ?"));
                s.bind(1, t.name);
                if (s.step())
                    next = std::max(next, s.int64(0));
            }
            // Marked as drawn, so that a later backup reads the number back (pg_sequence_last_value).
            if (next > 0)
                db.exec(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), ?, true)"), {t.name, c->name, next});
            else
                db.exec(QStringLiteral("select setval(pg_get_serial_sequence(?, ?), 1, false)"), {t.name, c->name});
        }
    }
    tx.commit();
}

} // namespace

Status check(const QString &path)
{
    try {
        Lite in;
        openVerified(in, path);
        return Status::Valid;
    } catch (const InvalidArchive &e) {
        return e.status;
    } catch (const DbError &) {
        return Status::Missing;
    }
}

bool isArchive(const QString &path)
{
    return check(path) == Status::Valid;
}

void backup(Database &db, const QString &path)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库连接没有打开!"));
    const QString tmp = tempPathFor(path);
    try {
        if (db.engine() == Engine::Sqlite)
            backupSqlite(db, tmp);
        else
            backupPostgres(db, tmp);
        publish(tmp, path);
    } catch (const LiteFailure &e) {
        // No half-written backup stays.
        QFile::remove(tmp);
        throw toldFailure(e, db, path, true);
    } catch (...) {
        // Passed on; no half-written backup stays.
        QFile::remove(tmp);
        throw;
    }
}

struct VerifiedArchive::Impl {
    QString path;
    Lite in;
    int pageSize = 0;
};

VerifiedArchive::VerifiedArchive(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = path;
    openVerified(d->in, path, &d->pageSize);
}

VerifiedArchive::~VerifiedArchive() = default;

void VerifiedArchive::restoreInto(Database &db)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库连接没有打开!"));
    if (db.inTransaction())
        throw DbError(QStringLiteral("事务已经开始!"));
    try {
        if (db.engine() == Engine::Sqlite)
            restoreSqlite(d->in, d->pageSize, d->path, db);
        else
            restorePostgres(d->in, db);
    } catch (const LiteFailure &e) {
        throw toldFailure(e, db, d->path, false);
    }
}

void restore(const QString &path, Database &db)
{
    VerifiedArchive(path).restoreInto(db);
}

} // namespace kv::archive
