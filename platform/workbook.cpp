#include "workbook.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <freexl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {

// Cells travel from the reading process as: row count, column count, then per cell a length and
// its UTF-8 bytes.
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
static bool readSheet(const char *path, std::string &out)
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

// FreeXL can crash on damaged files, so the sheet is read in a child process: a crash there
// becomes the "not a workbook" message instead of taking the program down.
static bool readSheetIsolated(const QByteArray &path, std::string &out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        std::string data;
        const bool ok = readSheet(path.constData(), data);
        size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t n = write(fds[1], data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(ok && done == data.size() ? 0 : 1);
    }
    close(fds[1]);
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) { out.append(buf, static_cast<size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WorkbookSheet::open(const QString &path, QString *error, const QString &failMessage)
{
    m_cells.clear();
    m_columns = 0;
    auto fail = [&] {
        if (error)
            *error = failMessage;
        m_cells.clear();
        m_columns = 0;
        return false;
    };
    if (!QFileInfo(path).isFile())
        return fail();
    std::string data;
    if (!readSheetIsolated(QFile::encodeName(path), data))
        return fail();
    size_t pos = 0;
    auto take = [&](uint32_t &v) {
        if (pos + sizeof v > data.size()) return false;
        std::memcpy(&v, data.data() + pos, sizeof v);
        pos += sizeof v;
        return true;
    };
    uint32_t rows = 0, cols = 0;
    if (!take(rows) || !take(cols))
        return fail();
    m_columns = static_cast<int>(cols);
    for (uint32_t r = 0; r < rows; ++r) {
        QStringList line;
        line.reserve(static_cast<qsizetype>(cols));
        for (uint32_t c = 0; c < cols; ++c) {
            uint32_t len = 0;
            if (!take(len) || pos + len > data.size())
                return fail();
            line << QString::fromUtf8(data.data() + pos, static_cast<qsizetype>(len)).trimmed();
            pos += len;
        }
        m_cells << line;
    }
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
