// BENCH export_csv|export_xls file <ours-ms> <hand-ms> <ratio>: the grid's export (display texts
// taken from the grid, then the writer) against a plain loop writing the same csv bytes.
// --small runs 10,000 rows.

#include "benchsupport.h"
#include "package/export.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/listgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

// Values depend only on row and column, so every run exports the same data. Column kinds repeat
// every four: code, name, number, and a text with a comma that makes the csv writer quote it.
static kv::RowSet makeRows(int n, int cols)
{
    RowSet rs;
    for (int c = 0; c < cols; ++c) rs.fields << QStringLiteral("f%1").arg(c);
    rs.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c) {
            switch (c % 4) {
            // The number is unique per cell: with 20 columns, row 1 and column 4 give 24, hence
            // SP00000024.
            case 0: row << QStringLiteral("SP%1").arg(r * cols + c, 8, 10, QLatin1Char('0')); break;
            case 1: row << QStringLiteral("商品名称%1号").arg(r % 5000); break;
            case 2: row << (r % 997) * 1.25; break;
            default: row << QStringLiteral("规格,型号 %1").arg(c); break;
            }
        }
        rs.rows << row;
    }
    return rs;
}

// The hand-written csv: the rows' own texts, quoted where needed, GB18030, one buffered write.
static void handCsv(const QString &path, const RowSet &rs, const QStringList &titles)
{
    QStringEncoder enc("GB18030");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray buf;
    auto cell = [](QString &line, const QString &s) {
        // A separator, quote or line feed inside a value would break the row apart, so such a
        // value is wrapped in quotes.
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))) {
            QString q = s;
            // Inner quotes are doubled before the outer pair is added, or the outer pair would be
            // doubled too: 5"x becomes "5""x".
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            line += QLatin1Char('"') + q + QLatin1Char('"');
        } else line += s;
    };
    // Titles are joined without passing through cell, so they must hold no comma, quote or line
    // break.
    QString line = titles.join(QLatin1Char(',')) + QLatin1String("\r\n");
    buf += enc.encode(line);
    for (const QVariantList &row : rs.rows) {
        line.clear();
        for (int c = 0; c < row.size(); ++c) {
            if (c) line += QLatin1Char(',');
            cell(line, row[c].toString());
        }
        line += QLatin1String("\r\n");
        buf += enc.encode(line);
        // Writing out once the buffer passes 1 MiB bounds memory use; the write after the loop
        // takes what is left.
        if (buf.size() > (1 << 20)) { f.write(buf); buf.clear(); }
    }
    f.write(buf);
}

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is built, so this must come first;
    // it lets the grid run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvbench::CommandLine line(QStringLiteral("korvane-bench-export"), QStringLiteral("Export of a large grid to csv and xls."),
                              {kvbench::benchOptionList().at(0),
                               // korvane-bench names the engine for every area; the export uses none.
                               {QStringLiteral("engine"), QStringLiteral("engine"), QStringLiteral("ignored: the export reads no database"),
                                {QStringLiteral("sqlite"), QStringLiteral("pg"), QStringLiteral("all")}}});
    // A value from the parser is the exit code, and the run stops here.
    if (const auto end = line.parse(app.arguments()))
        return *end;
    const bool small = line.isSet(QStringLiteral("small"));
    const int rows = small ? 10000 : 100000, cols = 20;
    QTemporaryDir dir;

    ListGrid grid;
    QList<GridColumn> columns;
    QStringList titles;
    for (int c = 0; c < cols; ++c) {
        // Field names must match those in makeRows, and the Amount kind falls on its numeric
        // columns, where c % 4 is 2.
        columns << GridColumn{QStringLiteral("f%1").arg(c), QStringLiteral("列%1").arg(c), 80,
                              c % 4 == 2 ? ColumnKind::Amount : ColumnKind::Text};
        titles << QStringLiteral("列%1").arg(c);
    }
    grid.setColumns(columns);
    const RowSet rs = makeRows(rows, cols);
    grid.setRows(rs);

    QElapsedTimer t;
    t.start();
    handCsv(dir.filePath(QStringLiteral("hand.csv")), rs, titles);
    const double hand = t.nsecsElapsed() / 1e6;

    t.restart();
    // Taking the texts from the grid is inside the timed span.
    pelmaro::writeCsv(dir.filePath(QStringLiteral("ours.csv")), exportTableOf(grid));
    const double csv = t.nsecsElapsed() / 1e6;

    t.restart();
    // The table is built again, so the xls time carries that cost as well.
    pelmaro::writeXls(dir.filePath(QStringLiteral("ours.xls")), exportTableOf(grid), QStringLiteral("商品"));
    const double xls = t.nsecsElapsed() / 1e6;

    std::printf("BENCH export_csv file %.1f %.1f %.2f\n", csv, hand, csv / hand);
    // The xls ratio also divides by the hand-written csv time: 300 ms against 200 ms prints 1.50.
    std::printf("BENCH export_xls file %.1f %.1f %.2f\n", xls, hand, xls / hand);
    return 0;
}
