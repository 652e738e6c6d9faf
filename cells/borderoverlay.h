#pragma once

#include <QColor>
#include <QWidget>

// A frame drawn over a cell (the focus frame, the recording-error frame); it never takes the
// mouse input of the cell under it.
class BorderOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit BorderOverlay(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int borderWidth() const { return m_width; }
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
    int m_width = 4;
};
