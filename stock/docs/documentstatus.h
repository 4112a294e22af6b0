#pragma once
// 审核, 反审 and 作废 of a list's current document. The list calls the service its type has; the
// base implementation is the whole operation for types without stock effect (checks, question,
// guarded header write). A type that posts stock registers a subclass that adds its lock check and
// its posting inside the same transaction.

#include "platform/db.h"
#include "stock/family/documenttype.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kv {

enum class StatusOp { Audit, ReverseAudit, Void };

// The list's copy of the current header; the write itself is decided by the stored row.
struct StatusRow {
    bool exists = false;
    QString djbh, sfsh, sfzf, ckbh;
};

class DocumentStatusService {
public:
    virtual ~DocumentStatusService() = default;

    // The whole operation with its messages and question; true when the stored row changed.
    virtual bool run(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row, QWidget *parent = nullptr);
    // Runs when the row's document is found no longer stored (another computer deleted it), before
    // kDocumentGone is told: the list drops the row.
    std::function<void(const QString &djbh)> gone;

    // The refusal of the list's copy, in the order of the checks; "" when the operation may go on.
    static QString refusal(StatusOp op, const StatusRow &row);
    // The question before the write.
    virtual QString question(const DocumentType &type, StatusOp op) const;

protected:
    // Before the question, outside any transaction (the stock-take lock); "" to go on.
    virtual QString precheck(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row) { return {}; }
    // After the question: the write, "" when the stored row changed, else the message to show. By
    // default effect and writeHeader in one transaction.
    virtual QString write(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row);
    // Inside the transaction, before the header: the stock posting. Throws DbError with its message.
    virtual void effect(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row) {}
    // The header write, only from the expected stored state; throws DbError when no row matched.
    void writeHeader(Database &db, const DocumentType &type, StatusOp op, const QString &djbh);
};

// Which service a type's list uses. Types without stock effect get the base implementation; a type
// with stock effect has none until its posting service is registered (the buttons stay disabled).
class DocumentStatusServices {
public:
    using Factory = std::function<std::unique_ptr<DocumentStatusService>()>;
    static void registerFor(const QString &code, Factory f);
    static std::unique_ptr<DocumentStatusService> forType(const DocumentType &type);
private:
    static QHash<QString, Factory> &registry();
};

} // namespace kv
