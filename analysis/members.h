#pragma once
// The twenty-one analyses as members of one frame: what differs between them (names, caption,
// menu item, rights, statement, columns, footers, filter boxes, chart texts) in one table.

#include "analysis/analysisquery.h"
#include "platform/grid/listgrid.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::analysis {

// A filter box and the condition it adds when its text is not empty.
enum class BoxKind {
    GoodsCode,    // typed, or picked with the goods picker: equal
    Text,         // typed: contains
    Category,     // read-only, the category picker: the kept code and everything below it
    PartnerCode,  // typed, or picked with the partner picker: equal
    Region,       // read-only, the region picker: prefix
    Industry,     // read-only, the industry picker: prefix
};

struct FilterBox {
    BoxKind kind;
    QString name;    // Edit50 ...
    QString label;   // 商品编号 ...
    QString column;  // the column the condition tests
};

// A ticked date range: the first day and the day after the last, each bound when ticked.
struct FilterDates {
    QString label;   // 出货日期, 收款期限, 进货日期
    QString column;  // a.kdrq, a.fkqx
    int fromNumber, toNumber;  // DateTimePicker<n>
    bool ticked;     // ticked when the form shows
};

struct AnalysisMember {
    QString name;        // Tsp_<name>_frm, table/<name>, report/sp_<name>.frf
    QString caption;
    int menuNumber = 0;
    QString rights;      // the code the button levels are appended to
    bool salesRights = false;  // k1z..k4z (sales) or f1z..f4z (purchase)
    Statement statement;
    QList<GridColumn> columns;
    QList<FilterBox> boxes;    // in tab order
    QList<FilterDates> dates;  // after the boxes (the customer rankings: before them)
    bool datesFirst = false;
    bool yearBox = false;      // 年份 (the year tables and chart forms)
    bool silentPrint = false;  // a print failure is ignored (the four detail and summary forms)
    bool auditedBlue = false;  // rows of audited shipments in blue
    int chooserStep = 125;     // the column chooser's box column step
    // Chart forms: the measure word of the titles (销售额: "2025年销售额图表", "2025年销售额表", the
    // series "销售额", the export items "年份销售额列表" and "年份销售额图表").
    QString chartWord;

    QString formClass() const { return QStringLiteral("Tsp_") + name + QStringLiteral("_frm"); }
    QString findClass() const { return QStringLiteral("Tsp_") + name + QStringLiteral("find_frm"); }
    QString instanceName() const { return QStringLiteral("sp_") + name + QStringLiteral("_frm"); }
    bool isChart() const { return isMonthSplit(statement); }
    // 查询, print item, design item, export.
    QStringList tokens() const;
};

const QList<AnalysisMember> &members();
// The member by name; throws std::out_of_range for an unknown one.
const AnalysisMember &member(const QString &name);

} // namespace kv::analysis
