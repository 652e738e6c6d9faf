#pragma once

#include <QByteArray>

class QNetworkReply;

// The body of a finished list reply, or false when the request failed: a network error or a
// status outside 2xx is no answer, and must not read as "the server has nothing".
namespace CameraListReply {

bool body(QNetworkReply *reply, QByteArray &body);

} // namespace CameraListReply
