#pragma once
#include <QByteArray>
#include <QString>

namespace kv {

// The connection settings that the original kept in the registry key "SOFTWARE\Sarveloc", in a file
// readable by its owner only. KORVANE_SETTINGS names another file (tests, several installations).
struct ConnectionSettings {
    QString dataSource;      // "Data Source": "(local)" or empty = embedded server, else a PostgreSQL host
    QString initialCatalog;  // "Initial Catalog": the chosen account set's name (ztmc)
    QString password;        // "Password": the server login's password as encrypt gives it
    QString port = QStringLiteral("5432"); // "Dkh"
    QString showing;         // "Showing": "N" skips the account-set choice
    // Values that were built into the original program.
    QString login = QStringLiteral("sa");
    QString adminInitialPassword;  // the built-in administrator's first password
    QByteArray xorKey;             // empty = the library's built-in table
    // How long a PostgreSQL statement waits for another operator's lock before it fails.
    int lockTimeoutMs = 5000;

    bool isEmbedded() const;
};

class SettingsFile {
public:
    static QString path();
    static bool exists();
    static ConnectionSettings load();
    // Writes every value and restricts the file to its owner; false when it cannot be written.
    static bool save(const ConnectionSettings &s);
};

} // namespace kv
