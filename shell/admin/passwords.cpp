#include "passwords.h"

#include "package/pelmaro.h"
#include "platform/password.h"

namespace kv::admin {

int gbkLength(const QString &text)
{
    return static_cast<int>(pelmaro::toGbk(text).size());
}

bool passwordMatches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    return verifyPassword(typed, stored);
}

static QVariant storedPassword(Database &db, const QString &czybh, bool *found)
{
    QSqlQuery q = db.exec(QStringLiteral("select czymm from sp_czyb where czybh = ? limit 1"), {czybh});
    *found = q.next();
    return *found ? q.value(0) : QVariant();
}

static PasswordResult refused(const QString &message, bool focusOld = false)
{
    return {PasswordResult::Refused, message, focusOld};
}

PasswordResult changeOwnPassword(Database &db, const QString &czybh, const QString &oldPassword,
                                 const QString &newPassword, const QString &confirm)
{
    bool found = false;
    const QVariant stored = storedPassword(db, czybh, &found);
    if (!found)
        return {PasswordResult::NoRow, {}, false};
    if (!passwordMatches(oldPassword, stored.toString()))
        return refused(QStringLiteral("输入的旧密码不正确!"), true);
    if (newPassword != confirm)
        return refused(QStringLiteral("新密码与确认新密码不相同!"));
    if (gbkLength(newPassword) > kPasswordMaxBytes)
        return refused(QStringLiteral("新密码太长!"));
    if (newPassword == oldPassword)
        return refused(QStringLiteral("新密码与旧密码不能相同!"));
    db.exec(QStringLiteral("update sp_czyb set czymm = ? where czybh = ?"), {hashPassword(newPassword), czybh});
    return {PasswordResult::Changed, QStringLiteral("修改密码成功!"), false};
}

PasswordResult setPasswordByAdministrator(Database &db, const QString &czybh, const QString &newPassword,
                                          const QString &confirm)
{
    bool found = false;
    storedPassword(db, czybh, &found);
    if (!found)
        return {PasswordResult::NoRow, {}, false};
    if (newPassword != confirm)
        return refused(QStringLiteral("新密码与确认新密码不相同!"));
    if (gbkLength(newPassword) > kPasswordMaxBytes)
        return refused(QStringLiteral("新密码太长!"));
    db.exec(QStringLiteral("update sp_czyb set czymm = ? where czybh = ?"), {hashPassword(newPassword), czybh});
    return {PasswordResult::Changed, QStringLiteral("修改密码成功!"), false};
}

} // namespace kv::admin
