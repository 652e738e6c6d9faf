#pragma once

#include "connection/playerbar.h"
#include "records/timelinescale.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QPair>
#include <QRect>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QPainter;
class QVariantAnimation;

// The time strip of recorded playback: the played interval, the three recording bars, the
// cursor, a hover pointer with its time label, metadata marks, a day band and a tick band.
// The operator moves the cursor, pans, zooms and steps back through earlier intervals; every
// such move is reported by a signal, and nothing here talks to a server.
class Timeline : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDateTime cursorTime READ cursorTime WRITE setCursorTime)

public:
    // Earlier intervals kept for "Back to previous interval".
    static constexpr int HistoryLimit = 100;
    // Longest interval accepted: tripling and zooming out stop there.
    static constexpr qint64 MaximumSpanMs = 20LL * 366 * 86400000;

    explicit Timeline(QWidget *parent = nullptr);

    virtual void clearPointer();
    virtual void resetMouseState();

    const QDateTime &begTime() const { return m_begin; }
    const QDateTime &endTime() const { return m_end; }
    const QDateTime &cursorTime() const { return m_cursor; }
    void setCursorTime(const QDateTime &time);
    const QDateTime &pointerTime() const { return m_pointer; }
    void setPointerTime(const QDateTime &time);
    void setInterval(const QDateTime &begin, const QDateTime &end);

    PlayerBar bar(int type) const;
    void setBar(int type, const PlayerBar &bar);
    void clearBars();
    bool barsStale() const { return m_barsStale; }
    int panOffset() const { return m_panOffset; }
    void setCurrentBar(int type);
    int currentBar() const { return m_currentBar; }

    void setDisplayMode(int mode);
    int displayMode() const { return m_displayMode; }
    void setFullSize(bool fullSize);
    bool isFullSize() const { return m_fullSize; }
    void setBandsVisible(bool visible);
    // In a cell too low for them, the day and tick bands give their room to the picture, and the
    // bars are drawn in the compact metrics.
    void setLowRoom(bool low);
    bool isLowRoom() const { return m_lowRoom; }
    bool bandsVisible() const { return m_bandsVisible; }
    void setCursorVisible(bool visible);
    bool isCursorVisible() const { return m_cursorVisible; }
    void setPointerVisible(bool visible);
    bool isPointerVisible() const { return m_pointerVisible; }
    QTimeZone timeZone() const { return m_zone; }
    void setTimeZone(const QTimeZone &zone);
    bool isUtc() const { return m_utc; }
    void setUtc(bool utc);
    bool isMetadataMode() const { return m_metadataMode; }
    void setMetadataMode(bool on);
    void setMarks(const QList<QDateTime> &marks);
    const QRect &selection() const { return m_selection; }

    void handleShiftPress(QKeyEvent *event);
    void handleShiftRelease(QKeyEvent *event);

    qint64 spanMsecs() const;
    qint64 spanSeconds() const { return spanMsecs() / 1000; }
    qint64 toMsecs(int px) const;
    qint64 toPixels(qint64 ms) const;

    void zoomToSelection();
    void backToPreviousInterval();
    void tripleInterval();

    const QList<ScaleEntry> &ticks() const { return m_scale.ticks(); }
    const QList<ScaleEntry> &dayLabels() const { return m_scale.dayLabels(); }
    QString pointerFormat() const { return m_pointerFormat; }
    void updateHoverFormat();

    QSize sizeHint() const override;

signals:
    void intervalChangedByUser(QDateTime begTime, QDateTime endTime);
    void cursorMovedByUser(QDateTime cursorTime);
    void pointerMovedByUser(QDateTime pointerTime);
    void timeLineIsMoving();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Bar metrics in pixels before scaling.
    struct Metrics
    {
        int barsArea;
        int alarmBar;
        int regularBar;
        int barGap;
        int stripGap;
        int strip;
    };

    // Whether the interval was accepted and whether the one it replaced went to the history.
    struct Change
    {
        bool accepted = false;
        bool recorded = false;
    };

    Change changeInterval(const QDateTime &begin, const QDateTime &end, bool byUser);
    void moveCursor(const QDateTime &time, bool byUser);
    void movePointer(const QDateTime &time, bool byUser);
    QDateTime clamped(const QDateTime &time) const;
    void pan(int dx);
    void onPointerTimeout();
    void runContextMenu(const QPoint &globalPos);
    void wheelStep(QVariantAnimation *animation, double value, const QDateTime &begin0,
                   const QDateTime &end0, double cursorPercent);
    // How far the ends of the interval move at this value of the wheel's animation.
    static QPair<qint64, qint64> wheelMoves(double value, double cursorPercent, bool last);
    int xOf(const QDateTime &time) const;
    TimelineScale::Frame frame() const;
    void applyMetrics();
    void computeTicks();
    void computeDayLabels();

    double scale() const;
    QRect dayBand() const;
    QRect tickBand() const;
    QRect barsArea() const;
    void paintBars(QPainter &painter);
    void paintBar(QPainter &painter, const PlayerBar &bar, const QRect &rect, const QColor &colour,
                  bool fullHeight);
    void paintTicks(QPainter &painter);
    void paintDayBand(QPainter &painter);
    void paintCursorAndPointer(QPainter &painter);

    QDateTime m_begin;
    QDateTime m_end;
    QDateTime m_cursor;
    QDateTime m_pendingCursor;
    QDateTime m_pointer;
    PlayerBar m_bars[3];
    bool m_barsStale = false;
    int m_panOffset = 0;
    int m_currentBar = 0;
    bool m_fullSize = true;
    Metrics m_metrics;
    bool m_bandsVisible = true;
    bool m_lowRoom = false;
    bool bandsShown() const { return m_bandsVisible && !m_lowRoom; }
    bool m_cursorVisible = true;
    bool m_pointerVisible = true;
    bool m_metadataMode = false;
    int m_displayMode = 0;
    QTimeZone m_zone;
    bool m_utc = false;
    bool m_utcChanged = false;
    QRect m_cursorHit;
    bool m_onCursorHandle = false;
    QPoint m_pressPos;
    QPoint m_lastPos;
    bool m_draggingCursor = false;
    bool m_panned = false;
    QRect m_selection;
    QList<QPair<QDateTime, QDateTime>> m_history;
    QList<QDateTime> m_marks;
    QLocale m_locale;
    QTimer m_pointerTimer;
    QMenu *m_menu = nullptr;
    QAction *m_zoomAction = nullptr;
    QAction *m_backAction = nullptr;
    QAction *m_tripleAction = nullptr;

    TimelineScale m_scale;
    bool m_layoutDirty = false;
    QString m_pointerFormat;
    QString m_dayMonthFormat;
};
