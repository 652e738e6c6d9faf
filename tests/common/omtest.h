#pragma once

#include <QString>
#include <QTemporaryDir>

namespace OmTest {

// Points HOME at a fresh temporary folder for the life of the process, so that no test
// reads or writes the operator's real configuration. Call before any application object exists.
QTemporaryDir &useTemporaryHome();

// The build tree's root (where omclient lives) and the source tree's root.
QString binaryDir();
QString sourceDir();

} // namespace OmTest

// A main for tests that need a QApplication but not the client's App object.
#define OM_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OmTest::useTemporaryHome();                                                                \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
