/*
 * Holds the lines of one stock-take in memory, applies the line rules to them and works out what a
 * save has to write. Edits and appends are checked on a separate line first and reach the set only
 * when nothing was refused, after which the four running sums are adjusted by that line alone.
 * Listeners are told through callbacks around each change. Stored lines are known by an id above
 * 0; comparing them with their remembered values, together with the ids of removed lines, gives
 * the net changes until markStored or reset starts afresh.
 */
#include "stock/adjust/stocktake/stocktakelines.h"

#include "schema/schema.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/docs/documentlines.h"

namespace kv {

namespace {

// Indexed by the Field enum, so the order must match it exactly. The names also serve as column
// names in a save.
const char *const kNames[] = {"spbh", "spmc", "sptxm", "spgg", "spdwmc", "spflbh", "spflmc", "qcsl", "kcsl",
                              "pdsl", "sysl", "dj", "qcje", "kcje", "pdje", "syje", "bz"};

// Null means that the field is not a text; callers use this to go on to numberField, so a new
// field belongs in exactly one of the two switches.
QString *textField(StockTakeLine &l, StockTakeLines::Field f)
{
    switch (f) {
    case StockTakeLines::Spbh: return &l.spbh;
    case StockTakeLines::Spmc: return &l.spmc;
    case StockTakeLines::Sptxm: return &l.sptxm;
    case StockTakeLines::Spgg: return &l.spgg;
    case StockTakeLines::Spdwmc: return &l.spdwmc;
    case StockTakeLines::Spflbh: return &l.spflbh;
    case StockTakeLines::Spflmc: return &l.spflmc;
    case StockTakeLines::Bz: return &l.bz;
    default: return nullptr;
    }
}

double *numberField(StockTakeLine &l, StockTakeLines::Field f)
{
    switch (f) {
    case StockTakeLines::Qcsl: return &l.qcsl;
    case StockTakeLines::Kcsl: return &l.kcsl;
    case StockTakeLines::Pdsl: return &l.pdsl;
    case StockTakeLines::Sysl: return &l.sysl;
    case StockTakeLines::Dj: return &l.dj;
    case StockTakeLines::Qcje: return &l.qcje;
    case StockTakeLines::Kcje: return &l.kcje;
    case StockTakeLines::Pdje: return &l.pdje;
    case StockTakeLines::Syje: return &l.syje;
    default: return nullptr;
    }
}

const QString kCountRefused = QStringLiteral("必须为不能小于零的小数类型的盘点数量!");
const QString kPriceRefused = QStringLiteral("必须为不能小于零的小数类型的单价!");

// A typed number as the grid takes it: empty is 0, anything else must be a number of at least 0
// once the mask has rounded it.
double typedNumber(const QVariant &v, const QString &mask, const QString &refused)
{
    double d = 0;
    if (!lineNumber(v, &d))
        throw LineRefused(refused);
    // Rounding comes before the sign test: with a two-decimal mask -0.001 becomes zero and passes,
    // while -0.01 is refused.
    d = RoundWithMask(d, mask);
    if (d < 0)
        throw LineRefused(refused);
    return d;
}

} // namespace

QString StockTakeLines::fieldName(Field f) { return QString::fromLatin1(kNames[f]); }

int StockTakeLines::fieldOf(const QString &name)
{
    for (int i = 0; i < FieldCount; ++i)
        if (name == QLatin1String(kNames[i]))
            return i;
    return -1;
}

QVariant StockTakeLines::value(int row, Field f) const
{
    // textField and numberField need a modifiable line; nothing is written through it here.
    StockTakeLine &l = const_cast<StockTakeLine &>(m_lines[row]);
    // Texts leave here, so the test f >= Qcje below meets just the four amounts, although Bz also
    // lies behind Qcje in the enum.
    if (const QString *t = textField(l, f))
        return *t;
    // Without a price there is no difference and no amount either, until the line is edited.
    if (!l.priced && (f == Dj || f == Sysl || f >= Qcje))
        return QVariant();
    return *numberField(l, f);
}

// Sign 1 adds a line to the sums and -1 takes it out; the amounts must be the same both times, or
// the sums drift.
void StockTakeLines::account(const StockTakeLine &l, double sign)
{
    m_sums[QcjeSum] += sign * l.qcje;
    m_sums[KcjeSum] += sign * l.kcje;
    m_sums[PdjeSum] += sign * l.pdje;
    m_sums[SyjeSum] += sign * l.syje;
}

namespace {

void rememberStored(StockTakeLine &l)
{
    l.originalPdsl = l.pdsl;
    l.originalDj = l.dj;
    l.originalBz = l.bz;
    l.changed = false;
}

// qFuzzyCompare compares relatively and is of no use against 0, so both sides are shifted by 1: 0
// and 0.00000000000001 then count as equal.
bool sameNumber(double a, double b) { return qFuzzyCompare(1.0 + a, 1.0 + b); }

} // namespace

void StockTakeLines::reset(std::vector<StockTakeLine> lines)
{
    // The amounts are summed as they were handed in, without applying the line rules. Pending
    // removals are forgotten, but the document number stays.
    m_lines = std::move(lines);
    m_removed.clear();
    m_sums = {};
    for (StockTakeLine &l : m_lines) {
        rememberStored(l);
        account(l, 1);
    }
    m_current = m_lines.empty() ? -1 : 0;
    if (changed)
        changed(-1);
}

void StockTakeLines::clear() { reset({}); }

namespace {

// The difference and the four amounts from the quantities and the price, each through its mask.
void workOutFigures(StockTakeLine &l)
{
    const QString sn = SystemSettings.sn, dj = SystemSettings.dj, ze = SystemSettings.ze;
    // With a book quantity of 10, a count of 8 and a price of 2.5, sysl is -2, kcje 25, pdje 20
    // and syje -5. syje is taken from the two rounded amounts, not from sysl times the price, so
    // it agrees with the amounts shown.
    l.sysl = RoundWithMask(l.pdsl - RoundWithMask(l.kcsl, sn), sn);
    l.qcje = LineAmount(l.qcsl, l.dj, sn, dj, ze);
    l.kcje = LineAmount(l.kcsl, l.dj, sn, dj, ze);
    l.pdje = LineAmount(l.pdsl, l.dj, sn, dj, ze);
    l.syje = RoundWithMask(l.pdje - l.kcje, ze);
}

} // namespace

void StockTakeLines::applyRules(StockTakeLine &l)
{
    // May throw after pdsl has already been rewritten, so callers pass a copy or a line not yet in
    // the set.
    l.pdsl = typedNumber(l.pdsl, SystemSettings.sn, kCountRefused);
    // A line without a price gets 0 and counts as priced from then on, so its amounts appear as 0
    // instead of blank.
    l.dj = l.priced ? typedNumber(l.dj, SystemSettings.dj, kPriceRefused) : 0;
    l.priced = true;
    workOutFigures(l);
}

void StockTakeLines::edit(int row, Field f, const QVariant &value)
{
    // Work is done on a copy: a refusal leaves the stored line, the sums and the current row
    // untouched.
    StockTakeLine l = m_lines[row];
    if (f == Bz) {
        try {
            schema::checkTextLengths(QStringLiteral("sp_sppdjlb"), {{QStringLiteral("bz"), value}});
        } catch (const schema::TextTooLong &e) {
            throw LineRefused(e.message());
        }
        l.bz = value.toString();
    } else if (f == Pdsl) {
        l.pdsl = typedNumber(value, SystemSettings.sn, kCountRefused);
    } else if (f == Dj) {
        l.dj = typedNumber(value, SystemSettings.dj, kPriceRefused);
        // Must be set before applyRules, which would otherwise replace the typed price with 0.
        l.priced = true;
    } else {
        return;  // only the count, the price and the remark are edited
    }
    applyRules(l);
    l.changed = true;
    // The old amounts have to be taken out before the line is overwritten below.
    account(m_lines[row], -1);
    account(l, 1);
    m_lines[row] = std::move(l);
    m_current = row;
    if (changed)
        changed(row);
}

void StockTakeLines::remove(int row)
{
    if (aboutToRemove)
        aboutToRemove(row);
    account(m_lines[row], -1);
    // Only a stored line needs deleting at the save; one added on this form just disappears.
    if (m_lines[row].id > 0)
        m_removed << m_lines[row].id;
    m_lines.erase(m_lines.begin() + row);
    // After the last row is removed the current line moves up by one, and to -1 when the set is
    // empty.
    if (m_current >= size())
        m_current = size() - 1;
    if (removed)
        removed();
}

void StockTakeLines::removeAll()
{
    // Unlike clear(), this keeps the ids as pending deletions, added to those removed earlier.
    for (const StockTakeLine &l : m_lines)
        if (l.id > 0)
            m_removed << l.id;
    m_lines.clear();
    m_sums = {};
    m_current = -1;
    if (changed)
        changed(-1);
}

int StockTakeLines::locateGoods(const QString &spbh) const
{
    for (int i = 0; i < size(); ++i)
        if (sameText(m_lines[i].spbh, spbh))
            return i;
    return -1;
}

void StockTakeLines::appendLine(const Fields &fields)
{
    StockTakeLine l;
    for (const auto &[name, v] : fields) {
        const int f = fieldOf(name);
        if (f < 0)
            continue;  // djbh: the modify form's number, written at the save
        if (QString *t = textField(l, Field(f)))
            *t = v.toString();
        else if (f == Dj)
            l.dj = typedNumber(v, SystemSettings.dj, kPriceRefused);
        else
            *numberField(l, Field(f)) = v.toDouble();
    }
    // Figures given in the fields are worked out anew here. A refusal is thrown before
    // aboutToAppend, so listeners never see an append begun and not finished.
    applyRules(l);
    l.changed = true;
    if (aboutToAppend)
        aboutToAppend(size());
    account(l, 1);
    m_lines.push_back(std::move(l));
    m_current = size() - 1;
    if (appended)
        appended();
}

StockTakeLine StockTakeLines::masked(const StockTakeLine &l)
{
    // The figures worked out from the masked quantities and price, so that a stored line agrees with
    // itself also when it was loaded and never edited (its amounts then still at the goods' price).
    StockTakeLine s = l;
    // applyRules rounds just the count and the price; the book and opening quantities are rounded
    // here.
    for (double *v : {&s.qcsl, &s.kcsl, &s.pdsl})
        *v = RoundWithMask(*v, SystemSettings.sn);
    s.dj = RoundWithMask(s.dj, SystemSettings.dj);
    workOutFigures(s);
    return s;
}

QStringList StockTakeLines::changedFields(int row) const
{
    const StockTakeLine &l = m_lines[row];
    QStringList out;
    if (l.id <= 0)
        return out;
    // Compared by value, so a count changed from 5 to 7 and back to 5 is no change.
    if (!sameNumber(l.pdsl, l.originalPdsl))
        out << fieldName(Pdsl);
    if (!sameNumber(l.dj, l.originalDj))
        out << fieldName(Dj);
    if (l.bz != l.originalBz)
        out << fieldName(Bz);
    return out;
}

QList<int> StockTakeLines::changedRows() const
{
    QList<int> rows;
    // The flag is tested first, which spares untouched lines the comparison.
    for (int i = 0; i < size(); ++i)
        if (m_lines[i].changed && !changedFields(i).isEmpty())
            rows << i;
    return rows;
}

QList<int> StockTakeLines::addedRows() const
{
    QList<int> rows;
    for (int i = 0; i < size(); ++i)
        if (m_lines[i].id <= 0)
            rows << i;
    return rows;
}

QList<QPair<QString, QVariant>> StockTakeLines::storedColumns(int row, const QString &djbh) const
{
    return columnsOf(masked(m_lines[row]), djbh);
}

QList<QPair<QString, QVariant>> StockTakeLines::storedColumns(int row, const QString &djbh, const QVariantMap &basis) const
{
    // The book and opening quantities as stored (an audit since the form opened refreshed them),
    // the count and the price as this form holds them.
    StockTakeLine l = m_lines[row];
    // If the form opened with a book quantity of 10, 12 is stored now and the count is 9, sysl
    // becomes -3 and not -1. A name absent from basis keeps the form's own value.
    l.kcsl = basis.value(fieldName(Kcsl), l.kcsl).toDouble();
    l.qcsl = basis.value(fieldName(Qcsl), l.qcsl).toDouble();
    return columnsOf(masked(l), djbh);
}

QList<QPair<QString, QVariant>> StockTakeLines::columnsOf(StockTakeLine s, const QString &djbh)
{
    // The document number comes first, then the fields in enum order.
    QList<QPair<QString, QVariant>> c{{QStringLiteral("djbh"), djbh}};
    for (int f = Spbh; f < FieldCount; ++f) {
        if (const QString *t = textField(s, Field(f)))
            c << qMakePair(fieldName(Field(f)), QVariant(*t));
        else
            c << qMakePair(fieldName(Field(f)), QVariant(*numberField(s, Field(f))));
    }
    return c;
}

QStringList StockTakeLines::figureGroup() const
{
    // The count and the price, the book and opening quantities, and what follows from them: the
    // difference and the four amounts.
    QStringList g;
    for (Field f : {Qcsl, Kcsl, Pdsl, Sysl, Dj, Qcje, Kcje, Pdje, Syje})
        g << fieldName(f);
    return g;
}

QStringList StockTakeLines::storedBasis() const { return {fieldName(Qcsl), fieldName(Kcsl)}; }

bool StockTakeLines::hasChanges() const
{
    return !m_removed.isEmpty() || !changedRows().isEmpty() || !addedRows().isEmpty();
}

void StockTakeLines::markStored(const std::vector<qint64> &ids)
{
    // Ids are matched to lines by position. Lines beyond the end of ids keep the id they had, and
    // a line left at 0 still counts as added.
    for (size_t i = 0; i < m_lines.size() && i < ids.size(); ++i)
        m_lines[i].id = ids[i];
    for (StockTakeLine &l : m_lines)
        rememberStored(l);
    m_removed.clear();
}

} // namespace kv
