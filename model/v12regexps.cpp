/*
 * Sends changes to the display-code rules as JSON requests and reads the rule list from a server
 * answer into m_values. Adding and updating share one write path and differ in address, method and
 * expected status, while removal sends no body. The outcome, including a request that could not be
 * sent, is handed to the caller's callback if there is one. A change does not touch m_values here:
 * setData is what replaces the held rules.
 */
#include "model/v12regexps.h"

#include "connection/omconnection.h"
#include "connection/serverreply.h"
#include "core/utils.h"

#include <QJsonArray>
#include <QJsonDocument>

V12RegExps::V12RegExps(OmConnection *connection, QObject *parent) : OmRegExps(connection, parent) {}

QUrl V12RegExps::apiPath() const { return QUrl(QStringLiteral("/api/v1.2/regex")); }

// A rule with id 7 gives "/api/v1.2/regex/7".
QUrl V12RegExps::regExpUrl(const OmRegExp &rule) const
{
    QUrl url = apiPath();
    url.setPath(url.path() + QLatin1Char('/') + QString::number(rule.id));
    return url;
}

QByteArray V12RegExps::requestBody(const OmRegExp &rule)
{
    QJsonObject body;
    body.insert(QLatin1String("regex"), rule.toJson());
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void V12RegExps::add(const OmRegExp &rule, QObject *context, const RuleCallback &done)
{
    write(apiPath(), QStringLiteral("POST"), rule, 201, context, done);
}

void V12RegExps::update(const OmRegExp &rule, QObject *context, const RuleCallback &done)
{
    write(regExpUrl(rule), QStringLiteral("PUT"), rule, 200, context, done);
}

void V12RegExps::write(const QUrl &url, const QString &method, const OmRegExp &rule,
                       int successStatus, QObject *context, const RuleCallback &done)
{
    QNetworkReply *reply = connection()->request(url, method, requestBody(rule),
                                                 QStringLiteral("application/json"), nullptr,
                                                 nullptr);
    // Without a reply there is nothing to wait for, so the caller is answered here and gets its
    // own rule back with the error.
    if (!reply) {
        ServerReply::answerLater(this, context, [rule, done] {
            if (done)
                done(rule, ServerReply::notSentText());
        });
        return;
    }
    ServerReply::whenFinished(reply, context, [rule, done](const ServerReply::Answer &answer) {
        if (!done)
            return;
        // On success the rule handed on is the one read from the answer, not the one sent, so the
        // caller should go on with that one. The empty text marks success.
        if (!answer.ok())
            done(rule, answer.error);
        else
            done(OmRegExp::fromJson(jsonObject(answer.body).value(QLatin1String("regex"))), QString());
    }, successStatus);
}

void V12RegExps::remove(const OmRegExp &rule, QObject *context, const ErrorCallback &done)
{
    QNetworkReply *reply = connection()->request(regExpUrl(rule), QStringLiteral("delete"),
                                                 QByteArray(), QString(), nullptr, nullptr);
    if (!reply) {
        ServerReply::answerLater(this, context, [done] {
            if (done)
                done(ServerReply::notSentText());
        });
        return;
    }
    ServerReply::whenFinished(reply, context, [done](const ServerReply::Answer &answer) {
        if (done)
            done(answer.error);
    });
}

void V12RegExps::setData(const QByteArray &body)
{
    m_values.clear();
    for (const QJsonValue &value : jsonObject(body).value(QLatin1String("regex")).toArray())
        m_values.append(OmRegExp::fromJson(value));
    emit updated();
}
