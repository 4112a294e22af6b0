#include "xlsread.h"

#include <cmath>
#include <cstdio>
#include <freexl.h>

namespace kv {

static void putNumber(std::string &out, uint32_t v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

static std::string cellText(const FreeXL_CellValue &v)
{
    char buf[64];
    switch (v.type) {
    case FREEXL_CELL_INT:
        std::snprintf(buf, sizeof buf, "%d", v.value.int_value);
        return buf;
    case FREEXL_CELL_DOUBLE: {
        const double d = v.value.double_value;
        // Whole numbers read as the sheet shows them, without ".0".
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15)
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
        else
            std::snprintf(buf, sizeof buf, "%.15g", d);
        return buf;
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return v.value.text_value ? std::string(v.value.text_value) : std::string();
    default:
        return {};
    }
}

// Reads the whole first sheet; false when FreeXL refuses the file.
bool readWorkbookCells(const char *path, std::string &out)
{
    const void *handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return false;
    }
    unsigned int sheets = 0, rows = 0;
    unsigned short cols = 0;
    bool ok = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK && sheets >= 1
        && freexl_select_active_worksheet(handle, 0) == FREEXL_OK
        && freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK;
    if (ok) {
        // Room for short cells up front: the stream is not copied again as it grows.
        out.reserve(8 + static_cast<size_t>(rows) * cols * 16);
        putNumber(out, rows);
        putNumber(out, cols);
        for (unsigned int r = 0; ok && r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) { ok = false; break; }
                const std::string t = cellText(v);
                putNumber(out, static_cast<uint32_t>(t.size()));
                out += t;
            }
        }
    }
    freexl_close(handle);
    return ok;
}

} // namespace kv
