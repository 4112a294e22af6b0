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
    try {
        {
            kv::Database db;
            QString error;
            if (!db.openFile(tmp, false, &error))
                throw kv::DbError(error);
            db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            kv::schema::createAccountSet(db);
        }
        QFile::remove(out);
        if (!QFile::rename(tmp, out))
            throw kv::DbError(QStringLiteral("cannot write ") + out);
    } catch (const kv::DbError &e) {
        std::fprintf(stderr, "korvane-mktemplate: %s\n", e.what());
        QFile::remove(tmp);
        return 1;
    }
    return 0;
}
