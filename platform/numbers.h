#pragma once
#include <QString>

namespace kv {

// A value formatted with a number mask of the form "0.##" (trailing decimal zeros dropped), halves
// rounded away from zero as the masks always did.
QString formatWithMask(double value, const QString &mask);
// The value as the mask shows it, read back: what is stored and computed with.
double roundWithMask(double value, const QString &mask);

} // namespace kv
