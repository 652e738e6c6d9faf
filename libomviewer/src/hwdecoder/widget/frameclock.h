#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

// The repaint pace of one top-level window. A viewer whose next picture is due asks for a paint
// here instead of updating itself; at each tick the clock updates every viewer that asked since
// the last one, so the window paints them in one pass and is flushed once per tick instead of
// once per viewer and picture. Ticks fall on the steps of the screen's refresh, no less than
// MinTickMs apart: 50 passes a second still show every stream of up to 50 pictures a second at
// its rate. A request that comes after the tick it was due by (the GUI thread was busy) gets a
// tick at once. Before the pass, every due widget gets a draw-ahead event: viewers that draw
// elsewhere (the OpenGL display, in the shared context) all start drawing before the first of
// them waits for its result in the pass. The clock stands still while nobody asks. GUI thread
// only.
class FrameClock : public QObject
{
    Q_OBJECT

public:
    static constexpr int MinTickMs = 20;

    // The type of the event sent to each due widget right before its paint is asked for.
    static QEvent::Type drawAheadEvent();

    // The clock of the widget's top-level window, made on the first request (a child of it).
    static FrameClock *of(QWidget *widget);

    // Updates the widget at the first tick after its paint was due, lateMs ago (at once when
    // that tick has passed); asking again before then changes nothing.
    void requestPaint(QWidget *widget, int lateMs = 0);
    int tickMs() const { return m_tickMs; }
    int pendingPaints() const { return int(m_pending.size()); }

private slots:
    void onTick();

private:
    explicit FrameClock(QWidget *window);

    QTimer m_timer;
    QElapsedTimer m_origin; // ticks fall on multiples of tickMs from here
    int m_tickMs = MinTickMs;
    std::vector<QPointer<QWidget>> m_pending;
};
