/*
 * Builds the about box and opens the licence from it. The licence button runs openLicence(), which
 * chooses a language, copies the matching PDF out of the program's resources and hands that copy
 * to the desktop, since another application cannot read a ":/" path. Each failure on that way is
 * logged, shown through tellFailure() and returned as false. The helpers for language, resource
 * and folder are static and need no dialog.
 */
#include "windows/aboutdialog.h"

#include "profiles/profilesettings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

AboutDialog::AboutDialog(QWidget *parent) : QMessageBox(parent)
{
    QPushButton *close = addButton(tr("Close"), QMessageBox::HelpRole);
    QPushButton *licence = addButton(tr("User licence agreement"), QMessageBox::AcceptRole);
    connect(close, &QPushButton::clicked, this, &QMessageBox::close);
    connect(licence, &QPushButton::clicked, this, [this] { openLicence(); });
    setWindowTitle(tr("About Ormelian Client"));
    setIconPixmap(QPixmap(QStringLiteral(":/images/about")));
    // The text is rich text, so name and version are escaped. One arg() call fills all four
    // places, so a "%3" inside a name is not replaced again.
    setText(tr("<b>%1</b> %2<br/>Built on %3 at %4.<br/><br/>Copyright Ormelian SAS. All rights reserved.")
                .arg(QCoreApplication::applicationName().toHtmlEscaped(),
                     QCoreApplication::applicationVersion().toHtmlEscaped(), QStringLiteral(__DATE__),
                     QStringLiteral(__TIME__)));
}

QString AboutDialog::licenceLanguage(const QString &systemLocaleName)
{
    // "fr_CA" gives "fr"; "C" has no underscore and stays whole until the fallback below.
    QString code = systemLocaleName.section(QLatin1Char('_'), 0, 0);
    if (const ProfileSettings *profile = ProfileSettings::current()) {
        // The profile wins over the system: with "de_DE" and the value 2 the result is "fr". With
        // 0, an unlisted value or no current profile, the system's code stays.
        switch (profile->value(ProfileSettings::Language, 0).toInt()) {
        case 1:
        case 3: // no Spanish licence: the English one
            code = QStringLiteral("en");
            break;
        case 2:
            code = QStringLiteral("fr");
            break;
        default:
            break;
        }
    }
    // A language without a licence of its own, or a locale without one (C, POSIX), reads the
    // English one.
    if (!QFile::exists(licenceResource(code)))
        code = QStringLiteral("en");
    // The fallback "en" is not itself looked up; openLicence() reports a resource that cannot be
    // opened.
    return code;
}

QString AboutDialog::licenceResource(const QString &language)
{
    return QStringLiteral(":/licence/licence-ormelian-%1.pdf").arg(language);
}

QString AboutDialog::licenceFolder()
{
    // Not the shared temporary folder, where another user could put a file or link of the
    // same name in its place.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/licence");
    QDir().mkpath(folder);
    // Set at each call, so a folder left with wider rights is narrowed again.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool AboutDialog::openLicence()
{
    const QString resource = licenceResource(licenceLanguage(QLocale::system().name()));
    const QString copy = licenceFolder() + QLatin1Char('/') + QFileInfo(resource).fileName();
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Licence: the resource cannot be read: " + resource;
        tellFailure(tr("This program holds no licence document."));
        return false;
    }
    // The data goes to a temporary file that replaces the copy only at commit(); a failed write
    // leaves an earlier copy as it was.
    QSaveFile target(copy);
    if (!target.open(QIODevice::WriteOnly) || target.write(source.readAll()) < 0 || !target.commit()) {
        qWarning().noquote() << "Licence: its copy cannot be written: " + copy;
        tellFailure(tr("The file %1 cannot be written.").arg(QDir::toNativeSeparators(copy)));
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(copy))) {
        qWarning().noquote() << "Licence: no application of this desktop opens the PDF document " + copy;
        tellFailure(tr("No application of this desktop opens PDF documents; the licence is the file %1.")
                        .arg(QDir::toNativeSeparators(copy)));
        return false;
    }
    return true;
}

void AboutDialog::tellFailure(const QString &reason)
{
    // The licence button also ends this dialog: the message belongs to the window beneath it,
    // and it does not block the caller.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("User licence agreement"),
                                tr("The user licence agreement cannot be opened.") + QLatin1Char('\n') + reason,
                                QMessageBox::Ok, parentWidget());
    box->setObjectName(QStringLiteral("licenceFailure"));
    // open() returns at once, so the box outlives this function and has to delete itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
