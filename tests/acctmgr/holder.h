#pragma once
// Another program with an account set open: this test program started again with "--hold", which
// opens the embedded database as korvane does and keeps it open until its input closes.

#include "platform/db.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>
#include <memory>

namespace kvtest {

// Call first in main(); returns true when this process is the holder (and has done its work).
inline bool runHolder(int argc, char **argv, int *exitCode)
{
    if (argc != 4 || qstrcmp(argv[1], "--hold") != 0)
        return false;
    QCoreApplication app(argc, argv);
    kv::Database db;
    QString error;
    if (!db.open(kv::ServerAddress::embedded(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        *exitCode = 1;
        return true;
    }
    db.scalar(QStringLiteral("select count(*) from sp_xtbb"));
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    *exitCode = 0;
    return true;
}

class Holder {
public:
    Holder(const QString &dataDir, const QString &sjkmc)
    {
        m_p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), dataDir, sjkmc});
        m_ready = m_p.waitForReadyRead(10000) && m_p.readAllStandardOutput().contains("ready");
    }
    ~Holder() { stop(); }
    bool ready() const { return m_ready; }
    void stop()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.closeWriteChannel();
        m_p.waitForFinished(10000);
    }

private:
    QProcess m_p;
    bool m_ready = false;
};

} // namespace kvtest
