/*
 * Exercises the database layer against a real engine: binding, text comparison, transactions,
 * locks, text lengths and failed opens, with smaller checks of the logout log, the settings file
 * and password hashing. Many tests open a fresh account set named a and work through a.db(), so
 * the row counts they expect hold only while the tables they count start empty. SQL that differs
 * between SQLite and PostgreSQL comes from db.dialect(), which lets one expected result serve both
 * engines. Data-driven tests take their cases from the function of the same name ending in _data.
 * Tests that need two parties open a second connection with openAnother() and drive both from one
 * thread.
 */
#include "platform/password.h"
#include "platform/settings.h"
#include "platform/textfold.h"
#include "schema/archive.h"
#include "schema/schema.h"
#include "secondlogin.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "testdb.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace kv;

namespace {
// What Qt wrote to its message log while one of these lives (its removeDatabase warnings among it).
class MessageLog {
public:
    // Clears the shared list before the handler goes in, so lines() starts with nothing from an
    // earlier instance. The destructor puts back the handler that was installed before, so
    // instances must end in the reverse order of their creation.
    MessageLog() { s_lines.clear(); m_previous = qInstallMessageHandler(&MessageLog::record); }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }
private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines << text; }
    // Static because Qt takes a plain function pointer as message handler, which carries no object
    // with it. All instances therefore share this one list, and a second one created inside the
    // first's lifetime would empty it.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
} // namespace

// Qt Test runs each private slot as a test, apart from the _data functions and special names such
// as initTestCase. A failed QVERIFY or QCOMPARE returns from the slot at once, so whatever must be
// undone has to sit in a destructor.
class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so the log names the engine ahead of the first result.
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }

    void boundValuesKeepQuotesAndChinese()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // Both kinds of quote, a semicolon, a drop statement and a comment mark: text that would
        // break or end the statement if it were pasted into the SQL. Bound to the ? it must come
        // back unchanged, and the table must still exist afterwards.
        const QString name = QStringLiteral("O'Brien\"; drop table sp_dwb; --单位");
        a.db().exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {name});
        QCOMPARE(a.db().scalar(QStringLiteral("select dwmc from sp_dwb where dwmc = ?"), {name}).toString(), name);
        QVERIFY(a.db().tableExists(QStringLiteral("sp_dwb")));
        // The name is looked up without regard to case.
        QVERIFY(a.db().tableExists(QStringLiteral("SP_DWB")));
        QVERIFY(!a.db().tableExists(QStringLiteral("sp_nothing")));
    }

    void caseInsensitiveComparisons()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("Box箱")});
        // ciEquals and ciLike return a condition on the column with one ? in it, so the value to
        // compare is still bound by the caller.
        const QString eq = QStringLiteral("select count(*) from sp_dwb where ") + db.dialect().ciEquals(QStringLiteral("dwmc"));
        QCOMPARE(db.scalar(eq, {QStringLiteral("bOX箱")}).toInt(), 1);
        const QString like = QStringLiteral("select count(*) from sp_dwb where ") + db.dialect().ciLike(QStringLiteral("dwmc"));
        QCOMPARE(db.scalar(like, {QStringLiteral("%ox%")}).toInt(), 1);
        QCOMPARE(db.scalar(like, {QStringLiteral("B_x%")}).toInt(), 1);  // the user's _ stays a wildcard
        QVERIFY(db.keyExists(QStringLiteral("sp_dwb"), QStringLiteral("dwmc"), QStringLiteral("bOX箱")));
        // Only a whole key counts: "Box" is a prefix of the stored "Box箱" and finds nothing.
        QVERIFY(!db.keyExists(QStringLiteral("sp_dwb"), QStringLiteral("dwmc"), QStringLiteral("Box")));
        db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("C:\\盒")});
        // The bound pattern is %:\% and the stored text is C:\盒. If the backslash escaped the
        // second %, the pattern would ask for a literal percent sign at the end and count 0 rows.
        QCOMPARE(db.scalar(like, {QStringLiteral("%:\\%")}).toInt(), 1);  // a backslash is no escape
        // Keys compare without case too: a second "BOX箱" is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("BOX箱")}));
    }

    // One comparison everywhere: each engine's look-ups and the program's sameText find the same
    // rows, which are the same on both engines (the expected ids below are the same for both runs).
    // Letter case, width (full-width ASCII, U+3000) and trailing blanks aside; accents, tabs,
    // leading blanks, '%' and '_' count.
    void oneFoldOnEveryEngine_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("equal");  // ids whose name equals the probe
        QTest::newRow("letter case") << "g1" << "r01 r02 r04 r05";
        QTest::newRow("trailing blanks") << "G1   " << "r01 r02 r04 r05";
        // A tab is not a blank to the fold, so this probe finds r03, which holds the same tab, and
        // none of the plain G1 rows.
        QTest::newRow("trailing tab") << "G1\t" << "r03";
        QTest::newRow("trailing ideographic space") << QStringLiteral("g1\u3000") << "r01 r02 r04 r05";
        QTest::newRow("full-width letter") << QStringLiteral("\uff47" "1") << "r01 r02 r04 r05";
        QTest::newRow("full-width capital and digit") << QStringLiteral("\uff27\uff11") << "r01 r02 r04 r05";
        QTest::newRow("leading blank") << " g1" << "r17";
        QTest::newRow("accented lower") << QStringLiteral("\u00e91") << "r06 r07";
        QTest::newRow("accented capital") << QStringLiteral("\u00c91 ") << "r06 r07";
        // Unaccented E1 finds r08 (e1) but neither r06 nor r07, whose first letter is é or É.
        QTest::newRow("accent counts") << "E1" << "r08";
        QTest::newRow("greek") << QStringLiteral("\u03b4X") << "r14 r15";
        QTest::newRow("cyrillic") << QStringLiteral("\u0434\u0430") << "r16";
        QTest::newRow("percent is a letter") << "A%B" << "r09";
        QTest::newRow("underscore is a letter") << "a_b" << "r10";
        // The empty text, one blank and U+3000 all fold to the same key, so these three probes
        // find r12 and r13. The null name of r19 must stay out.
        QTest::newRow("empty") << "" << "r12 r13";
        QTest::newRow("blank") << " " << "r12 r13";
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << "r12 r13";
        QTest::newRow("chinese") << QStringLiteral("箱") << "r18";
        // A prefix of several stored names and equal to none, so the expected list is empty.
        QTest::newRow("nothing") << "G" << "";
    }
    // Collects the matching ids twice, once with sameText in the program and once with ciEquals in
    // the engine, and holds both to the same list. The last check joins the table to itself from
    // one matching row: for "g1" it starts at r01 and must count 4, the length of "r01 r02 r04
    // r05". A probe without matches starts at r11 instead, whose name axb equals only itself, so
    // the count is 1.
    void oneFoldOnEveryEngine()
    {
        QFETCH(QString, probe);
        QFETCH(QString, equal);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // Kept in id order, because inProgram is filled in this order and compared as joined text.
        // r11 (axb) is there to be matched wrongly if % or _ acted as a wildcard in an equality.
        const QList<QPair<QString, QVariant>> stored = {
            {"r01", "G1"}, {"r02", "g1 "}, {"r03", "G1\t"}, {"r04", QStringLiteral("G1\u3000")},
            {"r05", QStringLiteral("\uff27\uff11")}, {"r06", QStringLiteral("\u00e91")}, {"r07", QStringLiteral("\u00c91")},
            {"r08", "e1"}, {"r09", "a%b"}, {"r10", "a_b"}, {"r11", "axb"}, {"r12", ""}, {"r13", " "},
            {"r14", QStringLiteral("\u0394x")}, {"r15", QStringLiteral("\u03b4X")}, {"r16", QStringLiteral("\u0414\u0410")},
            {"r17", " G1"}, {"r18", QStringLiteral("箱 ")}, {"r19", QVariant()}};
        QStringList inProgram;
        for (const auto &[id, name] : stored) {
            db.exec(QStringLiteral("insert into sp_spb (spbh, spmc) values (?, ?)"), {id, name});
            // A null becomes an empty string in toString() and would then equal the blank probes.
            // In SQL a null equals nothing, so it is left out here to keep the two sides alike.
            if (!name.isNull() && sameText(name.toString(), probe))
                inProgram << id;
        }
        QStringList inEngine;
        // The order by makes the joined ids comparable with the expected text, since SQL promises
        // no order without it.
        QSqlQuery q = db.exec(QStringLiteral("select spbh from sp_spb where ") + db.dialect().ciEquals(QStringLiteral("spmc"))
                                  + QStringLiteral(" order by spbh"),
                              {probe});
        while (q.next())
            inEngine << q.value(0).toString();
        QCOMPARE(inEngine.join(QLatin1Char(' ')), equal);
        QCOMPARE(inProgram.join(QLatin1Char(' ')), equal);
        // Goes further than equal verdicts: the key the program computes must be the same string
        // as the one the engine computes.
        QCOMPARE(foldedText(probe), db.scalar(QStringLiteral("select ") + db.dialect().ciKey(QStringLiteral("?")), {probe}).toString());
        // A join compares the same way.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_spb a join sp_spb b on ")
                               + db.dialect().ciSame(QStringLiteral("a.spmc"), QStringLiteral("b.spmc"))
                               + QStringLiteral(" where a.spbh = ?"),
                           {equal.isEmpty() ? QStringLiteral("r11") : equal.left(3)})
                     .toInt(),
                 equal.isEmpty() ? 1 : int(equal.split(QLatin1Char(' ')).size()));
    }

    // A unique key refuses exactly what the comparison calls equal, on both engines.
    void uniqueKeysEnforceTheComparison_data()
    {
        // Each code is tried against four stored keys: G1, é1, a%b and δ. For example É1 folds to
        // the same key as é1 and is refused, while E1 lacks the accent and is taken.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("other case, trailing blank") << "g1 " << true;
        QTest::newRow("full-width") << QStringLiteral("\uff47\uff11") << true;
        QTest::newRow("ideographic space") << QStringLiteral("G1\u3000") << true;
        QTest::newRow("accented capital") << QStringLiteral("\u00c91") << true;
        QTest::newRow("trailing tab") << "G1\t" << false;
        QTest::newRow("accent differs") << "E1" << false;
        QTest::newRow("underscore") << "a_b" << false;
        QTest::newRow("greek capital") << QStringLiteral("\u0394") << true;
    }
    void uniqueKeysEnforceTheComparison()
    {
        QFETCH(QString, code);
        QFETCH(bool, refused);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        for (const QString &c : {QStringLiteral("G1"), QStringLiteral("\u00e91"), QStringLiteral("a%b"), QStringLiteral("\u03b4")})
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {c});
        // The outcome depends on the data row, so the exception is turned into a flag and compared
        // with refused, rather than demanded.
        bool threw = false;
        try {
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {code});
        } catch (const DbError &) {
            threw = true;
        }
        QCOMPARE(threw, refused);
        // True in both cases: a refused code has an equal already stored, and an accepted one was
        // stored just now.
        QCOMPARE(db.keyExists(QStringLiteral("sp_dwb"), QStringLiteral("dwmc"), code), true);
        // Four keys were stored beforehand, so a refused insert must leave 4 and an accepted one
        // makes 5.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_dwb")).toInt(), refused ? 4 : 5);
    }

    // pg_restore rebuilds the code keys under an empty search_path: the fold they are built on must
    // fold there too, so that the restored set refuses "g1 " beside "G1" as the original does.
    void foldKeysSurviveDumpAndRestore()
    {
        if (!kvtest::wantsPostgres())
            QSKIP("pg_dump and pg_restore are PostgreSQL's");
        KV_FRESH_ACCOUNT_SET(a);
        // Pairs of table and key column. Their names go into the statement text through arg(),
        // since a placeholder can stand for a value but not for an identifier; the code itself is
        // bound.
        const QList<std::pair<QString, QString>> keys{{QStringLiteral("sp_spb"), QStringLiteral("spbh")},
                                                      {QStringLiteral("sp_wldwb"), QStringLiteral("wldwbh")},
                                                      {QStringLiteral("sp_dwb"), QStringLiteral("dwmc")}};
        const auto insert = [](Database &db, const std::pair<QString, QString> &key, const QString &code) {
            db.exec(QStringLiteral("insert into %1 (%2) values (?)").arg(key.first, key.second), {code});
        };
        for (const auto &key : keys)
            insert(a.db(), key, QStringLiteral("G1"));

        const ServerAddress &server = a.server();
        const QString pgDump = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
        const QString pgRestore = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
        QVERIFY2(!pgDump.isEmpty() && !pgRestore.isEmpty(), "pg_dump and pg_restore come with the server's packages");
        QTemporaryDir dir;
        const QString dump = dir.filePath(QStringLiteral("set.dump"));
        const QStringList conn{QStringLiteral("-h"), server.host, QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-U"), server.login};
        // Runs one tool and waits up to 300000 ms, five minutes. The password travels in
        // PGPASSWORD, so the tool has no need to prompt for it and it does not appear among the
        // arguments. The result is true only if the process finished in time, ended normally and
        // returned 0; its error output is stored in either case, so errors must not be null.
        const auto run = [&server](const QString &program, const QStringList &args, QString *errors) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), server.password);
            p.setProcessEnvironment(env);
            p.start(program, args);
            const bool done = p.waitForFinished(300000);
            *errors = QString::fromLocal8Bit(p.readAllStandardError());
            return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        QString errors;
        // -Fc writes the custom archive format, which pg_restore reads. pg_dump takes the database
        // name exactly as given, whereas PostgreSQL lowers an unquoted name in SQL, hence
        // toLower().
        QVERIFY2(run(pgDump, conn + QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), dump, a.name().toLower()}, &errors),
                 qPrintable(errors));

        // PostgreSQL creates and drops a database from a connection to another one, so this
        // connection has to last until the copy is dropped.
        Database master;
        QVERIFY(master.open(server, Database::masterName()));
        // Sixteen hex digits behind a letter prefix: valid as an unquoted identifier, already in
        // lower case so that SQL and the -d argument mean the same database, and not likely to
        // meet the name of another run.
        const QString copy = QStringLiteral("kvt") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        master.exec(QStringLiteral("CREATE DATABASE %1").arg(copy));
        // Drops the copy however the test ends, early returns included. The order of declaration
        // matters: db comes later and is destroyed first, master comes earlier and is still there
        // for the drop. A destructor must not let an exception out, so a failure becomes a warning
        // naming the database left behind.
        struct Drop {
            Database &master; QString name;
            // As the account sets are dropped: a login without superuser cannot end an autovacuum worker.
            ~Drop() { try { kv::accountsets::dropDatabase(master, name); } catch (...) { qWarning("database %s left on the server", qPrintable(name)); } }
        } drop{master, copy};
        // Without --exit-on-error, as a restore that goes on past a failed index would.
        const bool restored = run(pgRestore, conn + QStringList{QStringLiteral("-d"), copy, dump}, &errors);

        Database db;
        QVERIFY(db.open(server, copy));
        for (const auto &key : keys) {
            bool refused = false;
            try {
                insert(db, key, QStringLiteral("g1 "));
            } catch (const DbError &) {
                refused = true;
            }
            QVERIFY2(refused, qPrintable(key.first + QLatin1Char('.') + key.second + QLatin1Char(' ') + errors));
            // Shows that the refusal above came from the key: if the table were missing or
            // unusable, this insert would fail as well.
            insert(db, key, QStringLiteral("G2"));  // a code of its own is taken
        }
        const QString indexes = QStringLiteral("select indexname, indexdef from pg_indexes where schemaname = 'public' order by indexname");
        // Compares names and definitions with the original set, so an index that was lost or
        // rebuilt in another form shows up even where the three sampled keys work.
        QCOMPARE(db.rows(indexes, {}), a.db().rows(indexes, {}));
        // Checked last on purpose of order: had it come first, a restore that reported errors
        // would end the test before the keys were tried.
        QVERIFY2(restored, qPrintable(errors));
    }

    // LIKE folds as equality does, the user's % and _ staying wildcards.
    void likeFoldsTheSameWay_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("rows");
        QTest::newRow("full-width and case") << QStringLiteral("%\uff47%") << "G1 g1x";
        QTest::newRow("accented") << QStringLiteral("%\u00c9%") << QStringLiteral("\u00e9t\u00e9");
        // With _ as a wildcard all three of a%b, a_b and axb match. They come out in this order
        // because the query sorts by the folded key.
        QTest::newRow("wildcard underscore") << "a_b" << "a%b a_b axb";
        // The blank before the last % must survive the folding. Were it dropped, the pattern would
        // become %x% and also find g1x and axb.
        QTest::newRow("trailing blank kept in a pattern") << "%x %" << "x y";
    }
    void likeFoldsTheSameWay()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, rows);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        for (const QString &n : {QStringLiteral("G1"), QStringLiteral("g1x"), QStringLiteral("\u00e9t\u00e9"), QStringLiteral("ete"),
                                 QStringLiteral("a%b"), QStringLiteral("a_b"), QStringLiteral("axb"), QStringLiteral("x y")})
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {n});
        QStringList found;
        // Sorted by the folded key, so the found names can be compared as one joined string.
        QSqlQuery q = db.exec(QStringLiteral("select dwmc from sp_dwb where ") + db.dialect().ciLike(QStringLiteral("dwmc"))
                                  + QStringLiteral(" order by ") + db.dialect().ciKey(QStringLiteral("dwmc")),
                              {pattern});
        while (q.next())
            found << q.value(0).toString();
        QCOMPARE(found.join(QLatin1Char(' ')), rows);
    }

    void datesAndNumbersRoundTrip()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        const QDateTime when(QDate(2026, 12, 14), QTime(8, 30, 5));
        db.exec(QStringLiteral("insert into sp_sprkb (djbh, kdrq, czrq, ze) values (?, ?, ?, ?)"), {QStringLiteral("KJ001"), when, when, 1234.56});
        // A half-open range covers the whole day: 08:30:05 on the 14th lies at or after the start
        // of the 14th and before the start of the 15th. An upper bound of "<= the 14th" would miss
        // it.
        QSqlQuery q = db.exec(QStringLiteral("select kdrq, ze from sp_sprkb where kdrq >= ? and kdrq < ?"),
                              {QDate(2026, 12, 14), QDate(2026, 12, 15)});
        QVERIFY(q.next());
        QCOMPARE(dateTimeOf(q.value(0)), when);
        // QCOMPARE compares doubles with a small relative tolerance, not bit by bit.
        QCOMPARE(q.value(1).toDouble(), 1234.56);
        QVERIFY(dateTimeOf(db.serverNow()).isValid());
        // Two minutes leave room for clocks that differ a little between server and program, while
        // a server time read in the wrong time zone would be off by far more.
        QVERIFY(qAbs(db.serverNow().secsTo(QDateTime::currentDateTime())) < 120);
    }

    void nullsSortFirst()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values ('b', '1', 2), ('a', '1', 1)"));
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc) values ('x', null), ('y', '乙')"));
        // By default an ascending sort puts nulls first in SQLite and last in PostgreSQL. The
        // dialect's suffix brings both to the same order, so the row with the null name leads.
        QSqlQuery q = db.exec(QStringLiteral("select spbh from sp_spb order by spmc") + db.dialect().nullsFirst());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("x"));
    }

    // The second number, kj1, equals KJ1 under the fold, so its insert throws before commit() is
    // reached. Leaving the try block destroys tx, which rolls back the first insert as well; by
    // the time the checks run, the transaction is over.
    void failedTransactionLeavesNothing()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        try {
            Transaction tx(db);
            db.exec(QStringLiteral("insert into sp_sprkb (djbh, kdrq, czrq) values (?, ?, ?)"), {QStringLiteral("KJ1"), QDateTime::currentDateTime(), QDateTime::currentDateTime()});
            db.exec(QStringLiteral("insert into sp_sprkb (djbh, kdrq, czrq) values (?, ?, ?)"), {QStringLiteral("kj1"), QDateTime::currentDateTime(), QDateTime::currentDateTime()});
            tx.commit();
            QFAIL("a duplicate document number was accepted");
        } catch (const DbError &) {
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_sprkb")).toInt(), 0);
    }

    // Writes and single values run prepared statements kept per connection: each run must see its
    // own values and counts, survive a failed run and a rollback, and never hold back other
    // connections' commits.
    void preparedStatementsAreReusedSafely()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // The three texts are passed unchanged on every call, so repeated calls meet the statement
        // kept for that text.
        const QString ins = QStringLiteral("insert into sp_dwb (dwmc) values (?)");
        const QString upd = QStringLiteral("update sp_dwb set dwmc = ? where dwmc like ?");
        const QString count = QStringLiteral("select count(*) from sp_dwb where dwmc like ?");
        for (const QString &n : {QStringLiteral("箱"), QStringLiteral("盒"), QStringLiteral("包")})
            QCOMPARE(db.execAffected(ins, {n}), 1);
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(ins, {QStringLiteral("箱")}));  // a duplicate key
        QCOMPARE(db.execAffected(ins, {QStringLiteral("袋")}), 1);                 // the statement still runs
        // An update that matches nothing must report 0 and not the count left from the run before.
        QCOMPARE(db.execAffected(upd, {QStringLiteral("X"), QStringLiteral("无")}), 0);
        // The pattern 箱 has no wildcard, so exactly one row changes, to 大箱. After that %箱 finds
        // that row alone, and the total stays at four: 大箱, 盒, 包 and 袋.
        QCOMPARE(db.execAffected(upd, {QStringLiteral("大箱"), QStringLiteral("箱")}), 1);
        QCOMPARE(db.scalar(count, {QStringLiteral("%箱")}).toInt(), 1);
        QCOMPARE(db.scalar(count, {QStringLiteral("%")}).toInt(), 4);
        {
            // tx ends without commit(), so its destructor undoes the insert. The count after the
            // block must be 4 again, read with the same kept statement.
            Transaction tx(db);
            db.exec(ins, {QStringLiteral("桶")});
        }  // rolled back
        QCOMPARE(db.scalar(count, {QStringLiteral("%")}).toInt(), 4);

        // Another connection's commit is seen by the next single-value read of the same text.
        auto other = a.openAnother();
        QVERIFY(other);
        other->exec(ins, {QStringLiteral("罐")});
        // Four rows of its own plus the one just committed by the other connection. A select left
        // unfinished could keep SQLite on an older snapshot, or stand in the way of the write that
        // follows.
        QCOMPARE(db.scalar(count, {QStringLiteral("%")}).toInt(), 5);
        {
            Transaction tx(db);  // and this connection can still take the write lock
            QCOMPARE(db.execAffected(ins, {QStringLiteral("瓶")}), 1);
            tx.commit();
        }
        QCOMPARE(other->scalar(count, {QStringLiteral("%")}).toInt(), 6);

        // Closing drops the statements; a reopened connection prepares afresh.
        db.close();
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(ins, {QStringLiteral("壶")}));
    }

    // Two connections take turns, each committing before the other begins. The first turn inserts
    // the row and the other 19 add to it, so 20 times 1.5 gives 30.
    void concurrentStockChangesAreNotLost()
    {
        KV_FRESH_ACCOUNT_SET(a);
        auto other = a.openAnother();
        QVERIFY(other);
        // The conflict target repeats the expressions of the unique key, since the engine must
        // find a unique index matching them. The addition happens inside the statement, on the row
        // as it stands, so no total read earlier by the program can overwrite another connection's
        // change.
        const QString upsert = QStringLiteral(
            "insert into sp_spkcb (spbh, ckbh, kcsl) values (?, ?, ?) "
            "on conflict (kv_fold(spbh), kv_fold(ckbh)) do update set kcsl = sp_spkcb.kcsl + excluded.kcsl");
        for (int i = 0; i < 20; ++i) {
            Database &db = (i % 2) ? *other : a.db();
            Transaction tx(db);
            db.exec(upsert, {QStringLiteral("SP000001"), QStringLiteral("01"), 1.5});
            tx.commit();
        }
        QCOMPARE(a.db().scalar(QStringLiteral("select kcsl from sp_spkcb")).toDouble(), 30.0);
    }

    // The first connection locks and changes the counter without committing, the second tries the
    // same and must fail, and after the commit the second reads the first's value. A caller that
    // takes the next number in this way cannot hand out one already taken.
    void counterRowIsHeldUntilCommit()
    {
        KV_FRESH_ACCOUNT_SET(a);
        auto other = a.openAnother();
        QVERIFY(other);
        a.db().exec(QStringLiteral("insert into sp_lsh (dh, lsh) values ('RYBH', '1')"));
        a.db().begin();
        // The value is not used here; the select is run for the lock that the dialect's suffix
        // asks for.
        a.db().exec(QStringLiteral("select lsh from sp_lsh where dh = ?") + a.db().dialect().forUpdate(), {QStringLiteral("RYBH")});
        a.db().exec(QStringLiteral("update sp_lsh set lsh = '2' where dh = ?"), {QStringLiteral("RYBH")});
        // The second operator cannot take the row (or the write lock) until the first commits.
        other->exec(a.db().engine() == Engine::Postgres ? QStringLiteral("SET lock_timeout = '300ms'")
                                                        : QStringLiteral("PRAGMA busy_timeout = 300"));
        // The lock holder runs in this same thread and commits only further down, so a wait
        // without a limit would never end. The 300 ms timeout turns it into a DbError.
        bool blocked = false;
        try {
            Transaction tx(*other);
            other->exec(QStringLiteral("select lsh from sp_lsh where dh = ?") + other->dialect().forUpdate(), {QStringLiteral("RYBH")});
            other->exec(QStringLiteral("update sp_lsh set lsh = '3' where dh = ?"), {QStringLiteral("RYBH")});
            tx.commit();
        } catch (const DbError &) {
            blocked = true;
        }
        QVERIFY(blocked);
        a.db().commit();
        // It reads 2, the first connection's value; the 3 of the blocked attempt was never stored.
        QCOMPARE(other->scalar(QStringLiteral("select lsh from sp_lsh where dh = ?"), {QStringLiteral("RYBH")}).toString(), QStringLiteral("2"));
    }

    void textTooLongIsRefusedNamingTheField()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // One character over the column's limit of 100.
        const QString longName(101, QChar(0x4E2D));
        try {
            // The short ckbh passes, so the exception has to name ckmc, the field that is really
            // too long.
            schema::checkTextLengths(QStringLiteral("sp_ckb"), {{QStringLiteral("ckbh"), QStringLiteral("01")},
                                                               {QStringLiteral("ckmc"), longName}});
            QFAIL("an over-long name passed");
        } catch (const schema::TextTooLong &e) {
            QCOMPARE(e.column, QStringLiteral("ckmc"));
            QCOMPARE(e.message(), QStringLiteral("仓库名称的长度不能超过100个字符!"));
        }
        // Exactly 100 characters is still allowed; an exception here would fail the test.
        schema::checkTextLengths(QStringLiteral("sp_ckb"), {{QStringLiteral("ckmc"), QString(100, QChar(0x4E2D))}});
        // Asked of PostgreSQL alone, because SQLite does not enforce a declared text length.
        if (a.db().engine() == Engine::Postgres)  // the server refuses it too, it never cuts
            QVERIFY_THROWS_EXCEPTION(DbError, a.db().exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('01', ?)"), {longName}));
    }

    // A text's length counts characters, as the column does: an emoji is one, not two UTF-16
    // units. What the check lets through the column stores whole; what it refuses, PostgreSQL
    // refuses too.
    void textLengthCountsCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // This character lies outside the Basic Multilingual Plane and takes two UTF-16 units in a
        // QString. 60 of them have a size() of 120 but count as 60 characters, so a check based on
        // size() would refuse them wrongly.
        const QString emoji = QStringLiteral("😀");
        QTest::newRow("60 emoji") << emoji.repeated(60) << true;
        QTest::newRow("100 emoji") << emoji.repeated(100) << true;
        // 100 characters in 199 UTF-16 units, just within the limit; the next row adds one more
        // character and is over it.
        QTest::newRow("99 emoji and a Chinese character") << emoji.repeated(99) + QStringLiteral("仓") << true;
        QTest::newRow("100 emoji and one more") << emoji.repeated(100) + QStringLiteral("仓") << false;
        QTest::newRow("101 characters") << QStringLiteral("仓").repeated(101) << false;
    }
    void textLengthCountsCharacters()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        KV_FRESH_ACCOUNT_SET(a);
        const QString insert = QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('01', ?)");
        // If the check throws, the row must be one marked as not accepted, and the test ends in
        // the handler. If it passes, the name goes on to be stored and read back whole.
        try {
            schema::checkTextLengths(QStringLiteral("sp_ckb"), {{QStringLiteral("ckmc"), name}});
            QVERIFY2(accepted, "an over-long name passed");
        } catch (const schema::TextTooLong &e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("仓库名称的长度不能超过100个字符!"));
            if (a.db().engine() == Engine::Postgres)
                QVERIFY_THROWS_EXCEPTION(DbError, a.db().exec(insert, {name}));
            return;
        }
        a.db().exec(insert, {name});
        QCOMPARE(a.db().scalar(QStringLiteral("select ckmc from sp_ckb where ckbh = '01'")).toString(), name);
    }

    void unreachableServerGivesAnError()
    {
        Database db;
        QString error;
        ServerAddress down;
        down.engine = Engine::Postgres;
        down.host = QStringLiteral("127.0.0.1");
        down.port = 1;  // nothing listens there
        down.login = QStringLiteral("sa");
        // A failed open returns false and fills error instead of throwing. Running a statement on
        // the closed object does throw.
        QVERIFY(!db.open(down, QStringLiteral("korvane1"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!db.isOpen());
        QVERIFY(!db.ping());
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("select 1")));

        // The embedded server refuses an account set that does not exist instead of making one.
        QTemporaryDir dir;
        QVERIFY(!db.open(ServerAddress::embedded(dir.path()), QStringLiteral("nothere"), &error));
        // SQLite by default creates a missing file when it opens one, so the disk is checked as
        // well as the result.
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/nothere.db")));
        // Names that are not identifiers never reach a file path or a statement.
        QVERIFY(!db.open(ServerAddress::embedded(dir.path()), QStringLiteral("../x"), &error, true));
    }

    void wrongPasswordGivesAnError()
    {
        if (!kvtest::wantsPostgres() || !kvtest::postgresAvailable())
            QSKIP("needs the PostgreSQL server");
        // A copy of the address, so the altered password stays within this test.
        ServerAddress s = kvtest::testServer();
        s.password += QStringLiteral("-wrong");
        Database db;
        QString error;
        QVERIFY(!db.open(s, Database::masterName(), &error));
        QVERIFY(!error.isEmpty());
    }


    // An open that fails says why (the name order's missing right in its own words) and leaves no
    // connection behind that Qt would warn about on stderr.
    void failedOpenSaysWhyQuietly_data()
    {
        // fault selects the branch that breaks something, says is text the error must contain, and
        // failure is an OpenFailure carried as an int.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");  // a part of the error
        QTest::addColumn<int>("failure");
        // The faults depend on the engine: the embedded one has a file to spoil, while PostgreSQL
        // has logins and rights. The early return keeps the two sets of rows apart.
        if (!kvtest::wantsPostgres()) {
            // In the system's words: the driver's "file is not a database" never reaches the user.
            QTest::newRow("not a database file") << "junk" << "数据库文件已经损坏或无法读取!" << int(OpenFailure::Connect);
            return;
        }
        QTest::newRow("wrong password") << "password" << "password" << int(OpenFailure::Connect);
        QTest::newRow("no right for the name order") << "right" << "TEMPORARY" << int(OpenFailure::NameOrder);
    }

    void failedOpenSaysWhyQuietly()
    {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        QFETCH(int, failure);
        KV_FRESH_ACCOUNT_SET(a);
        ServerAddress server = a.server();
        QString database = a.name();
        // Declared outside the branches so that the second login lasts until the test ends, and
        // after a, so that it is destroyed before the account set it was made for.
        std::unique_ptr<kvtest::SecondLogin> clerk;
        if (fault == "junk") {
            QFile file(server.dataDir + QStringLiteral("/kvjunk.db"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 8192 bytes that lack the header of an SQLite file. The file exists, so the open gets
            // past that point and has to fail on the content.
            file.write(QByteArray(8192, 'x'));
            file.close();
            database = QStringLiteral("kvjunk");
        } else if (fault == "password") {
            server.password += QStringLiteral("-wrong");
        } else {
            // A set without the collation and a login that may make neither it nor a session's copy.
            a.db().exec(QStringLiteral("drop collation ") + kNameCollation);
            // In PostgreSQL each login belongs to public, which may create temporary objects by
            // default. Taking that right away leaves the new login unable to make a collation for
            // its own session.
            a.db().exec(QStringLiteral("revoke temporary on database %1 from public").arg(a.name()));
            clerk = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(clerk->made(), qPrintable(clerk->error()));
            server = clerk->server();
        }
        Database db;
        QString error;
        {
            // The inner block limits the capture to the failing open. Qt gives the removeDatabase
            // warning when a connection is removed while something still uses it, so other
            // messages are allowed and only those lines must be absent.
            MessageLog log;
            QVERIFY(!db.open(server, database, &error));
            QVERIFY2(log.lines().filter(QStringLiteral("removeDatabase")).isEmpty(), qPrintable(log.lines().join('\n')));
        }
        QVERIFY2(error.contains(says), qPrintable(error));
        QCOMPARE(int(db.openFailure()), failure);
        QVERIFY(!db.isOpen());
        // The same object opens the set afterwards, as a second try after fixing the fault would.
        QVERIFY2(db.open(a.server(), a.name(), &error), qPrintable(error));
        // A successful open must also clear the reason kept from the failed one.
        QCOMPARE(db.openFailure(), OpenFailure::None);
    }

    void logoutRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // WriteLogoutLog is given only the database, so the user must be in the global CurrentUser
        // before the call.
        CurrentUser = {QStringLiteral("00001"), QStringLiteral("李四"), QString()};
        WriteLogoutLog(a.db());
        QSqlQuery q = a.db().exec(QStringLiteral("select czybh, czyxm, nrms, jsjmc, ipdz from sp_czrzb"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("00001"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("退出系统"));
        // This value varies with the machine running the test, so it only has to be filled in.
        QVERIFY(!q.value(3).toString().isEmpty());
        // With the connection gone it writes nothing and shows nothing.
        Database closed;
        WriteLogoutLog(closed);
    }

    void settingsFile()
    {
        QTemporaryDir dir;
        // Points the settings path into the temporary directory, so a user's own settings are
        // neither read nor overwritten. It must be set before the first SettingsFile call, which
        // expects no file yet.
        qputenv("KORVANE_SETTINGS", (dir.path() + QStringLiteral("/s.ini")).toLocal8Bit());
        QVERIFY(!SettingsFile::exists());
        ConnectionSettings s;
        s.dataSource = QStringLiteral("db.example");
        s.initialCatalog = QStringLiteral("总账");
        s.password = QStringLiteral("05A");
        s.port = QStringLiteral("6543");
        s.showing = QStringLiteral("N");
        QVERIFY(SettingsFile::save(s));
        // 0x0077 covers the read, write and execute bits of group and others in Qt's permission
        // flags. None may be set, since the saved settings include a password.
        QCOMPARE(QFile::permissions(SettingsFile::path()) & 0x0077, QFileDevice::Permissions());
        const ConnectionSettings r = SettingsFile::load();
        QCOMPARE(r.dataSource, s.dataSource);
        QCOMPARE(r.initialCatalog, s.initialCatalog);
        QCOMPARE(r.port, s.port);
        QCOMPARE(r.showing, QStringLiteral("N"));
        // login was never assigned above, so this is the default value after a save and a load.
        QCOMPARE(r.login, QStringLiteral("sa"));
        QVERIFY(!r.isEmbedded());
        ConnectionSettings local;
        local.dataSource = QStringLiteral("(LOCAL)");
        QVERIFY(local.isEmbedded());
        // The directory disappears with this test, so later code must not be led to it.
        qunsetenv("KORVANE_SETTINGS");
    }

    void passwordHashes()
    {
        const QString h = hashPassword(QStringLiteral("秘密1"));
        QVERIFY(!h.contains(QStringLiteral("秘密1")));
        QVERIFY(verifyPassword(QStringLiteral("秘密1"), h));
        QVERIFY(!verifyPassword(QStringLiteral("秘密2"), h));
        // The same password gives a different hash each time, so two hashes cannot be compared
        // directly; a check has to go through verifyPassword.
        QVERIFY(hashPassword(QStringLiteral("秘密1")) != h);  // salted
        // An empty stored hash matches nothing, not even an empty password.
        QVERIFY(!verifyPassword(QString(), QString()));
        QVERIFY(!verifyPassword(QStringLiteral("x"), QStringLiteral("05A")));  // an old scrambled form never matches
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a .cpp file, which is why the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
