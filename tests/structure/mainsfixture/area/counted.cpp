// Runs through the entry that counts; names that only hold the runner's name are no call.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestCounted test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int qExecuted = OmTest::exec(&test, argc, argv);
    return OmTest::exitCode(qExecuted);
}
