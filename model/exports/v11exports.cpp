/*
 * Carries out the export operations as HTTP requests to version 1.1 of the server's interface. An
 * address comes either from the collection's base path or from the url parameter of a record.
 * Creating and fetching share sendForVideo, while archiving, checksums and deletion pass
 * refuseWithoutUrl first and then go through ExportsWire::sendForResult. Searching and listing
 * disks read their arrays from the answer themselves. A request that cannot be sent is still
 * reported through the callback, except for download, which has none and returns null.
 */
#include "model/exports/v11exports.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/exports/exportswire.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkReply>

namespace {

const char jsonType[] = "application/json";

QString utcText(const QDateTime &time)
{
    // The conversion to UTC makes the text end in Z: 14:00 at UTC+2 becomes 12:00:00.000Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString missingUrlText()
{
    return QCoreApplication::translate("V11Exports", "The export is not known to the server.");
}

QUrl withRemoveProtections(QUrl url)
{
    // url is this function's own copy, so the extra item appears only in the returned address.
    appendQueryItem(url, QStringLiteral("rmprec"), QStringLiteral("true"));
    return url;
}

} // namespace

V11Exports::V11Exports(OmConnection *connection, QObject *parent)
    : OmExports(connection, parent)
{
}

QUrl V11Exports::apiUrl() const
{
    return QUrl(QStringLiteral("/api/v1.1/exports"));
}

QUrl V11Exports::videoUrl(const OmVideo &video) const
{
    // Empty for a record without the parameter; the operations on a single export test for that
    // before they send.
    return QUrl(video.parameter(QStringLiteral("url")).toString());
}

QUrl V11Exports::md5sumUrl(const OmVideo &video) const
{
    QUrl url = videoUrl(video);
    // Only the path grows, so a query in the address is kept: /e/5?x=1 becomes /e/5/md5sum?x=1. A
    // record without an address would give a bare /md5sum, which is why md5sum checks first.
    url.setPath(url.path() + QLatin1String("/md5sum"));
    return url;
}

QUrl V11Exports::searchUrl(const QString &cameraId, const QDateTime &from,
                           const QDateTime &to) const
{
    // Every value is percent-encoded so that a filter text cannot add query items.
    QUrl url = apiUrl();
    // The test is for null, not for empty: an empty text that is not null is still passed on as an
    // item.
    if (!cameraId.isNull())
        appendQueryItem(url, QStringLiteral("cameraId"), cameraId);
    // A null time leaves its item out, so either end of the interval can be given alone.
    if (!from.isNull())
        appendQueryItem(url, QStringLiteral("from"), utcText(from));
    if (!to.isNull())
        appendQueryItem(url, QStringLiteral("to"), utcText(to));
    return url;
}

void V11Exports::create(const OmVideo &video, QObject *context, const VideoDone &done)
{
    // done receives a new record read from the answer, with its own uuid; the record passed in
    // stays unchanged.
    sendForVideo(apiUrl(), QStringLiteral("POST"), createBody(video), context, done);
}

void V11Exports::get(const OmVideo &video, QObject *context, const VideoDone &done)
{
    // This refusal is written out because refuseWithoutUrl takes a callback with an error text
    // only, while this one also expects a record.
    if (videoUrl(video).isEmpty()) {
        ExportsWire::answerLater(this, context, [done] {
            if (done)
                done(OmVideo(), missingUrlText());
        });
        return;
    }
    sendForVideo(videoUrl(video), QStringLiteral("GET"), QByteArray(), context, done);
}

QNetworkReply *V11Exports::search(const QString &cameraId, const QDateTime &from,
                                  const QDateTime &to, QObject *context, const ListDone &done)
{
    QNetworkReply *reply = connection()->request(searchUrl(cameraId, from, to),
                                                 QStringLiteral("GET"), QByteArray(), QString(),
                                                 nullptr, nullptr);
    if (!reply) {
        ExportsWire::answerLater(this, context, [done] {
            if (done)
                done(QList<OmVideo>(), ServerReply::notSentText());
        });
        return nullptr;
    }
    // Capturing this is sound because whenFinished drops the answer once the collection is gone.
    ExportsWire::whenFinished(reply, this, context,
                              [this, done](ServerReply::Answer answer) {
        if (!done)
            return;
        QList<OmVideo> exports;
        // The body is read before answer.error is used, so that an answer that cannot be read also
        // reports its error.
        const QJsonObject body = ServerReply::readObject(answer);
        for (const QJsonValue &value : body.value(QLatin1String("exports")).toArray())
            exports.append(readVideo(value.toObject()));
        done(exports, answer.error);
    });
    return reply;
}

QNetworkReply *V11Exports::download(const OmVideo &video)
{
    // A null return is the only sign of failure here, and it does not tell a missing path from a
    // request that was not sent.
    const QString path = video.parameter(QStringLiteral("downloadPath")).toString();
    if (path.isEmpty())
        return nullptr;
    QUrl url;
    // The text is set as a path, not parsed as a URL, so a question mark in it does not start a
    // query.
    url.setPath(path);
    return connection()->request(url, QStringLiteral("GET"), QByteArray(), QString(), nullptr,
                                 nullptr);
}

void V11Exports::archive(const OmVideo &video, QObject *context, const Done &done)
{
    if (refuseWithoutUrl(video, context, done))
        return;
    // The record passed in keeps its own archived parameter; a caller who wants the new state has
    // to fetch the export again.
    ExportsWire::sendForResult(this, connection(), withRemoveProtections(videoUrl(video)),
                               QStringLiteral("PUT"),
                               QByteArrayLiteral("{\"export\":{\"archived\":true}}"), context,
                               done);
}

void V11Exports::md5sum(const OmVideo &video, QObject *context, const Done &done)
{
    if (refuseWithoutUrl(video, context, done))
        return;
    // done learns only whether the request succeeded, as the answer's body is not handed on.
    // Checksums reach a record through readVideo.
    ExportsWire::sendForResult(this, connection(), md5sumUrl(video), QStringLiteral("GET"),
                               QByteArray(), context, done);
}

void V11Exports::remove(const OmVideo &video, QObject *context, const Done &done)
{
    // Without an address the request would go to the server's root.
    if (refuseWithoutUrl(video, context, done))
        return;
    ExportsWire::sendForResult(this, connection(), withRemoveProtections(videoUrl(video)),
                               QStringLiteral("DELETE"), QByteArray(), context, done);
}

void V11Exports::disks(QObject *context, const DisksDone &done)
{
    QUrl url = apiUrl();
    // Gives /api/v1.1/exports/disks.
    url.setPath(url.path() + QLatin1String("/disks"));
    QNetworkReply *reply = connection()->request(url, QStringLiteral("GET"), QByteArray(),
                                                 QString(), nullptr, nullptr);
    if (!reply) {
        ExportsWire::answerLater(this, context, [done] {
            if (done)
                done(OmDiskList(), ServerReply::notSentText());
        });
        return;
    }
    // Unlike the answer to a search, this one needs nothing from the collection, since
    // OmDisk::fromJson is static.
    ExportsWire::whenFinished(reply, this, context,
                              [done](ServerReply::Answer answer) {
        if (!done)
            return;
        OmDiskList disks;
        const QJsonObject body = ServerReply::readObject(answer);
        for (const QJsonValue &value : body.value(QLatin1String("disks")).toArray())
            disks.append(OmDisk::fromJson(value.toObject()));
        done(disks, answer.error);
    });
}

// Sends one request whose answer is a single export. done gets either the record read from it with
// an empty error, or an empty record with the error text.
void V11Exports::sendForVideo(const QUrl &url, const QString &method, const QByteArray &body,
                              QObject *context, const VideoDone &done)
{
    // The content type is named only when there is a body, so the GET of a fetch goes out without
    // one.
    QNetworkReply *reply = connection()->request(url, method, body,
                                                 body.isEmpty() ? QString()
                                                                : QString::fromLatin1(jsonType),
                                                 nullptr, nullptr);
    if (!reply) {
        ExportsWire::answerLater(this, context, [done] {
            if (done)
                done(OmVideo(), ServerReply::notSentText());
        });
        return;
    }
    ExportsWire::whenFinished(reply, this, context,
                              [this, done](ServerReply::Answer answer) {
        if (!done)
            return;
        // A page that is no answer of the server (a proxy's, a cut one) is no export either.
        const QJsonObject body = ServerReply::readObject(answer);
        // ok() is asked only after readObject has seen the body; asked earlier, it would speak for
        // the request alone.
        if (!answer.ok()) {
            done(OmVideo(), answer.error);
            return;
        }
        done(readVideo(body.value(QLatin1String("export")).toObject()), QString());
    });
}

// True means that the error is already on its way to done, so the caller must return at once;
// going on would answer the same call twice.
bool V11Exports::refuseWithoutUrl(const OmVideo &video, QObject *context, const Done &done)
{
    if (!videoUrl(video).isEmpty())
        return false;
    // The lambda copies done, because the caller's reference may be gone by the time the answer is
    // given.
    ExportsWire::answerLater(this, context, [done] {
        if (done)
            done(missingUrlText());
    });
    return true;
}
