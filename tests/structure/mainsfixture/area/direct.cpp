// Hands TestDirect straight to QtTest's runner, with no application object, and returns its result
// as the exit code.
int main(int argc, char **argv)
{
    TestDirect test;
    return QTest::qExec(&test, argc, argv);
}
