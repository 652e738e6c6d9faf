/*
 * Draws decoded frames with QPainter, taking them in without copying their pixels. Render moves
 * the held frame into the ring image that IntakeFrame hands out; Paint takes the image to be read,
 * locks its frame, scales the pixels to the target rectangle and draws them. Both rely on
 * InitImages having filled the ring with QtDisplayImage objects, which Render casts to without a
 * check.
 */
#include "qtvideodisplay.h"

#include "ffmpegdecodedframe.h"
#include "logger.h"
#include "qtdisplayimage.h"

#include <QPainter>

#include <new>

QtVideoDisplay::QtVideoDisplay(DecodedVideoQueue *frameQueue) : VideoDisplay(frameQueue) {}

bool QtVideoDisplay::IsOwnImage(const DisplayImage *image) const
{
    return dynamic_cast<const QtDisplayImage *>(image) != nullptr;
}

void QtVideoDisplay::InitImages()
{
    ReleaseImages();
    // A failed allocation is skipped, so the ring can end up shorter than m_ringSize.
    for (uint32_t i = 0; i < m_ringSize; ++i) {
        std::unique_ptr<DisplayImage> image(new (std::nothrow) QtDisplayImage);
        if (!image) {
            OMV_LOG(3, "cannot allocate QtDisplayImage");
            continue;
        }
        m_images.push_back(std::move(image));
    }
    m_writeIndex = 0;
    m_readIndex = -1;
}

bool QtVideoDisplay::Render()
{
    DisplayImage *writeImage = nullptr;
    if (!IntakeFrame(writeImage))
        return false;
    // The pixels are not copied: the ring keeps the frame while it is on screen.
    static_cast<QtDisplayImage *>(writeImage)->frame = std::move(m_heldFrame);
    return true;
}

void QtVideoDisplay::Paint(const RenderRequest &request)
{
    if (!m_active || m_windowHeight == 0 || m_frameHeight == 0 || m_imageHeight == 0)
        return;
    auto *image = dynamic_cast<QtDisplayImage *>(ReadImage());
    if (!image || !request.painter || !request.imageRect || !request.zoomWindow)
        return;
    const QRect &target = *request.imageRect;

    QImage picture;
    auto *frame = dynamic_cast<FfmpegDecodedFrame *>(image->frame.get());
    uint8_t *pixels = nullptr;
    int rowLength = 0;
    if (frame && frame->lockPlane(pixels, rowLength)) {
        // Wraps the locked memory without copying it, so it is good only until unlockPlane. A
        // pixel takes 4 bytes: a rowLength of 7680 gives a view 1920 pixels wide.
        QImage view(pixels, rowLength / 4, int(m_frameHeight), rowLength, QImage::Format_RGB32);
        if (m_frameWidth != m_imageWidth || m_frameHeight != m_imageHeight)
            view = view.copy(0, 0, int(m_imageWidth), int(m_imageHeight));
        // Handed over ahead of zoom, scaling, mirroring and the fills below, so it gets the whole
        // picture at its own size.
        HandleSnapshot(view);
        const QSize size(target.right() - target.left() + 1, target.bottom() - target.top() + 1);
        const QImage source = m_zoom > 1.0 ? view.copy(*request.zoomWindow) : view;
        picture = source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (m_upsideDown)
            picture = picture.mirrored(true, true);
        // The scaled picture has pixels of its own, so the frame may go from here on.
        if (picture.constBits() == view.constBits())
            picture = picture.copy();
        frame->unlockPlane();
    }
    if (picture.isNull())
        return;
    // Paints come out white until the count reaches 3; only those that got a picture count.
    if (m_flashCount <= 2) {
        ++m_flashCount;
        picture.fill(Qt::white);
    } else if (m_imageMode == 2) {
        picture.fill(QColor(47, 47, 47));
    }
    request.painter->drawImage(QRectF(target.left(), target.top(), target.width(), target.height()),
                               picture, QRectF(0, 0, picture.width(), picture.height()));
}

std::string QtVideoDisplay::StatusText() const
{
    return "QtVideoDisplay: " + VideoDisplay::StatusText();
}
