// The entry that counts: the one place that runs a test object with QtTest's runner.
int exec(QObject *test, int argc, char **argv)
{
    return QTest::qExec(test, argc, argv);
}
