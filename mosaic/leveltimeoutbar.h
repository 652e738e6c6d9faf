#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// The two-pixel countdown under the level tabs of a mosaic header: its coloured part grows from
// left to right while a level is shown, and it announces when the level's time is up.
class LevelTimeoutBar : public QWidget
{
    Q_OBJECT

public:
    // Longer than any level a server mosaic can hold (9999999 s).
    static constexpr qint64 MaxDuration = qint64(9999999) * 1000;
    static constexpr int MinInterval = 10;

    explicit LevelTimeoutBar(QWidget *parent = nullptr);

    // Milliseconds, clamped to 0 .. MaxDuration; a running bar stops (the caller starts it again).
    void setDuration(qint64 milliseconds);
    qint64 duration() const { return m_duration; }
    qint64 elapsed() const { return m_elapsed; }
    int interval() const { return m_timer.interval(); }

    // A bar without a duration does not run.
    void start();
    void stop();
    void setRunning(bool running);
    bool isActive() const { return m_timer.isActive(); }

signals:
    void timeout();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onTick();

    qint64 m_duration = 0;
    qint64 m_elapsed = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
