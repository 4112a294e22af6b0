// The code trees: the loader, the editing rules and the editor and picker dialogs, on both engines.
#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "testdb.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace kv;

// Lets CodeTree be used as a test data column and be fetched again with QFETCH. The macro has to
// stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(kv::CodeTree)

namespace {

// The tree as text: "root(a(b),c)".
QString shape(const QTreeWidgetItem *item)
{
    QString s = item->text(0);
    if (item->childCount() > 0) {
        QStringList kids;
        // Children are written in tree order, so comparing two texts compares the order as well as
        // the nesting.
        for (int i = 0; i < item->childCount(); ++i)
            kids << shape(item->child(i));
        s += QLatin1Char('(') + kids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}
// A tree without items gives an empty text, the same value the loader test uses for a load that
// must fail.
QString shape(const QTreeWidget &t)
{
    return t.topLevelItemCount() ? shape(t.topLevelItem(0)) : QString();
}

// Formats one code segment, 7 as "0007". Four digits hold up to 9999; a larger number would give
// five and break the code's grid of four.
QString seg(int n) { return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')); }

} // namespace

// All tests share one account set, and init() empties its tables between them. The helpers write
// through db() while the dialogs use the session connection, so a check through one connection of
// what the other wrote also proves that it was committed.
class TestCodeTree : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    // Usable only after initTestCase has made the account set.
    Database &db() { return m_set->db(); }

    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // spec; code and name are bound.
    void insert(const CodeTreeSpec &s, const QString &code, const QString &name)
    {
        db().exec(QStringLiteral("insert into %1 (%2, %3) values (?, ?)").arg(s.table, s.codeColumn, s.nameColumn),
                  {code, name});
    }
    // Each node is named after the last four characters of its code, so 000000010001 is called
    // "0001". Names therefore repeat below different parents, and expected shapes such as
    // "0001(0001)" come from this.
    void insertMany(const CodeTreeSpec &s, const QStringList &codes)
    {
        Transaction t(db());
        for (const QString &c : codes)
            insert(s, c, c.right(4));
        // Until the commit the dialogs' own connection cannot see the rows.
        t.commit();
    }
    // `where` is the whole clause including the word itself, with its values in `p`; left out, all
    // rows are counted.
    int count(const QString &table, const QString &where = QString(), const QVariantList &p = {})
    {
        return db().scalar(QStringLiteral("select count(*) from %1 %2").arg(table, where), p).toInt();
    }
    // A dependant row naming a node (goods, partner or staff).
    void insertDependant(const CodeTreeSpec &s, const QString &key, const QString &code, const QString &name)
    {
        // The key column follows the dependent table: spbh for sp_spb, rybh for sp_ryb, and wldwbh
        // for any other.
        const QString keyCol = s.dependentTable == QLatin1String("sp_spb") ? QStringLiteral("spbh")
                             : s.dependentTable == QLatin1String("sp_ryb") ? QStringLiteral("rybh")
                                                                            : QStringLiteral("wldwbh");
        // A staff row also gets a value for ryxm, for which the key is used again.
        const bool staff = s.dependentTable == QLatin1String("sp_ryb");
        // %5 and %6 add the fourth column and its placeholder for staff and vanish otherwise.
        // Column list, placeholders and bound values have to change together.
        db().exec(QStringLiteral("insert into %1 (%2, %3, %4%5) values (?, ?, ?%6)")
                      .arg(s.dependentTable, keyCol, s.dependentCodeColumn, s.dependentNameColumn,
                           staff ? QStringLiteral(", ryxm") : QString(), staff ? QStringLiteral(", ?") : QString()),
                  staff ? QVariantList{key, code, name, key} : QVariantList{key, code, name});
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<CodeTree>();
        // A skip in initTestCase skips the whole class, so no test runs without its server.
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        // The forms work on the session connection.
        QString err;
        // A second connection to the same server and account set as db().
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
    }
    // The session connection is closed here, before the account set goes with the test object.
    void cleanupTestCase() { SessionDb().close(); }
    // Emptying the five tree tables and the three dependent tables stands in for a new account set
    // per test. A tree or dependent table added to the tests has to be listed here too, or its
    // rows leak into the next one.
    void init()
    {
        for (const char *t : {"sp_flb", "sp_dqb", "sp_hyb", "sp_bmb", "sp_wldwflb", "sp_spb", "sp_wldwb", "sp_ryb"})
            db().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    }

    // ---- loader ----

    void loader_data()
    {
        // Besides the empty table and two good trees, the rows break one rule each: every parent
        // is present, codes start with 0000, their length is a multiple of four, the root is not
        // stored, and no node lies below level 19.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("expected");  // empty: the load fails
        QTest::newRow("empty table") << QStringList{} << "商品分类信息";
        QTest::newRow("two children, one grandchild")
            << QStringList{"00000001", "000000010001", "00000002"} << "商品分类信息(0001(0001),0002)";
        QTest::newRow("child of a missing parent") << QStringList{"00000001", "000000020001"} << "";
        QTest::newRow("first row at level 2") << QStringList{"000000010001"} << "";
        QTest::newRow("level 1 not below 0000") << QStringList{"00010001"} << "";
        QTest::newRow("10 characters") << QStringList{"0000000001"} << "";
        QTest::newRow("the root stored") << QStringList{"0000"} << "";
        // Builds a single chain with lengths 8, 12 and so on up to 80. The level is the length
        // divided by four, less one, so 80 characters are level 19 and the chain has 19 codes.
        QStringList deep{"00000001"};
        while (deep.last().size() < 80)
            deep << deep.last() + QStringLiteral("0001");
        QTest::newRow("level 19") << deep << QStringLiteral("商品分类信息") + QStringLiteral("(0001").repeated(19)
                                                 + QStringLiteral(")").repeated(19);
        QStringList tooDeep = deep;
        // One more segment makes 84 characters, level 20, and the whole load fails although the
        // other 19 rows are good.
        tooDeep << deep.last() + QStringLiteral("0001");
        QTest::newRow("84 characters (level 20)") << tooDeep << "";
    }
    // Checks both outcomes. A good load shows no message, and a bad one shows exactly the tree's
    // own message and leaves the widget empty, not filled up to the bad row.
    void loader()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, expected);
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insertMany(s, codes);
        ScriptedDialogs dialogs;
        QTreeWidget tree;
        const bool ok = LoadCodeTree(&tree, db(), s);
        QCOMPARE(ok, !expected.isEmpty());
        QCOMPARE(shape(tree), expected);
        if (expected.isEmpty()) {
            QCOMPARE(tree.topLevelItemCount(), 0);
            QCOMPARE(dialogs.texts(), QStringList{s.loadError});
            QCOMPARE(dialogs.shown.value(0).caption, kInfoCaption);
        } else {
            QVERIFY(dialogs.shown.isEmpty());
            // The root carries its code although no row for it exists in the table.
            QCOMPARE(treeItemCode(tree.topLevelItem(0)), kRootCode);
        }
    }

    void eachTreeReportsItsOwnLoadError_data()
    {
        QTest::addColumn<CodeTree>("tree");
        QTest::addColumn<QString>("message");
        QTest::newRow("categories") << CodeTree::Category << "加载商品分类信息时出现错误!";
        QTest::newRow("regions") << CodeTree::Region << "加载地区信息时出现错误!";
        QTest::newRow("industries") << CodeTree::Industry << "加载行业信息时出现错误!";
        QTest::newRow("departments") << CodeTree::Department << "加载部门信息时出现错误!";
        QTest::newRow("partner categories") << CodeTree::PartnerCategory << "加载分类时出现错误!";
    }
    void eachTreeReportsItsOwnLoadError()
    {
        QFETCH(CodeTree, tree);
        QFETCH(QString, message);
        // The code does not start with 0000, so this single row makes the load fail in any of the
        // trees.
        insert(codeTreeSpec(tree), QStringLiteral("00010001"), QStringLiteral("x"));
        ScriptedDialogs dialogs;
        QTreeWidget view;
        QVERIFY(!LoadCodeTree(&view, db(), codeTreeSpec(tree)));
        QCOMPARE(dialogs.lastText(), message);
    }

    // A node's code is the prefix of all codes below it, so one LIKE selects the node with its
    // whole branch. Segments of fixed width keep siblings apart: 00000001% finds 3 of the 5 rows,
    // the node, its child and its grandchild, and nothing of 00000002.
    void prefixSelectsNodeAndDescendants()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insertMany(s, {"00000001", "000000010001", "0000000100010001", "00000002", "000000020001"});
        auto under = [&](const QString &code) {
            return count(s.table, QStringLiteral("where flbh like ?"), {code + QLatin1Char('%')});
        };
        QCOMPARE(under(kRootCode), 5);
        QCOMPARE(under(QStringLiteral("00000001")), 3);
        QCOMPARE(under(QStringLiteral("000000010001")), 2);
    }

    // ---- code allocation ----

    void nextTreeCode_data()
    {
        // The gap between 0001 and 0005 is not filled: the next code is 0006. Only when 9999 is
        // taken does the search turn back to the lowest free segment, here 0003.
        QTest::addColumn<QStringList>("children");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no child") << QStringList{} << "000000010001";
        QTest::newRow("one above the highest") << QStringList{"000000010001", "000000010005"} << "000000010006";
        QTest::newRow("9999 given: lowest free")
            << QStringList{"000000010001", "000000010002", "000000019999"} << "000000010003";
    }
    void nextTreeCode()
    {
        QFETCH(QStringList, children);
        QFETCH(QString, expected);
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insertMany(s, QStringList{"00000001"} + children);
        // Only works out the code and inserts nothing. The children in the table decide the
        // result, so the parent row is put in with them.
        QCOMPARE(CodeTreeEditor(db(), s).nextTreeCode(QStringLiteral("00000001")), expected);
    }

    // A parent with every segment taken refuses the add; the table's row limit comes next.
    void fullParentAndRowLimit()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        QStringList codes;
        // Takes every segment from 0001 to 9999 directly below the root, so no code is left there
        // while the table is still one row short of its limit.
        for (int i = 1; i <= 9999; ++i)
            codes << kRootCode + seg(i);
        insertMany(s, codes);
        CodeTreeEditor ed(db(), s);
        // The second argument is the level of the selected node, 0 for the root, and has to agree
        // with the code passed.
        CodeTreeEditor::Result r = ed.addChild(kRootCode, 0, QStringLiteral("多余"));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, kSegmentsUsedMessage);
        // The refused add left no row behind.
        QCOMPARE(ed.rowCount(), 9999);

        // With 9,999 rows an add below another parent succeeds; at 10,000 every add is refused.
        r = ed.addChild(QStringLiteral("00000001"), 1, QStringLiteral("第一万"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.code, QStringLiteral("000000010001"));
        // 00000001 has only one child so far, so free segments remain and the refusal can come
        // only from the 10,000 rows. The add below 00000002 confirms it for another parent.
        r = ed.addSibling(QStringLiteral("000000010001"), 2, QStringLiteral("再一个"));
        QCOMPARE(r.message, s.countMessage);
        r = ed.addChild(QStringLiteral("00000002"), 1, QStringLiteral("再一个"));
        QCOMPARE(r.message, s.countMessage);
        QCOMPARE(ed.rowCount(), 10000);
        // The loader still reads the table.
        QTreeWidget view;
        ScriptedDialogs dialogs;
        // The limit holds for adding, not for reading: a table of exactly 10,000 rows still loads.
        QVERIFY(LoadCodeTree(&view, db(), s));
    }

    // ---- editor dialog ----

    void addChildOnEmptyTree()
    {
        ScriptedDialogs dialogs;
        Tsp_fl_frm d;
        d.nameEdit()->setText(QStringLiteral("五金"));
        d.childButton()->click();
        QVERIFY(dialogs.shown.isEmpty());
        // Read through the other connection, so this shows that the dialog committed its insert.
        QCOMPARE(count(QStringLiteral("sp_flb"), QStringLiteral("where flbh = ? and flmc = ?"),
                       {QStringLiteral("00000001"), QStringLiteral("五金")}), 1);
        QCOMPARE(shape(*d.tree()), QStringLiteral("商品分类信息(五金)"));
        // The field is emptied after a success, ready for the next name. A refusal keeps the text
        // instead, as refusals() checks.
        QVERIFY(d.nameEdit()->text().isEmpty());
        QCOMPARE(treeItemCode(d.tree()->currentItem()), kRootCode);  // the selection stays
    }

    // A sibling goes below the parent of the selected node: with 0001 and 0002 taken it gets 0003
    // and index 2, the last place. The selection stays on the old node, so further siblings can be
    // added in a row.
    void addSiblingTakesNextSegment()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Region);
        insertMany(s, {"00000001", "000000010001", "000000010002"});
        ScriptedDialogs dialogs;
        Tsp_dq_frm d;
        QVERIFY(d.selectCode(QStringLiteral("000000010002")));
        d.nameEdit()->setText(QStringLiteral("东城"));
        d.siblingButton()->click();
        QVERIFY(dialogs.shown.isEmpty());
        QTreeWidgetItem *added = d.findCode(QStringLiteral("000000010003"));
        QVERIFY(added);
        QCOMPARE(added->parent(), d.findCode(QStringLiteral("00000001")));
        QCOMPARE(added->parent()->indexOfChild(added), 2);
        QCOMPARE(treeItemCode(d.tree()->currentItem()), QStringLiteral("000000010002"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("sibling");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Department);
        QString level19 = QStringLiteral("00000001");
        while (level19.size() < 80)
            level19 += QStringLiteral("0001");
        QTest::newRow("sibling of the root") << kRootCode << true << "销售部" << "第一项只能添加子极!";
        QTest::newRow("empty name") << kRootCode << false << "" << s.emptyNameMessage;
        // Both rules are broken here, the empty name and the level. The expected message fixes the
        // order in which they are tested.
        QTest::newRow("empty name before the level") << level19 << false << "" << s.emptyNameMessage;
        QTest::newRow("child of level 19") << level19 << false << "太深" << s.levelMessage;
        // One character over the limit of 100. The expected text is only the beginning of the
        // message, which is why the test compares with startsWith.
        QTest::newRow("name over 100") << kRootCode << false << QString(101, QChar(0x90e8)) << "部门名称";
    }
    // Each refusal must give one message, write nothing and leave the typed name in place for
    // correction. The chain of 19 rows is there for all cases so that the level 19 node can be
    // selected.
    void refusals()
    {
        QFETCH(QString, selected);
        QFETCH(bool, sibling);
        QFETCH(QString, name);
        QFETCH(QString, message);
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Department);
        QStringList chain{"00000001"};
        while (chain.last().size() < 80)
            chain << chain.last() + QStringLiteral("0001");
        insertMany(s, chain);
        ScriptedDialogs dialogs;
        Tsp_bm_frm d;
        QVERIFY(d.selectCode(selected));
        d.nameEdit()->setText(name);
        (sibling ? d.siblingButton() : d.childButton())->click();
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(dialogs.lastText().startsWith(message), qPrintable(dialogs.lastText()));
        QCOMPARE(count(s.table), chain.size());
        QCOMPARE(d.nameEdit()->text(), name);
    }

    // The level rule concerns the new node, not the selected one: a sibling of a level 19 node is
    // level 19 itself and allowed, while a child would be level 20.
    void siblingAtLevel19IsAllowed()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Department);
        QStringList chain{"00000001"};
        while (chain.last().size() < 80)
            chain << chain.last() + QStringLiteral("0001");
        insertMany(s, chain);
        CodeTreeEditor::Result r = CodeTreeEditor(db(), s).addSibling(chain.last(), 19, QStringLiteral("同级"));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.code.size(), 80);
        // The first 76 characters are the parent's code, to which the next segment is added.
        QCOMPARE(r.code, chain.last().left(76) + QStringLiteral("0002"));
    }

    void renameCascadesToExactCode_data()
    {
        QTest::addColumn<CodeTree>("tree");
        for (CodeTree t : allCodeTrees())
            QTest::newRow(qPrintable(codeTreeSpec(t).editorClass)) << t;
    }
    // The stored copies of the name follow only where the dependant holds exactly the renamed
    // code. A2 sits on the child 000000010001 and keeps its own name, so matching by prefix would
    // fail here.
    void renameCascadesToExactCode()
    {
        QFETCH(CodeTree, tree);
        const CodeTreeSpec &s = codeTreeSpec(tree);
        insertMany(s, {"00000001", "000000010001"});
        insertDependant(s, QStringLiteral("A1"), QStringLiteral("00000001"), QStringLiteral("旧名"));
        insertDependant(s, QStringLiteral("A2"), QStringLiteral("000000010001"), QStringLiteral("子名"));
        ScriptedDialogs dialogs;
        CodeTreeDialog d(tree, false);
        QVERIFY(d.selectCode(QStringLiteral("00000001")));
        // The apostrophe would break a statement that had the name pasted into its text, in the
        // tree table as well as in the dependent one.
        d.nameEdit()->setText(QStringLiteral("O'Brien 新名"));
        d.renameButton()->click();
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.lastText()));
        QCOMPARE(d.tree()->currentItem()->text(0), QStringLiteral("O'Brien 新名"));
        QVERIFY(d.nameEdit()->text().isEmpty());
        auto name = [&](const QString &table, const QString &nameCol, const QString &codeCol, const QString &code) {
            return db().scalar(QStringLiteral("select %1 from %2 where %3 = ?").arg(nameCol, table, codeCol), {code})
                .toString();
        };
        QCOMPARE(name(s.table, s.nameColumn, s.codeColumn, QStringLiteral("00000001")), QStringLiteral("O'Brien 新名"));
        QCOMPARE(name(s.dependentTable, s.dependentNameColumn, s.dependentCodeColumn, QStringLiteral("00000001")),
                 QStringLiteral("O'Brien 新名"));
        QCOMPARE(name(s.dependentTable, s.dependentNameColumn, s.dependentCodeColumn, QStringLiteral("000000010001")),
                 QStringLiteral("子名"));
    }

    void renameToSameNameRunsNothing()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insertMany(s, {"00000001"});
        // The row is gone behind the editor's back: a statement would still succeed, so compare
        // the dependant, which an update would have changed.
        insertDependant(s, QStringLiteral("SP1"), QStringLiteral("00000001"), QStringLiteral("别名"));
        // The arguments are the code, the old name and the new name. insertMany named this node
        // "0001", so both names are equal: the call succeeds but reports no change.
        CodeTreeEditor::Result r = CodeTreeEditor(db(), s).rename(QStringLiteral("00000001"), QStringLiteral("0001"),
                                                                  QStringLiteral("0001"));
        QVERIFY(r.ok);
        QVERIFY(!r.changed);
        // An update would have replaced 别名 with 0001 here.
        QCOMPARE(db().scalar(QStringLiteral("select spflmc from sp_spb")).toString(), QStringLiteral("别名"));
    }

    void renameRootRefused()
    {
        ScriptedDialogs dialogs;
        Tsp_hy_frm d;
        // No node is selected first, since a new dialog starts with the root as its current item.
        d.nameEdit()->setText(QStringLiteral("根"));
        d.renameButton()->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("第一项不能修改!")});
    }

    void deleteRefusedWhileUsed_data()
    {
        QTest::addColumn<CodeTree>("tree");
        for (CodeTree t : allCodeTrees())
            QTest::newRow(qPrintable(codeTreeSpec(t).editorClass)) << t;
    }
    void deleteRefusedWhileUsed()
    {
        QFETCH(CodeTree, tree);
        const CodeTreeSpec &s = codeTreeSpec(tree);
        insertMany(s, {"00000001", "000000010001", "00000002"});
        // The dependant hangs on the child, while the parent is what gets deleted. The refusal
        // shows that the check covers the whole branch, not just the selected code.
        insertDependant(s, QStringLiteral("B1"), QStringLiteral("000000010001"), QStringLiteral("x"));
        ScriptedDialogs dialogs;
        // Answers are ready, but the first delete must not use one: its only text is the refusal,
        // so the use check comes before the question.
        dialogs.answers = {true, true};
        CodeTreeDialog d(tree, false);
        QVERIFY(d.selectCode(QStringLiteral("00000001")));
        d.deleteButton()->click();
        QCOMPARE(dialogs.texts(), QStringList{s.inUseMessage});
        QCOMPARE(count(s.table), 3);
        // The sibling without dependants goes after the question.
        QVERIFY(d.selectCode(QStringLiteral("00000002")));
        d.deleteButton()->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("指定的数据与它的子极都将被删除,真的要删除吗?"));
        QCOMPARE(count(s.table), 2);
        QVERIFY(!d.findCode(QStringLiteral("00000002")));
    }

    // The answer no has to leave both the table and the tree on screen as they were.
    void deleteAnsweredNoKeepsAll()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insertMany(s, {"00000001", "000000010001"});
        ScriptedDialogs dialogs;
        dialogs.answers = {false};
        Tsp_fl_frm d;
        d.selectCode(QStringLiteral("00000001"));
        d.deleteButton()->click();
        QCOMPARE(count(s.table), 2);
        QVERIFY(d.findCode(QStringLiteral("000000010001")));
    }

    // The suggestions of every tree: equal names in their codes' order, on both engines, though
    // the rows were made out of that order and one was written again since.
    void suggestionTiesByCode_data()
    {
        QTest::addColumn<CodeTree>("tree");
        for (CodeTree t : {CodeTree::Category, CodeTree::Region, CodeTree::Industry, CodeTree::Department, CodeTree::PartnerCategory})
            QTest::newRow(qPrintable(codeTreeSpec(t).table)) << t;
    }
    void suggestionTiesByCode()
    {
        QFETCH(CodeTree, tree);
        const CodeTreeSpec &s = codeTreeSpec(tree);
        const QString same = QStringLiteral("华东");
        // The codes go in as 3, 1, 2, 3/1 and 4, so the insertion order differs from the expected
        // one.
        insert(s, QStringLiteral("00000003"), same);
        insert(s, QStringLiteral("00000001"), same);
        insert(s, QStringLiteral("00000002"), QStringLiteral("华东区"));
        insert(s, QStringLiteral("000000030001"), same);
        insert(s, QStringLiteral("00000004"), same);
        // Rewrites a row with its own name. On PostgreSQL the new row version may come last in an
        // unsorted read, which would show up if equal names were not ordered by code.
        db().exec(QStringLiteral("update %1 set %2 = ? where %3 = '00000001'").arg(s.table, s.nameColumn, s.codeColumn), {same});
        // Each entry is the name and then the code. Codes compare as text, so 000000030001 stands
        // between 00000003 and 00000004; 华东区 comes last although its code is the second lowest.
        const QList<QStringList> expected{{same, "00000001"}, {same, "00000003"}, {same, "000000030001"}, {same, "00000004"},
                                          {QStringLiteral("华东区"), "00000002"}};
        QCOMPARE(CodeTreeEditor(db(), s).suggestionRows(QStringLiteral("华东")), expected);
    }

    // The root is current from the start, so delete applies to all rows. The root item remains
    // because it is not a table row, and the dialog can still take new children.
    void deleteRootEmptiesTableKeepsRoot()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insertMany(s, {"00000001", "000000010001", "00000002"});
        ScriptedDialogs dialogs;
        dialogs.answers = {true};
        Tsp_fl_frm d;
        d.deleteButton()->click();
        QCOMPARE(count(s.table), 0);
        QCOMPARE(shape(*d.tree()), QStringLiteral("商品分类信息"));
    }

    // The first and last rows both have an empty rights text: operator 00000 may do everything
    // without it, while 00001 may do nothing.
    void rightsGateButtons_data()
    {
        QTest::addColumn<QString>("czybh");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("remove");
        QTest::newRow("administrator") << "00000" << "" << true << true << true;
        QTest::newRow("no delete right") << "00001" << "03b4f1z_2/03b4f2z_2/03b4f3z_1/" << true << true << false;
        QTest::newRow("nothing") << "00001" << "" << false << false << false;
    }
    void rightsGateButtons()
    {
        QFETCH(QString, czybh);
        QFETCH(QString, rights);
        QFETCH(bool, add);
        QFETCH(bool, rename);
        QFETCH(bool, remove);
        // Set before the dialog is built and shown, as the buttons take their state from the
        // current user.
        CurrentUser = Tsp_user{czybh, QStringLiteral("x"), rights};
        ScriptedDialogs dialogs;
        Tsp_fl_frm d;
        d.show();
        QCOMPARE(d.siblingButton()->isEnabled(), add);
        // One right covers both ways of adding, so the sibling and child buttons switch together.
        QCOMPARE(d.childButton()->isEnabled(), add);
        QCOMPARE(d.renameButton()->isEnabled(), rename);
        QCOMPARE(d.deleteButton()->isEnabled(), remove);
    }

    // ---- pickers ----

    void pickerProtocol()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Region);
        insertMany(s, {"00000001", "000000010001"});
        // A global that outlives the test, so it starts from a known state.
        PickedRegion = Tsp_dq{};
        ScriptedDialogs dialogs;
        Tsp_dqselect_frm p;
        // Choose a node.
        p.show();
        QCOMPARE(PickedRegion.PickStatus, 0);
        QVERIFY(p.selectCode(QStringLiteral("000000010001")));
        p.chooseButton()->click();
        QVERIFY(p.isHidden());
        QCOMPARE(PickedRegion.PickStatus, 2);
        QCOMPARE(PickedRegion.code, QStringLiteral("000000010001"));
        QCOMPARE(PickedRegion.name, QStringLiteral("0001"));
        // Close without choosing: status 1, previous answer kept.
        p.show();
        p.closeButton()->click();
        QCOMPARE(PickedRegion.PickStatus, 1);
        QCOMPARE(PickedRegion.code, QStringLiteral("000000010001"));
        p.show();
        // The show just before has put the status back to 0, so the 1 that follows comes from
        // Escape, not from the close button used earlier.
        QTest::keyClick(p.tree(), Qt::Key_Escape);
        QCOMPARE(PickedRegion.PickStatus, 1);
        // The root gives empty texts.
        p.show();
        // Choosing the root is a valid answer, with status 2, that means no region: the caller
        // gets empty texts, not the root's code or caption.
        QVERIFY(p.selectCode(kRootCode));
        p.chooseButton()->click();
        QCOMPARE(PickedRegion.PickStatus, 2);
        QVERIFY(PickedRegion.code.isEmpty() && PickedRegion.name.isEmpty());
        // A node added in the picker can be chosen by double-click.
        p.show();
        QVERIFY(p.selectCode(QStringLiteral("00000001")));
        p.nameEdit()->setText(QStringLiteral("新区"));
        p.childButton()->click();
        QTreeWidgetItem *added = p.findCode(QStringLiteral("000000010002"));
        QVERIFY(added);
        // Adding leaves the selection on the parent, and emitting the signal by hand does not move
        // it as a real double-click would, so the new node is made current first.
        p.tree()->setCurrentItem(added);
        emit p.tree()->itemDoubleClicked(added, 0);
        QCOMPARE(PickedRegion.PickStatus, 2);
        QCOMPARE(PickedRegion.code, QStringLiteral("000000010002"));
        QCOMPARE(PickedRegion.name, QStringLiteral("新区"));
    }

    void pickerInstanceLivesUntilFreed()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Department);
        insertMany(s, {"00000001"});
        ScriptedDialogs dialogs;
        // PickFromCodeTree blocks until the picker closes, so the click is queued beforehand and
        // runs inside the picker's event loop. By then codeTreePicker() returns the instance.
        QTimer::singleShot(0, [] {
            CodeTreeDialog *p = codeTreePicker(CodeTree::Department);
            p->selectCode(QStringLiteral("00000001"));
            p->chooseButton()->click();
        });
        // True when a node was chosen; the later call, ended by the close button, returns false.
        QVERIFY(PickFromCodeTree(CodeTree::Department));
        QCOMPARE(PickedDepartment.code, QStringLiteral("00000001"));
        CodeTreeDialog *first = codeTreePicker(CodeTree::Department);
        QVERIFY(first);
        // Added behind the picker's back to tell a kept instance from a new one: the old tree
        // lacks this node.
        insert(s, QStringLiteral("00000002"), QStringLiteral("后加"));
        QTimer::singleShot(0, [] { codeTreePicker(CodeTree::Department)->closeButton()->click(); });
        QVERIFY(!PickFromCodeTree(CodeTree::Department));
        QCOMPARE(codeTreePicker(CodeTree::Department), first);
        QVERIFY(!first->findCode(QStringLiteral("00000002")));  // a snapshot until freed
        // After this the next pick builds a new picker, which reads the table again and finds
        // 00000002.
        FreeCodeTreePicker(CodeTree::Department);
        QVERIFY(!codeTreePicker(CodeTree::Department));
        QTimer::singleShot(0, [] {
            CodeTreeDialog *p = codeTreePicker(CodeTree::Department);
            QVERIFY(p->findCode(QStringLiteral("00000002")));
            p->closeButton()->click();
        });
        PickFromCodeTree(CodeTree::Department);
        // The instance is not tied to the test, so it is freed here lest a later test meet a
        // department tree read from this one's rows.
        FreeCodeTreePicker(CodeTree::Department);
    }

    void screenshot()
    {
        const CodeTreeSpec &s = codeTreeSpec(CodeTree::Category);
        insert(s, QStringLiteral("00000001"), QStringLiteral("五金工具"));
        insert(s, QStringLiteral("000000010001"), QStringLiteral("手动工具"));
        insert(s, QStringLiteral("000000010002"), QStringLiteral("电动工具"));
        insert(s, QStringLiteral("00000002"), QStringLiteral("办公用品"));
        ScriptedDialogs dialogs;
        Tsp_flselect_frm d;
        d.show();
        d.nameEdit()->setText(QStringLiteral("工具"));
        // F1 is sent to the name field with 工具 typed in, text that two of the category names
        // contain.
        QTest::keyClick(d.nameEdit(), Qt::Key_F1);
        const QString dir = qEnvironmentVariable("KV_SHOTS");
        // The dialog is drawn and checked even when no directory is set, so this test does some
        // work in every run.
        QVERIFY(!d.grab().isNull());
        // The directory has to exist already, as save() does not create it. The engine name in the
        // file name keeps the pictures of the two engines apart.
        if (!dir.isEmpty())
            d.grab().save(dir + QStringLiteral("/codetree_%1.png").arg(kvtest::engineName()));
    }
};

QTEST_MAIN(TestCodeTree)
#include "test_codetree.moc"
