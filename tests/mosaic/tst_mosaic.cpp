#include "mosaicsuites.h"

#include "model/groupcontent.h"
#include "model/modelmetatypes.h"
#include "omtest.h"

#include <QApplication>
#include <QtTest>

#include <memory>

QList<MosaicSuiteFactory> &mosaicSuites()
{
    static QList<MosaicSuiteFactory> suites;
    return suites;
}

// One executable for the mosaics; each suite is its own test class.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    registerModelMetaTypes();
    registerGroupContentMetaType();

    int failures = 0;
    for (const auto &suite : mosaicSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += OmTest::exec(test.get(), argc, argv);
    }
    return OmTest::exitCode(failures);
}
