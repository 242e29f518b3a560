// lirra-plot: the plot command of lirra-cli on its own, under the same
// QCoreApplication (no display).
#include "PlotCommands.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    args.prepend(QStringLiteral("plot"));
    return *lirra::cli::dispatchPlotCommand(args);
}
