/*
 * Checks how a stored rights string switches controls on and off, and that the tables of right
 * codes fit that string. Entries have the form code_state/, and the lookup is tested first alone,
 * then through a gate that ties buttons and menu actions to codes. A gate is filled with add() and
 * takes effect on apply(), either with a given number and string or with those of the global
 * CurrentUser. The last two tests need no controls: they compare the menu's codes with the
 * schema's catalogue and check the catalogue's own tree.
 */
#include "schema/schema.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace kv;

class TestRights : public QObject {
    Q_OBJECT
private slots:
    void grantTest_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("granted");
        // Of the states here only 1 refuses: 03a2z_3 and 03a2f1z_2 grant, 03a2f2z_1 does not. A
        // code with no entry, such as 03a2f3z, is refused too.
        const QString s = QStringLiteral("03a2z_3/03a2f1z_2/03a2f2z_1/06b3f1k5z_2/");
        QTest::newRow("partly granted grants") << s << "03a2z" << true;
        QTest::newRow("granted") << s << "03a2f1z" << true;
        QTest::newRow("refused") << s << "03a2f2z" << false;
        QTest::newRow("nine characters") << s << "06b3f1k5z" << true;
        QTest::newRow("absent") << s << "03a2f3z" << false;
        QTest::newRow("empty string") << QString() << "03a2z" << false;
        // The entry ending in _1 comes first, so the later _2 for the same code changes nothing.
        QTest::newRow("first entry decides") << "03a1z_1/03a1z_2/" << "03a1z" << false;
        // A code whose state is missing still counts as granted, so a string cut short at its end
        // keeps its last right.
        QTest::newRow("cut off after the code") << "03a1z_2/03a3z" << "03a3z" << true;
        QTest::newRow("cut off after the underscore") << "03a3z_" << "03a3z" << true;
        QTest::newRow("unknown state grants") << "03a3z_9/" << "03a3z" << true;
        QTest::newRow("case-sensitive") << "03A3Z_2/" << "03a3z" << false;
    }
    void grantTest()
    {
        QFETCH(QString, rights);
        QFETCH(QString, code);
        QFETCH(bool, granted);
        QCOMPARE(RightGrantedIn(rights, code), granted);
    }

    // The administrator's number in any width or with trailing blanks is the administrator.
    void administratorGatingInEveryForm_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("as written") << "00000" << true;
        QTest::newRow("trailing blanks") << "00000  " << true;
        QTest::newRow("full width") << "０００００" << true;
        QTest::newRow("widths mixed, ideographic blank") << "0０000　" << true;
        // Only trailing blanks are dropped; a blank in front makes it another number.
        QTest::newRow("leading blank") << " 00000" << false;
        QTest::newRow("four zeros") << "0000" << false;
    }
    void administratorGatingInEveryForm()
    {
        QFETCH(QString, number);
        QFETCH(bool, administrator);
        QPushButton add;
        RightsGating gate;
        gate.add(QStringLiteral("03a2f1z"), {&add});
        // With an empty rights string nothing but the number can leave the button enabled. A new
        // button starts enabled, so the false rows also show that apply() turns it off.
        gate.apply(number, QString());
        QCOMPARE(add.isEnabled(), administrator);
        QCOMPARE(IsAdministrator(number), administrator);
    }

    void gating()
    {
        QPushButton add, modify, all, query, exitButton;
        RightsGating gate;
        gate.add(QStringLiteral("03a2f1z"), {&add}).add(QStringLiteral("03a2f2z"), {&modify})
            .add(QStringLiteral("03a2f4z"), {&all, &query});

        // The administrator keeps every control as designed, whatever the string says.
        gate.apply(kAdministrator, QString());
        QVERIFY(add.isEnabled() && modify.isEnabled() && all.isEnabled() && query.isEnabled());

        // State 3 on 03a2f4z enables both controls tied to that one code, while state 1 disables
        // modify.
        gate.apply(QStringLiteral("00001"), QStringLiteral("03a2f1z_2/03a2f2z_1/03a2f4z_3/"));
        QVERIFY(add.isEnabled());
        QVERIFY(!modify.isEnabled());
        QVERIFY(all.isEnabled() && query.isEnabled());

        // The same gate is applied again, so controls enabled a moment ago must now go off.
        gate.apply(QStringLiteral("00001"), QString());
        QVERIFY(!add.isEnabled() && !modify.isEnabled() && !all.isEnabled() && !query.isEnabled());
        QVERIFY(exitButton.isEnabled());  // tied to no code

        // The login's copy decides: a later change of the stored string does not reach it.
        CurrentUser = {QStringLiteral("00002"), QStringLiteral("张三"), QStringLiteral("03a2f2z_2/")};
        QAction act;
        RightsGating menu;
        menu.add(QStringLiteral("03a2f2z"), {&act});
        // Without arguments the number and string come from CurrentUser, which must be set
        // beforehand and keeps this value after the test.
        menu.apply();
        QVERIFY(act.isEnabled());
        QVERIFY(menu.enabled(QStringLiteral("03a2f2z")));
    }

    void menuCodes()
    {
        const QStringList &codes = MenuRightCodes();
        QCOMPARE(codes.size(), 119);
        // Equal sizes of list and set mean that no code is listed twice.
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 119);
        QSet<QString> catalogue;
        for (const auto &r : schema::rightsCatalogue())
            catalogue.insert(r.qxbh);
        for (const QString &c : codes)
            QVERIFY2(catalogue.contains(c), qPrintable(c));
    }

    void catalogueTree()
    {
        // Every code sits under the row of its code one level up, and no code hides in another.
        static const QRegularExpression layout(QStringLiteral("^0[3-9][ab][1-9](f[1-7]((k[1-9])|(l[12]))?)?z$"));
        const auto &rows = schema::rightsCatalogue();
        QCOMPARE(rows.size(), 777);
        int tested = 0;
        QList<QString> lastAtLevel(6);
        QList<QString> codeAtLevel(6);
        for (const auto &r : rows) {
            // Two characters of pxbh make one level, so a six-character pxbh is level 3. Index 0
            // of codeAtLevel stays empty and stands above level 1.
            const int level = r.pxbh.size() / 2;
            QVERIFY2(r.pxbh.size() % 2 == 0 && level >= 1 && level <= 5, qPrintable(r.pxbh));
            // Holds the latest code seen at each level, so the check relies on a parent row coming
            // before its children.
            codeAtLevel[level] = r.qxbh;
            if (layout.match(r.qxbh).hasMatch()) {
                ++tested;
                // Dropping the last three characters gives the code one level up: 06b3f1k5z
                // becomes 06b3f1z, and 03a2f1z becomes 03a2z. A five-character code such as 03a2z
                // goes under 03x instead.
                QString parent = r.qxbh.left(r.qxbh.size() - 3) + QLatin1Char('z');
                if (r.qxbh.size() == 5)
                    parent = r.qxbh.left(2) + QLatin1Char('x');
                const QString above = codeAtLevel[level - 1];
                QVERIFY2(above == parent || above == r.qxbh.left(4) + QLatin1Char('x'),
                         qPrintable(r.qxbh + QStringLiteral(" under ") + above));
            }
        }
        QCOMPARE(tested, 746);
        QString full;
        for (const auto &r : rows)
            full += r.qxbh + QStringLiteral("_2/");
        // A code that also began a longer one listed earlier would be found there first, without
        // _2/ behind it, and the two positions would differ.
        for (const auto &r : rows)
            QCOMPARE(full.indexOf(r.qxbh), full.indexOf(r.qxbh + QStringLiteral("_2/")));
    }
};

QTEST_MAIN(TestRights)
#include "test_rights.moc"
