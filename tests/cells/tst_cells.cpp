#include "cellsuites.h"

#include "model/modelmetatypes.h"
#include "model/omcamera.h"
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

    // OM_CELL_SUITE names the one suite to run while working on it.
    const QByteArray only = qgetenv("OM_CELL_SUITE");
    int failures = 0;
    for (const auto &suite : cellSuites()) {
        std::unique_ptr<QObject> test(suite());
        if (!only.isEmpty() && only != test->metaObject()->className())
            continue;
        failures += OmTest::exec(test.get(), argc, argv);
    }
    return OmTest::exitCode(failures);
}
