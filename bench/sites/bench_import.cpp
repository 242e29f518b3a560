// Word-list import speed on a file database:
//  - creating the built-in tables the first time a built-in list is chosen;
//  - importing the built-in character list into a new site;
//  - reading and importing a 10,000-row workbook (.xlsx and .xls).
//
//   bench_import [ROWS]

#include "bench/BenchSite.h"
#include "base/core/Startup.h"
#include "cli/ShippedData.h"
#include "sites/BuiltinLists.h"
#include "sites/ReferenceData.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace lirra;

namespace {

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString home = dir.path() + QLatin1Char('/');
    // The shipped database file must exist in the temporary folder before AppCore is built on that
    // folder. A startup that asks to exit ends the benchmark.
    if (!store::createShippedDatabase(home + store::kDatabaseFileName, cli::shippedReferenceData()))
        return 1;
    app::AppCore core(home);
    if (app::runStartup(core).exitProgram)
        return 1;
    (void)sites::middleChineseLookup()(QStringLiteral("東"));   // load the reference table outside the timings

    QElapsedTimer t;
    t.start();
    // Only the first call creates the tables, so this timing is taken once.
    auto made = sites::ensureBuiltinTables(core.data(), sites::builtinListData());
    std::printf("built-in tables created:            %8.1f ms\n", bench::lapMs(t));
    // Failure is checked after the time is printed, so a failed creation still reports its time.
    if (!made || !sites::createSite(core, bench::speaker(QStringLiteral("chars"))))
        return 1;
    t.restart();
    auto chars = sites::readBuiltinTable(core.data(), sites::kCharacterTable);
    sites::ImportOptions options;
    // The same options, Middle Chinese look-up included, are reused for the two workbook imports
    // below.
    options.middleChinese = sites::middleChineseLookup();
    auto r = sites::importWordList(core, *chars, options);
    // A failed import prints -1 rows.
    std::printf("character list imported (%d rows): %8.1f ms\n", r ? r->imported : -1, bench::lapMs(t));

    // Both formats get identical rows, with the item alternating by row. For example, row 3 takes
    // "東西"[3 % 2], which is "西".
    const QString script = QStringLiteral(R"(
import sys, openpyxl, xlwt
n = int(sys.argv[2])
header = ["id", "字项", "义项", "读音", "备注"]
def row(i): return [i, "東西"[i % 2], "义项%d" % i, "tʰuŋ⁵⁵ si²¹", "备注"]
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "list"; ws.append(header)
for i in range(1, n + 1): ws.append(row(i))
wb.save(sys.argv[1] + ".xlsx")
wb = xlwt.Workbook(encoding="utf-8"); ws = wb.add_sheet("list")
for j, v in enumerate(header): ws.write(0, j, v)
for i in range(1, n + 1):
    for j, v in enumerate(row(i)): ws.write(i, j, v)
wb.save(sys.argv[1] + ".xls")
)");
    QProcess py;
    // The script receives the base path home + "big" and the row count as sys.argv[1] and
    // sys.argv[2].
    py.start(QStringLiteral(LIRRA_PYTHON), {QStringLiteral("-c"), script, home + QStringLiteral("big"), QString::number(rows)});
    // The script is given up to ten minutes.
    if (!py.waitForFinished(600000) || py.exitCode() != 0)
        return 1;
    for (const char* ext : {".xlsx", ".xls"}) {
        // ext + 1 skips the dot, so the sites are named "bigxlsx" and "bigxls".
        if (!sites::createSite(core, bench::speaker(QStringLiteral("big") + QLatin1String(ext + 1))))
            return 1;
        t.restart();
        auto book = workbook::Workbook::open(home + QStringLiteral("big") + QLatin1String(ext));
        auto sheet = book ? book->sheet(QStringLiteral("list")) : Result<workbook::Sheet>(fail("no book"));
        const double read = bench::lapMs(t);
        // Automatic numbering is turned off for both workbook imports.
        options.autoNumber = false;
        auto imported = sheet ? sites::importWordList(core, sites::SourceTable{sheet->header, sheet->rows}, options)
                              : Result<sites::ImportReport>(fail(sheet.error()));
        const double write = bench::lapMs(t);
        std::printf("%-5s workbook, %d rows: read %6.1f ms + import %6.1f ms = %6.1f ms%s\n", ext, rows, read, write,
                    read + write, imported ? "" : " (failed)");
    }
    return 0;
}
