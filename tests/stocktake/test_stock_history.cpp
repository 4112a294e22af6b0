// A seeded history of stock-takes, stock-ins and stock-outs on both engines, in random order:
// fractional book and counted quantities, lines in several units, audits, reverse audits, voids and
// re-audits. After every step each stored quantity is exactly the decimal the quantity mask shows,
// and it is what the same history gives worked by hand in whole hundredths; an audit taken back
// with nothing posted restores every row, and auditing the count again leaves the first audit's rows
// (one per line, a goods counted 0 included) and one of 0 for each goods the first audit added.
#include "stocktakefixture.h"
#include "testdb.h"

#include "platform/numbers.h"
#include "stock/posting/stocktakereplace.h"

#include <QRandomGenerator>
#include <QtTest>
#include <map>

using namespace kv;
using namespace kv::posting;
using namespace postingtest;
using namespace stocktaketest;

namespace {

using Units = qint64;  // hundredths of the stock unit: the quantity mask "0.##"

const QString kMask = QStringLiteral("0.##");

// The exact decimal of a number of hundredths, as the mask writes it: 1234 "12.34", 120 "1.2", -5 "-0.05".
QString decimalText(Units u)
{
    const Units a = u < 0 ? -u : u;
    QString s = QString::number(a / 100);
    if (a % 100) {
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
        if (s.endsWith(QLatin1Char('0')))
            s.chop(1);
    }
    return (u < 0 ? QStringLiteral("-") : QString()) + s;
}

double valueOf(Units u) { return decimalText(u).toDouble(); }

// n / d rounded half away from zero, d > 0.
Units divRound(Units n, Units d)
{
    const Units q = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
    return n < 0 ? -q : q;
}

// A line unit and its size in tenths of the stock unit.
struct Unit {
    const char *name;
    Units tenths;
};
const Unit kUnits[] = {{"个", 10}, {"箱", 120}, {"包", 25}};

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

struct Row {
    Units kcsl = 0, qcsl = 0;
};
using Key = std::pair<QString, QString>;  // goods, warehouse

struct CountLine {
    QString spbh;
    Units book = 0, opening = 0, counted = 0;
};

struct Take {
    QString djbh, ckbh;
    QList<CountLine> lines;
    char state = 'N';  // N saved or reverse-audited, Y audited, V voided
};

struct Move {
    QString djbh, type, ckbh;
    std::map<QString, Units> perGoods;  // the lines' stock quantities summed per goods
    char state = 'N';
};

// The history by hand.
struct Books {
    std::map<Key, Row> rows;

    bool locked(const QList<Take> &takes, const QString &ckbh) const
    {
        for (const Take &t : takes)
            if (t.ckbh == ckbh && t.state == 'N')
                return true;
        return false;
    }
    void post(const Move &m, int sign)
    {
        for (const auto &[g, q] : m.perGoods) {
            auto it = rows.find({g, m.ckbh});
            if (it == rows.end())
                rows[{g, m.ckbh}] = Row{sign * q, 0};
            else
                it->second.kcsl += sign * q;
        }
    }
    // The audit: the count's book quantities refreshed, the uncounted goods added as counted 0, the
    // warehouse holding one row per line the count had before, a goods counted 0 included (the
    // added lines get theirs at the next audit of the count, as lines of it).
    void audit(Take &t)
    {
        const qsizetype lines = t.lines.size();
        QSet<QString> counted;
        for (CountLine &l : t.lines) {
            const auto it = rows.find({l.spbh, t.ckbh});
            l.book = it == rows.end() ? 0 : it->second.kcsl;
            l.opening = it == rows.end() ? 0 : it->second.qcsl;
            counted << l.spbh;
        }
        for (auto it = rows.begin(); it != rows.end();) {
            if (it->first.second == t.ckbh) {
                if (!counted.contains(it->first.first))
                    t.lines << CountLine{it->first.first, it->second.kcsl, it->second.qcsl, 0};
                it = rows.erase(it);
            } else {
                ++it;
            }
        }
        for (qsizetype i = 0; i < lines; ++i)
            rows[{t.lines[i].spbh, t.ckbh}] = Row{t.lines[i].counted, t.lines[i].counted};
    }
    // Reverse audit and void: current - counted + book, the opening quantity back to the line's.
    void takeBack(const Take &t)
    {
        for (const CountLine &l : t.lines) {
            auto it = rows.find({l.spbh, t.ckbh});
            if (it == rows.end())
                rows[{l.spbh, t.ckbh}] = Row{l.book - l.counted, l.opening};
            else
                it->second = Row{it->second.kcsl - l.counted + l.book, l.opening};
        }
    }
    QStringList texts(const QString &onlyWarehouse = QString()) const
    {
        QStringList out;
        for (const auto &[k, r] : rows)
            if (onlyWarehouse.isEmpty() || k.second == onlyWarehouse)
                out << QStringLiteral("%1/%2=%3/%4").arg(k.first, k.second, decimalText(r.kcsl), decimalText(r.qcsl));
        out.sort();
        return out;
    }
};

// The stored rows, each checked to be exactly the decimal the mask shows: the double read back is
// the one nearest that decimal, bit for bit, and on PostgreSQL the stored numeric is that decimal.
QStringList storedRows(Database &db, const QString &onlyWarehouse = QString())
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, ckbh, kcsl, qcsl, CAST(kcsl AS TEXT), CAST(qcsl AS TEXT) FROM sp_spkcb"));
    while (q.next()) {
        if (!onlyWarehouse.isEmpty() && q.value(1).toString() != onlyWarehouse)
            continue;
        QStringList quantities;
        for (int c : {2, 3}) {
            const double v = q.value(c).toDouble();
            const QString shown = formatWithMask(v, kMask);
            if (QString::number(shown.toDouble(), 'g', 17) != QString::number(v, 'g', 17))
                return {QStringLiteral("%1/%2 holds %3, which the mask shows as %4")
                            .arg(q.value(0).toString(), q.value(1).toString(), QString::number(v, 'g', 17), shown)};
            if (db.engine() == Engine::Postgres) {
                QString exact = q.value(c + 2).toString();
                if (exact.contains(QLatin1Char('.'))) {
                    while (exact.endsWith(QLatin1Char('0')))
                        exact.chop(1);
                    if (exact.endsWith(QLatin1Char('.')))
                        exact.chop(1);
                }
                if (exact != shown && !(exact == QLatin1String("-0") && shown == QLatin1String("0")))
                    return {QStringLiteral("%1/%2 stores %3 for %4").arg(q.value(0).toString(), q.value(1).toString(), exact, shown)};
            }
            quantities << shown;
        }
        out << QStringLiteral("%1/%2=%3/%4").arg(q.value(0).toString(), q.value(1).toString(), quantities[0], quantities[1]);
    }
    out.sort();
    return out;
}

} // namespace

class TestStockHistory : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        standardSettings();
        setReplaceStrategy(std::make_shared<StockTakeReplace>());
    }
    void seededHistory_data();
    void seededHistory();

private:
    bool step(Database &db, QRandomGenerator &rng);
    QString newMove(Database &db, QRandomGenerator &rng, const QString &type);
    QString newTake(Database &db, QRandomGenerator &rng, const QString &ckbh);
    QString statusOf(Database &db, const DocumentType &t, Op op, const QString &djbh) { return StatusOperations(db, t).apply(op, djbh); }

    Books m_books;
    QList<Take> m_takes;
    QList<Move> m_moves;
    int m_numbers = 0;
    QMap<QString, int> m_done;  // what the history did, by kind
    QString m_failure;
};

void TestStockHistory::seededHistory_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 7") << 7u;
    QTest::newRow("seed 2024") << 2024u;
    QTest::newRow("seed 99991") << 99991u;
}

QString TestStockHistory::newMove(Database &db, QRandomGenerator &rng, const QString &type)
{
    const DocumentType &t = DocumentTypes::get(type);
    Move m;
    m.type = type;
    m.djbh = QStringLiteral("D%1").arg(++m_numbers, 4, 10, QLatin1Char('0'));
    m.ckbh = rng.bounded(2) ? QStringLiteral("W1") : QStringLiteral("W2");
    addDocument(db, t, m.djbh, m.ckbh, {});
    const int lines = 1 + rng.bounded(3);
    for (int i = 0; i < lines; ++i) {
        const QString spbh = QStringLiteral("G%1").arg(1 + rng.bounded(6));
        const Unit &u = kUnits[rng.bounded(3)];
        const Units sl = 1 + rng.bounded(700);                 // 0.01 .. 7.00 of the line's unit
        const Units kcsl = divRound(sl * u.tenths, 10);         // in the stock unit, as the mask keeps it
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spdwmc, sl, dj, je, kcdw, kcsl) VALUES (?, ?, ?, ?, 1, ?, '个', ?)").arg(t.lineTable()),
                {m.djbh, spbh, QString::fromUtf8(u.name), valueOf(sl), valueOf(sl), valueOf(kcsl)});
        m.perGoods[spbh] += kcsl;
    }
    m_moves << m;
    return m.djbh;
}

QString TestStockHistory::newTake(Database &db, QRandomGenerator &rng, const QString &ckbh)
{
    // The count loads the warehouse's stock: every stocked goods is a line; some are deleted before
    // the save (the audit then adds them counted 0), the others counted, a few as 0; one goods that
    // the warehouse does not hold may be added by hand.
    Count c;
    Take t;
    t.ckbh = ckbh;
    QSet<QString> stocked;
    for (const auto &[k, r] : m_books.rows) {
        if (k.second != ckbh)
            continue;
        stocked << k.first;
        if (rng.bounded(7) == 0) {
            c.removed << k.first;
            continue;
        }
        const Units n = rng.bounded(6) == 0 ? 0 : rng.bounded(4000);
        c.counts << qMakePair(k.first, valueOf(n));
        t.lines << CountLine{k.first, 0, 0, n};
    }
    if (rng.bounded(2)) {
        const QString spbh = QStringLiteral("G%1").arg(1 + rng.bounded(6));
        if (!stocked.contains(spbh)) {
            const Units n = 1 + rng.bounded(900);
            c.added << qMakePair(spbh, valueOf(n));
            t.lines << CountLine{spbh, 0, 0, n};
        }
    }
    QString failed;
    t.djbh = saveCount(db, c, ckbh == QLatin1String("W1") ? QStringLiteral("仓库1") : QStringLiteral("仓库2"), &failed);
    if (t.djbh.isEmpty())
        m_failure = QStringLiteral("the count of %1 was not saved: %2").arg(ckbh, failed);
    m_takes << t;
    return t.djbh;
}

// One random step; false with m_failure set when the program and the books part.
bool TestStockHistory::step(Database &db, QRandomGenerator &rng)
{
    auto expect = [&](const QString &what, const QString &got, const QString &wanted) {
        if (got != wanted)
            m_failure = QStringLiteral("%1: \"%2\" instead of \"%3\"").arg(what, got, wanted);
        return got == wanted;
    };
    auto pick = [&](auto &list, auto want) -> decltype(&list[0]) {
        QList<int> at;
        for (int i = 0; i < list.size(); ++i)
            if (want(list[i]))
                at << i;
        return at.isEmpty() ? nullptr : &list[at[rng.bounded(int(at.size()))]];
    };
    const QString lockText = kStockTakeLockText;
    switch (rng.bounded(11)) {
    case 0:
    case 1:
    case 2: {  // a stock-in or stock-out, audited; refused while its warehouse is being counted
        const QString djbh = newMove(db, rng, rng.bounded(3) ? QStringLiteral("sprk") : QStringLiteral("spck"));
        Move &m = m_moves.last();
        const bool locked = m_books.locked(m_takes, m.ckbh);
        if (!expect(QStringLiteral("audit of ") + djbh, statusOf(db, DocumentTypes::get(m.type), Op::Audit, djbh),
                    locked ? lockText : QString()))
            return false;
        if (!locked) {
            m_books.post(m, m.type == QLatin1String("sprk") ? 1 : -1);
            m.state = 'Y';
            ++m_done[QStringLiteral("posted")];
        }
        return true;
    }
    case 3:
    case 10: {  // an audited stock-in or stock-out reversed or voided, or a reversed one audited again
        Move *m = pick(m_moves, [](const Move &x) { return x.state != 'V'; });
        if (!m)
            return true;
        const bool locked = m_books.locked(m_takes, m->ckbh);
        const Op op = m->state == 'N' ? Op::Audit : rng.bounded(2) ? Op::ReverseAudit : Op::Void;
        if (!expect(QStringLiteral("status of ") + m->djbh, statusOf(db, DocumentTypes::get(m->type), op, m->djbh),
                    locked ? lockText : QString()))
            return false;
        if (!locked) {
            const int in = m->type == QLatin1String("sprk") ? 1 : -1;
            m_books.post(*m, op == Op::Audit ? in : -in);
            m->state = op == Op::Audit ? 'Y' : op == Op::Void ? 'V' : 'N';
            ++m_done[op == Op::Audit ? QStringLiteral("re-posted") : QStringLiteral("taken off")];
        }
        return true;
    }
    case 4:
    case 5: {  // a new count of a warehouse nobody is counting
        const QString ckbh = rng.bounded(2) ? QStringLiteral("W1") : QStringLiteral("W2");
        if (m_books.locked(m_takes, ckbh))
            return true;
        return !newTake(db, rng, ckbh).isEmpty();
    }
    case 6:
    case 7: {  // a saved or reverse-audited count audited
        Take *t = pick(m_takes, [](const Take &x) { return x.state == 'N'; });
        if (!t)
            return true;
        if (!expect(QStringLiteral("audit of ") + t->djbh, statusOf(db, sppd(), Op::Audit, t->djbh), QString()))
            return false;
        m_books.audit(*t);
        t->state = 'Y';
        ++m_done[QStringLiteral("counted")];
        return true;
    }
    case 8: {  // an audited count reversed or voided
        Take *t = pick(m_takes, [](const Take &x) { return x.state == 'Y'; });
        if (!t)
            return true;
        const Op op = rng.bounded(3) ? Op::ReverseAudit : Op::Void;
        if (!expect(QStringLiteral("take-back of ") + t->djbh, statusOf(db, sppd(), op, t->djbh), QString()))
            return false;
        m_books.takeBack(*t);
        t->state = op == Op::Void ? 'V' : 'N';
        ++m_done[QStringLiteral("taken back")];
        return true;
    }
    case 9: {  // a count audited, taken back with nothing posted between, and audited again
        const QString ckbh = rng.bounded(2) ? QStringLiteral("W1") : QStringLiteral("W2");
        // The count pending in the warehouse, if any, is audited first.
        if (Take *pending = pick(m_takes, [&](const Take &x) { return x.ckbh == ckbh && x.state == 'N'; })) {
            if (!expect(QStringLiteral("audit of ") + pending->djbh, statusOf(db, sppd(), Op::Audit, pending->djbh), QString()))
                return false;
            m_books.audit(*pending);
            pending->state = 'Y';
        }
        const QString djbh = newTake(db, rng, ckbh);
        if (djbh.isEmpty())
            return false;
        Take &t = m_takes.last();
        const QStringList before = storedRows(db, ckbh);
        if (!expect(QStringLiteral("audit of ") + djbh, statusOf(db, sppd(), Op::Audit, djbh), QString()))
            return false;
        const qsizetype loaded = t.lines.size();
        m_books.audit(t);
        const QStringList audited = storedRows(db, ckbh);
        if (!expect(QStringLiteral("reverse audit of ") + djbh, statusOf(db, sppd(), Op::ReverseAudit, djbh), QString()))
            return false;
        m_books.takeBack(t);
        // Every row as before, bit for bit; a goods the count added by hand holds its book quantity 0.
        QStringList restored = storedRows(db, ckbh);
        for (const CountLine &l : t.lines)
            if (l.book == 0 && l.opening == 0 && !before.join(QLatin1Char('\n')).contains(l.spbh + QLatin1Char('/')))
                restored.removeOne(QStringLiteral("%1/%2=0/0").arg(l.spbh, ckbh));
        if (!expect(QStringLiteral("rows after taking back ") + djbh, restored.join(QLatin1Char(' ')), before.join(QLatin1Char(' '))))
            return false;
        if (!expect(QStringLiteral("second audit of ") + djbh, statusOf(db, sppd(), Op::Audit, djbh), QString()))
            return false;
        m_books.audit(t);
        t.state = 'Y';
        ++m_done[QStringLiteral("counted twice")];
        // The first audit's rows, and a row of 0 for each goods it added to the count as counted 0.
        QStringList again = audited;
        for (qsizetype i = loaded; i < t.lines.size(); ++i)
            again << QStringLiteral("%1/%2=0/0").arg(t.lines[i].spbh, ckbh);
        again.sort();
        return expect(QStringLiteral("rows of the second audit of ") + djbh, storedRows(db, ckbh).join(QLatin1Char(' ')),
                      again.join(QLatin1Char(' ')));
    }
    }
    return true;
}

void TestStockHistory::seededHistory()
{
    QFETCH(quint32, seed);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    addWarehouse(db, "W1", "仓库1");
    addWarehouse(db, "W2", "仓库2");
    for (int i = 1; i <= 6; ++i)
        addGoods(db, QStringLiteral("G%1").arg(i), 1.25 * i);
    m_books = Books();
    m_takes.clear();
    m_moves.clear();
    m_done.clear();
    m_failure.clear();
    QRandomGenerator rng(seed);
    for (int i = 0; i < 200; ++i) {
        QVERIFY2(step(db, rng), qPrintable(QStringLiteral("step %1: %2").arg(i).arg(m_failure)));
        QCOMPARE(storedRows(db), m_books.texts());
    }
    // The history did what it is for.
    for (const char *kind : {"posted", "taken off", "counted", "taken back", "counted twice"})
        QVERIFY2(m_done.value(QString::fromLatin1(kind)) >= 3, kind);
}

QTEST_MAIN(TestStockHistory)
#include "test_stock_history.moc"
