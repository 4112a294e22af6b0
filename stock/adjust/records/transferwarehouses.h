#pragma once
// What the transfer adds to the shared document design: its two warehouses. On the entry forms a
// header block of its own (出库仓库 ComboBox1, 入库仓库 ComboBox2, both always required, found in
// sp_ckb and different); on the list query, the source picker's query and the report find forms two
// multi-value boxes on ckckmc and rkckmc, each refusing a malformed text with its own message.

#include "stock/docs/documenthooks.h"
#include "stock/docs/documentsave.h"

class QComboBox;

namespace kv {

// The out- and in-warehouse as the save finds them.
struct TransferWarehouses {
    QString outName, inName;  // as typed; check() puts the found rows' own names in their place
    QString outCode, inCode;  // ckbh of each, filled by check()

    // Save steps 6 to 8: out-warehouse (empty, unknown), in-warehouse (empty, unknown), then the
    // same warehouse in both, which also holds for two spellings of one name in another letter case.
    SaveCheck check(Database &db);
};

class TransferWarehouseBlock : public HeaderBlock {
public:
    SaveCheck check(Database &db, const DocumentType &type, const DocumentHeaderInput &in) override;
    void columns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out) override;
    void chosenColumns(const DocumentType &type, const DocumentHeaderInput &in, QList<QPair<QString, QVariant>> &out) override;
    // Both warehouses, each code with its name, are one group: the check compares them.
    QList<QStringList> columnGroups() const override;
    QList<HeaderField> createFields(QWidget *parent) override;
    void clearFields() override;
    void loadFields(const QVariantMap &header) override;
    void readFields(DocumentHeaderInput &in) const override;

private:
    TransferWarehouses m_found;
    QComboBox *m_out = nullptr;
    QComboBox *m_in = nullptr;
};

// The two multi-value boxes (ComboBox3 出库仓库, ComboBox4 入库仓库 with their 多仓库 buttons) on
// the header's ckckmc and rkckmc; `alias` names the header in a report ("a.").
class TransferWarehouseQuery : public QueryExtension {
public:
    explicit TransferWarehouseQuery(const QString &alias = QString()) : m_alias(alias) {}
    void build(QWidget *form, const AddRow &addRow) override;
    bool beforePeriod() const override { return true; }
    void fill(Database &db) override;
    void apply(DocumentCriteria &c) const override;

    // The conditions of two box texts; the out-warehouse box is looked at first.
    static void conditions(const SqlDialect &d, const QString &alias, const QString &out, const QString &in, DocumentCriteria &c);

private:
    QString m_alias;
    SqlDialect m_dialect{Engine::Sqlite};  // the form's database, taken when its lists are filled
    QComboBox *m_out = nullptr;
    QComboBox *m_in = nullptr;
};

// Registers the block, the query fields and the print memos (Memo14 out, Memo24 in) of the transfer.
void registerTransferExtensions();

} // namespace kv
