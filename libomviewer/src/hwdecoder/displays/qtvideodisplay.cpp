/*
 * Shows decoded software frames through a QPainter. Render moves the frame held by the base class
 * into the ring's write slot and Paint draws the slot at the read index, so AdvanceRing has to run
 * between the two before a new picture appears. Paint wraps the frame's own pixels in a QImage and
 * makes new ones where zoom, scaling or flipping call for it.
 */
#include "qtvideodisplay.h"

#include "ffmpegdecodedframe.h"
#include "logger.h"
#include "qtdisplayimage.h"

#include <QPainter>

#include <algorithm>
#include <new>

QtVideoDisplay::QtVideoDisplay(DecodedVideoQueue *frameQueue) : VideoDisplay(frameQueue) {}

bool QtVideoDisplay::IsOwnImage(const DisplayImage *image) const
{
    return dynamic_cast<const QtDisplayImage *>(image) != nullptr;
}

void QtVideoDisplay::InitImages()
{
    ReleaseImages();
    for (uint32_t i = 0; i < m_ringSize; ++i) {
        std::unique_ptr<DisplayImage> image(new (std::nothrow) QtDisplayImage);
        if (!image) {
            OMV_LOG(3, "cannot allocate QtDisplayImage");
            // A missing slot leaves the ring short, so ImagesReady stays false and PlaceFrame
            // returns null; the frame stays held and the next step tries again.
            continue;
        }
        m_images.push_back(std::move(image));
    }
    // The read index trails by one: after the first Render into slot 0, AdvanceRing gives write 1
    // and read 0.
    m_writeIndex = 0;
    m_readIndex = -1;
}

bool QtVideoDisplay::Render()
{
    DisplayImage *writeImage = nullptr;
    // On success the move below empties m_heldFrame, which lets HoldFrame take the next frame; the
    // cast relies on PlaceFrame having checked IsOwnImage.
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
    bool ownPixels = false;
    if (frame && frame->isScaled() && frame->lockPlane(pixels, rowLength)) {
        // The decoding thread scaled it to the image rectangle already: drawn as it is, the
        // painter only places it (and stretches it while a resize has not reached the decoder).
        picture = QImage(pixels, frame->planeWidth(), frame->planeHeight(), rowLength,
                         QImage::Format_RGB32);
        if (m_zoom > 1.0 && m_imageWidth > 0 && m_imageHeight > 0) {
            // Zoomed in before the full pictures arrive: the zoom window in the plane's pixels.
            const QRect &zoom = *request.zoomWindow;
            // With an image 1920 wide and a plane 960 wide x is 0.5, so a zoom window at 400, 600
            // wide, becomes 200 and 300.
            const double x = double(picture.width()) / m_imageWidth;
            const double y = double(picture.height()) / m_imageHeight;
            picture = picture.copy(int(zoom.left() * x), int(zoom.top() * y),
                                   std::max(1, int(zoom.width() * x)), std::max(1, int(zoom.height() * y)));
            ownPixels = true;
        }
        if (m_upsideDown) {
            picture = picture.mirrored(true, true);
            ownPixels = true;
        }
        frame->unlockPlane();
    } else if (frame && frame->lockPlane(pixels, rowLength)) {
        QImage view(pixels, rowLength / 4, int(m_frameHeight), rowLength, QImage::Format_RGB32);
        if (m_frameWidth != m_imageWidth || m_frameHeight != m_imageHeight)
            view = view.copy(0, 0, int(m_imageWidth), int(m_imageHeight));
        // Comes before zoom, scaling and flipping, so a snapshot shows the whole picture as
        // decoded.
        HandleSnapshot(view);
        const QSize size(target.right() - target.left() + 1, target.bottom() - target.top() + 1);
        const QImage source = m_zoom > 1.0 ? view.copy(*request.zoomWindow) : view;
        picture = source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (m_upsideDown)
            picture = picture.mirrored(true, true);
        // scaled() shares the same pixels when the size already fits, so the addresses are
        // compared to learn whether picture has memory of its own.
        ownPixels = picture.constBits() != view.constBits();
        frame->unlockPlane();
    }
    if (picture.isNull())
        return;
    const bool flash = m_flashCount <= 2;
    if (flash || m_imageMode == 2) {
        // Never painted over the frame's own pixels: the ring keeps showing them.
        if (!ownPixels)
            picture = QImage(picture.size(), QImage::Format_RGB32);
        // TakeSnapshot sets the counter to 0, so three paints come out white (0, 1 and 2) before
        // it rests at 3.
        if (flash) {
            ++m_flashCount;
            picture.fill(Qt::white);
        } else {
            picture.fill(QColor(47, 47, 47));
        }
    }
    request.painter->drawImage(QRectF(target.left(), target.top(), target.width(), target.height()),
                               picture, QRectF(0, 0, picture.width(), picture.height()));
    NotePainted(*image);
}

std::string QtVideoDisplay::StatusText() const
{
    return "QtVideoDisplay: " + VideoDisplay::StatusText();
}
