#pragma once
// 查询 of a source picker (Tsp_<doc>glselectfind_frm): number, remark, partner, handler, states, a
// department for the sources that have one, the document date and the payment term. 确定 replaces
// the picker's header rows and the form stays open for another query.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentqueryform.h"
#include "stock/family/documenttype.h"

#include <functional>

namespace kv {

class DepartmentChoice;

class SourcePickerFind : public DocumentQueryDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const RowSet &rows)>;
    SourcePickerFind(const DocumentType &source, Database &db, Apply apply, QWidget *parent = nullptr);

    static QString formName(const DocumentType &source) { return source.formClass(QStringLiteral("glselectfind")); }
    // The statement of the boxes as they stand.
    DocumentQueryText query() const;
    // The held department code (set by the department picker).
    void setDepartment(const QString &code, const QString &name);

public slots:
    bool confirm();  // 确定

protected:
    void confirmed(QObject *) override { confirm(); }

private:
    const DocumentType &m_source;
    Database &m_db;
    Apply m_apply;
    DepartmentChoice *m_department = nullptr;
    bool m_hasTerm = false, m_hasDepartment = false;
};

} // namespace kv
