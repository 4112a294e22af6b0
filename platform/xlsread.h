#pragma once
// The first worksheet of an .xls workbook read whole into one byte stream: row count, column count,
// then per cell a length and its UTF-8 bytes, or kNoResult / kUncalculated alone for a formula
// whose value is not known. A formula cell reads as its stored result, as the sheet shows it; its
// "empty text" reads as "" when any formula of the workbook holds a calculated result (Excel and
// WPS store "" that way). No Qt here: korvane-xlsread, the small program that does the reading
// away from the caller's process, is built from this alone.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// A formula saved without any result.
constexpr uint32_t kNoResult = 0xFFFFFFFFu;
// A formula's "empty text" in a workbook none of whose formulas holds a calculated result: a
// program that does not calculate saved it.
constexpr uint32_t kUncalculated = 0xFFFFFFFEu;

// False when the file is no workbook that can be read whole; `out` is then of no use. The common
// workbook (BIFF8, a worksheet of shared strings, numbers in any format, formulas) is read by
// readPlainWorkbook; everything else goes to FreeXL, and the formulas of such a sheet, its booleans,
// its errors and the numbers FreeXL reads otherwise than their format shows them are then read by
// our own reader over FreeXL's cells.
bool readWorkbookCells(const char *path, std::string &out);

// What FreeXL gives for the file (the reference the plain reader must equal).
bool readWorkbookCellsFreeXL(const char *path, std::string &out);

// The plain reader over the file's bytes: the stream as FreeXL would give it, with formulas,
// booleans and errors as the sheet shows them (FreeXL leaves formulas empty; a formula's number
// reads as the same number typed in its cell format), a number whose format holds letters only
// in texts, escapes or brackets (0" items", [DBNum1]0) as the number where FreeXL reads a date or
// time, an elapsed time ([h]:mm) as its whole hours ("30:00:00") where FreeXL reads the time of
// day, and a number in a Chinese Excel's built-in date or time format (27-36, 50-58, written
// without a FORMAT record) as the date or time where FreeXL reads the number. False for anything
// it does not know to the last detail (damaged, encrypted, older formats, charts ...), and then `out` is of no use. Every read is checked against the bytes there are.
bool readPlainWorkbook(const uint8_t *file, size_t size, std::string &out);

} // namespace kv
