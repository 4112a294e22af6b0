// korvane-generate: a large account set for the benchmarks on either engine.
//   korvane-generate [--small] [--scale F] [--engine sqlite|pg] [--dir DIR] [--name NAME] [--replace] [--keep] [--help]
// The embedded server keeps its files in DIR (default: a temporary folder, removed unless --keep);
// PostgreSQL is the server named by KORVANE_TEST_PG_HOST, _PORT, _USER and _PASSWORD. An account set
// NAME that exists already (the file NAME.db in DIR, or the database NAME) is left as it is and the
// run refused, unless --replace says to replace it (it keeps the name it is listed under). The set
// made is added to the server's list of account sets, as 创建账套 adds one, so that korvane and mendrel
// open it. Prints the row counts, the time and the stock check.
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

namespace {

int refuse(const QString &text, const kvbench::CommandLine &line)
{
    std::fprintf(stderr, "korvane-generate: %s\n\n%s", qPrintable(text), qPrintable(line.usage()));
    return 2;
}

// The embedded account set's file in dir, found whatever its letter case (the server's names are
// case-insensitive); empty when there is none.
QString embeddedFile(const QString &dir, const QString &name)
{
    const QStringList found = QDir(dir).entryList({name + QStringLiteral(".db")}, QDir::Files);
    return found.isEmpty() ? QString() : QDir(dir).filePath(found.first());
}

QString existsAlready(const QString &name, const QString &where)
{
    return QStringLiteral("the account set %1 exists already (%2); it is left as it is. Give --replace to replace it").arg(name, where);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvbench::CommandLine line(
        QStringLiteral("korvane-generate"),
        QStringLiteral("Makes a large account set for the benchmarks and adds it to the server's list of account sets "
                       "(sp_qrn_ztxxb), under its database name (a replaced one under the name it was listed under), so that "
                       "korvane and mendrel open it.\n"
                       "--engine sqlite: the embedded server in DIR; point KORVANE_DB_DIR at DIR (with --keep or --dir) "
                       "to open it there.\n"
                       "--engine pg reads the server from the environment: KORVANE_TEST_PG_HOST (required), "
                       "KORVANE_TEST_PG_PORT (default 5432), KORVANE_TEST_PG_USER (default sa) and "
                       "KORVANE_TEST_PG_PASSWORD; that role needs CREATEDB and write access to sp_qrn_ztxxb in the "
                       "database postgres (its owner, as for mendrel)."),
                              {{QStringLiteral("small"), {}, QStringLiteral("a small account set (scale 0.02)")},
                               {QStringLiteral("scale"), QStringLiteral("F"), QStringLiteral("the size as a factor of the full set, default 1")},
                               {QStringLiteral("engine"), QStringLiteral("engine"), QStringLiteral("the server, default sqlite"),
                                {QStringLiteral("sqlite"), QStringLiteral("pg")}},
                               {QStringLiteral("dir"), QStringLiteral("DIR"), QStringLiteral("the embedded server's folder, default a temporary one")},
                               {QStringLiteral("name"), QStringLiteral("NAME"), QStringLiteral("the database name, default kvbench")},
                               {QStringLiteral("replace"), {},
                                QStringLiteral("replace an existing account set NAME (its file in DIR, or its database on "
                                               "PostgreSQL): everything in it is deleted, the name it is listed under stays; "
                                               "without it an existing one is left untouched and nothing runs")},
                               {QStringLiteral("keep"), {}, QStringLiteral("keep the temporary folder")}});
    if (const auto end = line.parse(app.arguments()))
        return *end;
    bool scaleOk = true;
    const double scale = line.isSet(QStringLiteral("small")) ? 0.02 : line.value(QStringLiteral("scale"), QStringLiteral("1")).toDouble(&scaleOk);
    const QString engine = line.value(QStringLiteral("engine"), QStringLiteral("sqlite"));
    const QString name = line.value(QStringLiteral("name"), QStringLiteral("kvbench"));
    const bool replace = line.isSet(QStringLiteral("replace"));
    if (!scaleOk || scale <= 0)
        return refuse(QStringLiteral("the scale must be a number above 0"), line);
    if (!isSafeIdentifier(name))
        return refuse(QStringLiteral("the name must be a letter followed by letters or digits"), line);
    if (accountsets::isReservedDatabaseName(name))
        return refuse(QStringLiteral("the name %1 belongs to the server itself").arg(name), line);
    qputenv("KORVANE_TEST_ENGINE", engine.toUtf8());
    ServerAddress server = kvtest::testServer();
    QTemporaryDir temp;
    QString error;
    if (server.engine == Engine::Sqlite) {
        server.dataDir = line.value(QStringLiteral("dir"), temp.path());
        temp.setAutoRemove(!line.isSet(QStringLiteral("keep")) && server.dataDir == temp.path());
        QDir().mkpath(server.dataDir);
        // Refused before anything is written in DIR.
        if (const QString existing = embeddedFile(server.dataDir, name); !existing.isEmpty() && !replace)
            return refuse(existsAlready(name, existing), line);
    } else if (!kvtest::postgresAvailable()) {
        std::fprintf(stderr, "no PostgreSQL server configured (KORVANE_TEST_PG_HOST)\n");
        return 2;
    }
    const QString where = server.engine == Engine::Sqlite ? server.dataDir : QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    Database master;
    bool created = false;
    try {
        if (!master.open(server, Database::masterName(), &error))
            throw DbError(error);
        schema::ensureMasterTable(master);
        if (accountsets::nameTaken(master, name, name))
            return refuse(QStringLiteral("another account set on %1 is named %2 already; give another --name").arg(where, name), line);
        // A replaced account set keeps the name it is listed under: korvane's settings remember that
        // name, not the database's, and must still open it.
        accountsets::AccountSet entry{name, name, QStringLiteral("korvane-generate --scale %1").arg(scale)};
        if (accountsets::databaseExists(master, name)) {
            if (!replace)
                return refuse(existsAlready(name, where), line);
            QString listedAs = name;
            for (const accountsets::AccountSet &s : accountsets::list(master))
                if (sameText(s.sjkmc, name)) {
                    listedAs = s.sjkmc;
                    entry.ztmc = s.ztmc;
                }
            try {
                accountsets::remove(master, listedAs);
            } catch (const accountsets::InUse &) {
                std::fprintf(stderr, "korvane-generate: the account set %s (%s) is in use by another program; it is left as it is\n",
                             qPrintable(name), qPrintable(where));
                return 1;
            }
        }
        accountsets::createDatabase(master, name);
        created = true;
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
        accountsets::addToList(master, entry);
        if (server.engine == Engine::Sqlite && !temp.autoRemove())
            std::printf("# account set: %s\n", qPrintable(db.filePath()));
        return mismatches == 0 ? 0 : 1;
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // A half-made account set is no use to anybody: what this run made goes again.
        if (created) {
            try {
                accountsets::dropDatabase(master, name);
            } catch (const DbError &) {
            }
        }
        return 1;
    }
}
