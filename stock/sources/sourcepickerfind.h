#pragma once
// 查询 of a source picker (Tsp_<doc>glselectfind_frm): number, remark, partner, handler, states, the
// warehouse (multi-value) or a department for the sources that have one, a member's own fields, the
// document date and the payment term. 确定 replaces the picker's header rows and the form stays
// open for another query; a malformed multi-value text is refused with its box's message.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentqueryform.h"
#include "stock/family/documenttype.h"

#include <functional>
#include <memory>

namespace kv {

class DepartmentChoice;

class SourcePickerFind : public DocumentQueryDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const RowSet &rows)>;
    SourcePickerFind(const DocumentType &source, Database &db, Apply apply, QWidget *parent = nullptr);
    ~SourcePickerFind() override;

    static QString formName(const DocumentType &source) { return source.formClass(QStringLiteral("glselectfind")); }
    // The statement of the boxes as they stand.
    DocumentQueryText query() const;
    // The held department code (set by the department picker).
    void setDepartment(const QString &code, const QString &name);

public slots:
    bool confirm();  // 确定

protected:
    void confirmed(QObject *) override { confirm(); }
    void showEvent(QShowEvent *e) override;

private:
    const DocumentType &m_source;
    Database &m_db;
    Apply m_apply;
    DepartmentChoice *m_department = nullptr;
    bool m_hasTerm = false, m_hasDepartment = false;
    bool m_filled = false;
    std::unique_ptr<QueryExtension> m_extension;
};

} // namespace kv
