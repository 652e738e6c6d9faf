#include "cellsuites.h"

#include "modelmetatypes.h"
#include "omcamera.h"
#include "omtest.h"

#include <QApplication>
#include <QtTest>

#include <memory>

QList<SuiteFactory> &cellSuites()
{
    static QList<SuiteFactory> suites;
    return suites;
}

// One executable for the cells; each suite is its own test class.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    registerModelMetaTypes();
    registerOmCameraMetaTypes();

    int failures = 0;
    for (const auto &suite : cellSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
