// Transfer, loss write-off and overage reach the stock only through stock-in and stock-out: a
// transfer from 一号仓 to 二号仓, copied by a stock-out from the one and a stock-in to the other and
// both audited, moves exactly its quantity in stock units and leaves the total as it was; a loss
// copied into a stock-out lowers, an overage copied into a stock-in raises. Driven on the real forms.
#include "docfixture.h"
#include "sourcefixture.h"
#include "platform/dialogs.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/docs/stockdocforms.h"
#include "stock/posting/statusadapter.h"
#include "stock/sources/sourcepickers.h"
#include "testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSqlRecord>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30));
const DocumentType &type(const char *code) { return DocumentTypes::get(QString::fromLatin1(code)); }

QComboBox *combo(QWidget &f, const char *name) { return f.findChild<QComboBox *>(QString::fromLatin1(name)); }
QToolButton *button(QWidget *w, const char *name) { return w->findChild<QToolButton *>(QString::fromLatin1(name)); }

double stock(Database &db, const char *spbh, const char *ckbh)
{
    return db.scalar(QStringLiteral("SELECT kcsl FROM sp_spkcb WHERE spbh = ? AND ckbh = ?"), {QString::fromLatin1(spbh), QString::fromLatin1(ckbh)})
        .toDouble();
}

double total(Database &db, const char *spbh)
{
    return db.scalar(QStringLiteral("SELECT sum(kcsl) FROM sp_spkcb WHERE spbh = ?"), {QString::fromLatin1(spbh)}).toDouble();
}

using srcfx::snapshot;

SourcePicker *openSource(DocumentEntryForm &form, const char *source) { return srcfx::openSource(form, type(source)); }

// Adds a line by its goods code and sets the unit and quantity as typed in the grid.
void addLine(DocumentEntryForm &form, const char *spbh, const char *unit, const char *quantity)
{
    qobject_cast<QLineEdit *>(form.control("Edit5"))->setText(QString::fromLatin1(spbh));
    form.addLine();
    const int row = form.lines().size() - 1;
    form.lines().edit(row, "spdwmc", QString::fromUtf8(unit));
    form.lines().edit(row, "sl", QString::fromLatin1(quantity));
}

// A record document entered and saved on its add form, then audited on its list.
QString enterAndAudit(Database &db, DocumentListForm &list, const std::function<void(DocumentEntryForm &)> &fill, ScriptedDialogs &dialogs)
{
    DocumentEntryForm form(list.type(), DocumentEntryForm::Mode::Add, db, &list, &list);
    form.setServerClock([](Database &) { return kNow; });
    form.show();
    fill(form);
    if (!form.save())
        return QString();
    dialogs.answers = {true};
    list.audit();
    return form.documentNumber();
}

// A stock-in or stock-out that copies every line of the source's newest document, saved and audited.
QString copyIntoStock(Database &db, const char *target, const char *source, ScriptedDialogs &dialogs, const QString &presetWarehouse = QString(),
                      QString *warehouse = nullptr, int *lines = nullptr, double *kcsl = nullptr)
{
    DocumentListForm list(type(target), db);
    DocumentEntryForm form(type(target), DocumentEntryForm::Mode::Add, db, &list, &list);
    form.setServerClock([](Database &) { return kNow; });
    form.show();
    if (!presetWarehouse.isEmpty())
        combo(form, "ComboBox1")->setCurrentText(presetWarehouse);
    SourcePicker *p = openSource(form, source);
    if (!p)
        return QStringLiteral("<no picker>");
    button(p, "SpeedButton2")->click();
    if (warehouse) *warehouse = combo(form, "ComboBox1")->currentText();
    if (lines) *lines = form.lines().size();
    if (kcsl) *kcsl = form.lines().size() ? form.lines().value(0, "kcsl").toDouble() : -1;
    if (!form.save())
        return dialogs.lastText();
    dialogs.answers = {true};
    list.audit();
    return db.scalar(QStringLiteral("SELECT sfsh FROM %1 WHERE djbh = ?").arg(type(target).headerTable()), {form.documentNumber()}).toString();
}

} // namespace

class TestRecordChains : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        adjust::registerRecordForms();
        registerStockPosting();
        registerSourcePickers();
        SourcePickerForms::showModal() = [](QDialog &d) { d.show(); };
    }
    void init() { docfx::asAdministrator(); }

    void transferMovesExactlyItsQuantity()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 30, 0), ('SP01', 'CK02', 5, 0), ('SP02', 'CK01', 4, 0)");
        ScriptedDialogs dialogs;

        // 2 箱 of SP01 (24 stock units) and 3 of SP02 from 一号仓 to 二号仓.
        Tsp_spdbgl_frm transfers(db);
        const QString djbh = enterAndAudit(db, transfers, [](DocumentEntryForm &f) {
            combo(f, "ComboBox1")->setCurrentText("一号仓");
            combo(f, "ComboBox2")->setCurrentText("二号仓");
            addLine(f, "SP01", "箱", "2");
            addLine(f, "SP02", "个", "3");
        }, dialogs);
        QVERIFY2(!djbh.isEmpty(), qPrintable(dialogs.lastText()));
        QCOMPARE(djbh, QStringLiteral("KB2503100001"));
        QCOMPARE(db.scalar("SELECT sfsh FROM sp_spdbb WHERE djbh = ?", {djbh}).toString(), QStringLiteral("Y"));
        // The audit itself leaves the stock alone.
        QCOMPARE(stock(db, "SP01", "CK01"), 30.0);
        QCOMPARE(stock(db, "SP01", "CK02"), 5.0);
        const QString transferRow = snapshot(db, type("spdb"), djbh);

        // Out of 一号仓 by a stock-out: the picker names the out-warehouse.
        QString warehouse;
        int lines = 0;
        double kcsl = 0;
        QCOMPARE(copyIntoStock(db, "spck", "spdb", dialogs, QString(), &warehouse, &lines, &kcsl), QStringLiteral("Y"));
        QCOMPARE(warehouse, QStringLiteral("一号仓"));
        QCOMPARE(lines, 2);
        QCOMPARE(kcsl, 24.0);
        QCOMPARE(stock(db, "SP01", "CK01"), 6.0);
        QCOMPARE(stock(db, "SP02", "CK01"), 1.0);
        QCOMPARE(total(db, "SP01"), 11.0);

        // Into 二号仓 by a stock-in: the in-warehouse.
        QCOMPARE(copyIntoStock(db, "sprk", "spdb", dialogs, QString(), &warehouse), QStringLiteral("Y"));
        QCOMPARE(warehouse, QStringLiteral("二号仓"));
        QCOMPARE(stock(db, "SP01", "CK01"), 6.0);
        QCOMPARE(stock(db, "SP01", "CK02"), 29.0);
        QCOMPARE(stock(db, "SP02", "CK02"), 3.0);
        QCOMPARE(total(db, "SP01"), 35.0);
        QCOMPARE(total(db, "SP02"), 4.0);
        // The transfer is as it was: nothing marks it copied.
        QCOMPARE(snapshot(db, type("spdb"), djbh), transferRow);
    }

    void lossLowersOverageRaises()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 30, 0), ('SP02', 'CK02', 10, 0)");
        ScriptedDialogs dialogs;

        // A loss of 4 SP02 in 二号仓; an empty warehouse is refused with the loss's own message first.
        Tsp_spbsgl_frm losses(db);
        const QString loss = enterAndAudit(db, losses, [&dialogs](DocumentEntryForm &f) {
            addLine(f, "SP02", "个", "4");
            QVERIFY(!f.save());
            QCOMPARE(dialogs.lastText(), QStringLiteral("报损仓库不能为空!"));
            combo(f, "ComboBox1")->setCurrentText("二号仓");
        }, dialogs);
        QCOMPARE(loss, QStringLiteral("KS2503100001"));
        QCOMPARE(stock(db, "SP02", "CK02"), 10.0);
        // An overage of 3 包 of SP01 (2 stock units) in 一号仓.
        Tsp_spbygl_frm overages(db);
        const QString overage = enterAndAudit(db, overages, [](DocumentEntryForm &f) {
            combo(f, "ComboBox1")->setCurrentText("一号仓");
            addLine(f, "SP01", "包", "3");
        }, dialogs);
        QCOMPARE(overage, QStringLiteral("KY2503100001"));
        QCOMPARE(db.scalar("SELECT ckbh FROM sp_spbyb WHERE djbh = ?", {overage}).toString(), QStringLiteral("CK01"));

        QString warehouse;
        double kcsl = 0;
        QCOMPARE(copyIntoStock(db, "spck", "spbs", dialogs, QString(), &warehouse, nullptr, &kcsl), QStringLiteral("Y"));
        QCOMPARE(warehouse, QStringLiteral("二号仓"));
        QCOMPARE(stock(db, "SP02", "CK02"), 6.0);
        QCOMPARE(copyIntoStock(db, "sprk", "spby", dialogs, QString(), &warehouse, nullptr, &kcsl), QStringLiteral("Y"));
        QCOMPARE(warehouse, QStringLiteral("一号仓"));
        QCOMPARE(kcsl, 2.0);
        QCOMPARE(stock(db, "SP01", "CK01"), 32.0);
    }

    // The empty-box rule, the state refusals and the routes: a filled box keeps its warehouse, an
    // unaudited or voided source is refused, and each picker serves only its own side.
    void pickerRefusalsAndRoutes()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        db.exec("INSERT INTO sp_spdbb (djbh, kdrq, czrq, sfsh, sfzf, ckckbh, ckckmc, rkckbh, rkckmc, ze) VALUES "
                "('KB2503010001', '2025-03-01 00:00:00', '2025-03-01 08:00:00', 'Y', 'N', 'CK01', '一号仓', 'CK02', '二号仓', 2),"
                "('KB2503010002', '2025-03-01 00:00:00', '2025-03-01 08:00:00', 'N', 'N', 'CK01', '一号仓', 'CK02', '二号仓', 2),"
                "('KB2503010003', '2025-03-01 00:00:00', '2025-03-01 08:00:00', 'Y', 'Y', 'CK01', '一号仓', 'CK02', '二号仓', 2)");
        for (const char *n : {"KB2503010001", "KB2503010002", "KB2503010003"})
            db.exec("INSERT INTO sp_spdbjlb (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES (?, 'SP01', '螺丝', '个', 2, 1, 2)", {QString::fromLatin1(n)});
        ScriptedDialogs dialogs;
        DocumentListForm list(type("sprk"), db);
        DocumentEntryForm form(type("sprk"), DocumentEntryForm::Mode::Add, db, &list, &list);
        form.show();
        combo(form, "ComboBox1")->setCurrentText("A'仓");
        SourcePicker *p = openSource(form, "spdb");
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("商品调拨管理"));
        QCOMPARE(p->objectName(), QStringLiteral("Tsp_spdbglselect_frm"));
        QStringList titles;
        for (const GridColumn &c : p->headerGrid()->columns())
            titles << c.title;
        QCOMPARE(titles.mid(0, 5), QStringList({"单据编号", "调拨日期", "出库仓库", "入库仓库", "总额"}));
        ListGrid *h = p->headerGrid();
        QCOMPARE(h->currentValue("djbh").toString(), QStringLiteral("KB2503010003"));
        button(p, "SpeedButton55")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据已经被作废!"));
        h->setCurrentRow(h->model()->sourceRow(1));
        button(p, "SpeedButton55")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据还没有审核!"));
        QCOMPARE(form.lines().size(), 0);
        h->setCurrentRow(h->model()->sourceRow(2));
        button(p, "SpeedButton55")->click();
        QCOMPARE(form.lines().size(), 1);
        QCOMPARE(combo(form, "ComboBox1")->currentText(), QStringLiteral("A'仓"));  // a filled box is kept
        // The same goods again: the stock-in's question; No adds nothing.
        dialogs.answers = {false};
        button(p, "SpeedButton55")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("商品入库中已经添加了这个商品编号,是否还要添加?"));
        QCOMPARE(form.lines().size(), 1);

        // The loss picker serves the stock-out forms only, the overage picker the stock-in forms.
        QVERIFY(!SourcePickerCopy::route(type("spbs"), 3).valid());
        QVERIFY(SourcePickerCopy::route(type("spbs"), 6).valid());
        QVERIFY(!SourcePickerCopy::route(type("spby"), 5).valid());
        QCOMPARE(SourcePickerCopy::route(type("spby"), 4).headerColumn, QStringLiteral("ckmc"));
        QCOMPARE(SourcePickerCopy::route(type("spdb"), 3).headerColumn, QStringLiteral("rkckmc"));
        QCOMPARE(SourcePickerCopy::route(type("spdb"), 6).headerColumn, QStringLiteral("ckckmc"));
    }
};

QTEST_MAIN(TestRecordChains)
#include "test_record_chains.moc"
