/*
 * Takes the body out of a finished list reply, which can be read only once; on false the caller's
 * buffer stays as it was.
 */
#include "cameralistreply.h"

#include <QNetworkReply>

namespace CameraListReply {

bool body(QNetworkReply *reply, QByteArray &body)
{
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return false;
    body = reply->readAll();
    return true;
}

} // namespace CameraListReply
