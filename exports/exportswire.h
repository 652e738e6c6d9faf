#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <functional>

class QNetworkReply;
class QObject;

// How the exports and protected-recordings collections talk to a server: the values of their
// JSON bodies, the error text of a failed reply, and the one answer each request gets.
namespace ExportsWire {

using Handler = std::function<void(const QByteArray &body, const QString &error)>;

// A job parameter as the server reads it: booleans and numbers as such, texts and lists of
// texts, a date-time as ISO 8601 with milliseconds, a character as a one-letter text.
QJsonValue jsonValue(const QVariant &value);

// The text of a failed reply, never empty: the "error" member of the body's JSON object, else
// the HTTP reason phrase, else the network layer's text.
QString errorText(const QNetworkReply *reply, const QByteArray &body);

// Once the reply has finished, calls handler once with the whole body and an empty text, or
// with the error text when the reply failed (an HTTP error status included). Nothing is called
// when owner, or context when one is given, is gone by then. With release, the reply is deleted
// later on every path; without, it belongs to the caller who asked for it.
void whenFinished(QNetworkReply *reply, QObject *owner, QObject *context, bool release,
                  const Handler &handler);

// Answers on a later turn of the event loop without asking the server, as a reply would, with
// the same guards: for requests that could not be sent.
void answerLater(QObject *owner, QObject *context, const std::function<void()> &answer);

// The text for a request the connection refused to send.
QString notSentText();

} // namespace ExportsWire
