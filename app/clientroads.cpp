/*
 * Takes the interactive client from the command line to a running event loop. A profile is picked,
 * its password is tested or asked for, and its file is loaded into a store that App then owns;
 * only after that are the style, the translations and the windows set up. Failures on the way
 * become a notice or message that the login dialog shows, so the user can choose again, and
 * cancelling that dialog ends the run with 0.
 */
#include "app/clientroads.h"

#include "app/app.h"
#include "app/look.h"
#include "app/runmodes.h"
#include "core/apparguments.h"
#include "exports/downloadjournal.h"
#include "exports/downloadwindow.h"
#include "profiles/omdesklist.h"
#include "profiles/profileauthdialog.h"
#include "profiles/profilefilecheck.h"
#include "profiles/profilemanager.h"
#include "profiles/profilemanagerdialog.h"
#include "profiles/profilesettings.h"
#include "windows/mainwindow.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

namespace {

// The first run: a "Default" profile, filled once from the previous client's configuration.
// Returns why it could not be created, or an empty text.
QString createFirstProfile(ProfileManager &profiles, ProfileSettings &store)
{
    const Profile first(QCoreApplication::translate("master", "Default"));
    if (!profiles.create(first)) {
        // The file check may find nothing to explain the failure; a general sentence is then used,
        // so that the login dialog still has something to show.
        const QString problem = ProfileFileCheck::problem(first.fileName());
        const QString message = problem.isEmpty()
            ? QCoreApplication::translate("ProfileFileCheck", "The profile %1 could not be created.").arg(first.name())
            : ProfileFileCheck::message(first.fileName(), problem);
        // The message goes through "%s" because it holds a profile name, and a percent sign in it
        // would otherwise be read as a format.
        qWarning("%s", qPrintable(message));
        return message;
    }
    // The store is bound to the new file before the import, so that the imported settings belong
    // to this profile.
    store.setFileName(first.fileName());
    store.importPreviousClientConfig();
    return QString();
}

// The profile to open without asking: the only one, or the one named on the command line.
Profile preselectedProfile(const ProfileManager &profiles, const AppArguments &arguments,
                           const QString &password)
{
    Profile chosen;
    if (profiles.count() == 1)
        chosen = profiles.at(0);
    if (arguments.isSet(QStringLiteral("profile"))) {
        // Replaces the sole profile even when the name is unknown: a mistyped name must not
        // quietly open another profile. The command line's password is given just to a profile
        // named there, not to one picked for being the only one.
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

    // Desks go through restoreDesk because their state carries the full-screen and
    // restore-from-server flags; the saved state of the last session is a plain window list and
    // goes to restoreWindows directly.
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

Profile offerMissingProfile(const QString &name, QString *notice)
{
    const QString missing = QCoreApplication::translate("ProfileFileCheck", "The profile %1 does not exist.").arg(name);
    // Under a locked master password nothing can be made: the login dialog only tells.
    if (!ProfileManager().mayCreate()) {
        *notice = missing;
        return Profile();
    }
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                    missing + QLatin1Char(' ')
                        + QCoreApplication::translate("ProfileFileCheck", "Do you want to create it?"));
    QPushButton *create = box.addButton(QCoreApplication::translate("ProfileFileCheck", "Create profile..."),
                                        QMessageBox::AcceptRole);
    create->setObjectName(QStringLiteral("createProfile"));
    box.addButton(QCoreApplication::translate("ProfileFileCheck", "Choose another profile..."),
                  QMessageBox::RejectRole)
        ->setObjectName(QStringLiteral("chooseProfile"));
    box.setDefaultButton(create);
    box.exec();
    // Closing the box without a choice counts as declining. A creation that gives no profile ends
    // the same way, and the notice below is set for both.
    const Profile made = box.clickedButton() == create ? ProfileManagerDialog::createNamed(name) : Profile();
    if (made.isNull())
        *notice = missing;
    return made;
}

bool openChosenProfile(Profile &chosen, ProfileSettings &store)
{
    for (;;) {
        // File name and password are both set again on each round, since the login dialog receives
        // the profile by reference and may have changed either. The loop ends when a load succeeds
        // or the dialog is cancelled.
        store.setFileName(chosen.fileName());
        store.setPassword(chosen.password());
        if (store.load())
            return true;
        // The store loaded nothing, so nothing of it is written.
        const QString problem = ProfileFileCheck::problem(chosen.fileName(), chosen.password());
        const QString message = problem.isEmpty()
            ? QCoreApplication::translate("ProfileFileCheck", "The profile %1 could not be opened.").arg(chosen.name())
            : ProfileFileCheck::message(chosen.fileName(), problem);
        if (!ProfileAuthDialog::login(chosen, false, message))
            return false;
    }
}

int runInteractiveRoad(App &app, const QString &password)
{
    const AppArguments &arguments = *app.appArguments();
    // Owned by this function until setProfileSettings takes it over, hence the delete on the
    // cancelled path. After the hand-over, App deletes it.
    auto *store = new ProfileSettings;
    // Kept until the event loop ends, so that the profile list and the master password last.
    ProfileManager profiles;
    // The icon font and translations are needed this early because the missing-profile question
    // and the login dialog can appear before a profile is open.
    registerIconFont();
    loadTranslations();

    QString notice;
    if (profiles.count() == 0)
        notice = createFirstProfile(profiles, *store);

    Profile chosen = preselectedProfile(profiles, arguments, password);
    const QString named = arguments.value(QStringLiteral("profile"));
    // Runs after createFirstProfile, so on a first run with an unknown name this notice replaces
    // the earlier one.
    if (!named.isEmpty() && profiles.profile(named).isNull())
        chosen = offerMissingProfile(named, &notice);
    bool proved = false;
    // The password is tried on a temporary store, leaving the real one untouched until
    // openChosenProfile. With "ask-profile" the test is skipped, so the login dialog appears even
    // for a profile that would open without it.
    if (!arguments.isSet(QStringLiteral("ask-profile")) && chosen.isValid())
        proved = ProfileSettings(chosen.fileName()).tryPassword(chosen.password());
    // The order of the tests matters: a proved password skips the dialog, and the profile is
    // loaded only after one of the two has succeeded.
    if ((!proved && !ProfileAuthDialog::login(chosen, false, notice)) || !openChosenProfile(chosen, *store)) {
        delete store;
        return 0;
    }
    // Must come before the windows are restored: App's folders, saving, automatic restart and
    // joystick bindings read the profile through this pointer.
    app.setProfileSettings(store);
    applyStyle();
    loadTranslations();

    restoreWindows(app, *store, arguments);
    // What an earlier run left cut short in the middle of a download is told at once.
    DownloadWindow::showLeftovers(DownloadJournal::defaultFolder());
    return app.exec();
}
