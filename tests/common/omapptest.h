#pragma once

#include "app/app.h"
#include "omtest.h"

#include <QTest>

// A main for tests that need the client's App. App parses the command line in its constructor,
// so it is built from the program name and the options under test only; QtTest gets the rest.
#define OM_APP_TEST_MAIN_WITH_OPTIONS(TestObject, ...)                                             \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OmTest::useTemporaryHome();                                                                \
        OmTest::AppCommandLine commandLine(argv[0], {__VA_ARGS__});                                \
        App app(commandLine.argc, commandLine.argv);                                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return OmTest::exitCode(OmTest::exec(&tc, argc, argv));                                    \
    }

#define OM_APP_TEST_MAIN(TestObject) OM_APP_TEST_MAIN_WITH_OPTIONS(TestObject, )
