#pragma once

#include "core/apparguments.h"
#include "core/appstate.h"
#include "core/configfolders.h"
#include "omtest.h"
#include "profiles/globalsettings.h"
#include "profiles/keysfile.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"

#include <QApplication>
#include <QTest>

namespace OmTest {

// What the client's application object hands the profile layer, filled in without it for the
// life of the object: the command line of the program name alone, the global settings of the
// configuration folder, and the types the saved server records travel as.
class ProfilesEnvironment
{
public:
    explicit ProfilesEnvironment(const char *program)
        : m_arguments(QStringList{QString::fromLocal8Bit(program)}),
          m_globalSettings(ConfigFolders::globalFilePath())
    {
        registerOmServerMetaType();
        registerOmServerListMetaType();
        AppState::setArguments(&m_arguments);
        GlobalSettings::setInstance(&m_globalSettings);
    }

    ~ProfilesEnvironment()
    {
        GlobalSettings::setInstance(nullptr);
        AppState::setArguments(nullptr);
        KeysFile::destroyInstance();
    }

    ProfilesEnvironment(const ProfilesEnvironment &) = delete;
    ProfilesEnvironment &operator=(const ProfilesEnvironment &) = delete;

private:
    AppArguments m_arguments;
    GlobalSettings m_globalSettings;
};

} // namespace OmTest

// A main for tests of the profile layer: a QApplication and the profile layer's seams filled in
// as the client fills them, in a temporary HOME.
#define OM_PROFILES_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OmTest::useTemporaryHome();                                                                \
        QApplication app(argc, argv);                                                              \
        OmTest::ProfilesEnvironment environment(argv[0]);                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return OmTest::exitCode(OmTest::exec(&tc, argc, argv));                                    \
    }
