/*
 * Ends a list request by clearing the caller's pointer, reading the body and picking one array out
 * of its top-level JSON object. A failed body, invalid JSON and a missing key all end in a value
 * that is no array, so one branch logs and refuses them all.
 */
#include "listreply.h"

#include "cameralistreply.h"
#include "omconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace ListReply {

bool take(QPointer<QNetworkReply> &pending, const OmConnection *connection, const char *key,
          const char *kind, QJsonArray &entries)
{
    QNetworkReply *finished = pending;
    pending = nullptr;
    // The deletion waits for the event loop, so finished can still be read below for its body and
    // error text.
    if (finished)
        finished->deleteLater();
    QByteArray body;
    const QJsonObject top = CameraListReply::body(finished, body)
                                ? QJsonDocument::fromJson(body).object()
                                : QJsonObject();
    const QJsonValue list = top.value(QLatin1String(key));
    if (!list.isArray()) {
        QString what = QString::fromLatin1(kind);
        // Needs a kind that is not empty, since its first character is read.
        what[0] = what.at(0).toUpper();
        qWarning("%s list of %s failed: %s", qPrintable(what),
                 connection ? qPrintable(connection->server().url().host(QUrl::FullyDecoded)) : "",
                 finished && finished->error() != QNetworkReply::NoError
                     ? qPrintable(finished->errorString())
                     : qPrintable(QStringLiteral("no %1 list in the answer").arg(kind)));
        return false;
    }
    entries = list.toArray();
    return true;
}

} // namespace ListReply
