#pragma once
#include <QString>

namespace kv {

// The user's data folder holding report/, table/, data/ and user.txt (KORVANE_HOME overrides it).
QString dataHome();
// The folder of the running program, where shipped templates and data/Korvane.sys lie.
QString programDir();
// A file below the data home; created folders on the way.
QString userFile(const QString &relative);
// A shipped file: the user's copy below the data home when it exists, else the program folder's.
QString shippedFile(const QString &relative);

} // namespace kv
