#include "v1commands.h"

#include "listreply.h"
#include "omconnection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

V1Commands::V1Commands(OmConnection *connection, QObject *parent) : OmCommands(connection, parent) {}

void V1Commands::fetch()
{
    if (reply || !connection())
        return;
    reply = connection()->get(QUrl(QStringLiteral("/api/v1/exturls")));
    if (reply)
        connect(reply, &QNetworkReply::finished, this, &V1Commands::onFetchFinished);
}

void V1Commands::onFetchFinished()
{
    QJsonArray entries;
    if (!ListReply::take(reply, connection(), "exturls", "command", entries))
        return;
    OmCommandMap fresh;
    for (const QJsonValue &element : entries) {
        const QJsonObject entry = element.toObject();
        OmCommand command(connection());
        command.setId(entry.value("id").toInt());
        command.setName(entry.value("name").toString());
        fresh.insert(command.id(), command);
    }
    replaceCommands(fresh);
}

bool V1Commands::trigger(const OmCommandRef &ref, const TriggerCallback &callback)
{
    OmConnection *own = connection();
    if (!own || ref.rootId() != own->rootId())
        return false;
    if (ref.nodeId() != own->nodeId()) {
        if (OmConnection *node = own->nodeConnection(ref.nodeId())) {
            // A node served by a generation without commands sends nothing.
            OmCommands *commands = node->commands();
            return commands && commands != this ? commands->trigger(ref, callback) : false;
        }
    }
    QNetworkReply *sent =
        own->get(QUrl(QStringLiteral("/api/v1/exturls/%1/trigger").arg(ref.commandId())));
    if (!sent)
        return false;
    connect(sent, &QNetworkReply::finished, sent, [sent, callback] {
        const bool triggered =
            QJsonDocument::fromJson(sent->readAll()).object().value("triggered").toBool(false);
        if (callback)
            callback(triggered);
        sent->deleteLater();
    }, Qt::DirectConnection);
    return true;
}
