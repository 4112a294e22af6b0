// korvane-generate: a large account set for the benchmarks on either engine.
//   korvane-generate [--small] [--scale F] [--engine sqlite|pg] [--dir DIR] [--name NAME] [--keep]
// The embedded server keeps its files in DIR (default: a temporary folder, removed unless --keep);
// PostgreSQL is the server named by KORVANE_TEST_PG_HOST, _PORT, _USER and _PASSWORD, and the
// database NAME is dropped first if it exists. Prints the row counts, the time and the stock check.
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
    const QStringList args = app.arguments();
    auto value = [&](const char *name, const QString &fallback) {
        const int at = args.indexOf(QString::fromLatin1(name));
        return at > 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };
    const double scale = args.contains(QStringLiteral("--small")) ? 0.02 : value("--scale", QStringLiteral("1")).toDouble();
    const QString engine = value("--engine", QStringLiteral("sqlite"));
    const QString name = value("--name", QStringLiteral("kvbench"));
    if (scale <= 0 || (engine != QLatin1String("sqlite") && engine != QLatin1String("pg")) || !isSafeIdentifier(name)) {
        std::fprintf(stderr, "usage: korvane-generate [--small] [--scale F] [--engine sqlite|pg] [--dir DIR] [--name NAME] [--keep]\n");
        return 2;
    }
    qputenv("KORVANE_TEST_ENGINE", engine.toUtf8());
    ServerAddress server = kvtest::testServer();
    QTemporaryDir temp;
    if (server.engine == Engine::Sqlite) {
        server.dataDir = value("--dir", temp.path());
        temp.setAutoRemove(!args.contains(QStringLiteral("--keep")) && server.dataDir == temp.path());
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
