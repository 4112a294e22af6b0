#pragma once
// The flat lists (units, settlement methods, stock-in types, stock-out types) and the warehouses:
// one name column each, the warehouses with a drawn code as well. The rules live here; the forms
// only show what these return.

#include "platform/db.h"
#include "platform/grid/listgrid.h"

#include <QString>
#include <QStringList>

namespace kv {

enum class FlatList { Units, SettlementMethods, StockInTypes, StockOutTypes, Warehouses };

struct FlatListSpec {
    FlatList list;
    QString table, column, label;
    QString codeColumn;          // warehouses: ckbh
    QString listClass, addClass, modifyClass, queryClass;  // Tsp_dw_frm, ...
    QString listCaption, addCaption, modifyCaption, queryCaption;
    QString rightsPrefix;        // f1z add, f2z modify, f3z delete, f4z all and query
    QString emptyMessage, existsMessage;
    QString delimiterMessage;    // names may not hold "/" or "\" (they delimit filter texts)
    QString layoutKey;
    int menuNumber = 0;
    bool hasCode() const { return !codeColumn.isEmpty(); }
};

const FlatListSpec &flatListSpec(FlatList l);
const QList<FlatList> &allFlatLists();

inline const QString kNoRowToModify = QStringLiteral("没有要修改的数据!");
inline const QString kNoRowToDelete = QStringLiteral("没有要删除的数据!");
inline const QString kAskDelete = QStringLiteral("真的要删除这条数据吗?");
inline const QString kAskAddMore = QStringLiteral("还要添加数据吗?");
inline const QString kWarehouseCodeError = QStringLiteral("自动生成仓库编号时出现错误!");
inline const QString kWarehouseInStock = QStringLiteral("这个仓库已经有商品库存信息了,不能删除!");

class FlatListService {
public:
    FlatListService(Database &db, const FlatListSpec &spec) : m_db(db), m_spec(spec) {}

    struct Result {
        bool ok = false;
        bool written = false;
        QString message;   // for the operator when not ok
        QString code;      // warehouses: the code of an added row
        QVariantMap row;   // modify: the row as stored after the save, read back in its transaction; empty: gone
    };

    // The list on opening (first 100 by name), everything, or the rows named exactly (an empty
    // name lists every row).
    RowSet firstRows();
    RowSet allRows();
    RowSet query(const QString &name);

    // The name as typed: empty, delimiters and length refused; "" when acceptable.
    QString checkName(const QString &name) const;
    // True when a row has that name (case-insensitive, as the original collation compared).
    bool nameExists(const QString &name);

    Result add(const QString &name);
    // oldName identifies the row (warehouses: code); an unchanged name writes nothing. Either way the
    // result holds the row as stored, with what another station wrote to it (none when an unchanged
    // row was deleted meanwhile; a rename of a deleted row is refused).
    Result modify(const QString &oldName, const QString &newName, const QString &code = QString());
    // Warehouses are refused while any stock row names them.
    Result remove(const QString &name, const QString &code = QString());

    // The next warehouse code: one above the numerically highest "CK" code.
    QString nextWarehouseCode();
    bool warehouseHasStock(const QString &code);

    QStringList suggestions(const QString &text);
    // The same with the code of each (warehouses: name, code; the other lists: the name alone).
    QList<QStringList> suggestionRows(const QString &text);

private:
    // The row of the name (warehouses: of the code), every column; empty when there is none.
    QVariantMap storedRow(const QString &name, const QString &code);
    RowSet rows(const QString &sql, const QVariantList &params = {});
    Database &m_db;
    const FlatListSpec &m_spec;
};

} // namespace kv
