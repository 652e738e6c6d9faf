#include "tst_windows.h"

#include "omtest.h"

#include <QApplication>
#include <QTest>

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    // As the client starts: the web views share OpenGL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWindows tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return OmTest::exitCode(OmTest::exec(&tc, argc, argv));
}
