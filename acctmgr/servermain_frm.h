#pragma once
// Main window of the account-set manager: the account sets of this application and version, and
// their create, modify, delete, backup and restore.

#include "rules.h"
#include "platform/dialogs.h"
#include "platform/sqlitelog.h"

#include <QDate>
#include <QMainWindow>
#include <functional>
#include <memory>

class QPushButton;

namespace kv {
class ListGrid;
}

namespace kv::acctmgr {

class HelpLink;

// The embedded server: what the jobs just done set aside, the log another file left at a set's path
// (and the file it belongs to), told one message each in korvane's words. `now` says what the job left
// the set as; without it, that the connection reads the file moved in (the list's own file).
void tellWhatWasSetAside(QWidget *parent, const std::function<QString(const sqlitelog::SetAside &)> &now = {});

class Tsp_servermain_frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tsp_servermain_frm(QWidget *parent = nullptr);
    ~Tsp_servermain_frm() override;

    // The master connection of the login; the list is loaded when the window is shown.
    void setConnection(std::unique_ptr<Database> master);
    Database *connection() const { return m_master.get(); }
    // Reloads the list from the master table (显示全部).
    void reload();

    ListGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &name) const;  // "create", "modify", "delete", "backup", "restore", "all", "quit"
    // Where the template lies and which day it is; tests set them.
    void setTemplatePath(const QString &path) { m_template = path; }
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }

    // The current row as an account set; empty sjkmc when the list is empty.
    accountsets::AccountSet currentSet() const;

    void createSet();
    void modifySet();
    void deleteSet();
    void backupSet();
    void restoreSet();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The connection is usable, reopened when the server had dropped it; otherwise the user is
    // told and false returned.
    bool connected();
    void appendRow(const accountsets::AccountSet &set);
    void updateCurrentRow(const accountsets::AccountSet &set);
    void updateFooter();
    std::unique_ptr<Database> m_master;
    ListGrid *m_grid;
    HelpLink *m_help;
    QList<QPushButton *> m_buttons;
    QString m_template;
    std::function<QDate()> m_today;
    FileDialogState m_saveState;
    FileDialogState m_openState;
};

} // namespace kv::acctmgr
