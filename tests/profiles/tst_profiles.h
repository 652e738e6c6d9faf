#pragma once

#include "profiles/legacyflags.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

// The bytes of a file, none when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Raises the legacy stream flag for a scope.
struct LegacyStreams
{
    LegacyStreams() { isImportingLegacyProfile = true; }
    ~LegacyStreams() { isImportingLegacyProfile = false; }
};

class TestProfiles : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // Cipher and enciphered stores.
    void cipherMatchesOpenSsl_data();
    void cipherMatchesOpenSsl();
    void cipherRoundTripAndFailures();
    void cryptedSettingsFile();

    // Key store and master password file.
    void keysFileLayoutAndRoundTrip();
    void keysFileLookups();
    void keysFileMasterPassword();
    void keysFileRefusedWhileImporting();
    void keysFileKeepsOtherWritersKeys();
    void keysFileWaitsWithoutFreezingTheWindows();
    void masterFile();

    // Profile settings file.
    void keyTable();
    void profileValueTypesRoundTrip();
    void healthCheck();
    void damagedProfileIsKept();
    void websiteRule_data();
    void websiteRule();
    void joystickShapes();
    void listOperations();
    void saveIsCheckedAndWrites();
    void lockAgainstOtherProcess();
    void lockSurvivesOwnReopening();
    void savedProfileHoldsOnlyNamedFiles();
    void savedServerCredentialsUseTheStoreKey();
    void damagedKeyEntryKeepsTheCredentials();
    void credentialsTypedWithoutTheKey_data();
    void credentialsTypedWithoutTheKey();
    void credentialsOfTheEmptyKeyMoveToTheKey();
    void scaledFont();

    // Global settings file.
    void globalSettingsRoundTrip();
    void globalSettingsNameWithSemicolon();
    void globalSettingsAddServer();
    void globalSettingsNotWrittenWhileImporting();
    void globalSettingsWriteFailure();

    // Nothing of a profile is lost: interrupted saves, damaged files, lost keys.
    void interruptedSaveKeepsOldOrNew();
    void lostSyncIsAFailedSave();
    void damagedProfileIsNamed_data();
    void damagedProfileIsNamed();
    void unusableFolderIsNamed();
    void damagedKeyStoreIsKeptAside_data();
    void damagedKeyStoreIsKeptAside();
    void damagedMasterFileIsNamed();
    void unreadableCredentialsAreKept();
    void createRefusesAnExistingFile();

    // Profiles and their manager.
    void scanFolder();
    void createEditRemove();
    void editWithWrongPasswordChangesNothing();
    void sharedKeyNamesAreRefused();
    void facadesShareState();

    // Legacy profile import.
    void legacyImport();
    void legacyImportFailures();
    void legacySavedState();

    // Previous client import.
    void previousClientGate();
    void previousClientImport();
    void previousClientWindows();

    // Desks and joystick bindings.
    void desksLookupsAndJson();
    void desksStreams();
    void joystickLookups();
    void joystickJsonAndStreams();

    // Website, image and date-time entries.
    void entriesJson();
    void entriesEquality();
    void entriesStreamsAndPayloads();

private:
    static QString profilePath(const QString &name, const QString &extension = QStringLiteral(".omjs"));
};
