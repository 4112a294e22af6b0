#pragma once
// The goods lines of a document being entered: an in-memory set with the line rules of its type
// and a log of what changed against the stored lines, so that a modify save writes only the net
// changes and a failed save leaves every pending edit in place.

#include "platform/db.h"
#include "stock/family/documenttype.h"
#include "stock/family/goodslineinsert.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

namespace kv {

// What a post of one line runs. Stock documents convert to the stock unit; trade documents do not;
// a member with other line columns (the stock-take) brings its own.
class LineRules {
public:
    virtual ~LineRules() = default;
    // The line's fields in the order of its table (without id and djbh).
    virtual QStringList fields() const = 0;
    // The numeric fields (edited as numbers, shown through a mask).
    virtual QStringList numberFields() const = 0;
    // Runs on every post. `changed` holds the fields written since the last post (the change flags);
    // `existing` is true for a stored or posted line changed in the grid, false for one being
    // appended. May rewrite values; throws LineRefused with the rule's message.
    virtual void apply(Database &db, QVariantMap &line, const QSet<QString> &changed, bool existing) const = 0;
};

// Masks, non-negative numbers, amount = quantity x price, and (with stock units) the stock
// quantity in the goods' stock unit through sp_sp_dwb.
class StandardLineRules : public LineRules {
public:
    explicit StandardLineRules(bool stockUnits) : m_stock(stockUnits) {}
    QStringList fields() const override;
    QStringList numberFields() const override;
    void apply(Database &db, QVariantMap &line, const QSet<QString> &changed, bool existing) const override;

    // StockUnitConversion: the quantity q of `unit` in the goods' stock unit, masked.
    static double toStockUnit(Database &db, const QString &spbh, const QString &unit, const QString &stockUnit, double q);

private:
    bool m_stock;
};

// The rules a document type uses (stock units for the stock layout).
std::unique_ptr<LineRules> lineRulesFor(const DocumentType &type);

// A text from the grid as a number: empty is 0; false when it is no number.
bool lineNumber(const QVariant &v, double *out);

// What a modify form changed in its lines against the stored ones, as the family's modify save
// writes it: removed lines deleted by id, changed lines updated by id in the columns that changed
// (a column of the figures group takes the whole group with it), added lines inserted whole.
class LineChanges {
public:
    virtual ~LineChanges() = default;
    virtual QList<qint64> removedIds() const = 0;
    virtual QList<int> changedRows() const = 0;          // stored lines that differ from the stored ones
    virtual QStringList changedFields(int row) const = 0;  // the fields of such a line that differ
    virtual QList<int> addedRows() const = 0;
    virtual qint64 lineId(int row) const = 0;
    // A line's columns as the line table stores them, djbh first.
    virtual QList<QPair<QString, QVariant>> storedColumns(int row, const QString &djbh) const = 0;
    // The columns that follow from each other (quantities, price, amounts): written together.
    virtual QStringList figureGroup() const = 0;
    // Columns of the figure group that no form edits but the figures follow from (the stock-take's
    // book and opening quantities, which its audit refreshes): a save that writes a line's figures
    // takes them from the stored line inside its transaction, since a form opened earlier may hold
    // an older copy, and works the rest of the group out from them.
    virtual QStringList storedBasis() const { return {}; }
    virtual QList<QPair<QString, QVariant>> storedColumns(int row, const QString &djbh, const QVariantMap &basis) const
    {
        Q_UNUSED(basis);
        return storedColumns(row, djbh);
    }
    // The line column the header's total sums.
    virtual QString amountColumn() const = 0;
};

class DocumentLines : public LineSet, public LineChanges {
public:
    DocumentLines(Database &db, const DocumentType &type, std::unique_ptr<LineRules> rules = {});

    struct Line {
        qint64 id = 0;         // stored line; 0 for a line added on this form
        QVariantMap values;    // as posted
        QVariantMap original;  // as stored (stored lines only)
        // The values as the line table stores them, in the order of storedNames, djbh left empty:
        // kept with every post, so that a save reads each line as one list.
        QVariantList stored;
    };

    const DocumentType &type() const { return m_type; }
    const LineRules &rules() const { return *m_rules; }
    int size() const { return static_cast<int>(m_lines.size()); }
    const Line &line(int row) const { return m_lines.at(row); }
    QVariant value(int row, const QString &field) const { return m_lines.at(row).values.value(field); }

    // Stored lines of a document (the rows of its line table); the change log starts empty.
    void load(const QList<QVariantMap> &stored);
    void clear();  // 开新单: no lines, no log

    // An edit in the grid: the line is posted with the rules; throws LineRefused (nothing changes).
    void edit(int row, const QString &field, const QVariant &value);
    // 删行.
    void remove(int row);
    int currentLine() const { return m_current; }

    // LineSet, for 增行 and the pickers.
    int locateGoods(const QString &spbh) const override;
    void setCurrentLine(int line) override { m_current = line; }
    void appendLine(const Fields &fields) override;
    QString documentNumber() const override { return m_number; }
    void setDocumentNumber(const QString &n) { m_number = n; }

    // The net changes against the stored lines.
    QList<qint64> removedIds() const override;
    QList<int> changedRows() const override;
    QStringList changedFields(int row) const override;
    QList<int> addedRows() const override;
    qint64 lineId(int row) const override { return m_lines.at(row).id; }
    QList<QPair<QString, QVariant>> storedColumns(int row, const QString &djbh) const override;
    // The names of storedColumns, and the values of the lines from `from` up to `to` (-1: the
    // last), in their order.
    QStringList storedNames() const;
    QList<QVariantList> storedValues(const QString &djbh, int from = 0, int to = -1) const;
    // A line's unit, quantity, price, amount and stock quantity.
    QStringList figureGroup() const override;
    QString amountColumn() const override { return QStringLiteral("je"); }
    bool hasChanges() const;
    double amountSum() const;  // sum of je
    // After a committed save: the posted values become the stored ones.
    void markStored(const QList<qint64> &newIds = {});

    // Notified after every change (the form's grid and buttons follow).
    std::function<void()> changed;

private:
    void notify() { if (changed) changed(); }
    // A line's stored values (Line::stored) from its posted ones.
    QVariantList storedRow(const QVariantMap &values) const;
    Database &m_db;
    const DocumentType &m_type;
    std::unique_ptr<LineRules> m_rules;
    QList<Line> m_lines;
    QList<Line> m_removed;  // stored lines removed on this form
    QString m_number;
    int m_current = -1;
};

} // namespace kv
