#pragma once

#include <QObject>

class TestCore : public QObject
{
    Q_OBJECT

public:
    // The test program run as another process that writes the log: each line read from
    // standard input is logged, then "logged" printed; it ends with its input.
    static constexpr const char *LogWriterVariable = "OM_LOG_WRITER";
    static int runLogWriter(int argc, char **argv);

private slots:
    // Settings store.
    void settingsDefaultsAndConversions_data();
    void settingsDefaultsAndConversions();
    void settingsSignals();
    void settingsNames();

    // Log file.
    void logLineFormat();
    void logMultiLineMessage();
    void logRotationAtLimit();
    void logSilentWhileImporting();
    void logOfARunningClientStays_data();
    void logOfARunningClientStays();
    void logPastItsSizeWhileAnotherWrites();
    void logWritersTakeTurns();
    void logRetriesHeldBack();
    void logRetriesHeldBackTakenAtTheEnd();

    // Back-off.
    void backoffWaits_data();
    void backoffWaits();
    void backoffSpread();

    // Shared helpers.
    void jsonAndTextHelpers();
    void sizeText_data();
    void sizeText();
    void attachmentFileName_data();
    void attachmentFileName();
    void randomString_data();
    void randomString();
    void humanString_data();
    void humanString();
    void dateTexts();
    void callLaterRunsOnce();
    void desktopShortcut_data();
    void desktopShortcut();
    void desktopShortcutUnwritableFolder();
    void menuShowsActionTooltips();
    void atomicWriteNeedsItsSync();
};
