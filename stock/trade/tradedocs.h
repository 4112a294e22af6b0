#pragma once
// What the members without stock columns add to the shared document design (purchasing, sales,
// requisitions, loans and gifts): the trade line-rule strategy, the payment or collection term and
// the department as header blocks with their list columns and query fields, the partner print
// memos, and one source button on the line bar. registerTradeExtensions() hands them to the shared
// forms for one type; the descriptor says which blocks the type has (termLabel, departmentLabel,
// partnerNoun).

#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlines.h"
#include "stock/docs/documentsave.h"
#include "stock/reports/documentprint.h"

#include <QDate>

class QCheckBox;
class QDateEdit;
class QLineEdit;

namespace kv {

// The trade line check: one change flag for quantity and price (either change re-masks both and,
// on a stored line, recomputes the amount), the amount masked on every post, the unit looked up
// in sp_dwb on a change of a stored line and never converted; no stock columns.
class TradeLineRules : public StandardLineRules {
public:
    TradeLineRules() : StandardLineRules(false) {}
    void apply(Database &db, QVariantMap &line, const QSet<QString> &changed, bool existing) const override;
};

// The term fkqx: a date with a tick box; unticked means none (NULL).
class TermBlock : public HeaderBlock {
public:
    explicit TermBlock(const DocumentType &type) : m_type(type) {}
    void columns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out) override;
    QList<HeaderField> createFields(QWidget *parent) override;
    void clearFields() override;
    void loadFields(const QVariantMap &header) override;
    void readFields(DocumentHeaderInput &in) const override;

    // The stored value of a term: the date at midnight, or a NULL date-time.
    static QVariant stored(bool ticked, const QDate &date);

private:
    const DocumentType &m_type;
    QCheckBox *m_tick = nullptr;
    QDateEdit *m_date = nullptr;
};

// The requesting department: its name shown read-only, its code held beside it (bmbh, bmmc), chosen
// from the department tree or the entry settings' default.
class DepartmentBlock : public HeaderBlock {
public:
    explicit DepartmentBlock(const DocumentType &type) : m_type(type) {}
    SaveCheck checkRequired(const DocumentType &type, const DocumentHeaderInput &in) override;
    void columns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out) override;
    QList<HeaderField> createFields(QWidget *parent) override;
    void clearFields() override { set(QString(), QString()); }
    void applyDefault(Database &db, const QString &word, const QString &sz) override;
    void loadFields(const QVariantMap &header) override;
    void readFields(DocumentHeaderInput &in) const override;

    QString code() const { return m_code; }  // RequestDepartmentCode
    void set(const QString &code, const QString &name);
    void pick();  // the department picker; the tree's root clears the department

private:
    const DocumentType &m_type;
    QString m_code;
    QLineEdit *m_name = nullptr;
};

// The term range of the list query (DateTimePicker5/6 with their ticks), unticked by default.
class TermQuery : public QueryExtension {
public:
    explicit TermQuery(const DocumentType &type) : m_type(type) {}
    void build(QWidget *form, const AddRow &addRow) override;
    void reset() override;
    void apply(DocumentCriteria &c) const override;

private:
    const DocumentType &m_type;
    QCheckBox *m_tick[2] = {};
    QDateEdit *m_date[2] = {};
};

// The department of the list query: the picked department and every one below it in the tree.
class DepartmentQuery : public QueryExtension {
public:
    explicit DepartmentQuery(const DocumentType &type) : m_type(type) {}
    void build(QWidget *form, const AddRow &addRow) override;
    bool beforePeriod() const override { return true; }
    void apply(DocumentCriteria &c) const override;

private:
    const DocumentType &m_type;
    QLineEdit *m_name = nullptr;
    QString m_code;
};

// The print memos of a document with a partner or department header, from its list row or its entry
// form: the partner and the contact under other memo names than stock-in's, the date as the day
// only, the department in Memo29 after the staff; the term is not printed. A type without a partner
// block has no partner and contact memos.
QList<DocumentMemo> tradeMemoMap(const DocumentType &type);

// The blocks, columns, query fields, line rules and source buttons of one type, by its descriptor:
// the term where it has termLabel, else the department where it has departmentLabel.
DocumentExtensions tradeExtensions(const DocumentType &type);

// Registers tradeExtensions() and the print memos of one type; `firstMemos` are filled before the
// document's own (the shipment's company telephone and fax).
void registerTradeExtensions(const QString &code, const QList<DocumentMemo> &firstMemos = {});

// A member type in one call: registerTradeExtensions() and its report forms.
void registerTradeMember(const QString &code, const QList<DocumentMemo> &firstMemos = {});

// The staff and partner pickers of the shared entry, query and settings forms and the goods bar's
// low-stock and partner-goods pickers, where none is wired yet.
void wireSharedPickers();

} // namespace kv
