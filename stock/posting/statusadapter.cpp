#include "stock/posting/statusadapter.h"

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

// A stock document's state, lines and warehouse are read from the database before the question; a
// type that posts nothing is checked by the list's copy and written by the guarded update.
class PostingStatusService : public DocumentStatusService {
public:
    bool run(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row, QWidget *parent) override
    {
        if (type.stockEffect != StockEffect::None || posting::strategyFor(type)) {
            posting::StatusOperations ops(db, type);
            ops.gone = gone;
            return ops.run(toPosting(op), row.exists ? row.djbh : QString(), parent);
        }
        // A type that posts nothing: the list's row is checked before the question, as the list
        // shows it, and the guarded write then decides by the stored row.
        return DocumentStatusService::run(db, type, op, row, parent);
    }
    QString question(const DocumentType &type, StatusOp op) const override
    {
        return posting::question(type, toPosting(op));
    }

protected:
    QString write(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row) override
    {
        posting::StatusOperations ops(db, type);
        const QString failed = ops.apply(toPosting(op), row.djbh);
        if (ops.foundGone() && gone)
            gone(row.djbh);
        return failed;
    }
};

} // namespace

void registerStockPosting()
{
    for (const DocumentType &t : DocumentTypes::all())
        DocumentStatusServices::registerFor(t.code, [] { return std::make_unique<PostingStatusService>(); });
}

} // namespace kv
