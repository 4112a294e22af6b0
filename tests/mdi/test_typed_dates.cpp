// Every filter form that runs and stays open (the analyses, the document reports and 库存结存单),
// opened as the main menu opens it, keys sent where X sends them: in each of its date boxes a year
// typed over the date's first section and Enter run; right after the run the year is selected
// again, so another year typed and Enter run once more with it.
#include "menusession.h"

#include "analysis/analysisform.h"
#include "analysis/members.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "stock/family/documenttype.h"
#include "stock/reports/reportforms.h"
#include "stock/reports/reportqueries.h"
#include "stock/views/stockviews.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QtTest>
#include <memory>

using namespace kv;

namespace {

// A form with its filter form and the grid the filter runs into.
struct Filtered {
    std::unique_ptr<QWidget> form;
    std::unique_ptr<QDialog> find;
    ListGrid *grid = nullptr;
};

Filtered open(const QString &className)
{
    Filtered f;
    f.form.reset(kvtest::menuForm(className));
    if (!f.form)
        return f;
    if (auto *a = qobject_cast<analysis::AnalysisForm *>(f.form.get())) {
        f.find.reset(a->createFindForm());
        f.grid = a->grid;
    } else if (auto *r = qobject_cast<DocumentReportForm *>(f.form.get())) {
        f.find.reset(r->createFindForm());
        f.grid = r->grid;
    } else if (auto *s = qobject_cast<stockviews::Tsp_kcjcd_frm *>(f.form.get())) {
        f.find = std::make_unique<stockviews::Tsp_kcjcdfind_frm>(s, s);
        f.grid = s->sheet->grid;
    }
    return f;
}

} // namespace

class TestTypedDates : public QObject {
    Q_OBJECT
    kvtest::MenuSession m_session;

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        // The menu's forms work on the session connection.
        m_session.start();
    }
    void cleanupTestCase() { m_session.finish(); }

    void yearTypedAfterARunRunsAgain_data()
    {
        QTest::addColumn<QString>("form");
        for (const analysis::AnalysisMember &m : analysis::members())
            QTest::newRow(qPrintable(m.formClass())) << m.formClass();
        for (const DocumentType &t : DocumentTypes::all())
            for (ReportKind k : reportKinds(t)) {
                const QString c = reportSpec(t, k).formClass;
                QTest::newRow(qPrintable(c)) << c;
            }
        QTest::newRow("Tsp_kcjcd_frm") << "Tsp_kcjcd_frm";
    }
    void yearTypedAfterARunRunsAgain()
    {
        QFETCH(QString, form);
        ScriptedDialogs dialogs;
        Filtered f = open(form);
        QVERIFY2(f.form, "not on the menu");
        QVERIFY2(f.find && f.grid, "no filter form that runs into a grid");
        f.form->show();
        f.find->show();
        f.find->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.find.get()));
        const QList<QDateTimeEdit *> dates = f.find->findChildren<QDateTimeEdit *>();
        QVERIFY(!dates.isEmpty());
        for (QDateTimeEdit *date : dates) {
            const QString box = date->objectName().isEmpty() ? QStringLiteral("date box %1").arg(dates.indexOf(date) + 1) : date->objectName();
            // A box with its own tick box in front counts once ticked (库存结存单's come ticked).
            if (date->parentWidget() != f.find.get())
                for (QCheckBox *tick : date->parentWidget()->findChildren<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly))
                    tick->setChecked(true);
            date->setDate(QDate(2026, 3, 15));
            date->setFocus(Qt::TabFocusReason);
            for (int year : {2025, 2024}) {
                // A row no run returns: gone once the run was made.
                RowSet marker;
                marker.fields = QStringList{QStringLiteral("kv_marker")};
                marker.append({{QStringLiteral("kv_marker"), QStringLiteral("未查询")}});
                f.grid->setRows(marker);
                QTest::keyClicks(QApplication::focusWidget(), QString::number(year));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QVERIFY2(date->date() == QDate(year, 3, 15), qPrintable(QStringLiteral("%1: %2").arg(box, date->date().toString(Qt::ISODate))));
                QVERIFY2(f.grid->rowCount() == 0 || f.grid->value(0, QStringLiteral("kv_marker")).toString() != QStringLiteral("未查询"),
                         qPrintable(box + QStringLiteral(": no run")));
                QVERIFY2(QApplication::focusWidget() == date, qPrintable(box + QStringLiteral(": the focus left the box")));
                QVERIFY(f.find->isVisible());
            }
        }
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestTypedDates)
#include "test_typed_dates.moc"
