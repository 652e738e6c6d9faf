/*
 * Shows decoded pictures in an OpenGL window through a ring of texture images. Render takes a
 * frame from IntakeFrame, uploads its pixels into the ring slot chosen for it and lets the frame
 * go; Paint later draws the slot ReadImage returns, fitted by PictureMatrix and adjusted by the
 * contrast and brightness steps. InitImages builds the ring for the current sizes, while
 * MatchPicture remakes the textures of a single slot when a picture of another size or kind
 * arrives. Start clears m_active, and Paint draws nothing while it is false.
 */
#include "glvideodisplay.h"

#include "ffmpegdecodedframe.h"
#include "gldisplayimage.h"
#include "logger.h"

#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <cstring>
#include <new>

GLVideoDisplay::GLVideoDisplay(DecodedVideoQueue *frameQueue, QOpenGLExtraFunctions *functions)
    : VideoDisplay(frameQueue), m_glFunctions(functions)
{}

// Null gives false as well, since dynamic_cast of a null pointer yields null. Render casts its
// slot without a check, so slots of another kind must not reach it.
bool GLVideoDisplay::IsOwnImage(const DisplayImage *image) const
{
    return dynamic_cast<const GLDisplayImage *>(image) != nullptr;
}

void GLVideoDisplay::Start()
{
    m_active = false;
    Reset();
}

void GLVideoDisplay::SetWindowSize(uint32_t width, uint32_t height)
{
    VideoDisplay::SetWindowSize(width, height);
    if (m_glFunctions)
        m_glFunctions->glViewport(0, 0, GLsizei(width), GLsizei(height));
}

// Paint divides the steps by 16: 16 steps leave the picture as it is, and the limit of 64
// multiplies it by 4.
void GLVideoDisplay::StepContrast(int steps)
{
    m_contrastSteps = std::min(std::max(m_contrastSteps + steps, 0), MaxContrastSteps);
}

void GLVideoDisplay::StepBrightness(int steps)
{
    m_brightnessSteps = std::min(std::max(m_brightnessSteps + steps, 0), MaxBrightnessSteps);
}

void GLVideoDisplay::InitImages()
{
    ReleaseImages();
    if (m_frameWidth == 0 || m_frameHeight == 0 || m_imageWidth == 0 || m_imageHeight == 0)
        return;
    // A slot that cannot be made is skipped, so the ring may end up shorter than m_ringSize.
    for (uint32_t i = 0; i < m_ringSize; ++i) {
        std::unique_ptr<ImageGL> image(new (std::nothrow) ImageGL);
        if (!image) {
            OMV_LOG(3, "cannot allocate ImageGL " + std::to_string(m_frameWidth) + "x"
                           + std::to_string(m_frameHeight));
            continue;
        }
        if (!PrepareImage(*image))
            continue;
        std::unique_ptr<DisplayImage> slot(new (std::nothrow) GLDisplayImage(std::move(image)));
        if (!slot) {
            OMV_LOG(3, "cannot allocate DisplayImage");
            continue;
        }
        m_images.push_back(std::move(slot));
    }
    m_writeIndex = 0;
    m_readIndex = -1;
}

bool GLVideoDisplay::PrepareImage(ImageGL &image)
{
    // Textures of the held picture's plane: a ring built for a scaled picture never holds a
    // full-size texture.
    if (const auto *frame = dynamic_cast<const FfmpegDecodedFrame *>(m_heldFrame.get()))
        MatchPicture(image, *frame);
    else
        image.Create(m_frameWidth, m_frameHeight, m_imageWidth, m_imageHeight, m_glFunctions);
    bool failed = false;
    image.Fill(failed, 128); // mid-grey until the first frame
    return true;
}

void GLVideoDisplay::MatchPicture(ImageGL &image, const FfmpegDecodedFrame &frame) const
{
    const auto planeWidth = uint32_t(frame.planeWidth());
    const auto planeHeight = uint32_t(frame.planeHeight());
    if (image.width() == planeWidth && image.height() == planeHeight
        && image.isPlanar() == frame.isPlanar())
        return;
    // Create overwrites the OpenGL names without deleting them, so the old objects must be
    // released first or they would leak.
    image.Release();
    image.Create(planeWidth, planeHeight, m_imageWidth, m_imageHeight, m_glFunctions);
    // A scaled picture is drawn pixel for pixel: nearest sampling gives the same picture for a
    // quarter of the texture reads, which software OpenGL pays for on every paint.
    if (frame.isPlanar())
        image.CreatePlanarTextures();
    else if (frame.isScaled())
        image.CreateTexture(GL_NEAREST, GL_NEAREST);
}

bool GLVideoDisplay::Render()
{
    DisplayImage *writeImage = nullptr;
    FfmpegDecodedFrame *frame = IntakeFrame(writeImage);
    if (!frame)
        return false;
    ImageGL *image = static_cast<GLDisplayImage *>(writeImage)->image.get();
    const uint8_t *planes[3] = {};
    int rowLengths[3] = {};
    uint8_t *pixels = nullptr;
    int rowLength = 0;
    // Planar upload is tried first; a frame that gives no separate planes is then asked for its
    // single BGRA plane.
    if (image && frame->lockPlanes(planes, rowLengths)) {
        // A scaled picture has textures of its own size and kind; the ring follows it.
        MatchPicture(*image, *frame);
        image->UploadPlanes(planes, rowLengths);
        frame->unlockPlane();
    } else if (image && frame->lockPlane(pixels, rowLength)) {
        MatchPicture(*image, *frame);
        // Straight from the frame into the texture: no copy in between, no buffer per picture.
        image->Upload(pixels, rowLength);
        // The snapshot comes from the frame's own plane, and only from a full picture: a
        // scaled one leaves it armed for the next full picture.
        if (!frame->isScaled() && (!m_snapshotPaths.isEmpty() || m_imageMode == 1)) {
            // The view only borrows the locked pixels, and its width includes the row padding.
            // copy() cuts it to the visible picture and makes it independent, which has to happen
            // before unlockPlane. A 1920x1088 frame with a 1920x1080 image loses its bottom 8 rows
            // here.
            const QImage view(pixels, rowLength / 4, int(m_frameHeight), rowLength,
                              QImage::Format_RGB32);
            HandleSnapshot(view.copy(0, 0, int(m_imageWidth), int(m_imageHeight)));
        }
        frame->unlockPlane();
    }
    m_heldFrame.reset();
    return true;
}

// Each call multiplies from the right, so the vertices meet the steps in reverse: pan, zoom, flip,
// then aspect fit. A ratio left at 0 stretches the picture over the whole window.
QMatrix4x4 GLVideoDisplay::PictureMatrix() const
{
    double ratio = 0;
    switch (m_aspectRatio) {
    case 0: ratio = double(m_imageWidth) / m_imageHeight; break;
    case 1: break;
    case 2: ratio = 4.0 / 3.0; break;
    case 3: ratio = 16.0 / 9.0; break;
    case 4: ratio = 2.0; break;
    case 5: ratio = 1.0; break;
    default:
        if (m_aspectRatio < 0 && m_keepRatio)
            ratio = double(m_imageWidth) / m_imageHeight;
        break;
    }
    QMatrix4x4 matrix;
    // Only one axis shrinks, leaving bars beside the picture. A 4:3 picture in a 1600x900 window
    // is scaled to 0.75 in x; a 2:1 picture in a square window is scaled to 0.5 in y.
    if (ratio > 0 && m_windowHeight > 0) {
        const double window = double(m_windowWidth) / m_windowHeight;
        if (window > ratio)
            matrix.scale(float(ratio / window), 1, 1);
        else
            matrix.scale(1, float(window / ratio), 1);
    }
    if (m_upsideDown)
        matrix.scale(1, -1, 1);
    if (m_zoom != 1.0 && m_zoom > 0) {
        matrix.scale(float(m_zoom), float(m_zoom), 1);
        const double w = m_imageWidth;
        const double h = m_imageHeight;
        const double z = m_zoom;
        // The corner is clamped so that the visible part stays inside the picture. With w = 1920
        // and z = 2 it lies within 0 to 960; x0 = 0 gives cx = 480 and a shift of 0.5, so the left
        // edge lands on (-1 + 0.5) * 2 = -1, the window's edge. The y shift has the opposite sign
        // because picture rows count downwards.
        const double x0 = std::clamp(double(m_zoomX), 0.0, std::max(0.0, w - w / z));
        const double y0 = std::clamp(double(m_zoomY), 0.0, std::max(0.0, h - h / z));
        const double cx = x0 + w / (2 * z);
        const double cy = y0 + h / (2 * z);
        matrix.translate(float(1 - 2 * cx / w), float(2 * cy / h - 1), 0);
    }
    return matrix;
}

void GLVideoDisplay::Paint(const RenderRequest &)
{
    if (!m_active || m_windowHeight == 0 || m_frameHeight == 0 || m_imageHeight == 0)
        return;
    auto *slot = dynamic_cast<GLDisplayImage *>(ReadImage());
    if (!slot || !slot->image)
        return;
    double contrast = m_contrastSteps / 16.0;
    double brightness = m_brightnessSteps / 16.0;
    // An offset of 1.0 saturates every colour to white. Counting up ends the flash, and this
    // branch wins over image mode 2, whose divisor of 128 gives an eighth of the usual contrast.
    if (m_snapshotPaths.isEmpty() && m_flashCount <= 0) {
        brightness = 1.0; // one white paint after a snapshot
        ++m_flashCount;
    } else if (m_imageMode == 2) {
        contrast = m_contrastSteps / 128.0;
    }
    slot->image->setContrast(contrast);
    slot->image->setBrightness(brightness);
    slot->image->Draw(PictureMatrix());
    // Asked after Draw, because Draw itself may complete a pending upload and so give the image
    // its picture.
    if (slot->image->hasPicture())
        NotePainted(*slot);
}

std::string GLVideoDisplay::StatusPrefix() const
{
    return "OpenGLVideoDisplay: ";
}

std::string GLVideoDisplay::StatusText() const
{
    if (!m_active)
        return StatusPrefix() + "initialization error";
    return StatusPrefix() + VideoDisplay::StatusText();
}
