#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace kv {

namespace {

int decimalsOf(const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
}

// 10^n for n in 0..22, each exact in a double.
double powerOfTen(int n)
{
    static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return table[n];
}

// |value| rounded to `decimals` places as a whole number of units, when the binary product
// |value| * 10^decimals is far enough from a half that it rounds the way the decimal the user sees
// does (that decimal and the double differ by half an ulp at most; the product adds another half).
// False where the two could differ; the decimal digits decide then.
bool wholeUnitsFast(double value, int decimals, std::uint64_t &units)
{
    if (decimals > 15)
        return false;
    const double scaled = std::fabs(value) * powerOfTen(decimals);
    if (!(scaled < 4503599627370496.0))  // 2^52: every half still has a double of its own
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-48 + 0x1p-60)
        return false;
    units = static_cast<std::uint64_t>(fraction > 0.5 ? whole + 1 : whole);
    return true;
}

// A finite value's shortest decimal as its digits and the power of ten of the first digit.
void shortestDigits(double value, std::string &digits, int &exponent)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const std::size_t e = text.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits += text[i];
    exponent = std::stoi(text.substr(e + 1));
}

// The value's shortest decimal that reads back as the same double, rounded to `decimals` places
// in decimal digits: the digits of the whole number of units, without leading zeros ("" for 0).
std::string roundedUnits(double value, int decimals, Halves halves)
{
    std::string digits;
    int exponent = 0;
    shortestDigits(value, digits, exponent);
    // digits = d0 d1 d2 ... with the decimal point after d0, times 10^exponent; the units keep
    // the digits down to the last decimal place.
    const int keep = exponent + 1 + decimals;
    const int n = static_cast<int>(digits.size());
    if (keep >= n)
        return digits == "0" ? std::string() : digits + std::string(keep - n, '0');
    if (keep < 0)
        return std::string();
    std::string units = digits.substr(0, keep);
    const char next = digits[keep];
    bool up = next > '5';
    if (next == '5') {
        bool beyond = false;
        for (int i = keep + 1; i < n; ++i)
            beyond = beyond || digits[i] != '0';
        const bool lastOdd = !units.empty() && ((units.back() - '0') & 1);
        up = halves == Halves::AwayFromZero || beyond || lastOdd;
    }
    if (up) {
        int i = static_cast<int>(units.size()) - 1;
        while (i >= 0 && units[i] == '9')
            units[i--] = '0';
        if (i < 0)
            units.insert(units.begin(), '1');
        else
            ++units[i];
    }
    const std::size_t first = units.find_first_not_of('0');
    return first == std::string::npos ? std::string() : units.substr(first);
}

// "123" with 2 decimals is "1.23"; trailing decimal zeros are dropped, as the masks show values.
std::string unitsText(const std::string &units, int decimals, bool negative)
{
    if (units.empty())
        return "0";
    std::string padded = units;
    if (static_cast<int>(padded.size()) <= decimals)
        padded.insert(0, decimals + 1 - padded.size(), '0');
    std::string whole = padded.substr(0, padded.size() - decimals);
    std::string fraction = padded.substr(padded.size() - decimals);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = negative ? "-" : "";
    out += whole;
    if (!fraction.empty())
        out += "." + fraction;
    return out;
}

std::string maskText(double value, int decimals)
{
    std::uint64_t fast = 0;
    std::string units;
    if (wholeUnitsFast(value, decimals, fast)) {
        if (fast != 0)
            units = std::to_string(fast);
    } else {
        units = roundedUnits(value, decimals, Halves::AwayFromZero);
    }
    return unitsText(units, decimals, std::signbit(value));
}

} // namespace

std::string decimalSumText(const std::vector<double> &values, int decimals)
{
    if (values.empty())
        return "0";
    constexpr int kDigits = 36;  // 10^36 times a few thousand values stays below 2^127
    struct Decimal {
        bool negative;
        std::string digits;
        int exponent;
    };
    std::vector<Decimal> parsed;
    parsed.reserve(values.size());
    int places = decimals;
    for (double v : values) {
        if (!std::isfinite(v))
            return std::string();
        Decimal d{std::signbit(v) && v != 0, {}, 0};
        shortestDigits(v, d.digits, d.exponent);
        places = std::max(places, static_cast<int>(d.digits.size()) - 1 - d.exponent);
        parsed.push_back(std::move(d));
    }
    if (places > kDigits)
        return std::string();
    // Every value as a whole number of 10^-places.
    __int128 sum = 0;
    for (const Decimal &d : parsed) {
        if (d.exponent + 1 + places > kDigits)
            return std::string();
        __int128 units = 0;
        for (char c : d.digits)
            units = units * 10 + (c - '0');
        for (int k = static_cast<int>(d.digits.size()) - 1 - d.exponent; k < places; ++k)
            units *= 10;
        if (__builtin_add_overflow(sum, d.negative ? -units : units, &sum))
            return std::string();
    }
    const bool negative = sum < 0;
    unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(sum) : static_cast<unsigned __int128>(sum);
    unsigned __int128 unit = 1;
    for (int k = decimals; k < places; ++k)
        unit *= 10;
    const unsigned __int128 rest = magnitude % unit;
    magnitude /= unit;
    if (rest * 2 >= unit)
        ++magnitude;
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    if (static_cast<int>(text.size()) <= decimals)
        text.insert(0, decimals + 1 - text.size(), '0');
    if (decimals > 0)
        text.insert(text.size() - decimals, 1, '.');
    if (negative && text.find_first_not_of("0.") != std::string::npos)
        text.insert(0, 1, '-');
    return text;
}

std::string roundedDecimalUnits(double value, int decimals, Halves halves)
{
    if (!std::isfinite(value))
        return std::string();
    return roundedUnits(value, decimals, halves);
}

QString formatWithMask(double value, const QString &mask)
{
    if (!std::isfinite(value))
        return QString::number(value);
    return QString::fromStdString(maskText(value, decimalsOf(mask)));
}

double roundWithMask(double value, const QString &mask)
{
    if (!std::isfinite(value))
        return value;
    const int decimals = decimalsOf(mask);
    // A whole number of units over an exact power of ten is one correctly rounded division: the
    // double nearest the decimal, as reading the decimal's text gives.
    std::uint64_t units = 0;
    if (wholeUnitsFast(value, decimals, units)) {
        if (units == 0)
            return 0.0;
        const double r = static_cast<double>(units) / powerOfTen(decimals);
        return std::signbit(value) ? -r : r;
    }
    const std::string text = maskText(value, decimals);
    double r = 0;
    std::from_chars(text.data(), text.data() + text.size(), r);
    return r == 0 ? 0.0 : r;
}

} // namespace kv
