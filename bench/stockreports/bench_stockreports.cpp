// The stock-in reports on a year of documents: the monthly report and the detail and summary reports
// over the whole year, each run through its report form into the grid, against the same statement
// written by hand and its rows read in the same run.
//   korvane-bench-stockreports [--small] [--engine sqlite|pg|all] [--plans]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/reports/reportforms.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <cstdio>

using namespace kv;

namespace {

struct Size {
    int lines;     // lines over the year 2024
    int perDoc;    // lines per document
    int goods;
};

QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill(Database &db, const Size &s)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK1', '一号仓'), ('CK2', '二号仓'), ('CK3', '三号仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库'), ('其他入库')"));
    const int batch = 400;
    for (int start = 0; start < s.goods; start += batch) {
        QStringList rows;
        QVariantList p;
        for (int i = start; i < qMin(s.goods, start + batch); ++i) {
            rows << QStringLiteral("(?, ?, ?, '', '个', '01', '五金', 1, 2, 3, '', 'N')");
            p << goodsCode(i) << QStringLiteral("商品%1").arg(i) << QStringLiteral("69%1").arg(i);
        }
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spbz, spty) VALUES ")
                    + rows.join(QStringLiteral(", ")),
                p);
    }
    const int docs = s.lines / s.perDoc;
    const QDateTime year(QDate(2024, 1, 1), QTime(0, 0));
    const qint64 span = year.secsTo(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    const QStringList warehouses{QStringLiteral("一号仓"), QStringLiteral("二号仓"), QStringLiteral("三号仓")};
    const QStringList kinds{QStringLiteral("采购入库"), QStringLiteral("其他入库")};
    for (int start = 0; start < docs; start += batch) {
        QStringList rows;
        QVariantList p;
        for (int d = start; d < qMin(docs, start + batch); ++d) {
            rows << QStringLiteral("(?, ?, ?, ?, ?, 'CK1', ?, ?, 'RY01', '张三', 'DW01', '甲公司', 0)");
            const QDateTime kdrq = year.addSecs(span * d / docs);
            p << QStringLiteral("KJ%1").arg(d, 8, 10, QLatin1Char('0')) << kdrq << kdrq << QString(d % 3 ? "Y" : "N")
              << QString(d % 50 == 0 ? "Y" : "N") << warehouses[d % 3] << kinds[d % 2];
        }
        db.exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb, jbrbh, jbrxm, wldwbh, wldwmc, ze) VALUES ")
                    + rows.join(QStringLiteral(", ")),
                p);
    }
    const int lineBatch = 500;
    for (int start = 0; start < s.lines; start += lineBatch) {
        QStringList rows;
        QVariantList p;
        for (int i = start; i < qMin(s.lines, start + lineBatch); ++i) {
            const int g = (i * 7919) % s.goods;
            rows << QStringLiteral("(?, ?, ?, '', '', '个', '01', '五金', ?, 2, ?, '', '个', ?)");
            const double q = 1 + i % 9;
            p << QStringLiteral("KJ%1").arg(i / s.perDoc, 8, 10, QLatin1Char('0')) << goodsCode(g) << QStringLiteral("商品%1").arg(g) << q
              << q * 2 << q;
        }
        db.exec(QStringLiteral("INSERT INTO sp_sprkjlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz, kcdw, kcsl) VALUES ")
                    + rows.join(QStringLiteral(", ")),
                p);
    }
    t.commit();
    db.exec(QStringLiteral("ANALYZE"));
}

template <typename F> double timed(int repeats, F f)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < repeats; ++i)
        f();
    return t.nsecsElapsed() / 1e6 / repeats;
}

void report(const char *scenario, const QString &engine, double ours, double sql)
{
    std::printf("BENCH %s %s %.2f %.2f %.2f\n", scenario, qPrintable(engine), ours, sql, sql > 0 ? ours / sql : 0.0);
    std::fflush(stdout);
}

bool gPlans = false;

void plan(Database &db, const char *scenario, QString sql, const QVariantList &params)
{
    if (!gPlans || db.engine() != Engine::Postgres)
        return;
    for (const QVariant &p : params) {
        const QString v = p.metaType().id() == QMetaType::QDateTime ? p.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : p.toString();
        sql.replace(sql.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + v + QLatin1Char('\''));
    }
    QSqlQuery q = db.exec(QStringLiteral("EXPLAIN ANALYZE ") + sql);
    std::printf("# plan %s:\n", scenario);
    while (q.next())
        std::printf("#   %s\n", qPrintable(q.value(0).toString()));
}

// Reads every value of every row and keeps them, as a report grid must to show them.
int readAll(Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = db.exec(sql, params);
    q.setForwardOnly(true);
    const int columns = q.record().count();
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList r;
        r.reserve(columns);
        for (int c = 0; c < columns; ++c)
            r << q.value(c);
        rows << r;
    }
    return static_cast<int>(rows.size());
}

bool run(const QString &engine, const Size &size)
{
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
    QElapsedTimer filling;
    filling.start();
    fill(db, size);
    std::printf("# %s: %d lines filled in %.1f s\n", qPrintable(engine), size.lines, filling.elapsed() / 1000.0);
    ScriptedDialogs dialogs;
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    bool ok = true;
    const int repeats = size.lines > 100000 ? 1 : 3;
    const QDateTime june(QDate(2024, 6, 1), QTime(0, 0)), july(QDate(2024, 7, 1), QTime(0, 0));
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0)), to(QDate(2025, 1, 1), QTime(0, 0));

    // Monthly: June 2024, every warehouse and type.
    Tsp_sprkybb_frm monthly(db);
    const ReportSql mq = ReportQueries::monthly(monthly.type(), db.dialect(), QDate(2024, 6, 15), QString(), QString());
    const QString handMonthly = QStringLiteral(
        "SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, COALESCE(sum(b.je), 0) AS sumwqsje, COALESCE(sum(b.kcsl), 0) AS sumsl, "
        "sum(b.je) / NULLIF(sum(b.kcsl), 0) AS avgwqsdj FROM sp_sprkb a LEFT JOIN sp_sprkjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON b.spbh = c.spbh "
        "WHERE a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ? GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz ORDER BY b.spbh");
    const double sqlMonthly = timed(repeats, [&] { readAll(db, handMonthly, {QStringLiteral("Y"), june, july}); });
    const double oursMonthly = timed(repeats, [&] { ok &= monthly.runQuery(mq, &monthly); });
    report("report-monthly", engine, oursMonthly, sqlMonthly);
    plan(db, "report-monthly ours", mq.sql, mq.params);
    const int monthlyRows = readAll(db, handMonthly, {QStringLiteral("Y"), june, july});
    if (monthly.grid->rowCount() != monthlyRows) {
        std::printf("# report-monthly %s showed %d rows instead of %d\n", qPrintable(engine), monthly.grid->rowCount(), monthlyRows);
        ok = false;
    }

    // Detail over the year with the find form's defaults: unvoided documents, every line.
    Tsp_sprkmx_frm detail(db);
    ReportCriteria c;
    c.period.from = QDate(2024, 1, 1);
    c.period.to = QDate(2024, 12, 31);
    c.period.hasFrom = c.period.hasTo = true;
    const ReportSql dq = ReportQueries::detail(detail.type(), db.dialect(), c);
    const QString handDetail = QStringLiteral(
        "SELECT a.djbh, a.kdrq, a.jbrxm, a.wldwbh, a.wldwmc, a.dz, a.dh, a.cz, a.lxr_xm, a.lxr_bm, a.lxr_lxdh, a.sfsh, a.sfzf, a.ckmc, a.rklb, "
        "b.spbh, b.spmc, b.sptxm, b.spgg, b.spdwmc, b.spflmc, b.sl, b.dj, b.je, b.bz, b.kcsl, b.kcdw FROM sp_sprkb a LEFT JOIN sp_sprkjlb b "
        "ON a.djbh = b.djbh WHERE lower(a.sfzf) = lower(?) AND a.kdrq >= ? AND a.kdrq < ? ORDER BY a.djbh, b.id");
    const double sqlDetail = timed(1, [&] { readAll(db, handDetail, {QStringLiteral("N"), from, to}); });
    const double oursDetail = timed(1, [&] { ok &= detail.runQuery(dq, &detail); });
    report("report-detail-year", engine, oursDetail, sqlDetail);
    plan(db, "report-detail-year ours", dq.sql, dq.params);
    const int expectedLines = db.scalar(QStringLiteral("SELECT count(*) FROM sp_sprkjlb b JOIN sp_sprkb a ON a.djbh = b.djbh WHERE a.sfzf = ?"), {QStringLiteral("N")}).toInt();
    if (detail.grid->rowCount() != expectedLines) {
        std::printf("# report-detail-year %s showed %d rows instead of %d\n", qPrintable(engine), detail.grid->rowCount(), expectedLines);
        ok = false;
    }
    detail.grid->setRows(RowSet());

    // Summary over the year.
    Tsp_sprkhz_frm summary(db);
    const ReportSql sq = ReportQueries::summary(summary.type(), db.dialect(), c);
    const QString handSummary = QStringLiteral(
        "SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, COALESCE(sum(b.je), 0) AS sumwqsje, COALESCE(sum(b.kcsl), 0) AS sumsl, "
        "sum(b.je) / NULLIF(sum(b.kcsl), 0) AS avgwqsdj FROM sp_sprkb a LEFT JOIN sp_sprkjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON b.spbh = c.spbh "
        "WHERE lower(a.sfzf) = lower(?) AND a.kdrq >= ? AND a.kdrq < ? GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz ORDER BY b.spbh");
    const double sqlSummary = timed(repeats, [&] { readAll(db, handSummary, {QStringLiteral("N"), from, to}); });
    const double oursSummary = timed(repeats, [&] { ok &= summary.runQuery(sq, &summary); });
    report("report-summary-year", engine, oursSummary, sqlSummary);

    if (!dialogs.shown.isEmpty()) {
        std::printf("# %s showed: %s\n", qPrintable(engine), qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool small = args.contains(QStringLiteral("--small"));
    gPlans = args.contains(QStringLiteral("--plans"));
    const Size size = small ? Size{20000, 10, 500} : Size{2000000, 10, 5000};
    QString engine = QStringLiteral("all");
    const int at = args.indexOf(QStringLiteral("--engine"));
    if (at > 0 && at + 1 < args.size())
        engine = args[at + 1];
    bool ok = true;
    if (engine == QLatin1String("all") || engine == QLatin1String("sqlite"))
        ok &= run(QStringLiteral("sqlite"), size);
    if (engine == QLatin1String("all") || engine == QLatin1String("pg"))
        ok &= run(QStringLiteral("pg"), size);
    return ok ? 0 : 1;
}
