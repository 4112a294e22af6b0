// korvane-xlsread <file>: writes the first worksheet of an .xls workbook to stdout as readWorkbookCells
// gives it; exit 0 when the workbook was read whole, 1 otherwise. Korvane runs it for every workbook it
// imports, so that a damaged file that crashes FreeXL ends this process only.
#include "xlsread.h"

#include <cerrno>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    std::string data;
    if (!kv::readWorkbookCells(argv[1], data))
        return 1;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(STDOUT_FILENO, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 1;
        done += static_cast<size_t>(n);
    }
    return 0;
}
