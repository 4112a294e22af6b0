#pragma once
// The lines of a stock-take being entered: a compact in-memory set that holds a whole warehouse
// (100,000 goods and more) with the stock-take's line rules, the four amount sums kept up to date
// on every change instead of being added up again, and the net changes against the stored lines
// for a modify save.

#include "platform/db.h"
#include "stock/docs/documentlines.h"
#include "stock/family/goodslineinsert.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace kv {

struct StockTakeLine {
    qint64 id = 0;  // stored line; 0 for one added on this form
    QString spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, bz;
    double qcsl = 0, kcsl = 0, pdsl = 0, sysl = 0, dj = 0, qcje = 0, kcje = 0, pdje = 0, syje = 0;
    bool priced = true;    // false for a loaded line whose goods has no price (goods gone)
    bool changed = false;  // edited since it was loaded or stored
    // What the operator edits, as stored (a stored line), against which its changes are told.
    double originalPdsl = 0, originalDj = 0;
    QString originalBz;
};

class StockTakeLines : public LineSet, public LineChanges {
public:
    enum Field { Spbh, Spmc, Sptxm, Spgg, Spdwmc, Spflbh, Spflmc, Qcsl, Kcsl, Pdsl, Sysl, Dj, Qcje, Kcje, Pdje, Syje, Bz, FieldCount };
    enum Amount { QcjeSum, KcjeSum, PdjeSum, SyjeSum };
    static QString fieldName(Field f);
    static int fieldOf(const QString &name);  // -1 when the line has no such field
    static bool isNumber(Field f) { return f >= Qcsl && f <= Syje; }
    static bool isEditable(Field f) { return f == Pdsl || f == Dj || f == Bz; }

    int size() const { return static_cast<int>(m_lines.size()); }
    const StockTakeLine &line(int row) const { return m_lines[row]; }
    QVariant value(int row, Field f) const;
    double sum(Amount a) const { return m_sums[a]; }

    // Replaces every line (a warehouse loaded, a stored stock-take opened); no change is pending.
    void reset(std::vector<StockTakeLine> lines);
    void clear();

    // An edit of pdsl, dj or bz: the line checks, sysl and the four amounts through the masks.
    // Throws LineRefused with the check's message; the line stays as it was then.
    void edit(int row, Field f, const QVariant &value);
    void remove(int row);
    void removeAll();

    // The line checks on one line (also what a save formats): every value through its mask.
    static void applyRules(StockTakeLine &l);

    // LineSet: 增行 and the goods picker.
    int locateGoods(const QString &spbh) const override;
    void setCurrentLine(int line) override { m_current = line; }
    void appendLine(const Fields &fields) override;
    QString documentNumber() const override { return m_number; }
    void setDocumentNumber(const QString &n) { m_number = n; }
    int currentLine() const { return m_current; }

    // The line as the save stores it: every value through its mask.
    static StockTakeLine masked(const StockTakeLine &l);

    // Net changes against the stored lines (modify form), as the family's modify save writes them:
    // the counted quantity and the price go with the book and opening quantities, the difference
    // and the four amounts as one group, the book and opening quantities as stored.
    QList<qint64> removedIds() const override { return m_removed; }
    QList<int> changedRows() const override;
    QStringList changedFields(int row) const override;
    QList<int> addedRows() const override;
    qint64 lineId(int row) const override { return m_lines[row].id; }
    QList<QPair<QString, QVariant>> storedColumns(int row, const QString &djbh) const override;
    QList<QPair<QString, QVariant>> storedColumns(int row, const QString &djbh, const QVariantMap &basis) const override;
    QStringList figureGroup() const override;
    QStringList storedBasis() const override;
    QString amountColumn() const override { return QStringLiteral("pdje"); }
    bool hasChanges() const;
    // After a committed save: what the form holds is what is stored; `ids` (a new stock-take's,
    // in line order) are the stored lines' ids.
    void markStored(const std::vector<qint64> &ids = {});

    // One line changed (row), or the set changed as a whole (row -1, also for appends and deletes).
    std::function<void(int row)> changed;
    std::function<void(int row)> aboutToRemove;
    std::function<void()> removed;
    std::function<void(int row)> aboutToAppend;
    std::function<void()> appended;

private:
    static QList<QPair<QString, QVariant>> columnsOf(StockTakeLine s, const QString &djbh);
    void account(const StockTakeLine &l, double sign);
    std::vector<StockTakeLine> m_lines;
    QList<qint64> m_removed;
    std::array<double, 4> m_sums{};
    QString m_number;
    int m_current = -1;
};

} // namespace kv
