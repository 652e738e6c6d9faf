/*
 * Builds camera stream and group view URLs from the live service a v1.2 server announces. Without
 * that service both methods fall back to the v1.1 way. With it, a camera carried by another list
 * is passed on to that list, and an empty text means that no URL can be given.
 */
#include "model/v12cameras.h"

#include "connection/omconnection.h"

namespace {

// The connection when it announced the live service that carries the streams, else null.
const OmConnection *liveServiceOf(const OmConnection *connection)
{
    return connection && connection->offers(OmConnection::LiveService) ? connection : nullptr;
}

} // namespace

V12Cameras::V12Cameras(OmConnection *connection, QObject *parent) : V11Cameras(connection, parent) {}

QString V12Cameras::apiPath() const
{
    return QStringLiteral("/api/v1.2/cameras");
}

QString V12Cameras::streamUrl(const OmCameraRef &ref, int mode, int quality) const
{
    const OmConnection *own = liveServiceOf(connection());
    if (!own)
        return V11Cameras::streamUrl(ref, mode, quality);
    // Unlike a group view, a stream URL needs the camera's own entry, since its last part comes
    // from there.
    if (!get(ref).isValid())
        return {};
    OmCameras *c = carrier(ref);
    if (!c)
        return {};
    if (c != this)
        return c->streamUrl(ref, mode, quality);
    // A negative slot means that no stream fits the mode and quality.
    const int slot = slotForMode(mode, quality);
    if (slot < 0)
        return {};
    const ServiceEndpoint live = own->liveService();
    // One arg() call fills all four places at once, so a percent sign in the stream URL is not
    // taken for a place marker. Base and stream URL are joined without a separator.
    return QStringLiteral("%1://%2%3%4").arg(live.scheme, hostAndPort(live.port), live.base,
                                              get(ref).stream(slot).url);
}

QString V12Cameras::liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const
{
    const OmConnection *own = liveServiceOf(connection());
    if (!own)
        return V11Cameras::liveViewGroupUrl(ref, groupId, position);
    // The server composes the view: the camera need not be held here.
    OmCameras *c = carrier(ref);
    if (!c)
        return {};
    if (c != this)
        return c->liveViewGroupUrl(ref, groupId, position);
    const ServiceEndpoint live = own->liveService();
    // Group 7 at position 2 ends in "/live/view/group-7.2".
    return QStringLiteral("%1://%2%3/live/view/group-%4.%5")
        .arg(live.scheme, hostAndPort(live.port), live.base)
        .arg(groupId)
        .arg(position);
}
