#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

int decimalsOf(const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
}

// |value| in units of the last decimal, halves away from zero. The small nudge absorbs binary
// error (1.005 is stored as 1.00499...).
double scaledHalfUp(double value, double scale)
{
    const double scaled = std::fabs(value) * scale;
    return std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled));
}

} // namespace

QString formatWithMask(double value, const QString &mask)
{
    const int decimals = decimalsOf(mask);
    const double scale = std::pow(10.0, decimals);
    const double scaled = scaledHalfUp(value, scale);
    QString s = QString::number(std::copysign(scaled / scale, value), 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

double roundWithMask(double value, const QString &mask)
{
    // A whole number of units divided by a power of ten is rounded once, to the double nearest the
    // decimal the text shows, which is what reading the text back gives; without the text, since
    // every line value of a save passes here. Beyond whole numbers a double holds exactly, or with
    // more decimals than a power of ten holds exactly, the text decides.
    const int decimals = decimalsOf(mask);
    if (std::isfinite(value) && decimals <= 15) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = scaledHalfUp(value, scale);
        if (scaled < 9007199254740992.0) {
            const double r = std::copysign(scaled / scale, value);
            return r == 0 ? 0.0 : r;
        }
    }
    return formatWithMask(value, mask).toDouble();
}

} // namespace kv
