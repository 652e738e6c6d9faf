#pragma once

#include "model/ommaps.h"

class QNetworkReply;

// The map list of a v1.2 server, with the cameras placed on each plan map.
class V12Maps : public OmMaps
{
    Q_OBJECT

public:
    V12Maps(OmConnection *connection, QObject *parent);

public slots:
    void fetch() override;
    void fetchItems();

signals:
    void hasMaps();

protected:
    virtual void onFetchFinished(QNetworkReply *reply);
    virtual void onItemsFetched(QNetworkReply *reply, const QString &uuid, quint64 generation);

private:
    // Counts the list replies that replaced the plan maps, so that an items reply for an
    // earlier list is recognised and dropped.
    quint64 m_generation = 0;
};
