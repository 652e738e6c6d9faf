#include "tst_connection.h"

#include "omtest.h"
#include "omserver.h"

#include <QApplication>
#include <QtTest>

void TestConnection::initTestCase()
{
    registerOmServerMetaType();
}

int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    TestConnection tc;
    return QTest::qExec(&tc, argc, argv);
}
