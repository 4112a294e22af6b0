/*
 * Holds the decisions behind the manager's dialogs, free of any window. The checks return a
 * Refusal at the first rule broken, carrying the message and the field to focus, and an empty
 * Refusal when all is well. The path helpers settle which archive file a typed name means. The two
 * run functions turn a DbError from the account-set operations into an Outcome with a message, so
 * that a worker thread can call them.
 */
#include "rules.h"
#include "platform/actingas.h"
#include "platform/dbfailure.h"
#include "schema/schema.h"

#include <QFileInfo>
#include <QSqlDriver>

namespace kv::acctmgr {

using accountsets::AccountSet;

QString text::noRightsOnMasterTable(const QString &login, const QString &role)
{
    return noTableRightText(login, role, QStringLiteral("sp_qrn_ztxxb"));
}

QString masterTableRefusal(Database &master)
{
    QString role;  // the role the read runs as
    try {
        ActingAs acting(master, accountListRole(master));
        role = statementRole(master.handle().driver());
        // The condition is false for each row, so nothing is counted, yet the server still checks
        // the right to select. Only the exception matters; the count is dropped.
        master.scalar(QStringLiteral("select count(*) from sp_qrn_ztxxb where 1 = 0"));
        return {};
    } catch (const DbError &) {
        const QSqlDriver *driver = master.handle().driver();
        // ActingAs has already been unwound here, so the driver may report another role by now;
        // that is why the role was noted inside the try. It is still empty when the failure came
        // before that, and then the current role is named.
        return text::noRightsOnMasterTable(statementLogin(driver), role.isEmpty() ? statementRole(driver) : role);
    }
}

bool reconnectIfLost(Database &master)
{
    if (master.isOpen() && master.ping())
        return true;
    // open() closes first and rebinds from its arguments, so take copies.
    const ServerAddress server = master.server();
    const QString name = master.databaseName();
    // A successful open is confirmed by a ping, so true means the server has answered on this
    // connection.
    return master.open(server, name) && master.ping();
}

bool followsNameRule(const QString &sjkmc)
{
    if (sjkmc.isEmpty())
        return false;
    // Compares against ASCII ranges rather than using isLetter(), which would accept Chinese
    // characters too. A digit is allowed from the second position on: "zt2026" passes, "2zt" and
    // "zt_1" do not.
    for (int i = 0; i < sjkmc.size(); ++i) {
        const QChar c = sjkmc[i];
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!letter && !(i > 0 && digit))
            return false;
    }
    return true;
}

static Refusal checkName(Database &master, const AccountSet &set, const QString &exceptSjkmc)
{
    // A name of blanks only is as good as none: nobody could pick it in the account-set choice.
    if (set.ztmc.trimmed().isEmpty())
        return {text::kNameEmpty, Field::Name};
    if (schema::textLength(set.ztmc) > 50)
        return {schema::tooLongMessage(QStringLiteral("账套名称"), 50), Field::Name};
    if (accountsets::nameTaken(master, set.ztmc, exceptSjkmc))
        return {text::kNameTaken, Field::Name};
    return {};
}

static Refusal checkMemo(const AccountSet &set)
{
    if (schema::textLength(set.bz) > 250)
        return {schema::tooLongMessage(QStringLiteral("备注"), 250), Field::Memo};
    return {};
}

Refusal checkCreate(Database &master, const AccountSet &set)
{
    schema::ensureMasterTable(master);
    if (Refusal r = checkName(master, set, QString()); r.refused())
        return r;
    if (set.sjkmc.isEmpty())
        return {text::kDatabaseEmpty, Field::Database};
    if (!followsNameRule(set.sjkmc))
        return {text::kDatabaseRule, Field::Database};
    // The rule above has left only ASCII letters and digits, so size() is the number of
    // characters. Exactly 50 is accepted.
    if (set.sjkmc.size() > 50)
        return {schema::tooLongMessage(QStringLiteral("数据库名称"), 50), Field::Database};
    if (accountsets::databaseExists(master, set.sjkmc))
        return {text::kDatabaseTaken, Field::Database};
    return checkMemo(set);
}

Refusal checkModify(Database &master, const AccountSet &set)
{
    // The set's own database name is passed as the exception, so its own row does not count as a
    // clash when the name is left as it was.
    if (Refusal r = checkName(master, set, set.sjkmc); r.refused())
        return r;
    return checkMemo(set);
}

QString proposedBackupName(const QString &ztmc, const QDate &day)
{
    return ztmc + day.toString(QStringLiteral("yyyyMMdd"));
}

static bool endsWithDotBak(const QString &path)
{
    // The size test comes first because it guards the index size() - 4. "a.bak" matches; "aBAK"
    // has no dot there, so completeBackupPath turns it into "aBAK.BAK".
    return path.size() >= 4 && path.endsWith(QStringLiteral("BAK"), Qt::CaseInsensitive)
        && path[path.size() - 4] == QLatin1Char('.');
}

QString completeBackupPath(const QString &chosen)
{
    return endsWithDotBak(chosen) ? chosen : chosen + QStringLiteral(".BAK");
}

QString resolveRestorePath(const QString &chosen)
{
    // A path that already has the ending is returned without asking whether the file exists; only
    // a completed name is looked up.
    if (endsWithDotBak(chosen))
        return chosen;
    const QString withBak = chosen + QStringLiteral(".BAK");
    if (QFileInfo::exists(withBak))
        return withBak;
    return {};
}

// Whatever stopped it, a refusal before anything was done or a failure on the way, the user hears the
// Part's result message with its cause below it.
Outcome runBackup(const ServerAddress &server, const QString &sjkmc, const QString &path)
{
    // This runs inside a QThread, where an exception that escaped would end the program, so a
    // DbError has to become an Outcome here.
    try {
        accountsets::backup(server, sjkmc, path);
        return {true, text::kBackupDone};
    } catch (const DbError &e) {
        return {false, dbFailureText(text::kBackupFailed, e)};
    }
}

Outcome runRestore(const ServerAddress &server, const QString &sjkmc, const QString &path)
{
    try {
        accountsets::restore(server, sjkmc, path);
        return {true, text::kRestoreDone};
    } catch (const DbError &e) {
        return {false, dbFailureText(text::kRestoreFailed, e)};
    }
}

} // namespace kv::acctmgr
