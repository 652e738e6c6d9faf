/*
 * Holds the suite list, built on first use by static registrars.
 */
#include "modelsuites.h"

QList<SuiteFactory> &modelSuites()
{
    static QList<SuiteFactory> suites;
    return suites;
}
