/*
 * Writes a table of strings to a file in the format chosen in a save dialog. dc_excel_01() drives
 * the process: it gets the name, completes the extension, asks before overwriting and calls
 * writeExport(), which selects the writer. The text, csv, HTML and RTF writers build their output
 * piece by piece and pass the encoded bytes to OutFile. Failures travel as exceptions up to
 * dc_excel_01(), which shows one message for them. The new file takes its place only in commit(),
 * so these writers call it last.
 */
#include "export.h"

#include <QDate>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>
#include <stdexcept>

namespace pelmaro {

// The entries must keep the order of ExportFormat, because dc_excel_01() casts the chosen filter's
// position straight to that type.
const char *const kExportFilter =
    "Microsoft Excel(*.xls)|*.xls|文本文件(*.txt)|*.txt|网页(*.htm;*.html)|*.htm;*.html|"
    "Comma Separated Value(*.csv)|*.csv|Rich Text Format(*.rtf)|*.rtf";

namespace {

// Buffered writing through QSaveFile: the old file stays until the new one is complete.
class OutFile {
public:
    explicit OutFile(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot open export file");
        // The extra 4096 bytes leave room for the piece that carries the buffer past the chunk
        // size before it is flushed.
        m_buf.reserve(kChunk + 4096);
    }
    void put(const QByteArray &bytes)
    {
        m_buf.append(bytes);
        if (m_buf.size() >= kChunk) flush();
    }
    void put(const char *text) { put(QByteArray(text)); }
    void commit()
    {
        // The last bytes, less than a chunk, are still in the buffer and must be written before
        // QSaveFile replaces the target.
        flush();
        if (!m_file.commit())
            throw std::runtime_error("cannot write export file");
    }
private:
    void flush()
    {
        // A short write counts as a failure, not just an error result.
        if (!m_buf.isEmpty() && m_file.write(m_buf) != m_buf.size())
            throw std::runtime_error("cannot write export file");
        m_buf.clear();
    }
    static constexpr qsizetype kChunk = 1 << 20;
    QSaveFile m_file;
    QByteArray m_buf;
};

bool isPlainNumber(const QString &s)
{
    if (s.isEmpty()) return false;
    bool ok = false;
    s.toDouble(&ok);
    return ok && !s.contains(QLatin1Char(' '));
}

// Delimited text: a field holding the separator, a quote, CR or LF is quoted, quotes doubled.
void appendDelimited(QString &line, const QString &cell, QChar sep)
{
    // The first pass only decides whether quotes are needed, so an ordinary cell is appended
    // unchanged. With a comma as separator, the cell 5" pipe, steel becomes "5"" pipe, steel".
    bool quote = false;
    for (QChar c : cell) {
        if (c == sep || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            quote = true;
            break;
        }
    }
    if (!quote) {
        line += cell;
        return;
    }
    line += QLatin1Char('"');
    for (QChar c : cell) {
        if (c == QLatin1Char('"')) line += QLatin1Char('"');
        line += c;
    }
    line += QLatin1Char('"');
}

// A spreadsheet opening a csv runs a cell starting with = + - @ as a formula; such text cells
// (not numbers) get a leading apostrophe so a partner's name cannot become a formula.
QString csvSafe(const QString &cell)
{
    if (cell.isEmpty()) return cell;
    const QChar c = cell.front();
    // The number test spares negative amounts: -5 stays as it is, while -A1 becomes '-A1.
    if ((c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@'))
        && !isPlainNumber(cell))
        return QLatin1Char('\'') + cell;
    return cell;
}

void writeDelimited(const QString &path, const ExportTable &table, QChar sep, bool guardFormulas)
{
    OutFile out(path);
    // One encoder serves the whole file. If it is missing, the throw leaves the output uncommitted
    // and an existing file untouched.
    QStringEncoder enc("GB18030");
    if (!enc.isValid())
        throw std::runtime_error("no GB18030 encoder");
    QString line;
    auto emitLine = [&] {
        line += QLatin1String("\r\n");
        // The encoder's result is turned into bytes in this call, so line may be cleared only
        // afterwards.
        out.put(enc.encode(line));
        line.clear();
    };
    for (int c = 0; c < table.columns.size(); ++c) {
        if (c) line += sep;
        // The apostrophe is added before quoting and so ends up inside the quotes, as part of the
        // cell.
        appendDelimited(line, guardFormulas ? csvSafe(table.columns[c].title) : table.columns[c].title, sep);
    }
    emitLine();
    for (const QStringList &row : table.rows) {
        for (int c = 0; c < table.columns.size(); ++c) {
            if (c) line += sep;
            // value() gives an empty string past the end of a short row, so each line has one
            // field per column; surplus cells are ignored.
            const QString cell = row.value(c);
            appendDelimited(line, guardFormulas ? csvSafe(cell) : cell, sep);
        }
        emitLine();
    }
    out.commit();
}

QString htmlEscape(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    // A single pass over the input, so the & of an entity just added is not escaped again.
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        // The page's pre-wrap style breaks the line at LF, so the CR of a CR LF pair is dropped.
        case '\r': break;
        default: out += c;
        }
    }
    return out;
}

void rtfEscape(QByteArray &out, const QString &s)
{
    for (int i = 0; i < s.size(); ++i) {
        const ushort u = s[i].unicode();
        // Backslash and braces are RTF syntax and need a backslash in front to appear as text.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\r') {
            // CR LF is one line break
        } else if (u < 0x20) {
            // other control characters have no place in a cell
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u";
            // RTF takes a signed 16-bit number here, so units above 32767 turn negative: U+FF08 is
            // 65288 and is written as -248. The question mark that follows is the single fallback
            // character announced by uc1 in the header.
            out += QByteArray::number(u > 32767 ? int(u) - 65536 : int(u));
            out += '?';
        }
    }
}

} // namespace

void writeTxt(const QString &path, const ExportTable &table) { writeDelimited(path, table, QLatin1Char('\t'), false); }
void writeCsv(const QString &path, const ExportTable &table) { writeDelimited(path, table, QLatin1Char(','), true); }

void writeHtm(const QString &path, const ExportTable &table, const QString &title)
{
    OutFile out(path);
    QString head = QStringLiteral(
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        "<meta charset=\"utf-8\">\r\n<title>%1</title>\r\n<style>\r\n"
        "table { border-collapse: collapse; }\r\n"
        "th, td { border: 1px solid #808080; padding: 2px 4px; white-space: pre-wrap; }\r\n"
        "th { background: #e0e0e0; }\r\ntd.n { text-align: right; }\r\n</style>\r\n</head>\r\n<body>\r\n<table>\r\n<tr>")
        .arg(htmlEscape(title));
    // Headings are appended after arg() has run, so a %1 inside a heading stays plain text.
    for (const ExportColumn &c : table.columns)
        head += QLatin1String("<th>") + htmlEscape(c.title) + QLatin1String("</th>");
    head += QLatin1String("</tr>\r\n");
    out.put(head.toUtf8());
    QString line;
    for (const QStringList &row : table.rows) {
        line = QStringLiteral("<tr>");
        for (int c = 0; c < table.columns.size(); ++c) {
            line += table.columns[c].numeric ? QLatin1String("<td class=\"n\">") : QLatin1String("<td>");
            line += htmlEscape(row.value(c));
            line += QLatin1String("</td>");
        }
        line += QLatin1String("</tr>\r\n");
        out.put(line.toUtf8());
    }
    out.put("</table>\r\n</body>\r\n</html>\r\n");
    out.commit();
}

void writeRtf(const QString &path, const ExportTable &table)
{
    OutFile out(path);
    out.put("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\r\n"
            "\\paperw16838\\paperh11906\\landscape\\margl720\\margr720\\margt720\\margb720\\f0\\fs20\r\n");
    // The row definition is the same for the whole table, so it is built once and emitRow() puts
    // it in front of each row.
    QByteArray rowDef = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (const ExportColumn &c : table.columns) {
        // cellx wants the right edge of the cell, not its width, so the widths add up. Columns of
        // 100 and 10 pixels end at 1500 and 1800 twips, the second being raised to the minimum of
        // 20 pixels.
        right += qMax(20, c.width) * 15;  // screen pixels to twips
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx";
        rowDef += QByteArray::number(right);
    }
    rowDef += "\r\n";
    QByteArray line;
    auto emitRow = [&](const QStringList &cells, bool bold) {
        line = rowDef;
        for (int c = 0; c < table.columns.size(); ++c) {
            // Only data cells of numeric columns are right-aligned; the bold heading row stays
            // left-aligned throughout.
            line += table.columns[c].numeric && !bold ? "\\pard\\intbl\\qr " : "\\pard\\intbl\\ql ";
            if (bold) line += "\\b ";
            rtfEscape(line, cells.value(c));
            // No space is needed after b0, because the backslash of the cell mark ends the control
            // word.
            if (bold) line += "\\b0";
            line += "\\cell\r\n";
        }
        line += "\\row\r\n";
        out.put(line);
    };
    QStringList titles;
    for (const ExportColumn &c : table.columns) titles << c.title;
    emitRow(titles, true);
    for (const QStringList &row : table.rows) emitRow(row, false);
    out.put("\\pard\\par\r\n}\r\n");
    out.commit();
}

void writeExport(ExportFormat format, const QString &path, const ExportTable &table, const QString &title)
{
    switch (format) {
    case ExportFormat::Xls: writeXls(path, table, title); return;
    case ExportFormat::Txt: writeTxt(path, table); return;
    case ExportFormat::Htm: writeHtm(path, table, title); return;
    case ExportFormat::Csv: writeCsv(path, table); return;
    case ExportFormat::Rtf: writeRtf(path, table); return;
    }
    // Reached only when format holds a value outside the five cases.
    throw std::runtime_error("unknown export format");
}

// Adds the extension only when it is absent, ignoring case: for Csv, list.CSV stays as it is and
// list.txt becomes list.txt.csv. Htm accepts either of its two endings.
QString completeExportName(const QString &fileName, ExportFormat format)
{
    if (format == ExportFormat::Htm) {
        if (fileName.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
            || fileName.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
            return fileName;
        return fileName + QLatin1String(".htm");
    }
    const char *ext = format == ExportFormat::Xls ? ".xls"
                    : format == ExportFormat::Txt ? ".txt"
                    : format == ExportFormat::Csv ? ".csv"
                                                  : ".rtf";
    if (fileName.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
        return fileName;
    return fileName + QLatin1String(ext);
}

void dc_excel_01(const QString &title, ExportDialogState &dialog, const ExportTable &table, const ExportUi &ui,
                 const QDate &today)
{
    const QString info = QStringLiteral("信息框");
    try {
        dialog.title = QStringLiteral("导出");
        dialog.fileName = title + today.toString(QStringLiteral("yyyyMMdd"));
        dialog.filter = QString::fromUtf8(kExportFilter);
        // The callback reports through dialog, whose file name and filter index are read back
        // below. A missing callback is treated like a cancelled dialog.
        if (!ui.saveFile || !ui.saveFile(dialog))
            return;
        // The index counts from 1; this check keeps the cast within the five formats.
        if (dialog.filterIndex < 1 || dialog.filterIndex > 5)
            return;
        const auto format = static_cast<ExportFormat>(dialog.filterIndex);
        const QString path = completeExportName(dialog.fileName, format);
        // The completed name is tested, because typing "list" may meet an existing list.xls.
        // Without an askYesNo callback, an existing file is not overwritten.
        if (QFileInfo::exists(path)
            && !(ui.askYesNo && ui.askYesNo(QStringLiteral("这个文件名已经存在,要覆盖吗?"), QStringLiteral("确认框"))))
            return;
        writeExport(format, path, table, title);
        if (ui.info) ui.info(QStringLiteral("数据导出成功!"), info);
    } catch (...) {
        // Writing the file, no database: any failure is told as the export's.
        if (ui.info) ui.info(QStringLiteral("数据导出时发生错误!"), info);
    }
}

} // namespace pelmaro
