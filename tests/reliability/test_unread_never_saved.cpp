// A form that could not read what it shows writes nothing. 权限设置's current operator or role whose
// rights cannot be read: its own message with the cause, the rights tree showing nothing and 修改 off
// until a read succeeds. A document list's 设置 and 修改 (the stock-take's too) opened while a read of
// their opening fails: the form's message with the cause, and the form closed. The stock-take's
// 盘仓库 whose stock cannot be read: no count, and 保存 off. An add form whose settings cannot be
// read when it opens, at 开新单 or at 盘仓库 tells it and saves nothing without what they require,
// closed or with 保存 off. A list's row whose lines cannot be read: 修改, 删除, 审核, 反审 and 作废
// off until they are. The modify form opens the document as stored, whatever the list's grids show.
// Each is driven through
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
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/posting/statusadapter.h"
#include "stock/docs/stockdocforms.h"
#include "docfixture.h"
#include "modaldialog.h"
#include "testdb.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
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
    for (const char *table : {"sp_czyb", "sp_jsqxb", "sp_kdszb", "sp_wldw_lxrb", "sp_sprkb", "sp_sprkjlb", "sp_spckb", "sp_spckjlb",
                              "sp_xschb", "sp_xschjlb", "sp_sppdb", "sp_sppdjlb", "sp_spkcb"}) {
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

// An unaudited 商品出库 or 销售出货, its partner's contact stored: SP01 3 at 2.5 and SP02 4 at 2.
void seedDocument(Database &db, const char *code, const QString &djbh)
{
    const QDateTime now = db.serverNow();
    const qint64 contact = db.scalar(QStringLiteral("SELECT id FROM sp_wldw_lxrb WHERE wldwbh = 'DW01'")).toLongLong();
    const DocumentType &t = DocumentTypes::get(QLatin1String(code));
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

// 商品出库, 销售出货 and 商品盘点: one unaudited document each, and every entry setting of the type
// stored ticked with a default.
void seedDocuments(Database &db)
{
    docfx::seed(db);
    const QDateTime now = db.serverNow();
    for (const char *code : {"spck", "xsch"})
        seedDocument(db, code, QStringLiteral("D") + QLatin1String(code) + QStringLiteral("001"));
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
        // The modify form reads the document it opens, not the list's grids.
        {QStringLiteral("销售出货 修改, header"),
         {QStringLiteral("xsch"), 3, {QStringLiteral("sp_xschb"), QStringLiteral("djbh"), QStringLiteral("Dxsch001")}, kOpenFailed,
          QStringLiteral("SpeedButton2"), false}},
        {QStringLiteral("销售出货 修改, lines"),
         {QStringLiteral("xsch"), 3, {QStringLiteral("sp_xschjlb"), QStringLiteral("djbh"), QStringLiteral("Dxsch001")}, kOpenFailed,
          QStringLiteral("SpeedButton2"), false}},
        {QStringLiteral("商品盘点 修改, header"),
         {QStringLiteral("sppd"), 3, {QStringLiteral("sp_sppdb"), QStringLiteral("djbh"), QStringLiteral("Dsppd001")},
          QStringLiteral("加载商品盘点记录时出现错误!"), QStringLiteral("SpeedButton2"), false}},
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

// ---- an entry form whose settings cannot be read ----

const QString kNoHandler = QStringLiteral("经办人编号不能为空!");
const QString kSaved = QStringLiteral("数据保存成功!");

// Goods, warehouses, staff and partners, the stock of 一号仓, and every entry setting of 商品入库 and
// 商品盘点 stored ticked required, with no default.
void seedRequired(Database &db)
{
    docfx::seed(db);
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 0), ('SP02', 'CK01', 4, 0)"));
    for (const char *code : {"sprk", "sppd"}) {
        const DocumentType &t = DocumentTypes::get(QLatin1String(code));
        for (const SettingsWord &w : t.settingsWords)
            db.exec(QStringLiteral("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, ?, 'Y', ?)"),
                    {t.settingsKey(w.word), t.settingsCaption(w.word), w.word == QLatin1String("dj") ? t.defaultPriceSource : QString()});
    }
}

// The step of an add form that reads the settings, under the failure.
enum class Step {
    Opening,      // 添加
    NewDocument,  // 开新单 after a whole document was saved
    Count,        // the stock-take's 盘仓库
};

struct SettingsRead {
    QString code;
    Step step;
    QString failed;  // what the form says first
};

const QHash<QString, SettingsRead> &settingsReads()
{
    static const QHash<QString, SettingsRead> all{
        {QStringLiteral("商品入库 添加"), {QStringLiteral("sprk"), Step::Opening, kOpenFailed}},
        {QStringLiteral("商品入库 开新单"), {QStringLiteral("sprk"), Step::NewDocument, kOpenFailed}},
        {QStringLiteral("商品盘点 添加"), {QStringLiteral("sppd"), Step::Opening, kOpenFailed}},
        {QStringLiteral("商品盘点 盘仓库"), {QStringLiteral("sppd"), Step::Count, QStringLiteral("加载商品库存信息时出现错误!")}},
    };
    return all;
}

QToolButton *toolButton(QWidget *form, const char *name) { return form->findChild<QToolButton *>(QLatin1String(name)); }

// The stock-in as a clerk types it: the warehouse, the type and SP01 3; with `whole` also the
// handler, the partner and its contact.
void typeStockIn(DocumentEntryForm &f, bool whole)
{
    f.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentText(QStringLiteral("一号仓"));
    f.findChild<QComboBox *>(QStringLiteral("ComboBox2"))->setCurrentText(QStringLiteral("采购入库"));
    if (whole) {
        f.findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("RY01"));
        f.handlerExit();
        f.findChild<QLineEdit *>(QStringLiteral("Edit3"))->setText(QStringLiteral("DW01"));
        f.partnerCodeExit();
        f.findChild<QComboBox *>(QStringLiteral("ComboBox51"))->setCurrentIndex(0);
    }
    f.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("SP01"));
    f.addLine();
    QCOMPARE(f.lines().size(), 1);
    QVERIFY(f.lineModel()->setData(f.lineModel()->index(0, f.lineModel()->columnOf(QStringLiteral("sl"))), QStringLiteral("3"), Qt::EditRole));
}

// ---- a document list's row whose lines cannot be read ----

// 修改, 删除, 审核, 反审 and 作废.
const QList<int> kRowActions{3, 4, 6, 7, 8};

QList<bool> rowActionsOn(DocumentListForm &list)
{
    QList<bool> on;
    for (int n : kRowActions)
        on << list.button(n)->isEnabled();
    return on;
}

void makeCurrent(DocumentListForm &list, const QString &djbh)
{
    const RowSet &rows = list.headerGrid()->rowsRef();
    for (int r = 0; r < rows.size(); ++r)
        if (rows.value(r, QStringLiteral("djbh")).toString() == djbh) {
            list.headerGrid()->setCurrentRow(r);
            QCOMPARE(list.headerGrid()->currentValue(QStringLiteral("djbh")).toString(), djbh);
            return;
        }
    QStringList all;
    for (int r = 0; r < rows.size(); ++r)
        all << rows.value(r, QStringLiteral("djbh")).toString();
    QFAIL(qPrintable(djbh + QLatin1Char(' ') + all.join(QLatin1Char(','))));
}

// ---- the modify form reads what is stored ----

// How the list's grids differ from what is stored when 修改 opens.
enum class Grid {
    Emptied,  // the line grid emptied, as a failed read of the row leaves it
    Stale,    // another session changed the document after the list read it
};

struct StoredModify {
    QString code;
    Grid grid;
    QString remarkBox, quantity;  // the form's remark box and a line's quantity field
    QStringList lineColumns;      // what a stored line is compared by
};

const QHash<QString, StoredModify> &storedModifies()
{
    const QStringList trade{QStringLiteral("spbh"), QStringLiteral("spdwmc"), QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je")};
    const QStringList count{QStringLiteral("spbh"), QStringLiteral("kcsl"), QStringLiteral("pdsl"), QStringLiteral("sysl"),
                            QStringLiteral("dj"), QStringLiteral("pdje"), QStringLiteral("syje")};
    static const QHash<QString, StoredModify> all{
        {QStringLiteral("销售出货, line grid emptied"), {QStringLiteral("xsch"), Grid::Emptied, QStringLiteral("Edit10"), QStringLiteral("sl"), trade}},
        {QStringLiteral("销售出货, list stale"), {QStringLiteral("xsch"), Grid::Stale, QStringLiteral("Edit10"), QStringLiteral("sl"), trade}},
        {QStringLiteral("商品盘点, list stale"), {QStringLiteral("sppd"), Grid::Stale, QStringLiteral("Edit8"), QStringLiteral("pdsl"), count}},
    };
    return all;
}

// Another operator's change: a new remark and, for a shipment, SP02's quantity 6 (the total with it).
void changeElsewhere(Database &db, const QString &code)
{
    const DocumentType &t = DocumentTypes::get(code);
    const QString djbh = QStringLiteral("D") + code + QStringLiteral("001");
    db.exec(QStringLiteral("UPDATE %1 SET bz = '别人改的备注' WHERE djbh = ?").arg(t.headerTable()), {djbh});
    if (t.lineLayout == LineLayout::StockTake)
        return;
    db.exec(QStringLiteral("UPDATE %1 SET sl = 6, je = 12 WHERE djbh = ? AND spbh = 'SP02'").arg(t.lineTable()), {djbh});
    db.exec(QStringLiteral("UPDATE %1 SET ze = 19.5 WHERE djbh = ?").arg(t.headerTable()), {djbh});
}

// The document as stored: its remark and total, then each line by `columns`, in their order.
QStringList storedDocument(Database &db, const QString &code, const QStringList &columns)
{
    const DocumentType &t = DocumentTypes::get(code);
    const QString djbh = QStringLiteral("D") + code + QStringLiteral("001");
    QSqlQuery h = db.exec(QStringLiteral("SELECT bz, ze FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
    QStringList out;
    while (h.next())
        out << h.value(0).toString() + QLatin1Char('|') + QString::number(h.value(1).toDouble());
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE djbh = ? ORDER BY id").arg(columns.join(QStringLiteral(", ")), t.lineTable()), {djbh});
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values << (i == 0 || columns.at(i) == QLatin1String("spdwmc") ? q.value(i).toString() : QString::number(q.value(i).toDouble()));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// What a modify form shows of the document: its remark, then each line's goods and quantity.
QStringList shownDocument(QDialog *d, const StoredModify &c)
{
    EntryGridModel *m = nullptr;
    if (auto *f = qobject_cast<DocumentEntryForm *>(d))
        m = f->lineModel();
    else if (auto *f = qobject_cast<StockTakeEntryForm *>(d))
        m = f->lineModel();
    QStringList out{d->findChild<QLineEdit *>(c.remarkBox)->text()};
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, m->columnOf(QStringLiteral("spbh"))).data(Qt::EditRole).toString() + QLatin1Char('|')
                   + QString::number(m->index(r, m->columnOf(c.quantity)).data(Qt::EditRole).toDouble());
    return out;
}

// The same fields as stored.
QStringList storedShown(Database &db, const StoredModify &c)
{
    const DocumentType &t = DocumentTypes::get(c.code);
    const QString djbh = QStringLiteral("D") + c.code + QStringLiteral("001");
    QStringList out{db.scalar(QStringLiteral("SELECT bz FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString()};
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, %1 FROM %2 WHERE djbh = ? ORDER BY id").arg(c.quantity, t.lineTable()), {djbh});
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + QString::number(q.value(1).toDouble());
    return out;
}

// What the clerk types into the modify form: a remark, and SP01's quantity 5 (its line typed anew
// where the form shows none); then 保存.
void typeModify(QDialog *d, const StoredModify &c)
{
    d->findChild<QLineEdit *>(c.remarkBox)->setText(QStringLiteral("改过的备注"));
    EntryGridModel *m = nullptr;
    auto *entry = qobject_cast<DocumentEntryForm *>(d);
    auto *count = qobject_cast<StockTakeEntryForm *>(d);
    m = entry ? static_cast<EntryGridModel *>(entry->lineModel()) : count ? count->lineModel() : nullptr;
    QVERIFY(m);
    int row = -1;
    for (int r = 0; r < m->rowCount() && row < 0; ++r)
        if (m->index(r, m->columnOf(QStringLiteral("spbh"))).data(Qt::EditRole).toString() == QLatin1String("SP01"))
            row = r;
    if (row < 0) {
        d->findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("SP01"));
        if (entry)
            entry->addLine();
        else
            count->addLine();
        row = m->rowCount() - 1;
    }
    QVERIFY(m->setData(m->index(row, m->columnOf(c.quantity)), QStringLiteral("5"), Qt::EditRole));
    QTest::mouseClick(toolButton(d, "SpeedButton2"), Qt::LeftButton);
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
        registerStockPosting();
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

    void settingsNotReadSaveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault");  // -1: nothing fails
        QStringList names = settingsReads().keys();
        names.sort();
        const QList<QPair<int, const char *>> faults{
            {-1, "nothing failing"}, {int(Fault::Row), "row unreadable"}, {int(Fault::Closed), "connection closed"}, {int(Fault::Ended), "session ended"}};
        for (const auto &[fault, how] : faults)
            for (const QString &name : names)
                QTest::addRow("%s, %s", qPrintable(name), how) << name << fault;
    }

    // An add form of a type whose settings tick every field required, typed without the handler
    // and the partner and saved: refused while the settings are read; when their read fails at the
    // form's opening, 开新单 or 盘仓库, the form says so and, closed or with 保存 off, stores nothing
    // once the failure is gone.
    void settingsNotReadSaveNothing()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        const SettingsRead &c = settingsReads()[name];
        const bool failing = fault >= 0;
        KV_FRESH_ACCOUNT_SET(a);
        if (Fault(fault) == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        seedRequired(a.db());
        QStringList before = stored(a.db());
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = QList<bool>(8, true);
        const DocumentType &t = DocumentTypes::get(c.code);
        DocumentListForm list(t, *db);
        activate(&list);
        Failure failure(a, *db, Fault(qMax(fault, 0)), {QStringLiteral("sp_kdszb"), QStringLiteral("gjz"), t.settingsKey(QStringLiteral("jbr"))});
        const auto fail = [&] {
            if (failing)
                failure.start();
        };
        if (c.step == Step::Opening)
            fail();
        QStringList told;
        bool acted = false, stayedOpen = false, saveOn = false;
        kvtest::duringModal([&] { QTest::mouseClick(list.button(2), Qt::LeftButton); }, [&](QDialog *d) {
            acted = true;
            auto *entry = qobject_cast<DocumentEntryForm *>(d);
            auto *count = qobject_cast<StockTakeEntryForm *>(d);
            if (c.step == Step::NewDocument) {
                typeStockIn(*entry, true);
                QTest::mouseClick(toolButton(d, "SpeedButton2"), Qt::LeftButton);
                QCOMPARE(dialogs.texts(), QStringList{kSaved});
                before = stored(a.db());
                dialogs.shown.clear();
                fail();
                QTest::mouseClick(toolButton(d, "SpeedButton1"), Qt::LeftButton);
            } else if (c.step == Step::Count) {
                fail();
                count->loadWarehouse(QStringLiteral("一号仓"));
            }
            // A form that closes does so once its message is through.
            QCoreApplication::processEvents();
            failure.remove();
            stayedOpen = d->isVisible();
            if (stayedOpen) {
                if (entry)
                    typeStockIn(*entry, false);
                else if (c.step != Step::Count)
                    count->loadWarehouse(QStringLiteral("一号仓"));
                saveOn = toolButton(d, "SpeedButton2")->isEnabled();
                QTest::mouseClick(toolButton(d, "SpeedButton2"), Qt::LeftButton);
            }
            told = dialogs.texts();
        });
        failure.remove();
        if (!acted)
            told = dialogs.texts();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(m_escaped, QStringList());
        if (!failing) {
            // The same typing refused: the settings' requirement holds.
            QCOMPARE(told, QStringList{kNoHandler});
            return;
        }
        QCOMPARE(told, QStringList{c.failed + QLatin1Char('\n') + failure.cause()});
        // The opening and 开新单 close the form; 盘仓库 leaves no count, 保存 off.
        QCOMPARE(stayedOpen, c.step == Step::Count);
        QVERIFY(!saveOn);
    }

    void linesNotReadRowActionsOff_data()
    {
        addFaults({QStringLiteral("管理员"), QStringLiteral("没有删除权的操作员")}, [](const QString &) { return true; });
    }

    // A shipment list's current row moves to a document whose lines cannot be read: told, and 修改,
    // 删除, 审核, 反审 and 作废 off (pressed, they do nothing) until that row's lines are read, then
    // on as the operator's rights have them.
    void linesNotReadRowActionsOff()
    {
        QFETCH(QString, name);
        QFETCH(int, fault);
        KV_FRESH_ACCOUNT_SET(a);
        if (Fault(fault) == Fault::Ended && a.db().engine() != Engine::Postgres)
            QSKIP("the embedded server has no sessions to end");
        seedDocuments(a.db());
        seedDocument(a.db(), "xsch", QStringLiteral("Dxsch002"));
        const QStringList before = stored(a.db());
        const DocumentType &t = DocumentTypes::get(QStringLiteral("xsch"));
        QList<bool> granted(kRowActions.size(), true);
        if (name != QStringLiteral("管理员")) {
            // Every right of the list but 删除.
            QString rights;
            const QStringList tokens = t.listTokens();
            for (int i = 0; i < tokens.size(); ++i)
                if (i != 2)
                    rights += tokens.at(i) + QStringLiteral("_2/");
            CurrentUser = Tsp_user{QStringLiteral("RY01"), QStringLiteral("张三"), rights};
            granted[1] = false;
        }
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = QList<bool>(8, true);
        DocumentListForm list(t, *db);
        activate(&list);
        makeCurrent(list, QStringLiteral("Dxsch001"));
        QCOMPARE(list.lineGrid()->rowCount(), 2);
        QCOMPARE(rowActionsOn(list), granted);
        QVERIFY(list.printAction()->isEnabled());

        Failure failure(a, *db, Fault(fault), {QStringLiteral("sp_xschjlb"), QStringLiteral("djbh"), QStringLiteral("Dxsch002")});
        failure.start();
        makeCurrent(list, QStringLiteral("Dxsch002"));
        const QStringList told = dialogs.texts();
        const int lines = list.lineGrid()->rowCount();
        docfx::shot(&list, QStringLiteral("unread lines ") + name);
        failure.remove();
        QCOMPARE(told, QStringList{t.loadError() + QLatin1Char('\n') + failure.cause()});
        QCOMPARE(lines, 0);
        QCOMPARE(rowActionsOn(list), QList<bool>(kRowActions.size(), false));
        QVERIFY(!list.printAction()->isEnabled());
        dialogs.shown.clear();
        for (int n : kRowActions)
            QTest::mouseClick(list.button(n), Qt::LeftButton);
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(m_escaped, QStringList());

        // Current again, its lines read: its actions as the rights have them.
        makeCurrent(list, QStringLiteral("Dxsch001"));
        makeCurrent(list, QStringLiteral("Dxsch002"));
        QCOMPARE(list.lineGrid()->rowCount(), 2);
        QCOMPARE(rowActionsOn(list), granted);
        QVERIFY(list.printAction()->isEnabled());
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void modifyReadsStored_data()
    {
        QTest::addColumn<QString>("name");
        QStringList names = storedModifies().keys();
        names.sort();
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    // 修改 of a document that the list's grids show otherwise than stored opens the document as
    // stored, and the same typing then stores what it stores from a list that shows it as stored.
    void modifyReadsStored()
    {
        QFETCH(QString, name);
        const StoredModify &c = storedModifies()[name];
        QStringList expected;
        for (const bool differing : {false, true}) {
            KV_FRESH_ACCOUNT_SET(a);
            seedDocuments(a.db());
            if (c.grid == Grid::Stale && !differing)
                changeElsewhere(a.db(), c.code);
            std::unique_ptr<Database> db = a.openAnother();
            QVERIFY(db);
            ScriptedDialogs dialogs;
            dialogs.answers = QList<bool>(8, true);
            DocumentListForm list(DocumentTypes::get(c.code), *db);
            activate(&list);
            QCOMPARE(list.headerGrid()->rowCount(), 1);
            QVERIFY(list.lineGrid()->rowCount() > 0);
            if (differing) {
                if (c.grid == Grid::Stale)
                    changeElsewhere(a.db(), c.code);
                else
                    list.lineGrid()->setRows(RowSet());
            }
            const QStringList atOpening = storedShown(a.db(), c);
            QStringList shown;
            QVERIFY(kvtest::duringModal([&] { QTest::mouseClick(list.button(3), Qt::LeftButton); }, [&](QDialog *d) {
                shown = shownDocument(d, c);
                typeModify(d, c);
            }));
            QVERIFY(!QTest::currentTestFailed());
            QCOMPARE(shown, atOpening);
            QCOMPARE(dialogs.texts(), QStringList{kSaved});
            QCOMPARE(m_escaped, QStringList());
            const QStringList after = storedDocument(a.db(), c.code, c.lineColumns);
            if (differing)
                QCOMPARE(after, expected);
            else
                expected = after;
        }
    }

    void deletedDocumentNotOpened_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("销售出货") << QStringLiteral("xsch");
        QTest::newRow("商品盘点") << QStringLiteral("sppd");
    }

    // 修改 of a document that another session deleted after the list read it: said to be gone, the
    // form not opened, and the row off the list.
    void deletedDocumentNotOpened()
    {
        QFETCH(QString, code);
        const DocumentType &t = DocumentTypes::get(code);
        KV_FRESH_ACCOUNT_SET(a);
        seedDocuments(a.db());
        std::unique_ptr<Database> db = a.openAnother();
        QVERIFY(db);
        ScriptedDialogs dialogs;
        dialogs.answers = QList<bool>(8, true);
        DocumentListForm list(t, *db);
        activate(&list);
        QCOMPARE(list.headerGrid()->rowCount(), 1);
        const QString djbh = QStringLiteral("D") + code + QStringLiteral("001");
        a.db().exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t.lineTable()), {djbh});
        a.db().exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
        const QStringList before = stored(a.db());
        QString stayedOpen;
        kvtest::duringModal([&] { QTest::mouseClick(list.button(3), Qt::LeftButton); }, [&](QDialog *d) {
            stayedOpen = d->objectName();
            QTest::mouseClick(toolButton(d, "SpeedButton2"), Qt::LeftButton);
        });
        QCOMPARE(stored(a.db()), before);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("此单据已经不存在!")});
        QCOMPARE(stayedOpen, QString());
        QCOMPARE(list.headerGrid()->rowCount(), 0);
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
