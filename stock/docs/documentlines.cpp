/*
 * Keeps a document's goods lines in memory, applies the type's rules to each post and works out
 * what a save has to write. load() fills the lines and a copy of their stored values; edit(),
 * appendLine() and remove() change them through the rules or the removal log. The save side then
 * reads removed, changed and added lines as three separate sets, told apart by the line id. After
 * a commit markStored() makes the current values the new baseline. Rules either finish or throw
 * LineRefused before the set is touched.
 */
#include "stock/docs/documentlines.h"

#include "shell/helpers.h"
#include "stock/docs/documenthooks.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <algorithm>

namespace kv {

namespace {

const QString kUnit = QStringLiteral("spdwmc");
const QString kQty = QStringLiteral("sl");
const QString kPrice = QStringLiteral("dj");
const QString kAmount = QStringLiteral("je");
const QString kStockQty = QStringLiteral("kcsl");
const QString kStockUnit = QStringLiteral("kcdw");

QString text(const QVariantMap &line, const QString &field) { return line.value(field).toString(); }

// The guarded part of a number rule: mask the typed value and refuse anything below zero or no number.
void maskField(QVariantMap &line, const QString &field, const QString &mask, const QString &message)
{
    // Empty input counts as 0 and is accepted. Rounding comes before the sign test, so a tiny
    // negative number that the mask rounds to zero is not refused.
    double v = 0;
    if (!lineNumber(line.value(field), &v))
        throw LineRefused(message);
    v = RoundWithMask(v, mask);
    if (v < 0)
        throw LineRefused(message);
    line.insert(field, v);
}

double number(const QVariantMap &line, const QString &field, const QString &mask)
{
    double v = 0;
    // The result is ignored on purpose of the default: lineNumber leaves its output untouched on
    // failure, so text that is no number counts as 0 here instead of being refused.
    lineNumber(line.value(field), &v);
    return RoundWithMask(v, mask);
}

} // namespace

bool lineNumber(const QVariant &v, double *out)
{
    if (!v.isValid() || v.isNull()) {
        *out = 0;
        return true;
    }
    // Values that are already numeric skip the text parsing.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        *out = v.toDouble();
        return true;
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) {
        *out = 0;
        return true;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

// storedNames() and storedRow() both follow this order, so names and values stay matched by
// position.
QStringList StandardLineRules::fields() const
{
    QStringList f{QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), kQty, kPrice, kAmount,
                  QStringLiteral("bz")};
    if (m_stock)
        f << kStockUnit << kStockQty;
    return f;
}

QStringList StandardLineRules::numberFields() const
{
    QStringList f{kQty, kPrice, kAmount};
    if (m_stock)
        f << kStockQty;
    return f;
}

// Looks up the goods' row for the unit and scales by sntwo / snone. With q = 3, snone = 1 and
// sntwo = 12 the result is 3 * 12 / 1 = 36, then masked. If the units are the same or no row is
// found, q is only masked.
double StandardLineRules::toStockUnit(Database &db, const QString &spbh, const QString &unit, const QString &stockUnit,
                                      double q)
{
    const QString sn = SystemSettings.sn;
    if (!sameText(unit, stockUnit)) {
        QSqlQuery r = db.exec(QStringLiteral("SELECT snone, sntwo FROM sp_sp_dwb WHERE ") + db.dialect().ciEquals(QStringLiteral("spbh"))
                                  + QStringLiteral(" AND ") + db.dialect().ciEquals(QStringLiteral("dwmc")) + QStringLiteral(" LIMIT 1"),
                              {spbh, unit});
        if (nextRow(r)) {
            const double snone = r.value(0).toDouble();
            const double sntwo = r.value(1).toDouble();
            // A unit row without a first quantity cannot convert; the quantity then stays as it is.
            if (snone != 0)
                return RoundWithMask(q * sntwo / snone, sn);
        }
    }
    return RoundWithMask(q, sn);
}

// Works through the changed fields in a fixed order, unit, quantity, price, amount, stock
// quantity, and may throw after some values are already rewritten. Callers therefore pass a copy
// or a line not yet in the set. With existing false, values are masked but nothing is derived from
// them.
void StandardLineRules::apply(Database &db, QVariantMap &line, const QSet<QString> &changed, bool existing) const
{
    const QString sn = SystemSettings.sn, dj = SystemSettings.dj, ze = SystemSettings.ze;
    auto convert = [&] {
        if (!m_stock)
            return;
        line.insert(kStockQty, toStockUnit(db, text(line, QStringLiteral("spbh")), text(line, kUnit), text(line, kStockUnit),
                                           number(line, kQty, sn)));
    };
    // Quantity 3 at price 2.5 gives 7.5, as far as the masks allow. It runs after a quantity or
    // price edit; editing the amount itself leaves the price as it is.
    auto amount = [&] {
        line.insert(kAmount, LineAmount(number(line, kQty, sn), number(line, kPrice, dj), sn, dj, ze));
    };
    if (changed.contains(kUnit)) {
        const QString unit = text(line, kUnit);
        if (unit.isEmpty())
            throw LineRefused(QStringLiteral("单位不能为空!"));
        // An appended line's unit is only checked for being empty; the lookup and the conversion
        // are for lines already in the set.
        if (existing) {
            QSqlQuery r = db.exec(QStringLiteral("SELECT dwmc FROM sp_dwb WHERE ") + db.dialect().ciEquals(QStringLiteral("dwmc"))
                                      + QStringLiteral(" LIMIT 1"),
                                  {unit});
            if (!nextRow(r))
                throw LineRefused(QStringLiteral("没有这个单位!"));
            // The unit as its row writes it, whatever case or trailing blanks were typed.
            line.insert(kUnit, r.value(0).toString());
            convert();
        }
    }
    if (changed.contains(kQty)) {
        maskField(line, kQty, sn, QStringLiteral("必须为不能小于零的小数类型的数量!"));
        // The quantity feeds both the amount and the stock quantity, while the price below feeds
        // only the amount.
        if (existing) {
            amount();
            convert();
        }
    }
    if (changed.contains(kPrice)) {
        maskField(line, kPrice, dj, QStringLiteral("必须为不能小于零的小数类型的单价!"));
        if (existing)
            amount();
    }
    if (changed.contains(kAmount))
        maskField(line, kAmount, ze, QStringLiteral("必须为不能小于零的小数类型的金额!"));
    if (m_stock && changed.contains(kStockQty))
        maskField(line, kStockQty, sn, QStringLiteral("必须为不能小于零的小数类型的库存数量!"));
}

// A type's registered rules replace the standard ones entirely. Otherwise only the stock layout
// gets the stock unit and stock quantity fields.
std::unique_ptr<LineRules> lineRulesFor(const DocumentType &type)
{
    if (const DocumentExtensions e = DocumentExtensions::forType(type); e.lineRules)
        return e.lineRules(type);
    return std::make_unique<StandardLineRules>(type.lineLayout == LineLayout::Stock);
}

// The database and the type are held by reference and must outlive this object. Without rules
// passed in, the type's own are used.
DocumentLines::DocumentLines(Database &db, const DocumentType &type, std::unique_ptr<LineRules> rules)
    : m_db(db), m_type(type), m_rules(rules ? std::move(rules) : lineRulesFor(type))
{
}

void DocumentLines::load(const QList<QVariantMap> &stored)
{
    m_lines.clear();
    m_removed.clear();
    const QStringList fields = m_rules->fields();
    const QStringList numbers = m_rules->numberFields();
    for (const QVariantMap &row : stored) {
        Line l;
        l.id = row.value(QStringLiteral("id")).toLongLong();
        // Numbers become doubles and everything else text, so later comparisons with the original
        // work on like types.
        for (const QString &f : fields)
            l.values.insert(f, numbers.contains(f) ? QVariant(row.value(f).toDouble()) : QVariant(row.value(f).toString()));
        l.values.insert(QStringLiteral("djbh"), row.value(QStringLiteral("djbh")).toString());
        // Values and original start equal, so a freshly loaded line reports no changed fields.
        l.original = l.values;
        l.stored = storedRow(l.values);
        m_lines << l;
    }
    m_current = m_lines.isEmpty() ? -1 : 0;
    notify();
}

// The document number is left alone; it is set separately through setDocumentNumber().
void DocumentLines::clear()
{
    m_lines.clear();
    m_removed.clear();
    m_current = -1;
    notify();
}

void DocumentLines::edit(int row, const QString &field, const QVariant &value)
{
    // The rules work on a copy. If apply() throws, the line, its stored form and the current line
    // stay as they were, and no notification goes out.
    QVariantMap v = m_lines.at(row).values;
    v.insert(field, value);
    // The flag is true for every line in the set, also one added on this form, so editing an
    // appended line does recalculate its amount.
    m_rules->apply(m_db, v, {field}, true);
    m_lines[row].stored = storedRow(v);
    m_lines[row].values = v;
    m_current = row;
    notify();
}

void DocumentLines::remove(int row)
{
    const Line l = m_lines.takeAt(row);
    // Only a line with an id needs a delete at save time; one added on this form simply
    // disappears.
    if (l.id > 0)
        m_removed << l;
    // Keeps the index inside the list: with three lines and the last one current, removing it
    // moves the index from 2 to 1. Removing the only line gives -1.
    if (m_current >= m_lines.size())
        m_current = static_cast<int>(m_lines.size()) - 1;
    notify();
}

int DocumentLines::locateGoods(const QString &spbh) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (sameText(m_lines.at(i).values.value(QStringLiteral("spbh")).toString(), spbh))
            return i;
    return -1;
}

// Every rule field gets a default first, so the line is complete whatever the caller passes. Only
// the passed fields count as changed, and the standard rules derive nothing here, so a caller that
// wants an amount or stock quantity must pass it too.
void DocumentLines::appendLine(const Fields &fields)
{
    Line l;
    const QStringList numbers = m_rules->numberFields();
    for (const QString &f : m_rules->fields())
        l.values.insert(f, numbers.contains(f) ? QVariant(0.0) : QVariant(QString()));
    l.values.insert(QStringLiteral("djbh"), QString());
    QSet<QString> changed;
    for (const auto &[field, value] : fields) {
        l.values.insert(field, value);
        changed.insert(field);
    }
    // A refusal leaves the set unchanged, since the line is added only afterwards.
    m_rules->apply(m_db, l.values, changed, false);
    l.stored = storedRow(l.values);
    m_lines << l;
    m_current = static_cast<int>(m_lines.size()) - 1;
    notify();
}

QList<qint64> DocumentLines::removedIds() const
{
    QList<qint64> ids;
    for (const Line &l : m_removed)
        ids << l.id;
    return ids;
}

QStringList DocumentLines::changedFields(int row) const
{
    const QStringList numbers = m_rules->numberFields();
    const Line &l = m_lines.at(row);
    QStringList out;
    // An added line has no stored values to compare with. Returning nothing keeps it out of
    // changedRows(), so it is not both updated and inserted.
    if (l.id <= 0)
        return out;
    for (const QString &f : m_rules->fields()) {
        const QVariant a = l.values.value(f), b = l.original.value(f);
        // qFuzzyCompare compares relatively and does not work when one value is zero; adding 1.0
        // to both sides avoids that.
        const bool same = numbers.contains(f) ? qFuzzyCompare(1.0 + a.toDouble(), 1.0 + b.toDouble())
                                              : a.toString() == b.toString();
        if (!same)
            out << f;
    }
    return out;
}

QList<int> DocumentLines::changedRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_lines.size(); ++i)
        if (!changedFields(i).isEmpty())
            rows << i;
    return rows;
}

// Pairs the names with the single row that storedValues() returns for the range from row to row +
// 1.
QList<QPair<QString, QVariant>> DocumentLines::storedColumns(int row, const QString &djbh) const
{
    const QStringList names = storedNames();
    const QVariantList values = storedValues(djbh, row, row + 1).value(0);
    QList<QPair<QString, QVariant>> c;
    for (int k = 0; k < values.size(); ++k)
        c << qMakePair(names.at(k), values.at(k));
    return c;
}

QStringList DocumentLines::storedNames() const
{
    return QStringList{QStringLiteral("djbh")} + m_rules->fields();
}

QVariantList DocumentLines::storedRow(const QVariantMap &values) const
{
    // Numbers as numbers; texts as texts, an empty one as empty text, never NULL.
    const QStringList fields = m_rules->fields();
    const QStringList numbers = m_rules->numberFields();
    QVariantList r;
    r.reserve(fields.size() + 1);
    // Place for djbh, first as in storedNames(); storedValues() fills it in, because the number
    // may not be known when the line is posted.
    r << QVariant(QStringLiteral(""));
    for (const QString &f : fields) {
        const QVariant v = values.value(f);
        if (numbers.contains(f))
            r << (v.typeId() == QMetaType::Double ? v : QVariant(v.toDouble()));
        else if (const QString text = v.toString(); text.isNull())
            r << QVariant(QStringLiteral(""));
        else
            r << (v.typeId() == QMetaType::QString ? v : QVariant(text));
    }
    return r;
}

QList<QVariantList> DocumentLines::storedValues(const QString &djbh, int from, int to) const
{
    QList<QVariantList> rows;
    // A negative end means up to the last line, and a larger one is cut to the size. With five
    // lines, from 2 and to -1 give rows 2, 3 and 4.
    to = to < 0 ? size() : qMin(to, size());
    rows.reserve(qMax(0, to - from));
    for (int row = from; row < to; ++row) {
        rows << m_lines.at(row).stored;
        // Writes into the copied row, so the line's own stored list keeps its empty number.
        if (!djbh.isEmpty())
            rows.last()[0] = djbh;
    }
    return rows;
}

QStringList DocumentLines::figureGroup() const
{
    // Amount from quantity and price, stock quantity from quantity and unit.
    return {kUnit, kQty, kPrice, kAmount, kStockQty};
}

QList<int> DocumentLines::addedRows() const
{
    QList<int> rows;
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).id <= 0)
            rows << i;
    return rows;
}

bool DocumentLines::hasChanges() const
{
    return !m_removed.isEmpty() || !changedRows().isEmpty() || !addedRows().isEmpty();
}

double DocumentLines::amountSum() const
{
    double s = 0;
    for (const Line &l : m_lines)
        s += l.values.value(QStringLiteral("je")).toDouble();
    return s;
}

// Call only after the commit, since it discards the removal log and the old baseline. Ids are
// matched by position: if rows 1 and 4 were added, the first id goes to row 1 and the second to
// row 4. Added rows without an id still count as added.
void DocumentLines::markStored(const QList<qint64> &newIds)
{
    // Taken before any id is set, because a line stops counting as added once it has one.
    const QList<int> added = addedRows();
    for (int k = 0; k < added.size() && k < newIds.size(); ++k)
        m_lines[added.at(k)].id = newIds.at(k);
    for (Line &l : m_lines)
        l.original = l.values;
    m_removed.clear();
    notify();
}

} // namespace kv
