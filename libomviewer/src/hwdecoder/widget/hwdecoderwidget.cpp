/*
 * Runs one video cell: a single-shot timer fires onUpdate(), which asks the window's frame clock
 * for a paint; the paint takes one render step from the engine, and the wait the engine returns
 * arms the timer again. With the OpenGL display that step may already have been taken at the
 * clock's draw-ahead event, and m_drawnAhead tells paintEvent() not to take it twice. Engine
 * reports hop to the GUI thread through queued signals and change the state that the next paint
 * reads. Size, aspect and zoom changes meet in updateLayout() and applyZoomWindow(), whose
 * rectangles serve the renderer, the overlays and the mouse handlers.
 */
#include "hwdecoderwidget.h"

#include "decodergeometry.h"
#include "frameclock.h"
#include "omviewer.h"
#include "sharedglcontext.h"
#include "statusline.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QDebug>
#include <QMetaType>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <ctime>

// A queued connection stores copies of its arguments in the event queue, so Qt has to know their
// types by the names used in the signals. Registering a type again is harmless, so each
// constructor can call this.
void registerViewerMetaTypes()
{
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<size_t>("size_t");
}

HwDecoderWidget::HwDecoderWidget(OmViewer *owner, QWidget *parent) : QWidget(parent)
{
    registerViewerMetaTypes();
    // Every paint covers the whole widget: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    reset(owner);
    m_wheelTimer = new QTimer(this);
    m_wheelTimer->setSingleShot(true);
    m_wheelTimer->setInterval(100);
    connect(m_wheelTimer, &QTimer::timeout, this, &HwDecoderWidget::onWheelTimeout);
    m_camDisconnected = new QSvgRenderer(QStringLiteral(":/images/ic_cam_disconnected.svg"), this);
    m_connError = new QSvgRenderer(QStringLiteral(":/images/ic_conn_error.svg"), this);
    m_serverError = new QSvgRenderer(QStringLiteral(":/images/ic_server_error.svg"), this);
    m_camWarning = new QSvgRenderer(QStringLiteral(":/images/ic_cam_werror.svg"), this);
    // These three signals are emitted by the engine's threads and the slots run in the GUI
    // thread's event loop. For status and metadata the slot is the emitting method itself: its
    // second run finds itself on the widget's thread and does the work.
    connect(this, &HwDecoderWidget::toIcon, this, &HwDecoderWidget::onIconBytes,
            Qt::QueuedConnection);
    connect(this, &HwDecoderWidget::toStatus, this, &HwDecoderWidget::onStatus,
            Qt::QueuedConnection);
    connect(this, &HwDecoderWidget::toMetadata, this, &HwDecoderWidget::onMetadata,
            Qt::QueuedConnection);
}

HwDecoderWidget::~HwDecoderWidget()
{
    // The timer goes first, so that onUpdate() cannot run against a widget that is losing its
    // engine.
    if (m_renderTimer) {
        m_renderTimer->stop();
        delete m_renderTimer;
        m_renderTimer = nullptr;
    }
    // The engine's threads end before the widget they report to goes; its OpenGL objects go
    // in the context they were made in.
    const SharedGLScope current(m_gl.get());
    m_engine.reset();
    m_framebuffer.reset();
}

void HwDecoderWidget::reset(OmViewer *owner)
{
    m_owner = owner;
    m_wheelSteps = 0;
    m_zoom = 1.0;
    m_click = false;
    m_mouseTracking = false;
    m_eventFlag = false;
    m_selection = false;
    m_magnifier = false;
    m_pixelCounter = false;
    m_overlays.reset();
}

// m_owner is a QPointer and turns null when the viewer is destroyed, in which case the index falls
// back to 0.
int HwDecoderWidget::ownerIndex() const
{
    return m_owner ? m_owner->index() : 0;
}

// Only stored here: start() hands the values to the engine. The restartSource() path of setUrl()
// does not pass them on.
void HwDecoderWidget::setCredentials(const QString &user, const QString &password, qint64 offsetMs)
{
    m_user = user;
    m_password = password;
    m_offsetMs = offsetMs;
}

void HwDecoderWidget::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
}

int HwDecoderWidget::aspectRatio() const
{
    return m_engine ? m_engine->aspectRatio() : -1;
}

// The mode is kept in the widget as well, because start() applies it to an engine that may not
// exist yet. The layout is forced since the picture size, the one thing updateLayout() compares,
// has not changed.
void HwDecoderWidget::setAspectRatio(int mode)
{
    m_aspectMode = mode;
    if (m_engine)
        m_engine->setAspectRatio(mode);
    updateLayout(true);
}

bool HwDecoderWidget::keepRatio() const
{
    return m_engine ? m_engine->keepRatio() : false;
}

void HwDecoderWidget::setKeepRatio(bool keep)
{
    m_keepRatio = keep;
    if (m_engine)
        m_engine->setKeepRatio(keep);
    updateLayout(true);
}

bool HwDecoderWidget::isUpsideDown() const
{
    return m_engine ? m_engine->isUpsideDown() : false;
}

void HwDecoderWidget::setUpsideDown(bool upsideDown)
{
    m_upsideDown = upsideDown;
    if (m_engine)
        m_engine->setUpsideDown(upsideDown);
    updateLayout(true);
}

void HwDecoderWidget::setMagnifierEnabled(bool enabled)
{
    m_magnifier = enabled;
    updateInset();
}

// The icon is identified by comparing renderer pointers; a null m_statusIcon matches none of them
// and gives the empty name.
QString HwDecoderWidget::statusIconName() const
{
    if (m_statusIcon == m_camDisconnected)
        return "ic_cam_disconnected";
    if (m_statusIcon == m_connError)
        return "ic_conn_error";
    if (m_statusIcon == m_serverError)
        return "ic_server_error";
    if (m_statusIcon == m_camWarning)
        return "ic_cam_werror";
    return QString();
}

quint64 HwDecoderWidget::drawText(int x, int y, const QString &text, int pos, int size,
                                  const QColor &fg, const QColor &bg)
{
    return m_overlays.drawText(x, y, text, pos, size, fg, bg, font());
}

void HwDecoderWidget::drawPolygon(const QString &id, const QColor &color, const QSize &osdSize,
                                  const QList<QPoint> &points, time_t displayDuration)
{
    m_overlays.drawPolygon(id, color, osdSize, points, displayDuration);
}

// start() returns early for a drawing viewer until m_glReady is set, so m_pendingStart makes this
// same paint, or the first later one with a URL, start the engine.
void HwDecoderWidget::initializeSurface()
{
    m_glReady = true;
    m_pendingStart = true;
}

// Holding the shared context is not enough: the engine may be running without its OpenGL display,
// and the picture is then drawn through the QPainter.
bool HwDecoderWidget::drawsWithOpenGL() const
{
    return m_gl && m_engine && m_engine->isUsingGL();
}

void HwDecoderWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // m_lastWidgetSize is shared with followSizes(), so a size handed over here is not sent again
    // at the next paint.
    if (m_engine && size() != m_lastWidgetSize) {
        const SharedGLScope current(m_gl.get()); // the OpenGL display sets its viewport
        m_engine->setWindowSize(uint32_t(width()), uint32_t(height()));
        m_lastWidgetSize = size();
    }
    updateLayout(true);
}

// grab() goes through paintEvent(), so with a running cell this may also take a render step and
// re-arm the timer.
QImage HwDecoderWidget::grabFramebuffer()
{
    return grab().toImage();
}

void HwDecoderWidget::start()
{
    if (!(m_glReady || m_metadataOnly) || m_url.isEmpty())
        return;
    // The first start fires almost at once to get the loop going; a later start resumes at the
    // delay last computed by armRenderTimer().
    if (!m_renderTimer) {
        m_renderTimer = new QTimer(this);
        m_renderTimer->setSingleShot(true);
        connect(m_renderTimer, &QTimer::timeout, this, &HwDecoderWidget::onUpdate);
        m_renderTimer->start(1);
    } else {
        m_renderTimer->start(m_lastDelayMs);
    }
    const int decoderType = m_owner ? m_owner->decoderType() : 0;
    if (!m_engine) {
        // Only the OpenGL displays need the shared context; a metadata viewer draws nothing.
        if (!m_gl && decoderType != 0 && !m_metadataOnly && HwViewer::isOpenGLUsable())
            m_gl = SharedGLContext::acquire();
        m_engine = std::make_unique<HwViewer>(m_gl ? m_gl->functions() : nullptr);
    }
    // The settings are applied at every start, because setters called before the engine existed
    // could only store them in the widget.
    m_engine->setAspectRatio(m_aspectMode);
    m_engine->setUpsideDown(m_upsideDown);
    m_engine->setKeepRatio(m_keepRatio);
    m_engine->setListener(this);
    m_engine->setCookie(m_cookie.toStdString());
    m_engine->setUser(m_user.toStdString());
    m_engine->setPassword(m_password.toStdString());
    m_engine->setServerTimeOffset(m_offsetMs);
    m_engine->setRetryGate(m_retryGate);
    const SharedGLScope current(m_gl.get()); // the display is made and sized
    if (m_metadataOnly)
        m_engine->InitMetadataOnly(m_url.toStdString());
    else
        m_engine->Start(m_url.toStdString(), decoderType == 2, decoderType != 0);
    // A start made directly by a caller also satisfies the pending one; otherwise the next paint
    // would start the engine a second time, and drawAhead() would keep declining until then.
    m_pendingStart = false;
}

// The engine object is kept, so its settings can still be read and a later start() reuses it.
void HwDecoderWidget::stop()
{
    if (m_engine) {
        // Stopping releases the display's OpenGL objects.
        const SharedGLScope current(m_gl.get());
        m_engine->Stop();
    }
    if (m_renderTimer)
        m_renderTimer->stop();
}

void HwDecoderWidget::setUrl(const QString &url)
{
    const QUrl previous(m_url);
    m_url = url;
    // Without an engine the URL is only stored, for start() to pick up.
    if (!m_engine)
        return;
    const QUrl next(url);
    if (url.isEmpty()
        || (next.host(QUrl::FullyDecoded) == previous.host(QUrl::FullyDecoded)
            && next.port(-1) == previous.port(-1))) {
        // The restart releases the display's images, OpenGL objects included.
        const SharedGLScope current(m_gl.get());
        m_engine->restartSource(url.toStdString());
    } else {
        start();
    }
}

void HwDecoderWidget::onUpdate()
{
    // lateMs is how long ago the picture fell due: due at 5000 and now 5007 gives 7. Before the
    // first render step m_pictureDue is Forever, whose deadline is the largest qint64, so the
    // difference is negative and is clamped to 0.
    if (isVisible()) {
        // Painted with every other viewer of the window that is due by the clock's next tick.
        const qint64 lateMs = QDeadlineTimer::current().deadline() - m_pictureDue.deadline();
        FrameClock::of(this)->requestPaint(this, int(std::clamp<qint64>(lateMs, 0, 1000)));
        // A paint request can come to nothing (a window shown again but not yet mapped is only
        // flushed when it is): the loop stays armed at its resting pace, and paintGL re-arms it
        // sooner. Without this the cell would stay frozen for good.
        if (m_renderTimer)
            m_renderTimer->start(RestingDelayMs);
    } else if (m_engine && m_engine->isRunning() && m_renderTimer) {
        // A hidden widget asks for no paint but keeps checking every 10 ms while the engine runs,
        // so drawing resumes soon after it is shown. Once the engine has stopped, the timer is
        // left to lapse.
        m_renderTimer->start(10);
    }
}

QSize HwDecoderWidget::enginePictureSize() const
{
    if (!m_engine)
        return QSize(0, 0);
    return QSize(m_engine->pictureWidth(), m_engine->pictureHeight());
}

// Rebuilt from red, green and blue alone, which drops any alpha: the widget declares its paints
// opaque, so the fill must cover what was there. A colour that was never set comes out black.
QColor HwDecoderWidget::background() const
{
    return QColor::fromRgbF(float(m_backgroundColor.redF()), float(m_backgroundColor.greenF()),
                            float(m_backgroundColor.blueF()));
}

// Needs an engine; both callers check for one. The remembered sizes start at -1 x -1, so the first
// call takes both branches. It has to run before renderFrame(), which passes the rectangles
// computed here.
void HwDecoderWidget::followSizes()
{
    const QSize picture = enginePictureSize();
    if (picture != m_lastPictureSize) {
        m_lastPictureSize = picture;
        updateLayout(true);
    }
    if (size() != m_lastWidgetSize) {
        const SharedGLScope current(m_gl.get());
        m_engine->setWindowSize(uint32_t(width()), uint32_t(height()));
        m_lastWidgetSize = size();
        updateLayout(true);
    }
}

bool HwDecoderWidget::event(QEvent *event)
{
    if (event->type() == FrameClock::drawAheadEvent()) {
        drawAhead();
        return true;
    }
    return QWidget::event(event);
}

// A pending start is left to paintEvent(). When this returns early or drawing fails, m_drawnAhead
// is not set and the paint takes the render step itself.
void HwDecoderWidget::drawAhead()
{
    if (!isVisible() || m_url.isEmpty() || m_pendingStart || !m_engine || !drawsWithOpenGL())
        return;
    followSizes();
    m_drawnAhead = drawOpenGL();
}

// Callers check drawsWithOpenGL() first, so m_gl and m_engine are set. The framebuffer is sized in
// device pixels: a 640 x 360 widget at a ratio of 1.5 gets 960 x 540. A failure returns before the
// engine's step, which leaves that step for paintEvent() to take without the framebuffer.
bool HwDecoderWidget::drawOpenGL()
{
    if (!m_gl->beginDrawing(m_framebuffer, size() * devicePixelRatioF(), background()))
        return false;
    const int64_t wait = renderFrame(nullptr);
    m_gl->endDrawing(*m_framebuffer);
    m_gl->doneCurrent();
    armRenderTimer(wait);
    return true;
}

void HwDecoderWidget::paintEvent(QPaintEvent *)
{
    if (!m_glReady)
        initializeSurface();
    QPainter painter(this);
    if (m_url.isEmpty()) {
        painter.fillRect(rect(), background());
        return;
    }
    if (m_pendingStart) {
        start();
        m_pendingStart = false;
    }
    if (m_engine) {
        followSizes();
        // Drawn at the clock's tick with the other viewers of the pass, or now.
        bool rendered = m_drawnAhead;
        // Cleared as soon as it is read, so that a repaint that did not come from the clock, such
        // as an expose, takes a new step instead of relying on an old one.
        m_drawnAhead = false;
        if (!rendered && drawsWithOpenGL())
            rendered = drawOpenGL();
        if (rendered && m_framebuffer && m_gl->readBack(*m_framebuffer, m_drawnPicture)) {
            m_gl->doneCurrent();
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), m_drawnPicture);
        } else {
            painter.fillRect(rect(), background());
            // If the step was taken but the read-back failed, only the background is painted: a
            // second renderFrame() would take another step from the engine within the same paint.
            if (!rendered) {
                // Without a framebuffer the OpenGL display still takes its pictures into
                // textures.
                const SharedGLScope current(drawsWithOpenGL() ? m_gl.get() : nullptr);
                armRenderTimer(renderFrame(&painter));
            }
        }
    } else {
        painter.fillRect(rect(), background());
        if (m_renderTimer)
            m_renderTimer->start(10);
    }
    paintOverlays(painter);
    painter.end();
}

// m_pictureDue records the same moment the timer is set for, which is what lets onUpdate() measure
// how late the timer fired.
void HwDecoderWidget::armRenderTimer(int64_t wait)
{
    m_lastDelayMs = DecoderGeometry::timerDelay(wait);
    m_pictureDue.setRemainingTime(m_lastDelayMs, Qt::PreciseTimer);
    if (m_renderTimer)
        m_renderTimer->start(m_lastDelayMs);
}

int64_t HwDecoderWidget::renderFrame(QPainter *painter)
{
    RenderRequest request;
    // The picture is withheld while a server icon is up or the source is disconnected;
    // paintOverlays() then draws the icon in its place.
    request.show = m_hasServerIcon ? false : m_connected;
    request.painter = painter;
    request.imageRect = &m_imageRect;
    request.zoomWindow = &m_zoomWindow;
    request.inset = &m_inset;
    request.pixelRatio = devicePixelRatioF();
    return m_engine->RenderFrame(request);
}

void HwDecoderWidget::paintOverlays(QPainter &painter)
{
    // In the mouse state QPoint(0, 0) means "not set", so nothing is drawn until both ends of a
    // drag are known. While the grid is editable the drag is passed to the overlays through
    // setSelectionDrag() instead.
    if (m_selection && !m_overlays.isGridEditable() && m_selectionStart != QPoint(0, 0)
        && m_selectionEnd != QPoint(0, 0))
        m_overlays.paintSelection(painter, m_selectionStart, m_selectionEnd);
    m_overlays.paintGrid(painter);
    m_overlays.paintMetadata(painter, time(nullptr));
    m_overlays.paintTexts(painter);
    if (m_magnifier && !m_overlays.isGridEditable())
        m_overlays.paintMagnifier(painter, m_inset, m_marker);
    if (m_pixelCounter && m_counterStart != QPoint(0, 0) && m_counterEnd != QPoint(0, 0))
        m_overlays.paintPixelCounter(painter, m_counterStart, m_counterEnd,
                                     mapToPicture(m_counterStart), mapToPicture(m_counterEnd));
    // Painted last, over the other overlays. A server icon takes precedence over the status icon.
    if (m_hasServerIcon)
        m_overlays.paintServerIcon(painter, m_serverIcon);
    else if (!m_connected && m_statusIcon)
        m_overlays.paintStatusIcon(painter, m_statusIcon);
}

// Without force only a changed picture size leads to a new layout, so callers that changed the
// widget size, aspect mode or orientation must pass true.
void HwDecoderWidget::updateLayout(bool force)
{
    if (!m_engine)
        return;
    const QSize picture = enginePictureSize();
    if (picture == m_pictureSize && !force)
        return;
    m_pictureSize = picture;
    const int mode = m_engine->aspectRatio();
    const bool keep = m_engine->keepRatio();
    const QRect rect = DecoderGeometry::imageRect(mode, keep, m_pictureSize, size());
    const bool changed = rect != m_imageRect;
    m_imageRect = rect;
    // An empty rectangle has right < left, as the default QRect has (0 and -1), and is replaced by
    // the whole picture. While the picture is still 0 x 0 the result is empty again, so this
    // repeats until a real size arrives; 1920 x 1080 then gives right = 1919 and the window is
    // kept from there on.
    if (m_zoomWindow.left() > m_zoomWindow.right() || m_zoomWindow.top() > m_zoomWindow.bottom())
        m_zoomWindow = QRect(0, 0, m_pictureSize.width(), m_pictureSize.height());
    m_overlays.setGeometry(size(), m_imageRect, m_pictureSize);
    updateInset();
    // Emitted last, when the overlays and the inset already match the new rectangle, so a handler
    // reads consistent geometry.
    if (changed && m_owner)
        emit m_owner->imageRectChanged(m_imageRect);
}

void HwDecoderWidget::updateInset()
{
    DecoderGeometry::inset(m_imageRect, m_zoomWindow, m_pictureSize, m_inset, m_marker);
    // updateLayout() calls back into this method. The recursion ends because it stores
    // m_pictureSize before doing so, and the unforced call returns when the engine still reports
    // that size.
    updateLayout(false);
}

QPoint HwDecoderWidget::mapToPicture(const QPoint &point) const
{
    return DecoderGeometry::mapToPicture(point, m_imageRect, m_pictureSize);
}

// The common end of every zoom and pan change. The window is clamped to the picture before its
// origin goes to the engine, and the origin is held at 0 or more because a negative value would
// wrap in the unsigned conversion.
void HwDecoderWidget::applyZoomWindow()
{
    m_zoomWindow = DecoderGeometry::clampZoomWindow(m_zoomWindow, m_pictureSize);
    qDebug("%f %d %d", m_zoom, m_zoomWindow.left(), m_zoomWindow.top());
    if (m_engine)
        m_engine->setZoomOrigin(uint32_t(std::max(0, m_zoomWindow.left())),
                                uint32_t(std::max(0, m_zoomWindow.top())));
    if (m_magnifier)
        updateInset();
}

void HwDecoderWidget::setZoom(double zoom)
{
    // The new window is derived from the previous one, and the engine gets the clamped factor
    // before applyZoomWindow() sends the matching origin.
    m_zoom = DecoderGeometry::clampZoom(zoom);
    m_zoomWindow = DecoderGeometry::zoomWindow(m_zoom, m_zoomWindow, m_pictureSize);
    if (m_engine)
        m_engine->setZoom(m_zoom);
    applyZoomWindow();
}

void HwDecoderWidget::setZoomX(int x)
{
    // moveLeft() keeps the width, so panning does not change the zoom; an x outside the picture is
    // corrected by the clamp in applyZoomWindow().
    m_zoomWindow.moveLeft(x);
    applyZoomWindow();
}

void HwDecoderWidget::setZoomY(int y)
{
    m_zoomWindow.moveTop(y);
    applyZoomWindow();
}

void HwDecoderWidget::onStatus(const std::string &line)
{
    if (QThread::currentThread() != thread()) {
        emit toStatus(line);
        return;
    }
    const QString text = QString::fromUtf8(line.data(), int(line.size()));
    const StatusLine status = StatusLine::parse(text);
    // Lines that carry no state leave the connection flag and icon as they were. The callback
    // below runs after the update, so it sees the new state through isConnected().
    if (status.changesState) {
        m_connected = status.connected;
        switch (status.icon) {
        case StatusLine::CamDisconnected: m_statusIcon = m_camDisconnected; break;
        case StatusLine::ConnError: m_statusIcon = m_connError; break;
        case StatusLine::ServerError: m_statusIcon = m_serverError; break;
        case StatusLine::CamWarning: m_statusIcon = m_camWarning; break;
        case StatusLine::NoIcon: m_statusIcon = nullptr; break;
        }
    }
    if (status.relayed && m_statusCallback)
        m_statusCallback(text);
}

void HwDecoderWidget::onIcon(const uint8_t *data, size_t length)
{
    // The copy is made before the thread check, while the caller's buffer is still valid. Null or
    // empty data becomes an empty array, which onIconBytes() takes as the order to remove the
    // icon.
    const QByteArray bytes = data && length > 0
                                 ? QByteArray(reinterpret_cast<const char *>(data),
                                              int(std::min<size_t>(length, INT32_MAX)))
                                 : QByteArray();
    if (QThread::currentThread() != thread()) {
        emit toIcon(bytes);
        return;
    }
    onIconBytes(bytes);
}

void HwDecoderWidget::onIconBytes(const QByteArray &bytes)
{
    if (!bytes.isEmpty()) {
        m_serverIcon = QImage::fromData(bytes, "JPEG");
        m_hasServerIcon = true;
    } else {
        m_serverIcon = QImage();
        m_hasServerIcon = false;
    }
}

void HwDecoderWidget::onMetadata(long tvsec, long tvusec, char type, const std::string &text)
{
    if (QThread::currentThread() != thread()) {
        emit toMetadata(tvsec, tvusec, type, text);
        return;
    }
    const QString decoded = QString::fromUtf8(text.data(), int(text.size()));
    // Type 'D' is consumed by the overlays and does not reach the callback; other types go to the
    // callback if one is set.
    if (type == 'D')
        m_overlays.handleMetadata(decoded);
    else if (m_metadataCallback)
        m_metadataCallback(tvsec, tvusec, type, decoded);
}

// Qt hands a mouse event over accepted; only the cases below accept it, so every other press,
// move and release reaches the owner's parents (a cell takes the focus on a click on its picture).
void HwDecoderWidget::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    const QPoint point = event->position().toPoint();
    // Tested before the button check, so a press with any button on the marker starts a drag. That
    // drag takes the press for itself: no signal, selection or grid edit follows from it.
    if (m_magnifier && m_marker.contains(point)) {
        event->accept();
        m_insetDragStart = point;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A new measurement begins; resetting the end point hides the previous line until the mouse
    // moves.
    if (m_pixelCounter) {
        m_counterStart = point;
        m_counterEnd = QPoint(0, 0);
        return;
    }
    // There is no return here: with tracking on, the same press can also start a selection or set
    // a grid cell below.
    if (m_mouseTracking) {
        event->accept();
        const QPoint picture = mapToPicture(point);
        if (m_owner)
            emit m_owner->mouseDown(ownerIndex(), picture.x(), picture.y());
    }
    if (m_overlays.isGridEditable()) {
        event->accept();
        if (m_selection) {
            m_selectionStart = m_selectionEnd = point;
            m_overlays.setSelectionDrag(m_selectionStart, m_selectionEnd);
        } else {
            m_overlays.setCellAt(point);
        }
    } else if (m_selection) {
        event->accept();
        m_selectionStart = m_selectionEnd = point;
    }
}

void HwDecoderWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
    const QPoint point = event->position().toPoint();
    // A start point other than (0, 0) marks a marker drag in progress.
    if (m_insetDragStart != QPoint(0, 0)) {
        const QPoint delta = point - m_insetDragStart;
        if (m_inset.width() > 0 && m_inset.height() > 0) {
            // Scales mouse pixels in the inset to picture pixels: with a 1920 wide picture in a
            // 192 wide inset, a move of 5 shifts the window by 50. A step that would leave the
            // picture is skipped for that axis alone, so the other axis can still follow the
            // mouse.
            const int newLeft = int(m_zoomWindow.left()
                                    + double(delta.x()) * m_pictureSize.width() / m_inset.width());
            if (newLeft >= 0 && newLeft + m_zoomWindow.width() < m_pictureSize.width())
                setZoomX(newLeft);
            const int newTop = int(m_zoomWindow.top()
                                   + double(delta.y()) * m_pictureSize.height() / m_inset.height());
            if (newTop >= 0 && newTop + m_zoomWindow.height() < m_pictureSize.height())
                setZoomY(newTop);
        }
        event->accept();
        // The next move is measured from here, since the window has already taken this step.
        m_insetDragStart = point;
        return;
    }
    // A move event carries no button of its own, so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_pixelCounter) {
        m_counterEnd = point;
        event->accept();
        return;
    }
    if (m_mouseTracking) {
        event->accept();
        const QPoint picture = mapToPicture(point);
        if (m_owner)
            emit m_owner->mouseMoved(ownerIndex(), picture.x(), picture.y());
    }
    if (m_overlays.isGridEditable() && !m_selection) {
        event->accept();
        m_overlays.setCellAt(point);
    }
    if (m_selection && m_selectionStart != QPoint(0, 0)) {
        event->accept();
        m_selectionEnd = point;
        if (m_overlays.isGridEditable()) {
            m_overlays.setSelectionDrag(m_selectionStart, m_selectionEnd);
            gridChanged();
        }
    }
}

void HwDecoderWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
    const QPoint point = event->position().toPoint();
    // The release that ends a marker drag stops here, so it is not reported as mouseUp or clicked.
    if (m_insetDragStart != QPoint(0, 0)) {
        m_insetDragStart = QPoint(0, 0);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_selection && m_selectionStart != QPoint(0, 0)) {
        if (m_overlays.isGridEditable()) {
            // normalized() lets the drag run in any direction. The selected() signal below keeps
            // the drag's own order instead, so its start can lie right of or below its end.
            m_overlays.setCells(QRect(m_selectionStart, point).normalized());
        } else if (m_owner) {
            const QPoint start = mapToPicture(m_selectionStart);
            const QPoint end = mapToPicture(point);
            emit m_owner->selected(ownerIndex(), start.x(), start.y(), end.x(), end.y());
        }
        // Cleared before gridChanged(), so the overlays no longer hold a drag when the change is
        // announced.
        m_selectionStart = m_selectionEnd = QPoint(0, 0);
        m_overlays.setSelectionDrag(m_selectionStart, m_selectionEnd);
        if (m_overlays.isGridEditable())
            gridChanged();
    }
    // Also reached after a selection: one release can emit selected, mouseUp and clicked, in that
    // order.
    const QPoint picture = mapToPicture(point);
    if (m_mouseTracking && m_owner)
        emit m_owner->mouseUp(ownerIndex(), picture.x(), picture.y());
    if (m_click && m_owner)
        emit m_owner->clicked(ownerIndex(), picture.x(), picture.y());
}

// Qt sends this in place of the second press, so mouseDown is not emitted for it, but the release
// that follows still goes through mouseReleaseEvent().
void HwDecoderWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint picture = mapToPicture(event->position().toPoint());
    if (m_owner)
        emit m_owner->doubleClicked(ownerIndex(), picture.x(), picture.y());
}

void HwDecoderWidget::wheelEvent(QWheelEvent *event)
{
    // The first wheel event sets the direction and starts the 100 ms timer; events arriving while
    // it runs are dropped. Three quick notches therefore count as one step.
    if (m_wheelTimer->isActive())
        return;
    m_wheelSteps += event->angleDelta().y() > 0 ? 1 : -1;
    m_wheelTimer->start();
}

void HwDecoderWidget::onWheelTimeout()
{
    // The cursor is looked up when the timer fires, not where the wheel was turned. Over the inset
    // one step changes the zoom by 0.3, so 1.0 becomes 1.3, within the limits of clampZoom();
    // elsewhere the step is passed to the owner.
    if (m_magnifier && m_inset.contains(mapFromGlobal(QCursor::pos())))
        setZoom(m_zoom + 0.3 * m_wheelSteps);
    else if (m_owner)
        emit m_owner->wheel(ownerIndex(), m_wheelSteps);
    m_wheelSteps = 0;
}
