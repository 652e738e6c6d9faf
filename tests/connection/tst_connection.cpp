/*
 * Starts the test program, registering the server metatype before other tests.
 */
#include "tst_connection.h"

#include "omtest.h"
#include "profiles/servers/omserver.h"

#include <QtTest>

void TestConnection::initTestCase()
{
    registerOmServerMetaType();
}

OM_TEST_MAIN(TestConnection)
