#pragma once

#include <QDialog>
#include <QPoint>

// A dialog with pop-up behaviour placed on an anchor point: centred on it horizontally, its
// bottom row on the anchor's row, and kept on the screen. A mouse release outside rejects it.
class Popup : public QDialog
{
    Q_OBJECT

public:
    explicit Popup(QWidget *parent = nullptr);

    QPoint anchor() const { return m_anchor; }
    void setAnchor(const QPoint &point);
    // Puts the popup's bottom edge on the widget's bottom-centre pixel: it covers the widget.
    void anchorTo(QWidget *widget);
    // Puts the popup's top edge just under the widget, centred on it.
    void placeBelow(QWidget *widget);
    void reposition();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPoint m_anchor;
    bool m_below = false;
};
