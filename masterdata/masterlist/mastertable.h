#pragma once
// One master list's table as its forms and rules see it (staff: sp_ryb, partners: sp_wldwb): the
// columns in the list's order, the code, name, tree and stop columns, and the statements built from
// them: the opening 100, 全部, the tree-and-status filter, the code and name look-ups, the insert and
// the update of a row, and the length check that names the field.

#include "platform/db.h"
#include "platform/grid/griddataset.h"
#include "platform/grid/listgrid.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::masterlist {

enum class Status { InUse, Stopped, All };  // 正常, 停用, 全部

inline const QString kStopped = QStringLiteral("Y");
inline const QString kInUse = QStringLiteral("N");

struct MasterTable {
    QString table;         // sp_ryb
    QStringList fields;    // every column, in the list's order
    QString codeColumn;    // rybh: the key, never changed by a modify
    QString nameColumn;    // ryxm
    QString treeColumn;    // bmbh: the tree node's code and everything below it
    QString stopColumn;    // ryty: "Y" stopped
    QString orderBy;       // "rybm, ryxm", then the code; empty: the code's order

    // select <fields> from <table> [where conds] order by <orderBy, code> [tail]
    SqlText select(const QStringList &conds, const QVariantList &params, const QString &tail = QString()) const;
    // The first 100 rows in use, as the list and the picker open.
    SqlText openingQuery() const;
    // Every row (全部).
    SqlText allQuery() const;
    // The tree node (kRootCode for the root: no tree condition) with the status choice.
    SqlText filterQuery(const QString &nodeCode, Status status) const;

    // The code is in use, compared as the server's collation compares codes. Throws DbError.
    bool codeExists(Database &db, const QString &code) const;
    // Up to five rows whose names are like the text ("%"/"_" typed stay wildcards): name, code.
    QList<QPair<QString, QString>> suggestions(Database &db, const QString &name) const;

    // "insert into <table> (<fields>) values (?, ...)" for `rows` rows in one statement.
    QString insertSql(int rows = 1) const;
    QVariantList values(const QVariantMap &row) const;  // in the fields' order
    void insert(Database &db, const QVariantMap &row) const;
    // Writes the columns of `row` that differ from `before` (the row the form opened with) over the
    // stored row of `key`, so that another station's change to the others stays; the rows affected
    // (1, or 0 when another station deleted it meanwhile).
    int update(Database &db, const QVariantMap &row, const QVariantMap &before, const QString &key) const;
    // The row of `key` as stored, every field (empty when there is none): what a list shows after
    // a save, with what other stations wrote to the columns this save left alone. Throws DbError.
    QVariantMap storedRow(Database &db, const QString &key) const;

    // The first text over its column, in the fields' order (columns absent from the row are not
    // checked): the message naming the field, and the column. Empty message: every text fits.
    QPair<QString, QString> tooLong(const QVariantMap &row) const;

    // Filled by tooLong on its first call, not by callers: the fields with a text length to check,
    // found in the schema once (an import checks every row, and looking each column up per row
    // cost more than the check).
    struct TextLimit {
        QString field, column, table, caption;
        int length = 0;
    };
    mutable QList<TextLimit> m_textLimits = {};
    mutable bool m_textLimitsKnown = false;
};

// The fields whose values in `after` differ from those in `before`, compared as texts (a NULL
// stored value is the empty text the form shows).
QStringList changedColumns(const QStringList &fields, const QVariantMap &before, const QVariantMap &after);

// update <table> set <the changed fields> where <keyColumn> = key (letter case aside); the rows
// affected. With nothing changed the row is still met, so a row deleted meanwhile is noticed.
int updateChanged(Database &db, const QString &table, const QString &keyColumn, const QStringList &fields,
                  const QVariantMap &before, const QVariantMap &after, const QString &key);

// The grid columns of a list: field, width and title in order; `counted` puts 记录数 and the row
// count in the first column's footers.
QList<GridColumn> gridColumns(const QList<QPair<QString, int>> &fields, const std::function<QString(const QString &)> &title,
                              bool counted);

} // namespace kv::masterlist
