#pragma once
// What the start-up tests share: a private settings file and data home, the run's server as the
// settings would name it, a recorder in place of the main window and a counter of program ends.

#include "platform/settings.h"
#include "shell/startup/login.h"
#include "testdb.h"

#include <QMap>
#include <QWidget>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

// KORVANE_HOME and KORVANE_SETTINGS point into a folder of the test's own while it lives.
class StartupEnv {
public:
    StartupEnv();
    ~StartupEnv();
    QString settingsPath() const;
    QString path() const { return m_dir.path(); }
private:
    QTemporaryDir m_dir;
};

// The master database name the start-up opens for the account set a: the embedded server's own
// master beside the set's file, or on PostgreSQL the set's database itself, so that tests never
// touch the shared maintenance database.
QString masterNameFor(const FreshAccountSet &a);
// Points the embedded server at the folder of a (SQLite runs).
void useServerOf(const FreshAccountSet &a);
// Connection settings that reach the server of a; the password in scrambled form.
kv::ConnectionSettings settingsFor(const FreshAccountSet &a);
QString plainServerPassword();
// Lists sjkmc under ztmc in the master table of a (created when missing).
void listAccountSet(const FreshAccountSet &a, const QString &sjkmc, const QString &ztmc,
                    const QString &version = QStringLiteral("V1.05.12"));
// Removes one value from the settings file (a value that was never written).
void removeSetting(const QString &name);
QString readSetting(const QString &name);

// Runs posted events and deferred deletes, as the event loop does between two user actions.
void settle();
// Saves a picture of the form, <name>_<engine>.png, when KORVANE_GRAB_DIR names a folder (to look at it).
void grab(QWidget *w, const QString &name);

class RecordingWindow : public kv::startup::SessionWindow {
public:
    RecordingWindow() { kv::startup::setSessionWindow(this); }
    ~RecordingWindow() override { kv::startup::setSessionWindow(nullptr); }
    void applyMenuRights() override;
    void setStatusText(int panel, const QString &text) override { panels[panel] = text; }
    void startSession() override { calls << QStringLiteral("start"); }
    QStringList calls;
    QString userWhenGated;  // CurrentUser.czybh when the menu was gated
    QMap<int, QString> panels;
};

// Counts the program ends the forms ask for, instead of ending the test.
class EndCounter {
public:
    EndCounter();
    ~EndCounter();
    int count = 0;
};

} // namespace kvtest
