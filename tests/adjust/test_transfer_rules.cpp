// The transfer's two warehouses: the save's checks in their order as a table of cases, what a save
// writes, the entry settings that refuse one warehouse in both boxes, and the settings words reaching
// their own boxes on the entry form, whose stock picker lists the out-warehouse; the one warehouse of
// loss and overage.
#include "docfixture.h"
#include "recordfixture.h"
#include "platform/dialogs.h"
#include "stock/trade/tradedocs.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/adjust/records/transferwarehouses.h"
#include "stock/docs/documentsave.h"
#include "stock/family/entrysettings.h"
#include "stock/pickers/linepickers.h"
#include "stock/pickers/spkcselect_frm.h"
#include "testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

// The fixed server time handed to the save service and the forms. Documents below are dated 1
// March while this clock says 10 March, so the 250310 inside the expected number KB2503100001
// comes from the clock and not from the document date.
const QDateTime kNow(QDate(2025, 3, 10), QTime(14, 25, 7));
const DocumentType &transfer() { return DocumentTypes::get(QStringLiteral("spdb")); }

// A transfer header as the form holds it, with one line of SP01.
struct Draft {
    DocumentHeaderInput in;
    DocumentLines lines;
    Draft(Database &db, const QString &out, const QString &into, const QString &quantity = QStringLiteral("2"))
        : lines(db, transfer())
    {
        in.date = QDate(2025, 3, 1);
        // The transfer's two names travel in the extra map under their column names. The single
        // warehouse of loss and overage travels in DocumentHeaderInput::warehouse instead, as
        // singleWarehouseChecks shows.
        in.extra.insert(QStringLiteral("ckckmc"), out);
        in.extra.insert(QStringLiteral("rkckmc"), into);
        // The goods row is read from the account set, so docfx::seed() has to run before a Draft
        // is made.
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE spbh = 'SP01'"));
        q.next();
        GoodsRow g;
        // Each column is stored under its lower-case name, so later lookups such as spbh do not
        // depend on the letter case the database reports.
        for (int i = 0; i < q.record().count(); ++i)
            g.values.insert(q.record().fieldName(i).toLower(), q.value(i));
        lines.appendLine(GoodsLineInsert::lineFields(transfer(), EntryKind::AddButton, g, QStringLiteral("1"), QString()));
        // The quantity under test is set by an edit after the line has been added, the way an
        // operator would change it. This is how a case can hold a line with quantity 0.
        lines.edit(0, QStringLiteral("sl"), quantity);
    }
};

// findChild gives null for a name the form lacks, and the callers use the result unchecked, so the
// object names ComboBox1 and ComboBox2 are part of what these tests rely on. ComboBox1 is the
// out-warehouse and ComboBox2 the in-warehouse.
QComboBox *combo(QWidget *w, const char *name) { return w->findChild<QComboBox *>(QString::fromLatin1(name)); }

} // namespace

// Works at two levels. The check tests call DocumentSaveService directly with a Draft or a
// hand-built header, while the form tests fill the widgets, call save() or confirm(), and read the
// answer from ScriptedDialogs and the tables. Each test and each data row makes its own account
// set, so document numbers start again and no row depends on an earlier one.
class TestTransferRules : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the first test. The registrations must be in place before a
    // form is opened, because the stock button of the entry form reaches its picker through them.
    void initTestCase()
    {
        adjust::registerRecordForms();
        registerLinePickers();
        wireSharedPickers();
    }
    // QtTest runs this before each test and each data row, so a changed login cannot carry over to
    // the next one.
    void init() { docfx::asAdministrator(); }

    // An empty message marks a valid draft, which the test then goes on to save. For a refused
    // one, field names the place the check points at: ckck and rkck for the two warehouses, jbr
    // for the handler and line for the goods lines.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("both empty: out first") << "" << "" << "" << "2" << "出库仓库不能为空!" << "ckck";
        QTest::newRow("out empty") << "" << "二号仓" << "" << "2" << "出库仓库不能为空!" << "ckck";
        QTest::newRow("out unknown") << "三号仓" << "二号仓" << "" << "2" << "出库仓库不存在!" << "ckck";
        // Two faults at once: the out-warehouse is checked completely, for being filled and for
        // existing, before the in-warehouse is looked at.
        QTest::newRow("out unknown, in empty") << "三号仓" << "" << "" << "2" << "出库仓库不存在!" << "ckck";
        QTest::newRow("in empty") << "一号仓" << "" << "" << "2" << "入库仓库不能为空!" << "rkck";
        QTest::newRow("in unknown") << "一号仓" << "三号仓" << "" << "2" << "入库仓库不存在!" << "rkck";
        QTest::newRow("same warehouse") << "一号仓" << "一号仓" << "" << "2" << "入库仓库与出库仓库不能为相同的仓库!" << "rkck";
        // Equality ignores letter case. Both spellings find the one warehouse stored as A'仓, so
        // comparing the typed texts exactly would let the pair through.
        QTest::newRow("same warehouse, other letter case") << "a'仓" << "A'仓" << "" << "2" << "入库仓库与出库仓库不能为相同的仓库!" << "rkck";
        // Both warehouses are empty too, yet the line's message is expected, which fixes the place
        // of the quantity check ahead of the warehouse checks.
        QTest::newRow("quantity 0 before the warehouses") << "" << "" << "" << "0" << "商品编号SP01的数量要大于0!" << "line";
        QTest::newRow("handler before the warehouses") << "" << "" << "RY09" << "2" << "人员信息中没有这个人员编号!" << "jbr";
        // The warehouses are equal as well, so this row also shows that the handler is judged
        // before the two warehouses are compared.
        QTest::newRow("stopped handler") << "一号仓" << "一号仓" << "RY02" << "2" << "这个人员信息已经被停用,不能再用!" << "jbr";
        // The quote in the name would break any statement that pasted the name into its text, both
        // at the lookup and at the insert.
        QTest::newRow("valid, a quote in a name") << "一号仓" << "A'仓" << "RY01" << "2" << "" << "";
        // Found whatever the case and trailing blanks typed, and stored as the warehouses' rows write them.
        QTest::newRow("valid, typed in another case with blanks") << "一号仓 " << "a'仓  " << "ry01 " << "2" << "" << "";
    }
    void saveChecks()
    {
        QFETCH(QString, out);
        QFETCH(QString, into);
        QFETCH(QString, handler);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        QFETCH(QString, field);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Draft d(a.db(), out, into, quantity);
        d.in.handlerCode = handler;
        TransferWarehouseBlock block;
        // The clock is passed in as a function, which keeps the expected number the same on
        // whatever day the test runs.
        DocumentSaveService service(a.db(), transfer(), [](Database &) { return kNow; });
        // The block adds the two-warehouse rules to the general save service. It must be set
        // before check(), and it is a local that has to outlive the service's use of it.
        service.setHeaderBlock(&block);
        CheckedHeader checked;
        // check() writes nothing to the tables. It fills checked with what it looked up, and
        // saveNew() takes that result, so the two calls belong together in this order.
        const SaveCheck c = service.check(d.in, d.lines, &checked);
        QCOMPARE(c.message, message);
        QCOMPARE(c.field, field);
        QCOMPARE(c.ok, message.isEmpty());
        // A refused draft ends here, once the header table is seen to be empty. Only the two valid
        // rows reach the save below.
        if (!c.ok) {
            QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_spdbb"), 0);
            return;
        }
        const DocumentSaveService::Result r = service.saveNew(d.in, checked, d.lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The prefix KB, then 250310 for the clock's 10 March 2025, then 0001 because the account
        // set is new and this is its first transfer.
        QCOMPARE(r.number, QStringLiteral("KB2503100001"));
        // Both valid rows must give the same stored header. The typed "a'仓  " ends up as CK03 and
        // A'仓, and "ry01 " as the handler's name, so the stored values come from the rows found
        // and not from the text typed.
        QSqlQuery q = a.db().exec("SELECT ckckbh, ckckmc, rkckbh, rkckmc, jbrxm, sfsh, sfzf FROM sp_spdbb WHERE djbh = ?", {r.number});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("CK01"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("一号仓"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("CK03"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("A'仓"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("张三"));
        // A new transfer starts with both flags, sfsh and sfzf, at N; joining them lets one
        // comparison cover the two.
        QCOMPARE(q.value(5).toString() + q.value(6).toString(), QStringLiteral("NN"));
        // The single line is stored under the same number, with the edited quantity 2.
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_spdbjlb WHERE djbh = ? AND sl = 2", {r.number}), 1);
        // The save also leaves one counter row for the prefix KB, carrying the document's name.
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_lsh WHERE dh = 'KB' AND mc = '商品调拨'"), 1);
    }

    // The entry form in the operator's hands: the warehouse labels red, the out-warehouse's message
    // focusing its box, the equal warehouses focusing the in-warehouse box, nothing written.
    void entryFormRefusesEqualWarehouses()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        // Made before the forms, so that their messages are recorded and answered here. A real
        // message box would wait for a user and stall the test.
        ScriptedDialogs dialogs;
        Tsp_spdbgl_frm list(a.db());
        Tsp_spdbgladd_frm form(a.db(), &list, &list);
        form.setServerClock([](Database &) { return kNow; });
        form.show();
        // hasFocus() is true only in the active window, so the focus check further down needs the
        // form to be active first.
        QApplication::setActiveWindow(&form);
        QCOMPARE(form.windowTitle(), QStringLiteral("添加商品调拨"));
        QCOMPARE(form.label("Label11")->text(), QStringLiteral("出库仓库"));
        QCOMPARE(form.label("Label12")->text(), QStringLiteral("入库仓库"));
        QVERIFY(form.label("Label11")->styleSheet().contains("red"));
        QVERIFY(form.label("Label12")->styleSheet().contains("red"));
        // Blue marks a field that is not required. No settings row exists here;
        // settingsReachTheirBoxes stores one with Y for the handler and finds this same label red.
        QVERIFY(form.label("Label6")->styleSheet().contains("blue"));
        QCOMPARE(combo(&form, "ComboBox2")->count(), 3);  // every warehouse, as the out-warehouse box
        // The goods bar holds the stock picker as a button of its own, no opener menus.
        QCOMPARE(qobject_cast<QToolButton *>(form.control("SpeedButton86"))->text(), QStringLiteral("商品库存信息&C"));
        QVERIFY(!form.control("PopupMenu1"));
        // The goods code goes into Edit5 and addLine() turns it into a line. Without a valid line
        // the save could stop at the goods before it reached the warehouses.
        qobject_cast<QLineEdit *>(form.control("Edit5"))->setText("SP01");
        form.addLine();
        form.lines().edit(0, "sl", "3");
        // Both boxes are still empty, and the out-warehouse is reported first, the same order as
        // in saveChecks.
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("出库仓库不能为空!"));
        combo(&form, "ComboBox1")->setCurrentText("二号仓");
        combo(&form, "ComboBox2")->setCurrentText("二号仓");
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("入库仓库与出库仓库不能为相同的仓库!"));
        QVERIFY(combo(&form, "ComboBox2")->hasFocus());
        // Two saves have been refused by now, and neither may have left a header behind.
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_spdbb"), 0);
        // Only the in-warehouse changes. The form keeps its line and its other fields after a
        // refusal, so the next save succeeds without typing them again.
        combo(&form, "ComboBox2")->setCurrentText("一号仓");
        recordfx::shot(&form, "spdbgladd");
        QVERIFY(form.save());
        // After the save the list stands on the new transfer, so its current row shows the two
        // names just entered.
        QCOMPARE(list.headerGrid()->currentValue("ckckmc").toString(), QStringLiteral("二号仓"));
        QCOMPARE(list.headerGrid()->currentValue("rkckmc").toString(), QStringLiteral("一号仓"));
        QStringList titles;
        for (const GridColumn &c : list.headerGrid()->columns())
            titles << c.title;
        QCOMPARE(titles.mid(0, 5), QStringList({"单据编号", "调拨日期", "出库仓库", "入库仓库", "总额"}));
    }

    // The modify form: the stored warehouses in their boxes, the same checks on a change, and a
    // changed warehouse stored with its own code; the number and the lines stay.
    void modifyFormChangesAWarehouse()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        ScriptedDialogs dialogs;
        Tsp_spdbgl_frm list(db);
        QString djbh;
        {
            // The adding form lives in its own block and is gone before the modify form opens on
            // the same list.
            Tsp_spdbgladd_frm add(db, &list, &list);
            add.setServerClock([](Database &) { return kNow; });
            add.show();
            qobject_cast<QLineEdit *>(add.control("Edit5"))->setText("SP01");
            add.addLine();
            add.lines().edit(0, "sl", "3");
            combo(&add, "ComboBox1")->setCurrentText("二号仓");
            combo(&add, "ComboBox2")->setCurrentText("一号仓");
            QVERIFY(add.save());
            djbh = add.documentNumber();
        }
        // Code and name of both warehouses are joined into one text, such as CK02二号仓>CK01一号仓. A
        // name stored without its matching code therefore shows up as a difference.
        const auto stored = [&] {
            return db.scalar("SELECT ckckbh || ckckmc || '>' || rkckbh || rkckmc FROM sp_spdbb WHERE djbh = ?", {djbh}).toString();
        };
        QCOMPARE(stored(), QStringLiteral("CK02二号仓>CK01一号仓"));

        // No document number is passed. The form takes its document from the list, which stands on
        // the transfer just added.
        Tsp_spdbglupdate_frm form(db, &list, &list);
        form.setServerClock([](Database &) { return kNow; });
        form.show();
        QApplication::setActiveWindow(&form);
        QCOMPARE(form.windowTitle(), QStringLiteral("修改商品调拨"));
        QCOMPARE(combo(&form, "ComboBox1")->currentText(), QStringLiteral("二号仓"));
        QCOMPARE(combo(&form, "ComboBox2")->currentText(), QStringLiteral("一号仓"));
        // Each case breaks one rule: equal warehouses, an unknown in-warehouse, an empty
        // out-warehouse.
        const struct { const char *out, *into, *message; } refused[] = {
            {"一号仓", "一号仓", "入库仓库与出库仓库不能为相同的仓库!"},
            {"二号仓", "三号仓", "入库仓库不存在!"},
            {"", "一号仓", "出库仓库不能为空!"},
        };
        for (const auto &r : refused) {
            // Both boxes are set on every round, because a refused save leaves the previous
            // round's texts in them.
            combo(&form, "ComboBox1")->setCurrentText(QString::fromUtf8(r.out));
            combo(&form, "ComboBox2")->setCurrentText(QString::fromUtf8(r.into));
            QVERIFY(!form.save());
            QCOMPARE(dialogs.lastText(), QString::fromUtf8(r.message));
            // Read again after each refusal, so that a partial write is tied to the case that
            // caused it.
            QCOMPARE(stored(), QStringLiteral("CK02二号仓>CK01一号仓"));
        }
        combo(&form, "ComboBox1")->setCurrentText("二号仓");
        combo(&form, "ComboBox2")->setCurrentText("A'仓");
        recordfx::shot(&form, "spdbglupdate");
        QVERIFY(form.save());
        // The in-warehouse's code moves from CK01 to CK03 together with its name, while the
        // untouched out-warehouse stays as it was.
        QCOMPARE(stored(), QStringLiteral("CK02二号仓>CK03A'仓"));
        // One header is left in the table, so the save updated the row and did not insert a second
        // transfer.
        QCOMPARE(docfx::count(db, "SELECT count(*) FROM sp_spdbb"), 1);
        QCOMPARE(docfx::count(db, "SELECT count(*) FROM sp_spdbjlb WHERE djbh = ? AND sl = 3", {djbh}), 1);
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), djbh);
        QCOMPARE(list.headerGrid()->currentValue("rkckmc").toString(), QStringLiteral("A'仓"));
    }

    // Loss and overage: their one warehouse is always required and looked up, with their own words,
    // whatever the entry settings say; a name in another letter case finds its warehouse.
    void singleWarehouseChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("found");
        // The loop adds three rows for each of the two documents, six in all. The messages are
        // built from the label, so 报损仓库 gives 报损仓库不能为空! and 报溢仓库 gives its own wording.
        for (const auto &[code, label] : {std::pair{"spbs", "报损仓库"}, std::pair{"spby", "报溢仓库"}}) {
            const QString l = QString::fromUtf8(label);
            // addRow formats the name, which puts the document code in front and keeps the row
            // names of the two documents apart.
            QTest::addRow("%s empty", code) << QString::fromLatin1(code) << "" << l + "不能为空!" << "";
            QTest::addRow("%s unknown", code) << QString::fromLatin1(code) << "三号仓" << l + "不存在!" << "";
            QTest::addRow("%s other letter case", code) << QString::fromLatin1(code) << "a'仓" << "" << "CK03";
        }
    }
    void singleWarehouseChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, warehouse);
        QFETCH(QString, message);
        QFETCH(QString, found);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        // The stored setting says N, not required, and the empty warehouse must still be refused.
        // The row goes in before the service is made.
        a.db().exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, ?, 'N', '')", {t.settingsKey("ckmc"), t.warehouseLabel});
        DocumentLines lines(a.db(), t);
        // The line is complete and has a quantity of 1, so the warehouse is the only thing left to
        // refuse.
        lines.appendLine({{"spbh", "SP01"}, {"spmc", "螺丝"}, {"spdwmc", "个"}, {"sl", 1.0}, {"dj", 1.0}, {"je", 1.0}});
        DocumentHeaderInput in;
        in.date = QDate(2025, 3, 1);
        in.warehouse = warehouse;
        // No header block is set here: the general service handles a single warehouse by itself.
        DocumentSaveService service(a.db(), t, [](Database &) { return kNow; });
        CheckedHeader checked;
        const SaveCheck c = service.check(in, lines, &checked);
        QCOMPARE(c.message, message);
        QCOMPARE(c.ok, message.isEmpty());
        // On success checked holds the code behind the typed name, so a'仓 gives CK03. On a refusal
        // only the field is compared, since no warehouse was settled.
        if (c.ok)
            QCOMPARE(checked.warehouseCode, found);
        else
            QCOMPARE(c.field, QStringLiteral("ckmc"));  // the warehouse box takes the focus
    }

    void settingsRefusals_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("same warehouse") << "一号仓" << "一号仓" << "入库仓库与出库仓库不能为相同的仓库!" << "rkck";
        QTest::newRow("same, other letter case") << "a'仓" << "A'仓" << "入库仓库与出库仓库不能为相同的仓库!" << "rkck";
        // The unknown name stands in both boxes. It is reported as not listed for the
        // out-warehouse, so the list check comes before the comparison of the two.
        QTest::newRow("out not listed") << "三号仓" << "三号仓" << "没有这个出库仓库,请从下拉框中选择!" << "ckck";
        QTest::newRow("in not listed") << "一号仓" << "三号仓" << "没有这个入库仓库,请从下拉框中选择!" << "rkck";
        // Unlike a save, the settings accept an empty warehouse: a preset may cover one box, both
        // or neither.
        QTest::newRow("out alone") << "一号仓" << "" << "" << "";
        QTest::newRow("in alone") << "" << "一号仓" << "" << "";
        QTest::newRow("neither") << "" << "" << "" << "";
        QTest::newRow("two warehouses") << "一号仓" << "二号仓" << "" << "";
    }
    void settingsRefusals()
    {
        QFETCH(QString, out);
        QFETCH(QString, into);
        QFETCH(QString, message);
        QFETCH(QString, field);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        ScriptedDialogs dialogs;
        Tsp_spdbglsz_frm f(a.db());
        f.show();
        QApplication::setActiveWindow(&f);
        // setEditText puts in text that need not be among the entries, which is how a warehouse
        // outside the list gets into the box.
        combo(&f, "ComboBox1")->setEditText(out);
        combo(&f, "ComboBox2")->setEditText(into);
        f.confirm();
        // Settings are read back through EntrySettings under the short keys ckck and rkck, while
        // the table holds them with the prefix spdbgl_.
        EntrySettings s(a.db(), transfer());
        if (!message.isEmpty()) {
            QCOMPARE(dialogs.texts(), QStringList{message});
            // After a refusal the form stays open with the focus in the box at fault, and even the
            // valid warehouse of the pair is not stored.
            QVERIFY(f.isVisible());
            QVERIFY(combo(&f, field == "ckck" ? "ComboBox1" : "ComboBox2")->hasFocus());
            QVERIFY(!s.row("ckck").exists);
            return;
        }
        QCOMPARE(dialogs.texts(), QStringList{"数据保存成功!"});
        QCOMPARE(s.row("ckck").sz, out);
        QCOMPARE(s.row("rkck").sz, into);
        QCOMPARE(s.row("rkck").bt, QString());  // the warehouses keep no required flag
        // The count is 4 in each accepted case, also when both warehouses are empty, so a
        // confirmed form writes rows for empty settings too.
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_kdszb WHERE gjz LIKE 'spdbgl_%'"), 4);
    }

    // ckck and rkck reach their own boxes on 开新单; the stock picker then lists the out-warehouse.
    void settingsReachTheirBoxes()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        db.exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES ('spdbgl_jbr', '经办人', 'Y', 'RY01'), ('spdbgl_ckck', '出库仓库', NULL, '二号仓'),"
                "('spdbgl_rkck', '入库仓库', NULL, '一号仓'), ('spdbgl_dj', '单价', 'N', '4')");
        // Each warehouse stocks a different article, SP01 in CK01 and SP02 in CK02. The single row
        // the picker shows therefore tells which warehouse it was opened for.
        db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 5, 0), ('SP02', 'CK02', 7, 0)");
        ScriptedDialogs dialogs;
        // The picker would normally run exec() and hold the click until it is closed. With show()
        // the click returns and the test can look at the open picker; the hook is shared, so the
        // last line of the test puts exec() back.
        LinePickers::showModal() = [](QDialog &d) { d.show(); };
        Tsp_spdbgl_frm list(db);
        Tsp_spdbgladd_frm form(db, &list, &list);
        form.show();
        QCOMPARE(combo(&form, "ComboBox1")->currentText(), QStringLiteral("二号仓"));
        QCOMPARE(combo(&form, "ComboBox2")->currentText(), QStringLiteral("一号仓"));
        // The setting holds the handler's code RY01, and the box shows the name that belongs to
        // it.
        QCOMPARE(qobject_cast<QLineEdit *>(form.control("Edit2"))->text(), QStringLiteral("张三"));
        QVERIFY(form.label("Label6")->styleSheet().contains("red"));
        QCOMPARE(CallerCode.PriceSource, QStringLiteral("4"));

        qobject_cast<QToolButton *>(form.control("SpeedButton86"))->click();
        // The picker is fetched once and then kept: the second click below must refill this same
        // object, not open another.
        Tsp_spkcselect_frm *picker = LinePickers::stockPicker(&form);
        QVERIFY(picker);
        QCOMPARE(CallerCode.CallerCode[1], 3);
        // One row, SP02, because the out-warehouse box was preset to 二号仓, which is CK02.
        QCOMPARE(picker->grid()->rowCount(), 1);
        QCOMPARE(picker->grid()->currentValue("spbh").toString(), QStringLiteral("SP02"));
        // Another out-warehouse: the next showing lists its stock.
        picker->hide();
        combo(&form, "ComboBox1")->setCurrentText("一号仓");
        // The warehouse is read at the moment of the click, so the switch to 一号仓 changes the row
        // from SP02 to SP01.
        qobject_cast<QToolButton *>(form.control("SpeedButton86"))->click();
        QCOMPARE(picker->grid()->rowCount(), 1);
        QCOMPARE(picker->grid()->currentValue("spbh").toString(), QStringLiteral("SP01"));
        LinePickers::showModal() = [](QDialog &d) { d.exec(); };
    }
};

QTEST_MAIN(TestTransferRules)
#include "test_transfer_rules.moc"
