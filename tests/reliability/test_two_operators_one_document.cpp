// Two operators, each on a connection of their own, open the same stored document, change it on
// their forms and save one after the other: lines changed, deleted and added, the header alone, and
// one line's unit, quantity, price and remark by different operators. After every save the header's
// total is the sum of the stored amounts and every stored line keeps its type's line rules (amount =
// quantity x price, stock quantity = quantity in the stock unit); the audit that follows posts what
// the stored lines say. A remark from one operator and a quantity from the other both survive; of two
// changes to one line's figures the last save stands whole. First a table of hand-worked cases, then
// seeded rounds of random edits against the rule; KORVANE_TEST_SEED runs another seed, and it is
// printed with every failure.
#include "docfixture.h"
#include "stock/docs/documentsave.h"
#include "stock/posting/stockposting.h"
#include "stock/trade/tradedocs.h"
#include "testdb.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QtTest>
#include <cmath>

using namespace kv;

namespace {

const QString kWarehouse = QStringLiteral("一号仓");
const QStringList kGroup = {"spdwmc", "sl", "dj", "je", "kcsl"};

QList<QVariantMap> storedLines(Database &db, const DocumentType &t, const QString &djbh) { return docfx::storedLines(db, t.lineTable(), djbh); }

DocumentHeaderInput header(const DocumentType &t, const QString &remark)
{
    DocumentHeaderInput in;
    in.date = QDate(2025, 2, 1);
    in.handlerCode = QStringLiteral("RY01");
    if (!t.warehouseLabel.isEmpty())
        in.warehouse = kWarehouse;
    if (!t.typeColumn.isEmpty()) {
        in.typeText = t.stockEffect == StockEffect::Add ? QStringLiteral("采购入库") : QStringLiteral("销售出库");
        in.typeItems = {in.typeText};
    }
    in.remark = remark;
    return in;
}

void appendGoods(Database &db, DocumentLines &lines, const QString &spbh, const QString &sl, const QString &djbh)
{
    lines.appendLine(GoodsLineInsert::lineFields(lines.type(), djbh.isEmpty() ? EntryKind::AddButton : EntryKind::ModifyButton,
                                                 docfx::goods(db, spbh), QStringLiteral("2"), djbh));
    lines.edit(lines.size() - 1, QStringLiteral("sl"), sl);
}

QString newDocument(Database &db, const DocumentType &t, const QList<QPair<QString, QString>> &goodsAndQuantities)
{
    DocumentLines lines(db, t);
    for (const auto &[spbh, sl] : goodsAndQuantities)
        appendGoods(db, lines, spbh, sl, QString());
    DocumentSaveService s(db, t);
    const DocumentHeaderInput in = header(t, QStringLiteral("原备注"));
    CheckedHeader checked;
    if (!s.check(in, lines, &checked).ok)
        return QString();
    return s.saveNew(in, checked, lines).number;
}

// One operator's modify form over the document as it was stored when the form opened.
struct Operator {
    Operator(Database &db, const DocumentType &t, const QString &djbh) : db(db), t(t), djbh(djbh), lines(db, t)
    {
        lines.setDocumentNumber(djbh);
        lines.load(storedLines(db, t, djbh));
        in = header(t, db.scalar(QStringLiteral("SELECT bz FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString());
    }
    // One edit as the grid or a header box makes it: "qty 0 3", "unit 0 箱", "price 0 10",
    // "bz 0 text", "del 1", "add SP02 2", "head text".
    void edit(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList w = step.trimmed().split(QLatin1Char(' '));
            const int row = w.value(1).toInt();
            if (w[0] == "qty") lines.edit(row, "sl", w[2]);
            else if (w[0] == "unit") lines.edit(row, "spdwmc", w[2]);
            else if (w[0] == "price") lines.edit(row, "dj", w[2]);
            else if (w[0] == "bz") lines.edit(row, "bz", w[2]);
            else if (w[0] == "del") lines.remove(row);
            else if (w[0] == "add") appendGoods(db, lines, w[1], w[2], djbh);
            else if (w[0] == "head") in.remark = w[1];
            else QFAIL(qPrintable("unknown edit " + step));
        }
    }
    DocumentSaveService::Result save()
    {
        DocumentSaveService s(db, t);
        CheckedHeader checked;
        const SaveCheck c = s.check(in, lines, &checked);
        if (!c.ok)
            return {false, c.message, {}};
        return s.saveModify(djbh, in, checked, lines);
    }
    Database &db;
    const DocumentType &t;
    QString djbh;
    DocumentLines lines;
    DocumentHeaderInput in;
};

double cents(double v) { return std::round(v * 100) / 100; }

// Whether the form changed a stored line's figures (unit, quantity, price, amount, stock quantity),
// or its remark.
bool changedFigures(const DocumentLines::Line &l)
{
    if (l.values.value("spdwmc").toString() != l.original.value("spdwmc").toString())
        return true;
    for (const QString &f : kGroup)
        if (f != "spdwmc" && l.values.contains(f) && l.values.value(f).toDouble() != l.original.value(f).toDouble())
            return true;
    return false;
}
bool changedRemark(const DocumentLines::Line &l) { return l.values.value("bz").toString() != l.original.value("bz").toString(); }

// The stock units of the fixture's goods: 1 箱 of SP01 is 12 个, 3 包 are 2; SP02 has no unit rows,
// so its quantity stays as it is in any unit.
double stockRate(const QString &spbh, const QString &unit)
{
    if (spbh == "SP01" && unit == QStringLiteral("箱"))
        return 12;
    if (spbh == "SP01" && unit == QStringLiteral("包"))
        return 2.0 / 3;
    return 1;
}

// What must hold after every save, as a list of faults (empty when all is well): the total is the
// sum of the stored amounts; each line's amount is its quantity times its price, and (stock
// documents) its stock quantity its quantity in the stock unit.
QStringList faults(Database &db, const DocumentType &t, const QString &djbh)
{
    QStringList out;
    double sum = 0;
    for (const QVariantMap &l : storedLines(db, t, djbh)) {
        const double sl = l.value("sl").toDouble(), dj = l.value("dj").toDouble(), je = l.value("je").toDouble();
        sum += je;
        const QString name = QStringLiteral("line %1 (%2 %3 %4)").arg(l.value("id").toString(), l.value("spbh").toString(), l.value("sl").toString(),
                                                                        l.value("spdwmc").toString());
        if (std::fabs(je - cents(sl * dj)) > 1e-9)
            out << QStringLiteral("%1: je %2, not %3 x %4").arg(name).arg(je).arg(sl).arg(dj);
        if (t.lineLayout == LineLayout::Stock) {
            const double kcsl = l.value("kcsl").toDouble();
            const double want = cents(sl * stockRate(l.value("spbh").toString(), l.value("spdwmc").toString()));
            if (std::fabs(kcsl - want) > 1e-9)
                out << QStringLiteral("%1: kcsl %2, not %3").arg(name).arg(kcsl).arg(want);
        }
    }
    const double ze = db.scalar(QStringLiteral("SELECT ze FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toDouble();
    if (std::fabs(ze - cents(sum)) > 1e-9)
        out << QStringLiteral("ze %1, the lines sum to %2").arg(ze).arg(cents(sum));
    return out;
}

QHash<QString, double> stock(Database &db)
{
    QHash<QString, double> s;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, kcsl FROM sp_spkcb WHERE ckbh = 'CK01'"));
    while (q.next())
        s.insert(q.value(0).toString(), q.value(1).toDouble());
    return s;
}

// Audits the document and returns the faults of its posting: each goods' stock moved by the stored
// lines' stock quantities of that goods (added by a stock-in, taken off by a stock-out, untouched by
// a type without stock effect).
QStringList auditFaults(Database &db, const DocumentType &t, const QString &djbh)
{
    const QHash<QString, double> before = stock(db);
    const QString refused = posting::StatusOperations(db, t).apply(posting::Op::Audit, djbh);
    if (!refused.isEmpty())
        return {QStringLiteral("audit refused: ") + refused};
    const QHash<QString, double> after = stock(db);
    QHash<QString, double> moved;
    const double sign = t.stockEffect == StockEffect::Add ? 1 : t.stockEffect == StockEffect::Subtract ? -1 : 0;
    for (const QVariantMap &l : storedLines(db, t, djbh))
        moved[l.value("spbh").toString()] += sign * l.value("kcsl").toDouble();
    QStringList out;
    QSet<QString> goodsCodes(before.keyBegin(), before.keyEnd());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        goodsCodes.insert(it.key());
    for (auto it = moved.cbegin(); it != moved.cend(); ++it)
        goodsCodes.insert(it.key());
    for (const QString &g : goodsCodes) {
        const double d = after.value(g) - before.value(g);
        if (std::fabs(d - moved.value(g)) > 1e-9)
            out << QStringLiteral("audit moved %1 by %2, the lines say %3").arg(g).arg(d).arg(moved.value(g));
    }
    return out;
}

// A stored line as "spbh unit sl dj je kcsl bz" ("-" for an empty remark; no kcsl without stock units).
QString lineText(const DocumentType &t, const QVariantMap &l)
{
    QStringList w{l.value("spbh").toString(), l.value("spdwmc").toString(), QString::number(l.value("sl").toDouble()),
                  QString::number(l.value("dj").toDouble()), QString::number(l.value("je").toDouble())};
    if (t.lineLayout == LineLayout::Stock)
        w << QString::number(l.value("kcsl").toDouble());
    const QString bz = l.value("bz").toString();
    w << (bz.isEmpty() ? QStringLiteral("-") : bz);
    return w.join(QLatin1Char(' '));
}

// The hand-worked expectation in the same form; its kcsl (the sixth word) dropped for a type
// without stock units.
QStringList expectedText(const DocumentType &t, const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines) {
        QStringList w = l.split(QLatin1Char(' '));
        if (t.lineLayout != LineLayout::Stock)
            w.removeAt(5);
        out << w.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

class TestTwoOperatorsOneDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerTradeExtensions(QStringLiteral("cgdd")); }
    void init() { docfx::asAdministrator(); }

    void handWorked_data();
    void handWorked();
    void seededRounds_data();
    void seededRounds();
};

void TestTwoOperatorsOneDocument::handWorked_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("first");   // the operator who saves first, and their edits
    QTest::addColumn<QString>("second");  // the one who saves after them, on the same stored state
    QTest::addColumn<bool>("secondSaves");
    QTest::addColumn<QStringList>("lines");  // "spbh unit sl dj je kcsl bz" in id order
    QTest::addColumn<QString>("remark");     // the header's
    // The document: SP01 1 个 at 2.5 and SP02 1 个 at 2, remark 原备注.
    const QString sp02 = "SP02 个 1 2 2 1 -";
    struct Case { const char *name, *first, *second; bool saves; QStringList lines; const char *remark; };
    const QList<Case> cases = {
        {"different lines", "qty 0 3", "qty 1 4", true, {"SP01 个 3 2.5 7.5 3 -", "SP02 个 4 2 8 4 -"}, "原备注"},
        {"a line deleted, another changed", "del 1", "qty 0 3", true, {"SP01 个 3 2.5 7.5 3 -"}, "原备注"},
        {"a line added, another changed", "add SP02 2", "qty 0 3", true, {"SP01 个 3 2.5 7.5 3 -", sp02, "SP02 个 2 2 4 2 -"}, "原备注"},
        {"both add lines", "add SP02 2", "add SP01 3", true,
         {"SP01 个 1 2.5 2.5 1 -", sp02, "SP02 个 2 2 4 2 -", "SP01 个 3 2.5 7.5 3 -"}, "原备注"},
        {"header only after a line change", "qty 0 3", "head 乙的备注", true, {"SP01 个 3 2.5 7.5 3 -", sp02}, "乙的备注"},
        {"header only before a line change", "head 甲的备注", "qty 0 3", true, {"SP01 个 3 2.5 7.5 3 -", sp02}, "原备注"},
        {"unit, then quantity of one line", "unit 0 箱", "qty 0 5", true, {"SP01 个 5 2.5 12.5 5 -", sp02}, "原备注"},
        {"quantity, then unit of one line", "qty 0 5", "unit 0 箱", true, {"SP01 箱 1 2.5 2.5 12 -", sp02}, "原备注"},
        {"price, then quantity of one line", "price 0 10", "qty 0 4", true, {"SP01 个 4 2.5 10 4 -", sp02}, "原备注"},
        {"quantity, then price of one line", "qty 0 4", "price 0 10", true, {"SP01 个 1 10 10 1 -", sp02}, "原备注"},
        {"remark, then quantity of one line", "bz 0 甲的备注", "qty 0 4", true, {"SP01 个 4 2.5 10 4 甲的备注", sp02}, "原备注"},
        {"quantity, then remark of one line", "qty 0 4", "bz 0 乙的备注", true, {"SP01 个 4 2.5 10 4 乙的备注", sp02}, "原备注"},
        {"unit and remark, then quantity", "unit 0 包; bz 0 甲的备注", "qty 0 2", true, {"SP01 个 2 2.5 5 2 甲的备注", sp02}, "原备注"},
        {"quantity, then unit and remark", "qty 0 2", "unit 0 包; bz 0 乙的备注", true, {"SP01 包 1 2.5 2.5 0.67 乙的备注", sp02}, "原备注"},
        {"a changed line deleted", "qty 0 3", "del 0", true, {sp02}, "原备注"},
        // The second form changed or deleted a line that is gone: its whole save is refused.
        {"a deleted line changed", "del 0", "qty 0 3; qty 1 6", false, {sp02}, "原备注"},
        {"one line deleted twice", "del 0", "del 0; head 乙的备注", false, {sp02}, "原备注"},
    };
    for (const char *code : {"sprk", "spck", "cgdd"})
        for (const Case &c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(code, c.name)))
                << QString::fromLatin1(code) << QString::fromUtf8(c.first) << QString::fromUtf8(c.second) << c.saves << c.lines
                << QString::fromUtf8(c.remark);
}

void TestTwoOperatorsOneDocument::handWorked()
{
    QFETCH(QString, code);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, secondSaves);
    QFETCH(QStringList, lines);
    QFETCH(QString, remark);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    auto other = a.openAnother();
    const DocumentType &t = DocumentTypes::get(code);
    const QString djbh = newDocument(a.db(), t, {{"SP01", "1"}, {"SP02", "1"}});
    QVERIFY(!djbh.isEmpty());

    // Both forms open before either saves.
    Operator one(a.db(), t, djbh), two(*other, t, djbh);
    one.edit(first);
    two.edit(second);
    const auto r1 = one.save();
    QVERIFY2(r1.ok, qPrintable(r1.message));
    QStringList f = faults(a.db(), t, djbh);
    QVERIFY2(f.isEmpty(), qPrintable("after the first save: " + f.join("; ")));
    const auto r2 = two.save();
    QCOMPARE(r2.ok, secondSaves);
    if (!secondSaves)
        QCOMPARE(r2.message, t.applyError());
    f = faults(*other, t, djbh);
    QVERIFY2(f.isEmpty(), qPrintable("after the second save: " + f.join("; ")));

    QStringList stored;
    for (const QVariantMap &l : storedLines(a.db(), t, djbh))
        stored << lineText(t, l);
    QCOMPARE(stored, expectedText(t, lines));
    QCOMPARE(a.db().scalar(QStringLiteral("SELECT bz FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString(), remark);
    f = auditFaults(a.db(), t, djbh);
    QVERIFY2(f.isEmpty(), qPrintable(f.join("; ")));
}

void TestTwoOperatorsOneDocument::seededRounds_data()
{
    QTest::addColumn<QString>("code");
    for (const char *code : {"sprk", "spck", "cgdd"})
        QTest::newRow(code) << QString::fromLatin1(code);
}

// Rounds of random edits by both operators on one document each, saved in a random order. The
// expectation follows the rule, line by line: a line removed by a save is gone; a save that changed
// any of a line's figures writes all of them as its form shows them; one that changed the remark
// writes the remark; lines added come after, in the order of the saves. A save that changed or
// removed a line the earlier save removed is refused whole.
void TestTwoOperatorsOneDocument::seededRounds()
{
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    docfx::seed(a.db());
    auto other = a.openAnother();
    const DocumentType &t = DocumentTypes::get(code);
    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_TEST_SEED") ? qEnvironmentVariable("KORVANE_TEST_SEED").toUInt() : 20261215u;
    QRandomGenerator rng(seed);
    const QStringList goodsCodes = {"SP01", "SP02"};
    const QStringList quantities = {"1", "2", "3", "4", "5", "0.5", "1.5", "2.5"};
    const QStringList prices = {"2.5", "10", "4", "1.2", "3"};
    const QStringList units = {QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("包")};
    const int rounds = 25;
    int refusals = 0, sharedLines = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString tag = QStringLiteral("%1, %2, seed %3, round %4").arg(kvtest::engineName(), code).arg(seed).arg(round);
        QList<QPair<QString, QString>> start;
        for (int i = 0, n = 2 + rng.bounded(3); i < n; ++i)
            start << qMakePair(goodsCodes[rng.bounded(goodsCodes.size())], quantities[rng.bounded(quantities.size())]);
        const QString djbh = newDocument(a.db(), t, start);
        QVERIFY2(!djbh.isEmpty(), qPrintable(tag));
        const QList<QVariantMap> opened = storedLines(a.db(), t, djbh);

        Operator ops[2] = {Operator(a.db(), t, djbh), Operator(*other, t, djbh)};
        QStringList scripts[2];
        for (int o = 0; o < 2; ++o) {
            for (int k = 0, n = 1 + rng.bounded(3); k < n; ++k) {
                const int size = ops[o].lines.size();
                const int row = rng.bounded(size);
                QString step;
                switch (rng.bounded(7)) {
                case 0: step = QStringLiteral("qty %1 %2").arg(row).arg(quantities[rng.bounded(quantities.size())]); break;
                case 1: step = QStringLiteral("unit %1 %2").arg(row).arg(units[rng.bounded(units.size())]); break;
                case 2: step = QStringLiteral("price %1 %2").arg(row).arg(prices[rng.bounded(prices.size())]); break;
                case 3: step = QStringLiteral("bz %1 备注%2%3").arg(row).arg(o).arg(k); break;
                case 4: step = size > 1 ? QStringLiteral("del %1").arg(row) : QStringLiteral("qty %1 2").arg(row); break;
                case 5: step = QStringLiteral("add %1 %2").arg(goodsCodes[rng.bounded(goodsCodes.size())], quantities[rng.bounded(quantities.size())]); break;
                default: step = QStringLiteral("head 表头%1%2").arg(o).arg(k); break;
                }
                scripts[o] << step;
                ops[o].edit(step);
            }
        }
        const int firstSaver = rng.bounded(2);
        const QString what = tag + QStringLiteral(": operator %1 saves first; edits 0: %2; edits 1: %3")
                                       .arg(firstSaver).arg(scripts[0].join("; "), scripts[1].join("; "));

        // The expectation by the rule, over the lines as both forms found them.
        QList<qint64> order;
        QHash<qint64, QVariantMap> model;
        for (const QVariantMap &l : opened) {
            order << l.value("id").toLongLong();
            model.insert(order.last(), l);
        }
        QSet<qint64> touchedBy[2], removedBy[2];
        for (int o = 0; o < 2; ++o) {
            QSet<qint64> kept;
            for (int i = 0; i < ops[o].lines.size(); ++i) {
                const auto &l = ops[o].lines.line(i);
                kept.insert(l.id);
                if (l.id > 0 && (changedFigures(l) || changedRemark(l)))
                    touchedBy[o].insert(l.id);
            }
            for (qint64 id : order)
                if (!kept.contains(id))
                    removedBy[o].insert(id);
        }
        const int secondSaver = 1 - firstSaver;
        bool secondRefused = false;
        for (qint64 id : touchedBy[secondSaver] + removedBy[secondSaver])
            secondRefused |= removedBy[firstSaver].contains(id);
        QList<QVariantMap> added;
        QString remark;  // the header is the last saved form's
        QSet<qint64> figuresWritten, bothChangedFigures;
        for (const int o : {firstSaver, secondSaver}) {
            if (o == secondSaver && secondRefused)
                break;
            remark = ops[o].in.remark;
            for (qint64 id : removedBy[o])
                model.remove(id);
            for (int i = 0; i < ops[o].lines.size(); ++i) {
                const auto &l = ops[o].lines.line(i);
                if (l.id <= 0) {
                    added << l.values;
                    continue;
                }
                if (!model.contains(l.id))  // removed by the earlier save, left alone by this one
                    continue;
                QVariantMap &m = model[l.id];
                if (changedFigures(l)) {
                    if (figuresWritten.contains(l.id))
                        bothChangedFigures.insert(l.id);
                    figuresWritten.insert(l.id);
                    for (const QString &f : kGroup)
                        if (l.values.contains(f))
                            m.insert(f, l.values.value(f));
                }
                if (changedRemark(l))
                    m.insert("bz", l.values.value("bz"));
            }
        }
        sharedLines += bothChangedFigures.size();
        QStringList want;
        for (qint64 id : order)
            if (model.contains(id))
                want << lineText(t, model.value(id));
        for (const QVariantMap &l : added)
            want << lineText(t, l);

        const auto r1 = ops[firstSaver].save();
        QVERIFY2(r1.ok, qPrintable(what + ": " + r1.message));
        QStringList f = faults(a.db(), t, djbh);
        QVERIFY2(f.isEmpty(), qPrintable(what + ": after the first save: " + f.join("; ")));
        const auto r2 = ops[secondSaver].save();
        QVERIFY2(r2.ok == !secondRefused, qPrintable(what + ": " + r2.message));
        if (!r2.ok) {
            ++refusals;
            QVERIFY2(r2.message == t.applyError(), qPrintable(what + ": " + r2.message));
        }
        f = faults(a.db(), t, djbh);
        QVERIFY2(f.isEmpty(), qPrintable(what + ": after the second save: " + f.join("; ")));
        QStringList stored;
        for (const QVariantMap &l : storedLines(a.db(), t, djbh))
            stored << lineText(t, l);
        QVERIFY2(stored == want, qPrintable(what + "\n stored:   " + stored.join(" | ") + "\n expected: " + want.join(" | ")));
        const QString storedRemark = a.db().scalar(QStringLiteral("SELECT bz FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString();
        QVERIFY2(storedRemark == remark, qPrintable(what + ": header remark " + storedRemark + ", expected " + remark));
        f = auditFaults(a.db(), t, djbh);
        QVERIFY2(f.isEmpty(), qPrintable(what + ": " + f.join("; ")));
    }
    // The seed exercised both a refused save and a line whose figures both operators changed.
    QVERIFY2(refusals > 0, qPrintable(QStringLiteral("seed %1: no refused save").arg(seed)));
    QVERIFY2(sharedLines > 0, qPrintable(QStringLiteral("seed %1: no line changed by both").arg(seed)));
}

QTEST_GUILESS_MAIN(TestTwoOperatorsOneDocument)
#include "test_two_operators_one_document.moc"
