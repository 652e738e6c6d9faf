#pragma once

#include "connection/serverreply.h"

#include <QJsonValue>
#include <QVariant>

#include <functional>

class OmConnection;
class QNetworkReply;
class QObject;
class QUrl;

// What the exports and protected-recordings collections share in talking to a server: the
// values of their JSON bodies, and one answer per request to a caller that may be gone.
namespace ExportsWire {

// A job parameter as the server reads it: booleans and numbers as such, texts and lists of
// texts, a date-time as ISO 8601 with milliseconds, a character as a one-letter text.
QJsonValue jsonValue(const QVariant &value);

// ServerReply::whenFinished, dropped also when the collection that sent the request is gone,
// since its answers carry its connection.
void whenFinished(QNetworkReply *reply, QObject *collection, QObject *context,
                  std::function<void(const ServerReply::Answer &)> done);

// ServerReply::answerLater for a request that was not sent, with the same guards.
void answerLater(QObject *collection, QObject *context, std::function<void()> answer);

// One request of a collection whose answer is only its success or its error text; a body is
// sent as JSON.
void sendForResult(QObject *collection, OmConnection *connection, const QUrl &url,
                   const QString &method, const QByteArray &body, QObject *context,
                   std::function<void(const QString &error)> done);

} // namespace ExportsWire
