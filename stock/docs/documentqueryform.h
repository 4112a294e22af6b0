#pragma once
// 查询 of every document list (Tsp_<doc>glfind_frm): number, remark, partner, handler, states,
// warehouse and type (multi-value texts), date range. 确定 replaces the list's header query and the
// form stays open.

#include "platform/db.h"
#include "stock/docs/documentquery.h"
#include "stock/family/documenttype.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kv {

class DocumentListForm;
class QueryExtension;

class DocumentQueryForm : public QDialog {
    Q_OBJECT
public:
    DocumentQueryForm(const DocumentType &type, Database &db, DocumentListForm *list, QWidget *parent = nullptr);
    ~DocumentQueryForm() override;

    QWidget *control(const QString &name) const { return m_controls.value(name); }
    DocumentCriteria criteria() const;

public slots:
    bool confirm();  // 确定

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLists();
    const DocumentType &m_type;
    Database &m_db;
    DocumentListForm *m_list;
    QHash<QString, QWidget *> m_controls;
    bool m_filled = false;
    std::unique_ptr<QueryExtension> m_extension;
};

} // namespace kv
