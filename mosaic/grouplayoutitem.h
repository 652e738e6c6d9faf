#pragma once

#include <QLayoutItem>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class GroupLayout;
class QWidget;

// One slot of a mosaic grid: the cell index it stands for, the rectangle last given to it and
// the cell it holds, which it owns. QLayoutItem::widget() is deliberately not overridden, so the
// generic layout machinery never sees, removes or deletes the cell.
class GroupLayoutItem : public QObject, public QLayoutItem
{
    Q_OBJECT

public:
    GroupLayoutItem(GroupLayout *layout, int index);
    // The held cell is stopped, hidden and deleted from the event loop, never inside a handler
    // of its own signal.
    ~GroupLayoutItem() override;

    Qt::Orientations expandingDirections() const override;
    QRect geometry() const override;
    bool isEmpty() const override;
    QSize maximumSize() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;

    int index() const { return m_index; }
    // The held cell, or null. Not const: the const QLayoutItem::widget() answers null.
    QWidget *widget() { return m_widget; }

    // Puts the cell into the slot. A different cell held before is disconnected, stopped, hidden
    // and deleted later. With notify, the cell is refreshed and contentChanged is emitted.
    void setWidget(QWidget *cell, bool notify);
    // Gives the cell up without hiding or deleting it; the caller owns it.
    QWidget *takeWidget();

signals:
    void contentChanged();

private:
    // Stops, hides and deletes later a cell the slot lets go.
    void dispose(QWidget *cell);

    GroupLayout *m_layout = nullptr;
    int m_index = 0;
    QRect m_geometry;
    QPointer<QWidget> m_widget;
};
