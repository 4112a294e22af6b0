#pragma once
// One master list (staff, partners) as its shared forms read it: the table, the code tree on the
// left, the grid's columns and colours, the captions and object names, the layout file and the
// rights. Each member keeps only what differs: its descriptor, its fields, messages and dialogs.

#include "masterdata/lists/codetree.h"
#include "masterdata/masterlist/mastertable.h"

#include <QColor>
#include <functional>

namespace kv::masterlist {

struct MasterListSpec {
    MasterTable table;
    CodeTree tree;                       // the tree on the left (departments, partner categories)
    QList<GridColumn> columns;           // the grid's columns
    std::function<QColor(const RowSet &, int)> rowColour;
    QString caption;                     // 人员信息: the list's and the picker's caption
    QString listObject, pickerObject;    // sp_ry_frm, sp_ryselect_frm
    QString layoutKey;                   // ryxx: table/<key>, kept by the list only
    QString rightsPrefix;                // 03a2: f1z import and add, f2z modify, f3z delete, f4z 全部 and
                                         // 查询, f5z print, f6z design, f7z export
    QString right(int n) const { return rightsPrefix + QStringLiteral("f%1z").arg(n); }
};

} // namespace kv::masterlist
