#include "stock/sources/sourcepickerfind.h"

#include "masterdata/lists/departmentchoice.h"
#include "platform/dialogs.h"
#include "schema/schema.h"
#include "shell/session.h"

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
    addPeriodRows(rows, source.dateLabel, 1);
    if (m_hasTerm)
        addPeriodRows(rows, table->column(QStringLiteral("fkqx"))->caption, 5);
    g->addWidget(addConfirmRowRight(), rows.row(), 0, 1, 2);
    g->setColumnMinimumWidth(1, 240);

    connectPickers();
}

void SourcePickerFind::setDepartment(const QString &code, const QString &name)
{
    if (m_department)
        m_department->set(code, name);
}

DocumentQueryText SourcePickerFind::query() const
{
    DocumentCriteria c = commonCriteria();
    if (m_department)
        m_department->addFilter(m_db.dialect(), QStringLiteral("bmbh"), c.extraSql, c.extraParams);
    if (m_hasTerm)
        c.extraSql += period(5).clause(QStringLiteral("fkqx"), c.extraParams);
    return DocumentQuery::build(m_source, m_db.dialect(), c);
}

bool SourcePickerFind::confirm()
{
    // A date still being typed is taken over.
    if (auto *w = qobject_cast<QDateEdit *>(focusWidget()))
        w->interpretText();
    const DocumentQueryText q = query();
    try {
        if (!q.ok)
            throw DbError(q.message);
        QSqlQuery rows = m_db.exec(q.sql, q.params);
        m_apply(RowSet::fromQuery(rows));
        return true;
    } catch (const DbError &) {
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
    return false;
}

} // namespace kv
