// One operator's computer in the reliability tests, on its own connection.
//   reliability_worker mix <dataDir> <database> <worker> <operations> <seed>
//       saves, modifies, deletes, audits, reverse-audits and voids stock-ins and stock-outs on the
//       shared goods and warehouses, the given number of operations chosen by the seed; prints its
//       figures; exits with the number of operations that failed for any reason but the document's
//       state (at most 99).
//   reliability_worker crash <dataDir> <database> <worker> <staff.xls> <seed>
//       saves with audits, status operations and staff imports of the workbook, without end: the
//       test kills it.
#include "masterdata/staff/staffimport.h"
#include "reliafixture.h"
#include "stock/docs/documentlist.h"
#include "stock/posting/stockposting.h"
#include "testdb.h"

#include <QCoreApplication>
#include <cstdio>
#include <random>

using namespace kv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 7)
        return 100;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    ServerAddress server = kvtest::testServer();
    if (server.engine == Engine::Sqlite)
        server.dataDir = QString::fromLocal8Bit(argv[2]);
    // Eight operators on a busy machine may queue for a lock longer than an operator would be
    // kept waiting; here the wait (PostgreSQL's lock timeout, SQLite's busy timeout) is only a
    // guard against a hang.
    server.lockTimeoutMs = 120000;
    Database db;
    QString error;
    if (!db.open(server, QString::fromLocal8Bit(argv[3]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 101;
    }
    if (server.engine == Engine::Sqlite)
        db.exec(QStringLiteral("PRAGMA busy_timeout = 120000"));
    const int worker = QByteArray(argv[4]).toInt();
    const bool crash = mode == QLatin1String("crash");
    const qint64 operations = crash ? -1 : QByteArray(argv[5]).toLongLong();
    const QString workbook = crash ? QString::fromLocal8Bit(argv[5]) : QString();
    const quint32 seed = QByteArray(argv[6]).toUInt();
    CurrentUser = Tsp_user{QStringLiteral("W%1").arg(worker), QStringLiteral("工%1").arg(worker), QString()};
    std::mt19937 rng(seed ^ quint32(worker * 7919));
    auto pick = [&](int n) { return int(rng() % quint32(n)); };

    qint64 saved = 0, modified = 0, deleted = 0, audited = 0, reversed = 0, voided = 0, imported = 0, refused = 0, failures = 0;
    auto failed = [&](const QString &what, const QString &text) {
        ++failures;
        std::fprintf(stderr, "worker %d (seed %u) %s: %s\n", worker, seed, qPrintable(what), qPrintable(text));
    };
    // A modify or delete refused because another operator audited, voided or deleted the
    // document meanwhile: the stored header says so.
    auto changedMeanwhile = [&](const DocumentType &t, const QString &djbh) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT sfsh, sfzf FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
        return !q.next() || q.value(0).toString() == QLatin1String("Y") || q.value(1).toString() == QLatin1String("Y");
    };
    auto status = [&](const DocumentType &t, posting::Op op, const QString &djbh) {
        const QString r = posting::StatusOperations(db, t).apply(op, djbh);
        if (r.isEmpty()) {
            (op == posting::Op::Audit ? audited : op == posting::Op::ReverseAudit ? reversed : voided) += 1;
            return true;
        }
        // Refused by the state, or the document deleted meanwhile by another operator.
        if (relia::stateRefusals().contains(r) || !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).isValid())
            ++refused;
        else
            failed(djbh, r);
        return false;
    };
    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 op = 0; crash || op < operations; ++op) {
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
                if (!crash && choice < 47) {
                    // A modify save of what the entry form loaded: one quantity changed, a line
                    // added, or the first removed; racing the others' audits of the same document.
                    QString message;
                    const int kind = pick(3);
                    const bool ok = relia::modifyDocument(db, t, djbh, pick(relia::kWarehouses), kind, pick(relia::kGoods),
                                                          QString::number(1 + pick(9)) + QStringLiteral(".5"), &message);
                    if (ok)
                        ++modified;
                    else if (changedMeanwhile(t, djbh))
                        ++refused;
                    else
                        failed(QStringLiteral("modify ") + djbh, message);
                } else if (!crash && choice < 55) {
                    const DocumentListService::Result r = DocumentListService(db, t).remove(djbh, QStringLiteral("N"));
                    if (r.ok)
                        ++deleted;
                    else if (r.message == kAuditedNoDelete || (r.message == kDeleteFailed && changedMeanwhile(t, djbh)))
                        ++refused;
                    else
                        failed(QStringLiteral("delete ") + djbh, r.message);
                } else {
                    const posting::Op op = choice < 70 ? posting::Op::Audit : choice < 88 ? posting::Op::ReverseAudit : posting::Op::Void;
                    status(t, op, djbh);
                }
            }
        } catch (const DbError &e) {
            failed(QStringLiteral("database"), e.message());
        }
    }
    std::printf("worker %d: saved %lld, modified %lld, deleted %lld, audited %lld, reverse-audited %lld, voided %lld, imported %lld, "
                "refused by state %lld, failed %lld\n",
                worker, saved, modified, deleted, audited, reversed, voided, imported, refused, failures);
    return int(qMin<qint64>(failures, 99));
}
