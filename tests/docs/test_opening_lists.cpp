// A form whose box list cannot be read when it opens does not stay open: the entry forms, the master
// lists' dialogs, the query and filter forms, the entry settings and the stock-take's warehouse
// picker each tell "打开窗口时出现错误!" with the cause below it, once, close by themselves and write
// nothing; the form they were opened from goes on. The list is unreadable as the office's clerk
// meets it on PostgreSQL (a second login whose SELECT on the table was revoked) and, on the embedded
// server, as an account set that lacks the table.
#include "docfixture.h"
#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/nextrow.h"
#include "purchase/purchaseforms.h"
#include "secondlogin.h"
#include "stock/adjust/stocktake/ckselect_frm.h"
#include "stock/adjust/stocktake/stocktakeentry.h"
#include "stock/docs/stockdocforms.h"
#include "stock/family/glsz_frm.h"
#include "stock/reports/reportforms.h"
#include "stock/views/stockviews.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;

namespace {

const QString kOpenFailed = QStringLiteral("打开窗口时出现错误!");

// What an opening did.
struct Opened {
    bool closed = false;     // the form closed by itself
    bool openerOn = true;    // the form it was opened from still shown and taking input
};
using Open = std::function<Opened(Database &)>;

// Shows `form` as its opener would, but not modally, so that a form that stays open cannot hang the
// test; the close it asked for is let through.
bool closesWhenShown(QDialog &form)
{
    form.show();
    QCoreApplication::sendPostedEvents();
    return !form.isVisible();
}

// Runs an opener's own action, which shows its form modally. A form still up after 30 s is hidden
// here (which ends its modal run whatever it would ask before closing) and did not close by itself.
bool closesModal(const std::function<void()> &open)
{
    bool stayed = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            stayed = true;
            d->hide();
        }
    });
    guard.start(30000);
    open();
    return !stayed;
}

bool takesInput(QWidget &w) { return w.isVisible() && w.isEnabled(); }

// The 商品入库 add form shown by itself, not modally, as a caller other than the list's 添加 may show
// it. Once it has closed, the events still due are let through (the activation its showing asked for
// among them), and then a clerk who finds it up types a line of 2 in it, picks the boxes and saves.
Opened stockInAddShownByItself(Database &db)
{
    Tsp_sprkgl_frm list(db);
    list.show();
    Tsp_sprkgladd_frm form(db, &list);
    const bool closed = closesWhenShown(form);
    QTest::qWait(200);
    if (takesInput(form)) {
        qobject_cast<QLineEdit *>(form.control(QStringLiteral("Edit5")))->setText(QStringLiteral("SP01"));
        form.addLine();
        LineTableModel *m = form.lineModel();
        m->setData(m->index(0, m->columnOf(QStringLiteral("sl"))), QStringLiteral("2"), Qt::EditRole);
        qobject_cast<QComboBox *>(form.control(QStringLiteral("ComboBox1")))->setCurrentText(QStringLiteral("一号仓"));
        qobject_cast<QComboBox *>(form.control(QStringLiteral("ComboBox2")))->setCurrentText(QStringLiteral("采购入库"));
        qobject_cast<QAbstractButton *>(form.control(QStringLiteral("SpeedButton2")))->click();
    }
    return Opened{closed && !form.isVisible(), takesInput(list)};
}

// The stock-take add form, shown, with its 盘仓库: the form goes on as it was, no warehouse loaded,
// 保存 off and 盘仓库 there for another try.
Opened fromStockTakeAdd(Database &db)
{
    Tsp_sppdgladd_frm form(db, nullptr);
    form.show();
    Opened o;
    o.closed = closesModal([&] { form.chooseWarehouse(); });
    o.openerOn = takesInput(form) && form.boxText(QStringLiteral("Edit3")).isEmpty() && form.lines().size() == 0
              && !form.control(QStringLiteral("SpeedButton2"))->isEnabled() && form.control(QStringLiteral("SpeedButton1"))->isEnabled();
    return o;
}

// The 商品入库 list, shown, with its 添加 or 修改.
Opened fromStockInList(Database &db, bool modify)
{
    Tsp_sprkgl_frm list(db);
    list.show();
    Opened o;
    o.closed = closesModal([&] { modify ? list.openModify() : list.openAdd(); });
    o.openerOn = takesInput(list) && list.findChild<ListGrid *>(QStringLiteral("DBGridEh1"))->rowCount() == 1;
    return o;
}

const QHash<QString, Open> &openings()
{
    static const QHash<QString, Open> all = {
        {QStringLiteral("stock-in add"), [](Database &db) { return fromStockInList(db, false); }},
        {QStringLiteral("stock-in modify"), [](Database &db) { return fromStockInList(db, true); }},
        {QStringLiteral("stock-in add shown by itself"), stockInAddShownByItself},
        {QStringLiteral("purchase order add"),
         [](Database &db) {
             Tsp_cgddgl_frm list(db);
             list.show();
             Tsp_cgddgladd_frm f(db, &list, &list);
             return Opened{closesWhenShown(f), takesInput(list)};
         }},
        {QStringLiteral("partner add"),
         [](Database &db) {
             partners::Tsp_wldw_frm list(db);
             list.show();
             partners::Tsp_wldwadd_frm f(list.dataset(), &list);
             return Opened{closesWhenShown(f), takesInput(list)};
         }},
        {QStringLiteral("goods add"),
         [](Database &db) {
             goods::Tsp_sp_frm list(db);
             list.show();
             goods::Tsp_spadd_frm f(list.target(), &list);
             return Opened{closesWhenShown(f), takesInput(list)};
         }},
        {QStringLiteral("stock-in query"),
         [](Database &db) {
             Tsp_sprkgl_frm list(db);
             list.show();
             Tsp_sprkglfind_frm f(db, &list, &list);
             return Opened{closesWhenShown(f), takesInput(list)};
         }},
        {QStringLiteral("stock-in settings"),
         [](Database &db) {
             Tsp_sprkgl_frm list(db);
             list.show();
             Tsp_sprkglsz_frm f(db, &list);
             return Opened{closesWhenShown(f), takesInput(list)};
         }},
        {QStringLiteral("stock-in detail report filter"),
         [](Database &db) {
             Tsp_sprkmx_frm report(db);
             report.show();
             std::unique_ptr<QDialog> f(report.createFindForm());
             return Opened{closesWhenShown(*f), takesInput(report)};
         }},
        {QStringLiteral("stock balance filter"),
         [](Database &db) {
             stockviews::Tsp_kcjcd_frm sheet(db);
             sheet.show();
             stockviews::Tsp_kcjcdfind_frm f(&sheet, &sheet);
             return Opened{closesWhenShown(f), takesInput(sheet)};
         }},
        {QStringLiteral("stock-take warehouse picker"), fromStockTakeAdd},
    };
    return all;
}

// The rows of every table of the set, by table.
QMap<QString, qint64> rowCounts(Database &db)
{
    QStringList tables;
    QSqlQuery q = db.exec(db.engine() == Engine::Sqlite
                              ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                              : QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'"));
    while (nextRow(q))
        tables << q.value(0).toString();
    QMap<QString, qint64> counts;
    for (const QString &t : tables)
        counts.insert(t, db.scalar(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(t)).toLongLong());
    return counts;
}

// Tables the opening's reader cannot read: on PostgreSQL a second login refused SELECT on them, on
// the embedded server the tables renamed away. `cause` is what a read of the first says; readable()
// gives them back.
class Unreadable {
public:
    Unreadable(kvtest::FreshAccountSet &set, const QStringList &tables) : m_set(set), m_tables(tables)
    {
        if (set.db().engine() == Engine::Postgres) {
            m_clerk = std::make_unique<kvtest::SecondLogin>(set);
            if (!m_clerk->made()) {
                m_error = m_clerk->error();
                return;
            }
            for (const QString &t : tables)
                set.db().exec(QStringLiteral("REVOKE SELECT ON %1 FROM %2").arg(t, quoteIdentifier(m_clerk->name())));
            if (!m_refused.open(m_clerk->server(), set.name(), &m_error))
                return;
            cause = QStringLiteral("登录名%1没有读取数据表%2的权限,请数据库管理员授予权限!").arg(m_clerk->name(), tables.first());
        } else {
            for (const QString &t : tables)
                set.db().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(t));
            cause = QStringLiteral("数据库中没有数据表%1,账套不完整,请数据库管理员修复!").arg(tables.first());
        }
        m_ok = true;
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    Database &reader() { return m_refused.isOpen() ? m_refused : m_set.db(); }
    void readable()
    {
        for (const QString &t : m_tables)
            if (m_clerk)
                m_set.db().exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(t, quoteIdentifier(m_clerk->name())));
            else
                m_set.db().exec(QStringLiteral("ALTER TABLE %1_gone RENAME TO %1").arg(t));
    }
    QString cause;

private:
    kvtest::FreshAccountSet &m_set;
    QStringList m_tables;
    std::unique_ptr<kvtest::SecondLogin> m_clerk;
    Database m_refused;
    QString m_error;
    bool m_ok = false;
};

void seed(Database &db)
{
    docfx::seed(db);
    db.exec("INSERT INTO sp_jzfsb (jzfs) VALUES ('月结')");
    const QDateTime now = db.serverNow();
    db.exec("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb) VALUES ('RK001', ?, ?, 'N', 'N', 'CK01', '一号仓', '采购入库')",
            {now, now});
    docfx::insertLines(db, QStringLiteral("sp_sprkjlb"), QStringLiteral("RK001"), {{"SP01", "个", 2, 3}});
}

} // namespace

class TestOpeningLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { purchase::registerPurchaseForms(); }
    void init() { docfx::asAdministrator(); }

    void closesTold_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("table");  // the lists the opening reads, unreadable (the first the first read)
        QTest::newRow("商品入库 添加, warehouses") << "stock-in add" << "sp_ckb";
        QTest::newRow("商品入库 添加, stock-in types") << "stock-in add" << "sp_rklbb";
        // One message for the opening, also when more of its reads fail.
        QTest::newRow("商品入库 添加, warehouses and types") << "stock-in add" << "sp_ckb,sp_rklbb";
        QTest::newRow("商品入库 添加, warehouses and settings") << "stock-in add" << "sp_ckb,sp_kdszb";
        QTest::newRow("商品入库 添加, settings") << "stock-in add" << "sp_kdszb";
        // Closed, it stays closed whatever comes after, and nothing is saved.
        QTest::newRow("商品入库 添加 shown by itself, settings") << "stock-in add shown by itself" << "sp_kdszb";
        QTest::newRow("商品入库 修改, warehouses and settings") << "stock-in modify" << "sp_ckb,sp_kdszb";
        QTest::newRow("商品入库 修改, warehouses") << "stock-in modify" << "sp_ckb";
        QTest::newRow("采购订单 添加, units") << "purchase order add" << "sp_dwb";
        QTest::newRow("往来单位 添加, settlement methods") << "partner add" << "sp_jzfsb";
        QTest::newRow("商品 添加, units") << "goods add" << "sp_dwb";
        QTest::newRow("商品入库 查询, warehouses") << "stock-in query" << "sp_ckb";
        QTest::newRow("商品入库 设置, stock-in types") << "stock-in settings" << "sp_rklbb";
        QTest::newRow("商品入库明细表 查询, stock-in types") << "stock-in detail report filter" << "sp_rklbb";
        QTest::newRow("库存结存单 查询, stock-out types") << "stock balance filter" << "sp_cklbb";
        QTest::newRow("选择盘点仓库, warehouses") << "stock-take warehouse picker" << "sp_ckb";
    }

    void closesTold()
    {
        QFETCH(QString, opening);
        QFETCH(QString, table);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        Unreadable unreadable(a, table.split(QLatin1Char(',')));
        QVERIFY2(unreadable.ok(), qPrintable(unreadable.error()));
        const QMap<QString, qint64> before = rowCounts(a.db());

        ScriptedDialogs dialogs;
        const Opened o = openings().value(opening)(unreadable.reader());
        QCOMPARE(dialogs.texts(), QStringList{kOpenFailed + QLatin1Char('\n') + unreadable.cause});
        QVERIFY2(o.closed, "the form stayed open");
        QVERIFY2(o.openerOn, "the form it was opened from did not go on");
        QCOMPARE(rowCounts(a.db()), before);
    }

    // The stock-take keeps its warehouse picker: after an opening that closed, the next one reads the
    // list again, and offers it.
    void keptPickerReadsAgain()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        Unreadable unreadable(a, {QStringLiteral("sp_ckb")});
        QVERIFY2(unreadable.ok(), qPrintable(unreadable.error()));
        ScriptedDialogs dialogs;
        Tsp_ckselect_frm picker(unreadable.reader());
        QVERIFY2(closesModal([&] { picker.exec(); }), "the picker stayed open");
        QCOMPARE(dialogs.texts(), QStringList{kOpenFailed + QLatin1Char('\n') + unreadable.cause});

        unreadable.readable();
        QStringList offered;
        bool tookInput = false;
        QTimer::singleShot(0, &picker, [&] {
            tookInput = picker.isEnabled();
            for (int i = 0; i < picker.combo()->count(); ++i)
                offered << picker.combo()->itemText(i);
            picker.reject();
        });
        picker.exec();
        offered.sort();
        QStringList seeded{QStringLiteral("一号仓"), QStringLiteral("二号仓"), QStringLiteral("A'仓")};
        seeded.sort();
        QCOMPARE(offered, seeded);
        QVERIFY(tookInput);
        QCOMPARE(dialogs.texts().size(), 1);
    }
};

QTEST_MAIN(TestOpeningLists)
#include "test_opening_lists.moc"
