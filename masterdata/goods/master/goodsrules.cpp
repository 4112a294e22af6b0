/*
 * Holds the goods rules that need no window: checks of typed values, the in-memory link rows, the
 * saves and the list queries. A check returns a Refusal, a message with the field to focus, and
 * may correct the entry it was given, so callers go on with the corrected entry. LinkSet gathers
 * edits until addGoods or modifyGoods applies them in one transaction with the goods row; these
 * two and deleteGoods turn database errors into SaveFailed. The query functions only build SQL and
 * its parameters and leave running it to the caller.
 */
#include "goodsrules.h"

#include "masterdata/lists/mastercode.h"
#include "masterdata/masterlist/mastertable.h"
#include "platform/dbfailure.h"
#include "schema/schema.h"
#include "shell/helpers.h"
#include "platform/nextrow.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <cmath>

namespace kv::goods {

// The goods columns in one fixed order. addGoods takes both the column list and the bound values
// from it, so the two cannot drift apart; the import uses the same list. A column added here also
// needs a value in goodsRow and in the import's row.
const QStringList &goodsColumns()
{
    static const QStringList cols = {
        QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
        QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spkcxx"),
        QStringLiteral("spkcsx"), QStringLiteral("spcbj"), QStringLiteral("spjj"), QStringLiteral("spsj"),
        QStringLiteral("spbz"), QStringLiteral("spty")};
    return cols;
}

bool parseDecimal(const QString &text, double *value)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A text like "1e999" fits the pattern but not a double and is refused here. On refusal *value
    // is left alone, so callers that start from 0 keep 0.
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return sameText(a, b);
}

// Whether the name is one of the list's, letter case and trailing blanks aside; when it is, `name`
// becomes the list's own spelling, which is what gets stored.
bool inList(const QStringList &names, QString &name)
{
    for (const QString &n : names)
        if (sameName(n, name)) {
            // The argument is overwritten, so the caller's entry carries the listed spelling from
            // here on.
            name = n;
            return true;
        }
    return false;
}

QString unitNamesSql() { return QStringLiteral("select dwmc from sp_dwb order by ") + SqlDialect::ciOrder(QStringLiteral("dwmc")); }

QStringList unitNames(Database &db)
{
    QStringList out;
    try {
        QSqlQuery q = db.exec(unitNamesSql());
        while (nextRow(q))
            out << q.value(0).toString();
    } catch (const DbError &) {
        // Rows read before the failure are dropped too. With an empty list the checks below refuse
        // whatever unit is entered.
        out.clear();
    }
    return out;
}

// A number box: empty becomes "0"; otherwise a decimal number not below zero.
static Refusal checkNumber(QString &text, const QString &caption, int field, double *value)
{
    // The text itself is changed, so the caller's field holds "0" afterwards and later parsing
    // agrees with the check.
    if (text.isEmpty())
        text = QStringLiteral("0");
    if (!parseDecimal(text, value))
        return {QStringLiteral("您输入的不是小数类型的%1!").arg(caption), field};
    if (*value < 0)
        return {QStringLiteral("%1不能小于零!").arg(caption), field};
    return {};
}

// Turns the column named by a text that is too long into the form field to focus. Both category
// columns lead to the one category box; an unlisted column gives Field::None.
static int fieldOfColumn(const QString &column)
{
    static const QHash<QString, int> map = {
        {QStringLiteral("spbh"), int(Field::Code)},      {QStringLiteral("spmc"), int(Field::Name)},
        {QStringLiteral("sptxm"), int(Field::Barcode)},  {QStringLiteral("spgg"), int(Field::Spec)},
        {QStringLiteral("spdwmc"), int(Field::Unit)},    {QStringLiteral("spflmc"), int(Field::Category)},
        {QStringLiteral("spflbh"), int(Field::Category)}, {QStringLiteral("spbz"), int(Field::Remark)}};
    return map.value(column, int(Field::None));
}

// Shared by the check before saving and by addGoods, which uses it when the code was taken in
// between.
static const QString kCodeTaken = QStringLiteral("已经存在这个商品编号,请输入另外一个!");

// After a failed save: whether the code is on file now (a failing look-up says no).
static bool codeTaken(Database &db, const QString &spbh)
{
    try {
        return db.keyExists(QStringLiteral("sp_spb"), QStringLiteral("spbh"), spbh);
    } catch (const DbError &) {
        return false;
    }
}

// Stops at the first refusal, in the order below. Along the way f is corrected: blank numbers
// become "0" and the unit takes the list's spelling, and this holds for the fields already passed
// even if a later one is refused. With checkCode false the code is neither required nor looked up.
Refusal checkGoodsFields(Database &db, GoodsFields &f, const QStringList &units, bool checkCode)
{
    if (checkCode) {
        if (f.spbh.isEmpty())
            return {QStringLiteral("商品编号不能为空!"), int(Field::Code)};
        if (db.keyExists(QStringLiteral("sp_spb"), QStringLiteral("spbh"), f.spbh))
            return {kCodeTaken, int(Field::Code)};
    }
    if (f.spmc.isEmpty())
        return {QStringLiteral("商品名称不能为空!"), int(Field::Name)};
    if (f.spdwmc.isEmpty())
        return {QStringLiteral("库存单位不能为空!"), int(Field::Unit)};
    if (!inList(units, f.spdwmc))
        return {QStringLiteral("没有这个库存单位,请从下拉框中选择!"), int(Field::Unit)};
    // The name only tells whether a category was given; what must exist is its code.
    if (!f.spflmc.isEmpty()
        && !db.keyExists(QStringLiteral("sp_flb"), QStringLiteral("flbh"), f.spflbh))
        return {QStringLiteral("没有这个分类名称!"), int(Field::Category)};
    double lower = 0, upper = 0, v = 0;
    if (Refusal r = checkNumber(f.spkcxx, QStringLiteral("库存下限"), int(Field::Lower), &lower))
        return r;
    if (Refusal r = checkNumber(f.spkcsx, QStringLiteral("库存上限"), int(Field::Upper), &upper))
        return r;
    // A blank limit has become 0 by now, so a lower limit of 5 with a blank upper limit is
    // refused, while two blanks pass.
    if (lower > upper)
        return {QStringLiteral("库存下限不能大于库存上限!"), int(Field::Lower)};
    if (Refusal r = checkNumber(f.spcbj, QStringLiteral("成本价"), int(Field::Cost), &v))
        return r;
    if (Refusal r = checkNumber(f.spjj, QStringLiteral("进价"), int(Field::Purchase), &v))
        return r;
    if (Refusal r = checkNumber(f.spsj, QStringLiteral("售价"), int(Field::Sale), &v))
        return r;
    // Lengths are checked after the unit took its listed spelling, so the text measured is the
    // text that will be stored.
    try {
        schema::checkTextLengths(QStringLiteral("sp_spb"),
                                 {{QStringLiteral("spbh"), f.spbh}, {QStringLiteral("spmc"), f.spmc},
                                  {QStringLiteral("sptxm"), f.sptxm}, {QStringLiteral("spgg"), f.spgg},
                                  {QStringLiteral("spdwmc"), f.spdwmc}, {QStringLiteral("spflmc"), f.spflmc},
                                  {QStringLiteral("spbz"), f.spbz}});
    } catch (const schema::TextTooLong &e) {
        return {e.message(), fieldOfColumn(e.column)};
    }
    return {};
}

// ---- link and unit row sets ----

const LinkKindInfo &linkKindInfo(LinkKind kind)
{
    // The last member lists the columns that LinkSet::apply writes besides spbh. The partner's
    // name is not among them: linkQuery joins it in from sp_wldwb, and the set carries it only for
    // display.
    static const LinkKindInfo customer{QStringLiteral("sp_sp_khb"), QStringLiteral("khbh"), QStringLiteral("khmc"),
                                       QStringLiteral("khlh"),
                                       {QStringLiteral("khbh"), QStringLiteral("spdj"), QStringLiteral("khlh"),
                                        QStringLiteral("jydw"), QStringLiteral("bz")}};
    static const LinkKindInfo supplier{QStringLiteral("sp_sp_gysb"), QStringLiteral("gysbh"), QStringLiteral("gysmc"),
                                       QStringLiteral("gyslh"),
                                       {QStringLiteral("gysbh"), QStringLiteral("jydw"), QStringLiteral("spdj"),
                                        QStringLiteral("gyslh"), QStringLiteral("bz")}};
    static const LinkKindInfo unit{QStringLiteral("sp_sp_dwb"), QString(), QString(), QString(),
                                   {QStringLiteral("dwmc"), QStringLiteral("snone"), QStringLiteral("sntwo")}};
    switch (kind) {
    case LinkKind::Customer: return customer;
    case LinkKind::Supplier: return supplier;
    case LinkKind::Unit: break;
    }
    // Reached for LinkKind::Unit, whose table has no partner or part number columns.
    return unit;
}

// Replaces the whole content, pending deletions included. Keys are lowered because the other
// methods ask for lower-case column names, and the id is kept apart from the values. stored keeps
// a second copy for apply to compare with.
void LinkSet::load(const RowSet &rows)
{
    clear();
    for (int i = 0; i < rows.size(); ++i) {
        Row r;
        QVariantMap m;
        for (const QString &f : rows.fields)
            if (f.compare(QStringLiteral("id"), Qt::CaseInsensitive) != 0)
                m.insert(f.toLower(), rows.value(i, f));
        r.id = rows.value(i, QStringLiteral("id"));
        r.values = m;
        r.stored = m;
        m_rows << r;
    }
}

void LinkSet::clear()
{
    m_rows.clear();
    m_deleted.clear();
}

QVariant LinkSet::value(int row, const QString &column) const
{
    if (column == QLatin1String("id"))
        return id(row);
    // A row outside the set gives a default Row and thus an invalid value, not an error.
    return m_rows.value(row).values.value(column);
}

// The new row has no id, and that is what makes apply insert it. Returns its index.
int LinkSet::append(const QVariantMap &values)
{
    Row r;
    r.values = values;
    r.changed = true;
    m_rows << r;
    return size() - 1;
}

// Merges: columns missing from values, such as spbh, keep what they had. An index outside the set
// is ignored.
void LinkSet::update(int row, const QVariantMap &values)
{
    if (row < 0 || row >= size())
        return;
    for (auto it = values.begin(); it != values.end(); ++it)
        m_rows[row].values.insert(it.key(), it.value());
    m_rows[row].changed = true;
}

void LinkSet::remove(int row)
{
    if (row < 0 || row >= size())
        return;
    // Only a row that exists in the database needs deleting there. One added and removed before
    // the save leaves no trace.
    if (!m_rows[row].id.isNull() && m_rows[row].id.isValid())
        m_deleted << m_rows[row].id;
    m_rows.removeAt(row);
}

bool LinkSet::hasChanges() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const Row &r : m_rows)
        if (r.changed)
            return true;
    return false;
}

// Decides whether apply writes a column. Null differs from everything but null. Two numbers
// compare as numbers, so an integer 5 equals a double 5.0; as soon as one side is a string the
// texts are compared, so the codes "007" and "7" stay different.
static bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull())
        return false;
    bool ka = false, kb = false;
    const double da = a.toDouble(&ka), db = b.toDouble(&kb);
    if (ka && kb && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString)
        return da == db;
    return a.toString() == b.toString();
}

// Writes the pending changes under the goods code spbh, in three passes: deletes, updates,
// inserts. It neither opens a transaction nor changes the set. The caller provides the
// transaction, and after the commit hands the returned ids to acceptChanges if the set is to be
// used further. Throws DbError when a row to delete or update is no longer there.
QList<QVariant> LinkSet::apply(Database &db, const QString &spbh) const
{
    QList<QVariant> newIds;
    const LinkKindInfo &info = linkKindInfo(m_kind);
    // Deletes first, so that a unit removed and added again does not meet its old row.
    for (const QVariant &id : m_deleted)
        if (db.execAffected(QStringLiteral("delete from %1 where id = ?").arg(info.table), {id}) != 1)
            throw DbError(QString(), QStringLiteral("row %1 of %2 is gone").arg(id.toString(), info.table));
    for (const Row &r : m_rows) {
        if (!r.changed || r.id.isNull() || !r.id.isValid())
            continue;
        QStringList sets;
        QVariantList params;
        // Only columns that differ from the loaded values go into the statement, so another
        // station's change to a different column survives. Changing just sntwo from 12 to 10 gives
        // "set sntwo = ?" with 10 and the id.
        for (const QString &c : info.columns) {
            if (sameValue(r.values.value(c), r.stored.value(c)))
                continue;
            sets << c + QStringLiteral(" = ?");
            params << r.values.value(c);
        }
        // Also brings a changed row to the exact spelling of the code given, if it was stored
        // under another.
        if (!sameValue(r.stored.value(QStringLiteral("spbh")), spbh)) {
            sets << QStringLiteral("spbh = ?");
            params << spbh;
        }
        if (sets.isEmpty())
            continue;
        // The id goes last because its placeholder stands in the where clause, behind those of the
        // set list.
        params << r.id;
        if (db.execAffected(QStringLiteral("update %1 set %2 where id = ?").arg(info.table, sets.join(QStringLiteral(", "))),
                            params) != 1)
            throw DbError(QString(), QStringLiteral("row %1 of %2 is gone").arg(r.id.toString(), info.table));
    }
    for (const Row &r : m_rows) {
        if (!r.id.isNull() && r.id.isValid())
            continue;
        // The first mark and parameter belong to spbh, the rest follow info.columns in the order
        // used for the column list. A unit row thus has four marks: spbh, dwmc, snone, sntwo.
        QStringList marks{QStringLiteral("?")};
        QVariantList params{spbh};
        for (const QString &c : info.columns) {
            marks << QStringLiteral("?");
            params << r.values.value(c);
        }
        QSqlQuery q = db.exec(QStringLiteral("insert into %1 (spbh, %2) values (%3) returning id")
                                  .arg(info.table, info.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                              params);
        // An insert that returns no row still adds an entry, so ids and new rows stay matched by
        // position.
        newIds << (nextRow(q) ? q.value(0) : QVariant());
    }
    return newIds;
}

// Makes the set agree with the database after a committed apply. newIds must come from that apply,
// with no row added or removed since, because ids are handed out by position: rows with ids 7,
// none, 8, none and newIds 21, 22 become 7, 21, 8, 22. Without this step a second save would
// insert the new rows again.
void LinkSet::acceptChanges(const QList<QVariant> &newIds)
{
    int next = 0;
    for (Row &r : m_rows) {
        if (r.id.isNull() || !r.id.isValid())
            r.id = newIds.value(next++);
        r.stored = r.values;
        r.changed = false;
    }
    m_deleted.clear();
}

// The field order is id, spbh, the table's columns, then the partner name for kinds that have one.
// Rows appear in set order, which the tab pages rely on when they use a grid row as index. A row
// not yet saved has a null id.
RowSet LinkSet::toRowSet() const
{
    const LinkKindInfo &info = linkKindInfo(m_kind);
    RowSet out;
    out.fields << QStringLiteral("id") << QStringLiteral("spbh") << info.columns;
    if (!info.partnerName.isEmpty())
        out.fields << info.partnerName;
    for (const Row &r : m_rows) {
        QVariantList row;
        for (const QString &f : out.fields)
            row << (f == QLatin1String("id") ? r.id : r.values.value(f));
        out.rows << row;
    }
    return out;
}

// For display while typing: an unknown code or a failing query just gives an empty name. A stopped
// partner is still named here; checkLinkEntry is what refuses it.
QString partnerName(Database &db, const QString &code)
{
    if (code.isEmpty())
        return {};
    try {
        return db.scalar(QStringLiteral("select wldwmc from sp_wldwb where ") + db.dialect().ciEquals(QStringLiteral("wldwbh"))
                             + QStringLiteral(" limit 1"),
                         {code}).toString();
    } catch (const DbError &) {
        return {};
    }
}

// Checks partner, unit, price and lengths in that order and corrects e as it goes: partner code
// and name from the partner's row, the unit in its listed spelling, the price as formatted text. A
// failing partner query is not caught here, so the caller must be ready for DbError.
Refusal checkLinkEntry(Database &db, LinkKind kind, LinkEntry &e, const QStringList &units, const QString &priceMask)
{
    const bool customer = kind == LinkKind::Customer;
    const QString who = customer ? QStringLiteral("客户") : QStringLiteral("供应商");
    if (e.partner.isEmpty())
        return {who + QStringLiteral("编号不能为空!"), LinkPartner};
    QSqlQuery q = db.exec(QStringLiteral("select wldwmc, ty, wldwbh from sp_wldwb where ") + db.dialect().ciEquals(QStringLiteral("wldwbh"))
                              + QStringLiteral(" limit 1"),
                          {e.partner});
    if (!nextRow(q))
        return {QStringLiteral("%1信息中没有这个%1编号!").arg(who), LinkPartner};
    // This also applies to a link that exists already: once its partner is stopped, the row cannot
    // be saved again with that partner.
    if (q.value(1).toString() == QLatin1String("Y"))
        return {QStringLiteral("这个%1编号已经被停用,不能再用!").arg(who), LinkPartner};
    e.partnerName = q.value(0).toString();
    e.partner = q.value(2).toString();  // the partner's own code, whatever case or blanks were typed
    if (e.unit.isEmpty())
        return {QStringLiteral("单位不能为空!"), LinkUnit};
    if (!inList(units, e.unit))
        return {QStringLiteral("没有这个单位,请从下拉框中选择!"), LinkUnit};
    double price = 0;
    if (e.price.isEmpty())
        e.price = QStringLiteral("0");
    if (!parseDecimal(e.price, &price))
        return {QStringLiteral("您输入的不是小数类型的单价!"), LinkPrice};
    if (price < 0)
        return {QStringLiteral("单价不能小于零!"), LinkPrice};
    // linkValues parses this text again, so the mask also limits what is stored: "3.14159" under
    // "0.##" becomes "3.14", and 3.14 goes into the row.
    e.price = FormatWithMask(price, priceMask);
    const LinkKindInfo &info = linkKindInfo(kind);
    try {
        schema::checkTextLengths(info.table, {{info.partner, e.partner}, {QStringLiteral("jydw"), e.unit},
                                              {info.partNo, e.partNo}, {QStringLiteral("bz"), e.remark}});
    } catch (const schema::TextTooLong &t) {
        // Four columns were checked; whichever is not one of the first three must be the remark.
        const int field = t.column == info.partner ? LinkPartner
                        : t.column == QLatin1String("jydw") ? LinkUnit
                        : t.column == info.partNo ? LinkPartNo : LinkRemark;
        return {t.message(), field};
    }
    return {};
}

// Returns the first other row with the same partner, or -1. Passing -1 as exceptRow compares every
// row, as needed for a new link. Meant for the two partner kinds, since unit rows have no partner
// column.
int duplicatePartner(const LinkSet &set, const QString &code, int exceptRow)
{
    const QString col = linkKindInfo(set.kind()).partner;
    for (int i = 0; i < set.size(); ++i)
        if (i != exceptRow && sameName(set.value(i, col).toString(), code))
            return i;
    return -1;
}

QString duplicatePartnerQuestion(LinkKind kind)
{
    return kind == LinkKind::Customer ? QStringLiteral("此客户已经与这个商品关联过了,是否还要关联?")
                                      : QStringLiteral("此供应商已经与这个商品关联过了,是否还要关联?");
}

// Stricter than checkNumber: a quantity states how units convert, so neither blank nor zero is
// accepted, and the text is left as typed.
static Refusal checkQuantity(const QString &text, const QString &caption, int field)
{
    double v = 0;
    if (text.isEmpty())
        return {caption + QStringLiteral("不能为空!"), field};
    if (!parseDecimal(text, &v))
        return {QStringLiteral("您输入的不是小数类型的%1!").arg(caption), field};
    if (v <= 0)
        return {caption + QStringLiteral("必须大于零!"), field};
    return {};
}

// Checks from left to right as the boxes stand: first quantity, unit, second quantity, and then
// whether the unit is linked already. e.unit takes the list's spelling. editingRow is skipped in
// the last test so that a row does not collide with itself; it is -1 for a new one.
Refusal checkUnitEntry(UnitEntry &e, const QStringList &units, const QString &stockUnit, const LinkSet &set,
                       int editingRow)
{
    if (Refusal r = checkQuantity(e.qty1, QStringLiteral("数量1"), UnitQty1))
        return r;
    if (e.unit.isEmpty())
        return {QStringLiteral("单位不能为空!"), UnitName};
    if (!inList(units, e.unit))
        return {QStringLiteral("没有这个单位,请从下拉框中选择!"), UnitName};
    // Unit names compare as the server compares them: "KG" is the stock unit "kg".
    if (sameName(e.unit, stockUnit))
        return {QStringLiteral("这个单位是商品的库存单位,没有必要再添加!"), UnitName};
    if (Refusal r = checkQuantity(e.qty2, QStringLiteral("数量2"), UnitQty2))
        return r;
    for (int i = 0; i < set.size(); ++i)
        if (i != editingRow && sameName(set.value(i, QStringLiteral("dwmc")).toString(), e.unit))
            return {QStringLiteral("此单位已经与这个商品关联过了!"), UnitName};
    return {};
}

// Expects an entry that passed checkLinkEntry, since a price that does not parse would silently
// count as 0. The partner name is included for the grid only; apply does not write it.
QVariantMap linkValues(LinkKind kind, const LinkEntry &e)
{
    const LinkKindInfo &info = linkKindInfo(kind);
    double price = 0;
    parseDecimal(e.price, &price);
    return {{info.partner, e.partner}, {info.partnerName, e.partnerName}, {QStringLiteral("spdj"), price},
            {info.partNo, e.partNo}, {QStringLiteral("jydw"), e.unit}, {QStringLiteral("bz"), e.remark}};
}

// Expects an entry that passed checkUnitEntry. Unlike prices, the quantities go in as parsed,
// without a rounding mask.
QVariantMap unitValues(const UnitEntry &e)
{
    double a = 0, b = 0;
    parseDecimal(e.qty1, &a);
    parseDecimal(e.qty2, &b);
    return {{QStringLiteral("dwmc"), e.unit}, {QStringLiteral("snone"), a}, {QStringLiteral("sntwo"), b}};
}

// ---- saves ----

static double maskedNumber(const QString &text, const QString &mask)
{
    // Text that is blank or does not parse counts as 0, so the fields should have passed
    // checkGoodsFields.
    double v = 0;
    parseDecimal(text, &v);
    return RoundWithMask(v, mask);
}

// Converts form text into column values: stock limits are rounded with the quantity mask, prices
// with the price mask. modifyGoods passes both the old and the new fields through here, so "12.50"
// against "12.5" does not count as a change.
QVariantMap goodsRow(const GoodsFields &f, const QString &snMask, const QString &djMask)
{
    return {{QStringLiteral("spbh"), f.spbh},
            {QStringLiteral("spmc"), f.spmc},
            {QStringLiteral("sptxm"), f.sptxm},
            {QStringLiteral("spgg"), f.spgg},
            {QStringLiteral("spdwmc"), f.spdwmc},
            {QStringLiteral("spflbh"), f.spflbh},
            {QStringLiteral("spflmc"), f.spflmc},
            {QStringLiteral("spkcxx"), maskedNumber(f.spkcxx, snMask)},
            {QStringLiteral("spkcsx"), maskedNumber(f.spkcsx, snMask)},
            {QStringLiteral("spcbj"), maskedNumber(f.spcbj, djMask)},
            {QStringLiteral("spjj"), maskedNumber(f.spjj, djMask)},
            {QStringLiteral("spsj"), maskedNumber(f.spsj, djMask)},
            {QStringLiteral("spbz"), f.spbz},
            {QStringLiteral("spty"), f.stopped ? QStringLiteral("Y") : QStringLiteral("N")}};
}

// Stores a new goods with its links and units and returns the row as written, including a
// generated code. The sets are const and keep their rows marked as new, so they must not be
// applied again after success. Failures come out as SaveFailed with a text for the user.
QVariantMap addGoods(Database &db, const GoodsFields &f, const LinkSet &customers, const LinkSet &suppliers,
                     const LinkSet &units, bool autoNumber, const QString &snMask, const QString &djMask)
{
    QVariantMap row = goodsRow(f, snMask, djMask);
    // A new goods starts in use, whatever the form's stopped flag says.
    row.insert(QStringLiteral("spty"), QStringLiteral("N"));
    try {
        Transaction t(db);
        QString code = f.spbh;
        // The number is drawn inside the transaction that uses it, and replaces whatever code the
        // form holds.
        if (autoNumber) {
            try {
                code = NextMasterCode(db, MasterCode::Goods);
            } catch (const MasterCodeError &e) {
                throw SaveFailed(e.message(), e.detail());  // 生成商品编号时出现错误! and why
            }
        }
        // The row, the links and the units must all carry this code, so it is settled before any
        // of them is written.
        row.insert(QStringLiteral("spbh"), code);
        customers.apply(db, code);
        suppliers.apply(db, code);
        units.apply(db, code);
        QStringList marks;
        QVariantList params;
        for (const QString &c : goodsColumns()) {
            marks << QStringLiteral("?");
            params << row.value(c);
        }
        db.exec(QStringLiteral("insert into sp_spb (%1) values (%2)")
                    .arg(goodsColumns().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                params);
        // Commit is the last step; a throw from any step above leaves without it.
        t.commit();
    } catch (const SaveFailed &) {
        // Carries its own message already and must not be wrapped in the general one below.
        throw;
    } catch (const DbError &e) {
        // Another station stored the same code (letter case, width or trailing blanks aside) since
        // the form's check: the unique index refused this one, and the user hears why.
        if (!autoNumber && codeTaken(db, f.spbh))
            throw SaveFailed(kCodeTaken);
        throw SaveFailed(dbFailureText(QStringLiteral("保存数据时出现错误!"), e), e.detail());
    }
    return row;
}

// Saves an existing goods; f.spbh is the key and must be the code of the stored row. before holds
// the fields as they were loaded, so that only differences are written. The sets are accepted only
// after the commit: if anything fails they keep their pending changes and the user can save again.
QVariantMap modifyGoods(Database &db, const GoodsFields &before, const GoodsFields &f, LinkSet &customers,
                        LinkSet &suppliers, LinkSet &units, const QString &snMask, const QString &djMask)
{
    const QVariantMap row = goodsRow(f, snMask, djMask);
    QList<QVariant> ids[3];
    try {
        Transaction t(db);
        // Gives each set its own error text, so the user learns which of the three parts failed.
        auto step = [&](LinkSet &set, const QString &message) {
            try {
                return set.apply(db, f.spbh);
            } catch (const DbError &e) {
                throw SaveFailed(dbFailureText(message, e), e.detail());
            }
        };
        ids[0] = step(customers, QStringLiteral("保存客户--商品关联时出现错误!"));
        ids[1] = step(suppliers, QStringLiteral("保存供应商--商品关联时出现错误!"));
        ids[2] = step(units, QStringLiteral("保存商品单位时出现错误!"));
        QStringList columns = goodsColumns();
        // The code is the key of the update and is not itself changed.
        columns.removeAll(QStringLiteral("spbh"));
        // Only what this form changed; the row must still be there: a goods deleted meanwhile is
        // not silently recreated or lost.
        if (masterlist::updateChanged(db, QStringLiteral("sp_spb"), QStringLiteral("spbh"), columns,
                                      goodsRow(before, snMask, djMask), row, f.spbh)
            != 1)
            throw DbError(QString(), QStringLiteral("goods is gone"));
        t.commit();
    } catch (const SaveFailed &) {
        throw;
    } catch (const DbError &e) {
        throw SaveFailed(dbFailureText(QStringLiteral("保存数据时出现错误!"), e), e.detail());
    }
    // The ids belong to the sets by position: customers, suppliers, units, as filled above.
    customers.acceptChanges(ids[0]);
    suppliers.acceptChanges(ids[1]);
    units.acceptChanges(ids[2]);
    return row;
}

// Removes the links, the units and the goods itself in one transaction. The code is compared
// without regard to letter case in all four tables.
void deleteGoods(Database &db, const QString &spbh)
{
    const QString where = QStringLiteral(" where ") + db.dialect().ciEquals(QStringLiteral("spbh"));
    try {
        Transaction t(db);
        db.exec(QStringLiteral("delete from sp_sp_gysb") + where, {spbh});
        db.exec(QStringLiteral("delete from sp_sp_khb") + where, {spbh});
        // Unit rows go too, so that a later goods with this code does not inherit them.
        db.exec(QStringLiteral("delete from sp_sp_dwb") + where, {spbh});
        // If the goods row is no longer there, the throw comes before the commit, so the deletions
        // of its links are not committed either.
        if (db.execAffected(QStringLiteral("delete from sp_spb") + where, {spbh}) != 1)
            throw DbError(QString(), QStringLiteral("goods is gone"));
        t.commit();
    } catch (const DbError &e) {
        throw SaveFailed(dbFailureText(QStringLiteral("删除数据时出现错误!"), e), e.detail());
    }
}

// ---- queries ----

static const QString kInUse = QStringLiteral("kv_fold(spty) <> 'y'");
// Both conditions are constant text without placeholders, so they can be added anywhere without
// disturbing the parameter order.
static const QString kStopped = QStringLiteral("kv_fold(spty) = 'y'");
// Lists whose Part asks no order come in the code's order, the same on both engines, so that an
// edited goods keeps its place.
static QString codeOrder() { return QStringLiteral(" order by ") + SqlDialect::ciOrder(QStringLiteral("spbh")); }

// Shows goods in use only; stopped ones need one of the other queries.
SqlText openingQuery()
{
    // The first 100 in the name order: a top-100 sort of the goods (the fold's code index has another order).
    return {QStringLiteral("select * from sp_spb where ") + kInUse + codeOrder() + QStringLiteral(" limit 100"), {}};
}

SqlText allGoodsQuery()
{
    return {QStringLiteral("select * from sp_spb") + codeOrder(), {}};
}

// Filters by category and status; an empty category code or "0000" sets no category limit.
// Otherwise the code matches as a prefix: "01" finds goods in 01 and also in 0101 or 0102. A
// status other than the two tested adds no condition.
SqlText filterQuery(const SqlDialect &d, const QString &categoryCode, Status status)
{
    QStringList where;
    QVariantList params;
    if (!categoryCode.isEmpty() && categoryCode != QLatin1String("0000")) {
        where << QStringLiteral("spflbh like ?");
        params << categoryCode + QStringLiteral("%");
    }
    if (status == Status::InUse)
        where << kInUse;
    else if (status == Status::Stopped)
        where << kStopped;
    Q_UNUSED(d);
    QString sql = QStringLiteral("select * from sp_spb");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return {sql + codeOrder(), params};
}

// Joins the filled boxes with "and": the code must match whole, name and barcode may match in
// part. Each parameter is appended right after its condition, because placeholders are bound by
// position. With nothing filled in, the whole list results.
SqlText quickSearchQuery(const SqlDialect &d, const QString &code, const QString &name, const QString &barcode)
{
    QStringList where;
    QVariantList params;
    if (!code.isEmpty()) {
        where << d.ciEquals(QStringLiteral("spbh"));
        params << code;
    }
    if (!name.isEmpty()) {
        where << d.ciLike(QStringLiteral("spmc"));
        params << QStringLiteral("%") + name + QStringLiteral("%");
    }
    if (!barcode.isEmpty()) {
        where << d.ciLike(QStringLiteral("sptxm"));
        params << QStringLiteral("%") + barcode + QStringLiteral("%");
    }
    QString sql = QStringLiteral("select * from sp_spb");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return {sql + codeOrder(), params};
}

// Loads what LinkSet::load and the grids expect. The partner's name is selected under the name
// that linkKindInfo gives it, so it arrives under the right key.
SqlText linkQuery(const SqlDialect &d, LinkKind kind, const QString &spbh)
{
    if (kind == LinkKind::Unit)
        return {QStringLiteral("select * from sp_sp_dwb where spbh = ? order by ") + SqlDialect::ciOrder(QStringLiteral("dwmc")), {spbh}};
    const LinkKindInfo &info = linkKindInfo(kind);
    // The left join keeps a link whose partner row is missing, with a null name. The id as last
    // order key keeps several links to the same partner in a steady order.
    return {QStringLiteral("select a.*, b.wldwmc as %2 from %1 a left join sp_wldwb b on %4 "
                           "where a.spbh = ? order by %3, a.id")
                .arg(info.table, info.partnerName, SqlDialect::ciOrder(QStringLiteral("a.") + info.partner), d.ciSame(QStringLiteral("a.") + info.partner, QStringLiteral("b.wldwbh"))),
            {spbh}};
}

// The goods condition sits inside the subquery; in an outer where it would drop the warehouses
// without a stock row. Quantities 0 in A, 12 in B and no row in C come out as B 12, A 0, C 0: the
// case expression puts C last although both show 0.
SqlText stockQuery(const SqlDialect &d, const QString &spbh)
{
    // Every warehouse, the largest quantity first; a warehouse never stocked comes last as 0.
    return {QStringLiteral("select a.ckmc, coalesce(b.kcsl, 0) as kcsl from sp_ckb a left join "
                           "(select ckbh, kcsl from sp_spkcb where %1) b on %2 "
                           "order by case when b.kcsl is null then 1 else 0 end, b.kcsl desc, %3")
                .arg(d.ciEquals(QStringLiteral("spbh")), d.ciSame(QStringLiteral("b.ckbh"), QStringLiteral("a.ckbh")), SqlDialect::ciOrder(QStringLiteral("a.ckbh"))),
            {spbh}};
}

// An empty limit means the criterion is not used. The two limits are not compared with each other,
// because findQuery tests each for equality and they do not form a range.
Refusal checkCriteria(const GoodsCriteria &c)
{
    double v = 0;
    if (!c.lower.isEmpty()) {
        if (!parseDecimal(c.lower, &v))
            return {QStringLiteral("您输入的不是小数类型的库存下限!"), CritLower};
        if (v < 0)
            return {QStringLiteral("库存下限不能小于零!"), CritLower};
    }
    if (!c.upper.isEmpty()) {
        if (!parseDecimal(c.upper, &v))
            return {QStringLiteral("您输入的不是小数类型的库存上限!"), CritUpper};
        if (v < 0)
            return {QStringLiteral("库存上限不能小于零!"), CritUpper};
    }
    return {};
}

// Builds one "and" condition from the criteria that are filled in; with none, it selects all
// goods. Call checkCriteria first, since a limit that does not parse would be searched as 0.
SqlText findQuery(const SqlDialect &d, const GoodsCriteria &c)
{
    QStringList where;
    QVariantList params;
    auto add = [&](const QString &value, const QString &condition, const QVariant &param) {
        if (value.isEmpty())
            return;
        where << condition;
        // Condition and parameter are added together, which keeps the placeholders and the list in
        // step.
        params << param;
    };
    auto like = [](const QString &t) { return QString(QStringLiteral("%") + t + QStringLiteral("%")); };
    auto number = [](const QString &t) { double v = 0; parseDecimal(t, &v); return v; };
    add(c.code, d.ciEquals(QStringLiteral("spbh")), c.code);
    add(c.name, d.ciLike(QStringLiteral("spmc")), like(c.name));
    add(c.barcode, d.ciLike(QStringLiteral("sptxm")), like(c.barcode));
    add(c.spec, d.ciLike(QStringLiteral("spgg")), like(c.spec));
    // Looks for goods whose stored limit is this number: 100 finds an upper limit of exactly 100,
    // not everything up to it.
    add(c.upper, QStringLiteral("spkcsx = ?"), number(c.upper));
    add(c.lower, QStringLiteral("spkcxx = ?"), number(c.lower));
    add(c.unit, d.ciEquals(QStringLiteral("spdwmc")), c.unit);
    // The category name decides whether the criterion counts, while the code is what is matched,
    // as a prefix that takes in longer codes. The fixed "x" only gets past the test for empty in
    // add.
    if (!c.categoryName.isEmpty())
        add(QStringLiteral("x"), QStringLiteral("spflbh like ?"), c.categoryCode + QStringLiteral("%"));
    // Code, name and part number each get their own subquery, so different link rows may satisfy
    // them. A goods linked to C1 with part P5 and to C2 with part P9 is found by C1 together with
    // P9.
    auto partnerCriteria = [&](LinkKind kind, const QString &code, const QString &name, const QString &partNo) {
        const LinkKindInfo &info = linkKindInfo(kind);
        add(code, QStringLiteral("spbh in (select spbh from %1 where %2)").arg(info.table, d.ciEquals(info.partner)), code);
        add(name,
            QStringLiteral("spbh in (select a.spbh from %1 a left join sp_wldwb b on %2 where %3)")
                .arg(info.table, d.ciSame(QStringLiteral("a.") + info.partner, QStringLiteral("b.wldwbh")), d.ciLike(QStringLiteral("b.wldwmc"))),
            like(name));
        add(partNo, QStringLiteral("spbh in (select spbh from %1 where %2)").arg(info.table, d.ciLike(info.partNo)),
            like(partNo));
    };
    partnerCriteria(LinkKind::Customer, c.customerCode, c.customerName, c.customerPartNo);
    partnerCriteria(LinkKind::Supplier, c.supplierCode, c.supplierName, c.supplierPartNo);
    add(c.stopped, d.ciEquals(QStringLiteral("spty")), c.stopped);
    add(c.remark, d.ciLike(QStringLiteral("spbz")), like(c.remark));
    QString sql = QStringLiteral("select * from sp_spb");
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    return {sql + codeOrder(), params};
}

} // namespace kv::goods
