#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/jd_frm.h"
#include "shell/session.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

using namespace kv;

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void masks_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("mask");
        QTest::newRow("-1") << -1 << "0";
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("1") << 1 << "0.#";
        QTest::newRow("2") << 2 << "0.##";
        QTest::newRow("9") << 9 << "0.#########";
        QTest::newRow("10") << 10 << "0";
    }
    void masks()
    {
        QFETCH(int, n);
        QFETCH(QString, mask);
        QCOMPARE(DecimalsToMask(n), mask);
    }

    void formatting_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zeros dropped") << 12.5 << "0.##" << "12.5";
        QTest::newRow("whole") << 3.0 << "0.##" << "3";
        QTest::newRow("half away from zero") << 0.125 << "0.##" << "0.13";
        QTest::newRow("binary error absorbed") << 1.005 << "0.##" << "1.01";
        QTest::newRow("negative") << -2.345 << "0.##" << "-2.35";
        QTest::newRow("no decimals") << 2.5 << "0" << "3";
        QTest::newRow("tiny negative is zero") << -0.001 << "0.##" << "0";
    }
    void formatting()
    {
        QFETCH(double, value);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QCOMPARE(FormatWithMask(value, mask), text);
    }

    // The stored value is the shown text read back, bit for bit, for values of every size the
    // quantity, price and amount boxes hold, halves, binary near-halves and the masks 0 to 9 decimals.
    void roundingIsTheTextReadBack()
    {
        std::mt19937_64 rng(20261215);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        QList<double> values{0.0, -0.0, 0.5, -0.5, 1.005, -2.345, 0.125, 2.675, 1e15 + 0.5, 123456789012.345, -0.001, 4.35, 1e-12};
        for (int i = 0; i < 200000; ++i) {
            const double magnitude = std::pow(10.0, int(rng() % 16) - 3);
            double v = (unit(rng) - 0.3) * magnitude;
            if (i % 4 == 0)  // a typed decimal: a whole number of thousandths, or a near-half of one
                v = std::round(v * 1000) / 1000 + (i % 8 == 0 ? 0.0005 : 0.0);
            values << v;
        }
        for (int decimals = 0; decimals <= 9; ++decimals) {
            const QString mask = DecimalsToMask(decimals);
            for (double v : values) {
                const double read = FormatWithMask(v, mask).toDouble();
                const double got = RoundWithMask(v, mask);
                if (std::memcmp(&read, &got, sizeof read) != 0)
                    QFAIL(qPrintable(QStringLiteral("%1 with %2: %3 read back, %4 rounded")
                                         .arg(v, 0, 'g', 17).arg(mask).arg(read, 0, 'g', 17).arg(got, 0, 'g', 17)));
            }
        }
    }

    void lineAmountRoundsOperandsFirst()
    {
        // 1.234 -> 1.23 and 9.999 -> 10 before multiplying: 12.3, not 12.34.
        QCOMPARE(LineAmount(1.234, 9.999, QStringLiteral("0.##"), QStringLiteral("0.##"), QStringLiteral("0.##")), 12.3);
    }

    void capitals_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("words");
        QTest::newRow("1234.56") << 1234.56 << QStringLiteral("壹仟贰佰叁拾肆元伍角陆分");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("伍角");
        QTest::newRow("0.05") << 0.05 << QStringLiteral("伍分");
        QTest::newRow("20.05") << 20.05 << QStringLiteral("贰拾元零伍分");
        QTest::newRow("10.1") << 10.1 << QStringLiteral("壹拾元壹角");
        QTest::newRow("110") << 110.0 << QStringLiteral("壹佰壹拾元");
        QTest::newRow("101") << 101.0 << QStringLiteral("壹佰零壹元");
        QTest::newRow("1005") << 1005.0 << QStringLiteral("壹仟零伍元");
        QTest::newRow("1000.05") << 1000.05 << QStringLiteral("壹仟元零伍分");
        QTest::newRow("10100") << 10100.0 << QStringLiteral("壹万零壹佰元");
        QTest::newRow("100000") << 100000.0 << QStringLiteral("壹拾万元");
        QTest::newRow("100005") << 100005.0 << QStringLiteral("壹拾万零伍元");
        QTest::newRow("100000000") << 100000000.0 << QStringLiteral("壹亿元");
        QTest::newRow("100000005") << 100000005.0 << QStringLiteral("壹亿零伍元");
        QTest::newRow("100050000") << 100050000.0 << QStringLiteral("壹亿零伍万元");
        QTest::newRow("largest") << 999999999999.99 << QStringLiteral("玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
        QTest::newRow("0") << 0.0 << QStringLiteral("零元");
        QTest::newRow("0.004") << 0.004 << QStringLiteral("零元");
        QTest::newRow("-1") << -1.0 << QStringLiteral("输入参数不应小于零。");
        QTest::newRow("beyond the place table") << 1e12 << QStringLiteral("输入参数超出范围。");
    }
    void capitals()
    {
        QFETCH(double, x);
        QFETCH(QString, words);
        QCOMPARE(AmountInCapitals(x), words);
    }

    void sortText()
    {
        QCOMPARE(SortGridByTitle({{QStringLiteral("sl"), true}, {QStringLiteral("kdrq"), false}}),
                 QStringLiteral("sl DESC, kdrq"));
        QCOMPARE(SortGridByTitle({{QStringLiteral("kdrq"), false}}), QStringLiteral("kdrq"));
        QCOMPARE(SortGridByTitle({}), QString());
    }

    void pickStatusProtocol()
    {
        // Shown, then closed by the window's close button: 1. Confirmed: 2, again on a second use.
        pickShown(PickedCategory);
        pickClosing(PickedCategory);
        QVERIFY(!pickAccepted(PickedCategory));
        for (int round = 0; round < 2; ++round) {
            pickShown(PickedCategory);
            PickedCategory.code.clear();
            pickConfirmed(PickedCategory);
            pickClosing(PickedCategory);
            QVERIFY(pickAccepted(PickedCategory));
        }
    }

    void progressWindow()
    {
        auto *frm = new Tsp_jd_frm;
        QCOMPARE(frm->windowTitle(), QStringLiteral("进度"));
        QCOMPARE(frm->size(), QSize(342, 130));
        frm->showNow();
        frm->setMaximum(3);
        for (int i = 0; i < 5; ++i)
            frm->step();
        QCOMPARE(frm->position(), 3);
        frm->close();  // only the import may close it
        QVERIFY(frm->isVisible());
        closeProgress(frm);
        QVERIFY(frm == nullptr);
    }

    // The standard dialogs and the edit boxes' context menu speak Chinese.
    void toolkitTextsInChinese()
    {
        QLineEdit edit;
        const auto menuTexts = [&edit] {
            std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
            QStringList out;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    out << a->text();
            return out;
        };
        QVERIFY(menuTexts().first().startsWith(QStringLiteral("&Undo")));
        QVERIFY(installToolkitTranslations());
        const QStringList texts = menuTexts();
        QVERIFY2(texts.first().contains(QStringLiteral("撤")), qPrintable(texts.join(QLatin1Char('|'))));
        QFileDialog d;
        d.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY2(d.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text().contains(QStringLiteral("文件")),
                 qPrintable(d.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text()));
    }
};

QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
