#pragma once

#include "model/omscreens.h"
#include "model/pendinglistreply.h"

// The monitor-wall screens of a Legacy server.
class LegacyScreens : public OmScreens
{
    Q_OBJECT

public:
    LegacyScreens(OmConnection *connection, QObject *parent);

    void setScreen(int screenId, int serverId, int cameraId, int groupId) override;
    // The screens of a list body; false when the body is not a JSON array.
    bool parse(const QByteArray &body, OmScreenMap &screens) const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    PendingListReply m_pending;
};
