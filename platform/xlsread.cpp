#include "xlsread.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <freexl.h>
#include <iterator>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

static void putNumber(std::string &out, uint32_t v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

static std::string numberText(double d)
{
    char buf[64];
    // Whole numbers read as the sheet shows them, without ".0".
    if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
    else
        std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

static std::string cellText(const FreeXL_CellValue &v)
{
    char buf[64];
    switch (v.type) {
    case FREEXL_CELL_INT:
        std::snprintf(buf, sizeof buf, "%d", v.value.int_value);
        return buf;
    case FREEXL_CELL_DOUBLE:
        return numberText(v.value.double_value);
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

bool readWorkbookCellsFreeXL(const char *path, std::string &out)
{
    // FreeXL 1.0.6 reports a record it refuses while opening (an empty shared string, a record
    // after a chart's end that is no BOF, ...) as success with no handle: its record reader drops
    // the error code, and the open frees the workbook and returns the FREEXL_OK of the record
    // before. No handle is a failure, whatever the code.
    const void *handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK || !handle) {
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

// ---- the plain reader ----

namespace {

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// The stream named "Workbook" of the compound file: a view of the file where its sectors follow one
// another (as written), else copied together into `copy` (always so for a stream in the mini stream).
bool workbookStream(const uint8_t *f, size_t fileSize, const uint8_t *&stream, size_t &streamSize, std::string &copy)
{
    static const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (fileSize < 512 || std::memcmp(f, signature, 8) != 0)
        return false;
    const uint16_t shift = u16(f + 30);
    if (shift != 9 && shift != 12)
        return false;
    const size_t size = size_t(1) << shift;
    if (fileSize < size)
        return false;
    const size_t sectors = (fileSize - size) / size;  // whole sectors after the header
    auto sector = [&](uint32_t s) -> const uint8_t * { return s < sectors ? f + (size_t(s) + 1) * size : nullptr; };
    // The allocation table, from the sectors the header and the DIFAT chain name.
    const uint32_t fatSectors = u32(f + 44), miniSectors = u32(f + 64);
    if (fatSectors == 0 || fatSectors > sectors || miniSectors > sectors || (u32(f + 60) == kEndOfChain) != (miniSectors == 0))
        return false;
    std::vector<uint32_t> fatAt;
    for (uint32_t i = 0; i < 109; ++i) {
        if (i < fatSectors)
            fatAt.push_back(u32(f + 76 + 4 * i));
        else if (u32(f + 76 + 4 * i) != 0xFFFFFFFFu)
            return false;  // an unused entry that is not free: damaged
    }
    uint32_t dif = u32(f + 68);
    for (size_t hops = 0; fatAt.size() < fatSectors; ++hops) {
        const uint8_t *d = sector(dif);
        if (!d || hops > sectors)
            return false;
        for (size_t i = 0; i + 1 < size / 4 && fatAt.size() < fatSectors; ++i)
            fatAt.push_back(u32(d + 4 * i));
        dif = u32(d + size - 4);
    }
    std::vector<uint32_t> fat;
    fat.reserve(fatAt.size() * size / 4);
    for (uint32_t s : fatAt) {
        const uint8_t *d = sector(s);
        if (!d)
            return false;
        for (size_t i = 0; i < size / 4; ++i)
            fat.push_back(u32(d + 4 * i));
    }
    // A chain's sectors in order, at least `bytes` of them unless it ends first; false on a broken
    // or looping chain. Copied only when the sectors do not follow one another.
    auto chain = [&](uint32_t first, size_t bytes, const uint8_t *&data, size_t &got, std::string &into) {
        bool follows = true;
        size_t n = 0;
        for (uint32_t s = first; s != kEndOfChain && n * size < bytes; ++n) {
            if (!sector(s) || s >= fat.size() || n > sectors)
                return false;
            follows = follows && s == first + n;
            s = fat[s];
        }
        got = n * size;
        if (follows) {
            data = n ? sector(first) : f;
            return true;
        }
        into.clear();
        into.reserve(got);
        for (uint32_t s = first; into.size() < got; s = fat[s])
            into.append(reinterpret_cast<const char *>(sector(s)), size);
        data = reinterpret_cast<const uint8_t *>(into.data());
        return true;
    };
    const uint8_t *dir = nullptr;
    size_t dirSize = 0;
    std::string dirCopy;
    if (!chain(u32(f + 48), size_t(-1), dir, dirSize, dirCopy))
        return false;
    static const char16_t name[] = u"Workbook";
    if (dirSize < 128 || dir[66] != 5 || u16(dir + 64) != sizeof u"Root Entry")
        return false;  // the first entry is the root
    for (size_t e = 0; e + 128 <= dirSize; e += 128) {
        const uint8_t *d = dir + e;
        if (d[66] != 2 || u16(d + 64) != sizeof name)
            continue;
        bool same = true;
        for (size_t i = 0; i < sizeof name / 2 && same; ++i)
            same = u16(d + 2 * i) == name[i];
        if (!same)
            continue;
        const uint32_t bytes = u32(d + 120);
        if (bytes < u32(f + 56)) {
            // A short stream lives in the mini stream (the root's own stream), in 64-byte sectors
            // that the mini allocation table chains.
            const uint32_t rootBytes = u32(dir + 120);
            const uint8_t *container = nullptr, *miniFat = nullptr;
            size_t containerSize = 0, miniFatSize = 0;
            std::string containerCopy, miniFatCopy;
            if (u16(f + 32) != 6 || miniSectors == 0 || !chain(u32(dir + 116), rootBytes, container, containerSize, containerCopy)
                || containerSize < rootBytes || !chain(u32(f + 60), size_t(miniSectors) * size, miniFat, miniFatSize, miniFatCopy))
                return false;
            const size_t entries = miniFatSize / 4;
            copy.clear();
            copy.reserve(bytes + 64);
            size_t hops = 0;
            for (uint32_t s = u32(d + 116); copy.size() < bytes; s = u32(miniFat + 4 * size_t(s))) {
                if (s >= entries || (size_t(s) + 1) * 64 > rootBytes || ++hops > entries)
                    return false;
                copy.append(reinterpret_cast<const char *>(container + size_t(s) * 64), 64);
            }
            stream = reinterpret_cast<const uint8_t *>(copy.data());
            streamSize = bytes;
            return true;
        }
        if (!chain(u32(d + 116), bytes, stream, streamSize, copy) || streamSize < bytes)
            return false;
        streamSize = bytes;
        return true;
    }
    return false;
}

// Appends the UTF-16 text as UTF-8; false for a text FreeXL would not give back whole (a NUL, a
// lone surrogate).
bool putUtf8(std::string &out, const std::u16string &text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c == 0)
            return false;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c > 0xDBFF || i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// The shared strings: the SST record's data and its CONTINUE records' as pieces, read across their
// borders; a string's characters that go on in the next piece start there with a new option byte.
class SharedStrings {
public:
    std::vector<std::pair<const uint8_t *, size_t>> pieces;
    // Each string's UTF-8 bytes appended to `pool`, its start to `starts`.
    bool read(std::string &pool, std::vector<uint32_t> &starts)
    {
        if (pieces.empty())
            return true;
        uint32_t count = 0;
        if (!skip(4) || !number(count, 4))
            return false;
        if (count > 16 * 1024 * 1024)
            return false;
        starts.reserve(count + 1);
        std::u16string text;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t length = 0, flags = 0, runs = 0, extra = 0;
            if (!number(length, 2) || !number(flags, 1))
                return false;
            if ((flags & 0x08) && !number(runs, 2))
                return false;
            if ((flags & 0x04) && !number(extra, 4))
                return false;
            text.clear();
            bool wide = flags & 0x01;
            while (text.size() < length) {
                if (m_at == pieces[m_piece].second) {
                    if (++m_piece == pieces.size())
                        return false;
                    m_at = 0;
                    uint32_t flag = 0;
                    if (!number(flag, 1))
                        return false;
                    wide = flag & 0x01;
                }
                const uint8_t *p = pieces[m_piece].first + m_at;
                const size_t left = pieces[m_piece].second - m_at;
                const size_t n = std::min<size_t>(length - text.size(), wide ? left / 2 : left);
                if (n == 0)
                    return false;  // half a character at the end of a piece
                for (size_t k = 0; k < n; ++k)
                    text += wide ? char16_t(u16(p + 2 * k)) : char16_t(p[k]);
                m_at += wide ? 2 * n : n;
            }
            starts.push_back(uint32_t(pool.size()));
            if (!putUtf8(pool, text) || !skip(size_t(runs) * 4 + extra) || pool.size() > 0x7FFFFFFFu)
                return false;
        }
        // The strings fill the records exactly.
        return m_piece + 1 == pieces.size() && m_at == pieces[m_piece].second;
    }

private:
    size_t m_piece = 0, m_at = 0;
    bool byte(uint8_t &b)
    {
        while (m_at == pieces[m_piece].second) {
            if (++m_piece == pieces.size())
                return false;
            m_at = 0;
        }
        b = pieces[m_piece].first[m_at++];
        return true;
    }
    bool number(uint32_t &v, int bytes)
    {
        v = 0;
        for (int i = 0; i < bytes; ++i) {
            uint8_t b = 0;
            if (!byte(b))
                return false;
            v |= uint32_t(b) << (8 * i);
        }
        return true;
    }
    bool skip(size_t n)
    {
        uint8_t b = 0;
        for (size_t i = 0; i < n; ++i)
            if (!byte(b))
                return false;
        return true;
    }
};

// How a number shows, by its cell format: FreeXL's reading, kept to the letter (its texts are what
// the imports have always read), except that only letters that are date or time codes count, that
// an elapsed time ([h]:mm) reads as its whole hours, and that the built-in dates and times of a
// Chinese Excel read as such. The built-in date and time formats go by their index; any other
// format by the FORMAT record of its index, whose letters y, m, d, h and s make it a date, a time
// or both; everything else (percentages, currencies, fractions, numbers with a unit such as
// 0" items" ...) reads as the plain number.
enum class Shown : uint8_t { Number, Date, DateTime, Time, Elapsed };

// The built-in formats every Excel has, as FreeXL reads them.
Shown freexlBuiltIn(uint16_t format)
{
    switch (format) {
    case 14: case 15: case 16: case 17: return Shown::Date;
    case 18: case 19: case 20: case 21: case 45: case 46: case 47: return Shown::Time;
    case 22: return Shown::DateTime;
    default: return Shown::Number;
    }
}

// The same as the sheet shows them: [h]:mm:ss (46) counts its hours past a day.
Shown builtInFormat(uint16_t format)
{
    return format == 46 ? Shown::Elapsed : freexlBuiltIn(format);
}

// The built-in formats of a Chinese Excel, which it writes without a FORMAT record; their index
// means another form in other languages, so a FORMAT record of the index goes first.
Shown chineseBuiltIn(uint16_t format)
{
    switch (format) {
    case 27: case 36: case 50: case 52: case 57: return Shown::Date;  // yyyy"年"m"月"
    case 28: case 29: case 51: case 53: case 54: case 58: return Shown::Date;  // m"月"d"日"
    case 30: return Shown::Date;  // m-d-yy
    case 31: return Shown::Date;  // yyyy"年"m"月"d"日"
    case 32: case 33: return Shown::Time;  // h"时"mm"分", h"时"mm"分"ss"秒"
    case 34: case 35: case 55: case 56: return Shown::Time;  // 上午/下午h"时"mm"分", 上午/下午h"时"mm"分"ss"秒"
    default: return Shown::Number;
    }
}

// A FORMAT record's format code (its characters up to a NUL, as FreeXL counts them).
Shown formatCode(const std::u16string &code)
{
    int y = 0, m = 0, d = 0, h = 0, s = 0;
    for (char16_t c : code) {
        if (c == 0)
            break;
        switch (c) {
        case u'Y': case u'y': ++y; break;
        case u'M': case u'm': ++m; break;
        case u'D': case u'd': ++d; break;
        case u'H': case u'h': ++h; break;
        case u'S': case u's': ++s; break;
        default: break;
        }
    }
    if (y && m && d && h)
        return Shown::DateTime;
    if ((y && m) || (m && d))
        return Shown::Date;
    if ((h && m) || (m && s))
        return Shown::Time;
    return Shown::Number;
}

// The format code without what it shows as written: quoted texts, the character after \ (shown
// itself), _ (a space as wide) or * (repeated to fill), and bracketed parts ([Red], [$-804],
// [DBNum1], [<=100]) other than the elapsed times [h], [mm] and [ss], which are time codes
// (`hasElapsed` tells whether there is one).
std::u16string dateCodes(const std::u16string &code, bool &hasElapsed)
{
    hasElapsed = false;
    std::u16string out;
    const size_t n = std::min(code.size(), code.find(u'\0'));  // up to a NUL, as FreeXL reads it
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = code[i];
        if (c == u'"') {
            while (i + 1 < n && code[i + 1] != u'"')
                ++i;
            ++i;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            size_t close = i + 1;
            while (close < n && code[close] != u']')
                ++close;
            auto lower = [](char16_t l) { return l >= u'A' && l <= u'Z' ? char16_t(l + 32) : l; };
            const char16_t first = i + 1 < close ? lower(code[i + 1]) : u'\0';
            bool elapsed = first == u'h' || first == u'm' || first == u's';
            for (size_t k = i + 1; k < close && elapsed; ++k)
                elapsed = lower(code[k]) == first;
            if (elapsed) {
                out.append(code, i + 1, close - i - 1);
                hasElapsed = true;
            }
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

// A serial number as FreeXL writes a date ("2025-12-09"), a date and time ("2025-12-09 06:00:00")
// or a time ("06:00:00"): the days counted on from 1900-01-01 (1904-01-02 in the 1904 date system)
// in a calendar where every fourth year is a leap year, the time of day rounded to the second; an
// elapsed time as its whole hours in the time's form ("30:00:00"). False for a number no day count
// fits.
bool dateText(double v, Shown shown, bool mode1904, std::string &text)
{
    if (!(v >= -2147483648.0 && v < 2147483648.0))
        return false;
    char buf[64];
    if (shown == Shown::Elapsed) {
        const long long seconds = std::llround(86400.0 * std::fabs(v));
        std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", v < 0 && seconds > 0 ? "-" : "", seconds / 3600, seconds % 3600 / 60,
                      seconds % 60);
        text = buf;
        return true;
    }
    const int count = int(std::floor(v));
    const double fraction = v - double(count);
    int year = 0, month = 0, day = 0;
    if (shown != Shown::Time) {
        static const int before[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                          {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
        const int64_t startYear = mode1904 ? 1904 : 1900;
        int64_t n = startYear * 365 + (startYear + 3) / 4 + (mode1904 ? 1 : 0) + (count > 1 ? count - 1 : 0);
        int64_t y = 4 * (n / 1461), r = n % 1461;
        if (r >= 366) {
            r -= 366;
            y += 1 + r / 365;
            r %= 365;
        }
        const int leap = y % 4 == 0 ? 1 : 0;
        int m = 1;
        while (r >= before[leap][m])
            ++m;
        year = int(y);
        month = m;
        day = int(r - before[leap][m - 1]) + 1;
    }
    const long seconds = std::lround(86400.0 * fraction);
    const int hh = int(seconds / 3600), mm = int(seconds % 3600 / 60), ss = int(seconds % 60);
    if (shown == Shown::Date)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    else if (shown == Shown::DateTime)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hh, mm, ss);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
    text = buf;
    return true;
}

double rkValue(uint32_t rk)
{
    double v = 0;
    if (rk & 0x02) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}


// What the sheet shows for a boolean or an error value (BOOLERR, or a formula's result); false
// for an error code BIFF8 does not have.
bool boolErrText(uint8_t value, bool error, std::string &text)
{
    if (!error) {
        text = value ? "TRUE" : "FALSE";
        return true;
    }
    switch (value) {
    case 0x00: text = "#NULL!"; return true;
    case 0x07: text = "#DIV/0!"; return true;
    case 0x0F: text = "#VALUE!"; return true;
    case 0x17: text = "#REF!"; return true;
    case 0x1D: text = "#NAME?"; return true;
    case 0x24: text = "#NUM!"; return true;
    case 0x2A: text = "#N/A"; return true;
    case 0x2B: text = "#GETTING_DATA"; return true;
    default: return false;
    }
}

// A formula's stored result (the 8 bytes at d + 6): a number, a boolean or an error give their
// text (Value); a text result comes in the STRING record after the formula (TextFollows). "Empty
// text" is what Excel stores for a formula whose value is "", and also what a program that does
// not calculate stores for every formula (=1+2 too): which of the two, only the rest of the
// workbook tells.
enum class Result { Value, TextFollows, EmptyText, Unknown };

Result formulaResult(const uint8_t *d, std::string &text)
{
    if (u16(d + 12) != 0xFFFF) {
        double v = 0;
        std::memcpy(&v, d + 6, sizeof v);
        if (!std::isfinite(v))
            return Result::Unknown;
        text = numberText(v);
        return Result::Value;
    }
    switch (d[6]) {
    case 0: return Result::TextFollows;
    case 1: return boolErrText(d[8], false, text) ? Result::Value : Result::Unknown;
    case 2: return boolErrText(d[8], true, text) ? Result::Value : Result::Unknown;
    case 3: return Result::EmptyText;
    default: return Result::Unknown;
    }
}


// The worksheet's cells, or (formulasOnly) only the results of its formulas and of its boolean and
// error cells and the numbers FreeXL reads otherwise than their format shows them, for a sheet
// whose other cells FreeXL reads. Cells of `formulas` are those.
struct SheetCell {
    uint32_t row, column;
    uint32_t missing;  // 0, or kNoResult / kUncalculated: a formula without a value the sheet shows
    std::string text;
};

bool readSheet(const uint8_t *file, size_t size, bool formulasOnly, std::string &out, std::vector<SheetCell> *formulas)
{
    const uint8_t *b = nullptr;
    size_t end = 0;
    std::string copy;
    if (!workbookStream(file, size, b, end, copy))
        return false;
    // The record at `at`: its type, data and length, or false past the stream's end.
    auto record = [&](size_t at, uint16_t &type, const uint8_t *&data, uint16_t &length) {
        if (at + 4 > end)
            return false;
        type = u16(b + at);
        length = u16(b + at + 2);
        data = b + at + 4;
        return at + 4 + length <= end;
    };
    uint16_t type = 0, length = 0;
    const uint8_t *d = nullptr;
    size_t at = 0;
    // The whole stream is records end to end, of the types BIFF8 has (below 0x0900, except in a
    // chart's own substream: a chart sheet, or a chart embedded in a sheet), and the cell records
    // have their fixed sizes: a damaged stream seldom passes, and goes to FreeXL.
    std::vector<bool> boundary(end + 1, false);
    // Whether any formula of the workbook, on any sheet, holds a calculated result: then its
    // "empty text" results are the value "", else the workbook was saved uncalculated.
    bool calculated = false, textPending = false;
    int depth = 0, chartFrom = 0;  // substreams open (BOF ... EOF); the depth where a chart's began
    for (; at + 4 <= end; at += 4 + length) {  // a few bytes of padding may follow
        if (!record(at, type, d, length) || (type > 0x08FF && !formulasOnly && chartFrom == 0) || (type == 0 && length != 0))
            return false;
        boundary[at] = true;
        if (type == 0x0809) {
            ++depth;
            if (chartFrom == 0 && (depth > 1 || (length >= 4 && u16(d + 2) == 0x0020)))
                chartFrom = depth;
        } else if (type == 0x000A && depth > 0) {
            if (depth-- == chartFrom)
                chartFrom = 0;
        }
        const int fixed = type == 0x00FD || type == 0x027E ? 10 : type == 0x0203 || type == 0x0200 ? 14 : type == 0x007D ? 12
                        : type == 0x0201 ? 6 : type == 0x0208 ? 16 : type == 0x0205 ? 8 : -1;
        if ((fixed >= 0 && length != fixed) || (type == 0x0006 && length < 22) || (type == 0x0207 && length < 3))
            return false;
        if (type == 0x0006) {
            std::string unused;
            const Result result = formulaResult(d, unused);
            calculated = calculated || result == Result::Value;
            textPending = result == Result::TextFollows;
        } else if (type == 0x0207) {
            calculated = calculated || textPending;
            textPending = false;
        } else if (type != 0x04BC && type != 0x0221 && type != 0x0236) {
            textPending = false;
        }
    }
    at = 0;
    // Workbook globals: a BIFF8 workbook, its cell formats, the first sheet and the shared strings.
    if (!record(at, type, d, length) || type != 0x0809 || length < 4 || u16(d) != 0x0600 || u16(d + 2) != 0x0005)
        return false;
    std::vector<uint16_t> formats;  // per XF
    // FORMAT records that show dates or times, and those FreeXL reads as such (it also counts the
    // letters of texts, as in 0" items"): a sheet it reads has its numbers put right.
    std::vector<std::pair<uint16_t, Shown>> dateFormats, freexlFormats;
    bool recorded[59] = {};  // the built-in indexes a FORMAT record gives a code of their own
    bool mode1904 = false;
    SharedStrings sst;
    bool inSst = false, haveSheet = false;
    uint32_t sheetAt = 0;
    for (at += 4 + length;; at += 4 + length) {
        if (!record(at, type, d, length))
            return false;
        if (type == 0x000A)
            break;
        if (type == 0x003C && inSst) {
            sst.pieces.emplace_back(d, length);
            continue;
        }
        inSst = false;
        switch (type) {
        case 0x002F:  // encrypted
        case 0x0809:  // a second BOF before the globals' EOF
        case 0x00FD: case 0x0203: case 0x027E: case 0x00BD: case 0x0201: case 0x00BE: case 0x0006:
            return false;
        case 0x0042:  // CODEPAGE: BIFF8 text is UTF-16 (1200); FreeXL refuses others it cannot convert
            if (length < 2 || (u16(d) != 1200 && !formulasOnly))
                return false;
            break;
        case 0x00E0:
            if (length < 4)
                return false;
            formats.push_back(u16(d + 2));
            break;
        case 0x041E: {  // FORMAT: index, then its code as a unicode string
            if (length < 5)
                return false;
            const uint32_t chars = u16(d + 2);
            const uint8_t flags = d[4];
            const size_t from = 5 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
            const bool wide = flags & 0x01;
            if (from + size_t(chars) * (wide ? 2 : 1) > length)
                return false;
            std::u16string code;
            for (uint32_t k = 0; k < chars; ++k)
                code += wide ? char16_t(u16(d + from + 2 * k)) : char16_t(d[from + k]);
            if (u16(d) < std::size(recorded))
                recorded[u16(d)] = true;
            bool elapsed = false;
            Shown shown = formatCode(dateCodes(code, elapsed));
            if (elapsed && (shown == Shown::Time || shown == Shown::Number))  // [h]"小时" too
                shown = Shown::Elapsed;
            const Shown freexlShown = formatCode(code);
            if (shown != Shown::Number && dateFormats.size() < 2048)  // FreeXL keeps that many
                dateFormats.emplace_back(u16(d), shown);
            if (freexlShown != Shown::Number && freexlFormats.size() < 2048)
                freexlFormats.emplace_back(u16(d), freexlShown);
            break;
        }
        case 0x0022:  // DATEMODE
            if (length < 2)
                return false;
            mode1904 = u16(d) != 0;
            break;
        case 0x0085:
            if (length < 6)
                return false;
            if (!haveSheet) {
                if (d[5] != 0)  // the first sheet is no worksheet
                    return false;
                sheetAt = u32(d);
                haveSheet = true;
            }
            break;
        case 0x00FC:
            if (!sst.pieces.empty() || length < 8)
                return false;
            sst.pieces.emplace_back(d, length);
            inSst = true;
            break;
        default:
            break;
        }
    }
    // Every text of the sheet in one pool: the shared strings first, then the numbers as written.
    std::string pool;
    std::vector<uint32_t> starts;
    if (!haveSheet || (!formulasOnly && !sst.read(pool, starts)))
        return false;
    const size_t strings = starts.size();
    // How each cell format shows a number: the built-in dates and times by index, then the first
    // FORMAT record of the index that shows one; for us, then a Chinese Excel's built-in dates and
    // times that no FORMAT record names.
    auto byFormat = [&](const std::vector<std::pair<uint16_t, Shown>> &records, bool ours) {
        std::vector<Shown> xfs(formats.size(), Shown::Number);
        for (size_t i = 0; i < formats.size(); ++i) {
            const uint16_t f = formats[i];
            xfs[i] = ours ? builtInFormat(f) : freexlBuiltIn(f);
            if (xfs[i] == Shown::Number) {
                for (const auto &r : records) {
                    if (r.first == f) {
                        xfs[i] = r.second;
                        break;
                    }
                }
            }
            if (ours && xfs[i] == Shown::Number && !(f < std::size(recorded) && recorded[f]))
                xfs[i] = chineseBuiltIn(f);
        }
        return xfs;
    };
    const std::vector<Shown> xfShown = byFormat(dateFormats, true), xfFreeXL = byFormat(freexlFormats, false);
    // A number as the cell format `xf` shows it; false for a date no day count fits.
    auto numberShown = [&](uint16_t xf, double v, std::string &t) {
        const Shown how = xf < xfShown.size() ? xfShown[xf] : Shown::Number;
        if (how == Shown::Number) {
            t = numberText(v);
            return true;
        }
        return dateText(v, how, mode1904, t);
    };
    // The worksheet: its dimensions, then its cells.
    at = sheetAt;
    if (at >= end || !boundary[at])
        return false;
    if (!record(at, type, d, length) || type != 0x0809 || length < 4 || u16(d) != 0x0600 || u16(d + 2) != 0x0010)
        return false;
    uint32_t rows = 0, columns = 0;
    bool sized = false;
    std::vector<uint32_t> cells;  // per cell its text in the pool plus one, 0 for none, kNoResult, kUncalculated
    auto cell = [&](uint32_t row, uint32_t column, uint16_t xf) -> uint32_t * {
        if (!sized || row >= rows || column >= columns || xf >= formats.size())
            return nullptr;
        return &cells[size_t(row) * columns + column];
    };
    auto number = [&](uint32_t row, uint32_t column, uint16_t xf, double v) {
        uint32_t *c = cell(row, column, xf);
        if (!c || pool.size() > 0x7FFFFFFFu)
            return false;
        std::string t;
        if (!numberShown(xf, v, t))
            return false;
        starts.push_back(uint32_t(pool.size()));
        pool += t;
        *c = uint32_t(starts.size());
        return true;
    };
    // A formula's result, a boolean or an error: into the cells, or (formulasOnly) the list.
    // `missing`: 0, or what the cell holds instead of a value (kNoResult, kUncalculated).
    auto shown = [&](uint32_t row, uint32_t column, uint16_t xf, uint32_t missing, const std::string &t) {
        if (formulasOnly) {
            formulas->push_back(SheetCell{row, column, missing, t});
            return true;
        }
        uint32_t *c = cell(row, column, xf);
        if (!c || pool.size() > 0x7FFFFFFFu)
            return false;
        if (missing) {
            *c = missing;
            return true;
        }
        starts.push_back(uint32_t(pool.size()));
        pool += t;
        *c = uint32_t(starts.size());
        return true;
    };
    // The cells FreeXL reads too: dimensions, shared texts and numbers.
    auto plainCell = [&](uint16_t type, const uint8_t *d, uint16_t length) {
        switch (type) {
        case 0x0200:  // DIMENSIONS
            if (sized || length < 14)
                return false;
            rows = u32(d + 4);
            columns = u16(d + 10);
            if (uint64_t(rows) * columns > 64u * 1024 * 1024)
                return false;
            cells.assign(size_t(rows) * columns, 0);
            sized = true;
            break;
        case 0x00FD: {  // LABELSST
            if (length < 10)
                return false;
            uint32_t *c = cell(u16(d), u16(d + 2), u16(d + 4));
            const uint32_t index = u32(d + 6);
            if (!c || index >= strings)
                return false;
            *c = index + 1;
            break;
        }
        case 0x0203: {  // NUMBER
            if (length < 14)
                return false;
            double v = 0;
            std::memcpy(&v, d + 6, sizeof v);
            if (!number(u16(d), u16(d + 2), u16(d + 4), v))
                return false;
            break;
        }
        case 0x027E:  // RK
            if (length < 10 || !number(u16(d), u16(d + 2), u16(d + 4), rkValue(u32(d + 6))))
                return false;
            break;
        case 0x00BD: {  // MULRK
            if (length < 6 || (length - 6) % 6 != 0)
                return false;
            const uint32_t row = u16(d), first = u16(d + 2), n = (length - 6) / 6;
            if (n == 0 || u16(d + length - 2) != first + n - 1)
                return false;
            for (uint32_t k = 0; k < n; ++k)
                if (!number(row, first + k, u16(d + 4 + 6 * k), rkValue(u32(d + 6 + 6 * k))))
                    return false;
            break;
        }
        case 0x0204: case 0x00D6:
            return false;  // older labels: FreeXL's
        default:
            break;  // blanks, formatting, ...
        }
        return true;
    };
    // A number FreeXL shows otherwise than its format does, for the list of cells read over its own.
    auto mendNumber = [&](uint32_t row, uint32_t column, uint16_t xf, double v) {
        std::string t;
        if (xf >= xfShown.size() || xfShown[xf] == xfFreeXL[xf] || !numberShown(xf, v, t))
            return;
        formulas->push_back(SheetCell{row, column, 0, t});
    };
    auto mendFreeXL = [&](uint16_t type, const uint8_t *d, uint16_t length) {
        if (type == 0x0203) {
            double v = 0;
            std::memcpy(&v, d + 6, sizeof v);
            mendNumber(u16(d), u16(d + 2), u16(d + 4), v);
        } else if (type == 0x027E) {
            mendNumber(u16(d), u16(d + 2), u16(d + 4), rkValue(u32(d + 6)));
        } else if (type == 0x00BD && length >= 6 && (length - 6) % 6 == 0) {
            for (uint32_t k = 0, n = (length - 6) / 6; k < n; ++k)
                mendNumber(u16(d), u16(d + 2) + k, u16(d + 4 + 6 * k), rkValue(u32(d + 6 + 6 * k)));
        }
    };
    // A STRING record's text, read on into the CONTINUE records after it (each starts with the
    // option byte of the characters it holds).
    auto stringRecord = [&](size_t from, std::string &t) {
        uint16_t ty = 0, len = 0;
        const uint8_t *p = nullptr;
        if (!record(from, ty, p, len) || len < 3)
            return false;
        const uint32_t count = u16(p);
        bool wide = p[2] & 0x01;
        size_t i = 3 + ((p[2] & 0x08) ? 2 : 0) + ((p[2] & 0x04) ? 4 : 0);
        size_t next = from + 4 + len;
        std::u16string chars;
        while (chars.size() < count) {
            if (i >= len) {
                if (!record(next, ty, p, len) || ty != 0x003C || len < 1)
                    return false;
                wide = p[0] & 0x01;
                i = 1;
                next += 4 + len;
                continue;
            }
            if (wide && i + 2 > len)
                return false;
            chars += wide ? char16_t(u16(p + i)) : char16_t(p[i]);
            i += wide ? 2 : 1;
        }
        t.clear();
        return putUtf8(t, chars);
    };
    // A formula whose text result is to come in the next STRING record (after the formula's
    // shared, array or table record, if any).
    bool awaiting = false;
    uint32_t awaitRow = 0, awaitColumn = 0;
    uint16_t awaitXf = 0;
    int embedded = 0;  // depth of a chart's or object's own BOF ... EOF inside the sheet
    for (at += 4 + length;; at += 4 + length) {
        if (!record(at, type, d, length))
            return false;
        if (embedded > 0) {
            embedded += type == 0x0809 ? 1 : type == 0x000A ? -1 : 0;
            continue;
        }
        if (awaiting && type != 0x0207 && type != 0x04BC && type != 0x0221 && type != 0x0236) {
            // No STRING record: the formula was saved without its result.
            awaiting = false;
            if (!shown(awaitRow, awaitColumn, awaitXf, kNoResult, std::string()))
                return false;
        }
        if (type == 0x000A)
            break;
        switch (type) {
        case 0x0006: {  // FORMULA: its stored result, a number as the cell's format shows it typed
            std::string t;
            const Result result = formulaResult(d, t);
            if (result == Result::Value && u16(d + 12) != 0xFFFF) {
                double v = 0;
                std::memcpy(&v, d + 6, sizeof v);
                std::string dated;
                if (numberShown(u16(d + 4), v, dated))
                    t = dated;
            }
            const uint32_t missing = result == Result::Value ? 0
                                   : result == Result::EmptyText ? (calculated ? 0 : kUncalculated) : kNoResult;
            if (result == Result::TextFollows) {
                awaiting = true;
                awaitRow = u16(d);
                awaitColumn = u16(d + 2);
                awaitXf = u16(d + 4);
            } else if (!shown(u16(d), u16(d + 2), u16(d + 4), missing, t)) {
                return false;
            }
            break;
        }
        case 0x0207: {  // STRING: the text result of the formula before it
            if (!awaiting)
                break;
            awaiting = false;
            std::string t;
            if (!stringRecord(at, t) || !shown(awaitRow, awaitColumn, awaitXf, 0, t))
                return false;
            break;
        }
        case 0x0205: {  // BOOLERR
            std::string t;
            if (!boolErrText(d[6], d[7] != 0, t) || !shown(u16(d), u16(d + 2), u16(d + 4), 0, t))
                return false;
            break;
        }
        case 0x04BC: case 0x0221: case 0x0236:  // a formula's shared, array or table part
            break;
        case 0x041E: case 0x00E0: case 0x0022:
            // Formats or the date system inside the sheet change FreeXL's reading of the cells
            // after them: FreeXL's file.
            if (!formulasOnly)
                return false;
            break;
        case 0x0809:  // a chart embedded in the sheet: none of its records are the sheet's cells
            embedded = 1;
            break;
        default:
            if (formulasOnly) {
                // Every other cell is FreeXL's, but for numbers in a format FreeXL reads
                // otherwise (texts taken for date codes, elapsed hours, a Chinese built-in).
                mendFreeXL(type, d, length);
                break;
            }
            if (!plainCell(type, d, length))
                return false;
            break;
        }
    }
    if (formulasOnly)
        return true;
    if (!sized)
        return false;
    starts.push_back(uint32_t(pool.size()));
    auto text = [&](uint32_t c, uint32_t &from) {
        return c && c != kNoResult && c != kUncalculated ? (from = starts[c - 1], starts[c] - from) : (from = 0, 0u);
    };
    size_t bytes = 8;
    uint32_t from = 0;
    for (uint32_t c : cells)
        bytes += 4 + text(c, from);
    out.clear();
    out.reserve(bytes);
    putNumber(out, rows);
    putNumber(out, columns);
    for (uint32_t c : cells) {
        const uint32_t n = text(c, from);
        putNumber(out, c == kNoResult || c == kUncalculated ? c : n);
        out.append(pool, from, n);
    }
    return true;
}

} // namespace

bool readPlainWorkbook(const uint8_t *file, size_t size, std::string &out)
{
    return readSheet(file, size, false, out, nullptr);
}

// FreeXL's stream with the formulas, booleans and errors of the sheet put in as it shows them.
static bool withSheetValues(std::string &freexl, const std::vector<SheetCell> &values)
{
    if (freexl.size() < 8)
        return false;
    uint32_t rows = 0, columns = 0;
    std::memcpy(&rows, freexl.data(), 4);
    std::memcpy(&columns, freexl.data() + 4, 4);
    std::vector<std::string> cells(size_t(rows) * columns);
    std::vector<uint32_t> missing(cells.size(), 0);
    size_t at = 8;
    for (std::string &c : cells) {
        uint32_t n = 0;
        if (at + 4 > freexl.size())
            return false;
        std::memcpy(&n, freexl.data() + at, 4);
        at += 4;
        if (n > freexl.size() - at)
            return false;
        c.assign(freexl, at, n);
        at += n;
    }
    for (const SheetCell &v : values) {
        if (v.row >= rows || v.column >= columns)
            continue;
        const size_t i = size_t(v.row) * columns + v.column;
        cells[i] = v.text;
        missing[i] = v.missing;
    }
    std::string out;
    out.reserve(freexl.size());
    putNumber(out, rows);
    putNumber(out, columns);
    for (size_t i = 0; i < cells.size(); ++i) {
        putNumber(out, missing[i] ? missing[i] : uint32_t(cells[i].size()));
        if (!missing[i])
            out += cells[i];
    }
    freexl.swap(out);
    return true;
}

bool readWorkbookCells(const char *path, std::string &out)
{
    // The file mapped with its pages read in at once: a page fault per page costs more than the
    // whole parse.
    const void *map = MAP_FAILED;
    size_t size = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size = size_t(st.st_size);
            map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        }
        close(fd);
    }
    const uint8_t *file = map == MAP_FAILED ? nullptr : static_cast<const uint8_t *>(map);
    bool ok = file && readPlainWorkbook(file, size, out);
    if (!ok) {
        out.clear();
        ok = readWorkbookCellsFreeXL(path, out);
        // FreeXL leaves formula cells empty: their stored results are read here, and so are the
        // numbers it reads otherwise than their format shows them.
        std::vector<SheetCell> values;
        std::string unused;
        if (ok && file && readSheet(file, size, true, unused, &values) && !values.empty())
            ok = withSheetValues(out, values);
    }
    if (file)
        munmap(const_cast<void *>(map), size);
    return ok;
}

} // namespace kv
