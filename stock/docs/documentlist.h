#pragma once
// The list's data work without a window: the header queries, the lines of a header, re-reading a
// header after a save, and DocumentDelete decided by the stored row.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "stock/family/documenttype.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kv {

class DocumentListService {
public:
    DocumentListService(Database &db, const DocumentType &type) : m_db(db), m_type(type) {}

    RowSet newest();                       // the newest 100 headers
    RowSet all();                          // 全部
    RowSet lines(const QString &djbh);     // the lines of one header, by id
    RowSet header(const QString &djbh);    // one header (empty when gone)

    // changed: the stored header is not what the list shows (audited or deleted meanwhile).
    struct Result { bool ok = false; QString message; bool changed = false; };
    // Deletes the document with its lines while the stored header is unaudited. The list's copy
    // is checked first ("审核过的单据不能删除!"); a document audited meanwhile by another operator is
    // refused with the same message and nothing changes. A failed statement says "删除数据时出现错误!"
    // and its cause.
    Result remove(const QString &djbh, const QString &listSfsh);

private:
    RowSet rows(const QString &sql, const QVariantList &params = {});
    Database &m_db;
    const DocumentType &m_type;
};

// A row as column (lower case) -> value; empty when there is no such row.
QVariantMap rowMap(const RowSet &rows, int row);
QList<QVariantMap> rowMaps(const RowSet &rows);

inline const QString kAuditedNoDelete = QStringLiteral("审核过的单据不能删除!");
inline const QString kAuditedNoModify = QStringLiteral("审核过的单据不能修改!");
inline const QString kDeleteFailed = QStringLiteral("删除数据时出现错误!");

} // namespace kv
