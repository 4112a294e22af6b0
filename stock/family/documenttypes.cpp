// The 23 members of the document family, in the order of their goods-picker bases.
#include "stock/family/documenttype.h"

namespace kv {

namespace {

// Goods price columns used as fallbacks below. They are set up at program start, so all() must not
// be called first from a static initialiser in another file.
const QString spcbj = QStringLiteral("spcbj");
const QString spjj = QStringLiteral("spjj");
const QString spsj = QStringLiteral("spsj");

// The captions are read as UTF-8, so this source must be saved and compiled as UTF-8.
SettingsWord w(const char *word, const char *mc, bool writesBt = true) { return {QString::fromUtf8(word), QString::fromUtf8(mc), writesBt}; }

// The common fields of a member; the builders below add the blocks each side has.
DocumentType base(const char *code, const char *caption, const char *prefix, const char *group, int menu,
                  const char *dateLabel, int goodsBase)
{
    // What is not set here keeps its default: empty labels mean the type lacks that block, the
    // layout is Plain and the stock effect None. A builder or build() must add whatever a member
    // has beyond that.
    DocumentType t;
    t.code = QString::fromUtf8(code);
    t.caption = QString::fromUtf8(caption);
    t.prefix = QString::fromUtf8(prefix);
    // Stored in sp_lsh.mc only when the counter row is first created. Where two types share a
    // prefix, the caption comes from the one that draws first.
    t.counterCaption = t.caption;
    t.rightsGroup = QString::fromUtf8(group);
    t.listMenu = menu;
    t.dateLabel = QString::fromUtf8(dateLabel);
    // Claims the four modes from goodsBase to goodsBase + 3. The runs must not overlap, because
    // forGoodsMode takes the first type that matches.
    t.goodsBase = goodsBase;
    return t;
}

// Purchasing: supplier block, purchase price.
DocumentType purchase(const char *code, const char *caption, const char *prefix, const char *group, int menu,
                      const char *dateLabel, int goodsBase, int partnerAdd)
{
    DocumentType t = base(code, caption, prefix, group, menu, dateLabel, goodsBase);
    // A partnerNoun that is not empty is what gives the type its partner block and makes
    // followedMasters() include the partner's columns.
    t.partnerNoun = QStringLiteral("供应商");
    t.settingsWords = {w("jbr", "经办人"), w("wldw", "供应商"), w("lxr", "联系人"), w("dj", "单价")};
    t.defaultPriceSource = QStringLiteral("2");
    // Used only when the price source is outside "1" to "4"; pickers and typed entry share the
    // column here.
    t.pickerFallback = t.typedFallback = spjj;
    t.partnerGoodsKind = QStringLiteral("supplier");
    t.partnerGoodsAdd = partnerAdd;
    // The modify mode is the add mode plus one, so members of one kind need add modes two apart:
    // cgsq has 10 and 11, cgdd 12 and 13.
    t.partnerGoodsModify = partnerAdd + 1;
    return t;
}

// Sales: customer block, sale price.
DocumentType sales(const char *code, const char *caption, const char *prefix, const char *group, int menu,
                   const char *dateLabel, int goodsBase, int partnerAdd)
{
    DocumentType t = base(code, caption, prefix, group, menu, dateLabel, goodsBase);
    t.partnerNoun = QStringLiteral("客户");
    t.settingsWords = {w("jbr", "经办人"), w("wldw", "客户"), w("lxr", "联系人"), w("dj", "单价")};
    t.defaultPriceSource = QStringLiteral("3");
    t.pickerFallback = t.typedFallback = spsj;
    // Sales modes start at 10 just as the purchasing ones do, so a mode number means something
    // only together with this kind.
    t.partnerGoodsKind = QStringLiteral("customer");
    t.partnerGoodsAdd = partnerAdd;
    t.partnerGoodsModify = partnerAdd + 1;
    return t;
}

// Loans and gifts: partner block, cost price.
DocumentType partnerCost(const char *code, const char *caption, const char *prefix, const char *group, int menu,
                         const char *dateLabel, int goodsBase)
{
    DocumentType t = base(code, caption, prefix, group, menu, dateLabel, goodsBase);
    t.partnerNoun = QStringLiteral("往来单位");
    t.settingsWords = {w("jbr", "经办人"), w("wldw", "往来单位"), w("lxr", "联系人"), w("dj", "单价")};
    t.defaultPriceSource = QStringLiteral("1");
    t.pickerFallback = t.typedFallback = spcbj;
    // partnerGoodsKind stays empty and both partner goods modes stay 0: these types have a partner
    // but no goods list by partner.
    return t;
}

// Requisitions: department block, cost price.
DocumentType department(const char *code, const char *caption, const char *prefix, const char *group, int menu,
                        const char *dateLabel, int goodsBase, const char *departmentLabel)
{
    DocumentType t = base(code, caption, prefix, group, menu, dateLabel, goodsBase);
    t.departmentLabel = QString::fromUtf8(departmentLabel);
    // The department's label doubles as the caption of its settings row, so a new label also
    // reaches sp_kdszb.mc at the next settings save.
    t.settingsWords = {w("jbr", "经办人"), w("sqbm", departmentLabel), w("dj", "单价")};
    t.defaultPriceSource = QStringLiteral("1");
    t.pickerFallback = t.typedFallback = spcbj;
    return t;
}

// Warehouse documents without a partner: one warehouse, cost price.
DocumentType warehouse(const char *code, const char *caption, const char *prefix, const char *group, int menu,
                       const char *dateLabel, int goodsBase, const char *warehouseLabel)
{
    DocumentType t = base(code, caption, prefix, group, menu, dateLabel, goodsBase);
    t.warehouseLabel = QString::fromUtf8(warehouseLabel);
    // The warehouse row keeps its bt: the save writes only its caption and default.
    t.settingsWords = {w("jbr", "经办人"), w("ckmc", warehouseLabel, false), w("dj", "单价")};
    t.defaultPriceSource = QStringLiteral("1");
    t.pickerFallback = t.typedFallback = spcbj;
    return t;
}

// Modes 3 and 4 must equal sourceAdd and sourceModify of sprk below. headerCopy names the source
// column for an empty target box, and "" copies none.
SourceTarget intoStockIn(const char *headerCopy = "wldwbh") { return {QStringLiteral("sprk"), 3, 4, QString::fromUtf8(headerCopy)}; }
// Modes 5 and 6 must equal sourceAdd and sourceModify of spck.
SourceTarget intoStockOut(const char *headerCopy = "wldwbh") { return {QStringLiteral("spck"), 5, 6, QString::fromUtf8(headerCopy)}; }

QList<DocumentType> build()
{
    // Each member is appended by value, so a field set after its "all <<" line would be lost. The
    // order here is the order in which the registry is searched.
    QList<DocumentType> all;

    // Purchasing (7, 10).
    DocumentType cgsq = purchase("cgsq", "采购申请", "CS", "04a1", 400, "申请日期", 1, 10);
    cgsq.departmentLabel = QStringLiteral("申请部门");
    // Replaces the builder's whole list to put the department after the handler. EntrySettings
    // walks this list when it loads and saves.
    cgsq.settingsWords = {w("jbr", "经办人"), w("sqbm", "申请部门"), w("wldw", "供应商"), w("lxr", "联系人"), w("dj", "单价")};
    // The low-stock picker numbers its callers in one sequence over the three purchasing types
    // that use it: 1 and 2 here, 3 and 4 for cgdd, 5 and 6 for cgzh.
    cgsq.lowStockAdd = 1; cgsq.lowStockModify = 2;
    // The modes are those cgdd sets as its own sourceAdd and sourceModify; both places must agree.
    // The empty last field copies no header column.
    cgsq.copiedInto = {{QStringLiteral("cgdd"), 1, 2, QString()}};
    all << cgsq;

    DocumentType cgdd = purchase("cgdd", "采购订单", "CD", "04a2", 403, "订单日期", 11, 12);
    cgdd.lowStockAdd = 3; cgdd.lowStockModify = 4;
    cgdd.sourceAdd = 1; cgdd.sourceModify = 2;
    cgdd.copiedInto = {{QStringLiteral("cgzh"), 1, 2, QString()}};
    cgdd.termLabel = QStringLiteral("付款期限");
    all << cgdd;

    // Goods base 15 and partner mode 14 are separate numberings: this type's partner modify mode
    // is also 15, the same number as its goods base.
    DocumentType cgzh = purchase("cgzh", "采购进货", "CJ", "04a3", 406, "进货日期", 15, 14);
    cgzh.lowStockAdd = 5; cgzh.lowStockModify = 6;
    cgzh.sourceAdd = 1; cgzh.sourceModify = 2;
    // Targets of one source need modes of their own: 1 and 2 mean the purchase return here, 3 and
    // 4 stock-in. Another source may use 1 and 2 again for its own target.
    cgzh.copiedInto = {{QStringLiteral("cgth"), 1, 2, QStringLiteral("wldwbh")}, intoStockIn()};
    cgzh.termLabel = QStringLiteral("付款期限");
    all << cgzh;

    DocumentType cgth = purchase("cgth", "采购退货", "CT", "04a4", 409, "退货日期", 19, 16);
    cgth.sourceAdd = 1; cgth.sourceModify = 2;
    cgth.copiedInto = {intoStockOut()};
    all << cgth;

    DocumentType cghh = purchase("cghh", "采购换货", "CH", "04a5", 412, "换货日期", 23, 18);
    // No sourceAdd or sourceModify is set, so the exchange copies from no earlier document, though
    // stock-out can copy from it.
    cghh.copiedInto = {intoStockOut()};
    all << cghh;

    // Sales (8, 11). The sales order labels its date 出货日期 like the shipment.
    DocumentType xsdd = sales("xsdd", "销售订单", "XD", "05a1", 500, "出货日期", 27, 10);
    // Daily and monthly reports bring the menu functions to five, so this type takes 500 to 504
    // and xsch starts at 505. The detail report moves from function 2 to 4.
    xsdd.dailyMonthly = true;
    xsdd.copiedInto = {{QStringLiteral("xsch"), 1, 2, QStringLiteral("wldwbh")}};
    xsdd.termLabel = QStringLiteral("收款期限");
    all << xsdd;

    DocumentType xsch = sales("xsch", "销售出货", "XC", "05a2", 505, "出货日期", 31, 12);
    xsch.dailyMonthly = true;
    xsch.sourceAdd = 1; xsch.sourceModify = 2;
    xsch.copiedInto = {{QStringLiteral("xsth"), 1, 2, QStringLiteral("wldwbh")}, intoStockOut()};
    xsch.termLabel = QStringLiteral("收款期限");
    all << xsch;

    // The sales return and exchange place the customer before the date, the contact's block after
    // the number.
    const QList<HeaderSlot> customerFirst{HeaderSlot::Handler, HeaderSlot::Partner, HeaderSlot::Date, HeaderSlot::Number,
                                          HeaderSlot::PartnerDetails, HeaderSlot::Remark};
    DocumentType xsth = sales("xsth", "销售退货", "XT", "05a3", 510, "退货日期", 35, 14);
    // This order leaves out Block, Warehouse and Type. A type that has a payment term, a warehouse
    // or a type box needs an order that lists them.
    xsth.headerOrder = customerFirst;
    xsth.sourceAdd = 1; xsth.sourceModify = 2;
    xsth.copiedInto = {intoStockIn()};
    all << xsth;

    DocumentType xshh = sales("xshh", "销售换货", "XH", "05a4", 513, "换货日期", 39, 16);
    xshh.headerOrder = customerFirst;
    xshh.copiedInto = {intoStockOut()};
    all << xshh;

    // Requisitions and gifts (12), borrowing and lending (13).
    // The requisitions start with the handler; their department follows the number. The gifts put
    // the date and the number after the partner's and the contact's boxes.
    const QList<HeaderSlot> departmentLast{HeaderSlot::Handler, HeaderSlot::Date, HeaderSlot::Number, HeaderSlot::Block, HeaderSlot::Remark};
    const QList<HeaderSlot> partnerFirst{HeaderSlot::Handler, HeaderSlot::Partner, HeaderSlot::PartnerDetails, HeaderSlot::Date,
                                         HeaderSlot::Number, HeaderSlot::Remark};
    DocumentType lyd = department("lyd", "领用单", "KL", "06a1", 600, "领用日期", 43, "领用部门");
    lyd.headerOrder = departmentLast;
    // A requisition has no partner, so there is no wldwbh to hand on and the header copy is
    // switched off.
    lyd.copiedInto = {intoStockOut("")};
    all << lyd;
    DocumentType lyghd = department("lyghd", "领用归还单", "KT", "06a2", 603, "归还日期", 47, "归还部门");
    lyghd.headerOrder = departmentLast;
    lyghd.copiedInto = {intoStockIn("")};
    all << lyghd;

    // The direction of the goods decides the target: borrowing and the return of lent goods lead
    // to stock-in, while lending and the return of borrowed goods lead to stock-out. The KJ
    // counter row is shared with sprk, so after a borrowing takes counter 0001 a stock-in of the
    // same month gets 0002.
    DocumentType jrd = partnerCost("jrd", "借入单", "KJ", "06a3", 606, "借入日期", 51);
    jrd.copiedInto = {intoStockIn()};
    all << jrd;
    DocumentType jrghd = partnerCost("jrghd", "借入归还单", "KK", "06a4", 609, "归还日期", 55);
    jrghd.copiedInto = {intoStockOut()};
    all << jrghd;
    DocumentType jcd = partnerCost("jcd", "借出单", "KD", "06a5", 612, "借出日期", 59);
    jcd.copiedInto = {intoStockOut()};
    all << jcd;
    DocumentType jcghd = partnerCost("jcghd", "借出归还单", "KE", "06a6", 615, "归还日期", 63);
    jcghd.copiedInto = {intoStockIn()};
    all << jcghd;
    DocumentType hzd = partnerCost("hzd", "获赠单", "KH", "06a7", 618, "获赠日期", 67);
    hzd.headerOrder = partnerFirst;
    hzd.copiedInto = {intoStockIn()};
    all << hzd;
    DocumentType zsd = partnerCost("zsd", "赠送单", "KZ", "06a8", 621, "赠送日期", 71);
    zsd.headerOrder = partnerFirst;
    zsd.copiedInto = {intoStockOut()};
    all << zsd;

    // Stock adjustments (9).
    DocumentType spdb = base("spdb", "商品调拨", "KB", "06a9", 624, "调拨日期", 75);
    // warehouseLabel stays empty, because the two warehouses ckckmc and rkckmc take the place of
    // the single warehouse block.
    spdb.twoWarehouses = true;
    // The false leaves the bt of both warehouse rows as stored. Having both words here also makes
    // the settings check refuse the same warehouse twice.
    spdb.settingsWords = {w("jbr", "经办人"), w("ckck", "出库仓库", false), w("rkck", "入库仓库", false), w("dj", "单价")};
    spdb.defaultPriceSource = QStringLiteral("1");
    spdb.pickerFallback = spdb.typedFallback = spcbj;
    // Stock-picker modes run on from type to type, 3 and 4 here up to 11 and 12 for spck, so a new
    // type needs an unused pair.
    spdb.stockPickerAdd = 3; spdb.stockPickerModify = 4;
    // One transfer feeds both sides: stock-in takes the receiving warehouse and stock-out the
    // issuing one.
    spdb.copiedInto = {intoStockIn("rkckmc"), intoStockOut("ckckmc")};
    all << spdb;

    // The loss write-off and the overage start with the number.
    const QList<HeaderSlot> numberFirst{HeaderSlot::Number, HeaderSlot::Date, HeaderSlot::Handler, HeaderSlot::Warehouse, HeaderSlot::Remark};
    DocumentType spbs = warehouse("spbs", "商品报损", "KS", "06b1", 627, "报损日期", 79, "报损仓库");
    spbs.headerOrder = numberFirst;
    spbs.stockPickerAdd = 5; spbs.stockPickerModify = 6;
    // There is no partner to copy, so the warehouse name goes into the stock-out instead.
    spbs.copiedInto = {intoStockOut("ckmc")};
    all << spbs;

    DocumentType spby = warehouse("spby", "商品报溢", "KY", "06b2", 630, "报溢日期", 83, "报溢仓库");
    spby.headerOrder = numberFirst;
    spby.stockPickerAdd = 7; spby.stockPickerModify = 8;
    spby.copiedInto = {intoStockIn("ckmc")};
    all << spby;

    // The reference members (6): stock-in draws from "KJ", shared with borrowing-in.
    DocumentType sprk = base("sprk", "商品入库", "KJ", "06b3", 633, "入库日期", 87);
    sprk.dailyMonthly = true;
    sprk.warehouseLabel = QStringLiteral("入库仓库");
    sprk.typeColumn = QStringLiteral("rklb");
    sprk.typeCatalogue = QStringLiteral("sp_rklbb");
    sprk.typeLabel = QStringLiteral("入库类别");
    sprk.partnerNoun = QStringLiteral("往来单位");
    // Unlike in warehouse(), ckmc keeps writesBt true. As this word has no tick box, each settings
    // save writes "N" to its bt.
    sprk.settingsWords = {w("jbr", "经办人"), w("ckmc", "入库仓库"), w("rklb", "入库类别"),
                          w("wldw", "往来单位"), w("lxr", "联系人"), w("dj", "单价")};
    sprk.defaultPriceSource = QStringLiteral("2");
    sprk.pickerFallback = sprk.typedFallback = spjj;
    sprk.lineLayout = LineLayout::Stock;
    sprk.stockEffect = StockEffect::Add;
    sprk.stockPickerAdd = 9; sprk.stockPickerModify = 10;
    // The pair intoStockIn() gives to each source. If they differ, a source would not know this
    // type's forms by their mode.
    sprk.sourceAdd = 3; sprk.sourceModify = 4;
    all << sprk;

    DocumentType spck = base("spck", "商品出库", "KC", "06b4", 638, "出库日期", 91);
    spck.dailyMonthly = true;
    spck.warehouseLabel = QStringLiteral("出库仓库");
    spck.typeColumn = QStringLiteral("cklb");
    spck.typeCatalogue = QStringLiteral("sp_cklbb");
    spck.typeLabel = QStringLiteral("出库类别");
    spck.partnerNoun = QStringLiteral("往来单位");
    spck.settingsWords = {w("jbr", "经办人"), w("ckmc", "出库仓库"), w("cklb", "出库类别"),
                          w("wldw", "往来单位"), w("lxr", "联系人"), w("dj", "单价")};
    spck.defaultPriceSource = QStringLiteral("3");
    // The pickers fall back to the sale price, typed line entry to the cost price.
    spck.pickerFallback = spsj;
    spck.typedFallback = spcbj;
    spck.lineLayout = LineLayout::Stock;
    spck.stockEffect = StockEffect::Subtract;
    spck.stockPickerAdd = 11; spck.stockPickerModify = 12;
    // The pair intoStockOut() gives to each source, to be changed only together with it.
    spck.sourceAdd = 5; spck.sourceModify = 6;
    all << spck;

    DocumentType sppd = base("sppd", "商品盘点", "KP", "06b5", 643, "盘点日期", 95);
    sppd.warehouseLabel = QStringLiteral("盘点仓库");
    // There is a warehouse label but no ckmc word, so no default warehouse is loaded or saved for
    // the stock-take.
    sppd.settingsWords = {w("jbr", "经办人"), w("dj", "单价")};
    sppd.defaultPriceSource = QStringLiteral("1");
    sppd.pickerFallback = sppd.typedFallback = spcbj;
    sppd.lineLayout = LineLayout::StockTake;
    sppd.stockEffect = StockEffect::Replace;
    // Makes duplicateText() return the refusal instead of the question.
    sppd.refusesDuplicates = true;
    all << sppd;

    return all;
}

} // namespace

const QList<DocumentType> &DocumentTypes::all()
{
    // Built once, on the first call, and not changed afterwards. The pointers that find(),
    // forGoodsMode() and byPrefix() return rely on this.
    static const QList<DocumentType> types = build();
    return types;
}

} // namespace kv
