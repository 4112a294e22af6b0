// Bad input: workbooks and backups damaged by a seeded generator, a fixed number of each, fed to the
// import readers and to restore, and SQL metacharacters in the text fields saved and searched
// through the services. Each bad file ends with a clear message and nothing changed, or (where the
// damage left it whole) with exactly the content of the original; each text comes back exactly as
// typed. The seed is fixed; KORVANE_TEST_SEED runs another, and it is printed with every failure.
#include "masterdata/goods/master/goodsimport.h"
#include "masterdata/staff/staffimport.h"
#include "package/export.h"
#include "platform/workbook.h"
#include "reliafixture.h"
#include "schema/archive.h"
#include "schema/schema.h"
#include "stock/docs/documentquery.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

using namespace kv;

namespace {

// One figure per table of the account set: row count and a checksum of the text of every row.
QString fingerprint(Database &db, const QStringList &tables)
{
    // The parts follow the order of the table list, so two fingerprints compare only when taken
    // with the same list. damagedBackups relies on this when it pairs parts by position to show
    // which table differs.
    QStringList parts;
    for (const QString &t : tables) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(t));
        quint64 sum = 0;
        int rows = 0;
        while (q.next()) {
            ++rows;
            QString text;
            // The bar after each value keeps column borders in the checksum: "ab" and "c" give
            // "ab|c|", while "a" and "bc" give "a|bc|".
            for (int i = 0; i < q.record().count(); ++i)
                text += q.value(i).toString() + QLatin1Char('|');
            // The SELECT has no ORDER BY, so the row hashes are added, which gives the same sum in
            // whatever order rows arrive. The sum simply wraps on overflow, and unlike with XOR
            // two equal rows do not cancel out.
            sum += qHash(text);  // order-independent
        }
        parts << QStringLiteral("%1:%2:%3").arg(t).arg(rows).arg(sum);
    }
    return parts.join(QLatin1Char(' '));
}

QStringList allTables()
{
    // The names come from the schema itself, so a table added there is covered by the backup test
    // without a change here.
    QStringList out;
    for (const schema::Table &t : schema::accountSetTables())
        out << t.name;
    return out;
}

// A damaged copy: flipped bytes, a cut, a run of noise or a copied chunk, chosen at random.
QByteArray mutate(const QByteArray &in, std::mt19937 &rng)
{
    QByteArray b = in;
    // Gives an index from 0 to n - 1. The qMax keeps the modulo away from zero, so n of 0 or less
    // gives 0. Plain modulo on mt19937 depends only on the seed, whereas the standard library's
    // distributions may differ between implementations.
    auto at = [&](int n) { return int(rng() % quint32(qMax(1, n))); };
    switch (at(5)) {
    case 0:
        // Changes one to eight single bytes. A random byte can equal the one it replaces, so a
        // copy may come out less damaged than the count suggests, or even unchanged.
        for (int i = 0, n = 1 + at(8); i < n; ++i)
            b[at(b.size())] = char(rng());
        break;
    case 1:
        // The new length is at most size - 1, so at least one byte is lost, and the result can be
        // empty.
        b.truncate(at(b.size()));
        break;
    case 2: {
        // The run is clipped at the end of the data: with 1000 bytes and a start of 990, at most
        // 10 bytes are overwritten, and the size stays the same.
        const int from = at(b.size()), n = qMin(int(b.size()) - from, 1 + at(64));
        for (int i = 0; i < n; ++i)
            b[from + i] = char(rng());
        break;
    }
    case 3: {
        // mid() clips the chunk at the end of the data. Inserting it moves all that follows, so
        // positions stored in the file no longer point where they did.
        const int from = at(b.size()), n = 1 + at(256);
        b.insert(at(b.size()), b.mid(from, n));
        break;
    }
    default:
        // Bytes that parsers count with: lengths and offsets set to extremes.
        for (int i = 0, n = 1 + at(4); i < n; ++i) {
            // With at least five bytes of input, p ends at size - 5 at most, so p + 1 stays
            // inside. Both bytes get the same value, which makes a 16-bit field read 0xFFFF or 0
            // in either byte order.
            const int p = at(b.size() - 4);
            const char v = at(2) ? char(0xff) : char(0);
            b[p] = v;
            b[p + 1] = v;
        }
    }
    return b;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY leaves the function with a plain return, so a helper that uses it has to return
    // void.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed and flushed when f goes out of scope, so a reader that opens the path
    // after this call sees the whole content.
    f.write(bytes);
}

// One text with both kinds of quote, a statement separator, a comment start, the two LIKE
// wildcards and a backslash, so each save or search tries them together.
const QString kMeta = QStringLiteral("A'B\"C;D--E%F_G\\H");

quint32 runSeed()
{
    // Read once, so the whole run shares one seed. Each test starts its own generator from it,
    // which means a test run alone damages its files in the same way as in a full run. A variable
    // that is not a number gives seed 0.
    static const quint32 seed = qEnvironmentVariableIsSet("KORVANE_TEST_SEED") ? qEnvironmentVariable("KORVANE_TEST_SEED").toUInt() : 20261214u;
    return seed;
}

QString seedTag(int file)
{
    // The file number counts from 0 within one test. The generator carries on from file to file,
    // so reaching file 37 again means running the loop from the start with the same seed.
    return QStringLiteral("%1, seed %2, file %3").arg(kvtest::engineName()).arg(runSeed()).arg(file);
}

} // namespace

// QtTest calls initTestCase first and then the other slots in the order declared. The tests that
// touch data each open their own account set, so they do not depend on one another's rows.
class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workbookThatCrashesTheReader();
    void damagedWorkbooks();
    void damagedBackups();
    void metacharactersInDocuments();
    void metacharactersInImports();
};

void TestBadInput::initTestCase()
{
    // CurrentUser is state outside the class, set once here before the other tests run.
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
}

// A damaged workbook on which FreeXL itself crashes: refused as damaged, the program goes on.
void TestBadInput::workbookThatCrashesTheReader()
{
    WorkbookSheet sheet;
    QString message;
    QVERIFY(!sheet.open(QStringLiteral(KV_RELIABILITY_DATA "/freexl_crash.xls"), &message));
    QCOMPARE(message, kNotWorkbookMessage);
    // A sheet that failed to open must also report no rows, not leftovers of a partial read.
    QCOMPARE(sheet.rows(), 0);
}

void TestBadInput::damagedWorkbooks()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个')"));
    QTemporaryDir dir;
    pelmaro::ExportTable goods, staffBook;
    // Columns 6 to 10 carry the flag; they are the ones filled with number texts in the rows
    // below.
    for (int c = 1; c <= 12; ++c)
        goods.columns << pelmaro::ExportColumn{QStringLiteral("列%1").arg(c), c >= 6 && c <= 10, 90};
    // Names and barcodes differ from row to row (690 to 6929), so an undamaged copy holds no
    // duplicates of its own. The code in the first column is left blank.
    for (int i = 0; i < 30; ++i)
        goods.rows << QStringList{QString(), QStringLiteral("导入商品%1").arg(i), QStringLiteral("规格"), QString(), QStringLiteral("个"),
                                  QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("69%1").arg(i), QString()};
    for (const char *h : {"人员编号", "人员姓名", "所在部门", "职位名称", "备注"})
        staffBook.columns << pelmaro::ExportColumn{QString::fromUtf8(h), false, 90};
    for (int i = 0; i < 30; ++i)
        staffBook.rows << QStringList{QString(), QStringLiteral("导入人员%1").arg(i), QStringLiteral("仓储部"), QStringLiteral("保管员"), QString()};
    const QString goodsPath = dir.filePath(QStringLiteral("goods.xls")), staffPath = dir.filePath(QStringLiteral("staff.xls"));
    pelmaro::writeXls(goodsPath, goods);
    pelmaro::writeXls(staffPath, staffBook);
    // The good files are kept in memory and each round damages a fresh copy, so damage never adds
    // up from one file to the next.
    QByteArray goodsBytes, staffBytes;
    {
        QFile g(goodsPath), s(staffPath);
        QVERIFY(g.open(QIODevice::ReadOnly) && s.open(QIODevice::ReadOnly));
        goodsBytes = g.readAll();
        staffBytes = s.readAll();
    }
    const QStringList tables = {QStringLiteral("sp_spb"), QStringLiteral("sp_ryb"), QStringLiteral("sp_lsh")};
    std::mt19937 rng(runSeed());
    const QString damaged = dir.filePath(QStringLiteral("damaged.xls"));
    const int total = 100;
    int files = 0, unreadable = 0, refused = 0, imported = 0;
    // Even numbers are goods and odd ones staff, 50 of each. Every round ends in exactly one of
    // the three counters, so they add up to the number of files.
    while (files < total) {
        const bool isGoods = files % 2 == 0;
        writeFile(damaged, mutate(isGoods ? goodsBytes : staffBytes, rng));
        const QString tag = seedTag(files);
        // Counted after the tag is made, so the tag holds the number from 0, and before the
        // continue statements below, which would otherwise repeat the round without end.
        ++files;
        // Taken anew each round, so the check compares with the state just before this file and
        // not with the first one.
        const QString before = fingerprint(db, tables);
        QString message;
        bool committed = false;
        int stored = 0, sheetRows = 0;
        if (isGoods) {
            WorkbookSheet sheet;
            if (!sheet.open(damaged, &message)) {
                ++unreadable;
                QVERIFY2(message == kNotWorkbookMessage, qPrintable(tag));
                QVERIFY2(fingerprint(db, tables) == before, qPrintable(tag));
                continue;
            }
            sheetRows = sheet.rows();
            goods::ImportOptions o;
            o.askDuplicateName = false;
            goods::GoodsImporter importer(db, o);
            // Nobody is there to answer, so each question gets a yes and the import goes as far as
            // the damaged data lets it.
            importer.ask = [](const QString &) { return true; };
            const goods::ImportOutcome out = importer.run(sheet);
            committed = out.committed;
            message = out.message;
            stored = out.rows.size();
        } else {
            staff::StaffSheet sheet;
            if (!sheet.open(damaged, &message)) {
                ++unreadable;
                QVERIFY2(message == kNotWorkbookMessage, qPrintable(tag));
                QVERIFY2(fingerprint(db, tables) == before, qPrintable(tag));
                continue;
            }
            sheetRows = sheet.rows();
            staff::ImportOptions o;
            o.askDuplicateName = false;
            staff::StaffImporter importer(db, o);
            importer.ask = [](const QString &) { return true; };
            const staff::ImportOutcome out = importer.run(sheet);
            committed = out.committed;
            message = out.message;
            stored = out.rows.size();
        }
        if (committed && stored > 0) {
            ++imported;  // damage that left a readable sheet with valid rows: all of them stored
            // Clears the rows this file stored, so the next one does not run into the same names.
            // Goods whose code starts with G and the staff member RY01 are kept as the starting
            // data.
            db.exec(QStringLiteral("DELETE FROM sp_spb WHERE spbh NOT LIKE 'G%'"));
            db.exec(QStringLiteral("DELETE FROM sp_ryb WHERE rybh <> 'RY01'"));
            db.exec(QStringLiteral("DELETE FROM sp_lsh"));
        } else {
            // A committed run that stored nothing lands here too: it may be silent, but the tables
            // must still be as before. An uncommitted run without a message passes with one row,
            // the header, and fails with 31.
            ++refused;  // a refusal, or a sheet left with no rows to import
            // Silence only when the damaged sheet kept no row below its header.
            QVERIFY2(committed || !message.isEmpty() || sheetRows <= 1, qPrintable(tag + QStringLiteral(": %1 rows, no message").arg(sheetRows)));
            QVERIFY2(fingerprint(db, tables) == before, qPrintable(tag + QStringLiteral(": ") + message));
        }
    }
    qInfo("%s: %d damaged workbooks: %d not readable, %d refused with a message, %d readable and imported whole",
          qPrintable(seedTag(files)), files, unreadable, refused, imported);
}

void TestBadInput::damagedBackups()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    QString message;
    // Each document gets two different goods, since i and i + 5 never agree modulo 12: i = 7 gives
    // 7 and 0.
    for (int i = 0; i < 20; ++i)
        QVERIFY2(!relia::saveDocument(db, DocumentTypes::get(QStringLiteral("sprk")), i % 3, {{i % 12, QStringLiteral("2")}, {(i + 5) % 12, QStringLiteral("3")}},
                                      &message).isEmpty(), qPrintable(message));
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.BAK"));
    archive::backup(db, good);
    QByteArray bytes;
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
    }
    const QStringList tables = allTables();
    const QString atBackup = fingerprint(db, tables);
    // The target holds other rows, so a restore that half-happened would show.
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('XX', '外仓')"));
    // There are two reference states: atBackup is what a successful restore must give, and start,
    // with the extra row, is what a refused one must leave behind.
    const QString start = fingerprint(db, tables);
    std::mt19937 rng(runSeed());
    const QString damaged = dir.filePath(QStringLiteral("damaged.BAK"));
    // Damage of every kind, then single bits flipped past the file header in bytes that hold
    // something (not the zeros of a page's unused space): a flip inside a stored value is what a
    // checksum-less archive would take for data.
    QList<int> used;
    for (int i = 100; i < bytes.size(); ++i)
        if (bytes[i] != 0)
            used << i;
    const int mutations = 20, flips = 60;
    int files = 0, invalid = 0, failedOther = 0, restored = 0;
    // Files 0 to 19 get damage from mutate, and files 20 to 79 get a single flipped bit.
    for (; files < mutations + flips; ++files) {
        const QString tag = seedTag(files);
        QByteArray b;
        if (files < mutations) {
            b = mutate(bytes, rng);
        } else {
            b = bytes;
            const int at = used[int(rng() % quint32(used.size()))];
            // XOR with one set bit always changes the byte, unlike the random bytes in mutate:
            // 0x41 with bit 1 flipped becomes 0x43.
            b[at] = char(b[at] ^ (1 << (rng() % 8)));
        }
        writeFile(damaged, b);
        try {
            archive::restore(damaged, db);
            // The damage changed nothing the archive holds (a free byte of a page): every row is
            // exactly the original's.
            ++restored;
            QVERIFY2(fingerprint(db, tables) == atBackup, qPrintable(tag + QStringLiteral(": restored with other content")));
            // The restore has removed the extra row, so it is put back. The next file then starts
            // from the same state, which the following check confirms.
            db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('XX', '外仓')"));
            QVERIFY2(fingerprint(db, tables) == start, qPrintable(tag));
        } catch (const archive::InvalidArchive &e) {
            ++invalid;
            QVERIFY2(e.message() == archive::kInvalidArchiveText, qPrintable(tag));
            QVERIFY2(fingerprint(db, tables) == start, qPrintable(tag + QStringLiteral(": refused, but the account set changed")));
        } catch (const DbError &e) {
            // A database error during the restore is accepted as long as it has a text and every
            // table is still as it was.
            ++failedOther;
            QVERIFY2(!e.message().isEmpty(), qPrintable(tag));
            const QString after = fingerprint(db, tables);
            if (after != start) {
                // The temporary directory is deleted with the test, so the file that caused the
                // change is copied out of it first.
                QFile::copy(damaged, QDir::temp().filePath(QStringLiteral("kv_damaged_restore.BAK")));
                // Undoes the join in fingerprint. Each differing part shows table, row count and
                // checksum, as in "sp_ckb:4:91 -> sp_ckb:3:57".
                QStringList a = after.split(QLatin1Char(' ')), was = start.split(QLatin1Char(' ')), diff;
                for (int i = 0; i < a.size() && i < was.size(); ++i)
                    if (a[i] != was[i])
                        diff << was[i] + QStringLiteral(" -> ") + a[i];
                QFAIL(qPrintable(tag + QStringLiteral(": ") + e.message() + QStringLiteral(": ") + diff.join(QStringLiteral(", "))));
            }
        }
    }
    qInfo("%s: %d damaged backups: %d refused as invalid, %d failed with a database message, %d restored with the original content",
          qPrintable(seedTag(files)), files, invalid, failedOther, restored);
    // The whole archive still restores.
    archive::restore(good, db);
    QCOMPARE(fingerprint(db, tables), atBackup);
}

void TestBadInput::metacharactersInDocuments()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    QString message;
    // A second document with an ordinary remark: a search that wrongly matched everything would
    // find two numbers and fail.
    const QString plain = relia::saveDocument(db, t, 0, {{0, QStringLiteral("1")}}, &message, QStringLiteral("普通"));
    QVERIFY2(!plain.isEmpty(), qPrintable(message));
    const QString meta = relia::saveDocument(db, t, 1, {{1, QStringLiteral("2")}}, &message, kMeta);
    QVERIFY2(!meta.isEmpty(), qPrintable(message));
    QCOMPARE(db.scalar(QStringLiteral("SELECT bz FROM sp_sprkb WHERE djbh = ?"), {meta}).toString(), kMeta);

    // Searches with metacharacters: bound values, the user's own % and _ stay wildcards.
    struct Case { QString remark; QStringList expect; };
    // The shorter texts show that a remark matches when it contains the text. In the first case
    // the backslash has to count as itself: read as an escape, it would ask for "GH", which the
    // remark does not hold.
    const QList<Case> cases = {
        {kMeta, {meta}},
        {QStringLiteral("'"), {meta}},
        {QStringLiteral("\"C;D--"), {meta}},
        {QStringLiteral("\\H"), {meta}},
        {QStringLiteral("'; DROP TABLE sp_sprkb; --"), {}},
        {QStringLiteral("E%F"), {meta}},
        {QStringLiteral("F_G"), {meta}},
    };
    for (const Case &c : cases) {
        DocumentCriteria crit;
        crit.remark = c.remark;
        const DocumentQueryText q = DocumentQuery::build(t, db.dialect(), crit);
        QVERIFY2(q.ok, qPrintable(q.message));
        QStringList found;
        QSqlQuery r = db.exec(q.sql, q.params);
        while (r.next())
            found << r.value(QStringLiteral("djbh")).toString();
        QVERIFY2(found == c.expect, qPrintable(c.remark + QStringLiteral(" found ") + found.join(QLatin1Char(','))));
    }
    // Warehouse and type boxes take multi-value texts; metacharacters there are values, not SQL.
    for (const QString &w : {QStringLiteral("/1号仓/x'y/"), QStringLiteral("\\a;b\\"), QStringLiteral("%")}) {
        DocumentCriteria crit;
        crit.warehouse = w;
        const DocumentQueryText q = DocumentQuery::build(t, db.dialect(), crit);
        // The builder may turn such a text down, and then there is no statement to run.
        if (q.ok)
            db.exec(q.sql, q.params);  // throws on broken SQL
    }
    // Both documents are still there, so the DROP TABLE text above was only ever searched for.
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb")), qint64(2));
    const relia::Figures f = relia::check(db);
    qInfo("%s: metacharacters saved and searched: %s", qPrintable(kvtest::engineName()), qPrintable(f.text()));
    QVERIFY(f.clean());
}

void TestBadInput::metacharactersInImports()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个')"));
    QTemporaryDir dir;
    pelmaro::ExportTable goods, staffBook;
    for (int c = 1; c <= 12; ++c)
        goods.columns << pelmaro::ExportColumn{QStringLiteral("列%1").arg(c), false, 90};
    // Name, specification and remark carry the full text, and the barcode a shorter one. The
    // checks after the import read these four columns back.
    goods.rows << QStringList{QString(), kMeta, kMeta, QString(), QStringLiteral("个"), QString(), QString(), QString(), QString(), QString(),
                              QStringLiteral("%_'"), kMeta};
    for (const char *h : {"人员编号", "人员姓名", "所在部门", "职位名称", "备注"})
        staffBook.columns << pelmaro::ExportColumn{QString::fromUtf8(h), false, 90};
    staffBook.rows << QStringList{QString(), kMeta, QStringLiteral("仓储部"), kMeta, kMeta};
    pelmaro::writeXls(dir.filePath(QStringLiteral("g.xls")), goods);
    pelmaro::writeXls(dir.filePath(QStringLiteral("s.xls")), staffBook);

    WorkbookSheet gs;
    QVERIFY(gs.open(dir.filePath(QStringLiteral("g.xls"))));
    goods::GoodsImporter gi(db, {});
    // Here each question gets a no, so the import has to commit without needing a yes.
    gi.ask = [](const QString &) { return false; };
    const goods::ImportOutcome go = gi.run(gs);
    QVERIFY2(go.committed, qPrintable(go.message));
    // The name is bound to the placeholder in the clause from ciEquals, so its quotes never become
    // part of the statement.
    QSqlQuery g = db.exec(QStringLiteral("SELECT spmc, spgg, sptxm, spbz FROM sp_spb WHERE ") + db.dialect().ciEquals(QStringLiteral("spmc")), {kMeta});
    QVERIFY(g.next());
    QCOMPARE(g.value(0).toString(), kMeta);
    QCOMPARE(g.value(1).toString(), kMeta);
    QCOMPARE(g.value(2).toString(), QStringLiteral("%_'"));
    QCOMPARE(g.value(3).toString(), kMeta);

    staff::StaffSheet ss;
    QVERIFY(ss.open(dir.filePath(QStringLiteral("s.xls"))));
    staff::StaffImporter si(db, {});
    si.ask = [](const QString &) { return false; };
    const staff::ImportOutcome so = si.run(ss);
    QVERIFY2(so.committed, qPrintable(so.message));
    // The quote in the bound pattern is plain text and the closing % a wildcard, so this finds
    // names that begin with A'B. Exactly one person must match.
    QSqlQuery s = db.exec(QStringLiteral("SELECT ryxm, ryzw, rybz FROM sp_ryb WHERE ") + db.dialect().ciLike(QStringLiteral("ryxm")), {QStringLiteral("A'B%")});
    QVERIFY(s.next());
    QCOMPARE(s.value(0).toString(), kMeta);
    QCOMPARE(s.value(1).toString(), kMeta);
    QCOMPARE(s.value(2).toString(), kMeta);
    QVERIFY(!s.next());
    // The seeded goods plus the single imported row: nothing was lost or stored twice.
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_spb")), qint64(relia::kGoods + 1));
}

// Runs on a QCoreApplication without a GUI, so the importers' questions must be answered by the
// ask callbacks.
QTEST_GUILESS_MAIN(TestBadInput)
#include "test_bad_input.moc"
