/*
 * Loads the server's maps in two stages: first the list, then the cameras placed on each map. The
 * list is split into plans, held by uuid, and stream maps, held by camera id. Item requests run a
 * few at a time from a queue, and each finished one starts the next. A generation number marks
 * each round, so an answer from a replaced round is discarded.
 */
#include "model/v12maps.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

bool offersStreamMaps(OmConnection *connection)
{
    return connection && connection->offers(OmConnection::MapsStream);
}

} // namespace

V12Maps::V12Maps(OmConnection *connection, QObject *parent) : OmMaps(connection, parent) {}

void V12Maps::fetch()
{
    OmConnection *con = connection();
    if (!con)
        return;
    QUrlQuery query = con->authQuery();
    // The type is asked for only where the server offers stream maps.
    if (offersStreamMaps(con))
        query.addQueryItem(QStringLiteral("type"), QStringLiteral("all"));
    QUrl url;
    url.setPath(QStringLiteral("/api/v1.2/maps"));
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkReply *reply = con->get(url);
    if (reply)
        connect(reply, &QNetworkReply::finished, this, [this, reply]() { onFetchFinished(reply); });
}

void V12Maps::onFetchFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Any other status, or no answer at all, leaves the maps held as they are.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    // A 200 is enough to tell that the server has maps, so this is emitted even if the list below
    // is refused.
    emit hasMaps();
    if (ServerReply::isTooLarge(reply)) {
        qWarning("Map list of the server refused, keeping the maps held: %s",
                 qUtf8Printable(ServerReply::tooLargeText()));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    // A garbled list is no answer: the maps held stay as they are.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value("maps").isArray()) {
        qWarning("Map list of the server could not be read; keeping the maps held");
        return;
    }
    OmMapMap plans;
    OmMapMapCamType streams;
    for (const QJsonValue &value : document.object().value("maps").toArray()) {
        const QJsonObject object = value.toObject();
        OmMap map(connection());
        map.setUuid(object.value("uuid").toString());
        map.setName(object.value("name").toString());
        map.setVersion(object.value("version").toInt(0));
        map.setType(object.value("type").toString(QStringLiteral("map")));
        // An entry without a type was read as "map" and lands among the plans.
        if (map.type() != QLatin1String("stream")) {
            plans.insert(map.uuid(), map);
            continue;
        }
        const int cameraId = object.value("cameraId").toInt(0);
        // Stream maps are keyed by camera, so one without a positive camera id is dropped. Of two
        // for the same camera the later one stays.
        if (cameraId > 0) {
            map.setCameraId(cameraId);
            streams.insert(cameraId, map);
        }
    }
    OmMapMapCamType streamsAdded, streamsUpdated, streamsRemoved;
    // The comparison needs the old stream maps, so it comes before they are replaced.
    mergeKeyedMaps(streamMaps, streams, streamsAdded, streamsUpdated, streamsRemoved);
    streamMaps = streams;
    OmMapMap added, updatedMaps, removed;
    // Must come before fetchItems(), which takes its queue from the keys of the held maps. An
    // empty "maps" array is a valid answer and goes through here too. The signals come last, when
    // both collections are up to date.
    replaceHeld(plans, added, updatedMaps, removed);
    fetchItems();
    if (!added.isEmpty() || !updatedMaps.isEmpty() || !removed.isEmpty())
        emit updated(added, updatedMaps, removed);
    if (!streamsAdded.isEmpty() || !streamsUpdated.isEmpty() || !streamsRemoved.isEmpty())
        emit updatedCamType(streamsAdded, streamsUpdated, streamsRemoved);
}

void V12Maps::fetchItems()
{
    // A new round replaces the one under way: its answers would be dropped anyway.
    ++m_generation;
    // The generation has to change first: abort() emits finished at once, and with the old number
    // still valid those handlers would store items and send further requests.
    cancelItemRequests();
    m_itemsWaiting = held.keys();
    m_nextItems = 0;
    sendItemRequests();
}

void V12Maps::cancelItemRequests()
{
    // Works on a copy because each abort() runs a handler that removes its reply from
    // m_itemReplies, which would disturb a loop over the member itself.
    const QList<QPointer<QNetworkReply>> underWay = m_itemReplies;
    m_itemReplies.clear();
    for (const QPointer<QNetworkReply> &reply : underWay) {
        if (reply)
            reply->abort();
    }
}

void V12Maps::sendItemRequests()
{
    OmConnection *con = connection();
    if (!con)
        return;
    // A reply released by someone else is no longer under way.
    m_itemReplies.removeAll(nullptr);
    // m_nextItems points to the first uuid not yet handed out. With a limit of 2 and five maps,
    // two requests start here and each finished one makes room for another.
    while (m_itemReplies.size() < MaxItemRequests && m_nextItems < m_itemsWaiting.size()) {
        const QString uuid = m_itemsWaiting.at(m_nextItems++);
        // The map may have gone since the queue was filled.
        if (!held.contains(uuid))
            continue;
        QUrlQuery query = con->authQuery();
        query.addQueryItem(QStringLiteral("type"), QStringLiteral("camera"));
        // The uuid is one path segment: encoded so that it cannot reach another resource.
        QUrl url;
        // StrictMode takes the path as already encoded: a uuid "a/b" stays "a%2Fb". The default
        // mode would encode the percent sign a second time.
        url.setPath(QStringLiteral("/api/v1.2/maps/")
                        + QString::fromLatin1(QUrl::toPercentEncoding(uuid))
                        + QStringLiteral("/items"),
                    QUrl::StrictMode);
        url.setQuery(query);
        QNetworkReply *reply = con->get(url);
        // A request that could not be sent is skipped, and the loop goes on with the next map.
        if (!reply)
            continue;
        m_itemReplies.append(reply);
        const quint64 generation = m_generation;
        connect(reply, &QNetworkReply::finished, this, [this, reply, uuid, generation]() {
            // Frees the place before sendItemRequests() counts the requests under way.
            m_itemReplies.removeOne(reply);
            onItemsFetched(reply, uuid, generation);
            if (generation == m_generation)
                sendItemRequests();
        });
    }
    // Everything is handed out, so the queue can go; requests still under way carry their uuid in
    // the lambda.
    if (m_nextItems >= m_itemsWaiting.size()) {
        m_itemsWaiting.clear();
        m_nextItems = 0;
    }
}

void V12Maps::onItemsFetched(QNetworkReply *reply, const QString &uuid, quint64 generation)
{
    // Comes before the checks so that dropped and aborted replies are released as well.
    reply->deleteLater();
    if (generation != m_generation)
        return;
    auto map = held.find(uuid);
    if (map == held.end() || ServerReply::isTooLarge(reply))
        return;
    // A body that is not the expected JSON yields an empty array, and no camera is added.
    const QJsonArray items = QJsonDocument::fromJson(reply->readAll()).object().value("items").toArray();
    for (const QJsonValue &value : items) {
        const QJsonObject properties = value.toObject().value("properties").toObject();
        bool ok = false;
        // The id is expected as text: "15" is used, while a missing id, a JSON number or "x" skips
        // the item. An unreadable node does not skip it but becomes 0.
        const int id = properties.value("id").toString().toInt(&ok, 10);
        if (!ok)
            continue;
        const int node = properties.value("node").toString().toInt(nullptr, 10);
        // The iterator points into held, so the camera is added to the held map itself and not to
        // a copy.
        map.value().addCamera(qMakePair(id, node));
    }
}
