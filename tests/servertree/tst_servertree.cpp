#include "model/modelmetatypes.h"
#include "model/omcamera.h"
#include "omtest.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"
#include "treesuites.h"

#include <QApplication>
#include <QtTest>

#include <memory>

QList<TreeSuiteFactory> &treeSuites()
{
    static QList<TreeSuiteFactory> suites;
    return suites;
}

// One executable for the server tree; each suite is its own test class.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    registerModelMetaTypes();
    registerOmCameraMetaTypes();
    registerOmServerMetaType();
    registerOmServerListMetaType();

    int failures = 0;
    for (const auto &suite : treeSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += OmTest::exec(test.get(), argc, argv);
    }
    return OmTest::exitCode(failures);
}
