#include "modelsuites.h"

#include "model/modelmetatypes.h"
#include "model/omcamera.h"
#include "omtest.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"

#include <QApplication>
#include <QtTest>

// One executable for the server object model; each suite is its own test class.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    registerModelMetaTypes();
    registerOmCameraMetaTypes();
    registerOmServerMetaType();
    registerOmServerListMetaType();

    int failures = 0;
    for (const auto &suite : modelSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += OmTest::exec(test.get(), argc, argv);
    }
    return OmTest::exitCode(failures);
}
