#include <QCoreApplication>
#include <QtTest>

int runSiteTests(int argc, char** argv);
int runImportTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = runSiteTests(argc, argv);
    failed += runImportTests(argc, argv);
    return failed;
}
