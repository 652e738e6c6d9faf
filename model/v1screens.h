#pragma once

#include "model/listsource.h"
#include "model/omscreens.h"
#include "model/pendinglistreply.h"

// The monitor-wall screens of a server of API v1 or later.
class V1Screens : public OmScreens
{
    Q_OBJECT

public:
    V1Screens(OmConnection *connection, QObject *parent);

    void setScreen(int screenId, int serverId, int cameraId, int groupId) override;
    // The screens of a list body; false when the body is not an object with a "screens" array.
    bool parse(const QByteArray &body, OmScreenMap &screens) const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

private:
    // The screens of a list body, read with what the connection gave where the answer came: the
    // list of a large site is read on a worker thread.
    static bool read(const QByteArray &body, const ListSource &source, OmScreenMap &screens);

    PendingListReply m_pending;
    ScreenListReader m_reader;
};
