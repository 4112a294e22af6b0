#pragma once
// Grid export: the writers for xls, txt, htm, csv and rtf, and dc_excel_01, the export dialog every
// list's 导出 button runs. The library knows no grid and no dialog widget: the caller hands over a
// table of display strings and the few dialog calls it needs.

#include "package/pelmaro.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace pelmaro {

struct ExportColumn {
    QString title;
    bool numeric = false;  // cells that read as numbers are written as numbers where the format has them
    int width = 90;        // pixels on screen; the xls column width follows it
};

// The grid as the user sees it: visible columns in display order, every row in display order.
struct ExportTable {
    QList<ExportColumn> columns;
    QList<QStringList> rows;  // one display string per column; empty string = empty cell
};

enum class ExportFormat { Xls = 1, Txt = 2, Htm = 3, Csv = 4, Rtf = 5 };

// Each writer replaces the file; it throws std::runtime_error when the file cannot be written.
PELMARO_API void writeXls(const QString &path, const ExportTable &table, const QString &sheetName = QString());
PELMARO_API void writeTxt(const QString &path, const ExportTable &table);
PELMARO_API void writeHtm(const QString &path, const ExportTable &table, const QString &title = QString());
PELMARO_API void writeCsv(const QString &path, const ExportTable &table);
PELMARO_API void writeRtf(const QString &path, const ExportTable &table);
PELMARO_API void writeExport(ExportFormat format, const QString &path, const ExportTable &table,
                             const QString &title = QString());

// Rows per sheet of an xls workbook (Excel 97-2003 holds 65536 rows); the title row repeats on
// every further sheet.
inline constexpr int kXlsRowsPerSheet = 65536;

// The state of the caller's save dialog, kept between uses as the form's dialog component kept it.
struct ExportDialogState {
    QString title;
    QString fileName;
    QString filter;
    int filterIndex = 1;  // 1-based
    QString folder;
};

// What dc_excel_01 asks of its caller: the save dialog and the two message boxes.
struct ExportUi {
    std::function<bool(ExportDialogState &)> saveFile;                       // false = cancelled
    std::function<void(const QString &text, const QString &caption)> info;    // information icon, OK
    std::function<bool(const QString &text, const QString &caption)> askYesNo;  // true = Yes
};

PELMARO_API extern const char *const kExportFilter;

// The file name for a format, with the format's extension added when it lacks it.
PELMARO_API QString completeExportName(const QString &fileName, ExportFormat format);

// The export of a list grid: dialog, extension, overwrite question, writing, messages.
// `today` is the date in the proposed file name (the caller's clock).
PELMARO_API void dc_excel_01(const QString &title, ExportDialogState &dialog, const ExportTable &table,
                             const ExportUi &ui, const QDate &today);

} // namespace pelmaro
