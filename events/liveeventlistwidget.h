#pragma once

#include "events/eventlistwidget.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QSet>

class AlarmCatchUp;
class QPushButton;

// The alarms the control channels of the server's cluster announce while the client runs, newest
// on top and at most CapacityAlarmesLive of them, pre-filled from the newest history. In live
// mode each new alarm is selected and, a little later, previewed. When a server's session comes
// back after a loss, or with a new connection, the alarms it raised meanwhile are read from its
// history and take their places among the rows.
class LiveEventListWidget : public EventListWidget
{
public:
    static constexpr int DefaultCapacity = 1000;
    static constexpr int PreviewDelayMs = 2000;

    // The same camera and the same alarm time are the same alarm, whatever node reports it.
    using AlarmKey = QPair<int, uint>;

    LiveEventListWidget(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~LiveEventListWidget() override;

    void applyCriteria(const QList<EventCriterion> &criteria) override;
    void addEvent(OmConnection *connection, const QJsonObject &record) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    void loadMore() override;

    bool liveMode() const { return m_liveMode; }
    void setLiveMode(bool live) { m_liveMode = live; }
    // The wait before a followed alarm is previewed.
    void setPreviewDelay(int ms) { m_previewDelayMs = ms; }

    // Attaches the list to every connection of the server's cluster.
    void wireConnections();
    void onEventReceived(OmConnection *connection, const QString &line);

private:
    static int capacity();
    // A session of the connection's server was accepted: after an earlier one, the list asks what
    // the server raised since the node's newest row.
    void onSessionStarted(OmConnection *connection);
    // What the server raised from where the node's missed alarms start up to its present.
    void askMissedAlarms(OmConnection *connection);
    void onCaughtUp(OmConnection *connection, const QJsonArray &records);
    // Where the node's missed alarms start: its newest row, or the moment the list was made (on
    // the server's clock) without one; or its oldest row still to acknowledge, whose end may have been missed too.
    QDateTime missedSince(int nodeId, const QDateTime &listMade) const;
    // A listed alarm still to acknowledge that the history tells ended or acknowledged meanwhile
    // loses its button, and its row reads as the server's lines would have made it.
    void settleWaitingAlarm(const AlarmKey &key, const QList<QStandardItem *> &record);
    // Keeps the keys oldest first: a key of the history goes among those of its time.
    void insertKeyInOrder(const AlarmKey &key);
    void evictForNewRow();
    // Removes the `count` oldest rows at once.
    void evictOldest(qsizetype count);
    void followNewRow(int cameraId, uint time, int nodeId);
    // The button of an alarm that waits for its acknowledgement, in the row's view cell.
    void showAcknowledgeButton(const AlarmKey &key);
    void removeAcknowledgeButton(const AlarmKey &key);
    // The row reads as acknowledged and loses its button.
    void markAcknowledged(const AlarmKey &key);
    void onProxyRowsInserted(const QModelIndex &parent, int first, int last);

    bool m_liveMode = true;
    int m_previewDelayMs = PreviewDelayMs;
    QHash<AlarmKey, QPersistentModelIndex> m_rowsByAlarm;
    QList<AlarmKey> m_alarmKeys;
    // Alarms still to acknowledge, with the node that reported them.
    QHash<AlarmKey, int> m_acknowledgements;
    QList<QMetaObject::Connection> m_channelConnections;
    AlarmCatchUp *m_catchUp = nullptr;
    // Nodes whose server has accepted a session while the list listened.
    QSet<int> m_sessionNodes;
};
