#include "passwords.h"

#include "package/pelmaro.h"
#include "platform/password.h"
#include "platform/nextrow.h"

namespace kv::admin {

int gbkLength(const QString &text)
{
    // A character GBK cannot write has no GBK length; the password is kept as a hash of its Unicode
    // text, so such a character is allowed and counts with the bytes of its UTF-8 form.
    int bytes = 0;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray gbk = pelmaro::toGbk(one);
        bytes += static_cast<int>(pelmaro::fromGbk(gbk) == one ? gbk.size() : one.toUtf8().size());
    }
    return bytes;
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
    *found = nextRow(q);
    return *found ? q.value(0) : QVariant();
}

// The operator's row may be deleted between the read and the write: then the dialog closes silently,
// as for a row that was missing from the start.
static PasswordResult storeNewPassword(Database &db, const QString &czybh, const QString &newPassword)
{
    if (db.execAffected(QStringLiteral("update sp_czyb set czymm = ? where czybh = ?"),
                        {hashPassword(newPassword), czybh}) == 0)
        return {PasswordResult::NoRow, {}, false};
    return {PasswordResult::Changed, QStringLiteral("修改密码成功!"), false};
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
    return storeNewPassword(db, czybh, newPassword);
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
    return storeNewPassword(db, czybh, newPassword);
}

} // namespace kv::admin
