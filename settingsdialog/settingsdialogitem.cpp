/*
 * Lays out what settings pages share, a bold title at the top, and derives the icon look and font
 * scale from the current profile, with fixed defaults when there is none.
 */
#include "settingsdialog/settingsdialogitem.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsDialogItem::SettingsDialogItem(const QIcon &icon, const QString &title, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_title(title)
{
    auto *header = new QLabel(title, this);
    header->setStyleSheet(QStringLiteral("font-weight: bold"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(header, 0, Qt::AlignTop);
    Utils::setScaledFont(header, 11);
}

QIcon SettingsDialogItem::pageIcon(const QString &light, const QString &dark)
{
    const ProfileSettings *profile = ProfileSettings::current();
    // Mode 1 is also the fallback for a profile without a stored value, so it gets the dark icon
    // too.
    const bool darkLook = !profile || profile->value(ProfileSettings::InterfaceDisplayMode, 1).toInt() == 1;
    return QIcon(darkLook ? dark : light);
}

double SettingsDialogItem::fontScale()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}
