#pragma once
// mendrel's own memory of the server its login last reached, in a file of its own beside the
// program's connection settings: the administrator may log in to any server to look after its
// account sets without moving korvane on this computer to it.

#include "platform/settings.h"

#include <QString>

namespace kv::acctmgr {

class MendrelSettings {
public:
    // KORVANE_MENDREL_SETTINGS, else Mendrel.ini in the folder of the program's settings file.
    static QString path();
    // The server and port the login form proposes, over the program's settings: its own last
    // server when it has one, else the program's server. The login role and the lock wait come
    // from the program's settings unless this file names a role of its own ("Login").
    static ConnectionSettings load();
    // Keeps the server and port (nothing else) in this file, owner-only; false when it cannot be
    // written. The program's settings file is never written.
    static bool save(const ConnectionSettings &s);
};

} // namespace kv::acctmgr
