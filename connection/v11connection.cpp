/*
 * Adds the v1.1 features to a v1 connection and decides which of them callers may see. Exports
 * depend on the cameras held now, while snapshots and protected recordings depend on the last
 * answer of a probe sent from onScamdReady. Each accessor returns null for a feature not offered,
 * and the has... methods build on that null, for this connection or over connections().
 */
#include "connection/v11connection.h"

#include "model/exports/v11exports.h"
#include "model/exports/v11protects.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omdevices.h"
#include "model/v11cameras.h"
#include "model/v11devices.h"
#include "model/v11snapshots.h"

#include <QNetworkReply>

#include <algorithm>

V11Connection::V11Connection(const OmServer &server, QObject *parent)
    : V1Connection(server, parent)
{
    m_protects = nullptr;
    m_exports = new V11Exports(this, this);
    m_snapshots = nullptr;
    setCameras(new V11Cameras(this, this));
    setCollection<OmDevices>(new V11Devices(this, this));
}

OmConnection *V11Connection::newNodeConnection(const OmServer &server, QObject *parent)
{
    return new V11Connection(server, parent);
}

// The answer follows the cameras: m_exports lives on and is withheld while no camera allows
// export, so two calls can differ.
OmExports *V11Connection::exports() const
{
    const OmCameras *collection = cameras();
    if (!collection)
        return nullptr;
    // Asked on the server menu's clock: the walk reads the collection in place and stops at the
    // first camera that allows export.
    const bool offered = std::any_of(collection->begin(), collection->end(),
                                     [](const OmCamera &camera) { return camera.exportAllowed(); });
    return offered ? m_exports : nullptr;
}

OmSnapshots *V11Connection::snapshots() const
{
    return m_snapshots;
}

// The member is a plain QObject so that a V12Connection can keep its V12Protects there; the cast
// gives null while none is held.
OmProtects *V11Connection::protects() const
{
    return dynamic_cast<OmProtects *>(m_protects);
}

bool V11Connection::hasExports(bool inCluster) const
{
    if (!inCluster)
        return exports() != nullptr;
    const OmConnectionList all = connections();
    return std::any_of(all.begin(), all.end(),
                       [](const OmConnection *c) { return c && c->exports(); });
}

bool V11Connection::hasSnapshots(bool inCluster) const
{
    if (!inCluster)
        return snapshots() != nullptr;
    const OmConnectionList all = connections();
    return std::any_of(all.begin(), all.end(),
                       [](const OmConnection *c) { return c && c->snapshots(); });
}

bool V11Connection::hasProtects(bool inCluster) const
{
    if (!inCluster)
        return protects() != nullptr;
    const OmConnectionList all = connections();
    return std::any_of(all.begin(), all.end(),
                       [](const OmConnection *c) { return c && c->protects(); });
}

bool V11Connection::probeSucceeded(QNetworkReply *reply)
{
    // A request that failed before its headers came has no status and reads as 0, so applyProbe
    // then drops the collection as it does for a 404.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

void V11Connection::checkSnapshotsFeature()
{
    QNetworkReply *reply = get("/api/v1.1/snapshots");
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        applyProbe<V11Snapshots>(reply, m_snapshots);
        reply->deleteLater();
    });
}

void V11Connection::checkProtectsFeature()
{
    QNetworkReply *reply = get("/api/v1.1/precords");
    if (!reply)
        return;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        applyProbe<V11Protects>(reply, m_protects);
        reply->deleteLater();
    });
}

void V11Connection::onScamdReady()
{
    V1Connection::onScamdReady();
    checkSnapshotsFeature();
    if (m_mode != 0)
        return;
    // Virtual: on a V12Connection this asks the v1.2 path instead.
    checkProtectsFeature();
    if (OmDevices *collection = devices())
        collection->fetch();
}

void V11Connection::onContinueScreenAuthDone(QString user, QString pass)
{
    V1Connection::onContinueScreenAuthDone(user, pass);
    if (OmDevices *collection = devices())
        collection->fetch();
}
