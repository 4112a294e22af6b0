/*
 * Builds the query form of a source picker, turns its boxes into one statement and passes the
 * resulting header rows to the callback it was given. The constructor decides from the header
 * table's schema which optional rows exist, and query() reads back only those. confirm() runs the
 * statement and does not close the form.
 */
#include "stock/sources/sourcepickerfind.h"

#include "masterdata/lists/departmentchoice.h"
#include "platform/datetyping.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "schema/schema.h"
#include "shell/session.h"
#include "stock/docs/documenthooks.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kv {

SourcePickerFind::SourcePickerFind(const DocumentType &source, Database &db, Apply apply, QWidget *parent)
    : DocumentQueryDialog(Look::Source, parent), m_source(source), m_db(db), m_apply(std::move(apply))
{
    setObjectName(formName(source));
    setWindowTitle(QStringLiteral("查询"));
    // A department row needs a bmbh column in the header table and a term row needs fkqx. A table
    // unknown to the schema gets neither, so the later uses of table are reached only when it is
    // not null.
    const schema::Table *table = schema::table(source.headerTable());
    m_hasTerm = table && table->column(QStringLiteral("fkqx"));
    m_hasDepartment = table && table->column(QStringLiteral("bmbh"));

    auto *g = new QGridLayout(this);
    CaptionRows rows = captionRows(g);
    addCommonRows(rows, source);
    if (m_hasDepartment) {
        QLineEdit *dept = addEdit(QStringLiteral("Edit25"));
        QToolButton *button = addDropButton(QStringLiteral("SpeedButton7"), 0);
        m_department = new DepartmentChoice(dept, button);
        rows.add(table->column(QStringLiteral("bmmc")) ? table->column(QStringLiteral("bmmc"))->caption : QStringLiteral("部门"),
                 withButton(dept, button));
    }
    addWarehouseRow(rows, source);
    const DocumentExtensions e = DocumentExtensions::forType(source);
    m_extension.reset(e.sourceQuery ? e.sourceQuery(source) : nullptr);
    // Called on both sides of the document date with opposite flags, so that an extension can take
    // its place before or after it.
    addExtensionRows(rows, m_extension.get(), true);
    addPeriodRows(rows, source.dateLabel, 1);
    addExtensionRows(rows, m_extension.get(), false);
    // The 5 is the key under which query() reads this period back; the two numbers must stay
    // equal.
    if (m_hasTerm)
        addPeriodRows(rows, table->column(QStringLiteral("fkqx"))->caption, 5);
    g->addWidget(addConfirmRowRight(), rows.row(), 0, 1, 2);
    g->setColumnMinimumWidth(1, 240);

    connectPickers();
}

SourcePickerFind::~SourcePickerFind() = default;

void SourcePickerFind::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_filled)
        return;
    // The lists are filled at the first showing only, so a later showing keeps what the user has
    // entered.
    m_filled = true;
    fillBoxLists(m_db, m_source, m_extension.get());
    if (m_extension)
        m_extension->reset();
}

void SourcePickerFind::setDepartment(const QString &code, const QString &name)
{
    if (m_department)
        m_department->set(code, name);
}

// Each part appends its SQL and its parameters in the same step: department, then term, then
// extension. Keep the two together, or the values no longer match their places in the statement.
DocumentQueryText SourcePickerFind::query() const
{
    DocumentCriteria c = commonCriteria();
    c.warehouse = text(QStringLiteral("ComboBox3"));
    if (m_department)
        m_department->addFilter(m_db.dialect(), QStringLiteral("bmbh"), c.extraSql, c.extraParams);
    if (m_hasTerm)
        c.extraSql += period(5).clause(QStringLiteral("fkqx"), c.extraParams);
    if (m_extension)
        m_extension->apply(c);
    return DocumentQuery::build(m_source, m_db.dialect(), c);
}

// Returns true only when new rows have reached the picker. A refused date, a malformed text or a
// failed statement returns false.
bool SourcePickerFind::confirm()
{
    // A date still being typed is taken over.
    if (auto *w = qobject_cast<QDateEdit *>(focusWidget()); w && !takeTypedDate(w))
        return false;
    const DocumentQueryText q = query();
    if (!q.ok) {
        // A malformed multi-value text: the picker keeps its rows.
        showInfo(q.message, this);
        return false;
    }
    try {
        QSqlQuery rows = m_db.exec(q.sql, q.params);
        // Comes after the statement has succeeded, so a failed query leaves the picker's rows in
        // place.
        m_apply(RowSet::fromQuery(rows));
        return true;
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
    return false;
}

} // namespace kv
