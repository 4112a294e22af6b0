#pragma once
// The department of a requisition, a requisition return or a purchase request, in every place it
// appears: the entry forms' header block (name shown, code held, chosen through the picker only,
// the settings default looked up in sp_bmb), the list query's filter (the department and those
// below it), its list column and its print memo. One block; the descriptor's departmentLabel says
// which types have it.

#include "stock/docs/documenthooks.h"
#include "stock/docs/documentsave.h"
#include "stock/reports/documentprint.h"

namespace kv {

class DepartmentChoice;

// The entry forms' block: Label13 with the type's department label, Edit25 and SpeedButton11;
// bmbh and bmmc written by the saves. The save does not look the department up again.
class DepartmentBlock : public HeaderBlock {
public:
    explicit DepartmentBlock(const DocumentType &type) : m_type(type) {}
    SaveCheck checkRequired(const DocumentType &type, const DocumentHeaderInput &in) override;
    void columns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out) override;
    QList<QStringList> columnGroups() const override { return {{QStringLiteral("bmbh"), QStringLiteral("bmmc")}}; }
    QList<HeaderField> createFields(QWidget *parent) override;
    void clearFields() override;
    void applyDefault(Database &db, const QString &word, const QString &sz) override;
    void loadFields(const QVariantMap &header) override;
    void readFields(DocumentHeaderInput &in) const override;

    DepartmentChoice *choice() const { return m_choice; }

private:
    const DocumentType &m_type;
    DepartmentChoice *m_choice = nullptr;
};

// The list query's department (Edit25, SpeedButton7), between 作废 and the dates; a new showing of
// the query form starts without one.
class DepartmentQuery : public QueryExtension {
public:
    explicit DepartmentQuery(const DocumentType &type) : m_type(type) {}
    void build(QWidget *form, const AddRow &addRow) override;
    void reset() override;
    void apply(DocumentCriteria &c) const override;
    bool beforePeriod() const override { return true; }

private:
    const DocumentType &m_type;
    DepartmentChoice *m_choice = nullptr;
};

// The department's part of a type's extensions: the block, the query field and the list column
// (after 总额 beside a partner, else in the partner's place).
void addDepartmentExtensions(const DocumentType &type, DocumentExtensions &e);

// The department's print memo: Memo29 = bmmc (Edit25 on the entry forms).
DocumentMemo departmentMemo();

} // namespace kv
