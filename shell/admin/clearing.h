#pragma once
// The data clearing: which statements the ticked items of sp_sjqkb run, checked against the
// compiled-in list of the account set's tables before anything is executed.

#include "platform/db.h"
#include "shell/admin/checktree.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace kv::admin {

inline const QString kRightsItem = QStringLiteral("权限设置");

class DataClearing {
public:
    explicit DataClearing(Database &db) : m_db(db) {}

    // The catalogue as tree rows: key = the row's table list (bm), text = its caption.
    QList<CheckTreeModel::Row> catalogue();
    // The names of a table list "a/b/": the part before each "/", the rest after the last one.
    static QStringList tableNames(const QString &bm);

    struct Statement { QString sql; QVariantList params; };
    struct Plan {
        QList<QList<Statement>> perNode;  // one list per ticked node, in tree order
        bool valid = true;                // false: a table outside the account set, nothing may run
        QString refused;                  // that table's name
        QStringList emptied;              // the tables emptied, numbering restarted
        QStringList deletedFrom;          // the tables rows are deleted from
    };
    // The statements of every node in state on, in tree order.
    Plan plan(const CheckTreeModel &tree) const;
    // Whether the login may run the whole plan, read from the server's catalogue before anything
    // runs: the message that says why not, or empty. A login that does not own a table cannot
    // restart its numbering; the embedded server has no logins.
    QString checkRights(const Plan &plan) const;
    // Runs a plan in one transaction: the first failure (DbError) leaves every table as it was.
    // progress() is called after each node.
    void run(const Plan &plan, const std::function<void()> &progress = {});

private:
    void truncateStatements(const QString &table, QList<Statement> &out) const;
    Database &m_db;
};

} // namespace kv::admin
