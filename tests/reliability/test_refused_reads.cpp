// A screen whose table cannot be read says so, in the system's words and naming the table, and never
// shows an empty list as if that were the data: on PostgreSQL a second login whose SELECT on the table
// was revoked (the office's clerk after the owner's restore, before the grants were run again), on the
// embedded server an account set that lacks the table.
#include "analysis/forms.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "secondlogin.h"
#include "shell/session.h"
#include "stock/docs/stockdocforms.h"
#include "stock/reports/reportforms.h"
#include "stock/views/stockviews.h"
#include "testdb.h"

#include <QDateEdit>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;

namespace {

// What a screen shows once opened (and, for a report or an analysis, once queried): its rows.
using Open = std::function<int(Database &)>;

int gridRows(ListGrid *g) { return g ? g->rowCount() : -1; }

const QHash<QString, Open> &screens()
{
    static const QHash<QString, Open> all = {
        {QStringLiteral("code tree"),
         [](Database &db) {
             CodeTreeDialog d(CodeTree::Department, false, nullptr, &db);
             return d.findChild<QTreeWidget *>()->topLevelItemCount();
         }},
        {QStringLiteral("flat list"),
         [](Database &db) {
             FlatListForm f(FlatList::Units, nullptr, &db);
             f.show();
             return gridRows(f.grid());
         }},
        {QStringLiteral("warehouses"),
         [](Database &db) {
             FlatListForm f(FlatList::Warehouses, nullptr, &db);
             f.show();
             return gridRows(f.grid());
         }},
        {QStringLiteral("master list"),
         [](Database &db) {
             staff::Tsp_ry_frm f(db);
             f.show();
             return gridRows(f.pane->grid);
         }},
        {QStringLiteral("picker"),
         [](Database &db) {
             Tsp_spselect_frm f(db);
             return gridRows(f.findChild<ListGrid *>(QStringLiteral("DBGridEh1")));
         }},
        {QStringLiteral("report"),
         [](Database &db) {
             Tsp_sprkrbb_frm f(db);
             f.show();
             std::unique_ptr<QDialog> d(f.createFindForm());
             auto *find = dynamic_cast<ReportFindForm *>(d.get());
             find->show();
             find->confirm();
             return gridRows(f.grid);
         }},
        {QStringLiteral("analysis"),
         [](Database &db) {
             analysis::Tsp_spxslrphb_frm f(db);
             f.show();
             std::unique_ptr<QDialog> d(f.createFindForm());
             auto *find = qobject_cast<analysis::AnalysisFindForm *>(d.get());
             find->show();
             find->date(1)->setDate(QDate(2025, 1, 1));
             find->date(2)->setDate(QDate(2025, 12, 31));
             find->run();
             return gridRows(f.grid);
         }},
        {QStringLiteral("stock view"),
         [](Database &db) {
             stockviews::Tsp_spkc_frm f(db);
             f.show();
             return gridRows(f.whole->grid);
         }},
        {QStringLiteral("document list"),
         [](Database &db) {
             // Where the entry forms open from: the newest documents, and the lines of the first.
             Tsp_sprkgl_frm f(db);
             f.show();
             return gridRows(f.findChild<ListGrid *>(QStringLiteral("DBGridEh1")));
         }},
    };
    return all;
}

// One row of each table the screens read, so that an empty screen could only pass for the data.
void seed(Database &db)
{
    db.exec("INSERT INTO sp_bmb (bmbh, bmmc) VALUES ('00000001', '销售部')");
    db.exec("INSERT INTO sp_dwb (dwmc) VALUES ('箱')");
    db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('01', '一号仓')");
    db.exec("INSERT INTO sp_ryb (rybh, ryxm, bmbh, rybm, ryty) VALUES ('RY01', '张三', '00000001', '销售部', 'N')");
    db.exec("INSERT INTO sp_spb (spbh, spmc, spdwmc, spflbh, spty) VALUES ('SP01', '螺丝', '箱', '', 'N')");
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', '01', 5, 0)");
    const QDateTime now = db.serverNow();
    db.exec("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc) VALUES ('RK001', ?, ?, 'N', 'N', '01', '一号仓')", {now, now});
}

// No word of a driver or a server ("ERROR", "permission", "QPSQL", ...) once the table's and the
// login's own names are taken out.
bool ownWords(QString text, const QStringList &names)
{
    for (const QString &n : names)
        text.remove(n);
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    return !english.match(text).hasMatch();
}

} // namespace

class TestRefusedReads : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    }

    void screenSaysSo_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");     // the table the screen reads, refused
        QTest::addColumn<QString>("failed");    // the screen's own message, the first line
        QTest::newRow("code tree") << "code tree" << "sp_bmb" << "加载部门信息时出现错误!";
        QTest::newRow("flat list") << "flat list" << "sp_dwb" << "加载商品单位信息时出现错误!";
        QTest::newRow("warehouses") << "warehouses" << "sp_ckb" << "加载仓库信息时出现错误!";
        QTest::newRow("master list") << "master list" << "sp_ryb" << "加载人员信息时出现错误!";
        QTest::newRow("picker") << "picker" << "sp_spb" << "加载商品信息时出现错误!";
        QTest::newRow("report") << "report" << "sp_sprkjlb" << "查询过程中出现错误!";
        QTest::newRow("analysis") << "analysis" << "sp_xschjlb" << "查询过程中出现错误!";
        QTest::newRow("stock view") << "stock view" << "sp_spkcb" << "查询过程中出现错误!";
        QTest::newRow("document list") << "document list" << "sp_sprkb" << "加载商品入库记录时出现错误!";
    }

    void screenSaysSo()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QFETCH(QString, failed);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const Open open = screens().value(screen);
        QVERIFY(open);

        std::unique_ptr<kvtest::SecondLogin> clerk;
        Database refused;
        QString cause;
        if (a.db().engine() == Engine::Postgres) {
            clerk = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(clerk->made(), qPrintable(clerk->error()));
            a.db().exec(QStringLiteral("REVOKE SELECT ON %1 FROM %2").arg(table, quoteIdentifier(clerk->name())));
            QString error;
            QVERIFY2(refused.open(clerk->server(), a.name(), &error), qPrintable(error));
            cause = QStringLiteral("登录名%1没有读取数据表%2的权限,请数据库管理员授予权限!").arg(clerk->name(), table);
        } else {
            // The embedded server has no rights: the same read fails on a set that lacks the table.
            a.db().exec(QStringLiteral("DROP TABLE %1").arg(table));
            cause = QStringLiteral("数据库中没有数据表%1,账套不完整,请数据库管理员修复!").arg(table);
        }
        Database &db = refused.isOpen() ? refused : a.db();

        ScriptedDialogs dialogs;
        const int rows = open(db);
        const QString expected = failed + QLatin1Char('\n') + cause;
        QVERIFY2(dialogs.texts().contains(expected),
                 qPrintable(QStringLiteral("expected \"%1\", shown: %2").arg(expected, dialogs.texts().join(QStringLiteral(" | ")))));
        for (const ScriptedDialogs::Shown &s : dialogs.shown) {
            QCOMPARE(s.caption, QStringLiteral("信息框"));
            QVERIFY2(ownWords(s.text, {table, clerk ? clerk->name() : QString()}), qPrintable(s.text));
        }
        QCOMPARE(rows, 0);
    }
};

QTEST_MAIN(TestRefusedReads)
#include "test_refused_reads.moc"
