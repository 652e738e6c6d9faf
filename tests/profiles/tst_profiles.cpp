#include "tst_profiles.h"

#include "omapptest.h"
#include "profiles/keysfile.h"
#include "profiles/previousclientimport.h"

#include <QDir>
#include <QFile>

void TestProfiles::init()
{
    // Every case starts from an empty configuration folder and a fresh key store.
    KeysFile::destroyInstance();
    QDir(App::configDir()).removeRecursively();
    App::instance()->setImportingConfig(false);
    QFile::remove(PreviousClientImport::configFilePath());
}

QString TestProfiles::profilePath(const QString &name, const QString &extension)
{
    return QDir(App::profilesDir()).filePath(name + extension);
}

OM_APP_TEST_MAIN(TestProfiles)
