#pragma once

#include "app.h"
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
        /* Tests close their windows all the time; a quit request would end every later */         \
        /* nested event loop (modal dialogs) at once, since the application loop never runs. */     \
        app.setQuitOnLastWindowClosed(false);                                                      \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

#define OM_APP_TEST_MAIN(TestObject) OM_APP_TEST_MAIN_WITH_OPTIONS(TestObject, )
