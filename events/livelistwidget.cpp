/*
 * Feeds a live event table in batches. `describe` completes an event with its type label and text,
 * `addEvent` queues it, and `refreshListEvent` turns the queue into rows: at once after a quiet
 * spell, otherwise when the gaps between events add up to the delay or the timer fires. An event
 * has to be described before it is queued, since the queue shows it as it is. After a batch the
 * oldest rows beyond the capacity go.
 */
#include "events/livelistwidget.h"

#include "events/metadatasource.h"
#include "profiles/profilesettings.h"

#include <QElapsedTimer>
#include <limits>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

int setting(int key, int fallback)
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(key, fallback).toInt() : fallback;
}

} // namespace

LiveListWidget::LiveListWidget(MetadataSource *cell, QWidget *parent)
    : ListWidget(cell, parent), m_clock(monotonicMs)
{
    setInsertAtTop(true);
    m_refreshTimer = new QTimer(this);
    connect(m_refreshTimer, &QTimer::timeout, this, &LiveListWidget::refreshListEvent);
}

void LiveListWidget::setDescription(const QString &type, const QString &pattern)
{
    m_descriptions.insert(type, pattern);
}

// A text the event brings itself is kept. Otherwise the pattern set for its type wins, then the
// type label with the arguments filled in, then the event's own label.
void LiveListWidget::describe(Event &event) const
{
    event.setTypeLabel(m_typeLabels.value(event.type()));
    if (!event.text().isEmpty())
        return;
    QString text;
    if (m_descriptions.contains(event.type())) {
        text = event.fillTemplate(m_descriptions.value(event.type()));
    } else if (m_typeLabels.contains(event.type())) {
        text = m_typeLabels.value(event.type());
        static const QRegularExpression placeholder(QStringLiteral("%\\d"));
        for (const QVariant &arg : event.args()) {
            // A label without a further place would only earn a warning.
            if (!text.contains(placeholder))
                break;
            text = text.arg(arg.toString(), 0, QLatin1Char(' '));
        }
    }
    if (text.isEmpty())
        text = event.label().isEmpty() ? tr("Unknown event") : event.label();
    event.setText(text);
}

// With a delay of 500 ms, an event at 0 ms is shown at once. One at 100 ms waits and starts the
// timer, one at 300 ms raises the sum to 300, and one at 550 ms raises it to 550 and shows all
// three waiting events together.
void LiveListWidget::addEvent(const Event &event)
{
    addParameterColumns(event);
    const qint64 now = m_clock();
    // The first event counts as one after a quiet period.
    const qint64 elapsed = m_lastEventAt < 0 ? std::numeric_limits<int>::max() : now - m_lastEventAt;
    m_lastEventAt = now;
    m_pendingEvents.append(event);
    const int delay = setting(ProfileSettings::DelayMinBetweenTwoEvnt, DefaultDelayMs);
    if (elapsed >= delay) {
        refreshListEvent();
        return;
    }
    m_accumulatedMs += int(elapsed);
    if (m_accumulatedMs >= delay)
        refreshListEvent();
    else if (!m_refreshTimer->isActive())
        m_refreshTimer->start(qMax(delay, 0));
}

void LiveListWidget::refreshListEvent()
{
    m_refreshTimer->stop();
    // The loop works on a copy, so an event queued while rows are being filled goes to the next
    // batch.
    const QList<Event> events = m_pendingEvents;
    m_pendingEvents.clear();
    m_accumulatedMs = 0;
    for (const Event &event : events) {
        if (!m_cell || !m_cell->connection()) {
            qDebug("LiveListWidget::refreshListEvent Error connection NULL");
            continue;
        }
        fillRow(event, QStringLiteral("hh:mm:ss:zzz"));
    }
    // A capacity below one, from a hand-edited profile, still keeps the newest row.
    while (table()->rowCount() > 0
           && table()->rowCount() > qMax(setting(ProfileSettings::CapacityEventsLive, DefaultCapacity), 1))
        table()->removeRow(insertAtTop() ? table()->rowCount() - 1 : 0);
    if (autoScroll() && table()->rowCount() > 0)
        selectRow(insertAtTop() ? 0 : table()->rowCount() - 1);
    scrollToNewest();
}
