// The entry-settings dialog of stock-in and stock-out, driven offscreen, and the settings service.
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/family/entrysettings.h"
#include "stock/family/glsz_frm.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace kv;

namespace {

// Runs the two settings dialogs and the settings service against a fresh account set and compares
// what they show, say and store. A test fills the base tables with seed, opens a dialog through
// openForm, types with setText and presses OK with clickOk. It then reads the sp_kdszb rows back
// through rows, through EntrySettings or by plain SQL. Messages are collected by a ScriptedDialogs
// object, which must exist before the click that raises them. The later tests skip the dialog and
// call EntrySettings directly, where the price source ends up in the global
// CallerCode.PriceSource.
void seed(Database &db)
{
    // R001 and W001 are usable and R002 and W002 are stopped, so one seed serves both the accepted
    // and the refused cases.
    db.exec("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('R001', '张三', 'N'), ('R002', '李四', 'Y')");
    db.exec("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty) VALUES ('W001', '华通公司', 'N'), ('W002', '停业公司', 'Y')");
    // The Latin letters in the second name let warehouseInOtherCase type it in lower case. noRows
    // counts these two rows in the combo box, so a third warehouse here would break it.
    db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('01', '成品库'), ('02', 'ABC库')");
    // The stock-in and stock-out types share no name, because refusals feeds each dialog a type
    // that exists solely on the other side.
    db.exec("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库'), ('退货入库')");
    db.exec("INSERT INTO sp_cklbb (cklb) VALUES ('销售出库')");
}

// szNull keeps NULL apart from an empty text, since both compare equal once they have become a
// QString.
struct Row { QString mc, bt, sz; bool szNull = false; };
// Reads the settings rows of one document type in key order. In LIKE the underscore stands for any
// one character, so the pattern is slightly wider than the literal prefix; noRows checks the exact
// prefix of each key itself.
QList<QPair<QString, Row>> rows(Database &db, const QString &code)
{
    QList<QPair<QString, Row>> r;
    QSqlQuery q = db.exec("SELECT gjz, mc, bt, sz FROM sp_kdszb WHERE gjz LIKE ? ORDER BY gjz", {code + "gl_%"});
    while (q.next())
        r << qMakePair(q.value(0).toString(), Row{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(3).isNull()});
    return r;
}

// Any code other than "sprk" gives the stock-out dialog, so pass just these two codes. The caller
// owns the form, which is destroyed with the returned pointer.
std::unique_ptr<EntrySettingsForm> openForm(const QString &code, Database &db)
{
    std::unique_ptr<EntrySettingsForm> f;
    if (code == QLatin1String("sprk")) f = std::make_unique<Tsp_sprkglsz_frm>(db);
    else f = std::make_unique<Tsp_spckglsz_frm>(db);
    // refusals reads isVisible() after OK to see that the dialog stayed open, which needs a form
    // that was shown first.
    f->show();
    return f;
}

// Types into a line edit or an editable combo box by control name. A control that is null or of
// another kind ends in QFAIL, which marks the test as failed but returns from this helper alone,
// so the calling test runs on.
void setText(EntrySettingsForm &f, const char *name, const QString &text)
{
    QWidget *w = f.control(QString::fromLatin1(name));
    // setEditText changes the text without choosing a list item, so a value that is not in the
    // list can be entered as well.
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(w)) c->setEditText(text);
    else QFAIL(name);
}

// The cast is unchecked, so both forms must keep a tool button under this name. click() runs
// directly connected handlers before it returns, which lets the tests look at messages and rows on
// the next line.
void clickOk(EntrySettingsForm &f)
{
    static_cast<QToolButton *>(f.control("SpeedButton1"))->click();
}

} // namespace

// Each test opens its own account set, so no stored row passes from one to the next. Qt Test runs
// a slot once for every row that its _data partner adds.
class TestEntrySettings : public QObject {
    Q_OBJECT
private slots:
    void noRows_data();
    void noRows();
    void storedRowsShown();
    void refusals_data();
    void refusals();
    void warehouseInOtherCase();
    void contactKeepsItsValue();
    void warehouseRowBt_data();
    void warehouseRowBt();
    void priceSourceOfEntryForms_data();
    void priceSourceOfEntryForms();
    void screenshot();
};

// dj is the code stored for the radio button that is preselected: 进价 is saved as "2" and 售价 as
// "3". typeWord is the key part after "gl_" for the type row.
void TestEntrySettings::noRows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("dj");
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QString>("typeWord");
    QTest::addColumn<QString>("typeCaption");
    QTest::newRow("stock-in") << "sprk" << "进价" << "2" << "入库仓库" << "rklb" << "入库类别";
    QTest::newRow("stock-out") << "spck" << "售价" << "3" << "出库仓库" << "cklb" << "出库类别";
}

// With no settings stored the dialog must open on its defaults, and pressing OK without touching
// anything must create the whole set of rows.
void TestEntrySettings::noRows()
{
    QFETCH(QString, code);
    QFETCH(QString, radio);
    QFETCH(QString, dj);
    QFETCH(QString, warehouse);
    QFETCH(QString, typeWord);
    QFETCH(QString, typeCaption);
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    ScriptedDialogs dialogs;
    auto f = openForm(code, a.db());
    QCOMPARE(f->windowTitle(), QStringLiteral("设置"));
    for (const char *cb : {"CheckBox1", "CheckBox3", "CheckBox4", "CheckBox5"})
        QVERIFY(!static_cast<QCheckBox *>(f->control(cb))->isChecked());
    QCOMPARE(static_cast<QCheckBox *>(f->control("CheckBox5"))->text(), typeCaption);
    QList<QRadioButton *> checked;
    for (const char *rb : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"})
        if (auto *b = static_cast<QRadioButton *>(f->control(rb)); b->isChecked()) checked << b;
    // Collecting all checked buttons first proves that exactly one is on, not merely that the
    // expected one is.
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first()->text(), radio);
    // Equal to the number of seeded warehouses, so the list has no extra blank entry.
    QCOMPARE(static_cast<QComboBox *>(f->control("ComboBox1"))->count(), 2);

    clickOk(*f);
    QCOMPARE(dialogs.texts(), QStringList{"数据保存成功!"});
    QCOMPARE(f->result(), int(QDialog::Accepted));
    const auto got = rows(a.db(), code);
    // One row for each word in the table below; the contact gets a row too.
    QCOMPARE(got.size(), 6);
    const QHash<QString, QString> mc{{"jbr", "经办人"}, {"ckmc", warehouse}, {typeWord, typeCaption}, {"wldw", "往来单位"},
                                     {"lxr", "联系人"}, {"dj", "单价"}};
    for (const auto &[key, row] : got) {
        // The key splits at "gl_": "sprkgl_rklb" gives the code "sprk" and the word "rklb". An
        // unexpected word would find no caption in mc and fail the comparison.
        const QString word = key.section("gl_", 1);
        QCOMPARE(key.section("gl_", 0, 0), code);
        QCOMPARE(row.mc, mc.value(word));
        QCOMPARE(row.bt, QStringLiteral("N"));
        // A new contact row must hold NULL, while the price row holds the code of the default
        // button. The last branch would accept NULL as well as an empty text.
        if (word == QLatin1String("dj")) QCOMPARE(row.sz, dj);
        else if (word == QLatin1String("lxr")) QVERIFY(row.szNull);
        else QCOMPARE(row.sz, QString());
    }
}

// Saves from one dialog and loads into a second, with the staff member stopped in between. The
// inner block destroys the first form and its dialog recorder, so the second recorder starts with
// no messages.
void TestEntrySettings::storedRowsShown()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    {
        ScriptedDialogs dialogs;
        auto f = openForm("sprk", a.db());
        static_cast<QCheckBox *>(f->control("CheckBox1"))->setChecked(true);
        static_cast<QCheckBox *>(f->control("CheckBox4"))->setChecked(true);
        // Typed in lower case on purpose; the reload below expects the spelling of the staff row,
        // R001.
        setText(*f, "Edit1", "r001");
        setText(*f, "ComboBox1", "成品库");
        setText(*f, "ComboBox2", "退货入库");
        setText(*f, "Edit3", "W001");
        static_cast<QRadioButton *>(f->control("RadioButton4"))->setChecked(true);
        clickOk(*f);
        QCOMPARE(dialogs.texts(), QStringList{"数据保存成功!"});
        // The name comes from the staff table, although nothing but the number was entered.
        QCOMPARE(static_cast<QLineEdit *>(f->control("Edit2"))->text(), QStringLiteral("张三"));
    }
    // The staff member is stopped afterwards: still shown by name when loaded.
    a.db().exec("UPDATE sp_ryb SET ryty = 'Y' WHERE rybh = 'R001'");
    ScriptedDialogs dialogs;
    auto f = openForm("sprk", a.db());
    QVERIFY(static_cast<QCheckBox *>(f->control("CheckBox1"))->isChecked());
    // This box was left alone in the first dialog, so it shows that each tick is stored for its
    // own row.
    QVERIFY(!static_cast<QCheckBox *>(f->control("CheckBox3"))->isChecked());
    QVERIFY(static_cast<QCheckBox *>(f->control("CheckBox4"))->isChecked());
    QCOMPARE(static_cast<QLineEdit *>(f->control("Edit1"))->text(), QStringLiteral("R001"));  // kept as the staff row writes it
    QCOMPARE(static_cast<QLineEdit *>(f->control("Edit2"))->text(), QStringLiteral("张三"));
    QCOMPARE(static_cast<QComboBox *>(f->control("ComboBox2"))->currentText(), QStringLiteral("退货入库"));
    QCOMPARE(static_cast<QLineEdit *>(f->control("Edit4"))->text(), QStringLiteral("华通公司"));
    QVERIFY(static_cast<QRadioButton *>(f->control("RadioButton4"))->isChecked());
    // Loading tolerates stopped staff but saving does not: the unchanged values that were just
    // displayed are now refused.
    clickOk(*f);
    QCOMPARE(dialogs.texts(), QStringList{"这个人员信息已经被停用,不能再用!"});
    // RadioButton4 was stored as "4" by the first save and is still there after the refused one.
    QCOMPARE(EntrySettings(a.db(), DocumentTypes::get("sprk")).priceSource(), QStringLiteral("4"));
}

// Every row changes a single control and leaves the others at their defaults, so the message can
// be traced to that control.
void TestEntrySettings::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown staff") << "sprk" << "Edit1" << "R999" << "人员信息中没有这个人员编号!";
    QTest::newRow("stopped staff") << "sprk" << "Edit1" << "R002" << "这个人员信息已经被停用,不能再用!";
    QTest::newRow("unknown partner") << "sprk" << "Edit3" << "W999" << "往来单位信息中没有这个往来单位编号!";
    // The number is typed in lower case and still gives the "stopped" message instead of the
    // "unknown" one, so the lookup ignores case.
    QTest::newRow("stopped partner") << "spck" << "Edit3" << "w002" << "这个往来单位编号已经被停用,不能再用!";
    QTest::newRow("warehouse not listed in") << "sprk" << "ComboBox1" << "原料库" << "没有这个入库仓库,请从下拉框中选择!";
    QTest::newRow("warehouse not listed out") << "spck" << "ComboBox1" << "原料库" << "没有这个出库仓库,请从下拉框中选择!";
    // This type exists, but in the stock-out table; each dialog accepts the types of its own side.
    QTest::newRow("type not listed in") << "sprk" << "ComboBox2" << "销售出库" << "没有这个入库类别,请从下拉框中选择!";
    QTest::newRow("type not listed out") << "spck" << "ComboBox2" << "采购入库" << "没有这个出库类别,请从下拉框中选择!";
}

// A refused value must give one message, keep the dialog open and leave no settings row at all,
// not even for the controls that were fine.
void TestEntrySettings::refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    ScriptedDialogs dialogs;
    auto f = openForm(code, a.db());
    // The pointer from qPrintable lives until the end of this statement, which is long enough for
    // the call.
    setText(*f, qPrintable(control), text);
    clickOk(*f);
    QCOMPARE(dialogs.texts(), QStringList{message});
    QVERIFY(f->isVisible());
    QVERIFY(rows(a.db(), code).isEmpty());
}

// Values are matched loosely but stored in the spelling of the table they come from, so later
// exact comparisons with those tables still work.
void TestEntrySettings::warehouseInOtherCase()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    ScriptedDialogs dialogs;
    auto f = openForm("sprk", a.db());
    setText(*f, "ComboBox1", "abc库");
    // Staff, partner and type typed in another case or with trailing blanks are found too; all four are
    // kept as their rows and list items write them.
    setText(*f, "Edit1", "r001 ");
    setText(*f, "Edit3", "w001");
    setText(*f, "ComboBox2", "采购入库 ");
    clickOk(*f);
    QCOMPARE(dialogs.texts(), QStringList{"数据保存成功!"});
    // The service takes the bare word and builds the full key itself, here "sprkgl_ckmc" for
    // "ckmc".
    EntrySettings s(a.db(), DocumentTypes::get("sprk"));
    QCOMPARE(s.row("ckmc").sz, QStringLiteral("ABC库"));
    QCOMPARE(s.row("jbr").sz, QStringLiteral("R001"));
    QCOMPARE(s.row("wldw").sz, QStringLiteral("W001"));
    QCOMPARE(s.row("rklb").sz, QStringLiteral("采购入库"));
}

// A save may change the contact's required flag but must not touch its stored text.
void TestEntrySettings::contactKeepsItsValue()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    // Both rows start with bt 'Y', so the "N" values checked at the end can only come from the
    // save.
    a.db().exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES ('sprkgl_lxr', 'x', 'Y', 'kept'), ('sprkgl_ckmc', 'x', 'Y', '成品库')");
    ScriptedDialogs dialogs;
    auto f = openForm("sprk", a.db());
    QVERIFY(static_cast<QCheckBox *>(f->control("CheckBox4"))->isChecked());
    QCOMPARE(static_cast<QComboBox *>(f->control("ComboBox1"))->currentText(), QStringLiteral("成品库"));
    static_cast<QCheckBox *>(f->control("CheckBox4"))->setChecked(false);
    clickOk(*f);
    EntrySettings s(a.db(), DocumentTypes::get("sprk"));
    QCOMPARE(s.row("lxr").sz, QStringLiteral("kept"));
    QCOMPARE(s.row("lxr").bt, QStringLiteral("N"));
    QCOMPARE(s.row("ckmc").bt, QStringLiteral("N"));  // the warehouse is always required by the save itself
    QCOMPARE(s.row("lxr").exists, true);
    // The two rows inserted above are updated in place and four are added, which gives six and no
    // duplicates.
    QCOMPARE(rows(a.db(), "sprk").size(), 6);
}

// The bt of a warehouse row: the loss and overage saves and the transfer's leave it as it was
// (empty on a new row); the stock-in's writes "N".
void TestEntrySettings::warehouseRowBt_data()
{
    // The transfer has two warehouse words, ckck and rkck, and each gets a row of its own here.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("before");  // "-": no row yet
    QTest::addColumn<QString>("after");   // "-": empty
    QTest::newRow("loss, new row") << "spbs" << "ckmc" << "-" << "-";
    QTest::newRow("loss, stored Y") << "spbs" << "ckmc" << "Y" << "Y";
    QTest::newRow("overage, new row") << "spby" << "ckmc" << "-" << "-";
    QTest::newRow("overage, stored N") << "spby" << "ckmc" << "N" << "N";
    QTest::newRow("transfer out") << "spdb" << "ckck" << "-" << "-";
    QTest::newRow("transfer in, stored Y") << "spdb" << "rkck" << "Y" << "Y";
    QTest::newRow("stock-in, stored Y") << "sprk" << "ckmc" << "Y" << "N";
}

// Calls the service without a dialog. Just one default is filled in, and the handler's row must be
// written all the same.
void TestEntrySettings::warehouseRowBt()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    QFETCH(QString, before);
    QFETCH(QString, after);
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    const DocumentType &t = DocumentTypes::get(code);
    // The old sz is empty, so finding 成品库 afterwards proves that the save updated the row even
    // where bt stays as it was.
    if (before != QLatin1String("-"))
        a.db().exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, 'x', ?, '')", {t.settingsKey(word), before});
    EntrySettingsValues v;
    v.defaults.insert(word, QStringLiteral("成品库"));
    v.priceSource = QStringLiteral("1");
    EntrySettings(a.db(), t).save(v);
    const QVariant bt = a.db().scalar("SELECT bt FROM sp_kdszb WHERE gjz = ?", {t.settingsKey(word)});
    // Accepts NULL and an empty text alike.
    if (after == QLatin1String("-"))
        QVERIFY2(bt.toString().isEmpty(), qPrintable(bt.toString()));
    else
        QCOMPARE(bt.toString(), after);
    QCOMPARE(a.db().scalar("SELECT sz FROM sp_kdszb WHERE gjz = ?", {t.settingsKey(word)}).toString(), QStringLiteral("成品库"));
    // The handler's row beside it is written as before.
    QCOMPARE(a.db().scalar("SELECT bt FROM sp_kdszb WHERE gjz = ?", {t.settingsKey(QStringLiteral("jbr"))}).toString(), QStringLiteral("N"));
}

// Without a row the result depends on the type: "2" for sprk and cgdd, "3" for spck and xsth, "1"
// for jrd and sppd.
void TestEntrySettings::priceSourceOfEntryForms_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stored");  // "-" for no row
    QTest::addColumn<QString>("expected");
    QTest::newRow("sprk no row") << "sprk" << "-" << "2";
    QTest::newRow("spck no row") << "spck" << "-" << "3";
    QTest::newRow("cgdd no row") << "cgdd" << "-" << "2";
    QTest::newRow("xsth no row") << "xsth" << "-" << "3";
    QTest::newRow("jrd no row") << "jrd" << "-" << "1";
    QTest::newRow("sppd no row") << "sppd" << "-" << "1";
    QTest::newRow("row with 4") << "sprk" << "4" << "4";
    // A row that exists wins even when its text is empty, so the default "3" of spck does not
    // apply.
    QTest::newRow("row with empty text") << "spck" << "" << "";
}

void TestEntrySettings::priceSourceOfEntryForms()
{
    QFETCH(QString, code);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    KV_FRESH_ACCOUNT_SET(a);
    if (stored != QLatin1String("-"))
        a.db().exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, '单价', 'N', ?)", {code + "gl_dj", stored});
    // A leftover value in the global shows that applyPriceSource overwrites it in every case,
    // including with an empty text.
    CallerCode.PriceSource = QStringLiteral("stale");
    EntrySettings(a.db(), DocumentTypes::get(code)).applyPriceSource();
    QCOMPARE(CallerCode.PriceSource, expected);
}

// Writes sprkglsz.png and spckglsz.png to the temp directory and leaves them there for viewing.
// The picture is not compared with anything; the test fails only if the window is not exposed or
// the file cannot be saved.
void TestEntrySettings::screenshot()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    for (const QString code : {"sprk", "spck"}) {
        auto f = openForm(code, a.db());
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        const QString path = QDir::temp().filePath(code + "glsz.png");
        QVERIFY(f->grab().save(path));
    }
}

// The widgets need the QApplication that this macro creates.
QTEST_MAIN(TestEntrySettings)
#include "test_entry_settings.moc"
