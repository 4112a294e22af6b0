// Staff import speed: a workbook of 10,000 staff (2,000 with --small) imported through the import
// dialog (workbook read, progress window, checks, numbers drawn from the counter, rows written in
// one transaction, the list's rows appended), against the same rows inserted by hand-written SQL
// in one transaction in the same run. The sheet carries the numbers the counter would give, so the
// second scenario (自动生成编号 cleared, numbers taken from the sheet) stores the same rows.
//   korvane-bench-staff [--small] [--engine sqlite|pg|all]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "benchsupport.h"
#include "masterdata/staff/rydr_frm.h"
#include "masterdata/staff/staffpane.h"
#include "masterdata/staff/staffrules.h"
#include "package/export.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

namespace {

// Used both as the modulus in the two helpers below and as the number of sp_bmb rows inserted, so
// each staff row's department exists.
const int kDepartments = 10;

QString departmentName(int i) { return QStringLiteral("部门%1").arg(i % kDepartments); }
// The same modulo as departmentName keeps code and name paired: i = 13 gives 部门3 and 13 % 10 + 1 =
// 4, padded to 00000004.
QString departmentCode(int i) { return QStringLiteral("0000%1").arg(i % kDepartments + 1, 4, 10, QLatin1Char('0')); }

// A zero SQL time prints a ratio of 0.00 instead of dividing by it. The flush gets each result out
// before the next scenario starts.
void report(const char *scenario, const QString &engine, double ours, double sql)
{
    std::printf("BENCH %s %s %.2f %.2f %.2f\n", scenario, qPrintable(engine), ours, sql, sql > 0 ? ours / sql : 0.0);
    std::fflush(stdout);
}

// Runs before each side of each repetition, so both start from empty tables and the numbering can
// begin at RY000001 again. The departments in sp_bmb stay.
void clear(Database &db)
{
    db.exec(QStringLiteral("delete from sp_ryb"));
    db.exec(QStringLiteral("delete from sp_lsh"));
}

// Returns false when the account set can't be created or any repetition fails its check. An engine
// without a configured server counts as success, so it doesn't fail the whole program.
bool run(const QString &engine, int staff, const QString &book, bool autoNumber)
{
    // The kvtest calls below take no engine argument, so the variable has to be set before them.
    qputenv("KORVANE_TEST_ENGINE", engine.toUtf8());
    if (kvtest::wantsPostgres() && !kvtest::postgresAvailable()) {
        std::printf("# %s skipped: no PostgreSQL server configured (KORVANE_TEST_PG_HOST)\n", qPrintable(engine));
        return true;
    }
    kvtest::FreshAccountSet a;
    if (!a.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(a.error()));
        return false;
    }
    Database &db = a.db();
    for (int d = 0; d < kDepartments; ++d)
        db.exec(QStringLiteral("insert into sp_bmb (bmbh, bmmc) values (?, ?)"), {departmentCode(d), departmentName(d)});
    ScriptedDialogs dialogs;
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};

    // Start values larger than any real timing, so the first repetition replaces them. Each side
    // keeps its own minimum of three, so the ratio may pair different repetitions.
    double best = 1e18, bestSql = 1e18;
    bool ok = true;
    for (int rep = 0; rep < 3; ++rep) {
        // Hand-written SQL: the same rows, numbers and department codes known, in multi-row inserts.
        clear(db);
        QElapsedTimer t;
        t.start();
        {
            Transaction tx(db);
            kvbench::Inserter in(db, QStringLiteral("sp_ryb"), {QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("rybm"),
                                                                QStringLiteral("ryzw"), QStringLiteral("ryty"), QStringLiteral("rybz")});
            for (int i = 0; i < staff; ++i)
                in.add({QStringLiteral("RY%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i), departmentCode(i),
                        departmentName(i), QStringLiteral("业务员"), QStringLiteral("N"), QStringLiteral("备注%1").arg(i)});
            // Flushed after the last add and before the commit, so that every row belongs to the
            // timed transaction.
            in.flush();
            tx.commit();
        }
        bestSql = qMin(bestSql, t.nsecsElapsed() / 1e6);

        // Ours: the import dialog into the staff list's rows.
        clear(db);
        // A new pane is opened on the emptied table in each repetition, so the grid's row count
        // can be compared with staff directly. This setup stays outside the timing, which restarts
        // just before runImport.
        staff::StaffPane pane(db);
        ListGrid &grid = *pane.grid;
        staff::StaffDataset &list = pane.dataset();
        list.open(staff::openingQuery());
        staff::Tsp_rydr_frm dlg(list);
        dlg.pathEdit->setText(book);
        dlg.autoNumberCheck->setChecked(autoNumber);
        // Emptied so that the message printed on failure comes from this import and not an earlier
        // one.
        dialogs.shown.clear();
        t.restart();
        const bool stored = dlg.runImport();
        best = qMin(best, t.nsecsElapsed() / 1e6);
        const int rows = db.scalar(QStringLiteral("select count(*) from sp_ryb")).toInt();
        // Besides the counts, the last person's number shows whether numbering followed sheet
        // order: with 10,000 staff, 员工9999 must hold RY010000. These queries run after the time is
        // taken.
        if (!stored || rows != staff || grid.rowCount() != staff
            || db.scalar(QStringLiteral("select rybh from sp_ryb where ryxm = ?"), {QStringLiteral("员工%1").arg(staff - 1)}).toString()
                   != QStringLiteral("RY%1").arg(staff, 6, 10, QLatin1Char('0'))) {
            std::printf("# staff-import %s: stored %d rows, list %d, message %s\n", qPrintable(engine), rows, grid.rowCount(),
                        qPrintable(dialogs.lastText()));
            ok = false;
        }
    }
    // The timing is printed even when a check failed; the failure travels through the return value
    // to the exit code.
    report(autoNumber ? "staff-import" : "staff-import-typed-numbers", engine, best, bestSql);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this must come first; no display
    // is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvbench::CommandLine line(QStringLiteral("korvane-bench-staff"), QStringLiteral("Staff import and list."),
                              {kvbench::benchOptionList().at(0), kvbench::benchOptionList().at(1)});
    if (const auto end = line.parse(app.arguments()))
        return *end;
    const int staff = line.isSet(QStringLiteral("small")) ? 2000 : 10000;
    const QString engine = line.value(QStringLiteral("engine"), QStringLiteral("all"));

    // Removes the workbook when destroyed, so it must outlive all the runs below.
    QTemporaryDir dir;
    pelmaro::ExportTable t;
    for (const char *h : {"人员编号", "人员姓名", "所在部门", "职位名称", "备注"})
        t.columns << pelmaro::ExportColumn{QString::fromUtf8(h), false, 90};
    // Cells follow the order of the headings above. The department goes in by name, while the
    // hand-written SQL already has its code.
    for (int i = 0; i < staff; ++i)
        t.rows << QStringList{QStringLiteral("RY%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i), departmentName(i), QStringLiteral("业务员"), QStringLiteral("备注%1").arg(i)};
    const QString book = dir.filePath(QStringLiteral("staff.xls"));
    pelmaro::writeXls(book, t);

    bool ok = true;
    // &= evaluates run every time, so a failed scenario doesn't stop the later ones.
    if (engine == QLatin1String("all") || engine == QLatin1String("sqlite"))
        for (bool autoNumber : {true, false})
            ok &= run(QStringLiteral("sqlite"), staff, book, autoNumber);
    if (engine == QLatin1String("all") || engine == QLatin1String("pg"))
        for (bool autoNumber : {true, false})
            ok &= run(QStringLiteral("pg"), staff, book, autoNumber);
    return ok ? 0 : 1;
}
