/*
 * Answers requests for tests from a table of canned replies, or forwards them to a real HTTP
 * server once forwardTo() has set one. Each request is recorded first, whichever way it then goes.
 * The rest holds what tests put in place, such as cameras, collections and cluster nodes, and
 * hands it back through the OmConnection interface.
 */
#include "fakeconnection.h"

#include "fakecameras.h"
#include "model/exports/omexports.h"
#include "model/exports/omprotects.h"
#include "model/omsnapshots.h"

#include <algorithm>

FakeConnection::FakeConnection(const OmServer &server, int nodeId, QObject *parent)
    : OmConnection(server, parent)
{
    setNodeId(nodeId);
}

FakeConnection::~FakeConnection() = default;

FakeCameras *FakeConnection::addCamera(int id, const QString &name, bool exportAllowed,
                                       bool protectAllowed)
{
    // A missing collection, or one of another type, is replaced by a FakeCameras; later calls find
    // that one and add to it.
    auto *held = dynamic_cast<FakeCameras *>(cameras());
    if (!held) {
        held = new FakeCameras(this, this);
        setCameras(held);
    }
    OmCamera camera(this);
    camera.setId(id);
    camera.setName(name);
    camera.setExportAllowed(exportAllowed);
    camera.setProtectAllowed(protectAllowed);
    held->hold(camera);
    return held;
}

FakeConnection *FakeConnection::addNode(const QString &name, int nodeId,
                                        const std::function<void(FakeConnection *)> &prepare)
{
    setMaster(this);
    // The node starts from a copy of the master's server record but gets a new uuid, so the two
    // can be told apart in the cluster.
    OmServer record = server();
    record.setName(name);
    record.setId(QUuid::createUuid());
    auto *node = new FakeConnection(record, nodeId, this);
    if (prepare)
        prepare(node);
    mergeNodes({node});
    return node;
}

OmConnection *FakeConnection::newNodeConnection(const OmServer &server, QObject *parent)
{
    // Nodes made this way start with node id 0, unlike those from addNode(), which are given
    // theirs.
    return new FakeConnection(server, 0, parent);
}

QNetworkReply *FakeConnection::request(const QUrl &url, const QString &method,
                                       const QByteArray &body, const QString &contentType,
                                       QObject *receiver, const char *member)
{
    const QString key = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    requests << method.toUpper() + " " + key;
    QNetworkReply *reply = nullptr;
    // The request is already recorded here, so a test can see a refused write although the caller
    // gets null.
    if (refuseWrites && method.toUpper() != QLatin1String("GET"))
        return nullptr;
    if (m_forward.isValid()) {
        QUrl target = m_forward;
        // Path and query are carried over in encoded form, so an escaped %26 stays an escape and
        // does not become a separator.
        target.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
        target.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
        QNetworkRequest request(target);
        const QString verb = method.toUpper();
        if (verb == QLatin1String("GET")) {
            reply = m_network.get(request);
        } else if (verb == QLatin1String("DELETE")) {
            reply = m_network.deleteResource(request);
        } else if (verb == QLatin1String("POST") || verb == QLatin1String("PUT")
                   || verb == QLatin1String("PATCH")) {
            request.setRawHeader("Content-Type",
                                 contentType.isEmpty()
                                     ? QByteArray("application/x-www-form-urlencoded")
                                     : contentType.toLatin1());
            reply = m_network.sendCustomRequest(request, verb.toLatin1(), body);
        } else {
            return nullptr;
        }
    } else {
        // An address without a prepared answer gets a not-found network error, so a forgotten
        // answer shows as a failure and not as an empty success.
        const Answer a = answers.value(key, Answer{404, {}, QNetworkReply::ContentNotFoundError});
        reply = new CannedReply(url, a.status, a.body, a.error, this);
    }
    // Connecting this late misses nothing, because finished is emitted from the event loop.
    if (receiver && member)
        connect(reply, SIGNAL(finished()), receiver, member);
    return reply;
}

QUrlQuery FakeConnection::authQuery(QUrlQuery *into) const
{
    // Works on a copy of the given query, or on an empty one for null, and appends the stored
    // items after those already there.
    QUrlQuery query = into ? *into : QUrlQuery();
    for (const auto &item : m_authQuery.queryItems(QUrl::FullyDecoded))
        query.addQueryItem(item.first, item.second);
    return query;
}

void FakeConnection::setExports(OmExports *exports)
{
    // Held in a QPointer without taking ownership, so exports() returns null once the collection
    // has been deleted.
    m_exports = exports;
}

void FakeConnection::setProtects(OmProtects *protects)
{
    m_protects = protects;
}

OmExports *FakeConnection::exports() const
{
    return m_exports.data();
}

OmProtects *FakeConnection::protects() const
{
    return m_protects.data();
}

bool FakeConnection::hasExports(bool inCluster) const
{
    if (!inCluster)
        return exports() != nullptr;
    const OmConnectionList all = connections();
    // In a cluster, one connection with a collection is enough; null entries in the list are
    // skipped.
    return std::any_of(all.cbegin(), all.cend(),
                       [](const OmConnection *c) { return c && c->exports(); });
}

bool FakeConnection::hasProtects(bool inCluster) const
{
    if (!inCluster)
        return protects() != nullptr;
    const OmConnectionList all = connections();
    return std::any_of(all.cbegin(), all.cend(),
                       [](const OmConnection *c) { return c && c->protects(); });
}

void FakeConnection::setSnapshots(OmSnapshots *snapshots)
{
    m_snapshots = snapshots;
}

OmSnapshots *FakeConnection::snapshots() const
{
    return m_snapshots.data();
}

bool FakeConnection::hasSnapshots(bool inCluster) const
{
    if (!inCluster)
        return snapshots() != nullptr;
    const OmConnectionList all = connections();
    return std::any_of(all.cbegin(), all.cend(),
                       [](const OmConnection *c) { return c && c->snapshots(); });
}
