#pragma once

#include "connection/v1connection.h"

class V11Exports;
class V11Snapshots;

// The connection to a server of API v1.1: everything of v1, with the v1.1 cameras, the devices,
// the exports (offered while some camera allows export) and the snapshots and protected
// recordings that probes find on the server.
class V11Connection : public V1Connection
{
    Q_OBJECT

public:
    V11Connection(const OmServer &server, QObject *parent);

    OmConnection *newNodeConnection(const OmServer &server, QObject *parent) override;
    OmExports *exports() const override;
    OmSnapshots *snapshots() const override;
    OmProtects *protects() const override;
    bool hasExports(bool inCluster = false) const override;
    bool hasSnapshots(bool inCluster = false) const override;
    bool hasProtects(bool inCluster = false) const override;

public slots:
    void checkSnapshotsFeature();
    virtual void checkProtectsFeature();
    void onScamdReady() override;
    void onContinueScreenAuthDone(QString user, QString pass) override;

protected:
    static bool probeSucceeded(QNetworkReply *reply);
    // A probe's collection exists from its first answer 200 until an answer other than 200;
    // a later success keeps the same object.
    template<class T, class M> bool applyProbe(QNetworkReply *reply, M *&member)
    {
        if (probeSucceeded(reply)) {
            if (!member)
                member = new T(this, this);
            return true;
        }
        if (member) {
            member->deleteLater();
            member = nullptr;
        }
        return false;
    }

    QObject *m_protects = nullptr;
    V11Exports *m_exports = nullptr;
    V11Snapshots *m_snapshots = nullptr;
};
