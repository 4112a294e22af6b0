// Build step: writes the account-set template (an archive holding the schema and delivered rows).
#include "schema/archive.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvane-mktemplate <output file>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString tmp = out + QStringLiteral(".new");
    QFile::remove(tmp);
    int rc = 0;
    try {
        // The account set is made in a scratch file and written out as an archive like any backup,
        // with its manifest of digests.
        kv::Database db;
        QString error;
        if (!db.openFile(tmp, false, &error))
            throw kv::DbError(error);
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        kv::schema::createAccountSet(db);
        kv::archive::backup(db, out);
    } catch (const kv::DbError &e) {
        std::fprintf(stderr, "korvane-mktemplate: %s\n", e.what());
        rc = 1;
    }
    QFile::remove(tmp);
    return rc;
}
