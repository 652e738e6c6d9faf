#include "restreply.h"

#include "utils.h"

#include <QJsonObject>

namespace RestReply {

int status(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString deleteError(QNetworkReply *reply, const QByteArray &body)
{
    const QJsonValue error = jsonObject(body).value(QLatin1String("error"));
    if (error.isString())
        return error.toString();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return reply->errorString();
}

} // namespace RestReply
