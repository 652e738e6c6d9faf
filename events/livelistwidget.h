#pragma once

#include "events/listwidget.h"

#include <QTimer>

#include <functional>

// The live table of a source's metadata events: newest on top, at most CapacityEventsLive rows,
// and bursts shown in batches at least DelayMinBetweenTwoEvnt apart so that the table is not
// repainted for every event.
class LiveListWidget : public ListWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultCapacity = 1000;
    static constexpr int DefaultDelayMs = 500;

    LiveListWidget(MetadataSource *cell, QWidget *parent = nullptr);

    void setDescription(const QString &type, const QString &pattern);
    // Completes an event of a real-time feed: its type label and its text.
    void describe(Event &event) const;

    // Queues the event; it is shown now or with the next batch.
    void addEvent(const Event &event);
    // Shows every queued event now.
    void refreshListEvent();

    int pendingCount() const { return int(m_pendingEvents.size()); }
    // The clock of the batching, in milliseconds; the monotonic clock unless replaced.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

private:
    QHash<QString, QString> m_descriptions;
    std::function<qint64()> m_clock;
    qint64 m_lastEventAt = -1;
    int m_accumulatedMs = 0;
    QList<Event> m_pendingEvents;
    QTimer *m_refreshTimer = nullptr;
};
