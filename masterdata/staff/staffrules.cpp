/*
 * Holds the statements and the save logic for staff rows in sp_ryb. staffTable() describes the
 * table for the queries, the length check and the read-back, and staffList() adds the grid columns
 * and form settings. A save takes a StaffEntry through checkEntry() and rowOf() into one
 * transaction and returns a SaveResult with either a refusal message or the row read back. Both
 * saves turn a DbError into a refusal, while remove() lets it pass to the caller.
 */
#include "staffrules.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/mastercode.h"
#include "platform/dbfailure.h"

#include <QHash>

namespace kv::staff {

const QStringList &staffFields()
{
    return staffTable().fields;
}

QString staffLabel(const QString &field)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("rybh"), QStringLiteral("人员编号")}, {QStringLiteral("ryxm"), QStringLiteral("人员姓名")},
        {QStringLiteral("bmbh"), QStringLiteral("部门编号")}, {QStringLiteral("rybm"), QStringLiteral("所在部门")},
        {QStringLiteral("ryzw"), QStringLiteral("职位名称")}, {QStringLiteral("ryty"), QStringLiteral("停用")},
        {QStringLiteral("rybz"), QStringLiteral("备注")}};
    return labels.value(field);
}

const masterlist::MasterTable &staffTable()
{
    // The initialiser is positional, so the strings after the field list must keep the order that
    // MasterTable expects. The field list itself also reaches StaffDataset through staffFields().
    static const masterlist::MasterTable t{
        QStringLiteral("sp_ryb"),
        {QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("rybm"), QStringLiteral("ryzw"),
         QStringLiteral("ryty"), QStringLiteral("rybz")},
        QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("ryty"), QStringLiteral("rybm, ryxm")};
    return t;
}

const masterlist::MasterListSpec &staffList()
{
    static const masterlist::MasterListSpec s{
        staffTable(),
        CodeTree::Department,
        masterlist::gridColumns({{QStringLiteral("rybh"), 90}, {QStringLiteral("ryxm"), 90}, {QStringLiteral("bmbh"), 110},
                                 {QStringLiteral("rybm"), 110}, {QStringLiteral("ryzw"), 100}, {QStringLiteral("ryty"), 50},
                                 {QStringLiteral("rybz"), 200}},
                                staffLabel, true),
        [](const RowSet &rows, int row) {
            // Stopped staff show in red; the default QColor gives the others no colour of their
            // own.
            return rows.value(row, QStringLiteral("ryty")).toString() == masterlist::kStopped ? QColor(Qt::red) : QColor();
        },
        QStringLiteral("人员信息"),
        QStringLiteral("sp_ry_frm"),
        QStringLiteral("sp_ryselect_frm"),
        QStringLiteral("ryxx"),
        QStringLiteral("03a2")};
    return s;
}

SqlText openingQuery() { return staffTable().openingQuery(); }
SqlText allQuery() { return staffTable().allQuery(); }
SqlText filterQuery(const QString &departmentCode, Status status) { return staffTable().filterQuery(departmentCode, status); }

// Each filled criterion adds its condition and its parameter together, so the two lists stay in
// the same order. With ryxm "Li" and ryty "N", the conditions are a ciLike on ryxm with %Li% and a
// ciEquals on ryty with N.
SqlText findQuery(const SqlDialect &d, const FindCriteria &c)
{
    QStringList conds;
    QVariantList params;
    // The text is not escaped, so a typed % or _ works as a wildcard too.
    auto like = [](const QString &s) { return QLatin1Char('%') + s + QLatin1Char('%'); };
    if (!c.rybh.isEmpty()) {
        conds << d.ciEquals(QStringLiteral("rybh"));
        params << c.rybh;
    }
    if (!c.ryxm.isEmpty()) {
        conds << d.ciLike(QStringLiteral("ryxm"));
        params << like(c.ryxm);
    }
    if (!c.department.isEmpty()) {
        // A prefix match: code 01 takes in 01, 0102 and whatever else begins with 01.
        conds << QStringLiteral("bmbh like ?");
        params << c.departmentCode + QLatin1Char('%');
    }
    if (!c.ryzw.isEmpty()) {
        conds << d.ciLike(QStringLiteral("ryzw"));
        params << like(c.ryzw);
    }
    if (!c.ryty.isEmpty()) {
        conds << d.ciEquals(QStringLiteral("ryty"));
        params << c.ryty;
    }
    if (!c.rybz.isEmpty()) {
        conds << d.ciLike(QStringLiteral("rybz"));
        params << like(c.rybz);
    }
    return staffTable().select(conds, params);
}

QVariantMap rowOf(const StaffEntry &e)
{
    return {{QStringLiteral("rybh"), e.rybh},  {QStringLiteral("ryxm"), e.ryxm},
            {QStringLiteral("bmbh"), e.bmbh},  {QStringLiteral("rybm"), e.rybm},
            {QStringLiteral("ryzw"), e.ryzw},  {QStringLiteral("ryty"), e.stopped ? masterlist::kStopped : masterlist::kInUse},
            {QStringLiteral("rybz"), e.rybz}};
}

StaffEntry entryOf(const QVariantMap &row)
{
    auto v = [&](const char *f) { return row.value(QString::fromLatin1(f)).toString(); };
    StaffEntry e;
    e.rybh = v("rybh");
    e.ryxm = v("ryxm");
    e.bmbh = v("bmbh");
    e.rybm = v("rybm");
    e.ryzw = v("ryzw");
    // Anything but kStopped counts as in use, so the add dialog, which supplies no ryty, yields
    // false.
    e.stopped = v("ryty") == masterlist::kStopped;
    e.rybz = v("rybz");
    return e;
}

bool StaffRules::numberExists(const QString &rybh)
{
    return staffTable().codeExists(m_db, rybh);
}

bool StaffRules::departmentExists(const QString &bmbh)
{
    return m_db.keyExists(QStringLiteral("sp_bmb"), QStringLiteral("bmbh"), bmbh);
}

namespace {
SaveResult refused(const QString &message, Field focus = Field::None)
{
    SaveResult r;
    r.message = message;
    r.focus = focus;
    return r;
}

SaveResult stored(const QVariantMap &row)
{
    SaveResult r;
    r.ok = true;
    r.row = row;
    return r;
}
} // namespace

// The order decides which refusal the user sees first: empty name, unknown department, then a
// value that is too long. Nothing is written here, so both saves call it before they open their
// transaction.
SaveResult StaffRules::checkEntry(const StaffEntry &e, bool withNumber)
{
    if (e.ryxm.isEmpty())
        return refused(QStringLiteral("人员名称不能为空!"), Field::Name);
    try {
        // The visible name decides whether there is a department to check, but the look-up goes by
        // code. An empty name skips it.
        if (!e.rybm.isEmpty() && !departmentExists(e.bmbh))
            return refused(QStringLiteral("没有这个所在部门!"), Field::Department);
    } catch (const DbError &failure) {
        return refused(dbFailureText(kStaffSaveError, failure));
    }
    QVariantMap row = rowOf(e);
    if (!withNumber)
        row.remove(QStringLiteral("rybh"));  // drawn later
    // tooLong() gives a message and the column it concerns; an empty message means that the values
    // fit. The column picks the control, and bmbh and rybm both lead to the department field.
    if (const auto tooLong = staffTable().tooLong(row); !tooLong.first.isEmpty()) {
        static const QHash<QString, Field> focus{{QStringLiteral("rybh"), Field::Number}, {QStringLiteral("ryxm"), Field::Name},
                                                 {QStringLiteral("bmbh"), Field::Department}, {QStringLiteral("rybm"), Field::Department},
                                                 {QStringLiteral("ryzw"), Field::Post}, {QStringLiteral("rybz"), Field::Remark}};
        return refused(tooLong.first, focus.value(tooLong.second, Field::None));
    }
    // The row is empty because ok only means here that the checks passed.
    return stored({});
}

// A typed number is checked first, then the shared rules, and only then does the transaction
// start. From there on, each refusal returns without commit(), which undoes the insert.
SaveResult StaffRules::add(const StaffEntry &entry, bool autoNumber)
{
    StaffEntry e = entry;
    // A new person starts in use, whatever the caller passed.
    e.stopped = false;
    if (!autoNumber) {
        if (e.rybh.isEmpty())
            return refused(QStringLiteral("人员编号不能为空!"), Field::Number);
        try {
            if (numberExists(e.rybh))
                return refused(QStringLiteral("已经存在这个人员编号,请输入另外一个!"), Field::Number);
        } catch (const DbError &failure) {
            return refused(dbFailureText(kStaffSaveError, failure));
        }
    }
    if (SaveResult r = checkEntry(e, !autoNumber); !r.ok)
        return r;
    try {
        Transaction t(m_db);
        if (autoNumber) {
            try {
                // Drawn only after checkEntry() has passed, so an entry without a name or with an
                // unknown department draws no number.
                e.rybh = NextMasterCode(m_db, MasterCode::Staff);
            } catch (const MasterCodeError &m) {
                return refused(m.message());
            }
        }
        // Placed after the draw so that it covers typed and drawn numbers alike.
        if (IsAdministrator(e.rybh))
            return refused(kAdminNumberMessage);  // the transaction rolls back
        staffTable().insert(m_db, rowOf(e));
        // The list shows the row as stored, read back in the save's transaction.
        const QVariantMap row = staffTable().storedRow(m_db, e.rybh);
        // A row that cannot be read back counts as a failed save and is not committed.
        if (row.isEmpty())
            return refused(kStaffSaveError);
        t.commit();
        return stored(row);
    } catch (const DbError &failure) {
        // The same number stored by another station since the check: the unique key refused it.
        bool taken = false;
        // The transaction has already gone out of scope, so this look-up runs outside it. If the
        // look-up fails as well, taken stays false and the first error is the one reported.
        if (!autoNumber)
            try { taken = numberExists(e.rybh); } catch (const DbError &) {}
        return taken ? refused(QStringLiteral("已经存在这个人员编号,请输入另外一个!"), Field::Number)
                     : refused(dbFailureText(kStaffSaveError, failure));
    }
}

SaveResult StaffRules::modify(const QVariantMap &current, const StaffEntry &entry)
{
    // The number itself can be edited, so the operator row and the staff row are both found by the
    // number from before the change.
    const QString oldNumber = current.value(QStringLiteral("rybh")).toString();
    const QString oldName = current.value(QStringLiteral("ryxm")).toString();
    const StaffEntry &e = entry;
    if (SaveResult r = checkEntry(e, true); !r.ok)
        return r;
    try {
        Transaction t(m_db);
        // A change of either value reaches sp_czyb: when 005 becomes 007, operator 005 becomes 007
        // too and takes the entry's name.
        if (e.rybh != oldNumber || e.ryxm != oldName) {
            // The operator of the person's number keeps the staff name; none there, nothing changes.
            m_db.exec(QStringLiteral("update sp_czyb set czybh = ?, czyxm = ? where ") + m_db.dialect().ciEquals(QStringLiteral("czybh")),
                      {e.rybh, e.ryxm, oldNumber});
        }
        // The operator update above has already run, but returning without commit() takes it back.
        if (IsAdministrator(e.rybh))
            return refused(kAdminNumberMessage);
        // Decided by the stored row: a person another station deleted meanwhile is not written back.
        if (staffTable().update(m_db, rowOf(e), current, oldNumber) != 1)
            return refused(kStaffSaveError);
        // The columns this save left alone may hold another station's change: the list shows the
        // row as stored, read back in the save's transaction.
        const QVariantMap row = staffTable().storedRow(m_db, e.rybh);
        // The read-back used the new number, since the update may have just changed it.
        if (row.isEmpty())
            return refused(kStaffSaveError);
        t.commit();
        return stored(row);
    } catch (const DbError &e) {
        return refused(dbFailureText(kStaffSaveError, e));
    }
}

void StaffRules::remove(const QString &rybh)
{
    m_db.exec(QStringLiteral("delete from sp_ryb where rybh = ?"), {rybh});
}

QList<QPair<QString, QString>> StaffRules::suggestions(const QString &name)
{
    return staffTable().suggestions(m_db, name);
}

} // namespace kv::staff
