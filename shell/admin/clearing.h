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
    };
    // The statements of every node in state on, in tree order.
    Plan plan(const CheckTreeModel &tree) const;
    // Runs a plan statement by statement, without a transaction; stops at the first failure
    // (DbError). progress() is called after each node.
    void run(const Plan &plan, const std::function<void()> &progress = {});

private:
    void truncateStatements(const QString &table, QList<Statement> &out) const;
    Database &m_db;
};

} // namespace kv::admin
