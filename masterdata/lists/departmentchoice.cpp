/*
 * Keeps a department's code together with the name shown in a form's line edit. The picker, a
 * stored code and clearing all go through set(), which changes both halves and then emits
 * changed(). addFilter turns the held code into a query condition.
 */
#include "masterdata/lists/departmentchoice.h"

#include "masterdata/lists/codetree_frm.h"
#include "platform/dbfailure.h"
#include "platform/focus.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlQuery>

namespace kv {

DepartmentChoice::DepartmentChoice(QLineEdit *name, QAbstractButton *button) : QObject(name), m_name(name)
{
    setObjectName(QStringLiteral("DepartmentChoice"));
    // Typing is blocked because it would change the name without changing m_code.
    m_name->setReadOnly(true);
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: aqua; color: blue; }"));
    if (button) {
        button->setToolTip(QStringLiteral("选择"));
        connect(button, &QAbstractButton::clicked, this, [this] { pick(); });
        pickerKeys(m_name, button);
    }
}

QString DepartmentChoice::code() const { return m_code; }

QString DepartmentChoice::name() const { return m_name->text(); }

void DepartmentChoice::set(const QString &code, const QString &name)
{
    m_code = code;
    m_name->setText(name);
    emit changed();
}

bool DepartmentChoice::pick()
{
    // The picker's guard; the choice's listeners may read the database.
    bool chosen = false;
    // chosen is set last: if a listener of changed() throws, pick() returns false although the new
    // department is already held.
    guarded(m_name->window(), [&] {
        if (!PickFromCodeTree(CodeTree::Department, m_name->window()))
            return;
        set(PickedDepartment.code, PickedDepartment.name);
        chosen = true;
    });
    return chosen;
}

bool DepartmentChoice::lookUp(Database &db, const QString &code, QString *bmbh, QString *bmmc)
{
    if (code.isEmpty())
        return false;
    QSqlQuery q = db.exec(QStringLiteral("SELECT bmbh, bmmc FROM sp_bmb WHERE ") + db.dialect().ciEquals(QStringLiteral("bmbh"))
                              + QStringLiteral(" LIMIT 1"),
                          {code});
    // On a miss the output strings are left untouched.
    if (!nextRow(q))
        return false;
    *bmbh = q.value(0).toString();
    *bmmc = q.value(1).toString();
    return true;
}

// Emits changed() whether or not the code was found.
void DepartmentChoice::setStored(Database &db, const QString &code)
{
    QString bmbh, bmmc;
    if (lookUp(db, code, &bmbh, &bmmc))
        set(bmbh, bmmc);
    else
        clear();
}

void DepartmentChoice::addFilter(const SqlDialect &d, const QString &column, QString &sql, QVariantList &params) const
{
    // The name decides, not the code: a held code with an empty name adds no condition.
    if (name().isEmpty())
        return;
    sql += QStringLiteral(" AND ") + d.ciLike(column);
    // Code 00010002 gives 00010002%, which also matches 000100020003 below it. The value must be
    // appended in the same order as its placeholder in sql.
    params << code() + QStringLiteral("%");
}

} // namespace kv
