#include "startup.h"

#include "package/pelmaro.h"
#include "platform/dbfailure.h"
#include "schema/archive.h"
#include "schema/schema.h"
#include "shell/session.h"

#include <QFileInfo>
#include <QSettings>

namespace kv::startup {

QString plainPassword(const QString &stored, const QByteArray &xorKey)
{
    return pelmaro::decrypt(stored, xorKey);
}

QString plainPassword(const ConnectionSettings &s)
{
    return plainPassword(s.password, s.xorKey);
}

QString scrambled(const QString &plain, const QByteArray &xorKey)
{
    return pelmaro::encrypt(plain, xorKey);
}

bool openServerDatabase(Database &db, const ConnectionSettings &s, const QString &plainPw,
                        const QString &database, QString *error)
{
    try {
        return db.open(ServerAddress::fromSettings(s, plainPw), database, error);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

QString lookupAccountSet(Database &master, const QString &ztmc)
{
    if (!master.tableExists(schema::kMasterTable))
        return {};
    // Compared here, not by the server: the master database has none of the account sets' functions.
    const QList<QVariantList> rows = master.rows(QStringLiteral("select sjkmc, ztmc from sp_qrn_ztxxb where yycx = ? and bbh = ? order by ") + SqlDialect::ciOrder(QStringLiteral("sjkmc")),
                                                 {schema::kApplicationId, schema::kApplicationVersion});
    for (const QVariantList &r : rows)
        if (sameText(r.value(1).toString(), ztmc))
            return r.value(0).toString();
    return {};
}

int accountSetCount(Database &master)
{
    if (!master.tableExists(schema::kMasterTable))
        return -1;
    return master.scalar(QStringLiteral("select count(ztmc) as count_ztmc from sp_qrn_ztxxb where yycx = ? and bbh = ?"),
                         {schema::kApplicationId, schema::kApplicationVersion}).toInt();
}

Route routeStartup(bool settingsExist, const ConnectionSettings &s, Database &master, Database &session,
                   const QString &masterName)
{
    Route r;
    if (!settingsExist) {
        r.reason = QStringLiteral("no connection settings");
        return r;
    }
    QString plain;
    try {
        plain = plainPassword(s);
    } catch (const pelmaro::ConversionError &e) {
        r.reason = QString::fromUtf8(e.what());
        return r;
    }
    master.close();
    if (!openServerDatabase(master, s, plain, masterName, &r.reason))
        return r;
    QString database;
    try {
        database = lookupAccountSet(master, s.initialCatalog);
    } catch (const DbError &e) {
        r.reason = e.message();
        return r;
    }
    r.database = database;
    CurrentServer = {s.dataSource, s.initialCatalog, s.password};
    if (s.showing != QLatin1String("N")) {
        r.form = PreLoginForm::AccountSetChoice;
        return r;
    }
    if (database.isEmpty()) {
        r.reason = QStringLiteral("account set %1 not found").arg(s.initialCatalog);
        return r;
    }
    session.close();
    if (!openServerDatabase(session, s, plain, database, &r.reason))
        return r;
    r.form = PreLoginForm::Login;
    return r;
}

bool ensureEmbeddedAccountSet(ConnectionSettings &s, QString *error)
{
    if (!s.isEmbedded())
        return true;
    // Starts at once on a new folder wait for the one that makes the set, as long as it takes.
    ServerAddress server = ServerAddress::embedded();
    server.lockTimeoutMs = qMax(s.lockTimeoutMs, 60000);
    Database master;
    if (!master.open(server, Database::masterName(), error))
        return false;
    try {
        auto sets = accountsets::list(master);
        if (sets.isEmpty()) {
            if (!QFileInfo::exists(accountsets::templatePath())) {
                if (error)
                    *error = QStringLiteral("文件 %1 不存在!").arg(accountsets::templatePath());
                return false;
            }
            // Under the list's own lock (the embedded server's write lock on the master file, which
            // the list exists in by now): the first start makes the set, the others find it made.
            Transaction listLock(master);
            sets = accountsets::list(master);
            if (sets.isEmpty()) {
                accountsets::create(master, {QStringLiteral("korvane1"), QStringLiteral("默认账套"), QString()},
                                    accountsets::templatePath());
                sets = accountsets::list(master);
            }
            listLock.commit();
        }
        if (s.initialCatalog.isEmpty() && !sets.isEmpty())
            s.initialCatalog = sets.first().ztmc;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

bool prepareFirstStart(QString *error)
{
    // Every save writes "Data Source": a file without it was never written by a start or the server
    // settings.
    const bool fresh = !settingsValueExists(QStringLiteral("Data Source"));
    // Read with the rest: another start at the same moment may write the file meanwhile, and this
    // start then writes what it read, with its own additions.
    const bool showingWritten = settingsValueExists(QStringLiteral("Showing"));
    ConnectionSettings s = SettingsFile::load();
    if (fresh)
        s.dataSource = QStringLiteral("(local)");
    if (!s.isEmbedded())
        return true;
    const QString before = s.initialCatalog;
    if (!ensureEmbeddedAccountSet(s, error))
        return false;
    if (fresh && !showingWritten)
        s.showing = QStringLiteral("N");
    if (fresh || s.initialCatalog != before)
        return SettingsFile::save(s);
    return true;
}

ServerOutcome applyServerSettings(const ServerInput &in, Database &master, const QString &masterName)
{
    ServerOutcome out;
    const QString server = in.server.trimmed();
    if (server.isEmpty()) {
        out.message = QStringLiteral("服务器不能为空!");
        out.focus = ServerOutcome::Server;
        return out;
    }
    QString port = kDefaultPort;
    if (in.portTicked) {
        if (in.port.trimmed().isEmpty()) {
            out.message = QStringLiteral("端口号不能为空!");
            out.focus = ServerOutcome::Port;
            return out;
        }
        port = in.port.trimmed();
    }

    ConnectionSettings s = SettingsFile::load();
    s.dataSource = server;
    s.port = port;
    // The stored form keeps GBK characters only: a password it cannot give back would be stored
    // and never connect again, so it is refused before anything is tried or written.
    if (!in.lastSettings) {
        bool kept = false;
        try {
            kept = plainPassword(scrambled(in.password, s.xorKey), s.xorKey) == in.password;
        } catch (const pelmaro::ConversionError &) {
        }
        if (!kept) {
            out.message = QStringLiteral("sa的密码中有不能保存的字符,请换一个密码!");
            out.focus = ServerOutcome::Password;
            return out;
        }
    }
    const QString connectFailed = QStringLiteral("连接失败,请先输入正确的服务器与密码,确保网络是连通的!");
    QString plain;
    try {
        plain = in.lastSettings ? plainPassword(in.password, s.xorKey) : in.password;
    } catch (const pelmaro::ConversionError &) {
        out.message = connectFailed;
        return out;
    }
    master.close();
    QString error;
    if (!openServerDatabase(master, s, plain, masterName, &error)) {
        // Server and password were right when the server cannot give this login the name order.
        out.message = master.openFailure() == OpenFailure::NameOrder ? error : connectFailed;
        return out;
    }

    // The embedded server needs no set-up: it gets its first account set here, as at the first start.
    if (s.isEmbedded() && masterName == Database::masterName()) {
        ConnectionSettings copy = s;
        ensureEmbeddedAccountSet(copy, &error);
    }

    const QString noSets = QStringLiteral("您还没有创建账套,请先在服务器端用服务器端程序创建账套!");
    try {
        if (accountSetCount(master) <= 0) {
            out.message = noSets;
            return out;
        }
    } catch (const DbError &e) {
        // Read as the session's role, whose refusal the cause names with the right it lacks.
        out.message = dbFailureText(QStringLiteral("查询数据表sp_qrn_ztxxb失败!"), e);
        return out;
    }

    const QString stored = in.lastSettings ? in.password : scrambled(in.password, s.xorKey);
    CurrentServer.DataSource = server;
    CurrentServer.Password = stored;
    s.password = stored;
    if (!settingsValueExists(QStringLiteral("Showing")))
        s.showing = QStringLiteral("Y");
    SettingsFile::save(s);
    out.ok = true;
    return out;
}

bool connectAccountSet(Database &session, const QString &sjkmc, QString *error)
{
    ConnectionSettings s = SettingsFile::load();
    s.dataSource = CurrentServer.DataSource;
    QString plain;
    try {
        plain = plainPassword(CurrentServer.Password, s.xorKey);
    } catch (const pelmaro::ConversionError &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    session.close();
    return openServerDatabase(session, s, plain, sjkmc, error);
}

bool rememberAccountSet(const QString &ztmc, bool skipChoiceNextTime)
{
    CurrentServer.InitialCatalog = ztmc;
    ConnectionSettings s = SettingsFile::load();
    s.initialCatalog = ztmc;
    s.showing = skipChoiceNextTime ? QStringLiteral("N") : QStringLiteral("Y");
    return SettingsFile::save(s);
}

bool settingsValueExists(const QString &name)
{
    if (!SettingsFile::exists())
        return false;
    QSettings ini(SettingsFile::path(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Sarveloc"));
    return ini.contains(name);
}

} // namespace kv::startup
