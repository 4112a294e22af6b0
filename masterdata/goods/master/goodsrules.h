#pragma once
// Rules of the goods master data: entry checks, the link and unit row sets with their change logs,
// and the saves, deletes and queries of the goods list and its dialogs. No widgets here.

#include "platform/grid/griddataset.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "masterdata/masterlist/mastertable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace kv::goods {

// The fourteen columns of sp_spb in table order.
const QStringList &goodsColumns();

// A statement with its bound values.
using kv::SqlText;

// Fields of the goods dialogs, texts as entered.
enum class Field { None, Code, Name, Barcode, Spec, Unit, Category, Lower, Upper, Cost, Purchase, Sale, Remark };

struct GoodsFields {
    QString spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc;
    QString spkcxx, spkcsx, spcbj, spjj, spsj;
    QString spbz;
    bool stopped = false;  // the modify dialog's 停用
};

// A refused entry: the message to show and the field to focus.
struct Refusal {
    QString message;
    int field = 0;  // a Field, or a tab field of LinkField
    bool refused() const { return !message.isEmpty(); }
    explicit operator bool() const { return refused(); }
};

// A decimal number as the entry boxes accept it; false for anything else.
bool parseDecimal(const QString &text, double *value = nullptr);
// True when a name is one of the list's entries, letter case and trailing blanks aside (the
// server's collation); the name then becomes the entry's own spelling, the one that is stored.
bool inList(const QStringList &names, QString &name);
bool sameName(const QString &a, const QString &b);

// The unit names of sp_dwb in name order; empty when the table cannot be read.
QStringList unitNames(Database &db);
// Their read, for a form's unit box (openingList).
QString unitNamesSql();

// The checks of the add and modify dialogs after the tabs' test, in screen order. Empty numbers
// become "0" in the fields. checkCode: the add dialog without automatic numbering.
Refusal checkGoodsFields(Database &db, GoodsFields &f, const QStringList &units, bool checkCode);

// ---- link and unit row sets ----

enum class LinkKind { Customer, Supplier, Unit };

// What differs between the three tabs.
struct LinkKindInfo {
    QString table;        // sp_sp_khb, sp_sp_gysb, sp_sp_dwb
    QString partner;      // khbh, gysbh ("" for units)
    QString partnerName;  // khmc, gysmc (display only)
    QString partNo;       // khlh, gyslh
    QStringList columns;  // table columns written besides spbh
};
const LinkKindInfo &linkKindInfo(LinkKind kind);

// One tab's rows, with a log of what changed since they were loaded. The log is kept until the
// save that applies it commits, so a retry after a failed save stores every change again.
class LinkSet {
public:
    explicit LinkSet(LinkKind kind = LinkKind::Customer) : m_kind(kind) {}
    LinkKind kind() const { return m_kind; }
    // Rows as stored (with id and, for links, the partner name).
    void load(const RowSet &rows);
    void clear();
    int size() const { return static_cast<int>(m_rows.size()); }
    QVariant value(int row, const QString &column) const;
    QVariantMap values(int row) const { return m_rows.value(row).values; }
    QVariant id(int row) const { return m_rows.value(row).id; }
    int append(const QVariantMap &values);
    void update(int row, const QVariantMap &values);
    void remove(int row);
    bool hasChanges() const;
    // One statement per pending change on the kind's table: INSERT of spbh and the row's columns,
    // UPDATE of the changed columns by id, DELETE by id. Throws DbError.
    // Returns the ids of the inserted rows, in row order.
    QList<QVariant> apply(Database &db, const QString &spbh) const;
    // After the commit: what was applied is now stored (newIds as apply returned them).
    void acceptChanges(const QList<QVariant> &newIds);
    // The rows for a grid, with the display columns.
    RowSet toRowSet() const;
private:
    struct Row {
        QVariant id;          // null for a row not stored yet
        QVariantMap values;   // table columns and the display name
        QVariantMap stored;   // values as loaded
        bool changed = false;
    };
    LinkKind m_kind;
    QList<Row> m_rows;
    QList<QVariant> m_deleted;
};

// Entry fields of a link or unit tab.
enum LinkField { LinkNone = 100, LinkPartner, LinkUnit, LinkPrice, LinkPartNo, LinkRemark, UnitQty1, UnitName, UnitQty2 };

struct LinkEntry {
    QString partner, partnerName, unit, price, partNo, remark;
};
struct UnitEntry {
    QString qty1, unit, qty2;
};

// The partner's name, or empty when no partner has the code.
QString partnerName(Database &db, const QString &code);
// Checks 1 to 5 of a link row; fills the name and rewrites the price through the price mask.
Refusal checkLinkEntry(Database &db, LinkKind kind, LinkEntry &e, const QStringList &units, const QString &priceMask);
// Another row of the set with the same partner code (letter case aside), or -1.
int duplicatePartner(const LinkSet &set, const QString &code, int exceptRow);
// The question asked before a partner is linked again.
QString duplicatePartnerQuestion(LinkKind kind);
// Checks of a unit row, the duplicate test included (letter case aside, the edited row excluded).
Refusal checkUnitEntry(UnitEntry &e, const QStringList &units, const QString &stockUnit, const LinkSet &set,
                       int editingRow);
QVariantMap linkValues(LinkKind kind, const LinkEntry &e);
QVariantMap unitValues(const UnitEntry &e);

// ---- saves ----

// A save that failed: the message to show; nothing of it is stored.
class SaveFailed : public DbError {
public:
    using DbError::DbError;
};

// The goods row as stored: masks applied, "N" or "Y" for spty.
QVariantMap goodsRow(const GoodsFields &f, const QString &snMask, const QString &djMask);

// Add: links, units and the goods row in one transaction (code drawn first with autoNumber).
// Returns the stored row; throws SaveFailed with "生成商品编号时出现错误!" or "保存数据时出现错误!".
QVariantMap addGoods(Database &db, const GoodsFields &f, const LinkSet &customers, const LinkSet &suppliers,
                     const LinkSet &units, bool autoNumber, const QString &snMask, const QString &djMask);

// Modify: the three change logs, then the columns of the goods row that differ from `before` (the
// fields the form opened with), in one transaction; the logs are accepted only after the commit.
// Returns the row as the form holds it; throws SaveFailed naming the first part that failed.
QVariantMap modifyGoods(Database &db, const GoodsFields &before, const GoodsFields &f, LinkSet &customers,
                        LinkSet &suppliers, LinkSet &units, const QString &snMask, const QString &djMask);

// Delete: supplier links, customer links, units and the goods row in one transaction; throws
// SaveFailed("删除数据时出现错误!") when anything fails or the goods is gone.
void deleteGoods(Database &db, const QString &spbh);

// ---- queries of the list ----

using masterlist::Status;  // 正常, 停用, 全部, as the other master lists choose

// What the goods list and the pickers of goods say when their opening cannot read the goods.
inline const QString kGoodsLoadFailed = QStringLiteral("加载商品信息时出现错误!");

SqlText openingQuery();
SqlText allGoodsQuery();
// Status and category filter; categoryCode "0000" is the root.
SqlText filterQuery(const SqlDialect &d, const QString &categoryCode, Status status);
SqlText quickSearchQuery(const SqlDialect &d, const QString &code, const QString &name, const QString &barcode);
// The three tabs and the stock of one goods.
SqlText linkQuery(const SqlDialect &d, LinkKind kind, const QString &spbh);
SqlText stockQuery(const SqlDialect &d, const QString &spbh);

// The criteria of the query dialog, texts as typed.
struct GoodsCriteria {
    QString code, name, barcode, spec, upper, lower, unit;
    QString categoryName, categoryCode;
    QString customerCode, customerName, customerPartNo;
    QString supplierCode, supplierName, supplierPartNo;
    QString stopped, remark;
};
enum CriteriaField { CritNone = 200, CritLower, CritUpper };
Refusal checkCriteria(const GoodsCriteria &c);
SqlText findQuery(const SqlDialect &d, const GoodsCriteria &c);

} // namespace kv::goods
