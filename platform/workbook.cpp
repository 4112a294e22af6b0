/*
 * Reading a sheet runs in two stages: a child process turns the workbook into one byte stream, and
 * the parent takes that from a pipe and unpacks it into rows of trimmed texts. The stream holds
 * the row and column counts, then for each cell, row by row, a 32-bit length and its UTF-8 bytes,
 * or a reserved mark with no bytes after it. Lookups answer from the unpacked rows, with formulas
 * lacking a value kept apart in m_noValue. Texts are stored from index 0, while callers and the
 * keys of m_noValue count from 1.
 */
#include "workbook.h"
#include "xlsread.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kv {

// Reads everything the child writes into the pipe, then reaps it; true when it ended normally with 0.
static bool collect(pid_t pid, int fd, std::string &out)
{
    char buf[65536];
    // The pipe is emptied before the wait: a child with more to write than the pipe holds blocks
    // until it is read, so waiting first could leave both stuck.
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) { out.append(buf, static_cast<size_t>(n)); continue; }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    // A child ended by a signal fails WIFEXITED, so what it wrote before a crash is not taken for
    // a whole sheet.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// korvane-xlsread beside the running program, or empty.
static std::string readerProgram()
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating NUL, hence the explicit length.
    std::string path(self, static_cast<size_t>(n));
    path.resize(path.rfind('/') + 1);
    path += "korvane-xlsread";
    return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// A damaged file can crash FreeXL (which reads what the plain reader leaves to it), so the sheet is
// read in another process: a crash there becomes the "not a workbook" message instead of taking the
// program down. That process is korvane-xlsread, started fresh (cheap: nothing of this process is
// copied); without it, a fork of this process.
static bool readSheetIsolated(const QByteArray &path, std::string &out)
{
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of started programs; a stray copy of the
    // write end would keep the reading loop from seeing the end. The copy made on the reader's
    // standard output stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    static const std::string reader = readerProgram();
    if (!reader.empty()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        char *const argv[] = {const_cast<char *>(reader.c_str()), const_cast<char *>(path.constData()), nullptr};
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent's write end has to go before collect, or read would wait for an end of file
        // that cannot come.
        close(fds[1]);
        if (failed != 0) {
            close(fds[0]);
            return false;
        }
        return collect(pid, fds[0], out);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        std::string data;
        const bool ok = readWorkbookCells(path.constData(), data);
        size_t done = 0;
        while (ok && done < data.size()) {
            const ssize_t n = write(fds[1], data.data() + done, data.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        // _exit skips the exit handlers and buffered output copied from the parent. Status 0 needs
        // every byte written, so a cut stream counts as failure.
        _exit(ok && done == data.size() ? 0 : 1);
    }
    close(fds[1]);
    return collect(pid, fds[0], out);
}

QString trimBlanks(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return from == 0 && to == text.size() ? text : text.mid(from, to - from);
}

// With the row in the upper half, keys sort by row, then column, which firstUncalculated relies
// on.
static quint64 cellKey(int row, int column) { return quint64(row) << 32 | quint32(column); }

bool WorkbookSheet::open(const QString &path, QString *error, const QString &failMessage)
{
    m_cells.clear();
    m_columns = 0;
    m_noValue.clear();
    // Rows are added while the stream is still being checked, so a failure halfway must clear them
    // again.
    auto fail = [&] {
        if (error)
            *error = failMessage;
        m_cells.clear();
        m_columns = 0;
        m_noValue.clear();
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
        // Texts of any length leave the next number unaligned (a first text of 3 bytes puts it at
        // offset 15), so it is copied out.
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
            if (!take(len))
                return fail();
            // The marks stand where a length would, so they are tested before len is used as one;
            // the empty text keeps later columns in place.
            if (len == kNoResult || len == kUncalculated) {
                m_noValue.insert(cellKey(int(r) + 1, int(c) + 1), len == kUncalculated);
                line << QString();
                continue;
            }
            if (pos + len > data.size())
                return fail();
            line << trimBlanks(QString::fromUtf8(data.data() + pos, static_cast<qsizetype>(len)));
            pos += len;
        }
        m_cells << line;
    }
    // The real last row: trailing rows without any text (or formula) are no data.
    auto noData = [&](int row) {
        if (!m_cells[row - 1].join(QString()).isEmpty())
            return false;
        for (int c = 1; c <= m_columns; ++c)
            if (m_noValue.contains(cellKey(row, c)))
                return false;
        return true;
    };
    // Blank rows in between stay, so row numbers match the sheet: with data in rows 1, 2 and 4 of
    // 6, rows 6 and 5 go and 3 remains.
    while (!m_cells.isEmpty() && noData(int(m_cells.size())))
        m_cells.removeLast();
    return true;
}

QString WorkbookSheet::cell(int row, int column) const
{
    if (row < 1 || row > m_cells.size())
        return {};
    // value gives an empty text for a column outside the row, including column 0.
    return m_cells[row - 1].value(column - 1);
}

bool WorkbookSheet::hasValue(int row, int column) const
{
    // Blank cells and positions outside the sheet count as having a value.
    return m_noValue.isEmpty() || !m_noValue.contains(cellKey(row, column));
}

bool WorkbookSheet::firstUncalculated(int fromRow, int *row, int *column) const
{
    // The hash has no order, so every entry is looked at for the smallest key; all ones means none
    // found, and row and column are then left untouched.
    quint64 first = ~quint64(0);
    for (auto it = m_noValue.cbegin(); it != m_noValue.cend(); ++it)
        if (it.value() && it.key() >> 32 >= quint64(fromRow))
            first = qMin(first, it.key());
    if (first == ~quint64(0))
        return false;
    *row = int(first >> 32);
    *column = int(first & 0xFFFFFFFFu);
    return true;
}

QString WorkbookSheet::noValueMessage(int row, int column) const
{
    QString letters;
    // Column letters have no zero digit, hence the c - 1: 28 gives B, then 27 / 26 = 1 gives A, so
    // "AB"; 26 gives just Z.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    // A workbook saved uncalculated holds no value for any formula: recalculating it, or pasting
    // its formulas as values, gives them one.
    const QString message = m_noValue.value(cellKey(row, column))
        ? QStringLiteral("Excel表第%1行第%2列(%3)的公式没有计算结果,这个文件里的公式都没有计算过,请在Excel中重新计算并保存,"
                         "或者把公式粘贴为数值后再导入!")
        : QStringLiteral("Excel表第%1行第%2列(%3)的公式没有保存计算结果,请在Excel中打开这个文件,重新计算并保存后再导入!");
    return message.arg(QString::number(row), QString::number(column), letters + QString::number(row));
}

// Unlike open, this keeps trailing blank rows and marks no formulas; the column count is that of
// the longest row.
WorkbookSheet WorkbookSheet::fromRows(const QList<QStringList> &rows)
{
    WorkbookSheet s;
    for (const QStringList &r : rows) {
        QStringList t;
        for (const QString &c : r)
            t << trimBlanks(c);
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
    // The length test comes first because it guards the look at the fourth character from the end.
    // Only the name is judged here; open finds out whether the content is a workbook.
    if (path.size() < 4 || path.right(3).compare(QLatin1String("xls"), Qt::CaseInsensitive) != 0
        || path.at(path.size() - 4) != QLatin1Char('.'))
        return QStringLiteral("路径所指向的文件不是Excel表!");
    return {};
}

} // namespace kv
