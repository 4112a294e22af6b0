#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace kv {

QString formatWithMask(double value, const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
    const double scale = std::pow(10.0, decimals);
    double scaled = std::fabs(value) * scale;
    // The small nudge absorbs binary error (1.005 is stored as 1.00499...).
    scaled = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled));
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
    return formatWithMask(value, mask).toDouble();
}

} // namespace kv
