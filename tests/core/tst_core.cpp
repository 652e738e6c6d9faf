#include "tst_core.h"

#include "omcoretest.h"

// Started with OM_LOG_WRITER set, the test program stands for another client writing the log
// beside it (tst_logfile.cpp).
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(TestCore::LogWriterVariable))
        return TestCore::runLogWriter(argc, argv);
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(OM_VERSION_TEXT));
    TestCore tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return OmTest::exitCode(OmTest::exec(&tc, argc, argv));
}
