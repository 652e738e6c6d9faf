/*
 * Runs the client as a single screen window: opens a profile, applies language and look, finds the
 * server for the URL in the "screen" option and enters the event loop. The store must be handed to
 * App before applyStyle(), which reads the display mode from there.
 */
#include "app/screenroad.h"

#include "app/app.h"
#include "app/clientroads.h"
#include "app/look.h"
#include "app/runmodes.h"
#include "core/apparguments.h"
#include "profiles/profileauthdialog.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "windows/screenwindow.h"

#include <QUrl>

namespace {

// Opens the chosen profile into the store; false when the login was cancelled. The "password"
// option does not apply to a passive screen.
bool openProfile(const ProfileManager &profiles, const AppArguments &arguments, ProfileSettings &store)
{
    // Without any profile the store stays as constructed and the screen still opens.
    if (profiles.count() == 0)
        return true;
    Profile chosen;
    if (profiles.count() == 1)
        chosen = profiles.at(0);
    // The option also overrides the preselected single profile.
    if (arguments.isSet(QStringLiteral("profile")))
        chosen = profiles.profile(arguments.value(QStringLiteral("profile")));
    const bool open = chosen.isValid() && !ProfileSettings(chosen.fileName()).needsPassword();
    // The login is asked for when no valid profile was chosen, for example with several profiles
    // and no option, or when the chosen one needs a password.
    if (!open && !ProfileAuthDialog::login(chosen, false))
        return false;
    return openChosenProfile(chosen, store);
}

} // namespace

int runScreenRoad(App &app)
{
    const AppArguments &arguments = *app.appArguments();
    const RunModes::ScreenTarget target = RunModes::parseScreenValue(arguments.value(QStringLiteral("screen")));

    auto *store = new ProfileSettings;
    ProfileManager profiles;
    registerIconFont();
    loadTranslations();
    if (!openProfile(profiles, arguments, *store)) {
        // App does not have the store yet, so it is deleted here.
        delete store;
        return 0;
    }
    app.setProfileSettings(store);
    applyStyle();

    const OmServerList servers = store->valueAs<OmServerList>(ProfileSettings::Servers);
    const QUrl url(target.url);
    const OmServer server = arguments.isSet(QStringLiteral("user"))
        ? findServerByHostAndUser(servers, url, arguments.value(QStringLiteral("user")))
        : findServerByHost(servers, url);
    (new ScreenWindow(server, target.screen))->show();
    return app.exec();
}
