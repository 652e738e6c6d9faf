#pragma once

#include "model/omcommands.h"

#include "model/pendinglistreply.h"

#include <QPointer>

class QNetworkReply;

// The commands of a server of API v1 or later ("/api/v1/exturls"), triggered one by one.
class V1Commands : public OmCommands
{
    Q_OBJECT

public:
    V1Commands(OmConnection *connection, QObject *parent);

    bool trigger(const OmCommandRef &ref, const TriggerCallback &callback) override;

public slots:
    void fetch() override;

protected slots:
    void onFetchFinished();

private:
    // The commands of a list body; false when the body is not an object with an "exturls" array.
    // It may run on a worker thread: each command keeps the connection as an address only.
    static bool read(const QByteArray &body, OmConnection *connection, OmCommandMap &commands);

    PendingListReply m_pending;
    CommandListReader m_reader;
};
