// One of the computers of the concurrency test: audits, voids and reverse-audits its share of the
// documents, in an order of its own, on its own connection.
//   posting_worker <dataDir> <database> <worker> <documents>
// Exits with the number of operations that failed for any reason other than the document's state.
#include "shell/session.h"
#include "stock/posting/stockposting.h"
#include "testdb.h"

#include <QCoreApplication>
#include <cstdio>

using namespace kv;
using namespace kv::posting;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5)
        return 100;
    ServerAddress server = kvtest::testServer();
    if (server.engine == Engine::Sqlite)
        server.dataDir = QString::fromLocal8Bit(argv[1]);
    // The test is of what the programs leave behind, not of how long a save waits: on a busy machine
    // a disk flush can hold the write lock for seconds, so no lock wait may fail an operation here.
    server.lockTimeoutMs = 600000;
    Database db;
    QString error;
    if (!db.open(server, QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 101;
    }
    const int worker = QByteArray(argv[3]).toInt();
    const int documents = QByteArray(argv[4]).toInt();
    CurrentUser = Tsp_user{QStringLiteral("W%1").arg(worker), QStringLiteral("工%1").arg(worker), QString()};
    const QStringList stateTexts = {QStringLiteral("此单据已经审核!"), QStringLiteral("此单据还没有审核,不能进行反审操作!"),
                                    QStringLiteral("此单据已经作废,不能进行反审操作!"),
                                    QStringLiteral("此单据还没有审核,不能作废,如不需要请直接删除!"), QStringLiteral("此单据已经作废!")};
    int failures = 0;
    auto step = [&](const DocumentType &t, Op op, const QString &djbh) {
        const QString r = StatusOperations(db, t).apply(op, djbh);
        if (!r.isEmpty() && !stateTexts.contains(r)) {
            ++failures;
            std::fprintf(stderr, "worker %d %s: %s\n", worker, qPrintable(djbh), qPrintable(r));
        }
    };
    // Each worker walks the documents from its own start, with its own stride.
    const int stride = (worker % 2 == 0) ? 1 : documents - 1;
    for (int k = 0; k < documents; ++k) {
        const int n = (worker * (documents / 8) + k * stride) % documents;
        const bool in = n % 2 == 0;
        const DocumentType &t = DocumentTypes::get(in ? QStringLiteral("sprk") : QStringLiteral("spck"));
        const QString djbh = QStringLiteral("D%1").arg(n, 5, 10, QLatin1Char('0'));
        step(t, Op::Audit, djbh);
        switch (n % 4) {
        case 0: step(t, Op::Void, djbh); break;
        case 1: step(t, Op::ReverseAudit, djbh); break;
        case 2: step(t, Op::ReverseAudit, djbh); step(t, Op::Audit, djbh); break;
        default: break;
        }
    }
    return qMin(failures, 99);
}
