// The stock-in and stock-out forms driven offscreen: the list on its newest 100 with rights, the add
// form's line entry and save, a failed save that leaves no phantom row, the modify form against a
// document audited meanwhile, delete after another operator's audit, the query form, and the
// opener menus that show only registered source pickers. KV_DOC_SHOTS=<dir> saves screenshots.
#include "docfixture.h"
#include "platform/dialogs.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentquery.h"
#include "platform/grid/footerstrip.h"
#include "stock/docs/stockdocforms.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QRegularExpression>
#include <QHeaderView>
#include <QToolButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

using namespace kv;
using docfx::shot;

namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30));

void insertHeaders(Database &db, int n)
{
    Transaction tx(db);
    for (int i = 1; i <= n; ++i) {
        const QString djbh = QStringLiteral("KJ250301%1").arg(i, 4, 10, QLatin1Char('0'));
        db.exec("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb, wldwbh, wldwmc, ze, czyxm) "
                "VALUES (?, ?, ?, ?, ?, 'CK01', '一号仓', '采购入库', 'DW01', '甲公司', 5, '管理员')",
                {djbh, QDateTime(QDate(2025, 3, 1), QTime()), QDateTime(QDate(2025, 3, 1), QTime(8, 0)),
                 i % 3 == 0 ? "Y" : "N", i % 9 == 0 ? "Y" : "N"});
        db.exec("INSERT INTO sp_sprkjlb (djbh, spbh, spmc, spdwmc, sl, dj, je, kcdw, kcsl) VALUES "
                "(?, 'SP01', '螺丝', '个', 2, 2.5, 5, '个', 2)", {djbh});
    }
    tx.commit();
}

QLineEdit *edit(DocumentEntryForm &f, const char *name) { return qobject_cast<QLineEdit *>(f.control(name)); }
QComboBox *combo(DocumentEntryForm &f, const char *name) { return qobject_cast<QComboBox *>(f.control(name)); }

void typeLine(DocumentEntryForm &f, const QString &code)
{
    edit(f, "Edit5")->setText(code);
    f.addLine();
}

bool setCell(DocumentEntryForm &f, int row, const QString &field, const QString &value)
{
    return f.lineModel()->setData(f.lineModel()->index(row, f.lineModel()->columnOf(field)), value, Qt::EditRole);
}

// Opens the cell's editor as a double-click would; the editor, or null when none took the focus.
QWidget *openEditor(DocumentEntryForm &f, int row, const QString &field)
{
    const QModelIndex cell = f.lineModel()->index(row, f.lineModel()->columnOf(field));
    f.lineView()->setCurrentIndex(cell);
    f.lineView()->edit(cell);
    QWidget *editor = QApplication::focusWidget();
    return editor && f.lineView()->isAncestorOf(editor) ? editor : nullptr;
}

// A stock-in list with its add form shown over it, on the seeded account set.
struct AddForm {
    explicit AddForm(Database &db) : list((docfx::seed(db), db)), form(db, &list) { form.show(); }
    Tsp_sprkgl_frm list;
    Tsp_sprkgladd_frm form;
};

} // namespace

class TestDocumentForms : public QObject {
    Q_OBJECT
private slots:
    void init() { docfx::asAdministrator(); }

    void listOpensOnNewest()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 120);
        Tsp_sprkgl_frm list(a.db());
        list.resize(1100, 650);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("商品入库管理"));
        QCOMPARE(list.headerGrid()->rowCount(), 100);
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), QStringLiteral("KJ2503010120"));
        QCOMPARE(list.lineGrid()->rowCount(), 1);
        QCOMPARE(list.printAction()->text(), QStringLiteral("商品入库打印"));
        // The administrator has every button but the three of posting, which wait for their service.
        QVERIFY(list.button(2)->isEnabled());
        QVERIFY(!list.button(6)->isEnabled() && !list.button(7)->isEnabled() && !list.button(8)->isEnabled());
        list.headerGrid()->setCurrentRow(5);
        QCOMPARE(list.lineGrid()->value(0, "djbh").toString(), list.headerGrid()->currentValue("djbh").toString());
        list.showAll();
        QCOMPARE(list.headerGrid()->rowCount(), 120);
        shot(&list, "sprkgl_list");
    }

    // Each way the list changes its headers reads the current header's lines once (a stock-take's
    // can run to thousands): counted by the line grid taking a new first row.
    void listReadsLinesOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("全部") << "all";
        QTest::newRow("query") << "query";
        QTest::newRow("another header") << "move";
    }

    void listReadsLinesOnce()
    {
        QFETCH(QString, action);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 12);
        Tsp_sprkgl_frm list(a.db());
        QSignalSpy reads(list.lineGrid(), &ListGrid::currentRowChanged);
        if (action == "all")
            list.showAll();
        else if (action == "query")
            QVERIFY(list.runQuery(DocumentQuery::newestSql(list.type()), {}));
        else
            list.headerGrid()->setCurrentRow(3);
        QCOMPARE(reads.count(), 1);
        QCOMPARE(list.lineGrid()->value(0, "djbh").toString(), list.headerGrid()->currentValue("djbh").toString());
    }

    void rightsGateButtons_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QList<int>>("enabled");  // buttons enabled among 1..5, 10, 12
        QTest::newRow("nothing granted") << "" << QList<int>{};
        QTest::newRow("add and export") << "06b4f1k1z_2/06b4f1l1z_2/" << QList<int>{2, 10};
        QTest::newRow("query without all") << "06b4f1k4z_2/06b4f1k2z_1/" << QList<int>{1, 5};
        QTest::newRow("another type's tokens") << "06b3f1k1z_2/06b3f1k3z_2/" << QList<int>{};
        QTest::newRow("modify, delete, settings") << "06b4f1k2z_3/06b4f1k3z_2/06b4f1l2z_2/" << QList<int>{3, 4, 12};
    }

    void rightsGateButtons()
    {
        QFETCH(QString, rights);
        QFETCH(QList<int>, enabled);
        KV_FRESH_ACCOUNT_SET(a);
        CurrentUser = Tsp_user{"RY01", "张三", rights};
        Tsp_spckgl_frm list(a.db());
        list.show();
        for (int n : {1, 2, 3, 4, 5, 10, 12})
            QCOMPARE(list.button(n)->isEnabled(), enabled.contains(n));
        for (int n : {9, 11, 13})  // 打印, 网格列, 退出 are never gated
            QVERIFY(list.button(n)->isEnabled());
        QCOMPARE(list.windowTitle(), QStringLiteral("商品出库管理"));
    }

    void addFormSaves()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 3);
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkgladd_frm form(a.db(), &list);
        form.setServerClock([](Database &) { return kNow; });
        form.resize(1000, 560);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("添加商品入库"));
        QCOMPARE(CallerCode.PriceSource, QStringLiteral("2"));
        QCOMPARE(form.label("Label11")->styleSheet(), QStringLiteral("color: red;"));
        QVERIFY(!form.control("SpeedButton2")->isEnabled());
        typeLine(form, "sp01");
        QCOMPARE(form.lines().size(), 1);
        QCOMPARE(form.lines().value(0, "dj").toDouble(), 2.5);
        QVERIFY(form.control("SpeedButton2")->isEnabled());
        QVERIFY(setCell(form, 0, "spdwmc", "箱"));
        QVERIFY(setCell(form, 0, "sl", "3"));
        QCOMPARE(form.lines().value(0, "kcsl").toDouble(), 36.0);
        QVERIFY(!setCell(form, 0, "sl", "-1"));
        QCOMPARE(dialogs.lastText(), QStringLiteral("必须为不能小于零的小数类型的数量!"));
        QCOMPARE(form.lines().value(0, "sl").toDouble(), 3.0);
        // Barcode with one hit; a code already among the lines asks first.
        edit(form, "Edit5")->clear();
        edit(form, "Edit7")->setText("6902");
        form.addLine();
        QCOMPARE(form.lines().size(), 2);
        QCOMPARE(form.lines().value(1, "spbh").toString(), QStringLiteral("SP02"));
        dialogs.answers = {false};
        typeLine(form, "SP01");
        QCOMPARE(dialogs.lastText(), QStringLiteral("商品入库中已经添加了这个商品编号,是否还要添加?"));
        QCOMPARE(form.lines().size(), 2);
        typeLine(form, "SP03");
        QCOMPARE(dialogs.lastText(), QStringLiteral("此商品信息已停用!!"));
        typeLine(form, "XX");
        QCOMPARE(dialogs.lastText(), QStringLiteral("没有这个商品编号!"));
        QVERIFY(setCell(form, 1, "sl", "1.236"));
        edit(form, "Edit3")->setText("DW01");
        form.partnerCodeExit();
        QCOMPARE(edit(form, "Edit4")->text(), QStringLiteral("甲公司"));
        QCOMPARE(combo(form, "ComboBox51")->count(), 1);
        combo(form, "ComboBox51")->setCurrentIndex(0);
        QCOMPARE(edit(form, "Edit56")->text(), QStringLiteral("采购部"));
        shot(&form, "sprkgladd_lines");

        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("入库仓库不能为空!"));
        combo(form, "ComboBox1")->setCurrentText("二号仓");
        combo(form, "ComboBox2")->setCurrentText("其他入库");
        QVERIFY(form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        QCOMPARE(form.documentNumber(), QStringLiteral("KJ2503100001"));
        QVERIFY(!form.control("SpeedButton2")->isEnabled());
        QVERIFY(form.control("SpeedButton1")->isEnabled());
        QVERIFY(form.lineModel()->readOnly());
        // The list shows the new document after the rows it held, as its current row, with its lines.
        QCOMPARE(list.headerGrid()->rowCount(), 4);
        QCOMPARE(list.headerGrid()->currentRow(), 3);
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), QStringLiteral("KJ2503100001"));
        QCOMPARE(list.headerGrid()->currentValue("lxr_xm").toString(), QStringLiteral("王五"));
        QCOMPARE(list.lineGrid()->rowCount(), 2);
        // 开新单 starts the next one on the same form; closing it asks nothing.
        form.newDocument();
        QCOMPARE(form.lines().size(), 0);
        QVERIFY(edit(form, "Edit6")->text().isEmpty());
        const int shown = dialogs.shown.size();
        form.close();
        QCOMPARE(dialogs.shown.size(), shown);
    }

    // A date typed in the header's open calendar and Enter is the date the document is stored
    // with; one that is no date (20250230) leaves the date as it was.
    void dateTypedInTheCalendarIsStored()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkgladd_frm form(a.db(), &list);
        form.setServerClock([](Database &) { return kNow; });
        form.resize(1000, 560);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *date = qobject_cast<QDateEdit *>(form.control("DateTimePicker1"));
        QVERIFY(date);
        date->setDate(QDate(2026, 12, 17));
        const auto typeInCalendar = [&](const char *digits) {
            date->setFocus(Qt::TabFocusReason);
            QTest::keyClick(date, Qt::Key_F4);
            QWidget *popup = QApplication::activePopupWidget();
            QVERIFY(popup && popup->focusWidget());
            QTest::keyClicks(popup->focusWidget(), QLatin1String(digits));
            QTest::keyClick(popup->focusWidget(), Qt::Key_Return);
            if (QApplication::activePopupWidget() == popup)
                QTest::keyClick(popup->focusWidget(), Qt::Key_Escape);
        };
        typeInCalendar("20250230");
        QCOMPARE(date->date(), QDate(2026, 12, 17));
        typeInCalendar("20250315");
        QCOMPARE(date->date(), QDate(2025, 3, 15));
        typeLine(form, "SP01");
        QVERIFY(setCell(form, 0, "sl", "2"));
        combo(form, "ComboBox1")->setCurrentText("二号仓");
        combo(form, "ComboBox2")->setCurrentText("其他入库");
        QVERIFY2(form.save(), qPrintable(dialogs.lastText()));
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        QCOMPARE(a.db().firstRow(QStringLiteral("SELECT kdrq FROM sp_sprkb WHERE djbh = ?"), {form.documentNumber()}).value(0).toDate(),
                 QDate(2025, 3, 15));
    }

    // A date typed in the header's box with separators is taken by 保存 at once, whether by its
    // key or a click, the focus still in the box: "2025-1-1" is stored as 1 January 2025. A day the
    // month lacks is no date: 保存 does nothing and the box keeps its date. Alt+S clicks 保存 a
    // moment after the key (the button shows pressed meanwhile): the click is waited for.
    void dateTypedInTheBoxIsStored_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Alt+S") << true;
        QTest::newRow("a click on 保存") << false;
    }
    void dateTypedInTheBoxIsStored()
    {
        QFETCH(bool, byKey);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkgladd_frm form(a.db(), &list);
        form.setServerClock([](Database &) { return kNow; });
        form.resize(1000, 560);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *date = qobject_cast<QDateEdit *>(form.control("DateTimePicker1"));
        QVERIFY(date);
        typeLine(form, "SP01");
        QVERIFY(setCell(form, 0, "sl", "2"));
        combo(form, "ComboBox1")->setCurrentText("二号仓");
        combo(form, "ComboBox2")->setCurrentText("其他入库");
        date->setDate(QDate(2026, 12, 17));
        auto *save = qobject_cast<QAbstractButton *>(form.control("SpeedButton2"));
        QVERIFY(save);
        // Keys where X sends them: press and release to the focus widget.
        const auto typeInBox = [&](const char *typed) {
            date->setFocus(Qt::TabFocusReason);
            for (const QChar c : QString::fromUtf8(typed))
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        };
        const auto saveNow = [&] {
            if (byKey) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
                // The mnemonic's click, if the key went through, comes when the button is let go.
                QTRY_VERIFY(!save->isDown());
            } else {
                QTest::mouseClick(save, Qt::LeftButton);
            }
        };
        const int stored = a.db().firstRow(QStringLiteral("SELECT count(*) FROM sp_sprkb"), {}).value(0).toInt();
        typeInBox("2025-2-29");
        saveNow();
        QCOMPARE(date->date(), QDate(2026, 12, 17));
        QCOMPARE(QApplication::focusWidget(), date);
        QCOMPARE(a.db().firstRow(QStringLiteral("SELECT count(*) FROM sp_sprkb"), {}).value(0).toInt(), stored);
        QVERIFY2(!dialogs.texts().contains(QStringLiteral("数据保存成功!")), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        typeInBox("2025-1-1");
        saveNow();
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        QCOMPARE(a.db().firstRow(QStringLiteral("SELECT kdrq FROM sp_sprkb WHERE djbh = ?"), {form.documentNumber()}).value(0).toDate(),
                 QDate(2025, 1, 1));
    }

    // The line grid's footers stand under their columns, "记录数" and the count under the code,
    // "总额" and the amount sum under the amount, and follow them when the user moves a column; the
    // whole current row is selected. A full goods code fits the code column of both line grids.
    void lineGridFootersAndCurrentRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        AddForm opened(a.db());
        Tsp_sprkgladd_frm &form = opened.form;
        form.resize(1000, 600);
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        typeLine(form, "SP01");
        QVERIFY(setCell(form, 0, "sl", "2"));
        typeLine(form, "SP02");
        QVERIFY(setCell(form, 1, "sl", "3"));
        FooterStrip *footer = form.footer();
        QVERIFY(footer && footer->isVisible());
        const int code = form.lineModel()->columnOf("spbh"), amount = form.lineModel()->columnOf("je");
        const int quantity = form.lineModel()->columnOf("sl");
        struct Cell { int column, row; QString text; };
        const QList<Cell> cells{{code, 0, "记录数"}, {code, 1, "2"}, {amount, 0, "总额"}, {amount, 1, "11"},
                                {quantity, 0, ""}, {quantity, 1, ""}};
        for (const Cell &c : cells)
            QCOMPARE(footer->cellText(c.column, c.row), c.text);
        // Each footer cell lies under its column's title.
        QTableView *view = form.lineView();
        const auto underTitle = [&](int column) {
            QLabel *l = nullptr;
            for (QLabel *x : footer->findChildren<QLabel *>())
                if (x->isVisible() && x->text() == QStringLiteral("总额"))
                    l = x;
            const int x = view->horizontalHeader()->sectionViewportPosition(column) + view->verticalHeader()->width() + view->frameWidth();
            return l && l->geometry().left() == x;
        };
        QVERIFY(underTitle(amount));
        view->horizontalHeader()->moveSection(view->horizontalHeader()->visualIndex(amount), 1);
        QVERIFY(underTitle(amount));
        // The current row is selected whole.
        view->setCurrentIndex(form.lineModel()->index(1, quantity));
        QVERIFY(view->selectionModel()->isRowSelected(1, QModelIndex()));
        QVERIFY(!view->selectionModel()->isRowSelected(0, QModelIndex()));
        shot(&form, "entry_footers");
        const int codeText = view->fontMetrics().horizontalAdvance(QStringLiteral("SP000001")) + 8;
        QVERIFY(view->columnWidth(code) >= codeText);
        for (const char *type : {"sprk", "sppd"})
            QVERIFY2(documentLineColumns(DocumentTypes::get(QLatin1String(type))).first().width >= codeText, type);
    }

    // Cells edited through their editors and left by Enter, Tab or a click elsewhere: each edit is
    // posted once and the view is never handed an editor it no longer holds.
    void editingCellsKeepsTheEditor_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leave");  // 0 Enter, 1 Tab, 2 another cell chosen
        QTest::addColumn<QString>("stored");
        QTest::newRow("quantity, Enter") << "sl" << "4" << 0 << "4";
        QTest::newRow("quantity, Tab") << "sl" << "5" << 1 << "5";
        QTest::newRow("remark, another cell") << "bz" << "加急" << 2 << "加急";
        QTest::newRow("unit, Enter") << "spdwmc" << "箱" << 0 << "箱";
    }
    void editingCellsKeepsTheEditor()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, leave);
        QFETCH(QString, stored);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData|closeEditor|editor that does not belong")));
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        AddForm opened(a.db());
        Tsp_sprkgladd_frm &form = opened.form;
        QVERIFY(QTest::qWaitForWindowActive(&form));
        typeLine(form, "SP01");
        typeLine(form, "SP02");
        QTableView *view = form.lineView();
        QWidget *editor = openEditor(form, 0, field);
        QVERIFY(editor);
        if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setCurrentText(typed);
        else
            qobject_cast<QLineEdit *>(editor)->setText(typed);
        if (leave == 0)
            QTest::keyClick(editor, Qt::Key_Return);
        else if (leave == 1)
            QTest::keyClick(editor, Qt::Key_Tab);
        else
            view->setCurrentIndex(form.lineModel()->index(1, 0));
        QCoreApplication::processEvents();
        QCOMPARE(form.lines().value(0, field).toString(), stored);
        QCOMPARE(form.lines().size(), 2);
        QVERIFY(dialogs.shown.isEmpty());
    }

    // The save's steps on the form: the line being edited is posted before the required fields are
    // checked (a refused value stops the save with its one message, the cell still in edit), the
    // looked-up names shown although a later check stops, and a lost connection reported with the
    // save's own message, after which the reconnected session saves the same document.
    void saveStepsOnTheForm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        a.db().exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES ('sprkgl_jbr', '经办人', 'Y', '')");
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkgladd_frm form(a.db(), &list);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY(form.isMaximized());  // activated, it maximises itself
        typeLine(form, "SP01");
        QVERIFY(setCell(form, 0, "sl", "2"));
        const QModelIndex qty = form.lineModel()->index(0, form.lineModel()->columnOf("sl"));
        form.lineView()->setCurrentIndex(qty);
        form.lineView()->edit(qty);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && form.lineView()->isAncestorOf(editor));
        editor->setText("-1");
        QVERIFY(!form.save());
        QCoreApplication::processEvents();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("必须为不能小于零的小数类型的数量!")});
        QCOMPARE(form.lines().value(0, "sl").toDouble(), 2.0);
        QTRY_VERIFY(form.lineView()->indexWidget(qty));
        editor = qobject_cast<QLineEdit *>(form.lineView()->indexWidget(qty));
        QCOMPARE(editor->text(), QStringLiteral("-1"));
        editor->setText("3");
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("经办人编号不能为空!"));
        QCOMPARE(dialogs.shown.size(), 2);
        QCOMPARE(form.lines().value(0, "sl").toDouble(), 3.0);

        edit(form, "Edit1")->setText("RY01");
        edit(form, "Edit2")->setText("旧名字");
        combo(form, "ComboBox1")->setCurrentText("一号仓");
        edit(form, "Edit3")->setText("DW01");
        edit(form, "Edit4")->setText("旧单位");
        combo(form, "ComboBox51")->setCurrentText("某人【9】");
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("没有这个联系人,请从下拉框中选择!"));
        QCOMPARE(edit(form, "Edit2")->text(), QStringLiteral("张三"));
        QCOMPARE(edit(form, "Edit4")->text(), QStringLiteral("甲公司"));
        QCOMPARE(edit(form, "Edit50")->text(), QStringLiteral("北京路1号"));
        combo(form, "ComboBox51")->setCurrentIndex(0);

        // The server ends the session's connection before the keep-alive notices.
        if (a.db().engine() == Engine::Postgres) {
            const QVariant pid = a.db().scalar("select pg_backend_pid()");
            a.openAnother()->exec("select pg_terminate_backend(?)", {pid});
        } else {
            a.db().close();
        }
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!\n")
                                         + (a.db().engine() == Engine::Postgres ? QStringLiteral("与数据库服务器的连接已经中断!")
                                                                                : QStringLiteral("数据库连接没有打开!")));
        QCOMPARE(form.lines().size(), 1);
        QCOMPARE(form.lines().value(0, "sl").toDouble(), 3.0);
        QVERIFY(form.control("SpeedButton2")->isEnabled());
        // The keep-alive's reconnect opens the session again; the same save goes through.
        QVERIFY(a.db().open(a.server(), a.name()));
        QVERIFY(form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb WHERE sl = 3"), 1);
    }

    // Esc in a cell being edited closes the form like Esc anywhere in the grid, asking first.
    void escWhileEditingACellClosesTheForm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        AddForm opened(a.db());
        Tsp_sprkgladd_frm &form = opened.form;
        QVERIFY(QTest::qWaitForWindowActive(&form));
        typeLine(form, "SP01");
        QVERIFY(setCell(form, 0, "sl", "2"));
        for (bool yes : {false, true}) {
            QWidget *editor = openEditor(form, 0, "sl");
            QVERIFY(editor);
            qobject_cast<QLineEdit *>(editor)->setText("7");
            dialogs.answers = {yes};
            QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
            QCOMPARE(dialogs.lastText(), QStringLiteral("数据没有保存,真的要退出吗?"));
            QCOMPARE(form.isVisible(), !yes);
            QCOMPARE(form.lines().value(0, "sl").toDouble(), 2.0);  // the cell's edit is dropped
        }
    }

    // The modify form can save a document without lines from the start.
    void modifyFormOfDocumentWithoutLines()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 1);
        a.db().exec("DELETE FROM sp_sprkjlb");
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkglupdate_frm form(a.db(), &list);
        form.show();
        QCOMPARE(form.lines().size(), 0);
        QVERIFY(form.control("SpeedButton2")->isEnabled());
        // Typing in a header combo box drops its list down; the typing stays in the box.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QComboBox *warehouse = combo(form, "ComboBox1");
        warehouse->setEditText(QString());
        warehouse->setFocus();
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("二"));
        QApplication::sendEvent(warehouse->lineEdit(), &typed);
        QTRY_VERIFY(warehouse->completer()->popup()->isVisible());
        QCOMPARE(warehouse->currentText(), QStringLiteral("二"));
    }

    void failedSaveLeavesNoPhantom()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 2);
        docfx::refuseGoods(a.db(), "sp_spckjlb");
        Tsp_spckgl_frm list(a.db());
        const int before = list.headerGrid()->rowCount();
        ScriptedDialogs dialogs;
        Tsp_spckgladd_frm form(a.db(), &list);
        form.show();
        QCOMPARE(CallerCode.PriceSource, QStringLiteral("3"));
        typeLine(form, "SP01");
        typeLine(form, "BAD");
        QCOMPARE(form.lines().value(0, "dj").toDouble(), 3.5);
        setCell(form, 0, "sl", "2");
        setCell(form, 1, "sl", "1");
        combo(form, "ComboBox1")->setCurrentText("一号仓");
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存商品编号BAD时出现错误!"));
        QVERIFY2(!dialogs.lastText().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(dialogs.lastText()));  // and why, below it
        QCOMPARE(list.headerGrid()->rowCount(), before);
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_spckb"), 0);
        QCOMPARE(form.lines().size(), 2);
        QCOMPARE(combo(form, "ComboBox1")->currentText(), QStringLiteral("一号仓"));
        QVERIFY(form.control("SpeedButton2")->isEnabled());
        QVERIFY(edit(form, "Edit6")->text().isEmpty());
        // Closing with unsaved lines asks; No keeps the form open.
        dialogs.answers = {false};
        form.close();
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据没有保存,真的要退出吗?"));
        QVERIFY(form.isVisible());
    }

    void modifyAgainstAuditMeanwhile()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 2);
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkglupdate_frm form(a.db(), &list);
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("修改商品入库"));
        QCOMPARE(form.documentNumber(), QStringLiteral("KJ2503010002"));
        QVERIFY(!form.control("SpeedButton1"));
        QVERIFY(form.control("SpeedButton2")->isEnabled());
        QCOMPARE(form.lines().size(), 1);
        const qint64 id = form.lines().line(0).id;
        QVERIFY(setCell(form, 0, "sl", "4"));
        typeLine(form, "SP02");
        QCOMPARE(form.lines().value(1, "djbh").toString(), QStringLiteral("KJ2503010002"));
        setCell(form, 1, "sl", "1");
        a.openAnother()->exec("UPDATE sp_sprkb SET sfsh = 'Y' WHERE djbh = 'KJ2503010002'");
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!"));
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb WHERE djbh = 'KJ2503010002'"), 1);
        QCOMPARE(a.db().scalar("SELECT sl FROM sp_sprkjlb WHERE id = ?", {id}).toDouble(), 2.0);
        QCOMPARE(form.lines().value(0, "sl").toDouble(), 4.0);
        QCOMPARE(form.lines().size(), 2);
        QVERIFY(form.control("SpeedButton2")->isEnabled());
        // Reverse-audited again: the same pending edits go through.
        a.openAnother()->exec("UPDATE sp_sprkb SET sfsh = 'N' WHERE djbh = 'KJ2503010002'");
        QVERIFY(form.save());
        QCOMPARE(a.db().scalar("SELECT sl FROM sp_sprkjlb WHERE id = ?", {id}).toDouble(), 4.0);
        QCOMPARE(list.lineGrid()->rowCount(), 2);
        QCOMPARE(list.headerGrid()->currentValue("ze").toDouble(), 4 * 2.5 + 2.0);
    }

    void deleteAfterAuditElsewhere()
    {
        KV_FRESH_ACCOUNT_SET(a);
        insertHeaders(a.db(), 2);
        Tsp_sprkgl_frm list(a.db());
        a.openAnother()->exec("UPDATE sp_sprkb SET sfsh = 'Y' WHERE djbh = 'KJ2503010002'");
        ScriptedDialogs dialogs;
        dialogs.answers = {true};
        list.deleteCurrent();
        QCOMPARE(dialogs.lastText(), QStringLiteral("审核过的单据不能删除!"));
        QCOMPARE(list.headerGrid()->rowCount(), 2);
        QCOMPARE(list.headerGrid()->currentValue("sfsh").toString(), QStringLiteral("Y"));
        list.deleteCurrent();  // now refused from the list's own copy, without a question
        QCOMPARE(dialogs.shown.size(), 3);
        list.headerGrid()->setCurrentRow(1);
        dialogs.answers = {true};
        list.deleteCurrent();
        QCOMPARE(list.headerGrid()->rowCount(), 1);
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb"), 1);
    }

    void queryForm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 12);
        Tsp_sprkgl_frm list(a.db());
        ScriptedDialogs dialogs;
        Tsp_sprkglfind_frm form(a.db(), &list);
        form.show();
        shot(&form, "sprkglfind");
        auto *warehouse = qobject_cast<QComboBox *>(form.control("ComboBox3"));
        QCOMPARE(warehouse->count(), 3);
        warehouse->setCurrentText("/一号仓");
        QVERIFY(!form.confirm());
        QCOMPARE(dialogs.lastText(), QStringLiteral("入库仓库不规范!"));
        QCOMPARE(list.headerGrid()->rowCount(), 12);
        warehouse->setCurrentText("/一号仓/二号仓/");
        qobject_cast<QComboBox *>(form.control("ComboBox1"))->setCurrentText("Y");
        QVERIFY(form.confirm());
        QCOMPARE(list.headerGrid()->rowCount(), 4);
        qobject_cast<QComboBox *>(form.control("ComboBox1"))->setCurrentText("");
        qobject_cast<QDateEdit *>(form.control("DateTimePicker2"))->setDate(QDate(2025, 3, 1));
        qobject_cast<QCheckBox *>(form.control("CheckBox2"))->setChecked(true);
        QVERIFY(form.confirm());
        QCOMPARE(list.headerGrid()->rowCount(), 12);
        qobject_cast<QDateEdit *>(form.control("DateTimePicker2"))->setDate(QDate(2025, 2, 28));
        QVERIFY(form.confirm());
        QCOMPARE(list.headerGrid()->rowCount(), 0);
        QCOMPARE(list.lineGrid()->rowCount(), 0);
    }

    // A date typed in the query form's unticked 入库日期 from-box counts: typed as the box shows it,
    // it ticks the box and the query runs from that date; a click on the tick after the typing
    // takes it and leaves the box ticked. The documents are all of 1 March 2025, so from the 2nd
    // on none is listed, and all twelve with the date not counting.
    void dateTypedInTheQueryCounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then");
        QTest::newRow("the date shown, Enter") << "2025-3-2" << "Enter";
        QTest::newRow("the date shown, 确定") << "20250302" << "确定";
        QTest::newRow("the date shown, a click on the tick, 确定") << "2025-3-2" << "tick";
        QTest::newRow("another date, a click on the tick, 确定") << "2025-3-3" << "tick";
    }
    void dateTypedInTheQueryCounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, then);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        insertHeaders(a.db(), 12);
        Tsp_sprkgl_frm list(a.db());
        QCOMPARE(list.headerGrid()->rowCount(), 12);
        ScriptedDialogs dialogs;
        Tsp_sprkglfind_frm form(a.db(), &list);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *from = qobject_cast<QDateEdit *>(form.control("DateTimePicker1"));
        auto *tick = qobject_cast<QCheckBox *>(form.control("CheckBox1"));
        auto *ok = qobject_cast<QAbstractButton *>(form.control("SpeedButton1"));
        QVERIFY(from && tick && ok);
        from->setDate(QDate(2025, 3, 2));
        tick->setChecked(false);
        from->setFocus(Qt::TabFocusReason);
        // Keys where X sends them: press and release to the focus widget.
        for (const QChar c : typed)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        if (then == QLatin1String("Enter")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            if (then == QLatin1String("tick")) {
                QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, tick->rect().center());
                QVERIFY(tick->isChecked());
            }
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(tick->isChecked());
        QCOMPARE(list.headerGrid()->rowCount(), 0);
    }

    // A stock-in saved through the add form with its optional boxes left empty stores empty text,
    // not NULL; "//" in the query form's 入库类别 then finds it, and only it.
    void emptyBoxesStoredEmptyAndFoundBySlashes()
    {
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        AddForm opened(a.db());
        insertHeaders(a.db(), 3);
        typeLine(opened.form, "SP01");
        QVERIFY(setCell(opened.form, 0, "sl", "2"));
        combo(opened.form, "ComboBox1")->setCurrentText("一号仓");
        QVERIFY(opened.form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        const QString number = opened.form.documentNumber();
        QSqlQuery h = a.db().exec("SELECT jbrbh, jbrxm, wldwbh, wldwmc, dz, dh, cz, lxr_bh, lxr_xm, lxr_bm, lxr_lxdh, bz, rklb "
                                  "FROM sp_sprkb WHERE djbh = ?", {number});
        QVERIFY(h.next());
        for (int i = 0; i < h.record().count(); ++i)
            QVERIFY2(!h.value(i).isNull() && h.value(i).toString().isEmpty(), qPrintable(h.record().fieldName(i)));

        Tsp_sprkglfind_frm find(a.db(), &opened.list);
        find.show();
        qobject_cast<QComboBox *>(find.control("ComboBox4"))->setCurrentText("//");
        QVERIFY(find.confirm());
        QCOMPARE(opened.list.headerGrid()->rowCount(), 1);
        QCOMPARE(opened.list.headerGrid()->currentValue("djbh").toString(), number);
    }

    // Tab goes from a box to the button that fills it, as on the source picker's find form.
    void queryFormTabsFromBoxToItsButton_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::newRow("partner code, ▼") << "Edit3" << "SpeedButton3";
        QTest::newRow("handler code, ▼") << "Edit5" << "SpeedButton4";
        QTest::newRow("warehouses, 多仓库") << "ComboBox3" << "SpeedButton81";
        QTest::newRow("types, 多类别") << "ComboBox4" << "SpeedButton82";
    }

    void queryFormTabsFromBoxToItsButton()
    {
        QFETCH(QString, box);
        QFETCH(QString, button);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Tsp_sprkgl_frm list(a.db());
        Tsp_sprkglfind_frm form(a.db(), &list);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.control(box)->setFocus();
        QWidget *from = QApplication::focusWidget();
        QVERIFY(from);
        QTest::keyClick(from, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.control(button));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), from);
    }

    void openerMenusFollowRegisteredPickers()
    {
        KV_FRESH_ACCOUNT_SET(a);
        const DocumentType &in = DocumentTypes::get("sprk");
        const DocumentType &out = DocumentTypes::get("spck");
        auto captions = [](const QList<SourcePickers::Menu> &menus) {
            QStringList c;
            for (const auto &m : menus) {
                QStringList items;
                for (const auto &i : m.items)
                    items << i.caption;
                c << items.join(",");
            }
            return c;
        };
        QCOMPARE(captions(SourcePickers::allMenus(in)),
                 (QStringList{"采购进货", "销售退货", "领用归还单,借入单,借出归还单,获赠单,商品调拨,商品报溢,商品库存信息"}));
        QCOMPARE(captions(SourcePickers::allMenus(out)),
                 (QStringList{"采购退货,采购换货", "销售出货,销售换货", "领用单,借入归还单,借出单,赠送单,商品调拨,商品报损,商品库存信息"}));
        {
            Tsp_sprkgl_frm list(a.db());
            Tsp_sprkgladd_frm form(a.db(), &list);
            form.show();
            for (const char *b : {"SpeedButton77", "SpeedButton78", "SpeedButton79"})
                QVERIFY(!form.control(b)->isEnabled());
        }
        int opened = 0, mode = 0;
        SourcePickers::registerPicker("cgzh", [&](const SourcePickerCall &call) { ++opened; mode = call.callerMode; });
        Tsp_sprkgl_frm list(a.db());
        Tsp_sprkgladd_frm form(a.db(), &list);
        form.show();
        QVERIFY(form.control("SpeedButton77")->isEnabled());
        QVERIFY(!form.control("SpeedButton79")->isEnabled());
        auto *menu = qobject_cast<QMenu *>(form.control("PopupMenu1"));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("采购进货"));
        menu->actions().first()->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(mode, 3);
        QCOMPARE(CallerCode.CallerCode[1], 3);
    }
};

QTEST_MAIN(TestDocumentForms)
#include "test_document_forms.moc"
