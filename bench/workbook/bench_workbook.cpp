// Time to read a word list: Workbook::open plus Workbook::sheet on a generated
// sheet of ROWS records by 8 columns, as .xlsx (text inline, as openpyxl writes
// it, and in the shared-string table, as Excel writes it) and as .xls. Prints
// the median and the fastest of RUNS reads, in wall-clock time and in the
// CPU time of the process and its children (which a busy machine does not
// inflate).
//
//   bench_workbook [ROWS] [RUNS]      (defaults 10000 and 9)

#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>
#include <vector>

using namespace lirra::workbook;

namespace {
// CPU time of this process and of its finished children (the .xls reader's).
double cpuMs()
{
    double ms = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    QTemporaryDir dir;
    QProcess python;
    python.start(QStringLiteral(LIRRA_PYTHON), {QStringLiteral(LIRRA_WORKBOOK_FIXTURES "/make_workbooks.py"),
                                                dir.path(), QStringLiteral("big"), QString::number(rows)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "could not write the workbooks: %s\n", python.readAllStandardError().constData());
        return 1;
    }

    for (const char* name : {"big.xlsx", "big-shared.xlsx", "big.xls"}) {
        std::vector<double> ms, cpu;
        qsizetype records = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpu0 = cpuMs();
            auto book = Workbook::open(dir.filePath(QString::fromLatin1(name)));
            if (!book) {
                std::fprintf(stderr, "%s: %s\n", name, book.error().c_str());
                return 1;
            }
            auto sheet = book->sheet(QStringLiteral("big"));
            if (!sheet) {
                std::fprintf(stderr, "%s: %s\n", name, sheet.error().c_str());
                return 1;
            }
            ms.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(cpuMs() - cpu0);
            records = sheet->rows.size();
        }
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        std::printf("%-15s %lld records x 8 columns: wall median %.1f ms, fastest %.1f ms; "
                    "CPU median %.1f ms, fastest %.1f ms (%d runs)\n",
                    name, static_cast<long long>(records), ms[ms.size() / 2], ms.front(), cpu[cpu.size() / 2],
                    cpu.front(), runs);
    }
    return 0;
}
