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

// The list's copy names the document; its state, lines and warehouse are read from the database.
class PostingStatusService : public DocumentStatusService {
public:
    bool run(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row, QWidget *parent) override
    {
        return posting::StatusOperations(db, type).run(toPosting(op), row.exists ? row.djbh : QString(), parent);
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
