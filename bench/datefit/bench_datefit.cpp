// BENCH datefit-rows|datefit-load <engine> <ours-ms> <floor-ms> <ratio>: a list of 100,000 stock-in
// headers (number, date, partner) whose dates are stored with their time, shown in the list grid
// with its date-time column (sized to the widest date its form shows), against the very same grid
// and rows with that column a plain text column declared at the width ours gives it, which holds
// the widest stored date already: the list without the date fit. datefit-rows sets rows already read; datefit-load runs the statement too. Both sides
// must end with the same column widths. --small: 10,000 rows.
//   korvane-bench-datefit [--small] [--engine sqlite|pg|all]
#include "benchsupport.h"
#include "platform/grid/listgrid.h"

#include <QHeaderView>
#include <QTableView>
#include <cstdio>
#include <tuple>

using namespace kv;
using namespace kvbench;

namespace {

const QString kSql = QStringLiteral("SELECT djbh, kdrq, wldwmc FROM sp_sprkb ORDER BY djbh");

void fill(Database &db, int rows)
{
    Transaction t(db);
    Inserter heads(db, QStringLiteral("sp_sprkb"), {QStringLiteral("djbh"), QStringLiteral("kdrq"), QStringLiteral("czrq"), QStringLiteral("sfsh"),
                                                    QStringLiteral("sfzf"), QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("ze")});
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        const QDateTime when = start.addSecs(qint64(i) * 3637);
        heads.add({QStringLiteral("KJ%1").arg(i + 1, 10, 10, QLatin1Char('0')), when, when, QStringLiteral("N"), QStringLiteral("N"),
                   QStringLiteral("DW01"), QStringLiteral("甲公司"), 1.0});
    }
    heads.flush();
    t.commit();
}

QList<GridColumn> columns(ColumnKind dateKind, int dateWidth)
{
    QList<GridColumn> out;
    for (const auto &[field, title, width] : {std::tuple{QStringLiteral("djbh"), QStringLiteral("单据编号"), 90},
                                              std::tuple{QStringLiteral("kdrq"), QStringLiteral("开单日期"), dateWidth},
                                              std::tuple{QStringLiteral("wldwmc"), QStringLiteral("往来单位名称"), 120}}) {
        GridColumn c;
        c.field = field;
        c.title = title;
        c.width = width;
        c.kind = field == QLatin1String("kdrq") ? dateKind : ColumnKind::Text;
        out << c;
    }
    return out;
}

QString widths(const ListGrid &g)
{
    QStringList out;
    for (int c = 0; c < g.columns().size(); ++c)
        out << QString::number(g.view()->columnWidth(c));
    return out.join(QLatin1Char(','));
}

// Ours and the floor in turn, so that both meet the same load: at least 5 rounds, more while they
// take under 10 s, at most 15.
Medians alternate(const std::function<void()> &ours, const std::function<void()> &floor)
{
    QList<double> o, f;
    QElapsedTimer all;
    all.start();
    while (o.size() < 5 || (o.size() < 15 && all.elapsed() < 10000)) {
        f << timed(1, floor);
        o << timed(1, ours);
    }
    return {median(o), median(f)};
}

bool run(const BenchOptions &options, const QString &engine, Database &db)
{
    const int count = options.small ? 10000 : 100000;
    fill(db, count);
    QSqlQuery q = db.exec(kSql);
    const RowSet rows = RowSet::fromQuery(q);
    if (rows.size() != count) {
        std::printf("# datefit %s read %d rows of %d\n", qPrintable(engine), rows.size(), count);
        return false;
    }
    // Ours: the date-time column as the lists declare one, narrower than its dates.
    ListGrid ours;
    ours.resize(800, 600);
    ours.setColumns(columns(ColumnKind::DateTime, 20));
    ours.setRows(rows);
    const int fitted = ours.view()->columnWidth(1);
    // The floor: the same list, its date column already as wide as ours made it, and no date fit.
    ListGrid floor;
    floor.resize(800, 600);
    floor.setColumns(columns(ColumnKind::Text, fitted));
    floor.setRows(rows);
    bool ok = fitted > 20;
    if (widths(ours) != widths(floor)) {
        std::printf("# SAME WIDTHS FAILED datefit %s: ours %s, floor %s\n", qPrintable(engine), qPrintable(widths(ours)),
                    qPrintable(widths(floor)));
        ok = false;
    }

    const Medians set = alternate([&] { ours.setRows(rows); }, [&] { floor.setRows(rows); });
    report("datefit-rows", engine, set.ours, set.floor);
    const Medians load = alternate([&] { ours.load(db, kSql); }, [&] { floor.load(db, kSql); });
    report("datefit-load", engine, load.ours, load.floor);
    if (ours.rowCount() != count || floor.rowCount() != count || widths(ours) != widths(floor)) {
        std::printf("# datefit %s: ours %d rows, floor %d rows after the load\n", qPrintable(engine), ours.rowCount(), floor.rowCount());
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, run);
}
