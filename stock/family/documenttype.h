#pragma once
// The document family: what differs between the 23 document types, as data. Every shared form and
// service (list, entry, settings, numbering, pickers, reports) reads a DocumentType instead of
// being copied per type.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kv {

enum class LineLayout {
    Plain,     // spbh..spflmc, sl, dj, je
    Stock,     // plus kcdw and kcsl (stock-in, stock-out)
    StockTake  // qcsl kcsl pdsl sysl dj qcje kcje pdje syje, no sl and je
};

enum class StockEffect { None, Add, Subtract, Replace };

// Which kind of goods-picker mode inside a type's run of four.
enum class EntryKind { AddButton = 0, AddBarcode = 1, ModifyButton = 2, ModifyBarcode = 3 };
inline bool isModifyKind(EntryKind k) { return k == EntryKind::ModifyButton || k == EntryKind::ModifyBarcode; }
inline bool isBarcodeKind(EntryKind k) { return k == EntryKind::AddBarcode || k == EntryKind::ModifyBarcode; }

// One key of the entry settings: <doc>gl_<word>.
struct SettingsWord {
    QString word;  // jbr, ckmc, rklb, cklb, wldw, lxr, sqbm, ckck, rkck, dj
    QString mc;    // caption written into sp_kdszb.mc
    bool writesBt = true;  // the settings save writes its bt ("N" where there is no tick box)
};

// The header's boxes by group, in the order the entry forms place them (reading order and Tab).
enum class HeaderSlot {
    Date,            // the document date
    Handler,         // 经办人编号, 经办人姓名
    Block,           // a member's own fields (payment term, department, the transfer's warehouses)
    Warehouse,       // the warehouse block's box
    Type,            // the stock-in or stock-out type
    Number,          // 单据编号
    Partner,         // the partner's code and name
    PartnerDetails,  // its address, telephone and fax, the contact with its department and telephone
    Remark
};

// A later document that copies this type's lines through this type's source picker.
struct SourceTarget {
    QString target;      // code of the copying type
    int addMode = 0;     // CallerCode[1] of its add form
    int modifyMode = 0;  // and of its modify form
    QString headerCopy;  // source column written into an empty target box: wldwbh, rkckmc, ckckmc, ckmc, or none
};

// Header columns that follow a master row by its code: the row stores the master's name (address,
// telephone...) beside the code, and a modify save refreshes them from the master.
struct FollowedMaster {
    QString codeColumn;    // jbrbh, wldwbh
    QString table, key;    // sp_ryb, rybh
    QList<QPair<QString, QString>> columns;  // header column, master column
};

struct DocumentType {
    QString code;     // sprk
    QString caption;  // 商品入库

    // Numbering: prefix = sp_lsh.dh; the caption of a new counter row.
    QString prefix;
    QString counterCaption;

    // Rights group (06b3) and the main-menu number of the list; the reports follow it.
    QString rightsGroup;
    int listMenu = 0;
    bool dailyMonthly = false;  // daily and monthly reports besides detail and summary

    // Labels of the header.
    QString dateLabel;       // 入库日期
    QString warehouseLabel;  // 入库仓库; empty without a warehouse block
    QString typeColumn;      // rklb / cklb; empty without a type block
    QString typeCatalogue;   // sp_rklbb / sp_cklbb
    QString typeLabel;       // 入库类别
    QString partnerNoun;     // 往来单位 / 供应商 / 客户; empty without a partner block
    QString departmentLabel; // 申请部门 / 领用部门 / 归还部门; empty without a department
    QString termLabel;       // 付款期限 / 收款期限 (fkqx); empty without a payment term
    bool twoWarehouses = false;  // the transfer: ckckmc and rkckmc
    // The entry forms' header in this order; a group the type lacks is passed over.
    QList<HeaderSlot> headerOrder{HeaderSlot::Date,   HeaderSlot::Handler, HeaderSlot::Block,          HeaderSlot::Warehouse, HeaderSlot::Type,
                                  HeaderSlot::Number, HeaderSlot::Partner, HeaderSlot::PartnerDetails, HeaderSlot::Remark};

    // Entry settings and prices.
    QList<SettingsWord> settingsWords;
    QString defaultPriceSource;  // PriceSource without a <doc>gl_dj row
    QString pickerFallback;      // goods price column for a PriceSource outside "1".."4", pickers
    QString typedFallback;       // the same for typed line entry

    LineLayout lineLayout = LineLayout::Plain;
    StockEffect stockEffect = StockEffect::None;
    bool refusesDuplicates = false;  // the stock-take holds each goods once

    // Picker modes.
    int goodsBase = 0;               // CallerCode[0]: b, b+1 add; b+2, b+3 modify
    QString partnerGoodsKind;        // supplier / customer; empty when none
    int partnerGoodsAdd = 0, partnerGoodsModify = 0;  // PartnerGoodsCall modes
    int stockPickerAdd = 0, stockPickerModify = 0;    // CallerCode[1] of the stock picker
    int lowStockAdd = 0, lowStockModify = 0;          // CallerCode[1] of the low-stock picker
    int sourceAdd = 0, sourceModify = 0;              // CallerCode[1] this type's forms use for source pickers
    QList<SourceTarget> copiedInto;                   // who copies this type through its source picker

    // Derived names and texts.
    QString headerTable() const { return QStringLiteral("sp_") + code + QStringLiteral("b"); }
    QString lineTable() const { return QStringLiteral("sp_") + code + QStringLiteral("jlb"); }
    QString formClass(const QString &suffix) const { return QStringLiteral("Tsp_") + code + suffix + QStringLiteral("_frm"); }
    QString listCaption() const { return caption + QStringLiteral("管理"); }
    QString addCaption() const { return QStringLiteral("添加") + caption; }
    QString modifyCaption() const { return QStringLiteral("修改") + caption; }
    QString exportTitle() const { return caption + QStringLiteral("列表"); }
    QString printItem() const { return caption + QStringLiteral("打印"); }
    QString designItem() const { return caption + QStringLiteral("设计"); }
    QString loadError() const { return QStringLiteral("加载") + caption + QStringLiteral("记录时出现错误!"); }
    QString applyError() const { return QStringLiteral("保存") + caption + QStringLiteral("记录时出现错误!"); }
    QString duplicateText() const;  // the question, or the stock-take's refusal
    QList<FollowedMaster> followedMasters() const;  // the handler's, and the partner block's
    QString settingsKey(const QString &word) const { return code + QStringLiteral("gl_") + word; }
    QString settingsPattern() const { return code + QStringLiteral("gl_%"); }
    bool hasSettingsWord(const QString &word) const;
    QString settingsCaption(const QString &word) const;
    QString printTemplate() const { return QStringLiteral("sp_") + code + QStringLiteral("gl"); }
    QStringList reportTemplates() const;  // sp_<doc>rbb, ybb, mx, hz as the type has them
    QStringList layoutKeys() const;       // <doc>gl1, <doc>gl2, <doc>mx, ...

    // Rights tokens: the menu items, the list's eleven, and the reports' four each.
    QStringList menuTokens() const;
    QStringList listTokens() const;  // k1 添加 .. l2 设置, in that order
    QStringList reportTokens() const;
    QStringList allTokens() const;
    // Number of the detail and the summary report function (4/5 with daily and monthly, else 2/3).
    int detailFunction() const { return dailyMonthly ? 4 : 2; }
    int summaryFunction() const { return dailyMonthly ? 5 : 3; }

    // Goods-picker modes.
    int goodsMode(EntryKind k) const { return goodsBase + static_cast<int>(k); }
    bool ownsGoodsMode(int mode) const { return goodsBase > 0 && mode >= goodsBase && mode <= goodsBase + 3; }
};

// The registry of all 23 types.
class DocumentTypes {
public:
    static const QList<DocumentType> &all();
    static const DocumentType *find(const QString &code);
    static const DocumentType &get(const QString &code);  // throws std::out_of_range
    // The type whose run of four holds a goods-picker mode, and the kind; nullptr outside the table.
    static const DocumentType *forGoodsMode(int mode, EntryKind *kind = nullptr);
    // Types that share one counter row.
    static QList<const DocumentType *> byPrefix(const QString &prefix);
};

// The three goods-picker rights, shared with the goods list.
inline const QString kGoodsAddRight = QStringLiteral("03b6f1z");
inline const QString kGoodsModifyRight = QStringLiteral("03b6f2z");
inline const QString kGoodsDeleteRight = QStringLiteral("03b6f3z");

} // namespace kv
