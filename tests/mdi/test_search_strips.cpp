// The lists and pickers with a quick search, opened from the real main window at 800×600 (on a
// screen of that size) and at 1024×768: every box of the strip is on the screen, neither in the tool
// bar's overflow nor cut off; the lists and pickers whose Parts name a box open with the focus in it,
// so a name typed at once, then Enter, as X sends the keys, finds its rows. The overflow that a
// narrower list keeps (the document lists' too) opens its hidden buttons, each item enabled as its
// button is; every list button's Alt key works, shown or hidden.
#include "mainonscreens.h"

#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/gridkit/toolrow.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/pickers/gys_spglselect_frm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace kv;
using kvtest::menuNumber;
using kvtest::screenOfSize;

namespace {

// 120 goods and partners in use, and the ones a typed name finds (a stopped one among them: the
// quick search lists every row).
void seed(Database &db)
{
    Transaction tx(db);
    for (int i = 1; i <= 120; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')"),
                {QStringLiteral("SP") + n, QStringLiteral("商品") + n});
        db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values (?, ?, 'N')"),
                {QStringLiteral("DW") + n, QStringLiteral("单位") + n});
    }
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values ('YL1', '橙汁饮料', '瓶', 'N'), "
                           "('YL2', '运动饮料', '瓶', 'Y'), ('YL3', '饮料杯', '个', 'N')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('HD1', '华东贸易', 'N'), ('HD2', '华东贸易二部', 'Y'), "
                           "('HD3', '华南贸易', 'N')"));
    tx.commit();
}

// Chinese reaches the focus widget as an input method commits it under X.
void typeChinese(const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
}

QStringList keysOf(const ListGrid *grid, const QString &key)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, key).toString();
    out.sort();
    return out;
}

using kvtest::unseen;

// What the user met in a list or picker just opened: the boxes not seen whole, where the focus was,
// and what the typed name and Enter did.
struct Seen {
    QStringList unseen;
    QString focus;
    bool inName = false;
    QString text;
    QStringList keys;
};

Seen typeAtOpen(QWidget *shown, const QList<QLineEdit *> &boxes, QLineEdit *name, const ListGrid *grid, const QString &key,
                const QString &typed, const QString &png)
{
    Seen s;
    for (int i = 0; i < boxes.size(); ++i)
        if (const QString why = unseen(boxes.at(i)); !why.isEmpty())
            s.unseen << QStringLiteral("box %1: %2").arg(i + 1).arg(why);
    shown->grab().save(png);
    QWidget *focus = QApplication::focusWidget();
    s.focus = focus ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName() : QStringLiteral("none");
    s.inName = focus == name;
    if (focus) {
        typeChinese(typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    s.text = name->text();
    s.keys = keysOf(grid, key);
    return s;
}

} // namespace

class TestSearchStrips : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    // The main window at the size, on the screen of that size if there is one (800×600), else on
    // the desktop.
    void placeMain(const QSize &size)
    {
        m_on.place(size, QSize(1920, 1080));
    }

    QMdiSubWindow *openChild(const QString &className) { return m_on.openChild(className); }

    // The list's window made narrower than its buttons (the user restored and shrank it).
    static void narrow(QMdiSubWindow *sub)
    {
        sub->showNormal();
        sub->setGeometry(0, 0, 360, 400);
        QCoreApplication::processEvents();
    }

    static QMenu *openOverflow(QToolBar *bar)
    {
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (!extension || !extension->isVisible())
            return nullptr;
        QTest::mouseClick(extension, Qt::LeftButton);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    static QList<QAbstractButton *> hiddenButtons(QToolBar *bar)
    {
        QList<QAbstractButton *> hidden;
        for (QAction *a : bar->actions())
            if (auto *b = qobject_cast<QAbstractButton *>(bar->widgetForAction(a)); b && a->isVisible() && b->isHidden())
                hidden << b;
        return hidden;
    }

    static void closeAll(QWidget *w)
    {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        QVERIFY2(screenOfSize(QSize(800, 600)) && screenOfSize(QSize(1920, 1080)), "run with the screens of screens.json");
        m_on.start(seed);
    }
    // Whatever a failed case left open goes before the next.
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    // Each list or picker that opens in its name search: the focus is there at once, every box of
    // the strip is seen whole, and the typed name with Enter lists the rows whose names hold it.
    void typedNameAtOpenFindsItsRows_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        const QStringList drinks{QStringLiteral("YL1"), QStringLiteral("YL2"), QStringLiteral("YL3")};
        const QStringList traders{QStringLiteral("HD1"), QStringLiteral("HD2")};
        for (const QSize &size : {QSize(800, 600), QSize(1024, 768)}) {
            const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("goods list") + at)) << "Tsp_sp_frm" << size << "饮料" << drinks;
            QTest::newRow(qPrintable(QStringLiteral("partner list") + at)) << "Tsp_wldw_frm" << size << "华东贸易" << traders;
            QTest::newRow(qPrintable(QStringLiteral("goods picker") + at)) << "Tsp_spselect_frm" << size << "饮料" << drinks;
            QTest::newRow(qPrintable(QStringLiteral("partner picker") + at)) << "Tsp_wldwselect_frm" << size << "华东贸易" << traders;
        }
    }
    void typedNameAtOpenFindsItsRows()
    {
        QFETCH(QString, form);
        QFETCH(QSize, size);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        ScriptedDialogs dialogs;
        placeMain(size);

        const QString png = QStringLiteral("search_strip_%1_%2x%3.png").arg(form).arg(size.width()).arg(size.height());
        Seen seen;
        if (form == QLatin1String("Tsp_sp_frm") || form == QLatin1String("Tsp_wldw_frm")) {
            QMdiSubWindow *sub = openChild(form);
            QVERIFY(sub);
            QVERIFY(sub->isMaximized());
            if (auto *g = qobject_cast<goods::Tsp_sp_frm *>(sub->widget()))
                seen = typeAtOpen(m_on.main.get(), {g->codeSearch, g->nameSearch, g->barcodeSearch}, g->nameSearch, g->goodsGrid,
                                  QStringLiteral("spbh"), typed, png);
            else if (auto *p = qobject_cast<partners::Tsp_wldw_frm *>(sub->widget()))
                seen = typeAtOpen(m_on.main.get(), {p->pane->codeSearch, p->pane->nameSearch}, p->pane->nameSearch, p->pane->grid,
                                  QStringLiteral("wldwbh"), typed, png);
            else
                QFAIL("not a list with a quick search");
            closeAll(sub);
        } else {
            // A picker opened by a form of the main window, shown modally as its callers show it.
            std::unique_ptr<QDialog> picker;
            std::function<Seen()> look;
            if (form == QLatin1String("Tsp_spselect_frm")) {
                CallerCode.CallerCode[0] = 0;
                auto *g = new Tsp_spselect_frm(SessionDb(), m_on.main.get());
                picker.reset(g);
                look = [g, typed, png] {
                    QList<QLineEdit *> boxes;
                    for (const char *n : {"Edit1", "Edit2", "Edit3"})
                        boxes << qobject_cast<QLineEdit *>(g->control(QString::fromLatin1(n)));
                    return typeAtOpen(g, boxes, boxes.at(1), g->goodsGrid(), QStringLiteral("spbh"), typed, png);
                };
            } else {
                auto *p = new partners::Tsp_wldwselect_frm(SessionDb(), m_on.main.get());
                picker.reset(p);
                look = [p, typed, png] {
                    return typeAtOpen(p, {p->pane->codeSearch, p->pane->nameSearch}, p->pane->nameSearch, p->pane->grid,
                                      QStringLiteral("wldwbh"), typed, png);
                };
            }
            QDialog *d = picker.get();
            bool looked = false;
            QRect frame;
            auto *poll = new QTimer(d);
            connect(poll, &QTimer::timeout, d, [&] {
                if (QApplication::activeModalWidget() != d || QApplication::activeWindow() != d)
                    return;
                poll->stop();
                frame = d->frameGeometry();
                seen = look();
                looked = true;
                d->reject();
            });
            poll->start(20);
            QTimer::singleShot(20000, d, &QDialog::reject);
            d->exec();
            QVERIFY2(looked, "the picker never became the active window");
            // It fits the screen of the window that opened it.
            QVERIFY2(m_on.main->screen()->availableGeometry().contains(frame),
                     qPrintable(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height())));
        }
        QVERIFY2(seen.unseen.isEmpty(), qPrintable(seen.unseen.join(QStringLiteral("; "))));
        QVERIFY2(seen.inName, qPrintable(QStringLiteral("the focus at open: ") + seen.focus));
        QCOMPARE(seen.text, typed);
        QCOMPARE(seen.keys, found);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The supplier- and customer-goods pickers name no box to open in; their four boxes are seen
    // whole in their fixed size on the small screen too.
    void lineGoodsPickersShowTheirBoxes_data()
    {
        QTest::addColumn<bool>("supplier");
        QTest::newRow("supplier goods") << true;
        QTest::newRow("customer goods") << false;
    }
    void lineGoodsPickersShowTheirBoxes()
    {
        QFETCH(bool, supplier);
        placeMain(QSize(800, 600));
        std::unique_ptr<PartnerGoodsPicker> picker;
        if (supplier)
            picker = std::make_unique<Tsp_gys_spglselect_frm>(SessionDb(), m_on.main.get());
        else
            picker = std::make_unique<Tsp_kh_spglselect_frm>(SessionDb(), m_on.main.get());
        picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
        QVERIFY(m_on.main->screen()->availableGeometry().contains(picker->frameGeometry()));
        for (const char *n : {"Edit1", "Edit2", "Edit3", "Edit4"}) {
            auto *box = qobject_cast<QLineEdit *>(picker->control(QString::fromLatin1(n)));
            QVERIFY(box);
            const QString why = unseen(box);
            QVERIFY2(why.isEmpty(), qPrintable(QString::fromLatin1(n) + QLatin1Char(' ') + why));
        }
        picker->grab().save(QStringLiteral("search_strip_%1.png").arg(picker->objectName()));
    }

    // A list's window made narrower than its buttons (the user restored and shrank it): the search
    // strip is on a row of its own, and the bar's overflow (») opens a menu of exactly the buttons
    // that did not fit, whose item does what its button does (退出 closes the list).
    void overflowOpensItsHiddenButtons_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("toolRow");  // its bar in a row with the search strip
        QTest::newRow("goods list") << "Tsp_sp_frm" << true;
        QTest::newRow("partner list") << "Tsp_wldw_frm" << true;
        QTest::newRow("staff list") << "Tsp_ry_frm" << true;
        QTest::newRow("stock-in list") << "Tsp_sprkgl_frm" << false;
    }
    void overflowOpensItsHiddenButtons()
    {
        QFETCH(QString, form);
        QFETCH(bool, toolRow);
        ScriptedDialogs dialogs;
        placeMain(QSize(800, 600));
        QMdiSubWindow *sub = openChild(form);
        QVERIFY(sub);
        QPointer<QWidget> list = sub->widget();
        narrow(sub);
        QCOMPARE(sub->width(), 360);

        auto *row = list->findChild<ToolRow *>();
        QCOMPARE(bool(row), toolRow);
        if (row && row->search())
            QVERIFY(row->searchOnOwnRow());
        m_on.main->grab().save(QStringLiteral("search_strip_%1_narrow.png").arg(form));

        auto *bar = list->findChild<QToolBar *>();
        QVERIFY(bar);
        QStringList hidden;
        for (QAction *a : bar->actions())
            if (auto *b = qobject_cast<QAbstractButton *>(bar->widgetForAction(a)); b && b->isHidden())
                hidden << b->text();
        QVERIFY(hidden.contains(QStringLiteral("退出&Q")));
        QMenu *menu = openOverflow(bar);
        QVERIFY2(menu, "the overflow opened nothing");
        menu->grab().save(QStringLiteral("search_strip_%1_overflow.png").arg(form));
        QStringList items;
        for (QAction *a : menu->actions())
            items << a->text();
        QCOMPARE(items, hidden);
        QAction *quit = menu->actions().at(hidden.indexOf(QStringLiteral("退出&Q")));
        QVERIFY(quit->isEnabled());
        quit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!list, 30000);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The two lists with a search strip, restored to 450 px in an 800×600 main window, or maximised
    // in a main window narrowed to 400-450 px: every button of the list is seen whole or stands in
    // the bar's overflow menu, every box of the strip is seen whole, and the status bar's panels lie
    // side by side.
    void everyButtonAtNarrowWidths_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("mainWidth");
        QTest::addColumn<int>("listWidth");  // 0: maximised
        for (const char *f : {"Tsp_sp_frm", "Tsp_wldw_frm"}) {
            const QString form = QString::fromLatin1(f);
            QTest::newRow(qPrintable(form + QStringLiteral(" restored 450"))) << form << 800 << 450;
            for (int w : {450, 420, 400})
                QTest::newRow(qPrintable(form + QStringLiteral(" maximised in %1").arg(w))) << form << w << 0;
        }
    }
    void everyButtonAtNarrowWidths()
    {
        QFETCH(QString, form);
        QFETCH(int, mainWidth);
        QFETCH(int, listWidth);
        ScriptedDialogs dialogs;
        placeMain(QSize(mainWidth, 600));
        QCOMPARE(m_on.main->width(), mainWidth);
        QMdiSubWindow *sub = openChild(form);
        QVERIFY(sub);
        if (listWidth) {
            sub->showNormal();
            sub->setGeometry(0, 0, listWidth, 400);
            QCoreApplication::processEvents();
            QCOMPARE(sub->width(), listWidth);
        } else {
            QVERIFY(sub->isMaximized());
        }
        QWidget *list = sub->widget();
        QCoreApplication::processEvents();
        m_on.main->grab().save(QStringLiteral("search_strip_%1_%2_%3.png").arg(form).arg(mainWidth).arg(listWidth));

        QStringList faults;
        auto *bar = list->findChild<QToolBar *>();
        QVERIFY(bar);
        const QList<QAbstractButton *> hidden = hiddenButtons(bar);
        for (QAbstractButton *b : list->findChildren<QAbstractButton *>()) {
            if (b->parentWidget() == bar && hidden.contains(b))
                continue;
            if (!b->isVisibleTo(list) || b->inherits("QRadioButton") || b->objectName().startsWith(QLatin1String("qt_")))
                continue;
            if (const QString why = unseen(b); !why.isEmpty())
                faults << b->text() + QStringLiteral(": ") + why;
        }
        for (QLineEdit *box : list->findChild<ToolRow *>()->search()->findChildren<QLineEdit *>())
            if (const QString why = unseen(box); !why.isEmpty())
                faults << QStringLiteral("search box: ") + why;
        if (!hidden.isEmpty()) {
            auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
            if (const QString why = extension ? unseen(extension) : QStringLiteral("none"); !why.isEmpty()) {
                faults << QStringLiteral("the overflow: ") + why;
            } else if (!extension->isEnabled()) {
                faults << QStringLiteral("the overflow is drawn disabled");
            } else {
                QMenu *menu = openOverflow(bar);
                QStringList items, texts;
                if (menu) {
                    for (QAction *a : menu->actions())
                        items << a->text();
                    menu->close();
                }
                for (QAbstractButton *b : hidden)
                    texts << b->text();
                if (items != texts)
                    faults << QStringLiteral("the overflow holds %1, not %2").arg(items.join(QLatin1Char(' ')), texts.join(QLatin1Char(' ')));
            }
        }
        QList<QLabel *> panels;
        for (int i = 0; i < 4; ++i)
            panels << m_on.main->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i));
        for (int i = 1; i < panels.size(); ++i)
            if (panels.at(i)->isVisible() && panels.at(i - 1)->geometry().right() >= panels.at(i)->geometry().left())
                faults << QStringLiteral("status panels %1 and %2 overlap").arg(i - 1).arg(i);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        closeAll(sub);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // 打印 in the overflow: its item pops the print menu under the overflow, where the user is,
    // not where the hidden button last stood.
    void hiddenPrintPopsUnderTheOverflow_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("stock-in list") << "Tsp_sprkgl_frm";
        QTest::newRow("staff list") << "Tsp_ry_frm";
        QTest::newRow("partner list") << "Tsp_wldw_frm";
    }
    void hiddenPrintPopsUnderTheOverflow()
    {
        QFETCH(QString, form);
        ScriptedDialogs dialogs;
        placeMain(QSize(800, 600));
        QMdiSubWindow *sub = openChild(form);
        QVERIFY(sub);
        narrow(sub);
        auto *bar = sub->widget()->findChild<QToolBar *>();
        QVERIFY(bar);
        QStringList hidden;
        for (QAbstractButton *b : hiddenButtons(bar))
            hidden << b->text();
        const int print = hidden.indexOf(QStringLiteral("打印&P"));
        QVERIFY2(print >= 0, qPrintable(hidden.join(QLatin1Char(' '))));
        QMenu *overflow = openOverflow(bar);
        QVERIFY(overflow);
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        overflow->actions().at(print)->trigger();
        QTRY_VERIFY(QApplication::activePopupWidget() && QApplication::activePopupWidget() != overflow);
        auto *printMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(printMenu);
        QCOMPARE(printMenu->pos(), extension->mapToGlobal(QPoint(0, extension->height())));
        printMenu->close();
        overflow->close();
        closeAll(sub);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A narrow list of an operator without the list's rights, so that some of its hidden buttons
    // are disabled: each item of the overflow menu is enabled exactly as its button is, and
    // follows the button while the menu shows; the Alt key of a disabled hidden button does
    // nothing, that of an enabled one acts (Alt+Q closes the list).
    void overflowFollowsItsButtons_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("stock-in list") << "Tsp_sprkgl_frm";
        QTest::newRow("lending list") << "Tsp_jcdgl_frm";
        QTest::newRow("staff list") << "Tsp_ry_frm";
        QTest::newRow("partner list") << "Tsp_wldw_frm";
        QTest::newRow("goods list") << "Tsp_sp_frm";
    }
    void overflowFollowsItsButtons()
    {
        QFETCH(QString, form);
        ScriptedDialogs dialogs;
        placeMain(QSize(800, 600));
        const Tsp_user admin = CurrentUser;
        CurrentUser = Tsp_user{QStringLiteral("00001"), QStringLiteral("王五"), QString()};
        const auto restore = qScopeGuard([admin] { CurrentUser = admin; });
        QMdiSubWindow *sub = openChild(form);
        QVERIFY(sub);
        QPointer<QWidget> list = sub->widget();
        narrow(sub);
        auto *bar = list->findChild<QToolBar *>();
        QVERIFY(bar);
        const QList<QAbstractButton *> hidden = hiddenButtons(bar);
        QAbstractButton *off = nullptr, *on = nullptr;
        for (QAbstractButton *b : hidden)
            (b->isEnabled() ? on : off) = b;
        QVERIFY2(off && on, "no disabled and enabled button both in the overflow");

        QMenu *menu = openOverflow(bar);
        QVERIFY2(menu, "the overflow opened nothing");
        QCOMPARE(menu->actions().size(), hidden.size());
        for (int i = 0; i < hidden.size(); ++i) {
            QAction *item = menu->actions().at(i);
            QCOMPARE(item->text(), hidden.at(i)->text());
            QVERIFY2(item->isEnabled() == hidden.at(i)->isEnabled(), qPrintable(item->text()));
        }
        QAction *offItem = menu->actions().at(hidden.indexOf(off));
        QAction *onItem = menu->actions().at(hidden.indexOf(on));
        off->setEnabled(true);
        on->setEnabled(false);
        QVERIFY2(offItem->isEnabled() && !onItem->isEnabled(), "the items kept their buttons' former states");
        on->setEnabled(true);
        off->setEnabled(false);
        QVERIFY(!offItem->isEnabled() && onItem->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && list->isAncestorOf(focus), "the focus is not in the list");
        QSignalSpy offPressed(off, &QAbstractButton::pressed);
        QTest::keySequence(focus, QKeySequence::mnemonic(off->text()));
        QCOMPARE(offPressed.count(), 0);
        QAbstractButton *quit = nullptr;
        for (QAbstractButton *b : hidden)
            if (b->text() == QStringLiteral("退出&Q"))
                quit = b;
        QVERIFY2(quit && quit->isEnabled(), "退出 is not in the overflow");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        QTRY_VERIFY2(!list, "Alt+Q left the list open");
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // Every list of the menu in a narrow window: each of its buttons' Alt key reaches the button,
    // shown or in the bar's overflow, once (never two buttons on one key), unless it is disabled.
    void everyListButtonKeyWhenNarrow()
    {
        ScriptedDialogs dialogs;
        placeMain(QSize(800, 600));
        QStringList faults;
        int lists = 0, inOverflow = 0;
        for (const FormEntry &e : FormRegistry::instance().entries()) {
            if (e.kind != OpenKind::MdiChild)
                continue;
            QMdiSubWindow *sub = openChild(e.className);
            if (!sub)
                continue;
            QPointer<QWidget> form = sub->widget();
            narrow(sub);
            QList<QAbstractButton *> buttons;
            QHash<QKeySequence, int> onKey;
            for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
                if (!QKeySequence::mnemonic(b->text()).isEmpty() && (b->isVisibleTo(form) || b->parentWidget()->inherits("QToolBar"))) {
                    buttons << b;
                    ++onKey[QKeySequence::mnemonic(b->text())];
                }
            // A key that two captions of one page share (the rights editor's 全选&T and 修改密码&T)
            // is left out: the pair is the form's own.
            buttons.removeIf([&onKey](QAbstractButton *b) { return onKey.value(QKeySequence::mnemonic(b->text())) > 1; });
            if (!buttons.isEmpty())
                ++lists;
            // Only the key is looked at here: what each button does is its list's own test.
            for (QAbstractButton *b : buttons)
                QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            for (QAbstractButton *b : buttons) {
                if (b->isHidden())
                    ++inOverflow;
                // A shown button's key presses it at once and clicks it a moment later.
                QSignalSpy pressed(b, &QAbstractButton::pressed);
                QWidget *focus = QApplication::focusWidget();
                if (!focus || !form->isAncestorOf(focus)) {
                    faults << e.className + QStringLiteral(": the focus is not in the list");
                    break;
                }
                QTest::keySequence(focus, QKeySequence::mnemonic(b->text()));
                if (pressed.count() != (b->isEnabled() ? 1 : 0))
                    faults << QStringLiteral("%1 %2%3: pressed %4 times").arg(e.className, b->text(), b->isHidden() ? QStringLiteral(" (in the overflow)") : QString()).arg(pressed.count());
            }
            closeAll(sub);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY(lists > 30 && inOverflow > 0);
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestSearchStrips)
#include "test_search_strips.moc"
