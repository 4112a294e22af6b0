// After a modify save a master list or picker shows its row as stored. Two logins edit one row: the
// second saves one column while the first login's modify form is open on another; the database keeps
// both, and the first login's row then shows both, equal to the stored row in every field.
#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/ryselect_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "masterlist/listtest.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace kv;

namespace {

void seed(Database &db)
{
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) "
                           "values ('RY1', '张三', '', '', '职员', 'N', '旧备注'), ('RY2', '李四', '', '', '职员', 'N', '')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, dz, dh, ty) "
                           "values ('KH1', '上海电子', '浦东新区', '021-1111', 'N'), ('KH2', '杭州机械', '', '', 'N')"));
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spgg, spdwmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
                           "values ('G1', '螺丝', 'M6', '个', 0, 0, 1.5, 1.2, 2, '旧备注', 'N'), "
                           "('G2', '螺母', 'M8', '个', 0, 0, 0, 0, 0, '', 'N')"));
    SystemSettings = Tsp_sz{};
}

// The fields of the grid's current row that differ from the stored row of `code`.
QStringList differences(Database &db, const ListGrid *grid, const QString &table, const QString &key, const QString &code)
{
    QSqlQuery q = db.exec(QStringLiteral("select * from %1 where %2 = ?").arg(table, key), {code});
    if (!q.next())
        return {QStringLiteral("no stored row")};
    QStringList out;
    if (grid->currentValue(key).toString() != code)
        out << QStringLiteral("current row ") + grid->currentValue(key).toString();
    for (const QString &f : grid->rows().fields) {
        const QString shown = grid->currentValue(f).toString(), stored = q.value(f).toString();
        if (shown != stored)
            out << QStringLiteral("%1: shown '%2', stored '%3'").arg(f, shown, stored);
    }
    return out;
}

} // namespace

class TestSavedRows : public QObject {
    Q_OBJECT
private slots:
    void modifySaveShowsTheStoredRow_data()
    {
        QTest::addColumn<QString>("form");
        for (const char *f : {"staff list", "staff picker", "partner list", "partner picker", "goods list", "goods picker"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void modifySaveShowsTheStoredRow()
    {
        QFETCH(QString, form);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        auto second = a.openAnother();
        ScriptedDialogs dialogs;

        // Per form: the table, the row, the column this login's form changes and the one the
        // second login changes meanwhile; the list or picker on this login's connection, and its
        // modify form run on the current row, the second login saving while it is open.
        QString table, key, code, mine, mineValue, theirs, theirsValue;
        std::unique_ptr<QWidget> owner;
        ListGrid *grid = nullptr;
        const auto secondSaves = [&] {
            second->exec(QStringLiteral("update %1 set %2 = ? where %3 = ?").arg(table, theirs, key), {theirsValue, code});
        };
        std::function<bool()> modify;
        if (form.startsWith(QLatin1String("staff"))) {
            table = QStringLiteral("sp_ryb"), key = QStringLiteral("rybh"), code = QStringLiteral("RY1");
            mine = QStringLiteral("ryzw"), mineValue = QStringLiteral("经理");
            theirs = QStringLiteral("rybz"), theirsValue = QStringLiteral("别处改的备注");
            staff::StaffDataset *rows;
            if (form.endsWith(QLatin1String("list"))) {
                auto *l = new staff::Tsp_ry_frm(db);
                owner.reset(l);
                grid = l->pane->grid;
                rows = &l->dataset();
            } else {
                auto *p = new staff::Tsp_ryselect_frm(db);
                owner.reset(p);
                grid = p->pane->grid;
                rows = &p->dataset();
            }
            modify = [&, rows] {
                staff::Tsp_ryupdate_frm dlg(*rows, owner.get());
                dlg.show();
                secondSaves();
                dlg.postEdit->setText(mineValue);
                return dlg.save();
            };
        } else if (form.startsWith(QLatin1String("partner"))) {
            table = QStringLiteral("sp_wldwb"), key = QStringLiteral("wldwbh"), code = QStringLiteral("KH1");
            mine = QStringLiteral("dz"), mineValue = QStringLiteral("南京路1号");
            theirs = QStringLiteral("dh"), theirsValue = QStringLiteral("021-2222");
            partners::PartnerDataset *rows;
            if (form.endsWith(QLatin1String("list"))) {
                auto *l = new partners::Tsp_wldw_frm(db);
                owner.reset(l);
                grid = l->pane->grid;
                rows = &l->dataset();
            } else {
                auto *p = new partners::Tsp_wldwselect_frm(db);
                owner.reset(p);
                grid = p->pane->grid;
                rows = &p->dataset();
            }
            modify = [&, rows] {
                partners::Tsp_wldwupdate_frm dlg(*rows, owner.get());
                dlg.show();
                secondSaves();
                dlg.addressEdit->setText(mineValue);
                return dlg.save();
            };
        } else {
            table = QStringLiteral("sp_spb"), key = QStringLiteral("spbh"), code = QStringLiteral("G1");
            mine = QStringLiteral("spgg"), mineValue = QStringLiteral("M6×30");
            theirs = QStringLiteral("spbz"), theirsValue = QStringLiteral("别处改的备注");
            GoodsListTarget *target;
            if (form.endsWith(QLatin1String("list"))) {
                auto *l = new goods::Tsp_sp_frm(db);
                owner.reset(l);
                grid = l->goodsGrid;
                target = &l->target();
            } else {
                auto *p = new Tsp_spselect_frm(db);
                owner.reset(p);
                grid = p->goodsGrid();
                target = p;
            }
            modify = [&, target] {
                goods::Tsp_spupdate_frm dlg(*target, owner.get());
                dlg.show();
                secondSaves();
                dlg.specEdit->setText(mineValue);
                return dlg.save();
            };
        }
        QVERIFY(grid);
        QVERIFY(listtest::selectRow(grid, key, code));
        QVERIFY(modify());
        QCOMPARE(dialogs.texts(), QStringList());
        // Both changes are stored, and the row shown is the stored one.
        QCOMPARE(db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(mine, table, key), {code}).toString(), mineValue);
        QCOMPARE(db.scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(theirs, table, key), {code}).toString(), theirsValue);
        QCOMPARE(grid->currentValue(theirs).toString(), theirsValue);
        const QStringList diff = differences(db, grid, table, key, code);
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QStringLiteral("; "))));
    }

    // A warehouse's or a flat list's modify, the name changed or not, shows the row as stored: the
    // other login's rename of the warehouse appears, a row it deleted leaves the list when the name
    // was left as it was; renaming a deleted row is refused with the save's message, the dialog
    // open and the list's row as it was.
    void flatModifyShowsTheStoredRow_data()
    {
        QTest::addColumn<bool>("warehouse");
        QTest::addColumn<QString>("theirs");   // what the other login does first
        QTest::addColumn<QString>("typed");    // the name confirmed here
        QTest::addColumn<QString>("shown");    // the name the list's row shows after; "-": gone; empty: refused
        QTest::newRow("warehouse unchanged, renamed elsewhere") << true << "rename" << "一号库" << "总库";
        QTest::newRow("warehouse renamed here") << true << "rename" << "东库" << "东库";
        QTest::newRow("warehouse unchanged, nothing elsewhere") << true << "" << "一号库" << "一号库";
        QTest::newRow("warehouse unchanged, deleted elsewhere") << true << "delete" << "一号库" << "-";
        QTest::newRow("warehouse renamed here, deleted elsewhere") << true << "delete" << "东库" << "";
        QTest::newRow("unit unchanged") << false << "" << "箱" << "箱";
        QTest::newRow("unit unchanged, deleted elsewhere") << false << "delete" << "箱" << "-";
        QTest::newRow("unit renamed here, deleted elsewhere") << false << "delete" << "盒" << "";
    }
    void flatModifyShowsTheStoredRow()
    {
        QFETCH(bool, warehouse);
        QFETCH(QString, theirs);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK0001', '一号库'), ('CK0002', '二号库')"));
        db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('箱'), ('个')"));
        auto second = a.openAnother();
        ScriptedDialogs dialogs;
        FlatListForm list(warehouse ? FlatList::Warehouses : FlatList::Units, nullptr, &db);
        list.loadFirst();
        const QString column = warehouse ? QStringLiteral("ckmc") : QStringLiteral("dwmc");
        const QString before = warehouse ? QStringLiteral("一号库") : QStringLiteral("箱");
        QVERIFY(listtest::selectRow(list.grid(), column, before));
        const int row = list.grid()->currentRow();
        FlatListEditDialog dlg(&list, true, &list);
        dlg.show();
        QCOMPARE(dlg.nameEdit()->text(), before);
        const QString table = warehouse ? QStringLiteral("sp_ckb") : QStringLiteral("sp_dwb");
        if (theirs == QLatin1String("rename"))
            second->exec(QStringLiteral("update sp_ckb set ckmc = '总库' where ckbh = 'CK0001'"));
        else if (theirs == QLatin1String("delete"))
            second->exec(QStringLiteral("delete from %1 where %2 = ?").arg(table, column), {before});
        dlg.nameEdit()->setText(typed);
        dlg.okButton()->click();
        if (shown.isEmpty()) {
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("保存数据时出现错误!")});
            QVERIFY(dlg.isVisible());
            QCOMPARE(list.grid()->value(row, column).toString(), before);
            return;
        }
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        if (shown == QLatin1String("-")) {
            QCOMPARE(list.grid()->rowCount(), 1);
            QVERIFY(list.grid()->value(0, column).toString() != before);
            return;
        }
        QCOMPARE(list.grid()->currentRow(), row);
        QCOMPARE(list.grid()->value(row, column).toString(), shown);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column), {shown}).toInt(), 1);
        if (warehouse)
            QCOMPARE(list.grid()->value(row, QStringLiteral("ckbh")).toString(), QStringLiteral("CK0001"));
    }
};

QTEST_MAIN(TestSavedRows)
#include "test_saved_rows.moc"
