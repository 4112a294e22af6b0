// The entry forms on small screens: every document type's add form and the stock-take's, opened
// from its list in the real main window on a screen of 800×600 and of 1024×768 (maximised there).
// Their headers stand in the order their types' own descriptions give: the captions read row by
// row, left to right, and the boxes Tab and Shift+Tab walk through, are the table below, written
// out here type by type and not derived from the forms' own descriptors. Restored (还原), a form
// fits the screen, and at its smallest the goods code box keeps the room for a code, the barcode
// box for a barcode. A new document's empty grid is entered and left by Tab and Shift+Tab, shows
// the focus, and ignores what is typed into it.
#include "../mdi/mainonscreens.h"
#include "gridfocus.h"

#include "platform/dialogs.h"
#include "stock/adjust/stocktake/stocktakeentry.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documenttype.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <utility>
#include <memory>

using namespace kv;
using kvtest::menuNumber;
using kvtest::screenOfSize;

namespace {

QStringList captions(const char *list) { return QString::fromUtf8(list).split(QLatin1Char(' ')); }

// Each type's header captions in order, with its date's and its partner's own words.
QHash<QString, QStringList> expectedHeaders()
{
    const auto partner = [](const char *noun) {
        const QString n = QString::fromUtf8(noun);
        return QStringList{n + QStringLiteral("编号"), n + QStringLiteral("名称")};
    };
    const QStringList details = captions("地址 电话 传真 联系人 部门 联系电话");
    const QStringList handler = captions("经办人编号 经办人姓名");
    const QString number = QStringLiteral("单据编号"), remark = QStringLiteral("备注");
    // Date, handler, the member's own box, number, supplier or customer and contact, remark.
    const auto trade = [&](const char *date, const char *own, const char *noun) {
        QStringList c{QString::fromUtf8(date)};
        c << handler;
        if (*own)
            c << QString::fromUtf8(own);
        return c << number << partner(noun) << details << remark;
    };
    // The borrowing and lending documents: no box of their own.
    const auto loan = [&](const char *date) { return trade(date, "", "往来单位"); };
    // The sales return and exchange: the customer before the date, the contact's boxes after the number.
    const auto customerFirst = [&](const char *date) {
        return handler + partner("客户") + QStringList{QString::fromUtf8(date), number} + details + QStringList{remark};
    };
    // The gifts: the partner and its contact first, then the date and the number.
    const auto gift = [&](const char *date) {
        return handler + partner("往来单位") + details + QStringList{QString::fromUtf8(date), number, remark};
    };
    // The requisitions: the handler, the date, the number, then the department.
    const auto requisition = [&](const char *date, const char *department) {
        return handler + QStringList{QString::fromUtf8(date), number, QString::fromUtf8(department), remark};
    };
    // The stock adjustments: date, handler, warehouses, number, remark.
    const auto adjustment = [&](const char *date, const char *warehouses) {
        return QStringList{QString::fromUtf8(date)} + handler + captions(warehouses) + QStringList{number, remark};
    };
    // The loss write-off and the overage: 单据编号, the date, 经办人编号 and 经办人姓名, the
    // warehouse, 备注.
    const auto numberFirst = [&](const char *date, const char *warehouse) {
        return QStringList{number, QString::fromUtf8(date)} + handler + QStringList{QString::fromUtf8(warehouse), remark};
    };
    return {
        {"cgsq", trade("申请日期", "申请部门", "供应商")},
        {"cgdd", trade("订单日期", "付款期限", "供应商")},
        {"cgzh", trade("进货日期", "付款期限", "供应商")},
        {"cgth", trade("退货日期", "", "供应商")},
        {"cghh", trade("换货日期", "", "供应商")},
        {"xsdd", trade("出货日期", "收款期限", "客户")},
        {"xsch", trade("出货日期", "收款期限", "客户")},
        {"xsth", customerFirst("退货日期")},
        {"xshh", customerFirst("换货日期")},
        {"lyd", requisition("领用日期", "领用部门")},
        {"lyghd", requisition("归还日期", "归还部门")},
        {"jrd", loan("借入日期")},
        {"jrghd", loan("归还日期")},
        {"jcd", loan("借出日期")},
        {"jcghd", loan("归还日期")},
        {"hzd", gift("获赠日期")},
        {"zsd", gift("赠送日期")},
        {"spdb", adjustment("调拨日期", "出库仓库 入库仓库")},
        {"spbs", numberFirst("报损日期", "报损仓库")},
        {"spby", numberFirst("报溢日期", "报溢仓库")},
        {"sprk", QStringList{"入库日期"} + handler + captions("入库仓库 入库类别") + QStringList{number} + partner("往来单位") + details + QStringList{remark}},
        {"spck", QStringList{"出库日期"} + handler + captions("出库仓库 出库类别") + QStringList{number} + partner("往来单位") + details + QStringList{remark}},
        {"sppd", adjustment("盘点日期", "盘点仓库")},
    };
}

// A box of the header: a widget that Tab stops at (not the line edit inside a drop-down or a date
// box, which stand for it), shown.
bool isBox(QWidget *w, QWidget *header)
{
    if (!w->isVisibleTo(header) || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy())
        return false;
    for (QWidget *p = w->parentWidget(); p && p != header; p = p->parentWidget())
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            return false;
    return true;
}

struct Placed {
    QWidget *box;
    QRect rect;  // in the header
    QString caption;
};

// The header's boxes as the eye reads them: rows from the top (a box whose middle lies below the
// row's boxes starts the next), left to right within a row; each with the caption just left of it
// on its row.
QList<Placed> readingOrder(QWidget *header)
{
    QList<Placed> boxes;
    const QList<QLabel *> labels = header->findChildren<QLabel *>();
    for (QWidget *w : header->findChildren<QWidget *>()) {
        if (!isBox(w, header))
            continue;
        Placed p{w, QRect(w->mapTo(header, QPoint(0, 0)), w->size()), QString()};
        int nearest = INT_MAX;
        for (QLabel *l : labels) {
            const QRect lr(l->mapTo(header, QPoint(0, 0)), l->size());
            if (!l->isVisibleTo(header) || lr.right() >= p.rect.left() || lr.bottom() < p.rect.center().y() || lr.top() > p.rect.center().y())
                continue;
            if (p.rect.left() - lr.right() < nearest) {
                nearest = p.rect.left() - lr.right();
                p.caption = l->text();
            }
        }
        boxes << p;
    }
    std::sort(boxes.begin(), boxes.end(), [](const Placed &a, const Placed &b) { return a.rect.center().y() < b.rect.center().y(); });
    QList<Placed> out;
    for (int i = 0; i < boxes.size();) {
        int bottom = boxes.at(i).rect.bottom();
        int j = i;
        while (j < boxes.size() && boxes.at(j).rect.center().y() <= bottom)
            bottom = qMax(bottom, boxes.at(j++).rect.bottom());
        QList<Placed> row = boxes.mid(i, j - i);
        std::sort(row.begin(), row.end(), [](const Placed &a, const Placed &b) { return a.rect.left() < b.rect.left(); });
        out << row;
        i = j;
    }
    return out;
}

// The room a line edit gives its text: its contents as the style lays them out, less the text
// margins and the two pixels QLineEdit keeps on each side.
int textRoom(const QLineEdit *e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    return r.width() - 2 * 2;
}

// One Tab (or Shift+Tab) as X delivers it, to the widget with the focus. A date box's own sections
// are not what is held here: it is left from its last section going forward, its first going back.
void pressTab(bool forward)
{
    QWidget *from = QApplication::focusWidget();
    if (auto *d = qobject_cast<QDateTimeEdit *>(from))
        d->setCurrentSectionIndex(forward ? d->sectionCount() - 1 : 0);
    if (forward)
        QTest::keyClick(from, Qt::Key_Tab);
    else
        QTest::keyClick(from, Qt::Key_Backtab, Qt::ShiftModifier);
}

} // namespace

class TestHeaderOrder : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    // The type's add form, opened from its list in the main window on the screen of `size`, shown
    // maximised; the stock-take's with a warehouse counted (which holds no stock: no line).
    std::unique_ptr<QDialog> openAddForm(const QString &code, const QSize &size)
    {
        m_on.place(size);
        const DocumentType &type = DocumentTypes::get(code);
        const QString listClass = type.formClass(QStringLiteral("gl"));
        m_on.main->openMenuItem(menuNumber(listClass));
        QCoreApplication::processEvents();
        QMdiSubWindow *sub = m_on.main->openChild(listClass);
        auto *list = sub ? qobject_cast<DocumentListForm *>(sub->widget()) : nullptr;
        if (!list)
            return nullptr;
        std::unique_ptr<QDialog> form(DocumentFormFactories::forType(type).add(*list));
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()) || !QTest::qWaitFor([&] { return form->isMaximized(); }))
            return nullptr;
        if (auto *take = qobject_cast<StockTakeEntryForm *>(form.get()); take && !take->loadWarehouse(QStringLiteral("一号仓")))
            return nullptr;
        return form;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        QVERIFY2(screenOfSize(QSize(800, 600)) && screenOfSize(QSize(1024, 768)), "run with the screens of screens3.json");
        // The stock-take opens its header once a warehouse is counted.
        m_on.start([](Database &db) { db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK01', '一号仓')")); });
    }
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    void headerInItsOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QSize>("size");
        const QHash<QString, QStringList> expected = expectedHeaders();
        QCOMPARE(expected.size(), DocumentTypes::all().size());
        for (const QSize &size : {QSize(800, 600), QSize(1024, 768)})
            for (const DocumentType &t : DocumentTypes::all())
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(t.caption).arg(size.width()).arg(size.height()))) << t.code << size;
    }
    void headerInItsOrder()
    {
        QFETCH(QString, code);
        QFETCH(QSize, size);
        const QStringList expected = expectedHeaders().value(code);
        QVERIFY(!expected.isEmpty());
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> form = openAddForm(code, size);
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
        QWidget *header = form->findChild<QWidget *>(QStringLiteral("Label4"))->parentWidget();
        form->grab().save(QStringLiteral("header_order_%1_%2x%3.png").arg(code).arg(size.width()).arg(size.height()));

        // On the screen.
        const QList<Placed> read = readingOrder(header);
        QStringList seen;
        QHash<QWidget *, QString> captionOf;
        for (const Placed &p : read) {
            // A box of two parts (the payment term's tick and its date) is read once.
            if (seen.isEmpty() || seen.last() != p.caption)
                seen << p.caption;
            captionOf.insert(p.box, p.caption);
        }
        QCOMPARE(seen, expected);

        // Shift+Tab from the goods code, where the form opens, back through the header to its first
        // box; then Tab from there through the header and on to the goods code.
        QWidget *goodsCode = form->findChild<QWidget *>(QStringLiteral("Edit5"));
        goodsCode->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), goodsCode);
        QStringList back;
        for (int i = 0; i < expected.size(); ++i) {
            pressTab(false);
            back.prepend(captionOf.value(QApplication::focusWidget(), QApplication::focusWidget()->objectName()));
        }
        QCOMPARE(back, expected);
        QStringList forth{captionOf.value(QApplication::focusWidget())};
        for (int i = 1; i < expected.size(); ++i) {
            pressTab(true);
            forth << captionOf.value(QApplication::focusWidget(), QApplication::focusWidget()->objectName());
        }
        QCOMPARE(forth, expected);
        pressTab(true);
        QCOMPARE(QApplication::focusWidget(), goodsCode);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void restoredFitsTheScreen_data()
    {
        QTest::addColumn<QString>("code");
        for (const DocumentType &t : DocumentTypes::all())
            QTest::newRow(qPrintable(t.caption)) << t.code;
    }
    // On the 800×600 screen: 还原 gives a window within the screen, the window manager's frame
    // (title bar and borders) allowed for; made as small as it goes, it still fits, 商品编号 shows a
    // ten-character code whole and 条形码% a thirteen-digit barcode.
    void restoredFitsTheScreen()
    {
        QFETCH(QString, code);
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> form = openAddForm(code, QSize(800, 600));
        QVERIFY(form);
        QCOMPARE(form->screen(), m_on.main->screen());
        // 还原 gives back the size the form had before it was maximised (the window manager keeps it).
        const QRect room = form->screen()->availableGeometry();
        // The frame as the platform draws it; where it draws none (offscreen), a Windows desktop's
        // at 100 %: 8 pixels of border each side and below, a title bar of 31.
        QSize frame = form->frameGeometry().size() - form->geometry().size();
        if (frame.isNull())
            frame = QSize(8 + 8, 31 + 8);
        const QRect normal = form->normalGeometry();
        const QSize restored = normal.size() + frame;
        QVERIFY2(room.contains(normal) && restored.width() <= room.width() && restored.height() <= room.height(),
                 qPrintable(QStringLiteral("restored to %1,%2 %3x%4 within %5,%6 %7x%8, its frame allowed for")
                                .arg(normal.x()).arg(normal.y()).arg(normal.width()).arg(normal.height())
                                .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height())));
        // As small as it goes.
        form->showNormal();
        QTRY_VERIFY(!form->isMaximized());
        form->resize(1, 1);
        QCoreApplication::processEvents();
        const QSize smallest = form->size();
        QVERIFY2(smallest.width() + frame.width() <= room.width() && smallest.height() + frame.height() <= room.height(),
                 qPrintable(QStringLiteral("at its smallest %1x%2").arg(smallest.width()).arg(smallest.height())));
        form->grab().save(QStringLiteral("smallest_%1.png").arg(code));
        for (const auto &[name, typed] : {std::pair{"Edit5", "MW20250001"}, std::pair{"Edit7", "6901234567892"}}) {
            auto *box = form->findChild<QLineEdit *>(QString::fromLatin1(name));
            box->setText(QString::fromLatin1(typed));
            box->setCursorPosition(0);
            QVERIFY2(box->isVisible() && QRect(QPoint(0, 0), form->size()).contains(QRect(box->mapTo(form.get(), QPoint(0, 0)), box->size())), name);
            const int need = box->fontMetrics().horizontalAdvance(box->text());
            QVERIFY2(textRoom(box) >= need, qPrintable(QStringLiteral("%1: %2 pixels for %3 of %4").arg(name).arg(textRoom(box)).arg(typed).arg(need)));
        }
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void emptyGridLetsTheKeysOut_data()
    {
        QTest::addColumn<QString>("code");
        for (const DocumentType &t : DocumentTypes::all())
            QTest::newRow(qPrintable(t.caption)) << t.code;
    }
    // A new document's grid holds no line: Tab from 条形码% enters it and it shows the focus; what is
    // typed there adds, edits and closes nothing; Tab goes on to the header's first box, as the
    // form reads, Shift+Tab back into the grid and on to 条形码%.
    void emptyGridLetsTheKeysOut()
    {
        QFETCH(QString, code);
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> form = openAddForm(code, QSize(800, 600));
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto *grid = form->findChild<QTableView *>(QStringLiteral("DBGridEh1"));
        QWidget *barcode = form->findChild<QWidget *>(QStringLiteral("Edit7"));
        QWidget *header = form->findChild<QWidget *>(QStringLiteral("Label4"))->parentWidget();
        QVERIFY(grid && barcode);
        QCOMPARE(grid->model()->rowCount(), 0);
        barcode->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), barcode);
        QVERIFY(!kvtest::framed(grid));

        pressTab(true);
        QCOMPARE(QApplication::focusWidget(), grid);
        form->grab().save(QStringLiteral("empty_grid_%1.png").arg(code));
        QVERIFY(kvtest::framed(grid));
        for (const auto &[key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_7, "7"}, std::pair{Qt::Key_Space, " "},
                                        std::pair{Qt::Key_F2, ""}, std::pair{Qt::Key_Delete, ""}, std::pair{Qt::Key_Return, "\r"}}) {
            QTest::keyClick(QApplication::focusWidget(), key, Qt::NoModifier);
            QCOMPARE(QApplication::focusWidget(), grid);
            QCOMPARE(grid->model()->rowCount(), 0);
            QVERIFY2(grid->findChildren<QLineEdit *>().isEmpty() || !grid->findChild<QLineEdit *>()->isVisible(), text);
        }
        QVERIFY(form->isVisible());

        pressTab(true);
        const QList<Placed> read = readingOrder(header);
        QVERIFY(!read.isEmpty());
        QCOMPARE(QApplication::focusWidget(), read.first().box);
        QVERIFY(!kvtest::framed(grid));
        pressTab(false);
        QCOMPARE(QApplication::focusWidget(), grid);
        QVERIFY(kvtest::framed(grid));
        pressTab(false);
        QCOMPARE(QApplication::focusWidget(), barcode);
        QCOMPARE(grid->model()->rowCount(), 0);
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestHeaderOrder)
#include "test_header_order.moc"
