// Every kind of box with a ▼ picker, as a keyboard-first clerk meets it in the real forms: Tab
// reaches the box, and F4 or Alt+Down there opens what its ▼ opens (a warehouse list drops down).
#include "mainonscreens.h"

#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "platform/dialogs.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documenttype.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace kv;
using kvtest::menuNumber;

namespace {

void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK0001', '一号库')"));
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values ('RY1', '张三', '', '', '职员', 'N', '')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N')"));
    tx.commit();
}

// The title of the modal window that `press` opens, which is then closed; empty when none opened.
QString modalOpenedBy(const std::function<void()> &press)
{
    QString seen;
    bool ran = false;
    kvtest::duringModal(press, [&](QWidget *modal) {
        seen = QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->windowTitle();
    }, &ran);
    QCoreApplication::processEvents();
    return seen;
}

} // namespace

class TestPickerKeys : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    // A list of the main window, opened from its menu item.
    QWidget *openList(const QString &className)
    {
        QMdiSubWindow *sub = m_on.openChild(className);
        return sub ? sub->widget() : nullptr;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_on.start(seed);
        m_on.place(QSize(1024, 768), QSize(1920, 1080));
    }
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    // The form (an entry type's add form, or a master list's add dialog), the box by its name and
    // what its key opens: a picker's class and title, or "list" for a combo box's own list.
    void keysOpenThePicker_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("opens");
        const QList<std::tuple<const char *, const char *, const char *, const char *>> boxes{
            {"销售出货 客户编号", "xsch", "Edit3", "kv::partners::Tsp_wldwselect_frm 往来单位信息"},
            {"销售出货 经办人编号", "xsch", "Edit1", "kv::staff::Tsp_ryselect_frm 人员信息"},
            {"商品入库 仓库", "sprk", "ComboBox1", "list"},
            {"采购申请 申请部门", "cgsq", "Edit25", "kv::CodeTreeDialog 部门信息"},
            {"往来单位 添加 分类", "partner add", "category", "kv::CodeTreeDialog 往来单位分类"},
            {"职员 添加 部门", "staff add", "department", "kv::CodeTreeDialog 部门信息"},
            {"商品 添加 分类", "goods add", "category", "kv::CodeTreeDialog 商品分类信息"},
        };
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
            const DocumentType &type = DocumentTypes::get(form);
            auto *list = qobject_cast<DocumentListForm *>(openList(type.formClass(QStringLiteral("gl"))));
            QVERIFY(list);
            // Made as the list's 添加 makes it.
            dlg.reset(DocumentFormFactories::forType(type).add(*list));
            target = dlg->findChild<QWidget *>(box);
        }
        QVERIFY(dlg && target);
        dlg->show();
        // The main window takes the activation back once after a list opens.
        QCoreApplication::processEvents();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        QTRY_VERIFY(QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget()));

        // Tab from where the form opens until the box has the focus.
        auto focusIsOnBox = [&] { return QApplication::focusWidget() == target || target->isAncestorOf(QApplication::focusWidget()); };
        QStringList visited;
        for (int tabs = 0; tabs < 60 && !focusIsOnBox(); ++tabs) {
            QWidget *focus = QApplication::focusWidget();
            visited << (focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName() : QString());
            QVERIFY2(focus && dlg->isAncestorOf(focus), qPrintable(QStringLiteral("the focus is on ") + (focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName() + QLatin1Char(' ') + focus->window()->objectName() : QStringLiteral("nothing"))));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QVERIFY2(focusIsOnBox(), qPrintable(QStringLiteral("Tab never reached the box: ") + visited.mid(0, 12).join(QStringLiteral(", "))));

        const auto press = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key(keyCode), Qt::KeyboardModifiers(mods)); };
        if (opens == QLatin1String("list")) {
            auto *combo = qobject_cast<QComboBox *>(target);
            QVERIFY(combo);
            press();
            QTRY_VERIFY2(combo->view()->isVisible(), "the list did not drop down");
            combo->hidePopup();
        } else {
            QCOMPARE(modalOpenedBy(press), opens);
        }
        // The form's focus stays on the box, where its window gives it back when active again.
        QVERIFY2(dlg->focusWidget() == target || target->isAncestorOf(dlg->focusWidget()), "the form's focus left the box");
        QCOMPARE(dialogs.texts(), QStringList());
        dlg.reset();
    }
};

QTEST_MAIN(TestPickerKeys)
#include "test_picker_keys.moc"
