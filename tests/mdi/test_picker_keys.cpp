// Every kind of box with a ▼ picker, as a keyboard-first clerk meets it in the real forms: Tab
// reaches the box, and F4 or Alt+Down there opens what its ▼ opens (a warehouse list drops down);
// a combo box with a ▼ for several names keeps those keys for its own list, its ▼ next by Tab. The
// pickers open where their keys are, within the screen.
#include "mainonscreens.h"

#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/ryselect_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/admin/czrz_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/importdlg.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documenttype.h"
#include "stock/reports/reportforms.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kv;
using kvtest::menuNumber;

namespace {

// Two of each that a picker lists: people, partners, goods below their stock limit in the one
// warehouse, and the customer KH1's goods.
void seed(Database &db)
{
    Transaction tx(db);
    // One warehouse, and two rows of each thing that gets picked, because enterPicksTheRow refuses
    // a grid with fewer than two rows: with a single row, a picker that ignored the current row
    // and took the first would still pass.
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK0001', '一号库')"));
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values ('RY1', '张三', '', '', '职员', 'N', ''), "
                           "('RY2', '李四', '', '', '职员', 'N', '')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N'), ('KH2', '北京机械', 'N')"));
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spkcxx, spty) values ('G1', '螺丝', '个', 10, 'N'), ('G2', '螺母', '个', 10, 'N')"));
    // Both stocks lie under the spkcxx of 10 set on the goods above, 1 and 2 against 10, so G1 and
    // G2 are both listed by the stock alarm picker as well as by the stock picker.
    db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('G1', 'CK0001', 1, 0), ('G2', 'CK0001', 2, 0)"));
    // Only KH1 has goods of its own, which is why the tests that open the customer's goods put KH1
    // into the customer box first.
    db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, jydw, spdj, khlh) values ('G1', 'KH1', '个', 5, ''), ('G2', 'KH1', '个', 6, '')"));
    tx.commit();
}

// The title of the modal window that `press` opens, which is then closed; empty when none opened.
QString modalOpenedBy(const std::function<void()> &press)
{
    // Stays empty if the lambda never runs, so callers can compare with an empty string to demand
    // that no window opened. Otherwise it holds the class name with its namespace, a space and the
    // title, as in "kv::MultiValuePicker 仓库信息"; renaming a picker's class or its title changes the
    // expected strings in the tests.
    QString seen;
    bool ran = false;
    kvtest::duringModal(press, [&](QWidget *modal) {
        seen = QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->windowTitle();
    }, &ran);
    QCoreApplication::processEvents();
    return seen;
}

// Names a widget for failure messages by class and object name. Null is allowed, since the focus
// widget it is mostly given may be missing.
QString describe(const QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() : QStringLiteral("nothing");
}

// Tabs from where the focus is in `window` until it is on `target` (or inside it); why not, if never.
QString tabTo(QWidget *window, QWidget *target)
{
    // A descendant of the target counts as well, for boxes whose focus goes to an inner editor.
    // With no focus widget at all the answer is simply no.
    auto onTarget = [&] { return QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()); };
    QStringList visited;
    // Sixty presses bound the walk, so a box outside the Tab order ends in a message and not in an
    // endless cycle. The check comes before the press: a box that already has the focus gets no
    // Tab.
    for (int tabs = 0; tabs < 60 && !onTarget(); ++tabs) {
        QWidget *focus = QApplication::focusWidget();
        // Stops as soon as the focus is missing or in another window, because further Tabs would
        // then be sent to the wrong place.
        if (!focus || !window->isAncestorOf(focus))
            return QStringLiteral("the focus is on ") + describe(focus);
        visited << describe(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // An empty string means success, so callers test isEmpty() and print the text otherwise. Only
    // the first twelve stops are listed, to keep the message readable.
    return onTarget() ? QString() : QStringLiteral("Tab never reached the box: ") + visited.mid(0, 12).join(QStringLiteral(", "));
}

// Sends the key to whatever has the focus at that moment, as a keyboard does, not to a chosen
// widget. Some widget of the application must have the focus when this is called.
void key(int code, int mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(code), Qt::KeyboardModifiers(mods));
}

} // namespace

// Data-driven tests over one main window, which is started once and shared by all rows; the lists
// a row opens are closed again in cleanup(). Qt Test runs the private slots in the order they are
// declared, each _data slot supplying the rows for the slot of the same name.
class TestPickerKeys : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    // A list of the main window, opened from its menu item.
    QWidget *openList(const QString &className)
    {
        // Null when no child window came up; callers verify the result of their cast, which also
        // catches a widget of another class.
        QMdiSubWindow *sub = m_on.openChild(className);
        return sub ? sub->widget() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase keeps all the test functions from running, so none of them needs
        // its own check for the server.
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_on.start(seed);
        // This placement holds until pickersOpenWhereTheKeysAre, the last test, calls place()
        // again with a single screen of 800×600.
        m_on.place(QSize(1024, 768), QSize(1920, 1080));
    }
    // Runs after each data row, also after a failed one. The dialogs are held by local unique_ptrs
    // in the tests, so they are gone before the list they were made from is closed here.
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    // The form (an entry type's add form, or a master list's add dialog), the box by its name and
    // what its key opens: a picker's class and title, or "list" for a combo box's own list.
    void keysOpenThePicker_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        // Key and modifiers are stored as plain ints because QFETCH needs exactly the type the
        // column was declared with; the test casts them back.
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("opens");
        // The last column is compared word for word with what modalOpenedBy returns, namespace
        // included, except for "list", which selects the check for a dropped-down combo box. For
        // the three "add" rows the box column only describes: the test takes the target from the
        // dialog's own member there.
        const QList<std::tuple<const char *, const char *, const char *, const char *>> boxes{
            {"销售出货 客户编号", "xsch", "Edit3", "kv::partners::Tsp_wldwselect_frm 往来单位信息"},
            {"销售出货 经办人编号", "xsch", "Edit1", "kv::staff::Tsp_ryselect_frm 人员信息"},
            {"商品入库 仓库", "sprk", "ComboBox1", "list"},
            {"采购申请 申请部门", "cgsq", "Edit25", "kv::CodeTreeDialog 部门信息"},
            {"往来单位 添加 分类", "partner add", "category", "kv::CodeTreeDialog 往来单位分类"},
            {"职员 添加 部门", "staff add", "department", "kv::CodeTreeDialog 部门信息"},
            {"商品 添加 分类", "goods add", "category", "kv::CodeTreeDialog 商品分类信息"},
        };
        // Crosses the seven boxes with the two keys, giving fourteen rows; the key's name ends the
        // row name, as in "销售出货 客户编号 F4", so that each row can be told apart and run alone.
        for (const auto &[row, form, box, opens] : boxes)
            for (const auto &[name, k, m] : {std::tuple{"F4", Qt::Key_F4, Qt::NoModifier}, std::tuple{"Alt+Down", Qt::Key_Down, Qt::AltModifier}})
                QTest::newRow(qPrintable(QString::fromUtf8(row) + QLatin1Char(' ') + QLatin1String(name)))
                    << QString::fromUtf8(form) << QString::fromLatin1(box) << int(k) << int(m) << QString::fromUtf8(opens);
    }
    void keysOpenThePicker()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(int, keyCode);
        QFETCH(int, mods);
        QFETCH(QString, opens);
        ScriptedDialogs dialogs;
        // Owns the dialog on each way out: a failing QVERIFY returns from the function, and the
        // dialog is then deleted before cleanup() closes the list.
        std::unique_ptr<QDialog> dlg;
        QWidget *target = nullptr;
        if (form == QLatin1String("partner add")) {
            auto *list = qobject_cast<partners::Tsp_wldw_frm *>(openList(QStringLiteral("Tsp_wldw_frm")));
            QVERIFY(list);
            auto *d = new partners::Tsp_wldwadd_frm(list->dataset(), list);
            dlg.reset(d);
            target = d->categoryEdit;
        } else if (form == QLatin1String("staff add")) {
            auto *list = qobject_cast<staff::Tsp_ry_frm *>(openList(QStringLiteral("Tsp_ry_frm")));
            QVERIFY(list);
            auto *d = new staff::Tsp_ryadd_frm(list->dataset(), list);
            dlg.reset(d);
            target = d->departmentEdit;
        } else if (form == QLatin1String("goods add")) {
            auto *list = qobject_cast<goods::Tsp_sp_frm *>(openList(QStringLiteral("Tsp_sp_frm")));
            QVERIFY(list);
            auto *d = new goods::Tsp_spadd_frm(list->target(), list);
            dlg.reset(d);
            target = d->categoryEdit;
        } else {
            // What is not one of the add dialogs is taken as the code of an entry type.
            // formClass("gl") gives the class name of that type's list form, which must be open
            // first because the add form is made from it.
            const DocumentType &type = DocumentTypes::get(form);
            auto *list = qobject_cast<DocumentListForm *>(openList(type.formClass(QStringLiteral("gl"))));
            QVERIFY(list);
            // Made as the list's 添加 makes it.
            dlg.reset(DocumentFormFactories::forType(type).add(*list));
            target = dlg->findChild<QWidget *>(box);
        }
        // A box looked up by object name is null if the form has no child of that name, so this
        // must hold before anything uses the target.
        QVERIFY(dlg && target);
        dlg->show();
        // The main window takes the activation back once after a list opens.
        QCoreApplication::processEvents();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        // Activation and focus arrive through the event loop, and tabTo gives up at once when the
        // focus is outside the window, so the walk must not start earlier.
        QTRY_VERIFY(QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget()));

        // Tab from where the form opens until the box has the focus.
        const QString why = tabTo(dlg.get(), target);
        QVERIFY2(why.isEmpty(), qPrintable(why));

        // The key goes to the focus widget and not to the target, since tabTo also accepts an
        // inner widget of the box.
        const auto press = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key(keyCode), Qt::KeyboardModifiers(mods)); };
        if (opens == QLatin1String("list")) {
            auto *combo = qobject_cast<QComboBox *>(target);
            QVERIFY(combo);
            press();
            // A combo box's list is a popup, not a modal dialog, so it is looked for through its
            // view. It is hidden again before the focus is checked below.
            QTRY_VERIFY2(combo->view()->isVisible(), "the list did not drop down");
            combo->hidePopup();
        } else {
            QCOMPARE(modalOpenedBy(press), opens);
        }
        // The form's focus stays on the box, where its window gives it back when active again.
        QVERIFY2(dlg->focusWidget() == target || target->isAncestorOf(dlg->focusWidget()), "the form's focus left the box");
        // Any text the scripted dialogs recorded on the way makes the row fail, so a picker that
        // opens along with a message does not pass.
        QCOMPARE(dialogs.texts(), QStringList());
        dlg.reset();
    }

    // Enter on a grid row picks it, as 选中 does, in every picker an entry form opens: the row
    // made current (the picker's last) lands in the box, or as a line of the form.
    void enterPicksTheRow_data()
    {
        QTest::addColumn<QString>("form");     // the entry type
        QTest::addColumn<QString>("opener");   // a box opened by F4, or a button
        QTest::addColumn<QString>("grid");     // the picker's grid; empty: the one it opens in; "pane": a master list's
        QTest::addColumn<QString>("field");    // what the row gives
        QTest::addColumn<QString>("lands");    // the box it lands in; empty: a line
        QTest::newRow("人员信息 from 销售出货 经办人编号") << "xsch" << "Edit1" << "pane" << "rybh" << "Edit1";
        QTest::newRow("往来单位信息 from 销售出货 客户编号") << "xsch" << "Edit3" << "pane" << "wldwbh" << "Edit3";
        QTest::newRow("商品信息 from 商品入库") << "sprk" << "SpeedButton8" << "DBGridEh1" << "spbh" << "";
        QTest::newRow("商品库存信息 from 商品报损") << "spbs" << "SpeedButton86" << "" << "spbh" << "";
        QTest::newRow("库存报警 from 采购订单") << "cgdd" << "SpeedButton9" << "" << "spbh" << "";
        QTest::newRow("客户--商品关联 from 销售出货") << "xsch" << "SpeedButton88" << "DBGridEh1" << "spbh" << "";
    }
    void enterPicksTheRow()
    {
        QFETCH(QString, form);
        QFETCH(QString, opener);
        QFETCH(QString, grid);
        QFETCH(QString, field);
        QFETCH(QString, lands);
        ScriptedDialogs dialogs;
        const DocumentType &type = DocumentTypes::get(form);
        auto *list = qobject_cast<DocumentListForm *>(openList(type.formClass(QStringLiteral("gl"))));
        QVERIFY(list);
        std::unique_ptr<QDialog> dlg(DocumentFormFactories::forType(type).add(*list));
        auto *entry = qobject_cast<DocumentEntryForm *>(dlg.get());
        QVERIFY(entry);
        entry->show();
        QCoreApplication::processEvents();
        entry->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(entry));
        // The customer's goods depend on the customer, and KH1 is the one seeded with any. The
        // other rows leave the box empty, so the partner picker has to fill Edit3 by itself.
        if (auto *customer = entry->findChild<QLineEdit *>(QStringLiteral("Edit3")); customer && opener == QLatin1String("SpeedButton88"))
            customer->setText(QStringLiteral("KH1"));
        // Filled wherever the form has this box, with the name of the seeded warehouse that holds
        // the stock; forms without it go on unchanged.
        if (auto *warehouse = entry->findChild<QComboBox *>(QStringLiteral("ComboBox1")))
            warehouse->setCurrentText(QStringLiteral("一号库"));
        QWidget *open = entry->findChild<QWidget *>(opener);
        QVERIFY(open);

        QString picked, why;
        bool stayed = true;
        // Runs while the picker is open. Problems are handed out through `why` and not by QVERIFY,
        // which would leave only this lambda; the test checks `why` once the picker is gone.
        const auto inPicker = [&](QWidget *picker) {
            ListGrid *rows = nullptr;
            if (grid == QLatin1String("pane")) {
                if (auto *staff = qobject_cast<staff::Tsp_ryselect_frm *>(picker))
                    rows = staff->pane->grid;
                else if (auto *partner = qobject_cast<partners::Tsp_wldwselect_frm *>(picker))
                    rows = partner->pane->grid;
            } else if (grid.isEmpty()) {
                // Climbs from the focus widget towards the picker until it meets a grid, so these
                // rows also prove that the picker opens with the focus inside its grid.
                for (QWidget *w = QApplication::focusWidget(); w && !rows && w != picker; w = w->parentWidget())
                    rows = qobject_cast<ListGrid *>(w);
            } else {
                rows = picker->findChild<ListGrid *>(grid);
            }
            if (!rows || rows->rowCount() < 2) {
                why = QStringLiteral("no grid of two rows, the focus on ") + describe(QApplication::focusWidget());
                return;
            }
            // The last row in display order, so a pick that fell back to the first row would bring
            // the wrong number. With two goods shown as G1, G2 this makes G2 current.
            rows->setCurrentRow(rows->displayOrder().last());
            // Read before Return is sent, because that key may close the picker.
            picked = rows->currentValue(field).toString();
            rows->view()->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Return);
            // Needs both: a picker that is hidden, or no longer the active modal window, counts as
            // left.
            stayed = picker->isVisible() && QApplication::activeModalWidget() == picker;
        };
        bool ran = false;
        // Buttons are clicked directly; a box is reached by Tab first and opened with F4, as a
        // clerk would do it.
        if (auto *button = qobject_cast<QAbstractButton *>(open)) {
            kvtest::duringModal([button] { button->click(); }, inPicker, &ran);
        } else {
            const QString tabbed = tabTo(entry, open);
            QVERIFY2(tabbed.isEmpty(), qPrintable(tabbed));
            kvtest::duringModal([] { key(Qt::Key_F4); }, inPicker, &ran);
        }
        QCoreApplication::processEvents();
        QVERIFY2(ran, "no picker opened");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(!picked.isEmpty());
        // Only a picker that fills a box has to close on Enter. One that adds lines to the form
        // may stay open for further picks, so there only the resulting line is checked.
        QVERIFY2(!stayed || lands.isEmpty(), "Enter in the grid left the picker open");
        if (lands.isEmpty()) {
            QStringList lines;
            for (int i = 0; i < entry->lines().size(); ++i)
                lines << entry->lines().value(i, QStringLiteral("spbh")).toString();
            // The form must hold exactly one line, the picked one: if G2 was picked, the list must
            // be just "G2". An extra line, or the same goods added twice, fails.
            QCOMPARE(lines, QStringList{picked});
        } else {
            auto *box = entry->findChild<QLineEdit *>(lands);
            QVERIFY(box);
            QCOMPARE(box->text(), picked);
        }
        QCOMPARE(dialogs.texts(), QStringList());
        dlg.reset();
    }

    // F4 and Alt+Down in an import's path box open its ▼, the file dialog, whose file lands there.
    void importPathBoxOpensItsFileDialog_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        for (const auto &[row, list] : {std::pair{"导入商品信息", "Tsp_sp_frm"}, std::pair{"导入人员信息", "Tsp_ry_frm"}, std::pair{"导入往来单位信息", "Tsp_wldw_frm"}})
            for (const auto &[name, k, m] : {std::tuple{"F4", Qt::Key_F4, Qt::NoModifier}, std::tuple{"Alt+Down", Qt::Key_Down, Qt::AltModifier}})
                QTest::newRow(qPrintable(QString::fromUtf8(row) + QLatin1Char(' ') + QLatin1String(name))) << QString::fromLatin1(list) << int(k) << int(m);
    }
    void importPathBoxOpensItsFileDialog()
    {
        QFETCH(QString, list);
        QFETCH(int, keyCode);
        QFETCH(int, mods);
        ScriptedDialogs dialogs;
        // Nothing here creates this file; only its path matters, as the dialog is not confirmed
        // and the test compares just the text in the box.
        const QString file = QDir::temp().filePath(QStringLiteral("kv_import.xls"));
        dialogs.files = {file};
        QWidget *form = openList(list);
        QVERIFY(form);
        QAbstractButton *importButton = nullptr;
        // The list's import button is known only by the start of its caption; if several matched,
        // the last one found would be used.
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
            if (b->text().startsWith(QStringLiteral("导入")))
                importButton = b;
        QVERIFY(importButton);
        bool ran = false;
        kvtest::duringModal([importButton] { importButton->click(); }, [&](QWidget *dialog) {
            auto *import = qobject_cast<ImportDialog *>(dialog);
            // Inside this lambda a failing check returns from the lambda only, but Qt Test still
            // records the failure, so the row fails all the same.
            QVERIFY(import);
            const QString why = tabTo(import, import->pathEdit);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            key(keyCode, mods);
            // Exactly one, so a key handled twice, which would ask for the file again, is caught
            // too.
            QCOMPARE(dialogs.fileDialogs.size(), qsizetype(1));
            QCOMPARE(import->pathEdit->text(), file);
            // After the file dialog the focus must be back in the path box, and the import still
            // open, so that the key neither confirmed nor closed it.
            QCOMPARE(QApplication::focusWidget(), import->pathEdit);
            QVERIFY(import->isVisible());
        }, &ran);
        QVERIFY2(ran, "the import never became the active window");
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The warehouse boxes of a document list's 查询 and of the report filters are combo boxes with
    // a list of names and a ▼ for several: F4 and Alt+Down drop the box's own list and open no
    // picker; Tab goes on to the ▼, which Space or Enter opens without confirming the query.
    void comboBoxDropsItsOwnList_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("buttonKey");
        const QList<std::tuple<const char *, const char *, const char *>> boxes{
            {"商品入库管理 查询 仓库", "list", "sprk"},
            {"商品调拨管理 查询 出库仓库", "list", "spdb"},
            {"商品入库明细 查询 仓库", "report", "Tsp_sprkmx_frm"},
            {"商品入库日报 查询 仓库", "report", "Tsp_sprkrbb_frm"},
        };
        // Each opening key is paired with one key for the ▼ button, so two rows per box cover all
        // four keys without a full cross of eight rows for the same ground.
        const QList<std::tuple<const char *, Qt::Key, Qt::KeyboardModifier, Qt::Key>> keys{
            {"F4, Space", Qt::Key_F4, Qt::NoModifier, Qt::Key_Space}, {"Alt+Down, Enter", Qt::Key_Down, Qt::AltModifier, Qt::Key_Return}};
        for (const auto &[row, opener, form] : boxes)
            for (const auto &[name, k, m, b] : keys)
                QTest::newRow(qPrintable(QString::fromUtf8(row) + QLatin1Char(' ') + QLatin1String(name)))
                    << QString::fromLatin1(opener) << QString::fromLatin1(form) << int(k) << int(m) << int(b);
    }
    void comboBoxDropsItsOwnList()
    {
        QFETCH(QString, opener);
        QFETCH(QString, form);
        QFETCH(int, keyCode);
        QFETCH(int, mods);
        QFETCH(int, buttonKey);
        ScriptedDialogs dialogs;
        // The two kinds of form open their query by different calls; both are wrapped alike so
        // that the steps after this are shared.
        std::function<void()> open;
        if (opener == QLatin1String("list")) {
            auto *list = qobject_cast<DocumentListForm *>(openList(DocumentTypes::get(form).formClass(QStringLiteral("gl"))));
            QVERIFY(list);
            open = [list] { list->openQuery(); };
        } else {
            auto *report = qobject_cast<DocumentReportForm *>(openList(form));
            QVERIFY(report);
            open = [report] { report->find(); };
        }
        bool ran = false;
        kvtest::duringModal(open, [&](QWidget *query) {
            auto *box = query->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
            auto *button = query->findChild<QAbstractButton *>(QStringLiteral("SpeedButton81"));
            QVERIFY(box && button);
            // A QComboBox without items shows no popup, so an unfilled box would otherwise look
            // like a key that does nothing.
            QVERIFY(box->count() > 0);
            const QString why = tabTo(query, box);
            QVERIFY2(why.isEmpty(), qPrintable(why));

            // The empty string demands that no modal window came up. The list itself must then be
            // showing, which tells a working key from one that was ignored.
            QCOMPARE(modalOpenedBy([&] { key(keyCode, mods); }), QString());
            QTRY_VERIFY2(box->view()->isVisible(), "the list did not drop down");
            box->hidePopup();
            // The popup has to be gone before Tab is pressed, or the key could go to the list and
            // not to the box.
            QTRY_VERIFY(!box->view()->isVisible());
            QCOMPARE(QApplication::focusWidget(), box);

            key(Qt::Key_Tab);
            // Compared by description and not by pointer, so that a failure names the widget that
            // got the focus.
            QCOMPARE(describe(QApplication::focusWidget()), describe(button));
            QCOMPARE(modalOpenedBy([&] { key(buttonKey); }), QStringLiteral("kv::MultiValuePicker 仓库信息"));
            // The query must again be the active modal window: Enter on the button may open the
            // picker but must not also accept the query behind it.
            QCOMPARE(QApplication::activeModalWidget(), query);
            QVERIFY(query->isVisible());
        }, &ran);
        QVERIFY2(ran, "the query never became the active window");
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The staff picker, from an entry form, a list's 查询 and the operation log's, opens with the
    // focus in its grid (Esc there closes it) and within the 800×600 screen; the customer-goods
    // picker opens in its name search, where a digit typed at once lands.
    void pickersOpenWhereTheKeysAre_data()
    {
        // The value is read in two halves: its start chooses the window to open from (entry, query
        // or log), and its end whether the staff checks or those for the customer's goods apply.
        QTest::addColumn<QString>("opener");
        QTest::newRow("人员信息 from 销售出货 经办人编号") << "entry staff";
        QTest::newRow("人员信息 from 商品入库管理 查询 经办人编号") << "query staff";
        QTest::newRow("人员信息 from 操作日志 查询 操作员编号") << "log staff";
        QTest::newRow("客户--商品关联 from 销售出货") << "entry goods";
    }
    void pickersOpenWhereTheKeysAre()
    {
        QFETCH(QString, opener);
        ScriptedDialogs dialogs;
        m_on.place(QSize(800, 600));
        QScreen *small = kvtest::screenOfSize(QSize(800, 600));
        const bool staff = opener.endsWith(QLatin1String("staff"));

        // Faults are collected and reported together at the end, so a picker that is both off the
        // screen and wrongly focused shows both in one run.
        QStringList faults;
        bool looked = false;
        // In the picker: where the focus is, its frame, and what the first key does there.
        const auto inPicker = [&](QWidget *picker) {
            looked = true;
            QWidget *focus = QApplication::focusWidget();
            const QRect room = small->availableGeometry();
            // Measured with the frame, title bar included, against the area the desktop leaves
            // free, so a picker whose contents fit but whose frame sticks out is a fault.
            if (picker->screen() != small || !room.contains(picker->frameGeometry()))
                faults << QStringLiteral("the picker %1,%2 %3x%4 is not within the screen").arg(picker->x()).arg(picker->y())
                              .arg(picker->frameGeometry().width()).arg(picker->frameGeometry().height());
            // Guards against meeting the screen limit by shrinking the picker further than its
            // layout allows.
            if (picker->width() < picker->minimumSizeHint().width())
                faults << QStringLiteral("the picker is squeezed below its least width");
            if (staff) {
                ListGrid *grid = nullptr;
                for (QWidget *w = focus; w && !grid && w != picker; w = w->parentWidget())
                    grid = qobject_cast<ListGrid *>(w);
                // The focus must be on the grid's view itself, in this picker's window; only then
                // does the Esc below test the grid's handling of the key.
                if (!grid || grid->view() != focus || grid->window() != picker) {
                    faults << QStringLiteral("the focus at open is on ") + describe(focus);
                    return;
                }
                key(Qt::Key_Escape);
                if (picker->isVisible())
                    faults << QStringLiteral("Esc in the grid left the picker open");
            } else {
                auto *name = picker->findChild<QLineEdit *>(QStringLiteral("Edit2"));
                if (!name || focus != name) {
                    faults << QStringLiteral("the focus at open is on ") + describe(focus);
                    return;
                }
                key(Qt::Key_1);
                // The whole text must be "1": a lost digit fails, and so does text that already
                // stood in the search box.
                if (name->text() != QLatin1String("1"))
                    faults << QStringLiteral("the digit typed at open gave \"%1\"").arg(name->text());
            }
        };
        const auto openPicker = [&](const std::function<void()> &press) {
            bool ran = false;
            kvtest::duringModal(press, inPicker, &ran);
            QCoreApplication::processEvents();
        };
        // Tab to the box in the window, then F4 there.
        const auto fromBox = [&](QWidget *window, QWidget *box) {
            QVERIFY(box);
            const QString why = tabTo(window, box);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            openPicker([] { key(Qt::Key_F4); });
        };

        if (opener.startsWith(QLatin1String("entry"))) {
            const DocumentType &type = DocumentTypes::get(QStringLiteral("xsch"));
            auto *list = qobject_cast<DocumentListForm *>(openList(type.formClass(QStringLiteral("gl"))));
            QVERIFY(list);
            std::unique_ptr<QDialog> entry(DocumentFormFactories::forType(type).add(*list));
            entry->show();
            QCoreApplication::processEvents();
            entry->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(entry.get()));
            QTRY_VERIFY(QApplication::focusWidget() && entry->isAncestorOf(QApplication::focusWidget()));
            if (staff) {
                fromBox(entry.get(), entry->findChild<QWidget *>(QStringLiteral("Edit1")));
            } else {
                auto *customer = entry->findChild<QLineEdit *>(QStringLiteral("Edit3"));
                QVERIFY(customer);
                customer->setText(QStringLiteral("KH1"));

                // An accelerator clicks its button once the event loop runs.
                openPicker([&] {
                    key(Qt::Key_C, Qt::AltModifier);
                    QTRY_VERIFY(looked);
                });
            }
        } else {
            std::function<void()> open;
            QString box;
            if (opener.startsWith(QLatin1String("query"))) {
                auto *list = qobject_cast<DocumentListForm *>(openList(DocumentTypes::get(QStringLiteral("sprk")).formClass(QStringLiteral("gl"))));
                QVERIFY(list);
                open = [list] { list->openQuery(); };
                box = QStringLiteral("Edit5");
            } else {
                auto *log = qobject_cast<admin::Tsp_czrz_frm *>(openList(QStringLiteral("Tsp_czrz_frm")));
                QVERIFY(log);
                open = [log] { log->find(); };
            }
            bool ran = false;
            // Two modal windows deep: the query runs here, and fromBox opens the picker on top of
            // it from inside this lambda.
            kvtest::duringModal(open, [&](QWidget *query) {
                auto *logQuery = qobject_cast<admin::Tsp_czrzfind_frm *>(query);
                // An empty box name means the operation log, whose box is taken from the dialog's
                // member. A query of another class gives null, which fromBox reports as a failure.
                QWidget *target = box.isEmpty() ? (logQuery ? logQuery->operatorNumber : nullptr) : query->findChild<QWidget *>(box);
                fromBox(query, target);
            }, &ran);
            QVERIFY2(ran, "the query never became the active window");
        }
        // Checks in the lambdas above leave only the lambda when they fail, so the test would run
        // on; this stops it at the first cause, before the later lines add misleading messages.
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY2(looked, "no picker opened");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// Supplies main() with the application object and runs the class. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPickerKeys)
#include "test_picker_keys.moc"
