// The stock-take's detail and summary reports and its list query: the audit-date range besides the
// count dates, the summary's inner join and sums as stored.
#include "stocktakefixture.h"
#include "testdb.h"

#include "platform/dialogs.h"
#include "platform/report/report.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/posting/stocktakereplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QDateEdit>
#include <QtTest>

using namespace kv;
using namespace postingtest;
using namespace stocktaketest;

namespace {

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

// P1 and P2 count W1 (G1 10 -> 12, G2 4 -> 4) and are audited; P3 counts the empty W2 (no lines)
// and stays unaudited. All dated 10 March 2025, audited today.
struct Fixture {
    QString p1, p2, p3;
};
Fixture counts(Database &db)
{
    addWarehouse(db, "W1", "仓库1");
    addWarehouse(db, "W2", "仓库2");
    addGoods(db, "G1", 1);
    addGoods(db, "G2", 2);
    setStock(db, "G1", "W1", 10, 0);
    setStock(db, "G2", "W1", 4, 0);
    Fixture f;
    Count c;
    c.counts = {{"G1", 12}};
    f.p1 = saveCount(db, c);
    posting::StatusOperations(db, sppd()).apply(posting::Op::Audit, f.p1);
    c.counts = {{"G1", 13}};  // the book is 12 now
    f.p2 = saveCount(db, c);
    posting::StatusOperations(db, sppd()).apply(posting::Op::Audit, f.p2);
    f.p3 = saveCount(db, {}, QStringLiteral("仓库2"));
    return f;
}

// The count dates of March 2025; the to-date inclusive.
ReportCriteria march()
{
    ReportCriteria c;
    c.period.from = QDate(2025, 3, 1);
    c.period.to = QDate(2025, 3, 10);
    c.period.hasFrom = c.period.hasTo = true;
    return c;
}

QStringList column(Database &db, const ReportSql &q, const QString &field)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    while (r.next())
        out << r.value(field).toString();
    return out;
}

} // namespace

class TestStockTakeReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerStockTakeForms();
        standardSettings();
    }
    void detailWithAuditDates();
    void summarySumsAsStored();
    void listQueryByAuditDate();
    void reportFormsFilterAndPrint_data();
    void reportFormsFilterAndPrint();
};

void TestStockTakeReports::detailWithAuditDates()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const Fixture f = counts(db);
    const SqlDialect &d = db.dialect();
    // Not voided, audited or not; a stock-take without lines gives one row.
    ReportSql q = ReportQueries::detail(sppd(), d, march());
    QVERIFY(q.ok);
    QCOMPARE(column(db, q, "djbh"), (QStringList{f.p1, f.p1, f.p2, f.p2, f.p3}));
    QSqlQuery r = db.exec(q.sql, q.params);
    QVERIFY(r.next());
    for (const char *field : {"qcsl", "kcsl", "pdsl", "sysl", "qcje", "kcje", "pdje", "syje", "shrq", "dj"})
        QVERIFY2(r.record().indexOf(QString::fromLatin1(field)) >= 0, field);
    // Any audit date ticked drops the unaudited stock-take; the to-date is inclusive.
    ReportConditions audit;
    ReportPeriod p;
    p.to = QDate::currentDate();
    p.hasTo = true;
    audit.addPeriod(QStringLiteral("a.shrq"), p);
    QCOMPARE(column(db, ReportQueries::detail(sppd(), d, march(), audit), "djbh"), (QStringList{f.p1, f.p1, f.p2, f.p2}));
    // A malformed warehouse text names the stock-take's box.
    ReportCriteria bad = march();
    bad.warehouse = QStringLiteral("仓库1/");
    q = ReportQueries::detail(sppd(), d, bad);
    QVERIFY(!q.ok);
    QCOMPARE(q.message, QStringLiteral("盘点仓库不规范!"));
}

void TestStockTakeReports::summarySumsAsStored()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    counts(db);
    const ReportSql q = ReportQueries::summary(sppd(), db.dialect(), march());
    QVERIFY(q.ok);
    QSqlQuery r = db.exec(q.sql, q.params);
    QStringList rows;
    while (r.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5").arg(r.value("spbh").toString(), QString::number(r.value("sumkcsl").toDouble()),
                                                     QString::number(r.value("sumpdsl").toDouble()), QString::number(r.value("sumsysl").toDouble()),
                                                     QString::number(r.value("sumpdje").toDouble()));
    // Two audited counts of the same goods add up; the empty count gives no row.
    QCOMPARE(rows, (QStringList{"G1 22 25 3 25", "G2 8 8 0 16"}));
}

void TestStockTakeReports::listQueryByAuditDate()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const Fixture f = counts(db);
    ScriptedDialogs dialogs;
    Tsp_sppdgl_frm list(db);
    QCOMPARE(list.headerGrid()->rowCount(), 3);
    Tsp_sppdglfind_frm find(db, &list);
    find.show();
    auto *from = find.findChild<QCheckBox *>(QStringLiteral("CheckBox5"));
    QVERIFY(from);
    QVERIFY(!from->isChecked());
    from->setChecked(true);
    find.findChild<QDateEdit *>(QStringLiteral("DateTimePicker5"))->setDate(QDate::currentDate());
    QVERIFY(find.confirm());
    QCOMPARE(list.headerGrid()->rowCount(), 2);
    QStringList numbers{list.headerGrid()->value(0, "djbh").toString(), list.headerGrid()->value(1, "djbh").toString()};
    QCOMPARE(numbers, (QStringList{f.p2, f.p1}));
}

// The report forms as the operator runs them: the filter form's boxes under their names, the count
// dates ticked and the audit dates not; ticking an audit date drops the unaudited count; a malformed
// warehouse text keeps the last result. The shipped template prints columns the report has.
void TestStockTakeReports::reportFormsFilterAndPrint_data()
{
    QTest::addColumn<bool>("detail");
    QTest::addColumn<int>("all");      // rows with the count dates of March
    QTest::addColumn<int>("audited");  // rows with an audit date up to today
    QTest::newRow("detail") << true << 5 << 4;
    QTest::newRow("summary") << false << 2 << 2;
}

void TestStockTakeReports::reportFormsFilterAndPrint()
{
    QFETCH(bool, detail);
    QFETCH(int, all);
    QFETCH(int, audited);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    counts(db);
    ScriptedDialogs dialogs;
    std::unique_ptr<DocumentReportForm> report(detail ? static_cast<DocumentReportForm *>(new Tsp_sppdmx_frm(db))
                                                      : static_cast<DocumentReportForm *>(new Tsp_sppdhz_frm(db)));
    QCOMPARE(report->windowTitle(), detail ? QStringLiteral("商品盘点明细表") : QStringLiteral("商品盘点汇总表"));
    std::unique_ptr<QDialog> dialog(report->createFindForm());
    auto *find = qobject_cast<StockTakeFindForm *>(dialog.get());
    QVERIFY(find);
    find->show();
    for (const char *name : {"Edit50", "Edit51", "Edit52", "Edit53", "Edit54", "Edit12", "Edit1", "Edit5", "Edit6"})
        QVERIFY2(find->findChild<QLineEdit *>(QString::fromLatin1(name)), name);
    for (const char *name : {"ComboBox50", "ComboBox1", "ComboBox2", "ComboBox3"})
        QVERIFY2(find->findChild<QComboBox *>(QString::fromLatin1(name)), name);
    for (const char *name : {"DateTimePicker1", "DateTimePicker2", "DateTimePicker5", "DateTimePicker6"})
        QVERIFY2(find->findChild<QDateEdit *>(QString::fromLatin1(name)), name);
    QCOMPARE(find->auditFrom, find->findChild<QDateEdit *>("DateTimePicker5"));
    QStringList captions;
    for (const QLabel *l : find->findChildren<QLabel *>())
        captions << l->text();
    QVERIFY(captions.contains(QStringLiteral("库存单位")) && !captions.contains(QStringLiteral("单位")));
    QVERIFY(captions.contains(QStringLiteral("盘点仓库")) && captions.contains(QStringLiteral("审核日期")));
    QVERIFY(find->fromOn->isChecked() && find->toOn->isChecked());
    QVERIFY(!find->auditFromOn->isChecked() && !find->auditToOn->isChecked());
    QCOMPARE(find->auditFrom->date(), find->fromDate->date());
    if (const QString dir = qEnvironmentVariable("KORVANE_SHOTS"); !dir.isEmpty())
        find->grab().save(QStringLiteral("%1/stocktake-%2find-%3.png").arg(dir, detail ? "mx" : "hz", kvtest::engineName()));

    find->fromDate->setDate(QDate(2025, 3, 1));
    find->toDate->setDate(QDate(2025, 3, 31));
    QVERIFY(find->confirm());
    QCOMPARE(report->grid->rowCount(), all);
    find->auditToOn->setChecked(true);
    find->auditTo->setDate(QDate::currentDate());
    QVERIFY(find->confirm());
    QCOMPARE(report->grid->rowCount(), audited);
    find->findChild<QComboBox *>("ComboBox3")->setEditText(QStringLiteral("仓库1/"));
    QVERIFY(!find->confirm());
    QCOMPARE(dialogs.lastText(), QStringLiteral("盘点仓库不规范!"));
    QCOMPARE(report->grid->rowCount(), audited);

    report::Template t;
    QString error;
    QVERIFY2(t.load(QStringLiteral(KV_TEMPLATE_DIR "/sp_%1.frf").arg(detail ? "sppdmx" : "sppdhz"), &error), qPrintable(error));
    QVERIFY(!t.columns.isEmpty());
    QStringList shown;
    for (const GridColumn &c : report->grid->columns())
        shown << c.field;
    for (const report::Column &c : t.columns)
        QVERIFY2(shown.contains(c.field), qPrintable(c.field));
}

QTEST_MAIN(TestStockTakeReports)
#include "test_stocktake_reports.moc"
