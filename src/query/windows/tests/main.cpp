// The query windows' tests: the search window, then the map window.

#include <QApplication>

int runSearchWindowTests(int argc, char** argv);
int runMapWindowTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int failed = runSearchWindowTests(argc, argv);
    failed += runMapWindowTests(argc, argv);
    return failed;
}
