// Every print template the program ships, wherever it lies in the source tree:
// - its figures are whole on the page: every number column holds ±999999999.99 (the widest value up
//   to 999,999,999.99 under the default masks, "0.##") in its rows and in the bold 合计 row, the
//   months of the year tables too, on one line, smaller where it must be and no smaller. Checked on the
//   text of the PDF the renderer writes (pdftotext: no ellipsis, each figure whole) and on what its
//   drawing draws.
// - its codes and names are whole: every code, document number, barcode and date column holds the
//   widest the generated account set writes on one line in the template's font, and every name
//   column its longest name, on one line or broken onto two; read from what the drawing draws.
// - the documents and every other template of goods print a name of 16 ideographs and a spec like "500ml×24瓶/箱" whole,
//   on at most two lines of 6 pt or more, beside figures of ±999999999.99; the memos the template
//   leaves empty print a long address whole, no smaller than their box needs.
// - codes and specs as users type them, without a break point ("iPhone15ProMax256GB"), print whole
//   in every code, barcode and spec column, broken between their characters.
// - every field it prints is filled by every form that prints with it: the real forms are opened
//   over a fixture whose documents, goods, partners and staff have every column set, queried, and
//   printed; each column of the template must be among the printed fields with a value (a number
//   column's as a figure, every other one's as text), each memo
//   the template leaves empty must receive a text, and each [name] of a memo must resolve.
#include "testdb.h"
#include "pagerecorder.h"

#include "analysis/analysisform.h"
#include "platform/dialogs.h"
#include "platform/grid/columnfit.h"
#include "platform/report/report.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridprint.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/stocktakeentry.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documentnumber.h"
#include "stock/family/documenttype.h"
#include "stock/reports/reportforms.h"
#include "stock/views/stockviews.h"

#include <QAction>
#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace kv {
void registerAllForms();
}

using namespace kv;
using namespace kv::report;

namespace {

const QString kWidest = QStringLiteral("999999999.99");

// Every .frf below the source tree but the build trees.
QStringList shippedTemplates()
{
    QStringList out;
    const QString root = QStringLiteral(KV_SOURCE_DIR);
    QDirIterator it(root, {QStringLiteral("*.frf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (rel.startsWith(QLatin1String("build")) || rel.startsWith(QLatin1Char('.')) || rel.startsWith(QLatin1String("tests/")))
            continue;
        out << path;
    }
    out.sort();
    return out;
}

QString templateName(const QString &path) { return QFileInfo(path).completeBaseName(); }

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
bool isNumberColumn(const Column &c) { return c.align == Align::Right; }

// Codes (document numbers among them), barcodes and specs: texts a user types without break points.
bool isCodeOrSpec(const Column &c)
{
    return kv::isFixedFormField(c.field) || c.field.compare(QLatin1String("spgg"), Qt::CaseInsensitive) == 0;
}

// The data band's rows as drawn, without the column titles that head each page: the data rows in
// order, then the 合计 row.
QList<kvtest::PageRecorder::Row> bodyRows(const kvtest::PageRecorder &rec, const Template &t)
{
    QList<kvtest::PageRecorder::Row> out;
    int page = -1;
    for (const auto &r : rec.rows(kvtest::columnWidthsPx(t, rec.pxPerMm()))) {
        if (r.page != page) {
            page = r.page;  // the titles
            continue;
        }
        out << r;
    }
    return out;
}

// ---- the generated account set's codes and names ----

// Codes of a prefix and so many digits as the generator writes them, every one of its digits in
// turn standing for all of them: no code of that form is wider in any font.
QStringList codesOf(const QString &prefix, int digits)
{
    QStringList out;
    for (char d = '0'; d <= '9'; ++d)
        out << prefix + QString(digits, QLatin1Char(d));
    return out;
}

// The widest texts a field of the generated set holds, and whether they are codes (one line
// only) or names (which may break onto a second line); empty for free texts and figures.
QStringList generatedTexts(const QString &field, bool *code)
{
    const QString f = field.toLower();
    *code = true;
    if (f == QLatin1String("spbh"))
        return codesOf(QStringLiteral("SP"), 6) << QStringLiteral("SP000001") << QStringLiteral("SP050000");
    if (f == QLatin1String("sptxm"))
        return codesOf(QStringLiteral("69"), 11) << QStringLiteral("6901000000012") << QStringLiteral("6901000050000");
    if (f == QLatin1String("wldwbh"))
        return codesOf(QStringLiteral("WL"), 5) << QStringLiteral("WL02000");
    if (f == QLatin1String("rybh") || f == QLatin1String("jbrbh"))
        return codesOf(QStringLiteral("RY"), 4) << QStringLiteral("RY0500");
    if (f.endsWith(QLatin1String("ckbh")))
        return codesOf(QStringLiteral("CK"), 3);
    if (f == QLatin1String("djbh")) {
        QStringList out;
        for (const DocumentType &t : DocumentTypes::all())
            out << codesOf(t.prefix, 10) << DocumentNumber::format(t.prefix, QDate(2025, 12, 31), 9999);
        return out;
    }
    if (kv::isFixedFormField(f))  // the trees' codes: departments, categories, regions
        return codesOf(QStringLiteral("0000"), 4);
    if (f.endsWith(QLatin1String("rq")))
        return {QStringLiteral("2025-12-31"), QStringLiteral("2088-08-28"), QStringLiteral("2000-00-00")};
    *code = false;
    if (f == QLatin1String("spmc"))
        return {QStringLiteral("日用品商品50000"), QStringLiteral("日用品商品48888"), QStringLiteral("日用品商品00000")};
    if (f == QLatin1String("wldwmc"))
        return {QStringLiteral("王市第2000贸易公司"), QStringLiteral("王市第1888贸易公司"), QStringLiteral("王市第1000贸易公司")};
    if (f.endsWith(QLatin1String("xm")))
        return {QStringLiteral("王伟500"), QStringLiteral("王伟488"), QStringLiteral("王伟000")};
    if (f.endsWith(QLatin1String("ckmc")))
        return {QStringLiteral("20号仓库"), QStringLiteral("18号仓库"), QStringLiteral("00号仓库")};
    if (f == QLatin1String("spflmc") || f == QLatin1String("flmc"))
        return {QStringLiteral("日用品")};
    if (f == QLatin1String("bmmc") || f == QLatin1String("rybm") || f == QLatin1String("lxr_bm"))
        return {QStringLiteral("采购部")};
    if (f == QLatin1String("spgg"))
        return {QStringLiteral("1000ml"), QStringLiteral("800ml")};
    if (f == QLatin1String("spdwmc") || f == QLatin1String("kcdw"))
        return {QStringLiteral("个"), QStringLiteral("箱")};
    if (f == QLatin1String("rklb") || f == QLatin1String("cklb"))
        return {QStringLiteral("销售退货入库"), QStringLiteral("采购退货出库")};
    if (f == QLatin1String("dz"))
        return {QStringLiteral("工业路2000号"), QStringLiteral("工业路1888号")};
    if (f == QLatin1String("dh"))
        return {QStringLiteral("0571-80002000"), QStringLiteral("0571-80001888")};
    if (f == QLatin1String("lxr_lxdh"))
        return {QStringLiteral("13810002000"), QStringLiteral("13810001888")};
    return {};
}

// ---- fixture: every column of the rows the reports read is set ----

struct SchemaColumn { QString name, type; };

QHash<QString, QList<SchemaColumn>> schemaTables()
{
    QHash<QString, QList<SchemaColumn>> out;
    QFile f(QStringLiteral(KV_SOURCE_DIR "/schema/tables.tsv"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QStringList cells = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (cells.size() < 3 || cells[0].startsWith(QLatin1Char('#')))
            continue;
        out[cells[0]] << SchemaColumn{cells[1], cells[2]};
    }
    return out;
}

// A value for every column: the fixture's own codes where rows join, otherwise a text, 2 or today.
QVariant valueFor(const QString &table, const SchemaColumn &c, const QVariantMap &overrides)
{
    if (overrides.contains(c.name))
        return overrides.value(c.name);
    const QString n = c.name;
    if (c.type == QLatin1String("datetime"))
        return QDateTime(QDate::currentDate(), n == QLatin1String("kdrq") ? QTime(0, 0) : QTime(9, 30));
    if (c.type == QLatin1String("decimal"))
        return 2;
    if (c.type == QLatin1String("int"))
        return 1;
    if (n == QLatin1String("sfsh")) return QStringLiteral("Y");
    if (n == QLatin1String("sfzf") || n == QLatin1String("ty") || n.endsWith(QLatin1String("ty"))) return QStringLiteral("N");
    if (n.endsWith(QLatin1String("ckbh"))) return QStringLiteral("CK01");
    if (n.endsWith(QLatin1String("ckmc"))) return QStringLiteral("一号仓");
    if (n == QLatin1String("jbrbh") || n == QLatin1String("rybh")) return QStringLiteral("RY01");
    if (n == QLatin1String("jbrxm") || n == QLatin1String("ryxm")) return QStringLiteral("张三");
    if (n == QLatin1String("wldwbh")) return QStringLiteral("DW01");
    if (n == QLatin1String("wldwmc")) return QStringLiteral("甲公司");
    if (n == QLatin1String("bmbh")) return QStringLiteral("0001");
    if (n == QLatin1String("bmmc") || n == QLatin1String("rybm")) return QStringLiteral("采购部");
    if (n == QLatin1String("spbh")) return QStringLiteral("SP01");
    if (n == QLatin1String("spmc")) return QStringLiteral("螺丝");
    if (n == QLatin1String("spflbh")) return QStringLiteral("0001");
    if (n == QLatin1String("spflmc")) return QStringLiteral("五金");
    if (n == QLatin1String("spdwmc") || n == QLatin1String("kcdw") || n == QLatin1String("dw")) return QStringLiteral("个");
    if (n == QLatin1String("rklb")) return QStringLiteral("采购入库");
    if (n == QLatin1String("cklb")) return QStringLiteral("销售出库");
    if (n == QLatin1String("dqbh") || n == QLatin1String("hybh") || n == QLatin1String("flbh")) return QStringLiteral("0001");
    Q_UNUSED(table);
    return QStringLiteral("值") + n;
}

void insertRow(Database &db, const QHash<QString, QList<SchemaColumn>> &schema, const QString &table, const QVariantMap &overrides = {})
{
    QStringList names, marks;
    QVariantList values;
    for (const SchemaColumn &c : schema.value(table)) {
        if (c.type == QLatin1String("identity"))
            continue;
        names << c.name;
        marks << QStringLiteral("?");
        values << valueFor(table, c, overrides);
    }
    QVERIFY2(!names.isEmpty(), qPrintable(table));
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), values);
}

void fixture(Database &db)
{
    const auto schema = schemaTables();
    QVERIFY(!schema.isEmpty());
    insertRow(db, schema, QStringLiteral("sp_ckb"), {{"ckbh", "CK01"}, {"ckmc", "一号仓"}});
    insertRow(db, schema, QStringLiteral("sp_dwb"), {{"dwmc", "个"}});
    insertRow(db, schema, QStringLiteral("sp_rklbb"), {{"rklb", "采购入库"}});
    insertRow(db, schema, QStringLiteral("sp_cklbb"), {{"cklb", "销售出库"}});
    insertRow(db, schema, QStringLiteral("sp_bmb"), {{"bmbh", "0001"}, {"bmmc", "采购部"}});
    insertRow(db, schema, QStringLiteral("sp_flb"), {{"flbh", "0001"}, {"flmc", "五金"}});
    insertRow(db, schema, QStringLiteral("sp_dqb"), {{"dqbh", "0001"}, {"dqmc", "华东"}});
    insertRow(db, schema, QStringLiteral("sp_hyb"), {{"hybh", "0001"}, {"hymc", "制造"}});
    insertRow(db, schema, QStringLiteral("sp_ryb"), {});
    insertRow(db, schema, QStringLiteral("sp_wldwb"), {{"dqmc", "华东"}, {"hymc", "制造"}});
    insertRow(db, schema, QStringLiteral("sp_wldw_lxrb"), {{"xm", "王五"}});
    // SP01 is below its lower limit, SP02 above its upper one: both stock alarms list a goods.
    insertRow(db, schema, QStringLiteral("sp_spb"), {{"spkcxx", 100}, {"spkcsx", 1000}, {"spcbj", 1}});
    insertRow(db, schema, QStringLiteral("sp_spb"), {{"spbh", "SP02"}, {"spmc", "螺帽"}, {"spkcxx", 1}, {"spkcsx", 10}, {"spcbj", 1}});
    insertRow(db, schema, QStringLiteral("sp_spkcb"), {{"kcsl", 5}, {"qcsl", 1}});
    insertRow(db, schema, QStringLiteral("sp_spkcb"), {{"spbh", "SP02"}, {"kcsl", 500}, {"qcsl", 1}});
    // One document of every type, with one line.
    for (const DocumentType &t : DocumentTypes::all()) {
        const QString djbh = t.prefix + QStringLiteral("9901010001");
        insertRow(db, schema, t.headerTable(), {{"djbh", djbh}, {"ze", 6}});
        insertRow(db, schema, t.lineTable(), {{"djbh", djbh}, {"sl", 2}, {"dj", 3}, {"je", 6}, {"kcsl", 5}, {"pdsl", 4}, {"sysl", -1}});
    }
}

// What one form printed with one template.
struct Printed {
    QString form;
    Data data;
};

// ---- the checks of a template against what a form printed ----

QStringList unfilled(const Template &t, const Printed &p)
{
    QStringList out;
    const QString who = p.form + QStringLiteral(": ");
    for (const Column &c : t.columns) {
        const int i = p.data.fieldIndex(c.field);
        if (i < 0) {
            out << who + QStringLiteral("column %1 (%2) is not among the printed fields").arg(c.field, c.title);
            continue;
        }
        bool any = false;
        for (const QStringList &row : p.data.rows)
            any = any || !row.value(i).trimmed().isEmpty();
        if (!any)
            out << who + QStringLiteral("column %1 (%2) is empty on every row").arg(c.field, c.title);
        // The form says which of its fields are numbers: their values print as figures, on one
        // line; a code, a barcode or a name prints as text, whatever characters it holds.
        if (p.data.isNumberField(c.field) != isNumberColumn(c))
            out << who + QStringLiteral("column %1 (%2) prints as %3").arg(c.field, c.title, isNumberColumn(c) ? QStringLiteral("text") : QStringLiteral("a figure"));
    }
    static const QRegularExpression ref(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    auto known = [&p](const QString &key) {
        for (const QString &k : {QStringLiteral("PAGE"), QStringLiteral("PAGES"), QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("COUNT")})
            if (key.compare(k, Qt::CaseInsensitive) == 0) return true;
        if (key.startsWith(QLatin1String("SUM:"), Qt::CaseInsensitive))
            return p.data.fieldIndex(key.mid(4).trimmed()) >= 0;
        for (auto it = p.data.memos.begin(); it != p.data.memos.end(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0) return true;
        for (auto it = p.data.record.begin(); it != p.data.record.end(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (const Memo &m : t.memos) {
        QString given;
        bool supplied = false;
        for (auto it = p.data.memos.begin(); it != p.data.memos.end(); ++it)
            if (!m.name.isEmpty() && it.key().compare(m.name, Qt::CaseInsensitive) == 0) { given = it.value(); supplied = true; }
        if (m.text.trimmed().isEmpty() && given.trimmed().isEmpty())
            out << who + QStringLiteral("memo %1 is left empty").arg(m.name);
        if (supplied)
            continue;
        auto it = ref.globalMatch(m.text);
        while (it.hasNext()) {
            const QString key = it.next().captured(1).trimmed();
            if (!known(key))
                out << who + QStringLiteral("memo %1 names [%2], which nothing fills").arg(m.name, key);
        }
    }
    return out;
}

} // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils, scripts/deps.sh) is needed to read the printed text");
        m_files = shippedTemplates();
        // The templates of the document types, their reports, the lists, the stock views and the analyses.
        QVERIFY2(m_files.size() >= 107, qPrintable(QString::number(m_files.size())));
    }

    void figuresAreWhole_data();
    void figuresAreWhole();
    void codesAndNamesAreWhole();
    void goodsNamesAreWhole_data();
    void goodsNamesAreWhole();
    void typedCodesAndSpecsAreWhole_data();
    void typedCodesAndSpecsAreWhole();
    void textsAsTyped_data();
    void textsAsTyped();
    void everyFieldIsFilled();

private:
    QStringList m_files;
};

void TestTemplates::figuresAreWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("negativeSums");
    for (const QString &f : m_files) {
        const QString rel = QDir(QStringLiteral(KV_SOURCE_DIR)).relativeFilePath(f);
        QTest::newRow(qPrintable(rel + QStringLiteral(" +sums"))) << f << false;
        QTest::newRow(qPrintable(rel + QStringLiteral(" -sums"))) << f << true;
    }
}

void TestTemplates::figuresAreWhole()
{
    QFETCH(QString, path);
    QFETCH(bool, negativeSums);
    Template t;
    QString error;
    QVERIFY2(t.load(path, &error), qPrintable(error));
    Data d;
    // The widest figure in every number column, the months of the year tables too.
    QMap<QString, int> expected;  // figure text -> occurrences on the page
    for (const Column &c : t.columns) {
        d.fields << c.field;
        if (isNumberColumn(c))
            d.numberFields << c.field;
        if (isNumberColumn(c) && c.sum) {
            const QString v = kWidest;
            d.sums[c.field] = negativeSums ? QStringLiteral("-") + v : v;
            expected[d.sums[c.field]] += 1;
        }
    }
    if (expected.isEmpty() && std::none_of(t.columns.begin(), t.columns.end(), isNumberColumn))
        return;  // a list without figures (staff, partners)
    for (const QString &sign : {QString(), QStringLiteral("-")}) {
        QStringList row;
        for (const Column &c : t.columns) {
            if (!isNumberColumn(c)) {
                // The generated set's codes and names, so that the page shows them among the figures.
                bool code = false;
                const QStringList texts = generatedTexts(c.field, &code);
                row << (texts.isEmpty() ? QStringLiteral("甲") : code ? texts.last() : texts.first());
                continue;
            }
            const QString v = sign + kWidest;
            row << v;
            expected[v] += 1;
        }
        d.rows << row;
    }
    // The whole table fits the page's width.
    double width = 0;
    for (const Column &c : t.columns)
        width += c.width;
    QSizeF paper = pageSizeOf(t.pageSize).size(QPageSize::Millimeter);
    if (t.landscape)
        paper.transpose();
    const double body = paper.width() - t.marginLeft - t.marginRight;
    QVERIFY2(width <= body + 0.01, qPrintable(QStringLiteral("table %1 mm on a body of %2 mm").arg(width).arg(body)));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    QVERIFY(Renderer(t, d).writePdf(pdf));
    // KORVANE_TEST_PICTURES: where the printed pages go for a person to look at.
    const QString sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
    if (!sink.isEmpty())
        QFile::copy(pdf, sink + QLatin1Char('/') + templateName(path) + (negativeSums ? QStringLiteral("_neg") : QString()) + QStringLiteral(".pdf"));
    const QString text = pdfText(pdf);
    // The renderer writes its text into the PDF; a page without any is a broken print.
    QVERIFY2(!text.trimmed().isEmpty(), "the PDF holds no text");
    QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
    // Each figure whole: count the exact figures, the shorter ones inside the longer ones set apart.
    static const QRegularExpression figure(QStringLiteral("-?\\d+(?:\\.\\d+)?"));
    QMap<QString, int> found;
    auto it = figure.globalMatch(text);
    while (it.hasNext()) {
        const QString f = it.next().captured(0);
        if (expected.contains(f))
            found[f] += 1;
    }
    QCOMPARE(found, expected);

    // What the drawing drew in each figure cell: the figure whole on one line inside its frame, as
    // large as the frame allows up to the template's size.
    const auto rec = kvtest::recordPrint(t, d);
    const auto rows = bodyRows(*rec, t);
    const bool sums = std::any_of(t.columns.begin(), t.columns.end(), [](const Column &c) { return c.sum; });
    QCOMPARE(rows.size(), d.rows.size() + (sums ? 1 : 0));
    QStringList failures;
    for (int r = 0; r < rows.size(); ++r) {
        for (int i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            const QString want = r < d.rows.size() ? (isNumberColumn(c) ? d.rows[r][i] : QString()) : (c.sum ? d.sums.value(c.field) : QString());
            if (want.isEmpty())
                continue;
            const auto cell = rec->shown(rows[r].page, rows[r].cells[i]);
            const double needed = cell.neededPointSize(cellTextRect(rows[r].cells[i], rec->pxPerMm()), t.fontSize);
            if (cell.lines != QStringList{want} || !cell.inside || std::abs(cell.pointSize - needed) > 1.5 * cell.step)
                failures << QStringLiteral("%1 (%2 mm) draws \"%3\" as \"%4\" in %5 pt where %6 pt fits%7")
                                .arg(c.field).arg(c.width).arg(want, cell.lines.join(QLatin1Char('|'))).arg(cell.pointSize).arg(needed)
                                .arg(cell.inside ? QString() : QStringLiteral(", out of its frame"));
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TestTemplates::codesAndNamesAreWhole()
{
    QStringList failures;
    int codes = 0, names = 0;
    for (const QString &path : m_files) {
        Template t;
        QVERIFY2(t.load(path), qPrintable(path));
        // One row per text: each column its own texts in turn (its last once they run out), a
        // figure in the number columns.
        Data d;
        QList<QStringList> texts;
        QList<bool> isCode;
        int rows = 1;
        for (const Column &c : t.columns) {
            d.fields << c.field;
            if (isNumberColumn(c))
                d.numberFields << c.field;
            bool code = false;
            texts << generatedTexts(c.field, &code);
            isCode << code;
            rows = std::max(rows, int(texts.last().size()));
            if (!texts.last().isEmpty())
                (code ? codes : names) += 1;
        }
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int i = 0; i < t.columns.size(); ++i)
                row << (!texts[i].isEmpty() ? texts[i].value(std::min(r, int(texts[i].size()) - 1))
                                            : isNumberColumn(t.columns[i]) ? QStringLiteral("1") : QStringLiteral("甲"));
            d.rows << row;
        }
        const auto rec = kvtest::recordPrint(t, d);
        const auto drawn = bodyRows(*rec, t);
        if (drawn.size() < rows) {
            failures << QStringLiteral("%1: %2 rows drawn of %3").arg(templateName(path)).arg(drawn.size()).arg(rows);
            continue;
        }
        for (int i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            for (int r = 0; r < texts[i].size(); ++r) {
                const auto cell = rec->shown(drawn[r].page, drawn[r].cells[i]);
                // A code on one line in the template's own font; a name may go smaller or onto two.
                const bool ok = cell.inside && cell.joined() == texts[i][r]
                                && (isCode[i] ? cell.lines.size() == 1 && std::abs(cell.pointSize - t.fontSize) < 1e-6 : cell.lines.size() <= 2);
                if (ok)
                    continue;
                failures << QStringLiteral("%1: %2 (%3, %4 mm) prints \"%5\" as \"%6\" in %7 pt%8")
                                .arg(templateName(path), c.field, c.title).arg(c.width).arg(texts[i][r], cell.lines.join(QLatin1Char('|')))
                                .arg(cell.pointSize).arg(cell.inside ? QString() : QStringLiteral(", out of its frame"));
                break;  // one text per column tells
            }
        }
    }
    // Each template's codes and names were there to measure.
    QVERIFY2(codes >= 107 && names >= 107, qPrintable(QStringLiteral("%1 code and %2 name columns").arg(codes).arg(names)));
    for (const QString &f : failures)
        qWarning().noquote() << f;
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 columns cut").arg(failures.size())));
}

// The goods a counter works from: a name of 16 ideographs and a packing spec, whole on at most two
// lines of 6 pt or more, in the name and spec columns of the documents and of every other template
// that prints goods, while its figures keep ±999999999.99 whole on one line.
void TestTemplates::goodsNamesAreWhole_data()
{
    QTest::addColumn<QString>("path");
    int documents = 0;
    for (const QString &f : m_files) {
        Template t;
        QVERIFY(t.load(f));
        if (std::none_of(t.columns.begin(), t.columns.end(), [](const Column &c) { return c.field == QLatin1String("spmc"); }))
            continue;
        documents += templateName(f).endsWith(QLatin1String("gl")) ? 1 : 0;  // one per document type
        QTest::newRow(qPrintable(templateName(f))) << f;
    }
    QVERIFY(documents >= 20);
}

void TestTemplates::goodsNamesAreWhole()
{
    QFETCH(QString, path);
    Template t;
    QVERIFY(t.load(path));
    const QString name = QStringLiteral("特级天然矿泉水家庭量贩装组合特惠");
    const QString spec = QStringLiteral("500ml×24瓶/箱");
    QCOMPARE(name.size(), 16);
    Data d;
    for (const QString &sign : {QString(), QStringLiteral("-")}) {
        QStringList row;
        for (const Column &c : t.columns) {
            const QString f = c.field.toLower();
            row << (f == QLatin1String("spmc") ? name : f == QLatin1String("spgg") ? spec : isNumberColumn(c) ? sign + kWidest : QStringLiteral("甲"));
        }
        d.rows << row;
    }
    for (const Column &c : t.columns) {
        d.fields << c.field;
        if (isNumberColumn(c))
            d.numberFields << c.field;
        if (c.sum) d.sums[c.field] = QStringLiteral("-") + kWidest;
    }
    QVERIFY(d.fieldIndex(QStringLiteral("spmc")) >= 0);
    // The header's empty memos receive a long address, as a partner's may be.
    const QString address = QStringLiteral("浙江省杭州市西湖区文三路科技园7幢");
    for (const Memo &m : t.memos)
        if (m.text.isEmpty()) d.memos.insert(m.name, address);
    const QString sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
    if (!sink.isEmpty())
        Renderer(t, d).writePdf(sink + QLatin1Char('/') + templateName(path) + QStringLiteral("_names.pdf"));
    const auto rec = kvtest::recordPrint(t, d);
    const auto rows = bodyRows(*rec, t);
    QVERIFY(rows.size() >= 2);
    QStringList failures;
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            const QString want = d.rows[r][i];
            const bool figure = isNumberColumn(c);
            if (!figure && want != name && want != spec)
                continue;
            const auto cell = rec->shown(rows[r].page, rows[r].cells[i]);
            const bool ok = cell.inside && (figure ? cell.lines == QStringList{want} : cell.joined() == want && cell.lines.size() <= 2 && cell.pointSize >= 6);
            if (!ok)
                failures << QStringLiteral("%1 (%2 mm) draws \"%3\" as \"%4\" in %5 pt%6")
                                .arg(c.field).arg(c.width).arg(want, cell.lines.join(QLatin1Char('|'))).arg(cell.pointSize)
                                .arg(cell.inside ? QString() : QStringLiteral(", out of its frame"));
        }
    }
    // The address whole in each memo that receives it, inside its box, no smaller than the box needs.
    // A band's memos stand from its top: the page's top for the page header, below it the title,
    // below the last row the summary, and the footer at the foot of the printable area.
    const double k = rec->pxPerMm();
    for (const Memo &m : t.memos) {
        if (!m.text.isEmpty())
            continue;
        double top = 0;
        switch (m.band) {
        case Band::PageHeader: top = 0; break;
        case Band::Title: top = t.pageHeaderHeight * k; break;
        case Band::Summary: top = rows.last().cells.first().bottom(); break;
        case Band::PageFooter: top = (bodyHeight(t) - t.pageFooterHeight) * k; break;
        }
        const int page = m.band == Band::Summary ? rows.last().page : 0;
        const QRectF box(m.x * k, top + m.y * k, m.w * k, m.h * k);
        const auto memo = rec->shown(page, box);
        if (memo.joined() != address || !memo.inside || !memo.shrunkNoFurtherThanNeeded(memoTextRect(box, k), m.fontSize))
            failures << QStringLiteral("memo %1 (%2×%3 mm) draws \"%4\" in %5 pt%6")
                            .arg(m.name).arg(m.w).arg(m.h).arg(memo.lines.join(QLatin1Char('|'))).arg(memo.pointSize)
                            .arg(memo.inside ? QString() : QStringLiteral(", out of its box"));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// Codes and specs as users type them, without a break point, in every code, barcode and spec
// column: every character drawn, in order, nothing cut off and nothing dropped from the middle.
void TestTemplates::typedCodesAndSpecsAreWhole_data()
{
    QTest::addColumn<QString>("path");
    for (const QString &f : m_files) {
        Template t;
        QVERIFY(t.load(f));
        if (std::any_of(t.columns.begin(), t.columns.end(), [](const Column &c) { return isCodeOrSpec(c); }))
            QTest::newRow(qPrintable(templateName(f))) << f;
    }
}

void TestTemplates::typedCodesAndSpecsAreWhole()
{
    QFETCH(QString, path);
    Template t;
    QVERIFY(t.load(path));
    const QStringList codes = {QStringLiteral("Φ20×2.5mm×6000mm"), QStringLiteral("iPhone15ProMax256GB"),
                               QStringLiteral("ABC123456789XYZ"), QStringLiteral("BCD-215TMPK/A")};
    Data d;
    for (const Column &c : t.columns) {
        d.fields << c.field;
        if (isNumberColumn(c))
            d.numberFields << c.field;
    }
    for (const QString &code : codes) {
        QStringList row;
        for (const Column &c : t.columns)
            row << (isCodeOrSpec(c) ? code : isNumberColumn(c) ? QStringLiteral("1") : QStringLiteral("甲"));
        d.rows << row;
    }
    const QString sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
    if (!sink.isEmpty())
        Renderer(t, d).writePdf(sink + QLatin1Char('/') + templateName(path) + QStringLiteral("_codes.pdf"));
    const auto rec = kvtest::recordPrint(t, d);
    const auto rows = bodyRows(*rec, t);
    QVERIFY(rows.size() >= codes.size());
    QStringList failures;
    for (int r = 0; r < codes.size(); ++r) {
        for (int i = 0; i < t.columns.size(); ++i) {
            const Column &c = t.columns[i];
            if (!isCodeOrSpec(c))
                continue;
            const auto cell = rec->shown(rows[r].page, rows[r].cells[i]);
            if (cell.joined() != codes[r] || !cell.inside)
                failures << QStringLiteral("%1 (%2, %3 mm) draws \"%4\" as \"%5\" in %6 pt%7")
                                .arg(c.field, c.title).arg(c.width).arg(codes[r], cell.lines.join(QLatin1Char('|'))).arg(cell.pointSize)
                                .arg(cell.inside ? QString() : QStringLiteral(", out of its frame"));
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

// What goods look like as users type them, in the columns of the templates where they were seen
// misprinted (商品盘点单 sppdgl, 商品入库单 sprkgl, their detail and summary reports): each text prints as it
// would be written by hand in its box, on the lines given, at the size given or larger and never
// above the template's, a text shown whole as large as those lines fit. Codes of digits alone are
// text, not figures: they keep 6 pt and more, broken where they must be. A code after Chinese
// starts its own line; a number is never parted while a layout keeping it whole fits down to 5.5
// pt, whatever its breaks. The text's own places (after a joining hyphen too) are all of one rank
// and the lines as few as filling them gives; lines are measured as drawn, kerning included. Below
// 6 pt the better places still come first; no line starts with closing punctuation or a hyphen
// unless the text would be cut otherwise, a minus before a digit being the number's sign; a text of
// three lines or fewer ends them between words where a layout of as many lines does; each line is
// as full as it can be, giving room up only to keep a number with its unit or a unit or ideograph
// (with its punctuation) off a line of its own; a text too long even at 5.5 pt is cut there, each
// line at the farthest of its best places. The same digits in a number column are a figure: one
// line, smaller.
void TestTemplates::textsAsTyped_data()
{
    QTest::addColumn<QString>("tmpl");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("minPt");
    QTest::addColumn<double>("maxPt");
    QTest::addColumn<bool>("heading");
    QTest::addColumn<QStringList>("wider");
    // tmpl: a shipped template's short name, or its path in the source tree; maxPt 0: the template's size;
    // heading: the text is the column's title; wider: lines too wide for the box at the size drawn.
    struct Case { const char *name, *tmpl, *field, *text; QStringList lines; double minPt, maxPt = 0; bool heading = false; QStringList wider = {}; };
    auto s = [](const char *t) { return QString::fromUtf8(t); };
    const QList<Case> cases = {
        {"EAN-13 code", "sppdgl", "spbh", "6901234567892", {s("6901234567"), s("892")}, 6.5},
        {"EAN-13 code, stock-in", "sprkgl", "spbh", "6901234567892", {s("6901234567"), s("892")}, 6.5},
        {"EAN-13 in a 14 mm spec", "sppdhz", "spgg", "6901234567892", {s("690123456"), s("7892")}, 6.5},
        {"20-digit barcode", "sppdgl", "spbh", "69012345678901234567", {s("6901234567"), s("8901234567")}, 6.5},
        {"20-digit barcode, stock-in", "sprkgl", "spbh", "69012345678901234567", {s("6901234567"), s("8901234567")}, 6.5},
        {"20-digit barcode, count detail", "sppdmx", "spbh", "69012345678901234567", {s("6901234567"), s("8901234567")}, 6.5},
        {"20-digit barcode, count summary", "sppdhz", "sptxm", "69012345678901234567", {s("690123456789012"), s("34567")}, 6.5},
        {"11-digit code", "sppdgl", "spbh", "13800138000", {s("13800138000")}, 6},
        // A hyphen stays with what precedes it: a line starting "-215" reads as a minus.
        {"model after Chinese", "sppdgl", "spgg", "海尔冰箱BCD-215TMPK/A", {s("海尔冰箱BCD-"), s("215TMPK/A")}, 6},
        {"model after Chinese, stock-in", "sprkgl", "spgg", "海尔冰箱BCD-215TMPK/A", {s("海尔冰箱BCD-"), s("215TMPK/A")}, 6},
        {"hyphenated spec, stock-in", "sprkgl", "spgg", "DN50-PN16-304不锈钢", {s("DN50-PN16-"), s("304不锈钢")}, 6.5},
        {"hyphenated spec, count sheet", "sppdgl", "spgg", "DN50-PN16-304不锈钢", {s("DN50-PN16-"), s("304不锈钢")}, 6.5},
        {"model after Chinese, count summary", "sppdhz", "spmc", "苹果手机iPhone15ProMax256GB", {s("苹果手机iPhone"), s("15ProMax256GB")}, 6.5},
        {"model after Chinese, stock-in detail", "sprkmx", "spmc", "苹果手机iPhone15ProMax256GB", {s("苹果手机iPhone"), s("15ProMax256GB")}, 6.5},
        {"spec after Chinese", "sppdgl", "spmc", "钢管Φ20×2.5mm×6000mm", {s("钢管"), s("Φ20×2.5mm×6000mm")}, 6},
        {"spec before Chinese", "sprkgl", "spmc", "DN50-PN16-304不锈钢", {s("DN50-PN16-304"), s("不锈钢")}, 6.5},
        {"model between Chinese", "sprkgl", "spmc", "飞利浦HX6730/02电动牙刷", {s("飞利浦HX6730/02电"), s("动牙刷")}, 6.5},
        {"spec alone", "sppdgl", "spgg", "Φ20×2.5mm×6000mm", {s("Φ20×2.5mm"), s("×6000mm")}, 6},
        {"pack led by a number", "sppdgl", "spgg", "1000ml×12瓶/箱", {s("1000ml×12"), s("瓶/箱")}, 6.5},
        {"flange led by a code", "sprkgl", "spgg", "DN100PN16法兰", {s("DN100PN16"), s("法兰")}, 6.5},
        // Lines measured as drawn, kerning included: no smaller than they fit. The code whole where a
        // layout between words fits: not parted after its hyphen ("YJV22-" over "3×185电缆").
        {"cable led by a code", "sppdgl", "spgg", "YJV22-3×185电缆", {s("YJV22-3×185"), s("电缆")}, 6.55},
        {"kerned Latin name, monthly stock-out", "spckybb", "spmc", "苹果手机iPhone15ProMax256GB", {s("苹果手机iPhone15ProMax256GB")}, 8.65},
        {"tile led by a size", "sprkgl", "spgg", "600×600mm地砖", {s("600×600mm"), s("地砖")}, 6},
        {"model alone", "sppdgl", "spgg", "iPhone15ProMax256GB", {s("iPhone15"), s("ProMax256GB")}, 6},
        {"Latin name with blanks", "sppdgl", "spmc", "Apple iPhone 15 Pro Max 256GB", {s("Apple iPhone 15 Pro"), s("Max 256GB")}, 6.5},
        {"date with time", "sppdmx", "kdrq", "2025-12-31 10:20:30", {s("2025-12-31"), s("10:20:30")}, 6.5},
        {"date with time, checked", "sppdmx", "shrq", "2025-12-31 10:20:30", {s("2025-12-31"), s("10:20:30")}, 6.5},
        // Where nothing fits at 6 pt the better places still come first: a model's words kept whole
        // rather than "S2" over "4 Ultra", a length whole rather than "2.5m" over "m".
        {"name below 6 pt, count summary", "sppdhz", "spmc", "Samsung Galaxy S24 Ultra 512GB 钛灰色", {s("Samsung Galaxy S24"), s("Ultra 512GB 钛灰色")}, 5.5},
        {"spec below 6 pt, count summary", "sppdhz", "spgg", "Φ20×2.5mm×6000mm", {s("Φ20×2.5mm"), s("×6000mm")}, 5.5},
        // A number split is the last resort: "2" over "7英寸" reads as 7 inches; the text's own place
        // below 6 pt wins over it at 6 pt or more, as any place does ("ABC" over "123456789XYZ").
        {"name with a number split", "sppdhz", "spmc", "三星（Samsung）27英寸4K高清显示器", {s("三星（Samsung）"), s("27英寸4K高清显示器")}, 5.5},
        {"code alone", "sprkgl", "spgg", "ABC123456789XYZ", {s("ABC"), s("123456789XYZ")}, 5.5},
        // No line starts with closing punctuation or a slash, nor ends with an opening bracket.
        {"monitor spec", "sppdhz", "spgg", "27英寸，IPS;3840×2160", {s("27英寸，IPS;"), s("3840×2160")}, 5.5},
        // A number keeps its unit where a place as good fits.
        {"count with its measure word", "sppdgl", "spgg", "抽纸3层/120抽×6包；整提", {s("抽纸3层/120抽"), s("×6包；整提")}, 6},
        {"name with a count", "sppdgl", "spmc", "维达抽纸3层/120抽×6包；整提装", {s("维达抽纸3层/120抽"), s("×6包；整提装")}, 6.5},
        // The text's own places are all alike, each line as full as it fits between words; a number
        // keeps its unit.
        {"monitor, transfer", "spdbgl", "spmc", "三星（Samsung）27英寸显示器,4K/60Hz；IPS屏", {s("三星（Samsung）27英寸"), s("显示器,4K/60Hz；IPS屏")}, 6.5},
        {"monitor, loss", "spbsgl", "spmc", "三星（Samsung）27英寸显示器,4K/60Hz；IPS屏", {s("三星（Samsung）27英寸"), s("显示器,4K/60Hz；IPS屏")}, 6.5},
        {"tissue pack, transfer", "spdbgl", "spmc", "维达(Vinda)抽纸:3层,120抽×6包；整提装", {s("维达(Vinda)抽纸:3层,120抽"), s("×6包；整提装")}, 6.5},
        {"bolt, transfer", "spdbgl", "spgg", "M8×25-8.8级-镀锌", {s("M8×25-8.8级-"), s("镀锌")}, 6.5},
        // Narrower, the layouts between words are weighed down to 6 pt before the grade is parted
        // from its size after the hyphen ("M8×25-" over "8.8级-镀锌").
        {"bolt, purchase order detail", "cgddmx", "spgg", "M8×25-8.8级-镀锌", {s("M8×25-8.8级-"), s("镀锌")}, 6},
        {"bolt, purchase return detail", "cghhmx", "spgg", "M8×25-8.8级-镀锌", {s("M8×25-8.8级-"), s("镀锌")}, 6},
        {"bolt, count sheet", "sppdgl", "spgg", "M8×25-8.8级-镀锌", {s("M8×25-8.8级-"), s("镀锌")}, 6},
        // A word whole where a blank fits at 6 pt or more.
        {"company name, transfer detail", "spdbmx", "spmc", "Samsung (China) Investment Co., Ltd. 上海分公司",
         {s("Samsung (China) Investment"), s("Co., Ltd. 上海分公司")}, 6},
        // A line gives room up to keep a unit or an ideograph off a line of its own.
        {"pack in a 14 mm spec", "sppdhz", "spgg", "1000ml×12瓶/箱", {s("1000ml×12"), s("瓶/箱")}, 6},
        {"heading of a 9 mm column", "sppdmx", "spdwmc", "库存单位", {s("库存"), s("单位")}, 6, 0, true},
        // Too long even at 5.5 pt: set at 5.5 pt, each line ending at its best place, "…" last.
        {"name cut, count summary", "sppdhz", "spmc", "Samsung Galaxy S24 Ultra 512GB 钛灰色 5G双卡双待全网通",
         {s("Samsung Galaxy S24"), s("Ultra 512GB 钛灰色…")}, 5.5, 5.5},
        {"spec cut, count summary", "sppdhz", "spgg", "钢管Φ20×2.5mm×6000mm", {s("钢管"), s("Φ20×…")}, 5.5, 5.5},
        // A cut line ends at the farthest of its best places: as much shown as the box holds.
        {"monitor cut, count summary", "sppdhz", "spmc", "三星（Samsung）27英寸显示器,4K/60Hz；IPS屏", {s("三星（Samsung）"), s("27英寸显示器,4K/…")}, 5.5, 5.5},
        // Where the text would be cut otherwise, a line starts with the slash.
        {"can pack, count summary", "sppdhz", "spgg", "330ml×24罐/箱（整箱）", {s("330ml×24罐"), s("/箱（整箱）")}, 5.5, 6},
        {"air conditioner cut, count summary", "sppdhz", "spmc", "美的（Midea）1.5匹变频空调挂机KFR-35GW",
         {s("美的（Midea）1.5匹"), s("变频空调挂机…")}, 5.5, 5.5},
        // Nor inside the unit: "27英" over "寸…".
        {"monitor cut, stock price list", "stock/views/report/sp_kcbj1", "spgg", "三星（Samsung）27英寸显示器,4K/60Hz；IPS屏",
         {s("三星（Samsung）"), s("27英寸显示器,4K/…")}, 5.5, 5.5},
        // A decimal is a number, whatever break the line-breaking rules report after its "1.": the
        // pack's count keeps its measure word only where "箱" would stand alone otherwise.
        {"decimal pack, stock-in", "sprkgl", "spgg", "1.5L×6瓶/箱", {s("1.5L×6"), s("瓶/箱")}, 6},
        {"decimal pack, stock-out", "spckgl", "spgg", "1.5L×6瓶/箱", {s("1.5L×6"), s("瓶/箱")}, 6},
        {"decimal pack, count summary", "sppdhz", "spgg", "1.5L×6瓶/箱", {s("1.5L×6"), s("瓶/箱")}, 6},
        // A number whole below 6 pt wins over a larger size that parts it: the grade reads 304.
        {"steel sheet, count summary", "sppdhz", "spgg", "不锈钢板304-2B 1.5mm", {s("不锈钢板304-"), s("2B 1.5mm")}, 5.5},
        // Each line as full as it fits, as a clerk writes: no word parted to make the lines even.
        {"tea, stock-in detail", "sprkmx", "spmc", "康师傅冰红茶500ml", {s("康师傅冰红茶"), s("500ml")}, 6.5},
        {"tea, stock-out detail", "spckmx", "spmc", "康师傅冰红茶500ml", {s("康师傅冰红茶"), s("500ml")}, 6.5},
        {"water, stock-in", "sprkgl", "spmc", "农夫山泉饮用天然水550ml×24瓶/箱", {s("农夫山泉饮用天然水"), s("550ml×24瓶/箱")}, 6.5},
        {"soda, purchase order list", "cgddgl", "spmc", "可口可乐（Coca-Cola）汽水330ml×24罐/箱",
         {s("可口可乐（Coca-Cola）汽水"), s("330ml×24罐/箱")}, 6.5},
        // A text of three lines or fewer ends its lines between words wherever a layout of as many
        // lines at its size does, Chinese words as the dictionary has them ("高清", "显示器", "不锈钢"),
        // a word in brackets with its brackets; each line then as full as it fits.
        {"monitor's words, partner column", "jcdmx", "wldwmc", "三星（Samsung）27英寸4K高清显示器", {s("三星（Samsung）27英寸4K"), s("高清显示器")}, 6.5},
        {"monitor's words, contacts' partner column", "wldwxx_lxr", "wldwmc", "三星（Samsung）27英寸4K高清显示器",
         {s("三星（Samsung）27英寸4K高清"), s("显示器")}, 6.5},
        {"spec's words, stock-out", "spckgl", "spmc", "DN50-PN16-304不锈钢", {s("DN50-PN16-304"), s("不锈钢")}, 6.5},
        {"can pack's word in brackets", "spckgl", "spmc", "330ml×24罐/箱（整箱）", {s("330ml×24罐/箱"), s("（整箱）")}, 6.5},
        {"soda's pack, contacts' remark", "wldwxx_lxr", "lxr_bz", "可口可乐（Coca-Cola）汽水330ml×24罐/箱（整箱）",
         {s("可口可乐（Coca-Cola）汽水330ml×24罐/箱"), s("（整箱）")}, 6.5},
        // Where no layout of as many lines keeps every word at the size drawn (each needs one of the
        // lines `wider`), the lines fill.
        {"soda filled, count sheet", "sppdgl", "spmc", "可口可乐（Coca-Cola）汽水330ml×24罐/箱（整箱）",
         {s("可口可乐（Coca-Cola）汽"), s("水330ml×24罐/箱（整箱）")}, 5.5, 0, false, {s("可口可乐（Coca-Cola）汽水"), s("汽水330ml×24罐/箱（整箱）")}},
        // A cut text's lines end between words too: not "…汽" over "水…".
        {"soda cut, monthly stock-out", "spckybb", "spbz", "可口可乐（Coca-Cola）汽水330ml×24罐/箱（整箱）",
         {s("可口可乐（Coca-Cola）"), s("汽水330ml×24罐/箱…")}, 5.5, 5.5},
        // A lone character counts the punctuation that sticks to it: "件!" is one.
        {"limit with its mark", "jcdmx", "wldwmc", "「特价」商品：(限量)/每人[2]件!", {s("「特价」商品：(限量)/每人"), s("[2]件!")}, 6.5},
        // A minus before a digit is the number's sign: "公差：" over "-0.25mm" at the row's size, not
        // "公差：-0.25" over "mm" or "公" over "差：-0.25mm" smaller.
        {"tolerance, stock-out detail", "spckmx", "kcdw", "公差：-0.25mm", {s("公差："), s("-0.25mm")}, 6.75},
        {"tolerance, count summary", "sppdhz", "spgg", "公差：-0.25mm", {s("公差："), s("-0.25mm")}, 6.75},
        {"tolerance, count sheet", "sppdgl", "spgg", "公差：-0.25mm", {s("公差："), s("-0.25mm")}, 6.75},
        {"temperature range", "sppdmx", "kdrq", "温度：-18℃～-25℃", {s("温度：-18℃～"), s("-25℃")}, 6.75},
        {"count difference", "sppdgl", "spgg", "盘点差异：-838.69袋", {s("盘点差异："), s("-838.69袋")}, 6.75},
        // After an ideograph too: Chinese joins no words with a hyphen, so "速冻水饺-" over "18℃保存"
        // would read as a joined word and 18 degrees above zero. The number whole wins over a larger
        // size that parts its sign, as any number does: in the 12 mm remark "-18℃保存" and
        // "-838.69袋" take a step less than "速冻水饺-" over "18℃保存" did.
        {"frozen food, loss remark", "spbsgl", "bz", "速冻水饺-18℃保存", {s("速冻水饺"), s("-18℃保存")}, 6.5},
        {"frozen food, stock-out spec", "spckgl", "spgg", "速冻水饺-18℃保存", {s("速冻水饺"), s("-18℃保存")}, 6.75},
        {"return, loss remark", "spbsgl", "bz", "退货-12.50kg", {s("退货"), s("-12.50kg")}, 6.75},
        {"return, stock-out spec", "spckgl", "spgg", "退货-12.50kg", {s("退货"), s("-12.50kg")}, 6.75},
        {"stock adjustment, loss remark", "spbsgl", "bz", "库存调整-838.69袋", {s("库存调整"), s("-838.69袋")}, 6.5},
        {"stock adjustment, stock-out spec", "spckgl", "spgg", "库存调整-838.69袋", {s("库存调整"), s("-838.69袋")}, 6.75},
        // A hyphen after a Latin letter or a digit still joins: "-215" and "-2B" start no line.
        {"model, loss remark", "spbsgl", "bz", "冰箱BCD-215TMPK", {s("冰箱BCD-"), s("215TMPK")}, 6.75},
        {"model, stock-out spec", "spckgl", "spgg", "海尔冰箱BCD-215TMPK", {s("海尔冰箱BCD-"), s("215TMPK")}, 6},
        {"steel grade, loss remark", "spbsgl", "bz", "SUS304-2B", {s("SUS304-"), s("2B")}, 6.75},
        {"steel sheet, stock-out spec", "spckgl", "spgg", "不锈钢板304-2B 1.5mm", {s("不锈钢板304-"), s("2B 1.5mm")}, 6.25},
        // Full-width letters and digits are letters and digits: a hyphen between them joins as
        // between half-width ones, a line ending after it and none starting with it ("ＢＣＤ-" over
        // "２１５", not "ＢＣＤ" over "-２１５", minus 215; "３０４-" over "２Ｂ", not "３０４-２" over a
        // lone "Ｂ"), though only where the code cannot stand whole after the name ("冰箱" over
        // "ＢＣＤ-２１５ＴＭＰＫ") nor on one line of 6 pt or more. The full-width hyphen-minus too; after
        // an ideograph it is the number's sign as "-" is, and the signed number stands whole on a line
        // of its own. Each as large as its lines fit (checked below for every whole text), so no size
        // is written here but the smallest.
        {"full-width model, loss spec", "spbsgl", "spgg", "冰箱ＢＣＤ-２１５ＴＭＰＫ", {s("冰箱ＢＣＤ-"), s("２１５ＴＭＰＫ")}, 5.5},
        {"full-width model, count sheet spec", "sppdgl", "spgg", "冰箱ＢＣＤ-２１５ＴＭＰＫ", {s("冰箱ＢＣＤ-"), s("２１５ＴＭＰＫ")}, 5.5},
        {"full-width model, count summary name", "sppdhz", "spmc", "冰箱ＢＣＤ-２１５ＴＭＰＫ", {s("冰箱ＢＣＤ-"), s("２１５ＴＭＰＫ")}, 5.5},
        {"full-width model, stock-out name", "spckgl", "spmc", "冰箱ＢＣＤ-２１５ＴＭＰＫ", {s("冰箱"), s("ＢＣＤ-２１５ＴＭＰＫ")}, 6},
        {"full-width steel grade, loss remark", "spbsgl", "bz", "３０４-２Ｂ", {s("３０４-"), s("２Ｂ")}, 5.5},
        // One smaller line of 6 pt or more before the grade parted after its hyphen at a larger size.
        {"full-width steel grade, count summary", "sppdhz", "spgg", "３０４-２Ｂ", {s("３０４-２Ｂ")}, 6},
        {"full-width hyphen, loss name", "spbsgl", "spmc", "冰箱ＢＣＤ－２１５ＴＭＰＫ", {s("冰箱"), s("ＢＣＤ－２１５ＴＭＰＫ")}, 6},
        // The grade whole after the name, though the first line could take it with its hyphen.
        {"full-width hyphen, purchase order spec", "cgddgl", "spgg", "不锈钢板３０４－２Ｂ", {s("不锈钢板"), s("３０４－２Ｂ")}, 5.5},
        {"full-width hyphen, purchase summary spec", "cgddhz", "spgg", "不锈钢板３０４－２Ｂ", {s("不锈钢板"), s("３０４－２Ｂ")}, 6},
        {"full-width hyphen, purchase detail unit", "cgddmx", "spdwmc", "３０４－２Ｂ", {s("３０４－"), s("２Ｂ")}, 5.5},
        {"full-width sign, stock-out spec", "spckgl", "spgg", "速冻水饺－１８℃保存", {s("速冻水饺"), s("－１８℃保存")}, 5.5},
        {"full-width digits, stock-out spec", "spckgl", "spgg", "速冻水饺-１８℃保存", {s("速冻水饺"), s("-１８℃保存")}, 5.5},
        // A number in full-width digits is a number, its point "．" and its sign too, laid out as its
        // half-width form is: never "１．" over "５ｋｇ" (5 kg), "余额－１２．" over "５０元", nor a line
        // starting with the point. Where the number fits only apart from its unit it stands whole
        // before it; where no line holds the signed number, its sign goes before its digits do.
        {"full-width decimal, loss remark", "spbsgl", "bz", "１．５ｋｇ", {s("１．５"), s("ｋｇ")}, 5.5},
        {"full-width decimal after its label, loss remark", "spbsgl", "bz", "备注：１．５ｋｇ", {s("备注："), s("１．５ｋｇ")}, 5.5},
        {"full-width amount, loss spec", "spbsgl", "spgg", "余额－１２．５０元", {s("余额"), s("－１２．５０元")}, 5.5},
        {"full-width amount, sales summary spec", "analysis/report/sp_spxshz", "spgg", "余额－１２．５０元", {s("余额"), s("－１２．５０元")}, 5.5},
        {"full-width signed decimal, purchase order remark", "cgddgl", "bz", "速冻水饺－１８．５℃保存", {s("速冻水饺－"), s("１８．５℃保存")}, 5.5},
        // Where no layout keeps it whole and its sign alone does not help, its digits part; still no
        // line starts with its point.
        {"full-width amount parted, loss remark", "spbsgl", "bz", "余额－１２．５０元", {s("余额－１"), s("２．５０元")}, 5.5},
        // A number keeps its measure word where a line can end after the hyphen before it: the bolt's
        // grade "８.８级" whole, not "…８.８" over a lone "级", where the whole does not stand on one line
        // of 6 pt or more (18 and 19 mm); where it does (20 mm and wider), it does. The half-width form,
        // narrower, stands on one line where the full-width one takes two, and breaks as it does where
        // it takes two.
        {"full-width bolt, loss spec", "spbsgl", "spgg", "Ｍ８×２５-８.８级", {s("Ｍ８×２５-"), s("８.８级")}, 5.5},
        {"full-width bolt, sales summary spec", "analysis/report/sp_spxshz", "spgg", "Ｍ８×２５-８.８级", {s("Ｍ８×２５-"), s("８.８级")}, 5.5},
        {"full-width bolt, purchase order spec", "cgddgl", "spgg", "Ｍ８×２５-８.８级", {s("Ｍ８×２５-８.８级")}, 6},
        {"full-width bolt, count summary name", "sppdhz", "spmc", "Ｍ８×２５-８.８级", {s("Ｍ８×２５-８.８级")}, 6},
        {"full-width bolt with its point, purchase price spec", "analysis/report/sp_cgjgfxb", "spgg", "Ｍ８×２５－８．８级", {s("Ｍ８×２５－８．８级")}, 6},
        {"bolt, loss spec", "spbsgl", "spgg", "M8×25-8.8级", {s("M8×25-8.8级")}, 5.5},
        {"bolt, count summary spec", "sppdhz", "spgg", "M8×25-8.8级", {s("M8×25-"), s("8.8级")}, 5.5},
        {"bolt, loss remark", "spbsgl", "bz", "M8×25-8.8级", {s("M8×25-"), s("8.8级")}, 5.5},
        // A code, date or phone number after a name or label stands whole on its own line where that
        // fits at 6 pt or more, and alone on one line down to 6 pt; it parts after its hyphen only
        // where neither fits.
        {"model after its name, purchase order spec", "cgddgl", "spgg", "海尔冰箱BCD-215TMPK/A", {s("海尔冰箱"), s("BCD-215TMPK/A")}, 6},
        {"date after its label, loss spec", "spbsgl", "spgg", "生产日期2025-03-15", {s("生产日期"), s("2025-03-15")}, 6},
        {"phone after its label, transfer spec", "spdbgl", "spgg", "客服电话010-12345678", {s("客服电话"), s("010-12345678")}, 6},
        {"phone, purchase order detail spec", "cgddmx", "spgg", "010-12345678", {s("010-12345678")}, 6},
        {"phone, loss remark", "spbsgl", "bz", "010-12345678", {s("010-"), s("12345678")}, 6},
        {"hyphenated spec, loss spec", "spbsgl", "spgg", "DN50-PN16-304不锈钢", {s("DN50-PN16-304"), s("不锈钢")}, 6},
        // A full-width amount with its thousands comma is one number.
        {"full-width amount, transfer summary spec", "spdbhz", "spgg", "调拨金额１２，５００．００", {s("调拨金额"), s("１２，５００．００")}, 6},
        {"EAN-13 figure in a number column", "sppdgl", "kcsl", "6901234567892", {s("6901234567892")}, 0},
        {"20-digit figure in a number column", "sprkgl", "je", "69012345678901234567", {s("69012345678901234567")}, 0},
    };
    for (const Case &c : cases)
        QTest::newRow(c.name) << s(c.tmpl) << s(c.field) << s(c.text) << c.lines << c.minPt << c.maxPt << c.heading << c.wider;
}

void TestTemplates::textsAsTyped()
{
    QFETCH(QString, tmpl);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(double, minPt);
    QFETCH(double, maxPt);
    QFETCH(bool, heading);
    QFETCH(QStringList, wider);
    Template t;
    // A template of another folder is named by its path in the source tree.
    QVERIFY(t.load(tmpl.contains(QLatin1Char('/')) ? QStringLiteral(KV_SOURCE_DIR "/") + tmpl + QStringLiteral(".frf")
                                                    : QStringLiteral(KV_SOURCE_DIR "/platform/report/templates/sp_") + tmpl + QStringLiteral(".frf")));
    // The text in its column, figures in the number columns, the rest short.
    Data d;
    QStringList row;
    int at = -1;
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column &c = t.columns[i];
        d.fields << c.field;
        if (isNumberColumn(c))
            d.numberFields << c.field;
        if (c.field == field)
            at = i;
        row << (c.field == field && !heading ? text : isNumberColumn(c) ? QStringLiteral("-") + kWidest : QStringLiteral("甲"));
    }
    QVERIFY2(at >= 0, qPrintable(field));
    if (heading)
        t.columns[at].title = text;
    d.rows << row;
    const auto rec = kvtest::recordPrint(t, d);
    const auto rows = heading ? rec->rows(kvtest::columnWidthsPx(t, rec->pxPerMm())) : bodyRows(*rec, t);
    QVERIFY(!rows.isEmpty());
    const auto cell = rec->shown(rows[0].page, rows[0].cells[at]);
    const QString seen = cell.lines.join(QLatin1Char('|')) + QStringLiteral(" in %1 pt").arg(cell.pointSize);
    QVERIFY2(cell.inside, qPrintable(seen));
    QVERIFY2(cell.lines == lines, qPrintable(seen));
    QVERIFY2(cell.pointSize >= minPt && cell.pointSize <= (maxPt > 0 ? maxPt : t.fontSize), qPrintable(seen));
    const QRectF box = cellTextRect(rows[0].cells[at], rec->pxPerMm());
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(cell.pointSize);
    const QFontMetricsF drawn(QFont(font, rec.get()), rec.get());
    for (const QString &line : wider)
        QVERIFY2(drawn.horizontalAdvance(line) > box.width(), qPrintable(line + QStringLiteral(" fits: ") + seen));
    if (minPt == 0)  // a figure: as large as its room allows
        QVERIFY2(std::abs(cell.pointSize - cell.neededPointSize(box, t.fontSize)) <= 1.5 * cell.step,
                 qPrintable(seen));
    else if (!lines.last().endsWith(QChar(0x2026)))  // a text whole: as large as its lines fit
        QVERIFY2(cell.shrunkNoFurtherThanNeeded(box, t.fontSize), qPrintable(seen));
}

void TestTemplates::everyFieldIsFilled()
{
    KV_FRESH_ACCOUNT_SET(a);
    QTemporaryDir home;  // no user copies: the shipped templates print
    qputenv("KORVANE_HOME", home.path().toUtf8());
    // Undone however the test ends.
    struct Restore {
        ~Restore()
        {
            ReportUi::instance().preview = nullptr;
            SessionDb().close();
            qunsetenv("KORVANE_HOME");
        }
    } restore;
    fixture(a.db());
    if (QTest::currentTestFailed())
        return;
    QString err;
    QVERIFY2(SessionDb().open(a.server(), a.name(), &err), qPrintable(err));
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("李打印"), QString()};
    CurrentCompany = Tsp_gsxx{QStringLiteral("科文商贸有限公司"), QStringLiteral("北京路1号"), QStringLiteral("010-1"), QStringLiteral("010-2")};
    SystemSettings = Tsp_sz();
    registerAllForms();
    ScriptedDialogs dialogs;

    QMultiHash<QString, Printed> printed;  // template name -> what printed with it
    int calls = 0;
    Data last;
    ReportUi::instance().preview = [&](const Template &, const Data &d) {
        ++calls;
        last = d;
    };
    auto capture = [&](const QString &tmpl, const QString &form, const std::function<void()> &print) {
        calls = 0;
        print();
        QCoreApplication::processEvents();
        if (calls == 0)
            printed.insert(tmpl, Printed{form + QStringLiteral(" (printed nothing: ") + dialogs.texts().join(QLatin1Char('|')) + QLatin1Char(')'), Data()});
        else
            printed.insert(tmpl, Printed{form, last});
    };

    for (const FormEntry &e : FormRegistry::instance().entries()) {
        if (e.kind != OpenKind::MdiChild)
            continue;
        std::unique_ptr<QWidget> w(e.factory(nullptr));
        if (!w)
            continue;
        w->resize(1200, 700);
        w->show();
        QCoreApplication::processEvents();
        // Bring the rows in as the user would: 查询 with the filter as it opens, or 全部.
        if (auto *r = dynamic_cast<DocumentReportForm *>(w.get())) {
            std::unique_ptr<QDialog> f(r->createFindForm());
            f->show();
            QVERIFY2(static_cast<ReportFindForm *>(f.get())->confirm(), qPrintable(e.className + dialogs.texts().join(QLatin1Char('|'))));
        } else if (auto *an = dynamic_cast<analysis::AnalysisForm *>(w.get())) {
            std::unique_ptr<QDialog> f(an->createFindForm());
            f->show();
            QVERIFY2(static_cast<analysis::AnalysisFindForm *>(f.get())->run(), qPrintable(e.className + dialogs.texts().join(QLatin1Char('|'))));
        } else if (auto *s = dynamic_cast<stockviews::Tsp_spkc_frm *>(w.get())) {
            s->showAllWhole();
            s->showAllPerWarehouse();
        } else if (auto *b = dynamic_cast<stockviews::Tsp_kcbj_frm *>(w.get())) {
            b->showAllLow();
            b->showAllHigh();
        } else if (auto *j = dynamic_cast<stockviews::Tsp_kcjcd_frm *>(w.get())) {
            stockviews::BalanceCriteria c;
            c.from = QDate::currentDate().addDays(-1);
            c.to = QDate::currentDate();
            QVERIFY(j->runQuery(c, nullptr));
        }
        QCoreApplication::processEvents();

        if (auto *list = dynamic_cast<DocumentListForm *>(w.get())) {
            const DocumentType &type = list->type();
            list->headerGrid()->setCurrentRow(0);
            QCoreApplication::processEvents();
            capture(type.printTemplate(), e.className, [list] { list->printAction()->trigger(); });
            // The modify form, over the same document.
            const auto factories = DocumentFormFactories::forType(type);
            QVERIFY(factories.modify);
            std::unique_ptr<QDialog> entry(factories.modify(*list));
            QVERIFY(entry);
            entry->show();
            QCoreApplication::processEvents();
            const QString entryName = e.className + QStringLiteral(" modify form");
            if (auto *de = dynamic_cast<DocumentEntryForm *>(entry.get()))
                capture(type.printTemplate(), entryName, [de] { de->printDocument(); });
            else if (auto *st = dynamic_cast<StockTakeEntryForm *>(entry.get()))
                capture(type.printTemplate(), entryName, [st] { st->printDocument(); });
            else
                QFAIL(qPrintable(entryName + QStringLiteral(" is no entry form that prints")));
            entry->hide();
            continue;
        }
        for (GridPrint *p : w->findChildren<GridPrint *>())
            capture(QStringLiteral("sp_") + p->templateFile().name(), e.className, [p] { p->printAction()->trigger(); });
    }
    QStringList failures;
    for (const QString &path : m_files) {
        Template t;
        QVERIFY2(t.load(path), qPrintable(path));
        const QString name = templateName(path);
        const QList<Printed> users = printed.values(name);
        if (users.isEmpty()) {
            failures << name + QStringLiteral(": no form prints with it");
            continue;
        }
        for (const Printed &p : users)
            for (const QString &f : unfilled(t, p))
                failures << name + QStringLiteral(" — ") + f;
    }
    // A count sheet keeps the book quantity of its line (5) and its sum, from the list and the entry form.
    const QList<Printed> sheets = printed.values(QStringLiteral("sp_sppdgl"));
    QCOMPARE(sheets.size(), 2);
    for (const Printed &p : sheets) {
        const int kcsl = p.data.fieldIndex(QStringLiteral("kcsl"));
        QVERIFY2(kcsl >= 0 && !p.data.rows.isEmpty(), qPrintable(p.form));
        QCOMPARE(p.data.rows.first().value(kcsl), QStringLiteral("5"));
        QCOMPARE(p.data.sums.value(QStringLiteral("kcsl")), QStringLiteral("5"));
    }
    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("\n") + failures.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
