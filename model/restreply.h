#pragma once

#include <QNetworkReply>
#include <QString>

// The error text of a failed delete, as an operator should read it: the server's own
// "error" text, else the HTTP reason phrase, else the network layer's text.
namespace RestReply {

int status(const QNetworkReply *reply);
QString deleteError(QNetworkReply *reply, const QByteArray &body);

} // namespace RestReply
