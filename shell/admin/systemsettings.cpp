/*
 * Loads, checks, stores and applies the settings kept in sp_szb. The order of kKeys ties the
 * functions together: the same index picks the key, the member of SettingsValues and, for 0 to 2,
 * the field that checkSettings reports. Run checkSettings before saveSettings and applySettings,
 * as neither looks at the texts again. Saving changes only the table and applying only the running
 * program, so a change needs both.
 */
#include "systemsettings.h"

#include "shell/helpers.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QRegularExpression>

namespace kv::admin {

namespace {
struct Key { const char *gjz; QString mc; };
const Key kKeys[4] = {{"sn", QStringLiteral("数量")},
                      {"dj", QStringLiteral("单价")},
                      {"ze", QStringLiteral("金额")},
                      {"bh", QStringLiteral("自动生成编号")}};

// The flag is written as "1" or "0", the form in which loadSettings reads it back.
QString valueOf(const SettingsValues &v, int k)
{
    switch (k) {
    case 0: return v.sn;
    case 1: return v.dj;
    case 2: return v.ze;
    default: return v.bh ? QStringLiteral("1") : QStringLiteral("0");
    }
}

bool findRow(Database &db, const QString &gjz, QString *sz)
{
    // Without a matching row *sz keeps its value and the caller supplies the default.
    QSqlQuery q = db.exec(QStringLiteral("select sz from sp_szb where gjz = ? limit 1"), {gjz});
    if (!nextRow(q))
        return false;
    *sz = q.value(0).toString();
    return true;
}

void writeRow(Database &db, int k, const QString &sz)
{
    const QString gjz = QString::fromLatin1(kKeys[k].gjz);
    // A row deleted since the dialog was shown is written again, as a missing one is.
    if (db.execAffected(QStringLiteral("update sp_szb set mc = ?, sz = ? where gjz = ?"), {kKeys[k].mc, sz, gjz}) == 0)
        db.exec(QStringLiteral("insert into sp_szb (gjz, mc, sz) values (?, ?, ?)"), {gjz, kKeys[k].mc, sz});
}

// The decimals as a number; the text has been checked.
int decimalsOf(const QString &text)
{
    // toInt() gives 2 for "2", "+2" and "02", but 0 for a text that is no number, hence the check
    // beforehand.
    return text.toInt();
}
} // namespace

SettingsValues loadSettings(Database &db)
{
    SettingsValues v;
    const SettingsValues defaults;
    for (int k = 0; k < 4; ++k) {
        QString sz;
        if (!findRow(db, QString::fromLatin1(kKeys[k].gjz), &sz)) {
            sz = valueOf(defaults, k);
            db.exec(QStringLiteral("insert into sp_szb (gjz, mc, sz) values (?, ?, ?)"),
                    {QString::fromLatin1(kKeys[k].gjz), kKeys[k].mc, sz});
        }
        switch (k) {
        case 0: v.sn = sz; break;
        case 1: v.dj = sz; break;
        case 2: v.ze = sz; break;
        // Any stored text other than "1" switches automatic codes off.
        default: v.bh = sz == QLatin1String("1"); break;
        }
    }
    return v;
}

SettingsCheck checkSettings(const SettingsValues &v)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString texts[3] = {v.sn, v.dj, v.ze};
    for (int f = 0; f < 3; ++f) {
        const QString &t = texts[f];
        const QString &name = kKeys[f].mc;
        if (t.isEmpty())
            return {f, name + QStringLiteral("不能为空!")};
        if (!whole.match(t).hasMatch())
            return {f, QStringLiteral("您输入的不是整数类型的") + name + QLatin1Char('!')};
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        const bool negative = t.startsWith(QLatin1Char('-'));
        // "-3" is refused here, while "-0" has no digit from 1 to 9 and passes as zero. A negative
        // number too long for 64 bits fails to convert, and !ok still gives it this message rather
        // than the one about 9.
        if (negative && (!ok || n < 0) && t.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]"))))
            return {f, name + QStringLiteral("不能小于零!")};
        // The pattern has matched, so a failed conversion means the number is too large and is
        // treated like 12.
        if (!ok || n > 9)
            return {f, name + QStringLiteral("不能大于9!")};
    }
    return {};
}

void saveSettings(Database &db, const SettingsValues &v)
{
    Transaction tx(db);
    for (int k = 0; k < 4; ++k)
        writeRow(db, k, valueOf(v, k));
    tx.commit();
}

void applySettings(const SettingsValues &v)
{
    SystemSettings.sn = DecimalsToMask(decimalsOf(v.sn));
    SystemSettings.dj = DecimalsToMask(decimalsOf(v.dj));
    SystemSettings.ze = DecimalsToMask(decimalsOf(v.ze));
    SystemSettings.bh = v.bh ? 1 : 0;
}

} // namespace kv::admin
