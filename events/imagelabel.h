#pragma once

#include <QLabel>
#include <QPixmap>

// A label that keeps the full-size picture and shows it scaled to its size, rescaling from the
// full-size picture whenever it is resized.
class ImageLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    // A null picture is kept but leaves the display as it is.
    void setImage(const QPixmap &image);
    QPixmap image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showScaled(const QSize &size);

    QPixmap m_image;
};
