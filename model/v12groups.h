#pragma once

#include "model/v1groups.h"

#include <QJsonObject>
#include <QUrl>

// The groups of a v1.2 server, which can also be created, replaced and deleted.
class V12Groups : public V1Groups
{
    Q_OBJECT

public:
    V12Groups(OmConnection *connection, QObject *parent);

    QString apiPath() const override;

    bool isEditable() const override { return true; }
    void save(const OmGroup &group, QObject *context, SaveCallback callback) override;
    void remove(const OmGroup &group, QObject *context, RemoveCallback callback) override;
    virtual QUrl groupUrl(const OmGroup &group) const;

    QByteArray toJson(const OmGroup &group) const;
    OmGroup groupFromReply(const QByteArray &body) const;
    OmGroup groupFromJson(const QJsonObject &object) const;
};
