// A form that could not read what it shows writes nothing. 权限设置's current operator or role whose
// rights cannot be read: its own message with the cause, the rights tree showing nothing and 修改 off
// until a read succeeds. A document list's 设置 and 修改 (the stock-take's too) opened while a read of
// their opening fails: the form's message with the cause, and the form closed. The stock-take's
// 盘仓库 whose stock cannot be read: no count, and 保存 off. Each is driven through
// the real form under the event loop, the read failing at the row it reads, the connection closed
// and, on PostgreSQL, the session ended; then the failure is removed, what a clerk would press next
// (修改 and 保存, 确定) is pressed, and what is stored is compared with what was stored before.
#include "platform/application.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "sales/salesforms.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/stocktakeentry.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/stockdocforms.h"
#include "docfixture.h"
#include "modaldialog.h"
#include "testdb.h"

#include <QGroupBox>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <limits>
#include <memory>

using namespace kv;
using namespace kv::admin;

namespace {

const QString kRightsFailed = QStringLiteral("加载权限信息时出现错误!");

enum class Fault {
    Row,     // the row the form reads cannot be read (a value the server cannot compute)
    Closed,  // the form's connection closed
    Ended,   // PostgreSQL: the form's session ended by another
};

// The table a read fails in, and the key of the row it fails at.
struct Target {
    QString table;
    QString keyColumn;
    QString key;
};

// The form's connection, made to fail and, once the form has met the failure, working again.
class Failure {
public:
    Failure(kvtest::FreshAccountSet &set, Database &db, Fault fault, Target target)
        : m_set(set), m_db(db), m_fault(fault), m_target(std::move(target)) {}

    void start()
    {
        if (m_fault == Fault::Row) {
            // The table becomes a view of its rows in which reading the keyed row fails.
            QString failing;
            if (m_db.engine() == Engine::Sqlite)
                // abs() of the smallest integer overflows: an error, raised when this row is read.
                failing = QStringLiteral("abs(%1 - length(%2))").arg(std::numeric_limits<qint64>::min() + m_target.key.size()).arg(m_target.keyColumn);
            else
                failing = QStringLiteral("1 / (length(%1) - %2)").arg(m_target.keyColumn).arg(m_target.key.size());
            m_db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_rows").arg(m_target.table));
            m_db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %1_rows WHERE (CASE WHEN %2 = '%3' THEN %4 END) IS NULL")
                          .arg(m_target.table, m_target.keyColumn, m_target.key, failing));
        } else if (m_fault == Fault::Closed) {
            m_db.close();
        } else {
            const QVariant pid = m_db.scalar(QStringLiteral("select pg_backend_pid()"));
            m_set.db().scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid});
        }
        m_on = true;
    }

    void remove()
    {
        if (!m_on)
            return;
        m_on = false;
        if (m_fault == Fault::Row) {
            m_db.exec(QStringLiteral("DROP VIEW %1").arg(m_target.table));
            m_db.exec(QStringLiteral("ALTER TABLE %1_rows RENAME TO %1").arg(m_target.table));
        } else {
            m_db.close();
            QVERIFY(m_db.open(m_set.server(), m_set.name()));
        }
    }

    // What the failure says below the form's own message.
    QString cause() const
    {
        switch (m_fault) {
        case Fault::Closed:
            return QStringLiteral("数据库连接没有打开!");
        case Fault::Ended:
            return QStringLiteral("与数据库服务器的连接已经中断!");
        case Fault::Row:
            break;
        }
        if (m_db.engine() == Engine::Postgres)
            return QStringLiteral("计算时出现除数为零,数据库服务器没有执行这个操作!");
        return QStringLiteral("读取数据表%1时数据库服务器报告了错误(错误代码1)!").arg(m_target.table);
    }

private:
    kvtest::FreshAccountSet &m_set;
    Database &m_db;
    Fault m_fault;
    Target m_target;
    bool m_on = false;
};

// Everything the forms under test read or write, one sorted line per row.
QStringList stored(Database &db)
{
    QStringList out;
    for (const char *table : {"sp_czyb", "sp_jsqxb", "sp_kdszb", "sp_wldw_lxrb", "sp_spckb", "sp_spckjlb", "sp_xschb",
                              "sp_xschjlb", "sp_sppdb", "sp_sppdjlb", "sp_spkcb"}) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList values{QLatin1String(table)};
            for (int i = 0; i < q.record().count(); ++i)
                values << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
    }
    out.sort();
    return out;
}

void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// ---- 权限设置 ----

// The rights string a tree shows for `rights` as stored.
QString asShown(Database &db, const QString &rights)
{
    CheckTreeModel m;
    m.build(OperatorAdmin(db).catalogue());
    m.applyRights(rights);
    return m.rightsString();
}

// Operators 张三 (RY1) and 李四 (RY2), roles 仓管 and 采购, each with rights of its own, stored whole
// as the editor writes them.
void seedRights(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_czyb (czybh, czyxm, czymm, czyqx) VALUES ('RY1', '张三', '', ?)"),
            {asShown(db, QStringLiteral("03a1z_2/03a2z_2/03a2f1z_2/"))});
    db.exec(QStringLiteral("INSERT INTO sp_czyb (czybh, czyxm, czymm, czyqx) VALUES ('RY2', '李四', '', ?)"),
            {asShown(db, QStringLiteral("03a1z_2/"))});
    db.exec(QStringLiteral("INSERT INTO sp_jsqxb (jsmc, jsqx) VALUES ('仓管', ?)"), {asShown(db, QStringLiteral("03a2z_2/03a2f1z_2/03a2f2z_2/"))});
    db.exec(QStringLiteral("INSERT INTO sp_jsqxb (jsmc, jsqx) VALUES ('采购', ?)"), {asShown(db, QStringLiteral("03a2z_2/03a2f2z_2/"))});
}

// A list of the rights editor whose current row moves from `from` to `to`, `to`'s rights failing.
struct RightsList {
    int page;
    std::function<QTreeWidget *(Tsp_qxsz_frm &)> list;
    std::function<CheckTreeView *(Tsp_qxsz_frm &)> tree;
    std::function<QGroupBox *(Tsp_qxsz_frm &)> box;
    QString caption;  // the box's caption before the row's text
    QString from, to; // the rows' texts
    Target target;
    QString stored;   // `to`'s stored rights
    // 修改 and 保存 of that tree; none on the operators page's role tree, which is for viewing only.
    std::function<QPushButton *(Tsp_qxsz_frm &)> modify, save;
};

const QHash<QString, RightsList> &rightsLists()
{
    static const QHash<QString, RightsList> all{
        {QStringLiteral("操作员"),
         {0, [](Tsp_qxsz_frm &f) { return f.opList; }, [](Tsp_qxsz_frm &f) { return f.opTree; },
          [](Tsp_qxsz_frm &f) { return f.opBox; }, QStringLiteral("操作员:"), QStringLiteral("[RY1]张三"),
          QStringLiteral("[RY2]李四"), {QStringLiteral("sp_czyb"), QStringLiteral("czybh"), QStringLiteral("RY2")},
          QStringLiteral("03a1z_2/"), [](Tsp_qxsz_frm &f) { return f.opModify; }, [](Tsp_qxsz_frm &f) { return f.opSave; }}},
        {QStringLiteral("操作员权限设置的角色"),
         {0, [](Tsp_qxsz_frm &f) { return f.opRoleList; }, [](Tsp_qxsz_frm &f) { return f.opRoleTree; },
          [](Tsp_qxsz_frm &f) { return f.opRoleBox; }, QStringLiteral("角色:"), QStringLiteral("仓管"), QStringLiteral("采购"),
          {QStringLiteral("sp_jsqxb"), QStringLiteral("jsmc"), QStringLiteral("采购")}, QStringLiteral("03a2z_2/03a2f2z_2/"), nullptr, nullptr}},
        {QStringLiteral("角色权限设置"),
         {1, [](Tsp_qxsz_frm &f) { return f.roleList; }, [](Tsp_qxsz_frm &f) { return f.roleTree; },
          [](Tsp_qxsz_frm &f) { return f.roleBox; }, QStringLiteral("角色:"), QStringLiteral("仓管"), QStringLiteral("采购"),
          {QStringLiteral("sp_jsqxb"), QStringLiteral("jsmc"), QStringLiteral("采购")}, QStringLiteral("03a2z_2/03a2f2z_2/"),
          [](Tsp_qxsz_frm &f) { return f.roleModify; }, [](Tsp_qxsz_frm &f) { return f.roleSave; }}},
    };
    return all;
}

QTreeWidgetItem *itemOf(QTreeWidget *list, const QString &text)
{
    const QList<QTreeWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// A click on the row, as the clerk chooses it.
void clickRow(QTreeWidget *list, const QString &text)
{
    QTreeWidgetItem *item = itemOf(list, text);
    QVERIFY2(item, qPrintable(text));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCOMPARE(list->currentItem(), item);
}

int shownNodes(const QTreeWidget *tree)
{
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        n += tree->topLevelItem(i)->isHidden() ? 0 : 1;
    return n;
}


// ---- a document list's 设置 and 修改 ----

// 商品出库, 销售出货 and 商品盘点: one unaudited document each, its partner's contact stored, and
// every entry setting of the type stored ticked with a default.
void seedDocuments(Database &db)
{
    docfx::seed(db);
    const QDateTime now = db.serverNow();
    const qint64 contact = db.scalar(QStringLiteral("SELECT id FROM sp_wldw_lxrb WHERE wldwbh = 'DW01'")).toLongLong();
    for (const char *code : {"spck", "xsch"}) {
        const DocumentType &t = DocumentTypes::get(QLatin1String(code));
        const QString djbh = QStringLiteral("D%1001").arg(QLatin1String(code));
        QStringList columns{QStringLiteral("djbh"), QStringLiteral("kdrq"), QStringLiteral("czrq"), QStringLiteral("jbrbh"),
                            QStringLiteral("jbrxm"), QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"),
                            QStringLiteral("lxr_bh"), QStringLiteral("lxr_xm"), QStringLiteral("lxr_bm"), QStringLiteral("lxr_lxdh"),
                            QStringLiteral("bz"), QStringLiteral("ze")};
        QVariantList values{djbh, now, now, QStringLiteral("RY01"), QStringLiteral("张三"), QStringLiteral("DW01"), QStringLiteral("甲公司"),
                            QStringLiteral("北京路1号"), QString::number(contact), QStringLiteral("王五"), QStringLiteral("采购部"),
                            QStringLiteral("139"), QStringLiteral("原备注"), 0};
        const QSqlRecord header = db.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 2").arg(t.headerTable())).record();
        const QList<QPair<QString, QString>> more{{QStringLiteral("ckbh"), QStringLiteral("CK01")},
                                                  {QStringLiteral("ckmc"), QStringLiteral("一号仓")},
                                                  {QStringLiteral("cklb"), QStringLiteral("销售出库")}};
        for (const auto &[column, value] : more)
            if (header.contains(column)) {
                columns << column;
                values << value;
            }
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(t.headerTable(), columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                values);
        const double ze = docfx::insertLines(db, t.lineTable(), djbh, {{"SP01", "个", 3, 2.5}, {"SP02", "个", 4, 2}});
        db.exec(QStringLiteral("UPDATE %1 SET ze = ? WHERE djbh = ?").arg(t.headerTable()), {ze, djbh});
    }
    db.exec(QStringLiteral("INSERT INTO sp_sppdb (djbh, kdrq, czrq, jbrbh, jbrxm, ckbh, ckmc, bz, ze) "
                           "VALUES ('Dsppd001', ?, ?, 'RY01', '张三', 'CK01', '一号仓', '月末盘点', 30)"),
            {now, now});
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 0), ('SP02', 'CK01', 4, 0)"));
    db.exec(QStringLiteral("INSERT INTO sp_sppdjlb (djbh, spbh, spmc, spdwmc, qcsl, kcsl, pdsl, sysl, dj, qcje, kcje, pdje, syje, bz) "
                           "VALUES ('Dsppd001', 'SP01', '螺丝', '个', 0, 10, 12, 2, 2.5, 0, 25, 30, 5, '多两个')"));
    const QHash<QString, QString> defaults{{QStringLiteral("jbr"), QStringLiteral("RY01")}, {QStringLiteral("wldw"), QStringLiteral("DW01")},
                                           {QStringLiteral("ckmc"), QStringLiteral("一号仓")}, {QStringLiteral("cklb"), QStringLiteral("销售出库")},
                                           {QStringLiteral("dj"), QStringLiteral("3")}};
    for (const char *code : {"spck", "xsch", "sppd"}) {
        const DocumentType &t = DocumentTypes::get(QLatin1String(code));
        for (const SettingsWord &w : t.settingsWords)
            db.exec(QStringLiteral("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, ?, 'Y', ?)"),
                    {t.settingsKey(w.word), t.settingsCaption(w.word), defaults.value(w.word)});
    }
}

// A form a document list opens: its button, the read that fails and what the form then says; the
// button that would store what the form shows. `whole`: also run with the connection closed and
// the session ended (the form's first read failing, which is this one).
struct Opening {
    QString code;
    int button;  // 修改 3, 设置 12
    Target target;
    QString failed;
    QString save;  // 确定 SpeedButton1, 保存 SpeedButton2
    bool whole;
};

const QHash<QString, Opening> &openings()
{
    const Target contacts{QStringLiteral("sp_wldw_lxrb"), QStringLiteral("wldwbh"), QStringLiteral("DW01")};
    auto setting = [](const char *code) { return Target{QStringLiteral("sp_kdszb"), QStringLiteral("gjz"), QLatin1String(code) + QStringLiteral("gl_jbr")}; };
    static const QHash<QString, Opening> all{
        {QStringLiteral("商品出库 设置"), {QStringLiteral("spck"), 12, setting("spck"), kOpenFailed, QStringLiteral("SpeedButton1"), true}},
        {QStringLiteral("销售出货 设置"), {QStringLiteral("xsch"), 12, setting("xsch"), kOpenFailed, QStringLiteral("SpeedButton1"), true}},
        {QStringLiteral("商品盘点 设置"), {QStringLiteral("sppd"), 12, setting("sppd"), kOpenFailed, QStringLiteral("SpeedButton1"), true}},
        {QStringLiteral("商品出库 修改, contacts"), {QStringLiteral("spck"), 3, contacts, kOpenFailed, QStringLiteral("SpeedButton2"), true}},
        {QStringLiteral("销售出货 修改, contacts"), {QStringLiteral("xsch"), 3, contacts, kOpenFailed, QStringLiteral("SpeedButton2"), true}},
        {QStringLiteral("销售出货 修改, settings"), {QStringLiteral("xsch"), 3, setting("xsch"), kOpenFailed, QStringLiteral("SpeedButton2"), false}},
        {QStringLiteral("商品盘点 修改, lines"),
         {QStringLiteral("sppd"), 3, {QStringLiteral("sp_sppdjlb"), QStringLiteral("djbh"), QStringLiteral("Dsppd001")},
          QStringLiteral("加载商品盘点记录时出现错误!"), QStringLiteral("SpeedButton2"), true}},
        {QStringLiteral("商品盘点 修改, settings"), {QStringLiteral("sppd"), 3, setting("sppd"), kOpenFailed, QStringLiteral("SpeedButton2"), false}},
    };
    return all;
}

void addFaults(const QStringList &names, const std::function<bool(const QString &)> &whole)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fault");
    const QList<QPair<Fault, const char *>> faults{
        {Fault::Row, "row unreadable"}, {Fault::Closed, "connection closed"}, {Fault::Ended, "session ended"}};
    for (const auto &[fault, how] : faults)
        for (const QString &name : names)
            if (fault == Fault::Row || whole(name))
                QTest::addRow("%s, %s", qPrintable(name), how) << name << int(fault);
}

} // namespace

class TestUnreadNeverSaved : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerStockDocumentForms();
        sales::registerSalesForms();
        registerStockTakeForms();
    }
    void init()
    {
        docfx::asAdministrator();
        m_escaped.clear();
        Application::setEscapeWatcher([this](const QString &text) { m_escaped << text; });
    }
    void cleanup() { Application::setEscapeWatcher(nullptr); }

    void rightsNotReadShowNothing_data()
    {
        QStringList names = rightsLists().keys();
        names.sort();
        addFaults(names, [](const QString &) { return true; });
    }

    // The current operator or role moves to one whose rights cannot be read.
    void rightsNotReadShowNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        const RightsList &c = rightsLists()[name];
        KV_FRESH_ACCOUNT_SET(a);
        if (Fault(fault) == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        seedRights(a.db());
        const QStringList before = stored(a.db());
        // The form works on a connection of its own, so that the one that fails is not the set's.
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true, true};
        Tsp_qxsz_frm f(*db);
        f.pages->setCurrentIndex(c.page);
        activate(&f);
        QTreeWidget *list = c.list(f);
        CheckTreeView *tree = c.tree(f);
        clickRow(list, c.from);
        QVERIFY(shownNodes(tree) > 0);
        QCOMPARE(dialogs.texts(), QStringList());

        Failure failure(a, *db, Fault(fault), c.target);
        failure.start();
        clickRow(list, c.to);
        const QStringList told = dialogs.texts();
        const QString caption = c.box(f)->title();
        const int shown = shownNodes(tree);
        const bool editable = c.modify && c.modify(f)->isEnabled();
        docfx::shot(&f, QStringLiteral("unread rights ") + name);
        failure.remove();
        dialogs.shown.clear();
        if (c.modify) {
            QTest::mouseClick(c.modify(f), Qt::LeftButton);
            QTest::mouseClick(c.save(f), Qt::LeftButton);
        }
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(told, QStringList{kRightsFailed + QLatin1Char('\n') + failure.cause()});
        QCOMPARE(m_escaped, QStringList());
        // The caption names the row chosen; nothing is shown as its rights, and they cannot be edited.
        QCOMPARE(caption, c.caption + c.to);
        QCOMPARE(shown, 0);
        QVERIFY(!editable);

        // Chosen again, now read: its stored rights, and 修改 on.
        clickRow(list, c.from);
        clickRow(list, c.to);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(shownNodes(tree), tree->topLevelItemCount());
        QCOMPARE(tree->model().rightsString(), asShown(a.db(), c.stored));
        if (c.modify)
            QVERIFY(c.modify(f)->isEnabled());
        QCOMPARE(m_escaped, QStringList());
    }

    void assignNotReadKeepsRights_data()
    {
        addFaults({QStringLiteral("分配")}, [](const QString &) { return true; });
    }

    // 分配 while editing an operator, the role's rights unreadable: told, and the operator's rights
    // being edited stay as they are; 保存 then stores them as they were read.
    void assignNotReadKeepsRights()
    {
        QFETCH(int, fault);
        KV_FRESH_ACCOUNT_SET(a);
        if (Fault(fault) == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        seedRights(a.db());
        const QStringList before = stored(a.db());
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true, true};
        Tsp_qxsz_frm f(*db);
        activate(&f);
        clickRow(f.opList, QStringLiteral("[RY2]李四"));
        clickRow(f.opRoleList, QStringLiteral("采购"));
        QTest::mouseClick(f.opModify, Qt::LeftButton);
        QVERIFY(f.opAssign->isEnabled());
        Failure failure(a, *db, Fault(fault), {QStringLiteral("sp_jsqxb"), QStringLiteral("jsmc"), QStringLiteral("采购")});
        failure.start();
        QTest::mouseClick(f.opAssign, Qt::LeftButton);
        const QStringList told = dialogs.texts();
        const int shown = shownNodes(f.opTree);
        failure.remove();
        dialogs.shown.clear();
        QTest::mouseClick(f.opSave, Qt::LeftButton);
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(told, QStringList{kRightsFailed + QLatin1Char('\n') + failure.cause()});
        QCOMPARE(shown, f.opTree->topLevelItemCount());
        QCOMPARE(f.opTree->model().rightsString(), asShown(a.db(), QStringLiteral("03a1z_2/")));
        QCOMPARE(m_escaped, QStringList());
    }

    void failedOpeningCloses_data()
    {
        QStringList names = openings().keys();
        names.sort();
        addFaults(names, [](const QString &name) { return openings()[name].whole; });
    }

    // 设置 or 修改 of a list whose current document is set, the read of the form's opening failing.
    void failedOpeningCloses()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        const Opening &c = openings()[name];
        KV_FRESH_ACCOUNT_SET(a);
        if (Fault(fault) == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        seedDocuments(a.db());
        const QStringList before = stored(a.db());
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true, true};
        DocumentListForm list(DocumentTypes::get(c.code), *db);
        activate(&list);
        QCOMPARE(list.headerGrid()->rowCount(), 1);
        list.headerGrid()->setCurrentRow(0);
        QVERIFY(list.lineGrid()->rowCount() > 0);
        QCOMPARE(dialogs.texts(), QStringList());

        Failure failure(a, *db, Fault(fault), c.target);
        failure.start();
        // Left open, the form has the failure removed and its 确定 or 保存 pressed, as a clerk would.
        QString stayedOpen;
        kvtest::duringModal([&] { QTest::mouseClick(list.button(c.button), Qt::LeftButton); }, [&](QDialog *d) {
            stayedOpen = d->objectName();
            failure.remove();
            if (auto *save = d->findChild<QToolButton *>(c.save))
                QTest::mouseClick(save, Qt::LeftButton);
        });
        failure.remove();
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(dialogs.texts(), QStringList{c.failed + QLatin1Char('\n') + failure.cause()});
        QCOMPARE(m_escaped, QStringList());
        QCOMPARE(stayedOpen, QString());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void stockTakeCountNotRead_data()
    {
        addFaults({QStringLiteral("商品盘点 添加: 盘仓库")}, [](const QString &) { return true; });
    }

    // The stock-take's 盘仓库 whose stock rows cannot be read: told, no count, and 保存 off.
    void stockTakeCountNotRead()
    {
        QFETCH(int, fault);
        KV_FRESH_ACCOUNT_SET(a);
        if (Fault(fault) == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        seedDocuments(a.db());
        const QStringList before = stored(a.db());
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true, true};
        Tsp_sppdgladd_frm f(*db, nullptr);
        activate(&f);
        Failure failure(a, *db, Fault(fault), {QStringLiteral("sp_spkcb"), QStringLiteral("spbh"), QStringLiteral("SP02")});
        failure.start();
        QVERIFY(!f.loadWarehouse(QStringLiteral("一号仓")));
        const QStringList told = dialogs.texts();
        const int lines = f.lines().size();
        failure.remove();
        dialogs.shown.clear();
        QTest::mouseClick(f.findChild<QToolButton *>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(told, QStringList{QStringLiteral("加载商品库存信息时出现错误!\n") + failure.cause()});
        QCOMPARE(lines, 0);
        QCOMPARE(m_escaped, QStringList());
    }

private:
    QStringList m_escaped;
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestUnreadNeverSaved t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_unread_never_saved.moc"
