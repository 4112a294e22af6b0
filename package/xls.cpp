// An Excel 97-2003 workbook (BIFF8 records in an OLE compound file) holding one grid: a shared
// string table, one sheet per 65536 rows, numbers as NUMBER cells and everything else as text.

#include "export.h"

#include <QHash>
#include <QSaveFile>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace pelmaro {

namespace {

constexpr int kMaxRecordData = 8224;
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the writer copies UTF-16 as stored");
constexpr int kMaxColumns = 256;

class Stream {
public:
    QByteArray bytes;
    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v) { char b[2] = {char(v & 0xFF), char(v >> 8)}; bytes.append(b, 2); }
    void u32(quint32 v)
    {
        char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        bytes.append(b, 4);
    }
    void f64(double d)
    {
        quint64 v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) u8(quint8(v >> (8 * i)));
    }
    void record(quint16 id, const QByteArray &data)
    {
        u16(id);
        u16(quint16(data.size()));
        bytes.append(data);
    }
    qsizetype pos() const { return bytes.size(); }
    void patchU32(qsizetype at, quint32 v)
    {
        for (int i = 0; i < 4; ++i) bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    }
};

bool fitsLatin1(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// XLUnicodeString with a 1-byte or 2-byte length: compressed when every character fits a byte.
void unicodeString(Stream &s, const QString &text, bool shortLength)
{
    const bool wide = !fitsLatin1(text);
    if (shortLength) s.u8(quint8(text.size())); else s.u16(quint16(text.size()));
    s.u8(wide ? 1 : 0);
    for (QChar c : text) {
        if (wide) s.u16(c.unicode()); else s.u8(quint8(c.unicode()));
    }
}

// The shared string table, written as its strings come: SST, then CONTINUE records of at most
// kMaxRecordData bytes each. A string's 3-byte header never splits from its first character; a string
// cut at a record boundary carries its compression flag again at the start of the CONTINUE. The two
// counts at the head of the SST are filled in by finish().
class SharedStrings {
public:
    SharedStrings()
    {
        open(0x00FC);
        m_bytes.append(8, '\0');
        m_len = 8;
    }
    quint32 add(const QString &text)
    {
        const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype n = text.size();
        bool wide = false;
        for (qsizetype i = 0; i < n && !wide; ++i) wide = u[i] > 0xFF;
        const int charBytes = wide ? 2 : 1;
        if (m_len + 3 + charBytes > kMaxRecordData) open(0x003C);
        const char head[3] = {char(n & 0xFF), char((n >> 8) & 0xFF), char(wide ? 1 : 0)};
        put(head, 3);
        for (qsizetype i = 0; i < n;) {
            qsizetype room = (kMaxRecordData - m_len) / charBytes;
            if (room <= 0) {
                open(0x003C);
                const char flag = char(wide ? 1 : 0);
                put(&flag, 1);
                room = (kMaxRecordData - m_len) / charBytes;
            }
            const qsizetype k = qMin(room, n - i);
            if (wide) {
                put(reinterpret_cast<const char *>(u + i), k * 2);  // little-endian host
            } else {
                const qsizetype at = m_bytes.size();
                m_bytes.resize(at + k);
                char *p = m_bytes.data() + at;
                for (qsizetype j = 0; j < k; ++j) p[j] = char(u[i + j]);
                m_len += int(k);
            }
            i += k;
        }
        return m_count++;
    }
    // The records, with `references` (every cell that names a string) and the number of strings.
    QByteArray finish(quint32 references)
    {
        close();
        char *p = m_bytes.data() + 4;
        for (quint32 v : {references, m_count})
            for (int i = 0; i < 4; ++i) *p++ = char((v >> (8 * i)) & 0xFF);
        return std::move(m_bytes);
    }

private:
    void put(const char *data, qsizetype n)
    {
        m_bytes.append(data, n);
        m_len += int(n);
    }
    void close()
    {
        m_bytes[m_head + 2] = char(m_len & 0xFF);
        m_bytes[m_head + 3] = char(m_len >> 8);
    }
    void open(quint16 id)
    {
        if (!m_bytes.isEmpty()) close();
        m_head = m_bytes.size();
        const char head[4] = {char(id & 0xFF), char(id >> 8), 0, 0};
        m_bytes.append(head, 4);
        m_len = 0;
    }
    QByteArray m_bytes;
    qsizetype m_head = 0;
    int m_len = 0;  // data bytes of the open record
    quint32 m_count = 0;
};

// The number a numeric column's display text stands for. Plain decimals ("-1234.50") are read
// directly, to the double QString::toDouble gives them; anything else goes through toDouble.
bool cellNumber(const QString &text, double &value)
{
    const qsizetype n = text.size();
    const char16_t *u = reinterpret_cast<const char16_t *>(text.utf16());
    char buf[32];
    if (n > 0 && n < qsizetype(sizeof buf)) {
        qsizetype i = u[0] == u'-' ? 1 : 0;
        bool plain = i < n, dot = false;
        buf[0] = '-';
        for (qsizetype k = i; k < n && plain; ++k) {
            const char16_t c = u[k];
            if (c >= u'0' && c <= u'9')
                buf[k] = char(c);
            else if (c == u'.' && !dot && k > i && k + 1 < n)
                dot = true, buf[k] = '.';
            else
                plain = false;
        }
        if (plain) {
            const auto r = std::from_chars(buf, buf + n, value);
            if (r.ec == std::errc() && r.ptr == buf + n) return true;
        }
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

QByteArray le16(quint16 v) { QByteArray b(2, 0); b[0] = char(v & 0xFF); b[1] = char(v >> 8); return b; }

QByteArray bofData(quint16 type)
{
    Stream s;
    s.u16(0x0600); s.u16(type); s.u16(0x0DBB); s.u16(0x07CC); s.u32(0); s.u32(0x06);
    return s.bytes;
}

QByteArray fontData(bool bold, const QString &name)
{
    Stream s;
    s.u16(220); s.u16(0); s.u16(0x7FFF); s.u16(bold ? 700 : 400); s.u16(0); s.u8(0); s.u8(0); s.u8(134); s.u8(0);
    unicodeString(s, name, true);
    return s.bytes;
}

QByteArray xfData(quint16 font, bool style, quint8 align)
{
    Stream s;
    s.u16(font);
    s.u16(0);                           // General
    s.u16(style ? 0xFFF5 : 0x0001);     // style XF, or a locked cell XF under style 0
    s.u8(quint8(align | 0x20));         // horizontal alignment, vertical bottom
    s.u8(0); s.u8(0);
    s.u8(style ? 0x00 : 0xF8);          // cell XFs set their own attributes
    s.u32(0); s.u32(0); s.u16(0x20C0);  // no borders, automatic pattern colours
    return s.bytes;
}

// Compound file (version 3, 512-byte sectors) with the one stream "Workbook" and no mini stream:
// streams shorter than 4096 bytes belong in the mini stream, so the workbook is padded to 4096.
// The stream is handed over in pieces, written one after the other as they are.
void writeCompoundFile(QIODevice &file, const QList<QByteArray> &pieces)
{
    constexpr quint32 FREESECT = 0xFFFFFFFF, ENDOFCHAIN = 0xFFFFFFFE, FATSECT = 0xFFFFFFFD, DIFSECT = 0xFFFFFFFC;
    qsizetype bytes = 0;
    for (const QByteArray &p : pieces) bytes += p.size();
    if (bytes > qsizetype(0xFFFFFFFFu) - 4096)
        throw std::runtime_error("xls workbook too large");
    const quint32 streamSize = quint32(qMax<qsizetype>(bytes, 4096));
    const quint32 nStream = (streamSize + 511) / 512;
    const quint32 nDir = 1;
    quint32 nFat = 1, nDifat = 0;
    for (;;) {
        nDifat = nFat > 109 ? (nFat - 109 + 126) / 127 : 0;
        const quint32 need = (nStream + nDir + nFat + nDifat + 127) / 128;
        if (need <= nFat) break;
        nFat = need;
    }
    // Sector order: FAT sectors, DIFAT sectors, directory, workbook.
    const quint32 firstDifat = nFat, dirSect = nFat + nDifat, firstStream = dirSect + 1;

    Stream out;
    out.bytes.reserve(qsizetype(512) * (firstStream + 1));
    // Header.
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    out.bytes.append(reinterpret_cast<const char *>(sig), 8);
    out.bytes.append(QByteArray(16, '\0'));          // CLSID
    out.u16(0x003E); out.u16(0x0003); out.u16(0xFFFE); out.u16(9); out.u16(6);
    out.bytes.append(QByteArray(6, '\0'));
    out.u32(0);                                       // directory sectors (0 in version 3)
    out.u32(nFat); out.u32(dirSect); out.u32(0); out.u32(4096);
    out.u32(ENDOFCHAIN); out.u32(0);                  // no mini FAT
    out.u32(nDifat ? firstDifat : ENDOFCHAIN); out.u32(nDifat);
    for (quint32 i = 0; i < 109; ++i) out.u32(i < nFat ? i : FREESECT);
    // FAT.
    QList<quint32> fat(qsizetype(nFat) * 128, FREESECT);
    for (quint32 i = 0; i < nFat; ++i) fat[i] = FATSECT;
    for (quint32 i = 0; i < nDifat; ++i) fat[firstDifat + i] = DIFSECT;
    fat[dirSect] = ENDOFCHAIN;
    for (quint32 i = 0; i < nStream; ++i) fat[firstStream + i] = i + 1 < nStream ? firstStream + i + 1 : ENDOFCHAIN;
    for (quint32 v : fat) out.u32(v);
    // DIFAT sectors: FAT sector numbers after the header's 109, 127 per sector, then the next link.
    quint32 fatIndex = 109;
    for (quint32 d = 0; d < nDifat; ++d) {
        for (int k = 0; k < 127; ++k, ++fatIndex) out.u32(fatIndex < nFat ? fatIndex : FREESECT);
        out.u32(d + 1 < nDifat ? firstDifat + d + 1 : ENDOFCHAIN);
    }
    // Directory: root storage and the workbook stream.
    auto dirEntry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e(128, '\0');
        for (int i = 0; i < name.size(); ++i) {
            e[2 * i] = char(name[i].unicode() & 0xFF);
            e[2 * i + 1] = char(name[i].unicode() >> 8);
        }
        const quint16 nameLen = quint16((name.size() + 1) * 2);
        e[64] = char(nameLen & 0xFF); e[65] = char(nameLen >> 8);
        e[66] = char(type);
        e[67] = 1;  // black
        auto put32 = [&](int at, quint32 v) { for (int i = 0; i < 4; ++i) e[at + i] = char((v >> (8 * i)) & 0xFF); };
        put32(68, 0xFFFFFFFF); put32(72, 0xFFFFFFFF); put32(76, child);
        put32(116, start); put32(120, size);
        out.bytes.append(e);
    };
    dirEntry(QStringLiteral("Root Entry"), 5, 1, ENDOFCHAIN, 0);
    dirEntry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, firstStream, streamSize);
    QByteArray unused(128, '\0');
    for (int i = 68; i < 80; ++i) unused[i] = char(0xFF);
    out.bytes.append(unused);
    out.bytes.append(unused);
    // Workbook sectors, the last one padded.
    auto write = [&file](const QByteArray &b) {
        if (file.write(b) != b.size()) throw std::runtime_error("cannot write xls file");
    };
    write(out.bytes);
    for (const QByteArray &p : pieces) write(p);
    write(QByteArray(qsizetype(nStream) * 512 - bytes, '\0'));
}

QString sheetNameFor(const QString &base, int sheet, int sheets)
{
    QString name;
    for (QChar c : base)
        if (!QStringLiteral("[]:*?/\\").contains(c)) name += c;
    if (name.trimmed().isEmpty()) name = QStringLiteral("Sheet");
    if (sheets > 1) {
        const QString suffix = QStringLiteral("(%1)").arg(sheet + 1);
        name = name.left(31 - suffix.size()) + suffix;
    }
    return name.left(31);
}

} // namespace

void writeXls(const QString &path, const ExportTable &table, const QString &sheetName)
{
    const int nCols = int(qMin<qsizetype>(table.columns.size(), kMaxColumns));
    const int dataPerSheet = kXlsRowsPerSheet - 1;  // the title row repeats on every sheet
    const int nRows = int(table.rows.size());
    const int sheets = qMax(1, (nRows + dataPerSheet - 1) / dataPerSheet);

    // Shared strings. A text equal to the one above it in its column, or seen before in a column
    // whose texts repeat (departments, units, flags), is stored once. A column that keeps bringing
    // new texts (codes, names) stops being looked up: once most of its texts were new, or after
    // kDistinct of them, since hashing every cell of a large export costs more than the file space
    // it saves.
    constexpr qsizetype kDistinct = 4096, kTrial = 256;
    SharedStrings strings;
    quint32 refs = 0;
    struct ColumnStrings {
        QHash<QString, quint32> index;
        QString last;
        quint32 lastIndex = 0;
        qsizetype lookups = 0;
        bool hasLast = false, unique = false;
    };
    QList<ColumnStrings> seen(nCols);
    auto sst = [&](int col, const QString &s) -> quint32 {
        ++refs;
        ColumnStrings &cs = seen[col];
        if (cs.hasLast && cs.last == s) return cs.lastIndex;
        quint32 at;
        if (cs.unique) {
            at = strings.add(s);
        } else {
            ++cs.lookups;
            const auto it = cs.index.constFind(s);
            if (it != cs.index.constEnd()) {
                at = it.value();
            } else {
                at = strings.add(s);
                const qsizetype distinct = cs.index.size() + 1;
                if (distinct >= kDistinct || (distinct >= kTrial && 2 * distinct > cs.lookups)) {
                    cs.unique = true;
                    cs.index = {};
                } else {
                    cs.index.insert(s, at);
                }
            }
        }
        cs.last = s;
        cs.lastIndex = at;
        cs.hasLast = true;
        return at;
    };

    // Cell records of every sheet, written straight into one buffer (LABELSST 14 bytes, NUMBER 18).
    QList<QByteArray> sheetCells(sheets);
    for (int sh = 0; sh < sheets; ++sh) {
        const int first = sh * dataPerSheet, last = qMin(nRows, first + dataPerSheet);
        QByteArray &buf = sheetCells[sh];
        buf.resize(qsizetype(last - first + 1) * nCols * 18);
        char *p = buf.data();
        auto put16 = [&p](quint16 v) { p[0] = char(v & 0xFF); p[1] = char(v >> 8); p += 2; };
        auto put32 = [&p](quint32 v) {
            p[0] = char(v & 0xFF); p[1] = char((v >> 8) & 0xFF); p[2] = char((v >> 16) & 0xFF); p[3] = char(v >> 24);
            p += 4;
        };
        auto label = [&](quint16 row, quint16 col, quint16 xf, quint32 str) {
            put16(0x00FD); put16(10); put16(row); put16(col); put16(xf); put32(str);
        };
        for (int c = 0; c < nCols; ++c) label(0, quint16(c), 16, sst(c, table.columns[c].title));
        for (int r = first; r < last; ++r) {
            const QStringList &row = table.rows[r];
            const quint16 xr = quint16(r - first + 1);
            const int n = qMin(nCols, int(row.size()));
            for (int c = 0; c < n; ++c) {
                const QString &cell = row[c];
                if (cell.isEmpty()) continue;
                double d;
                if (table.columns[c].numeric && cellNumber(cell, d)) {
                    quint64 bits;
                    std::memcpy(&bits, &d, 8);
                    put16(0x0203); put16(14); put16(xr); put16(quint16(c)); put16(17);
                    put32(quint32(bits & 0xFFFFFFFFu)); put32(quint32(bits >> 32));
                    continue;
                }
                label(xr, quint16(c), 15, sst(c, cell));
            }
        }
        buf.truncate(p - buf.data());
    }

    // Workbook globals up to the sheets' BOUNDSHEET records; the shared strings and EOF follow.
    Stream wb;
    wb.record(0x0809, bofData(0x0005));
    wb.record(0x00E1, le16(0x04B0));         // INTERFACEHDR: UTF-16 interface
    wb.record(0x0042, le16(1200));           // CODEPAGE: UTF-16
    {
        Stream w;
        w.u16(0); w.u16(0); w.u16(0x3A98); w.u16(0x2328); w.u16(0x0038); w.u16(0); w.u16(0); w.u16(1); w.u16(0x0258);
        wb.record(0x003D, w.bytes);           // WINDOW1
    }
    const QString fontName = QStringLiteral("宋体");
    for (int i = 0; i < 4; ++i) wb.record(0x0031, fontData(false, fontName));  // fonts 0-3 (4 is never used)
    wb.record(0x0031, fontData(true, fontName));                               // font 5: titles
    for (int i = 0; i < 15; ++i) wb.record(0x00E0, xfData(0, true, 0));        // style XFs
    wb.record(0x00E0, xfData(0, false, 0));   // 15: text cells
    wb.record(0x00E0, xfData(5, false, 2));   // 16: titles, bold and centred
    wb.record(0x00E0, xfData(0, false, 3));   // 17: numbers, right-aligned
    {
        Stream st;
        st.u16(0x8000); st.u8(0); st.u8(0xFF);
        wb.record(0x0293, st.bytes);          // STYLE: Normal
    }
    QList<qsizetype> boundsheetPatch;
    for (int sh = 0; sh < sheets; ++sh) {
        Stream b;
        b.u32(0); b.u16(0);
        unicodeString(b, sheetNameFor(sheetName, sh, sheets), true);
        boundsheetPatch << wb.pos() + 4;
        wb.record(0x0085, b.bytes);
    }
    QList<QByteArray> pieces{QByteArray(), strings.finish(refs), QByteArray("\x0A\x00\x00\x00", 4)};  // globals, SST, EOF
    qsizetype offset = wb.pos() + pieces[1].size() + pieces[2].size();

    // Sheets: their head records, their cells, their tail records; each BOUNDSHEET gets its offset.
    for (int sh = 0; sh < sheets; ++sh) {
        wb.patchU32(boundsheetPatch[sh], quint32(offset));
        Stream head;
        head.record(0x0809, bofData(0x0010));
        const int first = sh * dataPerSheet, last = qMin(nRows, first + dataPerSheet);
        {
            Stream d;
            d.u32(0); d.u32(quint32(last - first + 1)); d.u16(0); d.u16(quint16(nCols)); d.u16(0);
            head.record(0x0200, d.bytes);     // DIMENSIONS
        }
        for (int c = 0; c < nCols; ++c) {
            Stream ci;
            const int chars256 = qBound(256, table.columns[c].width * 256 / 7, 255 * 256);
            ci.u16(quint16(c)); ci.u16(quint16(c)); ci.u16(quint16(chars256)); ci.u16(15); ci.u16(0); ci.u16(0);
            head.record(0x007D, ci.bytes);    // COLINFO
        }
        Stream tail;
        {
            Stream w;
            w.u16(sh == 0 ? 0x06B6 : 0x00B6); w.u16(0); w.u16(0); w.u32(64); w.u16(0); w.u16(0); w.u32(0);
            tail.record(0x023E, w.bytes);     // WINDOW2
        }
        tail.record(0x000A, QByteArray());
        offset += head.pos() + sheetCells[sh].size() + tail.pos();
        pieces << head.bytes << std::move(sheetCells[sh]) << tail.bytes;
    }
    pieces[0] = std::move(wb.bytes);

    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot open xls file");
    writeCompoundFile(f, pieces);
    if (!f.commit())
        throw std::runtime_error("cannot write xls file");
}

} // namespace pelmaro
