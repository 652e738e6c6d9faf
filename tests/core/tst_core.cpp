#include "tst_core.h"

#include "omcoretest.h"

OM_CORE_TEST_MAIN(TestCore)
