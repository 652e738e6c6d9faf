#include "clientroads.h"

#include "app.h"
#include "apparguments.h"
#include "look.h"
#include "mainwindow.h"
#include "omdesklist.h"
#include "profileauthdialog.h"
#include "profilemanager.h"
#include "profilesettings.h"
#include "runmodes.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

// The first run: a "Default" profile, filled once from the previous client's configuration.
void createFirstProfile(ProfileManager &profiles, ProfileSettings &store)
{
    const Profile first(QCoreApplication::translate("master", "Default"));
    if (!profiles.create(first))
        return;
    store.setFileName(first.fileName());
    store.importPreviousClientConfig();
}

// The profile to open without asking: the only one, or the one named on the command line.
Profile preselectedProfile(const ProfileManager &profiles, const AppArguments &arguments,
                           const QString &password)
{
    Profile chosen;
    if (profiles.count() == 1)
        chosen = profiles.at(0);
    if (arguments.isSet(QStringLiteral("profile"))) {
        chosen = profiles.profile(arguments.value(QStringLiteral("profile")));
        if (chosen.isValid())
            chosen.setPassword(password);
    }
    return chosen;
}

void restoreWindows(App &app, const ProfileSettings &store, const AppArguments &arguments)
{
    const OmDeskList desks = store.valueAs<OmDeskList>(ProfileSettings::Desks);
    const OmDesk named = desks.deskByName(arguments.value(QStringLiteral("desk")));
    const OmDesk byDefault = desks.deskById(store.valueAs<QUuid>(ProfileSettings::DefaultDeskId));
    const QByteArray saved = store.valueAs<QByteArray>(ProfileSettings::SavedState);

    switch (RunModes::chooseRestore(arguments.isSet(QStringLiteral("no-restore")), named.isNull(),
                                    byDefault.isNull(), saved.isEmpty())) {
    case RunModes::Restore::EmptyWindow:
        (new MainWindow)->show();
        break;
    case RunModes::Restore::NamedDesk:
        app.restoreDesk(named.state);
        break;
    case RunModes::Restore::DefaultDesk:
        app.restoreDesk(byDefault.state);
        break;
    case RunModes::Restore::SavedState:
        app.restoreWindows(saved);
        break;
    }
}

} // namespace

int runInteractiveRoad(App &app, const QString &password)
{
    const AppArguments &arguments = *app.appArguments();
    auto *store = new ProfileSettings;
    // Kept until the event loop ends, so that the profile list and the master password last.
    ProfileManager profiles;
    registerIconFont();
    loadTranslations();

    if (profiles.count() == 0)
        createFirstProfile(profiles, *store);

    Profile chosen = preselectedProfile(profiles, arguments, password);
    bool proved = false;
    if (!arguments.isSet(QStringLiteral("ask-profile")) && chosen.isValid())
        proved = ProfileSettings(chosen.fileName()).tryPassword(chosen.password());
    if (!proved && !ProfileAuthDialog::login(chosen, false)) {
        delete store;
        return 0;
    }

    store->setFileName(chosen.fileName());
    store->setPassword(chosen.password());
    store->load();
    app.setProfileSettings(store);
    applyStyle();
    loadTranslations();

    restoreWindows(app, *store, arguments);
    return app.exec();
}
