/*
 * Fetches the command list of a v1 server and triggers single commands. A list answer is read by a
 * function handed to readList, and takeList receives the result through m_reader. A trigger for
 * another node is passed on to the commands of that node's connection.
 */
#include "model/v1commands.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

V1Commands::V1Commands(OmConnection *connection, QObject *parent)
    : OmCommands(connection, parent),
      m_reader([this](const CommandListReader::Result &result) { takeList(result, "command"); })
{
}

void V1Commands::fetch()
{
    m_pending.send(connection(), QUrl(QStringLiteral("/api/v1/exturls")),
                   this, &V1Commands::onFetchFinished);
}

void V1Commands::onFetchFinished()
{
    // A failed answer is no answer: the commands held stay as they are.
    QByteArray body;
    if (!m_pending.finishBody(connection(), "command", body))
        return;
    readList(
        m_reader, body,
        [connection = connection()](const QByteArray &answer, const OmCommandMap &,
                                    OmCommandMap &fresh, QString &) {
            return read(answer, connection, fresh);
        });
}

bool V1Commands::read(const QByteArray &body, OmConnection *connection, OmCommandMap &commands)
{
    // An empty array is an answer, an answer without the array is none.
    const QJsonValue list = QJsonDocument::fromJson(body).object().value(QLatin1String("exturls"));
    // An empty "exturls" array returns true and adds no commands; an object without it, or a body
    // that is not JSON, returns false.
    if (!list.isArray())
        return false;
    for (const QJsonValue &element : list.toArray()) {
        const QJsonObject entry = element.toObject();
        OmCommand command(connection);
        command.setId(entry.value("id").toInt());
        command.setName(entry.value("name").toString());
        commands.insert(command.id(), command);
    }
    return true;
}

// True means that a request went out and the callback, if any, gets the result later. When this
// object returns false by itself, it has not called the callback.
bool V1Commands::trigger(const OmCommandRef &ref, const TriggerCallback &callback)
{
    OmConnection *own = connection();
    if (!own || ref.rootId() != own->rootId())
        return false;
    if (ref.nodeId() != own->nodeId()) {
        // If no connection is found for the node, the request goes to this server instead. The
        // comparison with this keeps trigger from calling itself without end.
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
    ServerReply::whenFinished(sent, sent, [callback](const ServerReply::Answer &answer) {
        // Success needs both an accepted answer and a JSON true under "triggered"; a missing key
        // or the text "true" counts as not triggered.
        const bool triggered = answer.ok()
            && QJsonDocument::fromJson(answer.body).object().value("triggered").toBool(false);
        if (callback)
            callback(triggered);
    });
    return true;
}
