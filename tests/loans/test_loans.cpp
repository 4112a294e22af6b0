// Requisitions, gifts, borrowing and lending on the shared document design: every member value per
// type (numbers, captions, rights, settings keys, price default, menus, templates, forms), the
// counter "KJ" that stock-in and borrowing-in draw from on two connections, the department block
// (stale defaults, sub-departments in every filter, the purchase request on the same block), and
// each type's way into stock through its source picker. KV_LOANS_SHOTS=<dir> saves screenshots.
#include "docfixture.h"
#include "sourcefixture.h"
#include "loans/loanforms.h"
#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/departmentchoice.h"
#include "platform/dialogs.h"
#include "purchase/purchaseforms.h"
#include "shell/formregistry.h"
#include "stock/docs/documenthooks.h"
#include "stock/family/entrysettings.h"
#include "stock/posting/statusadapter.h"
#include "stock/reports/documentprint.h"
#include "stock/reports/tradereports.h"
#include "stock/sources/sourcecopy.h"
#include "stock/sources/sourcepickerfind.h"
#include "stock/sources/sourcepickers.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <atomic>

using namespace kv;

namespace {

// Runs the loan document types through forms, save service, pickers, audit and report queries,
// mostly on an account set made for the single test. initTestCase has to come first, because it
// fills the process-wide registries from which later code fetches forms by menu number and pickers
// by type. Documents are put in place either by plain SQL in insertDocument or by the real save in
// saveThrough. Dialogs that wait for input are answered by a timer queued before the click or by
// ScriptedDialogs. kNow is the fixed server time handed to forms that save.
const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30));

const DocumentType &type(const QString &code) { return DocumentTypes::get(code); }

void shot(QWidget *w, const QString &name)
{
    // Without the variable nothing is written, so a normal run leaves no files. mkpath also
    // accepts a directory that already exists.
    const QString dir = qEnvironmentVariable("KV_LOANS_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Departments: 采购部 with its group below it, and 销售部.
void seedDepartments(Database &db)
{
    // A sub-department's code begins with its parent's: 000000010001 lies below 00000001, while
    // 00000002 shares no such beginning. The filter tests count on this.
    db.exec(QStringLiteral("INSERT INTO sp_bmb (bmbh, bmmc) VALUES ('00000001', '采购部'), ('000000010001', '采购一组'), ('00000002', '销售部')"));
}

// A document of the type with its lines (spbh, unit, quantity, price): the partner DW01 or the
// department `bmbh`, as the type has it.
using L = docfx::Line;
// Writes the rows directly, past the save service, so number and audit flag sfsh are the caller's
// to choose and the dates are fixed here. For a partner type bmbh is ignored and DW01 is stored.
void insertDocument(Database &db, const DocumentType &t, const QString &djbh, const QString &sfsh, const QList<L> &lines,
                    const QString &bmbh = QStringLiteral("00000001"))
{
    // The header total is the sum of quantity times price: 2 at 30 and 3 at 2 give 66.
    double ze = 0;
    for (const L &l : lines)
        ze += l.sl * l.dj;
    // A type with a department label gets just the department columns filled, even if it also has
    // a partner noun.
    const bool department = !t.departmentLabel.isEmpty();
    // Table and column names cannot be bound as parameters, so they are pasted in from the type
    // while the values are bound. The fixed remark lets the chain test see that it is not copied.
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, %2, %3, ze, bz) VALUES (?, ?, ?, ?, 'N', ?, ?, ?, '原备注')")
                .arg(t.headerTable(), department ? QStringLiteral("bmbh") : QStringLiteral("wldwbh"),
                     department ? QStringLiteral("bmmc") : QStringLiteral("wldwmc")),
            {djbh, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 1), QTime(8, 0)), sfsh,
             department ? bmbh : QStringLiteral("DW01"), department ? QStringLiteral("某部门") : QStringLiteral("甲公司"), ze});
    docfx::insertLines(db, t.lineTable(), djbh, lines);
}

using srcfx::openSource;
using srcfx::snapshot;
using srcfx::stock;

QLineEdit *edit(QWidget *f, const char *name) { return f->findChild<QLineEdit *>(QString::fromLatin1(name)); }
QToolButton *toolButton(QWidget *f, const char *name) { return f->findChild<QToolButton *>(QString::fromLatin1(name)); }

// Picks a department of the tree (or its root, with an empty code) when the picker shows next.
void pickDepartmentNext(const QString &code)
{
    // Must be called before the click that opens the picker: that click does not return until the
    // picker is closed, and the zero timer fires inside the picker's event loop.
    QTimer::singleShot(0, [code] {
        CodeTreeDialog *p = codeTreePicker(CodeTree::Department);
        // An empty argument stands for the root of the tree, which the callers use to clear a
        // department.
        p->selectCode(code.isEmpty() ? kRootCode : code);
        p->chooseButton()->click();
    });
}

// A new header with one line, saved through the shared save (number, header, lines in one
// transaction) on the given connection.
QString saveThrough(Database &db, const DocumentType &t, const QDate &serverDay)
{
    DocumentLines lines(db, t);
    lines.appendLine({{"spbh", "SP01"}, {"spmc", "螺丝"}, {"spdwmc", "个"}, {"sl", 1.0}, {"dj", 1.0}, {"je", 1.0}});
    DocumentHeaderInput in;
    in.date = serverDay;
    in.warehouse = QStringLiteral("一号仓");
    CheckedHeader checked;
    checked.warehouseCode = QStringLiteral("CK01");
    // Both the header date and the service's clock are set to serverDay, so the number does not
    // depend on the day the test runs.
    DocumentSaveService save(db, t, [serverDay](Database &) { return QDateTime(serverDay, QTime(10, 0)); });
    // saveNew reports failure in its result; turning that into DbError lets a caller stop on it
    // and lets the worker threads count it in one catch.
    const DocumentSaveService::Result r = save.saveNew(in, checked, lines);
    if (!r.ok)
        throw DbError(r.message);
    return r.number;
}

} // namespace

// Tests share the registrations, the department picker and SessionDb; a test that opens SessionDb
// frees the picker and closes the connection at its end.
class TestLoans : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        loans::registerLoanForms();
        purchase::registerPurchaseForms();
        registerStockPosting();
        registerSourcePickers();
        installDocumentPrinting();
        // Source pickers are shown without blocking, so openSource can return the open picker and
        // the test can click in it.
        SourcePickerForms::showModal() = [](QDialog &d) { d.show(); };
    }
    void init() { docfx::asAdministrator(); }

    // ---------------------------------------------------------------------------------------
    void members_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("dateLabel");
        QTest::addColumn<QString>("party");  // the department's label, or the partner's noun
        QTest::addColumn<int>("goodsBase");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("addMode");
        const auto row = [](const char *name, const char *code, const char *caption, const char *prefix, const char *group, int menu,
                            const char *date, const char *party, int goodsBase, const char *target, int addMode) {
            QTest::newRow(name) << QString::fromUtf8(code) << QString::fromUtf8(caption) << QString::fromUtf8(prefix)
                                << QString::fromUtf8(group) << menu << QString::fromUtf8(date) << QString::fromUtf8(party) << goodsBase
                                << QString::fromUtf8(target) << addMode;
        };
        // The numbers follow a pattern: menu numbers rise by 3 (list and two reports), goods modes
        // by 4, and the add mode is 3 for sprk and 5 for spck.
        row("requisition", "lyd", "领用单", "KL", "06a1", 600, "领用日期", "领用部门", 43, "spck", 5);
        row("requisition return", "lyghd", "领用归还单", "KT", "06a2", 603, "归还日期", "归还部门", 47, "sprk", 3);
        row("borrowing in", "jrd", "借入单", "KJ", "06a3", 606, "借入日期", "往来单位", 51, "sprk", 3);
        row("return of borrowed", "jrghd", "借入归还单", "KK", "06a4", 609, "归还日期", "往来单位", 55, "spck", 5);
        row("lending out", "jcd", "借出单", "KD", "06a5", 612, "借出日期", "往来单位", 59, "spck", 5);
        row("return of lent", "jcghd", "借出归还单", "KE", "06a6", 615, "归还日期", "往来单位", 63, "sprk", 3);
        row("gift received", "hzd", "获赠单", "KH", "06a7", 618, "获赠日期", "往来单位", 67, "sprk", 3);
        row("gift given", "zsd", "赠送单", "KZ", "06a8", 621, "赠送日期", "往来单位", 71, "spck", 5);
    }

    void members()
    {
        QFETCH(QString, code);
        QFETCH(QString, caption);
        QFETCH(QString, prefix);
        QFETCH(QString, group);
        QFETCH(int, menu);
        QFETCH(QString, dateLabel);
        QFETCH(QString, party);
        QFETCH(int, goodsBase);
        QFETCH(QString, target);
        QFETCH(int, addMode);
        const DocumentType &t = type(code);
        // Derived from the expected label: 领用部门 ends in 部门, 往来单位 does not. The flag selects the
        // expectations that differ between the two kinds of type.
        const bool department = party.endsWith(QStringLiteral("部门"));

        // Numbering, tables, stock effect, line layout.
        QCOMPARE(t.caption, caption);
        QCOMPARE(t.prefix, prefix);
        QCOMPARE(t.counterCaption, caption);
        QCOMPARE(t.headerTable(), QStringLiteral("sp_%1b").arg(code));
        QCOMPARE(t.lineTable(), QStringLiteral("sp_%1jlb").arg(code));
        // The document itself moves no stock; that happens when a stock-in or stock-out copied
        // from it is audited, as chainIntoStock shows.
        QCOMPARE(t.stockEffect, StockEffect::None);
        QCOMPARE(t.lineLayout, LineLayout::Plain);
        // KJ belongs to two types, borrowing-in and stock-in, so a lookup by prefix finds both.
        QCOMPARE(DocumentTypes::byPrefix(prefix).size(), prefix == QLatin1String("KJ") ? 2 : 1);

        // Captions and texts built from the caption.
        QCOMPARE(t.dateLabel, dateLabel);
        QCOMPARE(department ? t.departmentLabel : t.partnerNoun, party);
        QCOMPARE(t.listCaption(), caption + "管理");
        QCOMPARE(t.addCaption(), "添加" + caption);
        QCOMPARE(t.modifyCaption(), "修改" + caption);
        QCOMPARE(t.exportTitle(), caption + "列表");
        QCOMPARE(t.printItem(), caption + "打印");
        QCOMPARE(t.designItem(), caption + "设计");
        QCOMPARE(t.loadError(), "加载" + caption + "记录时出现错误!");
        QCOMPARE(t.applyError(), "保存" + caption + "记录时出现错误!");
        QCOMPARE(t.duplicateText(), caption + "中已经添加了这个商品编号,是否还要添加?");

        // Rights: the menu items, the list's eleven, the reports' four each.
        QCOMPARE(t.menuTokens(), QStringList({group + "f1z", group + "f2z", group + "f3z"}));
        QStringList list;
        // Pieces join to one token, for example 06a1, f1, k1 and z to 06a1f1k1z; the order is
        // compared too.
        for (const char *s : {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "l1", "l2"})
            list << group + "f1" + QString::fromLatin1(s) + "z";
        QCOMPARE(t.listTokens(), list);
        // Two report groups times four rights give eight tokens: 06a1f2k1z to 06a1f2k4z, then
        // 06a1f3k1z to 06a1f3k4z.
        QStringList reports;
        for (int f : {2, 3})
            for (int k = 1; k <= 4; ++k)
                reports << QStringLiteral("%1f%2k%3z").arg(group).arg(f).arg(k);
        QCOMPARE(t.reportTokens(), reports);

        // Entry settings: the keys with their captions, the price default and fallback.
        QStringList keys;
        for (const SettingsWord &w : t.settingsWords)
            keys << t.settingsKey(w.word) + " " + w.mc;
        const QStringList expected = department ? QStringList{code + "gl_jbr 经办人", code + "gl_sqbm " + party, code + "gl_dj 单价"}
                                                : QStringList{code + "gl_jbr 经办人", code + "gl_wldw 往来单位", code + "gl_lxr 联系人",
                                                              code + "gl_dj 单价"};
        QCOMPARE(keys, expected);
        QCOMPARE(t.defaultPriceSource, QStringLiteral("1"));
        QCOMPARE(t.pickerFallback, QStringLiteral("spcbj"));
        QCOMPARE(t.typedFallback, QStringLiteral("spcbj"));

        // Goods-picker modes, templates, layouts.
        QCOMPARE(t.goodsMode(EntryKind::AddButton), goodsBase);
        // The goods modes of a type run from its base to base + 3: a requisition spans 43 to 46
        // and the requisition return starts at 47.
        QCOMPARE(t.goodsMode(EntryKind::ModifyBarcode), goodsBase + 3);
        QCOMPARE(t.printTemplate(), "sp_" + code + "gl");
        QCOMPARE(t.reportTemplates(), QStringList({"sp_" + code + "mx", "sp_" + code + "hz"}));
        QCOMPARE(t.layoutKeys(), QStringList({code + "gl1", code + "gl2", code + "mx", code + "hz"}));
        // The names above are just strings; this proves that a template file exists for each of
        // the three.
        for (const QString &name : QStringList{t.printTemplate()} + t.reportTemplates())
            QVERIFY2(QFile::exists(QStringLiteral(KV_TEMPLATE_DIR "/") + name + ".frf"), qPrintable(name));

        // The main menu: the list and its two reports.
        const QStringList classes{"Tsp_" + code + "gl_frm", "Tsp_" + code + "mx_frm", "Tsp_" + code + "hz_frm"};
        // A requisition takes 600 for the list, 601 for the detail report and 602 for the summary.
        for (int i = 0; i < 3; ++i) {
            const FormEntry *e = FormRegistry::instance().find(menu + i);
            QVERIFY2(e, qPrintable(QString::number(menu + i)));
            QCOMPARE(e->className, classes.at(i));
        }
        QCOMPARE(t.listMenu, menu);

        // The source picker's route into stock-in or stock-out: requisitions copy no header field.
        const SourceRoute add = SourcePickerCopy::route(t, addMode);
        // Modes come in pairs: the add mode fills a new stock document, add mode + 1 the
        // modification of one, so 3 goes with 4 and 5 with 6.
        QVERIFY(add.valid());
        QCOMPARE(add.target->code, target);
        QCOMPARE(SourcePickerCopy::route(t, addMode + 1).modify, true);
        QCOMPARE(int(add.header), int(department ? HeaderCopy::None : HeaderCopy::Partner));
        QVERIFY(SourcePickers::has(code));

        // The forms as they open.
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        // The new account set has no settings row yet, so the 1 returned here is the type's
        // default.
        QCOMPARE(EntrySettings(a.db(), t).priceSource(), QStringLiteral("1"));
        ScriptedDialogs dialogs;
        // The list is created through its registered factory, so the cast also proves that the
        // menu number leads to a DocumentListForm.
        std::unique_ptr<QWidget> listWidget(FormRegistry::instance().find(menu)->factory(nullptr));
        auto *listForm = qobject_cast<DocumentListForm *>(listWidget.get());
        QVERIFY(listForm);
        QCOMPARE(listForm->windowTitle(), caption + "管理");
        // Despite its name the list collects field names, which stay comparable whatever the
        // column headings say.
        QStringList titles;
        for (const GridColumn &c : listForm->headerGrid()->columns())
            titles << c.field;
        if (department)
            QCOMPARE(titles.mid(0, 4), QStringList({"djbh", "kdrq", "bmmc", "ze"}));
        else
            QCOMPARE(titles.mid(0, 5), QStringList({"djbh", "kdrq", "wldwbh", "wldwmc", "ze"}));
        QVERIFY(!titles.contains(department ? "wldwbh" : "bmmc"));

        DocumentEntryForm entry(t, DocumentEntryForm::Mode::Add, a.db(), listForm);
        entry.resize(1100, 560);
        entry.show();
        QCOMPARE(entry.windowTitle(), "添加" + caption);
        QCOMPARE(entry.label(QStringLiteral("Label4"))->text(), dateLabel);
        // Label13 with the read-only Edit25 is the department block and Edit3 the partner code;
        // these types must show one and lack the other.
        if (department) {
            QCOMPARE(entry.label(QStringLiteral("Label13"))->text(), party);
            QVERIFY(edit(&entry, "Edit25")->isReadOnly());
            QVERIFY(!entry.control(QStringLiteral("Edit3")));
        } else {
            QVERIFY(entry.control(QStringLiteral("Edit3")));
            QVERIFY(!entry.control(QStringLiteral("Edit25")));
        }
        shot(&entry, code + "gladd");

        EntrySettingsForm settings(t, a.db());
        settings.show();
        QCOMPARE(settings.windowTitle(), QStringLiteral("设置"));
        QCOMPARE(settings.objectName(), "Tsp_" + code + "glsz_frm");
        QCOMPARE(settings.findChild<QCheckBox *>(department ? "CheckBox2" : "CheckBox3")->text(), party);
        QCOMPARE(bool(settings.findChild<QCheckBox *>("CheckBox4")), !department);
        QVERIFY(settings.findChild<QRadioButton *>("RadioButton1")->isChecked());  // 成本价 without a row
        shot(&settings, code + "glsz");
    }

    // ---------------------------------------------------------------------------------------
    // Stock-in and borrowing-in draw one sequence: alternately on two connections, then both at once.
    void sharedCounterOnTwoConnections()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        // A second connection to the same account set is needed so that a counter value cached in
        // one connection would show up as a repeated number.
        std::unique_ptr<Database> other = a.openAnother();
        QVERIFY(other);
        QStringList numbers;
        for (int i = 0; i < 6; ++i) {
            // The days run 1, 3, 5 to 11 March while the counter goes 1 to 6: a change of day or
            // of document type does not restart it.
            const QDate day(2025, 3, 1 + 2 * i);
            Database &db = i % 2 == 0 ? a.db() : *other;
            numbers << saveThrough(db, type(i % 2 == 0 ? "sprk" : "jrd"), day);
            QCOMPARE(numbers.last(), DocumentNumber::format(QStringLiteral("KJ"), day, i + 1));
        }

        // Both at once, each on its own connection, within the same month.
        const int each = 40;
        // Atomic because both workers add to it. A worker that cannot open its connection adds all
        // 40, so the check after the run fails instead of passing on too few numbers.
        std::atomic<int> failures{0};
        // Created with two lists up front; a worker appends to its own one, and the main thread
        // reads them after both have ended.
        QList<QStringList> issued(2);
        QList<QThread *> workers;
        for (int w = 0; w < 2; ++w)
            workers << QThread::create([&, w] {
                Database db;
                if (!db.open(a.server(), a.name())) {
                    failures += each;
                    return;
                }
                for (int k = 0; k < each; ++k) {
                    try {
                        // The day moves between 20 and 24 March as k % 5 changes, but the month
                        // stays, so the counter has to go on.
                        issued[w] << saveThrough(db, type(w == 0 ? "sprk" : "jrd"), QDate(2025, 3, 20 + k % 5));
                    } catch (const DbError &) {
                        ++failures;
                    }
                }
            });
        for (QThread *t : workers)
            t->start();
        for (QThread *t : workers) {
            // Waits at most ten minutes, so a deadlock between the two connections ends as a
            // failure rather than an endless wait.
            QVERIFY(t->wait(600000));
            delete t;
        }
        QCOMPARE(failures.load(), 0);
        // Counters 7..86, each once, none left out.
        QSet<int> counters;
        // The counter starts after eight characters, two of prefix and six of date: KJ2503200007
        // gives 0007, read as 7.
        for (const QStringList &l : issued)
            for (const QString &n : l)
                counters.insert(n.mid(8).toInt());
        // 80 distinct values, with every one from 7 to 86 present, leave room for neither a
        // duplicate nor a gap.
        QCOMPARE(counters.size(), 2 * each);
        for (int c = 7; c <= 6 + 2 * each; ++c)
            QVERIFY2(counters.contains(c), qPrintable(QString::number(c)));
        QCOMPARE(a.db().scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KJ'").toString(), QString::number(6 + 2 * each));
        // Both tables together hold 3 + 3 + 40 + 40 = 86 documents, equal to the stored counter,
        // so no number was used up without a document.
        QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_sprkb").toInt() + a.db().scalar("SELECT COUNT(*) FROM sp_jrdb").toInt(), 6 + 2 * each);
        // The next month starts again at 0001.
        QCOMPARE(saveThrough(*other, type("jrd"), QDate(2025, 4, 1)), QStringLiteral("KJ2504010001"));
    }

    // ---------------------------------------------------------------------------------------
    // The default department of the entry form and of the settings dialog: a stored code is looked up,
    // a code that is gone shows nothing and is stored as nothing at the next 确定.
    void departmentDefault_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        for (const char *c : {"lyd", "lyghd", "cgsq"}) {
            QTest::addRow("%s existing", c) << QString::fromLatin1(c) << "00000002" << "销售部";
            // The department is stored as 0000000a and the setting as 0000000A; the lookup has to
            // ignore letter case.
            QTest::addRow("%s other letter case", c) << QString::fromLatin1(c) << "0000000A" << "行政部";
            QTest::addRow("%s stale", c) << QString::fromLatin1(c) << "00000009" << "";
        }
    }
    void departmentDefault()
    {
        QFETCH(QString, code);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDepartments(a.db());
        a.db().exec("INSERT INTO sp_bmb (bmbh, bmmc) VALUES ('0000000a', '行政部')");
        const DocumentType &t = type(code);
        // The setting is written straight into the table, which is how a code with no department
        // behind it can get there. With Y in bt the label is expected red and CheckBox2 ticked.
        a.db().exec("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES (?, ?, 'Y', ?)", {t.settingsKey("sqbm"), t.departmentLabel, stored});
        ScriptedDialogs dialogs;

        DocumentListForm list(t, a.db());
        DocumentEntryForm entry(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        entry.show();
        QCOMPARE(edit(&entry, "Edit25")->text(), shown);
        QCOMPARE(entry.label(QStringLiteral("Label13"))->styleSheet(), QStringLiteral("color: red;"));
        // The department is never typed.
        QVERIFY(edit(&entry, "Edit25")->isReadOnly());

        EntrySettingsForm settings(t, a.db());
        settings.show();
        QLineEdit *box = edit(&settings, "Edit25");
        QVERIFY(box);
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->text(), shown);
        QVERIFY(toolButton(&settings, "SpeedButton11"));
        QVERIFY(settings.findChild<QCheckBox *>("CheckBox2")->isChecked());
        settings.confirm();
        // A stale code is expected to become empty. Otherwise both sides are lowered, so the test
        // accepts the code in the setting's spelling or in the department's.
        const QString kept = shown.isEmpty() ? QString() : stored.toLower();
        QCOMPARE(a.db().scalar("SELECT sz FROM sp_kdszb WHERE gjz = ?", {t.settingsKey("sqbm")}).toString().toLower(), kept);
        // confirm must change the existing row; a second row with the same key would leave the
        // setting ambiguous.
        QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_kdszb WHERE gjz = ?", {t.settingsKey("sqbm")}).toInt(), 1);
    }

    // The picker sets the department of the settings dialog and of the entry form; the root clears it.
    void departmentFromPicker_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("requisition") << "lyd";
        QTest::newRow("purchase request") << "cgsq";
    }
    void departmentFromPicker()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDepartments(a.db());
        QString err;
        // The shared department picker is given no database, so SessionDb is opened on the account
        // set of this test before the picker is first used.
        QVERIFY2(SessionDb().open(a.server(), a.name(), &err), qPrintable(err));
        const DocumentType &t = type(code);
        ScriptedDialogs dialogs;

        EntrySettingsForm settings(t, a.db());
        settings.show();
        pickDepartmentNext("000000010001");
        toolButton(&settings, "SpeedButton11")->click();
        QCOMPARE(edit(&settings, "Edit25")->text(), QStringLiteral("采购一组"));
        settings.confirm();
        QCOMPARE(a.db().scalar("SELECT sz FROM sp_kdszb WHERE gjz = ?", {t.settingsKey("sqbm")}).toString(), QStringLiteral("000000010001"));
        shot(&settings, code + "glsz_department");

        DocumentListForm list(t, a.db());
        DocumentEntryForm entry(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        entry.setServerClock([](Database &) { return kNow; });
        entry.show();
        // The setting saved by the dialog above now serves as default, so the entry form opens
        // with 采购一组 already in place.
        QCOMPARE(edit(&entry, "Edit25")->text(), QStringLiteral("采购一组"));
        pickDepartmentNext(QString());
        toolButton(&entry, "SpeedButton11")->click();
        QCOMPARE(edit(&entry, "Edit25")->text(), QString());
        pickDepartmentNext("00000002");
        toolButton(&entry, "SpeedButton11")->click();
        QCOMPARE(edit(&entry, "Edit25")->text(), QStringLiteral("销售部"));
        edit(&entry, "Edit5")->setText("SP01");
        // addLine takes the goods code from Edit5; the quantity is then set through the model, as
        // an edit of the grid cell would do.
        entry.addLine();
        QVERIFY(entry.lineModel()->setData(entry.lineModel()->index(0, entry.lineModel()->columnOf("sl")), "2", Qt::EditRole));
        // Where the type has a partner as well, it is filled before saving. setText moves no
        // focus, so the exit handler is called by hand to look up the code.
        if (!t.partnerNoun.isEmpty()) {
            edit(&entry, "Edit3")->setText("DW01");
            entry.partnerCodeExit();
        }
        QVERIFY(entry.save());
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT bmbh || '/' || bmmc FROM %1").arg(t.headerTable())).toString(), QStringLiteral("00000002/销售部"));
        shot(&entry, code + "gladd_department");
        // The picker is freed before the connection is closed, so that it does not outlive the
        // account set of this test.
        FreeCodeTreePicker(CodeTree::Department);
        SessionDb().close();
    }

    // A modify save that does not touch the department keeps its stored code, also when the stored
    // name is empty (the name box then shows nothing, the code stays held behind it).
    void modifyKeepsStoredDepartment_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bmmc");
        QTest::newRow("requisition, empty name") << "lyd" << "";
        QTest::newRow("requisition return, empty name") << "lyghd" << "";
        QTest::newRow("purchase request, empty name") << "cgsq" << "";
        QTest::newRow("requisition, named") << "lyd" << "采购部";
    }
    void modifyKeepsStoredDepartment()
    {
        QFETCH(QString, code);
        QFETCH(QString, bmmc);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDepartments(a.db());
        const DocumentType &t = type(code);
        insertDocument(a.db(), t, QStringLiteral("D0001"), QStringLiteral("N"), {{"SP01", "个", 2, 3}});
        // insertDocument writes 某部门 as name, so the data row's own value, empty in three cases, is
        // set afterwards.
        a.db().exec(QStringLiteral("UPDATE %1 SET bmmc = ?").arg(t.headerTable()), {bmmc});
        ScriptedDialogs dialogs;
        DocumentListForm list(t, a.db());
        list.show();
        // The modify form gets no document number, just the list, so the list has to be shown and
        // stand on D0001 first.
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), QStringLiteral("D0001"));
        DocumentEntryForm modify(t, DocumentEntryForm::Mode::Modify, a.db(), &list);
        modify.setServerClock([](Database &) { return kNow; });
        modify.show();
        QCOMPARE(edit(&modify, "Edit25")->text(), bmmc);
        // Changing the remark alone makes sure that a save really took place while the department
        // is left untouched.
        edit(&modify, "Edit10")->setText(QStringLiteral("改了备注"));
        QVERIFY(modify.save());
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT bz FROM %1").arg(t.headerTable())).toString(), QStringLiteral("改了备注"));
        // With an empty name box the code cannot be derived from what is shown; it has to survive
        // from loading to saving.
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT bmbh FROM %1").arg(t.headerTable())).toString(), QStringLiteral("00000001"));
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT bmmc FROM %1").arg(t.headerTable())).toString(), bmmc);
    }

    // A department filter lists the department and those below it, in the list query, the source
    // picker's query and the reports; none other.
    void departmentFilterIncludesChildren()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        seedDepartments(a.db());
        QString err;
        QVERIFY2(SessionDb().open(a.server(), a.name(), &err), qPrintable(err));
        const DocumentType &t = type("lyd");
        // The quantities 1, 2 and 4 add up differently for every combination, so a total of 3 can
        // only mean KL01 and KL02.
        insertDocument(a.db(), t, "KL01", "Y", {{"SP01", "个", 1, 1}}, "00000001");
        insertDocument(a.db(), t, "KL02", "Y", {{"SP01", "个", 2, 1}}, "000000010001");
        insertDocument(a.db(), t, "KL03", "Y", {{"SP01", "个", 4, 1}}, "00000002");
        ScriptedDialogs dialogs;

        // The list query.
        DocumentListForm list(t, a.db());
        DocumentQueryForm find(t, a.db(), &list);
        find.show();
        pickDepartmentNext("00000001");
        toolButton(&find, "SpeedButton7")->click();
        QCOMPARE(edit(&find, "Edit25")->text(), QStringLiteral("采购部"));
        QVERIFY(find.confirm());
        QStringList numbers;
        for (int r = 0; r < list.headerGrid()->rowCount(); ++r)
            numbers << list.headerGrid()->value(r, "djbh").toString();
        // The list shows the higher number first, so the sub-department's KL02 precedes KL01; KL03
        // of 销售部 is left out.
        QCOMPARE(numbers, QStringList({"KL02", "KL01"}));
        shot(&find, "lydglfind");
        // The root removes the condition.
        pickDepartmentNext(QString());
        toolButton(&find, "SpeedButton7")->click();
        QVERIFY(find.confirm());
        QCOMPARE(list.headerGrid()->rowCount(), 3);

        // The source picker's query.
        RowSet picked;
        SourcePickerFind pickerFind(t, a.db(), [&picked](const RowSet &rows) { picked = rows; });
        pickerFind.show();
        pickDepartmentNext("000000010001");
        toolButton(&pickerFind, "SpeedButton7")->click();
        QVERIFY(pickerFind.confirm());
        QCOMPARE(picked.size(), 1);
        shot(&pickerFind, "lydglselectfind");

        // The report's find form: the department row, empty at each showing.
        std::unique_ptr<QWidget> report(FormRegistry::instance().find(601)->factory(nullptr));
        // 601 is the requisition list's 600 + 1, the detail report; the two casts check that the
        // factory and createFindForm give the expected classes.
        auto *detailForm = qobject_cast<DocumentReportForm *>(report.get());
        QVERIFY(detailForm);
        std::unique_ptr<QDialog> reportFind(detailForm->createFindForm());
        auto *tradeFind = qobject_cast<TradeFindForm *>(reportFind.get());
        QVERIFY(tradeFind);
        tradeFind->show();
        pickDepartmentNext("00000001");
        tradeFind->findChild<QPushButton *>("SpeedButton7")->click();
        QCOMPARE(tradeFind->tradeCriteria().departmentCode, QStringLiteral("00000001"));
        shot(tradeFind, "lydmxfind");
        // A second showing must clear both the visible name and the code behind it; a code left
        // over would filter by a department the user no longer sees.
        tradeFind->hide();
        tradeFind->show();
        QVERIFY(tradeFind->department->text().isEmpty());
        QVERIFY(tradeFind->tradeCriteria().departmentCode.isEmpty());

        // The detail and summary reports.
        TradeCriteria c;
        // Period and voided filter are switched off so that they cannot hide one of the three
        // documents from the totals.
        c.period.hasFrom = c.period.hasTo = false;
        c.voided.clear();
        c.departmentCode = QStringLiteral("00000001");
        const ReportSql detail = TradeReportQueries::detail(t, a.db().dialect(), c);
        QVERIFY2(detail.ok, qPrintable(detail.message));
        QSqlQuery q = a.db().exec(detail.sql, detail.params);
        double sum = 0;
        while (q.next())
            sum += q.record().value("sl").toDouble();
        QCOMPARE(sum, 3.0);
        const ReportSql summary = TradeReportQueries::summary(t, a.db().dialect(), c);
        // The summary query is wrapped as a subquery and its sumsl added up, which makes the
        // result independent of how it groups the rows.
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT SUM(sumsl) FROM (%1) s").arg(summary.sql), summary.params).toDouble(), 3.0);
        FreeCodeTreePicker(CodeTree::Department);
        SessionDb().close();
    }

    // Printing a requisition fills the department and none of the partner memos.
    void requisitionMemos()
    {
        // The map carries a department and a partner code at once, so the memos that come out
        // depend on the type and not on which fields are present.
        const QVariantMap header{{"djbh", "KL2503010001"}, {"kdrq", QDateTime(QDate(2025, 3, 1), QTime(0, 0))}, {"jbrxm", "张三"},
                                 {"bmmc", "采购一组"}, {"bz", "备注"}, {"czyxm", "王保存"}, {"wldwbh", "DW01"}};
        const QMap<QString, QString> memos = listDocumentMemos(type("lyd"), header, 11);
        QCOMPARE(memos.value("Memo29"), QStringLiteral("采购一组"));
        QCOMPARE(memos.value("Memo22"), QStringLiteral("KL2503010001"));
        QCOMPARE(memos.value("Memo23"), QStringLiteral("张三"));
        QCOMPARE(memos.value("Memo18"), QStringLiteral("王保存"));
        for (const char *partner : {"Memo24", "Memo25", "Memo14", "Memo17", "Memo43", "Memo33", "Memo36", "Memo42"})
            QVERIFY2(!memos.contains(partner), partner);
        // jcd has a partner, so the same header now fills Memo24 and leaves Memo29 out.
        const QMap<QString, QString> gift = listDocumentMemos(type("jcd"), header, 11);
        QCOMPARE(gift.value("Memo24"), QStringLiteral("DW01"));
        QVERIFY(!gift.contains("Memo29"));
    }

    // ---------------------------------------------------------------------------------------
    // Each type's audited document copied into a stock-in or stock-out, whose audit moves the stock in
    // stock units; the source stays as it was. Partner types fill an empty partner; requisitions
    // leave the stock form's header alone.
    void chainIntoStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("sign");
        // The sign gives the direction: -1 takes goods out, 1 brings them in. It selects the
        // target type below and scales the expected stock.
        for (const auto &[c, s] : QList<QPair<const char *, double>>{{"lyd", -1}, {"lyghd", 1}, {"jrd", 1}, {"jrghd", -1},
                                                                      {"jcd", -1}, {"jcghd", 1}, {"hzd", 1}, {"zsd", -1}})
            QTest::newRow(c) << QString::fromLatin1(c) << s;
    }
    void chainIntoStock()
    {
        QFETCH(QString, code);
        QFETCH(double, sign);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        const DocumentType &source = type(code);
        const DocumentType &target = type(sign > 0 ? "sprk" : "spck");
        // Two different units: 2 箱 must reach stock as 24 个, twelve to a box, while 3 个 stays 3.
        insertDocument(db, source, source.prefix + "2503010001", "N", {{"SP01", "箱", 2, 30}, {"SP02", "个", 3, 2}});
        const QString before = snapshot(db, source, source.prefix + "2503010001");
        ScriptedDialogs dialogs;

        DocumentListForm targets(target, db);
        DocumentEntryForm form(target, DocumentEntryForm::Mode::Add, db, &targets, &targets);
        form.setServerClock([](Database &) { return kNow; });
        form.show();
        const bool department = !source.departmentLabel.isEmpty();
        if (department) {
            // A partner already on the stock form stays.
            edit(&form, "Edit3")->setText("DW03");
            form.partnerCodeExit();
        }
        SourcePicker *p = openSource(form, source);
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), source.caption + "管理");
        // The caller mode tells the picker which form it serves: 3 for adding a stock-in, 5 for
        // adding a stock-out.
        QCOMPARE(CallerCode.CallerCode[1], sign > 0 ? 3 : 5);
        // Unaudited: refused until the picker audits it.
        qobject_cast<QToolButton *>(p->control("SpeedButton2"))->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据还没有审核!"));
        QCOMPARE(form.lines().size(), 0);
        dialogs.answers = {true};
        qobject_cast<QToolButton *>(p->control("SpeedButton6"))->click();
        // Auditing changes the source, so the baseline for the final comparison is taken now and
        // not from before.
        const QString audited = snapshot(db, source, source.prefix + "2503010001");
        QVERIFY(audited != before);
        shot(p, code + "glselect");
        qobject_cast<QToolButton *>(p->control("SpeedButton2"))->click();
        QCOMPARE(form.lines().size(), 2);
        QCOMPARE(form.lines().value(0, "kcsl").toDouble(), 24.0);
        QCOMPARE(form.lines().value(0, "kcdw").toString(), QStringLiteral("个"));
        QCOMPARE(edit(&form, "Edit3")->text(), department ? QStringLiteral("DW03") : QStringLiteral("DW01"));
        QCOMPARE(edit(&form, "Edit4")->text(), department ? QStringLiteral("丙公司") : QStringLiteral("甲公司"));
        // The source carries a remark, yet it must not reach the stock document, whatever the
        // type.
        QVERIFY(edit(&form, "Edit10")->text().isEmpty());
        shot(&form, target.code + "gladd_from_" + code);

        form.findChild<QComboBox *>("ComboBox1")->setCurrentText("一号仓");
        QVERIFY(form.save());
        dialogs.answers = {true};
        targets.audit();
        QCOMPARE(db.scalar(QStringLiteral("SELECT sfsh FROM %1 WHERE djbh = ?").arg(target.headerTable()), {form.documentNumber()}).toString(),
                 QStringLiteral("Y"));
        // Stock starts at nothing, so the issues go below zero: a requisition leaves -24 and -3.
        QCOMPARE(stock(db, "SP01"), sign * 24);
        QCOMPARE(stock(db, "SP02"), sign * 3);
        // Copying marked nothing on the source.
        QCOMPARE(snapshot(db, source, source.prefix + "2503010001"), audited);
    }
};

QTEST_MAIN(TestLoans)
#include "test_loans.moc"
