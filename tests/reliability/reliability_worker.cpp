// One operator's computer in the reliability tests, on its own connection.
//   reliability_worker mix <dataDir> <database> <worker> <operations> <seed>
//       saves, modifies, deletes, audits, reverse-audits and voids stock-ins, stock-outs and
//       stock-takes on the shared goods and warehouses, the given number of operations chosen by
//       the seed; prints its figures; exits with the number of operations that failed for any
//       reason but the document's state or a pending stock-take (at most 99).
//   reliability_worker crash <dataDir> <database> <worker> <staff.xls> <seed>
//       saves with audits, status operations, stock-takes audited, reverse-audited and audited
//       again, and staff imports of the workbook, without end: the test kills it.
//   reliability_worker counts <dataDir> <database> <worker> - <seed>
//       the stock-take's part of crash alone, without end: the test kills it.
#include "masterdata/staff/staffimport.h"
#include "reliafixture.h"
#include "stock/docs/documentlist.h"
#include "stock/posting/stockposting.h"
#include "stock/posting/stocktakereplace.h"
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
    const bool countsOnly = mode == QLatin1String("counts");
    const bool crash = countsOnly || mode == QLatin1String("crash");
    const qint64 operations = crash ? -1 : QByteArray(argv[5]).toLongLong();
    const QString workbook = crash ? QString::fromLocal8Bit(argv[5]) : QString();
    const quint32 seed = QByteArray(argv[6]).toUInt();
    CurrentUser = Tsp_user{QStringLiteral("W%1").arg(worker), QStringLiteral("工%1").arg(worker), QString()};
    posting::setReplaceStrategy(std::make_shared<posting::StockTakeReplace>());
    std::mt19937 rng(seed ^ quint32(worker * 7919));
    auto pick = [&](int n) { return int(rng() % quint32(n)); };

    qint64 saved = 0, modified = 0, deleted = 0, audited = 0, reversed = 0, voided = 0, imported = 0, refused = 0, failures = 0;
    qint64 counted = 0, countsAudited = 0, countsTakenBack = 0;  // stock-takes saved, audited, reverse-audited or voided
    auto failed = [&](const QString &what, const QString &text) {
        ++failures;
        std::fprintf(stderr, "worker %d (seed %u) %s: %s\n", worker, seed, qPrintable(what), qPrintable(text));
    };
    // Changes of the document's audit or void state so far, as the database's witness counts them.
    auto stateChanges = [&](const QString &djbh) {
        return db.scalar(QStringLiteral("SELECT count(*) FROM relia_state_change WHERE djbh = ?"), {djbh}).toLongLong();
    };
    // A modify or delete refused because another operator audited, voided or deleted the document
    // meanwhile: the stored header says so, or, when it was audited and taken back again between the
    // pick and the guarded update, the witness counted the changes (the header reads as before).
    auto changedMeanwhile = [&](const DocumentType &t, const QString &djbh, qint64 changesBefore) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT sfsh, sfzf FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
        return !q.next() || q.value(0).toString() == QLatin1String("Y") || q.value(1).toString() == QLatin1String("Y")
               || stateChanges(djbh) != changesBefore;
    };
    // 删除 of a document not audited, as the list does it; refused when another operator audited,
    // voided or deleted it meanwhile.
    auto remove = [&](const DocumentType &t, const QString &djbh, const QString &what) {
        const qint64 before = stateChanges(djbh);
        const DocumentListService::Result r = DocumentListService(db, t).remove(djbh, QStringLiteral("N"));
        if (r.ok)
            ++deleted;
        else if (r.message == kAuditedNoDelete || (r.message.startsWith(kDeleteFailed) && changedMeanwhile(t, djbh, before)))
            ++refused;
        else
            failed(what + djbh, r.message);
    };
    auto status = [&](const DocumentType &t, posting::Op op, const QString &djbh) {
        const QString r = posting::StatusOperations(db, t).apply(op, djbh);
        if (r.isEmpty()) {
            (op == posting::Op::Audit ? audited : op == posting::Op::ReverseAudit ? reversed : voided) += 1;
            if (t.stockEffect == StockEffect::Replace)
                (op == posting::Op::Audit ? countsAudited : countsTakenBack) += 1;
            return true;
        }
        // Refused by the state, or the document deleted meanwhile by another operator.
        if (relia::stateRefusals().contains(r) || !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).isValid())
            ++refused;
        else
            failed(djbh, r);
        return false;
    };
    // A document of the type in the given state ("pending": not audited; "audited": audited and
    // not voided; else any), picked by the seed; "" when there is none.
    auto anyDocument = [&](const DocumentType &t, const char *state) {
        const QString where = qstrcmp(state, "pending") == 0 ? QStringLiteral(" WHERE sfsh <> 'Y'")
                            : qstrcmp(state, "audited") == 0 ? QStringLiteral(" WHERE sfsh = 'Y' AND sfzf = 'N'") : QString();
        const QStringList numbers = [&] {
            QStringList out;
            QSqlQuery q = db.exec(QStringLiteral("SELECT djbh FROM %1%2 ORDER BY djbh").arg(t.headerTable(), where));
            while (q.next())
                out << q.value(0).toString();
            return out;
        }();
        return numbers.isEmpty() ? QString() : numbers.at(pick(int(numbers.size())));
    };
    // A count as an operator types it: one to three lines counted anew, sometimes a goods that had
    // no stock here added.
    auto counts = [&] {
        QList<QPair<int, double>> out;
        for (int i = 0, n = 1 + pick(3); i < n; ++i)
            out.append({pick(relia::kGoods), pick(15) + 0.5});
        return out;
    };
    auto additions = [&] {
        QList<QPair<int, double>> out;
        if (pick(3) == 0)
            out.append({pick(relia::kGoods), pick(10) + 0.25});
        return out;
    };
    // The stock-take's operations. In a crash run: a pending stock-take audited (or a new one saved
    // and audited at once), an audited one reverse-audited and audited again, or voided, so that the
    // kill lands inside the replacement of stock and inside its reversal.
    auto stockTake = [&](const DocumentType &t, int choice) {
        QString message;
        if (crash) {
            if (choice < 50) {
                QString djbh = anyDocument(t, "pending");
                if (djbh.isEmpty()) {
                    djbh = relia::saveStockTake(db, pick(relia::kWarehouses), counts(), additions(), &message);
                    if (djbh.isEmpty())
                        return failed(QStringLiteral("stock-take save"), message);
                    ++counted;
                }
                status(t, posting::Op::Audit, djbh);
            } else if (const QString djbh = anyDocument(t, "audited"); !djbh.isEmpty()) {
                if (choice < 85) {
                    if (status(t, posting::Op::ReverseAudit, djbh))
                        status(t, posting::Op::Audit, djbh);
                } else {
                    status(t, posting::Op::Void, djbh);
                }
            }
            return;
        }
        if (choice < 18) {
            if (relia::saveStockTake(db, pick(relia::kWarehouses), counts(), additions(), &message).isEmpty())
                failed(QStringLiteral("stock-take save"), message);
            else
                ++counted;
        } else if (choice < 45) {
            // Modify saves and deletes race the others' audits of the same stock-takes.
            const QString djbh = anyDocument(t, "pending");
            if (djbh.isEmpty())
                return;
            if (choice < 33) {
                const qint64 before = stateChanges(djbh);
                if (relia::modifyStockTake(db, djbh, counts(), additions(), &message))
                    ++modified;
                else if (changedMeanwhile(t, djbh, before))
                    ++refused;
                else
                    failed(QStringLiteral("stock-take modify ") + djbh, message);
            } else {
                remove(t, djbh, QStringLiteral("stock-take delete "));
            }
        } else {
            const posting::Op op = choice < 80 ? posting::Op::Audit : choice < 91 ? posting::Op::ReverseAudit : posting::Op::Void;
            const QString djbh = anyDocument(t, op == posting::Op::Audit ? "pending" : "audited");
            if (!djbh.isEmpty())
                status(t, op, djbh);
        }
    };
    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 op = 0; crash || op < operations; ++op) {
        const int kind = countsOnly ? 0 : pick(20);
        const DocumentType &t = DocumentTypes::get(kind < 3 ? QStringLiteral("sppd") : kind < 13 ? QStringLiteral("sprk") : QStringLiteral("spck"));
        const int choice = pick(100);
        try {
            if (t.stockEffect == StockEffect::Replace) {
                stockTake(t, choice);
            } else if (choice < 35) {
                // A new document of 2-5 lines on shared goods; in a crash run it is audited at once.
                QList<QPair<int, QString>> lines;
                const int n = 2 + pick(4), first = pick(relia::kGoods);
                for (int l = 0; l < n; ++l)
                    lines.append({(first + l * 5) % relia::kGoods, QString::number(1 + pick(9)) + QStringLiteral(".25")});
                QString message;
                // The remark keeps the warehouse it was saved in, so that a move shows in what is stored.
                const int warehouse = pick(relia::kWarehouses);
                const QString djbh = relia::saveDocument(db, t, warehouse, lines, &message, relia::warehouseName(warehouse));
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
                const QString djbh = anyDocument(t, "any");
                if (djbh.isEmpty())
                    continue;
                if (!crash && choice < 47) {
                    // A modify save of what the entry form loaded: one quantity changed, a line
                    // added, or the first removed; racing the others' audits of the same document
                    // and their modify saves (a line another took out refuses this one's save).
                    QString message;
                    bool stale = false;
                    const qint64 before = stateChanges(djbh);
                    const int kind = pick(3);
                    const bool ok = relia::modifyDocument(db, t, djbh, pick(relia::kWarehouses), kind, pick(relia::kGoods),
                                                          QString::number(1 + pick(9)) + QStringLiteral(".5"), &message, &stale);
                    if (ok)
                        ++modified;
                    else if (changedMeanwhile(t, djbh, before) || (stale && message == t.applyError()))
                        ++refused;
                    else
                        failed(QStringLiteral("modify ") + djbh, message);
                } else if (!crash && choice < 55) {
                    remove(t, djbh, QStringLiteral("delete "));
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
                "refused by state %lld, failed %lld; stock-takes saved %lld, audited %lld, taken back %lld\n",
                worker, saved, modified, deleted, audited, reversed, voided, imported, refused, failures, counted, countsAudited, countsTakenBack);
    return int(qMin<qint64>(failures, 99));
}
