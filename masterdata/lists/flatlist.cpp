/*
 * Keeps the five single-name lookup tables as data and runs their reads and writes through one
 * service. A spec, picked by enum value, supplies the table, columns and message texts; the
 * service builds its SQL from them and binds what the operator typed as parameters. A save goes
 * through the name rules, then the duplicate lookup, then the statement, and reports in a Result.
 * Reads, and the first lookup of an add, let DbError through to the caller instead. Whether the
 * spec has a code column decides between the plain and the warehouse path.
 */
#include "flatlist.h"
#include "codetree.h"

#include "platform/dbfailure.h"
#include "schema/schema.h"
#include "platform/nextrow.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <array>

namespace kv {

namespace {

// Form class names and the layout key are derived from cls: "dw" gives Tsp_dw_frm, Tsp_dwadd_frm,
// Tsp_dwupdate_frm, Tsp_dwfind_frm and sp_dw. An empty code makes hasCode() false, which keeps a
// list off the warehouse branches of the service and the forms.
FlatListSpec makeSpec(FlatList l, const char *table, const char *column, const char *label, const char *code,
                      const char *cls, const char *caption, const char *addCaption, const char *modifyCaption,
                      const char *queryCaption, const char *prefix, int menu, bool delimiters)
{
    FlatListSpec s;
    s.list = l;
    s.table = QString::fromUtf8(table);
    s.column = QString::fromUtf8(column);
    s.label = QString::fromUtf8(label);
    s.codeColumn = QString::fromUtf8(code);
    const QString c = QString::fromUtf8(cls);
    s.listClass = QStringLiteral("Tsp_%1_frm").arg(c);
    s.addClass = QStringLiteral("Tsp_%1add_frm").arg(c);
    s.modifyClass = QStringLiteral("Tsp_%1update_frm").arg(c);
    s.queryClass = QStringLiteral("Tsp_%1find_frm").arg(c);
    s.layoutKey = QStringLiteral("sp_%1").arg(c);
    s.listCaption = QString::fromUtf8(caption);
    s.addCaption = QString::fromUtf8(addCaption);
    s.modifyCaption = QString::fromUtf8(modifyCaption);
    s.queryCaption = QString::fromUtf8(queryCaption);
    s.rightsPrefix = QString::fromUtf8(prefix);
    s.menuNumber = menu;
    s.emptyMessage = s.label + QStringLiteral("不能为空!");
    const QString word = l == FlatList::Units ? QStringLiteral("单位名称") : s.label;
    s.existsMessage = QStringLiteral("已经存在这个%1,请输入另外一个!").arg(word);
    // Left empty for lists without the rule: checkName takes an empty text to mean that "/" and
    // "\" are allowed.
    if (delimiters)
        s.delimiterMessage = QStringLiteral("%1中不能存在特殊符号/与\\!").arg(s.label);
    return s;
}

// The entries must stand in the order of the FlatList enumerators, because flatListSpec uses the
// enum value as index: Units is 0, Warehouses is 4. Nothing checks this at compile time, so a new
// list must be entered at the same position in both.
const std::array<FlatListSpec, 5> &specs()
{
    static const std::array<FlatListSpec, 5> s = {
        makeSpec(FlatList::Units, "sp_dwb", "dwmc", "单位名称", "", "dw", "商品单位信息", "添加商品单位信息",
                 "修改商品单位信息", "查询商品单位信息", "03b5", 313, false),
        makeSpec(FlatList::SettlementMethods, "sp_jzfsb", "jzfs", "结帐方式", "", "jzfs", "结帐方式", "添加结帐方式",
                 "修改结帐方式", "查询结帐方式", "03a8", 307, false),
        // The type names end up inside multi-value filter texts, whose delimiters they may not hold.
        makeSpec(FlatList::StockInTypes, "sp_rklbb", "rklb", "入库类别", "", "rklb", "入库类别", "添加入库类别",
                 "修改入库类别", "查询入库类别", "03a4", 303, true),
        makeSpec(FlatList::StockOutTypes, "sp_cklbb", "cklb", "出库类别", "", "cklb", "出库类别", "添加出库类别",
                 "修改出库类别", "查询出库类别", "03a5", 304, true),
        makeSpec(FlatList::Warehouses, "sp_ckb", "ckmc", "仓库名称", "ckbh", "ck", "仓库信息", "添加仓库信息",
                 "修改仓库信息", "查询仓库信息", "03a3", 302, true),
    };
    return s;
}

} // namespace

// The spec lives in static storage, so services and forms can hold the reference for as long as
// they exist.
const FlatListSpec &flatListSpec(FlatList l)
{
    return specs()[static_cast<size_t>(l)];
}

// Kept apart from the spec table: a new enumerator has to be added here as well, or code walking
// this list passes it over.
const QList<FlatList> &allFlatLists()
{
    static const QList<FlatList> all = {FlatList::Units, FlatList::SettlementMethods, FlatList::StockInTypes,
                                        FlatList::StockOutTypes, FlatList::Warehouses};
    return all;
}

// The rows are taken out while the query is still in scope, so callers hold a finished set and no
// open cursor. A DbError is not caught here.
RowSet FlatListService::rows(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = m_db.exec(sql, params);
    return RowSet::fromQuery(q);
}

RowSet FlatListService::firstRows()
{
    // The sort comes before the limit, so these are the first 100 names in order and not 100
    // arbitrary rows. Both texts go into one arg() call, which substitutes in a single pass.
    return rows(QStringLiteral("select * from %1 order by %2 limit 100").arg(m_spec.table, SqlDialect::ciOrder(m_spec.column)));
}

RowSet FlatListService::allRows()
{
    return rows(QStringLiteral("select * from %1 order by %2").arg(m_spec.table, SqlDialect::ciOrder(m_spec.column)));
}

// The comparison text from the dialect brings its own placeholder, for which the name is bound.
// The name is used as typed, without trimming, so a name of blanks is searched for and does not
// list everything.
RowSet FlatListService::query(const QString &name)
{
    if (name.isEmpty())
        return allRows();
    return rows(QStringLiteral("select * from %1 where %2 order by %3")
                    .arg(m_spec.table, m_db.dialect().ciEquals(m_spec.column), SqlDialect::ciOrder(m_spec.column)),
                {name});
}

// The first broken rule decides the message, in the order empty, delimiter, length. Duplicates are
// not looked at here; add and modify do that afterwards with nameExists.
QString FlatListService::checkName(const QString &name) const
{
    if (name.isEmpty())
        return m_spec.emptyMessage;
    if (!m_spec.delimiterMessage.isEmpty() && (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))))
        return m_spec.delimiterMessage;
    try {
        // The limit comes from the schema for this table and column, and the exception carries it
        // into the message.
        schema::checkTextLengths(m_spec.table, {{m_spec.column, name}});
    } catch (const schema::TextTooLong &e) {
        return schema::tooLongMessage(m_spec.label, e.limit);
    }
    return QString();
}

bool FlatListService::nameExists(const QString &name)
{
    return m_db.keyExists(m_spec.table, m_spec.column, name);
}

// Codes are compared as numbers, since as text "CK9" would sort above "CK10". With CK0007, ck12
// and X99 stored, the highest is 12 and the result CK0013; an empty table gives CK0001. Four
// digits are only the minimum width: after CK9999 comes CK10000.
QString FlatListService::nextWarehouseCode()
{
    // Eighteen digits are the most that surely fit a qint64, so neither the conversion nor the +1
    // can overflow. A longer number does not match and is passed over.
    static const QRegularExpression codeRx(QStringLiteral("^[Cc][Kk]([0-9]{1,18})$"));
    QSqlQuery q = m_db.exec(QStringLiteral("select ckbh from sp_ckb"));
    qint64 highest = 0;
    while (nextRow(q)) {
        // Codes of another form cannot collide with "CK" + digits and are passed over.
        const QRegularExpressionMatch m = codeRx.match(q.value(0).toString());
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toLongLong());
    }
    return QStringLiteral("CK%1").arg(highest + 1, 4, 10, QLatin1Char('0'));
}

// One stock row is enough to answer, so the query stops at the first. The code is compared without
// regard to case.
bool FlatListService::warehouseHasStock(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select 1 from sp_spkcb where %1 limit 1")
                                .arg(m_db.dialect().ciEquals(QStringLiteral("ckbh"))),
                            {code});
    return nextRow(q);
}

// Refusals and failed inserts come back as a message in the Result, but a DbError from the
// duplicate lookup before the insert is thrown on, so callers need a catch of their own.
FlatListService::Result FlatListService::add(const QString &name)
{
    Result r;
    r.message = checkName(name);
    if (!r.message.isEmpty())
        return r;
    if (nameExists(name)) {
        r.message = m_spec.existsMessage;
        return r;
    }
    if (!m_spec.hasCode()) {
        try {
            m_db.exec(QStringLiteral("insert into %1 (%2) values (?)").arg(m_spec.table, m_spec.column), {name});
        } catch (const DbError &e) {
            // Another station may have added the name since the lookup: the unique key says so.
            r.message = nameExists(name) ? m_spec.existsMessage : dbFailureText(kSaveErrorMessage, e);
            return r;
        }
        r.ok = r.written = true;
        return r;
    }
    // Warehouses: the code is drawn and the row inserted in one transaction; SQLite's write lock
    // serialises the draw, and on PostgreSQL a code taken meanwhile trips the unique key, so draw again.
    for (int attempt = 0;; ++attempt) {
        QString code;
        try {
            Transaction t(m_db);
            try {
                code = nextWarehouseCode();
            } catch (const DbError &e) {
                // A failed draw has its own message and ends the add at once; only failures of the
                // insert or the commit reach the retry below.
                r.message = dbFailureText(kWarehouseCodeError, e);
                return r;
            }
            m_db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"), {code, name});
            t.commit();
            // Set only once the commit has returned. The code goes back with the result because
            // the caller could not know it otherwise.
            r.ok = r.written = true;
            r.code = code;
            return r;
        } catch (const DbError &e) {
            bool exists = false;
            // The transaction object is already destroyed when this handler runs, so the lookup is
            // not part of the failed transaction. Its own failure is swallowed so that the first
            // error stays the one reported.
            try { exists = nameExists(name); } catch (const DbError &) {}
            if (exists) {
                r.message = m_spec.existsMessage;
                return r;
            }
            // Attempts count from 0, so the fifth failure is final and its error is told. Any
            // DbError not explained by a taken name is retried, not just a code collision.
            if (attempt >= 4) {
                r.message = dbFailureText(kSaveErrorMessage, e);
                return r;
            }
        }
    }
}

// The duplicate lookup, the update and the read-back share one transaction, and the DbErrors they
// raise become a message in the Result.
FlatListService::Result FlatListService::modify(const QString &oldName, const QString &newName, const QString &code)
{
    Result r;
    r.message = checkName(newName);
    if (!r.message.isEmpty())
        return r;
    try {
        Transaction t(m_db);
        if (newName != oldName) {
            if (nameExists(newName)) {
                r.message = m_spec.existsMessage;
                return r;
            }
            // A warehouse is found by its code, so the rename works even if another station
            // changed the name meanwhile. The other lists have only the old name to go by; there
            // %2 appears twice and both places receive the column.
            const int n = m_spec.hasCode()
                ? m_db.execAffected(QStringLiteral("update sp_ckb set ckmc = ? where ckbh = ?"), {newName, code})
                : m_db.execAffected(QStringLiteral("update %1 set %2 = ? where %2 = ?").arg(m_spec.table, m_spec.column),
                                    {newName, oldName});
            if (n != 1) {
                r.message = kSaveErrorMessage;  // the row went meanwhile
                return r;
            }
            r.written = true;
        }
        // An unchanged name writes nothing, but the list's copy may be older than another
        // station's rename: the row shows as stored (none: another station deleted it).
        r.row = storedRow(newName, code);
        // The read-back comes before the commit, so it sees the new name, and if it fails the
        // rename is not committed either.
        t.commit();
        r.ok = true;
    } catch (const DbError &e) {
        // The update may have gone through before the read-back or the commit failed; without a
        // commit it does not count as written.
        r.written = false;
        r.message = dbFailureText(kSaveErrorMessage, e);
    }
    return r;
}

// Warehouses are looked up by code and the name is then ignored, so a row renamed elsewhere is
// still found.
QVariantMap FlatListService::storedRow(const QString &name, const QString &code)
{
    const QString key = m_spec.hasCode() ? m_spec.codeColumn : m_spec.column;
    QSqlQuery q = m_db.exec(QStringLiteral("select * from %1 where %2").arg(m_spec.table, m_db.dialect().ciEquals(key)),
                            {m_spec.hasCode() ? code : name});
    QVariantMap row;
    if (nextRow(q)) {
        // The column names become the map keys, which lets the form copy the values into its grid
        // row by name.
        const QSqlRecord fields = q.record();
        for (int i = 0; i < fields.count(); ++i)
            row.insert(fields.fieldName(i), q.value(i));
    }
    return row;
}

// The stock check sits in the same transaction as the delete, although the form asks beforehand
// too: stock may have come in while the question was open. Deleted rows are not counted, so a row
// that is already gone also ends as ok.
FlatListService::Result FlatListService::remove(const QString &name, const QString &code)
{
    Result r;
    try {
        Transaction t(m_db);
        if (m_spec.hasCode()) {
            if (warehouseHasStock(code)) {
                r.message = kWarehouseInStock;
                return r;
            }
            m_db.exec(QStringLiteral("delete from sp_ckb where ckbh = ?"), {code});
        } else {
            m_db.exec(QStringLiteral("delete from %1 where %2 = ?").arg(m_spec.table, m_spec.column), {name});
        }
        t.commit();
        r.ok = r.written = true;
    } catch (const DbError &e) {
        r.message = dbFailureText(kDeleteErrorMessage, e);
    }
    return r;
}

QStringList FlatListService::suggestions(const QString &text)
{
    QStringList out;
    for (const QStringList &row : suggestionRows(text))
        out << row.value(0);
    return out;
}

// Matches the text anywhere in the name: "库" is bound as "%库%". Empty text returns early, since
// "%%" would match every name.
QList<QStringList> FlatListService::suggestionRows(const QString &text)
{
    QList<QStringList> out;
    if (text.isEmpty())
        return out;
    QString columns = m_spec.column, order = SqlDialect::ciOrder(m_spec.column);
    // The code becomes the second result column, read as value(1) below, and the second sort key,
    // which orders warehouses whose names compare equal.
    if (m_spec.hasCode()) {
        columns += QStringLiteral(", ") + m_spec.codeColumn;
        order += QStringLiteral(", ") + SqlDialect::ciOrder(m_spec.codeColumn);
    }
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from %2 where %3 order by %4 limit 5")
                                .arg(columns, m_spec.table, m_db.dialect().ciLike(m_spec.column), order),
                            {QLatin1Char('%') + text + QLatin1Char('%')});
    while (nextRow(q)) {
        QStringList row{q.value(0).toString()};
        if (m_spec.hasCode())
            row << q.value(1).toString();
        out << row;
    }
    return out;
}

} // namespace kv
