// korvane-bench: every area's benchmark program (korvane-bench-* beside this one) on SQLite and, when
// KORVANE_TEST_PG_HOST etc. name a server, on PostgreSQL; then the large generated account set.
// Each child's output is passed through as it comes; at the end one table lists every BENCH line
// with the ratio its area aims for.
//   korvane-bench [--small] [--engine sqlite|pg|all] [--only NAME,...] [--no-generate] [--help]
// Exits non-zero when a program fails or prints no BENCH line; a missed aim is reported, not fatal
// (speed is compared from run to run, never asserted).
#include "benchsupport.h"
#include "generator.h"
#include "schema/schema.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

using namespace kv;

namespace {

// One BENCH line as a child printed it: program is the file name without its korvane-bench-
// prefix, ours and sql are milliseconds, and ratio is taken from the line rather than worked out
// again here.
struct Line {
    QString program, scenario, engine;
    double ours = 0, sql = 0, ratio = 0;
};

// The ratio each area's issue aimed for; 0 where it asked for "fast" without a figure.
double aimFor(const QString &scenario)
{
    // The first pattern that matches wins, so a narrower one must stand above the wider one that
    // would also match. anchor-goods-x gets 3.0 only because its entry precedes ^anchor-; likewise
    // textfit-memo-growth gets 5.0 and a textfit name ending in -previous gets 1.0, while other
    // textfit names fall through to 20.0.
    static const QList<QPair<QRegularExpression, double>> aims = {
        {QRegularExpression(QStringLiteral("^anchor-goods")), 3.0},
        {QRegularExpression(QStringLiteral("^anchor-")), 1.5},
        {QRegularExpression(QStringLiteral("^export")), 3.0},
        {QRegularExpression(QStringLiteral("^(backup|restore)")), 2.0},
        {QRegularExpression(QStringLiteral("^staff-import")), 3.0},
        {QRegularExpression(QStringLiteral("^(goods|partner)-import")), 3.0},
        {QRegularExpression(QStringLiteral("^docs-save")), 2.0},
        {QRegularExpression(QStringLiteral("^(posting|view)-")), 1.5},
        {QRegularExpression(QStringLiteral("^(report|stockreport)")), 1.5},
        {QRegularExpression(QStringLiteral("^trade-")), 1.5},
        {QRegularExpression(QStringLiteral("^stocktake-")), 1.5},
        {QRegularExpression(QStringLiteral("^analysis-")), 1.5},
        {QRegularExpression(QStringLiteral("^types-")), 1.5},
        {QRegularExpression(QStringLiteral("^datefit-")), 2.0},
        // The fitting's growth is the 4,000-character memo against the 1,000-character one.
        {QRegularExpression(QStringLiteral("^textfit-(memo|letters)-growth")), 5.0},
        // The lists against the previous renderer's fitting in the same run: no slower.
        {QRegularExpression(QStringLiteral("^textfit-.*-previous$")), 1.0},
        {QRegularExpression(QStringLiteral("^textfit-")), 20.0},
    };
    for (const auto &a : aims)
        if (a.first.match(scenario).hasMatch())
            return a.second;
    // An unlisted scenario still gets its row in the table, with a dash for the aim, and cannot
    // count as missed.
    return 0;
}

// Flushes after each line, because stdio holds back whole blocks when stdout is a pipe or a file,
// and a run can take hours.
void out(const QString &s)
{
    std::fputs(qPrintable(s), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One program's run: its lines echoed, its BENCH lines kept.
bool runProgram(const QString &path, const QStringList &args, int timeoutMs, QList<Line> &lines)
{
    const QString name = QFileInfo(path).fileName();
    out(QStringLiteral("# %1 %2").arg(name, args.join(QLatin1Char(' '))));
    QProcess p;
    // Errors and results arrive in one stream, so a single read loop shows both and no second pipe
    // is left to fill up and stall the child.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, args);
    if (!p.waitForStarted()) {
        out(QStringLiteral("# %1 did not start: %2").arg(name, p.errorString()));
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Holds the unfinished tail of the last read. A chunk can end in the middle of a line or of a
    // UTF-8 character, so text is decoded only once its newline has come.
    QByteArray pending;
    int found = 0;
    auto take = [&](bool all) {
        pending += p.readAll();
        int nl;
        // With all set, a last line that lacks its newline is taken too; without it, the loop
        // stops at the last complete line and keeps the rest for the next call.
        while ((nl = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty())) {
            const QString text = QString::fromUtf8(nl >= 0 ? pending.left(nl) : pending).trimmed();
            pending = nl >= 0 ? pending.mid(nl + 1) : QByteArray();
            if (text.isEmpty())
                continue;
            out(text);
            const QStringList f = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // This must agree with report() in benchsupport.cpp: the word BENCH, then scenario,
            // engine, ours, sql and ratio, parted by spaces. A scenario name holding a space would
            // make seven fields and be echoed but not counted.
            if (f.size() == 6 && f[0] == QLatin1String("BENCH")) {
                lines.append({name.mid(QStringLiteral("korvane-bench-").size()), f[1], f[2], f[3].toDouble(), f[4].toDouble(), f[5].toDouble()});
                ++found;
            }
        }
    };
    // Wakes at least every 200 ms to pass on new output and check the time limit, so a child can
    // overrun the limit by about that much before it is stopped.
    while (!p.waitForFinished(200)) {
        take(false);
        if (t.elapsed() > timeoutMs) {
            out(QStringLiteral("# %1 stopped after %2 s").arg(name).arg(timeoutMs / 1000));
            // The BENCH lines read so far stay in lines and appear in the table, though the
            // program counts as failed.
            p.kill();
            p.waitForFinished();
            return false;
        }
    }
    // Picks up what came between the last read and the exit, including a final line without a
    // newline.
    take(true);
    // A clean exit is not enough: a child that skipped its engine returns 0 without measuring
    // anything, and found > 0 catches that.
    const bool ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 && found > 0;
    out(QStringLiteral("# %1 finished in %2 s%3").arg(name).arg(t.elapsed() / 1000.0, 0, 'f', 1)
            .arg(ok ? QString() : QStringLiteral(" FAILED (exit %1, %2 BENCH lines)").arg(p.exitCode()).arg(found)));
    return ok;
}

// The large account set on one engine: how long the generator takes, and that its stock matches
// the audited documents.
bool runGenerate(const QString &engine, bool small)
{
    // Set before the account set is made, since its constructor is given no engine here.
    qputenv("KORVANE_TEST_ENGINE", engine.toUtf8());
    kvtest::FreshAccountSet a;
    if (!a.ok()) {
        out(QStringLiteral("# generate %1: %2").arg(engine, a.error()));
        return false;
    }
    try {
        QElapsedTimer t;
        t.start();
        // The quick run asks for a scale of 0.02 against 1.0 for the full one. Only generate()
        // lies between the timer's start and reading; making the account set and checking the
        // stock are outside it.
        const kvbench::GenerateResult r = kvbench::generate(a.db(), kvbench::GenerateSize::scaled(small ? 0.02 : 1.0));
        const qint64 ms = t.elapsed();
        const qint64 bad = kvbench::stockMismatches(a.db());
        out(QStringLiteral("# generate %1: %2 goods, %3 partners, %4 staff, %5 headers, %6 lines, %7 stock rows in %8 s; stock mismatches %9")
                .arg(engine).arg(r.goods).arg(r.partners).arg(r.staff).arg(r.headers).arg(r.lines).arg(r.stockRows)
                .arg(ms / 1000.0, 0, 'f', 1).arg(bad));
        // The time is only printed and gets no row in the table; a stock mismatch is what fails
        // this step.
        return bad == 0;
    } catch (const DbError &e) {
        out(QStringLiteral("# generate %1 failed: %2").arg(engine, e.message()));
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvbench::CommandLine line(QStringLiteral("korvane-bench"), QStringLiteral("Runs every area's benchmark program and sums up their ratios."),
                              {{QStringLiteral("small"), {}, QStringLiteral("the quick run")},
                               {QStringLiteral("engine"), QStringLiteral("engine"), QStringLiteral("the engines, default all with a PostgreSQL server named, else sqlite"),
                                {QStringLiteral("sqlite"), QStringLiteral("pg"), QStringLiteral("all")}},
                               {QStringLiteral("only"), QStringLiteral("NAME,..."), QStringLiteral("only these areas (generate: the large account set)")},
                               {QStringLiteral("no-generate"), {}, QStringLiteral("leave out the large account set")}});
    // A value here means the run ends now: 0 after --help, 2 after a wrong argument.
    if (const auto end = line.parse(app.arguments()))
        return *end;
    const bool small = line.isSet(QStringLiteral("small"));
    const bool pg = kvtest::postgresAvailable();
    QString engine = line.value(QStringLiteral("engine"), pg ? QStringLiteral("all") : QStringLiteral("sqlite"));
    // Asking for all without a server quietly becomes sqlite, while asking for pg alone ends with
    // 2 below, as nothing could be run.
    if (engine == QLatin1String("all") && !pg)
        engine = QStringLiteral("sqlite");
    if (engine == QLatin1String("pg") && !pg) {
        out(QStringLiteral("# no PostgreSQL server configured (KORVANE_TEST_PG_HOST)"));
        return 2;
    }
    // Without --only this is an empty list, which the checks below read as no restriction.
    const QStringList only = line.value(QStringLiteral("only")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QElapsedTimer total;
    total.start();

    QList<Line> lines;
    QStringList failed;
    const QDir dir(QCoreApplication::applicationDirPath());
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QStringList programs = dir.entryList({QStringLiteral("korvane-bench-*")}, QDir::Files | QDir::Executable, QDir::Name);
    // If this program's own file name matches the pattern, it would otherwise start itself again
    // and again.
    programs.removeAll(self);
    int ran = 0;
    for (const QString &program : programs) {
        const QString area = program.mid(QStringLiteral("korvane-bench-").size());
        if (!only.isEmpty() && !only.contains(area))
            continue;
        QStringList childArgs;
        if (small)
            childArgs << QStringLiteral("--small");
        // The engine is always passed on, because a child's own default is all, which may differ
        // from what was settled above.
        childArgs << QStringLiteral("--engine") << engine;
        ++ran;
        // The limit holds for each program by itself: 10 minutes for the quick run, 2 hours for
        // the full one. A failure is noted and the next program still runs.
        if (!runProgram(dir.filePath(program), childArgs, small ? 600000 : 7200000, lines))
            failed << area;
    }
    // generate is a name of its own for --only: --only generate skips the programs unless one has
    // that area name, and --only with other names skips the account set.
    if (!line.isSet(QStringLiteral("no-generate")) && (only.isEmpty() || only.contains(QStringLiteral("generate")))) {
        for (const QString &e : {QStringLiteral("sqlite"), QStringLiteral("pg")})
            if (engine == QLatin1String("all") || engine == e)
                if (!runGenerate(e, small))
                    failed << QStringLiteral("generate-") + e;
    }

    out(QString());
    out(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
            .arg(QStringLiteral("scenario"), -28).arg(QStringLiteral("engine"), -7).arg(QStringLiteral("ours-ms"), 10)
            .arg(QStringLiteral("sql-ms"), 10).arg(QStringLiteral("ratio"), 7).arg(QStringLiteral("aim"), 5).arg(QStringLiteral("")));
    int missed = 0;
    for (const Line &l : lines) {
        const double aim = aimFor(l.scenario);
        // An exact hit is no miss. The ratio was printed with two decimals, so 1.504 arrives as
        // 1.50 and meets an aim of 1.5, while 1.51 misses it. A ratio of 0, which report() prints
        // when there was no SQL time, cannot miss.
        const bool miss = aim > 0 && l.ratio > aim;
        missed += miss ? 1 : 0;
        out(QStringLiteral("%1 %2 %3 %4 %5 %6  %7")
                .arg(l.scenario, -28).arg(l.engine, -7).arg(l.ours, 10, 'f', 2).arg(l.sql, 10, 'f', 2).arg(l.ratio, 7, 'f', 2)
                .arg(aim > 0 ? QStringLiteral("%1x").arg(aim, 0, 'f', 1) : QStringLiteral("-"), 5)
                .arg(miss ? QStringLiteral("MISSED") : QString()));
    }
    // The program count covers the children started, failed ones included, but not the generated
    // account set, which shows up here only if it failed.
    out(QStringLiteral("# %1 BENCH lines from %2 programs in %3 s; %4 above their aim; failed: %5")
            .arg(lines.size()).arg(ran).arg(total.elapsed() / 1000.0, 0, 'f', 1).arg(missed)
            .arg(failed.isEmpty() ? QStringLiteral("none") : failed.join(QLatin1Char(','))));
    return failed.isEmpty() ? 0 : 1;
}
