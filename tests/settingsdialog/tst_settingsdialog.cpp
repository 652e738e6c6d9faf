#include "tst_settingsdialog.h"

#include "omtest.h"

#include <QTest>

OM_TEST_MAIN(TestSettingsDialog)
