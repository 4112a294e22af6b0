// One operator's computer in the reliability tests, on its own connection.
//   reliability_worker mix <dataDir> <database> <worker> <seconds>
//       saves, audits, reverse-audits and voids stock-ins and stock-outs on the shared goods and
//       warehouses until the time is up; prints its figures; exits with the number of operations
//       that failed for any reason but the document's state (at most 99).
//   reliability_worker crash <dataDir> <database> <worker> <staff.xls>
//       the same work plus staff imports of the workbook, without end: the test kills it.
#include "masterdata/staff/staffimport.h"
#include "reliafixture.h"
#include "stock/posting/stockposting.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

using namespace kv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 100;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    ServerAddress server = kvtest::testServer();
    if (server.engine == Engine::Sqlite)
        server.dataDir = QString::fromLocal8Bit(argv[2]);
    Database db;
    QString error;
    if (!db.open(server, QString::fromLocal8Bit(argv[3]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 101;
    }
    const int worker = QByteArray(argv[4]).toInt();
    const bool crash = mode == QLatin1String("crash");
    const qint64 limitMs = crash ? -1 : QByteArray(argv[5]).toLongLong() * 1000;
    const QString workbook = crash ? QString::fromLocal8Bit(argv[5]) : QString();
    CurrentUser = Tsp_user{QStringLiteral("W%1").arg(worker), QStringLiteral("工%1").arg(worker), QString()};
    std::mt19937 rng(std::random_device{}() ^ (worker * 7919));
    auto pick = [&](int n) { return int(rng() % quint32(n)); };

    qint64 saved = 0, audited = 0, reversed = 0, voided = 0, imported = 0, refused = 0, failures = 0;
    auto failed = [&](const QString &what, const QString &text) {
        ++failures;
        std::fprintf(stderr, "worker %d %s: %s\n", worker, qPrintable(what), qPrintable(text));
    };
    auto status = [&](const DocumentType &t, posting::Op op, const QString &djbh) {
        const QString r = posting::StatusOperations(db, t).apply(op, djbh);
        if (r.isEmpty()) {
            (op == posting::Op::Audit ? audited : op == posting::Op::ReverseAudit ? reversed : voided) += 1;
            return true;
        }
        if (relia::stateRefusals().contains(r))
            ++refused;
        else
            failed(djbh, r);
        return false;
    };
    QElapsedTimer timer;
    timer.start();
    std::printf("ready\n");
    std::fflush(stdout);
    while (crash || timer.elapsed() < limitMs) {
        const DocumentType &t = DocumentTypes::get(pick(5) < 3 ? QStringLiteral("sprk") : QStringLiteral("spck"));
        const int choice = pick(100);
        try {
            if (choice < 35) {
                // A new document of 2-5 lines on shared goods; in a crash run it is audited at once.
                QList<QPair<int, QString>> lines;
                const int n = 2 + pick(4), first = pick(relia::kGoods);
                for (int l = 0; l < n; ++l)
                    lines.append({(first + l * 5) % relia::kGoods, QString::number(1 + pick(9)) + QStringLiteral(".25")});
                QString message;
                const QString djbh = relia::saveDocument(db, t, pick(relia::kWarehouses), lines, &message);
                if (djbh.isEmpty()) {
                    failed(QStringLiteral("save"), message);
                    continue;
                }
                ++saved;
                if (crash)
                    status(t, posting::Op::Audit, djbh);
            } else if (crash && choice < 45) {
                staff::StaffSheet sheet;
                QString message;
                if (!sheet.open(workbook, &message)) {
                    failed(QStringLiteral("workbook"), message);
                    continue;
                }
                staff::ImportOptions options;
                options.askDuplicateName = false;
                staff::StaffImporter importer(db, options);
                importer.ask = [](const QString &) { return false; };
                const staff::ImportOutcome o = importer.run(sheet);
                if (!o.committed)
                    failed(QStringLiteral("import"), o.message);
                else
                    ++imported;
            } else {
                const QString djbh = db.scalar(QStringLiteral("SELECT djbh FROM %1 ORDER BY random() LIMIT 1").arg(t.headerTable())).toString();
                if (djbh.isEmpty())
                    continue;
                const posting::Op op = choice < 70 ? posting::Op::Audit : choice < 88 ? posting::Op::ReverseAudit : posting::Op::Void;
                status(t, op, djbh);
            }
        } catch (const DbError &e) {
            failed(QStringLiteral("database"), e.message());
        }
    }
    std::printf("worker %d: saved %lld, audited %lld, reverse-audited %lld, voided %lld, imported %lld, refused by state %lld, failed %lld\n",
                worker, saved, audited, reversed, voided, imported, refused, failures);
    return int(qMin<qint64>(failures, 99));
}
