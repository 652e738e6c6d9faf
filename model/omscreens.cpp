/*
 * Assigns a camera or a group to a display and sends such assignments to the server. The setters
 * work out the server id and call setScreen(); sendAssignment() posts a prepared form and drops
 * the reply once it finishes, without reading its result.
 */
#include "model/omscreens.h"

#include <QCoreApplication>
#include <QNetworkReply>

namespace {

void registerOmScreensMetaType()
{
    qRegisterMetaType<OmScreens *>("OmScreens*");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerOmScreensMetaType)

OmScreens::OmScreens(OmConnection *connection, QObject *parent)
    : QObject(parent), OmKeyedCollection(connection)
{
}

OmScreens *OmScreens::collectionOf(OmConnection *node) const
{
    return node->screens();
}

void OmScreens::setCamera(const OmScreenRef &screen, const OmCameraRef &camera)
{
    // Only a master passes the camera's node on. For camera 7 of node 2, a master gives
    // setScreen() server 2 and camera 7, any other server 0 and camera 7.
    const int serverId = connection() && connection()->isMaster() ? camera.nodeId() : 0;
    setScreen(screen.screenId(), serverId, camera.cameraId(), 0);
}

void OmScreens::setGroup(const OmScreenRef &screen, const OmGroupRef &group)
{
    const int serverId = connection() && connection()->isMaster() ? group.nodeId() : 0;
    // Camera 0 goes with the group, as group 0 goes with a camera in setCamera(): one call assigns
    // one or the other.
    setScreen(screen.screenId(), serverId, 0, group.groupId());
}

void OmScreens::sendAssignment(const QUrl &url, const QByteArray &body, const QString &method)
{
    if (!connection())
        return;
    // An empty content type: the connection sends the form as "application/x-www-form-urlencoded".
    if (QNetworkReply *sent = connection()->request(url, method, body, QString(), nullptr, nullptr))
        connect(sent, &QNetworkReply::finished, sent, &QObject::deleteLater);
}

void mergeScreenMaps(const OmScreenMap &held, const OmScreenMap &fresh, OmScreenMap &added,
                     OmScreenMap &updated, OmScreenMap &removed)
{
    mergeKeyedMaps(held, fresh, added, updated, removed);
}
