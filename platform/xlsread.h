#pragma once
// The first worksheet of an .xls workbook read whole through FreeXL into one byte stream: row count,
// column count, then per cell a length and its UTF-8 bytes. No Qt here: korvane-xlsread, the small
// program that does the reading away from the caller's process, is built from this alone.

#include <cstdint>
#include <string>

namespace kv {

// False when FreeXL refuses the file; `out` is then of no use.
bool readWorkbookCells(const char *path, std::string &out);

} // namespace kv
