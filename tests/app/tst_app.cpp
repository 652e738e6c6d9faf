/*
 * Runs the TestApp cases, deleting the main windows left over after each of them.
 */
#include "tst_app.h"

#include "omapptest.h"
#include "windows/mainwindow.h"

void TestApp::cleanup()
{
    // Every case starts without windows.
    const QList<MainWindow *> windows = App::instance()->mainWindows();
    for (MainWindow *window : windows)
        delete window;
}

OM_APP_TEST_MAIN(TestApp)
