/*
 * Holds one viewer widget and stacks it in a single grid cell with a notice label and, where the
 * program provides one, the widget of the camera's objects. Calls go down to the viewer, and its
 * signals come back up by signal-to-signal connections. The viewer is made in the constructor and
 * not replaced later; when none could be made, setters do nothing, getters return neutral values,
 * and nothing is remembered for later. The picture rectangle travels from the viewer into
 * m_imageRect and on to the camera's objects. Which layer is seen depends on the order of the
 * raise() calls.
 */
#include "cells/viewermap.h"

#include "cells/cameraobjects.h"
#include "cells/cell.h"
#include "hwdecoder/omviewer.h"
#include "session/context.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// A function-local static is built at its first use, so a maker can be installed even while other
// static objects are still being initialised. The reference returned is what lets setViewerMaker
// replace the stored function.
ViewerMap::ViewerMaker &viewerMaker()
{
    static ViewerMap::ViewerMaker maker;
    return maker;
}

} // namespace

void ViewerMap::setViewerMaker(const ViewerMaker &maker)
{
    // Read only when a ViewerMap is constructed, so widgets that already exist keep their viewer.
    // An empty function brings back OmViewer::create.
    viewerMaker() = maker;
}

ViewerMap *ViewerMap::create(const QSharedPointer<Context> &context, int decoderType, Cell *cell, QWidget *parent)
{
    // Ownership follows Qt's rule: a parent deletes the widget, and with a null parent the caller
    // has to.
    return new ViewerMap(context, decoderType, cell, parent);
}

ViewerMap::ViewerMap(const QSharedPointer<Context> &context, int decoderType, Cell *cell, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    // Either source may give null, which is why the uses of m_viewer below are guarded. The viewer
    // gets this widget as its parent.
    m_viewer = viewerMaker() ? viewerMaker()(decoderType, this) : OmViewer::create(decoderType, this);
    if (m_viewer) {
        connect(m_viewer, &OmViewer::clicked, this, &ViewerMap::clicked);
        connect(m_viewer, &OmViewer::closed, this, &ViewerMap::closed);
        connect(m_viewer, &OmViewer::doubleClicked, this, &ViewerMap::doubleClicked);
        connect(m_viewer, &OmViewer::keyPressed, this, &ViewerMap::keyPressed);
        connect(m_viewer, &OmViewer::mouseDown, this, &ViewerMap::mouseDown);
        connect(m_viewer, &OmViewer::mouseMoved, this, &ViewerMap::mouseMoved);
        connect(m_viewer, &OmViewer::mouseUp, this, &ViewerMap::mouseUp);
        connect(m_viewer, &OmViewer::selected, this, &ViewerMap::selected);
        connect(m_viewer, &OmViewer::status, this, &ViewerMap::status);
        connect(m_viewer, &OmViewer::metadata, this, &ViewerMap::metadata);
        connect(m_viewer, &OmViewer::snapshotSaved, this, &ViewerMap::snapshotSaved);
        connect(m_viewer, &OmViewer::wheel, this, &ViewerMap::wheel);
        // The re-emission is connected before the class's own slot, and Qt calls direct
        // connections in the order they were made. A directly connected listener of
        // imageRectChanged therefore runs while imageRect() still holds the previous rectangle,
        // and has to use the rectangle in the signal's argument. Empty rectangles are re-emitted
        // too; only the slot filters them out.
        connect(m_viewer, &OmViewer::imageRectChanged, this, &ViewerMap::imageRectChanged);
        connect(m_viewer, &OmViewer::imageRectChanged, this, &ViewerMap::onImageRectChanged);
    }

    // Qt does not erase the area before painting, while the second attribute lets a style sheet
    // still give this plain widget a background.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    if (m_viewer)
        grid->addWidget(m_viewer, 0, 0);
    // Created even without a viewer, so setStoppedNotice and stoppedNotice need no null check.
    m_stoppedNotice = new QLabel(this);
    m_stoppedNotice->setObjectName(QStringLiteral("stoppedNotice"));
    // Plain text shows characters such as < and & as they are, instead of letting Qt detect rich
    // text.
    m_stoppedNotice->setTextFormat(Qt::PlainText);
    m_stoppedNotice->setWordWrap(true);
    m_stoppedNotice->setAlignment(Qt::AlignCenter);
    m_stoppedNotice->setContentsMargins(8, 4, 8, 4);
    m_stoppedNotice->setStyleSheet(QStringLiteral("color: orange; background-color: rgba(0, 0, 0, 160);"));
    // Mouse events pass through the label to the widget below, so a notice does not block clicks
    // on the picture.
    m_stoppedNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An explicitly hidden child stays hidden when its parent is shown; without this the empty
    // label would appear together with the widget.
    m_stoppedNotice->hide();
    // Shares cell 0,0 with the viewer. The alignment keeps the label at its own size in the middle
    // instead of stretching it over the picture.
    grid->addWidget(m_stoppedNotice, 0, 0, Qt::AlignCenter);

    // The camera's objects lie in the same place as the video, below it until a map loads or
    // the cell shows them.
    m_overlay = CameraObjects::create(context, cell, m_viewer, this);
    // With no camera objects the widget is complete here: mapView() stays null, setMapVisible does
    // nothing, and m_mapRef changes only through setCamera.
    if (!m_overlay)
        return;
    // Being added after the viewer, this widget would lie on top of it; the raise() that follows
    // puts the video back in front.
    grid->addWidget(m_overlay->widget(), 0, 0);
    if (m_viewer)
        m_viewer->raise();
    connect(m_overlay, &CameraObjects::openRequested, this, &ViewerMap::openRequested);
    connect(m_overlay, &CameraObjects::cameraOpenedInCell, this, &ViewerMap::cameraOpenedInCell);
    connect(m_overlay, &CameraObjects::mapOpenedInCell, this, &ViewerMap::mapOpenedInCell);
    connect(m_overlay, &CameraObjects::cameraOpened, this, &ViewerMap::cameraOpened);
    // Takes over the map that the camera's objects settle on, replacing the bare reference
    // setCamera builds from the root and node ids.
    connect(m_overlay, &CameraObjects::mapRefChanged, this, [this](const OmMapRef &ref) { m_mapRef = ref; });
}

ViewerMap::~ViewerMap() = default;

// The order matters: m_mapRef is reset before the camera's objects hear of the new camera, so a
// mapRefChanged sent during that call replaces the reset value. The other way round, the reset
// would wipe out the map just announced.
void ViewerMap::setCamera(const OmCameraRef &ref)
{
    // The overlay announces only a change of map: the same camera again keeps the one it has.
    if (ref != m_cameraRef)
        m_mapRef = OmMapRef(ref.rootId(), ref.nodeId(), QString(), QString());
    m_cameraRef = ref;
    // A null reference is recorded in m_cameraRef but not passed on, so the camera's objects keep
    // the last real camera.
    if (!ref.isNull() && m_overlay)
        m_overlay->setCamera(ref);
}

void ViewerMap::setStoppedNotice(const QString &text)
{
    m_stoppedNotice->setText(text);
    // Text and visibility change together, so an empty text also hides the label. A shown notice
    // is raised because the constructor or setMapVisible may have put another layer above it.
    m_stoppedNotice->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        m_stoppedNotice->raise();
}

QString ViewerMap::stoppedNotice() const
{
    // isVisibleTo(this) asks whether the label would show if this widget did. The notice is thus
    // still reported while the cell is in a hidden tab or window, where isVisible() would be
    // false.
    return m_stoppedNotice->isVisibleTo(this) ? m_stoppedNotice->text() : QString();
}

QWidget *ViewerMap::mapView() const
{
    return m_overlay ? m_overlay->widget() : nullptr;
}

// Showing has to raise as well, since the constructor leaves the video on top. Hiding needs no
// counterpart: the layers below become visible by themselves.
void ViewerMap::setMapVisible(bool visible)
{
    QWidget *view = mapView();
    if (!view)
        return;
    view->setVisible(visible);
    if (visible)
        view->raise();
}

void ViewerMap::onImageRectChanged(const QRect &rect)
{
    // QRect::right() is left + width - 1, so this rejects a width or height of zero or less:
    // QRect(0, 0, 0, 0) has right -1 and is dropped, while a 1x1 rectangle has right 0 and passes.
    // After a rejection both m_imageRect and the camera's objects keep the last usable rectangle.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    // Built from the width, not from right(): 640 pixels from x = 10 end at 650 in the QRectF,
    // whereas QRect::right() gives 649.
    m_imageRect = QRectF(rect.x(), rect.y(), rect.width(), rect.height());
    if (m_overlay)
        m_overlay->setImageRect(rect);
}

int ViewerMap::autoGridBlockSize()
{
    return m_viewer ? m_viewer->autoGridBlockSize() : 0;
}

QString ViewerMap::statusReport()
{
    return m_viewer ? m_viewer->statusReport() : QString();
}

int ViewerMap::codecId()
{
    return m_viewer ? m_viewer->codecId() : 0;
}

QString ViewerMap::codecName()
{
    return m_viewer ? m_viewer->codecName() : QString();
}

int ViewerMap::bandwidth()
{
    return m_viewer ? m_viewer->bandwidth() : 0;
}

int ViewerMap::imageHeight()
{
    return m_viewer ? m_viewer->imageHeight() : 0;
}

int ViewerMap::imageLeft()
{
    return m_viewer ? m_viewer->imageLeft() : 0;
}

int ViewerMap::imageTop()
{
    return m_viewer ? m_viewer->imageTop() : 0;
}

int ViewerMap::imageWidth()
{
    return m_viewer ? m_viewer->imageWidth() : 0;
}

int ViewerMap::fps()
{
    return m_viewer ? m_viewer->fps() : 0;
}

int ViewerMap::videoHeight()
{
    return m_viewer ? m_viewer->videoHeight() : 0;
}

int ViewerMap::videoWidth()
{
    return m_viewer ? m_viewer->videoWidth() : 0;
}

int ViewerMap::frameSize()
{
    return m_viewer ? m_viewer->frameSize() : 0;
}

int ViewerMap::lastTextWidth()
{
    return m_viewer ? m_viewer->lastTextWidth() : 0;
}

QString ViewerMap::backgroundColor()
{
    // Black rather than an empty string, so a caller can always build a valid QColor from the
    // fallback.
    return m_viewer ? m_viewer->backgroundColor() : QStringLiteral("#000000");
}

bool ViewerMap::isClickEnabled()
{
    return m_viewer ? m_viewer->isClickEnabled() : false;
}

QString ViewerMap::cookie()
{
    return m_viewer ? m_viewer->cookie() : QString();
}

bool ViewerMap::isEventFlagSet()
{
    return m_viewer ? m_viewer->isEventFlagSet() : false;
}

QString ViewerMap::path()
{
    return m_viewer ? m_viewer->path() : QString();
}

int ViewerMap::index()
{
    return m_viewer ? m_viewer->index() : 0;
}

bool ViewerMap::keepRatio()
{
    return m_viewer ? m_viewer->keepRatio() : false;
}

int ViewerMap::aspectRatio()
{
    // Unlike the 0 of most integer getters here, -1 keeps a missing viewer from reading as mode 0.
    return m_viewer ? m_viewer->aspectRatio() : -1;
}

int ViewerMap::gridFillOpacity()
{
    return m_viewer ? m_viewer->gridFillOpacity() : 0;
}

bool ViewerMap::isGridVisible()
{
    return m_viewer ? m_viewer->isGridVisible() : false;
}

bool ViewerMap::isGridEditable()
{
    return m_viewer ? m_viewer->isGridEditable() : false;
}

int ViewerMap::gridLineOpacity()
{
    return m_viewer ? m_viewer->gridLineOpacity() : 0;
}

int ViewerMap::gridBlockSize()
{
    // The fallback is 1, not 0, so code that divides by the block size still works without a
    // viewer.
    return m_viewer ? m_viewer->gridBlockSize() : 1;
}

QString ViewerMap::gridMask()
{
    return m_viewer ? m_viewer->gridMask() : QString();
}

bool ViewerMap::isMouseTrackingEnabled()
{
    return m_viewer ? m_viewer->isMouseTrackingEnabled() : false;
}

bool ViewerMap::isMagnifierEnabled()
{
    return m_viewer ? m_viewer->isMagnifierEnabled() : false;
}

bool ViewerMap::isPixelCounterEnabled()
{
    return m_viewer ? m_viewer->isPixelCounterEnabled() : false;
}

bool ViewerMap::isSelectionEnabled()
{
    return m_viewer ? m_viewer->isSelectionEnabled() : false;
}

bool ViewerMap::isUpsideDown()
{
    return m_viewer ? m_viewer->isUpsideDown() : false;
}

QString ViewerMap::userAgent()
{
    return m_viewer ? m_viewer->userAgent() : QString();
}

QString ViewerMap::url()
{
    return m_viewer ? m_viewer->url() : QString();
}

double ViewerMap::zoom()
{
    // 1.0 is the neutral factor: sizes scaled by it stay as they are.
    return m_viewer ? m_viewer->zoom() : 1.0;
}

int ViewerMap::zoomX()
{
    return m_viewer ? m_viewer->zoomX() : 0;
}

int ViewerMap::zoomY()
{
    return m_viewer ? m_viewer->zoomY() : 0;
}

bool ViewerMap::isAudioAvailable()
{
    return m_viewer ? m_viewer->isAudioAvailable() : false;
}

bool ViewerMap::isAudioActive()
{
    return m_viewer ? m_viewer->isAudioActive() : false;
}

int ViewerMap::decodedHeight()
{
    return m_viewer ? m_viewer->decodedHeight() : 0;
}

int ViewerMap::decodedWidth()
{
    return m_viewer ? m_viewer->decodedWidth() : 0;
}

void ViewerMap::setMetadataOnly(bool metadataOnly)
{
    if (m_viewer)
        m_viewer->setMetadataOnly(metadataOnly);
}

void ViewerMap::setBackgroundColor(const QString &colorName)
{
    if (m_viewer)
        m_viewer->setBackgroundColor(colorName);
}

void ViewerMap::setClickEnabled(bool enabled)
{
    if (m_viewer)
        m_viewer->setClickEnabled(enabled);
}

void ViewerMap::setCookie(const QString &cookie)
{
    if (m_viewer)
        m_viewer->setCookie(cookie);
}

// Passed straight through; this class keeps no copy of the user or password, so they cannot be
// read back from it.
void ViewerMap::setCredentials(const QString &user, const QString &password, qint64 serverTimeOffsetMs)
{
    if (m_viewer)
        m_viewer->setCredentials(user, password, serverTimeOffsetMs);
}

// Taken by value and moved on, which hands the viewer a share of the gate without another
// reference count step. Without a viewer that share is released on return.
void ViewerMap::setRetryGate(std::shared_ptr<const RetryGate> gate)
{
    if (m_viewer)
        m_viewer->setRetryGate(std::move(gate));
}

void ViewerMap::setEventFlag(bool flag)
{
    if (m_viewer)
        m_viewer->setEventFlag(flag);
}

void ViewerMap::setPath(const QString &path)
{
    if (m_viewer)
        m_viewer->setPath(path);
}

void ViewerMap::setIndex(int index)
{
    if (m_viewer)
        m_viewer->setIndex(index);
}

void ViewerMap::setKeepRatio(bool keep)
{
    if (m_viewer)
        m_viewer->setKeepRatio(keep);
}

void ViewerMap::setAspectRatio(int mode)
{
    if (m_viewer)
        m_viewer->setAspectRatio(mode);
}

void ViewerMap::setGridFillOpacity(int percent)
{
    if (m_viewer)
        m_viewer->setGridFillOpacity(percent);
}

void ViewerMap::setGridVisible(bool visible)
{
    if (m_viewer)
        m_viewer->setGridVisible(visible);
}

void ViewerMap::setGridEditable(bool editable)
{
    if (m_viewer)
        m_viewer->setGridEditable(editable);
}

void ViewerMap::setGridLineOpacity(int percent)
{
    if (m_viewer)
        m_viewer->setGridLineOpacity(percent);
}

void ViewerMap::setGridBlockSize(int size)
{
    if (m_viewer)
        m_viewer->setGridBlockSize(size);
}

void ViewerMap::setGridMask(const QString &mask)
{
    if (m_viewer)
        m_viewer->setGridMask(mask);
}

void ViewerMap::setMouseTrackingEnabled(bool enabled)
{
    if (m_viewer)
        m_viewer->setMouseTrackingEnabled(enabled);
}

void ViewerMap::setMagnifierEnabled(bool enabled)
{
    if (m_viewer)
        m_viewer->setMagnifierEnabled(enabled);
}

void ViewerMap::setPixelCounterEnabled(bool enabled)
{
    if (m_viewer)
        m_viewer->setPixelCounterEnabled(enabled);
}

void ViewerMap::setSelectionEnabled(bool enabled)
{
    if (m_viewer)
        m_viewer->setSelectionEnabled(enabled);
}

void ViewerMap::setUpsideDown(bool upsideDown)
{
    if (m_viewer)
        m_viewer->setUpsideDown(upsideDown);
}

void ViewerMap::setUserAgent(const QString &userAgent)
{
    if (m_viewer)
        m_viewer->setUserAgent(userAgent);
}

void ViewerMap::setUrl(const QString &url)
{
    if (m_viewer)
        m_viewer->setUrl(url);
}

void ViewerMap::setZoom(double zoom)
{
    if (m_viewer)
        m_viewer->setZoom(zoom);
}

void ViewerMap::setZoomX(int x)
{
    if (m_viewer)
        m_viewer->setZoomX(x);
}

void ViewerMap::setZoomY(int y)
{
    if (m_viewer)
        m_viewer->setZoomY(y);
}

void ViewerMap::setAudioEnabled(bool enabled)
{
    if (m_viewer)
        m_viewer->setAudioEnabled(enabled);
}

void ViewerMap::changeColorSpace()
{
    if (m_viewer)
        m_viewer->changeColorSpace();
}

void ViewerMap::adjustContrast(int step)
{
    if (m_viewer)
        m_viewer->adjustContrast(step);
}

void ViewerMap::adjustBrightness(int step)
{
    if (m_viewer)
        m_viewer->adjustBrightness(step);
}

// The outcome comes back through the viewer's snapshotSaved signal. Without a viewer no such
// signal follows, so a caller that waits for it can check omViewer() first.
void ViewerMap::takeSnapshot(const QString &path, int mode)
{
    if (m_viewer)
        m_viewer->takeSnapshot(path, mode);
}

// The path is what identifies the request, so it has to be the one given to takeSnapshot.
void ViewerMap::cancelSnapshot(const QString &path)
{
    if (m_viewer)
        m_viewer->cancelSnapshot(path);
}

void ViewerMap::start()
{
    if (m_viewer)
        m_viewer->start();
}

void ViewerMap::restart()
{
    if (m_viewer)
        m_viewer->restart();
}

void ViewerMap::stop()
{
    if (m_viewer)
        m_viewer->stop();
}

void ViewerMap::forceVideoURL(QString videoURL)
{
    if (m_viewer)
        m_viewer->forceVideoURL(videoURL);
}

void ViewerMap::drawPolygon(QString id, QColor color, QSize osdSize, QList<QPoint> points, time_t displayDuration)
{
    if (m_viewer)
        m_viewer->drawPolygon(id, color, osdSize, points, displayDuration);
}

void ViewerMap::clearText(qulonglong index)
{
    if (m_viewer)
        m_viewer->clearText(index);
}

void ViewerMap::clearTexts()
{
    if (m_viewer)
        m_viewer->clearTexts();
}

void ViewerMap::choosePath(QString filter)
{
    if (m_viewer)
        m_viewer->choosePath(filter);
}

// The viewer's number for the text is returned unchanged. Without a viewer it is 0, and handing
// that to clearText is harmless because clearText then does nothing either.
qulonglong ViewerMap::drawText(int x, int y, QString text, int pos, int size, QColor fgColor, QColor bgColor)
{
    return m_viewer ? m_viewer->drawText(x, y, text, pos, size, fgColor, bgColor) : 0;
}
