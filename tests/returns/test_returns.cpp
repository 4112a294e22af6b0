// The purchase and sales returns and exchanges end to end on the real forms: each chain from its
// source through the return or exchange into the stock document whose audit moves the stock in
// stock units, with the partner filled into the empty target and every source left as it was; the
// return's summary report counting what the stock moved, also for a unit typed in another case; the
// named screens and reports of the four types in the main menu, their pickers and print templates.
// KV_RETURNS_SHOTS=<dir> saves screenshots.
#include "docfixture.h"
#include "../sources/sourcefixture.h"
#include "platform/dialogs.h"
#include "platform/report/report.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "shell/formregistry.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/posting/statusadapter.h"
#include "stock/reports/documentprint.h"
#include "stock/reports/reportqueries.h"
#include "stock/reports/tradereports.h"
#include "stock/sources/sourcepicker.h"
#include "stock/sources/sourcepickers.h"
#include "testdb.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30));

const DocumentType &type(const QString &code) { return DocumentTypes::get(code); }

void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_RETURNS_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// An audited source with 2 boxes of SP01 (in "box" for the catalogue's "BOX", 1:12) and 3 pieces of
// SP02, of partner DW01.
void insertSource(Database &db, const DocumentType &t, const QString &djbh, const QDate &date = QDate(2025, 3, 1))
{
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, wldwbh, wldwmc, ze, bz) VALUES (?, ?, ?, 'Y', 'N', 'DW01', '甲公司', 66, '原备注')")
                .arg(t.headerTable()),
            {djbh, QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(8, 0))});
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, spflbh, spflmc, sl, dj, je, bz) VALUES "
                           "(?, 'SP01', '螺丝', 'box', '01', '五金', 2, 30, 60, '行'), (?, 'SP02', '螺母', '个', '01', '五金', 3, 2, 6, '行')")
                .arg(t.lineTable()),
            {djbh, djbh});
}

using srcfx::openSource;
using srcfx::snapshot;
using srcfx::stock;

QLineEdit *edit(DocumentEntryForm &f, const char *name) { return qobject_cast<QLineEdit *>(f.control(QString::fromLatin1(name))); }

// Types a line of goods `spbh` in `unit`.
void typeLine(DocumentEntryForm &f, const QString &spbh, const QString &unit, const QString &sl)
{
    edit(f, "Edit5")->setText(spbh);
    f.addLine();
    const int row = f.lines().size() - 1;
    QVERIFY(f.lineModel()->setData(f.lineModel()->index(row, f.lineModel()->columnOf(QStringLiteral("spdwmc"))), unit, Qt::EditRole));
    QVERIFY(f.lineModel()->setData(f.lineModel()->index(row, f.lineModel()->columnOf(QStringLiteral("sl"))), sl, Qt::EditRole));
}

} // namespace

class TestReturns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        purchase::registerPurchaseForms();
        sales::registerSalesForms();
        registerStockPosting();
        registerSourcePickers();
        installDocumentPrinting();
        SourcePickerForms::showModal() = [](QDialog &d) { d.show(); };
    }
    void init() { docfx::asAdministrator(); }

    // ---------------------------------------------------------------------------------------
    // The screens of the four types by their names under their menu numbers, their source pickers
    // by name, the partner-goods button of their entry forms, and the shipped templates.
    void screens_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("partnerGoods");  // SpeedButton88
        QTest::newRow("purchase return") << "cgth" << "供应商--商品关联&C";
        QTest::newRow("purchase exchange") << "cghh" << "供应商--商品关联&C";
        QTest::newRow("sales return") << "xsth" << "客户--商品关联&C";
        QTest::newRow("sales exchange") << "xshh" << "客户--商品关联&C";
    }
    void screens()
    {
        QFETCH(QString, code);
        QFETCH(QString, partnerGoods);
        const DocumentType &t = type(code);
        const QStringList suffixes{QStringLiteral("gl"), QStringLiteral("mx"), QStringLiteral("hz")};
        for (int i = 0; i < suffixes.size(); ++i) {
            const FormEntry *entry = FormRegistry::instance().find(t.listMenu + i);
            QVERIFY2(entry, qPrintable(QString::number(t.listMenu + i)));
            QCOMPARE(entry->className, t.formClass(suffixes.at(i)));
        }
        // The list's print template and the reports' ship with the program.
        const QStringList templates = t.reportTemplates() << t.printTemplate();
        for (const QString &name : templates) {
            report::TemplateFile file(name.mid(3));
            file.reload();
            QVERIFY2(file.loaded(), qPrintable(name));
            report::Template tpl = file.current();
            QVERIFY2(tpl.memo(QStringLiteral("Memo1")) && tpl.memo(QStringLiteral("Memo1"))->text.startsWith(t.caption), qPrintable(name));
            QVERIFY(!tpl.columns.isEmpty());
        }

        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        SourcePicker picker(t, a.db());
        QCOMPARE(picker.objectName(), t.formClass(QStringLiteral("glselect")));
        QCOMPARE(picker.windowTitle(), t.listCaption());

        DocumentListForm list(t, a.db());
        ScriptedDialogs dialogs;
        DocumentEntryForm add(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        add.resize(1100, 560);
        add.show();
        QCOMPARE(add.windowTitle(), t.addCaption());
        QCOMPARE(qobject_cast<QToolButton *>(add.control(QStringLiteral("SpeedButton88")))->text(), partnerGoods);
        // No low-stock picker and no opener menus.
        for (const char *name : {"SpeedButton9", "SpeedButton77", "PopupMenu1"})
            QVERIFY2(!add.control(QString::fromLatin1(name)), name);
        shot(&add, code + QStringLiteral("gladd"));
    }

    // ---------------------------------------------------------------------------------------
    // The detail and summary reports of each type from the main menu's forms with the find form's
    // defaults (this month, not voided): no term and no department rows, the lines, and the
    // summary in stock units.
    void reports_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *code : {"cgth", "cghh", "xsth", "xshh"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void reports()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        a.db().exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP01', 'BOX', 1, 12)"));
        insertSource(a.db(), type(code), QStringLiteral("R1"), QDate::currentDate());
        insertSource(a.db(), type(code), QStringLiteral("R2"), QDate::currentDate().addMonths(-1));
        QString err;
        QVERIFY2(SessionDb().open(a.server(), a.name(), &err), qPrintable(err));
        for (ReportKind kind : {ReportKind::Detail, ReportKind::Summary}) {
            const FormEntry *entry = FormRegistry::instance().find(reportSpec(type(code), kind).menuNumber);
            QVERIFY(entry);
            std::unique_ptr<QWidget> w(entry->factory(nullptr));
            auto *report = qobject_cast<TradeReportForm *>(w.get());
            QVERIFY(report);
            report->resize(1100, 500);
            report->show();
            QCOMPARE(report->grid->rows().size(), 0);
            std::unique_ptr<QDialog> dialog(report->createFindForm());
            auto *find = qobject_cast<TradeFindForm *>(dialog.get());
            QVERIFY(find);
            find->show();
            QVERIFY(!find->department && !find->termFrom);
            QTest::mouseClick(find->okButton, Qt::LeftButton);
            const RowSet &rows = report->grid->rows();
            QCOMPARE(rows.size(), 2);
            if (kind == ReportKind::Detail) {
                QCOMPARE(rows.value(0, QStringLiteral("djbh")).toString(), QStringLiteral("R1"));
                QCOMPARE(rows.value(0, QStringLiteral("sl")).toDouble(), 2.0);
            } else {
                QCOMPARE(rows.value(0, QStringLiteral("spbh")).toString(), QStringLiteral("SP01"));
                QCOMPARE(rows.value(0, QStringLiteral("sumsl")).toDouble(), 24.0);
                QCOMPARE(rows.value(0, QStringLiteral("avgwqsdj")).toDouble(), 2.5);
            }
            shot(find, report->spec().findClass);
            shot(report, report->spec().formClass);
        }
        SessionDb().close();
    }

    // ---------------------------------------------------------------------------------------
    // source (empty: typed) -> the return or exchange -> the stock document, audited.
    void chains_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("targetMode");
        QTest::addColumn<double>("sign");
        QTest::newRow("receipt, purchase return, stock-out") << "cgzh" << "cgth" << "spck" << 5 << -1.0;
        QTest::newRow("purchase exchange, stock-out") << "" << "cghh" << "spck" << 5 << -1.0;
        QTest::newRow("shipment, sales return, stock-in") << "xsch" << "xsth" << "sprk" << 3 << 1.0;
        QTest::newRow("sales exchange, stock-out") << "" << "xshh" << "spck" << 5 << -1.0;
    }
    void chains()
    {
        QFETCH(QString, source);
        QFETCH(QString, middle);
        QFETCH(QString, target);
        QFETCH(int, targetMode);
        QFETCH(double, sign);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('BOX')"));
        db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP01', 'BOX', 1, 12)"));
        ScriptedDialogs dialogs;
        QString sourceRow;
        if (!source.isEmpty()) {
            insertSource(db, type(source), type(source).prefix + QStringLiteral("2503010001"));
            sourceRow = snapshot(db, type(source), type(source).prefix + QStringLiteral("2503010001"));
        }

        // The return or exchange: from its source (选中全部 fills the empty supplier or customer), or typed.
        DocumentListForm middles(type(middle), db);
        DocumentEntryForm entry(type(middle), DocumentEntryForm::Mode::Add, db, &middles, &middles);
        entry.setServerClock([](Database &) { return kNow; });
        entry.resize(1100, 560);
        entry.show();
        if (!source.isEmpty()) {
            SourcePicker *p = openSource(entry, type(source));
            QVERIFY(p);
            QCOMPARE(CallerCode.CallerCode[1], 1);
            qobject_cast<QToolButton *>(p->control(QStringLiteral("SpeedButton2")))->click();
            QCOMPARE(edit(entry, "Edit3")->text(), QStringLiteral("DW01"));
            QCOMPARE(edit(entry, "Edit4")->text(), QStringLiteral("甲公司"));
        } else {
            edit(entry, "Edit3")->setText(QStringLiteral("DW01"));
            entry.partnerCodeExit();
            typeLine(entry, QStringLiteral("SP01"), QStringLiteral("box"), QStringLiteral("2"));
            typeLine(entry, QStringLiteral("SP02"), QStringLiteral("个"), QStringLiteral("3"));
        }
        QCOMPARE(entry.lines().size(), 2);
        QCOMPARE(entry.lines().value(0, QStringLiteral("sl")).toDouble(), 2.0);
        QVERIFY2(entry.save(), qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
        const QString number = entry.documentNumber();
        QVERIFY(number.startsWith(type(middle).prefix + QStringLiteral("250310")));
        shot(&entry, middle + QStringLiteral("gladd_chain"));
        // Saving and auditing leave the stock alone.
        dialogs.answers = {true};
        middles.audit();
        QCOMPARE(db.scalar(QStringLiteral("SELECT sfsh FROM %1 WHERE djbh = ?").arg(type(middle).headerTable()), {number}).toString(),
                 QStringLiteral("Y"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM sp_spkcb")).toInt(), 0);
        const QString middleRow = snapshot(db, type(middle), number);

        // The stock document copies it in stock units into an empty partner, and its audit posts them.
        DocumentListForm targets(type(target), db);
        DocumentEntryForm stockDoc(type(target), DocumentEntryForm::Mode::Add, db, &targets, &targets);
        stockDoc.setServerClock([](Database &) { return kNow; });
        stockDoc.show();
        SourcePicker *p = openSource(stockDoc, type(middle));
        QVERIFY(p);
        QCOMPARE(CallerCode.CallerCode[1], targetMode);
        QCOMPARE(p->windowTitle(), type(middle).listCaption());
        qobject_cast<QToolButton *>(p->control(QStringLiteral("SpeedButton2")))->click();
        QCOMPARE(stockDoc.lines().size(), 2);
        QCOMPARE(stockDoc.lines().value(0, QStringLiteral("kcsl")).toDouble(), 24.0);
        QCOMPARE(stockDoc.lines().value(0, QStringLiteral("kcdw")).toString(), QStringLiteral("个"));
        QCOMPARE(stockDoc.lines().value(1, QStringLiteral("kcsl")).toDouble(), 3.0);
        QCOMPARE(edit(stockDoc, "Edit3")->text(), QStringLiteral("DW01"));
        QCOMPARE(edit(stockDoc, "Edit4")->text(), QStringLiteral("甲公司"));
        qobject_cast<QComboBox *>(stockDoc.control(QStringLiteral("ComboBox1")))->setCurrentText(QStringLiteral("一号仓"));
        QVERIFY2(stockDoc.save(), qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
        dialogs.answers = {true};
        targets.audit();
        QCOMPARE(db.scalar(QStringLiteral("SELECT sfsh FROM %1 WHERE djbh = ?").arg(type(target).headerTable()), {stockDoc.documentNumber()})
                     .toString(),
                 QStringLiteral("Y"));
        QCOMPARE(stock(db, "SP01"), sign * 24);
        QCOMPARE(stock(db, "SP02"), sign * 3);

        // The summary report of the return or exchange counts what the stock moved.
        const ReportSql summary = ReportQueries::summary(type(middle), db.dialect(), ReportCriteria());
        QSqlQuery q = db.exec(summary.sql, summary.params);
        QMap<QString, double> summed;
        while (q.next())
            summed.insert(q.value(QStringLiteral("spbh")).toString(), q.value(QStringLiteral("sumsl")).toDouble());
        QCOMPARE(summed, (QMap<QString, double>{{QStringLiteral("SP01"), 24.0}, {QStringLiteral("SP02"), 3.0}}));

        // Each source as it was.
        QCOMPARE(snapshot(db, type(middle), number), middleRow);
        if (!source.isEmpty())
            QCOMPARE(snapshot(db, type(source), type(source).prefix + QStringLiteral("2503010001")), sourceRow);
    }
};

QTEST_MAIN(TestReturns)
#include "test_returns.moc"
