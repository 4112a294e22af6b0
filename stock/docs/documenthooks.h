#pragma once
// What later issues plug into the shared document forms: the source pickers of the entry forms'
// opener menus, the stock and low-stock pickers, document printing, and a member's own header
// block. A menu item exists only for a picker that has been registered.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "stock/family/documenttype.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kv {

class DocumentEntryForm;
class DocumentListForm;
class HeaderBlock;
class LineRules;
struct DocumentCriteria;

// An open entry form as a source picker sees it (the target protocol): it appends lines through
// lines(), fills an empty partner box and calls partnerCodeExit(), or an empty warehouse box.
struct SourcePickerCall {
    DocumentEntryForm *form = nullptr;
    int callerMode = 0;  // CallerCode[1] of the form: the type's sourceAdd / sourceModify
};

class SourcePickers {
public:
    using Opener = std::function<void(const SourcePickerCall &call)>;
    // The source picker of a type (its Tsp_<doc>glselect_frm), opened modally.
    static void registerPicker(const QString &sourceCode, Opener opener);
    static bool has(const QString &sourceCode);
    static void open(const QString &sourceCode, const SourcePickerCall &call);

    // The stock picker (商品库存信息), opened from the 库存管理 menu of the types that have it.
    static void registerStockPicker(Opener opener);
    static bool hasStockPicker();
    static void openStockPicker(const SourcePickerCall &call);

    // The opener buttons and their items for a target type: 采购管理, 销售管理, 库存管理, in menu order.
    struct Item {
        QString sourceCode;  // empty for the stock picker
        QString caption;
    };
    struct Menu {
        QString caption;  // "采购管理&C", "销售管理&E", "库存管理&F"
        QList<Item> items;
    };
    // The source types that copy into the target, registered or not, in menu order (no stock picker).
    static QList<Item> sources(const DocumentType &target);
    // Every source that copies into the type, registered or not.
    static QList<Menu> allMenus(const DocumentType &target);
    // Only the items whose pickers exist.
    static QList<Menu> menus(const DocumentType &target);

private:
    static QHash<QString, Opener> &registry();
    static Opener &stockPicker();
};

// Printing of a document (打印/设计 of the list, 打印 of the entry forms).
struct DocumentPrinting {
    static std::function<void(DocumentListForm &list, bool design)> &list();
    static std::function<void(DocumentEntryForm &form)> &entry();
};

// The line pickers of the goods bar that the descriptor asks for: 库存报警 (lowStockAdd) and the
// supplier- or customer-goods picker (partnerGoodsKind). Registered by the pickers' layer.
struct DocumentLinePickers {
    static std::function<void(DocumentEntryForm &form)> &lowStock();
    static std::function<void(DocumentEntryForm &form)> &partnerGoods();
};

// A member's own header block (department, second warehouse), by type code.
struct DocumentHeaderBlocks {
    static std::function<HeaderBlock *(const DocumentType &)> &factory();
};

// A member's own fields on the list query form (a second date range, a department, the transfer's
// two warehouses): rows added under the shared ones (or before the date range), their lists filled
// and defaults set when the form is shown, conditions added to the criteria. A field whose text is
// malformed refuses the query by setting the criteria's refusal to its message.
class QueryExtension {
public:
    virtual ~QueryExtension() = default;
    using AddRow = std::function<void(const QString &caption, QWidget *field)>;
    virtual void build(QWidget *form, const AddRow &addRow) = 0;
    // Rows placed before the document-date rows instead of after them (the department).
    virtual bool beforePeriod() const { return false; }
    virtual void fill(Database &db) {}
    virtual void reset() {}
    virtual void apply(DocumentCriteria &c) const = 0;
};

// What a member adds to the shared design where it really differs, registered by type code: its
// header block, its line-rule strategy, its list query fields, its extra list columns (placed
// after 总额) and how its entry forms open their sources. A type without an entry uses the shared
// behaviour.
struct DocumentExtensions {
    std::function<HeaderBlock *(const DocumentType &)> headerBlock;
    std::function<std::unique_ptr<LineRules>(const DocumentType &)> lineRules;
    std::function<QueryExtension *(const DocumentType &)> query;
    // The same kind of fields on its source picker's query form, and on its detail and summary find
    // forms, whose conditions name the header as a.
    std::function<QueryExtension *(const DocumentType &)> sourceQuery, reportQuery;
    std::function<QList<GridColumn>(const DocumentType &)> headerColumns;
    // Columns in the partner's place, before 总额, for a type without a partner (a department).
    std::function<QList<GridColumn>(const DocumentType &)> partyColumns;
    // Each source is opened by a button of its own at the end of the line bar (SpeedButton89,
    // captioned with the source: "采购申请&E"), instead of the 采购管理/销售管理/库存管理 menus.
    bool sourceButtons = false;
    // Names of the detail and summary find forms' boxes where the type's forms name them otherwise
    // (shared name -> the type's: "Edit62" -> "Edit12").
    QHash<QString, QString> reportFindNames;

    static void registerFor(const QString &code, DocumentExtensions e);
    static DocumentExtensions forType(const DocumentType &type);
    // The type's header block: its own, else the shared factory's, else none.
    static HeaderBlock *createHeaderBlock(const DocumentType &type);
};

} // namespace kv
