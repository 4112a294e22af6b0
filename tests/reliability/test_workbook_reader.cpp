// The reader of our own for plain .xls workbooks against FreeXL: on the workbooks the program
// writes it must give FreeXL's cells byte for byte; on damaged copies it must never read out of
// bounds, and whatever it accepts must be what FreeXL reads (FreeXL runs in a child there, since a
// damaged file may crash it). Numbers in date, time and percentage formats read as FreeXL reads
// them, in both date systems, but where their format shows them otherwise (a letter in quotes, an
// elapsed time, a Chinese Excel's built-in date or time).
#include "masterlist/formulabook.h"
#include "package/export.h"
#include "platform/xlsread.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace kv;

namespace {

std::string fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

bool readPlain(const std::string &file, std::string &out)
{
    return readPlainWorkbook(reinterpret_cast<const uint8_t *>(file.data()), file.size(), out);
}

// FreeXL's reading of the file in a child process: false when it refuses or crashes.
bool freeXlInChild(const QByteArray &path, std::string &out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string data;
        if (!readWorkbookCellsFreeXL(path.constData(), data))
            _exit(3);
        for (size_t done = 0; done < data.size();) {
            const ssize_t n = write(fds[1], data.data() + done, data.size() - done);
            if (n <= 0)
                _exit(4);
            done += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    char buf[65536];
    ssize_t n = 0;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The reader's stream as rows of texts.
QList<QStringList> decoded(const std::string &data)
{
    QList<QStringList> out;
    size_t at = 0;
    auto number = [&] {
        uint32_t v = 0;
        if (at + 4 <= data.size())
            std::memcpy(&v, data.data() + at, 4);
        at += 4;
        return v;
    };
    const uint32_t rows = number(), columns = number();
    for (uint32_t r = 0; r < rows && at <= data.size(); ++r) {
        QStringList row;
        for (uint32_t c = 0; c < columns && at <= data.size(); ++c) {
            const uint32_t n = number();
            row << QString::fromUtf8(data.data() + std::min(at, data.size()), qsizetype(std::min<size_t>(n, data.size() - std::min(at, data.size()))));
            at += n;
        }
        out << row;
    }
    return out;
}

pelmaro::ExportTable table(const QList<QStringList> &rows, int numericColumn = -1)
{
    pelmaro::ExportTable t;
    for (int c = 0; c < rows.first().size(); ++c)
        t.columns << pelmaro::ExportColumn{QStringLiteral("列%1").arg(c), c == numericColumn, 90};
    for (const QStringList &r : rows)
        t.rows << r;
    return t;
}

} // namespace

class TestWorkbookReader : public QObject {
    Q_OBJECT
private slots:
    void sameCellsAsFreeXL_data();
    void sameCellsAsFreeXL();
    void damagedCopies();
    void datesAsFreeXLReadsThem_data();
    void datesAsFreeXLReadsThem();
    void numbersShowAsTheirFormat_data();
    void numbersShowAsTheirFormat();
    void chineseBuiltInsAndElapsedTimes_data();
    void chineseBuiltInsAndElapsedTimes();
};

void TestWorkbookReader::sameCellsAsFreeXL_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");    // %1 is the row
    QTest::addColumn<QString>("number");  // in a numeric column
    QTest::newRow("one row") << 1 << QStringLiteral("商品%1") << QStringLiteral("3");
    QTest::newRow("latin and Chinese, decimals") << 40 << QStringLiteral("Item %1 螺丝") << QStringLiteral("2.45");
    QTest::newRow("negative and large numbers") << 30 << QStringLiteral("x%1") << QStringLiteral("-123456789012.5");
    QTest::newRow("tiny numbers") << 30 << QStringLiteral("y%1") << QStringLiteral("0.000001");
    QTest::newRow("empty cells") << 30 << QString() << QString();
    // Strings longer than a record: the shared strings go on in CONTINUE records, wide and narrow.
    QTest::newRow("long Chinese texts") << 6 << QStringLiteral("长").repeated(5000) + QStringLiteral("%1") << QStringLiteral("1");
    QTest::newRow("long latin texts") << 6 << QStringLiteral("L").repeated(9000) + QStringLiteral("%1") << QStringLiteral("1");
    QTest::newRow("many rows") << 3000 << QStringLiteral("导入商品%1") << QStringLiteral("2.5");
    QTest::newRow("characters beyond the BMP") << 5 << QStringLiteral("𠀀%1😀") << QStringLiteral("7");
}

void TestWorkbookReader::sameCellsAsFreeXL()
{
    QFETCH(int, rows);
    QFETCH(QString, text);
    QFETCH(QString, number);
    QList<QStringList> cells{{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("备注")}};
    for (int r = 0; r < rows; ++r)
        cells << QStringList{QString::number(r), text.isEmpty() ? QString() : text.arg(r), number, r % 3 ? QString() : QStringLiteral("备注")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    pelmaro::writeXls(path, table(cells, 2));
    std::string plain, freexl;
    QVERIFY(readPlain(fileBytes(path), plain));
    // The texts as written, whatever FreeXL makes of them.
    const QList<QStringList> read = decoded(plain);
    QCOMPARE(read.size(), cells.size() + 1);  // the column titles first
    for (int r = 0; r < cells.size(); ++r)
        QCOMPARE(read[r + 1].value(1), cells[r][1]);
    // FreeXL gives up on some texts longer than a record; where it reads the book, its cells are ours.
    if (QByteArray(QTest::currentDataTag()) != "long Chinese texts") {
        QVERIFY(readWorkbookCellsFreeXL(QFile::encodeName(path).constData(), freexl));
        QVERIFY(plain == freexl);
    }
    // And the program's own read takes the plain path.
    std::string whole;
    QVERIFY(readWorkbookCells(QFile::encodeName(path).constData(), whole));
    QVERIFY(whole == plain);
}

void TestWorkbookReader::damagedCopies()
{
    QList<QStringList> cells{{QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单价")}};
    for (int r = 0; r < 400; ++r)
        cells << QStringList{QString::number(r), QStringLiteral("商品%1").arg(r) + QStringLiteral("长").repeated(r % 50), QStringLiteral("2.5")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    pelmaro::writeXls(path, table(cells, 2));
    const std::string good = fileBytes(path);
    QVERIFY(good.size() > 4096);
    const QString damagedPath = dir.filePath(QStringLiteral("damaged.xls"));
    QRandomGenerator random(20261214);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        std::string file = good;
        if (i % 4 == 0) {
            file.resize(random.bounded(quint32(file.size())));
        } else {
            // Mostly the structures at the front (header, tables, directory, records), some anywhere.
            for (int k = 0, n = 1 + random.bounded(6); k < n; ++k) {
                const quint32 span = i % 3 ? quint32(std::min<size_t>(file.size(), 8192)) : quint32(file.size());
                file[random.bounded(span)] = char(random.bounded(256));
            }
        }
        std::string plain;
        if (!readPlain(file, plain)) {
            ++refused;
            continue;
        }
        ++accepted;
        QFile out(damagedPath);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file.data(), qint64(file.size()));
        out.close();
        std::string freexl;
        const bool freexlRead = freeXlInChild(QFile::encodeName(damagedPath), freexl);
        // Where FreeXL reads the copy too, both give the same cells.
        if (freexlRead)
            QVERIFY2(plain == freexl, qPrintable(QStringLiteral("copy %1").arg(i)));
    }
    qInfo("damaged copies: %d read, %d refused", accepted, refused);
    QVERIFY(accepted > 0 && refused > 0);
}

void TestWorkbookReader::datesAsFreeXLReadsThem_data()
{
    QTest::addColumn<bool>("date1904");
    QTest::newRow("1900 date system") << false;
    QTest::newRow("1904 date system") << true;
}

// Every number format against every kind of value: the built-in formats (dates 14-17, times
// 18-21 and 45-47, date and time 22, percentages 9 and 10, currencies, fractions, a Chinese
// Excel's dates and times 27-36 and 50-58 ...) and FORMAT records whose letters make dates, times
// or neither. The plain reader gives FreeXL's cells byte for byte but where FreeXL reads a number
// otherwise than its format shows it, and the known dates and times are as the imports have always
// read them.
void TestWorkbookReader::datesAsFreeXLReadsThem()
{
    QFETCH(bool, date1904);
    using namespace formulabook;
    Book book;
    book.date1904 = date1904;
    book.sheets = QStringList{QStringLiteral("日期"), QStringLiteral("Sheet2")};
    book.formats = {{5, QStringLiteral("\"¥\"#,##0;\"¥\"\\-#,##0")}, {164, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
                    {165, QStringLiteral("0.0%")}, {166, QStringLiteral("h\"时\"mm\"分\"")}, {167, QStringLiteral("yyyy-mm-dd hh:mm")},
                    {168, QStringLiteral("mm:ss.0")}, {169, QStringLiteral("#,##0.00 \"DM\"")}, {170, QStringLiteral("[$-F800]dddd, mmmm dd, yyyy")},
                    {171, QStringLiteral("@")}, {172, QStringLiteral("m月")}};
    QList<int> formats;
    for (int f = 0; f <= 58; ++f)
        formats << f;
    for (int f = 164; f <= 173; ++f)  // 173 has no FORMAT record
        formats << f;
    const QList<double> values{1, 2, 59, 60, 61, 366, 367, 1461, 1462, 36526, 45658, 46000, 46000.25, 46000.5, 46000.75,
                               46000.999999, 0, 0.5, 0.75, 0.7500057, 0.999999, 1.5, -0.25, -1, -700000.3, 73110, 2958465,
                               2958465.9999, 0.125, 0.0000001, 123456.789, 1e6};
    QList<QList<Cell>> rows{texts({QStringLiteral("格式")})};
    for (int f : formats) {
        QList<Cell> row{formatted(f, 0)};
        for (double v : values)
            row << formatted(v, f);
        rows << row;
    }
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("dates.xls")), rows, true, book);
    std::string plain, freexl;
    QVERIFY(readPlain(fileBytes(path), plain));
    QVERIFY(readWorkbookCellsFreeXL(QFile::encodeName(path).constData(), freexl));
    const QList<QStringList> read = decoded(plain);
    auto shown = [&](int format, double value) { return read[formats.indexOf(format) + 1][values.indexOf(value) + 1]; };
    // FreeXL's reading, but for 169, whose letters D and M stand in quotes: it shows the number,
    // as General (format 0) does, where FreeXL reads a date; for a Chinese Excel's built-in dates
    // and times, which read as 14 and 20 do where FreeXL reads the number; and for the elapsed
    // [h]:mm:ss (46).
    const QList<int> chineseDates{27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 57, 58}, chineseTimes{32, 33, 34, 35, 55, 56};
    const QList<QStringList> freexlRead = decoded(freexl);
    QCOMPARE(read.size(), freexlRead.size());
    for (int r = 1; r < read.size(); ++r) {
        const int f = formats[r - 1];
        if (f != 169 && f != 46 && !chineseDates.contains(f) && !chineseTimes.contains(f))
            QCOMPARE(read[r], freexlRead[r]);
    }
    QCOMPARE(read[formats.indexOf(169) + 1].mid(1), read[formats.indexOf(0) + 1].mid(1));
    for (int f : chineseDates)
        QCOMPARE(read[formats.indexOf(f) + 1].mid(1), read[formats.indexOf(14) + 1].mid(1));
    for (int f : chineseTimes)
        QCOMPARE(read[formats.indexOf(f) + 1].mid(1), read[formats.indexOf(20) + 1].mid(1));
    QCOMPARE(shown(169, 46000), QStringLiteral("46000"));
    const QString first = date1904 ? QStringLiteral("1904-01-02") : QStringLiteral("1900-01-01");
    QCOMPARE(shown(14, 1), first);
    QCOMPARE(shown(14, 0), first);
    QCOMPARE(shown(14, -1), first);
    if (!date1904) {
        QCOMPARE(shown(14, 46000), QStringLiteral("2025-12-09"));
        QCOMPARE(shown(15, 60), QStringLiteral("1900-02-29"));  // as Excel counts
        QCOMPARE(shown(16, 61), QStringLiteral("1900-03-01"));
        QCOMPARE(shown(164, 45658), QStringLiteral("2025-01-01"));
        QCOMPARE(shown(22, 46000.75), QStringLiteral("2025-12-09 18:00:00"));
        QCOMPARE(shown(167, 46000.25), QStringLiteral("2025-12-09 06:00:00"));
        QCOMPARE(shown(170, 36526), QStringLiteral("2000-01-01"));
    } else {
        QCOMPARE(shown(14, 1462), QStringLiteral("1908-01-02"));
        QCOMPARE(shown(14, 46000), QStringLiteral("2029-12-10"));
    }
    QCOMPARE(shown(20, 0.5), QStringLiteral("12:00:00"));
    QCOMPARE(shown(21, 0.7500057), QStringLiteral("18:00:00"));
    QCOMPARE(shown(46, 1.5), QStringLiteral("36:00:00"));  // elapsed: its whole hours
    QCOMPARE(shown(46, -0.25), QStringLiteral("-06:00:00"));
    QCOMPARE(shown(46, 0.999999), QStringLiteral("24:00:00"));
    QCOMPARE(shown(166, 46000.75), QStringLiteral("18:00:00"));
    QCOMPARE(shown(168, -0.25), QStringLiteral("18:00:00"));
    QCOMPARE(shown(21, 0.999999), QStringLiteral("24:00:00"));  // rounded to the second as FreeXL does
    // Percentages, currencies and texts show the number.
    QCOMPARE(shown(9, 0.125), QStringLiteral("0.125"));
    QCOMPARE(shown(10, 1.5), QStringLiteral("1.5"));
    QCOMPARE(shown(165, 0.0000001), QStringLiteral("1e-07"));
    QCOMPARE(shown(5, 123456.789), QStringLiteral("123456.789"));
    QCOMPARE(shown(171, 46000), QStringLiteral("46000"));
    QCOMPARE(shown(173, 46000), QStringLiteral("46000"));
}

void TestWorkbookReader::numbersShowAsTheirFormat_data()
{
    QTest::addColumn<bool>("viaFreeXL");
    QTest::newRow("plain reader") << false;
    QTest::newRow("FreeXL, numbers read over its cells") << true;
}

// A number shows as a date or time only where its format's date or time codes stand outside
// quotes, escapes (\x, _x, *x) and brackets other than the elapsed [h], [mm], [ss]; every other
// number reads as the number. A formula's number result reads as the same number typed in the
// same format. The sheet goes to FreeXL when it holds an old LABEL cell.
void TestWorkbookReader::numbersShowAsTheirFormat()
{
    QFETCH(bool, viaFreeXL);
    using namespace formulabook;
    struct Case { int format; QString code; double value; QString shown; };
    const QList<Case> cases{
        {164, QStringLiteral("0\" items\""), 12, QStringLiteral("12")},
        {165, QStringLiteral("0.0\" mins\""), 12.5, QStringLiteral("12.5")},
        {166, QStringLiteral("\"Model \"0"), 12, QStringLiteral("12")},
        {167, QStringLiteral("0\"pcs\""), 12, QStringLiteral("12")},
        {168, QStringLiteral("0\"件/箱\""), 12, QStringLiteral("12")},
        {169, QStringLiteral("0.0\\m\\s"), 12.5, QStringLiteral("12.5")},
        {170, QStringLiteral("_(* #,##0_m_s_)"), 12, QStringLiteral("12")},
        {171, QStringLiteral("#,##0*m\" hrs\""), 12, QStringLiteral("12")},
        {172, QStringLiteral("[DBNum1][$-804]0"), 12, QStringLiteral("12")},
        {173, QStringLiteral("[Blue]#,##0\" sqm\";[Red]-0"), 12, QStringLiteral("12")},
        {174, QStringLiteral("0.00E+00"), 12, QStringLiteral("12")},
        {175, QStringLiteral("yyyy\"年\"m\"月\"d\"日\""), 45678, QStringLiteral("2025-01-21")},
        {176, QStringLiteral("\"Date: \"yyyy-mm-dd"), 45678, QStringLiteral("2025-01-21")},
        {177, QStringLiteral("[$-804]yyyy/m/d h:mm"), 45678.25, QStringLiteral("2025-01-21 06:00:00")},
        {178, QStringLiteral("[h]:mm:ss"), 0.25, QStringLiteral("06:00:00")},
        {179, QStringLiteral("[mm]:ss"), 0.25, QStringLiteral("06:00:00")},
        {180, QStringLiteral("[Red]h\"时\"mm\"分\""), 0.25, QStringLiteral("06:00:00")},
        {181, QStringLiteral("mm:ss\" mins\""), 0.25, QStringLiteral("06:00:00")},
        {182, QStringLiteral("h:mm AM/PM"), 0.75, QStringLiteral("18:00:00")},
        {14, QString(), 45678, QStringLiteral("2025-01-21")},
        {20, QString(), 0.25, QStringLiteral("06:00:00")},
        {22, QString(), 45678.25, QStringLiteral("2025-01-21 06:00:00")},
        {0, QString(), 45678.25, QStringLiteral("45678.25")},
    };
    Book book;
    QList<QList<Cell>> rows{texts({QStringLiteral("格式"), QStringLiteral("输入"), QStringLiteral("公式")})};
    for (const Case &c : cases) {
        if (!c.code.isEmpty())
            book.formats << qMakePair(c.format, c.code);
        QList<Cell> row{formatted(c.format, 0), formatted(c.value, c.format), formula(c.value, c.format)};
        if (viaFreeXL)
            row << label(QStringLiteral("旧式文字"));
        rows << row;
    }
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("units.xls")), rows, true, book);
    std::string plain, whole;
    QCOMPARE(readPlain(fileBytes(path), plain), !viaFreeXL);
    QVERIFY(readWorkbookCells(QFile::encodeName(path).constData(), whole));
    const QList<QStringList> read = decoded(whole);
    QCOMPARE(read.size(), cases.size() + 1);
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString tag = QString::number(c.format) + QLatin1Char(' ') + c.code;
        QCOMPARE(read[i + 1].value(0), QString::number(c.format));
        QVERIFY2(read[i + 1].value(1) == c.shown, qPrintable(tag + QStringLiteral(" typed: ") + read[i + 1].value(1)));
        QVERIFY2(read[i + 1].value(2) == c.shown, qPrintable(tag + QStringLiteral(" formula: ") + read[i + 1].value(2)));
    }
}

void TestWorkbookReader::chineseBuiltInsAndElapsedTimes_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("code");  // a FORMAT record of the index, or none
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("viaFreeXL");
    const QString date = QStringLiteral("2025-01-21"), time = QStringLiteral("06:00:00");
    struct Case { const char *name; int format; QString code; double value; QString shown; };
    const QList<Case> cases{
        {"27 yyyy年m月", 27, {}, 45678.25, date},
        {"28 m月d日", 28, {}, 45678.25, date},
        {"29 m月d日", 29, {}, 45678.25, date},
        {"30 m-d-yy", 30, {}, 45678.25, date},
        {"31 yyyy年m月d日", 31, {}, 45678.25, date},
        {"32 h时mm分", 32, {}, 45678.25, time},
        {"33 h时mm分ss秒", 33, {}, 45678.25, time},
        {"34 上午/下午h时mm分", 34, {}, 45678.25, time},
        {"35 上午/下午h时mm分ss秒", 35, {}, 45678.25, time},
        {"36 yyyy年m月", 36, {}, 45678.25, date},
        {"50 yyyy年m月", 50, {}, 45678.25, date},
        {"51 m月d日", 51, {}, 45678.25, date},
        {"52 yyyy年m月", 52, {}, 45678.25, date},
        {"53 m月d日", 53, {}, 45678.25, date},
        {"54 m月d日", 54, {}, 45678.25, date},
        {"55 上午/下午h时mm分", 55, {}, 45678.25, time},
        {"56 上午/下午h时mm分ss秒", 56, {}, 45678.25, time},
        {"57 yyyy年m月", 57, {}, 45678.25, date},
        {"58 m月d日", 58, {}, 45678.25, date},
        // Another program's code for the index goes first.
        {"31 with a FORMAT record of its own", 31, QStringLiteral("0.00"), 45678.25, QStringLiteral("45678.25")},
        {"37, no date", 37, {}, 45678.25, QStringLiteral("45678.25")},
        // Elapsed times count their hours past a day; a time of day does not.
        {"46 [h]:mm:ss", 46, {}, 1.25, QStringLiteral("30:00:00")},
        {"[h]:mm", 164, QStringLiteral("[h]:mm"), 1.25, QStringLiteral("30:00:00")},
        {"[h]小时mm分", 164, QStringLiteral("[h]\"小时\"mm\"分\""), 1.25, QStringLiteral("30:00:00")},
        {"[h]小时", 164, QStringLiteral("[h]\"小时\""), 1.25, QStringLiteral("30:00:00")},
        {"[mm]:ss", 164, QStringLiteral("[mm]:ss"), 1.25, QStringLiteral("30:00:00")},
        {"[h]:mm, a second rounded", 164, QStringLiteral("[h]:mm"), 100 + 1.0 / 86400 * 0.6, QStringLiteral("2400:00:01")},
        {"h:mm", 164, QStringLiteral("h:mm"), 1.25, time},
        {"20 h:mm", 20, {}, 1.25, time},
    };
    for (const Case &c : cases) {
        QTest::addRow("%s", c.name) << c.format << c.code << c.value << c.shown << false;
        QTest::addRow("%s, via FreeXL", c.name) << c.format << c.code << c.value << c.shown << true;
    }
}

// A Chinese Excel writes its built-in dates and times (yyyy"年"m"月"d"日", h"时"mm"分" ...) without
// a FORMAT record: they read as the dates and times of a custom format do. An elapsed time reads
// as its whole hours. The number typed and a formula's result alike, read plainly or over FreeXL.
void TestWorkbookReader::chineseBuiltInsAndElapsedTimes()
{
    QFETCH(int, format);
    QFETCH(QString, code);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(bool, viaFreeXL);
    using namespace formulabook;
    Book book;
    if (!code.isEmpty())
        book.formats << qMakePair(format, code);
    QList<Cell> row{formatted(value, format), formula(value, format)};
    if (viaFreeXL)
        row << label(QStringLiteral("旧式文字"));
    QTemporaryDir dir;
    const QString path = write(dir.filePath(QStringLiteral("builtin.xls")), {texts({QStringLiteral("输入")}), row}, true, book);
    std::string plain, whole;
    QCOMPARE(readPlain(fileBytes(path), plain), !viaFreeXL);
    QVERIFY(readWorkbookCells(QFile::encodeName(path).constData(), whole));
    const QList<QStringList> read = decoded(whole);
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[1].value(0), shown);
    QCOMPARE(read[1].value(1), shown);
}

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "test_workbook_reader.moc"
