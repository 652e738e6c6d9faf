#include "omtest.h"

#include <QCoreApplication>
#include <QDir>

namespace OmTest {

QTemporaryDir &useTemporaryHome()
{
    static QTemporaryDir home;
    qputenv("HOME", QDir(home.path()).absolutePath().toLocal8Bit());
    return home;
}

QString binaryDir()
{
    return QString::fromLocal8Bit(qgetenv("OM_TEST_BINARY_DIR"));
}

QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("OM_TEST_SOURCE_DIR"));
}

} // namespace OmTest
