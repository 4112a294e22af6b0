/*
 * Reads and writes operators, roles and their rights strings for the administration forms. The
 * methods that change something first check their input and return a refusal as text for the
 * operator; an empty string means it was done, so callers must look at the result. Database errors
 * are not caught here and pass through to the caller. The administrator account and role are left
 * out of the lists and refused by the modify and delete methods.
 */
#include "operators.h"

#include "platform/password.h"
#include "schema/schema.h"
#include "shell/rights.h"
#include "platform/nextrow.h"

namespace kv::admin {

QList<OperatorRow> OperatorAdmin::operators()
{
    QList<OperatorRow> out;
    // The administrator's number is bound to the placeholder inside the ciEquals text. Ordering by
    // number after the name keeps operators of the same name in a fixed order.
    QSqlQuery q = m_db.exec(QStringLiteral("select czybh, czyxm from sp_czyb where not %1 order by %2, %3")
                                .arg(m_db.dialect().ciEquals(QStringLiteral("czybh")), SqlDialect::ciOrder(QStringLiteral("czyxm")),
                                     SqlDialect::ciOrder(QStringLiteral("czybh"))),
                            {kAdministrator});
    while (nextRow(q))
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QStringList OperatorAdmin::roles()
{
    QStringList out;
    QSqlQuery q = m_db.exec(QStringLiteral("select jsmc from sp_jsqxb where jsmc <> ? order by ") + SqlDialect::ciOrder(QStringLiteral("jsmc")), {kAdminRole});
    while (nextRow(q))
        out.append(q.value(0).toString());
    return out;
}

QList<CheckTreeModel::Row> OperatorAdmin::catalogue()
{
    QList<CheckTreeModel::Row> out;
    // px only sorts and is not returned. The three columns fill the row by position, so their
    // order here matters.
    QSqlQuery q = m_db.exec(QStringLiteral("select pxbh, qxbh, qxmc from sp_xtqxb order by px"));
    while (nextRow(q))
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

QString OperatorAdmin::operatorRights(const QString &czybh)
{
    // A missing operator and one whose rights are null both come back as an empty string; the
    // caller cannot tell them apart.
    return m_db.scalar(QStringLiteral("select czyqx from sp_czyb where czybh = ? limit 1"), {czybh}).toString();
}

QString OperatorAdmin::roleRights(const QString &jsmc)
{
    return m_db.scalar(QStringLiteral("select jsqx from sp_jsqxb where jsmc = ? limit 1"), {jsmc}).toString();
}

QString OperatorAdmin::checkStaffForOperator(const StaffRow &staff)
{
    // Tested first, so staff who are no longer active are refused without a query.
    if (staff.ryty == QLatin1String("Y"))
        return QStringLiteral("这个人员信息已经被停用,不能再用!");
    const QVariant found = m_db.scalar(
        QStringLiteral("select czybh from sp_czyb where %1 limit 1").arg(m_db.dialect().ciEquals(QStringLiteral("czybh"))),
        {staff.rybh});
    // isValid() tells whether a row was found; the number it holds is not needed.
    if (found.isValid())
        return QStringLiteral("已经有这个操作员了!");
    return {};
}

QString OperatorAdmin::checkPasswordPair(const QString &password, const QString &confirm)
{
    // An exact comparison, case included; an empty result means the two match.
    return password == confirm ? QString() : QStringLiteral("两次输入的密码不符合!");
}

QString OperatorAdmin::createOperator(const StaffRow &staff, const QString &password)
{
    // Checked again at the moment of saving, so a caller that skipped the check, or made it a
    // while ago, is still refused.
    const QString refused = checkStaffForOperator(staff);
    if (!refused.isEmpty())
        return refused;
    // Runs ahead of the insert, so nothing has been written if it throws.
    schema::checkTextLengths(QStringLiteral("sp_czyb"), {{QStringLiteral("czybh"), staff.rybh},
                                                         {QStringLiteral("czyxm"), staff.ryxm}});
    // The password is stored only as its hash. The rights column is not set here;
    // saveOperatorRights() fills it later.
    m_db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm) values (?, ?, ?)"),
              {staff.rybh, staff.ryxm, hashPassword(password)});
    return {};
}

QString OperatorAdmin::checkModifyOperator(const QString &czybh) const
{
    if (czybh.isEmpty())
        return QStringLiteral("没有选中要修改的操作员!");
    if (IsAdministrator(czybh))
        return QStringLiteral("管理员不能被修改!");
    return {};
}

// Replaces the whole rights string, so the caller must pass all rights the operator is to have,
// not just the changed ones.
QString OperatorAdmin::saveOperatorRights(const QString &czybh, const QString &rights)
{
    const QString refused = checkModifyOperator(czybh);
    if (!refused.isEmpty())
        return refused;
    // Another administrator may have deleted the operator since the editor was opened.
    if (m_db.execAffected(QStringLiteral("update sp_czyb set czyqx = ? where czybh = ?"), {rights, czybh}) == 0)
        return QStringLiteral("保存数据时出现错误!");
    return {};
}

QString OperatorAdmin::deleteOperator(const QString &czybh)
{
    if (czybh.isEmpty())
        return QStringLiteral("没有选中要删除的操作员!");
    if (IsAdministrator(czybh))
        return QStringLiteral("管理员不能被删除!");
    // The number of deleted rows is not looked at: deleting an operator who is already gone counts
    // as done, unlike saving rights for one.
    m_db.exec(QStringLiteral("delete from sp_czyb where czybh = ?"), {czybh});
    return {};
}

QString OperatorAdmin::checkNewRole(const QString &jsmc)
{
    if (jsmc.isEmpty())
        return QStringLiteral("角色名称不能为空!");
    // The reserved name is refused even with blanks around it or in other letter case, and without
    // asking the database.
    if (jsmc.trimmed().compare(kAdminRole, Qt::CaseInsensitive) == 0)
        return QStringLiteral("已经存在这个角色了,请输入另外一个!");
    const QVariant found = m_db.scalar(
        QStringLiteral("select jsmc from sp_jsqxb where %1 limit 1").arg(m_db.dialect().ciEquals(QStringLiteral("jsmc"))),
        {jsmc});
    if (found.isValid())
        return QStringLiteral("已经存在这个角色了,请输入另外一个!");
    return {};
}

QString OperatorAdmin::addRole(const QString &jsmc)
{
    const QString refused = checkNewRole(jsmc);
    if (!refused.isEmpty())
        return refused;
    schema::checkTextLengths(QStringLiteral("sp_jsqxb"), {{QStringLiteral("jsmc"), jsmc}});
    m_db.exec(QStringLiteral("insert into sp_jsqxb (jsmc) values (?)"), {jsmc});
    return {};
}

QString OperatorAdmin::checkModifyRole(const QString &jsmc) const
{
    if (jsmc.isEmpty())
        return QStringLiteral("没有选中要修改的角色!");
    // An exact comparison is enough here, because checkNewRole() keeps variants of the reserved
    // name from being added.
    if (jsmc == kAdminRole)
        return QStringLiteral("管理员不能被修改!");
    return {};
}

QString OperatorAdmin::saveRoleRights(const QString &jsmc, const QString &rights)
{
    const QString refused = checkModifyRole(jsmc);
    if (!refused.isEmpty())
        return refused;
    // No row changed means the role is no longer there, so the save is reported as failed.
    if (m_db.execAffected(QStringLiteral("update sp_jsqxb set jsqx = ? where jsmc = ?"), {rights, jsmc}) == 0)
        return QStringLiteral("保存数据时出现错误!");
    return {};
}

QString OperatorAdmin::deleteRole(const QString &jsmc)
{
    if (jsmc.isEmpty())
        return QStringLiteral("没有选中要删除的角色!");
    if (jsmc == kAdminRole)
        return QStringLiteral("管理员不能被删除!");
    // This removes the role's own row only; the rights strings stored with operators are not
    // touched by it.
    m_db.exec(QStringLiteral("delete from sp_jsqxb where jsmc = ?"), {jsmc});
    return {};
}

QStringList OperatorAdmin::roleSuggestions(const QString &text)
{
    QStringList out;
    // The text may stand anywhere in the name: "ab" is bound as "%ab%", and an empty text becomes
    // "%%", which gives the first five roles. The bound values must keep the order of the
    // placeholders, pattern first. The limit of five matches the five rows the suggestion list has
    // room for.
    QSqlQuery q = m_db.exec(QStringLiteral("select jsmc from sp_jsqxb where %1 and jsmc <> ? order by %2 limit 5")
                                .arg(m_db.dialect().ciLike(QStringLiteral("jsmc")), SqlDialect::ciOrder(QStringLiteral("jsmc"))),
                            {QLatin1Char('%') + text + QLatin1Char('%'), kAdminRole});
    while (nextRow(q))
        out.append(q.value(0).toString());
    return out;
}

} // namespace kv::admin
