// The command lines of korvane-generate, korvane-bench and the area programs: --help prints the
// usage and runs nothing; an unknown option or a bad value is refused before anything runs.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#ifndef KV_BENCH_DIR
#error "KV_BENCH_DIR names the folder of the benchmark programs"
#endif

namespace {

// Gives an empty string when the file is missing or not executable, which commandLine() reports as
// a program that is not built.
QString programPath(const QString &name)
{
    const QString p = QStringLiteral(KV_BENCH_DIR) + QLatin1Char('/') + name;
    return QFileInfo(p).isExecutable() ? p : QString();
}

// The code stays -1 when the program was stopped or crashed. The data rows expect 0 or 2, so such
// a run cannot pass.
struct Run {
    int code = -1;
    QString out, err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Starts from the full environment, since the programs may need things like the library path,
    // and changes just two entries.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets programs with a user interface start on a machine without a
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Nothing may run: no server is named, and the embedded folder is a throw-away one.
    env.remove(QStringLiteral("KORVANE_TEST_PG_HOST"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    // A program that starts its work instead of refusing would take far longer; stop it and fail.
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to be gone before p is destroyed.
        p.waitForFinished();
        r.err = QStringLiteral("did not end by itself");
        return r;
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The two channels are kept apart because the test expects help on stdout and refusals on
    // stderr.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Built on the first call and then shared. A new program added here gets the common rows by
// itself; a name starting with korvane-bench- also gets the row for the arguments that
// korvane-bench passes on.
const QStringList &programs()
{
    static const QStringList p = {
        QStringLiteral("korvane-generate"), QStringLiteral("korvane-bench"), QStringLiteral("korvane-bench-analysis"),
        QStringLiteral("korvane-bench-anchor"), QStringLiteral("korvane-bench-backup"), QStringLiteral("korvane-bench-docs"),
        QStringLiteral("korvane-bench-export"), QStringLiteral("korvane-bench-goods"), QStringLiteral("korvane-bench-partners"),
        QStringLiteral("korvane-bench-posting"), QStringLiteral("korvane-bench-staff"), QStringLiteral("korvane-bench-stockreports"),
        QStringLiteral("korvane-bench-stocktake"), QStringLiteral("korvane-bench-types")};
    return p;
}

} // namespace

class TestBenchCli : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("says");  // in stdout for code 0, in stderr otherwise
        // Four rows for each of the 14 programs and a fifth for the 12 area programs: 14 * 4 + 12
        // = 68.
        for (const QString &p : programs()) {
            const QByteArray tag = p.toUtf8();
            QTest::newRow(tag + " --help") << p << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage:");
            QTest::newRow(tag + " -h") << p << QStringList{QStringLiteral("-h")} << 0 << QStringLiteral("Usage:");
            // One letter short of --small, so this also shows that a shortened option is not
            // accepted for the full one. The message quotes the name without its dashes.
            QTest::newRow(tag + " unknown option") << p << QStringList{QStringLiteral("--smal")} << 2
                                                   << QStringLiteral("Unknown option 'smal'");
            // What korvane-bench hands every area program is accepted (--help then ends the run).
            if (p.startsWith(QLatin1String("korvane-bench-")))
                QTest::newRow(tag + " korvane-bench's arguments")
                    << p << QStringList{QStringLiteral("--small"), QStringLiteral("--engine"), QStringLiteral("sqlite"), QStringLiteral("--help")}
                    << 0 << QStringLiteral("Usage:");
            // Without dashes the word is a positional argument, and it must be refused rather than
            // ignored.
            QTest::newRow(tag + " stray argument") << p << QStringList{QStringLiteral("small")} << 2
                                                   << QStringLiteral("Unexpected argument 'small'");
        }
        for (const QString &p : {QStringLiteral("korvane-generate"), QStringLiteral("korvane-bench"), QStringLiteral("korvane-bench-docs"),
                                 QStringLiteral("korvane-bench-backup"), QStringLiteral("korvane-bench-staff")}) {
            // The option is known and just its value is wrong, so a different message is expected
            // than for an unknown option.
            QTest::newRow(p.toUtf8() + " bad engine") << p << QStringList{QStringLiteral("--engine"), QStringLiteral("mysql")} << 2
                                                      << QStringLiteral("Invalid value 'mysql' for --engine");
            // --engine comes last, so no value follows it. The valid --small in front must not set
            // the program going before the rest is checked.
            QTest::newRow(p.toUtf8() + " engine without value") << p << QStringList{QStringLiteral("--small"), QStringLiteral("--engine")} << 2
                                                                << QStringLiteral("Missing value after '--engine'");
        }
        QTest::newRow("korvane-generate bad scale") << QStringLiteral("korvane-generate") << QStringList{QStringLiteral("--scale"), QStringLiteral("x")}
                                                    << 2 << QStringLiteral("the scale must be a number above 0");
        // The -5 must be read as the value of --lines and not as another option, or the message
        // would be about an unknown option.
        QTest::newRow("korvane-bench-backup bad lines") << QStringLiteral("korvane-bench-backup") << QStringList{QStringLiteral("--lines"), QStringLiteral("-5")}
                                                        << 2 << QStringLiteral("whole number above 0");
        QTest::newRow("korvane-generate --replace in usage") << QStringLiteral("korvane-generate") << QStringList{QStringLiteral("--help")}
                                                            << 0 << QStringLiteral("--replace");
        // The usage has to name each of these variables, although run() takes the host out of the
        // environment the program sees.
        for (const QString &variable : {QStringLiteral("KORVANE_TEST_PG_HOST"), QStringLiteral("KORVANE_TEST_PG_PORT"),
                                        QStringLiteral("KORVANE_TEST_PG_USER"), QStringLiteral("KORVANE_TEST_PG_PASSWORD")})
            QTest::newRow(("korvane-generate --help names " + variable).toUtf8()) << QStringLiteral("korvane-generate")
                                                                             << QStringList{QStringLiteral("--help")} << 0 << variable;
        QTest::newRow("korvane-bench-anchor own option in usage") << QStringLiteral("korvane-bench-anchor") << QStringList{QStringLiteral("--help")}
                                                                  << 0 << QStringLiteral("--sync-full");
    }

    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, says);
        const QString path = programPath(program);
        // QVERIFY2 leaves the function when it fails, so run() is not called with an empty path.
        QVERIFY2(!path.isEmpty(), qPrintable(program + QStringLiteral(" is not built")));
        const Run r = run(path, args);
        QCOMPARE(r.code, code);
        // Picks the channel the message belongs on; a refusal printed to stdout would fail the
        // check below.
        const QString &text = code == 0 ? r.out : r.err;
        QVERIFY2(text.contains(says), qPrintable(QStringLiteral("stdout: %1\nstderr: %2").arg(r.out, r.err)));
        // Nothing ran: no BENCH or GENERATE line, no "#" progress line.
        static const QRegularExpression work(QStringLiteral("^(BENCH|GENERATE|#) "), QRegularExpression::MultilineOption);
        // With the multiline option ^ matches at the start of every line, and a space must follow
        // the word. "BENCH goods" at the start of a line counts as work, while a usage line that
        // mentions korvane-bench does not.
        QVERIFY2(!work.match(r.out).hasMatch() && !work.match(r.err).hasMatch(), qPrintable(r.out + r.err));
        // Help must list its own option, and a refusal must show the usage after its message, on
        // stderr as well.
        if (code == 0)
            QVERIFY(r.out.contains(QStringLiteral("--help")));
        else
            QVERIFY2(r.err.contains(QStringLiteral("Usage:")), qPrintable(r.err));
    }
};

// The test itself opens no window and needs no GUI application; the programs it starts are
// separate processes with their own.
QTEST_GUILESS_MAIN(TestBenchCli)
#include "test_bench_cli.moc"
