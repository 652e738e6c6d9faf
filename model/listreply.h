#pragma once

#include <QJsonArray>
#include <QPointer>

class OmConnection;
class QNetworkReply;

// The end of a list fetch of the v1 and later collections.
namespace ListReply {

// Takes the finished fetch out of pending (it is released later) and gives the array that the
// answer holds under key. A failed request, or an answer without that list, is no answer: it
// gives false, is logged with the kind of list ("camera", "device", ...) and the server, and
// must not change the collection; an empty list is an answer.
bool take(QPointer<QNetworkReply> &pending, const OmConnection *connection, const char *key,
          const char *kind, QJsonArray &entries);

} // namespace ListReply
