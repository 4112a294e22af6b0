#pragma once
#include <QString>
#include <string>
#include <vector>

namespace kv {

// Values are rounded as the decimal the user sees: the shortest decimal that reads back as the
// stored double, rounded in decimal digits, never nudged.
enum class Halves { AwayFromZero, ToEven };

// A value formatted with a number mask of the form "0.##" (trailing decimal zeros dropped), halves
// rounded away from zero as the masks always did.
QString formatWithMask(double value, const QString &mask);
// The value as the mask shows it, read back: what is stored and computed with.
double roundWithMask(double value, const QString &mask);
// |value| rounded to `decimals` places, as the digits of its whole number of units without leading
// zeros ("" for zero or a value that is not finite).
std::string roundedDecimalUnits(double value, int decimals, Halves halves);
// The exact sum of the values' shortest decimals, rounded to `decimals` places with halves away
// from zero, written with exactly `decimals` places ("0" for no values): what a server that keeps
// the values as those decimals returns for round(sum(...), decimals). Empty when a value is not
// finite or the sum needs more digits than are summed exactly here (36).
std::string decimalSumText(const std::vector<double> &values, int decimals);

} // namespace kv
