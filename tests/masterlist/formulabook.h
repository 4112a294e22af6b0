#pragma once
// Workbooks as a spreadsheet program writes them, formulas included: the BIFF8 records written
// here by hand (a FORMULA record keeps the result it was saved with, a text result follows it in a
// STRING record; a program that does not calculate saves a formula without one, or with the result
// "empty text", which Excel stores for a formula whose value is ""), numbers in cell formats
// (dates, times, percentages; built-in or by FORMAT records), several sheets, in a compound file
// of 512-byte sectors with the Workbook stream padded to 4096 bytes, as Excel keeps it, or left
// short in the mini stream.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <cstring>

namespace formulabook {

struct Cell {
    enum Kind {
        Empty,
        Text,            // a shared string
        Number,          // in the cell format `code` (0: General)
        Label,           // a text in an old LABEL record: the plain reader leaves the sheet to FreeXL
        Boolean,         // a BOOLERR cell holding TRUE or FALSE
        Error,           // a BOOLERR cell holding an error
        FormulaNumber,
        FormulaText,     // FORMULA, then STRING
        SharedFormulaText,  // FORMULA, SHRFMLA, then STRING
        FormulaBoolean,
        FormulaError,
        FormulaEmptyText,  // =1+2 as a program that does not calculate saves it: "empty text", no STRING
        FormulaEmptyString,  // =IF(...,"",...) as Excel saves its value "": "empty text" as well
        FormulaNoResult  // FORMULA saved without its result: no STRING follows
    };
    Kind kind = Empty;
    QString text;
    double number = 0;
    int code = 0;  // boolean 0/1, the error code (0x07 #DIV/0!, 0x2A #N/A, ...), a number's format (typed or a formula's)
};

inline Cell make(Cell::Kind kind, const QString &text = {}, double number = 0, int code = 0)
{
    Cell c;
    c.kind = kind;
    c.text = text;
    c.number = number;
    c.code = code;
    return c;
}
inline Cell text(const QString &t) { return make(Cell::Text, t); }
inline Cell number(double v) { return make(Cell::Number, {}, v); }
// A number in the number format `format`: built-in (14 a date, 20 a time, 9 a percentage, ...) or
// one of the book's FORMAT records.
inline Cell formatted(double v, int format) { return make(Cell::Number, {}, v, format); }
inline Cell label(const QString &t) { return make(Cell::Label, t); }
inline Cell formula(double result) { return make(Cell::FormulaNumber, {}, result); }
// A formula whose number result shows in the cell format `format`, as formatted() for a typed one.
inline Cell formula(double result, int format) { return make(Cell::FormulaNumber, {}, result, format); }
inline Cell formula(const QString &result) { return make(Cell::FormulaText, result); }
inline Cell sharedFormula(const QString &result) { return make(Cell::SharedFormulaText, result); }
inline Cell formulaBool(bool v) { return make(Cell::FormulaBoolean, {}, 0, v ? 1 : 0); }
inline Cell formulaError(int code) { return make(Cell::FormulaError, {}, 0, code); }
inline Cell uncalculated() { return make(Cell::FormulaEmptyText); }
inline Cell emptyString() { return make(Cell::FormulaEmptyString); }
inline Cell formulaNoResult() { return make(Cell::FormulaNoResult); }
inline Cell boolean(bool v) { return make(Cell::Boolean, {}, 0, v ? 1 : 0); }
inline Cell error(int code) { return make(Cell::Error, {}, 0, code); }

class Bytes {
public:
    QByteArray b;
    void u8(int v) { b.append(char(v & 0xFF)); }
    void u16(int v) { u8(v); u8(v >> 8); }
    void u32(quint32 v) { u16(int(v & 0xFFFF)); u16(int(v >> 16)); }
    void f64(double d)
    {
        quint64 v;
        std::memcpy(&v, &d, 8);
        u32(quint32(v));
        u32(quint32(v >> 32));
    }
    // A string of 16-bit characters with its option byte (compressed when every one fits a byte).
    void chars(const QString &t)
    {
        bool wide = false;
        for (QChar c : t)
            wide = wide || c.unicode() > 0xFF;
        u8(wide ? 1 : 0);
        for (QChar c : t) {
            if (wide)
                u16(c.unicode());
            else
                u8(c.unicode());
        }
    }
    void record(int type, const Bytes &data)
    {
        u16(type);
        u16(int(data.b.size()));
        b.append(data.b);
    }
};

constexpr int kGeneralXf = 15;

// What a workbook holds besides its first sheet's cells: the sheets' names (the first is the one
// read; the others get a text cell each), FORMAT records, the date system, charts.
struct Book {
    QStringList sheets{QStringLiteral("Sheet1")};
    QList<QPair<int, QString>> formats;  // index, format code
    bool date1904 = false;
    bool charts = false;  // a chart embedded in each sheet, after its cells
};

// A chart embedded in a sheet as Excel writes one: its own substream (BOF of a chart, chart
// records, EOF) inside the sheet's, whose records go on after it.
inline void embeddedChart(Bytes &s)
{
    Bytes bof;
    bof.u16(0x0600); bof.u16(0x0020); bof.u16(0x0DBB); bof.u16(0x07CC); bof.u32(0); bof.u32(6);
    s.record(0x0809, bof);
    Bytes units;
    units.u16(0);
    s.record(0x1001, units);  // Units
    Bytes chart;
    chart.u32(0); chart.u32(0); chart.u32(0x01E00000); chart.u32(0x01200000);
    s.record(0x1002, chart);  // Chart: position and size
    s.record(0x1033, Bytes());  // Begin
    s.record(0x1034, Bytes());  // End
    s.record(0x000A, Bytes());
    Bytes window;
    window.u16(0x06B6); window.u16(0); window.u16(0); window.u16(0x40); window.u16(0); window.u16(0); window.u16(0); window.u32(0);
    s.record(0x023E, window);  // the sheet's WINDOW2, after the chart
}

// A formula's result field and its expression (a constant of the result: the reader reads only
// the result).
inline void formulaRecord(Bytes &s, int row, int column, const Cell &c, int xf = kGeneralXf)
{
    Bytes f;
    f.u16(row);
    f.u16(column);
    f.u16(xf);
    Bytes rgce;
    switch (c.kind) {
    case Cell::FormulaNumber:
        f.f64(c.number);
        rgce.u8(0x1F);  // ptgNum
        rgce.f64(c.number);
        break;
    case Cell::FormulaBoolean:
    case Cell::FormulaError:
        f.u8(c.kind == Cell::FormulaBoolean ? 1 : 2);
        f.u8(0);
        f.u8(c.code);
        f.u8(0); f.u8(0); f.u8(0);
        f.u16(0xFFFF);
        rgce.u8(c.kind == Cell::FormulaBoolean ? 0x1D : 0x1C);  // ptgBool, ptgErr
        rgce.u8(c.code);
        break;
    case Cell::FormulaEmptyText:
    case Cell::FormulaEmptyString:
        f.u8(3);
        for (int i = 0; i < 5; ++i)
            f.u8(0);
        f.u16(0xFFFF);
        if (c.kind == Cell::FormulaEmptyString) {
            rgce.u8(0x17);  // ptgStr ""
            rgce.u8(0);
            rgce.u8(0);
            break;
        }
        rgce.u8(0x1E);  // ptgInt 1, ptgInt 2, ptgAdd
        rgce.u16(1);
        rgce.u8(0x1E);
        rgce.u16(2);
        rgce.u8(0x03);
        break;
    default:  // text, no result
        f.u8(0);
        for (int i = 0; i < 5; ++i)
            f.u8(0);
        f.u16(0xFFFF);
        rgce.u8(0x17);  // ptgStr
        rgce.u8(int(c.text.size()));
        rgce.chars(c.text);
        break;
    }
    f.u16(c.kind == Cell::SharedFormulaText ? 0x0008 : 0);  // fShrFmla
    f.u32(0);
    if (c.kind == Cell::SharedFormulaText) {
        f.u16(5);
        f.u8(0x01);  // ptgExp: the shared formula at this cell
        f.u16(row);
        f.u16(column);
    } else {
        f.u16(int(rgce.b.size()));
        f.b.append(rgce.b);
    }
    s.record(0x0006, f);
    if (c.kind == Cell::SharedFormulaText) {
        Bytes sh;
        sh.u16(row); sh.u16(row); sh.u8(column); sh.u8(column);
        sh.u8(0); sh.u8(1);
        sh.u16(int(rgce.b.size()));
        sh.b.append(rgce.b);
        s.record(0x04BC, sh);
    }
    if (c.kind == Cell::FormulaText || c.kind == Cell::SharedFormulaText) {
        Bytes str;
        str.u16(int(c.text.size()));
        str.chars(c.text);
        s.record(0x0207, str);
    }
}

// The Workbook stream: globals (code page, date system, number formats, cell formats, the sheets,
// the shared strings), then the first sheet with its dimensions and cells, then the other sheets,
// each with its name in cell A1.
inline QByteArray workbookStream(const QList<QList<Cell>> &rows, bool pad = true, const Book &book = {})
{
    QList<QString> strings;
    QList<int> numberFormats;  // the cell formats after General, one per number format used
    int columns = 0;
    for (const auto &r : rows) {
        columns = qMax(columns, int(r.size()));
        for (const Cell &c : r) {
            if (c.kind == Cell::Text && !strings.contains(c.text))
                strings << c.text;
            if ((c.kind == Cell::Number || c.kind == Cell::FormulaNumber) && c.code != 0 && !numberFormats.contains(c.code))
                numberFormats << c.code;
        }
    }
    for (const QString &name : book.sheets.mid(1))
        if (!strings.contains(name))
            strings << name;
    auto xfOf = [&](const Cell &c) {
        return (c.kind == Cell::Number || c.kind == Cell::FormulaNumber) && c.code != 0 ? kGeneralXf + 1 + int(numberFormats.indexOf(c.code)) : kGeneralXf;
    };
    Bytes s;
    Bytes bof;
    bof.u16(0x0600); bof.u16(0x0005); bof.u16(0x0DBB); bof.u16(0x07CC); bof.u32(0); bof.u32(6);
    s.record(0x0809, bof);
    Bytes cp;
    cp.u16(1200);
    s.record(0x0042, cp);
    Bytes dateMode;
    dateMode.u16(book.date1904 ? 1 : 0);
    s.record(0x0022, dateMode);
    Bytes font;
    font.u16(200); font.u16(0); font.u16(0x7FFF); font.u16(400); font.u16(0); font.u8(0); font.u8(0); font.u8(0); font.u8(0);
    font.u8(5); font.chars(QStringLiteral("Arial"));
    for (int i = 0; i < 5; ++i)
        s.record(0x0031, font);
    for (const auto &f : book.formats) {
        Bytes format;
        format.u16(f.first);
        format.u16(int(f.second.size()));
        format.chars(f.second);
        s.record(0x041E, format);
    }
    for (int i = 0; i <= kGeneralXf + numberFormats.size(); ++i) {
        Bytes xf;
        xf.u16(0);
        xf.u16(i > kGeneralXf ? numberFormats[i - kGeneralXf - 1] : 0);
        xf.u16(i < kGeneralXf ? 0xFFF5 : 0x0001);
        for (int k = 0; k < 14; ++k)
            xf.u8(0);
        s.record(0x00E0, xf);
    }
    QList<qsizetype> sheetPointers;
    for (const QString &name : book.sheets) {
        sheetPointers << s.b.size() + 4;
        Bytes sheet;
        sheet.u32(0);
        sheet.u8(0);
        sheet.u8(0);
        sheet.u8(int(name.size()));
        sheet.chars(name);
        s.record(0x0085, sheet);
    }
    Bytes sst;
    sst.u32(quint32(strings.size()));
    sst.u32(quint32(strings.size()));
    for (const QString &t : strings) {
        sst.u16(int(t.size()));
        sst.chars(t);
    }
    s.record(0x00FC, sst);
    s.record(0x000A, Bytes());

    auto sheetStarts = [&](int index) {
        const quint32 at = quint32(s.b.size());
        for (int i = 0; i < 4; ++i)
            s.b[sheetPointers[index] + i] = char((at >> (8 * i)) & 0xFF);
        Bytes sbof;
        sbof.u16(0x0600); sbof.u16(0x0010); sbof.u16(0x0DBB); sbof.u16(0x07CC); sbof.u32(0); sbof.u32(6);
        s.record(0x0809, sbof);
    };
    sheetStarts(0);
    Bytes dim;
    dim.u32(0); dim.u32(quint32(rows.size())); dim.u16(0); dim.u16(columns); dim.u16(0);
    s.record(0x0200, dim);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const Cell &cell = rows[r][c];
            Bytes d;
            d.u16(r);
            d.u16(c);
            switch (cell.kind) {
            case Cell::Empty:
                break;
            case Cell::Text:
                d.u16(kGeneralXf);
                d.u32(quint32(strings.indexOf(cell.text)));
                s.record(0x00FD, d);
                break;
            case Cell::Label:
                d.u16(kGeneralXf);
                d.u16(int(cell.text.size()));
                d.chars(cell.text);
                s.record(0x0204, d);
                break;
            case Cell::Number:
                d.u16(xfOf(cell));
                d.f64(cell.number);
                s.record(0x0203, d);
                break;
            case Cell::Boolean:
            case Cell::Error:
                d.u16(kGeneralXf);
                d.u8(cell.code);
                d.u8(cell.kind == Cell::Error ? 1 : 0);
                s.record(0x0205, d);
                break;
            default:
                formulaRecord(s, r, c, cell, xfOf(cell));
                break;
            }
        }
    }
    if (book.charts)
        embeddedChart(s);
    s.record(0x000A, Bytes());
    for (int i = 1; i < book.sheets.size(); ++i) {
        sheetStarts(i);
        Bytes otherDim;
        otherDim.u32(0); otherDim.u32(1); otherDim.u16(0); otherDim.u16(1); otherDim.u16(0);
        s.record(0x0200, otherDim);
        Bytes d;
        d.u16(0); d.u16(0); d.u16(kGeneralXf);
        d.u32(quint32(strings.indexOf(book.sheets[i])));
        s.record(0x00FD, d);
        if (book.charts)
            embeddedChart(s);
        s.record(0x000A, Bytes());
    }
    if (pad && s.b.size() < 4096)
        s.b.append(4096 - s.b.size(), '\0');  // Excel's padding: the stream never goes to the mini stream
    return s.b;
}

// The compound file: header, allocation table, directory (root and Workbook), then the stream; a
// stream shorter than 4096 bytes goes into the mini stream (64-byte sectors held in the root's
// stream, chained by the mini allocation table), as the format requires.
inline QByteArray compoundFile(const QByteArray &stream)
{
    const bool mini = stream.size() < 4096;
    const int miniSectors = mini ? int((stream.size() + 63) / 64) : 0;
    const QByteArray body = mini ? stream + QByteArray(miniSectors * 64 - stream.size(), '\0') : stream;
    const int bodySectors = int((body.size() + 511) / 512);
    const int extra = mini ? 1 : 0;  // the mini allocation table's sector
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + 1 + extra + bodySectors)
        ++fatSectors;
    const int dirSector = fatSectors, miniFatSector = fatSectors + 1, firstBody = fatSectors + 1 + extra;
    Bytes h;
    h.b.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.b.append(16, '\0');
    h.u16(0x003E); h.u16(3); h.u16(0xFFFE); h.u16(9); h.u16(6);
    h.b.append(6, '\0');
    h.u32(0); h.u32(quint32(fatSectors)); h.u32(quint32(dirSector)); h.u32(0); h.u32(4096);
    h.u32(mini ? quint32(miniFatSector) : 0xFFFFFFFE); h.u32(quint32(extra)); h.u32(0xFFFFFFFE); h.u32(0);
    for (int i = 0; i < 109; ++i)
        h.u32(i < fatSectors ? quint32(i) : 0xFFFFFFFF);
    Bytes fat;
    for (int i = 0; i < fatSectors; ++i)
        fat.u32(0xFFFFFFFD);
    fat.u32(0xFFFFFFFE);
    if (mini)
        fat.u32(0xFFFFFFFE);
    for (int i = 0; i < bodySectors; ++i)
        fat.u32(i + 1 < bodySectors ? quint32(firstBody + i + 1) : 0xFFFFFFFE);
    while (fat.b.size() < fatSectors * 512)
        fat.u32(0xFFFFFFFF);
    Bytes miniFat;
    if (mini) {
        for (int i = 0; i < 128; ++i)
            miniFat.u32(i + 1 < miniSectors ? quint32(i + 1) : i + 1 == miniSectors ? 0xFFFFFFFE : 0xFFFFFFFF);
    }
    auto entry = [](Bytes &d, const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        const qsizetype at = d.b.size();
        for (QChar c : name)
            d.u16(c.unicode());
        d.b.append(64 - (d.b.size() - at), '\0');
        d.u16(name.isEmpty() ? 0 : int(name.size() + 1) * 2);
        d.u8(type);
        d.u8(1);
        d.u32(0xFFFFFFFF); d.u32(0xFFFFFFFF); d.u32(child);
        d.b.append(16 + 4 + 8 + 8, '\0');
        d.u32(start);
        d.u32(size);
        d.u32(0);
    };
    Bytes dir;
    entry(dir, QStringLiteral("Root Entry"), 5, 1, mini ? quint32(firstBody) : 0xFFFFFFFE, mini ? quint32(body.size()) : 0);
    entry(dir, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, mini ? 0 : quint32(firstBody), quint32(stream.size()));
    entry(dir, QString(), 0, 0xFFFFFFFF, 0, 0);
    entry(dir, QString(), 0, 0xFFFFFFFF, 0, 0);
    QByteArray out = h.b + fat.b + dir.b + miniFat.b + body;
    out.append(512 * (fatSectors + 2 + extra + bodySectors) - out.size(), '\0');
    return out;
}

// Writes the workbook; row 1 of `rows` is the header. `pad`: as Excel, the stream padded out of the
// mini stream; without it a small workbook's stream is kept there, as other programs write it.
inline QString write(const QString &path, const QList<QList<Cell>> &rows, bool pad = true, const Book &book = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(compoundFile(workbookStream(rows, pad, book)));
    return path;
}

// A row of texts (empty texts stay empty cells).
inline QList<Cell> texts(const QStringList &t)
{
    QList<Cell> out;
    for (const QString &s : t)
        out << (s.isEmpty() ? Cell{} : text(s));
    return out;
}

} // namespace formulabook
