// QTEST_MAIN generates the main function, which creates the application and runs TestMacro.
QTEST_MAIN(TestMacro)
