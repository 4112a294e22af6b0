/*
 * Checks the number, amount-in-words, sorting, picker, progress window, dialog and localisation
 * helpers against fixed rows and randomly generated values. For rounding, an integer-only
 * reference in namespace exact works out the expected text, which is then compared with what
 * FormatWithMask shows and RoundWithMask stores. Qt Test calls each private slot in declaration
 * order, once per row where a matching _data slot supplies rows. That order matters near the end,
 * because installed translations and the chosen locale stay in force for the slots that follow.
 */
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "shell/helpers.h"
#include "shell/jd_frm.h"
#include "shell/session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

using namespace kv;

namespace exact {

using Int = __int128;

// value = (negative ? -1 : 1) * mantissa * 10^exponent, held exactly.
struct Decimal {
    bool negative;
    // Holds the magnitude only, so it must not be negative; digitsOf and roundedUnits both count
    // on that, and the sign travels separately.
    Int mantissa;
    int exponent;
};

// Multiplies up in integers so that no power is rounded. A zero or negative n gives 1, and n must
// stay at or below 38, the largest power of ten a signed 128-bit integer can hold.
Int pow10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

Int randomDigits(std::mt19937_64 &rng, int digits)
{
    // The leading digit is drawn from 1 to 9, so the result has exactly the requested number of
    // digits; a leading zero would shorten it.
    Int m = 1 + Int(rng() % 9);
    for (int i = 1; i < digits; ++i)
        m = m * 10 + Int(rng() % 10);
    return m;
}

// Peels digits off from the right, prepending each one. Zero needs its own branch because the loop
// would produce no digits for it, and v must not be negative.
QString digitsOf(Int v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

double toDouble(const Decimal &d)
{
    // Goes through text so that the parser does the one and only rounding to binary. Mantissa
    // 12345 with exponent -3 becomes "12345e-3" and reads as 12.345; scaling with floating-point
    // powers of ten could round a second time.
    return QStringLiteral("%1%2e%3").arg(d.negative ? "-" : "", digitsOf(d.mantissa)).arg(d.exponent).toDouble();
}

// The shortest decimal that reads back as v: the fewest significant digits printf needs.
Decimal shortest(double v)
{
    // Seventeen significant digits are enough to identify any finite double, so a finite value
    // returns from inside the loop. For 0.125, one and two digits read back as something else, and
    // three give "1.25e-01".
    for (int precision = 1; precision <= 17; ++precision) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
        if (std::strtod(buf, nullptr) != std::fabs(v))
            continue;
        const QString text = QString::fromLatin1(buf);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        QString digits = text.left(e);
        digits.remove(QLatin1Char('.'));
        Int m = 0;
        for (QChar c : digits)
            m = m * 10 + c.digitValue();
        // Removing the point scales the digits up, so the exponent drops by the number of digits
        // after the first: "1.25e-01" becomes mantissa 125 and exponent -1 - 2 = -3.
        return Decimal{v < 0, m, text.mid(e + 1).toInt() - int(digits.size() - 1)};
    }
    return Decimal{v < 0, 0, 0};
}

// |d| in whole units of 10^-decimals, halves away from zero or to the even unit.
Int roundedUnits(const Decimal &d, int decimals, bool halfEven)
{
    // The decimal already ends at or before the last kept place, so scaling up is exact and
    // nothing needs rounding. 12.5 (125, exponent -1) at two decimals gives 125 * 10 = 1250 units.
    if (d.exponent >= -decimals)
        return d.mantissa * pow10(d.exponent + decimals);
    const int drop = -decimals - d.exponent;
    // Keeps pow10 and the doubled remainder within 128 bits. Zero is the right answer for the
    // mantissas used here: they have at most 17 digits, far less than half of 10^37.
    if (drop > 36)
        return 0;
    const Int q = pow10(drop);
    Int units = d.mantissa / q;
    const Int rest = d.mantissa % q;
    // Compares twice the remainder with the divisor, so a half is recognised exactly. 1.005 at two
    // decimals gives units 100, rest 5, q 10: 2 * 5 equals 10, so the count becomes 101, while
    // halfEven would keep the even 100.
    if (2 * rest > q || (2 * rest == q && (!halfEven || units % 2 == 1)))
        ++units;
    return units;
}

// As a mask shows it: trailing decimal zeros dropped, no sign on zero.
QString text(Int units, int decimals, bool negative)
{
    // Padding to one digit more than the decimals guarantees a digit before the point: 5 units at
    // two decimals become "005" and then "0.05".
    QString s = digitsOf(units).rightJustified(decimals + 1, QLatin1Char('0'));
    // Zeros are stripped only when there is a point to stop at. 1250 units at two decimals go from
    // "12.50" to "12.5", and 300 from "3.00" to "3", but with no decimals the zeros of "100"
    // belong to the number.
    if (decimals > 0) {
        s.insert(s.size() - decimals, QLatin1Char('.'));
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return negative && units != 0 ? QLatin1Char('-') + s : s;
}

} // namespace exact

// Each test slot stands alone as a Qt Test function; a slot X with a companion X_data runs once
// per row, and QFETCH reads that row's columns by name and exact type.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void masks_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("mask");
        // The supported range is 0 to 9 decimals. Counts on either side of it, here -1 and 10,
        // fall back to the whole-number mask.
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
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00. The expected 1.01 requires rounding the decimal the user typed.
        QTest::newRow("binary error absorbed") << 1.005 << "0.##" << "1.01";
        QTest::newRow("negative") << -2.345 << "0.##" << "-2.35";
        QTest::newRow("no decimals") << 2.5 << "0" << "3";
        // A value that rounds to zero must also lose its minus sign.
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
        // The fixed seed makes each run test the same values, so a reported failure can be
        // reproduced.
        std::mt19937_64 rng(20261215);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        QList<double> values{0.0, -0.0, 0.5, -0.5, 1.005, -2.345, 0.125, 2.675, 1e15 + 0.5, 123456789012.345, -0.001, 4.35, 1e-12};
        for (int i = 0; i < 200000; ++i) {
            // Picks a power of ten from 10^-3 to 10^12. Subtracting 0.3 from the unit draw below
            // spreads the factor over -0.3 to 0.7, so roughly three values in ten are negative.
            const double magnitude = std::pow(10.0, int(rng() % 16) - 3);
            double v = (unit(rng) - 0.3) * magnitude;
            // One value in four is snapped to thousandths, and half of those are moved by 0.0005
            // to land next to a rounding boundary at three decimals, which purely random values
            // would seldom hit.
            if (i % 4 == 0)  // a typed decimal: a whole number of thousandths, or a near-half of one
                v = std::round(v * 1000) / 1000 + (i % 8 == 0 ? 0.0005 : 0.0);
            values << v;
        }
        for (int decimals = 0; decimals <= 9; ++decimals) {
            const QString mask = DecimalsToMask(decimals);
            for (double v : values) {
                const double read = FormatWithMask(v, mask).toDouble();
                const double got = RoundWithMask(v, mask);
                // Compares bytes rather than using ==, because 0.0 == -0.0 is true and a differing
                // sign on zero would slip through.
                if (std::memcmp(&read, &got, sizeof read) != 0)
                    QFAIL(qPrintable(QStringLiteral("%1 with %2: %3 read back, %4 rounded")
                                         .arg(v, 0, 'g', 17).arg(mask).arg(read, 0, 'g', 17).arg(got, 0, 'g', 17)));
            }
        }
    }

    // Against exact decimal arithmetic done here in integers: the decimal the user sees (typed with
    // up to 15 digits, or the shortest decimal that reads back as an arbitrary double), rounded half
    // away from zero in decimal digits, for values from 1e-9 to 1e12 and masks of 0 to 9 decimals.
    // The stored value is that text read back, and rounding it again changes nothing.
    void roundingIsExactDecimal()
    {
        std::mt19937_64 rng(20261215);
        QList<exact::Decimal> values;
        for (int i = 0; i < 20000; ++i) {
            // The lead runs from -9 to 11, which keeps typed values from 1e-9 to just under 1e12.
            const int lead = int(rng() % 21) - 9;  // 10^lead is the leading digit's place
            const int digits = 1 + int(rng() % 15);
            // The exponent is set so that the first digit lands on the lead place: lead 2 with the
            // four digits 1234 gives exponent -1, which is 123.4.
            exact::Decimal d{false, exact::randomDigits(rng, digits), lead - (digits - 1)};
            // Swaps the last digit for a 5, so that a mask ending one place earlier meets an exact
            // half, the case where the direction of rounding matters.
            if (i % 4 == 0)  // a half at some place
                d.mantissa = d.mantissa - d.mantissa % 10 + 5;
            values << d;
        }
        for (int i = 0; i < 20000; ++i) {
            // Yields a fraction from 0.5 up to 1 scaled by 2^-30 to 2^40. The extremes reach about
            // 4.7e-10 and 1.1e12, hence the range filter that follows.
            const double v = std::ldexp(0.5 + 0.5 * std::generate_canonical<double, 64>(rng), int(rng() % 71) - 30);
            if (v >= 1e-9 && v <= 1e12)
                values << exact::shortest(v);
        }
        int checked = 0;
        for (const exact::Decimal &d : values) {
            // The helpers see only this double, yet the decimal is still determined: up to 15
            // significant digits survive the trip through a double, and the other values were
            // chosen as the shortest decimal that reads back.
            const double v = exact::toDouble(d);
            for (int decimals = 0; decimals <= 9; ++decimals) {
                const QString mask = DecimalsToMask(decimals);
                for (double signedV : {v, -v}) {
                    // The reference rounds the magnitude and adds the sign afterwards, so v and -v
                    // must round symmetrically, away from zero.
                    const QString want = exact::text(exact::roundedUnits(d, decimals, false), decimals, signedV < 0);
                    const QString got = FormatWithMask(signedV, mask);
                    const double stored = RoundWithMask(signedV, mask);
                    const double read = want.toDouble();
                    const double again = RoundWithMask(stored, mask);
                    // Checks three things at once: the shown text, the stored bits against that
                    // text read back, and that a second rounding leaves the bits alone. As the
                    // reference text for zero has no sign, a stored -0.0 fails too.
                    if (got != want || std::memcmp(&stored, &read, sizeof read) != 0 || std::memcmp(&again, &stored, sizeof read) != 0)
                        QFAIL(qPrintable(QStringLiteral("%1 with %2: want %3, shown %4, stored %5, again %6")
                                             .arg(signedV, 0, 'g', 17).arg(mask, want, got).arg(stored, 0, 'g', 17).arg(again, 0, 'g', 17)));
                    ++checked;
                }
            }
        }
        // Guards against the loops passing because they had nothing to test. The 20000 typed
        // decimals alone give 20000 * 10 masks * 2 signs = 400000 checks.
        QVERIFY(checked > 300000);
    }

    void roundingCases_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("ten million") << 10000000.0 << 2 << "10000000";
        QTest::newRow("five million") << 5000000.0 << 2 << "5000000";
        QTest::newRow("under five million") << 4999999.99 << 2 << "4999999.99";
        QTest::newRow("million, third decimal") << 1234567.894 << 2 << "1234567.89";
        QTest::newRow("typed 1.005 is a half") << 1.005 << 2 << "1.01";
        QTest::newRow("typed 2.675 is a half") << 2.675 << 2 << "2.68";
        QTest::newRow("one, nine decimals") << 1.0 << 9 << "1";
        QTest::newRow("two, nine decimals") << 2.0 << 9 << "2";
        QTest::newRow("hundred million") << 123456789.123 << 2 << "123456789.12";
        QTest::newRow("line of 10000 x 1000") << 10000.0 * 1000.0 << 2 << "10000000";
        // At nine decimals this is 10^21 units, more than a 64-bit integer can count.
        QTest::newRow("trillion, nine decimals") << 1e12 << 9 << "1000000000000";
        QTest::newRow("binary sum") << 0.1 + 0.2 << 2 << "0.3";
        QTest::newRow("half below a unit") << 0.5 << 0 << "1";
        // 9.995 is a half at the second decimal; rounding up carries through both nines into a new
        // leading digit, and the mask then drops the zeros of 10.00.
        QTest::newRow("carry through nines") << 9.995 << 2 << "10";
        QTest::newRow("negative half") << -0.125 << 2 << "-0.13";
        QTest::newRow("tiny negative") << -1e-9 << 2 << "0";
    }
    void roundingCases()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(FormatWithMask(value, DecimalsToMask(decimals)), text);
        const double stored = RoundWithMask(value, DecimalsToMask(decimals));
        // QCOMPARE on two doubles accepts nearly equal values. Printing both with 17 significant
        // digits makes the comparison exact.
        QCOMPARE(QString::number(stored, 'g', 17), QString::number(text.toDouble(), 'g', 17));
    }

    // A total as a server sums the decimals it was sent: exact, halves away from zero, with the
    // mask's decimals; nothing where the values are beyond an exact sum here.
    void decimalSums_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QList<double>{} << 2 << "0";
        // The decimals add up to exactly 0.025, a half that goes up to 0.03; the sum must be
        // formed from the decimals, not from their binary approximations.
        QTest::newRow("a half the binary sum misses") << QList<double>{0.003, 0.022} << 2 << "0.03";
        // Unlike the masks, a sum keeps its trailing zeros and shows the full number of decimals
        // asked for.
        QTest::newRow("binary sum above") << QList<double>{0.1, 0.2} << 2 << "0.30";
        QTest::newRow("negative half") << QList<double>{-0.1, -0.025} << 2 << "-0.13";
        QTest::newRow("zero from a negative") << QList<double>{-0.001} << 2 << "0.00";
        QTest::newRow("signs cancel") << QList<double>{1234.5, -1234.5, 0.005} << 2 << "0.01";
        QTest::newRow("no decimals") << QList<double>{2.5, 1} << 0 << "4";
        QTest::newRow("carry") << QList<double>{9.995, 0} << 2 << "10.00";
        QTest::newRow("tiny") << QList<double>{1e-30, 5e-3} << 2 << "0.01";
        // The exact sum needs 34 digits, about twice what a double can carry, so adding the values
        // as doubles would lose the 0.125 altogether.
        QTest::newRow("large") << QList<double>{1e30, 0.125} << 2 << "1000000000000000000000000000000.13";
        QTest::newRow("too many digits") << QList<double>{1e35, 0.001} << 2 << "";
        QTest::newRow("not a number") << QList<double>{std::nan("")} << 2 << "";
        QTest::newRow("infinite") << QList<double>{1, HUGE_VAL} << 2 << "";
    }
    void decimalSums()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(decimalSumText(std::vector<double>(values.cbegin(), values.cend()), decimals)), text);
    }

    // The amount in words takes its cents from the decimal the user sees, halves to the even cent:
    // every k/1000 below 200 against the cents worked out in integers.
    void capitalsCentsHalfToEven()
    {
        for (int k = 0; k < 200000; ++k) {
            int cents = k / 10;
            const int rest = k % 10;
            // k = 15 is 1 cent with rest 5, and the odd cent goes up to 2; k = 25 is 2 cents with
            // rest 5, and the even cent stays.
            if (rest > 5 || (rest == 5 && cents % 2 == 1))
                ++cents;
            const QString got = AmountInCapitals(k / 1000.0);
            // Both sides go through AmountInCapitals, so this loop tests only which cent is
            // chosen. The wording itself is pinned down by the rows of capitals_data.
            const QString want = AmountInCapitals(cents / 100.0);
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("%1/1000: %2, want %3").arg(k).arg(got, want)));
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
        // A zero in the tenths place before a non-zero cent is spoken as 零, whereas 10.1 below has
        // no gap and gets none.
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
        // Zeros in a row, even across the 亿 and 万 groups, collapse into a single 零, and the
        // trailing zeros of the last group are not spoken.
        QTest::newRow("100050000") << 100050000.0 << QStringLiteral("壹亿零伍万元");
        QTest::newRow("largest") << 999999999999.99 << QStringLiteral("玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
        QTest::newRow("ten million") << 10000000.0 << QStringLiteral("壹仟万元");
        QTest::newRow("five million") << 5000000.0 << QStringLiteral("伍佰万元");
        QTest::newRow("hundred million and cents") << 123456789.12 << QStringLiteral("壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分");
        QTest::newRow("0.015 halves to even") << 0.015 << QStringLiteral("贰分");
        QTest::newRow("0.025 halves to even") << 0.025 << QStringLiteral("贰分");
        QTest::newRow("2.675 halves to even") << 2.675 << QStringLiteral("贰元陆角捌分");
        // Half to even leaves zero cents here, unlike the masks, which would round 0.005 up to
        // 0.01.
        QTest::newRow("0.005 is no cent") << 0.005 << QStringLiteral("零元");
        QTest::newRow("0") << 0.0 << QStringLiteral("零元");
        QTest::newRow("0.004") << 0.004 << QStringLiteral("零元");
        // Input outside the range is reported through the returned text itself, so a caller that
        // prints the result prints this message.
        QTest::newRow("-1") << -1.0 << QStringLiteral("输入参数不应小于零。");
        QTest::newRow("beyond the place table") << 1e12 << QStringLiteral("输入参数超出范围。");
    }
    void capitals()
    {
        QFETCH(double, x);
        QFETCH(QString, words);
        QCOMPARE(AmountInCapitals(x), words);
    }

    // The flag of each pair means descending. Pairs keep their order, since the first field is the
    // primary sort key, and ascending fields get no keyword.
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
        // PickedCategory is shared state that outlives each use, so the second round starts from
        // an already accepted one. Clearing the code first shows that acceptance comes from
        // pickConfirmed, which has to be called before pickClosing.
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
        // Five steps against a maximum of three: the position has to stop at the maximum instead
        // of running past it.
        for (int i = 0; i < 5; ++i)
            frm->step();
        QCOMPARE(frm->position(), 3);
        frm->close();  // only the import may close it
        QVERIFY(frm->isVisible());
        // An ordinary close is refused, so this call is the way to end the window; it also resets
        // the caller's pointer, which leaves no dangling reference behind.
        closeProgress(frm);
        QVERIFY(frm == nullptr);
    }

    // A message box with a short text is still wide enough for its window frame to show the caption
    // whole beside the frame's icon and buttons (170 pixels for them and a larger title font; the
    // toolkit leaves 50). Its buttons carry the system's captions.
    void messageBoxShowsItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("question");
        QTest::addColumn<QStringList>("buttons");  // the standard buttons' captions, Ok or Yes and No
        QTest::newRow("information") << kInfoCaption << false << QStringList{QStringLiteral("确定")};
        QTest::newRow("confirmation") << kConfirmCaption << true << QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")};
    }
    void messageBoxShowsItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(bool, question);
        QFETCH(QStringList, buttons);
        int width = 0;
        QString shown;
        QStringList captions;
        // The message box blocks until it is closed, so the inspection is queued first and runs
        // inside the box's own event loop. Capturing locals by reference works because this
        // function is still waiting in the modal call.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            shown = box->windowTitle();
            // Asks for the buttons in a fixed order, so the collected captions do not depend on
            // how the platform's style arranges them.
            for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
                if (QAbstractButton *button = box->button(b))
                    captions << button->text();
            // An extra button would otherwise go unnoticed; the added entry makes the comparison
            // of captions fail.
            if (box->buttons().size() != captions.size())
                captions << QStringLiteral("(a button that is no standard one)");
            box->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/msgbox_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
            // Ends the modal loop so that the blocked call returns and the comparisons after it
            // can run.
            box->done(QMessageBox::No);
        });
        WidgetDialogs real;
        if (question)
            real.question(nullptr, QStringLiteral("好?"), caption);
        else
            real.information(nullptr, QStringLiteral("好!"), caption);
        QCOMPARE(shown, caption);
        QCOMPARE(captions, buttons);
        // Measures the caption in the font registered for sub-window title bars, as the width
        // needed depends on that font and not on the box's text.
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        QVERIFY2(width >= title.horizontalAdvance(caption) + 170, qPrintable(QString::number(width)));
    }

    // Password boxes show "*" for each character, whatever the style's own echo character.
    void passwordBoxEchoesStars()
    {
        QLineEdit edit;
        makePasswordBox(&edit);
        edit.setText(QStringLiteral("ab密1"));
        QCOMPARE(edit.echoMode(), QLineEdit::Password);
        QCOMPARE(edit.displayText(), QStringLiteral("****"));
    }

    // The standard dialogs and the edit boxes' context menu speak Chinese.
    void toolkitTextsInChinese()
    {
        QLineEdit edit;
        // Builds a new menu on each call because the texts are translated when the menu is
        // created. The caller owns the returned menu, hence the unique_ptr.
        const auto menuTexts = [&edit] {
            std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
            QStringList out;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    out << a->text();
            return out;
        };
        // Confirms that the texts start out in English, so the Chinese seen later is due to the
        // installation. It would fail if an earlier slot had already installed the translations.
        QVERIFY(menuTexts().first().startsWith(QStringLiteral("&Undo")));
        QVERIFY(installToolkitTranslations());
        const QStringList texts = menuTexts();
        QVERIFY2(texts.first().contains(QStringLiteral("撤")), qPrintable(texts.join(QLatin1Char('|'))));
        QFileDialog d;
        // A native dialog has no Qt child widgets, and the label looked up below would not exist.
        d.setOption(QFileDialog::DontUseNativeDialog);
        QVERIFY2(d.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text().contains(QStringLiteral("文件")),
                 qPrintable(d.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text()));
    }

    // Under a system locale other than Chinese (ctest runs under C.UTF-8) the calendar pop-up and the
    // file dialog's details are Chinese once the program has set its locale at start.
    void chineseWhateverTheSystemLocale()
    {
        QVERIFY(useChineseLocale());
        QDateEdit date;
        date.setCalendarPopup(true);
        date.setDate(QDate(2026, 1, 5));
        QCalendarWidget *calendar = date.calendarWidget();
        QVERIFY(calendar);
        calendar->setSelectedDate(QDate(2026, 1, 5));
        calendar->show();
        // The child widgets are found by the object names Qt gives them internally; a Qt release
        // that renames them would make these lookups return null.
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("一月"));
        auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        QStringList names;  // the first row holds the day names
        for (int c = 0; c < days->model()->columnCount(); ++c)
            names << days->model()->index(0, c).data().toString();
        // Searches the whole row, so the test does not depend on the first day of the week or on a
        // week-number column.
        QVERIFY2(names.contains(QStringLiteral("周一")), qPrintable(names.join(QLatin1Char('|'))));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("子目录")));
        QFile file(dir.filePath(QStringLiteral("a.xls")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One folder and one file with a known extension give the two kinds of entry whose type
        // texts are compared below.
        file.write(QByteArray(2048, 'x'));
        file.close();
        QFileDialog d;
        localizeFileDialog(&d);
        d.setViewMode(QFileDialog::Detail);
        d.setDirectory(dir.path());
        d.show();
        auto *view = d.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QAbstractItemModel *m = view->model();
        QVERIFY(m);
        // The folder is read in the background.
        QTRY_COMPARE_WITH_TIMEOUT(m->rowCount(view->rootIndex()), 2, 60000);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        // Keyed by file name, so the checks hold whatever order the view sorts its rows in.
        QHash<QString, QStringList> details;
        for (int r = 0; r < 2; ++r) {
            QStringList row;
            // Columns 1 to 3 become list positions 0 to 2, so value(1) below is the type and
            // value(2) the modification date; the size at position 0 is not compared.
            for (int c = 1; c <= 3; ++c)
                row << m->index(r, c, view->rootIndex()).data().toString();
            details.insert(m->index(r, 0, view->rootIndex()).data().toString(), row);
        }
        const QStringList folder = details.value(QStringLiteral("子目录"));
        const QStringList xls = details.value(QStringLiteral("a.xls"));
        QCOMPARE(folder.value(1), QStringLiteral("文件夹"));
        QCOMPARE(xls.value(1), QStringLiteral("xls 文件"));
        QCOMPARE(xls.value(2), chinese.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
        // Catches Latin remnants such as AM or an English month name, which the comparison above
        // would miss if the expected text contained them as well.
        QVERIFY2(!xls.value(2).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(xls.value(2)));
        QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("修改日期"));
    }
};

// Supplies main with a QApplication, which the widget tests need. The generated moc file is
// included afterwards because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestHelpers)
#include "test_helpers.moc"
