// The flat lists and the warehouses: rules and forms, on both engines.
#include "masterdata/lists/flatlist.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/lists/registerlists.h"
#include "shell/formregistry.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace kv;

// Lets a FlatList travel inside a QVariant, which addColumn<FlatList> and QFETCH need to carry a
// list from a data row into its test. Qt wants this macro at global scope, so the type is written
// with its namespace.
Q_DECLARE_METATYPE(kv::FlatList)

class TestFlatLists : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    // Valid only once initTestCase has filled m_set. All tests share this one account set, and
    // init() empties the tables between them.
    Database &db() { return m_set->db(); }

    // Writes the row by plain SQL, past FlatListService, so that a test can set up what the
    // service would number itself, such as the codes "CK0099" or "MAIN". For a list without codes
    // the code argument is dropped. Table and column names cannot be bound as parameters, so they
    // go in through arg(), while the values are bound.
    void addRow(const FlatListSpec &s, const QString &name, const QString &code = QString())
    {
        // The branch with codes writes to sp_ckb by name and not to s.table, so a second list with
        // codes would need a change here.
        if (s.hasCode())
            db().exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"), {code, name});
        else
            db().exec(QStringLiteral("insert into %1 (%2) values (?)").arg(s.table, s.column), {name});
    }
    // Reads the table itself rather than asking the service, so a test sees what was really
    // stored. The order is the database's, and the expected lists in the tests rely on it.
    QStringList names(const FlatListSpec &s)
    {
        QStringList out;
        QSqlQuery q = db().exec(QStringLiteral("select %1 from %2 order by %1").arg(s.column, s.table));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Gives one data row per list, tagged with its form class, so every test that uses it runs the
    // same rules against each spec.
    static void members()
    {
        QTest::addColumn<FlatList>("list");
        for (FlatList l : allFlatLists())
            QTest::newRow(qPrintable(flatListSpec(l).listClass)) << l;
    }

private slots:
    // A skip here skips the whole class, not one test. The session database is opened on the same
    // account set as db() because the forms are built without a Database argument, yet must show
    // the rows that the tests insert through db().
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
    }
    void cleanupTestCase() { SessionDb().close(); }
    // Runs before every data row, not just once per test function, so each row starts from empty
    // tables, the same user and the normal dialog runner.
    void init()
    {
        // The tables are listed by hand. A list with a table of its own must be added here too, or
        // its rows would leak into the next data row and break the exact comparisons.
        for (const char *t : {"sp_dwb", "sp_jzfsb", "sp_rklbb", "sp_cklbb", "sp_ckb", "sp_spkcb"})
            db().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Undoes rightsGateListButtons, which puts a user with fewer rights into this global.
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        // The runner is shared by all forms and outlives a test. The lambdas set in the tests
        // capture locals by reference, so one left in place would point at dead objects in the
        // next test.
        FlatListForm::dialogRunner() = [](QDialog *d) { d->exec(); };
    }

    void emptyAndDuplicateRefused_data() { members(); }
    // Refusals are told apart by the message in the Result, taken from the spec of each list.
    // "BOX" after "Box" shows that the duplicate check ignores case.
    void emptyAndDuplicateRefused()
    {
        QFETCH(FlatList, list);
        const FlatListSpec &s = flatListSpec(list);
        FlatListService svc(db(), s);
        QVERIFY(svc.add(QStringLiteral("Box")).ok);
        FlatListService::Result r = svc.add(QString());
        QCOMPARE(r.message, s.emptyMessage);
        r = svc.add(QStringLiteral("BOX"));
        QCOMPARE(r.message, s.existsMessage);
        QVERIFY(!r.written);
        r = svc.add(QStringLiteral("  "));  // blanks are a name, as typed
        QVERIFY(r.ok);
        // One character over the limit of 100. The message must carry the label of the list
        // concerned.
        r = svc.add(QString(101, QLatin1Char('x')));
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(s.label), qPrintable(r.message));
        // Only the two accepted names are stored, so none of the refusals left a row behind. The
        // blank name sorts first.
        QCOMPARE(names(s), (QStringList{"  ", "Box"}));
        // A name of 100 characters is kept whole.
        QVERIFY(svc.add(QString(100, QChar(0x540d))).ok);
        // The limit counts characters, not bytes: 100 times U+540D is 300 bytes in UTF-8, and must
        // come back uncut.
        QVERIFY(names(s).contains(QString(100, QChar(0x540d))));
    }

    void modifyRules_data() { members(); }
    void modifyRules()
    {
        QFETCH(FlatList, list);
        const FlatListSpec &s = flatListSpec(list);
        addRow(s, QStringLiteral("甲"), QStringLiteral("CK0001"));
        addRow(s, QStringLiteral("乙"), QStringLiteral("CK0002"));
        FlatListService svc(db(), s);
        // Lists without codes pass a null string.
        const QString code1 = s.hasCode() ? QStringLiteral("CK0001") : QString();
        QCOMPARE(svc.modify(QStringLiteral("甲"), QString(), code1).message, s.emptyMessage);
        QCOMPARE(svc.modify(QStringLiteral("甲"), QStringLiteral("乙"), code1).message, s.existsMessage);
        // Unchanged: nothing is written, so it succeeds even when the row has gone meanwhile,
        // where a real write would find no row.
        std::unique_ptr<Database> other = m_set->openAnother();
        QVERIFY(other);
        // Deletes through a second connection, as another station would while this one still shows
        // the row.
        other->exec(QStringLiteral("delete from %1 where %2 = ?").arg(s.table, s.column), {QStringLiteral("甲")});
        FlatListService::Result r = svc.modify(QStringLiteral("甲"), QStringLiteral("甲"), code1);
        QVERIFY(r.ok);
        QVERIFY(!r.written);
        // A real change to the vanished row must fail with the save error and must not insert 丙 as
        // a new row, so only 乙 is left.
        r = svc.modify(QStringLiteral("甲"), QStringLiteral("丙"), code1);
        QCOMPARE(r.message, QStringLiteral("保存数据时出现错误!"));
        QCOMPARE(names(s), QStringList{QStringLiteral("乙")});
        const QString code2 = s.hasCode() ? QStringLiteral("CK0002") : QString();
        r = svc.modify(QStringLiteral("乙"), QStringLiteral("丁"), code2);
        QVERIFY(r.ok && r.written);
        QCOMPARE(names(s), QStringList{QStringLiteral("丁")});
        // Renaming a warehouse keeps its code.
        if (s.hasCode())
            QCOMPARE(db().scalar(QStringLiteral("select ckbh from sp_ckb")).toString(), QStringLiteral("CK0002"));
    }

    void queryAndDelete_data() { members(); }
    void queryAndDelete()
    {
        QFETCH(FlatList, list);
        const FlatListSpec &s = flatListSpec(list);
        addRow(s, QStringLiteral("Alpha"), QStringLiteral("CK0001"));
        // "Alphabet" begins with "Alpha", so a prefix search would find two rows below where an
        // exact one finds one.
        addRow(s, QStringLiteral("Alphabet"), QStringLiteral("CK0002"));
        FlatListService svc(db(), s);
        QCOMPARE(svc.query(QStringLiteral("alpha")).size(), 1);  // exact, case-insensitive
        // An empty name means no filter and brings every row.
        QCOMPARE(svc.query(QString()).size(), 2);
        QCOMPARE(svc.query(QStringLiteral("Beta")).size(), 0);
        // The code is passed for every list, so those without codes must remove by name all the
        // same.
        QVERIFY(svc.remove(QStringLiteral("Alpha"), QStringLiteral("CK0001")).ok);
        QCOMPARE(names(s), QStringList{QStringLiteral("Alphabet")});
    }

    void typeNamesMayNotHoldFilterDelimiters_data()
    {
        QTest::addColumn<FlatList>("list");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // These three lists refuse both delimiters. The rows try the slash inside a name and
        // alone, and the backslash (written twice for C++) at the start and at the end. "A-B"
        // shows that other punctuation passes.
        for (FlatList l : {FlatList::StockInTypes, FlatList::StockOutTypes, FlatList::Warehouses}) {
            const QString c = flatListSpec(l).listClass;
            QTest::newRow(qPrintable(c + " A/B")) << l << "A/B" << false;
            QTest::newRow(qPrintable(c + " /")) << l << "/" << false;
            QTest::newRow(qPrintable(c + " \\x")) << l << "\\x" << false;
            QTest::newRow(qPrintable(c + " x\\")) << l << "x\\" << false;
            QTest::newRow(qPrintable(c + " A-B")) << l << "A-B" << true;
        }
        // The rule belongs to the spec, not to the service as a whole: a unit such as metres per
        // second needs its slash.
        QTest::newRow("units keep them") << FlatList::Units << "米/秒" << true;
    }
    // Tries each name through add and then through modify, since a name could otherwise reach the
    // table by renaming.
    void typeNamesMayNotHoldFilterDelimiters()
    {
        QFETCH(FlatList, list);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        const FlatListSpec &s = flatListSpec(list);
        FlatListService::Result r = FlatListService(db(), s).add(name);
        QCOMPARE(r.ok, accepted);
        if (!accepted) {
            QCOMPARE(r.message, s.delimiterMessage);
            QVERIFY(r.message.endsWith(QStringLiteral("中不能存在特殊符号/与\\!")));
        }
        // Inserted with a high code because an accepted add has just given CK0001 to a warehouse,
        // and the two must not clash.
        addRow(s, QStringLiteral("旧"), QStringLiteral("CK0099"));
        // The added "2" keeps the new name apart from the one just stored. Without it an accepted
        // "A-B" would be refused here as a duplicate; "A/B2" still holds its delimiter and is
        // refused for that.
        r = FlatListService(db(), s).modify(QStringLiteral("旧"), name + QLatin1Char('2'), QStringLiteral("CK0099"));
        QCOMPARE(r.ok, accepted);
    }

    void warehouseCodes_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty table") << QStringList{} << "CK0001";
        QTest::newRow("CK0001 to CK0007") << QStringList{"CK0001", "CK0002", "CK0003", "CK0004", "CK0005", "CK0006", "CK0007"}
                                         << "CK0008";
        // Gaps are not filled: the next code follows the highest one, though CK0001 and CK0002 are
        // free.
        QTest::newRow("only CK0003") << QStringList{"CK0003"} << "CK0004";
        QTest::newRow("after CK9999") << QStringList{"CK9999"} << "CK10000";
        // As text CK9999 sorts after CK10000, so taking the greatest text would give CK10000 a
        // second time.
        QTest::newRow("numeric, not text order") << QStringList{"CK9999", "CK10000"} << "CK10001";
        // "MAIN" is greater than "CK0002" as text but has no CK number, so it must not take part
        // in the count.
        QTest::newRow("foreign codes passed over") << QStringList{"CK0002", "MAIN"} << "CK0003";
    }
    void warehouseCodes()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        const FlatListSpec &s = flatListSpec(FlatList::Warehouses);
        // Numbers the names 仓1, 仓2 and so on, because warehouse names are unique.
        int i = 0;
        for (const QString &c : existing)
            addRow(s, QStringLiteral("仓%1").arg(++i), c);
        FlatListService::Result r = FlatListService(db(), s).add(QStringLiteral("新仓"));
        QVERIFY2(r.ok, qPrintable(r.message));
        // The code reported to the caller and the code stored in the row must agree, so both are
        // checked.
        QCOMPARE(r.code, expected);
        QCOMPARE(db().scalar(QStringLiteral("select ckbh from sp_ckb where ckmc = ?"), {QStringLiteral("新仓")}).toString(),
                 expected);
    }

    // The two connections take turns rather than run at the same moment. Each add must therefore
    // see the row the other has just written; a service that remembered its own last number would
    // hand out CK0002 twice.
    void warehouseCodesUniqueUnderTwoStations()
    {
        const FlatListSpec &s = flatListSpec(FlatList::Warehouses);
        std::unique_ptr<Database> other = m_set->openAnother();
        QVERIFY(other);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(FlatListService(db(), s).add(QStringLiteral("一%1").arg(i)).ok);
            QVERIFY(FlatListService(*other, s).add(QStringLiteral("二%1").arg(i)).ok);
        }
        QCOMPARE(db().scalar(QStringLiteral("select count(distinct ckbh) from sp_ckb")).toInt(), 20);
        // The greatest text is also the greatest number here, as all twenty codes have four
        // digits. Together with the distinct count it shows that CK0001 to CK0020 were given
        // without a gap.
        QCOMPARE(db().scalar(QStringLiteral("select max(ckbh) from sp_ckb")).toString(), QStringLiteral("CK0020"));
    }

    // Warehouse names are unique, so the code never meets a tie: names the order finds equal but
    // for a variant form of a character (a circled digit, a kana of the other script) come in their
    // characters' order, whatever their codes, Chinese by pinyin, the first five on both engines.
    void warehouseSuggestionTies()
    {
        const FlatListSpec &s = flatListSpec(FlatList::Warehouses);
        // The codes run against the expected order on purpose: sorting by code would put 乙库①
        // before 乙库1.
        addRow(s, QStringLiteral("乙库①"), QStringLiteral("CK0001"));
        addRow(s, QStringLiteral("乙库1"), QStringLiteral("CK0002"));
        addRow(s, QStringLiteral("乙库ア"), QStringLiteral("CK0003"));
        addRow(s, QStringLiteral("乙库あ"), QStringLiteral("CK0004"));
        addRow(s, QStringLiteral("乙库北"), QStringLiteral("CK0005"));
        addRow(s, QStringLiteral("乙库安"), QStringLiteral("CK0006"));
        // Six names match but five come back. By pinyin 安 (an) precedes 北 (bei), so 乙库北 is the one
        // cut off.
        const QList<QStringList> expected{{"乙库1", "CK0002"}, {"乙库①", "CK0001"}, {"乙库あ", "CK0004"}, {"乙库ア", "CK0003"},
                                          {"乙库安", "CK0006"}};
        QCOMPARE(FlatListService(db(), s).suggestionRows(QStringLiteral("乙库")), expected);
    }

    void warehouseDeleteRefusedWithStock()
    {
        const FlatListSpec &s = flatListSpec(FlatList::Warehouses);
        addRow(s, QStringLiteral("总仓"), QStringLiteral("CK0001"));
        addRow(s, QStringLiteral("分仓"), QStringLiteral("CK0002"));
        // Both quantities are zero, so it is the mere presence of a stock row that blocks the
        // delete, not the amount in it.
        db().exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('SP000001', 'CK0001', 0, 0)"));
        ScriptedDialogs dialogs;
        // One answer is enough: the first delete is refused before any question is asked, and only
        // the second asks for confirmation.
        dialogs.answers = {true};
        Tsp_ck_frm form;
        form.show();
        QCOMPARE(form.grid()->rowCount(), 2);
        form.grid()->setCurrentRow(1);  // 总仓 (ordered by name: 分仓, 总仓)
        QCOMPARE(form.grid()->currentValue(QStringLiteral("ckmc")).toString(), QStringLiteral("总仓"));
        form.deleteButton()->click();
        QCOMPARE(dialogs.texts(), QStringList{kWarehouseInStock});
        QCOMPARE(names(s).size(), 2);
        // 分仓 has no stock row, so this delete goes through. The grid and its footer count must
        // follow without a reload by the test.
        form.grid()->setCurrentRow(0);
        form.deleteButton()->click();
        QCOMPARE(dialogs.lastText(), kAskDelete);
        QCOMPARE(names(s), QStringList{QStringLiteral("总仓")});
        QCOMPARE(form.grid()->rowCount(), 1);
        QCOMPARE(form.grid()->footerText(QStringLiteral("ckmc"), 1), QStringLiteral("1"));
    }

    // The list form with its add, modify, query and delete, per member.
    void listForm_data() { members(); }
    // One long run in which each step builds on the rows left by the one before: Zeta and Alpha
    // are added, Zeta becomes Omega, the query reloads the list, and Alpha is deleted.
    void listForm()
    {
        QFETCH(FlatList, list);
        const FlatListSpec &s = flatListSpec(list);
        ScriptedDialogs dialogs;
        FlatListForm form(list);
        form.show();
        QCOMPARE(form.windowTitle(), s.listCaption);
        QCOMPARE(form.grid()->rowCount(), 0);
        // With no row to work on, both buttons stay clickable and answer with a message instead of
        // opening a dialog or asking.
        form.modifyButton()->click();
        form.deleteButton()->click();
        QCOMPARE(dialogs.texts(), (QStringList{kNoRowToModify, kNoRowToDelete}));

        // Add two names in one opening of the dialog, the second refused once as a duplicate.
        dialogs.answers = {true, false};
        // Takes the place of exec(), so the dialog is driven straight from code and nothing waits
        // for a user. The cast relies on the Add button passing a FlatListEditDialog.
        FlatListForm::dialogRunner() = [&](QDialog *d) {
            auto *e = static_cast<FlatListEditDialog *>(d);
            QCOMPARE(d->windowTitle(), s.addCaption);
            e->nameEdit()->setText(QStringLiteral("Zeta"));
            e->okButton()->click();
            // After Yes to adding more, the field is emptied for the next name.
            QVERIFY(e->nameEdit()->text().isEmpty());
            e->nameEdit()->setText(QStringLiteral("zeta"));
            e->okButton()->click();
            QCOMPARE(e->nameEdit()->text(), QStringLiteral("zeta"));  // kept for correction
            e->nameEdit()->setText(QStringLiteral("Alpha"));
            // Return in the name field must do the same as OK. This add uses up the No answer.
            QTest::keyClick(e->nameEdit(), Qt::Key_Return);
        };
        // Drops the two messages recorded above, which would otherwise lead the comparison below.
        dialogs.shown.clear();
        form.addButton()->click();
        // Three messages but only two answers: Zeta is stored and asks (Yes), zeta is refused with
        // a plain message that takes no answer, Alpha is stored and asks (No).
        QCOMPARE(dialogs.texts(), (QStringList{kAskAddMore, s.existsMessage, kAskAddMore}));
        QCOMPARE(names(s), (QStringList{"Alpha", "Zeta"}));
        // New rows stay at the end until the list is reloaded.
        QCOMPARE(form.grid()->value(0, s.column).toString(), QStringLiteral("Zeta"));
        QCOMPARE(form.grid()->value(1, s.column).toString(), QStringLiteral("Alpha"));
        // CK0002 and not CK0003: the refused duplicate used up no number.
        if (s.hasCode())
            QCOMPARE(form.grid()->value(1, s.codeColumn).toString(), QStringLiteral("CK0002"));

        // Modify the current row.
        form.grid()->setCurrentRow(0);
        FlatListForm::dialogRunner() = [&](QDialog *d) {
            auto *e = static_cast<FlatListEditDialog *>(d);
            QCOMPARE(d->windowTitle(), s.modifyCaption);
            QCOMPARE(e->nameEdit()->text(), QStringLiteral("Zeta"));
            e->nameEdit()->setText(QStringLiteral("Omega"));
            e->okButton()->click();
        };
        form.modifyButton()->click();
        // The row is changed in place and stays first, although Omega sorts after Alpha in the
        // table.
        QCOMPARE(form.grid()->value(0, s.column).toString(), QStringLiteral("Omega"));
        QCOMPARE(names(s), (QStringList{"Alpha", "Omega"}));

        // Query: exact name, then everything.
        FlatListForm::dialogRunner() = [&](QDialog *d) {
            // Three queries in one opening of the dialog; the grid behind it must follow each OK
            // while the dialog is still in use.
            auto *q = static_cast<FlatListQueryDialog *>(d);
            QCOMPARE(d->windowTitle(), s.queryCaption);
            q->nameEdit()->setText(QStringLiteral("omega"));
            q->okButton()->click();
            QCOMPARE(form.grid()->rowCount(), 1);
            q->nameEdit()->setText(QStringLiteral("nothing"));
            q->okButton()->click();
            QCOMPARE(form.grid()->rowCount(), 0);
            QCOMPARE(form.grid()->footerText(s.column, 1), QStringLiteral("0"));
            // An empty name lifts the filter and reloads all rows.
            q->nameEdit()->clear();
            q->okButton()->click();
        };
        form.queryButton()->click();
        QCOMPARE(form.grid()->rowCount(), 2);

        // Delete, answering No then Yes.
        form.grid()->setCurrentRow(0);
        // No must leave the table alone and keep the current row, since the second click works on
        // it without choosing it again.
        dialogs.answers = {false, true};
        form.deleteButton()->click();
        QCOMPARE(names(s).size(), 2);
        form.deleteButton()->click();
        QCOMPARE(names(s), QStringList{QStringLiteral("Omega")});
        QCOMPARE(form.grid()->rowCount(), 1);

        // Every list, the warehouses too, has sky-blue titles and its current row white on RGB(64,0,128).
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.grid()->setCurrentRow(0);
        QHeaderView *titles = form.grid()->view()->horizontalHeader();
        // Coordinates are counted in image pixels, which match widget coordinates at a device
        // pixel ratio of 1.
        QCOMPARE(QColor(titles->grab().toImage().pixel(4, 4)), QColor(0xA6, 0xCA, 0xF0));
        QWidget *cells = form.grid()->view()->viewport();
        const QRect current = form.grid()->view()->visualRect(form.grid()->view()->model()->index(0, 0));
        // Samples the background just inside the right edge of the cell at mid height; a pixel of
        // the white text would fail the comparison.
        QCOMPARE(QColor(cells->grab().toImage().pixel(current.right() - 3, current.center().y())), QColor(64, 0, 128));
    }

    // With this user's rights only Add and Close stay enabled.
    void rightsGateListButtons()
    {
        CurrentUser = Tsp_user{QStringLiteral("00001"), QStringLiteral("x"), QStringLiteral("03b5f1z_2/")};
        // Gives the list a row, so that an empty list cannot be the reason for a disabled button
        // or a dialog that stays shut.
        addRow(flatListSpec(FlatList::Units), QStringLiteral("个"));
        ScriptedDialogs dialogs;
        Tsp_dw_frm form;
        form.show();
        QVERIFY(form.addButton()->isEnabled());
        QVERIFY(!form.modifyButton()->isEnabled());
        QVERIFY(!form.deleteButton()->isEnabled());
        QVERIFY(!form.allButton()->isEnabled());
        QVERIFY(!form.queryButton()->isEnabled());
        QVERIFY(form.closeButton()->isEnabled());
        bool opened = false;
        // Only notes that a dialog was asked for and never runs it, so a failure shows up as a
        // failed check and not as a test that hangs.
        FlatListForm::dialogRunner() = [&](QDialog *) { opened = true; };
        // Activating a row is a second way to modify it. It must obey the same right as the
        // disabled button, so the signal is sent directly.
        emit form.grid()->activated(0);
        QVERIFY(!opened);
    }

    void menuRegistration_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("modal");
        QTest::newRow("300") << 300 << "Tsp_bm_frm" << true;
        QTest::newRow("302") << 302 << "Tsp_ck_frm" << false;
        QTest::newRow("303") << 303 << "Tsp_rklb_frm" << false;
        QTest::newRow("304") << 304 << "Tsp_cklb_frm" << false;
        QTest::newRow("307") << 307 << "Tsp_jzfs_frm" << false;
        QTest::newRow("308") << 308 << "Tsp_dq_frm" << true;
        QTest::newRow("309") << 309 << "Tsp_hy_frm" << true;
        QTest::newRow("310") << 310 << "Tsp_wldwfl_frm" << true;
        QTest::newRow("312") << 312 << "Tsp_fl_frm" << true;
        QTest::newRow("313") << 313 << "Tsp_dw_frm" << false;
    }
    // Checks the registry entry and then builds the form through its factory, so a number wired to
    // the wrong class is caught by the object name even if the entry's class name is right.
    void menuRegistration()
    {
        QFETCH(int, number);
        QFETCH(QString, cls);
        QFETCH(bool, modal);
        // Called again for every data row, so repeated registration must still leave each number
        // with its right entry.
        registerListForms();
        const FormEntry *e = FormRegistry::instance().find(number);
        QVERIFY(e);
        QCOMPARE(e->className, cls);
        QCOMPARE(e->kind == OpenKind::Modal, modal);
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> w(e->factory(nullptr));
        QCOMPARE(w->objectName(), cls);
        // The unique_ptr owns the form. With delete-on-close left on, closing it would delete it a
        // second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // Always checks that the windows can be drawn and that F1 opens the suggestions; picture files
    // are written only when KV_SHOTS names a folder.
    void screenshots()
    {
        for (const char *n : {"千克", "箱", "个", "米"})
            addRow(flatListSpec(FlatList::Units), QString::fromUtf8(n));
        addRow(flatListSpec(FlatList::Warehouses), QStringLiteral("总仓库"), QStringLiteral("CK0001"));
        addRow(flatListSpec(FlatList::Warehouses), QStringLiteral("东区分仓"), QStringLiteral("CK0002"));
        ScriptedDialogs dialogs;
        const QString dir = qEnvironmentVariable("KV_SHOTS");
        Tsp_dw_frm units;
        units.show();
        units.grid()->setCurrentRow(1);
        Tsp_ck_frm warehouses;
        warehouses.show();
        warehouses.grid()->setCurrentRow(0);
        // Declared after its parent so that it is destroyed first; in the other order the parent
        // would try to delete a child that lives on the stack.
        FlatListEditDialog add(&warehouses, false);
        add.show();
        // Both warehouse names contain 仓 but neither begins with it, and the list must still open.
        add.nameEdit()->setText(QStringLiteral("仓"));
        QTest::keyClick(add.nameEdit(), Qt::Key_F1);
        QVERIFY(!add.suggestionList()->isHidden());
        QVERIFY(!units.grab().isNull());
        if (!dir.isEmpty()) {
            units.grab().save(dir + QStringLiteral("/flat_units.png"));
            warehouses.grab().save(dir + QStringLiteral("/flat_warehouses.png"));
            add.grab().save(dir + QStringLiteral("/flat_warehouse_add.png"));
        }
    }
};

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFlatLists)
#include "test_flatlists.moc"
