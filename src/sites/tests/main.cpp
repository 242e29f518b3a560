/*
 * Runs the five test suites in turn on the same arguments and exits with the sum of their results,
 * so any failing test gives a non-zero status.
 */
#include <QCoreApplication>
#include <QtTest>

int runSiteTests(int argc, char** argv);
int runImportTests(int argc, char** argv);
int runExportTests(int argc, char** argv);
int runConversionTests(int argc, char** argv);
int runMdbTests(int argc, char** argv);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = runSiteTests(argc, argv);
    failed += runImportTests(argc, argv);
    failed += runExportTests(argc, argv);
    failed += runConversionTests(argc, argv);
    failed += runMdbTests(argc, argv);
    return failed;
}
