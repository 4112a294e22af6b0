// One goods delete for the goods list and the goods picker: either leaves no unit, link or goods
// row of the goods (stock rows stay), and the same code added again with the same extra unit saves.
#include "goodsfixture.h"
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace kv;
using namespace kv::goods;
using goodstest::count;

namespace {

// G1 and G2, each with an extra unit 箱, a customer and a supplier link, and stock in CK01.
void goodsWithEverything(Database &db)
{
    for (const char *code : {"G1", "G2"}) {
        const QString c = QString::fromLatin1(code);
        goodstest::insertGoods(db, c, QStringLiteral("商品") + c);
        db.exec(QStringLiteral("insert into sp_sp_dwb (spbh, dwmc, snone, sntwo) values (?, '箱', 1, 10)"), {c});
        db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, jydw, spdj) values (?, 'DW1', '个', 1)"), {c});
        db.exec(QStringLiteral("insert into sp_sp_gysb (spbh, gysbh, jydw, spdj) values (?, 'DW2', '个', 1)"), {c});
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values (?, 'CK01', 5)"), {c});
    }
}

void select(ListGrid *grid, const QString &code)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->value(r, QStringLiteral("spbh")).toString() == code)
            grid->setCurrentRow(r);
    QCOMPARE(grid->value(grid->currentRow(), QStringLiteral("spbh")).toString(), code);
}

QStringList rowsOf(Database &db, const QString &code)
{
    QStringList out;
    for (const char *t : {"sp_spb", "sp_sp_dwb", "sp_sp_khb", "sp_sp_gysb", "sp_spkcb"})
        out << QStringLiteral("%1=%2").arg(QString::fromLatin1(t)).arg(count(db, QString::fromLatin1(t), QStringLiteral("spbh = ?"), {code}));
    return out;
}

} // namespace

class TestGoodsDelete : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }
    void init()
    {
        qputenv("KORVANE_HOME", QDir::tempPath().toUtf8() + "/goods-delete-home");
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    }

    void pickerAndListDeleteAlike()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        goodsWithEverything(db);
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true};  // 真的要删除这条数据吗? Yes, twice
        Tsp_spselect_frm picker(db);
        picker.showAll();
        select(picker.goodsGrid(), QStringLiteral("G1"));
        picker.deleteGoods();
        Tsp_sp_frm list(db);
        list.showAll();
        select(list.goodsGrid, QStringLiteral("G2"));
        list.deleteCurrent();
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("真的要删除这条数据吗?"), QStringLiteral("真的要删除这条数据吗?")}));
        const QStringList gone{QStringLiteral("sp_spb=0"), QStringLiteral("sp_sp_dwb=0"), QStringLiteral("sp_sp_khb=0"),
                               QStringLiteral("sp_sp_gysb=0"), QStringLiteral("sp_spkcb=1")};
        QCOMPARE(rowsOf(db, QStringLiteral("G1")), gone);
        QCOMPARE(rowsOf(db, QStringLiteral("G2")), gone);
        QCOMPARE(picker.goodsGrid()->rowCount(), 1);  // G2 still shown there until the picker reloads

        // The code added again with the same extra unit saves.
        for (const char *code : {"G1", "G2"}) {
            GoodsFields f;
            f.spbh = QString::fromLatin1(code);
            f.spmc = QStringLiteral("再来");
            f.spdwmc = QStringLiteral("个");
            LinkSet units(LinkKind::Unit);
            units.append({{QStringLiteral("dwmc"), QStringLiteral("箱")}, {QStringLiteral("snone"), 1.0}, {QStringLiteral("sntwo"), 12.0}});
            try {
                addGoods(db, f, LinkSet(LinkKind::Customer), LinkSet(LinkKind::Supplier), units, false, QStringLiteral("0.##"),
                         QStringLiteral("0.##"));
            } catch (const SaveFailed &e) {
                QFAIL(qPrintable(e.message()));
            }
            QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("spbh = ? and sntwo = 12"), {f.spbh}), 1);
        }
    }
};

QTEST_MAIN(TestGoodsDelete)
#include "test_goods_delete.moc"
