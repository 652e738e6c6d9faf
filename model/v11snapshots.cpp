#include "v11snapshots.h"

#include "omconnection.h"
#include "utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

V11Snapshots::V11Snapshots(OmConnection *connection, QObject *parent)
    : OmSnapshots(connection, parent)
{
}

QUrl V11Snapshots::apiUrl() const
{
    QUrl url = connection()->server().url();
    url.setPath(QStringLiteral("/api/v1.1/snapshots"));
    url.setQuery(QString());
    return url;
}

QUrl V11Snapshots::snapshotUrl(const OmSnapshot &snapshot) const
{
    QUrl url = apiUrl();
    url.setPath(url.path() + QLatin1Char('/') + QString::number(snapshot.id()));
    return url;
}

QByteArray V11Snapshots::snapshotBody(const OmSnapshot &snapshot)
{
    QJsonObject object;
    object.insert(QLatin1String("cameraId"), snapshot.cameraId());
    object.insert(QLatin1String("comment"), snapshot.comment());
    object.insert(QLatin1String("id"), snapshot.id());
    object.insert(QLatin1String("time"), snapshot.time().isNull()
                      ? QString()
                      : snapshot.time().toString(Qt::ISODateWithMs));
    return "{\"snapshot\":" + QJsonDocument(object).toJson(QJsonDocument::Compact) + '}';
}

QUrl V11Snapshots::searchUrl(const QString &cameraFilter, const QDateTime &from,
                             const QDateTime &to, int page, int pageSize) const
{
    // Every value is percent-encoded so that a filter text cannot add query items.
    QUrl url = apiUrl();
    appendQueryItem(url, QStringLiteral("page"), QString::number(page));
    if (!cameraFilter.isEmpty())
        appendQueryItem(url, QStringLiteral("cameraId"), cameraFilter);
    if (!from.isNull())
        appendQueryItem(url, QStringLiteral("from"), utcText(from));
    if (!to.isNull())
        appendQueryItem(url, QStringLiteral("to"), utcText(to));
    if (pageSize > 0)
        appendQueryItem(url, QStringLiteral("limit"), QString::number(pageSize));
    return url;
}

void V11Snapshots::create(const OmSnapshot &snapshot, const Completion &done)
{
    send(apiUrl(), QStringLiteral("POST"), snapshot, 201, done);
}

void V11Snapshots::update(const OmSnapshot &snapshot, const Completion &done)
{
    send(snapshotUrl(snapshot), QStringLiteral("PUT"), snapshot, 200, done);
}

void V11Snapshots::send(const QUrl &url, const QString &method, const OmSnapshot &snapshot,
                        int successStatus, const Completion &done)
{
    QNetworkReply *reply = connection()->request(url, method, snapshotBody(snapshot),
                                                 QStringLiteral("application/json"), nullptr,
                                                 nullptr);
    if (!reply) {
        if (done)
            done(snapshot, tr("The request could not be sent."));
        return;
    }
    QPointer<OmConnection> owner = connection();
    connect(reply, &QNetworkReply::finished, reply, [reply, snapshot, successStatus, done, owner] {
        reply->deleteLater();
        if (!done)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != successStatus) {
            done(snapshot, reply->errorString());
            return;
        }
        OmSnapshot stored(owner.data());
        stored.fromJson(jsonObject(reply->readAll()).value(QLatin1String("snapshot")).toObject());
        done(stored, QString());
    });
}

QNetworkReply *V11Snapshots::search(const QString &cameraFilter, const QDateTime &from,
                                    const QDateTime &to, int page, QObject *context,
                                    const SearchResult &result, int pageSize)
{
    const QUrl url = searchUrl(cameraFilter, from, to, page, pageSize);
    QNetworkReply *reply =
        connection()->request(url, QStringLiteral("GET"), QByteArray(), QString(), nullptr, nullptr);
    if (!reply)
        return nullptr;
    QPointer<OmConnection> owner = connection();
    connect(reply, &QNetworkReply::finished, context ? context : this,
            [reply, result, owner] {
        if (!result)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            // The callers show an empty page; the cause goes to the log.
            qWarning("snapshot search failed: status %d, %s", status,
                     qPrintable(reply->errorString()));
            result(OmSnapshotList(), Paging());
            return;
        }
        const QJsonObject body = jsonObject(reply->readAll());
        OmSnapshotList snapshots;
        for (const QJsonValue &value : body.value(QLatin1String("snapshots")).toArray()) {
            OmSnapshot snapshot(owner.data());
            snapshot.fromJson(value.toObject());
            snapshots.append(snapshot);
        }
        const QJsonObject paging = body.value(QLatin1String("paging")).toObject();
        Paging pages;
        pages.count = paging.value(QLatin1String("count")).toInt();
        pages.current = paging.value(QLatin1String("current")).toInt();
        pages.first = paging.value(QLatin1String("first")).toString();
        pages.previous = paging.value(QLatin1String("previous")).toString();
        pages.next = paging.value(QLatin1String("next")).toString();
        pages.last = paging.value(QLatin1String("last")).toString();
        result(snapshots, pages);
    });
    return reply;
}
