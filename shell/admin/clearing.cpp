#include "clearing.h"

#include "schema/schema.h"
#include "shell/rights.h"
#include "shell/admin/operators.h"

namespace kv::admin {

QList<CheckTreeModel::Row> DataClearing::catalogue()
{
    QList<CheckTreeModel::Row> out;
    QSqlQuery q = m_db.exec(QStringLiteral("select pxbh, bm, qkmc from sp_sjqkb order by px"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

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
    for (const schema::Column &c : t->columns)
        if (c.type == QLatin1String("identity")) {
            out.append({QStringLiteral("delete from sqlite_sequence where name = ?"), {t->name}});
            break;
        }
}

DataClearing::Plan DataClearing::plan(const CheckTreeModel &tree) const
{
    Plan p;
    for (int i : tree.treeOrder()) {
        const auto &node = tree.node(i);
        if (node.state != On)
            continue;
        QList<Statement> steps;
        if (node.text == kRightsItem) {
            steps.append({QStringLiteral("delete from sp_czyb where czybh <> ?"), {kAdministrator}});
            steps.append({QStringLiteral("delete from sp_jsqxb where jsmc <> ?"), {kAdminRole}});
        }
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
                p.perNode.clear();
                return p;
            }
            truncateStatements(name, steps);
            if (!counter.isEmpty())
                steps.append({QStringLiteral("delete from sp_lsh where dh = ?"), {counter}});
            if (!pattern.isEmpty())
                steps.append({QStringLiteral("delete from sp_kdszb where %1").arg(m_db.dialect().ciLike(QStringLiteral("gjz"))),
                              {pattern}});
        }
        p.perNode.append(steps);
    }
    return p;
}

void DataClearing::run(const Plan &plan, const std::function<void()> &progress)
{
    if (!plan.valid)
        throw DbError(QStringLiteral("不能清空的数据表: %1").arg(plan.refused));
    for (const QList<Statement> &steps : plan.perNode) {
        for (const Statement &s : steps)
            m_db.exec(s.sql, s.params);
        if (progress)
            progress();
    }
}

} // namespace kv::admin
