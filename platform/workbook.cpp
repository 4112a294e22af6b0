#include "workbook.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <freexl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

static QString numberText(double v)
{
    // Whole numbers read as the sheet shows them, without ".0".
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
        return QString::number(static_cast<qlonglong>(v));
    return QString::number(v, 'g', 15);
}

// FreeXL crashes on some damaged workbooks (seen with mutated files). The same reading runs first in
// a child process, so a file that would bring the program down is refused as damaged instead.
static bool readsWithoutCrash(const QByteArray &native)
{
    const pid_t child = fork();
    if (child < 0)
        return true;  // cannot probe: read as before
    if (child == 0) {
        const void *h = nullptr;
        unsigned int sheets = 0, rows = 0;
        unsigned short cols = 0;
        if (freexl_open(native.constData(), &h) == FREEXL_OK && freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets) == FREEXL_OK
            && sheets > 0 && freexl_select_active_worksheet(h, 0) == FREEXL_OK && freexl_worksheet_dimensions(h, &rows, &cols) == FREEXL_OK) {
            FreeXL_CellValue v;
            for (unsigned int r = 0; r < rows; ++r)
                for (unsigned short c = 0; c < cols; ++c)
                    if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                        _exit(0);
        }
        _exit(0);
    }
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited > 60000) {  // a reader stuck for a minute on one file
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        usleep(1000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WorkbookSheet::open(const QString &path, QString *error, const QString &failMessage)
{
    m_cells.clear();
    m_columns = 0;
    const void *handle = nullptr;
    auto fail = [&] {
        if (handle)
            freexl_close(handle);
        if (error)
            *error = failMessage;
        m_cells.clear();
        m_columns = 0;
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    if (!readsWithoutCrash(native))
        return fail();
    if (freexl_open(native.constData(), &handle) != FREEXL_OK)
        return fail();
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets < 1)
        return fail();
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        return fail();
    m_columns = cols;
    m_cells.reserve(static_cast<qsizetype>(rows));
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList line;
        line.reserve(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                return fail();
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            default: break;
            }
            line << text.trimmed();
        }
        m_cells << line;
    }
    freexl_close(handle);
    // The real last row: trailing rows without any text are no data.
    while (!m_cells.isEmpty() && m_cells.last().join(QString()).isEmpty())
        m_cells.removeLast();
    return true;
}

QString WorkbookSheet::cell(int row, int column) const
{
    if (row < 1 || row > m_cells.size())
        return {};
    return m_cells[row - 1].value(column - 1);
}

WorkbookSheet WorkbookSheet::fromRows(const QList<QStringList> &rows)
{
    WorkbookSheet s;
    for (const QStringList &r : rows) {
        QStringList t;
        for (const QString &c : r)
            t << c.trimmed();
        s.m_cells << t;
        s.m_columns = qMax(s.m_columns, static_cast<int>(r.size()));
    }
    return s;
}

QString checkImportPath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("文件所在路径不能为空!");
    if (!QFileInfo(path).isFile())
        return QStringLiteral("路径所指向的文件不存在!");
    if (path.size() < 4 || path.right(3).compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0
        || path.at(path.size() - 4) != QLatin1Char('.'))
        return QStringLiteral("路径所指向的文件不是Excel表!");
    return {};
}

} // namespace kv
