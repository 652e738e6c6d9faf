#include "tst_windows.h"

#include "omtest.h"

#include <QTest>

OM_TEST_MAIN(TestWindows)
