#pragma once

#include "model/omgroups.h"
#include "model/pendinglistreply.h"

// The group list of a v1 or v1.1 server.
class V1Groups : public OmGroups
{
    Q_OBJECT

public:
    V1Groups(OmConnection *connection, QObject *parent);

    virtual QString apiPath() const;
    // The groups of a list body; false when the body is not an object with a "groups" array.
    bool parse(const QByteArray &body, OmGroupMap &groups) const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    LevelItem readElement(const QJsonObject &element, bool pushMode) const;

    PendingListReply m_pending;
};
