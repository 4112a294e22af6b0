// After every save, add and modify, an entry form shows and prints the document as stored, re-read
// from the database, not as typed: a second operator's save over a document the first one saved
// (the modify save merges them and refreshes the names from their master rows), codes typed in
// another case stored as their master rows hold them, and a document that cannot be read again
// after its save: said, and 打印 off; one that another session deleted before the modify save: said
// to be gone, nothing written. On a purchase, a sale, a transfer and a stock-in type.
// KV_DOC_SHOTS=<dir> saves screenshots.
#include "docfixture.h"
#include "storedview.h"
#include "testdb.h"

#include "platform/dialogs.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/stockdocforms.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kv;
using docfx::shot;

namespace {

const QString kSaved = QStringLiteral("数据保存成功!");

QLineEdit *edit(QWidget &f, const char *name) { return f.findChild<QLineEdit *>(QString::fromLatin1(name)); }
QComboBox *combo(QWidget &f, const char *name) { return f.findChild<QComboBox *>(QString::fromLatin1(name)); }
QToolButton *button(QWidget &f, const char *name) { return f.findChild<QToolButton *>(QString::fromLatin1(name)); }

bool setCell(DocumentEntryForm &f, int row, const QString &field, const QString &value)
{
    return f.lineModel()->setData(f.lineModel()->index(row, f.lineModel()->columnOf(field)), value, Qt::EditRole);
}

QString cell(DocumentEntryForm &f, int row, const QString &field)
{
    return f.lineModel()->index(row, f.lineModel()->columnOf(field)).data().toString();
}

// The footer's amount sum, its column brought into sight.
QString footerSum(DocumentEntryForm &f)
{
    const int je = f.lineModel()->columnOf("je");
    f.lineView()->scrollTo(f.lineModel()->index(0, je));
    QCoreApplication::processEvents();
    return f.footer()->cellText(je, 1);
}

// Dialogs that run a step right after the save's "数据保存成功!", before the form reads the
// document again.
struct DialogsWithStep : ScriptedDialogs {
    std::function<void()> afterSaved;
    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        ScriptedDialogs::information(parent, text, caption);
        if (text == kSaved && afterSaved)
            std::exchange(afterSaved, nullptr)();
    }
};

// The add form filled as an operator types it: the handler's and the partner's codes in lower
// case, the warehouse with a trailing blank (the transfer's two warehouses), the type, the
// partner's contact, and SP01 34 at 98.76 and SP02 5 at 12.34.
void fill(DocumentEntryForm &f)
{
    const DocumentType &t = f.type();
    edit(f, "Edit1")->setText(QStringLiteral("ry01"));
    if (t.twoWarehouses) {
        combo(f, "ComboBox1")->setCurrentText(QStringLiteral("一号仓"));
        combo(f, "ComboBox2")->setCurrentText(QStringLiteral("二号仓"));
    } else if (!t.warehouseLabel.isEmpty()) {
        combo(f, "ComboBox1")->setCurrentText(QStringLiteral("一号仓 "));
    }
    if (!t.typeColumn.isEmpty())
        combo(f, "ComboBox2")->setCurrentText(t.stockEffect == StockEffect::Add ? QStringLiteral("采购入库") : QStringLiteral("销售出库"));
    if (!t.partnerNoun.isEmpty()) {
        edit(f, "Edit3")->setText(QStringLiteral("dw01"));
        f.partnerCodeExit();
        combo(f, "ComboBox51")->setCurrentIndex(0);
    }
    const struct { const char *spbh, *sl, *dj; } lines[] = {{"SP01", "34", "98.76"}, {"SP02", "5", "12.34"}};
    for (const auto &l : lines) {
        edit(f, "Edit5")->setText(QString::fromLatin1(l.spbh));
        f.addLine();
        const int row = f.lines().size() - 1;
        QVERIFY(setCell(f, row, "spdwmc", QStringLiteral("个")));
        QVERIFY(setCell(f, row, "sl", QString::fromLatin1(l.sl)));
        QVERIFY(setCell(f, row, "dj", QString::fromLatin1(l.dj)));
    }
}

// The type's entry form over the list, shown: the add form filled (the stock-take's counting a
// warehouse), the modify form of the list's current document with its remark changed.
std::unique_ptr<QDialog> openEntry(DocumentListForm &list, Database &db, bool modify)
{
    const DocumentType &t = list.type();
    if (t.lineLayout == LineLayout::StockTake) {
        std::unique_ptr<StockTakeEntryForm> f;
        if (modify)
            f = std::make_unique<Tsp_sppdglupdate_frm>(db, &list);
        else
            f = std::make_unique<Tsp_sppdgladd_frm>(db, &list);
        f->show();
        if (modify)
            edit(*f, "Edit8")->setText(QStringLiteral("改过的备注"));
        else
            f->loadWarehouse(QStringLiteral("一号仓"));
        return f;
    }
    auto f = std::make_unique<DocumentEntryForm>(t, modify ? DocumentEntryForm::Mode::Modify : DocumentEntryForm::Mode::Add, db, &list);
    f->show();
    if (modify)
        edit(*f, "Edit10")->setText(QStringLiteral("改过的备注"));
    else
        fill(*f);
    return f;
}

void addTypes()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("采购进货") << "cgzh";
    QTest::newRow("销售出货") << "xsch";
    QTest::newRow("商品调拨") << "spdb";
    QTest::newRow("商品入库") << "sprk";
}

} // namespace

class TestDocumentShowsStored : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerStockDocumentForms();
        purchase::registerPurchaseForms();
        sales::registerSalesForms();
        adjust::registerRecordForms();
        registerStockTakeForms();
        installDocumentPrinting();
    }
    void init()
    {
        docfx::asAdministrator();
        SystemSettings.sn = QStringLiteral("0.##");
        SystemSettings.dj = QStringLiteral("0.00");
        SystemSettings.ze = QStringLiteral("0.00");
    }

    void addSaveShowsWhatItStored_data() { addTypes(); }
    void addSaveShowsWhatItStored();
    void secondFormSavesOverTheFirst_data() { addTypes(); }
    void secondFormSavesOverTheFirst();
    void currentLineFollowsItsLine_data();
    void currentLineFollowsItsLine();
    void failedReloadSaysSo_data();
    void failedReloadSaysSo();
    void scrolledGridKeepsItsPlace_data();
    void scrolledGridKeepsItsPlace();
    void ownAddedLineStaysCurrent_data() { addTypes(); }
    void ownAddedLineStaysCurrent();
    void deletedDocumentIsGone_data();
    void deletedDocumentIsGone();
};

// The add form's save stores the master rows' own codes and the list's own warehouse, not the
// texts typed; the form then shows and prints those.
void TestDocumentShowsStored::addSaveShowsWhatItStored()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    const DocumentType &t = DocumentTypes::get(code);
    ScriptedDialogs dialogs;
    DocumentListForm list(t, db);
    DocumentEntryForm form(t, DocumentEntryForm::Mode::Add, db, &list);
    form.show();
    fill(form);
    // What the operator typed, as the form holds it until the save.
    QCOMPARE(edit(form, "Edit1")->text(), QStringLiteral("ry01"));
    if (!t.warehouseLabel.isEmpty())
        QCOMPARE(combo(form, "ComboBox1")->currentText(), QStringLiteral("一号仓 "));
    form.lineView()->setCurrentIndex(form.lineModel()->index(1, form.lineModel()->columnOf("dj")));
    QVERIFY(form.save());
    QCOMPARE(dialogs.texts(), QStringList{kSaved});
    QCOMPARE(form.lineView()->currentIndex(), form.lineModel()->index(1, form.lineModel()->columnOf("dj")));
    const QString djbh = form.documentNumber();
    QVERIFY(!djbh.isEmpty());

    const QStringList differences = storedview::differences(db, t, djbh, form);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    QCOMPARE(edit(form, "Edit1")->text(), QStringLiteral("RY01"));
    if (!t.partnerNoun.isEmpty())
        QCOMPARE(edit(form, "Edit3")->text(), QStringLiteral("DW01"));
    if (!t.warehouseLabel.isEmpty())
        QCOMPARE(combo(form, "ComboBox1")->currentText(), QStringLiteral("一号仓"));
    QCOMPARE(footerSum(form), QStringLiteral("3419.54"));
    QVERIFY(button(form, "SpeedButton3")->isEnabled());
    QVERIFY(!button(form, "SpeedButton2")->isEnabled());
    QVERIFY(form.lineModel()->readOnly());
    shot(&form, QStringLiteral("stored-add-%1").arg(code));
}

// Two windows on one document in 修改, each on a connection of its own: A changes line 1 from 34
// to 40 and the remark and saves; the handler and the partner are renamed; B then changes line 2
// from 5 to 6 and saves. The stored document has 40 and 6, A's remark, the new names and the
// total 4024.44, and B's form shows and prints that, the amount in words included, its current
// line, column and sideways scroll kept.
void TestDocumentShowsStored::secondFormSavesOverTheFirst()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    const DocumentType &t = DocumentTypes::get(code);
    ScriptedDialogs dialogs;
    DocumentListForm listA(t, db);
    QString djbh;
    {
        DocumentEntryForm add(t, DocumentEntryForm::Mode::Add, db, &listA);
        add.show();
        fill(add);
        QVERIFY(add.save());
        djbh = add.documentNumber();
    }
    auto other = a.openAnother();
    DocumentListForm listB(t, *other);
    QCOMPARE(listB.currentHeader().value("djbh").toString(), djbh);
    DocumentEntryForm formA(t, DocumentEntryForm::Mode::Modify, db, &listA);
    DocumentEntryForm formB(t, DocumentEntryForm::Mode::Modify, *other, &listB);
    formA.show();
    formB.show();
    QVERIFY(QTest::qWaitForWindowExposed(&formB));
    QCOMPARE(cell(formB, 0, "sl"), QStringLiteral("34"));

    QVERIFY(setCell(formA, 0, "sl", "40"));
    edit(formA, "Edit10")->setText(QStringLiteral("甲的备注"));
    QVERIFY(formA.save());
    db.exec("UPDATE sp_ryb SET ryxm = '张三丰' WHERE rybh = 'RY01'");
    db.exec("UPDATE sp_wldwb SET wldwmc = '甲公司(新)' WHERE wldwbh = 'DW01'");

    dialogs.shown.clear();
    QVERIFY(setCell(formB, 1, "sl", "6"));
    const QModelIndex current = formB.lineModel()->index(1, formB.lineModel()->columnOf("sl"));
    formB.lineView()->setCurrentIndex(current);
    QScrollBar *sideways = formB.lineView()->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum());
    const int scrolled = sideways->value();
    QVERIFY(formB.save());
    QCOMPARE(dialogs.texts(), QStringList{kSaved});
    QCOMPARE(sideways->value(), scrolled);
    QCOMPARE(formB.lineView()->currentIndex(), current);
    QVERIFY(button(formB, "SpeedButton3")->isEnabled());

    const QStringList differences = storedview::differences(*other, t, djbh, formB);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    // And what is stored is the hand-worked merge.
    QCOMPARE(cell(formB, 0, "sl"), QStringLiteral("40"));
    QCOMPARE(cell(formB, 1, "sl"), QStringLiteral("6"));
    QCOMPARE(footerSum(formB), QStringLiteral("4024.44"));
    QCOMPARE(edit(formB, "Edit10")->text(), QStringLiteral("甲的备注"));
    QCOMPARE(edit(formB, "Edit2")->text(), QStringLiteral("张三丰"));
    if (!t.partnerNoun.isEmpty())
        QCOMPARE(edit(formB, "Edit4")->text(), QStringLiteral("甲公司(新)"));
    docfx::PreviewCapture preview;
    button(formB, "SpeedButton3")->click();
    QCOMPARE(preview.calls, 1);
    QCOMPARE(preview.data.memos.value("Memo88"), QStringLiteral("肆仟零贰拾肆元肆角肆分"));
    QCOMPARE(preview.data.memos.value("Memo26"), QStringLiteral("甲的备注"));
    QCOMPARE(preview.data.sums.value("je"), QStringLiteral("4024.44"));
    shot(&formB, QStringLiteral("stored-modify-%1").arg(code));
}

void TestDocumentShowsStored::currentLineFollowsItsLine_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("销售出货") << "xsch";
    QTest::newRow("商品盘点") << "sppd";
}

// A document of three lines, the middle one current on a modify form; another session deletes the
// first line before the form saves its remark. After the save the form shows the two lines left
// and the same line current, now the first, in the same column.
void TestDocumentShowsStored::currentLineFollowsItsLine()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 1), ('SP02', 'CK01', 5, 0), ('BAD', 'CK01', 2, 0)");
    const DocumentType &t = DocumentTypes::get(code);
    ScriptedDialogs dialogs;
    DocumentListForm list(t, db);
    std::unique_ptr<QDialog> form;
    QTableView *view = nullptr;
    QString djbh;
    if (t.lineLayout == LineLayout::StockTake) {
        Tsp_sppdgladd_frm add(db, &list);
        add.show();
        QVERIFY(add.loadWarehouse(QStringLiteral("一号仓")));
        QVERIFY(add.save());
        auto f = std::make_unique<Tsp_sppdglupdate_frm>(db, &list);
        f->show();
        edit(*f, "Edit8")->setText(QStringLiteral("改过的备注"));
        view = f->lineView();
        form = std::move(f);
    } else {
        DocumentEntryForm add(t, DocumentEntryForm::Mode::Add, db, &list);
        add.show();
        fill(add);
        edit(add, "Edit5")->setText(QStringLiteral("BAD"));
        add.addLine();
        QVERIFY(setCell(add, 2, "sl", "1"));
        QVERIFY(add.save());
        auto f = std::make_unique<DocumentEntryForm>(t, DocumentEntryForm::Mode::Modify, db, &list);
        f->show();
        edit(*f, "Edit10")->setText(QStringLiteral("改过的备注"));
        view = f->lineView();
        form = std::move(f);
    }
    djbh = edit(*form, "Edit6")->text();
    QAbstractItemModel *m = view->model();
    QCOMPARE(m->rowCount(), 3);
    const int column = 4;
    view->setCurrentIndex(m->index(1, column));
    const QString current = m->index(1, 0).data().toString();
    auto other = a.openAnother();
    other->exec(QStringLiteral("DELETE FROM %1 WHERE id = (SELECT min(id) FROM %1 WHERE djbh = ?)").arg(t.lineTable()), {djbh});
    dialogs.shown.clear();
    button(*form, "SpeedButton2")->click();
    QCOMPARE(dialogs.texts(), QStringList{kSaved});
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(view->currentIndex(), m->index(0, column));
    QCOMPARE(m->index(0, 0).data().toString(), current);
    const QStringList differences = t.lineLayout == LineLayout::StockTake
                                        ? storedview::differences(db, t, djbh, *static_cast<StockTakeEntryForm *>(form.get()))
                                        : storedview::differences(db, t, djbh, *static_cast<DocumentEntryForm *>(form.get()));
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
}

void TestDocumentShowsStored::failedReloadSaysSo_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("gone");     // the table another session renames right after the save
    QTest::addColumn<QString>("message");  // the form's load failure
    QTest::newRow("销售出货, modify, header") << "xsch" << true << "sp_xschb" << "加载销售出货记录时出现错误!";
    QTest::newRow("销售出货, add, lines") << "xsch" << false << "sp_xschjlb" << "加载销售出货记录时出现错误!";
    QTest::newRow("商品调拨, modify, lines") << "spdb" << true << "sp_spdbjlb" << "加载商品调拨记录时出现错误!";
    QTest::newRow("商品盘点, add, lines") << "sppd" << false << "sp_sppdjlb" << "加载商品盘点记录时出现错误!";
    QTest::newRow("商品盘点, modify, header") << "sppd" << true << "sp_sppdb" << "加载商品盘点记录时出现错误!";
}

// A saved document that cannot be read again (its table renamed by another session right after
// the save): the save stands, the form says it could not load it and leaves 打印 off.
void TestDocumentShowsStored::failedReloadSaysSo()
{
    QFETCH(QString, code);
    QFETCH(bool, modify);
    QFETCH(QString, gone);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 1)");
    const DocumentType &t = DocumentTypes::get(code);
    DialogsWithStep dialogs;
    DocumentListForm list(t, db);
    // An add form ready to save; a modify form over the document it saved, its remark changed.
    if (modify) {
        auto first = openEntry(list, db, false);
        button(*first, "SpeedButton2")->click();
        QCOMPARE(dialogs.texts(), QStringList{kSaved});
        dialogs.shown.clear();
    }
    std::unique_ptr<QDialog> form = openEntry(list, db, modify);
    auto other = a.openAnother();
    dialogs.afterSaved = [&] { other->exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(gone)); };
    button(*form, "SpeedButton2")->click();
    QCOMPARE(dialogs.texts(), (QStringList{kSaved, message}));
    QVERIFY(!button(*form, "SpeedButton3")->isEnabled());
    QVERIFY(!button(*form, "SpeedButton2")->isEnabled());
    // The save itself stands.
    other->exec(QStringLiteral("ALTER TABLE %1_gone RENAME TO %1").arg(gone));
    const QString djbh = edit(*form, "Edit6")->text();
    QVERIFY(!djbh.isEmpty());
    QCOMPARE(docfx::count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}), 1);
    QVERIFY(docfx::count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE djbh = ?").arg(t.lineTable()), {djbh}) > 0);
    if (modify)
        QCOMPARE(db.scalar(QStringLiteral("SELECT bz FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString(), QStringLiteral("改过的备注"));
}

void TestDocumentShowsStored::scrolledGridKeepsItsPlace_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("销售出货") << "xsch";
    QTest::newRow("商品入库") << "sprk";
}

// A document of 60 lines on a modify form, scrolled down and sideways, line 41 current in its
// quantity; the operator changes that quantity and saves. The form shows the stored document with
// line 41 current in the same column, and the grid scrolled down and sideways as it was.
void TestDocumentShowsStored::scrolledGridKeepsItsPlace()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    const DocumentType &t = DocumentTypes::get(code);
    ScriptedDialogs dialogs;
    DocumentListForm list(t, db);
    QString djbh;
    {
        DocumentEntryForm add(t, DocumentEntryForm::Mode::Add, db, &list);
        add.show();
        fill(add);
        QVERIFY(add.save());
        djbh = add.documentNumber();
    }
    // 58 more lines, copies of the SP02 line, as another save would store them.
    const QString copy = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE djbh = ? AND spbh = 'SP02' LIMIT 1");
    QStringList columns = docfx::storedLines(db, t.lineTable(), djbh).first().keys();
    columns.removeAll(QStringLiteral("id"));
    for (int i = 0; i < 58; ++i)
        db.exec(copy.arg(t.lineTable(), columns.join(QStringLiteral(", "))), {djbh});
    list.reloadLines();
    QCOMPARE(list.currentLines().size(), 60);

    DocumentEntryForm form(t, DocumentEntryForm::Mode::Modify, db, &list);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableView *view = form.lineView();
    const QModelIndex current = form.lineModel()->index(40, form.lineModel()->columnOf("sl"));
    view->setCurrentIndex(current);
    QVERIFY(setCell(form, 40, "sl", "7"));
    QScrollBar *down = view->verticalScrollBar(), *sideways = view->horizontalScrollBar();
    QVERIFY(down->maximum() > 20 && sideways->maximum() > 0);
    down->setValue(down->maximum() - 7);
    sideways->setValue(sideways->maximum() / 2 + 1);
    const int downAt = down->value(), sidewaysAt = sideways->value();
    QVERIFY(downAt > 0 && downAt < down->maximum());

    dialogs.shown.clear();
    QVERIFY(form.save());
    QCOMPARE(dialogs.texts(), QStringList{kSaved});
    QCoreApplication::processEvents();
    QCOMPARE(view->currentIndex(), current);
    QCOMPARE(down->value(), downAt);
    QCOMPARE(sideways->value(), sidewaysAt);
    QCOMPARE(cell(form, 40, "sl"), QStringLiteral("7"));
    const QStringList differences = storedview::differences(db, t, djbh, form);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    shot(&form, QStringLiteral("stored-scrolled-%1").arg(code));
}

// A modify form adds goods SP04 and makes its line current; meanwhile another operator's modify
// form adds SP05 to the same document and saves first. After the save the stored lines are SP01,
// SP02, SP05 and SP04, and the current line is the operator's own SP04, in the same column.
void TestDocumentShowsStored::ownAddedLineStaysCurrent()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    db.exec("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spty) VALUES "
            "('SP04', '铆钉', '6904', '', '个', '01', '五金', 1, 2, 3, 'N'), ('SP05', '弹簧', '6905', '', '个', '01', '五金', 1, 2, 3, 'N')");
    const DocumentType &t = DocumentTypes::get(code);
    ScriptedDialogs dialogs;
    DocumentListForm listA(t, db);
    {
        DocumentEntryForm add(t, DocumentEntryForm::Mode::Add, db, &listA);
        add.show();
        fill(add);
        QVERIFY(add.save());
    }
    auto other = a.openAnother();
    DocumentListForm listB(t, *other);
    DocumentEntryForm mine(t, DocumentEntryForm::Mode::Modify, db, &listA);
    DocumentEntryForm theirs(t, DocumentEntryForm::Mode::Modify, *other, &listB);
    mine.show();
    theirs.show();
    const auto addGoods = [](DocumentEntryForm &f, const char *spbh) {
        edit(f, "Edit5")->setText(QString::fromLatin1(spbh));
        f.addLine();
        const int row = f.lines().size() - 1;
        return setCell(f, row, "sl", QStringLiteral("2")) && setCell(f, row, "dj", QStringLiteral("1.25"));
    };
    QVERIFY(addGoods(mine, "SP04"));
    QVERIFY(addGoods(theirs, "SP05"));
    QVERIFY(theirs.save());
    const QModelIndex own = mine.lineModel()->index(2, mine.lineModel()->columnOf("dj"));
    mine.lineView()->setCurrentIndex(own);
    QCOMPARE(cell(mine, 2, "spbh"), QStringLiteral("SP04"));

    dialogs.shown.clear();
    QVERIFY(mine.save());
    QCOMPARE(dialogs.texts(), QStringList{kSaved});
    QStringList stored;
    for (int r = 0; r < mine.lineModel()->rowCount(); ++r)
        stored << cell(mine, r, "spbh");
    QCOMPARE(stored, (QStringList{"SP01", "SP02", "SP05", "SP04"}));
    QCOMPARE(mine.lineView()->currentIndex(), mine.lineModel()->index(3, own.column()));
    QCOMPARE(mine.lines().currentLine(), 3);
    const QStringList differences = storedview::differences(db, t, mine.documentNumber(), mine);
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
}

void TestDocumentShowsStored::deletedDocumentIsGone_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("beforeSave");
    QTest::newRow("销售出货, add") << "xsch" << false << false;
    QTest::newRow("销售出货, modify") << "xsch" << true << false;
    QTest::newRow("商品调拨, modify") << "spdb" << true << false;
    QTest::newRow("商品盘点, add") << "sppd" << false << false;
    QTest::newRow("商品盘点, modify") << "sppd" << true << false;
    QTest::newRow("采购进货, modify, deleted before the save") << "cgzh" << true << true;
    QTest::newRow("销售出货, modify, deleted before the save") << "xsch" << true << true;
    QTest::newRow("商品调拨, modify, deleted before the save") << "spdb" << true << true;
    QTest::newRow("商品入库, modify, deleted before the save") << "sprk" << true << true;
    QTest::newRow("商品盘点, modify, deleted before the save") << "sppd" << true << true;
}

// Another session deletes the document, header and lines, right after the save and before the form
// reads it again: the save is said, then that the document no longer exists. Or it deletes it while
// the modify form is open, a line added there: 保存 says only that the document no longer exists and
// writes nothing. Either way the form keeps no number and no lines, 打印 and 保存 stay off, and the
// list behind drops the document.
void TestDocumentShowsStored::deletedDocumentIsGone()
{
    QFETCH(QString, code);
    QFETCH(bool, modify);
    QFETCH(bool, beforeSave);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 1)");
    const DocumentType &t = DocumentTypes::get(code);
    const bool stockTake = t.lineLayout == LineLayout::StockTake;
    DialogsWithStep dialogs;
    DocumentListForm list(t, db);
    if (modify) {
        auto first = openEntry(list, db, false);
        button(*first, "SpeedButton2")->click();
        QCOMPARE(dialogs.texts(), QStringList{kSaved});
        dialogs.shown.clear();
    }
    std::unique_ptr<QDialog> form = openEntry(list, db, modify);
    auto other = a.openAnother();
    QString deleted;
    const auto remove = [&] {
        deleted = edit(*form, "Edit6")->text();
        other->exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t.lineTable()), {deleted});
        other->exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t.headerTable()), {deleted});
    };
    if (beforeSave) {
        if (!stockTake) {
            auto &f = static_cast<DocumentEntryForm &>(*form);
            edit(f, "Edit5")->setText(QStringLiteral("BAD"));
            f.addLine();
            QVERIFY(setCell(f, f.lines().size() - 1, "sl", QStringLiteral("3")));
        }
        remove();
        QVERIFY(button(*form, "SpeedButton2")->isEnabled());
    } else {
        dialogs.afterSaved = remove;
    }
    button(*form, "SpeedButton2")->click();
    shot(form.get(), QStringLiteral("deleted-%1-%2").arg(code).arg(beforeSave ? "before" : "after"));
    const QString gone = QStringLiteral("此单据已经不存在!");
    QCOMPARE(dialogs.texts(), beforeSave ? QStringList{gone} : (QStringList{kSaved, gone}));
    QVERIFY(!deleted.isEmpty());
    QCOMPARE(edit(*form, "Edit6")->text(), QString());
    QVERIFY(!button(*form, "SpeedButton3")->isEnabled());
    QVERIFY(!button(*form, "SpeedButton2")->isEnabled());
    const QString linesNumber = stockTake ? static_cast<StockTakeEntryForm *>(form.get())->lines().documentNumber()
                                          : static_cast<DocumentEntryForm *>(form.get())->lines().documentNumber();
    QCOMPARE(linesNumber, QString());
    // Its lines leave the grid, and the list behind no longer offers it to 修改.
    const int lines = stockTake ? static_cast<StockTakeEntryForm *>(form.get())->lines().size()
                                : static_cast<DocumentEntryForm *>(form.get())->lines().size();
    QCOMPARE(lines, 0);
    QTableView *grid = stockTake ? static_cast<StockTakeEntryForm *>(form.get())->lineView()
                                 : static_cast<DocumentEntryForm *>(form.get())->lineView();
    QCOMPARE(grid->model()->rowCount(), 0);
    const RowSet &listed = list.headerGrid()->rows();
    for (int r = 0; r < listed.size(); ++r)
        QVERIFY2(listed.value(r, QStringLiteral("djbh")).toString() != deleted, "the list still shows the deleted document");
    QVERIFY(list.currentHeader().value(QStringLiteral("djbh")).toString() != deleted);
    if (beforeSave)
        for (const QString &table : {t.headerTable(), t.lineTable()})
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
}

QTEST_MAIN(TestDocumentShowsStored)
#include "test_document_shows_stored.moc"
