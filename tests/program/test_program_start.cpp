// The programs' own start, korvane's and mendrel's as their main runs it, makes the application object
// that holds the last line (kv::Application): a failure a screen lets out of an event handler is told
// and the program goes on, where the toolkit's own object would end it with every window open. Each
// program starts in a process of its own (one application object to a process) with a home of its
// own, and at its first event says which object it runs under, then ends.
#include "acctmgr/program.h"
#include "app/program.h"
#include "platform/application.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

constexpr const char *kProgramVariable = "KV_TEST_START_PROGRAM";

// In the started program: called as its application object is made, so the report waits for the
// first event, when the object is whole.
void reportApplicationObject()
{
    if (!qEnvironmentVariableIsSet(kProgramVariable))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            QCoreApplication *app = QCoreApplication::instance();
            const QByteArray made = dynamic_cast<kv::Application *>(app) ? QByteArrayLiteral("kv::Application") : QByteArray(typeid(*app).name());
            std::fputs(made.constData(), stdout);
            std::fflush(stdout);
            std::_Exit(0);
        },
        Qt::QueuedConnection);
}
Q_COREAPP_STARTUP_FUNCTION(reportApplicationObject)

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void makesTheLastLinesApplication_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("korvane") << "korvane";
        QTest::newRow("mendrel") << "mendrel";
    }
    void makesTheLastLinesApplication()
    {
        QFETCH(QString, program);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kProgramVariable), program);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KORVANE_HOME"), home.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("KORVANE_DB_DIR"), home.filePath(QStringLiteral("server")));
        env.insert(QStringLiteral("KORVANE_SETTINGS"), home.filePath(QStringLiteral("Sarveloc.ini")));
        env.insert(QStringLiteral("KORVANE_MENDREL_SETTINGS"), home.filePath(QStringLiteral("Mendrel.ini")));
        QProcess started;
        started.setProcessEnvironment(env);
        started.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(started.waitForFinished(120000), "the program did not get to its first event");
        QCOMPARE(started.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLatin1(started.readAllStandardOutput()), QStringLiteral("kv::Application"));
        QCOMPARE(started.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    const QByteArray program = qgetenv(kProgramVariable);
    if (program == "korvane")
        return kv::runKorvane(argc, argv);
    if (program == "mendrel")
        return kv::acctmgr::runMendrel(argc, argv);
    QCoreApplication app(argc, argv);
    TestProgramStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_start.moc"
