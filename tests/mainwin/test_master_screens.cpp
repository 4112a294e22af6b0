// The goods list's and the goods picker's stock tab, and the partner dialogs' keys, met through the
// real main window at 800×600 (on a screen of that size) and at 1024×768, as a user meets them:
// with a firm's twenty warehouses (a vertical scroll bar) and a long warehouse name, 库存数量 stands
// whole in the tab without scrolling sideways and every short warehouse name beside it, and where
// the quantities are small 库存数量 leaves the names the room it does not need; Tab and Shift+Tab
// walk 添加/修改往来单位信息 and the picker's copies row by row, left to right, and the memos show
// the focus.
#include "mdi/mainonscreens.h"
#include "masterlist/tabwalk.h"

#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include "modaldialog.h"

#include <QtTest>

#include <algorithm>
#include <functional>

using namespace kv;
using kvtest::menuNumber;

namespace {

const QString kLongName = QStringLiteral("华东地区第一中心配送仓库（上海浦东新区）");

// Twenty warehouses, the first with a long name; goods G1 with large quantities in most of them,
// G2 with small ones in all.
void seed(Database &db)
{
    Transaction tx(db);
    for (int i = 1; i <= 20; ++i) {
        const QString code = QStringLiteral("CK%1").arg(i, 4, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"), {code, i == 1 ? kLongName : QStringLiteral("%1号库").arg(i)});
        if (i <= 15)
            db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('G1', ?, ?, 0)"), {code, 98765.43 + i});
    }
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values ('G1', '螺丝', '个', 'N'), ('G2', '垫片', '个', 'N')"));
    // G2: a few of it in each warehouse.
    for (int i = 1; i <= 20; ++i)
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('G2', ?, ?, 0)"), {QStringLiteral("CK%1").arg(i, 4, 10, QLatin1Char('0')), i});
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N')"));
    tx.commit();
}

// Why the stock grid does not show its quantities and short names whole: empty when it does.
QString quantitiesUnseen(ListGrid *stock)
{
    QTableView *view = stock->view();
    QStringList why;
    if (const QString u = kvtest::unseen(view->viewport()); !u.isEmpty())
        why << QStringLiteral("the rows: ") + u;
    if (const QString u = kvtest::unseen(view->horizontalHeader()->viewport()); !u.isEmpty())
        why << QStringLiteral("the titles: ") + u;
    if (stock->rowCount() != 20)
        why << QStringLiteral("%1 warehouses").arg(stock->rowCount());
    if (!view->verticalScrollBar()->isVisible())
        why << QStringLiteral("no vertical scroll bar");
    if (view->horizontalScrollBar()->maximum() > 0)
        why << QStringLiteral("scrolls sideways by %1").arg(view->horizontalScrollBar()->maximum());
    const int column = stock->columnIndex(QStringLiteral("kcsl"));
    QHeaderView *titles = view->horizontalHeader();
    const int left = titles->sectionViewportPosition(column), width = titles->sectionSize(column);
    if (left < 0 || left + width > view->viewport()->width())
        why << QStringLiteral("库存数量 at %1..%2 in a viewport of %3").arg(left).arg(left + width).arg(view->viewport()->width());
    if (width < titles->sectionSizeHint(column))
        why << QStringLiteral("库存数量's title cut: %1 < %2").arg(width).arg(titles->sectionSizeHint(column));
    const QFontMetrics fm(view->font());
    for (int r = 0; r < stock->rowCount(); ++r) {
        const QString figure = stock->displayText(r, QStringLiteral("kcsl"));
        if (fm.horizontalAdvance(figure) + 4 > width)
            why << QStringLiteral("%1 cut in %2 pixels").arg(figure).arg(width);
    }
    // The names get what the quantities do not need: a short one stands whole (its cell keeps a
    // few pixels each side of the text), only the long one gives way.
    const int nameWidth = titles->sectionSize(stock->columnIndex(QStringLiteral("ckmc")));
    for (int r = 0; r < stock->rowCount(); ++r) {
        const QString name = stock->displayText(r, QStringLiteral("ckmc"));
        if (name != kLongName && fm.horizontalAdvance(name) + 8 > nameWidth)
            why << QStringLiteral("%1 cut in %2 pixels").arg(name).arg(nameWidth);
    }
    return why.join(QStringLiteral("; "));
}

// Why 库存数量 is wider than its title, its figures and its sum need (a few pixels beside each
// text), taking what the names could show: empty when it is not.
QString quantityRoomUnused(ListGrid *stock)
{
    QTableView *view = stock->view();
    QHeaderView *titles = view->horizontalHeader();
    const int column = stock->columnIndex(QStringLiteral("kcsl"));
    const QFontMetrics fm(view->font());
    int need = titles->sectionSizeHint(column);
    QStringList texts{stock->footerText(QStringLiteral("kcsl"))};
    for (int r = 0; r < stock->rowCount(); ++r)
        texts << stock->displayText(r, QStringLiteral("kcsl"));
    for (const QString &t : texts)
        need = std::max(need, fm.horizontalAdvance(t) + 12);
    if (titles->sectionSize(column) > need)
        return QStringLiteral("库存数量 %1 pixels wide for %2 it needs; ").arg(titles->sectionSize(column)).arg(need);
    return QString();
}

} // namespace

class TestMasterScreens : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    QMdiSubWindow *openChild(const QString &className) { return m_on.openChild(className); }

    static void sizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("picker");
        for (const QSize &size : {QSize(800, 600), QSize(1024, 768)})
            for (const bool picker : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(picker ? QStringLiteral("picker") : QStringLiteral("list"))
                                             .arg(size.width()).arg(size.height())))
                    << size << picker;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        QVERIFY2(kvtest::screenOfSize(QSize(800, 600)) && kvtest::screenOfSize(QSize(1920, 1080)), "run with the screens of screens.json");
        m_on.start(seed);
    }
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    void stockQuantitiesStandWhole_data() { sizes(); }
    void stockQuantitiesStandWhole()
    {
        QFETCH(QSize, size);
        QFETCH(bool, picker);
        ScriptedDialogs dialogs;
        m_on.place(size, QSize(1920, 1080));
        const QString png = QStringLiteral("stock_tab_%1_%2x%3.png").arg(picker ? QStringLiteral("picker") : QStringLiteral("list"))
                                .arg(size.width()).arg(size.height());
        QString why;
        if (!picker) {
            QMdiSubWindow *sub = openChild(QStringLiteral("Tsp_sp_frm"));
            QVERIFY(sub);
            auto *list = qobject_cast<goods::Tsp_sp_frm *>(sub->widget());
            QVERIFY(list);
            QCOMPARE(list->goodsGrid->currentValue(QStringLiteral("spbh")).toString(), QStringLiteral("G1"));
            QCoreApplication::processEvents();
            m_on.main->grab().save(png);
            why = quantitiesUnseen(list->stockGrid);
            list->goodsGrid->setCurrentRow(1);
            QCOMPARE(list->goodsGrid->currentValue(QStringLiteral("spbh")).toString(), QStringLiteral("G2"));
            QCoreApplication::processEvents();
            m_on.main->grab().save(QStringLiteral("small_") + png);
            why += quantitiesUnseen(list->stockGrid) + quantityRoomUnused(list->stockGrid);
        } else {
            CallerCode.CallerCode[0] = 0;
            Tsp_spselect_frm dlg(SessionDb(), m_on.main.get());
            QVERIFY(kvtest::duringModal([&] { dlg.exec(); }, [&](QDialog *) {
                QCoreApplication::processEvents();
                dlg.grab().save(png);
                why = quantitiesUnseen(dlg.stockGrid());
                dlg.goodsGrid()->setCurrentRow(1);
                QCoreApplication::processEvents();
                dlg.grab().save(QStringLiteral("small_") + png);
                why += quantitiesUnseen(dlg.stockGrid()) + quantityRoomUnused(dlg.stockGrid());
            }));
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // 添加往来单位信息 and 修改往来单位信息 of the list and of the picker, opened by their buttons.
    void partnerDialogTabsAsRead_data() { sizes(); }
    void partnerDialogTabsAsRead()
    {
        QFETCH(QSize, size);
        QFETCH(bool, picker);
        ScriptedDialogs dialogs;
        m_on.place(size, QSize(1920, 1080));
        QStringList faults;
        int walked = 0;
        const auto walkDialog = [&](QDialog *d) {
            d->grab().save(QStringLiteral("partner_keys_%1_%2x%3.png").arg(d->objectName()).arg(size.width()).arg(size.height()));
            const QStringList f = tabwalk::check(d);
            for (const QString &s : f)
                faults << d->windowTitle() + QStringLiteral(": ") + s;
            ++walked;
        };
        if (!picker) {
            QMdiSubWindow *sub = openChild(QStringLiteral("Tsp_wldw_frm"));
            QVERIFY(sub);
            auto *list = qobject_cast<partners::Tsp_wldw_frm *>(sub->widget());
            QVERIFY(list);
            for (QToolButton *b : {list->addButton, list->modifyButton})
                QVERIFY(kvtest::duringModal([b] { b->click(); }, walkDialog));
        } else {
            partners::Tsp_wldwselect_frm dlg(SessionDb(), m_on.main.get());
            QVERIFY(kvtest::duringModal([&] { dlg.exec(); }, [&](QDialog *) {
                for (QPushButton *b : {dlg.addButton, dlg.modifyButton})
                    kvtest::duringModal([b] { b->click(); }, walkDialog);
            }));
        }
        QCOMPARE(walked, 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestMasterScreens)
#include "test_master_screens.moc"
