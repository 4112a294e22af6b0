// The trade report forms offscreen: the request's find form with its department row before the
// dates and no term,
// the order's with its term range unticked; 确定 with a picked department and with a ticked term
// fills the report; screenshots.
#include "../stockreports/reportfixture.h"
#include "platform/dialogs.h"
#include "stock/reports/tradereports.h"
#include "testdb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;

namespace {

// Writes one header row that is neither audited nor voided, with czrq equal to kdrq. The two tests
// differ in just one further column, so its name comes in as extraCol and goes into the SQL text
// with the table name, while the values are bound.
void header(Database &db, const QString &table, const QString &djbh, const QDateTime &kdrq, const QString &extraCol, const QVariant &extra)
{
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, %2) VALUES (?, ?, ?, 'N', 'N', ?)").arg(table, extraCol),
            {djbh, kdrq, kdrq, extra});
}

// Adds one line to the document with the same djbh. Name, unit, quantity 1, price 2 and amount 2
// are fixed, so in these tests rows differ only by document number and goods code.
void line(Database &db, const QString &table, const QString &djbh, const QString &spbh)
{
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES (?, ?, '螺丝', '个', 1, 2, 2)").arg(table), {djbh, spbh});
}

} // namespace

class TestTradeReportForms : public QObject {
    Q_OBJECT
private slots:
    void init() { rfx::asAdministrator(); }

    void requestFindsByDepartment()
    {
        KV_FRESH_ACCOUNT_SET(a);
        rfx::seed(a.db());
        // Dated today so that both requests lie inside the dates the find form starts with; 确定 is
        // clicked below without touching the date fields.
        const QDateTime now(QDate::currentDate(), QTime(9, 0));
        header(a.db(), QStringLiteral("sp_cgsqb"), QStringLiteral("S1"), now, QStringLiteral("bmbh"), QStringLiteral("0101"));
        header(a.db(), QStringLiteral("sp_cgsqb"), QStringLiteral("S2"), now, QStringLiteral("bmbh"), QStringLiteral("02"));
        line(a.db(), QStringLiteral("sp_cgsqjlb"), QStringLiteral("S1"), QStringLiteral("SP01"));
        line(a.db(), QStringLiteral("sp_cgsqjlb"), QStringLiteral("S2"), QStringLiteral("SP03"));
        TradeReportForm report(QStringLiteral("cgsq"), ReportKind::Detail, a.db());
        report.show();
        QCOMPARE(report.windowTitle(), QStringLiteral("采购申请明细表"));
        // The unique_ptr takes over the dialog, and being declared after the report it is
        // destroyed before it.
        std::unique_ptr<QDialog> dialog(report.createFindForm());
        auto *find = qobject_cast<TradeFindForm *>(dialog.get());
        QVERIFY(find);
        find->show();
        QVERIFY(find->department);
        QVERIFY(!find->termFrom);
        QVERIFY(!find->findChild<QDateEdit *>(QStringLiteral("DateTimePicker5")));
        // The department row after 审核 and 作废 and before the dates, on screen and for Tab.
        QWidget *voided = find->control(QStringLiteral("ComboBox52"));
        QWidget *from = find->control(QStringLiteral("DateTimePicker1"));
        // Positions are mapped into the dialog's own coordinates, so rows compare correctly even
        // when their widgets have different parents.
        const auto top = [find](QWidget *w) { return w->mapTo(find, QPoint()).y(); };
        QVERIFY(top(voided) < top(find->department));
        QVERIFY(top(find->department) < top(from));
        // Counts the steps from the dialog along Qt's focus chain. The chain is a ring, so the
        // walk ends when it comes back to the dialog, and -1 means the widget was not met.
        const auto tabIndex = [find](QWidget *w) {
            int i = 0;
            for (QWidget *x = find->nextInFocusChain(); x != find; x = x->nextInFocusChain(), ++i)
                if (x == w)
                    return i;
            return -1;
        };
        QVERIFY(tabIndex(voided) < tabIndex(find->department));
        QVERIFY(tabIndex(find->department) < tabIndex(from));
        // Code 01 works as a prefix: it takes S1, which belongs to 0101, and leaves out S2 in 02.
        find->setDepartment(QStringLiteral("01"), QStringLiteral("采购部"));
        QTest::mouseClick(find->okButton, Qt::LeftButton);
        QCOMPARE(rfx::column(report.grid->rows(), QStringLiteral("djbh")), QStringList({"S1"}));
        find->grab().save(QStringLiteral("trade_find_cgsq.png"));
        // Shown again, the department starts empty.
        find->hide();
        find->show();
        QVERIFY(find->department->text().isEmpty());
        // With the department emptied by the new show, the same click no longer filters by it and
        // both requests come back.
        QTest::mouseClick(find->okButton, Qt::LeftButton);
        QCOMPARE(report.grid->rows().size(), 2);
    }

    void termColumnKeepsSavedLayout()
    {
        QTemporaryDir home;
        // The saved layout is looked up under this directory, so the variable must be set and the
        // file written before the form is built. It is unset right after construction so that
        // later tests do not see the temporary directory.
        qputenv("KORVANE_HOME", home.path().toUtf8());
        QDir(home.path()).mkpath(QStringLiteral("table"));
        QFile f(home.path() + QStringLiteral("/table/xschmx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The term first and wide, the staff column hidden.
        f.write(QJsonDocument(QJsonArray{QJsonObject{{"field", "fkqx"}, {"width", 123}},
                                         QJsonObject{{"field", "jbrxm"}, {"visible", false}}}).toJson());
        // Closing flushes the JSON to disk before the form reads it.
        f.close();
        KV_FRESH_ACCOUNT_SET(a);
        TradeReportForm report(QStringLiteral("xsch"), ReportKind::Detail, a.db());
        qunsetenv("KORVANE_HOME");
        const QList<GridColumn> cols = report.grid->columns();
        QCOMPARE(cols.value(0).field, QStringLiteral("fkqx"));
        QCOMPARE(cols.value(0).width, 123);
        QCOMPARE(cols.value(0).title, QStringLiteral("收款期限"));
        // A hidden column keeps its place in the list: jbrxm is still at index 1, only marked not
        // visible.
        QVERIFY(!cols.value(1).visible);
        // The file names just two columns. Those it leaves out must still be present after them,
        // so the count equals the full column list.
        QCOMPARE(cols.size(), TradeReportQueries::detailColumns(DocumentTypes::get(QStringLiteral("xsch"))).size());
    }

    void orderTermUntickedUntilTicked()
    {
        KV_FRESH_ACCOUNT_SET(a);
        rfx::seed(a.db());
        // Read once, so the document dates, the term and the filter below all count from the same
        // day.
        const QDate today = QDate::currentDate();
        const QDateTime now(today, QTime(9, 0));
        header(a.db(), QStringLiteral("sp_xsddb"), QStringLiteral("X1"), now, QStringLiteral("fkqx"), QDateTime(today.addDays(40), QTime()));
        // A typed null, so that the term column receives NULL as a date value; X2 is the order
        // without a term.
        header(a.db(), QStringLiteral("sp_xsddb"), QStringLiteral("X2"), now, QStringLiteral("fkqx"), QVariant(QMetaType::fromType<QDateTime>()));
        line(a.db(), QStringLiteral("sp_xsddjlb"), QStringLiteral("X1"), QStringLiteral("SP01"));
        line(a.db(), QStringLiteral("sp_xsddjlb"), QStringLiteral("X2"), QStringLiteral("SP01"));
        TradeReportForm report(QStringLiteral("xsdd"), ReportKind::Detail, a.db());
        report.resize(1000, 400);
        report.show();
        std::unique_ptr<QDialog> dialog(report.createFindForm());
        auto *find = qobject_cast<TradeFindForm *>(dialog.get());
        QVERIFY(find);
        find->show();
        QVERIFY(find->termFrom);
        QVERIFY(!find->termFromOn->isChecked());
        QVERIFY(!find->termToOn->isChecked());
        QVERIFY(!find->department);
        // With both boxes unticked the term does not filter at all, so X2 with its NULL term is
        // listed too.
        QTest::mouseClick(find->okButton, Qt::LeftButton);
        QCOMPARE(report.grid->rows().size(), 2);
        find->termFromOn->setChecked(true);
        // From today + 30 keeps X1, due at today + 40. X2 drops out because a NULL term satisfies
        // no bound.
        find->termFrom->setDate(today.addDays(30));
        QTest::mouseClick(find->okButton, Qt::LeftButton);
        QCOMPARE(rfx::column(report.grid->rows(), QStringLiteral("djbh")), QStringList({"X1"}));
        QCOMPARE(report.grid->rows().value(0, QStringLiteral("fkqx")).toString(), today.addDays(40).toString(QStringLiteral("yyyy-MM-dd")));
        find->grab().save(QStringLiteral("trade_find_xsdd.png"));
        report.grab().save(QStringLiteral("trade_report_xsdd.png"));
    }
};

QTEST_MAIN(TestTradeReportForms)
#include "test_trade_report_forms.moc"
