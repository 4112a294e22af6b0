// Multi-value filter texts, the pickers that compose them and the conditions built from them.
#include "masterdata/lists/multipick.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

using namespace kv;

// Checks one filter text from three sides: BuildMultiValueFilter and the picker's buttons write
// it, ParseMultiValueFilter reads it, and MultiValueFilterCondition turns it into SQL that runs
// against seeded warehouses. The picker hands its result over in globals such as PickedWarehouse,
// whose text and PickStatus the tests read after a button click. Most pickers are local and take
// db(); the last test uses the shared instance, while SessionDb is open on the same account set
// for the whole run. Warehouses A to D are inserted once and serve several tests.
class TestMultiPick : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    Database &db() { return m_set->db(); }

    // Chooses the names one after the other with 选中>.
    static void pick(MultiValuePicker &p, const QStringList &names)
    {
        // One name per step keeps the given order, because several rows selected together move in
        // list order: C, A, B stays C, A, B.
        for (const QString &n : names) {
            p.selectLeft({n});
            p.addSelected();
        }
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        int i = 0;
        // The number is padded to four digits, so A becomes CK0001 and D becomes CK0004.
        for (const char *n : {"A", "B", "C", "D"})
            db().exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"),
                      {QStringLiteral("CK%1").arg(++i, 4, 10, QLatin1Char('0')), QString::fromLatin1(n)});
        db().exec(QStringLiteral("insert into sp_rklbb (rklb) values ('采购入库')"));
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
    }
    void cleanupTestCase() { SessionDb().close(); }

    void filterText_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QString>("text");
        QTest::newRow("include C, A, B") << QStringList{"C", "A", "B"} << false << "/C/A/B/";
        QTest::newRow("include A") << QStringList{"A"} << false << "/A/";
        // In the C++ literal a doubled backslash is one character, so this text is three
        // characters long.
        QTest::newRow("exclude A") << QStringList{"A"} << true << "\\A\\";
        QTest::newRow("exclude A, B") << QStringList{"A", "B"} << true << "\\A\\B\\";
        QTest::newRow("nothing chosen") << QStringList{} << false << "";
        QTest::newRow("nothing chosen, exclude") << QStringList{} << true << "";
    }
    void filterText()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, exclude);
        QFETCH(QString, text);
        QCOMPARE(BuildMultiValueFilter(names, exclude), text);
        // The picker writes the same text.
        MultiValuePicker p(MultiPick::Warehouses, nullptr, &db());
        p.show();
        pick(p, names);
        (exclude ? p.excludeButton() : p.includeButton())->setChecked(true);
        p.okButton()->click();
        QCOMPARE(PickedWarehouse.text, text);
        // The OK button sets status 2 even when nothing was chosen; an empty text is then a
        // confirmed filter that restricts nothing.
        QCOMPARE(PickedWarehouse.PickStatus, 2);
        // Read back, it names the same values.
        const MultiValueFilter f = ParseMultiValueFilter(text);
        QCOMPARE(f.names, names);
    }

    // The condition a report builds selects exactly the named rows.
    void conditionMatchesExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The filter names C before A, but the query sorts by ckmc, so the expected rows come as
        // A, C.
        QTest::newRow("include") << "/C/A/" << QStringList{"A", "C"};
        QTest::newRow("exclude") << "\\A\\D\\" << QStringList{"B", "C"};
        QTest::newRow("plain name") << "b" << QStringList{"B"};
        QTest::newRow("no filter") << "" << QStringList{"A", "B", "C", "D"};
        // The quote and the SQL after it must be taken as part of one name, which equals no
        // warehouse, so no row is found.
        QTest::newRow("quote in a name") << "/A'); delete from sp_ckb; --/" << QStringList{};
    }
    void conditionMatchesExactly()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QVariantList params;
        const QString cond = MultiValueFilterCondition(db().dialect(), QStringLiteral("ckmc"), text, params);
        // The condition comes without the word where, so an empty one must drop the word as well.
        QSqlQuery q = db().exec(QStringLiteral("select ckmc from sp_ckb %1 order by ckmc")
                                    .arg(cond.isEmpty() ? QString() : QStringLiteral("where ") + cond),
                                params);
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got, expected);
    }

    void pickerLists()
    {
        MultiValuePicker p(MultiPick::Warehouses, nullptr, &db());
        p.show();
        QCOMPARE(p.windowTitle(), QStringLiteral("仓库信息"));
        QCOMPARE(p.leftGrid()->columns().value(0).title, QStringLiteral("仓库名称"));
        QCOMPARE(p.leftGrid()->rowCount(), 4);
        pick(p, {"B", "B", "D"});
        QCOMPARE(p.chosen(), (QStringList{"B", "D"}));  // twice is once
        p.addAll();  // replaces the choice by the whole left list
        QCOMPARE(p.chosen(), (QStringList{"A", "B", "C", "D"}));
        // Rows count from zero: row 1 of A, B, C, D is B.
        p.rightGrid()->setCurrentRow(1);
        p.removeSelected();
        QCOMPARE(p.chosen(), (QStringList{"A", "C", "D"}));
        p.removeAll();
        QVERIFY(p.chosen().isEmpty());
        // Several rows selected at once move together, in list order.
        p.selectLeft({"D", "A"});
        p.addSelected();
        QCOMPARE(p.chosen(), (QStringList{"A", "D"}));
    }

    void closingKeepsTheCallersFilter()
    {
        // The result is a global; resetting it first lets the status 0 below prove that showing
        // the picker alone sets no status.
        PickedStockInType = Tsp_rklb{};
        MultiValuePicker p(MultiPick::StockInTypes, nullptr, &db());
        p.show();
        QCOMPARE(PickedStockInType.PickStatus, 0);
        p.addAll();
        p.okButton()->click();
        QCOMPARE(PickedStockInType.PickStatus, 2);
        QCOMPARE(PickedStockInType.text, QStringLiteral("/采购入库/"));
        // A later opening closed with 退出: status 1, the choice kept for the next opening.
        p.show();
        p.closeButton()->click();
        QCOMPARE(PickedStockInType.PickStatus, 1);
        QCOMPARE(PickedStockInType.text, QStringLiteral("/采购入库/"));
        p.show();
        QTest::keyClick(p.leftGrid()->view(), Qt::Key_Escape);
        QCOMPARE(PickedStockInType.PickStatus, 1);
        QCOMPARE(p.chosen(), QStringList{QStringLiteral("采购入库")});
    }

    void longNamesStayWhole()
    {
        const QString longName(100, QChar(0x4ed3));  // 100 Chinese characters: 200 GBK bytes
        db().exec(QStringLiteral("insert into sp_cklbb (cklb) values (?)"), {longName});
        MultiValuePicker p(MultiPick::StockOutTypes, nullptr, &db());
        p.show();
        p.addAll();
        p.okButton()->click();
        // addAll yields this one name only while sp_cklbb holds no other row. The text is 102
        // characters: the name and two slashes.
        QCOMPARE(PickedStockOutType.text, QLatin1Char('/') + longName + QLatin1Char('/'));
    }

    void sharedInstanceAndScreenshot()
    {
        MultiValuePicker *p = multiValuePicker(MultiPick::Warehouses);
        QCOMPARE(multiValuePicker(MultiPick::Warehouses), p);
        // PickMultiValue returns only after the dialog is closed, so the clicks are queued first
        // and run from its event loop.
        QTimer::singleShot(0, [p] {
            // The shared picker keeps the choice of earlier openings, so it is cleared before C
            // and A are picked.
            p->removeAll();
            pick(*p, {"C", "A"});
            const QString dir = qEnvironmentVariable("KV_SHOTS");
            if (!dir.isEmpty())
                p->grab().save(dir + QStringLiteral("/multipick.png"));
            p->okButton()->click();
        });
        QVERIFY(PickMultiValue(MultiPick::Warehouses));
        QCOMPARE(PickedWarehouse.text, QStringLiteral("/C/A/"));
        // Closing returns false but leaves C, A chosen for the next opening.
        QTimer::singleShot(0, [p] { p->closeButton()->click(); });
        QVERIFY(!PickMultiValue(MultiPick::Warehouses));
        QCOMPARE(p->chosen(), (QStringList{"C", "A"}));
    }
};

QTEST_MAIN(TestMultiPick)
#include "test_multipick.moc"
