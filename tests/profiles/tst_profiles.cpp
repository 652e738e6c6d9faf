#include "tst_profiles.h"

#include "core/appstate.h"
#include "core/configfolders.h"
#include "omprofilestest.h"
#include "profiles/keysfile.h"
#include "profiles/previousclientimport.h"

#include <QDir>
#include <QFile>

void TestProfiles::init()
{
    // Every case starts from an empty configuration folder and a fresh key store.
    KeysFile::destroyInstance();
    QDir(ConfigFolders::configDir()).removeRecursively();
    AppState::setImportingConfig(false);
    QFile::remove(PreviousClientImport::configFilePath());
}

QString TestProfiles::profilePath(const QString &name, const QString &extension)
{
    return QDir(ConfigFolders::profilesDir()).filePath(name + extension);
}

OM_PROFILES_TEST_MAIN(TestProfiles)
