#pragma once
// A PostgreSQL cluster of a test's own, made with initdb in a temporary folder and started with
// pg_ctl on a free loopback port, so that a test may restart or stop the server, add login roles
// and change their rights as an administrator would. Its superuser postgres logs in through the
// folder's socket without a password; TCP logins need a password (scram-sha-256).

#include "platform/db.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <unistd.h>

namespace kvtest {

class Cluster {
public:
    Cluster()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        int best = -1;
        for (const QString &v : versions)
            if (v.toInt() > best && QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
                best = v.toInt();
        if (best < 0) {
            m_error = QStringLiteral("no PostgreSQL server programs (/usr/lib/postgresql/*/bin)");
            return;
        }
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(best);
        // initdb refuses to run as root: the server then runs as postgres, as on a Debian server.
        if (geteuid() == 0) {
            m_runAs = {QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")};
            if (!run({QStringLiteral("chown"), QStringLiteral("postgres"), m_dir.path()}, false)) {
                m_error = QStringLiteral("no user postgres to run the server as");
                return;
            }
        }
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            m_error = QStringLiteral("no free port");
            return;
        }
        port = probe.serverPort();
        probe.close();
        if (!run({m_bin + QStringLiteral("initdb"), QStringLiteral("-D"), data(), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")})
            || !start()) {
            m_error = QStringLiteral("the cluster did not start: ") + m_output;
            return;
        }
        m_ok = true;
    }
    ~Cluster()
    {
        if (!m_bin.isEmpty() && QFileInfo::exists(data()))
            run({m_bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("stop")});
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    bool start()
    {
        return run({m_bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-l"), m_dir.path() + QStringLiteral("/log"),
                    QStringLiteral("-w"), QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(port).arg(m_dir.path()), QStringLiteral("start")});
    }
    bool stop()
    {
        return run({m_bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-m"),
                    QStringLiteral("fast"), QStringLiteral("stop")});
    }
    // What `systemctl restart postgresql` does: every session is ended, the server comes back.
    bool restart() { return stop() && start(); }

    // Runs SQL as the superuser in a database; the output (unaligned, tuples only), or a null
    // string on failure.
    QString psql(const QString &sql, const QString &database = QStringLiteral("postgres"))
    {
        if (!run({m_bin + QStringLiteral("psql"), QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(port),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-v"),
                  QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-qAt"), QStringLiteral("-c"), sql}))
            return QString();
        return m_output.trimmed().isNull() ? QStringLiteral("") : m_output.trimmed();
    }
    QString lastOutput() const { return m_output; }

    // How a program of this computer reaches the cluster as a login role.
    kv::ServerAddress address(const QString &login, const QString &password) const
    {
        kv::ServerAddress a;
        a.engine = kv::Engine::Postgres;
        a.host = QStringLiteral("127.0.0.1");
        a.port = port;
        a.login = login;
        a.password = password;
        return a;
    }

    int port = 0;

private:
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }
    bool run(const QStringList &command, bool asServerUser = true)
    {
        QStringList args = asServerUser ? m_runAs + command : command;
        const QString program = args.takeFirst();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(m_dir.path());
        p.start(program, args);
        const bool finished = p.waitForFinished(120000);
        m_output = QString::fromUtf8(p.readAll());
        return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QTemporaryDir m_dir;
    QString m_bin;
    QStringList m_runAs;
    QString m_output;
    QString m_error;
    bool m_ok = false;
};

} // namespace kvtest
