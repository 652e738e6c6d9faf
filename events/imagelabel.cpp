/*
 * Scales from the stored original every time, so enlarging after shrinking brings the detail back;
 * the aspect ratio is kept.
 */
#include "events/imagelabel.h"

#include <QResizeEvent>

void ImageLabel::setImage(const QPixmap &image)
{
    m_image = image;
    if (!m_image.isNull())
        showScaled(size());
}

void ImageLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (!m_image.isNull())
        showScaled(event->size());
}

void ImageLabel::showScaled(const QSize &size)
{
    setPixmap(m_image.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
}
