/*
 * Fills an empty account set with made-up trading data and then checks the stock it left.
 * generate() works inside one transaction and in a fixed order, since each stage draws on the
 * lists built before it: warehouses, goods, partners, catalogues and staff first, then the
 * documents day by day. While the documents are written, an in-memory stock per warehouse and
 * goods is moved as their audits would move it, and that same memory decides what later stock-outs
 * can take and what stock-takes find. The stock table is written from it at the end.
 * stockMismatches() goes the other way and works the stock out again from the stored documents in
 * SQL, so the two paths check each other.
 */
#include "generator.h"
#include "benchsupport.h"

#include "schema/schema.h"
#include "stock/family/documentnumber.h"
#include "stock/family/documenttype.h"
#include "platform/nextrow.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace kv;

namespace kvbench {

// Only goods, partners, staff and headers follow the factor; warehouses, days, lines per header
// and contacts per partner keep their defaults, so a small set is thinner but covers the same
// period.
GenerateSize GenerateSize::scaled(double f)
{
    GenerateSize s;
    // Rounds to the nearest whole number and then lifts it to the floor: 1000 goods at 0.02 come
    // to 20 and become 50. The floors keep every list that the documents pick from filled even at
    // a tiny factor.
    auto at = [f](int full, int least) { return qMax(least, int(std::lround(full * f))); };
    s.goods = at(s.goods, 50);
    s.partners = at(s.partners, 10);
    s.staff = at(s.staff, 10);
    s.headers = at(s.headers, 100);
    return s;
}

namespace {

// Pads with zeros to at least the width and does not cut longer numbers: num("SP", 42, 6) is
// SP000042. Codes of one kind sort as text in number order as long as the numbers fit the width.
QString num(const char *prefix, qint64 i, int width)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// The code of the n-th node below the root of a code tree ("0000" and a four-digit segment), as
// the editors give it: the trees, their pickers and every prefix filter read no other form.
QString treeCode(int n) { return num("0000", n, 4); }

const QStringList kCategories = {QStringLiteral("饮料"), QStringLiteral("食品"), QStringLiteral("日用品"), QStringLiteral("五金"),
                                 QStringLiteral("文具"), QStringLiteral("电器"), QStringLiteral("服装"), QStringLiteral("药品")};
const QString kCarton = QStringLiteral("箱"), kCrate = QStringLiteral("托");
const QStringList kUnits = {QStringLiteral("个"), QStringLiteral("瓶"), QStringLiteral("包"), QStringLiteral("件"), QStringLiteral("盒")};
const QStringList kSurnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"), QStringLiteral("陈"),
                               QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄"), QStringLiteral("周"), QStringLiteral("吴")};
const QStringList kGiven = {QStringLiteral("伟"), QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"), QStringLiteral("静"),
                            QStringLiteral("强"), QStringLiteral("磊"), QStringLiteral("军"), QStringLiteral("洋"), QStringLiteral("勇")};
const QString kPartnerCategory = QStringLiteral("供应商及客户");
const QStringList kDepartments = {QStringLiteral("采购部"), QStringLiteral("销售部"), QStringLiteral("仓储部"), QStringLiteral("财务部")};

const QStringList kStockInKinds = {QStringLiteral("采购入库"), QStringLiteral("销售退货入库"), QStringLiteral("借入入库"), QStringLiteral("其他入库")};
const QStringList kStockOutKinds = {QStringLiteral("销售出库"), QStringLiteral("采购退货出库"), QStringLiteral("领用出库"), QStringLiteral("其他出库")};

// Of every hundred documents a trading business writes: shipments and receipts with the stock-outs
// and stock-ins that carry them out, the orders before them, then returns, exchanges, requisitions,
// loans, gifts and the warehouses' own transfers, losses and overages. The stock-take comes at
// each year's end, whatever the count.
struct Share {
    // A code counts only if the document types know it and the schema has both of its tables;
    // otherwise its weight drops out of the sum and the other shares grow in proportion.
    const char *code;
    int weight;
};
const Share kShares[] = {{"xsch", 18}, {"spck", 18}, {"sprk", 14}, {"cgzh", 10}, {"xsdd", 8},  {"cgdd", 6},  {"cgsq", 3}, {"xsth", 3},
                         {"cgth", 2},  {"xshh", 1},  {"cghh", 1},  {"lyd", 3},   {"lyghd", 1}, {"jrd", 1},   {"jrghd", 1}, {"jcd", 1},
                         {"jcghd", 1}, {"hzd", 1},   {"zsd", 1},   {"spdb", 3},  {"spbs", 2},  {"spby", 1}};

// The stock of one goods in one warehouse: kcsl moves with every audit and void, while qcsl stays
// 0 until an audited stock-take that is not voided sets both to the counted quantity.
struct Cell {
    double kcsl = 0, qcsl = 0;
};

struct Contact {
    qint64 id = 0;
    QString xm, bm, lxdh;
};

// Numbers as the save issues them: prefix, day, a counter per prefix that restarts each month (the
// stock-in shares borrowing-in's). sp_lsh is left holding each prefix's last draw, so the next save
// goes on from there.
class Numbers {
public:
    QString issue(const DocumentType &t, const QDate &day)
    {
        // The first draw of a prefix creates an empty counter, whose blank month differs from any
        // real one, so it takes the same path as a new month and the first number is 1.
        Counter &c = m_counters[t.prefix];
        const QString month = day.toString(QStringLiteral("yyMM"));
        // Any change of month restarts the count, also a step backwards, so the days must be
        // passed in rising order. Going back to an earlier month would issue that month's numbers
        // a second time.
        if (c.month != month) {
            c.month = month;
            c.value = 0;
        }
        // Types that share a prefix share the counter, and the first of them to draw gives it its
        // caption.
        if (c.caption.isEmpty())
            c.caption = t.counterCaption;
        c.last = DocumentNumber::format(t.prefix, day, ++c.value);
        return c.last;
    }
    void write(Database &db) const
    {
        for (auto it = m_counters.cbegin(); it != m_counters.cend(); ++it) {
            // A row for the prefix may be there already, so it is deleted before the insert; each
            // prefix ends with exactly the state held here.
            db.exec(QStringLiteral("DELETE FROM sp_lsh WHERE dh = ?"), {it.key()});
            db.exec(QStringLiteral("INSERT INTO sp_lsh (dh, lsh, mc, zhdh) VALUES (?, ?, ?, ?)"),
                    {it.key(), QString::number(it->value), it->caption, it->last});
        }
    }

private:
    struct Counter {
        QString month, caption, last;
        qint64 value = 0;
    };
    QHash<QString, Counter> m_counters;
};

// The values a document line copies from its goods, kept in memory so that writing lines needs no
// queries. generate() fills it by position, so the order of the fields matters.
struct Goods {
    QString spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc;
    double price;
    double carton = 1;  // stock units in one 箱
};

} // namespace

// Expects the tables to exist and to hold no goods, partners or contacts yet, because the codes
// start at 1 and contacts are found by their position. The counts in the result come from the
// inserters or are added up as the documents are made.
GenerateResult generate(Database &db, const GenerateSize &size, const std::function<void(const QString &)> &progress)
{
    auto say = [&](const QString &s) { if (progress) progress(s); };
    // The fixed seed makes a run repeat the same draws for the same size. Adding, removing or
    // moving a single pick() shifts every draw after it and so changes the rest of the data.
    std::mt19937 rng(20240607);
    // Gives 0 to n - 1. For n of 0 or less it gives 0 instead of dividing by zero, so a caller
    // that indexes a list with it must still know that the list is not empty.
    auto pick = [&](int n) { return int(rng() % quint32(qMax(1, n))); };
    GenerateResult r;
    const QString no = QStringLiteral("N"), yes = QStringLiteral("Y");

    // One transaction spans every stage up to the counters and the stock, so documents, numbers
    // and stock become visible together.
    Transaction tx(db);

    say(QStringLiteral("warehouses"));
    QStringList whCode, whName;
    {
        Inserter ins(db, QStringLiteral("sp_ckb"), {QStringLiteral("ckbh"), QStringLiteral("ckmc")});
        for (int w = 1; w <= size.warehouses; ++w) {
            whCode << num("CK", w, 3);
            whName << QStringLiteral("%1号仓库").arg(w);
            ins.add({whCode.last(), whName.last()});
        }
        // Rows wait in the inserter until a batch is full, so each stage flushes before it reads
        // written() or before a later query needs the rows.
        ins.flush();
        r.warehouses = ins.written();
    }

    say(QStringLiteral("goods"));
    QList<Goods> goods;
    goods.reserve(size.goods);
    {
        Inserter g(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spkcxx"),
                                                  QStringLiteral("spkcsx"), QStringLiteral("spcbj"), QStringLiteral("spjj"), QStringLiteral("spsj"),
                                                  QStringLiteral("spbz"), QStringLiteral("spty")});
        Inserter u(db, QStringLiteral("sp_sp_dwb"), {QStringLiteral("spbh"), QStringLiteral("dwmc"), QStringLiteral("snone"), QStringLiteral("sntwo")});
        for (int i = 1; i <= size.goods; ++i) {
            const int c = pick(kCategories.size());
            // The braces evaluate the draws from left to right. The bar code is 69 and eleven
            // padded digits, 6901000000001 for the first goods, and the price lies between 1.00
            // and 200.99. The carton is still 1 here and is drawn further down, before the goods
            // is appended.
            Goods x{num("SP", i, 6), QStringLiteral("%1商品%2").arg(kCategories[c]).arg(i), num("69", 1000000000LL + i, 11),
                    QStringLiteral("%1ml").arg(100 * (1 + pick(10))), kUnits[pick(kUnits.size())], treeCode(c + 1), kCategories[c],
                    round2(1 + pick(20000) / 100.0)};
            g.add({x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflbh, x.spflmc, double(pick(3) * 10), double(pick(2) ? 0 : 500),
                   x.price, round2(x.price * 0.9), round2(x.price * 1.3), QString(), no});
            // Every goods has a carton, one in three a crate as well.
            x.carton = double(6 * (1 + pick(4)));
            // A unit row says that 1.0 of the unit is so many stock units: 6, 12, 18 or 24 for a
            // carton. The same factor stays in x.carton, so that a line entered in cartons is
            // priced in agreement with this table. 300 goods give 400 unit rows, 300 cartons and
            // 100 crates.
            u.add({x.spbh, kCarton, 1.0, x.carton});
            if (i % 3 == 0)
                u.add({x.spbh, kCrate, 1.0, double(240)});
            goods.append(x);
        }
        g.flush();
        u.flush();
        r.goods = g.written();
        r.units = u.written();
    }

    say(QStringLiteral("partners"));
    QStringList partnerCode, partnerName;
    {
        Inserter p(db, QStringLiteral("sp_wldwb"), {QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("flbh"), QStringLiteral("flmc"),
                                                    QStringLiteral("dz"), QStringLiteral("dh"), QStringLiteral("cz"), QStringLiteral("yb"), QStringLiteral("ty")});
        Inserter c(db, QStringLiteral("sp_wldw_lxrb"), {QStringLiteral("wldwbh"), QStringLiteral("xm"), QStringLiteral("bm"), QStringLiteral("lxdh"),
                                                        QStringLiteral("zw"), QStringLiteral("xb")});
        for (int i = 1; i <= size.partners; ++i) {
            partnerCode << num("WL", i, 5);
            partnerName << QStringLiteral("%1市第%2贸易公司").arg(kSurnames[i % kSurnames.size()]).arg(i);
            p.add({partnerCode.last(), partnerName.last(), treeCode(1), kPartnerCategory,
                   QStringLiteral("工业路%1号").arg(i), num("0571-", 80000000 + i, 8), QString(), QStringLiteral("310000"), no});
            // The contacts of one partner are added one after another, which the documents rely
            // on: contact k of partner p (both from 0) is row p * contactsPerPartner + k.
            for (int k = 0; k < size.contactsPerPartner; ++k)
                c.add({partnerCode.last(), kSurnames[pick(10)] + kGiven[pick(10)], kDepartments[pick(4)], num("138", 10000000LL * k + i, 8),
                       QStringLiteral("经理"), k % 2 ? QStringLiteral("女") : QStringLiteral("男")});
        }
        p.flush();
        c.flush();
        r.partners = p.written();
        r.contacts = c.written();
    }
    // The documents name a partner's contact by its row's id, in the order they were written.
    QList<Contact> contacts;
    {
        // The ids are given by the database, so they are read back after the flush. Ordering by id
        // restores the order of insertion, provided the table holds these contacts only.
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, xm, bm, lxdh FROM sp_wldw_lxrb ORDER BY id"));
        while (nextRow(q))
            contacts.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    }

    say(QStringLiteral("catalogues"));
    // Every category, unit, partner category, department, stock-in and stock-out type that the goods,
    // partners, staff and documents name is in its own list (unless the template has it), so each
    // tree, list and picker shows what the data refers to.
    auto catalogue = [&](const QString &table, const QStringList &columns, const QList<QVariantList> &rows) {
        // The first column alone decides whether an entry exists, compared without regard to
        // letter case; an entry found keeps its other columns. The query does not see rows still
        // waiting in the inserter, so the rows of one call must differ among themselves.
        Inserter ins(db, table, columns);
        for (const QVariantList &row : rows)
            if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE kv_fold(%2) = kv_fold(?)").arg(table, columns.first()), {row.first()}).isValid())
                ins.add(row);
        ins.flush();
    };
    QList<QVariantList> categories, units, departments, inKinds, outKinds;
    for (int c = 0; c < kCategories.size(); ++c)
        categories.append({treeCode(c + 1), kCategories[c]});
    for (const QString &u : kUnits + QStringList{kCarton, kCrate})
        units.append({u});
    for (int d = 0; d < kDepartments.size(); ++d)
        departments.append({treeCode(d + 1), kDepartments[d]});
    for (const QString &k : kStockInKinds)
        inKinds.append({k});
    for (const QString &k : kStockOutKinds)
        outKinds.append({k});
    catalogue(QStringLiteral("sp_flb"), {QStringLiteral("flbh"), QStringLiteral("flmc")}, categories);
    catalogue(QStringLiteral("sp_dwb"), {QStringLiteral("dwmc")}, units);
    catalogue(QStringLiteral("sp_wldwflb"), {QStringLiteral("flbh"), QStringLiteral("flmc")}, {{treeCode(1), kPartnerCategory}});
    catalogue(QStringLiteral("sp_bmb"), {QStringLiteral("bmbh"), QStringLiteral("bmmc")}, departments);
    catalogue(QStringLiteral("sp_rklbb"), {QStringLiteral("rklb")}, inKinds);
    catalogue(QStringLiteral("sp_cklbb"), {QStringLiteral("cklb")}, outKinds);

    say(QStringLiteral("staff"));
    QStringList staffCode, staffName;
    {
        Inserter s(db, QStringLiteral("sp_ryb"), {QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("rybm"),
                                                  QStringLiteral("ryzw"), QStringLiteral("ryty")});
        for (int i = 1; i <= size.staff; ++i) {
            staffCode << num("RY", i, 4);
            // The number at the end keeps names distinct once the hundred pairs of surname and
            // given name repeat: person 23 takes surname 3, given name 2 and the suffix 23.
            staffName << kSurnames[i % 10] + kGiven[(i / 10) % 10] + QString::number(i);
            const int d = i % kDepartments.size();
            s.add({staffCode.last(), staffName.last(), treeCode(d + 1), kDepartments[d], QStringLiteral("职员"), no});
        }
        s.flush();
        r.staff = s.written();
    }

    // Documents: every type in the shares, dates rising with the numbers as they were issued; then
    // the year-end stock-take of every warehouse.
    QList<const DocumentType *> types;
    // types, weights, heads and lines run in parallel: index k means the same document type in all
    // four. The type pointers refer to the entries of DocumentTypes::all().
    QList<int> weights;
    int stockIn = -1;
    for (const DocumentType &t : DocumentTypes::all()) {
        const auto share = std::find_if(std::begin(kShares), std::end(kShares), [&](const Share &s) { return t.code == QLatin1String(s.code); });
        if (share == std::end(kShares) || !schema::table(t.headerTable()) || !schema::table(t.lineTable()))
            continue;
        // Remembers the first type that adds stock. A stock-out drawn for a warehouse without
        // goods is turned into this type, so the shares need at least one such type.
        if (t.stockEffect == StockEffect::Add && stockIn < 0)
            stockIn = int(types.size());
        types << &t;
        weights << share->weight;
        r.types << t.code;
    }
    int weightSum = 0;
    for (int w : weights)
        weightSum += w;
    // Without a given last day the period ends with the previous month: on the 14th, going back 14
    // days lands on that month's last day. The dates then move with the calendar although the
    // draws do not.
    const QDate last = size.lastDay.isValid() ? size.lastDay : QDate::currentDate().addDays(-QDate::currentDate().day());
    // The union of the header columns of all document types. Each inserter writes those its table
    // has, so one row layout serves every type; the values in headerRow must stay in exactly this
    // order.
    const QStringList headerCols = {
        QStringLiteral("djbh"),     QStringLiteral("kdrq"),   QStringLiteral("czrq"),   QStringLiteral("jbrbh"),  QStringLiteral("jbrxm"),
        QStringLiteral("wldwbh"),   QStringLiteral("wldwmc"), QStringLiteral("dz"),     QStringLiteral("dh"),     QStringLiteral("lxr_bh"),
        QStringLiteral("lxr_xm"),   QStringLiteral("lxr_bm"), QStringLiteral("lxr_lxdh"), QStringLiteral("czybh"), QStringLiteral("czyxm"),
        QStringLiteral("shrbh"),    QStringLiteral("shrxm"),  QStringLiteral("sfsh"),   QStringLiteral("shrq"),   QStringLiteral("zfrbh"),
        QStringLiteral("zfrxm"),    QStringLiteral("sfzf"),   QStringLiteral("zfrq"),   QStringLiteral("bz"),     QStringLiteral("ze"),
        QStringLiteral("ckbh"),     QStringLiteral("ckmc"),   QStringLiteral("rklb"),   QStringLiteral("cklb"),   QStringLiteral("fkqx"),
        QStringLiteral("bmbh"),     QStringLiteral("bmmc"),   QStringLiteral("ckckbh"), QStringLiteral("ckckmc"), QStringLiteral("rkckbh"),
        QStringLiteral("rkckmc")};
    const QStringList lineCols = {QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("sl"), QStringLiteral("dj"),
                                  QStringLiteral("je"), QStringLiteral("kcdw"), QStringLiteral("kcsl")};
    std::vector<std::unique_ptr<Inserter>> heads, lines;
    for (const DocumentType *t : types) {
        heads.push_back(std::make_unique<Inserter>(db, t->headerTable(), headerCols));
        lines.push_back(std::make_unique<Inserter>(db, t->lineTable(), lineCols));
    }
    Numbers numbers;
    // The stock as the audits left it, replayed in the order they happened.
    const qint64 goodsCount = goods.size();
    // With 1000 goods, goods 37 in warehouse 2 has the key 2037. The product is taken in 64 bits,
    // so many warehouses and goods do not overflow it.
    QHash<qint64, Cell> stock;                // warehouse * goods + goods index
    QList<QList<int>> held(size.warehouses);  // per warehouse, the goods with a stock row there
    // The only way a goods enters held, and only together with its new cell, so it is listed once
    // per warehouse. Cells are not removed when they fall to 0, and such goods still get a stock
    // row and are still counted. The reference is good only until the next insertion, so callers
    // use it at once.
    auto cell = [&](int wh, int g) -> Cell & {
        auto it = stock.find(wh * goodsCount + g);
        if (it == stock.end()) {
            held[wh] << g;
            it = stock.insert(wh * goodsCount + g, Cell());
        }
        return it.value();
    };
    // These nulls carry a type, so an absent date or text is still bound as a date or a text.
    const QVariant nullTime(QMetaType(QMetaType::QDateTime));
    const QVariant nullText(QMetaType(QMetaType::QString));
    const QString admin = QStringLiteral("00000"), adminName = QStringLiteral("管理员");
    // The header's values in the order of headerCols; the partner, contact and extra blocks as given.
    struct Head {
        QString djbh;
        QDateTime when;
        // -1 stands for none and turns into nulls in the header; the other indexes point into the
        // lists built above.
        int staff = 0, partner = -1, wh = -1, toWh = -1, department = -1;
        bool audited = false, voided = false;
        QString kind, remark;
        double ze = 0;
        bool term = false;
    };
    // Reads the finished Head, so number, total and state must be set before the call. One kind
    // fills both rklb and cklb, and one warehouse both ckbh and ckckbh, as each table takes the
    // columns it has. For a document with a partner it also draws the contact, so it moves the
    // random sequence on.
    auto headerRow = [&](const Head &h) -> QVariantList {
        const bool p = h.partner >= 0;
        const int contact = p ? h.partner * size.contactsPerPartner + pick(qMax(1, size.contactsPerPartner)) : -1;
        // Covers a set without contacts: the index is then not below the size of the list, and the
        // four contact columns stay null.
        const bool hasContact = p && contact < contacts.size();
        // Both arguments are evaluated before the call, whatever set says. That is why the values
        // below guard their list lookups with a condition of their own; otherwise an index of -1
        // would be read.
        auto text = [&](bool set, const QString &v) { return set ? QVariant(v) : nullText; };
        return {h.djbh, h.when, h.when, staffCode[h.staff], staffName[h.staff], text(p, p ? partnerCode[h.partner] : QString()),
                text(p, p ? partnerName[h.partner] : QString()), text(p, QStringLiteral("工业路%1号").arg(h.partner + 1)), text(p, QString()),
                text(hasContact, hasContact ? QString::number(contacts[contact].id) : QString()),
                text(hasContact, hasContact ? contacts[contact].xm : QString()), text(hasContact, hasContact ? contacts[contact].bm : QString()),
                text(hasContact, hasContact ? contacts[contact].lxdh : QString()), admin, adminName, text(h.audited, admin),
                text(h.audited, adminName), h.audited ? yes : no, h.audited ? QVariant(h.when.addSecs(3600)) : nullTime, text(h.voided, admin),
                text(h.voided, adminName), h.voided ? yes : no, h.voided ? QVariant(h.when.addSecs(7200)) : nullTime, h.remark, round2(h.ze),
                text(h.wh >= 0, h.wh >= 0 ? whCode[h.wh] : QString()), text(h.wh >= 0, h.wh >= 0 ? whName[h.wh] : QString()), h.kind, h.kind,
                h.term ? QVariant(h.when.addDays(30)) : nullTime, text(h.department >= 0, treeCode(h.department + 1)),
                text(h.department >= 0, h.department >= 0 ? kDepartments[h.department] : QString()),
                text(h.wh >= 0, h.wh >= 0 ? whCode[h.wh] : QString()), text(h.wh >= 0, h.wh >= 0 ? whName[h.wh] : QString()),
                text(h.toWh >= 0, h.toWh >= 0 ? whCode[h.toWh] : QString()), text(h.toWh >= 0, h.toWh >= 0 ? whName[h.toWh] : QString())};
    };

    // The year-end stock-take of every warehouse with stock: each goods with a stock row counted, one in
    // twenty-five found off by a few. It is saved after the day's other documents and audited at once;
    // in one warehouse of ten a first count is voided unaudited, in another the audited count is voided
    // again, which gives the warehouse its book stock back.
    const DocumentType &sppd = DocumentTypes::get(QStringLiteral("sppd"));
    // The stock-take is not among the shares, so it has inserters of its own, and its lines carry
    // book, count and difference where other lines have one quantity.
    Inserter takeHeads(db, sppd.headerTable(), headerCols);
    Inserter takeLines(db, sppd.lineTable(),
                       {QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                        QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("qcsl"), QStringLiteral("kcsl"),
                        QStringLiteral("pdsl"), QStringLiteral("sysl"), QStringLiteral("bz"), QStringLiteral("dj"), QStringLiteral("qcje"),
                        QStringLiteral("kcje"), QStringLiteral("pdje"), QStringLiteral("syje")});
    auto takeStock = [&](const QDate &day) {
        for (int wh = 0; wh < size.warehouses; ++wh) {
            if (held[wh].isEmpty())
                continue;
            // held lists goods in the order they first arrived; the sorted copy puts the lines in
            // order of goods code.
            QList<int> counted = held[wh];
            std::sort(counted.begin(), counted.end());
            // Attempt 0 is the count voided without an audit, attempt 1 the audited one.
            // Warehouses with index 3, 13 and so on run both, the others start at 1. With index 7,
            // 17 and so on the audited count is voided as well, and the stock in memory is then
            // left as it was.
            for (int attempt = wh % 10 == 3 ? 0 : 1; attempt < 2; ++attempt) {
                Head h;
                h.audited = attempt == 1;
                h.voided = attempt == 0 || wh % 10 == 7;
                // The day's other documents start before 18:00 and are voided two hours later at
                // the latest, so from 20:00 on the book stock is settled.
                h.when = QDateTime(day, QTime(20, 10 * attempt));
                h.djbh = numbers.issue(sppd, day);
                h.staff = pick(staffCode.size());
                h.wh = wh;
                h.remark = QStringLiteral("年终盘点");
                QList<double> found;
                found.reserve(counted.size());
                for (int g : counted) {
                    const Goods &x = goods[g];
                    const Cell c = stock.value(wh * goodsCount + g);
                    // A deviating count is off by -3 to 3, which includes 0, and is held at 0 from
                    // below: a book quantity of 2 with a draw of -3 is counted as 0.
                    const double pdsl = pick(25) == 0 ? qMax(0.0, c.kcsl + pick(7) - 3) : c.kcsl;
                    // The amounts are rounded first and then subtracted, so the difference on the
                    // line agrees with the two amounts shown. At 2.35, a book quantity of 10 and a
                    // count of 12 give 23.50, 28.20 and a difference of 4.70.
                    const double pdje = round2(pdsl * x.price), kcje = round2(c.kcsl * x.price);
                    found << pdsl;
                    h.ze += pdje;
                    takeLines.add({h.djbh, x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflbh, x.spflmc, c.qcsl, c.kcsl, pdsl, pdsl - c.kcsl,
                                   QString(), x.price, round2(c.qcsl * x.price), kcje, pdje, round2(pdje - kcje)});
                }
                r.lines += counted.size();
                // The audit's replacement: what was counted is the stock and its new opening quantity.
                if (h.audited && !h.voided)
                    for (int i = 0; i < counted.size(); ++i)
                        stock[wh * goodsCount + counted[i]] = Cell{found[i], found[i]};
                // Added after the lines because the header's total is summed up over them.
                takeHeads.add(headerRow(h));
                r.headers += 1;
                r.audited += h.audited ? 1 : 0;
                r.voided += h.voided ? 1 : 0;
                r.stockTakes += 1;
            }
        }
    };
    QList<QDate> yearEnds;
    // Every year the period touches is tried, and its 31 December is kept only if it lies within
    // the period. The list comes out in rising order, as the loops that take from its front need
    // it.
    for (int y = last.addDays(-(size.days - 1)).year(); y <= last.year(); ++y)
        if (QDate(y, 12, 31) <= last && QDate(y, 12, 31) >= last.addDays(-(size.days - 1)))
            yearEnds << QDate(y, 12, 31);

    say(QStringLiteral("documents"));
    for (int h = 0; h < size.headers; ++h) {
        // A weighted draw: w is lowered by each weight until it falls within one. With weights 18,
        // 14 and 10, a w of 20 passes the first, leaves 2 and picks the second type.
        int w = pick(weightSum), k = 0;
        while (w >= weights[k])
            w -= weights[k++];
        // Spreads the headers evenly from the first day to the last, without a step back. For 365
        // days and 1000 headers, header 999 gets offset 999 * 365 / 1000 = 364, the last day. The
        // 64-bit product keeps large sets from overflowing.
        const QDate day = last.addDays(-(size.days - 1) + qint64(h) * size.days / size.headers);
        // Runs before the first document of a later day is numbered or posted, so the count sees
        // the stock as of the year's end and the numbers stay in date order.
        while (!yearEnds.isEmpty() && day > yearEnds.first())
            takeStock(yearEnds.takeFirst());
        Head head;
        head.when = QDateTime(day, QTime(8 + pick(10), pick(60), pick(60)));
        const int state = pick(100);  // 0-14 open, 15-19 audited and voided, else audited
        head.audited = state >= 15;
        head.voided = state >= 15 && state < 20;
        head.wh = pick(whCode.size());
        head.staff = pick(staffCode.size());
        // Nothing to take out of an empty warehouse: the goods come in first.
        if (types[k]->stockEffect == StockEffect::Subtract && held[head.wh].isEmpty())
            k = stockIn;
        // Taken only after the switch above, so that number, partner, kind and posting all follow
        // the type really written.
        const DocumentType &t = *types[k];
        head.djbh = numbers.issue(t, day);
        if (!t.partnerNoun.isEmpty())
            head.partner = pick(partnerCode.size());
        if (!t.departmentLabel.isEmpty())
            head.department = pick(kDepartments.size());
        // The offset runs from 1 to one less than the number of warehouses, so with two or more
        // the goods go to a different one: of ten, warehouse 8 with a draw of 4 gives 13 % 10 = 3.
        if (t.twoWarehouses)
            head.toWh = (head.wh + 1 + pick(whCode.size() - 1)) % whCode.size();
        if (!t.typeColumn.isEmpty()) {
            const QStringList &kinds = t.stockEffect == StockEffect::Add ? kStockInKinds : kStockOutKinds;
            // Six in ten take the first kind of the list, and the other kinds share the rest
            // evenly.
            head.kind = kinds[pick(10) < 6 ? 0 : 1 + pick(kinds.size() - 1)];
        }
        head.term = !t.termLabel.isEmpty();
        // Only a type that moves stock and whose lines have a kcsl column changes the stock in
        // memory; the orders and other papers around it leave it alone.
        const bool posts = t.stockEffect != StockEffect::None && lines[k]->has(QStringLiteral("kcsl"));
        const bool takesOut = posts && t.stockEffect == StockEffect::Subtract;
        // Between 1 and twice the average less one, so the mean is linesPerHeader: for 5 that is 1
        // to 9 lines.
        const int count = 1 + pick(2 * size.linesPerHeader - 1);
        // The lines walk through the goods from a random start in equal steps and wrap at the end:
        // with 50 goods, a start of 45 and a step of 7 give 45, 2 and 9.
        const int first = pick(goods.size()), step = 1 + pick(97);
        QList<QPair<int, double>> picked;  // goods index, quantity
        for (int l = 0; l < count; ++l) {
            double sl = double(1 + pick(50));
            int g = int((first + qint64(l) * step) % goods.size());
            if (takesOut) {
                // A stock-out takes what the warehouse holds, never more.
                g = -1;
                const QList<int> &there = held[head.wh];
                // held can list goods that have run down to 0, so up to eight are tried and the
                // line is dropped if none has stock. The quantity is cut to what is left: a draw
                // of 30 against 12 takes 12. The list is not empty here, because a stock-out from
                // an empty warehouse was turned into a stock-in above.
                for (int tries = 0; tries < 8 && g < 0; ++tries) {
                    const int c = there[pick(there.size())];
                    const double left = stock.value(head.wh * goodsCount + c).kcsl;
                    if (left > 0) {
                        g = c;
                        sl = qMin(sl, left);
                    }
                }
                if (g < 0)
                    continue;
            }
            picked.append({g, sl});
            // Posted line by line, so that a second line of an audited stock-out drawing the same
            // goods sees what the first one left.
            if (head.audited && posts)
                cell(head.wh, g).kcsl += t.stockEffect == StockEffect::Add ? sl : -sl;
        }
        if (picked.isEmpty())  // every goods tried was out of stock: one line for a later day, unaudited
            picked.append({first, 1.0}), head.audited = head.voided = false;
        // Audited and voided the same day: the void took back what the audit posted.
        if (head.voided && posts)
            for (const auto &p : picked)
                cell(head.wh, p.first).kcsl -= t.stockEffect == StockEffect::Add ? p.second : -p.second;
        for (int l = 0; l < picked.size(); ++l) {
            const Goods &g = goods[picked[l].first];
            const double sl = picked[l].second;
            // Lines without a stock quantity (purchasing and sales) are entered in cartons one time in
            // four, as the analyses convert them through the goods' units.
            const bool cartons = l % 4 == 3 && !lines[k]->has(QStringLiteral("kcsl"));
            // The price follows the unit: at 12.50 a piece and 12 to the carton, a carton costs
            // 150.00 and three come to 450.00. The quantity on the line stays the number of
            // cartons.
            const double dj = cartons ? round2(g.price * g.carton) : g.price;
            const double je = round2(sl * dj);
            head.ze += je;
            // sl is given both as the quantity entered and as the stock quantity. They agree
            // because cartons are used only where the table has no kcsl column, and the inserter
            // then leaves that value out.
            lines[k]->add({head.djbh, g.spbh, g.spmc, g.sptxm, g.spgg, cartons ? kCarton : g.spdwmc, g.spflbh, g.spflmc, sl, dj, je,
                           g.spdwmc, sl});
        }
        r.lines += picked.size();
        heads[k]->add(headerRow(head));
        r.headers += 1;
        r.audited += head.audited ? 1 : 0;
        r.voided += head.voided ? 1 : 0;
        if (h % 20000 == 19999)
            say(QStringLiteral("documents %1").arg(h + 1));
    }
    // Takes the year ends that no later document triggered, such as one on the last day of the
    // period.
    while (!yearEnds.isEmpty())
        takeStock(yearEnds.takeFirst());
    // The last, partly filled batches are still in memory; without these flushes the commit would
    // leave out their documents.
    for (auto &i : heads)
        i->flush();
    for (auto &i : lines)
        i->flush();
    takeHeads.flush();
    takeLines.flush();
    if (r.stockTakes > 0)
        r.types << sppd.code;
    // Comes after the last stock-take, so that the counters include its numbers too.
    numbers.write(db);

    say(QStringLiteral("stock"));
    {
        Inserter s(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
        // Every goods a posted document touched gets a row, also at quantity 0. Quantities are
        // whole numbers throughout, so the rounding does not move them away from the documents.
        for (int wh = 0; wh < size.warehouses; ++wh)
            for (int g : held[wh]) {
                const Cell c = stock.value(wh * goodsCount + g);
                s.add({goods[g].spbh, whCode[wh], round2(c.kcsl), round2(c.qcsl)});
            }
        s.flush();
        r.stockRows = s.written();
    }
    tx.commit();
    if (db.engine() == Engine::Postgres)
        say(QStringLiteral("analyze"));  // the embedded set is measured as the program leaves it
    // Runs after the commit, once the finished rows are in place.
    statisticsAsInUse(db);
    return r;
}

// Counts the pairs of goods and warehouse whose stored stock differs from what the audited,
// unvoided documents add up to; 0 means they agree. With 30 in, 12 out and a stock-take that found
// 17 against a book quantity of 18, it expects 30 - 12 - 1 = 17.
qint64 stockMismatches(Database &db)
{
    // Order does not matter: an audited stock-take's lines hold the book quantity its audit replaced
    // (kcsl) beside the count (pdsl), so each adds pdsl - kcsl, as each stock-in adds and each
    // stock-out takes its quantity; a void took back what its audit posted.
    QHash<QString, double> expected;
    for (const DocumentType &t : DocumentTypes::all()) {
        QString moved;
        if (t.lineLayout == LineLayout::Stock && t.stockEffect == StockEffect::Add)
            moved = QStringLiteral("l.kcsl");
        else if (t.lineLayout == LineLayout::Stock && t.stockEffect == StockEffect::Subtract)
            moved = QStringLiteral("0 - l.kcsl");
        else if (t.lineLayout == LineLayout::StockTake && t.stockEffect == StockEffect::Replace)
            moved = QStringLiteral("coalesce(l.pdsl, 0) - coalesce(l.kcsl, 0)");
        else
            continue;
        QSqlQuery q = db.exec(QStringLiteral("SELECT l.spbh, h.ckbh, sum(%3) FROM %1 h JOIN %2 l ON l.djbh = h.djbh "
                                             "WHERE h.sfsh = ? AND h.sfzf = ? GROUP BY l.spbh, h.ckbh")
                                  .arg(t.headerTable(), t.lineTable(), moved),
                              {QStringLiteral("Y"), QStringLiteral("N")});
        // Adds up over all document types, since each query covers one type. The key joins the two
        // codes with a tab and is put in lower case, so documents and stock rows meet whatever the
        // letter case.
        while (nextRow(q))
            expected[(q.value(0).toString() + QLatin1Char('\t') + q.value(1).toString()).toLower()] += q.value(2).toDouble();
    }
    qint64 bad = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, ckbh, kcsl FROM sp_spkcb"));
    while (nextRow(q)) {
        const QString key = (q.value(0).toString() + QLatin1Char('\t') + q.value(1).toString()).toLower();
        const auto it = expected.find(key);
        // A stock row without any document behind it is expected to be 0.
        const double want = it == expected.end() ? 0.0 : it.value();
        if (std::fabs(q.value(2).toDouble() - want) > 1e-6)
            ++bad;
        // What has been compared is removed, so the entries left over are those without a stock
        // row.
        if (it != expected.end())
            expected.erase(it);
    }
    // A missing stock row counts as a mismatch only if the documents leave a quantity; movements
    // that cancel out need no row.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (std::fabs(it.value()) > 1e-6)
            ++bad;
    return bad;
}

} // namespace kvbench
