#include "model/v12cameras.h"

#include "connection/v12connection.h"

namespace {

// The v1.2 connection that announced the live service, or null for any other connection.
// Looked up by class name, so that the collection does not depend on the connection class.
const V12Connection *v12(const OmConnection *connection)
{
    return connection && connection->inherits("V12Connection")
        ? static_cast<const V12Connection *>(connection)
        : nullptr;
}

} // namespace

V12Cameras::V12Cameras(OmConnection *connection, QObject *parent) : V11Cameras(connection, parent) {}

QString V12Cameras::apiPath() const
{
    return QStringLiteral("/api/v1.2/cameras");
}

QString V12Cameras::streamUrl(const OmCameraRef &ref, int mode, int quality) const
{
    const V12Connection *own = v12(connection());
    if (!own)
        return V11Cameras::streamUrl(ref, mode, quality);
    if (!get(ref).isValid())
        return {};
    OmCameras *c = carrier(ref);
    if (!c)
        return {};
    if (c != this)
        return c->streamUrl(ref, mode, quality);
    const int slot = slotForMode(mode, quality);
    if (slot < 0)
        return {};
    const ServiceEndpoint live = own->liveService();
    return QStringLiteral("%1://%2%3%4").arg(live.scheme, hostAndPort(live.port), live.base,
                                              get(ref).stream(slot).url);
}

QString V12Cameras::liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const
{
    const V12Connection *own = v12(connection());
    if (!own)
        return V11Cameras::liveViewGroupUrl(ref, groupId, position);
    // The server composes the view: the camera need not be held here.
    OmCameras *c = carrier(ref);
    if (!c)
        return {};
    if (c != this)
        return c->liveViewGroupUrl(ref, groupId, position);
    const ServiceEndpoint live = own->liveService();
    return QStringLiteral("%1://%2%3/live/view/group-%4.%5")
        .arg(live.scheme, hostAndPort(live.port), live.base)
        .arg(groupId)
        .arg(position);
}
