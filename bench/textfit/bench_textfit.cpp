// BENCH textfit-memo-1000|textfit-memo-4000 file <ours-ms> <floor-ms> <ratio>: a header memo that its
// box holds whole, fitted as the print fits it (fitCell), against one QTextLayout pass laying the same
// text out in the same box at the memo's size.
// BENCH textfit-memo-growth file <4000-ms> <1000-ms> <ratio>: how the fitting grows with the text.
// BENCH textfit-letters-1000|textfit-letters-4000 file <ours-ms> <floor-ms> <ratio>: the same for a memo
// of letters without a blank (a pasted key or hash), which breaks only between its characters.
// BENCH textfit-letters-growth file <4000-ms> <1000-ms> <ratio>: how that grows with the text.
// BENCH textfit-list-5000 file <ours-ms> <floor-ms> <ratio>: the name and spec cells of a 5,000-row
// list of goods with long names, each fitted, against one QTextLayout pass per cell in its box.
// BENCH textfit-list-5000-previous file <ours-ms> <previous-ms> <ratio>: the same cells fitted as
// today against the previous renderer's fitting (before lines were measured as drawn and filled as
// written): no slower than it.
// BENCH textfit-names100-5000-previous file <ours-ms> <previous-ms> <ratio>: the same with names and
// specs of 100 characters, most of them too long for their cells even at the smallest size.
// Both sides must come out whole (every character on its lines). --small: the list has 500 rows.
//   korvane-bench-textfit [--small]
#include "benchsupport.h"
#include "platform/report/report.h"
#include "previous_fit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <cmath>
#include <cstdio>

using namespace kv::report;
using namespace kvbench;

namespace {

constexpr double kDpi = 300;
double px(double mm) { return mm * kDpi / 25.4; }

QFont printFont(double pt, QPaintDevice *device)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(pt);
    return QFont(f, device);
}

// A remark as long as asked, of the sentences such remarks are made of.
QString remark(int length)
{
    static const QStringList sentences = {
        QStringLiteral("请于本月二十日前送达仓库，卸货时请联系仓库管理员。"),
        QStringLiteral("规格Φ20×2.5mm×6000mm的钢管共120根，按GB/T 3091验收；"),
        QStringLiteral("Samsung Galaxy S24 Ultra 512GB 钛灰色30台，序列号另附。"),
        QStringLiteral("可口可乐（Coca-Cola）汽水330ml×24罐/箱（整箱）200箱，包装破损的货物不予签收。"),
        QStringLiteral("另需随货附带质检报告与发票原件，如有疑问请致电采购部门0571-88886666。"),
        QStringLiteral("三星（Samsung）27英寸显示器，IPS;3840×2160，逾期送达按合同约定处理。"),
    };
    QString out;
    for (int i = 0; out.size() < length; ++i)
        out += sentences[i % sentences.size()];
    return out.left(length);
}

// Letters without a blank, as a pasted key or hash: the same letters for every run.
QString letters(int length)
{
    QString out;
    quint32 seed = 79;
    while (out.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        const int k = int((seed >> 16) % 52);
        out += QChar(k < 26 ? 'A' + k : 'a' + k - 26);
    }
    return out;
}

// Goods names and specs as users type them, each row its own; `length`: the names run on through
// the next kinds to so many characters.
QStringList names(int rows, int length = 0)
{
    static const QStringList kinds = {
        QStringLiteral("Samsung Galaxy S24 Ultra 512GB 钛灰色"), QStringLiteral("可口可乐（Coca-Cola）汽水330ml×24罐"),
        QStringLiteral("飞利浦HX6730/02电动牙刷替换刷头标准型"), QStringLiteral("钢管Φ20×2.5mm×6000mm热镀锌国标"),
        QStringLiteral("特级天然矿泉水家庭量贩装组合特惠装"), QStringLiteral("海尔冰箱BCD-215TMPK/A双门冷藏冷冻节能"),
    };
    QStringList out;
    for (int r = 0; r < rows; ++r) {
        QString name = kinds[r % kinds.size()];
        for (int k = r + 1; name.size() < length; ++k)
            name += kinds[k % kinds.size()];
        out << (length > 0 ? name.left(length - 4) : name) + QString::number(r);
    }
    return out;
}

// One QTextLayout pass laying the text out in lines of the box's width; the characters it placed.
int layoutPass(const QString &text, const QFont &font, QPaintDevice *device, double width)
{
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    int placed = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        placed += line.textLength();
    }
    layout.endLayout();
    return placed;
}

QString squeezed(QString s) { return s.remove(QLatin1Char(' ')); }

// Ours and the floor in turn, so that both meet the same load: medians of at least `rounds` rounds,
// more while they take under `budgetMs`, at most 15.
Medians alternate(int rounds, qint64 budgetMs, const std::function<void()> &ours, const std::function<void()> &floor)
{
    QList<double> o, f;
    QElapsedTimer all;
    all.start();
    while (o.size() < rounds || (o.size() < 15 && all.elapsed() < budgetMs)) {
        f << timed(1, floor);
        o << timed(1, ours);
    }
    return {median(o), median(f)};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CommandLine line(QStringLiteral("korvane-bench-textfit"), QStringLiteral("Fitting memos and list cells into their boxes on paper."),
                     {benchOptionList().at(0),
                      // korvane-bench names the engine for every area; the fitting reads no database.
                      {QStringLiteral("engine"), QStringLiteral("engine"), QStringLiteral("ignored: the fitting reads no database"),
                       {QStringLiteral("sqlite"), QStringLiteral("pg"), QStringLiteral("all")}}});
    if (const auto end = line.parse(app.arguments()))
        return *end;
    const bool small = line.isSet(QStringLiteral("small"));
    const int rounds = small ? 3 : 5;
    const qint64 budget = small ? 2000 : 10000;
    QImage paper(16, 16, QImage::Format_RGB32);
    paper.setDotsPerMeterX(qRound(kDpi / 0.0254));
    paper.setDotsPerMeterY(qRound(kDpi / 0.0254));
    bool ok = true;

    // A summary memo across the page, tall enough to hold its text whole at its own size.
    const QFont memoFont = printFont(9, &paper);
    const double memoWidth = px(180 - 1);
    // Each memo as long as asked, in a box whose lines hold it whole at its size.
    auto memos = [&](const char *name, const std::function<QString(int)> &make) {
        QMap<int, double> ms;
        for (const int length : {1000, 4000}) {
            const QString text = make(length);
            QTextLayout probe(text, memoFont, &paper);
            probe.beginLayout();
            int lines = 0;
            for (QTextLine l = probe.createLine(); l.isValid(); l = probe.createLine(), ++lines)
                l.setLineWidth(memoWidth);
            probe.endLayout();
            // A layout may leave a word longer than a line on one line; the box holds its width anyhow.
            lines = std::max(lines, int(std::ceil(QFontMetricsF(memoFont, &paper).horizontalAdvance(text) / memoWidth)));
            const double boxHeight = (lines * 1.25 + 1) * QFontMetricsF(memoFont, &paper).height();
            CellFit fit;
            int placed = 0;
            const Medians m = alternate(rounds, budget, [&] { fit = fitCell(text, memoFont, &paper, memoWidth, boxHeight); },
                                        [&] { placed = layoutPass(text, memoFont, &paper, memoWidth); });
            if (squeezed(fit.lines.join(QString())) != squeezed(text) || fit.pointSize != 9 || placed != length) {
                std::printf("# textfit %s of %d characters: %d lines at %.2f pt, %s; the floor placed %d\n", name, length,
                            int(fit.lines.size()), fit.pointSize, fit.cut ? "cut" : "not whole", placed);
                ok = false;
            }
            const QByteArray scenario = "textfit-" + QByteArray(name) + '-' + QByteArray::number(length);
            report(scenario.constData(), QStringLiteral("file"), m.ours, m.floor);
            ms[length] = m.ours;
        }
        report(("textfit-" + QByteArray(name) + "-growth").constData(), QStringLiteral("file"), ms[4000], ms[1000]);
    };
    memos("memo", remark);
    memos("letters", letters);

    // The count sheet's name (26 mm) and spec (16 mm) columns, one row of 7 mm each, at 8 pt.
    const int rows = small ? 500 : 5000;
    const QStringList goods = names(rows), long100 = names(rows, 100);
    const QFont cellFont = printFont(8, &paper);
    const QList<std::pair<double, int>> cells = {{px(26 - 1.6), 0}, {px(16 - 1.6), 1}};
    const double rowHeight = px(7);
    auto cellText = [&](int r, int c) { return c == 0 ? goods[r] : goods[r].mid(goods[r].size() / 2); };
    int broken = 0;
    bool told = false;  // the first round shows what it found
    const Medians list = alternate(
        rounds, budget,
        [&] {
            broken = 0;
            for (int r = 0; r < rows; ++r)
                for (const auto &[width, c] : cells) {
                    const CellFit fit = fitCell(cellText(r, c), cellFont, &paper, width, rowHeight);
                    const bool whole = !fit.cut && squeezed(fit.lines.join(QString())) == squeezed(cellText(r, c));
                    if (!whole && broken++ < 3 && !told)
                        std::printf("# textfit list: \"%s\" printed as \"%s\"\n", qPrintable(cellText(r, c)), qPrintable(fit.lines.join(QLatin1Char('|'))));
                }
            told = told || broken > 0;
        },
        [&] {
            for (int r = 0; r < rows; ++r)
                for (const auto &[width, c] : cells)
                    layoutPass(cellText(r, c), cellFont, &paper, width);
        });
    if (broken > 0) {
        std::printf("# textfit list: %d cells not whole\n", broken);
        ok = false;
    }
    report("textfit-list-5000", QStringLiteral("file"), list.ours, list.floor);
    const Medians previous = alternate(
        rounds, budget,
        [&] {
            for (int r = 0; r < rows; ++r)
                for (const auto &[width, c] : cells)
                    fitCell(cellText(r, c), cellFont, &paper, width, rowHeight);
        },
        [&] {
            for (int r = 0; r < rows; ++r)
                for (const auto &[width, c] : cells)
                    kvbench::previous::fitCell(cellText(r, c), cellFont, &paper, width, rowHeight);
        });
    report("textfit-list-5000-previous", QStringLiteral("file"), previous.ours, previous.floor);
    auto longText = [&](int r, int c) { return c == 0 ? long100[r] : long100[r].mid(long100[r].size() / 2) + long100[r].left(long100[r].size() / 2); };
    const Medians longNames = alternate(
        rounds, budget,
        [&] {
            for (int r = 0; r < rows; ++r)
                for (const auto &[width, c] : cells)
                    fitCell(longText(r, c), cellFont, &paper, width, rowHeight);
        },
        [&] {
            for (int r = 0; r < rows; ++r)
                for (const auto &[width, c] : cells)
                    kvbench::previous::fitCell(longText(r, c), cellFont, &paper, width, rowHeight);
        });
    report("textfit-names100-5000-previous", QStringLiteral("file"), longNames.ours, longNames.floor);
    return ok ? 0 : 1;
}
