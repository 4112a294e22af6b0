// The menu's real windows after 连接 (the reconnect prompt): the database changed under them while
// the session was gone (another session deleted, audited and added rows, as a restore that ended the
// sessions leaves it), or another set's file was moved into the path. Each list shows the database's
// rows, read again in place with its filter and current row where they still apply, and its actions
// act on the row it shows; a report shows its query run again; 权限设置 caught in 修改 drops the
// ticks not saved and says so. Every window of the menu, after its own 查询 with its dialog closed,
// shows the other set's rows under that query, in its sort, its current row kept; windows that do
// not read all they show are named in the last message with what they lack, or that they closed.
#include "menusession.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/admin/czrz_frm.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/formregistry.h"
#include "shell/mainwin/aab_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/masterlist/masterlistform.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentquery.h"
#include "stock/reports/reportforms.h"
#include "stock/views/stockviews.h"
#include "analysis/analysisform.h"
#include "masterdata/goods/master/goodsfind_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "platform/nextrow.h"
#include "schema/schema.h"
#include "stock/docs/documentqueryform.h"
#include "stock/family/documenttype.h"
#include "stock/reports/reportqueries.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

int menuNumber(const QString &className)
{
    for (const FormEntry &e : FormRegistry::instance().entries())
        if (e.className == className)
            return e.number;
    return -1;
}

// A stock-in with one line of `goods`, not audited; `remark` is its 备注.
void addStockIn(Database &db, const QString &djbh, const QString &goods, const QString &remark)
{
    const QDateTime when(QDate(2025, 3, 1), QTime(8, 0));
    db.exec(QStringLiteral("insert into sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb, ze, czyxm, bz) "
                           "values (?, ?, ?, 'N', 'N', 'CK001', '一号仓', '采购入库', 10, '管理员', ?)"),
            {djbh, when, when, remark});
    db.exec(QStringLiteral("insert into sp_sprkjlb (djbh, spbh, spmc, spdwmc, sl, dj, je, kcdw, kcsl) "
                           "values (?, ?, ?, '个', 1, 10, 10, '个', 1)"),
            {djbh, goods, goods});
}

// An audited sale of today with one line: `quantity` of `goods`.
void addSale(Database &db, const QString &djbh, const QString &goods, int quantity)
{
    const QDateTime today(QDate::currentDate(), QTime(9, 0));
    db.exec(QStringLiteral("insert into sp_xschb (djbh, kdrq, czrq, jbrxm, wldwbh, wldwmc, sfsh, sfzf, ze) "
                           "values (?, ?, ?, '张三', 'DW01', '甲公司', 'Y', 'N', 0)"),
            {djbh, today, today});
    db.exec(QStringLiteral("insert into sp_xschjlb (djbh, spbh, spmc, spdwmc, sl, dj, je) values (?, ?, ?, '个', ?, 2, ?)"),
            {djbh, goods, goods, quantity, quantity * 2});
}

// The set every case starts from: a warehouse, goods SP01-SP09, stock-ins 0001-0004 (0002 and 0004
// with 备注 甲), a sale of SP01 today, the role 仓管 and operator 001 with no rights.
void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK001', '一号仓')"));
    for (int i = 1; i <= 9; ++i)
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')"),
                {QStringLiteral("SP0%1").arg(i), QStringLiteral("SP0%1").arg(i)});
    for (int i = 1; i <= 4; ++i)
        addStockIn(db, QStringLiteral("KJ250301000%1").arg(i), QStringLiteral("SP0%1").arg(i), i % 2 == 0 ? QStringLiteral("甲") : QString());
    addSale(db, QStringLiteral("XC2503010001"), QStringLiteral("SP01"), 3);
    db.exec(QStringLiteral("insert into sp_jsqxb (jsmc, jsqx) values ('仓管', '')"));
    db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm, czyqx) values ('001', '李四', '', '')"));
    tx.commit();
}

QStringList column(ListGrid *grid, const QString &field)
{
    QStringList out;
    for (int row : grid->displayOrder())
        out << grid->value(row, field).toString();
    return out;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---- every window of the menu ----

const QDate kToday = QDate::currentDate();

void insertRow(Database &db, const QString &table, const QVariantMap &values)
{
    const schema::Table *def = schema::table(table);
    QStringList columns, marks;
    QVariantList params;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (def->column(it.key())) {
            columns << it.key();
            marks << QStringLiteral("?");
            params << it.value();
        }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), params);
}

QString goodsName(int i)
{
    return QStringLiteral("%1%2").arg(i <= 6 || i == 10 ? QStringLiteral("甲") : QStringLiteral("乙")).arg(i, 2, 10, QLatin1Char('0'));
}

QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 2, 10, QLatin1Char('0')); }

QString documentNumber(const DocumentType &t, int k, QDate day = kToday)
{
    return t.prefix + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
}

// The day of the documents of a year before: this day a year ago.
const QDate kYearAgo = kToday.addYears(-1);

// Document k of the type, dated `day` (today), audited, of partner DW0<partner>, one line per goods
// of k each at 2.
void addDocument(Database &db, const DocumentType &t, int k, const QString &remark, int partner, const QList<int> &goods,
                 QDate day = kToday)
{
    const QDateTime when(day, QTime(8 + k, 0));
    const QString djbh = documentNumber(t, k, day);
    const QString partnerCode = QStringLiteral("DW0%1").arg(partner);
    insertRow(db, t.headerTable(),
              {{QStringLiteral("djbh"), djbh}, {QStringLiteral("kdrq"), when}, {QStringLiteral("czrq"), when},
               {QStringLiteral("jbrbh"), QStringLiteral("RY02")}, {QStringLiteral("jbrxm"), QStringLiteral("张二")},
               {QStringLiteral("czybh"), QStringLiteral("00000")}, {QStringLiteral("czyxm"), QStringLiteral("管理员")},
               {QStringLiteral("sfsh"), QStringLiteral("Y")}, {QStringLiteral("shrbh"), QStringLiteral("00000")},
               {QStringLiteral("shrxm"), QStringLiteral("管理员")}, {QStringLiteral("shrq"), when},
               {QStringLiteral("sfzf"), QStringLiteral("N")}, {QStringLiteral("bz"), remark}, {QStringLiteral("ze"), 10.0},
               {QStringLiteral("ckbh"), QStringLiteral("CK001")}, {QStringLiteral("ckmc"), QStringLiteral("一号仓")},
               {QStringLiteral("ckckbh"), QStringLiteral("CK001")}, {QStringLiteral("ckckmc"), QStringLiteral("一号仓")},
               {QStringLiteral("rkckbh"), QStringLiteral("CK002")}, {QStringLiteral("rkckmc"), QStringLiteral("二号仓")},
               {QStringLiteral("rklb"), QStringLiteral("采购入库")}, {QStringLiteral("cklb"), QStringLiteral("销售出库")},
               {QStringLiteral("wldwbh"), partnerCode}, {QStringLiteral("wldwmc"), partnerCode},
               {QStringLiteral("fkqx"), when.addDays(30)}});
    for (int g : goods) {
        const double sl = k;
        insertRow(db, t.lineTable(),
                  {{QStringLiteral("djbh"), djbh}, {QStringLiteral("spbh"), goodsCode(g)}, {QStringLiteral("spmc"), goodsName(g)},
                   {QStringLiteral("spdwmc"), QStringLiteral("个")}, {QStringLiteral("sl"), sl}, {QStringLiteral("dj"), 2.0},
                   {QStringLiteral("je"), 2 * sl}, {QStringLiteral("kcdw"), QStringLiteral("个")}, {QStringLiteral("kcsl"), sl},
                   {QStringLiteral("qcsl"), sl}, {QStringLiteral("pdsl"), sl}, {QStringLiteral("sysl"), 0.0},
                   {QStringLiteral("qcje"), 2 * sl}, {QStringLiteral("pdje"), 2 * sl}, {QStringLiteral("kcje"), 2 * sl},
                   {QStringLiteral("syje"), 0.0}, {QStringLiteral("bz"), QString()}});
    }
}

QList<const DocumentType *> documentTypes()
{
    QList<const DocumentType *> out;
    for (const DocumentType &t : DocumentTypes::all())
        if (schema::table(t.headerTable()) && schema::table(t.lineTable()))
            out << &t;
    return out;
}

// The set every window starts from, in place of seed()'s goods, stock and documents: goods SP01-SP06
// named 甲01-甲06, SP07-SP09 乙07-乙09, SP01-SP04 of the category 食品, the others of 用品, stock of
// SP01-SP06 (10 each per number) in 一号仓 and of SP07 (5) in 二号仓, lower limits of 100 on SP03,
// SP06 and SP09, upper limits of 25 on SP01, SP03, SP05, SP09 and of 2 on SP07; staff 李一, 张二,
// 张三; partners 甲公司 (DW01, region 华北), 甲商行 (DW02, 华东), 乙公司 (DW03, 华北); one more row in
// each flat list; log rows 登录系统1-3; three documents of every type dated today (备注1-3, partner
// DW0k): document k of SP0k and SP0(k+3), document 2 of SP07 too; and document 5 of every type dated
// a year ago (备注5, DW01, SP01 and SP08).
void seedWindows(Database &db)
{
    Transaction tx(db);
    for (const DocumentType *t : documentTypes()) {
        db.exec(QStringLiteral("DELETE FROM ") + t->lineTable());
        db.exec(QStringLiteral("DELETE FROM ") + t->headerTable());
    }
    for (const char *table : {"sp_spb", "sp_ckb", "sp_spkcb", "sp_ryb", "sp_wldwb", "sp_flb", "sp_dqb"})
        db.exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK001', '一号仓'), ('CK002', '二号仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_flb (flbh, flmc) VALUES ('00000001', '食品'), ('00000002', '用品')"));
    db.exec(QStringLiteral("INSERT INTO sp_dqb (dqbh, dqmc) VALUES ('00000001', '华东'), ('00000002', '华北')"));
    for (int i = 1; i <= 9; ++i)
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, spdwmc, spty, spcbj, spkcxx, spkcsx, spflbh, spflmc) "
                               "VALUES (?, ?, '个', 'N', 1, ?, ?, ?, ?)"),
                {goodsCode(i), goodsName(i), i % 3 == 0 ? 100 : 0, i == 7 ? 2 : i % 2 == 1 ? 25 : 0,
                 i <= 4 ? QStringLiteral("00000001") : QStringLiteral("00000002"), i <= 4 ? QStringLiteral("食品") : QStringLiteral("用品")});
    for (int i = 1; i <= 6; ++i)
        db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, 'CK001', ?, 0)"), {goodsCode(i), 10 * i});
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP07', 'CK002', 5, 0)"));
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '李一', 'N'), ('RY02', '张二', 'N'), ('RY03', '张三', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty, dqbh, dqmc) VALUES ('DW01', '甲公司', 'N', '00000002', '华北'), "
                           "('DW02', '甲商行', 'N', '00000001', '华东'), ('DW03', '乙公司', 'N', '00000002', '华北')"));
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('箱')"));
    db.exec(QStringLiteral("INSERT INTO sp_jzfsb (jzfs) VALUES ('支票')"));
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('退货入库')"));
    db.exec(QStringLiteral("INSERT INTO sp_cklbb (cklb) VALUES ('退货出库')"));
    for (int i = 1; i <= 3; ++i)
        db.exec(QStringLiteral("INSERT INTO sp_czrzb (czrq, czybh, czyxm, nrms) VALUES (?, '00000', '管理员', ?)"),
                {QDateTime(kToday.addDays(-1), QTime(9, i)), QStringLiteral("登录系统%1").arg(i)});
    for (const DocumentType *t : documentTypes()) {
        for (int k = 1; k <= 3; ++k)
            addDocument(db, *t, k, QStringLiteral("备注%1").arg(k), k, k == 2 ? QList<int>{2, 5, 7} : QList<int>{k, k + 3});
        addDocument(db, *t, 5, QStringLiteral("备注5"), 1, {1, 8}, kYearAgo);
    }
    tx.commit();
}

// What the set holds after the reconnect instead: document 1 of every type deleted, document 3's 备注
// 其他, document 4 (备注4, partner DW03, SP06 and SP08) added, document 2's quantities ten more; SP01's
// stock gone, SP05's 500, SP08 in 一号仓, a lower limit of 100 on SP02, an upper limit of 15 on SP04;
// 李一 gone, 张四 added; 乙公司 gone, 甲实业 (华东) added; SP09 gone, 甲10 added; one more row in
// each flat list; 登录系统4 logged.
void changeWindows(Database &db)
{
    Transaction tx(db);
    for (const DocumentType *t : documentTypes()) {
        db.exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t->lineTable()), {documentNumber(*t, 1)});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t->headerTable()), {documentNumber(*t, 1)});
        db.exec(QStringLiteral("UPDATE %1 SET bz = '其他' WHERE djbh = ?").arg(t->headerTable()), {documentNumber(*t, 3)});
        const QString quantity = schema::table(t->lineTable())->column(QStringLiteral("sl")) ? QStringLiteral("sl") : QStringLiteral("pdsl");
        db.exec(QStringLiteral("UPDATE %1 SET %2 = %2 + 10 WHERE djbh = ?").arg(t->lineTable(), quantity), {documentNumber(*t, 2)});
        addDocument(db, *t, 4, QStringLiteral("备注4"), 3, {6, 8});
    }
    db.exec(QStringLiteral("DELETE FROM sp_spkcb WHERE spbh = 'SP01'"));
    db.exec(QStringLiteral("UPDATE sp_spkcb SET kcsl = 500 WHERE spbh = 'SP05'"));
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP08', 'CK001', 8, 0)"));
    db.exec(QStringLiteral("UPDATE sp_spb SET spkcxx = 100 WHERE spbh = 'SP02'"));
    db.exec(QStringLiteral("UPDATE sp_spb SET spkcsx = 15 WHERE spbh = 'SP04'"));
    db.exec(QStringLiteral("DELETE FROM sp_spb WHERE spbh = 'SP09'"));
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, spdwmc, spty, spcbj, spkcxx, spkcsx) VALUES ('SP10', ?, '个', 'N', 1, 0, 0)"), {goodsName(10)});
    db.exec(QStringLiteral("DELETE FROM sp_ryb WHERE rybh = 'RY01'"));
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY04', '张四', 'N')"));
    db.exec(QStringLiteral("DELETE FROM sp_wldwb WHERE wldwbh = 'DW03'"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty, dqbh, dqmc) VALUES ('DW04', '甲实业', 'N', '00000001', '华东')"));
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('盒')"));
    db.exec(QStringLiteral("INSERT INTO sp_jzfsb (jzfs) VALUES ('汇票')"));
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('赠品入库')"));
    db.exec(QStringLiteral("INSERT INTO sp_cklbb (cklb) VALUES ('赠品出库')"));
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK003', '三号仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_czrzb (czrq, czybh, czyxm, nrms) VALUES (?, '00000', '管理员', '登录系统4')"),
            {QDateTime(kToday.addDays(-1), QTime(10, 0))});
    tx.commit();
}

// Each row of a statement as its columns joined by "|", sorted.
QStringList keysOf(Database &db, const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    QSqlQuery q = db.exec(sql, params);
    while (nextRow(q)) {
        QStringList cells;
        for (int c = 0; c < q.record().count(); ++c)
            cells << q.value(c).toString();
        out << cells.join(QLatin1Char('|'));
    }
    std::sort(out.begin(), out.end());
    return out;
}

QStringList shownKeys(ListGrid *grid, const QStringList &fields)
{
    QStringList out;
    for (int row : grid->displayOrder()) {
        QStringList cells;
        for (const QString &f : fields)
            cells << grid->value(row, f).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString keyAt(ListGrid *grid, int row, const QStringList &fields)
{
    QStringList cells;
    for (const QString &f : fields)
        cells << grid->value(row, f).toString();
    return cells.join(QLatin1Char('|'));
}

// The period a filter form opens with: this month, [first day, first day of the next month).
QVariantList thisMonth()
{
    const QDate first(kToday.year(), kToday.month(), 1);
    return {QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))};
}

QVariantList thisYear()
{
    return {QDateTime(QDate(kToday.year(), 1, 1), QTime(0, 0)), QDateTime(QDate(kToday.year() + 1, 1, 1), QTime(0, 0))};
}

QVariantList today()
{
    return {QDateTime(kToday, QTime(0, 0)), QDateTime(kToday.addDays(1), QTime(0, 0))};
}

// A grid of a window of the menu as the table drives it: the fields that name a row, the rows its
// query selects by the meaning of the query (a statement of this test), the row chosen.
struct MenuPage {
    QString name;  // the page's caption where the window has more than one grid
    ListGrid *grid = nullptr;
    QAbstractButton *find = nullptr;
    QTabWidget *tabs = nullptr;  // the page shown before its 查询, its tab
    int tab = -1;
    QStringList key;
    std::function<QStringList(Database &)> expected;
    QString chosen;
    // A figure of a row whose key is the same in every set (the month tables'): its field and value.
    QString figureRow, figureField;
    std::function<double(Database &)> figure;
    // Fills the find form 查询 opened and runs it; empty: driveFind's way for the form.
    std::function<QString(QDialog *)> drive;
};

struct MenuWindow {
    QString className, title;
    QPointer<QWidget> form;
    QList<MenuPage> pages;
};

// The analyses: the documents they read (sales shipments or purchase receipts), the rows they group
// into, the period their filter form opens with, and the filter each is queried with, which selects
// fewer rows than that form's own: goods named 甲, partner DW02, category 用品, region 华东, or the
// year before.
struct AnalysisRows {
    const char *name;
    const char *table;  // xsch, cgzh
    enum { Goods, Partner, Line, Month } rows;
    bool year;
    enum { GoodsName, Partner2, Category2, Region1, YearBefore } filter;
};
const AnalysisRows kAnalyses[] = {
    {"cgjgfxb", "cgzh", AnalysisRows::Goods, false, AnalysisRows::GoodsName},
    {"splsjgb", "cgzh", AnalysisRows::Line, false, AnalysisRows::Partner2},
    {"nfcgeb", "cgzh", AnalysisRows::Month, true, AnalysisRows::YearBefore},
    {"spnfcgeb", "cgzh", AnalysisRows::Goods, true, AnalysisRows::Category2},
    {"gysnfcgeb", "cgzh", AnalysisRows::Partner, true, AnalysisRows::Partner2},
    {"spxslphb", "xsch", AnalysisRows::Goods, false, AnalysisRows::Category2},
    {"spxsephb", "xsch", AnalysisRows::Goods, false, AnalysisRows::Category2},
    {"spxslrphb", "xsch", AnalysisRows::Goods, false, AnalysisRows::Category2},
    {"khxsephb", "xsch", AnalysisRows::Partner, false, AnalysisRows::Region1},
    {"khxslrphb", "xsch", AnalysisRows::Partner, false, AnalysisRows::Region1},
    {"spxsmx", "xsch", AnalysisRows::Line, false, AnalysisRows::Partner2},
    {"spxshz", "xsch", AnalysisRows::Goods, false, AnalysisRows::GoodsName},
    {"khxsmx", "xsch", AnalysisRows::Line, false, AnalysisRows::GoodsName},
    {"khxshz", "xsch", AnalysisRows::Partner, false, AnalysisRows::Region1},
    {"nfxseb", "xsch", AnalysisRows::Month, true, AnalysisRows::YearBefore},
    {"nfxslrb", "xsch", AnalysisRows::Month, true, AnalysisRows::YearBefore},
    {"spnfxslb", "xsch", AnalysisRows::Goods, true, AnalysisRows::GoodsName},
    {"spnfxseb", "xsch", AnalysisRows::Goods, true, AnalysisRows::Partner2},
    {"spnfxslrb", "xsch", AnalysisRows::Goods, true, AnalysisRows::Category2},
    {"khnfxseb", "xsch", AnalysisRows::Partner, true, AnalysisRows::Partner2},
    {"khnfxslrb", "xsch", AnalysisRows::Partner, true, AnalysisRows::Region1},
};

// Fills an analysis's filter form with its filter and runs it.
QString driveAnalysis(QDialog *d, const AnalysisRows &a)
{
    auto *f = qobject_cast<analysis::AnalysisFindForm *>(d);
    if (!f)
        return QStringLiteral("not the analysis filter form");
    const auto box = [f](const char *name) { return f->edit(QString::fromLatin1(name)); };
    switch (a.filter) {
    case AnalysisRows::GoodsName:
        if (!box("Edit51"))
            return QStringLiteral("no 商品名称% box");
        box("Edit51")->setText(QStringLiteral("甲"));
        break;
    case AnalysisRows::Partner2:
        if (!box("Edit55"))
            return QStringLiteral("no partner code box");
        box("Edit55")->setText(QStringLiteral("DW02"));
        break;
    case AnalysisRows::Category2:
        if (!box("Edit54"))
            return QStringLiteral("no 分类名称 box");
        f->setPicked(QStringLiteral("Edit54"), QStringLiteral("00000002"), QStringLiteral("用品"));
        break;
    case AnalysisRows::Region1:
        if (!box("Edit60"))
            return QStringLiteral("no 所在地区 box");
        f->setPicked(QStringLiteral("Edit60"), QStringLiteral("00000001"), QStringLiteral("华东"));
        break;
    case AnalysisRows::YearBefore:
        if (!f->yearBox())
            return QStringLiteral("no 年份 box");
        f->yearBox()->setDate(QDate(kYearAgo.year(), 1, 1));
        break;
    }
    return f->run() ? QString() : QStringLiteral("the filter did not run");
}

// Fills the find form a window's 查询 opened with the table's value, runs it and closes the form: a
// name of 甲 (goods, partners), 张 (staff), 备注 (documents), 登录 (the log), a flat list's own row,
// the dates the form opens with (or today for a daily or monthly report). Returns what it could not drive.
QString driveFind(QDialog *d, const QString &flatName)
{
    const auto clickConfirm = [d] {
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
            if (b->text().startsWith(QStringLiteral("确定"))) {
                b->click();
                return true;
            }
        return false;
    };
    if (auto *f = qobject_cast<FlatListQueryDialog *>(d)) {
        f->nameEdit()->setText(flatName);
        f->okButton()->click();
    } else if (qobject_cast<DocumentQueryDialog *>(d)) {
        QLineEdit *remark = d->findChild<QLineEdit *>(QStringLiteral("Edit2"));
        if (!remark)
            remark = d->findChild<QLineEdit *>(QStringLiteral("Edit12"));
        if (!remark)
            return QStringLiteral("no 备注% box");
        remark->setText(QStringLiteral("备注"));
        for (QCheckBox *c : d->findChildren<QCheckBox *>())
            c->setChecked(false);
        if (!clickConfirm())
            return QStringLiteral("no 确定");
    } else if (auto *f = qobject_cast<stockviews::GoodsFindForm *>(d)) {
        f->nameEdit->setText(QStringLiteral("甲"));
        f->confirm();
    } else if (auto *f = qobject_cast<stockviews::Tsp_kcjcdfind_frm *>(d)) {
        f->nameEdit->setText(QStringLiteral("甲"));
        f->confirm();
    } else if (auto *f = qobject_cast<PeriodFindForm *>(d)) {
        f->date->setDate(kToday);
        f->confirm();
    } else if (auto *f = qobject_cast<CriteriaFindForm *>(d)) {
        if (QLineEdit *name = f->edit(QStringLiteral("Edit51")))
            name->setText(QStringLiteral("甲"));
        else
            return QStringLiteral("no 商品名称% box");
        f->confirm();
    } else if (auto *f = qobject_cast<staff::Tsp_ryfind_frm *>(d)) {
        f->nameEdit->setText(QStringLiteral("张"));
        f->runQuery();
    } else if (auto *f = qobject_cast<partners::Tsp_wldwfind_frm *>(d)) {
        f->nameEdit->setText(QStringLiteral("甲"));
        f->runQuery();
    } else if (auto *f = qobject_cast<goods::Tsp_spfind_frm *>(d)) {
        f->nameEdit->setText(QStringLiteral("甲"));
        f->runQuery();
    } else if (auto *f = qobject_cast<admin::Tsp_czrzfind_frm *>(d)) {
        f->content->setText(QStringLiteral("登录"));
        f->confirm();
    } else {
        return QStringLiteral("a find form of its own: ") + QString::fromLatin1(d->metaObject()->className());
    }
    return {};
}

// Shows the page and presses its 查询, driving the form it opens; the form is closed (and freed) after.
QString runFind(const MenuPage &p)
{
    if (p.tabs)
        p.tabs->setCurrentIndex(p.tab);
    QString problem = QStringLiteral("no find form opened");
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        problem = p.drive ? p.drive(d) : driveFind(d, p.chosen);
        d->reject();
    });
    p.find->click();
    settle();
    return problem;
}

} // namespace

class TestReconnectReads : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    std::unique_ptr<Tsp_main_frm> m_main;
    std::unique_ptr<kvtest::FreshAccountSet> m_moved;

    QWidget *open(const QString &className)
    {
        m_main->openMenuItem(menuNumber(className));
        QCoreApplication::processEvents();
        QMdiSubWindow *w = m_main->openChild(className);
        return w ? w->widget() : nullptr;
    }

    // Ends the session and changes the set through another connection with `change`, or (another
    // file) puts a set made by `change` from the seed in the set's place; then 连接.
    void reconnectAfter(bool anotherFile, const std::function<void(Database &)> &change)
    {
        if (anotherFile) {
            m_moved = std::make_unique<kvtest::FreshAccountSet>();
            QVERIFY2(m_moved->ok(), qPrintable(m_moved->error()));
            seed(m_moved->db());
            change(m_moved->db());
            m_moved->db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            m_moved->db().close();
            const QString from = m_moved->server().dataDir + QLatin1Char('/') + m_moved->name() + QStringLiteral(".db");
            QVERIFY(::rename(QFile::encodeName(from).constData(), QFile::encodeName(SessionDb().filePath()).constData()) == 0);
        } else {
            if (m_set->db().engine() == Engine::Postgres)
                m_set->db().exec(QStringLiteral("select pg_terminate_backend(?)"), {SessionDb().scalar(QStringLiteral("select pg_backend_pid()"))});
            else
                SessionDb().close();
            change(m_set->db());
        }
        QTimer::singleShot(0, this, [] {
            if (sp_aab_frm)
                sp_aab_frm->connectButton()->click();
        });
        m_main->keepAliveTick();
        m_main->keepAliveTimer().stop();
        QVERIFY(!sp_aab_frm);
        QVERIFY(SessionDb().ping());
        settle();
    }

    static QStringList reconnectMessages(const ScriptedDialogs &dialogs)
    {
        QStringList out;
        for (const QString &t : dialogs.texts())
            if (t.startsWith(QStringLiteral("数据库已经重新连接")))
                out << t;
        return out;
    }

    // Sets the table's window up: its grids (the stock views' two pages) with their row key, their
    // rows by the meaning of their query, their 查询. False for a window without rows of its own
    // (权限设置) or one opened again at 连接.
    static bool describe(MenuWindow &w)
    {
        MenuPage p;
        const QVariantList month = thisMonth();
        const auto likeName = [](const QString &text) { return QStringLiteral("%") + text + QStringLiteral("%"); };
        if (auto *list = qobject_cast<DocumentListForm *>(w.form)) {
            const QString table = list->type().headerTable();
            p.grid = list->headerGrid();
            p.key = {QStringLiteral("djbh")};
            p.chosen = documentNumber(list->type(), 2);
            p.expected = [table](Database &db) {
                return keysOf(db, QStringLiteral("SELECT djbh FROM %1 WHERE bz LIKE ?").arg(table), {QStringLiteral("%备注%")});
            };
        } else if (auto *report = qobject_cast<DocumentReportForm *>(w.form)) {
            const DocumentType &t = report->type();
            const ReportKind kind = report->spec().kind;
            p.grid = report->grid;
            p.find = report->findButton;
            p.key = kind == ReportKind::Detail ? QStringList{QStringLiteral("djbh"), QStringLiteral("spbh")} : QStringList{QStringLiteral("spbh")};
            p.chosen = kind == ReportKind::Detail ? documentNumber(t, 2) + QStringLiteral("|SP05") : QStringLiteral("SP05");
            const QString from = QStringLiteral(" FROM %1 a JOIN %2 b ON a.djbh = b.djbh ").arg(t.headerTable(), t.lineTable());
            // Daily and monthly: every unvoided document of the day or month; detail and summary:
            // those the form's defaults (not voided, this month) and a goods name of 甲 select.
            p.expected = [from, kind, month, likeName](Database &db) {
                if (kind == ReportKind::Daily || kind == ReportKind::Monthly)
                    return keysOf(db, QStringLiteral("SELECT DISTINCT b.spbh") + from + QStringLiteral("WHERE a.sfzf <> 'Y' AND a.kdrq >= ? AND a.kdrq < ?"),
                                  kind == ReportKind::Daily ? today() : month);
                return keysOf(db, (kind == ReportKind::Detail ? QStringLiteral("SELECT a.djbh, b.spbh") : QStringLiteral("SELECT DISTINCT b.spbh")) + from
                                      + QStringLiteral("WHERE a.sfzf = 'N' AND b.spmc LIKE ? AND a.kdrq >= ? AND a.kdrq < ?"),
                              {likeName(QStringLiteral("甲")), month[0], month[1]});
            };
        } else if (auto *form = qobject_cast<analysis::AnalysisForm *>(w.form)) {
            const AnalysisRows *rows = nullptr;
            for (const AnalysisRows &a : kAnalyses)
                if (form->member().name == QLatin1String(a.name))
                    rows = &a;
            if (!rows)
                return false;
            p.grid = form->grid;
            p.find = form->findButton;
            p.drive = [rows](QDialog *d) { return driveAnalysis(d, *rows); };
            // The documents of the period (the year before for that filter), the goods c and the
            // partner e as stored, under the filter.
            QVariantList params = rows->filter == AnalysisRows::YearBefore
                ? QVariantList{QDateTime(QDate(kYearAgo.year(), 1, 1), QTime(0, 0)), QDateTime(QDate(kToday.year(), 1, 1), QTime(0, 0))}
                : rows->year ? thisYear() : month;
            QString from = QStringLiteral(" FROM sp_%1b a JOIN sp_%1jlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON c.spbh = b.spbh "
                                          "LEFT JOIN sp_wldwb e ON e.wldwbh = a.wldwbh WHERE a.sfzf <> 'Y' AND a.kdrq >= ? AND a.kdrq < ?")
                               .arg(QString::fromLatin1(rows->table));
            switch (rows->filter) {
            case AnalysisRows::GoodsName:
                from += QStringLiteral(" AND c.spmc LIKE ?");
                params << likeName(QStringLiteral("甲"));
                break;
            case AnalysisRows::Partner2:
                from += QStringLiteral(" AND a.wldwbh = ?");
                params << QStringLiteral("DW02");
                break;
            case AnalysisRows::Category2:
                from += QStringLiteral(" AND c.spflbh LIKE ?");
                params << QStringLiteral("00000002%");
                break;
            case AnalysisRows::Region1:
                from += QStringLiteral(" AND e.dqbh LIKE ?");
                params << QStringLiteral("00000001%");
                break;
            case AnalysisRows::YearBefore:
                break;
            }
            switch (rows->rows) {
            case AnalysisRows::Goods:
                p.key = {QStringLiteral("spbh")};
                p.chosen = QStringLiteral("SP05");
                p.expected = [from, params](Database &db) { return keysOf(db, QStringLiteral("SELECT DISTINCT b.spbh") + from, params); };
                break;
            case AnalysisRows::Partner:
                p.key = {QStringLiteral("wldwbh")};
                p.chosen = QStringLiteral("DW02");
                p.expected = [from, params](Database &db) { return keysOf(db, QStringLiteral("SELECT DISTINCT a.wldwbh") + from, params); };
                break;
            case AnalysisRows::Line:
                p.key = {QStringLiteral("djbh"), QStringLiteral("spbh")};
                p.chosen = documentNumber(DocumentTypes::get(QString::fromLatin1(rows->table)), 2) + QStringLiteral("|SP05");
                p.expected = [from, params](Database &db) { return keysOf(db, QStringLiteral("SELECT a.djbh, b.spbh") + from, params); };
                break;
            case AnalysisRows::Month: {
                // Always the twelve months of the year; the figure of this month's number (in the year
                // before) is its documents' amount or, in 年份销售利润表, their amount less their
                // quantity at the goods' cost price.
                const bool profit = form->member().name == QLatin1String("nfxslrb");
                const QDate first(kYearAgo.year(), kToday.month(), 1);
                const QVariantList monthBefore{QDateTime(first, QTime(0, 0)), QDateTime(first.addMonths(1), QTime(0, 0))};
                p.key = {QStringLiteral("yearmonth")};
                p.chosen = QStringLiteral("03月");
                p.figureRow = QStringLiteral("%1月").arg(kToday.month(), 2, 10, QLatin1Char('0'));
                p.figureField = profit ? QStringLiteral("xsmlwqs") : QStringLiteral("sumwqsje");
                p.figure = [from, monthBefore, profit](Database &db) {
                    return db.scalar((profit ? QStringLiteral("SELECT SUM(b.je - b.sl * COALESCE(c.spcbj, 0))") : QStringLiteral("SELECT SUM(b.je)")) + from,
                                     monthBefore).toDouble();
                };
                p.expected = [](Database &) {
                    QStringList months;
                    for (int m = 1; m <= 12; ++m)
                        months << QStringLiteral("%1月").arg(m, 2, 10, QLatin1Char('0'));
                    return months;
                };
                break;
            }
            }
        } else if (auto *flat = qobject_cast<FlatListForm *>(w.form)) {
            const FlatListSpec &s = flat->spec();
            const QString name = s.list == FlatList::Units ? QStringLiteral("箱")
                : s.list == FlatList::SettlementMethods    ? QStringLiteral("支票")
                : s.list == FlatList::StockInTypes          ? QStringLiteral("退货入库")
                : s.list == FlatList::StockOutTypes         ? QStringLiteral("退货出库")
                                                            : QStringLiteral("二号仓");
            p.grid = flat->grid();
            p.find = flat->queryButton();
            p.key = {s.column};
            p.chosen = name;
            p.expected = [s, name](Database &db) { return keysOf(db, QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(s.column, s.table), {name}); };
        } else if (auto *master = qobject_cast<masterlist::MasterListForm *>(w.form)) {
            const bool staffList = w.className == QLatin1String("Tsp_ry_frm");
            p.grid = master->rows().grid();
            p.key = {staffList ? QStringLiteral("rybh") : QStringLiteral("wldwbh")};
            p.chosen = staffList ? QStringLiteral("RY03") : QStringLiteral("DW02");
            p.expected = [staffList, likeName](Database &db) {
                return staffList ? keysOf(db, QStringLiteral("SELECT rybh FROM sp_ryb WHERE ryxm LIKE ?"), {likeName(QStringLiteral("张"))})
                                 : keysOf(db, QStringLiteral("SELECT wldwbh FROM sp_wldwb WHERE wldwmc LIKE ?"), {likeName(QStringLiteral("甲"))});
            };
        } else if (auto *goodsList = qobject_cast<goods::Tsp_sp_frm *>(w.form)) {
            p.grid = goodsList->goodsGrid;
            p.key = {QStringLiteral("spbh")};
            p.chosen = QStringLiteral("SP05");
            p.expected = [likeName](Database &db) { return keysOf(db, QStringLiteral("SELECT spbh FROM sp_spb WHERE spmc LIKE ?"), {likeName(QStringLiteral("甲"))}); };
        } else if (auto *log = qobject_cast<admin::Tsp_czrz_frm *>(w.form)) {
            p.grid = log->grid;
            p.find = log->findButton;
            p.key = {QStringLiteral("nrms")};
            p.chosen = QStringLiteral("登录系统2");
            p.expected = [likeName](Database &db) { return keysOf(db, QStringLiteral("SELECT nrms FROM sp_czrzb WHERE nrms LIKE ?"), {likeName(QStringLiteral("登录"))}); };
        } else if (auto *stock = qobject_cast<stockviews::Tsp_spkc_frm *>(w.form)) {
            p.grid = stock->whole->grid;
            p.find = stock->whole->findButton;
            p.key = {QStringLiteral("spbh")};
            p.chosen = QStringLiteral("SP05");
            p.expected = [likeName](Database &db) {
                return keysOf(db, QStringLiteral("SELECT DISTINCT a.spbh FROM sp_spkcb a LEFT JOIN sp_spb b ON a.spbh = b.spbh WHERE b.spmc LIKE ?"),
                              {likeName(QStringLiteral("甲"))});
            };
            // 子仓库: each stock row of goods named 甲 with its warehouse.
            MenuPage rows;
            rows.name = QStringLiteral("子仓库");
            rows.grid = stock->perWarehouse->grid;
            rows.find = stock->perWarehouse->findButton;
            rows.tabs = stock->tabs;
            rows.tab = 1;
            rows.key = {QStringLiteral("spbh"), QStringLiteral("ckmc")};
            rows.chosen = QStringLiteral("SP05|一号仓");
            rows.expected = [likeName](Database &db) {
                return keysOf(db, QStringLiteral("SELECT a.spbh, k.ckmc FROM sp_spkcb a LEFT JOIN sp_spb b ON a.spbh = b.spbh "
                                                 "LEFT JOIN sp_ckb k ON k.ckbh = a.ckbh WHERE b.spmc LIKE ?"),
                              {likeName(QStringLiteral("甲"))});
            };
            w.pages << rows;
        } else if (auto *alarm = qobject_cast<stockviews::Tsp_kcbj_frm *>(w.form)) {
            p.grid = alarm->low->grid;
            p.find = alarm->low->findButton;
            p.key = {QStringLiteral("spbh")};
            p.chosen = QStringLiteral("SP06");
            // Below the lower limit, or never stocked with a lower limit above 0.
            p.expected = [likeName](Database &db) {
                const QString name = likeName(QStringLiteral("甲"));
                return keysOf(db, QStringLiteral("SELECT p.spbh FROM (SELECT a.spbh, SUM(a.kcsl) AS q, MAX(b.spkcxx) AS lower, MAX(b.spmc) AS spmc "
                                                 "FROM sp_spkcb a LEFT JOIN sp_spb b ON a.spbh = b.spbh GROUP BY a.spbh) p "
                                                 "WHERE p.q < p.lower AND p.spmc LIKE ? "
                                                 "UNION SELECT spbh FROM sp_spb WHERE spkcxx > 0 AND spbh NOT IN (SELECT spbh FROM sp_spkcb) AND spmc LIKE ?"),
                              {name, name});
            };
            // 上限: above an upper limit that is set.
            MenuPage high;
            high.name = QStringLiteral("库存数量大于库存上限");
            high.grid = alarm->high->grid;
            high.find = alarm->high->findButton;
            high.tabs = alarm->tabs;
            high.tab = 1;
            high.key = {QStringLiteral("spbh")};
            high.chosen = QStringLiteral("SP05");
            high.expected = [likeName](Database &db) {
                return keysOf(db, QStringLiteral("SELECT p.spbh FROM (SELECT a.spbh, SUM(a.kcsl) AS q, MAX(b.spkcsx) AS upper, MAX(b.spmc) AS spmc "
                                                 "FROM sp_spkcb a LEFT JOIN sp_spb b ON a.spbh = b.spbh GROUP BY a.spbh) p "
                                                 "WHERE p.q > p.upper AND p.upper > 0 AND p.spmc LIKE ?"),
                              {likeName(QStringLiteral("甲"))});
            };
            w.pages << high;
        } else if (auto *sheet = qobject_cast<stockviews::Tsp_kcjcd_frm *>(w.form)) {
            p.grid = sheet->sheet->grid;
            p.find = sheet->sheet->findButton;
            p.key = {QStringLiteral("spbh")};
            p.chosen = QStringLiteral("SP05");
            // The goods in stock, received or issued in the period (audited documents), named 甲.
            p.expected = [likeName, month](Database &db) {
                const QString name = likeName(QStringLiteral("甲"));
                const QString moved = QStringLiteral(" SELECT b.spbh FROM %1 a JOIN %2 b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON c.spbh = b.spbh "
                                                     "WHERE c.spmc LIKE ? AND a.sfsh = 'Y' AND a.kdrq >= ? AND a.kdrq < ?");
                return keysOf(db, QStringLiteral("SELECT a.spbh FROM sp_spkcb a LEFT JOIN sp_spb c ON a.spbh = c.spbh WHERE c.spmc LIKE ? UNION")
                                      + moved.arg(QStringLiteral("sp_sprkb"), QStringLiteral("sp_sprkjlb")) + QStringLiteral(" UNION")
                                      + moved.arg(QStringLiteral("sp_spckb"), QStringLiteral("sp_spckjlb")),
                              {name, name, month[0], month[1], name, month[0], month[1]});
            };
        } else {
            return false;
        }
        // The lists' own 查询.
        for (QAbstractButton *b : w.form->findChildren<QAbstractButton *>())
            if (!p.find && b->text().startsWith(QStringLiteral("查询")))
                p.find = b;
        w.pages.prepend(p);
        return true;
    }

    static QString named(const MenuWindow &w, const MenuPage &p)
    {
        return p.name.isEmpty() ? w.className : w.className + QLatin1Char('/') + p.name;
    }

    // The page shows the rows its query selects (and its figure), a mismatch named by `where`.
    static void showsTheSelectedRows(const QString &where, const MenuPage &p)
    {
        QStringList shown = shownKeys(p.grid, p.key);
        std::sort(shown.begin(), shown.end());
        const QStringList expected = p.expected(SessionDb());
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("%1 shows %2, its query selects %3")
                                                   .arg(where, shown.join(QLatin1Char(',')), expected.join(QLatin1Char(',')))));
        if (!p.figure)
            return;
        int at = -1;
        for (int row = 0; row < p.grid->rowCount(); ++row)
            if (keyAt(p.grid, row, p.key) == p.figureRow)
                at = row;
        QVERIFY2(at >= 0, qPrintable(where + QStringLiteral(" lacks ") + p.figureRow));
        const double figure = p.figure(SessionDb());
        QVERIFY2(p.grid->value(at, p.figureField).toDouble() == figure,
                 qPrintable(QStringLiteral("%1: %2 of %3 is %4, its query's is %5")
                                .arg(where, p.figureField, p.figureRow).arg(p.grid->value(at, p.figureField).toDouble()).arg(figure)));
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        registerAllForms();
    }

    void init()
    {
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        seed(m_set->db());
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        m_main = std::make_unique<Tsp_main_frm>();
        m_main->startSession();
        m_main->keepAliveTimer().stop();
        m_main->resize(1280, 800);
    }

    void cleanup()
    {
        m_main.reset();
        SessionDb().close();
        m_moved.reset();
        m_set.reset();
    }

    // 商品入库's list, its current row chosen, the set changed under it: after 连接 the same window
    // shows the stored headers its read names (the newest, or its last query), the chosen document
    // current while it is stored (else the first), that document's lines, and 审核 audits the
    // document shown.
    void documentListShowsTheStoredRows_data()
    {
        QTest::addColumn<bool>("anotherFile");
        QTest::addColumn<bool>("queried");   // 查询 备注 甲 before
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("change");  // what another session did meanwhile
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("current");
        QTest::newRow("the chosen document deleted, another added")
            << false << false << "KJ2503010003" << "delete 0003, add 0005"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002", "KJ2503010001"} << "KJ2503010005";
        QTest::newRow("another document deleted, the chosen one audited")
            << false << false << "KJ2503010002" << "delete 0004, audit 0002"
            << QStringList{"KJ2503010003", "KJ2503010002", "KJ2503010001"} << "KJ2503010002";
        QTest::newRow("the query kept")
            << false << true << "KJ2503010002" << "add 0005 甲, add 0006"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002"} << "KJ2503010002";
        QTest::newRow("another set moved in without the chosen document")
            << true << false << "KJ2503010003" << "delete 0003, add 0005"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002", "KJ2503010001"} << "KJ2503010005";
        QTest::newRow("another set moved in, the query kept")
            << true << true << "KJ2503010004" << "add 0005 甲, add 0006"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002"} << "KJ2503010004";
    }
    void documentListShowsTheStoredRows()
    {
        QFETCH(bool, anotherFile);
        QFETCH(bool, queried);
        QFETCH(QString, chosen);
        QFETCH(QString, change);
        QFETCH(QStringList, shown);
        QFETCH(QString, current);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        QPointer<DocumentListForm> list = qobject_cast<DocumentListForm *>(open(QStringLiteral("Tsp_sprkgl_frm")));
        QVERIFY(list);
        ListGrid *headers = list->headerGrid();
        if (queried) {
            DocumentCriteria c;
            c.remark = QStringLiteral("甲");
            const DocumentQueryText q = DocumentQuery::build(list->type(), SessionDb().dialect(), c);
            QVERIFY(list->runQuery(q.sql, q.params));
        }
        const int at = column(headers, QStringLiteral("djbh")).indexOf(chosen);
        QVERIFY(at >= 0);
        headers->setCurrentRow(headers->displayOrder().at(at));
        QCOMPARE(column(list->lineGrid(), QStringLiteral("djbh")), QStringList{chosen});

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [&](Database &db) {
            const auto number = [](const QString &n) { return QStringLiteral("KJ250301") + n; };
            for (const QString &step : change.split(QStringLiteral(", "))) {
                const QStringList w = step.split(QLatin1Char(' '));
                if (w[0] == QLatin1String("delete")) {
                    db.exec(QStringLiteral("delete from sp_sprkjlb where djbh = ?"), {number(w[1])});
                    db.exec(QStringLiteral("delete from sp_sprkb where djbh = ?"), {number(w[1])});
                } else if (w[0] == QLatin1String("audit")) {
                    db.exec(QStringLiteral("update sp_sprkb set sfsh = 'Y', shrxm = '王五' where djbh = ?"), {number(w[1])});
                } else {
                    addStockIn(db, number(w[1]), QStringLiteral("SP0") + w[1].right(1), w.value(2));
                }
            }
        });
        QVERIFY2(list, "the list was opened again instead of read in place");
        QCOMPARE(m_main->openChild(QStringLiteral("Tsp_sprkgl_frm"))->widget(), list.data());
        QCOMPARE(reconnectMessages(dialogs), QStringList());  // nothing was lost
        QCOMPARE(column(headers, QStringLiteral("djbh")), shown);
        QCOMPARE(headers->currentValue(QStringLiteral("djbh")).toString(), current);
        // Each row as stored: the one audited meanwhile shows it.
        for (int row = 0; row < headers->rowCount(); ++row)
            QCOMPARE(headers->value(row, QStringLiteral("sfsh")).toString(),
                     SessionDb().scalar(QStringLiteral("select sfsh from sp_sprkb where djbh = ?"), {headers->value(row, QStringLiteral("djbh"))}).toString());
        QCOMPARE(column(list->lineGrid(), QStringLiteral("djbh")), QStringList{current});
        QCOMPARE(column(list->lineGrid(), QStringLiteral("spbh")), QStringList{QStringLiteral("SP0") + current.right(1)});
        for (int n : {3, 4, 6})
            QVERIFY2(list->button(n)->isEnabled(), qPrintable(list->button(n)->text()));

        // 审核 acts on the document shown: audited now, or (audited meanwhile) refused as such.
        const bool wasAudited = headers->currentValue(QStringLiteral("sfsh")).toString() == QLatin1String("Y");
        dialogs.shown.clear();
        dialogs.answers = {true};
        list->audit();
        QVERIFY2(!dialogs.texts().contains(QStringLiteral("此单据已经不存在!")), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(SessionDb().scalar(QStringLiteral("select sfsh from sp_sprkb where djbh = ?"), {current}).toString(), QStringLiteral("Y"));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().question, !wasAudited);
    }

    // Every window of the menu open, each after its 查询 with a value (the find form closed; each
    // analysis with a filter that selects fewer rows than its form's own, the stock views on both
    // pages, the second shown), sorted by its row key downwards and a row chosen; then 连接 to a set
    // whose rows differ (another file moved in on the embedded server; on PostgreSQL the same
    // database changed by another session). Each window is read again in place: each of its pages
    // shows the rows its query selects there, by a statement of this test, in its sort, the chosen
    // row current; 公司信息设置 and 数据清空 are opened again and named so in the one message.
    void everyMenuWindowShowsTheNewRowsUnderItsQuery()
    {
        const bool anotherFile = !kvtest::wantsPostgres();
        seedWindows(m_set->db());
        const QStringList reopenedClasses{QStringLiteral("Tsp_gsxxsz_frm"), QStringLiteral("Tsp_sjqk_frm")};
        QList<MenuWindow> windows;
        for (const FormEntry &e : FormRegistry::instance().entries()) {
            if (e.kind != OpenKind::MdiChild)
                continue;
            MenuWindow w;
            w.className = e.className;
            w.form = open(e.className);
            QVERIFY2(w.form, qPrintable(e.className));
            w.title = m_main->openChild(e.className)->windowTitle();
            if (describe(w)) {
                for (const MenuPage &p : std::as_const(w.pages)) {
                    const QString where = named(w, p);
                    QVERIFY2(p.grid && p.find, qPrintable(where));
                    const QString problem = runFind(p);
                    QVERIFY2(problem.isEmpty(), qPrintable(where + QStringLiteral(": ") + problem));
                    for (const QString &f : p.key)
                        QVERIFY2(p.grid->columnIndex(f) >= 0 || p.grid->rows().fieldIndex(f) >= 0, qPrintable(where + QStringLiteral(" lacks ") + f));
                    // The rows its query selects here.
                    showsTheSelectedRows(where, p);
                    if (QTest::currentTestFailed())
                        return;
                    p.grid->setSortMarkers({{p.key.first(), true}});  // downwards
                    int at = -1;
                    for (int row = 0; row < p.grid->rowCount(); ++row)
                        if (keyAt(p.grid, row, p.key) == p.chosen)
                            at = row;
                    QVERIFY2(at >= 0, qPrintable(where + QStringLiteral(" lacks ") + p.chosen));
                    p.grid->setCurrentRow(at);
                }
            } else {
                QVERIFY2(reopenedClasses.contains(w.className) || w.className == QLatin1String("Tsp_qxsz_frm"), qPrintable(w.className));
            }
            windows << w;
        }
        QVERIFY(windows.size() > 60);

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [&](Database &db) {
            if (anotherFile)
                seedWindows(db);
            changeWindows(db);
        });
        // One message: the windows opened again, nothing else.
        QStringList lines{QStringLiteral("数据库已经重新连接,各窗口显示的是数据库中现在的数据。")};
        for (const MenuWindow &w : windows)
            if (reopenedClasses.contains(w.className))
                lines << QStringLiteral("“%1”已经重新打开,原来的查询条件、当前行和还没有保存的修改没有保留!").arg(w.title);
        QCOMPARE(reconnectMessages(dialogs), QStringList{lines.join(QLatin1Char('\n'))});
        for (const QString &t : dialogs.texts())
            QVERIFY2(!t.contains(QStringLiteral("错误")), qPrintable(t));
        for (const MenuWindow &w : windows) {
            QMdiSubWindow *sub = m_main->openChild(w.className);
            QVERIFY2(sub, qPrintable(w.className + QStringLiteral(" is gone")));
            if (reopenedClasses.contains(w.className)) {
                QVERIFY2(!w.form, qPrintable(w.className + QStringLiteral(" was not opened again")));
                continue;
            }
            QVERIFY2(w.form && sub->widget() == w.form, qPrintable(w.className + QStringLiteral(" was opened again")));
            for (const MenuPage &p : w.pages) {
                const QString where = named(w, p);
                const QStringList shown = shownKeys(p.grid, p.key);
                // In its sort: the key downwards.
                for (int i = 1; i < shown.size(); ++i)
                    QVERIFY2(p.grid->value(p.grid->displayOrder()[i - 1], p.key.first()).toString()
                                 >= p.grid->value(p.grid->displayOrder()[i], p.key.first()).toString(),
                             qPrintable(where + QStringLiteral(": ") + shown.join(QLatin1Char(','))));
                showsTheSelectedRows(where, p);
                if (QTest::currentTestFailed())
                    return;
                QVERIFY2(p.grid->currentRow() >= 0 && keyAt(p.grid, p.grid->currentRow(), p.key) == p.chosen,
                         qPrintable(where + QStringLiteral(": ") + (p.grid->currentRow() >= 0 ? keyAt(p.grid, p.grid->currentRow(), p.key) : QString())));
            }
        }
    }

    // Windows whose read fails at 连接 (their table is gone from the set) tell their own failure and
    // are empty; the last message names them as empty, with the window opened again.
    void windowsThatCannotReadAreNamed()
    {
        const bool anotherFile = !kvtest::wantsPostgres();
        QPointer<FlatListForm> methods = qobject_cast<FlatListForm *>(open(QStringLiteral("Tsp_jzfs_frm")));
        QPointer<stockviews::Tsp_spkc_frm> stock = qobject_cast<stockviews::Tsp_spkc_frm *>(open(QStringLiteral("Tsp_spkc_frm")));
        QPointer<FlatListForm> units = qobject_cast<FlatListForm *>(open(QStringLiteral("Tsp_dw_frm")));
        QVERIFY(methods && stock && units && open(QStringLiteral("Tsp_gsxxsz_frm")));
        const QString methodsTitle = m_main->openChild(QStringLiteral("Tsp_jzfs_frm"))->windowTitle();
        const QString stockTitle = m_main->openChild(QStringLiteral("Tsp_spkc_frm"))->windowTitle();
        const QString companyTitle = m_main->openChild(QStringLiteral("Tsp_gsxxsz_frm"))->windowTitle();
        m_set->db().exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl) VALUES ('SP01', 'CK001', 5)"));
        m_set->db().exec(QStringLiteral("INSERT INTO sp_jzfsb (jzfs) VALUES ('支票')"));
        m_set->db().exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('箱')"));
        stock->showAllWhole();
        methods->showAll();
        QVERIFY(stock->whole->grid->rowCount() > 0);
        QVERIFY(methods->grid()->rowCount() > 0);

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [&](Database &db) {
            if (anotherFile)
                db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('箱')"));
            db.exec(QStringLiteral("DROP TABLE sp_jzfsb"));
            db.exec(QStringLiteral("DROP TABLE sp_spkcb"));
        });
        QVERIFY(methods && stock && units);
        QCOMPARE(methods->grid()->rowCount(), 0);
        QCOMPARE(stock->whole->grid->rowCount(), 0);
        QVERIFY(units->grid()->rowCount() > 0);
        const QStringList told = reconnectMessages(dialogs);
        QCOMPARE(told.size(), 1);
        QCOMPARE(dialogs.lastText(), told.first());
        QCOMPARE(told.first(), QStringLiteral("数据库已经重新连接,但下列窗口没有读到全部数据:\n“%1”(现在是空的)\n“%2”(现在是空的)\n"
                                              "“%3”已经重新打开,原来的查询条件、当前行和还没有保存的修改没有保留!")
                                   .arg(methodsTitle, stockTitle, companyTitle));
    }
    // A window that read part of what it shows at 连接, or one opened again whose opening read
    // fails: the last message names it with what it lacks, or that it closed, never as empty; the
    // part it read shows the stored rows, the part it lacks is empty.
    void partlyReadWindowsAreNamed_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");  // dropped meanwhile
        QTest::addColumn<QString>("named");  // its line in the message
        QTest::addColumn<QStringList>("rows");  // the codes it shows after (sorted); none: closed
        QTest::newRow("公司信息设置 opened again, its list unread")
            << "Tsp_gsxxsz_frm" << "sp_gsxxb" << "“公司信息设置”(已经关闭)" << QStringList();
        QTest::newRow("商品入库管理, the lines unread")
            << "Tsp_sprkgl_frm" << "sp_sprkjlb" << "“商品入库管理”(明细没有读到)"
            << QStringList{"KJ2503010001", "KJ2503010002", "KJ2503010003", "KJ2503010004"};
        QTest::newRow("商品信息, the category tree unread")
            << "Tsp_sp_frm" << "sp_flb" << "“商品信息”(商品分类信息没有读到)"
            << QStringList{"SP01", "SP02", "SP03", "SP04", "SP05", "SP06", "SP07", "SP08", "SP09"};
        QTest::newRow("人员信息, the department tree unread")
            << "Tsp_ry_frm" << "sp_bmb" << "“人员信息”(部门信息没有读到)" << QStringList{"RY01", "RY02"};
        QTest::newRow("商品库存信息, 子仓库 unread")
            << "Tsp_spkc_frm" << "sp_ckb" << "“商品库存信息”(“子仓库”页没有读到)" << QStringList{"SP01", "SP02"};
    }
    void partlyReadWindowsAreNamed()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, named);
        QFETCH(QStringList, rows);
        m_set->db().exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, ryty, bmbh, rybm) values ('RY01', '李一', 'N', '00000001', '仓储部'), "
                                        "('RY02', '张二', 'N', '00000001', '仓储部')"));
        m_set->db().exec(QStringLiteral("insert into sp_bmb (bmbh, bmmc) values ('00000001', '仓储部')"));
        m_set->db().exec(QStringLiteral("insert into sp_flb (flbh, flmc) values ('00000001', '食品')"));
        m_set->db().exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values ('SP01', 'CK001', 5), ('SP02', 'CK001', 3)"));
        QPointer<QWidget> form = open(window);
        QVERIFY(form);
        // The grid of what it read and the part it lacks, each as it stands.
        ListGrid *grid = nullptr;
        QString key;
        std::function<int()> lacking = [] { return 0; };
        if (auto *list = qobject_cast<DocumentListForm *>(form)) {
            grid = list->headerGrid();
            key = QStringLiteral("djbh");
            QVERIFY(list->lineGrid()->rowCount() > 0);
            lacking = [list] { return list->lineGrid()->rowCount(); };
        } else if (auto *goodsList = qobject_cast<goods::Tsp_sp_frm *>(form)) {
            grid = goodsList->goodsGrid;
            key = QStringLiteral("spbh");
            lacking = [goodsList] { return goodsList->tree->topLevelItemCount(); };
        } else if (auto *master = qobject_cast<masterlist::MasterListForm *>(form)) {
            grid = master->rows().grid();
            key = QStringLiteral("rybh");
            QTreeWidget *tree = form->findChild<QTreeWidget *>();
            QVERIFY(tree);
            lacking = [tree] { return tree->topLevelItemCount(); };
        } else if (auto *stock = qobject_cast<stockviews::Tsp_spkc_frm *>(form)) {
            grid = stock->whole->grid;
            key = QStringLiteral("spbh");
            stock->tabs->setCurrentIndex(1);  // 子仓库 shown, and read
            lacking = [stock] { return stock->perWarehouse->grid->rowCount(); };
        }
        if (!rows.isEmpty()) {
            QVERIFY(grid);
            QVERIFY2(lacking() > 0, "the part to lack is not read before");
        }

        ScriptedDialogs dialogs;
        reconnectAfter(false, [&](Database &db) { db.exec(QStringLiteral("DROP TABLE ") + table); });
        // Its own failure told, then the one message.
        QVERIFY2(dialogs.texts().size() >= 2, qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(reconnectMessages(dialogs), QStringList{QStringLiteral("数据库已经重新连接,但下列窗口没有读到全部数据:\n") + named});
        QCOMPARE(dialogs.lastText(), reconnectMessages(dialogs).first());
        if (rows.isEmpty()) {
            QVERIFY(!form);
            QVERIFY(!m_main->openChild(window));
            return;
        }
        QVERIFY2(form, "the window was opened again instead of read in place");
        QStringList shown = column(grid, key);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, rows);
        QCOMPARE(lacking(), 0);
    }
    // The master lists (one of each design) and the operation log, a row chosen, the set changed under them: after 连接
    // the same window shows the stored rows of its last read, the chosen row current while it is
    // there, with no word.
    void masterListsShowTheStoredRows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("insert");  // a row of the list's table: code, name
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("anotherFile");
        const QList<QStringList> lists{
            {"仓库信息", "Tsp_ck_frm", "insert into sp_ckb (ckbh, ckmc) values (?, ?)", "sp_ckb", "ckbh"},
            {"人员信息", "Tsp_ry_frm", "insert into sp_ryb (rybh, ryxm, ryty) values (?, ?, 'N')", "sp_ryb", "rybh"},
            {"往来单位信息", "Tsp_wldw_frm", "insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dh, ty) values (?, ?, '', '', '1', 'N')",
             "sp_wldwb", "wldwbh"},
            {"商品信息", "Tsp_sp_frm", "insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')", "sp_spb", "spbh"},
            {"操作日志", "Tsp_czrz_frm", "insert into sp_czrzb (czrq, czybh, czyxm, nrms) values ('2025-03-01 08:00:00', ?, ?, '测试')",
             "sp_czrzb", "czybh"},
        };
        for (bool anotherFile : {false, true})
            for (const QStringList &l : lists)
                QTest::addRow("%s, %s", qPrintable(l[0]), anotherFile ? "another set moved in" : "the same set changed")
                    << l[1] << l[2] << l[3] << l[4] << anotherFile;
    }
    void masterListsShowTheStoredRows()
    {
        QFETCH(QString, window);
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(bool, anotherFile);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        const auto add = [&](Database &db, const QStringList &codes) {
            for (const QString &c : codes)
                db.exec(insert, {c, QStringLiteral("甲") + c});
        };
        add(m_set->db(), {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
        QPointer<QWidget> form = open(window);
        QVERIFY(form);
        ListGrid *grid = nullptr;
        if (auto *master = qobject_cast<masterlist::MasterListForm *>(form))
            grid = master->rows().grid();
        else if (auto *flat = qobject_cast<FlatListForm *>(form))
            grid = flat->grid();
        else if (auto *goodsList = qobject_cast<goods::Tsp_sp_frm *>(form))
            grid = goodsList->goodsGrid;
        else if (auto *log = qobject_cast<admin::Tsp_czrz_frm *>(form))
            grid = log->grid;
        QVERIFY(grid);
        QStringList stored = column(grid, code);
        QVERIFY2(stored.contains(QStringLiteral("T1")) && stored.contains(QStringLiteral("T2")), qPrintable(stored.join(QLatin1Char(','))));
        grid->setCurrentRow(grid->displayOrder().at(stored.indexOf(QStringLiteral("T2"))));

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [&](Database &db) {
            // The set moved in holds the same rows under the same keys (the log's numbers too).
            if (anotherFile)
                add(db, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
            db.exec(QStringLiteral("delete from %1 where %2 = 'T1'").arg(table, code));
            add(db, {QStringLiteral("T0")});
        });
        QVERIFY2(form, "the list was opened again instead of read in place");
        QCOMPARE(reconnectMessages(dialogs), QStringList());
        stored.removeOne(QStringLiteral("T1"));
        stored << QStringLiteral("T0");
        QStringList shown = column(grid, code);
        std::sort(stored.begin(), stored.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, stored);
        // Not where a read puts the current row by itself.
        QVERIFY(column(grid, code).indexOf(QStringLiteral("T2")) > 0);
        QCOMPARE(grid->currentValue(code).toString(), QStringLiteral("T2"));
    }

    // 权限设置 in the middle of 修改 (every right ticked, not saved) on either page, the set changed
    // under it: after 连接 the window stays, its ticks are the stored rights of the operator or role
    // it showed, 修改 is over, and the message says the edit was dropped.
    void rightsEditorDropsItsEditTold_data()
    {
        QTest::addColumn<bool>("anotherFile");
        QTest::addColumn<bool>("rolesPage");
        for (bool anotherFile : {false, true})
            for (bool roles : {false, true})
                QTest::addRow("%s, %s", anotherFile ? "another set moved in" : "the same set changed", roles ? "a role" : "an operator")
                    << anotherFile << roles;
    }
    void rightsEditorDropsItsEditTold()
    {
        QFETCH(bool, anotherFile);
        QFETCH(bool, rolesPage);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        QPointer<admin::Tsp_qxsz_frm> form = qobject_cast<admin::Tsp_qxsz_frm *>(open(QStringLiteral("Tsp_qxsz_frm")));
        QVERIFY(form);
        admin::CheckTreeView *tree = rolesPage ? form->roleTree : form->opTree;
        QPushButton *modify = rolesPage ? form->roleModify : form->opModify, *save = rolesPage ? form->roleSave : form->opSave;
        form->pages->setCurrentIndex(rolesPage ? 1 : 0);
        QVERIFY(rolesPage ? form->selectRole(QStringLiteral("仓管")) : form->selectOperator(QStringLiteral("001")));
        const auto ticked = [&] {
            QStringList on;
            for (int i = 0; i < tree->model().size(); ++i)
                if (tree->model().node(i).state == admin::On)
                    on << tree->model().node(i).key;
            return on;
        };
        QCOMPARE(ticked(), QStringList());
        modify->click();
        QVERIFY(save->isEnabled());
        (rolesPage ? form->roleAll : form->opAll)->click();
        QCOMPARE(ticked().size(), tree->model().size());
        const QString first = tree->model().node(0).key;
        QVERIFY(!first.isEmpty());

        ScriptedDialogs dialogs;
        // Meanwhile the first right was granted, and stored.
        reconnectAfter(anotherFile, [&](Database &db) {
            if (rolesPage)
                db.exec(QStringLiteral("update sp_jsqxb set jsqx = ? where jsmc = '仓管'"), {first + QStringLiteral("_2/")});
            else
                db.exec(QStringLiteral("update sp_czyb set czyqx = ? where czybh = '001'"), {first + QStringLiteral("_2/")});
        });
        QVERIFY2(form, "权限设置 was opened again instead of read in place");
        QCOMPARE(reconnectMessages(dialogs),
                 QStringList{QStringLiteral("数据库已经重新连接,各窗口显示的是数据库中现在的数据。\n"
                                            "“权限设置”中还没有保存的修改已经放弃,请重新修改!")});
        QCOMPARE(form->pages->currentIndex(), rolesPage ? 1 : 0);
        QCOMPARE(rolesPage ? form->selectedRole() : form->selectedOperator(), rolesPage ? QStringLiteral("仓管") : QStringLiteral("001"));
        QCOMPARE(ticked(), QStringList{first});
        QVERIFY(!save->isEnabled());
        QVERIFY(modify->isEnabled());
        QVERIFY(!tree->isEditable());
        // 修改 again edits the stored rights; saving them stores them.
        modify->click();
        QVERIFY(save->isEnabled());
        dialogs.answers = {true};
        save->click();
        QCOMPARE(rolesPage ? SessionDb().scalar(QStringLiteral("select jsqx from sp_jsqxb where jsmc = '仓管'")).toString()
                           : SessionDb().scalar(QStringLiteral("select czyqx from sp_czyb where czybh = '001'")).toString(),
                 tree->model().rightsString());
        QVERIFY(tree->model().rightsString().startsWith(first + QStringLiteral("_2/")));
    }

    // A report, an analysis and a stock view after their query ran (the view's 库存数量 item >0
    // chosen): after 连接 each shows the same query run again on the set as it is now, with no word
    // (nothing was lost).
    void resultsRunAgain_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("anotherFile");
        QTest::addColumn<QStringList>("before");  // spbh and the quantity of each row
        QTest::addColumn<QStringList>("after");
        const QStringList sales{"SP01 3"}, salesAfter{"SP01 7", "SP02 5"};
        for (bool anotherFile : {false, true}) {
            const char *how = anotherFile ? "another set moved in" : "the same set changed";
            QTest::addRow("销售出货日报表, %s", how) << "Tsp_xschrbb_frm" << anotherFile << sales << salesAfter;
            QTest::addRow("商品销售汇总表, %s", how) << "Tsp_spxshz_frm" << anotherFile << sales << salesAfter;
            QTest::addRow("商品库存信息 >0, %s", how) << "Tsp_spkc_frm" << anotherFile << QStringList{"SP01 5"} << QStringList{"SP02 3", "SP03 4"};
        }
    }
    void resultsRunAgain()
    {
        QFETCH(QString, window);
        QFETCH(bool, anotherFile);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        m_set->db().exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values ('SP01', 'CK001', 5), ('SP02', 'CK001', 0)"));
        QPointer<QWidget> form = open(window);
        QVERIFY(form);
        ListGrid *grid = nullptr;
        QString quantity = QStringLiteral("sumsl");
        QComboBox *filter = nullptr;
        if (auto *report = qobject_cast<DocumentReportForm *>(form)) {
            std::unique_ptr<QDialog> find(report->createFindForm());
            auto *period = qobject_cast<PeriodFindForm *>(find.get());
            QVERIFY(period);
            period->date->setDate(QDate::currentDate());
            QVERIFY(period->confirm());
            grid = report->grid;
        } else if (auto *analysis = qobject_cast<analysis::AnalysisForm *>(form)) {
            std::unique_ptr<QDialog> find(analysis->createFindForm());
            auto *f = qobject_cast<analysis::AnalysisFindForm *>(find.get());
            QVERIFY(f);
            QVERIFY(f->run());
            grid = analysis->grid;
        } else {
            auto *view = qobject_cast<stockviews::Tsp_spkc_frm *>(form);
            QVERIFY(view);
            filter = view->whole->quantityFilter;
            filter->setCurrentText(QStringLiteral(">0"));
            grid = view->whole->grid;
            quantity = QStringLiteral("sumkcsl");
        }
        const auto shown = [&] {
            QStringList out;
            for (int row : grid->displayOrder())
                out << grid->value(row, QStringLiteral("spbh")).toString() + QLatin1Char(' ')
                           + QString::number(grid->value(row, quantity).toDouble());
            return out;
        };
        QCOMPARE(shown(), before);

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [](Database &db) {
            addSale(db, QStringLiteral("XC2503010002"), QStringLiteral("SP02"), 5);
            db.exec(QStringLiteral("update sp_xschjlb set sl = 7, je = 14 where djbh = 'XC2503010001'"));
            db.exec(QStringLiteral("delete from sp_spkcb"));
            db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values ('SP01', 'CK001', 0), ('SP02', 'CK001', 3), ('SP03', 'CK001', 4)"));
        });
        QVERIFY2(form, "the window was opened again instead of run again");
        QCOMPARE(reconnectMessages(dialogs), QStringList());
        QCOMPARE(shown(), after);
        if (filter)
            QCOMPARE(filter->currentText(), QStringLiteral(">0"));
    }
};

QTEST_MAIN(TestReconnectReads)
#include "test_reconnect_reads.moc"
