/*
 * Mirrors the image list of the current profile in m_map. A fetch, called directly or through the
 * profile's change signal, waits on a timer before readFromProfile() compares the profile's list
 * with the held one and emits the differences.
 */
#include "model/v12images.h"

#include "model/entrymapmerge.h"
#include "profiles/profilesettings.h"

#include <QTimer>

V12Images::V12Images(QObject *parent) : OmImages(parent)
{
    // Without a current profile at construction nothing is connected, and images are read only
    // after a direct fetch().
    if (ProfileSettings *settings = ProfileSettings::current())
        m_profileConnection =
            connect(settings, &ProfileSettings::imagesChanged, this, &V12Images::fetch);
}

// Disconnecting is harmless when no connection was made.
V12Images::~V12Images() { disconnect(m_profileConnection); }

void V12Images::fetch()
{
    QTimer::singleShot(1000, this, [this] { readFromProfile(); });
}

void V12Images::readFromProfile()
{
    OmImageList list;
    if (ProfileSettings *settings = ProfileSettings::current()) {
        const QVariant value = settings->value(ProfileSettings::Images, QVariant());
        if (value.canConvert<OmImageList>())
            list = value.value<OmImageList>();
    }
    const OmImageMap fresh = EntryMapMerge::toMap(list);
    OmImageMap added, updated, removed;
    // Must run while m_map still holds the previous images, or no difference would be found.
    mergeImageMaps(m_map, fresh, added, updated, removed);
    m_map = fresh;
    if (!added.isEmpty() || !updated.isEmpty() || !removed.isEmpty())
        emit this->updated(added, updated, removed);
}
