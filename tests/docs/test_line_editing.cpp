// What the user types in an entry grid is what the document holds: the one cell editor of every
// entry form, driven through the real forms. Typed texts under the masks (full-width input, refusals
// that keep the cell in edit, Esc); 保存 clicked while a cell is still in edit, on the add and
// modify forms of all 23 document types; and each other action that uses the lines while a cell is
// in edit. KV_DOC_SHOTS=<dir> saves screenshots.
#include "docfixture.h"
#include "testdb.h"

#include "loans/loanforms.h"
#include "platform/dialogs.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/stockdocforms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace kv;
using docfx::shot;

namespace {

const QString kQuantity = QStringLiteral("必须为不能小于零的小数类型的数量!");
const QString kPrice = QStringLiteral("必须为不能小于零的小数类型的单价!");
const QString kAmount = QStringLiteral("必须为不能小于零的小数类型的金额!");
const QString kStockQuantity = QStringLiteral("必须为不能小于零的小数类型的库存数量!");
const QString kCount = QStringLiteral("必须为不能小于零的小数类型的盘点数量!");

// What an action saw of the first line's quantity when it ran; -1 while it has not run.
double seen = -1;

// Either kind of entry form as the tests drive its grid.
struct Grid {
    QDialog *form = nullptr;
    QTableView *view = nullptr;
    EntryGridModel *model = nullptr;
    std::function<double(int row, const QString &field)> value;

    QModelIndex cell(int row, const QString &field) const { return model->index(row, model->columnOf(field)); }
    QString shown(int row, const QString &field) const { return cell(row, field).data().toString(); }
    // The editor open on the cell, or null.
    QLineEdit *editor(int row, const QString &field) const { return qobject_cast<QLineEdit *>(view->indexWidget(cell(row, field))); }
    QToolButton *button(const char *name) const { return form->findChild<QToolButton *>(QString::fromLatin1(name)); }
};

Grid gridOf(DocumentEntryForm &f)
{
    return {&f, f.lineView(), f.lineModel(), [&f](int row, const QString &field) { return f.lines().value(row, field).toDouble(); }};
}

Grid gridOf(StockTakeEntryForm &f)
{
    return {&f, f.lineView(), f.lineModel(), [&f](int row, const QString &field) {
                return f.lines().value(row, StockTakeLines::Field(StockTakeLines::fieldOf(field))).toDouble();
            }};
}

// Opens the cell's editor as a double-click would and types the text over what it shows, key by
// key as an input method delivers it; the editor stays open. Null when no editor opened.
QLineEdit *typeIntoCell(const Grid &g, int row, const QString &field, const QString &text)
{
    const QModelIndex cell = g.cell(row, field);
    g.view->setCurrentIndex(cell);
    g.view->edit(cell);
    QLineEdit *editor = g.editor(row, field);
    if (!editor)
        return nullptr;
    editor->setFocus();
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    for (const QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &key);
    }
    return editor->text() == text ? editor : nullptr;
}

void setMask(const QString &field, const QString &mask)
{
    if (field == QLatin1String("dj"))
        SystemSettings.dj = mask;
    else if (field.endsWith(QLatin1String("je")))
        SystemSettings.ze = mask;
    else
        SystemSettings.sn = mask;
}

// The stock of SP01 in 一号仓 that a stock-take loads: 10 on the books, 1 at the start.
void stockOfSP01(Database &db)
{
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP01', 'CK01', 10, 1)");
}

// The header boxes a save needs on every type: its warehouse, or the transfer's two.
void fillHeader(DocumentEntryForm &f)
{
    if (f.type().twoWarehouses) {
        qobject_cast<QComboBox *>(f.control("ComboBox1"))->setCurrentText(QStringLiteral("一号仓"));
        qobject_cast<QComboBox *>(f.control("ComboBox2"))->setCurrentText(QStringLiteral("二号仓"));
    } else if (!f.type().warehouseLabel.isEmpty()) {
        qobject_cast<QComboBox *>(f.control("ComboBox1"))->setCurrentText(QStringLiteral("一号仓"));
    }
}

// Shows the type's add form with a line of SP01 and the header a save needs (the stock-take's with
// 一号仓 loaded), or its modify form over the list's current document; `g` is its grid.
std::unique_ptr<QDialog> openEntry(Database &db, DocumentListForm &list, const DocumentType &type, bool modify, Grid &g)
{
    std::unique_ptr<QDialog> owner;
    if (type.lineLayout == LineLayout::StockTake) {
        auto *f = modify ? static_cast<StockTakeEntryForm *>(new Tsp_sppdglupdate_frm(db, &list)) : new Tsp_sppdgladd_frm(db, &list);
        owner.reset(f);
        f->show();
        if (!modify)
            f->loadWarehouse(QStringLiteral("一号仓"));
        g = gridOf(*f);
    } else {
        auto *f = new DocumentEntryForm(type, modify ? DocumentEntryForm::Mode::Modify : DocumentEntryForm::Mode::Add, db, &list);
        owner.reset(f);
        f->show();
        if (!modify) {
            qobject_cast<QLineEdit *>(f->control("Edit5"))->setText("SP01");
            f->addLine();
            fillHeader(*f);
        }
        g = gridOf(*f);
    }
    return owner;
}

void addEveryType()
{
    QTest::addColumn<QString>("code");
    for (const DocumentType &t : DocumentTypes::all())
        QTest::newRow(qPrintable(t.code + QLatin1Char(' ') + t.caption)) << t.code;
}

} // namespace

class TestLineEditing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerStockDocumentForms();
        purchase::registerPurchaseForms();
        sales::registerSalesForms();
        loans::registerLoanForms();
        adjust::registerRecordForms();
        registerStockTakeForms();
    }
    void init() { docfx::asAdministrator(); }

    void typedTextsThroughTheEditor_data();
    void typedTextsThroughTheEditor();
    void saveWithACellInEdit_data();
    void saveWithACellInEdit();
    void typedTextAsShown_data();
    void typedTextAsShown();
    void refusedCellStopsTheSave_data();
    void refusedCellStopsTheSave();
    void actionsCommitTheCellFirst_data();
    void actionsCommitTheCellFirst();
};

// A text typed into a cell and left with Enter, under the field's mask: taken rounded half-up to
// the mask, or refused with the field's message and the cell still in edit with the text. The
// stock-in's grid and the stock-take's have the same editor.
void TestLineEditing::typedTextsThroughTheEditor_data()
{
    QTest::addColumn<QString>("form");   // sprk: the stock-in add form; sppd: the stock-take's
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the cell's text once taken
    QTest::addColumn<double>("value");    // the line's value once taken
    QTest::addColumn<QString>("refused"); // the message; the line keeps its value
    QTest::newRow("two decimals round up") << "sprk" << "sl" << "0.00" << "3.456" << "3.46" << 3.46 << "";
    QTest::newRow("three decimals kept") << "sprk" << "sl" << "0.###" << "3.456" << "3.456" << 3.456 << "";
    QTest::newRow("half rounds up") << "sprk" << "sl" << "0.00" << "2.125" << "2.13" << 2.13 << "";
    QTest::newRow("four-decimal price kept") << "sprk" << "dj" << "0.0000" << "1.2345" << "1.2345" << 1.2345 << "";
    QTest::newRow("amount rounded") << "sprk" << "je" << "0.00" << "12.375" << "12.38" << 12.38 << "";
    QTest::newRow("full-width digits") << "sprk" << "sl" << "0.##" << "１０" << "10" << 10.0 << "";
    QTest::newRow("full-width point") << "sprk" << "sl" << "0.##" << "３．５" << "3.5" << 3.5 << "";
    QTest::newRow("empty is 0") << "sprk" << "sl" << "0.##" << "" << "0" << 0.0 << "";
    QTest::newRow("full-width minus") << "sprk" << "sl" << "0.##" << "－1" << "" << 0.0 << kQuantity;
    QTest::newRow("letters") << "sprk" << "sl" << "0.##" << "abc" << "" << 0.0 << kQuantity;
    QTest::newRow("digits and a letter") << "sprk" << "sl" << "0.##" << "2x" << "" << 0.0 << kQuantity;
    QTest::newRow("price not a number") << "sprk" << "dj" << "0.##" << "abc" << "" << 0.0 << kPrice;
    QTest::newRow("amount below zero") << "sprk" << "je" << "0.##" << "-3" << "" << 0.0 << kAmount;
    QTest::newRow("stock quantity below zero") << "sprk" << "kcsl" << "0.##" << "－2" << "" << 0.0 << kStockQuantity;
    QTest::newRow("count, two decimals") << "sppd" << "pdsl" << "0.00" << "3.456" << "3.46" << 3.46 << "";
    QTest::newRow("count, three decimals") << "sppd" << "pdsl" << "0.###" << "3.456" << "3.456" << 3.456 << "";
    QTest::newRow("count, full-width") << "sppd" << "pdsl" << "0.##" << "１２" << "12" << 12.0 << "";
    QTest::newRow("count price, four decimals") << "sppd" << "dj" << "0.0000" << "1.2345" << "1.2345" << 1.2345 << "";
    QTest::newRow("count not a number") << "sppd" << "pdsl" << "0.##" << "abc" << "" << 0.0 << kCount;
    QTest::newRow("count below zero") << "sppd" << "pdsl" << "0.##" << "－1" << "" << 0.0 << kCount;
}

void TestLineEditing::typedTextsThroughTheEditor()
{
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, refused);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    stockOfSP01(a.db());
    setMask(field, mask);
    ScriptedDialogs dialogs;
    std::unique_ptr<QDialog> owner;
    Grid g;
    if (form == QLatin1String("sppd")) {
        auto *f = new Tsp_sppdgladd_frm(a.db(), nullptr);
        owner.reset(f);
        f->show();
        QVERIFY(f->loadWarehouse(QStringLiteral("一号仓")));
        g = gridOf(*f);
    } else {
        auto *f = new Tsp_sprkgladd_frm(a.db(), nullptr);
        owner.reset(f);
        f->show();
        qobject_cast<QLineEdit *>(f->control("Edit5"))->setText("SP01");
        f->addLine();
        g = gridOf(*f);
        QVERIFY(g.model->setData(g.cell(0, "sl"), "2", Qt::EditRole));
    }
    QVERIFY(QTest::qWaitForWindowActive(owner.get()));
    const double before = g.value(0, field);
    const QString shownBefore = g.shown(0, field);

    // The editor covers its whole cell and shows the cell's text.
    g.view->setCurrentIndex(g.cell(0, field));
    g.view->edit(g.cell(0, field));
    QLineEdit *open = g.editor(0, field);
    QVERIFY(open);
    QCOMPARE(open->geometry(), g.view->visualRect(g.cell(0, field)));
    QCOMPARE(open->text(), shownBefore);
    shot(owner.get(), QStringLiteral("editing-%1-%2").arg(form, field));

    QLineEdit *editor = typeIntoCell(g, 0, field, typed);
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (refused.isEmpty()) {
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.lastText()));
        QTEST(g.shown(0, field), "shown");
        QTEST(g.value(0, field), "value");
        QVERIFY(!g.editor(0, field));
    } else {
        QCOMPARE(dialogs.texts(), QStringList{refused});
        QCOMPARE(g.value(0, field), before);
        QCOMPARE(g.shown(0, field), shownBefore);
        // Still in edit with what was typed; fixing the text takes it.
        QTRY_VERIFY(g.editor(0, field));
        QCOMPARE(g.editor(0, field)->text(), typed);
        QCOMPARE(g.view->currentIndex(), g.cell(0, field));
        editor = typeIntoCell(g, 0, field, QStringLiteral("4"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(g.value(0, field), 4.0);
        QCOMPARE(dialogs.shown.size(), 1);
    }

    // Esc drops what was typed and asks to close the form; No keeps it open as it was.
    const double kept = g.value(0, field);
    editor = typeIntoCell(g, 0, field, QStringLiteral("77"));
    QVERIFY(editor);
    dialogs.answers = {false};
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.lastText(), QStringLiteral("数据没有保存,真的要退出吗?"));
    QVERIFY(owner->isVisible());
    QCOMPARE(g.value(0, field), kept);
    QVERIFY(!g.editor(0, field));
}

// 保存 clicked while a cell is still in edit, on every entry form: the add form saves the typed
// quantity, each modify form the typed price, amount and stock quantity; what is stored is the
// typed value rounded to its mask. Quantities two decimals, prices four, amounts two.
void TestLineEditing::saveWithACellInEdit_data()
{
    addEveryType();
}

void TestLineEditing::saveWithACellInEdit()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    stockOfSP01(db);
    SystemSettings.sn = QStringLiteral("0.00");
    SystemSettings.dj = QStringLiteral("0.0000");
    SystemSettings.ze = QStringLiteral("0.00");
    ScriptedDialogs dialogs;
    const DocumentType &type = DocumentTypes::get(code);
    const QString table = type.lineTable();
    DocumentListForm list(type, db);
    QString number;
    // Types a value into the cell and clicks 保存 at once: "" when saved, else what stopped it; the
    // stored value of the line's field.
    QVariant stored;
    const auto saveTyped = [&](const Grid &g, const QString &field, const QString &typed) -> QString {
        dialogs.shown.clear();
        if (!typeIntoCell(g, 0, field, typed))
            return QStringLiteral("no editor");
        QTest::mouseClick(g.button("SpeedButton2"), Qt::LeftButton);
        if (dialogs.lastText() != QStringLiteral("数据保存成功!"))
            return dialogs.lastText();
        number = g.form->findChild<QLineEdit *>("Edit6")->text();
        stored = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE djbh = ? AND spbh = 'SP01'").arg(field, table), {number});
        return QString();
    };
    const auto check = [&](const QString &failure, double expected) {
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(stored.toDouble(), expected);
    };

    if (code == QLatin1String("sppd")) {
        {
            Tsp_sppdgladd_frm form(db, &list);
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QVERIFY(form.loadWarehouse(QStringLiteral("一号仓")));
            check(saveTyped(gridOf(form), "pdsl", "3.456"), 3.46);
        }
        Tsp_sppdglupdate_frm form(db, &list);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        check(saveTyped(gridOf(form), "dj", "1.2345"), 1.2345);
        QCOMPARE(db.scalar("SELECT pdje FROM sp_sppdjlb WHERE djbh = ?", {number}).toDouble(), 4.27);
        return;
    }

    {
        DocumentEntryForm form(type, DocumentEntryForm::Mode::Add, db, &list);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        qobject_cast<QLineEdit *>(form.control("Edit5"))->setText("SP01");
        form.addLine();
        QCOMPARE(form.lines().size(), 1);
        fillHeader(form);
        check(saveTyped(gridOf(form), "sl", "3.456"), 3.46);
    }
    QStringList fields{"dj", "je"};
    QList<QPair<QString, double>> typed{{"1.2345", 1.2345}, {"12.375", 12.38}};
    if (type.lineLayout == LineLayout::Stock) {
        fields << "kcsl";
        typed << qMakePair(QStringLiteral("7.125"), 7.13);
    }
    for (int i = 0; i < fields.size(); ++i) {
        DocumentEntryForm form(type, DocumentEntryForm::Mode::Modify, db, &list);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.documentNumber(), number);
        check(saveTyped(gridOf(form), fields[i], typed[i].first), typed[i].second);
        if (fields[i] == QLatin1String("dj"))  // the amount follows the typed price: 3.46 x 1.2345
            QCOMPARE(db.scalar(QStringLiteral("SELECT je FROM %1 WHERE djbh = ?").arg(table), {number}).toDouble(), 4.27);
    }
}

// A quantity stored as 1.234 under the mask 0.### shows 1.23 once the mask is 0.##. Leaving its
// cell without typing is no edit: the line keeps 1.234. Typing 1.23 over it is an edit like any
// other: 保存 stores 1.23. On the stock-in's modify form and the stock-take's.
void TestLineEditing::typedTextAsShown_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("stock-in") << "sprk";
    QTest::newRow("stock-take") << "sppd";
}

void TestLineEditing::typedTextAsShown()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    stockOfSP01(db);
    ScriptedDialogs dialogs;
    const DocumentType &type = DocumentTypes::get(code);
    const bool count = type.lineLayout == LineLayout::StockTake;
    const QString field = count ? QStringLiteral("pdsl") : QStringLiteral("sl");
    const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE spbh = 'SP01'").arg(field, type.lineTable());
    DocumentListForm list(type, db);
    SystemSettings.sn = QStringLiteral("0.###");
    Grid g;
    std::unique_ptr<QDialog> add = openEntry(db, list, type, false, g);
    QVERIFY(QTest::qWaitForWindowActive(add.get()));
    QCOMPARE(g.model->rowCount(), 1);
    QLineEdit *editor = typeIntoCell(g, 0, field, QStringLiteral("1.234"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::mouseClick(g.button("SpeedButton2"), Qt::LeftButton);
    QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
    QCOMPARE(db.scalar(stored).toDouble(), 1.234);
    add.reset();

    SystemSettings.sn = QStringLiteral("0.##");
    std::unique_ptr<QDialog> modify = openEntry(db, list, type, true, g);
    QVERIFY(QTest::qWaitForWindowActive(modify.get()));
    QCOMPARE(g.shown(0, field), QStringLiteral("1.23"));
    // Into the cell and out again without typing: no edit.
    g.view->setCurrentIndex(g.cell(0, field));
    g.view->edit(g.cell(0, field));
    QVERIFY(g.editor(0, field));
    QTest::keyClick(g.editor(0, field), Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(!g.editor(0, field));
    QCOMPARE(g.value(0, field), 1.234);
    // 1.23 typed over the 1.23 shown: taken and stored.
    editor = typeIntoCell(g, 0, field, QStringLiteral("1.23"));
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(g.value(0, field), 1.23);
    dialogs.shown.clear();
    QTest::mouseClick(g.button("SpeedButton2"), Qt::LeftButton);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据保存成功!")});
    QCOMPARE(db.scalar(stored).toDouble(), 1.23);
}

// 保存 with a refused value still in edit in the quantity (the stock-take's count) and the required
// handler empty, on the add and the modify form of every type: one message, the cell's; the cell
// still in edit with the text; nothing stored. Fixed, the same form saves.
void TestLineEditing::refusedCellStopsTheSave_data()
{
    addEveryType();
}

void TestLineEditing::refusedCellStopsTheSave()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    stockOfSP01(db);
    const DocumentType &type = DocumentTypes::get(code);
    db.exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, '经办人', 'Y', '')", {type.settingsKey(QStringLiteral("jbr"))});
    ScriptedDialogs dialogs;
    DocumentListForm list(type, db);
    const bool count = type.lineLayout == LineLayout::StockTake;
    const QString field = count ? QStringLiteral("pdsl") : QStringLiteral("sl");
    const QString refusal = count ? kCount : kQuantity;
    const QString storedLines = QStringLiteral("SELECT count(*) || '/' || coalesce(sum(%1), 0) FROM %2").arg(field, type.lineTable());
    // What went wrong when the text typed and 保存 did not end as they must; "" when they did.
    const auto refused = [&](const Grid &g, const QString &typed) -> QString {
        dialogs.shown.clear();
        if (!typeIntoCell(g, 0, field, typed))
            return QStringLiteral("no editor");
        QTest::mouseClick(g.button("SpeedButton2"), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (dialogs.texts() != QStringList{refusal})
            return QStringLiteral("messages: ") + dialogs.texts().join(QStringLiteral(" | "));
        if (!QTest::qWaitFor([&] { return g.editor(0, field) != nullptr; }))
            return QStringLiteral("the cell is not in edit");
        if (g.editor(0, field)->text() != typed)
            return QStringLiteral("the cell holds ") + g.editor(0, field)->text();
        return QString();
    };
    const auto saveFixed = [&](const Grid &g) -> QString {
        dialogs.shown.clear();
        QLineEdit *editor = typeIntoCell(g, 0, field, QStringLiteral("2"));
        if (!editor)
            return QStringLiteral("no editor");
        g.form->findChild<QLineEdit *>("Edit1")->setText("RY01");
        QTest::mouseClick(g.button("SpeedButton2"), Qt::LeftButton);
        return dialogs.lastText() == QStringLiteral("数据保存成功!") ? QString() : dialogs.texts().join(QStringLiteral(" | "));
    };

    for (const bool modifyForm : {false, true}) {
        Grid g;
        std::unique_ptr<QDialog> owner = openEntry(db, list, type, modifyForm, g);
        QVERIFY(QTest::qWaitForWindowActive(owner.get()));
        QCOMPARE(g.model->rowCount(), 1);
        g.form->findChild<QLineEdit *>("Edit1")->clear();
        const QString before = db.scalar(storedLines).toString();
        for (const QString &typed : {QStringLiteral("abc"), QStringLiteral("-1")}) {
            const QString failure = refused(g, typed);
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("%1 form, %2: %3").arg(modifyForm ? "modify" : "add", typed, failure)));
            QCOMPARE(db.scalar(storedLines).toString(), before);
        }
        const QString failure = saveFixed(g);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE spbh = 'SP01'").arg(field, type.lineTable())).toDouble(), 2.0);
    }
}

// Each action that uses the lines, with a quantity typed and the cell still in edit: a readable
// value is posted before the action runs (the action sees it); an unreadable one stops the action
// with the field's message, the cell still in edit with the text.
void TestLineEditing::actionsCommitTheCellFirst_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("typed");
    for (const char *action : {"退出", "close box", "print", "line picker", "source picker", "other window", "盘仓库"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, a number").arg(QString::fromUtf8(action)))) << QString::fromUtf8(action) << "7";
        QTest::newRow(qPrintable(QStringLiteral("%1, no number").arg(QString::fromUtf8(action)))) << QString::fromUtf8(action) << "abc";
    }
}

void TestLineEditing::actionsCommitTheCellFirst()
{
    QFETCH(QString, action);
    QFETCH(QString, typed);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    docfx::seed(db);
    stockOfSP01(db);
    ScriptedDialogs dialogs;
    seen = -1;
    const bool count = action == QStringLiteral("盘仓库");
    const QString field = count ? QStringLiteral("pdsl") : QStringLiteral("sl");
    // The purchase order has the low-stock picker; the stock-in opens the receipt's source picker.
    const QString code = count ? QStringLiteral("sppd") : action == QStringLiteral("line picker") ? QStringLiteral("cgdd") : QStringLiteral("sprk");
    std::unique_ptr<QDialog> owner;
    Grid g;
    if (count) {
        auto *f = new Tsp_sppdgladd_frm(db, nullptr);
        owner.reset(f);
        g = gridOf(*f);
        f->show();
        QVERIFY(f->loadWarehouse(QStringLiteral("一号仓")));
    } else {
        DocumentPrinting::entry() = [](DocumentEntryForm &f) { seen = f.lines().value(0, "sl").toDouble(); };
        DocumentLinePickers::lowStock() = [](DocumentEntryForm &f) { seen = f.lines().value(0, "sl").toDouble(); };
        SourcePickers::registerPicker("cgzh", [](const SourcePickerCall &call) { seen = call.form->lines().value(0, "sl").toDouble(); });
        auto *f = new DocumentEntryForm(DocumentTypes::get(code), DocumentEntryForm::Mode::Add, db, nullptr);
        owner.reset(f);
        g = gridOf(*f);
        f->show();
        qobject_cast<QLineEdit *>(f->control("Edit5"))->setText("SP01");
        f->addLine();
        QVERIFY(g.model->setData(g.cell(0, field), "2", Qt::EditRole));
    }
    QVERIFY(QTest::qWaitForWindowActive(owner.get()));
    const double before = g.value(0, field);
    QVERIFY(typeIntoCell(g, 0, field, typed));
    dialogs.answers = {false};  // the questions of 退出 and 盘仓库: No
    QWidget other;
    if (action == QStringLiteral("退出")) {
        QTest::mouseClick(g.button("SpeedButton4"), Qt::LeftButton);
    } else if (action == QStringLiteral("close box")) {
        owner->close();
    } else if (action == QStringLiteral("print")) {
        // 打印 is enabled once the document is saved; the action itself posts the cell first.
        static_cast<DocumentEntryForm *>(owner.get())->printDocument();
    } else if (action == QStringLiteral("line picker")) {
        QTest::mouseClick(g.button("SpeedButton9"), Qt::LeftButton);
    } else if (action == QStringLiteral("source picker")) {
        owner->findChild<QMenu *>("PopupMenu1")->actions().first()->trigger();
    } else if (action == QStringLiteral("other window")) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    } else {
        QTest::mouseClick(g.button("SpeedButton1"), Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    const bool asks = action == QStringLiteral("退出") || action == QStringLiteral("close box") || count;
    const QString question = count ? QStringLiteral("此次盘点的数据没有保存,是否要盘点?") : QStringLiteral("数据没有保存,真的要退出吗?");
    if (typed == QLatin1String("7")) {
        QCOMPARE(g.value(0, field), 7.0);
        if (asks)
            QCOMPARE(dialogs.texts(), QStringList{question});
        else if (action != QStringLiteral("other window"))
            QCOMPARE(seen, 7.0);
        QVERIFY(owner->isVisible());
        QVERIFY(!g.editor(0, field));
        return;
    }
    QCOMPARE(dialogs.texts(), QStringList{count ? kCount : kQuantity});
    QCOMPARE(seen, -1.0);
    QCOMPARE(g.value(0, field), before);
    QVERIFY(owner->isVisible());
    QTRY_VERIFY(g.editor(0, field));
    QCOMPARE(g.editor(0, field)->text(), typed);
}

QTEST_MAIN(TestLineEditing)
#include "test_line_editing.moc"
