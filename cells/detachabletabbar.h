#pragma once

#include <QPoint>
#include <QTabBar>

// The tab bar of a main window: each tab is painted in the colours of its server (an
// OmColorInfoServer in the tab data), and a tab dragged down out of the bar asks to be detached
// into a window of its own, or to be attached to the tab bar it is dropped on.
class DetachableTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit DetachableTabBar(QWidget *parent = nullptr);

    bool isDragging() const { return m_dragging; }

signals:
    // Emitted by the bar a tab was dropped on: other is the bar it came from, index its tab.
    void tabAttachRequested(DetachableTabBar *other, int index);
    // Emitted by the bar whose tab was dragged out onto no tab bar.
    void tabDetachRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The tab bar that holds the widget, or null.
    static DetachableTabBar *barAt(QWidget *widget);
    void endDrag();

    QPoint m_pressPosition;
    int m_pressedIndex = -1;
    bool m_dragging = false;
    bool m_overrideCursor = false;
};
