#pragma once
// The first worksheet of an .xls workbook read whole into one byte stream: row count, column count,
// then per cell a length and its UTF-8 bytes, or kNoResult alone for a formula saved without its
// result (no result at all, or the "empty text" that programs which do not calculate store). A
// formula cell reads as its stored result, as the sheet shows it. No Qt here: korvane-xlsread, the small program that
// does the reading away from the caller's process, is built from this alone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

constexpr uint32_t kNoResult = 0xFFFFFFFFu;

// False when the file is no workbook that can be read whole; `out` is then of no use. The common
// workbook (BIFF8, a worksheet of shared strings, numbers without date formats, formulas) is read by
// readPlainWorkbook; everything else goes to FreeXL, and the formulas of such a sheet, its booleans
// and its errors are then read by our own reader over FreeXL's cells.
bool readWorkbookCells(const char *path, std::string &out);

// What FreeXL gives for the file (the reference the plain reader must equal).
bool readWorkbookCellsFreeXL(const char *path, std::string &out);

// The plain reader over the file's bytes: the stream as FreeXL would give it, with formulas,
// booleans and errors as the sheet shows them (FreeXL leaves formulas empty), or false for anything
// it does not know to the last detail (damaged, encrypted, older formats, dates ...), and then `out`
// is of no use. Every read is checked against the bytes there are.
bool readPlainWorkbook(const uint8_t *file, size_t size, std::string &out);

} // namespace kv
