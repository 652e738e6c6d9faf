/*
 * The using directive lets RUN call QtTest's runner unqualified; argc and argv must be in scope
 * wherever RUN is expanded.
 */
using namespace QTest;
#define RUN(test) qExec(&test, argc, argv)
