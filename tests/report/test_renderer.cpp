// What the renderer puts on paper, read from its own drawing (a recording paint device), in the
// print and on the designer's page: every line a cell's fit returns is drawn, a code without break
// points prints on one smaller line down to 6 pt and only then breaks between its characters, lines
// end at the best places the box affords (a short text's between words) and never before closing
// punctuation, a signed number's sign goes with its digits, a long remark takes
// no more lines than filling them gives, a figure of a number
// column goes only as small as its cell needs, memos fit their box as cells do, and a 合计 row that
// goes to a page of its own is headed by the column titles.
#include "pagerecorder.h"
#include "platform/report/pagecanvas.h"
#include "platform/report/report.h"

#include <QPageSize>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>
#include <functional>
#include <tuple>

using namespace kv::report;
using kvtest::PageRecorder;
using kvtest::columnWidthsPx;
using kvtest::recordPrint;

namespace {

// Whether one text layout at 5.5 pt, breaking where the line-breaking rules let it, shows the whole
// text inside the box: every line within its width, as many lines as its height holds.
bool laidWhole(const QString &text, const QRectF &box, QPaintDevice *device)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(5.5);
    font = QFont(font, device);
    const int room = int(std::floor(box.height() / QFontMetricsF(font, device).height() + 1e-9));
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    int lines = 0;
    bool inside = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
        line.setLineWidth(box.width());
        inside = inside && line.naturalTextWidth() <= box.width();
    }
    layout.endLayout();
    return inside && lines <= room;
}

// Whether the text shows whole at 5.5 pt inside the box, each line as wide as drawn and no wider
// than the box less a hair, ending lines only before the characters `mayEnd` allows: filling each
// line to the last of them it reaches takes the fewest lines there are.
bool fillsAt(const QString &text, const QRectF &box, QPaintDevice *device, const std::function<bool(int)> &mayEnd)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(5.5);
    const QFontMetricsF fm(QFont(font, device), device);
    const int room = int(std::floor(box.height() / fm.height() + 1e-9));
    int lines = 0;
    for (int i = 0; i < text.size();) {
        if (++lines > room)
            return false;
        int next = -1;
        for (int k = i + 1; k <= text.size() && fm.horizontalAdvance(text.mid(i, k - i)) <= box.width() * 0.98; ++k)
            if (k == text.size() || mayEnd(k))
                next = k;
        if (next < 0)
            return false;
        i = next;
    }
    return true;
}

Template twoColumns(double rowHeight, double nameWidth)
{
    Template t;
    t.titleHeight = 10;
    t.summaryHeight = 0;
    t.pageFooterHeight = 0;
    t.rowHeight = rowHeight;
    t.fontSize = 9;
    t.columns = {Column{QStringLiteral("spmc"), QStringLiteral("商品名称"), nameWidth, Align::Left, false},
                 Column{QStringLiteral("sl"), QStringLiteral("数量"), 30, Align::Right, true}};
    return t;
}

} // namespace

class TestRenderer : public QObject {
    Q_OBJECT
private slots:
    // A row tall enough for two lines at the cell's own size: the fit returns two lines there, and
    // the print and the designer's page draw both, whole, in the cell's font.
    void twoLinesAtTheCellsOwnSize()
    {
        const Template t = twoColumns(12, 20);
        const QString name = QStringLiteral("不锈钢螺丝钉组合套装");  // ten ideographs: five a line
        Data d;
        d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
        d.rows = {{name, QStringLiteral("3")}};

        const auto rec = recordPrint(t, d);
        const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
        QCOMPARE(rows.size(), 3);  // titles, the row, 合计
        const auto cell = rec->shown(0, rows[1].cells[0]);
        QCOMPARE(cell.lines.size(), 2);
        QCOMPARE(cell.joined(), name);
        QCOMPARE(cell.pointSize, 9.0);
        QVERIFY(cell.inside);

        // The designer's page draws the first row the same way.
        PageCanvas canvas;
        canvas.setTemplate(t);
        canvas.setData(d);
        PageRecorder screen(pageSizeOf(t.pageSize).size(QPageSize::Millimeter) + QSizeF(20, 20), canvas.logicalDpiY());
        canvas.render(&screen);
        const auto drawn = screen.rows(columnWidthsPx(t, canvas.pxPerMm()));
        QCOMPARE(drawn.size(), 3);
        const auto onPage = screen.shown(0, drawn[1].cells[0]);
        QCOMPARE(onPage.lines.size(), 2);
        QCOMPARE(onPage.joined(), name);
        QCOMPARE(onPage.pointSize, 9.0);
        QVERIFY(onPage.inside);
    }

    // A figure that does not fit its cell prints smaller on one line, never cut and never broken,
    // however narrow the cell (a cut figure reads as another number), and no smaller than it must.
    void figuresShrinkOnOneLine_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("width");
        QTest::newRow("fits as it is") << QStringLiteral("12.5") << 20.0;
        QTest::newRow("widest in a month column") << QStringLiteral("-999999999.99") << 18.0;
        QTest::newRow("widest in a narrow column") << QStringLiteral("-999999999.99") << 10.0;
        QTest::newRow("percent") << QStringLiteral("-12345678.5%") << 9.0;
    }
    void figuresShrinkOnOneLine()
    {
        QFETCH(QString, figure);
        QFETCH(double, width);
        // The amount column of a table: a number column by its field's type.
        Template t = twoColumns(7, width);
        t.columns[0] = Column{QStringLiteral("je"), QStringLiteral("金额"), width, Align::Right, true};
        Data d;
        d.fields = {QStringLiteral("je"), QStringLiteral("sl")};
        d.numberFields = d.fields;
        d.rows = {{figure, QStringLiteral("1")}};
        const auto rec = recordPrint(t, d);
        const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
        QCOMPARE(rows.size(), 3);
        const auto cell = rec->shown(0, rows[1].cells[0]);
        QCOMPARE(cell.lines, QStringList{figure});
        QVERIFY(cell.inside);
        // As large as its cell's room allows, up to the cell's own size; text is set in whole device
        // pixels, so to within a pixel and a half.
        const double needed = cell.neededPointSize(cellTextRect(rows[1].cells[0], rec->pxPerMm()), 9.0);
        QVERIFY2(cell.pointSize <= 9.0 && std::abs(cell.pointSize - needed) <= 1.5 * cell.step,
                 qPrintable(QStringLiteral("%1 pt where %2 pt fits").arg(cell.pointSize).arg(needed)));
    }

    // A code or a spec without break points prints on one line at its cell's size where it fits,
    // else on one smaller line down to 6 pt; only where that does not fit does it break between its
    // characters: on two lines at the cell's own size where the row holds two, smaller where it
    // holds one (and no smaller than that needs); only a text that does not fit at the smallest size
    // ends in "…", its lines the text's start.
    void codesBreakBetweenCharacters_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<QString>("expect");  // own size, one line, smaller, cut
        const QStringList codes = {QStringLiteral("Φ20×2.5mm×6000mm"), QStringLiteral("iPhone15ProMax256GB"),
                                   QStringLiteral("ABC123456789XYZ"), QStringLiteral("BCD-215TMPK/A")};
        for (const QString &c : codes) {
            // The short code fits one line of 6 pt or more and is not broken; so does the model,
            // whose "/" would leave its "A" alone and whose hyphen parts it.
            const QString two = c.contains(QLatin1Char('/')) || c.startsWith(QLatin1String("ABC")) ? QStringLiteral("one line")
                                                                                                  : QStringLiteral("own size");
            QTest::newRow(qPrintable(c + QStringLiteral(", row of two lines"))) << c << 24.0 << 12.0 << two;
            QTest::newRow(qPrintable(c + QStringLiteral(", row of one line"))) << c << 16.0 << 7.0 << QStringLiteral("smaller");
        }
        QTest::newRow("far too long") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") << 12.0 << 7.0
                                      << QStringLiteral("cut");
    }
    void codesBreakBetweenCharacters()
    {
        QFETCH(QString, code);
        QFETCH(double, width);
        QFETCH(double, rowHeight);
        QFETCH(QString, expect);
        const Template t = twoColumns(rowHeight, width);
        Data d;
        d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
        d.rows = {{code, QStringLiteral("1")}};
        const auto rec = recordPrint(t, d);
        const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
        QCOMPARE(rows.size(), 3);
        const QRectF frame = rows[1].cells[0];
        const auto cell = rec->shown(0, frame);
        const QString seen = cell.lines.join(QLatin1Char('|')) + QStringLiteral(" in %1 pt").arg(cell.pointSize);
        QVERIFY2(cell.inside, qPrintable(seen));
        QVERIFY2(cell.pointSize >= 5.5, qPrintable(seen));
        if (expect == QLatin1String("cut")) {
            QVERIFY2(cell.lines.size() == 2 && cell.lines.last().endsWith(QChar(0x2026)), qPrintable(seen));
            QVERIFY2(code.startsWith(cell.joined().chopped(1)), qPrintable(seen));
            return;
        }
        if (expect == QLatin1String("one line")) {
            QVERIFY2(cell.lines == QStringList{code} && cell.pointSize >= 6 && cell.pointSize < 9, qPrintable(seen));
            return;
        }
        QVERIFY2(cell.joined() == code && cell.lines.size() == 2, qPrintable(seen));
        if (expect == QLatin1String("own size"))
            QVERIFY2(cell.pointSize == 9.0, qPrintable(seen));
        else
            QVERIFY2(cell.shrunkNoFurtherThanNeeded(cellTextRect(frame, rec->pxPerMm()), 9.0), qPrintable(seen));
    }

    // Where lines end when a text has more than one way to break: at the best places the box can
    // afford, in a data-band cell and in a header memo alike (a memo's box as drawn, framed).
    void linesEndAtTheBestPlaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("memo");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("minPt");
        // Three lines of a code: the number whole, and apart from the letters where it ends rather
        // than inside them; the letters, which no place fits whole, parted where each line is full.
        QTest::newRow("code on three lines") << QStringLiteral("1234567ABCDEFGHIJ") << false << 14.0 << 12.0
                                             << QStringList{QStringLiteral("1234567"), QStringLiteral("ABCDEFG"), QStringLiteral("HIJ")} << 7.5;
        // A serial number breaks inside its digits anyhow: once, on two lines, rather than on three
        // whose first ends early at a better place.
        // Room for either line at the cell's size: the pack's unit "箱" not alone on a line, though
        // the number then parts from its measure word.
        QTest::newRow("pack of equal places") << QStringLiteral("1000ml×12瓶/箱") << false << 24.0 << 12.0
                                              << QStringList{QStringLiteral("1000ml×12"), QStringLiteral("瓶/箱")} << 6.0;
        QTest::newRow("serial number") << QStringLiteral("AB12345678901234CD") << false << 16.0 << 12.0
                                       << QStringList{QStringLiteral("AB1234567"), QStringLiteral("8901234CD")} << 6.0;
        // A memo two lines high: the first line as full as it can be, the phone number whole after
        // the address, not a figure; the model's variant after its slash; the time under the date.
        QTest::newRow("memo: address and phone") << QStringLiteral("浙江省杭州市西湖区文三路科技园7幢 13800138000") << true << 42.0 << 8.0
                                                 << QStringList{QStringLiteral("浙江省杭州市西湖区文三路科技园"), QStringLiteral("7幢 13800138000")} << 7.5;
        QTest::newRow("memo: model after Chinese") << QStringLiteral("海尔冰箱BCD-215TMPK/A双门冷藏冷冻节能") << true << 30.0 << 8.0
                                                   << QStringList{QStringLiteral("海尔冰箱BCD-215TMPK/"), QStringLiteral("A双门冷藏冷冻节能")} << 6.0;
        // A short header text ends its lines between words: the company's name, then its warehouse
        // "华东仓" whole, not "…Ltd. 华" over "东仓".
        QTest::newRow("memo: company and warehouse") << QStringLiteral("Samsung (China) Investment Co., Ltd. 华东仓") << true << 42.0 << 6.0
                                                     << QStringList{QStringLiteral("Samsung (China) Investment Co., Ltd."), QStringLiteral("华东仓")} << 5.5;
        QTest::newRow("memo: date with time") << QStringLiteral("2025-12-31 10:20:30") << true << 16.0 << 8.0
                                              << QStringList{QStringLiteral("2025-12-31"), QStringLiteral("10:20:30")} << 6.0;
        // A decimal is a number: never "0." over "5kg…" (the line-breaking rules allow a break after
        // a leading "0."); at the cell's size the pack keeps "袋" with "20" only where "箱" would stand
        // alone otherwise.
        QTest::newRow("decimal pack, 23 x 12 mm") << QStringLiteral("0.5kg×20袋/箱") << false << 23.0 << 12.0
                                                 << QStringList{QStringLiteral("0.5kg×20"), QStringLiteral("袋/箱")} << 9.0;
        // A number whole wins over a larger size that parts it, whatever place the whole one breaks
        // at: the grade 304 beside its hyphen below 6 pt, not "30" over "4-2B" above it.
        // Narrower, where only a line starting with the hyphen keeps the grade whole, it does.
        QTest::newRow("steel sheet, 13 mm") << QStringLiteral("不锈钢板304-2B 1.5mm") << false << 13.0 << 7.0
                                           << QStringList{QStringLiteral("不锈钢板304"), QStringLiteral("-2B 1.5mm")} << 5.5;
        QTest::newRow("steel sheet, 14 mm") << QStringLiteral("不锈钢板304-2B 1.5mm") << false << 14.0 << 7.0
                                           << QStringList{QStringLiteral("不锈钢板304-"), QStringLiteral("2B 1.5mm")} << 5.5;
        QTest::newRow("hyphenated spec, 13.5 mm") << QStringLiteral("DN50-PN16-304不锈钢") << false << 13.5 << 7.0
                                                 << QStringList{QStringLiteral("DN50-PN16-"), QStringLiteral("304不锈钢")} << 5.5;
        // Where no line can start elsewhere, one starts with the hyphen rather than the text cut.
        QTest::newRow("model, 13.5 x 7 mm") << QStringLiteral("海尔冰箱BCD-215TMPK/A") << false << 13.5 << 7.0
                                           << QStringList{QStringLiteral("海尔冰箱BCD"), QStringLiteral("-215TMPK/A")} << 5.5;
        // Where only a parted number fits, its sign goes before its digits do: not "-0" over ".25mm".
        QTest::newRow("tolerance, 9.25 mm") << QStringLiteral("公差：-0.25mm") << false << 9.25 << 7.0
                                           << QStringList{QStringLiteral("公差：-"), QStringLiteral("0.25mm")} << 5.5;
        // Where no layout keeps a signed number whole, its sign parts before its digits do, smaller:
        // not "-838." over "69袋", two numbers.
        QTest::newRow("signed count, 8 x 10 mm") << QStringLiteral("-838.69袋") << false << 8.0 << 10.0
                                                << QStringList{QStringLiteral("-"), QStringLiteral("838.69"), QStringLiteral("袋")} << 5.5;
        // No line ends with an opening bracket, though the number then parts: not "（" over
        // "20240315" over "）批次".
        QTest::newRow("batch in brackets, 12 x 10 mm") << QStringLiteral("（20240315）批次") << false << 12.0 << 10.0
                                                      << QStringList{QStringLiteral("（202403"), QStringLiteral("15）批次")} << 6.5;
        // And before parting a number that fits parted at 6 pt or more: the batch whole below it.
        QTest::newRow("batch in brackets, 12.5 mm") << QStringLiteral("（20240315）批次") << false << 12.5 << 7.0
                                                   << QStringList{QStringLiteral("（20240315"), QStringLiteral("）批次")} << 5.5;
        // A code, date or phone number is parted after its hyphen only where no layout ending its
        // lines between words fits at 6 pt or more, one smaller line counting, or where each leaves a
        // lone character or a number without its unit; then before a word or a number is parted.
        QTest::newRow("model after its name, 19 x 7 mm") << QStringLiteral("海尔冰箱BCD-215TMPK/A") << false << 19.0 << 7.0
                                                        << QStringList{QStringLiteral("海尔冰箱"), QStringLiteral("BCD-215TMPK/A")} << 6.0;
        QTest::newRow("date after its label, 18 x 7 mm") << QStringLiteral("生产日期2025-03-15") << false << 18.0 << 7.0
                                                        << QStringList{QStringLiteral("生产日期"), QStringLiteral("2025-03-15")} << 6.0;
        QTest::newRow("phone after its label, 16 x 7 mm") << QStringLiteral("客服电话010-12345678") << false << 16.0 << 7.0
                                                         << QStringList{QStringLiteral("客服电话"), QStringLiteral("010-12345678")} << 6.0;
        QTest::newRow("phone, 16 x 7 mm") << QStringLiteral("010-12345678") << false << 16.0 << 7.0 << QStringList{QStringLiteral("010-12345678")} << 6.0;
        QTest::newRow("phone, 12 x 7 mm") << QStringLiteral("010-12345678") << false << 12.0 << 7.0
                                         << QStringList{QStringLiteral("010-"), QStringLiteral("12345678")} << 6.0;
        // Between words at 6.3 pt rather than "DN50-PN16-" over "304不锈钢" at 6.8.
        QTest::newRow("hyphenated spec, 18 mm") << QStringLiteral("DN50-PN16-304不锈钢") << false << 18.0 << 7.0
                                               << QStringList{QStringLiteral("DN50-PN16-304"), QStringLiteral("不锈钢")} << 6.0;
        // "Ｍ８×２５-８.８" over a lone "级" is the only layout between words: the hyphen's place where the
        // whole does not stand on one line of 6 pt (14 mm), the one line where it does (21 mm).
        QTest::newRow("full-width bolt, 14 x 7 mm") << QStringLiteral("Ｍ８×２５-８.８级") << false << 14.0 << 7.0
                                                   << QStringList{QStringLiteral("Ｍ８×２５-"), QStringLiteral("８.８级")} << 6.0;
        QTest::newRow("full-width bolt, 21 x 7 mm") << QStringLiteral("Ｍ８×２５-８.８级") << false << 21.0 << 7.0
                                                   << QStringList{QStringLiteral("Ｍ８×２５-８.８级")} << 6.0;
        // Parted there, the fewer such places the better: the order number's letters with its year.
        QTest::newRow("order number, 14 x 12 mm") << QStringLiteral("订单号XS-2025-0001") << false << 14.0 << 12.0
                                                 << QStringList{QStringLiteral("订单号"), QStringLiteral("XS-2025-"), QStringLiteral("0001")} << 7.5;
        // Below 6 pt too the hyphen's place comes before a break beside a symbol at a larger size
        // ("3×" over "185"), and at 6 pt or more before a line starting with the hyphen ("-03-15").
        QTest::newRow("cable led by a code, 8 x 12 mm") << QStringLiteral("YJV22-3×185电缆") << false << 8.0 << 12.0
                                                       << QStringList{QStringLiteral("YJV22-"), QStringLiteral("3×185"), QStringLiteral("电缆")} << 5.5;
        QTest::newRow("date after its label, 9 x 12 mm") << QStringLiteral("生产日期2025-03-15") << false << 9.0 << 12.0
                                                        << QStringList{QStringLiteral("生产日"), QStringLiteral("期2025-"), QStringLiteral("03-15")} << 5.5;
        QTest::newRow("air conditioner, 17 x 7 mm") << QStringLiteral("美的空调KFR-35GW") << false << 17.0 << 7.0
                                                   << QStringList{QStringLiteral("美的空调"), QStringLiteral("KFR-35GW")} << 6.0;
        QTest::newRow("air conditioner's code, 8 x 7 mm") << QStringLiteral("KFR-35GW") << false << 8.0 << 7.0
                                                         << QStringList{QStringLiteral("KFR-"), QStringLiteral("35GW")} << 6.0;
        // Never a lone "3" after the hyphen: between words where that fits at 6 pt (9 mm); where it
        // does not, the name parted inside its word at the size that fits (7.5 mm), on four lines
        // rather than on five with the "3" alone (5 x 20 mm).
        QTest::newRow("tyre size, 9 x 12 mm") << QStringLiteral("Tyre Size-3") << false << 9.0 << 12.0
                                             << QStringList{QStringLiteral("Tyre"), QStringLiteral("Size-3")} << 7.0;
        QTest::newRow("tyre size, 7.5 x 12 mm") << QStringLiteral("Tyre Size-3") << false << 7.5 << 12.0
                                               << QStringList{QStringLiteral("Tyre"), QStringLiteral("Siz"), QStringLiteral("e-3")} << 7.0;
        QTest::newRow("tyre size, 5 x 20 mm") << QStringLiteral("Tyre Size-3") << false << 5.0 << 20.0
                                             << QStringList{QStringLiteral("Ty"), QStringLiteral("re"), QStringLiteral("Siz"), QStringLiteral("e-3")} << 6.0;
        // A full-width amount's thousands comma is part of it: not "调拨金额１２，" over "５００．００".
        QTest::newRow("full-width amount after its label, 23 x 7 mm") << QStringLiteral("调拨金额１２，５００．００") << false << 23.0 << 7.0
                                                                      << QStringList{QStringLiteral("调拨金额"), QStringLiteral("１２，５００．００")} << 6.0;
        // Past three lines the better place wins too: "５０" over "ｋｇ" rather than "５０ｋ" over "ｇ" (four
        // lines of three characters at most), the paper's "A4" whole rather than "规格：A" over "4纸…";
        // a number parted anyhow does not end with a lone "０".
        QTest::newRow("full-width return, 9 x 12 mm") << QStringLiteral("退货－１２．５０ｋｇ") << false << 9.0 << 12.0
                                                     << QStringList{QStringLiteral("退货－"), QStringLiteral("１２．"), QStringLiteral("５０"), QStringLiteral("ｋｇ")} << 5.5;
        QTest::newRow("paper spec on four lines, 10 x 12 mm") << QStringLiteral("规格：A4纸70g×500张×5包/箱") << false << 10.0 << 12.0
                                                            << QStringList{QStringLiteral("规格："), QStringLiteral("A4纸70g"), QStringLiteral("×500张"), QStringLiteral("×5包/箱")} << 5.5;
        QTest::newRow("full-width amount, 9 x 12 mm") << QStringLiteral("１２，５００．００") << false << 9.0 << 12.0
                                                     << QStringList{QStringLiteral("１２，"), QStringLiteral("５０"), QStringLiteral("０．"), QStringLiteral("００")} << 5.5;
        // A taller box of the same width holds every layout a shorter one does: the layouts between
        // words are weighed at every size down to 6 pt before a code is parted after its hyphen, a
        // single smaller line among them ("海尔冰箱" over "BCD-215TMPK/A", not "海尔冰箱" over "BCD-"
        // over "215TMPK/A" at 9 pt, whose larger layouts between words leave the "A" alone).
        QTest::newRow("model after its name, 19 x 12 mm") << QStringLiteral("海尔冰箱BCD-215TMPK/A") << false << 19.0 << 12.0
                                                         << QStringList{QStringLiteral("海尔冰箱"), QStringLiteral("BCD-215TMPK/A")} << 6.0;
        QTest::newRow("model after its name, 19 x 16 mm") << QStringLiteral("海尔冰箱BCD-215TMPK/A") << false << 19.0 << 16.0
                                                         << QStringList{QStringLiteral("海尔冰箱"), QStringLiteral("BCD-215TMPK/A")} << 6.0;
        QTest::newRow("date with a suffix, 16 x 11 mm") << QStringLiteral("生产日期2025-03-15/A") << false << 16.0 << 11.0
                                                       << QStringList{QStringLiteral("生产日期"), QStringLiteral("2025-03-15/A")} << 6.0;
        QTest::newRow("date with a suffix, 16 x 14 mm") << QStringLiteral("生产日期2025-03-15/A") << false << 16.0 << 14.0
                                                       << QStringList{QStringLiteral("生产日期"), QStringLiteral("2025-03-15/A")} << 6.0;
        QTest::newRow("bolt after its name, 16 x 12 mm") << QStringLiteral("螺栓M8×25-8.8级") << false << 16.0 << 12.0
                                                        << QStringList{QStringLiteral("螺栓"), QStringLiteral("M8×25-8.8级")} << 6.0;
        QTest::newRow("shelf place, 10 x 14 mm") << QStringLiteral("货位A-1号架") << false << 10.0 << 14.0
                                                << QStringList{QStringLiteral("货位"), QStringLiteral("A-1号架")} << 6.0;
        QTest::newRow("plated bolt, 16 x 9 mm") << QStringLiteral("M8×25-8.8级-镀锌") << false << 16.0 << 9.0
                                               << QStringList{QStringLiteral("M8×25-8.8级-"), QStringLiteral("镀锌")} << 6.0;
        // Where every layout between words leaves the "级" alone, down to 6 pt, the hyphen's place.
        QTest::newRow("bolt after its name, 13 x 12 mm") << QStringLiteral("螺栓M8×25-8.8级") << false << 13.0 << 12.0
                                                        << QStringList{QStringLiteral("螺栓"), QStringLiteral("M8×25-"), QStringLiteral("8.8级")} << 7.0;
        // A number that must part parts after a thousands separator or its point, at as few places as
        // fit down to 5.5 pt, its pieces on lines of their own: not "金额１" over "２，５０" over "０．００" at
        // 9 pt, read as 1, 2,50 and 0.00.
        QTest::newRow("amount after its label, 15 x 14 mm") << QStringLiteral("金额１２，５００．００") << false << 15.0 << 14.0
                                                           << QStringList{QStringLiteral("金额"), QStringLiteral("１２，"), QStringLiteral("５００．００")} << 5.5;
        QTest::newRow("total after its label, 15 x 14 mm") << QStringLiteral("合计１，２３４，５６７．８９") << false << 15.0 << 14.0
                                                          << QStringList{QStringLiteral("合计"), QStringLiteral("１，２３４，"), QStringLiteral("５６７．８９")} << 5.5;
        QTest::newRow("half-width amount after its label, 9 x 14 mm") << QStringLiteral("金额12,500.00") << false << 9.0 << 14.0
                                                                      << QStringList{QStringLiteral("金额"), QStringLiteral("12,"), QStringLiteral("500.00")} << 5.5;
        // A cut text keeps a digit with its sign: "－１…", not "－…".
        QTest::newRow("frozen food cut, 10 x 7 mm") << QStringLiteral("速冻水饺－１８℃保存") << false << 10.0 << 7.0
                                                   << QStringList{QStringLiteral("速冻水饺"), QStringLiteral("－１…")} << 5.5;
    }
    void linesEndAtTheBestPlaces()
    {
        QFETCH(QString, text);
        QFETCH(bool, memo);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QStringList, lines);
        QFETCH(double, minPt);
        Template t = twoColumns(height, width);
        Data d;
        if (memo) {
            t.columns.clear();
            t.memos = {Memo{QStringLiteral("Memo47"), Band::Title, QString(), 18, 2, width, height, 9, false, Align::Left, true}};
            d.memos.insert(QStringLiteral("Memo47"), text);
        } else {
            d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
            d.numberFields = {QStringLiteral("sl")};
            d.rows = {{text, QStringLiteral("1")}};
        }
        const auto rec = recordPrint(t, d);
        const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
        const QRectF box = memo ? rec->rects.first().rect : rows.value(1).cells.value(0);
        const auto shown = rec->shown(0, box);
        const QString seen = shown.lines.join(QLatin1Char('|')) + QStringLiteral(" in %1 pt").arg(shown.pointSize);
        QVERIFY2(shown.inside, qPrintable(seen));
        QVERIFY2(shown.lines == lines, qPrintable(seen));
        QVERIFY2(shown.pointSize >= minPt, qPrintable(seen));
    }

    // A taller box of the same width holds every layout a shorter one does, so it never prints a
    // worse one. Worse, as a reader weighs it: the text cut; a number parted; then set below 6 pt;
    // then a word broken between its characters; then (lines ended between words or after a
    // hyphen) a lone character on a line, then a code, date or phone number parted after its
    // hyphen; of two alike, the smaller. Each row grows one cell's height from 6 to 24 mm.
    void tallerBoxNeverPrintsWorse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::newRow("model after its name, 19 mm") << QStringLiteral("海尔冰箱BCD-215TMPK/A") << 19.0;
        QTest::newRow("model after its name, 13.5 mm") << QStringLiteral("海尔冰箱BCD-215TMPK/A") << 13.5;
        QTest::newRow("date with a suffix, 14 mm") << QStringLiteral("生产日期2025-03-15/A") << 14.0;
        QTest::newRow("date with a suffix, 16 mm") << QStringLiteral("生产日期2025-03-15/A") << 16.0;
        QTest::newRow("bolt after its name, 16 mm") << QStringLiteral("螺栓M8×25-8.8级") << 16.0;
        QTest::newRow("bolt after its name, 13 mm") << QStringLiteral("螺栓M8×25-8.8级") << 13.0;
        QTest::newRow("shelf place, 10 mm") << QStringLiteral("货位A-1号架") << 10.0;
        QTest::newRow("plated bolt, 16 mm") << QStringLiteral("M8×25-8.8级-镀锌") << 16.0;
        QTest::newRow("plated bolt, 17 mm") << QStringLiteral("M8×25-8.8级-镀锌") << 17.0;
        QTest::newRow("phone after its label, 16 mm") << QStringLiteral("联系电话010-12345678") << 16.0;
        QTest::newRow("full-width bolt, 14 mm") << QStringLiteral("Ｍ８×２５-８.８级") << 14.0;
        QTest::newRow("full-width amount, 15 mm") << QStringLiteral("调拨金额１２，５００．００") << 15.0;
        QTest::newRow("amount after its label, 15 mm") << QStringLiteral("金额１２，５００．００") << 15.0;
    }
    void tallerBoxNeverPrintsWorse()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        // What a reader sees in a layout, from the lines alone: full-width letters and digits read
        // as their ASCII forms, so "１２，" over "５００" is a number parted as "12," over "500" is.
        struct Reading {
            bool cut = false, number = false, small = false, inside = false, lone = false, joined = false;
            double pt = 0;
            QString seen;
            auto key() const { return std::tuple(cut, number, small, inside, lone, joined); }
        };
        auto read = [](const QStringList &lines, double pt) {
            Reading r;
            r.pt = pt;
            r.seen = lines.join(QLatin1Char('|')) + QStringLiteral(" in %1 pt").arg(pt);
            r.small = pt < 6 - 1e-6;
            r.cut = lines.last().endsWith(QChar(0x2026));
            auto han = [](QChar c) { return c.script() == QChar::Script_Han; };
            auto hyphen = [](QChar c) { return c == QLatin1Char('-'); };
            QStringList plain;
            for (const QString &l : lines)
                plain << l.normalized(QString::NormalizationForm_KC).trimmed();
            for (int i = 0; i < plain.size(); ++i) {
                QString bare = plain[i];
                bare.remove(QRegularExpression(QStringLiteral("[\p{P}\p{S}]")));
                r.lone = r.lone || bare.size() <= 1;
                if (i == 0)
                    continue;
                const QString &before = plain[i - 1];
                const QChar p = before.back(), q = plain[i].front();
                const QChar pp = before.size() > 1 ? before[before.size() - 2] : QChar();
                const bool separator = (p == QLatin1Char(',') || p == QLatin1Char('.')) && pp.isDigit() && q.isDigit();
                if ((p.isDigit() && q.isDigit()) || separator || (p == QLatin1Char('.') && q.isDigit()))
                    r.number = true;
                else if (hyphen(p) && q.isDigit() && pp.isLetterOrNumber())
                    r.joined = true;
                else if (!(han(p) || han(q) || p == QLatin1Char('/') || (hyphen(p) && !q.isDigit())))
                    r.inside = true;
            }
            // Lines broken inside a word are chosen by size first, a lone character after.
            r.lone = r.lone && !r.inside && !r.number;
            return r;
        };
        Reading shorter;
        for (double height = 6; height <= 24 + 1e-9; height += 0.5) {
            const Template t = twoColumns(height, width);
            Data d;
            d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
            d.numberFields = {QStringLiteral("sl")};
            d.rows = {{text, QStringLiteral("1")}};
            const auto rec = recordPrint(t, d);
            const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
            const auto shown = rec->shown(0, rows.value(1).cells.value(0));
            const Reading taller = read(shown.lines, shown.pointSize);
            QVERIFY2(shown.inside && (taller.cut || shown.joined() == text), qPrintable(taller.seen));
            if (height > 6) {
                const QString both = QStringLiteral("%1 mm: %2; %3 mm: %4").arg(height - 0.5).arg(shorter.seen).arg(height).arg(taller.seen);
                QVERIFY2(taller.key() <= shorter.key(), qPrintable(both));
                if (taller.key() == shorter.key() && !taller.inside && !taller.number)
                    QVERIFY2(taller.pt >= shorter.pt - 1e-6, qPrintable(both));
            }
            shorter = taller;
        }
    }

    // A long remark in a memo takes no more lines than one pass filling each line to its last break
    // place gives at the size drawn and the memo's width (a text layout of the same font), and all
    // of it is drawn at the memo's own size: no line left half empty for a break that reads better.
    // Prose of more than three lines without a figure (no line gives room up to keep a unit with its
    // number) takes the fill's lines, line for line: each broken where it is full, inside a word too
    // ("请联" over "系…"), never given up to end between words.
    void memosTakeNoMoreLinesThanFilling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("lineForLine");
        static const QStringList sentences = {
            QStringLiteral("请于本月二十日前送达仓库，卸货时请联系仓库管理员。"),
            QStringLiteral("规格Φ20×2.5mm×6000mm的钢管共120根，按GB/T 3091验收；"),
            QStringLiteral("Samsung Galaxy S24 Ultra 512GB 钛灰色30台，序列号另附。"),
            QStringLiteral("可口可乐（Coca-Cola）汽水330ml×24罐/箱（整箱）200箱，包装破损的货物不予签收。"),
            QStringLiteral("另需随货附带质检报告与发票原件，如有疑问请致电采购部门0571-88886666。"),
            QStringLiteral("三星（Samsung）27英寸显示器，IPS;3840×2160，逾期送达按合同约定处理。"),
        };
        auto remark = [](int length) {
            QString text;
            for (int i = 0; text.size() < length; ++i)
                text += sentences[i % sentences.size()];
            return text.left(length);
        };
        QTest::newRow("200 characters, 180 x 20 mm") << remark(200) << 180.0 << 20.0 << false;
        QTest::newRow("400 characters, 180 x 40 mm") << remark(400) << 180.0 << 40.0 << false;
        QTest::newRow("1,000 characters, 180 x 120 mm") << remark(1000) << 180.0 << 120.0 << false;
        const QString prose = QStringLiteral("请于本月二十日前送达仓库，卸货时请联系仓库管理员。包装破损的货物不予签收，另需随货附带质检报告与发票原件，"
                                             "如有疑问请致电采购部门，逾期送达按合同约定处理。");
        QTest::newRow("prose, 60 x 30 mm") << prose << 60.0 << 30.0 << true;
        QTest::newRow("prose, 70 x 30 mm") << prose << 70.0 << 30.0 << true;
    }
    void memosTakeNoMoreLinesThanFilling()
    {
        QFETCH(QString, text);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, lineForLine);
        Template t;
        t.titleHeight = height + 4;
        t.memos = {Memo{QStringLiteral("Memo30"), Band::Title, QString(), 15, 2, width, height, 9, false, Align::Left, true}};
        Data d;
        d.memos.insert(QStringLiteral("Memo30"), text);
        const auto rec = recordPrint(t, d);
        const QRectF box = rec->rects.first().rect;
        const auto shown = rec->shown(0, box);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPointSizeF(shown.pointSize);
        const double room = memoTextRect(box, rec->pxPerMm()).width();
        QTextLayout filled(text, QFont(font, rec.get()), rec.get());
        filled.beginLayout();
        int lines = 0;
        double fill = 0;  // the lines before the last: how full they are on average
        QStringList fillLines;
        for (QTextLine line = filled.createLine(); line.isValid(); line = filled.createLine(), ++lines) {
            line.setLineWidth(room);
            fill += line.naturalTextWidth() / room;
            fillLines << text.mid(line.textStart(), line.textLength());
        }
        filled.endLayout();
        fill = (fill - filled.lineAt(lines - 1).naturalTextWidth() / room) / std::max(1, lines - 1);
        const QFontMetricsF drawn(QFont(font, rec.get()), rec.get());
        double ours = 0;
        for (int i = 0; i + 1 < shown.lines.size(); ++i)
            ours += drawn.horizontalAdvance(shown.lines[i]) / room;
        ours /= std::max(1, int(shown.lines.size()) - 1);
        const QString seen = QStringLiteral("%1 lines at %2 pt, %3 %% full; filled: %4, %5 %% full\n%6")
                                 .arg(shown.lines.size()).arg(shown.pointSize).arg(ours * 100, 0, 'f', 1).arg(lines).arg(fill * 100, 0, 'f', 1)
                                 .arg(shown.lines.join(QLatin1Char('\n')));
        QVERIFY2(shown.inside, qPrintable(seen));
        QVERIFY2(shown.joined().remove(QLatin1Char(' ')) == QString(text).remove(QLatin1Char(' ')), qPrintable(seen));
        QVERIFY2(shown.pointSize == 9, qPrintable(seen));
        QVERIFY2(shown.lines.size() <= lines, qPrintable(seen));
        // As full as that fill, but for what a line gives up to keep a unit with its number or a
        // character off a line of its own: a few characters over all the lines.
        QVERIFY2(ours >= fill - 0.02, qPrintable(seen));
        if (lineForLine)
            QVERIFY2(shown.lines.size() > 3 && shown.lines == fillLines, qPrintable(seen + QStringLiteral("\nfilled:\n") + fillLines.join(QLatin1Char('\n'))));
    }

    // A right-to-left run (Hebrew, Arabic, beside Chinese and figures) breaks into lines no wider
    // than its box: a line is as wide as its characters, in whatever order they are drawn. Every
    // character drawn, on more than one line, at 6 pt or more.
    void rightToLeftStaysInItsBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("memo");
        QTest::newRow("Hebrew, cell") << QStringLiteral("מקרר דו דלתי 215 ליטר חיסכון באנרגיה") << false;
        QTest::newRow("Arabic, cell") << QStringLiteral("ثلاجة بابين سعة 215 لتر موفرة للطاقة") << false;
        QTest::newRow("Hebrew after Chinese, memo") << QStringLiteral("以色列客户：מקרר דו דלתי 215 ליטר חיסכון באנרגיה משלוח חינם") << true;
        QTest::newRow("Arabic after Chinese, memo") << QStringLiteral("迪拜客户：ثلاجة بابين سعة 215 لتر موفرة للطاقة توصيل مجاني") << true;
    }
    void rightToLeftStaysInItsBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, memo);
        Template t = twoColumns(12, 30);
        Data d;
        if (memo) {
            t.columns.clear();
            t.memos = {Memo{QStringLiteral("Memo12"), Band::Title, QString(), 18, 2, 40, 8, 9, false, Align::Left, true}};
            d.memos.insert(QStringLiteral("Memo12"), text);
        } else {
            d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
            d.numberFields = {QStringLiteral("sl")};
            d.rows = {{text, QStringLiteral("1")}};
        }
        const auto rec = recordPrint(t, d);
        const QRectF box = memo ? rec->rects.first().rect : rec->rows(columnWidthsPx(t, rec->pxPerMm())).value(1).cells.value(0);
        const auto shown = rec->shown(0, box);
        const QString seen = shown.lines.join(QLatin1Char('|')) + QStringLiteral(" in %1 pt, %2 px wide of %3")
                                                                      .arg(shown.pointSize).arg(shown.widest).arg(box.width());
        // Drawn right to left, the characters come in another order: compare them sorted.
        auto sorted = [](QString s) {
            s.remove(QLatin1Char(' '));
            std::sort(s.begin(), s.end());
            return s;
        };
        QVERIFY2(shown.inside, qPrintable(seen));
        QVERIFY2(sorted(shown.joined()) == sorted(text), qPrintable(seen));
        QVERIFY2(shown.lines.size() > 1 && shown.pointSize >= 6, qPrintable(seen));
    }

    // No line starts with what the line-breaking rules keep with the character before it (closing
    // brackets and punctuation, the slash, a number's point where the number must be parted) nor ends
    // with an opening bracket, however the text is fitted: on lines at its own size or smaller,
    // broken between its characters at 6 pt or more or below, or cut at 5.5 pt. Only a text that
    // would be cut otherwise breaks there, never one that a text layout at 5.5 pt (breaking where the
    // rules let it) shows whole in the box; nor is such a text cut. Each text in columns of every
    // width from 8 to 40 mm, one and two lines high.
    void punctuationStaysWithItsText()
    {
        const QStringList texts = {QStringLiteral("可口可乐（Coca-Cola）汽水330ml×24罐/箱（整箱）"), QStringLiteral("27英寸，IPS;3840×2160"),
                                   QStringLiteral("三星（Samsung）27英寸，IPS;3840×2160显示器"), QStringLiteral("抽纸3层/120抽×6包；整提、包邮。"),
                                   QStringLiteral("GB/T3091（焊管）、Q235B，热镀锌；壁厚2.5mm"), QStringLiteral("「特价」商品：(限量)/每人[2]件!"),
                                   QStringLiteral("余额－１２．５０元"), QStringLiteral("退货－１２．５０ｋｇ，单价３．５元")};
        const QString closing = QStringLiteral("）)]}」』】〕〉》”’，。、；：！？．,.;:!?/%");
        const QString opening = QStringLiteral("（([{「『【〔〈《“‘");
        auto bare = [](QString s) { return s.remove(QLatin1Char(' ')); };
        QStringList failures;
        QSet<QString> ways;
        for (const double height : {7.0, 12.0}) {
            for (double width = 8; width <= 40; width += 1.5) {
                const Template t = twoColumns(height, width);
                Data d;
                d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
                d.numberFields = {QStringLiteral("sl")};
                for (const QString &text : texts)
                    d.rows << QStringList{text, QStringLiteral("1")};
                const auto rec = recordPrint(t, d);
                const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
                QCOMPARE(rows.size(), texts.size() + 2);
                for (int r = 0; r < texts.size(); ++r) {
                    const auto cell = rec->shown(rows[r + 1].page, rows[r + 1].cells[0]);
                    const QString seen = QStringLiteral("%1 mm × %2 mm: %3 in %4 pt").arg(width).arg(height).arg(cell.lines.join(QLatin1Char('|'))).arg(cell.pointSize);
                    const bool cut = !cell.lines.isEmpty() && cell.lines.last().endsWith(QChar(0x2026));
                    ways << (cut ? QStringLiteral("cut") : cell.lines.size() == 1 ? QStringLiteral("one line")
                             : cell.pointSize >= 6 ? QStringLiteral("lines of 6 pt or more") : QStringLiteral("lines below 6 pt"));
                    const bool whole = cut ? bare(texts[r]).startsWith(bare(cell.joined().chopped(1))) : bare(cell.joined()) == bare(texts[r]);
                    const bool fitsAtItsPlaces = laidWhole(texts[r], cellTextRect(rows[r + 1].cells[0], rec->pxPerMm()), rec.get());
                    if (!whole || !cell.inside || (cut && fitsAtItsPlaces))
                        failures << seen;
                    for (int i = 0; i < cell.lines.size(); ++i) {
                        const QString &line = cell.lines[i];
                        if (((i > 0 && closing.contains(line.front())) || (i + 1 < cell.lines.size() && opening.contains(line.back())))
                            && (cut || fitsAtItsPlaces))
                            failures << seen;
                    }
                }
            }
        }
        QCOMPARE(ways.size(), 4);  // every way of fitting was seen
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // A hyphen between Latin letters or digits, half-width or full-width ("BCD-215", "ＢＣＤ-２１５",
    // "３０４－２Ｂ"), joins them: it starts no line, where it would read as a minus. A minus after an
    // ideograph is its number's sign ("速冻水饺－１８℃保存"): it ends no line apart from its digits,
    // where it would read as a joining hyphen and 18 above zero. A number in full-width digits is a
    // number as its half-width form is, its point "．" too: no line ends inside it ("１．" over
    // "５ｋｇ" reads as 5 kg, "余额－１２．" over "５０元" as two amounts) nor starts with its point.
    // Each holds wherever a layout at 5.5 pt shows the text whole with its hyphens joined, its numbers
    // whole and "℃" after its number. Each text in columns of every width from 8 to 52 mm, one and
    // two lines high.
    void hyphensAndSignsReadAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *text : {"冰箱BCD-215TMPK", "冰箱ＢＣＤ-２１５ＴＭＰＫ", "冰箱ＢＣＤ－２１５ＴＭＰＫ", "SUS304-2B", "ＳＵＳ３０４-２Ｂ",
                                 "不锈钢板３０４－２Ｂ", "速冻水饺-18℃保存", "速冻水饺-１８℃保存", "速冻水饺－１８℃保存", "退货＋１２.５kg",
                                 "１．５ｋｇ", "备注：１．５ｋｇ", "余额－１２．５０元", "余额-12.50元", "退货－１２．５０ｋｇ", "速冻水饺－１８．５℃保存",
                                 "净含量１．５Ｌ×６瓶/箱"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void hyphensAndSignsReadAsWritten()
    {
        QFETCH(QString, text);
        const QString dashes = QStringLiteral("-－+＋");
        auto latinOrDigit = [](QChar c) { return c.isDigit() || (c.isLetter() && c.script() == QChar::Script_Latin); };
        // A hyphen joining what stands before it, and a sign after an ideograph.
        auto joining = [&](int k) { return k > 0 && dashes.contains(text[k]) && latinOrDigit(text[k - 1]); };
        auto sign = [&](int k) { return k > 0 && dashes.contains(text[k]) && text[k - 1].script() == QChar::Script_Han; };
        // A decimal point, half-width or full-width, between digits; a line starting at `k` that
        // parts a number's digits and point.
        auto point = [&](int k) {
            return (text[k] == QLatin1Char('.') || text[k] == QChar(u'．')) && k > 0 && k + 1 < text.size() && text[k - 1].isDigit() && text[k + 1].isDigit();
        };
        auto partsNumber = [&](int k) { return point(k) || (text[k].isDigit() && (text[k - 1].isDigit() || point(k - 1))); };
        auto wholeAt = [&](int k) { return !joining(k) && text[k] != QChar(u'℃') && !partsNumber(k) && !(text[k].isDigit() && sign(k - 1)); };
        QStringList failures;
        int checked = 0;  // boxes where such a layout takes more than one line
        for (const double height : {7.0, 12.0}) {
            for (double width = 8; width <= 52; width += 1) {
                const Template t = twoColumns(height, width);
                Data d;
                d.fields = {QStringLiteral("spmc"), QStringLiteral("sl")};
                d.numberFields = {QStringLiteral("sl")};
                d.rows = {{text, QStringLiteral("1")}};
                const auto rec = recordPrint(t, d);
                const auto rows = rec->rows(columnWidthsPx(t, rec->pxPerMm()));
                QCOMPARE(rows.size(), 3);
                const auto cell = rec->shown(rows[1].page, rows[1].cells[0]);
                const QString seen = QStringLiteral("%1 mm × %2 mm: %3 in %4 pt").arg(width).arg(height).arg(cell.lines.join(QLatin1Char('|'))).arg(cell.pointSize);
                QVERIFY2(cell.inside, qPrintable(seen));
                if (!fillsAt(text, cellTextRect(rows[1].cells[0], rec->pxPerMm()), rec.get(), wholeAt))
                    continue;  // parted somewhere whatever
                if (cell.joined() != text)
                    failures << seen + QStringLiteral(": not whole");
                checked += cell.lines.size() > 1;
                for (int i = 0, at = 0; i < cell.lines.size(); at += int(cell.lines[i++].size())) {
                    const QString &line = cell.lines[i];
                    if (at > 0 && joining(at))
                        failures << seen + QStringLiteral(": a line starts with a joining hyphen");
                    if (at > 0 && partsNumber(at))
                        failures << seen + QStringLiteral(": a number parted");
                    if (at + line.size() < text.size() && sign(at + int(line.size()) - 1))
                        failures << seen + QStringLiteral(": a line ends with a number's sign");
                }
            }
        }
        QVERIFY2(checked >= 5, qPrintable(QString::number(checked)));  // the sweep reaches boxes that break it
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // A header memo one line high fits what it receives as a cell does, in the print and on the
    // designer's page: whole lines inside its box, smaller where needed and no smaller; a text that
    // cannot fit even so ends in "…" on the lines it keeps.
    void memosFitTheirBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("designer");
        const QList<std::pair<const char *, QString>> texts = {
            {"address a line too long", QStringLiteral("浙江省杭州市西湖区文三路科技园7幢")},
            {"partner name on two lines", QStringLiteral("杭州西湖区文三路电子信息街区第一科技发展有限责任公司")},
            {"remark far too long",
             QStringLiteral("请于本月二十日前送达仓库，卸货时请联系仓库管理员，包装破损的货物不予签收，另需随货附带质检报告与发票原件，"
                            "如有疑问请致电采购部门，逾期送达按合同约定处理。")},
            {"short text", QStringLiteral("张三")},
        };
        for (bool designer : {false, true})
            for (const auto &[name, text] : texts)
                QTest::newRow(qPrintable(QString::fromUtf8(name) + (designer ? QStringLiteral(", designer's page") : QStringLiteral(", print"))))
                    << text << (QByteArray(name) != "remark far too long") << designer;
    }
    void memosFitTheirBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QFETCH(bool, designer);
        Template t;
        t.titleHeight = 20;
        t.memos = {Memo{QStringLiteral("Memo43"), Band::Title, QString(), 18, 6, 42, 6, 9, false, Align::Left, true}};
        std::unique_ptr<PageRecorder> rec;
        QRectF box;
        double pxPerMm = 0;
        if (designer) {
            // The designer's page shows the memo's own text.
            t.memos[0].text = text;
            PageCanvas canvas;
            canvas.setTemplate(t);
            rec = std::make_unique<PageRecorder>(pageSizeOf(t.pageSize).size(QPageSize::Millimeter) + QSizeF(20, 20), canvas.logicalDpiY());
            canvas.render(rec.get());
            box = canvas.itemRect({ItemRef::MemoItem, 0});
            pxPerMm = canvas.pxPerMm();
        } else {
            Data d;
            d.memos.insert(QStringLiteral("Memo43"), text);
            rec = recordPrint(t, d);
            QCOMPARE(rec->rects.size(), 1);  // the memo's frame
            box = rec->rects.first().rect;
            pxPerMm = rec->pxPerMm();
        }
        const auto memo = rec->shown(0, box);
        const QString seen = memo.lines.join(QLatin1Char('|')) + QStringLiteral(" in %1 pt").arg(memo.pointSize);
        QVERIFY2(memo.inside, qPrintable(seen));
        QVERIFY(memo.pointSize <= 9.0);
        QVERIFY2(memo.pointSize >= 5.5, qPrintable(seen));
        QVERIFY2(memo.shrunkNoFurtherThanNeeded(memoTextRect(box, pxPerMm), 9.0), qPrintable(seen));
        if (whole) {
            QCOMPARE(memo.joined(), text);
            return;
        }
        QVERIFY(memo.lines.size() >= 1);
        QVERIFY2(memo.lines.last().endsWith(QChar(0x2026)), qPrintable(seen));
        const QString kept = memo.joined().chopped(1);
        QVERIFY2(kept.size() > 20 && text.startsWith(kept), qPrintable(kept));
    }

    // Rows that exactly fill the first page send 合计 to a page of its own: the column titles head
    // it there, as they head every page of carried-over rows. A plain table and the count sheet.
    void sumRowAloneOnAPageIsHeaded_data()
    {
        QTest::addColumn<QString>("shipped");
        QTest::newRow("two columns") << QString();
        QTest::newRow("count sheet") << QStringLiteral("sppdgl");
    }
    void sumRowAloneOnAPageIsHeaded()
    {
        QFETCH(QString, shipped);
        Template t = twoColumns(7, 40);
        t.summaryHeight = 12;
        if (!shipped.isEmpty())
            QVERIFY(t.load(QStringLiteral(KV_TEMPLATES "/sp_") + shipped + QStringLiteral(".frf")));
        Data d;
        for (const Column &c : t.columns) d.fields << c.field;
        // As many rows as fill the first page to its last millimetre.
        for (int i = 0;; ++i) {
            QStringList row;
            for (const Column &c : t.columns)
                row << (c.align == Align::Right ? QStringLiteral("1") : QStringLiteral("螺丝%1").arg(i));
            d.rows << row;
            const auto pages = Renderer(t, d).pageRows();
            if (pages.size() == 2) {
                QVERIFY(pages[1].isEmpty());
                break;
            }
            QVERIFY(i < 200);
        }
        const int n = int(d.rows.size());
        const auto rec = recordPrint(t, d);
        QCOMPARE(rec->pages(), 2);
        QList<PageRecorder::Row> second;
        for (const auto &r : rec->rows(columnWidthsPx(t, rec->pxPerMm())))
            if (r.page == 1) second << r;
        QCOMPARE(second.size(), 2);
        QVERIFY(second[0].cells[0].bottom() <= second[1].cells[0].top() + 0.5);
        for (int i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            QCOMPARE(rec->shown(1, second[0].cells[i]).joined(), c.title);
            const QString sum = c.sum ? QString::number(n) : i == 0 ? t.sumCaption : QString();
            QCOMPARE(rec->shown(1, second[1].cells[i]).joined(), sum);
        }
        const QString sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
        if (!sink.isEmpty())
            Renderer(t, d).writePdf(sink + QStringLiteral("/sum-alone-") + (shipped.isEmpty() ? QStringLiteral("plain") : shipped) + QStringLiteral(".pdf"));
    }
};

QTEST_MAIN(TestRenderer)
#include "test_renderer.moc"
