// The line rules of the stock documents with the masks "0.##": masking, refusals, the amount rule
// and the conversion to the stock unit through sp_sp_dwb.
#include "docfixture.h"
#include <QSqlRecord>
#include "stock/docs/documentlines.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {
using docfx::goods;
} // namespace

// Drives DocumentLines directly, with no form or dialog: each test fills the lines through
// appendLine or load, edits them as text and compares the resulting field values. A refusal
// therefore arrives as a thrown LineRefused, not as a message box.
class TestLineRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row of edits.
    void init() { docfx::asAdministrator(); }

    void edits_data()
    {
        QTest::addColumn<QString>("spbh");
        QTest::addColumn<QStringList>("edits");  // field=value, posted one by one
        // The expected values are those left after all the edits, and they are compared for
        // refused edits as well, so a row with a refusal also pins what the line must still hold.
        QTest::addColumn<double>("sl");
        QTest::addColumn<double>("je");
        QTest::addColumn<double>("kcsl");
        QTest::addColumn<QString>("refusal");    // of the last edit; "" when it passes
        // Price source 2: SP01 enters at 2.5, SP02 at 2.
        QTest::newRow("quantity masked, amount and stock quantity follow")
            << "SP01" << QStringList{"sl=1.236"} << 1.24 << 3.1 << 1.24 << "";
        QTest::newRow("negative quantity refused") << "SP01" << QStringList{"sl=-1"} << 0.0 << 0.0 << 0.0
                                                  << "必须为不能小于零的小数类型的数量!";
        // The two derived fields use different quantities: the amount is 3 x 2.5 = 7.5 from the
        // typed quantity, while the stock quantity is 3 x 12 = 36.
        QTest::newRow("3 boxes at 1:12 are 36") << "SP01" << QStringList{"spdwmc=箱", "sl=3"} << 3.0 << 7.5 << 36.0 << "";
        // 5 x 2 / 3 = 3.333, masked to 3.33.
        QTest::newRow("5 at 3:2 are 3.33") << "SP01" << QStringList{"spdwmc=包", "sl=5"} << 5.0 << 12.5 << 3.33 << "";
        QTest::newRow("unit without a row keeps the quantity") << "SP02" << QStringList{"spdwmc=箱", "sl=4"} << 4.0 << 8.0 << 4.0 << "";
        QTest::newRow("only the unit changes: stock quantity, not amount")
            << "SP01" << QStringList{"sl=3", "spdwmc=箱"} << 3.0 << 7.5 << 36.0 << "";
        // Any typed amount gives way to the next price edit: 9 is replaced by 2 x 3 = 6.
        QTest::newRow("typed amount stays until the price changes")
            << "SP01" << QStringList{"sl=2", "je=9", "dj=3"} << 2.0 << 6.0 << 2.0 << "";
        QTest::newRow("typed amount kept") << "SP01" << QStringList{"sl=2", "je=9.999"} << 2.0 << 10.0 << 2.0 << "";
        QTest::newRow("typed stock quantity kept") << "SP01" << QStringList{"sl=2", "kcsl=5.556"} << 2.0 << 5.0 << 5.56 << "";
        // Empty text counts as 0 and is no refusal; the amount and stock quantity drop to 0 with
        // it.
        QTest::newRow("cleared quantity is 0") << "SP01" << QStringList{"sl=2", "sl="} << 0.0 << 0.0 << 0.0 << "";
        // The refused price changes nothing: the amount stays 2 x 2.5 = 5 from the edit before.
        QTest::newRow("negative price refused") << "SP01" << QStringList{"sl=2", "dj=-0.5"} << 2.0 << 5.0 << 2.0
                                               << "必须为不能小于零的小数类型的单价!";
        QTest::newRow("negative amount refused") << "SP01" << QStringList{"je=-1"} << 0.0 << 0.0 << 0.0
                                                << "必须为不能小于零的小数类型的金额!";
        QTest::newRow("negative stock quantity refused") << "SP01" << QStringList{"kcsl=-2"} << 0.0 << 0.0 << 0.0
                                                        << "必须为不能小于零的小数类型的库存数量!";
        QTest::newRow("text is no quantity") << "SP01" << QStringList{"sl=abc"} << 0.0 << 0.0 << 0.0
                                            << "必须为不能小于零的小数类型的数量!";
        QTest::newRow("unknown unit refused") << "SP01" << QStringList{"sl=1", "spdwmc=吨"} << 1.0 << 2.5 << 1.0 << "没有这个单位!";
        QTest::newRow("empty unit refused") << "SP01" << QStringList{"spdwmc="} << 0.0 << 0.0 << 0.0 << "单位不能为空!";
        QTest::newRow("half a box") << "SP01" << QStringList{"spdwmc=箱", "sl=0.5"} << 0.5 << 1.25 << 6.0 << "";
    }

    // Posts a row's edits in order to one fresh line of the goods. The line starts with quantity
    // 0, which is why a row whose only edit is refused expects zeros.
    void edits()
    {
        QFETCH(QString, spbh);
        QFETCH(QStringList, edits);
        QFETCH(double, sl);
        QFETCH(double, je);
        QFETCH(double, kcsl);
        QFETCH(QString, refusal);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
        DocumentLines lines(a.db(), t);
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, goods(a.db(), spbh), QStringLiteral("2"), QString()));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.value(0, "kcdw").toString(), QStringLiteral("个"));
        QString refused;
        for (const QString &e : edits) {
            // Splits at the first equals sign, so "sl=" gives the field sl and an empty value.
            const int eq = e.indexOf('=');
            try {
                lines.edit(0, e.left(eq), e.mid(eq + 1));
                // Reached only when the edit did not throw; it wipes an earlier refusal so that
                // the comparison below concerns the last edit alone.
                refused.clear();
            } catch (const LineRefused &r) {
                refused = r.message();
            }
        }
        QCOMPARE(refused, refusal);
        QCOMPARE(lines.value(0, "sl").toDouble(), sl);
        QCOMPARE(lines.value(0, "je").toDouble(), je);
        QCOMPARE(lines.value(0, "kcsl").toDouble(), kcsl);
    }

    void appendedLineKeepsPickerValues()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
        DocumentLines lines(a.db(), t);
        // A source picker's line: amount and stock quantity as the picker set them, masked only.
        lines.appendLine({{"spbh", "SP01"}, {"spdwmc", "箱"}, {"kcdw", "个"}, {"sl", "2.004"}, {"dj", "1.115"}, {"je", "7.777"}, {"kcsl", "24.001"}});
        // Masking rounds half up on the decimal value: 1.115 becomes 1.12, although the nearest
        // double lies just below 1.115. The amount shows that nothing is recalculated on append,
        // since 2 x 1.12 would give 2.24, not 7.78.
        QCOMPARE(lines.value(0, "sl").toDouble(), 2.0);
        QCOMPARE(lines.value(0, "dj").toDouble(), 1.12);
        QCOMPARE(lines.value(0, "je").toDouble(), 7.78);
        QCOMPARE(lines.value(0, "kcsl").toDouble(), 24.0);
        // A refused append leaves nothing behind.
        QVERIFY_THROWS_EXCEPTION(LineRefused, lines.appendLine({{"spbh", "SP02"}, {"spdwmc", ""}}));
        QCOMPARE(lines.size(), 1);
    }

    void otherMasks()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        // sn masks both the quantity and the stock quantity, ze the amount; both are set before
        // the lines are built.
        SystemSettings.sn = QStringLiteral("0");
        SystemSettings.ze = QStringLiteral("0.#");
        const DocumentType &t = DocumentTypes::get(QStringLiteral("spck"));
        DocumentLines lines(a.db(), t);
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, goods(a.db(), "SP01"), QStringLiteral("1"), QString()));
        lines.edit(0, "spdwmc", "包");
        lines.edit(0, "sl", "5.4");  // 5 of 包: 5 x 2 / 3 = 3.33 -> 3 with no decimals
        // The typed quantity is masked first and the rest is derived from the masked 5. Working
        // from 5.4 would give 5.4 x 2 / 3 = 3.6, so 4 in stock, and an amount of 8.1.
        QCOMPARE(lines.value(0, "sl").toDouble(), 5.0);
        QCOMPARE(lines.value(0, "kcsl").toDouble(), 3.0);
        QCOMPARE(lines.value(0, "je").toDouble(), 7.5);  // 5 x 1.5
    }

    // Checks that changes are judged against the loaded values, not by whether an edit took place.
    void netChanges()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
        DocumentLines lines(a.db(), t);
        // Three stored rows that differ only in id, so the results below can tell them apart.
        QVariantMap l1{{"id", 7}, {"djbh", "KJ1"}, {"spbh", "SP01"}, {"spdwmc", "个"}, {"kcdw", "个"}, {"sl", 1.0}, {"dj", 2.5}, {"je", 2.5}, {"kcsl", 1.0}};
        QVariantMap l2 = l1;
        l2["id"] = 8;
        QVariantMap l3 = l1;
        l3["id"] = 9;
        lines.load({l1, l2, l3});
        QVERIFY(!lines.hasChanges());
        lines.edit(0, "sl", "2");
        lines.edit(1, "sl", "2");
        lines.edit(1, "sl", "1");  // back to what is stored: no change
        lines.edit(1, "je", "2.5");
        // Takes out id 9, the last row, so the line appended next gets index 2 again.
        lines.remove(2);
        lines.appendLine({{"spbh", "SP02"}, {"spdwmc", "个"}, {"kcdw", "个"}, {"sl", "1"}});
        // Changed and added lines are reported by their current row index, but removed ones by
        // stored id, as they no longer have a row. The appended line counts as added only, not as
        // changed.
        QCOMPARE(lines.changedRows(), QList<int>{0});
        QCOMPARE(lines.removedIds(), QList<qint64>{9});
        QCOMPARE(lines.addedRows(), QList<int>{2});
    }
};

QTEST_MAIN(TestLineRules)
#include "test_line_rules.moc"
