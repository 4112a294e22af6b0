// korvane-generate: a large account set for the benchmarks on either engine.
//   korvane-generate [--small] [--scale F] [--engine sqlite|pg] [--dir DIR] [--name NAME] [--keep] [--help]
// The embedded server keeps its files in DIR (default: a temporary folder, removed unless --keep);
// PostgreSQL is the server named by KORVANE_TEST_PG_HOST, _PORT, _USER and _PASSWORD, and the
// database NAME is dropped first if it exists. Prints the row counts, the time and the stock check.
#include "benchsupport.h"
#include "generator.h"
#include "schema/archive.h"
#include "schema/schema.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvbench::CommandLine line(QStringLiteral("korvane-generate"), QStringLiteral("Makes a large account set for the benchmarks."),
                              {{QStringLiteral("small"), {}, QStringLiteral("a small account set (scale 0.02)")},
                               {QStringLiteral("scale"), QStringLiteral("F"), QStringLiteral("the size as a factor of the full set, default 1")},
                               {QStringLiteral("engine"), QStringLiteral("engine"), QStringLiteral("the server, default sqlite"),
                                {QStringLiteral("sqlite"), QStringLiteral("pg")}},
                               {QStringLiteral("dir"), QStringLiteral("DIR"), QStringLiteral("the embedded server's folder, default a temporary one")},
                               {QStringLiteral("name"), QStringLiteral("NAME"), QStringLiteral("the database name, default kvbench")},
                               {QStringLiteral("keep"), {}, QStringLiteral("keep the temporary folder")}});
    if (const auto end = line.parse(app.arguments()))
        return *end;
    bool scaleOk = true;
    const double scale = line.isSet(QStringLiteral("small")) ? 0.02 : line.value(QStringLiteral("scale"), QStringLiteral("1")).toDouble(&scaleOk);
    const QString engine = line.value(QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QString name = line.value(QStringLiteral("name"), QStringLiteral("kvbench"));
    if (!scaleOk || scale <= 0 || !isSafeIdentifier(name)) {
        std::fprintf(stderr, "korvane-generate: %s\n\n%s", !scaleOk || scale <= 0 ? "the scale must be a number above 0" : "the name must be a letter followed by letters or digits",
                     qPrintable(line.usage()));
        return 2;
    }
    qputenv("KORVANE_TEST_ENGINE", engine.toUtf8());
    ServerAddress server = kvtest::testServer();
    QTemporaryDir temp;
    if (server.engine == Engine::Sqlite) {
        server.dataDir = line.value(QStringLiteral("dir"), temp.path());
        temp.setAutoRemove(!line.isSet(QStringLiteral("keep")) && server.dataDir == temp.path());
        QDir().mkpath(server.dataDir);
        QFile::remove(QDir(server.dataDir).filePath(name + QStringLiteral(".db")));
    } else if (!kvtest::postgresAvailable()) {
        std::fprintf(stderr, "no PostgreSQL server configured (KORVANE_TEST_PG_HOST)\n");
        return 2;
    }
    QString error;
    try {
        if (server.engine == Engine::Postgres) {
            Database master;
            if (!master.open(server, Database::masterName(), &error))
                throw DbError(error);
            if (accountsets::databaseExists(master, name))
                accountsets::dropDatabase(master, name);
            accountsets::createDatabase(master, name);
        }
        Database db;
        if (!db.open(server, name, &error, true))
            throw DbError(error);
        schema::createAccountSet(db);
        const kvbench::GenerateSize size = kvbench::GenerateSize::scaled(scale);
        QElapsedTimer timer;
        timer.start();
        const kvbench::GenerateResult r = kvbench::generate(db, size, [&](const QString &stage) {
            std::fprintf(stderr, "# %s %.1fs\n", qPrintable(stage), timer.elapsed() / 1000.0);
        });
        const double seconds = timer.elapsed() / 1000.0;
        const qint64 mismatches = kvbench::stockMismatches(db);
        std::printf("GENERATE %s scale %.3g: %lld goods, %lld units, %lld partners, %lld contacts, %lld warehouses, %lld staff, "
                    "%lld headers (%lld audited, %lld voided, %lld stock-takes), %lld lines, %lld stock rows in %.1f s; types %s; stock mismatches %lld\n",
                    qPrintable(engine), scale, r.goods, r.units, r.partners, r.contacts, r.warehouses, r.staff, r.headers, r.audited,
                    r.voided, r.stockTakes, r.lines, r.stockRows, seconds, qPrintable(r.types.join(QLatin1Char(','))), mismatches);
        if (server.engine == Engine::Sqlite && !temp.autoRemove())
            std::printf("# account set: %s\n", qPrintable(db.filePath()));
        return mismatches == 0 ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
