#include "model/pendinglistreply.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

void warnFailed(const OmConnection *connection, const char *kind, const QString &why)
{
    QString what = QString::fromLatin1(kind);
    if (!what.isEmpty())
        what[0] = what.at(0).toUpper();
    qWarning("%s list of %s failed: %s", qPrintable(what),
             connection ? qPrintable(connection->server().url().host(QUrl::FullyDecoded)) : "",
             qPrintable(why));
}

} // namespace

QNetworkReply *PendingListReply::send(OmConnection *connection, const QUrl &url)
{
    if (m_reply || !connection)
        return nullptr;
    m_reply = connection->get(url);
    return m_reply;
}

bool PendingListReply::finish(const OmConnection *connection, const char *kind,
                              const std::function<bool(const QByteArray &body)> &parse)
{
    QNetworkReply *finished = m_reply;
    m_reply = nullptr;
    if (!finished) {
        warnFailed(connection, kind, QStringLiteral("no reply"));
        return false;
    }
    finished->deleteLater();
    const ServerReply::Answer answer = ServerReply::read(finished);
    if (!answer.ok()) {
        warnFailed(connection, kind, answer.error);
        return false;
    }
    if (!parse(answer.body)) {
        warnUnreadable(connection, kind);
        return false;
    }
    return true;
}

void PendingListReply::warnUnreadable(const OmConnection *connection, const char *kind)
{
    warnFailed(connection, kind, QStringLiteral("the answer could not be read"));
}

bool PendingListReply::finishBody(const OmConnection *connection, const char *kind,
                                  QByteArray &body)
{
    return finish(connection, kind, [&body](const QByteArray &answer) {
        body = answer;
        return true;
    });
}

bool PendingListReply::finishArray(const OmConnection *connection, const char *kind,
                                   const char *key, QJsonArray &entries)
{
    return finish(connection, kind, [&](const QByteArray &body) {
        const QJsonValue list = QJsonDocument::fromJson(body).object().value(QLatin1String(key));
        if (!list.isArray())
            return false;
        entries = list.toArray();
        return true;
    });
}
