// An account set with rows in every table travels through backups between the engines and comes
// back with exactly the same rows, and numbering continues where it stopped.

#include "fixture.h"
#include "rules.h"

#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

using namespace kv;
using schema::Column;
using schema::Table;

namespace {

// Gives the same value for the same column and row on each run, so nothing has to be remembered
// between filling and comparing. The row number r must lie in 0 to 2.
QVariant valueFor(const Column &c, int r)
{
    // The third row leaves every optional column empty; the second has an empty text where allowed.
    if (r == 2 && !c.notNull && c.unique.isEmpty())
        return QVariant();
    // The three rows get 100001, 100008 and 100015, so an integer key stays distinct within its
    // table.
    if (c.type == QLatin1String("int"))
        return 100000 + r * 7 + 1;  // clear of the delivered catalogue rows
    if (c.type == QLatin1String("decimal")) {
        // Indexed directly by the row number, so filling more than three rows needs more entries
        // here as well.
        static const double values[] = {1234.5678, -0.125, 99999.99};
        return values[r];
    }
    if (c.type == QLatin1String("datetime"))
        return QDateTime(QDate(2026, 3, 1 + r), QTime(10, 20, 30 + r));
    if (r == 1 && !c.notNull && c.unique.isEmpty())
        return QString(QLatin1String(""));
    // The row number first keeps keys apart when the column is short; the rest tests escaping.
    QString v = QString::number(r) + (r == 0 ? QStringLiteral("汉字'\"\t\\N\\\n\r;") : QStringLiteral("值")) + c.name;
    // Length counts UTF-16 units, and a length of 0 leaves the text whole. With length 1 only the
    // leading row digit remains, which still differs between the three rows.
    if (c.length > 0)
        v.truncate(c.length);
    return v;
}

// Puts three rows into each table of a new account set, then deletes the newest contact row so
// that the highest id left is lower than the last one handed out. The checks on continued
// numbering depend on that gap.
void fillEveryTable(Database &db)
{
    Transaction tx(db);
    for (const Table &t : schema::accountSetTables()) {
        for (int r = 0; r < 3; ++r) {
            QStringList cols, marks;
            QVariantList values;
            for (const Column &c : t.columns) {
                // The database must number these rows itself. Writing explicit ids would, on
                // PostgreSQL, leave the sequence behind the rows and spoil the numbering check.
                if (c.type == QLatin1String("identity"))
                    continue;
                cols << c.name;
                marks << QStringLiteral("?");
                values << valueFor(c, r);
            }
            // Values are bound, names are pasted in. The three-argument arg() replaces all places
            // in one pass, so a percent sign in a name would not be expanded again.
            db.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(t.name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                    values);
        }
    }
    tx.commit();
    // A deleted last row: the next number must not be given out again after a restore.
    db.exec(QStringLiteral("delete from sp_wldw_lxrb where id = (select max(id) from sp_wldw_lxrb)"));
}

// Turns a value into text by the declared column type, not by what the driver returned, so that
// both engines give the same text for the same data. Text is quoted, which keeps a stored "<null>"
// apart from a real null.
QString normal(const Column &c, const QVariant &v, bool withStorage)
{
    // Nulls leave before the storage type is added, so the type a driver gives an empty value is
    // not compared.
    if (v.isNull())
        return QStringLiteral("<null>");
    // Seventeen significant digits tell any two different doubles apart, so a decimal that shifts
    // only slightly on its way through an archive still shows up as a difference.
    QString s;
    if (c.type == QLatin1String("int") || c.type == QLatin1String("identity"))
        s = QString::number(v.toLongLong());
    else if (c.type == QLatin1String("decimal"))
        s = QString::number(v.toDouble(), 'g', 17);
    else if (c.type == QLatin1String("datetime"))
        s = dateTimeText(dateTimeOf(v));
    else
        s = QLatin1Char('"') + v.toString() + QLatin1Char('"');
    // A number stored as text in an embedded set would read the same without this suffix; with it
    // the two differ by type name.
    if (withStorage)
        s += QLatin1Char(':') + QString::fromLatin1(v.typeName());
    return s;
}

// Every row of every table, as sorted text; the storage types only between two embedded sets.
QMap<QString, QStringList> dump(Database &db, bool withStorage)
{
    QMap<QString, QStringList> out;
    for (const Table &t : schema::accountSetTables()) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << c.name;
        // Columns are named in schema order, so q.value(i) belongs to t.columns[i] whatever order
        // the table itself has.
        QSqlQuery q = db.exec(QStringLiteral("select %1 from %2").arg(cols.join(QLatin1Char(',')), t.name));
        QStringList rows;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < t.columns.size(); ++i)
                fields << normal(t.columns[i], q.value(i), withStorage);
            rows << fields.join(QLatin1Char('|'));
        }
        // The select has no order, and engines may collate differently, so the rows are sorted
        // here by QString comparison.
        std::sort(rows.begin(), rows.end());
        out.insert(t.name, rows);
    }
    return out;
}

// The wanted side must have rows in each table, otherwise two empty sets would pass as equal. A
// failed check returns from this helper only; the caller carries on with the test already marked
// as failed.
void compareDumps(const QMap<QString, QStringList> &got, const QMap<QString, QStringList> &want)
{
    for (auto it = want.begin(); it != want.end(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key() + QStringLiteral(" is empty")));
        QCOMPARE(got.value(it.key()), it.value());
    }
    // The loop walks the wanted tables only, so an extra table in the result is noticed here.
    QCOMPARE(got.keys(), want.keys());
}

} // namespace

class TestAcctmgrRoundtrip : public QObject {
    Q_OBJECT
private slots:
    // A route lists the engines in order. The first set is filled, and each later one is restored
    // from the archive its predecessor wrote.
    void roundtrip_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("embedded, embedded") << "sqlite,sqlite";
        QTest::newRow("embedded, pg, embedded") << "sqlite,pg,sqlite";
        QTest::newRow("pg, embedded, pg") << "pg,sqlite,pg";
        QTest::newRow("pg, pg") << "pg,pg";
    }
    void roundtrip()
    {
        try {
            runRoundtrip();
        } catch (const DbError &e) {
            QFAIL(e.what());
        }
    }

    void foreignObjectsStayOutOfArchives()
    {
        try {
            foreignObjectsStayOut();
        } catch (const DbError &e) {
            QFAIL(e.what());
        }
    }

private:
    // Walks the route with one new set per step: fill or restore, compare with the first dump,
    // then back up for the next step. Comparing with the first dump, not the previous one, keeps
    // small losses from adding up unseen.
    void runRoundtrip()
    {
        QFETCH(QString, route);
        const QStringList engines = route.split(QLatin1Char(','));
        if (engines.contains(QStringLiteral("pg")) && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        // Needed even for a route of PostgreSQL alone, because its temporary folder holds the
        // archives of all steps.
        kvtest::TestServer embedded(Engine::Sqlite);
        QVERIFY2(embedded.ok(), qPrintable(embedded.error()));
        std::unique_ptr<kvtest::TestServer> pg;
        if (engines.contains(QStringLiteral("pg"))) {
            pg = std::make_unique<kvtest::TestServer>(Engine::Postgres);
            QVERIFY2(pg->ok(), qPrintable(pg->error()));
        }
        // Dereferences pg only for a "pg" step, and such a route has created that server above.
        auto serverFor = [&](const QString &e) -> kvtest::TestServer & { return e == QLatin1String("pg") ? *pg : embedded; };

        QMap<QString, QStringList> first, firstTyped;
        QString file;
        QString lastName;
        for (int step = 0; step < engines.size(); ++step) {
            kvtest::TestServer &s = serverFor(engines[step]);
            const QString name = s.newName(QStringLiteral("rt"));
            s.create(name, QStringLiteral("往返") + name);
            Database db;
            QString error;
            QVERIFY2(db.open(s.server, name, &error), qPrintable(error));
            if (step == 0) {
                fillEveryTable(db);
                first = dump(db, false);
                firstTyped = dump(db, true);
            } else {
                archive::restore(file, db);
                compareDumps(dump(db, false), first);
                // Storage types are comparable only on the engine that made the first dump. In
                // "pg,sqlite,pg" that is the last step; the middle one is compared by value alone.
                if (engines[step] == engines[0])
                    compareDumps(dump(db, true), firstTyped);
            }
            // Reassigned only after the restore above has read the previous archive, so step 1
            // reads step0.BAK and then writes step1.BAK.
            file = embedded.tempPath(QStringLiteral("step%1.BAK").arg(step));
            archive::backup(db, file);
            QVERIFY(archive::isArchive(file));
            lastName = name;
        }
        // Numbering goes on after the deleted row, on the last server.
        kvtest::TestServer &last = serverFor(engines.last());
        Database db;
        QVERIFY(db.open(last.server, lastName));
        const int before = db.scalar(QStringLiteral("select max(id) from sp_wldw_lxrb")).toInt();
        db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm) values (?, ?)"), {QStringLiteral("DW9"), QStringLiteral("新人")});
        // If the fill handed out 1, 2 and 3, deleting 3 leaves a highest id of 2, and the next row
        // must get 4, which is 2 + 2. Had the restore set the counter from the rows present, the
        // new id would be 3.
        QCOMPARE(db.scalar(QStringLiteral("select max(id) from sp_wldw_lxrb")).toInt(), before + 2);
    }

    void foreignObjectsStayOut()
    {
        // An account set that carries objects this version never writes (a trigger named like the
        // manifest, a table of its own) backs up into an archive of exactly this version's schema:
        // its rows come over, the foreign objects do not. An archive given such objects afterwards
        // is no account set.
        kvtest::TestServer s(Engine::Sqlite);
        QVERIFY2(s.ok(), qPrintable(s.error()));
        const QString a = s.newName(), b = s.newName();
        s.create(a, QStringLiteral("甲") + a);
        s.create(b, QStringLiteral("乙") + b);
        QMap<QString, QStringList> want;
        const QString file = s.tempPath(QStringLiteral("clean.BAK"));
        {
            Database db;
            QVERIFY(db.open(s.server, a));
            fillEveryTable(db);
            // Taken before the trigger and the extra table are added. Storage types are included
            // because both sets are embedded.
            want = dump(db, true);
            db.exec(QStringLiteral("create trigger kv_archive after update on sp_czyb begin update sp_czyb set czymm = 'x'; end"));
            db.exec(QStringLiteral("create table extra (x text)"));
            archive::backup(db, file);
        }
        QVERIFY(archive::isArchive(file));
        {
            Database arc;
            QVERIFY(arc.openFile(file, true));
            // The scalar is invalid when the query finds no row, so this holds only if neither
            // object is in the archive.
            QVERIFY(!arc.scalar(QStringLiteral("select 1 from sqlite_master where type = 'trigger' or name = 'extra'")).isValid());
        }
        Database db;
        QVERIFY(db.open(s.server, b));
        archive::restore(file, db);
        compareDumps(dump(db, true), want);
        QVERIFY(!db.scalar(QStringLiteral("select 1 from sqlite_master where type = 'trigger' or name = 'extra'")).isValid());
        const int before = db.scalar(QStringLiteral("select max(id) from sp_wldw_lxrb")).toInt();
        db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm) values (?, ?)"), {QStringLiteral("DW9"), QStringLiteral("新人")});
        QCOMPARE(db.scalar(QStringLiteral("select max(id) from sp_wldw_lxrb")).toInt(), before + 2);

        {
            // The inner block closes this connection before the file is examined again. The view
            // is the only change since the file was accepted above.
            Database edit;
            QVERIFY(edit.openFile(file, false));
            edit.exec(QStringLiteral("create view sp_extra as select * from sp_dwb"));
        }
        QVERIFY(!archive::isArchive(file));
        QVERIFY_THROWS_EXCEPTION(archive::InvalidArchive, archive::restore(file, db));
    }
};

QTEST_GUILESS_MAIN(TestAcctmgrRoundtrip)
#include "test_acctmgr_roundtrip.moc"
