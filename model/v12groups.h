#pragma once

#include "model/v1groups.h"

#include <QJsonObject>
#include <QUrl>
#include <functional>

// The groups of a v1.2 server, which can also be created, replaced and deleted.
class V12Groups : public V1Groups
{
    Q_OBJECT

public:
    // An empty error text means success.
    using SaveCallback = std::function<void(const OmGroup &group, const QString &error)>;
    using RemoveCallback = std::function<void(const QString &error)>;

    V12Groups(OmConnection *connection, QObject *parent);

    QString apiPath() const override;

    // Creates the group when its id is 0 or less, else replaces it. The callback runs once,
    // unless context is destroyed before the reply arrives.
    virtual void save(const OmGroup &group, QObject *context, SaveCallback callback);
    virtual void remove(const OmGroup &group, QObject *context, RemoveCallback callback);
    virtual QUrl groupUrl(const OmGroup &group) const;

    QByteArray toJson(const OmGroup &group) const;
    OmGroup groupFromReply(const QByteArray &body) const;
    OmGroup groupFromJson(const QJsonObject &object) const;
};
