#pragma once
// Password changes: the operator's own and the administrator's reset. Passwords are stored only as
// salted hashes; the old one is checked by the hash library.

#include "platform/db.h"

#include <QString>

namespace kv::admin {

// Longest new password, in bytes of its GBK text; a character outside GBK counts its UTF-8 bytes.
inline constexpr int kPasswordMaxBytes = 20;
int gbkLength(const QString &text);

// True when the typed password is the stored one; an empty stored text is the empty password.
bool passwordMatches(const QString &typed, const QString &stored);

struct PasswordResult {
    enum Outcome { Changed, NoRow, Refused } outcome = Refused;
    QString message;     // the message to show (Changed: "修改密码成功!")
    bool focusOld = false;
};

PasswordResult changeOwnPassword(Database &db, const QString &czybh, const QString &oldPassword,
                                 const QString &newPassword, const QString &confirm);
PasswordResult setPasswordByAdministrator(Database &db, const QString &czybh, const QString &newPassword,
                                          const QString &confirm);

} // namespace kv::admin
