// Feeds arbitrary bytes to the .xlsx reader as a file: the zip, the package
// relationships, the workbook, shared strings and styles, and every sheet read
// into its table. Only zips are taken (an .xls goes to FreeXL in a child
// process, fuzzed no further here). The limits are small so that one input
// stays fast; a reader that ignored them would show as a slow or large input.

#include "workbook/Workbook.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::string& scratchFile()
{
    static const std::string path = [] {
        char name[] = "/tmp/lirra-fuzz-xlsx-XXXXXX.xlsx";
        const int fd = ::mkstemps(name, 5);
        if (fd < 0)
            std::abort();
        ::close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 'P' || data[1] != 'K' || data[2] != 3 || data[3] != 4)
        return 0;
    const std::string& path = scratchFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    lirra::workbook::Limits limits;
    limits.maxPartBytes = 4 * 1024 * 1024;
    limits.maxCells = 100'000;
    auto book = lirra::workbook::Workbook::open(QString::fromStdString(path), limits);
    if (!book)
        return 0;
    for (const QString& name : book->sheetNames()) {
        auto sheet = book->sheet(name);
        if (!sheet)
            continue;
        // The table shape the import relies on.
        if (sheet->rows.size() * sheet->header.size() > limits.maxCells)
            std::abort();
        for (const QStringList& row : sheet->rows)
            if (row.size() != sheet->header.size())
                std::abort();
    }
    return 0;
}
