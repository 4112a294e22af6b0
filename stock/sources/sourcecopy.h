#pragma once
// SourcePickerCopy: what 选中 and 选中全部 of a source picker write into the open entry form of a
// later document, without a window. One service for every source type: the source's descriptor
// names its targets (copiedInto, by CallerCode[1]), the target's descriptor its line layout and its
// duplicate question. The source document is only read.

#include "platform/db.h"
#include "stock/family/documenttype.h"
#include "stock/family/goodslineinsert.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

class QWidget;

namespace kv {

// An open add or modify form as a source picker sees it (the target protocol).
class SourceCopyTarget {
public:
    virtual ~SourceCopyTarget() = default;
    virtual const DocumentType &documentType() const = 0;
    virtual bool isModifyForm() const = 0;
    // ClientDataSet1 and Edit6.
    virtual LineSet &lineSet() = 0;
    // Edit3, the partner code; setting it runs the form's PartnerCodeExit. Empty text when none.
    virtual QString partnerCode() const = 0;
    virtual void setPartnerCode(const QString &code) = 0;
    // ComboBox1, the document's warehouse.
    virtual QString warehouseName() const = 0;
    virtual void setWarehouseName(const QString &name) = 0;
    // The header boxes a sales order fills on a shipment: DateTimePicker1, DateTimePicker3 with its
    // tick box, ComboBox51, Edit56, Edit58, Edit10.
    virtual void setDocumentDate(const QDateTime &kdrq) = 0;
    virtual void setTerm(const QDate &date, bool ticked) = 0;
    virtual void setContact(const QString &contact, const QString &department, const QString &phone) = 0;
    virtual void setRemark(const QString &remark) = 0;
    // Parent of the messages; may be null.
    virtual QWidget *window() const { return nullptr; }
};

// What a source writes into its target's header before the lines.
enum class HeaderCopy {
    None,
    Partner,        // wldwbh into an empty Edit3, then PartnerCodeExit
    Warehouse,      // a warehouse name into an empty ComboBox1
    WholeHeader     // the sales order into a shipment: date, term, partner, contact, remark
};

// One row of a picker's mode table: the target type that CallerCode[1] names.
struct SourceRoute {
    int mode = 0;
    const DocumentType *target = nullptr;
    bool modify = false;
    HeaderCopy header = HeaderCopy::None;
    QString headerColumn;  // the source column of a Partner or Warehouse copy
    bool valid() const { return target != nullptr; }
    bool stockColumns() const { return target && target->lineLayout == LineLayout::Stock; }
};

class SourcePickerCopy {
public:
    SourcePickerCopy(Database &db, const DocumentType &source) : m_db(db), m_source(source) {}
    const DocumentType &source() const { return m_source; }

    // The route of a mode; invalid outside the source's table.
    static SourceRoute route(const DocumentType &source, int mode);
    static QList<SourceRoute> routes(const DocumentType &source);

    // The refusal of a copy, in its order; "" when the copy may go on.
    static QString refusal(bool hasHeader, const QVariantMap &header, int lineCount);

    // The bound targets, one per mode (the opener binds itself before it shows the picker).
    void setTarget(int mode, SourceCopyTarget *target) { m_targets.insert(mode, target); }
    void clearTarget(SourceCopyTarget *target);
    SourceCopyTarget *target(int mode) const { return m_targets.value(mode); }

    struct Result {
        int copied = 0;      // lines appended
        bool close = false;  // the picker closes
    };
    // 选中: the current line of the current header. `header` is the loaded row (as the list holds
    // it); hasHeader false when the list is empty.
    Result copyLine(int mode, bool hasHeader, const QVariantMap &header, const QList<QVariantMap> &lines, int current,
                    bool continuousVisible, bool continuousChecked);
    // 选中全部: every line in the given order, without the duplicate question; always closes
    // (unless refused).
    Result copyAll(int mode, bool hasHeader, const QVariantMap &header, const QList<QVariantMap> &lines);

    // The fields a copy writes for one source line, in order: the goods columns, the stock unit and
    // quantity for stock targets, the document number for modify targets.
    LineSet::Fields lineFields(const SourceRoute &route, const QVariantMap &line, const QString &documentNumber) const;
    // The goods' stock unit (empty when the goods is gone).
    QString stockUnitOf(const QString &spbh) const;

private:
    // The route and target of a copy in `mode`; null (after showing the refusal, if any) when nothing
    // is copied.
    SourceCopyTarget *admit(int mode, bool hasHeader, const QVariantMap &header, int lineCount, SourceRoute *route) const;
    // copyHeader, its failure shown; false then.
    bool headerCopied(const SourceRoute &route, SourceCopyTarget &target, const QVariantMap &header);
    void copyHeader(const SourceRoute &route, SourceCopyTarget &target, const QVariantMap &header);
    bool append(const SourceRoute &route, SourceCopyTarget &target, const QVariantMap &line);
    Database &m_db;
    const DocumentType &m_source;
    QHash<int, SourceCopyTarget *> m_targets;
};

} // namespace kv
