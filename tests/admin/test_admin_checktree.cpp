// The three-state check-mark tree: placement by tree code, click propagation, rights strings.
#include "schema/schema.h"
#include "shell/admin/checktree.h"

#include <QtTest>

using namespace kv::admin;

namespace {
// 01 A            02 B
//   0101 A1         0201 B1
//     010101 a
//     010102 b
//     010103 c
//   0102 A2
QList<CheckTreeModel::Row> smallCatalogue()
{
    // Each row is tree code, key and text. The code places the row, with two digits for each
    // level, so 010102 lies under 0101 and that under 01. The key names the row in rights strings
    // and in the tests.
    return {{"01", "A", "A"},      {"0101", "A1", "A1"}, {"010101", "a", "a"}, {"010102", "b", "b"},
            {"010103", "c", "c"},  {"0102", "A2", "A2"}, {"02", "B", "B"},     {"0201", "B1", "B1"}};
}

// Finds a node by its key. It gives -1 when build() left the row out, which placementByCodeLength
// relies on to prove that a row was dropped.
int nodeOf(const CheckTreeModel &m, const QString &key)
{
    for (int i = 0; i < m.size(); ++i)
        if (m.node(i).key == key)
            return i;
    return -1;
}
} // namespace

// Drives CheckTreeModel without a window wherever it can: build() places the rows, setAll() or
// applyRights() gives the starting states, click() changes them, and rightsString() or state()
// shows the result. The last test repeats a click through CheckTreeView to show that the widget
// and the model stay in step.
class TestAdminCheckTree : public QObject {
    Q_OBJECT
private slots:
    // Each row starts from a tree entirely off or on, clicks the named keys in order and compares
    // the whole saved string. An entry is the key, an underscore and the state, where 1 is off, 2
    // is on and 3 is partly on. Nodes that are off are written too.
    void clicks_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("saved");
        QTest::newRow("one of three leaves on: parent and ancestors partly on")
            << int(Off) << QStringList{"a"} << "A_3/A1_3/a_2/b_1/c_1/A2_1/B_1/B1_1/";
        QTest::newRow("all three leaves on: parent on, grandparent partly on")
            << int(Off) << QStringList{"a", "b", "c"} << "A_3/A1_2/a_2/b_2/c_2/A2_1/B_1/B1_1/";
        QTest::newRow("every child on: ancestors on")
            << int(Off) << QStringList{"a", "b", "c", "A2"} << "A_2/A1_2/a_2/b_2/c_2/A2_2/B_1/B1_1/";
        QTest::newRow("switching a group on switches its subtree on")
            << int(Off) << QStringList{"A1"} << "A_3/A1_2/a_2/b_2/c_2/A2_1/B_1/B1_1/";
        // After a is clicked, A stands at 3. A click on a partly-on node turns it on, not off, so
        // all of A's subtree goes to 2.
        QTest::newRow("switching a partly-on node on switches everything below on")
            << int(Off) << QStringList{"a", "A"} << "A_2/A1_2/a_2/b_2/c_2/A2_2/B_1/B1_1/";
        QTest::newRow("one leaf off: parent and ancestors partly on")
            << int(On) << QStringList{"a"} << "A_3/A1_3/a_1/b_2/c_2/A2_2/B_2/B1_2/";
        // With a, b and c off, A1 has nothing left on and drops to 1. A still has A2 on, so it
        // stops at 3.
        QTest::newRow("last leaf off turns the parent off, grandparent stays partly on")
            << int(On) << QStringList{"a", "b", "c"} << "A_3/A1_1/a_1/b_1/c_1/A2_2/B_2/B1_2/";
        QTest::newRow("off propagates to every ancestor with no child left on")
            << int(On) << QStringList{"a", "b", "c", "A2"} << "A_1/A1_1/a_1/b_1/c_1/A2_1/B_2/B1_2/";
        // A1 is at 3 and A2 at 1. A partly-on child counts as neither on nor off, so A becomes 3
        // although none of its children is fully on.
        QTest::newRow("a partly-on sibling keeps the parent partly on")
            << int(On) << QStringList{"a", "A2"} << "A_3/A1_3/a_1/b_2/c_2/A2_1/B_2/B1_2/";
        QTest::newRow("switching a group off switches its subtree off")
            << int(On) << QStringList{"A"} << "A_1/A1_1/a_1/b_1/c_1/A2_1/B_2/B1_2/";
        QTest::newRow("only child off turns its parent off")
            << int(On) << QStringList{"B1"} << "A_2/A1_2/a_2/b_2/c_2/A2_2/B_1/B1_1/";
        QTest::newRow("off then on again restores on")
            << int(On) << QStringList{"b", "b"} << "A_2/A1_2/a_2/b_2/c_2/A2_2/B_2/B1_2/";
    }
    void clicks()
    {
        QFETCH(int, start);
        QFETCH(QStringList, clicks);
        QFETCH(QString, saved);
        CheckTreeModel m;
        m.build(smallCatalogue());
        // build() leaves the nodes on, so the starting state has to be set before the clicks.
        m.setAll(start);
        for (const QString &k : clicks)
            m.click(nodeOf(m, k));
        QCOMPARE(m.rightsString(), saved);
    }

    void placementByCodeLength()
    {
        CheckTreeModel m;
        m.build({{"01", "A", "A"}, {"010", "bad", "odd length"}, {"0101", "A1", "A1"}, {"01010101", "deep", "skips a level"},
                 {"010102", "x", "x"}, {"", "empty", "empty"}, {"02", "B", "B"}});
        // Seven rows go in and five come out: the code 010 has an odd length and the empty code
        // has no level, so both are dropped.
        QCOMPARE(m.size(), 5);
        QCOMPARE(nodeOf(m, "bad"), -1);
        QCOMPARE(nodeOf(m, "empty"), -1);
        // A level-4 row without a level-3 row before it has no parent to go under: top level.
        QCOMPARE(m.node(nodeOf(m, "deep")).parent, -1);
        QCOMPARE(m.node(nodeOf(m, "x")).parent, nodeOf(m, "A1"));
        // The three top-level nodes are A, B and the level-4 row that found no parent.
        QCOMPARE(m.roots().size(), 3);
        for (int i = 0; i < m.size(); ++i)
            QCOMPARE(m.state(i), int(On));
    }

    void readingStrings_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("expected");  // states of A A1 a b c A2 B B1
        QTest::newRow("empty string: all off") << QString() << "11111111";
        QTest::newRow("states 2 and 3 read back") << "A_3/A1_3/a_2/b_1/c_1/A2_1/B_2/B1_2/" << "33211122";
        // Reading does not work out parents. Leaf a is on here, yet A1 and A stay off because the
        // string has no entry for them; only a click recomputes the ancestors.
        QTest::newRow("absent codes read off") << "a_2/B_2/" << "11211121";
        // A state other than 1, 2 or 3, an entry with nothing after its underscore and a key
        // without one all leave the node off.
        QTest::newRow("other characters read off") << "a_9/b_/c" << "11111111";
        QTest::newRow("first entry decides") << "a_1/a_2/" << "11111111";
    }
    void readingStrings()
    {
        QFETCH(QString, rights);
        QFETCH(QString, expected);
        CheckTreeModel m;
        m.build(smallCatalogue());
        m.applyRights(rights);
        QString got;
        // The states are collected in tree order, which is the order of the digits in the expected
        // column.
        for (int i : m.treeOrder())
            got += QString::number(m.state(i));
        QCOMPARE(got, expected);
    }

    void deliveredCatalogueStringFollowsCatalogueOrder()
    {
        QList<CheckTreeModel::Row> rows;
        QStringList codes;
        for (const auto &r : kv::schema::rightsCatalogue()) {
            rows.append({r.pxbh, r.qxbh, r.qxmc});
            codes.append(r.qxbh);
        }
        CheckTreeModel m;
        m.build(rows);
        // Equal sizes mean that no row of the real catalogue was dropped for a malformed code.
        QCOMPARE(m.size(), rows.size());
        m.setAll(Off);
        m.click(m.findText(QStringLiteral("人员信息")));
        const QString s = m.rightsString();
        QStringList savedCodes;
        for (const QString &entry : s.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            savedCodes.append(entry.section(QLatin1Char('_'), 0, 0));
        // The saved string must list the codes in exactly the order of the catalogue, one entry
        // for each row.
        QCOMPARE(savedCodes, codes);
        // Clicking 人员信息 sets 03a2z and its child 03a2f1z to 2, leaves the sibling 03a1z at 1, and
        // turns the group 03x to 3.
        QVERIFY(s.contains(QStringLiteral("03x_3/")));
        QVERIFY(s.contains(QStringLiteral("03a2z_2/03a2f1z_2/")));
        QVERIFY(s.contains(QStringLiteral("03a1z_1/")));
    }

    void viewFollowsModelAndReadOnlyIgnoresClicks()
    {
        CheckTreeView v;
        v.setRows(smallCatalogue());
        v.model().setAll(Off);
        v.sync();
        // The view starts out read-only, so this toggle must leave the model untouched.
        v.toggle(nodeOf(v.model(), "a"));
        QCOMPARE(v.model().rightsString(), QStringLiteral("A_1/A1_1/a_1/b_1/c_1/A2_1/B_1/B1_1/"));
        v.setEditable(true);
        // A click on the check mark as the mouse makes it.
        v.itemOf(nodeOf(v.model(), "a"))->setCheckState(0, Qt::Checked);
        // One leaf was ticked on its widget item, and the partial marks of A1 and A must appear on
        // their items as well. The change goes from the item to the model and back to the
        // ancestors' items.
        QCOMPARE(v.itemOf(nodeOf(v.model(), "A1"))->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(v.itemOf(nodeOf(v.model(), "A"))->checkState(0), Qt::PartiallyChecked);
        QCOMPARE(v.model().state(nodeOf(v.model(), "a")), int(On));
    }
};

QTEST_MAIN(TestAdminCheckTree)
#include "test_admin_checktree.moc"
