#pragma once

#include <QNetworkReply>
#include <QString>

#include <functional>

class QObject;

// How the auxiliary collections judge and answer the replies of their writes.
namespace RestReply {

using Handler = std::function<void(const QByteArray &body, const QString &error)>;
using ErrorCallback = std::function<void(const QString &error)>;

int status(const QNetworkReply *reply);

// The error text of a failed delete, as an operator should read it: the server's own
// "error" text, else the HTTP reason phrase, else the network layer's text.
QString deleteError(QNetworkReply *reply, const QByteArray &body);

// The network layer's text for a reply that failed or came with an unexpected status; never
// empty.
QString failureText(const QNetworkReply *reply);

// Once the reply has finished and while context exists, calls handler with the body and an
// empty text when the status is successStatus, else with failureText. The reply
// is released either way.
void whenFinished(QNetworkReply *reply, QObject *context, int successStatus,
                  const Handler &handler);

// The same for a delete: any success status counts, and a failure reads as deleteError.
void whenDeleted(QNetworkReply *reply, QObject *context, const ErrorCallback &done);

// Answers a caller without asking the server, on a later turn of the event loop as a server's
// answer would come, so that callers see one order of events; dropped when owner or context
// is gone by then.
void answerLater(QObject *owner, QObject *context, const std::function<void()> &answer);

// The text for a request the connection refused to send.
QString notSentText();

} // namespace RestReply
