#pragma once

#include "omtest.h"
#include "omversion.h"

#include <QApplication>
#include <QTest>

// A main for tests of the helpers at the bottom of the client: a QApplication named as the
// client names itself (the log file's header carries its version), in a temporary HOME. Nothing
// else is filled in: the helpers give their neutral answers without a running client.
#define OM_CORE_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OmTest::useTemporaryHome();                                                                \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationVersion(QStringLiteral(OM_VERSION_TEXT));                       \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return OmTest::exitCode(OmTest::exec(&tc, argc, argv));                                    \
    }
