#include "stock/docs/documentsave.h"

#include "platform/dbfailure.h"
#include "platform/numbers.h"
#include "schema/schema.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <algorithm>

namespace kv {

namespace {

const QChar kOpen(0x3010);   // 【
const QChar kClose(0x3011);  // 】

// The list's item that the text names, letter case and trailing blanks aside; empty when none.
QString itemOf(const QString &text, const QStringList &items)
{
    for (const QString &i : items)
        if (sameText(i, text))
            return i;
    return {};
}

SaveCheck stop(const QString &message, const QString &field, int line = -1)
{
    SaveCheck c;
    c.ok = false;
    c.message = message;
    c.field = field;
    c.line = line;
    return c;
}

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

using Row = QList<QPair<QString, QVariant>>;

// Rows of one table (every row the same columns) in multi-row inserts, so that a document costs a
// few statements. Statements built from compiled-in table and column names; every value is bound.
// Embedded: full batches of about 768 values, the rest in power-of-two pieces, so the connection
// keeps only a handful of statement texts prepared per table; Qt's SQLite driver binds a
// statement's values in time that grows faster than their number, which is what bounds a batch.
// Server: every statement is a round trip and the driver writes the values into its text in time
// that grows with their number, so batches of about 2,048 values, the rest in one statement.
struct Batching {
    int values, rows;
    bool powerOfTwoRest;
};

Batching batchingOf(const Database &db)
{
    return db.engine() == Engine::Sqlite ? Batching{768, 64, true} : Batching{2048, 128, false};
}

int batchRows(const Batching &b, int columns)
{
    int n = b.rows;
    while (n > 1 && n * columns > b.values)
        n /= 2;
    return n;
}

// Rows of `names`' values. With `ids`, the statements return the ids the rows were given, in the
// rows' order. A valid `first` is written in every row's first column instead of the row's own.
void insertRows(Database &db, const QString &table, const QStringList &names, const QList<QVariantList> &rows, QList<qint64> *ids = nullptr,
                const QVariant &first = {})
{
    if (rows.isEmpty())
        return;
    const QString one = QLatin1Char('(') + placeholders(names.size()) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, names.join(QStringLiteral(", ")));
    const Batching batching = batchingOf(db);
    const int batch = batchRows(batching, names.size());
    int at = 0;
    while (at < rows.size()) {
        int n = qMin(batch, int(rows.size()) - at);
        if (batching.powerOfTwoRest) {
            n = batch;
            while (n > rows.size() - at)
                n /= 2;
        }
        QVariantList values;
        values.reserve(n * names.size());
        for (int k = at; k < at + n; ++k) {
            values += rows[k];
            if (first.isValid())
                values[values.size() - rows[k].size()] = first;
        }
        const QString sql = head + QStringList(n, one).join(QStringLiteral(", "));
        if (ids) {
            const qsizetype first = ids->size();
            for (const QVariantList &r : db.rows(sql + QStringLiteral(" RETURNING id"), values))
                ids->append(r.at(0).toLongLong());
            std::sort(ids->begin() + first, ids->end());
        } else {
            db.exec(sql, values);
        }
        at += n;
    }
}

// An empty input is stored as empty text, never NULL, so that a search for '' finds it; columns of
// other types (a term left empty) keep their NULL. The rows hold the values of `names`, each
// column looked up once.
void emptyTextNotNull(const QString &table, const QStringList &names, QList<QVariantList> &rows)
{
    const schema::Table *t = schema::table(table);
    if (!t)
        return;
    QList<int> text;
    for (int k = 0; k < names.size(); ++k)
        if (const schema::Column *c = t->column(names.at(k)); c && c->type == QLatin1String("text"))
            text << k;
    // Read before written: rows shared with their source stay shared where nothing changes.
    const auto nullText = [](const QVariant &v) {
        return v.isNull() || (v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData())->isNull() : v.toString().isNull());
    };
    for (qsizetype i = 0; i < rows.size(); ++i)
        for (int k : text)
            if (nullText(std::as_const(rows).at(i).at(k)))
                rows[i][k] = QStringLiteral("");
}

void emptyTextNotNull(const QString &table, Row &cols)
{
    QList<QVariantList> values{{}};
    for (const auto &c : cols)
        values.first() << c.second;
    emptyTextNotNull(table, columnNames(cols), values);
    for (int k = 0; k < cols.size(); ++k)
        cols[k].second = values.first().at(k);
}

// The header's look-ups (handler, warehouse, partner, contact) in one statement: one round trip
// on a server instead of one each. Every look-up is a one-row subquery joined to a single row; its
// first column is 1 where it found a row and NULL where not. Built from compiled-in names; every
// value is bound.
class HeaderLookups {
public:
    // The look-up `select` (a SELECT of `columns` columns with one bound value); its handle.
    int add(const QString &select, int columns, const QVariant &value)
    {
        m_parts << QStringLiteral(" LEFT JOIN (%1 LIMIT 1) l%2 ON 1 = 1").arg(select.arg(QStringLiteral("1 AS found, ")), QString::number(m_at.size()));
        m_at << m_columns;
        m_size << columns;
        m_columns += 1 + columns;
        m_values << value;
        return int(m_at.size()) - 1;
    }
    void run(Database &db)
    {
        if (m_at.isEmpty())
            return;
        QStringList outer;
        for (int k = 0; k < m_at.size(); ++k)
            outer << QStringLiteral("l%1.*").arg(k);
        m_row = db.firstRow(QStringLiteral("SELECT %1 FROM (SELECT 1 AS one) o%2").arg(outer.join(QStringLiteral(", ")), m_parts.join(QString())), m_values);
    }
    // The row a look-up found (its own columns), or an empty list.
    QVariantList found(int handle) const
    {
        const int at = m_at.at(handle);
        if (m_row.size() <= at || m_row.at(at).isNull())
            return {};
        return m_row.mid(at + 1, m_size.at(handle));
    }

private:
    QStringList m_parts;
    QList<int> m_at, m_size;
    int m_columns = 0;
    QVariantList m_values, m_row;
};

// The total a server stores for these rows' amounts: round(sum(amount), the amount mask's
// decimals) over the decimals the rows are sent as, written as the server writes it. Empty where
// it is not worked out exactly here.
QString exactTotal(const QList<QVariantList> &rows, int amountAt)
{
    if (amountAt < 0)
        return {};
    std::vector<double> amounts;
    amounts.reserve(rows.size());
    for (const QVariantList &r : rows)
        amounts.push_back(r.at(amountAt).toDouble());
    return QString::fromStdString(decimalSumText(amounts, SqlDialect::maskDecimals(SystemSettings.ze)));
}

} // namespace

QList<qint64> storedLineIds(Database &db, const DocumentType &type, const QString &djbh)
{
    // Through the connection's kept statement: one round trip on a server, where a fresh prepared
    // select costs three.
    QList<qint64> ids;
    for (const QVariantList &r : db.rows(QStringLiteral("SELECT id FROM %1 WHERE djbh = ? ORDER BY id").arg(type.lineTable()), {djbh}))
        ids << r.at(0).toLongLong();
    return ids;
}

int updateRow(Database &db, const QString &table, const QList<QPair<QString, QVariant>> &cols, const QString &where, const QVariantList &whereValues)
{
    QStringList sets;
    QVariantList values;
    for (int k = 1; k < cols.size(); ++k) {
        sets << cols.at(k).first + QStringLiteral(" = ?");
        values << cols.at(k).second;
    }
    return db.execAffected(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where), values + whereValues);
}

DocumentSaveService::Result runSave(Database &db, const std::function<QString(QString &failure)> &write)
{
    QString failure = kSaveFailed;
    try {
        Transaction tx(db);
        const QString number = write(failure);
        if (!number.isEmpty()) {
            tx.commit();
            return {true, QString(), number};
        }
    } catch (const DbError &e) {
        failure = dbFailureText(kSaveFailed, e);
    }
    return {false, failure, QString()};
}

QString totalFromLinesSql(const Database &db, const DocumentType &type, const QString &amountColumn)
{
    // Rounded by the server exactly as RoundWithMask rounds; no lines is 0.
    return QStringLiteral("coalesce(%1, 0)")
        .arg(db.dialect().roundedToMask(QStringLiteral("(SELECT SUM(%1) FROM %2 WHERE djbh = ?)").arg(amountColumn, type.lineTable())));
}

void storeTotalFromLines(Database &db, const DocumentType &type, const QString &djbh, const QString &amountColumn)
{
    // Summed inside the save's transaction after its own lines went in: what other operators
    // committed to the lines is counted too, and the header's row lock keeps other saves out.
    db.exec(QStringLiteral("UPDATE %1 SET ze = %2 WHERE djbh = ?").arg(type.headerTable(), totalFromLinesSql(db, type, amountColumn)),
            {djbh, SqlDialect::maskDecimals(SystemSettings.ze), djbh});
}

void refreshFollowedNames(Database &db, const DocumentType &type, const QString &djbh)
{
    // Read under the header's row lock, so the codes are those this save's merge left, whoever
    // wrote them; a code whose master row is gone keeps the names it has. Compiled-in names only.
    const QString h = type.headerTable();
    for (const FollowedMaster &f : type.followedMasters()) {
        QStringList columns, values;
        for (const auto &[column, master] : f.columns) {
            columns << column;
            values << QStringLiteral("coalesce(m.%1, '')").arg(master);
        }
        const QString match = QStringLiteral("FROM %1 m WHERE %2").arg(f.table, db.dialect().ciSame(QStringLiteral("%1.%2").arg(h, f.codeColumn), QStringLiteral("m.") + f.key));
        const QString target = columns.size() == 1 ? columns.first() : QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        db.exec(QStringLiteral("UPDATE %1 SET %2 = (SELECT %3 %4 LIMIT 1) WHERE djbh = ? AND EXISTS (SELECT 1 %4)")
                    .arg(h, target, values.join(QStringLiteral(", ")), match),
                {djbh});
    }
}

QStringList columnNames(const QList<QPair<QString, QVariant>> &row)
{
    QStringList names;
    for (const auto &c : row)
        names << c.first;
    return names;
}

bool splitContact(const QString &item, QString *name, qint64 *id)
{
    const int open = item.indexOf(kOpen);
    const int close = item.indexOf(kClose, open + 1);
    if (open < 0 || close < 0)
        return false;
    bool ok = false;
    const qint64 n = item.mid(open + 1, close - open - 1).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    if (name) *name = item.left(open);
    if (id) *id = n;
    return true;
}

DocumentSaveService::DocumentSaveService(Database &db, const DocumentType &type, Clock clock)
    : m_db(db), m_type(type), m_clock(std::move(clock))
{
}

QDateTime DocumentSaveService::now() { return m_clock ? m_clock(m_db) : ServerNow(m_db); }

SaveCheck DocumentSaveService::checkRequired(const DocumentHeaderInput &in)
{
    const QString noun = m_type.partnerNoun;
    const bool hasPartner = !noun.isEmpty();
    const bool hasType = !m_type.typeColumn.isEmpty();
    // 2. Required fields, by the labels painted red from the entry settings.
    if (in.required.contains(QStringLiteral("jbr")) && in.handlerCode.isEmpty())
        return stop(QStringLiteral("经办人编号不能为空!"), QStringLiteral("jbr"));
    if (m_block) {
        const SaveCheck c = m_block->checkRequired(m_type, in);
        if (!c.ok)
            return c;
    }
    if (hasType && in.required.contains(m_type.typeColumn) && in.typeText.isEmpty())
        return stop(m_type.typeLabel + QStringLiteral("不能为空!"), m_type.typeColumn);
    if (hasPartner && in.required.contains(QStringLiteral("wldw")) && in.partnerCode.isEmpty())
        return stop(noun + QStringLiteral("编号不能为空!"), QStringLiteral("wldw"));
    if (hasPartner && in.required.contains(QStringLiteral("lxr")) && in.contactText.isEmpty())
        return stop(QStringLiteral("联系人不能为空!"), QStringLiteral("lxr"));
    return {};
}

SaveCheck DocumentSaveService::check(const DocumentHeaderInput &in, const DocumentLines &lines, CheckedHeader *checked)
{
    CheckedHeader scratch;
    CheckedHeader &out = checked ? *checked : scratch;
    out = CheckedHeader();
    const SqlDialect &d = m_db.dialect();
    const QString noun = m_type.partnerNoun;
    const bool hasPartner = !noun.isEmpty();
    const bool hasWarehouse = !m_type.warehouseLabel.isEmpty();
    const bool hasType = !m_type.typeColumn.isEmpty();

    // 2. Required fields.
    if (const SaveCheck c = checkRequired(in); !c.ok)
        return c;

    // The lines as the save writes them, read once from the form's lines.
    out.lineRows = lineRows(lines, QString());
    const QList<QVariantList> &rows = out.lineRows;
    const QStringList names = lines.storedNames();

    // 4. Every line needs a quantity.
    if (const qsizetype sl = names.indexOf(QStringLiteral("sl")); sl >= 0 && lines.rules().numberFields().contains(QStringLiteral("sl"))) {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).at(sl).toDouble() == 0)
                return stop(QStringLiteral("商品编号") + lines.value(i, QStringLiteral("spbh")).toString() + QStringLiteral("的数量要大于0!"),
                            QStringLiteral("line"), i);
        }
    }

    // The master rows the header names, all read at once; the steps below decide in their order.
    HeaderLookups lookups;
    const int handler = in.handlerCode.isEmpty() ? -1
        : lookups.add(QStringLiteral("SELECT %1ryxm, ryty, rybh FROM sp_ryb WHERE ") + d.ciEquals(QStringLiteral("rybh")), 3, in.handlerCode);
    const int warehouse = !hasWarehouse || in.warehouse.isEmpty() ? -1
        : lookups.add(QStringLiteral("SELECT %1ckbh, ckmc FROM sp_ckb WHERE ") + d.ciEquals(QStringLiteral("ckmc")), 2, in.warehouse);
    const int partner = !hasPartner || in.partnerCode.isEmpty() ? -1
        : lookups.add(QStringLiteral("SELECT %1wldwmc, dz, dh, cz, ty, wldwbh FROM sp_wldwb WHERE ") + d.ciEquals(QStringLiteral("wldwbh")), 6,
                      in.partnerCode);
    // The contact's item cut into name and id (a number, bound) before its row is looked up.
    const QString contactItem = hasPartner && !in.contactText.isEmpty() ? itemOf(in.contactText, in.contactItems) : QString();
    QString contactName;
    qint64 contactId = 0;
    const bool contactSplit = !contactItem.isEmpty() && splitContact(contactItem, &contactName, &contactId);
    const int contact = contactSplit ? lookups.add(QStringLiteral("SELECT %1wldwbh FROM sp_wldw_lxrb WHERE id = ?"), 1, contactId) : -1;
    lookups.run(m_db);

    // 5. Handler.
    if (handler >= 0) {
        const QVariantList r = lookups.found(handler);
        if (r.isEmpty())
            return stop(QStringLiteral("人员信息中没有这个人员编号!"), QStringLiteral("jbr"));
        if (r.at(1).toString() == QLatin1String("Y"))
            return stop(QStringLiteral("这个人员信息已经被停用,不能再用!"), QStringLiteral("jbr"));
        out.handlerName = r.at(0).toString();
        out.handlerCode = r.at(2).toString();
    }
    out.handlerLooked = true;

    // 6. Warehouse, always required.
    if (hasWarehouse) {
        if (in.warehouse.isEmpty())
            return stop(m_type.warehouseLabel + QStringLiteral("不能为空!"), QStringLiteral("ckmc"));
        const QVariantList r = lookups.found(warehouse);
        if (r.isEmpty())
            return stop(m_type.warehouseLabel + QStringLiteral("不存在!"), QStringLiteral("ckmc"));
        out.warehouseCode = r.at(0).toString();
        out.warehouseName = r.at(1).toString();
    }

    // 7. Type: one of the list's items.
    if (hasType && !in.typeText.isEmpty()) {
        out.typeText = itemOf(in.typeText, in.typeItems);
        if (out.typeText.isEmpty())
            return stop(QStringLiteral("没有这个") + m_type.typeLabel + QStringLiteral(",请从下拉框中选择!"), m_type.typeColumn);
    }

    if (m_block) {
        const SaveCheck c = m_block->check(m_db, m_type, in);
        if (!c.ok)
            return c;
    }

    // 8. Partner: the stored name, address, telephone and fax replace those shown.
    if (partner >= 0) {
        const QVariantList r = lookups.found(partner);
        if (r.isEmpty())
            return stop(noun + QStringLiteral("信息中没有这个") + noun + QStringLiteral("编号!"), QStringLiteral("wldw"));
        if (r.at(4).toString() == QLatin1String("Y"))
            return stop(QStringLiteral("这个") + noun + QStringLiteral("编号已经被停用,不能再用!"), QStringLiteral("wldw"));
        out.partnerName = r.at(0).toString();
        out.address = r.at(1).toString();
        out.phone = r.at(2).toString();
        out.fax = r.at(3).toString();
        out.partnerCode = r.at(5).toString();
    }
    if (hasPartner)
        out.partnerLooked = true;

    // 9. Contact: one of the items, and a contact of this partner.
    if (hasPartner && !in.contactText.isEmpty()) {
        const QString refused = QStringLiteral("没有这个联系人,请从下拉框中选择!");
        if (contactItem.isEmpty())
            return stop(refused, QStringLiteral("lxr"));
        if (!contactSplit)
            return stop(QStringLiteral("分解联系人编号时出现错误!"), QStringLiteral("lxr"));
        const QVariantList r = lookups.found(contact);
        if (r.isEmpty() || !sameText(r.at(0).toString(), in.partnerCode))
            return stop(refused, QStringLiteral("lxr"));
        out.contactId = QString::number(contactId);
        out.contactName = contactName;
    }

    // Texts longer than their columns are refused before anything is written: the header's, and
    // the lines' as the save writes them.
    try {
        out.header = headerColumns(in, out, lines.documentNumber(), 0, QDateTime::currentDateTime());
        schema::checkTextLengths(m_type.headerTable(), out.header);
        schema::checkTextLengths(m_type.lineTable(), names, rows);
    } catch (const schema::TextTooLong &e) {
        return stop(e.message(), e.table == m_type.lineTable() ? QStringLiteral("line") : e.column);
    }
    return {};
}

QList<QPair<QString, QVariant>> DocumentSaveService::headerColumns(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                                   const DocumentLines &lines, const QDateTime &now) const
{
    return headerColumns(in, checked, lines.documentNumber(), lines.amountSum(), now);
}

QList<QPair<QString, QVariant>> DocumentSaveService::headerColumns(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                                   const QString &djbh, double total, const QDateTime &now) const
{
    QList<QPair<QString, QVariant>> c;
    auto add = [&c](const char *n, const QVariant &v) { c << qMakePair(QString::fromLatin1(n), v); };
    add("djbh", djbh);
    add("kdrq", QDateTime(in.date, QTime(0, 0)));
    add("czrq", now);
    // The codes and names the checks matched, as their master rows write them.
    const auto found = [](const QString &master, const QString &typed) { return master.isEmpty() ? typed : master; };
    add("jbrbh", found(checked.handlerCode, in.handlerCode));
    add("jbrxm", in.handlerCode.isEmpty() ? QString() : checked.handlerName);
    if (!m_type.partnerNoun.isEmpty()) {
        const bool p = !in.partnerCode.isEmpty();
        add("wldwbh", found(checked.partnerCode, in.partnerCode));
        add("wldwmc", p ? checked.partnerName : QString());
        add("dz", p ? checked.address : QString());
        add("dh", p ? checked.phone : QString());
        add("cz", p ? checked.fax : QString());
        add("lxr_bh", checked.contactId);
        add("lxr_xm", checked.contactName);
        add("lxr_bm", in.contactDepartment);
        add("lxr_lxdh", in.contactPhone);
    }
    add("czybh", CurrentUser.czybh);
    add("czyxm", CurrentUser.czyxm);
    add("sfsh", QStringLiteral("N"));
    add("sfzf", QStringLiteral("N"));
    add("bz", in.remark);
    add("ze", RoundWithMask(total, SystemSettings.ze));
    if (!m_type.warehouseLabel.isEmpty()) {
        add("ckbh", checked.warehouseCode);
        add("ckmc", found(checked.warehouseName, in.warehouse));
    }
    if (!m_type.typeColumn.isEmpty())
        c << qMakePair(m_type.typeColumn, QVariant(found(checked.typeText, in.typeText)));
    if (m_block)
        m_block->columns(m_type, in, c);
    emptyTextNotNull(m_type.headerTable(), c);
    return c;
}

QStringList DocumentSaveService::changedHeaderColumns(const DocumentHeaderInput &opened, const DocumentHeaderInput &in) const
{
    // What the operator sets, compared as the form holds it: the names, addresses and telephones
    // that follow a code are looked up, so a fresher copy of them is no change of the operator's.
    const auto chosen = [this](const DocumentHeaderInput &h) {
        QList<QPair<QString, QVariant>> c;
        auto add = [&c](const char *n, const QVariant &v) { c << qMakePair(QString::fromLatin1(n), v); };
        add("kdrq", QDateTime(h.date, QTime(0, 0)));
        add("jbrbh", h.handlerCode);
        if (!m_type.partnerNoun.isEmpty()) {
            add("wldwbh", h.partnerCode);
            add("lxr_bh", h.contactText);  // the contact as chosen: its number and name
        }
        add("bz", h.remark);
        if (!m_type.warehouseLabel.isEmpty())
            add("ckmc", h.warehouse);
        if (!m_type.typeColumn.isEmpty())
            c << qMakePair(m_type.typeColumn, QVariant(h.typeText));
        if (m_block)
            m_block->chosenColumns(m_type, h, c);
        return c;
    };
    const auto same = [](const QVariant &a, const QVariant &b) {
        if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
            return a.toDateTime() == b.toDateTime();
        return a.toString() == b.toString();
    };
    const auto before = chosen(opened), after = chosen(in);
    QStringList changed;
    for (int i = 0; i < after.size(); ++i)
        if (i >= before.size() || before.at(i).first != after.at(i).first || !same(before.at(i).second, after.at(i).second))
            changed << after.at(i).first;

    // Columns that follow each other are written as one group: the handler, the partner block with
    // its contact, the warehouse, and a member's own groups (joining a family group they touch).
    QList<QStringList> groups{{QStringLiteral("jbrbh"), QStringLiteral("jbrxm")},
                              {QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"), QStringLiteral("dh"), QStringLiteral("cz"),
                               QStringLiteral("lxr_bh"), QStringLiteral("lxr_xm"), QStringLiteral("lxr_bm"), QStringLiteral("lxr_lxdh")},
                              {QStringLiteral("ckbh"), QStringLiteral("ckmc")}};
    if (m_block) {
        for (const QStringList &own : m_block->columnGroups()) {
            auto joined = std::find_if(groups.begin(), groups.end(), [&own](const QStringList &g) {
                return std::any_of(own.cbegin(), own.cend(), [&g](const QString &c) { return g.contains(c); });
            });
            if (joined == groups.end()) {
                groups << own;
                continue;
            }
            for (const QString &c : own)
                if (!joined->contains(c))
                    *joined << c;
        }
    }
    QStringList out = changed;
    for (const QStringList &g : groups)
        if (std::any_of(g.cbegin(), g.cend(), [&changed](const QString &c) { return changed.contains(c); }))
            for (const QString &c : g)
                if (!out.contains(c))
                    out << c;
    return out;
}

QList<QPair<QString, QVariant>> DocumentSaveService::lineColumns(const LineChanges &lines, int row, const QString &djbh,
                                                                 const QVariantMap &basis) const
{
    QList<QPair<QString, QVariant>> c = basis.isEmpty() ? lines.storedColumns(row, djbh) : lines.storedColumns(row, djbh, basis);
    emptyTextNotNull(m_type.lineTable(), c);
    return c;
}

QList<QVariantList> DocumentSaveService::lineRows(const DocumentLines &lines, const QString &djbh) const
{
    QList<QVariantList> rows = lines.storedValues(djbh);
    emptyTextNotNull(m_type.lineTable(), lines.storedNames(), rows);
    return rows;
}

DocumentSaveService::Result DocumentSaveService::saveNew(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                         const DocumentLines &lines)
{
    // The lines go in multi-row inserts; when one of those fails, everything is rolled back and the
    // save is done again a line at a time, which names the line that fails (or succeeds after all).
    bool lineFailed = false;
    const Result r = saveNew(in, checked, lines, qMax(1, lines.size()), &lineFailed);
    if (!lineFailed)
        return r;
    return saveNew(in, checked, lines, 1, nullptr);
}

DocumentSaveService::Result DocumentSaveService::saveNew(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                         const DocumentLines &lines, int batch, bool *lineFailed)
{
    Result r;
    r.message = kSaveFailed;
    try {
        Transaction tx(m_db);
        QString number;
        DocumentNumber numbers(m_db, m_clock);
        try {
            number = numbers.draw(m_type.prefix, m_type.counterCaption);
        } catch (const DbError &e) {
            r.message = dbFailureText(kNumberDrawFailed, e);
            return r;
        }
        // The lines first, under the number drawn, as the checks read them while no line was
        // posted since (a posted line has new stored values); the form's lines stay untouched.
        // The ids they were given come back with their inserts.
        const QStringList names = lines.storedNames();
        bool asChecked = checked.lineRows.size() == lines.size();
        for (int i = 0; asChecked && i < lines.size(); ++i)
            asChecked = checked.lineRows.at(i).constData() == lines.line(i).stored.constData();
        const QList<QVariantList> rows = asChecked ? checked.lineRows : lineRows(lines, QString());
        QList<qint64> ids;
        for (int i = 0; i < rows.size(); i += batch) {
            try {
                insertRows(m_db, m_type.lineTable(), names, rows.mid(i, batch), &ids, number);
            } catch (const DbError &e) {
                if (lineFailed) {
                    *lineFailed = true;
                    return r;
                }
                r.message = dbFailureText(QStringLiteral("保存商品编号") + lines.value(i, QStringLiteral("spbh")).toString() + QStringLiteral("时出现错误!"), e);
                return r;
            }
        }
        // Then the header: the number, the time it was drawn at, and the total of the stored lines.
        // A server keeps the amounts as the decimals the program sends and sums them exactly, so
        // its total is worked out here; the embedded engine sums its own doubles, so there the
        // same statement sums the stored lines. A number some header already holds (letter case
        // aside) is left alone by the insert, which is the clash check: the next number is drawn
        // and the lines move to it.
        auto header = checked.header.isEmpty() ? headerColumns(in, checked, number, 0, numbers.drawnAt()) : checked.header;
        const QStringList headerNames = columnNames(header);
        const int stampAt = headerNames.indexOf(QStringLiteral("czrq")), totalAt = headerNames.indexOf(QStringLiteral("ze"));
        QStringList marks(headerNames.size(), QStringLiteral("?"));
        const QString total = m_db.engine() == Engine::Sqlite ? QString() : exactTotal(rows, int(names.indexOf(lines.amountColumn())));
        if (total.isEmpty())
            marks[totalAt] = totalFromLinesSql(m_db, m_type, lines.amountColumn());
        else
            header[totalAt].second = total;
        const QString insertHeader = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
                                         .arg(m_type.headerTable(), headerNames.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        for (;;) {
            header[0].second = number;
            header[stampAt].second = numbers.drawnAt();
            QVariantList values;
            for (int k = 0; k < header.size(); ++k) {
                if (k == totalAt && total.isEmpty())
                    values << number << SqlDialect::maskDecimals(SystemSettings.ze);
                else
                    values << header.at(k).second;
            }
            if (m_db.execAffected(insertHeader, values) == 1)
                break;
            number = numbers.draw(m_type.prefix, m_type.counterCaption);
            for (qsizetype at = 0; at < ids.size(); at += 500) {
                const QList<qint64> some = ids.mid(at, 500);
                m_db.exec(QStringLiteral("UPDATE %1 SET djbh = ? WHERE id IN (%2)").arg(m_type.lineTable(), placeholders(int(some.size()))),
                          QVariantList{number} + QVariantList(some.cbegin(), some.cend()));
            }
        }
        tx.commit();
        r.ok = true;
        r.message.clear();
        r.number = number;
        r.addedIds = ids;
    } catch (const DbError &e) {
        r.message = dbFailureText(kSaveFailed, e);
    }
    return r;
}

DocumentSaveService::Result DocumentSaveService::saveModify(const QString &djbh, const DocumentHeaderInput &opened,
                                                            const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                            const LineChanges &lines)
{
    Result r;
    r.message = kSaveFailed;
    QList<qint64> addedIds;
    try {
        Transaction tx(m_db);
        // The header first, only while the stored row is still unaudited and not voided: its row
        // lock comes before the lines', in the order an audit or a delete takes them, so a modify
        // racing either waits instead of deadlocking. Like a line, it is written in the columns
        // this form changed (and the save's own stamps), so another operator's saved header
        // changes stay; its total follows the lines.
        const QStringList changed = changedHeaderColumns(opened, in);
        static const QStringList stamps{QStringLiteral("czrq"), QStringLiteral("czybh"), QStringLiteral("czyxm"), QStringLiteral("sfsh"),
                                        QStringLiteral("sfzf")};
        QList<QPair<QString, QVariant>> header;
        for (const auto &c : headerColumns(in, checked, djbh, 0, now()))
            if (c.first == QLatin1String("djbh") || stamps.contains(c.first) || changed.contains(c.first))
                header << c;
        if (updateRow(m_db, m_type.headerTable(), header, QStringLiteral("djbh = ? AND sfsh <> 'Y' AND sfzf <> 'Y'"), {djbh}) != 1) {
            // Audited or voided meanwhile keeps the save's message; deleted, the document is gone.
            if (m_db.firstRow(QStringLiteral("SELECT 1 FROM %1 WHERE djbh = ?").arg(m_type.headerTable()), {djbh}).isEmpty()) {
                r.gone = true;
                r.message = kDocumentGone;
            }
            return r;
        }
        refreshFollowedNames(m_db, m_type, djbh);
        // The change log: lines found by their id (within this document), net changes only.
        try {
            for (qint64 id : lines.removedIds())
                if (m_db.execAffected(QStringLiteral("DELETE FROM %1 WHERE id = ? AND djbh = ?").arg(m_type.lineTable()), {id, djbh}) != 1)
                    throw DbError(QString(), QStringLiteral("line %1 is gone").arg(id));
            const QStringList figures = lines.figureGroup();
            const QStringList basis = lines.storedBasis();
            for (int row : lines.changedRows()) {
                // Only the columns this form changed, so another operator's remark stays; but the
                // figures go as one group, as this line shows them, so the stored line never mixes
                // two operators' figures. What of the group no form edits comes from the stored
                // line (the header's row lock keeps the audit that refreshes it out meanwhile).
                const QStringList changedFields = lines.changedFields(row);
                const bool group = std::any_of(changedFields.cbegin(), changedFields.cend(), [&figures](const QString &f) { return figures.contains(f); });
                const qint64 id = lines.lineId(row);
                QVariantMap stored;
                if (group && !basis.isEmpty()) {
                    const QVariantList r = m_db.firstRow(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? AND djbh = ?")
                                                             .arg(basis.join(QStringLiteral(", ")), m_type.lineTable()),
                                                         {id, djbh});
                    if (r.isEmpty())
                        throw DbError(QString(), QStringLiteral("line %1 is gone").arg(id));
                    for (int k = 0; k < basis.size(); ++k)
                        stored.insert(basis.at(k), r.at(k));
                }
                QList<QPair<QString, QVariant>> cols;
                for (const auto &c : lineColumns(lines, row, djbh, stored))
                    if (c.first == QLatin1String("djbh") || changedFields.contains(c.first) || (group && figures.contains(c.first)))
                        cols << c;
                if (updateRow(m_db, m_type.lineTable(), cols, QStringLiteral("id = ? AND djbh = ?"), {id, djbh}) != 1)
                    throw DbError(QString(), QStringLiteral("line %1 is gone").arg(id));
            }
            QStringList addedNames;
            QList<QVariantList> added;
            for (int row : lines.addedRows()) {
                const Row c = lineColumns(lines, row, djbh);
                addedNames = columnNames(c);
                added << QVariantList();
                for (const auto &v : c)
                    added.last() << v.second;
            }
            if (!added.isEmpty()) {
                // The header's row lock keeps every other save of the document out until the commit:
                // the lines that were not there before the insert are this save's, in its order.
                const QList<qint64> stored = storedLineIds(m_db, m_type, djbh);
                const QSet<qint64> before(stored.cbegin(), stored.cend());
                insertRows(m_db, m_type.lineTable(), addedNames, added);
                for (qint64 id : storedLineIds(m_db, m_type, djbh))
                    if (!before.contains(id))
                        addedIds << id;
            }
        } catch (const DbError &e) {
            r.message = dbFailureText(m_type.applyError(), e);
            return r;
        }
        storeTotalFromLines(m_db, m_type, djbh, lines.amountColumn());
        tx.commit();
        r.ok = true;
        r.message.clear();
        r.number = djbh;
        r.addedIds = addedIds;
    } catch (const DbError &e) {
        r.message = dbFailureText(kSaveFailed, e);
    }
    return r;
}

} // namespace kv
