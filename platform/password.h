#pragma once
#include <QString>

namespace kv {

// Operator passwords are kept as salted slow hashes; only the library compares them.
QString hashPassword(const QString &plain);
bool verifyPassword(const QString &plain, const QString &stored);

} // namespace kv
