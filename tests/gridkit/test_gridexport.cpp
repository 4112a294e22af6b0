// Export of a list grid to xls, txt, htm, csv and rtf read back cell by cell, and the export
// dialog's file names, overwrite question and messages.

#include "package/export.h"
#include "platform/dialogs.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/listgrid.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <freexl.h>

using namespace kv;
using Table = QList<QStringList>;

namespace {

// A grid with Chinese text, numbers, dates, empty cells and the characters each format must escape;
// sorted by number descending, so display order differs from the rows' order; one column hidden.
void fillGrid(ListGrid &g)
{
    g.setColumns({
        {QStringLiteral("bh"), QStringLiteral("编号"), 80},
        {QStringLiteral("mc"), QStringLiteral("名称"), 120},
        {QStringLiteral("sl"), QStringLiteral("数量"), 60, ColumnKind::Quantity},
        {QStringLiteral("rq"), QStringLiteral("日期"), 90, ColumnKind::Date},
        {QStringLiteral("nb"), QStringLiteral("内部"), 50},
        {QStringLiteral("bz"), QStringLiteral("备注"), 150},
    });
    RowSet rs;
    rs.fields = {QStringLiteral("bh"), QStringLiteral("mc"), QStringLiteral("sl"), QStringLiteral("rq"),
                 QStringLiteral("nb"), QStringLiteral("bz")};
    const QDateTime d1(QDate(2024, 1, 5), QTime(8, 30));
    rs.rows << QVariantList{QStringLiteral("A1"), QStringLiteral("张三"), 12.5, d1, QStringLiteral("x"),
                            QStringLiteral("他说\"好\",然后走了")};
    rs.rows << QVariantList{QStringLiteral("A2"), QStringLiteral("李四"), 300, QVariant(), QStringLiteral("y"),
                            QStringLiteral("第一行\n第二行\t制表")};
    rs.rows << QVariantList{QStringLiteral("A3"), QStringLiteral("<王五> & 'Co' {x} \\y"), QVariant(),
                            QDateTime(QDate(2023, 12, 31), QTime(0, 0)), QVariant(), QVariant()};
    rs.rows << QVariantList{QStringLiteral("A4"), QStringLiteral("𠀀生僻字 ü"), 7.25, d1, QVariant(),
                            QStringLiteral("a,b;c\r\nd")};
    g.setRows(rs);
    // Here true means descending: 300, 12.5 and 7.25 come out as A2, A1, A4, and A3, which has no
    // number, goes last.
    g.setSortMarkers({{QStringLiteral("sl"), true}});
    g.setColumnVisible(4, false);
}

// What the user sees: shown columns, rows by 数量 descending (empty last), masks "0.##".
const QStringList kTitles = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"),
                             QStringLiteral("日期"), QStringLiteral("备注")};
// Written out by hand, not derived from the grid. QString() matches a reader's empty cell, since a
// null and an empty QString compare equal.
Table expectedRows()
{
    return {
        {QStringLiteral("A2"), QStringLiteral("李四"), QStringLiteral("300"), QString(), QStringLiteral("第一行\n第二行\t制表")},
        {QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral("12.5"), QStringLiteral("2024-01-05"),
         QStringLiteral("他说\"好\",然后走了")},
        {QStringLiteral("A4"), QStringLiteral("𠀀生僻字 ü"), QStringLiteral("7.25"), QStringLiteral("2024-01-05"),
         QStringLiteral("a,b;c\r\nd")},
        {QStringLiteral("A3"), QStringLiteral("<王五> & 'Co' {x} \\y"), QString(), QStringLiteral("2023-12-31"), QString()},
    };
}

// RFC 4180 style reading with a given separator.
Table parseDelimited(const QString &text, QChar sep)
{
    Table out;
    QStringList row;
    QString cell;
    // quoted means the position is inside quotes. any means that the current record has begun; it
    // is cleared at a row's end, so a file ending with a line break yields no extra empty row,
    // while a last row holding just "" still counts.
    bool quoted = false, any = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one: the field "a""b" gives a"b, and ++i steps over
                // the second. Anything else inside quotes, separators and line breaks included, is
                // cell text.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) { cell += c; ++i; }
                else quoted = false;
            } else cell += c;
        } else if (c == QLatin1Char('"')) { quoted = true; any = true; }
        else if (c == sep) { row << cell; cell.clear(); any = true; }
        else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // Only \r\n outside quotes ends a row. A lone \n would land in the cell and make the
            // comparison fail, so the line ends are checked too. The ++i steps over the \n.
            row << cell; out << row; row.clear(); cell.clear(); any = false; ++i;
        } else { cell += c; any = true; }
    }
    if (any || !cell.isEmpty()) { row << cell; out << row; }
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts the rows of all sheets one below the other, titles included. types gets one entry per cell,
// row by row, so row r, column c of a single sheet is at r * cols + c. A file that cannot be
// opened gives an empty table.
Table readXls(const QString &path, QList<int> *types = nullptr)
{
    Table out;
    const void *h = nullptr;
    if (freexl_open(path.toLocal8Bit().constData(), &h) != FREEXL_OK) return out;
    unsigned int sheets = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets);
    for (unsigned s = 0; s < sheets; ++s) {
        freexl_select_active_worksheet(h, static_cast<unsigned short>(s));
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(h, &rows, &cols);
        for (unsigned r = 0; r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                if (types) *types << v.type;
                switch (v.type) {
                case FREEXL_CELL_INT: row << QString::number(v.value.int_value); break;
                // Fifteen digits keep 12.5 as 12.5 and a whole number such as 1234567 as it is;
                // the default six would write 1.23457e+06.
                case FREEXL_CELL_DOUBLE: row << QString::number(v.value.double_value, 'g', 15); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: row << QString::fromUtf8(v.value.text_value); break;
                default: row << QString();
                }
            }
            out << row;
        }
    }
    freexl_close(h);
    return out;
}

Table readHtm(const QString &path)
{
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(readAll(path)));
    Table out;
    for (QTextFrame *f : doc.rootFrame()->childFrames()) {
        auto *t = qobject_cast<QTextTable *>(f);
        if (!t) continue;
        for (int r = 0; r < t->rows(); ++r) {
            QStringList row;
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                QTextCursor cur = cell.firstCursorPosition();
                cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                QString text = cur.selectedText();
                // selectedText marks breaks with Unicode separators, not \n. Both kinds turn into
                // \n, so a \r\n in the grid cannot come back as it was; roundTrip adjusts its
                // expected rows for that.
                text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'))
                    .replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
                row << text;
            }
            out << row;
        }
    }
    return out;
}

// The cells of an RTF table: text between \intbl and \cell, rows ended by \row.
Table readRtf(const QByteArray &rtf)
{
    Table out;
    QStringList row;
    QString cell;
    int depth = 0, skipDepth = -1, ucSkip = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') { ++depth; continue; }
        // Compared before depth goes down. In {\rtf1{\fonttbl{\f0 X;}} the font table opens at
        // depth 2; the inner brace closes at 3 and changes nothing, the next closes at 2 and ends
        // the skipping.
        if (c == '}') { if (depth == skipDepth) skipDepth = -1; --depth; continue; }
        if (c == '\r' || c == '\n') continue;
        if (c == '\\') {
            const char n = i + 1 < rtf.size() ? rtf[i + 1] : 0;
            if (n == '\\' || n == '{' || n == '}') { if (skipDepth < 0) cell += QLatin1Char(n); ++i; continue; }
            int j = i + 1;
            QByteArray word;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j]))) word += rtf[j++];
            QByteArray arg;
            if (j < rtf.size() && (rtf[j] == '-' || std::isdigit(static_cast<unsigned char>(rtf[j])))) {
                arg += rtf[j++];
                while (j < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[j]))) arg += rtf[j++];
            }
            if (j < rtf.size() && rtf[j] == ' ') ++j;
            i = j - 1;
            if (word == "fonttbl") skipDepth = depth;
            if (skipDepth >= 0) continue;
            // Of the words known here, \cell and \row close a cell and a row; \pard and \intbl
            // clear the cell, so text before the table does not slip into the first one. Other
            // words are passed over.
            if (word == "u") {
                int v = arg.toInt();
                // The number is a signed 16-bit value: 𠀀 is written as -10176 and -9216, which
                // give 55360 and 56320, the two halves of its surrogate pair. Appended one after
                // the other they form the character again.
                if (v < 0) v += 65536;
                cell += QChar(char16_t(v));
                ucSkip = 1;
            } else if (word == "line") cell += QLatin1Char('\n');
            else if (word == "tab") cell += QLatin1Char('\t');
            else if (word == "cell") { row << cell; cell.clear(); }
            else if (word == "row") { out << row; row.clear(); }
            else if (word == "pard" || word == "intbl") cell.clear();
            continue;
        }
        if (skipDepth >= 0) continue;
        if (ucSkip > 0) { --ucSkip; continue; }
        cell += QLatin1Char(c);
    }
    return out;
}

} // namespace

// All tests write into one temporary folder, removed with the object. Each uses file names of its
// own (g, f, big, d_, unknown, keep), so they do not depend on their order and no overwrite
// question comes up by chance.
class TestGridExport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << int(pelmaro::ExportFormat::Xls) << QStringLiteral("g.xls");
        QTest::newRow("txt") << int(pelmaro::ExportFormat::Txt) << QStringLiteral("g.txt");
        QTest::newRow("htm") << int(pelmaro::ExportFormat::Htm) << QStringLiteral("g.htm");
        QTest::newRow("csv") << int(pelmaro::ExportFormat::Csv) << QStringLiteral("g.csv");
        QTest::newRow("rtf") << int(pelmaro::ExportFormat::Rtf) << QStringLiteral("g.rtf");
    }
    // The grid becomes an export table, the table a file, and a reader above turns the file back
    // into texts. The switch holds only what is special to a format.
    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(QString, file);
        ListGrid g;
        fillGrid(g);
        const auto fmt = static_cast<pelmaro::ExportFormat>(format);
        pelmaro::writeExport(fmt, path(file), exportTableOf(g), QStringLiteral("人员信息"));
        const QByteArray bytes = readAll(path(file));
        QVERIFY(!bytes.isEmpty());

        Table got;
        Table want = expectedRows();
        switch (fmt) {
        case pelmaro::ExportFormat::Xls: {
            QList<int> types;
            // In the checks below 5 is the number of shown columns. 1 * 5 + 2 is entry 7, the 300
            // of A2 under 数量; 1 * 5 + 3 is its empty date.
            got = readXls(path(file), &types);
            // numbers come back as numbers, empty cells as empty cells
            QCOMPARE(types.value(1 * 5 + 2), int(FREEXL_CELL_DOUBLE));
            QCOMPARE(types.value(1 * 5 + 3), int(FREEXL_CELL_NULL));
            break;
        }
        case pelmaro::ExportFormat::Txt:
        case pelmaro::ExportFormat::Csv: {
            // GB18030: 张 is D5 C5 as in GBK, and the characters outside GBK survive
            QVERIFY(bytes.contains(QByteArray("\xD5\xC5")));
            QVERIFY(!bytes.contains(QStringLiteral("张").toUtf8()));
            QStringDecoder dec("GB18030");
            const QString text = dec.decode(bytes);
            // decode does its work only when the result is turned into a QString, so hasError can
            // be asked only after that line.
            QVERIFY(!dec.hasError());
            // The tab inside A2's note is the separator of the txt file, the comma in A4's "a,b;c"
            // that of the csv file: they come back only if such cells are quoted.
            got = parseDelimited(text, fmt == pelmaro::ExportFormat::Csv ? QLatin1Char(',') : QLatin1Char('\t'));
            break;
        }
        case pelmaro::ExportFormat::Htm:
            QVERIFY(bytes.contains("charset=utf-8"));
            QVERIFY(bytes.contains("&lt;王五&gt; &amp; &#39;Co&#39;"));
            got = readHtm(path(file));
            for (QStringList &r : want) for (QString &c : r) c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            break;
        case pelmaro::ExportFormat::Rtf:
            QVERIFY(!bytes.contains(QStringLiteral("张").toUtf8()));  // non-ASCII only as \uN
            // char may be signed; without the cast a byte such as 0xD5 would be negative and pass
            // as below 0x80.
            for (char c : bytes) QVERIFY(static_cast<unsigned char>(c) < 0x80);
            got = readRtf(bytes);
            for (QStringList &r : want) for (QString &c : r) c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            break;
        }
        // value(0) gives an empty row when nothing was read, so the test fails instead of reading
        // past the end. mid(1) takes in every further row, so a surplus row fails too.
        QCOMPARE(got.value(0), kTitles);
        QCOMPARE(got.mid(1), want);
    }

    void csvGuardsFormulas()
    {
        pelmaro::ExportTable t;
        // The flag marks a column of numbers. There -5 and +3 must stay as they are, while a text
        // starting with =, @ or - gets an apostrophe in front, which keeps a spreadsheet from
        // taking it as a formula.
        t.columns = {{QStringLiteral("名称"), false, 80}, {QStringLiteral("数"), true, 60}};
        t.rows = {{QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("-5")}, {QStringLiteral("@SUM(A1)"), QStringLiteral("+3")},
                  {QStringLiteral("-abc"), QStringLiteral("1")}};
        pelmaro::writeCsv(path(QStringLiteral("f.csv")), t);
        const Table got = parseDelimited(QStringDecoder("GB18030").decode(readAll(path(QStringLiteral("f.csv")))), QLatin1Char(','));
        QCOMPARE(got.value(1), (QStringList{QStringLiteral("'=HYPERLINK(\"x\")"), QStringLiteral("-5")}));
        QCOMPARE(got.value(2), (QStringList{QStringLiteral("'@SUM(A1)"), QStringLiteral("+3")}));
        QCOMPARE(got.value(3), (QStringList{QStringLiteral("'-abc"), QStringLiteral("1")}));
    }

    // More rows than one sheet holds: the rest go on to further sheets with the titles again.
    void xlsSpillsToSheets()
    {
        pelmaro::ExportTable t;
        t.columns = {{QStringLiteral("序号"), true, 60}, {QStringLiteral("名称"), false, 90}};
        const int n = pelmaro::kXlsRowsPerSheet + 10;
        for (int i = 0; i < n; ++i)
            t.rows << QStringList{QString::number(i), QStringLiteral("名称%1").arg(i)};
        pelmaro::writeXls(path(QStringLiteral("big.xls")), t, QStringLiteral("大表"));
        const Table got = readXls(path(QStringLiteral("big.xls")));
        // The title row counts towards its sheet's limit. Were the limit 100, n would be 110:
        // sheet one holds the titles and rows 0 to 98, got[100] is the second title row, got[101]
        // is row 99 = n - 11, and got has 112 rows.
        QCOMPARE(got.size(), n + 2);
        QCOMPARE(got[0], (QStringList{QStringLiteral("序号"), QStringLiteral("名称")}));
        QCOMPARE(got[pelmaro::kXlsRowsPerSheet], (QStringList{QStringLiteral("序号"), QStringLiteral("名称")}));
        QCOMPARE(got[pelmaro::kXlsRowsPerSheet + 1], (QStringList{QString::number(n - 11), QStringLiteral("名称%1").arg(n - 11)}));
        QCOMPARE(got.last(), (QStringList{QString::number(n - 1), QStringLiteral("名称%1").arg(n - 1)}));
    }

    void completion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("x txt") << "x" << 2 << "x.txt";
        // For htm both .htm and .html are complete, whatever the case, and stay as typed; .htmx is
        // not and gets .htm after it.
        QTest::newRow("x.Html htm") << "x.Html" << 3 << "x.Html";
        QTest::newRow("x.htmx htm") << "x.htmx" << 3 << "x.htmx.htm";
        QTest::newRow("x.HTM htm") << "x.HTM" << 3 << "x.HTM";
        // The ending needs its dot: axls ends in xls and still gets .xls.
        QTest::newRow("axls xls") << "axls" << 1 << "axls.xls";
        QTest::newRow("a.XLS xls") << "a.XLS" << 1 << "a.XLS";
        QTest::newRow("a.xls csv") << "a.xls" << 4 << "a.xls.csv";
        QTest::newRow("r rtf") << "r" << 5 << "r.rtf";
        QTest::newRow("r.Rtf rtf") << "r.Rtf" << 5 << "r.Rtf";
    }
    void completion()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(pelmaro::completeExportName(name, static_cast<pelmaro::ExportFormat>(format)), expected);
    }

    // dc_excel_01 through the dialog service: the dialog it opens, the file it writes, its messages.
    void dialogWritesCompletedName_data()
    {
        QTest::addColumn<int>("filterIndex");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("txt") << 2 << "x" << "x.txt";
        QTest::newRow("htm keeps .Html") << 3 << "y.Html" << "y.Html";
        QTest::newRow("htm appends") << 3 << "z.htmx" << "z.htmx.htm";
        QTest::newRow("xls") << 1 << "axls" << "axls.xls";
    }
    void dialogWritesCompletedName()
    {
        QFETCH(int, filterIndex);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        ListGrid g;
        fillGrid(g);
        ScriptedDialogs dlg;
        dlg.files << path(QStringLiteral("d_") + chosen);
        dlg.filterIndexes << filterIndex;
        FileDialogState state;
        state.folder = m_dir.path();
        exportGrid(QStringLiteral("人员信息"), state, g);
        QCOMPARE(dlg.fileDialogs.size(), 1);
        QCOMPARE(dlg.fileDialogs[0].title, QStringLiteral("导出"));
        QCOMPARE(dlg.fileDialogs[0].fileName, QStringLiteral("人员信息") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(dlg.fileDialogs[0].filter, QString::fromUtf8(pelmaro::kExportFilter));
        QCOMPARE(dlg.fileDialogs[0].folder, m_dir.path());
        QVERIFY(QFile::exists(path(QStringLiteral("d_") + written)));
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("数据导出成功!")});
        QCOMPARE(dlg.shown[0].caption, QStringLiteral("信息框"));
        QCOMPARE(state.filterIndex, filterIndex);  // offered again next time
    }

    void dialogCancelAndUnknownFilterWriteNothing()
    {
        ListGrid g;
        fillGrid(g);
        {
            ScriptedDialogs dlg;  // no file: cancel
            FileDialogState state;
            exportGrid(QStringLiteral("t"), state, g);
            QVERIFY(dlg.shown.isEmpty());
        }
        {
            ScriptedDialogs dlg;
            dlg.files << path(QStringLiteral("unknown"));
            // The formats run from 1 to 5, so 6 matches none; the export ends silently, as on
            // cancel.
            dlg.filterIndexes << 6;
            FileDialogState state;
            exportGrid(QStringLiteral("t"), state, g);
            QVERIFY(dlg.shown.isEmpty());
            QVERIFY(!QFile::exists(path(QStringLiteral("unknown"))));
        }
    }

    void overwriteNoLeavesFile()
    {
        ListGrid g;
        fillGrid(g);
        const QString file = path(QStringLiteral("keep.csv"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old contents");
        }
        ScriptedDialogs dlg;
        dlg.files << file;
        dlg.filterIndexes << 4;
        dlg.answers << false;
        FileDialogState state;
        exportGrid(QStringLiteral("t"), state, g);
        QCOMPARE(readAll(file), QByteArray("old contents"));
        QCOMPARE(dlg.shown.size(), 1);  // the question alone, no further message
        QCOMPARE(dlg.shown[0].text, QStringLiteral("这个文件名已经存在,要覆盖吗?"));
        QCOMPARE(dlg.shown[0].caption, QStringLiteral("确认框"));
        QVERIFY(dlg.shown[0].question);

        // state is carried over from the refused export. dlg still exists, yet the question and
        // the message go to yes, created last.
        ScriptedDialogs yes;
        yes.files << file;
        yes.filterIndexes << 4;
        yes.answers << true;
        exportGrid(QStringLiteral("t"), state, g);
        QVERIFY(readAll(file).startsWith(QByteArray("\xB1\xE0\xBA\xC5")));  // 编号 in GB18030
        QCOMPARE(yes.texts().last(), QStringLiteral("数据导出成功!"));
    }

    void writeFailureIsReported()
    {
        ListGrid g;
        fillGrid(g);
        ScriptedDialogs dlg;
        // The folder does not exist and is not made. The error is the only message, so no success
        // text follows it.
        dlg.files << path(QStringLiteral("no/such/folder/x"));
        dlg.filterIndexes << 1;
        FileDialogState state;
        exportGrid(QStringLiteral("t"), state, g);
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("数据导出时发生错误!")});
    }
};

QTEST_MAIN(TestGridExport)
#include "test_gridexport.moc"
