/*
 * Turns the ticked nodes of the clearing tree into SQL that empties tables, and runs it.
 * catalogue() supplies the rows the tree is built from, plan() collects the statements without
 * executing any, checkRights() asks the server whether the login could execute them, and run()
 * executes them. Table names come from database rows and become part of the SQL text, so a single
 * unknown name gives up the whole plan; other values are bound as parameters.
 */
#include "clearing.h"

#include "platform/dbfailure.h"
#include "schema/schema.h"
#include "shell/rights.h"
#include "shell/admin/operators.h"
#include "platform/nextrow.h"

namespace kv::admin {

// The order by px matters: the tree's build() needs a parent row before its children.
QList<CheckTreeModel::Row> DataClearing::catalogue()
{
    QList<CheckTreeModel::Row> out;
    QSqlQuery q = m_db.exec(QStringLiteral("select pxbh, bm, qkmc from sp_sjqkb order by px"));
    while (nextRow(q))
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

// "a/b/" and "a/b" both give a and b, since an empty rest ends the loop. "a//b" gives an empty
// name in the middle.
QStringList DataClearing::tableNames(const QString &bm)
{
    QStringList out;
    QString rest = bm;
    while (!rest.isEmpty()) {
        const int slash = static_cast<int>(rest.indexOf(QLatin1Char('/')));
        if (slash < 0) {
            out.append(rest);
            break;
        }
        out.append(rest.left(slash));
        rest = rest.mid(slash + 1);
    }
    return out;
}

// The name must already be known to the schema, as the table looked up is used without a null
// check. The statements use the schema's own spelling of it.
void DataClearing::truncateStatements(const QString &name, QList<Statement> &out) const
{
    const schema::Table *t = schema::table(name);
    const QString quoted = quoteIdentifier(t->name);
    if (m_db.engine() == Engine::Postgres) {
        out.append({QStringLiteral("truncate table %1 restart identity").arg(quoted), {}});
        return;
    }
    // SQLite has no TRUNCATE: delete every row and restart the table's automatic numbers.
    out.append({QStringLiteral("delete from %1").arg(quoted), {}});
    // SQLite keeps the last AUTOINCREMENT number of a table in one sqlite_sequence row, so one
    // delete is enough, and without it numbering would go on from the old value.
    for (const schema::Column &c : t->columns)
        if (c.type == QLatin1String("identity")) {
            out.append({QStringLiteral("delete from sqlite_sequence where name = ?"), {t->name}});
            break;
        }
}

DataClearing::Plan DataClearing::plan(const CheckTreeModel &tree) const
{
    Plan p;
    // Lists a table once however many nodes name it, so checkRights() asks about it once.
    auto note = [](QStringList &list, const QString &table) {
        if (!list.contains(table))
            list.append(table);
    };
    for (int i : tree.treeOrder()) {
        const auto &node = tree.node(i);
        // A node that is partly on adds nothing itself; its ticked descendants are nodes of their
        // own and come up later in this loop.
        if (node.state != On)
            continue;
        QList<Statement> steps;
        // Recognised by its caption. The operator kAdministrator and the sp_jsqxb rows of
        // kAdminRole are kept. Tables in the node's own list are still handled below.
        if (node.text == kRightsItem) {
            steps.append({QStringLiteral("delete from sp_czyb where not ") + m_db.dialect().ciEquals(QStringLiteral("czybh")),
                          {kAdministrator}});
            steps.append({QStringLiteral("delete from sp_jsqxb where jsmc <> ?"), {kAdminRole}});
            note(p.deletedFrom, QStringLiteral("sp_czyb"));
            note(p.deletedFrom, QStringLiteral("sp_jsqxb"));
        }
        // Both come from the compiled-in catalogue, matched by caption, while the table list comes
        // from the database. A caption without a match leaves them empty, and only the tables are
        // emptied.
        QString counter, pattern;
        for (const schema::ClearingRow &r : schema::clearingCatalogue())
            if (r.qkmc == node.text) {
                counter = r.counter;
                pattern = r.settingsPattern;
                break;
            }
        for (const QString &name : tableNames(node.key)) {
            if (!isSafeIdentifier(name) || !schema::isAccountSetTable(name)) {
                p.valid = false;
                p.refused = name;
                // Drops the statements gathered for earlier nodes too, so a refused plan holds
                // nothing to run.
                p.perNode.clear();
                return p;
            }
            truncateStatements(name, steps);
            note(p.emptied, schema::table(name)->name);
            // Repeated for each table of the node; after the first time there is nothing left to
            // delete. A node without tables leaves its counter alone.
            if (!counter.isEmpty()) {
                steps.append({QStringLiteral("delete from sp_lsh where dh = ?"), {counter}});
                note(p.deletedFrom, QStringLiteral("sp_lsh"));
            }
            if (!pattern.isEmpty()) {
                steps.append({QStringLiteral("delete from sp_kdszb where %1").arg(m_db.dialect().ciLike(QStringLiteral("gjz"))),
                              {pattern}});
                note(p.deletedFrom, QStringLiteral("sp_kdszb"));
            }
        }
        // Added even when empty, so run() reports progress once for every ticked node.
        p.perNode.append(steps);
    }
    return p;
}

// progress() is called before the commit, so even its last call does not mean the data is gone
// yet. An exception it throws leaves before the commit as well.
void DataClearing::run(const Plan &plan, const std::function<void()> &progress)
{
    if (!plan.valid)
        throw DbError(QStringLiteral("不能清空的数据表: %1").arg(plan.refused));
    Transaction t(m_db);
    for (const QList<Statement> &steps : plan.perNode) {
        for (const Statement &s : steps)
            m_db.exec(s.sql, s.params);
        if (progress)
            progress();
    }
    t.commit();
}

QString DataClearing::checkRights(const Plan &plan) const
{
    if (m_db.engine() != Engine::Postgres)
        return {};
    // The login, and the role it acts as, whose rights these are.
    const QVariantList users = m_db.firstRow(QStringLiteral("select session_user, current_user"), {});
    const QString who = refusedAs(users.value(0).toString(), users.value(1).toString(), QStringLiteral("清空数据"));
    const QString noRight = QStringLiteral("%1没有清空数据表%2的权限,所以没有清空任何数据,请数据库管理员授予权限!");
    // TRUNCATE ... RESTART IDENTITY resets the sequences the table's columns own, which only their
    // owner (or a member of the owning role) may do.
    const QString emptying = QStringLiteral(
        "select has_table_privilege(c.oid, 'TRUNCATE'),"
        " coalesce((select bool_and(pg_has_role(s.relowner, 'USAGE')) from pg_depend d join pg_class s on s.oid = d.objid"
        "  where d.classid = 'pg_class'::regclass and d.refclassid = 'pg_class'::regclass and d.refobjid = c.oid"
        "   and d.deptype in ('a', 'i') and s.relkind = 'S'), true)"
        " from pg_class c where c.oid = to_regclass(?)");
    // The query returns two answers: whether the login may truncate the table, and whether it has
    // the owning role of every sequence tied to the table's columns. A table without sequences
    // gives no rows to bool_and, whose null coalesce turns into true.
    for (const QString &table : plan.emptied) {
        // to_regclass parses its text as an identifier, so the name is quoted to keep its case.
        QSqlQuery q = m_db.exec(emptying, {quoteIdentifier(table)});
        if (!nextRow(q))
            continue;  // a missing table fails the run itself, which then leaves everything
        if (!q.value(0).toBool())
            return noRight.arg(who, table);
        if (!q.value(1).toBool())
            return QStringLiteral("%1不是数据表%2的所有者,不能让它重新开始编号,所以没有清空任何数据,"
                                  "请用账套的所有者登录后再清空!")
                .arg(who, table);
    }
    // SELECT is asked for as well because these deletes have a where clause that reads columns. A
    // missing table makes the answer null, which is passed over here.
    for (const QString &table : plan.deletedFrom) {
        const QVariant may = m_db.scalar(QStringLiteral("select has_table_privilege(to_regclass(?), 'DELETE')"
                                                        " and has_table_privilege(to_regclass(?), 'SELECT')"),
                                         {quoteIdentifier(table), quoteIdentifier(table)});
        if (!may.isNull() && !may.toBool())
            return noRight.arg(who, table);
    }
    return {};
}

} // namespace kv::admin
