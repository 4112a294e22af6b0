// Document list speed on a large account set: opening the stock-in list (the newest 100 headers and
// the lines of the first) and reloading the lines as the current header moves, each against the same
// rows read by hand-written SQL in the same run. Prints the plans, which must read the newest
// headers through the number index without sorting the table.
//   korvane-bench-docs [--small] [--engine sqlite|pg|all]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/stockdocforms.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace kv;

namespace {


void fill(Database &db, int documents)
{
    Transaction t(db);
    const QDateTime day(QDate(2025, 1, 1), QTime());
    const int perStatement = 200;
    for (int start = 0; start < documents; start += perStatement) {
        const int n = qMin(perStatement, documents - start);
        QStringList heads, lines;
        QVariantList hp, lp;
        for (int i = start; i < start + n; ++i) {
            // Unique numbers: a running index after the prefix keeps them distinct.
            const QString djbh = QStringLiteral("KJ%1").arg(i + 1, 10, 10, QLatin1Char('0'));
            heads << QStringLiteral("(?, ?, ?, 'N', 'N', 'CK01', '一号仓', '采购入库', 'DW01', '甲公司', 12.5, '管理员')");
            hp << djbh << day.addDays(i % 400) << day.addDays(i % 400);
            for (int k = 0; k < 3; ++k) {
                lines << QStringLiteral("(?, ?, '商品', '个', 5, 2.5, 12.5, '个', 5)");
                lp << djbh << QStringLiteral("SP%1").arg((i * 3 + k) % 5000, 6, 10, QLatin1Char('0'));
            }
        }
        db.exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb, wldwbh, wldwmc, ze, czyxm) VALUES ")
                    + heads.join(QStringLiteral(", ")), hp);
        db.exec(QStringLiteral("INSERT INTO sp_sprkjlb (djbh, spbh, spmc, spdwmc, sl, dj, je, kcdw, kcsl) VALUES ")
                    + lines.join(QStringLiteral(", ")), lp);
    }
    t.commit();
    db.exec(QStringLiteral("ANALYZE"));
}

QString plan(Database &db, QString sql, QVariantList params = {})
{
    if (db.engine() == Engine::Postgres) {
        for (const QVariant &p : params)
            sql.replace(sql.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + p.toString() + QLatin1Char('\''));
        params.clear();
    }
    QSqlQuery q = db.exec((db.engine() == Engine::Sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql, params);
    QStringList lines;
    while (q.next())
        lines << q.value(db.engine() == Engine::Sqlite ? 3 : 0).toString().trimmed();
    return lines.join(QStringLiteral(" | "));
}

int readAll(Database &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = db.exec(sql, params);
    int n = 0;
    while (q.next())
        for (int c = 0; c < 15; ++c)
            n += q.value(c).isValid() ? 1 : 0;
    return n;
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

bool run(const QString &engine, int documents)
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
    fill(db, documents);
    ScriptedDialogs dialogs;
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));

    const QString openPlan = plan(db, DocumentQuery::newestSql(t));
    const bool openIndexed = openPlan.contains(QStringLiteral("ux_sp_sprkb_djbh"))
        && !openPlan.contains(QStringLiteral("TEMP B-TREE")) && !openPlan.contains(QStringLiteral("Sort"));
    const QString linesPlan = plan(db, DocumentQuery::linesSql(t), {QStringLiteral("KJ0000000007")});
    const bool linesIndexed = linesPlan.contains(QStringLiteral("ix_sp_sprkjlb_djbh"));
    std::printf("# plan docs-list-open %s: %s%s\n", qPrintable(engine), qPrintable(openPlan), openIndexed ? "" : "  <-- NOT BY THE INDEX");
    std::printf("# plan docs-line-reload %s: %s%s\n", qPrintable(engine), qPrintable(linesPlan), linesIndexed ? "" : "  <-- NO INDEX");

    const auto sqlOpenOnce = [&] {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM sp_sprkb ORDER BY lower(djbh) DESC LIMIT 100"));
        QString first;
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < 29; ++c)
                n += q.value(c).isValid() ? 1 : 0;
            if (first.isEmpty())
                first = q.value(0).toString();
        }
        readAll(db, QStringLiteral("SELECT * FROM sp_sprkjlb WHERE djbh = ? ORDER BY id"), {first});
    };
    const double sqlOpen = timed(20, sqlOpenOnce);
    // The list's opening statement into its grid, with the lines of the first header.
    Tsp_sprkgl_frm opened(db);
    const double oursOpen = timed(20, [&] { opened.runQuery(DocumentQuery::newestSql(t), {}); });
    report("docs-list-open", engine, oursOpen, sqlOpen);
    // The whole form: widgets, saved layouts, the newest 100 and the first one's lines.
    const double oursForm = timed(10, [&] { Tsp_sprkgl_frm list(db); });
    report("docs-list-open-form", engine, oursForm, sqlOpen);

    Tsp_sprkgl_frm list(db);
    if (list.headerGrid()->rowCount() != 100 || list.lineGrid()->rowCount() != 3)
        std::printf("# docs-list-open %s showed %d headers and %d lines\n", qPrintable(engine), list.headerGrid()->rowCount(),
                    list.lineGrid()->rowCount());
    QStringList numbers;
    for (int i = 0; i < list.headerGrid()->rowCount(); ++i)
        numbers << list.headerGrid()->value(i, QStringLiteral("djbh")).toString();
    // Moving through the 100 headers reloads the lines of each.
    int row = 0;
    const double oursLines = timed(300, [&] { list.headerGrid()->setCurrentRow(row++ % 100); });
    int k = 0;
    const double sqlLines = timed(300, [&] {
        readAll(db, QStringLiteral("SELECT * FROM sp_sprkjlb WHERE djbh = ? ORDER BY id"), {numbers.at(k++ % 100)});
    });
    report("docs-line-reload", engine, oursLines, sqlLines);
    return openIndexed && linesIndexed && dialogs.shown.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int documents = args.contains(QStringLiteral("--small")) ? 20000 : 200000;
    QString engine = QStringLiteral("all");
    const int at = args.indexOf(QStringLiteral("--engine"));
    if (at > 0 && at + 1 < args.size())
        engine = args[at + 1];
    bool ok = true;
    if (engine == QLatin1String("all") || engine == QLatin1String("sqlite"))
        ok &= run(QStringLiteral("sqlite"), documents);
    if (engine == QLatin1String("all") || engine == QLatin1String("pg"))
        ok &= run(QStringLiteral("pg"), documents);
    return ok ? 0 : 1;
}
