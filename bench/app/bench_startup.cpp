// Time from program start (after the splash) to the main window's first paint:
// open the database, run the start-up sequence, build the window, paint it.
//
//   bench_startup HOME [RUNS]      (HOME made with `lirra-cli --home HOME init`)

#include "base/core/ProgramFolder.h"
#include "base/core/Startup.h"
#include "base/ui/AppContext.h"
#include "app/windows/TForm_DSWMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lirra;

namespace {
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_startup HOME [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 10;
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        app::AppCore core(app::resolveProgramFolder(QString::fromLocal8Bit(argv[1])));
        if (app::runStartup(core).exitProgram)
            return 1;
        app::QtDialogs dialogs;
        app::DesktopShell shell;
        app::AppContext ctx{core, dialogs, shell};
        app::TForm_DSWMain w(ctx);
        FirstPaint fp;
        w.installEventFilter(&fp);
        w.show();
        w.FormShow();
        while (!fp.painted)
            QApplication::processEvents();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("main window start to first paint: median %.1f ms, max %.1f ms over %d runs\n",
                ms[ms.size() / 2], ms.back(), runs);
    return 0;
}
