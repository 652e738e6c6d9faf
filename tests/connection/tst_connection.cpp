#include "tst_connection.h"

#include "omapptest.h"
#include "profiles/servers/omserver.h"

#include <QtTest>

void TestConnection::initTestCase()
{
    registerOmServerMetaType();
}

OM_APP_TEST_MAIN(TestConnection)
