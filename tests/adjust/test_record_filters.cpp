// The warehouse filters of transfer, loss write-off and overage: the list's 查询, the source picker's
// 查询 and the detail report's find form select the same documents for the same multi-value texts
// (a table of cases on all three), and a malformed text is refused with its box's own message
// before anything runs. Then the reports' captions, menu items and the summary in stock units.
#include "docfixture.h"
#include "recordfixture.h"
#include "platform/dialogs.h"
#include "shell/formregistry.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/reports/documentprint.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

const DocumentType &type(const QString &code) { return DocumentTypes::get(code); }

// Writes three transfers, three loss write-offs and three overages, each numbered with a last
// digit from 1 to 3. The tables in this class name their expected documents by that digit, so
// changing a warehouse, unit or quantity here changes results in several tests.
void seedDocuments(Database &db)
{
    struct D { const char *djbh, *out, *in, *spbh, *unit; double sl; };
    // The rows overlap on purpose-relevant fields: documents 1 and 2 share the out-warehouse but
    // differ in the in-warehouse, while 一号仓 is the out-warehouse of 1 and 2 and the in-warehouse
    // of 3. A filter applied to the wrong side therefore selects different numbers.
    const D transfers[] = {{"KB2503010001", "一号仓", "二号仓", "SP01", "箱", 2},
                           {"KB2503010002", "一号仓", "A'仓", "SP01", "个", 5},
                           {"KB2503010003", "二号仓", "一号仓", "SP02", "个", 1}};
    for (const D &d : transfers) {
        // Only the warehouse names are filled in, not the codes, so the filters are tested on
        // names. The values are bound, which lets A'仓 go in without escaping its quote.
        db.exec("INSERT INTO sp_spdbb (djbh, kdrq, czrq, sfsh, sfzf, ckckmc, rkckmc, ze) VALUES (?, '2025-03-01 00:00:00', '2025-03-01 08:00:00', 'Y', 'N', ?, ?, 1)",
                {QString::fromLatin1(d.djbh), QString::fromUtf8(d.out), QString::fromUtf8(d.in)});
        // The price is 1 and the amount repeats the typed quantity, so a sum of amounts stays in
        // typed units: documents 1 and 2 give 2 + 5 = 7.
        db.exec("INSERT INTO sp_spdbjlb (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES (?, ?, '名称', ?, ?, 1, ?)",
                {QString::fromLatin1(d.djbh), QString::fromLatin1(d.spbh), QString::fromUtf8(d.unit), d.sl, d.sl});
    }
    // Loss write-offs and overages, one per warehouse.
    for (const char *t : {"spbs", "spby"}) {
        const DocumentType &ty = type(QString::fromLatin1(t));
        const char *names[] = {"一号仓", "二号仓", "A'仓"};
        for (int i = 0; i < 3; ++i) {
            // The first loss becomes KS2503010001. warehouseFilters builds its expected numbers
            // from the same prefix and digits, so the two patterns must change together.
            const QString djbh = ty.prefix + QStringLiteral("250301000%1").arg(i + 1);
            db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ckmc, ze) VALUES (?, '2025-03-01 00:00:00', '2025-03-01 08:00:00', 'Y', 'N', ?, 1)")
                        .arg(ty.headerTable()),
                    {djbh, QString::fromUtf8(names[i])});
            db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES (?, 'SP02', '螺母', '个', 1, 1, 1)").arg(ty.lineTable()), {djbh});
        }
    }
}

// Reduces a result to its distinct document numbers in sorted order. Lists, pickers and detail
// reports can then be compared alike, whatever their row order and however many lines a document
// has.
QStringList numbersOf(const RowSet &rows)
{
    QStringList out;
    for (int i = 0; i < rows.size(); ++i) {
        const QString n = rows.value(i, QStringLiteral("djbh")).toString();
        if (!out.contains(n))
            out << n;
    }
    out.sort();
    return out;
}

void setBox(QWidget *form, const char *name, const QString &text)
{
    // A null text means the form is not expected to have this box, as with ComboBox4 on losses and
    // overages. An empty text that is not null is still written into the box.
    if (text.isNull())
        return;
    auto *c = form->findChild<QComboBox *>(QString::fromLatin1(name));
    // The macro returns from this helper only: a missing box is recorded as a failure and the
    // calling test goes on.
    QVERIFY2(c, name);
    c->setCurrentText(text);
}

} // namespace

// Each test opens its own fresh account set and seeds it, so no test depends on rows left by
// another. Forms are driven through their object names and find forms, and ScriptedDialogs
// collects the messages they raise.
class TestRecordFilters : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this once, before the first test. The tests then look forms up by document type
    // and by menu number, so the registration has to come first.
    void initTestCase()
    {
        adjust::registerRecordForms();
        installDocumentPrinting();
    }
    // QTest calls this before each test function and again before each data row, so every case
    // starts with the administrator's session.
    void init() { docfx::asAdministrator(); }

    // Fifteen cases are repeated for the three surfaces, giving 45 rows with the same
    // expectations. A filter that behaves differently on one surface fails only in the rows tagged
    // with it.
    void warehouseFilters_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("first");   // ComboBox3: out-warehouse, or the loss/overage warehouse
        QTest::addColumn<QString>("second");  // ComboBox4: in-warehouse (transfer)
        QTest::addColumn<QString>("found");   // the numbers' last digits, or the refusal
        for (const char *surface : {"list", "picker", "report"}) {
            // The surface goes in front of the first colon of the tag, and warehouseFilters reads
            // it back from there. Returning the QTestData reference lets each row go on with its
            // column values.
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(surface, QString::fromUtf8(name)))); };
            row("transfer, all") << "spdb" << "" << "" << "1 2 3";
            row("transfer, out one name") << "spdb" << "一号仓" << "" << "1 2";
            // Slashes enclose a list of names to accept, and the empty item between the doubled
            // slashes does no harm. Only document 3 leaves from 二号仓, and none leaves from A'仓.
            row("transfer, out any of") << "spdb" << "/二号仓//A'仓/" << "" << "3";
            // Backslashes enclose names to exclude; the literal holds one at each end. Leaving out
            // 一号仓 drops documents 1 and 2.
            row("transfer, out none of") << "spdb" << "\\一号仓\\" << "" << "3";
            // Both boxes must hold at once: 一号仓 as out-warehouse keeps 1 and 2, then excluding 二号仓
            // as in-warehouse drops 1.
            row("transfer, out any of and in none of") << "spdb" << "/一号仓/" << "\\二号仓\\" << "2";
            // The stored name is A'仓, so this case needs a match that ignores letter case as well
            // as a quote that survives into the query.
            row("transfer, in with a quote") << "spdb" << "" << "a'仓" << "2";
            row("transfer, separators only") << "spdb" << "//" << "" << "";
            row("transfer, out not closed") << "spdb" << "/一号仓" << "" << "出库仓库不规范!";
            row("transfer, in not opened") << "spdb" << "" << "二号仓\\" << "入库仓库不规范!";
            // Checking stops at the first bad box: only the out-warehouse message may appear,
            // though the in-warehouse text is malformed too.
            row("transfer, both malformed: out first") << "spdb" << "一号仓/" << "/二号仓" << "出库仓库不规范!";
            row("loss, any of") << "spbs" << "/一号仓/二号仓/" << QString() << "1 2";
            row("loss, none of") << "spbs" << "\\一号仓\\二号仓\\" << QString() << "3";
            row("loss, malformed") << "spbs" << "\\一号仓" << QString() << "报损仓库不规范!";
            row("overage, one name") << "spby" << "二号仓" << QString() << "2";
            row("overage, malformed") << "spby" << "/二号仓" << QString() << "报溢仓库不规范!";
        }
    }
    void warehouseFilters()
    {
        QFETCH(QString, code);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, found);
        // Only the part before the first colon counts, so a case name may hold a colon of its own,
        // as "both malformed: out first" does.
        const QString surface = QString::fromLatin1(QTest::currentDataTag()).section(':', 0, 0);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDocuments(a.db());
        const DocumentType &t = type(code);
        ScriptedDialogs dialogs;
        // The found column holds either digits or a message, and the shared ending of the refusal
        // messages tells them apart.
        const bool refused = found.endsWith(QStringLiteral("不规范!"));
        QStringList expected;
        if (!refused)
            for (const QString &n : found.split(' ', Qt::SkipEmptyParts))
                expected << t.prefix + QStringLiteral("250301000") + n;

        // Each surface starts from a result that a refusal must leave in place.
        RowSet before, after;
        // The find dialog is declared after the list it was made for, so it is destroyed first. It
        // must still be visible after the click, whether the filter ran or was refused.
        if (surface == QLatin1String("list")) {
            DocumentListForm list(t, a.db());
            std::unique_ptr<QDialog> find(DocumentFormFactories::forType(t).query(list));
            find->show();
            setBox(find.get(), "ComboBox3", first);
            setBox(find.get(), "ComboBox4", second);
            before = list.headerGrid()->rows();
            qobject_cast<QToolButton *>(find->findChild<QToolButton *>("SpeedButton1"))->click();
            after = list.headerGrid()->rows();
            QVERIFY(find->isVisible());
        } else if (surface == QLatin1String("picker")) {
            // The picker's find form hands its rows to a callback. On a refusal the callback must
            // not run, so the result stays the empty set given here.
            before = after = RowSet();
            bool applied = false;
            SourcePickerFind find(t, a.db(), [&](const RowSet &rows) { after = rows; applied = true; });
            QCOMPARE(find.objectName(), t.formClass("glselectfind"));
            find.show();
            setBox(&find, "ComboBox3", first);
            setBox(&find, "ComboBox4", second);
            QCOMPARE(find.confirm(), !refused);
            QCOMPARE(applied, !refused);
        } else {
            // A new report has no rows and before is left empty, so a refusal must leave the grid
            // empty as well.
            DocumentReportForm report(t, ReportKind::Detail, a.db());
            std::unique_ptr<QDialog> f(report.createFindForm());
            auto *find = static_cast<CriteriaFindForm *>(f.get());
            find->show();
            // Both date limits are switched off so that the seeded date of 2025-03-01 cannot
            // decide the result; only the warehouse boxes filter.
            find->fromOn->setChecked(false);
            find->toOn->setChecked(false);
            setBox(find, "ComboBox3", first);
            setBox(find, "ComboBox4", second);
            QCOMPARE(find->confirm(), !refused);
            after = report.grid->rows();
        }
        if (refused) {
            // Comparing the whole list of texts also proves that one refusal raises exactly one
            // message.
            QCOMPARE(dialogs.texts(), QStringList{found});
            QCOMPARE(numbersOf(after), numbersOf(before));
            return;
        }
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(numbersOf(after), expected);
    }

    // The forms as the operator meets them: the warehouse boxes' captions and lists on each surface.
    void boxesOnEachSurface()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        DocumentListForm list(type("spdb"), a.db());
        std::unique_ptr<QDialog> query(DocumentFormFactories::forType(type("spdb")).query(list));
        query->show();
        SourcePickerFind picker(type("spbs"), a.db(), [](const RowSet &) {});
        picker.show();
        DocumentReportForm report(type("spdb"), ReportKind::Summary, a.db());
        std::unique_ptr<QDialog> find(report.createFindForm());
        find->show();
        // The casts give both dialogs one pointer type, which the braced list needs. No documents
        // are seeded in this test, so the box counts do not depend on them.
        for (QWidget *form : {static_cast<QWidget *>(query.get()), static_cast<QWidget *>(find.get())}) {
            for (const char *box : {"ComboBox3", "ComboBox4"}) {
                auto *c = form->findChild<QComboBox *>(box);
                QVERIFY2(c, box);
                QCOMPARE(c->count(), 3);
            }
            QCOMPARE(form->findChild<QToolButton *>("SpeedButton82")->text(), QStringLiteral("多仓库"));
        }
        // The screenshots are written only when KV_RECORD_SHOTS names a directory; otherwise these
        // calls do nothing.
        recordfx::shot(query.get(), "spdbglfind");
        recordfx::shot(&picker, "spbsglselectfind");
        recordfx::shot(find.get(), "spdbhzfind");
        QCOMPARE(picker.findChild<QComboBox *>("ComboBox3")->count(), 3);
        // A loss has a single warehouse, so its find form must not have the second box at all.
        QVERIFY(!picker.findChild<QComboBox *>("ComboBox4"));
    }

    void reportsByTheirNames_data()
    {
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("columns");  // the warehouse titles after the date, detail only
        QTest::newRow("transfer detail") << 625 << "Tsp_spdbmx_frm" << "商品调拨明细表" << "出库仓库 入库仓库";
        QTest::newRow("transfer summary") << 626 << "Tsp_spdbhz_frm" << "商品调拨汇总表" << "";
        QTest::newRow("loss detail") << 628 << "Tsp_spbsmx_frm" << "商品报损明细表" << "报损仓库";
        QTest::newRow("loss summary") << 629 << "Tsp_spbshz_frm" << "商品报损汇总表" << "";
        QTest::newRow("overage detail") << 631 << "Tsp_spbymx_frm" << "商品报溢明细表" << "报溢仓库";
        QTest::newRow("overage summary") << 632 << "Tsp_spbyhz_frm" << "商品报溢汇总表" << "";
        QTest::newRow("transfer list") << 624 << "Tsp_spdbgl_frm" << "商品调拨管理" << "";
        QTest::newRow("loss list") << 627 << "Tsp_spbsgl_frm" << "商品报损管理" << "";
        QTest::newRow("overage list") << 630 << "Tsp_spbygl_frm" << "商品报溢管理" << "";
    }
    void reportsByTheirNames()
    {
        QFETCH(int, menu);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(QString, columns);
        // The menu number is the key: the entry found under it must give the right class name, and
        // its factory a window with the right caption.
        const FormEntry *e = FormRegistry::instance().find(menu);
        QVERIFY(e);
        QCOMPARE(e->className, className);
        QCOMPARE(e->kind, OpenKind::MdiChild);
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> w(e->factory(nullptr));  // on the session's connection, not opened here
        // The unique_ptr owns the window, so closing it must not delete it as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w->windowTitle(), caption);
        // The three list forms fail this cast and are checked by caption only. The reports must
        // also start without rows.
        if (auto *r = qobject_cast<DocumentReportForm *>(w.get())) {
            QCOMPARE(r->grid->rowCount(), 0);
            QStringList titles;
            for (const GridColumn &c : r->grid->columns())
                titles << c.title;
            // The titles are separated by spaces, so one space means two columns: for transfers
            // mid(2, 2) takes the third and fourth titles.
            if (!columns.isEmpty())
                QCOMPARE(titles.mid(2, columns.count(' ') + 1), columns.split(' '));
            else
                QVERIFY(!titles.contains(QStringLiteral("出库仓库")));
        }
    }

    // 打印 of the list and of the modify form: the warehouse memos of each type, filled into a
    // shipped template that holds them, one page.
    void printedWarehouses_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("memos");
        QTest::newRow("transfer") << "spdb" << "Memo14=一号仓 Memo24=二号仓";
        QTest::newRow("loss") << "spbs" << "Memo14=一号仓";
        QTest::newRow("overage") << "spby" << "Memo14=一号仓";
    }
    void printedWarehouses()
    {
        QFETCH(QString, code);
        QFETCH(QString, memos);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDocuments(a.db());
        const DocumentType &t = type(code);
        // Every document of the type gets the same handler and remark, which the checks on Memo23
        // and Memo26 expect.
        a.db().exec(QStringLiteral("UPDATE %1 SET sfsh = 'N', jbrxm = '张三', bz = '月底'").arg(t.headerTable()));
        docfx::PreviewCapture preview;
        ScriptedDialogs dialogs;
        DocumentListForm list(t, a.db());
        list.show();
        // The last visible row is document 1, the one whose warehouses the memos column lists.
        // sourceRow turns the visible position into the row number that setCurrentRow takes.
        list.headerGrid()->setCurrentRow(list.headerGrid()->model()->sourceRow(list.headerGrid()->rowCount() - 1));
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), t.prefix + QStringLiteral("2503010001"));
        QCOMPARE(list.printAction()->text(), t.caption + QStringLiteral("打印"));
        list.printAction()->trigger();
        QCOMPARE(preview.calls, 1);
        QCOMPARE(preview.data.memos.value("Memo22"), t.prefix + QStringLiteral("2503010001"));
        QCOMPARE(preview.data.memos.value("Memo23"), QStringLiteral("张三"));
        QCOMPARE(preview.data.memos.value("Memo26"), QStringLiteral("月底"));
        // Each pair is split at its equals sign, so neither names nor values in the table may hold
        // a space or an equals sign.
        for (const QString &m : memos.split(' ')) {
            QCOMPARE(preview.data.memos.value(m.section('=', 0, 0)), m.section('=', 1));
            // A value in the print data would not show if the template had no memo of that name,
            // so the template is checked too.
            QVERIFY2(preview.tpl.memo(m.section('=', 0, 0)), qPrintable(m));
        }
        QCOMPARE(report::Renderer(preview.tpl, preview.data).pageCount(), 1);

        // The modify form prints its boxes.
        std::unique_ptr<QDialog> modify(DocumentFormFactories::forType(t).modify(list));
        auto *form = static_cast<DocumentEntryForm *>(modify.get());
        form->show();
        form->printDocument();
        // The count must reach 2 before the memos are compared again; otherwise the values
        // captured from the list's print could pass for those of the modify form.
        QCOMPARE(preview.calls, 2);
        for (const QString &m : memos.split(' '))
            QCOMPARE(preview.data.memos.value(m.section('=', 0, 0)), m.section('=', 1));
    }

    // The summary counts every line in stock units whatever the warehouses; the filter only narrows.
    void summaryInStockUnits()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDocuments(a.db());
        ScriptedDialogs dialogs;
        DocumentReportForm report(type("spdb"), ReportKind::Summary, a.db());
        std::unique_ptr<QDialog> f(report.createFindForm());
        auto *find = static_cast<CriteriaFindForm *>(f.get());
        find->show();
        find->fromOn->setChecked(false);
        find->toOn->setChecked(false);
        // This keeps documents 1 and 2, both of SP01, hence a single row. Document 3 only arrives
        // at 一号仓 and must stay out.
        setBox(find, "ComboBox3", "/一号仓/");
        QVERIFY(find->confirm());
        QCOMPARE(report.grid->rowCount(), 1);
        QCOMPARE(report.grid->value(0, "spbh").toString(), QStringLiteral("SP01"));
        QCOMPARE(report.grid->value(0, "sumsl").toDouble(), 29.0);  // 2 箱 = 24, and 5
        // The amounts are added as entered, 2 + 5, with no conversion to stock units.
        QCOMPARE(report.grid->value(0, "sumwqsje").toDouble(), 7.0);
    }
};

QTEST_MAIN(TestRecordFilters)
#include "test_record_filters.moc"
