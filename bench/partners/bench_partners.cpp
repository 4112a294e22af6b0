// Partner import speed: a workbook of 10,000 partners with one contact each (2,000 with --small)
// imported through the partner import (workbook read, checks, codes drawn from the counter, partner
// and contact rows in one transaction) into an account set that already holds 2,000 partners,
// against the same rows inserted by hand-written SQL in multi-row inserts per table in
// one transaction in the same run. Best of three runs each.
//   korvane-bench-partners [--small] [--engine sqlite|pg|all]
#include "benchsupport.h"
#include "masterdata/partners/partnerimport.h"
#include "package/export.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

// Serves as both the number of partners in place before the import and the counter's starting
// value. The first new code is therefore number 2001, DW002001, on both sides of the comparison.
const int kExisting = 2000;

// Pads the number to six digits, so 2000 gives DW002000. The counter row in sp_lsh holds its last
// code in this same form.
QString partnerCode(int i) { return QStringLiteral("DW%1").arg(i, 6, 10, QLatin1Char('0')); }

// Fills the account set with partners whose names start with 已有单位. The clean-up between runs
// deletes by the prefix 导入单位, so these rows stay in place for every run; a shared prefix would
// empty the table.
void fill(Database &db)
{
    Transaction t(db);
    Inserter p(db, QStringLiteral("sp_wldwb"), {QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"), QStringLiteral("dh"),
                                                QStringLiteral("ty")});
    for (int i = 1; i <= kExisting; ++i)
        p.add({partnerCode(i), QStringLiteral("已有单位%1").arg(i), QStringLiteral("工业路%1号").arg(i), QStringLiteral("0571-%1").arg(i),
               QStringLiteral("N")});
    p.flush();
    // The counter stands where numbering these partners would have left it.
    db.exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values (?, ?, ?, ?)"),
            {QStringLiteral("WLDWBH"), QString::number(kExisting), QStringLiteral("往来单位编号"), partnerCode(kExisting)});
    t.commit();
    statisticsAsInUse(db);
}

// Builds the sheet cells by column position: 1 to 14 describe the partner, 15 to 19 its contact.
// Cells not set here stay null strings. The hand-written insert reads the same positions, so
// moving a column means changing both places.
QList<QStringList> sheetRows(int rows)
{
    QList<QStringList> out;
    for (int i = 0; i < rows; ++i) {
        QStringList r(partners::kPartnerSheetColumns);
        r[1] = QStringLiteral("导入单位%1").arg(i);
        r[3] = QStringLiteral("人民路%1号").arg(i);
        // Seven padded digits follow the 8, so row 42 gets 0571-80000042.
        r[4] = QStringLiteral("0571-8%1").arg(i, 7, 10, QLatin1Char('0'));
        r[6] = QStringLiteral("310000");
        r[14] = QStringLiteral("备注%1").arg(i);
        r[15] = QStringLiteral("联系人%1").arg(i);
        r[16] = QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'));
        r[17] = QStringLiteral("采购部");
        r[19] = i % 2 ? QStringLiteral("女") : QStringLiteral("男");
        out << r;
    }
    return out;
}

bool importScenario(const QString &engine, Database &db, int rows)
{
    fill(db);
    QTemporaryDir dir;
    pelmaro::ExportTable t;
    for (const QString &h : partners::kPartnerSheetHeaders)
        t.columns << pelmaro::ExportColumn{h, false, 90};
    t.rows = sheetRows(rows);
    // The rows are built with kPartnerSheetColumns cells each, while the columns come from the
    // header list. If the two disagree, cells would stand under the wrong headers, so the scenario
    // ends before a workbook is written.
    if (t.columns.size() != partners::kPartnerSheetColumns) {
        std::printf("# partner-import: %lld header columns\n", qlonglong(t.columns.size()));
        return false;
    }
    const QString book = dir.filePath(QStringLiteral("partners.xls"));
    pelmaro::writeXls(book, t);

    // Puts the tables back to the state after fill. Contacts go first because they are found
    // through the names of their partners; with the partners deleted first, the subquery would
    // find nothing and the contacts would stay.
    auto clear = [&] {
        db.exec(QStringLiteral("delete from sp_wldw_lxrb where wldwbh in (select wldwbh from sp_wldwb where wldwmc like ?)"), {QStringLiteral("导入单位%")});
        db.exec(QStringLiteral("delete from sp_wldwb where wldwmc like ?"), {QStringLiteral("导入单位%")});
        // Sets the counter back to 2000, so that each import draws its codes from DW002001 again.
        db.exec(QStringLiteral("update sp_lsh set lsh = ?, zhdh = ? where dh = ?"),
                {QString::number(kExisting), partnerCode(kExisting), QStringLiteral("WLDWBH")});
    };
    // Takes the cells from memory and computes the codes, so its time covers neither reading the
    // workbook nor drawing from the counter.
    auto hand = [&] {
        Transaction tx(db);
        Inserter p(db, QStringLiteral("sp_wldwb"), {QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"), QStringLiteral("dh"),
                                                    QStringLiteral("yb"), QStringLiteral("bz"), QStringLiteral("ty")});
        Inserter c(db, QStringLiteral("sp_wldw_lxrb"), {QStringLiteral("wldwbh"), QStringLiteral("xm"), QStringLiteral("lxdh"), QStringLiteral("bm"),
                                                        QStringLiteral("xb")});
        for (int i = 0; i < rows; ++i) {
            const QStringList &r = t.rows[i];
            const QString code = partnerCode(kExisting + 1 + i);
            p.add({code, r[1], r[3], r[4], r[6], r[14], QStringLiteral("N")});
            c.add({code, r[15], r[16], r[17], r[19]});
        }
        p.flush();
        c.flush();
        tx.commit();
    };
    // Starts above any real timing, so the first run replaces it in qMin.
    double ours = 1e18, sql = 1e18;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        clear();
        sql = qMin(sql, timed(1, hand));
        clear();
        partners::ImportOutcome out;
        // The timing includes opening and reading the workbook, and a sheet that fails to open
        // ends the scenario with a DbError.
        ours = qMin(ours, timed(1, [&] {
            partners::PartnerSheet sheet;
            QString error;
            if (!sheet.open(book, &error))
                throw DbError(error);
            partners::PartnerImporter importer(db, partners::ImportOptions{});
            // Answers every question of the importer with no, so no run waits for a user.
            importer.ask = [](const QString &) { return false; };
            out = importer.run(sheet);
        }));
        // The hand-written rows were cleared before the import, so this counts only what the
        // importer stored.
        const int stored = db.scalar(QStringLiteral("select count(*) from sp_wldwb where wldwmc like ?"), {QStringLiteral("导入单位%")}).toInt();
        if (!out.committed || stored != rows || out.contacts != rows) {
            std::printf("# partner-import %s: %s, %d partners and %d contacts stored instead of %d\n", qPrintable(engine),
                        qPrintable(out.message), stored, out.contacts, rows);
            ok = false;
        }
    }
    report("partner-import", engine, ours, sql);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        return importScenario(engine, db, options.small ? 2000 : 10000);
    });
}
