#pragma once

#include "model/omcameras.h"

#include "model/pendinglistreply.h"

#include <QPointer>

class QNetworkReply;

// The camera list of a v1 server ("/api/v1/cameras"), and the reader of pan-tilt-zoom
// capabilities that the later generations share.
class V1Cameras : public OmCameras
{
    Q_OBJECT

public:
    V1Cameras(OmConnection *connection, QObject *parent);

    void parsePtz(const QJsonObject &ptz, OmCamera &camera) override;
    // A null camera stands for an entry the operator may not see.
    OmCamera parseCamera(const QJsonObject &entry) const;
    virtual QString apiPath() const;

public slots:
    void fetch() override;

protected slots:
    virtual void onFetchFinished();

protected:
    // Reads one entry of the list into a camera of connection (a null one for an entry the
    // operator may not see). The list of a large site is read on a worker thread: a reader uses
    // nothing but its arguments.
    using EntryReader = OmCamera (*)(const QJsonObject &entry, OmConnection *connection);
    // The reader of this generation's entries.
    virtual EntryReader entryReader() const;
    static OmCamera readEntry(const QJsonObject &entry, OmConnection *connection);
    static void readPtz(const QJsonObject &ptz, OmCamera &camera);

private:
    PendingListReply m_pending;
    CameraListReader m_reader;
};
