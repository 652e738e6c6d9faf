#pragma once

#include "model/omgroups.h"
#include "model/pendinglistreply.h"

// The group list of a Legacy server, which comes wrapped in a script.
class LegacyGroups : public OmGroups
{
    Q_OBJECT

public:
    LegacyGroups(OmConnection *connection, QObject *parent);

    // The groups of a list body; false when the body is not the wrapped list.
    bool parse(const QByteArray &body, OmGroupMap &groups) const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    LevelItem readElement(const QJsonObject &element) const;

    PendingListReply m_pending;
};
