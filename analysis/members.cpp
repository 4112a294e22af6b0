/*
 * Builds the table that tells the shared frame what each analysis shows, filters by and requires.
 * Small helpers turn field names and titles into columns, larger ones join these into lists that
 * several analyses share, and a third group makes the filter boxes and date ranges. build()
 * combines them with captions, menu numbers and rights codes, and the result is kept for the life
 * of the program. Lookups by name hand out references into that list, while the button rights are
 * derived from an entry on request.
 */
#include "analysis/members.h"

#include "shell/gridkit/listform.h"

#include <stdexcept>

namespace kv::analysis {

namespace {

using gridcol::column;
using gridcol::counted;
using gridcol::footed;

// These strings, like the date ranges and nouns further down, are namespace-scope objects that
// build() reads. The table should therefore first be asked for once main is running, not from
// another file's static initialiser, which might run before them.
const QString kTotal = QStringLiteral("总计");
const QString kSum = QStringLiteral("总额");

GridColumn text(const char *field, const char *title, int width) { return column(field, title, width); }
GridColumn date(const char *field, const char *title, int width) { return column(field, title, width, ColumnKind::Date); }
// Prices bypass measure() and so get no sum footer: adding up unit prices of different goods would
// give a meaningless figure.
GridColumn price(const char *field, const char *title, int width) { return column(field, title, width, ColumnKind::Price); }
// A measure with its footers.
GridColumn measure(const QString &field, const QString &title, int width, ColumnKind kind)
{
    // The footer's label follows the kind: a quantity is labelled 总计, any other kind 总额. Both are
    // sums.
    return footed(column(field, title, width, kind), kind == ColumnKind::Quantity ? kTotal : kSum, FooterKind::Sum);
}
GridColumn quantity(const char *field, const char *title, int width)
{
    // Titles hold Chinese text and must be read as UTF-8; the field names are plain ASCII, for
    // which Latin-1 is enough.
    return measure(QString::fromLatin1(field), QString::fromUtf8(title), width, ColumnKind::Quantity);
}
GridColumn amount(const char *field, const char *title, int width)
{
    return measure(QString::fromLatin1(field), QString::fromUtf8(title), width, ColumnKind::Amount);
}

// ---- columns ----

QList<GridColumn> salesMeasures(bool withPrices)
{
    QList<GridColumn> c{quantity("sumsl", "销售量", 70)};
    if (withPrices)
        c << price("avgdj", "单价", 70) << price("avgcbj", "成本价", 70);
    c << amount("sumwqsje", "销售额", 80) << amount("sumcbje", "成本额", 80) << amount("xsmlwqs", "销售利润", 80);
    return c;
}

QList<GridColumn> shipmentColumns(bool withCustomer)
{
    // The customer detail passes false because its own list already starts with wldwbh and wldwmc;
    // with true both fields would appear twice in that grid.
    QList<GridColumn> c{text("sptxm", "条形码", 100), text("djbh", "单据编号", 110), date("kdrq", "出货日期", 80)};
    if (withCustomer)
        c << text("wldwbh", "客户编号", 80) << text("wldwmc", "客户名称", 120);
    c << date("fkqx", "收款期限", 80) << text("dz", "地址", 120) << text("dh", "电话", 100) << text("cz", "传真", 100)
      << text("lxr_xm", "联系人", 60) << text("lxr_bm", "部门", 60) << text("lxr_lxdh", "联系电话", 100) << text("jbrxm", "经办人", 60)
      << text("sfsh", "审核", 40) << text("sfzf", "作废", 40) << text("bz", "备注", 150);
    return c;
}

QList<GridColumn> goodsKeyColumns()
{
    return {counted(text("spbh", "商品编号", 80)), text("spmc", "商品名称", 120), text("spgg", "商品规格", 70), text("spflmc", "分类名称", 70),
            text("spdwmc", "库存单位", 60)};
}

QList<GridColumn> goodsSalesDetailColumns()
{
    return goodsKeyColumns() + salesMeasures(true) + shipmentColumns(true);
}

QList<GridColumn> customerSalesDetailColumns()
{
    QList<GridColumn> c{counted(text("wldwbh", "客户编号", 80)), text("wldwmc", "客户名称", 120), text("spbh", "商品编号", 80),
                        text("spmc", "商品名称", 120), text("spgg", "商品规格", 70), text("spflmc", "分类名称", 70), text("spdwmc", "库存单位", 60)};
    return c + salesMeasures(true) + shipmentColumns(false);
}

QList<GridColumn> goodsSalesSummaryColumns()
{
    return goodsKeyColumns() + salesMeasures(true) + QList<GridColumn>{text("sptxm", "条形码", 100), text("spbz", "备注", 150)};
}

// The parameter counted hides the function of the same name, which is why the body has to write
// gridcol::counted. The noun heads the first two titles: 供应商 gives 供应商编号 and 供应商名称.
QList<GridColumn> customerKeyColumns(bool counted, const char *noun, int nameWidth)
{
    const QString n = QString::fromUtf8(noun);
    GridColumn key = column(QStringLiteral("wldwbh"), n + QStringLiteral("编号"), 80);
    return {counted ? gridcol::counted(key) : key, column(QStringLiteral("wldwmc"), n + QStringLiteral("名称"), nameWidth),
            text("dqmc", "所在地区", 60), text("hymc", "所属行业", 60)};
}

// The measures go between the goods keys and the trailing barcode and remark, so the three goods
// rankings differ in the middle columns alone.
QList<GridColumn> goodsRankingColumns(const QList<GridColumn> &measures)
{
    return goodsKeyColumns() + measures + QList<GridColumn>{text("sptxm", "条形码", 100), text("spbz", "备注", 150)};
}

QList<GridColumn> profitMeasures()
{
    return {amount("sumwqsje", "销售额", 80), amount("sumcbje", "成本额", 80), amount("xsmlwqs", "销售利润", 80)};
}

QList<GridColumn> purchasePriceColumns()
{
    return {counted(text("spbh", "商品编号", 60)), text("spmc", "商品名称", 100), text("spgg", "商品规格", 60), text("spflmc", "分类名称", 60),
            text("spdwmc", "库存单位", 60), price("wavgdj", "平均单价", 60), price("wmaxdj", "最高单价", 60), price("wmindj", "最低单价", 60),
            price("zjdj", "最近单价", 60), date("zjkdrq", "最近进货日期", 80), text("sptxm", "条形码", 100), text("spbz", "备注", 150)};
}

QList<GridColumn> priceHistoryColumns()
{
    return {counted(text("spbh", "商品编号", 60)), text("spmc", "商品名称", 100), date("kdrq", "进货日期", 70), text("wldwbh", "供应商编号", 80),
            text("wldwmc", "供应商名称", 100), text("spgg", "商品规格", 60), text("spflmc", "分类名称", 60), text("spdwmc", "库存单位", 60),
            quantity("sl", "数量", 60), price("avgwqsdj", "单价", 60), amount("sumwqsje", "金额", 70), text("sptxm", "条形码", 100),
            text("bz", "备注", 150)};
}

// The field must be the one the member's statement returns for its measure. The sales charts take
// it from measureField(), and the purchase chart names sumwqsje itself.
QList<GridColumn> monthColumns(const QString &field, const QString &word)
{
    return {counted(text("yearmonth", "月份", 40)), measure(field, word, 80, ColumnKind::Amount)};
}

// allyear and month01 .. month12 under the measure word.
QList<GridColumn> yearColumns(const QString &word, ColumnKind kind)
{
    // The part before the bar is the same in all thirteen titles and the part after it tells them
    // apart, as in 销售额|全年 and 销售额|03月.
    QList<GridColumn> c{measure(QStringLiteral("allyear"), word + QStringLiteral("|全年"), 80, kind)};
    // Month numbers are padded to two digits, so m = 3 gives the field month03 and m = 12 gives
    // month12. In the title arg() binds before the plus, so it fills the literal's %1 and leaves
    // the measure word alone.
    for (int m = 1; m <= 12; ++m)
        c << measure(QStringLiteral("month%1").arg(m, 2, 10, QLatin1Char('0')), word + QStringLiteral("|%1月").arg(m, 2, 10, QLatin1Char('0')),
                     60, kind);
    return c;
}

QList<GridColumn> goodsYearColumns(const QString &word, ColumnKind kind)
{
    // Same five fields as goodsKeyColumns() but narrower, since thirteen measure columns follow:
    // code and name take 60 and 100 here instead of 80 and 120.
    QList<GridColumn> c{counted(text("spbh", "商品编号", 60)), text("spmc", "商品名称", 100), text("spgg", "商品规格", 60),
                        text("spflmc", "分类名称", 60), text("spdwmc", "库存单位", 60)};
    return c + yearColumns(word, kind) + QList<GridColumn>{text("sptxm", "条形码", 100), text("spbz", "备注", 150)};
}

// ---- filter boxes ----

QList<FilterBox> regionBoxes()
{
    // Both conditions test alias e, so the statement of a member that uses these boxes has to join
    // the table with dqbh and hybh under that alias.
    return {{BoxKind::Region, QStringLiteral("Edit60"), QStringLiteral("所在地区"), QStringLiteral("e.dqbh")},
            {BoxKind::Industry, QStringLiteral("Edit61"), QStringLiteral("所属行业"), QStringLiteral("e.hybh")}};
}

// The goods boxes (code on the line, the others on `g`: b the line's copy, c or e the goods now),
// the partner code and name (on `name`), and region and industry where the form has them.
QList<FilterBox> goodsAndPartnerBoxes(const QString &g, const QString &noun, const QString &name, bool regions)
{
    // With g = "c" the name box tests c.spmc, while the goods code stays on b and the partner code
    // on a. The aliases must exist in the member's statement. Labels ending in % belong to the
    // Text boxes, which match by containing; the code boxes match exactly.
    QList<FilterBox> b{{BoxKind::GoodsCode, QStringLiteral("Edit50"), QStringLiteral("商品编号"), QStringLiteral("b.spbh")},
                       {BoxKind::Text, QStringLiteral("Edit51"), QStringLiteral("商品名称%"), g + QStringLiteral(".spmc")},
                       {BoxKind::Text, QStringLiteral("Edit52"), QStringLiteral("条形码%"), g + QStringLiteral(".sptxm")},
                       {BoxKind::Text, QStringLiteral("Edit53"), QStringLiteral("商品规格%"), g + QStringLiteral(".spgg")},
                       {BoxKind::Category, QStringLiteral("Edit54"), QStringLiteral("分类名称"), g + QStringLiteral(".spflbh")},
                       {BoxKind::PartnerCode, QStringLiteral("Edit55"), noun + QStringLiteral("编号"), QStringLiteral("a.wldwbh")},
                       {BoxKind::Text, QStringLiteral("Edit56"), noun + QStringLiteral("名称%"), name}};
    if (regions)
        b << regionBoxes();
    return b;
}

// The shipping date and the payment term appear together on the sales detail and summary forms, so
// their picker numbers must differ: 1 and 2 against 3 and 4. The term starts unticked and sets no
// bound until the user ticks it. The receiving date can reuse 1 and 2 because no member combines
// it with the shipping date.
const FilterDates kShipped{QStringLiteral("出货日期"), QStringLiteral("a.kdrq"), 1, 2, true};
const FilterDates kTerm{QStringLiteral("收款期限"), QStringLiteral("a.fkqx"), 3, 4, false};
const FilterDates kReceived{QStringLiteral("进货日期"), QStringLiteral("a.kdrq"), 1, 2, true};

const QString kCustomer = QStringLiteral("客户");
const QString kSupplier = QStringLiteral("供应商");

// Fills what each member needs; the rest keeps the struct's defaults, such as no boxes, no dates
// and a chooserStep of 125. The statement has no default there, so a member made without this
// helper must set it itself.
AnalysisMember base(const char *name, const char *caption, int menu, const char *rights, bool sales, Statement s, QList<GridColumn> columns)
{
    AnalysisMember m;
    m.name = QString::fromLatin1(name);
    m.caption = QString::fromUtf8(caption);
    m.menuNumber = menu;
    m.rights = QString::fromLatin1(rights);
    m.salesRights = sales;
    m.statement = s;
    m.columns = std::move(columns);
    return m;
}

// Entries are appended in menu order. Appending copies the member, so a setting made on the local
// variable afterwards would not reach the table.
QList<AnalysisMember> build()
{
    QList<AnalysisMember> all;

    // Purchase side.
    AnalysisMember prices = base("cgjgfxb", "采购价格分析表", 415, "04a6", false, Statement::PurchasePrices, purchasePriceColumns());
    // This analysis tests the goods on alias c and the supplier's name on d, whereas the price
    // history below uses the line's copy b and the name on a. The aliases follow the statement and
    // can't be swapped between members.
    prices.boxes = goodsAndPartnerBoxes(QStringLiteral("c"), kSupplier, QStringLiteral("d.wldwmc"), false);
    prices.dates = {kReceived};
    all << prices;
    AnalysisMember history = base("splsjgb", "商品历史价格表", 416, "04a7", false, Statement::PriceHistory, priceHistoryColumns());
    history.boxes = goodsAndPartnerBoxes(QStringLiteral("b"), kSupplier, QStringLiteral("a.wldwmc"), false);
    history.dates = {kReceived};
    all << history;
    AnalysisMember purchases = base("nfcgeb", "年份采购额表", 417, "04a8", false, Statement::PurchasesByMonth,
                                    monthColumns(QStringLiteral("sumwqsje"), QStringLiteral("采购额")));
    // Neither boxes nor dates are set here: this chart is narrowed by the year alone, and its
    // yearBox is switched on by the loop at the end.
    purchases.chartWord = QStringLiteral("采购额");
    all << purchases;
    AnalysisMember goodsPurchases = base("spnfcgeb", "商品年份采购额表", 418, "04a9", false, Statement::GoodsPurchaseYear,
                                         goodsYearColumns(QStringLiteral("采购额"), ColumnKind::Amount));
    goodsPurchases.boxes = goodsAndPartnerBoxes(QStringLiteral("e"), kSupplier, QStringLiteral("a.wldwmc"), false);
    goodsPurchases.chooserStep = 180;
    all << goodsPurchases;
    AnalysisMember supplierPurchases =
        base("gysnfcgeb", "供应商年份采购额表", 419, "04b1", false, Statement::SupplierPurchaseYear,
             customerKeyColumns(true, "供应商", 100) + yearColumns(QStringLiteral("采购额"), ColumnKind::Amount));
    supplierPurchases.boxes = goodsAndPartnerBoxes(QStringLiteral("e"), kSupplier, QStringLiteral("c.wldwmc"), false);
    supplierPurchases.chooserStep = 180;
    all << supplierPurchases;

    // Rankings.
    const FilterBox category{BoxKind::Category, QStringLiteral("Edit54"), QStringLiteral("分类名称"), QStringLiteral("c.spflbh")};
    // Ranks over a shipping period with the goods category as the sole box. datesFirst is set for
    // these three rankings; the customer rankings below leave it false.
    auto goodsRanking = [&](const char *name, const char *caption, int menu, const char *rights, Statement s, QList<GridColumn> measures) {
        AnalysisMember m = base(name, caption, menu, rights, true, s, goodsRankingColumns(measures));
        m.boxes = {category};
        m.dates = {kShipped};
        m.datesFirst = true;
        all << m;
    };
    goodsRanking("spxslphb", "商品销售量排行榜", 516, "05a5f1", Statement::GoodsQuantityRanking, {quantity("sumsl", "销售量", 80)});
    goodsRanking("spxsephb", "商品销售额排行榜", 517, "05a5f2", Statement::GoodsAmountRanking, {amount("sumwqsje", "销售额", 80)});
    goodsRanking("spxslrphb", "商品销售利润排行榜", 518, "05a5f3", Statement::GoodsProfitRanking, profitMeasures());
    // The customer counterpart filters by region and industry instead of category, so its
    // statements need alias e.
    auto customerRanking = [&](const char *name, const char *caption, int menu, const char *rights, Statement s, QList<GridColumn> measures) {
        AnalysisMember m = base(name, caption, menu, rights, true, s, customerKeyColumns(true, "客户", 120) + measures);
        m.boxes = regionBoxes();
        m.dates = {kShipped};
        all << m;
    };
    customerRanking("khxsephb", "客户销售额排行榜", 519, "05a5f4", Statement::CustomerAmountRanking, {amount("sumwqsje", "销售额", 80)});
    customerRanking("khxslrphb", "客户销售利润排行榜", 520, "05a5f5", Statement::CustomerProfitRanking, profitMeasures());

    // Details and summaries.
    auto sales = [&](const char *name, const char *caption, int menu, const char *rights, Statement s, QList<GridColumn> columns,
                     const QString &goods, const QString &customerName) {
        AnalysisMember m = base(name, caption, menu, rights, true, s, std::move(columns));
        m.boxes = goodsAndPartnerBoxes(goods, kCustomer, customerName, true);
        m.dates = {kShipped, kTerm};
        m.silentPrint = true;
        return m;
    };
    AnalysisMember goodsDetail = sales("spxsmx", "商品销售明细表", 521, "05a6f1", Statement::GoodsSalesDetail, goodsSalesDetailColumns(),
                                       QStringLiteral("b"), QStringLiteral("a.wldwmc"));
    goodsDetail.auditedBlue = true;
    all << goodsDetail;
    all << sales("spxshz", "商品销售汇总表", 522, "05a6f2", Statement::GoodsSalesSummary, goodsSalesSummaryColumns(), QStringLiteral("c"),
                 QStringLiteral("a.wldwmc"));
    AnalysisMember customerDetail = sales("khxsmx", "客户销售明细表", 523, "05a6f3", Statement::CustomerSalesDetail,
                                          customerSalesDetailColumns(), QStringLiteral("b"), QStringLiteral("a.wldwmc"));
    customerDetail.auditedBlue = true;
    all << customerDetail;
    // Here the key column is left uncounted, and the customer's name is tested on alias e instead
    // of the a used by the other three of this group.
    all << sales("khxshz", "客户销售汇总表", 524, "05a6f4", Statement::CustomerSalesSummary,
                 customerKeyColumns(false, "客户", 120) + QList<GridColumn>{quantity("sumsl", "销售量", 80)} + profitMeasures(),
                 QStringLiteral("c"), QStringLiteral("e.wldwmc"));

    // The year.
    auto chart = [&](const char *name, const char *caption, int menu, const char *rights, Statement s, const QString &word) {
        AnalysisMember m = base(name, caption, menu, rights, true, s, monthColumns(measureField(s), word));
        m.chartWord = word;
        m.yearBox = true;
        all << m;
    };
    chart("nfxseb", "年份销售额表", 525, "05a7f1", Statement::SalesByMonth, QStringLiteral("销售额"));
    chart("nfxslrb", "年份销售利润表", 526, "05a7f2", Statement::ProfitByMonth, QStringLiteral("销售利润"));
    // byCustomer switches two things together: the key columns and the alias of the customer name,
    // e for customer tables and a for goods tables. The goods boxes use c either way.
    auto year = [&](const char *name, const char *caption, int menu, const char *rights, Statement s, bool byCustomer, const QString &word,
                    ColumnKind kind) {
        AnalysisMember m = base(name, caption, menu, rights, true, s,
                                byCustomer ? customerKeyColumns(true, "客户", 150) + yearColumns(word, kind) : goodsYearColumns(word, kind));
        m.boxes = goodsAndPartnerBoxes(QStringLiteral("c"), kCustomer, byCustomer ? QStringLiteral("e.wldwmc") : QStringLiteral("a.wldwmc"), true);
        m.yearBox = true;
        all << m;
    };
    year("spnfxslb", "商品年份销售量表", 527, "05a7f3", Statement::GoodsSalesQuantityYear, false, QStringLiteral("销售量"), ColumnKind::Quantity);
    year("spnfxseb", "商品年份销售额表", 528, "05a7f4", Statement::GoodsSalesAmountYear, false, QStringLiteral("销售额"), ColumnKind::Amount);
    year("spnfxslrb", "商品年份销售利润表", 529, "05a7f5", Statement::GoodsSalesProfitYear, false, QStringLiteral("销售利润"), ColumnKind::Amount);
    year("khnfxseb", "客户年份销售额表", 530, "05a7f6", Statement::CustomerSalesAmountYear, true, QStringLiteral("销售额"), ColumnKind::Amount);
    year("khnfxslrb", "客户年份销售利润表", 531, "05a7f7", Statement::CustomerSalesProfitYear, true, QStringLiteral("销售利润"), ColumnKind::Amount);

    // Covers the purchase side, whose entries above don't set yearBox. The loop variable has to be
    // a reference, or the flag would be set on a copy and lost.
    for (AnalysisMember &m : all)
        if (m.statement == Statement::PurchasesByMonth || isYearTable(m.statement))
            m.yearBox = true;
    return all;
}

} // namespace

// The level's letter depends on the side: rights 04a6 gives 04a6f1z to 04a6f4z, and the sales code
// 05a5f1 gives 05a5f1k1z to 05a5f1k4z. Callers rely on the order, since position decides which
// button a token guards.
QStringList AnalysisMember::tokens() const
{
    QStringList t;
    for (int k = 1; k <= 4; ++k)
        t << rights + (salesRights ? QStringLiteral("k%1z") : QStringLiteral("f%1z")).arg(k);
    return t;
}

const QList<AnalysisMember> &members()
{
    // Built on the first call and never changed afterwards, so references to its entries stay
    // valid until the program's static objects are destroyed.
    static const QList<AnalysisMember> all = build();
    return all;
}

// A plain search, exact and case-sensitive, which is enough for so short a list. An unknown name
// throws instead of returning an empty member, so a mistyped key shows up at once.
const AnalysisMember &member(const QString &name)
{
    for (const AnalysisMember &m : members())
        if (m.name == name)
            return m;
    throw std::out_of_range("no such analysis");
}

} // namespace kv::analysis
