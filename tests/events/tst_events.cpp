#include "eventsuites.h"

#include "core/appstate.h"
#include "events/detailsview.h"
#include "model/modelmetatypes.h"
#include "model/omcamera.h"
#include "omtest.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserver.h"
#include "profiles/servers/omserverlist.h"

#include <QApplication>
#include <QtTest>

#include <memory>

QList<EventSuiteFactory> &eventSuites()
{
    static QList<EventSuiteFactory> suites;
    return suites;
}

// One executable for the alarms console and the device events; each suite is its own test
// class. The pages beside the lists are only recorded: no web engine runs here.
int main(int argc, char **argv)
{
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    registerModelMetaTypes();
    registerOmCameraMetaTypes();
    registerOmServerMetaType();
    registerOmServerListMetaType();
    DetailsView::setWebEngineEnabled(false);
    ProfileSettings profile;
    AppState::setProfileStore(&profile);
    AppState::setLanguage(QStringLiteral("fr"));

    int failures = 0;
    for (const auto &suite : eventSuites()) {
        std::unique_ptr<QObject> test(suite());
        failures += OmTest::exec(test.get(), argc, argv);
    }
    AppState::setProfileStore(nullptr);
    return OmTest::exitCode(failures);
}
