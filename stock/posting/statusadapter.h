#pragma once
// The document lists' 审核, 反审 and 作废 run through stock posting: every type's list gets the
// service below, which hands the list's current document to posting::StatusOperations.

namespace kv {

// Registers the posting service for all 23 document types with the document lists.
void registerStockPosting();

} // namespace kv
