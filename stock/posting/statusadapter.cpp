#include "stock/posting/statusadapter.h"

#include "platform/dialogs.h"
#include "stock/docs/documentstatus.h"
#include "stock/posting/stockposting.h"

namespace kv {

namespace {

posting::Op toPosting(StatusOp op)
{
    switch (op) {
    case StatusOp::Audit: return posting::Op::Audit;
    case StatusOp::ReverseAudit: return posting::Op::ReverseAudit;
    case StatusOp::Void: return posting::Op::Void;
    }
    return posting::Op::Audit;
}

// The list's copy names the document; its state, lines and warehouse are read from the database.
class PostingStatusService : public DocumentStatusService {
public:
    bool run(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row, QWidget *parent) override
    {
        posting::StatusOperations operations(db, type);
        if (type.stockEffect != StockEffect::None || posting::strategyFor(type))
            return operations.run(toPosting(op), row.exists ? row.djbh : QString(), parent);
        // A type that posts nothing: the list's row is checked before the question, as the list
        // shows it; the guarded write then decides by the stored row and says why it refused.
        if (const QString refused = refusal(op, row); !refused.isEmpty()) {
            showInfo(refused, parent);
            return false;
        }
        if (!askYesNo(question(type, op), parent))
            return false;
        if (const QString failed = operations.apply(toPosting(op), row.djbh); !failed.isEmpty()) {
            showInfo(failed, parent);
            return false;
        }
        return true;
    }
    QString question(const DocumentType &type, StatusOp op) const override
    {
        return posting::question(type, toPosting(op));
    }
};

} // namespace

void registerStockPosting()
{
    for (const DocumentType &t : DocumentTypes::all())
        DocumentStatusServices::registerFor(t.code, [] { return std::make_unique<PostingStatusService>(); });
}

} // namespace kv
