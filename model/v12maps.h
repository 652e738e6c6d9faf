#pragma once

#include "model/ommaps.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QNetworkReply;

// The map list of a v1.2 server, with the cameras placed on each plan map.
class V12Maps : public OmMaps
{
    Q_OBJECT

public:
    // The most item requests under way at once, so that a site of many maps is asked in turn
    // and not all at once: fewer than the network layer's six connections to one server, so
    // that the connection's other requests find one free.
    static constexpr int MaxItemRequests = 4;

    V12Maps(OmConnection *connection, QObject *parent);

    // The item requests sent and not yet answered.
    int itemRequestsUnderWay() const { return int(m_itemReplies.size()); }

public slots:
    void fetch() override;
    void fetchItems();

signals:
    void hasMaps();

protected:
    virtual void onFetchFinished(QNetworkReply *reply);
    virtual void onItemsFetched(QNetworkReply *reply, const QString &uuid, quint64 generation);

private:
    // Sends the next waiting item requests while fewer than MaxItemRequests are under way.
    void sendItemRequests();
    // Aborts the item requests under way; their answers are dropped.
    void cancelItemRequests();

    // Counts the rounds of item requests (each list reply starts one), so that an items reply
    // of an earlier round is recognised and dropped.
    quint64 m_generation = 0;
    // The plan maps of the current round whose items are still to be asked, in uuid order, and
    // the first of them to ask next.
    QStringList m_itemsWaiting;
    qsizetype m_nextItems = 0;
    QList<QPointer<QNetworkReply>> m_itemReplies;
};
