// Goods list speed on a large account set: opening the list (first 100 goods in use, stock and
// link panes) and the quick search by exact code, each against the same rows read by hand-written
// SQL in the same run. Also prints the plans of both statements, which must use the code index.
//   korvane-bench-goods [--small] [--engine sqlite|pg|all]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/goods/master/sp_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

using namespace kv;

namespace {

void fill(Database &db, int goods)
{
    Transaction t(db);
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    for (int c = 1; c <= 5; ++c)
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"),
                {QStringLiteral("CK%1").arg(c, 2, 10, QLatin1Char('0')), QStringLiteral("仓库%1").arg(c)});
    const int perStatement = 200;
    for (int start = 0; start < goods; start += perStatement) {
        const int n = qMin(perStatement, goods - start);
        QStringList rows;
        QVariantList params;
        for (int i = start; i < start + n; ++i) {
            rows << QStringLiteral("(?, ?, ?, '', '个', '', '', 0, 0, 1, 1, 1, '', ?)");
            params << QStringLiteral("SP%1").arg(i + 1, 6, 10, QLatin1Char('0')) << QStringLiteral("商品%1").arg(i)
                   << QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')) << (i % 10 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        }
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, "
                               "spsj, spbz, spty) values ")
                    + rows.join(QStringLiteral(", ")),
                params);
        QStringList stock;
        QVariantList sp;
        for (int i = start; i < start + n; i += 3) {
            stock << QStringLiteral("(?, 'CK01', 5, 0)");
            sp << QStringLiteral("SP%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        }
        if (!stock.isEmpty())
            db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ") + stock.join(QStringLiteral(", ")), sp);
    }
    t.commit();
    db.exec(QStringLiteral("ANALYZE"));  // planner statistics, as a used account set has them
}

QString plan(Database &db, QString sql, QVariantList params)
{
    if (db.engine() == Engine::Postgres) {
        // PostgreSQL cannot prepare an EXPLAIN: the bench's own constant goes into the text.
        for (const QVariant &p : params)
            sql.replace(sql.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + p.toString() + QLatin1Char('\''));
        params.clear();
    }
    QSqlQuery q = db.exec((db.engine() == Engine::Sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql, params);
    QStringList lines;
    while (q.next())
        lines << q.value(db.engine() == Engine::Sqlite ? 3 : 0).toString();
    return lines.join(QStringLiteral(" | "));
}

int readAll(Database &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q = db.exec(sql, params);
    int n = 0;
    while (q.next())
        for (int c = 0; c < 14; ++c)
            n += q.value(c).isValid() ? 0 : 1;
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

bool run(const QString &engine, int goods)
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
    fill(db, goods);
    ScriptedDialogs dialogs;  // nothing may ask; a message would show here
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};

    const goods::SqlText open = goods::openingQuery();
    const QString openPlan = plan(db, open.sql, open.params);
    const goods::SqlText byCode = goods::quickSearchQuery(db.dialect(), QStringLiteral("sp054321"), QString(), QString());
    const QString codePlan = plan(db, byCode.sql, byCode.params);
    const bool openIndexed = openPlan.contains(QStringLiteral("ux_sp_spb_spbh"));
    const bool codeIndexed = codePlan.contains(QStringLiteral("ux_sp_spb_spbh"));
    std::printf("# plan goods-open %s: %s%s\n", qPrintable(engine), qPrintable(openPlan), openIndexed ? "" : "  <-- NO INDEX");
    std::printf("# plan goods-code-search %s: %s%s\n", qPrintable(engine), qPrintable(codePlan), codeIndexed ? "" : "  <-- NO INDEX");

    const int repeats = 20;
    goods::Tsp_sp_frm list(db);
    // The list's opening statement into its grid, with the stock and link panes of the first goods.
    const double oursOpen = timed(repeats, [&] { list.target().replaceList(open.sql, open.params); });
    const double sqlOpen = timed(repeats, [&] {
        readAll(db, QStringLiteral("select * from sp_spb where spty <> 'Y' limit 100"));
    });
    report("goods-open", engine, oursOpen, sqlOpen);
    if (list.goodsGrid->rowCount() != 100)
        std::printf("# goods-open %s showed %d rows instead of 100\n", qPrintable(engine), list.goodsGrid->rowCount());
    // The whole form: widgets, category tree, first 100 goods and their panes.
    const double oursForm = timed(5, [&] { goods::Tsp_sp_frm another(db); });
    report("goods-open-form", engine, oursForm, sqlOpen);

    list.codeSearch->setText(QStringLiteral("sp054321"));
    const double oursCode = timed(repeats * 5, [&] { list.quickSearch(); });
    const double sqlCode = timed(repeats * 5, [&] {
        readAll(db, QStringLiteral("select * from sp_spb where spbh = ?"), {QStringLiteral("SP054321")});
    });
    report("goods-code-search", engine, oursCode, sqlCode);
    if (list.goodsGrid->rowCount() != 1)
        std::printf("# goods-code-search %s found %d rows instead of 1\n", qPrintable(engine), list.goodsGrid->rowCount());
    return openIndexed && codeIndexed && dialogs.shown.isEmpty();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int goods = args.contains(QStringLiteral("--small")) ? 10000 : 100000;
    QString engine = QStringLiteral("all");
    const int at = args.indexOf(QStringLiteral("--engine"));
    if (at > 0 && at + 1 < args.size())
        engine = args[at + 1];
    bool ok = true;
    if (engine == QLatin1String("all") || engine == QLatin1String("sqlite"))
        ok &= run(QStringLiteral("sqlite"), goods);
    if (engine == QLatin1String("all") || engine == QLatin1String("pg"))
        ok &= run(QStringLiteral("pg"), goods);
    return ok ? 0 : 1;
}
