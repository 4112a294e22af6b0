#pragma once
// What the purchasing and sales documents add to the shared document design, and nothing else:
// the trade line-rule strategy, the payment or collection term and the requesting department as
// header blocks with their list columns and query fields, the print memos, and one source button
// on the line bar. registerTradeExtensions() hands them to the shared forms for one type; the
// descriptor says which blocks the type has.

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

// The print memos of a purchasing or sales document, from its list row or its entry form: the
// partner and the contact under other memo names than stock-in's, the date as the day only, the
// requesting department in Memo29 after the staff; the term is not printed.
QList<DocumentMemo> tradeMemoMap(const DocumentType &type);

// Registers the blocks, columns, query fields, line rules, print memos and source button of one
// purchasing or sales type; `firstMemos` are filled before the document's own (the shipment's
// company telephone and fax).
void registerTradeExtensions(const QString &code, const QList<DocumentMemo> &firstMemos = {});

} // namespace kv
