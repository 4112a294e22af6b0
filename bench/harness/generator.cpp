#include "generator.h"
#include "benchsupport.h"

#include "schema/schema.h"
#include "stock/family/documentnumber.h"
#include "stock/family/documenttype.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <memory>
#include <random>

using namespace kv;

namespace kvbench {

GenerateSize GenerateSize::scaled(double f)
{
    GenerateSize s;
    auto at = [f](int full, int least) { return qMax(least, int(std::lround(full * f))); };
    s.goods = at(s.goods, 50);
    s.partners = at(s.partners, 10);
    s.staff = at(s.staff, 10);
    s.headers = at(s.headers, 100);
    return s;
}

namespace {

QString num(const char *prefix, qint64 i, int width)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }

const QStringList kCategories = {QStringLiteral("饮料"), QStringLiteral("食品"), QStringLiteral("日用品"), QStringLiteral("五金"),
                                 QStringLiteral("文具"), QStringLiteral("电器"), QStringLiteral("服装"), QStringLiteral("药品")};
const QStringList kUnits = {QStringLiteral("个"), QStringLiteral("瓶"), QStringLiteral("包"), QStringLiteral("件"), QStringLiteral("盒")};
const QStringList kSurnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"), QStringLiteral("陈"),
                               QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄"), QStringLiteral("周"), QStringLiteral("吴")};
const QStringList kGiven = {QStringLiteral("伟"), QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"), QStringLiteral("静"),
                            QStringLiteral("强"), QStringLiteral("磊"), QStringLiteral("军"), QStringLiteral("洋"), QStringLiteral("勇")};
const QStringList kDepartments = {QStringLiteral("采购部"), QStringLiteral("销售部"), QStringLiteral("仓储部"), QStringLiteral("财务部")};

struct Goods {
    QString spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc;
    double price;
    double carton = 1;  // stock units in one 箱
};

} // namespace

GenerateResult generate(Database &db, const GenerateSize &size, const std::function<void(const QString &)> &progress)
{
    auto say = [&](const QString &s) { if (progress) progress(s); };
    std::mt19937 rng(20240607);
    auto pick = [&](int n) { return int(rng() % quint32(qMax(1, n))); };
    GenerateResult r;
    const QString no = QStringLiteral("N"), yes = QStringLiteral("Y");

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
            Goods x{num("SP", i, 6), QStringLiteral("%1商品%2").arg(kCategories[c]).arg(i), num("69", 1000000000LL + i, 11),
                    QStringLiteral("%1ml").arg(100 * (1 + pick(10))), kUnits[pick(kUnits.size())], num("", c + 1, 2), kCategories[c],
                    round2(1 + pick(20000) / 100.0)};
            g.add({x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflbh, x.spflmc, double(pick(3) * 10), double(pick(2) ? 0 : 500),
                   x.price, round2(x.price * 0.9), round2(x.price * 1.3), QString(), no});
            // Every goods has a carton, one in three a crate as well.
            x.carton = double(6 * (1 + pick(4)));
            u.add({x.spbh, QStringLiteral("箱"), 1.0, x.carton});
            if (i % 3 == 0)
                u.add({x.spbh, QStringLiteral("托"), 1.0, double(240)});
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
            p.add({partnerCode.last(), partnerName.last(), QStringLiteral("01"), QStringLiteral("供应商及客户"),
                   QStringLiteral("工业路%1号").arg(i), num("0571-", 80000000 + i, 8), QString(), QStringLiteral("310000"), no});
            for (int k = 0; k < size.contactsPerPartner; ++k)
                c.add({partnerCode.last(), kSurnames[pick(10)] + kGiven[pick(10)], kDepartments[pick(4)], num("138", 10000000LL * k + i, 8),
                       QStringLiteral("经理"), k % 2 ? QStringLiteral("女") : QStringLiteral("男")});
        }
        p.flush();
        c.flush();
        r.partners = p.written();
        r.contacts = c.written();
    }

    say(QStringLiteral("staff"));
    QStringList staffCode, staffName;
    {
        Inserter s(db, QStringLiteral("sp_ryb"), {QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("rybm"),
                                                  QStringLiteral("ryzw"), QStringLiteral("ryty")});
        for (int i = 1; i <= size.staff; ++i) {
            staffCode << num("RY", i, 4);
            staffName << kSurnames[i % 10] + kGiven[(i / 10) % 10] + QString::number(i);
            const int d = i % kDepartments.size();
            s.add({staffCode.last(), staffName.last(), num("", d + 1, 2), kDepartments[d], QStringLiteral("职员"), no});
        }
        s.flush();
        r.staff = s.written();
    }

    // Documents: every type that records goods lines; the stock-take replaces stock by its own rules
    // and an open one would lock its warehouse, so it is left to the tests that exercise it.
    QList<const DocumentType *> types;
    QList<int> weights;
    for (const DocumentType &t : DocumentTypes::all()) {
        if (t.stockEffect == StockEffect::Replace || !schema::table(t.headerTable()) || !schema::table(t.lineTable()))
            continue;
        types << &t;
        // Receipts and shipments are a trading business's daily documents, as the analyses read them.
        const bool trade = t.code == QLatin1String("cgzh") || t.code == QLatin1String("xsch");
        weights << (t.stockEffect == StockEffect::Add ? 6 : t.stockEffect == StockEffect::Subtract || trade ? 4 : 1);
        r.types << t.code;
    }
    int weightSum = 0;
    for (int w : weights)
        weightSum += w;
    const QDate last = size.lastDay.isValid() ? size.lastDay : QDate::currentDate().addDays(-QDate::currentDate().day());
    const QStringList headerCols = {QStringLiteral("djbh"), QStringLiteral("kdrq"), QStringLiteral("czrq"), QStringLiteral("jbrbh"), QStringLiteral("jbrxm"),
                                    QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"), QStringLiteral("dh"), QStringLiteral("czybh"),
                                    QStringLiteral("czyxm"), QStringLiteral("shrbh"), QStringLiteral("shrxm"), QStringLiteral("sfsh"), QStringLiteral("shrq"),
                                    QStringLiteral("zfrbh"), QStringLiteral("zfrxm"), QStringLiteral("sfzf"), QStringLiteral("zfrq"), QStringLiteral("bz"),
                                    QStringLiteral("ze"), QStringLiteral("ckbh"), QStringLiteral("ckmc")};
    const QStringList lineCols = {QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("sl"), QStringLiteral("dj"),
                                  QStringLiteral("je"), QStringLiteral("kcdw"), QStringLiteral("kcsl")};
    std::vector<std::unique_ptr<Inserter>> heads, lines;
    for (const DocumentType *t : types) {
        heads.push_back(std::make_unique<Inserter>(db, t->headerTable(), headerCols));
        lines.push_back(std::make_unique<Inserter>(db, t->lineTable(), lineCols));
    }
    QHash<QString, qint64> counters;  // prefix + yyMM -> last counter
    QHash<QString, double> stock;     // spbh \t ckbh -> kcsl
    const QVariant nullTime(QMetaType(QMetaType::QDateTime));
    const QVariant nullText(QMetaType(QMetaType::QString));
    say(QStringLiteral("documents"));
    // Dates rise with the numbers, as they would have been issued.
    for (int h = 0; h < size.headers; ++h) {
        int w = pick(weightSum), k = 0;
        while (w >= weights[k])
            w -= weights[k++];
        const DocumentType &t = *types[k];
        const QDate day = last.addDays(-(size.days - 1) + qint64(h) * size.days / size.headers);
        const QDateTime when(day, QTime(8 + pick(10), pick(60), pick(60)));
        const QString key = t.prefix + day.toString(QStringLiteral("yyMM"));
        const QString djbh = DocumentNumber::format(t.prefix, day, ++counters[key]);
        const int state = pick(100);  // 0-14 open, 15-19 voided, else audited
        const bool audited = state >= 15, voided = state >= 15 && state < 20;
        const int wh = pick(whCode.size()), partner = pick(partnerCode.size()), staff = pick(staffCode.size());
        const int count = 1 + pick(2 * size.linesPerHeader - 1);
        const int first = pick(goods.size()), step = 1 + pick(97);
        double ze = 0;
        for (int l = 0; l < count; ++l) {
            const Goods &g = goods[(first + qint64(l) * step) % goods.size()];
            const double sl = double(1 + pick(50));
            // Lines without a stock quantity (purchasing and sales) are entered in cartons one time in
            // four, as the analyses convert them through the goods' units.
            const bool cartons = l % 4 == 3 && !lines[k]->has(QStringLiteral("kcsl"));
            const double dj = cartons ? round2(g.price * g.carton) : g.price;
            const double je = round2(sl * dj);
            ze += je;
            lines[k]->add({djbh, g.spbh, g.spmc, g.sptxm, g.spgg, cartons ? QStringLiteral("箱") : g.spdwmc, g.spflbh, g.spflmc, sl, dj, je,
                           g.spdwmc, sl});
            if (audited && !voided && t.stockEffect != StockEffect::None && lines[k]->has(QStringLiteral("kcsl")))
                stock[g.spbh + QLatin1Char('\t') + whCode[wh]] += t.stockEffect == StockEffect::Add ? sl : -sl;
        }
        r.lines += count;
        heads[k]->add({djbh, when, when, staffCode[staff], staffName[staff], partnerCode[partner], partnerName[partner],
                       QStringLiteral("工业路%1号").arg(partner + 1), QString(), QStringLiteral("00000"), QStringLiteral("管理员"),
                       audited ? QVariant(QStringLiteral("00000")) : nullText, audited ? QVariant(QStringLiteral("管理员")) : nullText,
                       audited ? yes : no, audited ? QVariant(when.addSecs(3600)) : nullTime,
                       voided ? QVariant(QStringLiteral("00000")) : nullText, voided ? QVariant(QStringLiteral("管理员")) : nullText,
                       voided ? yes : no, voided ? QVariant(when.addSecs(7200)) : nullTime, QString(), round2(ze), whCode[wh], whName[wh]});
        r.headers += 1;
        r.audited += audited ? 1 : 0;
        r.voided += voided ? 1 : 0;
        if (h % 20000 == 19999)
            say(QStringLiteral("documents %1").arg(h + 1));
    }
    for (auto &i : heads)
        i->flush();
    for (auto &i : lines)
        i->flush();

    say(QStringLiteral("stock"));
    {
        Inserter s(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
        for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
            const int tab = it.key().indexOf(QLatin1Char('\t'));
            s.add({it.key().left(tab), it.key().mid(tab + 1), round2(it.value()), 0.0});
        }
        s.flush();
        r.stockRows = s.written();
    }
    tx.commit();
    say(QStringLiteral("analyze"));
    db.exec(QStringLiteral("ANALYZE"));
    return r;
}

qint64 stockMismatches(Database &db)
{
    QHash<QString, double> expected;
    for (const DocumentType &t : DocumentTypes::all()) {
        if ((t.stockEffect != StockEffect::Add && t.stockEffect != StockEffect::Subtract) || t.lineLayout != LineLayout::Stock)
            continue;
        const double sign = t.stockEffect == StockEffect::Add ? 1 : -1;
        QSqlQuery q = db.exec(QStringLiteral("SELECT l.spbh, h.ckbh, sum(l.kcsl) FROM %1 h JOIN %2 l ON l.djbh = h.djbh "
                                             "WHERE h.sfsh = ? AND h.sfzf = ? GROUP BY l.spbh, h.ckbh")
                                  .arg(t.headerTable(), t.lineTable()),
                              {QStringLiteral("Y"), QStringLiteral("N")});
        while (q.next())
            expected[(q.value(0).toString() + QLatin1Char('\t') + q.value(1).toString()).toLower()] += sign * q.value(2).toDouble();
    }
    qint64 bad = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, ckbh, kcsl FROM sp_spkcb"));
    while (q.next()) {
        const QString key = (q.value(0).toString() + QLatin1Char('\t') + q.value(1).toString()).toLower();
        const auto it = expected.find(key);
        const double want = it == expected.end() ? 0.0 : it.value();
        if (std::fabs(q.value(2).toDouble() - want) > 1e-6)
            ++bad;
        if (it != expected.end())
            expected.erase(it);
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (std::fabs(it.value()) > 1e-6)
            ++bad;
    return bad;
}

} // namespace kvbench
