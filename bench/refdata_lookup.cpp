// Speed of the Middle Chinese look-up: the table's first load, and filling a
// 4,000-entry word list (the built-in character list's first 3,800 items,
// 100 words of two characters and 100 texts with a blank: the misses an
// import meets) the way an import does, one MiddleChineseValues per entry.
//
//   build/bench/bench_refdata_lookup [repeats]

#include "refdata/MiddleChineseTable.h"
#include "refdata/ReferenceLists.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace lirra::refdata;

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    QElapsedTimer load;
    load.start();
    const auto& rows = middleChineseRows();
    const double loadMs = load.nsecsElapsed() / 1e6;

    const auto& list = surveyCharacterList();
    QStringList entries;
    for (size_t i = 0; i < list.size() && entries.size() < 3800; ++i)
        entries << list[i].phrase;
    for (int i = 0; entries.size() < 3900; ++i)
        entries << list[static_cast<size_t>(i)].phrase + list[static_cast<size_t>(i) + 1].phrase;
    for (int i = 0; entries.size() < 4000; ++i)
        entries << QStringLiteral(" ") + list[static_cast<size_t>(i)].phrase;

    std::vector<double> times;
    int found = 0;
    for (int r = 0; r < repeats; ++r) {
        found = 0;
        QElapsedTimer t;
        t.start();
        for (const QString& e : entries) {
            const auto v = MiddleChineseValues(e);
            if (v && !v->midIni.isEmpty())
                ++found;
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("table: %zu rows, first load %.1f ms\n", rows.size(), loadMs);
    std::printf("look-up of %lld entries (%d found): median %.3f ms, best %.3f ms, worst %.3f ms over %d runs\n",
                static_cast<long long>(entries.size()), found, times[times.size() / 2], times.front(), times.back(),
                repeats);
    return 0;
}
