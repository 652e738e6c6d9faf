/*
 * Keeps a map of the websites stored in the current profile and reports what was added, updated or
 * removed at each re-read.
 */
#include "model/v12websites.h"

#include "model/entrymapmerge.h"
#include "profiles/profilesettings.h"

#include <QTimer>

V12Websites::V12Websites(QObject *parent) : OmWebsites(parent)
{
    if (ProfileSettings *settings = ProfileSettings::current())
        m_profileConnection =
            connect(settings, &ProfileSettings::websitesChanged, this, &V12Websites::fetch);
}

V12Websites::~V12Websites() { disconnect(m_profileConnection); }

void V12Websites::fetch()
{
    // The timer is bound to this, so a read still pending is dropped when the object is destroyed.
    QTimer::singleShot(1000, this, [this] { readFromProfile(); });
}

void V12Websites::readFromProfile()
{
    OmWebsiteList list;
    if (ProfileSettings *settings = ProfileSettings::current()) {
        const QVariant value = settings->value(ProfileSettings::Websites, QVariant());
        if (value.canConvert<OmWebsiteList>())
            list = value.value<OmWebsiteList>();
    }
    const OmWebsiteMap fresh = EntryMapMerge::toMap(list);
    OmWebsiteMap added, updated, removed;
    mergeWebsiteMaps(m_map, fresh, added, updated, removed);
    m_map = fresh;
    // The local map named updated hides the signal, hence this->. Without a difference nothing is
    // emitted.
    if (!added.isEmpty() || !updated.isEmpty() || !removed.isEmpty())
        emit this->updated(added, updated, removed);
}
