#include "exportssuites.h"

#include "omtest.h"

#include <QApplication>
#include <QtTest>

QList<SuiteFactory> &exportsSuites()
{
    static QList<SuiteFactory> suites;
    return suites;
}

// One executable for exports, protections and downloads; each suite is its own test class.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    int failures = 0;
    for (const auto &suite : exportsSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += OmTest::exec(test.get(), argc, argv);
    }
    return OmTest::exitCode(failures);
}
