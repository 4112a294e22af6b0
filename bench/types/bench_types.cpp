// Every document type on two years of the generated account set (generator.h), from one table of
// types: the returns and exchanges, requisitions, gifts, borrowing and lending, transfer, loss,
// overage and the stock-take. Each type's scenarios, each against the same rows read or written by
// hand-written SQL in turn in the same run (the median of each side's rounds):
// - types-<code>-list: the list's opening statement into its grid (the newest 100 headers and the
//   lines of the first);
// - types-<code>-save: the save of a new document of 100 lines (--small 20) through the document save,
//   against the same header and lines inserted by hand in one transaction;
// - types-<code>-status: 审核 then 反审 of an open document through the type's status service,
//   against the two guarded header updates;
// - types-<code>-report: the summary report over the two years into its report form.
// The stock-take's save and audit replace a warehouse's stock and are measured by the stock-take's
// own benchmark; here it has its list and report.
//   korvane-bench-types [--small] [--engine sqlite|pg|all] [--plans]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "benchsupport.h"
#include "generator.h"

#include "loans/loanforms.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "shell/session.h"
#include "stock/adjust/records/recordforms.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentsave.h"
#include "stock/docs/documentstatus.h"
#include "stock/family/goodslineinsert.h"
#include "stock/posting/statusadapter.h"
#include "stock/reports/reportforms.h"
#include "stock/reports/tradereports.h"
#include "platform/nextrow.h"

#include <QApplication>
#include <QSqlRecord>
#include <cstdio>
#include <memory>

using namespace kv;
using namespace kvbench;

namespace {

bool gPlans = false;
bool gSmall = false;
const QDate kLastDay(2025, 12, 31);

// The types measured here; the stock-in, stock-out, orders, receipts and shipments have their own
// programs (docs, posting, stockreports, analysis).
const char *const kTypes[] = {"cgth", "cghh", "xsth", "xshh", "lyd", "lyghd", "jrd", "jrghd", "jcd",
                              "jcghd", "hzd", "zsd", "spdb", "spbs", "spby", "sppd"};

QByteArray scenario(const DocumentType &t, const char *what)
{
    return QStringLiteral("types-%1-%2").arg(t.code, QString::fromLatin1(what)).toUtf8();
}

// Answers Yes to the status services' questions and keeps what they showed.
class YesDialogs : public DialogService {
public:
    explicit YesDialogs() : m_previous(&DialogService::instance()) { DialogService::install(this); }
    ~YesDialogs() override { DialogService::install(m_previous); }
    void information(QWidget *, const QString &text, const QString &) override { shown << text; }
    bool question(QWidget *, const QString &, const QString &) override { return true; }
    bool saveFile(QWidget *, FileDialogState &) override { return false; }
    bool openFile(QWidget *, FileDialogState &) override { return false; }
    QStringList shown;

private:
    DialogService *m_previous;
};

bool listScenario(const QString &engine, Database &db, const DocumentType &t)
{
    const QByteArray name = scenario(t, "list");
    const QString hand = QStringLiteral("SELECT * FROM %1 ORDER BY kv_fold(djbh) DESC LIMIT 100").arg(t.headerTable());
    const QString handLines = QStringLiteral("SELECT * FROM %1 WHERE djbh = ? ORDER BY id").arg(t.lineTable());
    QList<QVariantList> headers, lines;
    auto byHand = [&] {
        headers = keepAll(db, hand);
        lines = headers.isEmpty() ? QList<QVariantList>() : keepAll(db, handLines, {headers.first().first()});
    };
    DocumentListForm list(t, db);
    bool ran = true;
    const Medians m = inTurn(name.constData(), engine, gSmall ? 3 : 5, [&] { ran &= list.runQuery(DocumentQuery::newestSql(t), {}); }, byHand,
                             byHand);
    report(name.constData(), engine, m.ours, m.floor);
    if (gPlans)
        printPlan(db, name.constData(), DocumentQuery::newestSql(t), {});
    const QString first = headers.isEmpty() ? QString() : headers.first().first().toString();
    if (!ran || headers.isEmpty() || list.headerGrid()->rowCount() != headers.size() || list.lineGrid()->rowCount() != lines.size()
        || list.headerGrid()->value(0, QStringLiteral("djbh")).toString() != first) {
        std::printf("# %s %s showed %d headers and %d lines, by hand %d and %d\n", name.constData(), qPrintable(engine),
                    list.headerGrid()->rowCount(), list.lineGrid()->rowCount(), int(headers.size()), int(lines.size()));
        return false;
    }
    return true;
}

// The header of a new document as its entry form would hold it, with the type's own block.
DocumentHeaderInput headerInput(Database &db, const DocumentType &t)
{
    DocumentHeaderInput in;
    in.date = kLastDay;
    in.handlerCode = db.scalar(QStringLiteral("SELECT rybh FROM sp_ryb ORDER BY rybh LIMIT 1")).toString();
    if (!t.warehouseLabel.isEmpty())
        in.warehouse = db.scalar(QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ckbh LIMIT 1")).toString();
    if (t.twoWarehouses) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT ckmc FROM sp_ckb ORDER BY ckbh LIMIT 2"));
        nextRow(q);
        in.extra.insert(QStringLiteral("ckckmc"), q.value(0));
        nextRow(q);
        in.extra.insert(QStringLiteral("rkckmc"), q.value(0));
    }
    if (!t.departmentLabel.isEmpty()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT bmbh, bmmc FROM sp_bmb ORDER BY bmbh LIMIT 1"));
        nextRow(q);
        in.extra.insert(QStringLiteral("bmbh"), q.value(0));
        in.extra.insert(QStringLiteral("bmmc"), q.value(1));
    }
    if (!t.partnerNoun.isEmpty()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT wldwbh, xm, id FROM sp_wldw_lxrb ORDER BY id LIMIT 1"));
        nextRow(q);
        in.partnerCode = q.value(0).toString();
        in.contactText = QStringLiteral("%1【%2】").arg(q.value(1).toString(), q.value(2).toString());
        in.contactItems = {in.contactText};
    }
    in.remark = QStringLiteral("备注");
    return in;
}

// The save of one document of `count` lines: the document save (number, header, lines in one
// transaction) against the very values it writes inserted by hand (the header by a prepared
// statement, the lines in multi-row inserts) in one transaction, under numbers of its own. The
// checks before the save are not timed; both sides must write the same lines.
bool saveScenario(const QString &engine, Database &db, const DocumentType &t, int count)
{
    const QByteArray name = scenario(t, "save");
    DocumentLines lines(db, t);
    QSqlQuery goods = db.exec(QStringLiteral("SELECT * FROM sp_spb ORDER BY spbh LIMIT ?"), {count});
    while (nextRow(goods)) {
        GoodsRow g;
        for (int i = 0; i < goods.record().count(); ++i)
            g.values.insert(goods.record().fieldName(i).toLower(), goods.value(i));
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, g, t.defaultPriceSource, QString()));
        lines.edit(lines.size() - 1, QStringLiteral("sl"), QStringLiteral("3"));
    }
    const DocumentHeaderInput in = headerInput(db, t);
    std::unique_ptr<HeaderBlock> block(DocumentExtensions::createHeaderBlock(t));
    DocumentSaveService save(db, t);
    save.setHeaderBlock(block.get());
    CheckedHeader checked;
    const SaveCheck c = save.check(in, lines, &checked);
    if (!c.ok || lines.size() != count) {
        std::printf("# %s %s: %d lines, check: %s\n", name.constData(), qPrintable(engine), lines.size(), qPrintable(c.message));
        return false;
    }
    HandDocumentSave hand = HandDocumentSave::of(db, t, save, in, checked, lines);
    auto handSave = [&] { hand.save(); };
    QStringList saved;
    QString failed;
    auto ours = [&] {
        const auto r = save.saveNew(in, checked, lines);
        if (!r.ok)
            failed = r.message;
        saved << r.number;
    };
    const Medians m = inTurn(name.constData(), engine, gSmall ? 3 : 5, ours, handSave, handSave);
    report(name.constData(), engine, m.ours, m.floor);
    if (!failed.isEmpty()) {
        std::printf("# %s %s: %s\n", name.constData(), qPrintable(engine), qPrintable(failed));
        return false;
    }
    const QStringList first = hand.linesOf(saved.value(0));
    bool ok = first.size() == count && sameRows(name.constData(), engine, first, hand.linesOf(hand.numbers().value(0)));
    // Every save wrote its whole document.
    for (const QString &djbh : saved)
        ok &= db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE djbh = ?").arg(t.lineTable()), {djbh}).toInt() == count;
    // Leave the account set as generated for the other scenarios.
    for (const QStringList &numbers : {saved, hand.numbers()})
        for (const QString &djbh : numbers) {
            db.exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t.lineTable()), {djbh});
            db.exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
        }
    return ok;
}

// 审核 and 反审 of the newest open document: the type's status service (checks, question, guarded
// write) against the same two guarded updates, each a statement of its own.
bool statusScenario(const QString &engine, Database &db, const DocumentType &t)
{
    const QByteArray name = scenario(t, "status");
    const QString djbh = db.scalar(QStringLiteral("SELECT djbh FROM %1 WHERE sfsh = ? AND sfzf = ? ORDER BY kv_fold(djbh) DESC LIMIT 1")
                                       .arg(t.headerTable()),
                                   {QStringLiteral("N"), QStringLiteral("N")})
                             .toString();
    if (djbh.isEmpty()) {
        std::printf("# %s %s: no open document\n", name.constData(), qPrintable(engine));
        return false;
    }
    const QString state = QStringLiteral("SELECT sfsh, shrbh, shrxm, shrq, sfzf FROM %1 WHERE djbh = ?").arg(t.headerTable());
    const QStringList before = rowTexts(db, state, {djbh});
    YesDialogs yes;
    std::unique_ptr<DocumentStatusService> service = DocumentStatusServices::forType(t);
    StatusRow row{true, djbh, QStringLiteral("N"), QStringLiteral("N"), QString()};
    bool ok = true;
    QStringList audited;
    // The audited state is read between the two operations once, outside the timed rounds.
    bool look = false;
    auto ours = [&] {
        row.sfsh = QStringLiteral("N");
        ok &= service->run(db, t, StatusOp::Audit, row);
        if (look)
            audited = rowTexts(db, QStringLiteral("SELECT sfsh, shrbh FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
        row.sfsh = QStringLiteral("Y");
        ok &= service->run(db, t, StatusOp::ReverseAudit, row);
    };
    const QString audit = QStringLiteral("UPDATE %1 SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = ? WHERE djbh = ? AND sfsh <> 'Y'").arg(t.headerTable());
    const QString reverse =
        QStringLiteral("UPDATE %1 SET sfsh = 'N', shrbh = '', shrxm = '', shrq = NULL WHERE djbh = ? AND sfsh <> 'N' AND sfzf <> 'Y'").arg(t.headerTable());
    // Each guarded update is one statement, and so a transaction of its own.
    auto hand = [&] {
        ok &= db.execAffected(audit, {CurrentUser.czybh, CurrentUser.czyxm, QDateTime::currentDateTime(), djbh}) == 1;
        ok &= db.execAffected(reverse, {djbh}) == 1;
    };
    const Medians m = inTurn(name.constData(), engine, gSmall ? 5 : 9, ours, hand, hand);
    report(name.constData(), engine, m.ours, m.floor);
    look = true;
    ours();
    const QStringList after = rowTexts(db, state, {djbh});
    // Audited by the administrator in between; back to open, as the hand-written side leaves it.
    const QStringList open = rowTexts({{QStringLiteral("N"), QString(), QString(), QVariant(), QStringLiteral("N")}});
    if (!ok || !yes.shown.isEmpty() || audited != rowTexts({{QStringLiteral("Y"), CurrentUser.czybh}}) || after != open) {
        std::printf("# %s %s: ok %d, shown %s, audited %s, before %s, after %s\n", name.constData(), qPrintable(engine), int(ok),
                    qPrintable(yes.shown.join(QLatin1Char('/'))), qPrintable(audited.join(QLatin1Char('/'))),
                    qPrintable(before.join(QLatin1Char('/'))), qPrintable(after.join(QLatin1Char('/'))));
        return false;
    }
    return true;
}

// The summary over the two years: the report form's run of its statement into the grid against the
// same per-goods sums by hand. The rows must be the same: goods, quantity and amount of each.
bool reportScenario(const QString &engine, Database &db, const DocumentType &t, const QDate &first)
{
    const QByteArray name = scenario(t, "report");
    const bool take = t.lineLayout == LineLayout::StockTake;
    const ReportPeriod period = ReportPeriod::between(first, kLastDay);
    std::unique_ptr<DocumentReportForm> form;
    ReportSql ours;
    if (take) {
        ReportCriteria c;
        c.period = period;
        form = std::make_unique<DocumentReportForm>(t, ReportKind::Summary, db);
        ours = ReportQueries::summary(t, db.dialect(), c);
    } else {
        TradeCriteria c;
        c.period = period;
        form = std::make_unique<TradeReportForm>(t.code, ReportKind::Summary, db);
        ours = TradeReportQueries::summary(t, db.dialect(), c);
    }
    const QString where = QStringLiteral(" WHERE a.sfzf = ? AND a.kdrq >= ? AND a.kdrq < ? "
                                         "GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz ORDER BY b.spbh COLLATE kv_name NULLS FIRST");
    const QVariantList params{QStringLiteral("N"), period.a(), period.b()};
    QString hand;
    QStringList compared;  // the grid's fields of the hand-written columns compared
    if (take) {
        hand = QStringLiteral("SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, sum(b.qcsl) AS sumqcsl, sum(b.kcsl) AS sumkcsl, "
                              "sum(b.pdsl) AS sumpdsl, sum(b.sysl) AS sumsysl, sum(b.qcje) AS sumqcje, sum(b.kcje) AS sumkcje, "
                              "sum(b.pdje) AS sumpdje, sum(b.syje) AS sumsyje FROM %1 a JOIN %2 b ON a.djbh = b.djbh "
                              "LEFT JOIN sp_spb c ON b.spbh = c.spbh")
                   .arg(t.headerTable(), t.lineTable())
             + where;
        compared = {QStringLiteral("spbh"), QStringLiteral("sumkcsl"), QStringLiteral("sumpdsl"), QStringLiteral("sumsyje")};
    } else {
        const bool stored = t.lineLayout != LineLayout::Plain;
        const QString q = stored ? QStringLiteral("b.kcsl")
                                 : QStringLiteral("b.sl*(CASE WHEN d.sntwo IS NULL THEN 1 ELSE d.sntwo END)/(CASE WHEN d.snone IS NULL THEN 1 ELSE d.snone END)");
        hand = QStringLiteral("SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, COALESCE(sum(b.je), 0) AS sumwqsje, "
                              "COALESCE(sum(%1), 0) AS sumsl, sum(b.je) / NULLIF(sum(%1), 0) AS avgwqsdj FROM %2 a JOIN %3 b ON a.djbh = b.djbh "
                              "LEFT JOIN sp_spb c ON kv_fold(b.spbh) = kv_fold(c.spbh)")
                   .arg(q, t.headerTable(), t.lineTable())
             + (stored ? QString() : QStringLiteral(" LEFT JOIN sp_sp_dwb d ON kv_fold(b.spbh) = kv_fold(d.spbh) AND kv_fold(b.spdwmc) = kv_fold(d.dwmc)"))
             + where;
        compared = {QStringLiteral("spbh"), QStringLiteral("sumsl"), QStringLiteral("sumwqsje")};
    }
    if (!ours.ok) {
        std::printf("# %s %s: %s\n", name.constData(), qPrintable(engine), qPrintable(ours.message));
        return false;
    }
    QList<QVariantList> rows;
    bool ran = true;
    auto mine = [&] {
        form->grid->setRows(RowSet());
        ran &= form->runQuery(ours, form.get());
    };
    auto byHand = [&] { rows = keepAll(db, hand, params); };
    auto productByHand = [&] { keepAll(db, ours.sql, ours.params); };
    const Medians m = inTurn(name.constData(), engine, gSmall ? 3 : 5, mine, byHand, productByHand);
    report(name.constData(), engine, m.ours, m.floor);
    if (gPlans)
        printPlan(db, name.constData(), ours.sql, ours.params);
    QList<QVariantList> shown, expected;
    QSqlQuery probe = db.exec(hand + QStringLiteral(" LIMIT 0"), params);
    QList<int> at;
    for (const QString &f : compared)
        at << probe.record().indexOf(f);
    for (int i = 0; i < form->grid->rowCount(); ++i) {
        QVariantList r;
        for (const QString &f : compared)
            r << form->grid->value(i, f);
        shown << r;
    }
    for (const QVariantList &row : rows) {
        QVariantList r;
        for (int i : at)
            r << row.value(i);
        expected << r;
    }
    return ran && !rows.isEmpty() && sameRows(name.constData(), engine, rowTexts(shown), rowTexts(expected));
}

bool run(const QString &engine, Database &db)
{
    GenerateSize size = GenerateSize::scaled(gSmall ? 0.02 : 1.0);
    size.lastDay = kLastDay;
    QElapsedTimer filling;
    filling.start();
    const GenerateResult generated = generate(db, size);
    const qint64 bad = stockMismatches(db);
    std::printf("# %s: %lld headers (%lld stock-takes), %lld lines generated in %.1f s; stock mismatches %lld\n", qPrintable(engine),
                generated.headers, generated.stockTakes, generated.lines, filling.elapsed() / 1000.0, bad);
    std::fflush(stdout);
    bool ok = bad == 0;
    const QDate first = kLastDay.addDays(-(size.days - 1));
    for (const char *code : kTypes) {
        const DocumentType &t = DocumentTypes::get(QString::fromLatin1(code));
        std::printf("# %s %s: %lld documents, %lld lines\n", qPrintable(engine), code,
                    db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.headerTable())).toLongLong(),
                    db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t.lineTable())).toLongLong());
        ok &= listScenario(engine, db, t);
        if (t.stockEffect != StockEffect::Replace) {
            ok &= saveScenario(engine, db, t, gSmall ? 20 : 100);
            ok &= statusScenario(engine, db, t);
        }
        ok &= reportScenario(engine, db, t, first);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    purchase::registerPurchaseForms();
    sales::registerSalesForms();
    loans::registerLoanForms();
    adjust::registerRecordForms();
    registerStockTakeForms();
    registerStockPosting();
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        gPlans = options.plans;
        gSmall = options.small;
        return run(engine, db);
    });
}
