// The stock-take's lines and entry forms: the line rules through the masks, sums kept on every
// change, the four price variants of the load, the save's checks, and the forms driven as a user.
#include "stocktakefixture.h"
#include "testdb.h"
#include "../gridkit/gridwhole.h"
#include "docs/storedview.h"

#include "platform/dialogs.h"
#include "platform/grid/footerstrip.h"
#include "platform/report/report.h"
#include "shell/helpers.h"
#include "stock/family/glsz_frm.h"
#include "stock/adjust/stocktake/ckselect_frm.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/posting/stocktakereplace.h"
#include "stock/reports/documentprint.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTimer>
#include <QApplication>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// A picture of the form in KORVANE_SHOTS, when it is set.
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, QString::fromLatin1(name), kvtest::engineName()));
}
} // namespace

using namespace kv;
using namespace postingtest;
using namespace stocktaketest;

namespace {

StockTakeLine bookLine(const QString &spbh, double kcsl, double qcsl, double dj)
{
    StockTakeLine l;
    l.spbh = spbh;
    l.kcsl = l.pdsl = kcsl;
    l.qcsl = qcsl;
    l.dj = dj;
    l.kcje = l.pdje = kcsl * dj;
    l.qcje = qcsl * dj;
    return l;
}

// W1 仓库1: G1 10/1, G2 4/0, G3 2/0; G1..G3 priced 1, 2, 3 (cost), +1 purchase, +2 sale. W2 is empty.
void standardWarehouse(Database &db)
{
    addWarehouse(db, "W1", "仓库1");
    addWarehouse(db, "W2", "仓库2");
    for (int i = 1; i <= 5; ++i)
        addGoods(db, QStringLiteral("G%1").arg(i), i);
    addGoods(db, "GS", 1, "Y");
    setStock(db, "G2", "W1", 4, 0);
    setStock(db, "G1", "W1", 10, 1);
    setStock(db, "G3", "W1", 2, 0);
}

QToolButton *button(QWidget *form, const char *name) { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }
QLineEdit *edit(QWidget *form, const char *name) { return form->findChild<QLineEdit *>(QString::fromLatin1(name)); }

} // namespace

class TestStockTakeEntry : public QObject {
    Q_OBJECT
private slots:
    void init() { standardSettings(); }
    void initTestCase() { registerStockTakeForms(); }
    void lineRules_data();
    void lineRules();
    void sumsFollowEveryChange();
    void loadPriceVariants_data();
    void loadPriceVariants();
    void saveChecksInsideTheTransaction();
    void addFormAsAUserDrivesIt();
    void warehousePickerTakesEnter_data();
    void warehousePickerTakesEnter();
    void warehousePickerDropsItsListWhileTyping();
    void figuresShowWhole_data();
    void figuresShowWhole();
    void modifyFormAddsALine();
    void settingsAndStaffReachTheForms();
    void printFillsTheMemosOrSaysWhy();
    void formShowsWhatItsSaveStored_data();
    void formShowsWhatItsSaveStored();
    void modifyFormOpensWithItsTotals_data();
    void modifyFormOpensWithItsTotals();
};

void TestStockTakeEntry::lineRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<double>("pdsl");
    QTest::addColumn<double>("sysl");
    QTest::addColumn<double>("pdje");
    QTest::addColumn<double>("syje");
    QTest::addColumn<double>("qcje");
    const QString count = QStringLiteral("必须为不能小于零的小数类型的盘点数量!");
    // The line: book 10, opening 1, price 2.5.
    QTest::newRow("more") << "pdsl" << "12" << "" << 12.0 << 2.0 << 30.0 << 5.0 << 2.5;
    QTest::newRow("rounded by the quantity mask") << "pdsl" << "3.456" << "" << 3.46 << -6.54 << 8.65 << -16.35 << 2.5;
    QTest::newRow("empty is 0") << "pdsl" << "" << "" << 0.0 << -10.0 << 0.0 << -25.0 << 2.5;
    QTest::newRow("negative count") << "pdsl" << "-1" << count << 10.0 << 0.0 << 25.0 << 0.0 << 2.5;
    QTest::newRow("no number") << "pdsl" << "abc" << count << 10.0 << 0.0 << 25.0 << 0.0 << 2.5;
    QTest::newRow("price") << "dj" << "3.005" << "" << 10.0 << 0.0 << 30.1 << 0.0 << 3.01;
    QTest::newRow("negative price") << "dj" << "-2" << "必须为不能小于零的小数类型的单价!" << 10.0 << 0.0 << 25.0 << 0.0 << 2.5;
}

void TestStockTakeEntry::lineRules()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, refused);
    StockTakeLines lines;
    lines.reset({bookLine("G1", 10, 1, 2.5)});
    QString message;
    try {
        lines.edit(0, StockTakeLines::Field(StockTakeLines::fieldOf(field)), typed);
    } catch (const LineRefused &e) {
        message = e.message();
    }
    QCOMPARE(message, refused);
    const StockTakeLine &l = lines.line(0);
    QTEST(l.pdsl, "pdsl");
    QTEST(l.sysl, "sysl");
    QTEST(l.pdje, "pdje");
    QTEST(l.syje, "syje");
    QTEST(l.qcje, "qcje");
    QCOMPARE(lines.sum(StockTakeLines::PdjeSum), l.pdje);
    QCOMPARE(lines.sum(StockTakeLines::SyjeSum), l.syje);
}

void TestStockTakeEntry::sumsFollowEveryChange()
{
    // A seeded run of edits, deletes and appends over a large count: the kept sums equal the sums
    // added up again, and the model only ever reports the changed rows.
    std::vector<StockTakeLine> loaded;
    for (int i = 0; i < 5000; ++i)
        loaded.push_back(bookLine(QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')), i % 97, i % 13, (i % 7) + 0.5));
    StockTakeLines lines;
    StockTakeModel model(lines, StockTakeModel::entryColumns());
    StockTakeFooterModel footer(model);
    lines.reset(std::move(loaded));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QRandomGenerator rng(31);
    int edits = 0;
    for (int step = 0; step < 600; ++step) {
        const int row = rng.bounded(lines.size());
        switch (step % 10) {
        case 0: lines.remove(row); break;
        case 1: lines.appendLine({{QStringLiteral("spbh"), QStringLiteral("N%1").arg(step)}, {QStringLiteral("dj"), QStringLiteral("1.5")}}); break;
        default: {
            const int pdsl = model.columnOf(StockTakeLines::Pdsl), dj = model.columnOf(StockTakeLines::Dj);
            const bool price = step % 3 == 0;
            QVERIFY(model.setData(model.index(row, price ? dj : pdsl),
                                  QString::number(rng.bounded(10000) / 100.0, 'f', 3), Qt::EditRole));
            ++edits;
        }
        }
    }
    QCOMPARE(resets.count(), 0);
    QCOMPARE(changes.count(), edits);
    double sums[4] = {0, 0, 0, 0};
    for (int i = 0; i < lines.size(); ++i) {
        sums[0] += lines.line(i).qcje;
        sums[1] += lines.line(i).kcje;
        sums[2] += lines.line(i).pdje;
        sums[3] += lines.line(i).syje;
    }
    for (int a = 0; a < 4; ++a)
        QVERIFY2(qAbs(lines.sum(StockTakeLines::Amount(a)) - sums[a]) < 1e-6, qPrintable(QString::number(a)));
    QCOMPARE(footer.footerText(StockTakeLines::Spbh, 1), QString::number(lines.size()));
    QCOMPARE(footer.footerText(StockTakeLines::Pdje, 0), QStringLiteral("总额"));
    QCOMPARE(footer.footerText(StockTakeLines::Pdje, 1), FormatWithMask(sums[2], SystemSettings.ze));
    // A non-editable column refuses the edit.
    QVERIFY(!model.setData(model.index(0, model.columnOf(StockTakeLines::Kcsl)), QStringLiteral("1"), Qt::EditRole));
}

void TestStockTakeEntry::loadPriceVariants_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("price");  // of G1, cost 1
    QTest::newRow("cost") << "1" << 1.0;
    QTest::newRow("purchase") << "2" << 2.0;
    QTest::newRow("sale") << "3" << 3.0;
    QTest::newRow("zero") << "4" << 0.0;
    QTest::newRow("other: cost") << "9" << 1.0;
}

void TestStockTakeEntry::loadPriceVariants()
{
    QFETCH(QString, source);
    QFETCH(double, price);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    setStock(db, "GX", "W1", 1, 0);  // goods deleted since: no goods columns, no price
    const std::vector<StockTakeLine> lines = StockTakeService(db).loadWarehouse(QStringLiteral("仓库1"), source);
    QCOMPARE(int(lines.size()), 4);
    QStringList order;
    for (const StockTakeLine &l : lines)
        order << l.spbh;
    QCOMPARE(order, (QStringList{"G1", "G2", "G3", "GX"}));
    const StockTakeLine &g1 = lines[0];
    QCOMPARE(g1.dj, price);
    QCOMPARE(g1.kcsl, 10.0);
    QCOMPARE(g1.pdsl, 10.0);
    QCOMPARE(g1.qcsl, 1.0);
    QCOMPARE(g1.kcje, 10 * price);
    QCOMPARE(g1.pdje, 10 * price);
    QCOMPARE(g1.qcje, price);
    QCOMPARE(g1.sysl, 0.0);
    QCOMPARE(g1.spmc, QStringLiteral("商品G1"));
    QCOMPARE(lines[3].spmc, QString());
    QCOMPARE(lines[3].priced, source == QLatin1String("4"));
    QVERIFY(StockTakeService(db).loadWarehouse(QStringLiteral("仓库2"), source).empty());
}

void TestStockTakeEntry::saveChecksInsideTheTransaction()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    StockTakeService s(db);
    DocumentHeaderInput in;
    in.date = QDate(2025, 3, 10);
    in.warehouse = QStringLiteral("仓库1");
    CheckedHeader checked;
    QVERIFY(s.check(in, &checked).ok);
    QCOMPARE(checked.warehouseCode, QStringLiteral("W1"));
    auto nothingWritten = [&] {
        return db.scalar("SELECT COUNT(*) FROM sp_sppdb").toInt() == 0 && db.scalar("SELECT COUNT(*) FROM sp_sppdjlb").toInt() == 0
            && !db.scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KP'").isValid();
    };
    // Stock gone negative loads as a negative count: refused at the save, nothing left behind.
    setStock(db, "G4", "W1", -2, 0);
    StockTakeLines lines;
    lines.reset(s.loadWarehouse(in.warehouse, QStringLiteral("1")));
    StockTakeService::Result r = s.saveNew(in, checked, lines);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, QStringLiteral("商品编号G4的盘点数量不能小于0!"));
    QVERIFY(nothingWritten());
    lines.edit(lines.locateGoods("G4"), StockTakeLines::Pdsl, 0);
    // A goods deleted since its stock row was written has no price until its line is edited.
    setStock(db, "GX", "W1", 1, 0);
    lines.reset(s.loadWarehouse(in.warehouse, QStringLiteral("1")));
    lines.edit(lines.locateGoods("G4"), StockTakeLines::Pdsl, 0);
    r = s.saveNew(in, checked, lines);
    QCOMPARE(r.message, QStringLiteral("保存商品编号GX时出现错误!"));
    QVERIFY(nothingWritten());
    lines.edit(lines.locateGoods("GX"), StockTakeLines::Pdsl, 1);
    r = s.saveNew(in, checked, lines);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_sppdjlb WHERE djbh = ?", {r.number}).toInt(), 5);
    QCOMPARE(db.scalar("SELECT ckbh FROM sp_sppdb WHERE djbh = ?", {r.number}).toString(), QStringLiteral("W1"));
    // ze is the 盘点金额 sum: 10*1 + 4*2 + 2*3 + 0 + 0.
    QCOMPARE(db.scalar("SELECT ze FROM sp_sppdb WHERE djbh = ?", {r.number}).toDouble(), 24.0);
    QVERIFY(r.number.startsWith(QStringLiteral("KP")));
    // Required staff member and unknown warehouse: the family's messages.
    in.required.insert(QStringLiteral("jbr"));
    QCOMPARE(s.check(in, &checked).message, QStringLiteral("经办人编号不能为空!"));
    in.required.clear();
    in.warehouse = QStringLiteral("仓库9");
    QCOMPARE(s.check(in, &checked).message, QStringLiteral("盘点仓库不存在!"));
}

// Enter in the warehouse box with its list closed is 确定, sent where X sends it: to the widget
// that has the focus once the picker is open.
void TestStockTakeEntry::warehousePickerTakesEnter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("a warehouse, Return") << "仓库1" << int(Qt::Key_Return) << "";
    QTest::newRow("a warehouse, keypad Enter") << "仓库2" << int(Qt::Key_Enter) << "";
    QTest::newRow("unknown, Return") << "仓库9" << int(Qt::Key_Return) << "盘点仓库不存在!";
    QTest::newRow("empty, keypad Enter") << "" << int(Qt::Key_Enter) << "盘点仓库不能为空!";
}

void TestStockTakeEntry::warehousePickerTakesEnter()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    standardWarehouse(a.db());
    ScriptedDialogs dialogs;
    Tsp_ckselect_frm picker(a.db());
    bool active = false, focusInBox = false;
    // The picker runs modally, as its caller shows it; the keys go in once it is up.
    QTimer::singleShot(0, &picker, [&] {
        active = QTest::qWaitForWindowActive(&picker);
        focusInBox = picker.combo()->hasFocus();
        picker.combo()->lineEdit()->setText(typed);
        if (QWidget *focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key(key));
        if (picker.isVisible())
            picker.reject();
    });
    picker.exec();
    QVERIFY(active);
    QVERIFY(focusInBox);
    if (message.isEmpty()) {
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QVERIFY(pickAccepted(PickedWarehouse));
        QCOMPARE(PickedWarehouse.text, typed);
    } else {
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        QVERIFY(!pickAccepted(PickedWarehouse));
    }
}

// The picker's list drops down as the name is typed, 20 rows high, and the keys stay in the box.
void TestStockTakeEntry::warehousePickerDropsItsListWhileTyping()
{
    KV_FRESH_ACCOUNT_SET(a);
    for (int i = 1; i <= 25; ++i)
        addWarehouse(a.db(), QStringLiteral("CK%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("%1号仓库").arg(i));
    ScriptedDialogs dialogs;
    Tsp_ckselect_frm picker(a.db());
    bool dropped = false;
    int listed = 0, rows = 0;
    QString typed;
    QTimer::singleShot(0, &picker, [&] {
        if (QTest::qWaitForWindowActive(&picker)) {
            // Keys go where X sends them: to the focus widget.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
            QAbstractItemView *list = picker.combo()->completer()->popup();
            dropped = list && list->isVisible();  // no list at all where the box only completes inline
            listed = dropped ? list->model()->rowCount() : 0;
            rows = picker.combo()->completer()->maxVisibleItems();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
            typed = picker.combo()->lineEdit()->text();
        }
        picker.reject();
    });
    picker.exec();
    QVERIFY(dropped);
    QCOMPARE(listed, 25);  // the whole list, the name that matches marked
    QCOMPARE(rows, 20);
    QVERIFY2(typed.startsWith(QStringLiteral("12")), qPrintable(typed));
}

void TestStockTakeEntry::figuresShowWhole_data()
{
    QTest::addColumn<bool>("modify");
    QTest::newRow("add form") << false;
    QTest::newRow("modify form") << true;
}

// The line grid and its two footer rows show every figure and code whole, on the add form and the
// modify form: a book of 10000005 at 99.99, one of 1 at 999999999.99 counted as 0 (a loss of
// 999999999.99), the generated set's codes and a 13-digit barcode.
void TestStockTakeEntry::figuresShowWhole()
{
    QFETCH(bool, modify);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    addWarehouse(db, "W1", "仓库1");
    addGoods(db, "SP000001", 99.99);
    addGoods(db, "SP000002", 999999999.99);
    db.exec("UPDATE sp_spb SET sptxm = '6901000000012' WHERE spbh = 'SP000001'");
    setStock(db, "SP000001", "W1", 10000005, 10000005);
    setStock(db, "SP000002", "W1", 1, 1);
    ScriptedDialogs dialogs;
    std::unique_ptr<Tsp_sppdgl_frm> list;
    std::unique_ptr<StockTakeEntryForm> form;
    if (modify) {
        QVERIFY(!saveCount(db, {{{QStringLiteral("SP000002"), 0}}, {}, {}}).isEmpty());
        list = std::make_unique<Tsp_sppdgl_frm>(db);
        form = std::make_unique<Tsp_sppdglupdate_frm>(db, list.get());
    } else {
        form = std::make_unique<Tsp_sppdgladd_frm>(db, nullptr);
    }
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (!modify) {
        QVERIFY(form->loadWarehouse(QStringLiteral("仓库1")));
        const QModelIndex count = form->lineModel()->index(form->lines().locateGoods(QStringLiteral("SP000002")),
                                                           form->lineModel()->columnOf(StockTakeLines::Pdsl));
        QVERIFY(form->lineModel()->setData(count, QStringLiteral("0"), Qt::EditRole));
    }
    QCoreApplication::processEvents();
    QTableView *v = form->lineView();
    QStringList shown;
    for (int r = 0; r < form->lines().size(); ++r)
        for (int c = 0; c < form->lineModel()->columnCount(); ++c) {
            const StockTakeLines::Field f = form->lineModel()->fieldAt(c);
            if (!StockTakeLines::isNumber(f) && f != StockTakeLines::Spbh && f != StockTakeLines::Sptxm)
                continue;
            const QString fault = gridwhole::cellFault(v, r, c);
            QVERIFY2(fault.isEmpty(), qPrintable(StockTakeLines::fieldName(f) + QStringLiteral(" ") + fault));
            shown << v->model()->index(r, c).data().toString();
        }
    for (int c = 0; c < form->lineModel()->columnCount(); ++c)
        for (int row = 0; row < 2; ++row) {
            const QString text = form->footerModel()->footerText(form->lineModel()->fieldAt(c), row);
            if (text.isEmpty())
                continue;
            v->scrollTo(v->model()->index(0, c));  // the footer cell shows under its column in sight
            QCoreApplication::processEvents();
            const QString fault = gridwhole::footerCellFault(form->footer(), c, row, text);
            QVERIFY2(fault.isEmpty(), qPrintable(StockTakeLines::fieldName(form->lineModel()->fieldAt(c)) + QStringLiteral(" ") + fault));
            shown << text;
        }
    shot(form.get(), modify ? "stocktake-figures-modify-right" : "stocktake-figures-add-right");
    v->scrollTo(v->model()->index(0, 0));
    // The texts that were cut, there and whole.
    for (const char *t : {"10000005", "999999999.99", "-999999999.99", "999900499.95", "1999900499.94", "6901000000012", "SP000001"})
        QVERIFY2(shown.contains(QLatin1String(t)), qPrintable(QLatin1String(t) + QStringLiteral(" not in ") + shown.join(QLatin1Char(' '))));
    shot(form.get(), modify ? "stocktake-figures-modify" : "stocktake-figures-add");
}

void TestStockTakeEntry::addFormAsAUserDrivesIt()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    ScriptedDialogs dialogs;
    Tsp_sppdgladd_frm form(db, nullptr);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("添加商品盘点"));
    // Only 盘仓库 and 退出 at first.
    for (const char *b : {"SpeedButton2", "SpeedButton3", "SpeedButton7", "SpeedButton8", "SpeedButton10", "SpeedButton6"})
        QVERIFY2(!button(&form, b)->isEnabled(), b);
    QVERIFY(button(&form, "SpeedButton1")->isEnabled());
    QVERIFY(!edit(&form, "Edit5")->isEnabled());
    // The warehouse picker refuses an unknown name, then takes 仓库1.
    Tsp_ckselect_frm &picker = form.warehousePicker();
    QCOMPARE(picker.combo()->count(), 2);
    picker.show();
    shot(&picker, "stocktake-ckselect");
    picker.hide();
    picker.combo()->setCurrentText(QStringLiteral("仓库9"));
    QVERIFY(!picker.confirm());
    QCOMPARE(dialogs.lastText(), QStringLiteral("盘点仓库不存在!"));
    QVERIFY(form.loadWarehouse(QStringLiteral("仓库1")));
    QCOMPARE(form.lines().size(), 3);
    QCOMPARE(edit(&form, "Edit3")->text(), QStringLiteral("仓库1"));
    QVERIFY(button(&form, "SpeedButton2")->isEnabled());
    QVERIFY(!button(&form, "SpeedButton3")->isEnabled());
    // A goods already counted is refused, by code and by barcode; a stopped one too.
    edit(&form, "Edit5")->setText(QStringLiteral("g1"));
    form.addLine();
    QCOMPARE(dialogs.lastText(), QStringLiteral("商品盘点中已经添加了这个商品编号!"));
    edit(&form, "Edit5")->clear();
    edit(&form, "Edit7")->setText(QStringLiteral("69G2"));
    form.addLine();
    QCOMPARE(dialogs.lastText(), QStringLiteral("商品盘点中已经添加了这个商品编号!"));
    edit(&form, "Edit7")->clear();
    edit(&form, "Edit5")->setText(QStringLiteral("GS"));
    form.addLine();
    QCOMPARE(dialogs.lastText(), QStringLiteral("此商品信息已停用!!"));
    edit(&form, "Edit5")->setText(QStringLiteral("G5"));
    form.addLine();
    QCOMPARE(form.lines().size(), 4);
    const StockTakeLine &added = form.lines().line(3);
    QCOMPARE(added.kcsl, 0.0);
    QCOMPARE(added.dj, 5.0);  // cost price
    // The grid: a counted quantity typed into the cell; the footer follows.
    QTableView *view = form.lineView();
    const QModelIndex cell = form.lineModel()->index(0, form.lineModel()->columnOf(StockTakeLines::Pdsl));
    QVERIFY(form.lineModel()->setData(cell, QStringLiteral("11"), Qt::EditRole));
    QCOMPARE(view->model()->data(cell).toString(), QStringLiteral("11"));
    QCOMPARE(form.footerModel()->footerText(StockTakeLines::Pdje, 1), QStringLiteral("25"));  // 11 + 8 + 6 + 0
    QVERIFY(!form.grab().isNull());
    shot(&form, "stocktake-add");
    // 删除全部, then an empty save: the question, No keeps everything.
    dialogs.answers = {true};
    form.removeAllLines();
    QCOMPARE(form.lines().size(), 0);
    QVERIFY(!button(&form, "SpeedButton6")->isEnabled());
    dialogs.answers = {false};
    QVERIFY(!form.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("仓库仓库1中没有任何数据,是否真的要保存?"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_sppdb").toInt(), 0);
    dialogs.answers = {true};
    QVERIFY(form.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
    QVERIFY(edit(&form, "Edit6")->text().startsWith(QStringLiteral("KP")));
    // Saved and locked: 盘仓库, 打印 and 退出 only.
    QVERIFY(!button(&form, "SpeedButton2")->isEnabled());
    QVERIFY(button(&form, "SpeedButton3")->isEnabled());
    QVERIFY(button(&form, "SpeedButton1")->isEnabled());
    QVERIFY(form.lineModel()->readOnly());
}

void TestStockTakeEntry::modifyFormAddsALine()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    const QString djbh = saveCount(db, {});
    QVERIFY(!djbh.isEmpty());
    ScriptedDialogs dialogs;
    Tsp_sppdgl_frm list(db);
    QCOMPARE(list.currentHeader().value("djbh").toString(), djbh);
    QCOMPARE(list.lineGrid()->rowCount(), 3);
    Tsp_sppdglupdate_frm form(db, &list);
    form.show();
    QCOMPARE(edit(&form, "Edit6")->text(), djbh);
    QCOMPARE(edit(&form, "Edit3")->text(), QStringLiteral("仓库1"));
    QCOMPARE(form.lines().size(), 3);
    edit(&form, "Edit5")->setText(QStringLiteral("G4"));
    form.addLine();
    form.lines().edit(0, StockTakeLines::Pdsl, 9);
    QVERIFY(form.save());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_sppdjlb WHERE djbh = ?", {djbh}).toInt(), 4);
    QCOMPARE(db.scalar("SELECT pdsl FROM sp_sppdjlb WHERE djbh = ? AND spbh = 'G1'", {djbh}).toDouble(), 9.0);
    QCOMPARE(list.lineGrid()->rowCount(), 4);
    QCOMPARE(list.lineGrid()->footerText(QStringLiteral("pdje"), 1), QStringLiteral("23"));  // 9 + 8 + 6 + 0
    QVERIFY(!list.grab().isNull());
    shot(&list, "stocktake-list");
}

// The entry settings as the operator keeps them (a stopped default refused, then a required staff
// member with the purchase price), and what the add and modify forms make of them; the ▼ staff
// picker fills both boxes.
void TestStockTakeEntry::settingsAndStaffReachTheForms()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    db.exec("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N'), ('RY02', '李四', 'Y'), ('RY03', '王五', 'N')");
    ScriptedDialogs dialogs;
    {
        Tsp_sppdglsz_frm settings(db);
        settings.show();
        QCOMPARE(settings.objectName(), QStringLiteral("Tsp_sppdglsz_frm"));
        QVERIFY(!settings.findChild<QCheckBox *>("CheckBox2"));  // no department, partner or contact
        QVERIFY(!settings.findChild<QCheckBox *>("CheckBox3"));
        QVERIFY(settings.findChild<QRadioButton *>("RadioButton1")->isChecked());
        edit(&settings, "Edit1")->setText("RY02");
        settings.confirm();
        QCOMPARE(dialogs.lastText(), QStringLiteral("这个人员信息已经被停用,不能再用!"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_kdszb WHERE gjz LIKE 'sppdgl%'").toInt(), 0);
        edit(&settings, "Edit1")->setText("RY01");
        settings.findChild<QCheckBox *>("CheckBox1")->setChecked(true);
        settings.findChild<QRadioButton *>("RadioButton2")->setChecked(true);
        settings.confirm();
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        shot(&settings, "stocktake-settings");
    }
    QCOMPARE(db.scalar("SELECT bt || sz FROM sp_kdszb WHERE gjz = 'sppdgl_jbr'").toString(), QStringLiteral("YRY01"));
    QCOMPARE(db.scalar("SELECT bt || sz FROM sp_kdszb WHERE gjz = 'sppdgl_dj'").toString(), QStringLiteral("N2"));

    Tsp_sppdgl_frm list(db);
    Tsp_sppdgladd_frm form(db, &list);
    form.show();
    QVERIFY(form.loadWarehouse(QStringLiteral("仓库1")));
    QCOMPARE(edit(&form, "Edit1")->text(), QStringLiteral("RY01"));
    QCOMPARE(edit(&form, "Edit2")->text(), QStringLiteral("张三"));
    QCOMPARE(form.control("Label6")->styleSheet(), QStringLiteral("color: red;"));
    QCOMPARE(form.lines().line(form.lines().locateGoods("G1")).dj, 2.0);  // purchase price of G1
    // Required: an emptied staff box is refused before anything is written.
    edit(&form, "Edit1")->clear();
    QVERIFY(!form.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("经办人编号不能为空!"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_sppdb").toInt(), 0);
    // The staff picker: a confirmed pick fills code and name, a cancelled one changes nothing.
    QString picked = QStringLiteral("RY03");
    EntrySettingsForm::personPicker() = [&picked](QWidget *) {
        PickedPerson.rybh = picked;
        PickedPerson.ryxm = picked.isEmpty() ? QString() : QStringLiteral("王五");
        PickedPerson.PickStatus = picked.isEmpty() ? 1 : 2;
    };
    button(&form, "SpeedButton5")->click();
    QCOMPARE(edit(&form, "Edit1")->text() + edit(&form, "Edit2")->text(), QStringLiteral("RY03王五"));
    picked.clear();
    button(&form, "SpeedButton5")->click();
    QCOMPARE(edit(&form, "Edit1")->text() + edit(&form, "Edit2")->text(), QStringLiteral("RY03王五"));
    EntrySettingsForm::personPicker() = nullptr;
    QVERIFY(form.save());
    const QString djbh = edit(&form, "Edit6")->text();
    QCOMPARE(db.scalar("SELECT jbrbh || jbrxm FROM sp_sppdb WHERE djbh = ?", {djbh}).toString(), QStringLiteral("RY03王五"));

    // The modify form keeps the document's staff member and still requires one.
    Tsp_sppdglupdate_frm modify(db, &list);
    modify.show();
    QCOMPARE(edit(&modify, "Edit1")->text(), QStringLiteral("RY03"));
    QCOMPARE(modify.control("Label1")->styleSheet(), QStringLiteral("color: red;"));
    edit(&modify, "Edit1")->clear();
    QVERIFY(!modify.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("经办人编号不能为空!"));
    QCOMPARE(db.scalar("SELECT jbrbh FROM sp_sppdb WHERE djbh = ?", {djbh}).toString(), QStringLiteral("RY03"));
}

// 打印 after a save: the count's memos and lines reach the preview. A template that cannot be read
// is reported to the operator instead of printing nothing without a word.
void TestStockTakeEntry::printFillsTheMemosOrSaysWhy()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    db.exec("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N')");
    ScriptedDialogs dialogs;
    int previews = 0;
    report::Data printed;
    report::ReportUi::instance().preview = [&](const report::Template &, const report::Data &d) {
        ++previews;
        printed = d;
    };
    const QString userCopy = report::TemplateFile(QStringLiteral("sppdgl")).savePath();
    QDir().mkpath(QFileInfo(userCopy).absolutePath());
    {
        QFile broken(userCopy);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a template");
    }
    Tsp_sppdgladd_frm form(db, nullptr);
    form.show();
    QVERIFY(form.loadWarehouse(QStringLiteral("仓库1")));
    edit(&form, "Edit1")->setText("RY01");
    edit(&form, "Edit8")->setText(QStringLiteral("月末盘点"));
    form.lines().edit(form.lines().locateGoods("G1"), StockTakeLines::Pdsl, 12.5);
    QVERIFY(form.save());
    button(&form, "SpeedButton3")->click();
    QCOMPARE(previews, 0);
    QCOMPARE(dialogs.lastText(), QStringLiteral("加载打印模板") + userCopy + QStringLiteral("时出现错误!"));

    QVERIFY(QFile::remove(userCopy));
    button(&form, "SpeedButton3")->click();
    report::ReportUi::instance().preview = nullptr;
    QCOMPARE(previews, 1);
    QCOMPARE(printed.memos.value("Memo22"), edit(&form, "Edit6")->text());
    QCOMPARE(printed.memos.value("Memo14"), QStringLiteral("仓库1"));
    QCOMPARE(printed.memos.value("Memo23"), QStringLiteral("张三"));
    QCOMPARE(printed.memos.value("Memo26"), QStringLiteral("月末盘点"));
    QCOMPARE(printed.memos.value("Memo18"), QStringLiteral("张三"));
    // 盘点金额: 12.5*1 + 4*2 + 2*3.
    QCOMPARE(printed.memos.value("Memo88"), AmountInCapitals(26.5));
    QCOMPARE(printed.rows.size(), 3);
    const int pdsl = printed.fieldIndex(QStringLiteral("pdsl"));
    QVERIFY(pdsl >= 0);
    QCOMPARE(printed.rows.at(0).at(pdsl), QStringLiteral("12.5"));
}

void TestStockTakeEntry::formShowsWhatItsSaveStored_data()
{
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("g1");       // G1's grid row after the save: "qcsl kcsl pdsl sysl dj qcje kcje pdje syje"
    QTest::addColumn<QStringList>("sums");  // the footer's 期初金额, 库存金额, 盘点金额 and 损溢金额
    QTest::addColumn<QStringList>("header");  // 经办人编号, 经办人姓名 and 备注 after the save
    // Added: G1's cost price 1.005 is stored through the price mask (1.01), and its amounts with it;
    // the form loaded 1.005 and worked its amounts from that. G2 counted 5. The handler typed in
    // lower case is stored as the staff row's own code.
    QTest::newRow("add, price finer than its mask") << false << "1 10 10 0 1.01 1.01 10.1 10.1 0" << QStringList{"1.01", "24.1", "26.1", "2"}
                                                    << QStringList{"RY01", "张三", ""};
    // Modified on a form opened before the count was audited (G1's book refreshed to 15, opening 2)
    // and reversed: the form held book 10; G1 counted 12 at 2. Meanwhile another operator stored a
    // remark and the handler was renamed: the save keeps that remark and refreshes the name.
    QTest::newRow("modify, book moved since the form opened") << true << "2 15 12 -3 2 4 30 24 -6" << QStringList{"4", "44", "38", "-6"}
                                                              << QStringList{"RY01", "张三丰", "乙的备注"};
}

// After a save the header, the grid, its footer and 打印 show the stock-take as stored, not what the
// form held before the save; the current line and the sideways scroll stay, the grid locked and the
// buttons as a save leaves them.
void TestStockTakeEntry::formShowsWhatItsSaveStored()
{
    QFETCH(bool, modify);
    QFETCH(QString, g1);
    QFETCH(QStringList, sums);
    QFETCH(QStringList, header);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardWarehouse(db);
    db.exec("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N')");
    posting::setReplaceStrategy(std::make_shared<posting::StockTakeReplace>());
    ScriptedDialogs dialogs;
    std::unique_ptr<Tsp_sppdgl_frm> list;
    std::unique_ptr<StockTakeEntryForm> form;
    QString djbh;
    if (modify) {
        djbh = saveCount(db, {});
        QVERIFY(!djbh.isEmpty());
        db.exec("UPDATE sp_sppdb SET jbrbh = 'RY01', jbrxm = '张三' WHERE djbh = ?", {djbh});
        list = std::make_unique<Tsp_sppdgl_frm>(db);
        form = std::make_unique<Tsp_sppdglupdate_frm>(db, list.get());
        form->show();
        auto other = a.openAnother();
        other->exec("UPDATE sp_sppdb SET bz = '乙的备注' WHERE djbh = ?", {djbh});
        other->exec("UPDATE sp_ryb SET ryxm = '张三丰' WHERE rybh = 'RY01'");
        db.exec("UPDATE sp_spkcb SET kcsl = 15, qcsl = 2 WHERE spbh = 'G1' AND ckbh = 'W1'");
        for (const posting::Op op : {posting::Op::Audit, posting::Op::ReverseAudit})
            QCOMPARE(posting::StatusOperations(db, DocumentTypes::get("sppd")).apply(op, djbh), QString());
    } else {
        db.exec("UPDATE sp_spb SET spcbj = 1.005 WHERE spbh = 'G1'");
        form = std::make_unique<Tsp_sppdgladd_frm>(db, list.get());
        form->show();
        QVERIFY(form->loadWarehouse(QStringLiteral("仓库1")));
        edit(form.get(), "Edit1")->setText("ry01");
    }
    const QStringList opened{edit(form.get(), "Edit1")->text(), edit(form.get(), "Edit2")->text(), edit(form.get(), "Edit8")->text()};
    QVERIFY(opened != header);  // the form held another header than the one stored
    StockTakeModel *m = form->lineModel();
    const int g1Row = form->lines().locateGoods("G1");
    const int g2Row = form->lines().locateGoods("G2");
    if (modify) {
        QVERIFY(m->setData(m->index(g1Row, m->columnOf(StockTakeLines::Pdsl)), QStringLiteral("12"), Qt::EditRole));
        QVERIFY(m->setData(m->index(g1Row, m->columnOf(StockTakeLines::Dj)), QStringLiteral("2"), Qt::EditRole));
    } else {
        QVERIFY(m->setData(m->index(g2Row, m->columnOf(StockTakeLines::Pdsl)), QStringLiteral("5"), Qt::EditRole));
    }
    form->lineView()->setCurrentIndex(m->index(g2Row, m->columnOf(StockTakeLines::Pdsl)));
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QScrollBar *sideways = form->lineView()->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum());
    const int scrolled = sideways->value();
    QVERIFY(form->save());
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据保存成功!")});
    djbh = edit(form.get(), "Edit6")->text();
    QCoreApplication::processEvents();
    // Saved: the same current line and scroll, the grid locked, 保存 off and 打印 on.
    QCOMPARE(sideways->value(), scrolled);
    QCOMPARE(form->lineView()->currentIndex().row(), g2Row);
    QCOMPARE(form->lineView()->currentIndex().column(), m->columnOf(StockTakeLines::Pdsl));
    QVERIFY(m->readOnly());
    QVERIFY(!button(form.get(), "SpeedButton2")->isEnabled());
    QVERIFY(button(form.get(), "SpeedButton3")->isEnabled());
    QVERIFY(form->isSaved());

    // What the form shows and prints is the stored stock-take, and that is the hand-worked one.
    report::Data printed;
    const QStringList differences = storedview::differences(db, DocumentTypes::get("sppd"), djbh, *form, &printed);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    QCOMPARE((QStringList{edit(form.get(), "Edit1")->text(), edit(form.get(), "Edit2")->text(), edit(form.get(), "Edit8")->text()}), header);
    const QList<StockTakeLines::Field> figures = {StockTakeLines::Qcsl, StockTakeLines::Kcsl, StockTakeLines::Pdsl,
                                                  StockTakeLines::Sysl, StockTakeLines::Dj,   StockTakeLines::Qcje,
                                                  StockTakeLines::Kcje, StockTakeLines::Pdje, StockTakeLines::Syje};
    QStringList row, printedG1;
    for (StockTakeLines::Field f : figures) {
        row << m->index(g1Row, m->columnOf(f)).data().toString();
        printedG1 << printed.rows.value(g1Row).value(printed.fieldIndex(StockTakeLines::fieldName(f)));
    }
    QCOMPARE(row.join(' '), g1);
    QCOMPARE(printedG1.join(' '), g1);
    QStringList footer;
    for (StockTakeLines::Field f : {StockTakeLines::Qcje, StockTakeLines::Kcje, StockTakeLines::Pdje, StockTakeLines::Syje}) {
        form->lineView()->scrollTo(m->index(0, m->columnOf(f)));  // the footer cell shows under its column in sight
        QCoreApplication::processEvents();
        QCOMPARE(form->footerModel()->footerText(f, 1), form->footer()->cellText(m->columnOf(f), 1));
        footer << form->footer()->cellText(m->columnOf(f), 1);
    }
    QCOMPARE(footer, sums);
    QCOMPARE(printed.memos.value("Memo88"), AmountInCapitals(sums.at(2).toDouble()));
    shot(form.get(), modify ? "stocktake-stored-modify" : "stocktake-stored-add");
}

void TestStockTakeEntry::modifyFormOpensWithItsTotals_data()
{
    QTest::addColumn<QSize>("size");  // the form's size after its first show, as the window manager maximises it
    QTest::newRow("1400 x 800") << QSize(1400, 800);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

// The modify form has its lines before it is shown; when it grows after its first show (a maximised
// window under X), the footer's totals under every column in sight are there and whole, without a
// cell edited or the grid scrolled: a book of 10000005 at 99.99 and one of 1 at 999999999.99 counted 0.
void TestStockTakeEntry::modifyFormOpensWithItsTotals()
{
    QFETCH(QSize, size);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    addWarehouse(db, "W1", "仓库1");
    addGoods(db, "SP000001", 99.99);
    addGoods(db, "SP000002", 999999999.99);
    setStock(db, "SP000001", "W1", 10000005, 10000005);
    setStock(db, "SP000002", "W1", 1, 1);
    QVERIFY(!saveCount(db, {{{QStringLiteral("SP000002"), 0}}, {}, {}}).isEmpty());
    ScriptedDialogs dialogs;
    Tsp_sppdgl_frm list(db);
    Tsp_sppdglupdate_frm form(db, &list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    form.resize(size);
    QTRY_COMPARE(form.size(), size);
    QCoreApplication::processEvents();
    QTableView *v = form.lineView();
    StockTakeModel *m = form.lineModel();
    const QList<QPair<StockTakeLines::Field, QString>> totals = {{StockTakeLines::Qcje, "1999900499.94"},
                                                                 {StockTakeLines::Kcje, "1999900499.94"},
                                                                 {StockTakeLines::Pdje, "999900499.95"},
                                                                 {StockTakeLines::Syje, "-999999999.99"}};
    for (const auto &[field, text] : totals) {
        const int c = m->columnOf(field);
        // The column lies in sight whole, so its footer cell must show whole too.
        const int x = v->columnViewportPosition(c);
        QVERIFY2(x >= 0 && x + v->columnWidth(c) <= v->viewport()->width(), qPrintable(StockTakeLines::fieldName(field) + " out of sight"));
        QCOMPARE(form.footer()->cellText(c, 0), QStringLiteral("总额"));
        QCOMPARE(form.footer()->cellText(c, 1), text);
        const QString fault = gridwhole::footerCellFault(form.footer(), c, 1, text);
        QVERIFY2(fault.isEmpty(), qPrintable(StockTakeLines::fieldName(field) + " " + fault));
        // What is not masked of the cell holds the text by the font's metrics.
        const QLabel *l = form.footer()->cellLabel(c, 1);
        const int shown = l->mask().isEmpty() ? l->width() : l->mask().boundingRect().width();
        QVERIFY2(shown - 2 * l->frameWidth() - l->indent() >= l->fontMetrics().horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1: \"%2\" in %3 pixels shown").arg(StockTakeLines::fieldName(field), text).arg(shown)));
    }
    QCOMPARE(form.footer()->cellText(m->columnOf(StockTakeLines::Spbh), 1), QStringLiteral("2"));
    shot(&form, "stocktake-modify-open");
}

QTEST_MAIN(TestStockTakeEntry)
#include "test_stocktake_entry.moc"
