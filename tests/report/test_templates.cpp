// The shipped print templates show whole values: every number column holds 999999999.99 (the widest
// value up to 999,999,999.99 under the default masks, "0.##") and its negative, in the rows and in
// the bold 合计 row, without an ellipsis. Checked on the PDF the renderer writes, with pdftotext.
#include "platform/report/report.h"

#include <QDir>
#include <QPageSize>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv::report;

namespace {

const QString kWidest = QStringLiteral("999999999.99");
const QString kNegative = QStringLiteral("-999999999.99");

QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number columns are the right-aligned ones: quantities, prices and amounts.
bool isNumberColumn(const Column &c)
{
    return c.align == Align::Right;
}

} // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private slots:
    void numberColumnsHoldWholeValues_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = QDir(QStringLiteral(KV_TEMPLATES)).entryList({QStringLiteral("*.frf")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 80);
        for (const QString &f : files)
            QTest::newRow(qPrintable(f)) << f;
    }

    void numberColumnsHoldWholeValues()
    {
        QFETCH(QString, file);
        Template t;
        QString error;
        QVERIFY2(t.load(QStringLiteral(KV_TEMPLATES) + QLatin1Char('/') + file, &error), qPrintable(error));
        Data d;
        int numbers = 0, sums = 0;
        for (const Column &c : t.columns) {
            d.fields << c.field;
            if (isNumberColumn(c)) {
                ++numbers;
                if (c.sum) {
                    ++sums;
                    d.sums[c.field] = kWidest;
                }
            }
        }
        if (numbers == 0)
            return;  // a list without numbers (staff, partners)
        for (const QString &v : {kWidest, kNegative}) {
            QStringList row;
            for (const Column &c : t.columns)
                row << (isNumberColumn(c) ? v : QStringLiteral("甲"));
            d.rows << row;
        }
        // The whole table fits the page's width.
        double width = 0;
        for (const Column &c : t.columns)
            width += c.width;
        QSizeF paper = pageSizeOf(t.pageSize).size(QPageSize::Millimeter);
        if (t.landscape)
            paper.transpose();
        QVERIFY2(width <= paper.width() - t.marginLeft - t.marginRight + 0.01,
                 qPrintable(QStringLiteral("table %1 mm on a body of %2 mm").arg(width).arg(paper.width() - t.marginLeft - t.marginRight)));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        QVERIFY(Renderer(t, d).writePdf(pdf));
        // KORVANE_TEST_PICTURES: where the printed pages go for a person to look at.
        const QString sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
        if (!sink.isEmpty())
            QFile::copy(pdf, sink + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QStringLiteral(".pdf"));
        const QString text = pdfText(pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        QCOMPARE(text.count(kNegative), numbers);
        QCOMPARE(text.count(kWidest), 2 * numbers + sums);
    }
};

QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
