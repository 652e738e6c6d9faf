/*
 * Puts one video view into a layout that fills the widget, and passes settings, queries and
 * drawing on to that view or to its engine. Either can be absent: getters then return a fallback
 * such as 0, -1 or an empty string, and setters that need the absent part do nothing, so a value
 * set without an engine is not kept for later. Playback runs through setUrl(), start() and stop(),
 * which share m_started, while the address itself is held by the view. The path and the index live
 * here and work without a view.
 */
#include "omviewer.h"

#include "decoderoverlays.h"
#include "hwdecoderwidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <QVBoxLayout>

#include <new>

// The view is allocated without exceptions, so a failed allocation leaves m_view null and the
// widget empty but usable. This is why the other methods test m_view.
OmViewer::OmViewer(int decoderType, QWidget *parent) : QWidget(parent), m_decoderType(decoderType)
{
    m_view = new (std::nothrow) HwDecoderWidget(this, nullptr);
    qDebug("creating OmViewerCuda %p", static_cast<void *>(m_view));
    if (m_view) {
        // The callbacks emit the view's own signals, which the connections below relay as signals
        // of this widget. index() is read at each call, so a later setIndex() applies to the next
        // message without reconnecting.
        m_view->setStatusCallback([this](const QString &text) {
            emit m_view->status(index(), text);
        });
        m_view->setMetadataCallback(
            [this](long tvsec, long tvusec, char type, const QString &text) {
                emit m_view->metadata(index(), tvsec, tvusec, type, text);
            });
        connect(m_view, &HwDecoderWidget::status, this, &OmViewer::status);
        connect(m_view, &HwDecoderWidget::metadata, this, &OmViewer::metadata);
    }
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (m_view)
        m_layout->addWidget(m_view, 0);
}

// The view is not deleted here: as a child widget it goes in the QWidget destructor, after this
// object's members are gone. The callbacks capture this and read m_index, so they are removed
// first, before the shutdown steps that could still report something.
OmViewer::~OmViewer()
{
    if (!m_view)
        return;
    m_view->setStatusCallback(nullptr);
    m_view->setMetadataCallback(nullptr);
    disconnect(m_view, &HwDecoderWidget::status, this, &OmViewer::status);
    disconnect(m_view, &HwDecoderWidget::metadata, this, &OmViewer::metadata);
    m_view->reset(nullptr);
    // Goes to the view directly, because this class's setUrl() can return without passing an empty
    // address on.
    m_view->setUrl(QString());
    m_view->stop();
    m_view->hide();
    qDebug("freeing OmViewerCuda %p", static_cast<void *>(m_view));
    m_layout->removeWidget(m_view);
}

// The parent owns the new viewer; without a parent the caller has to delete it.
OmViewer *OmViewer::create(int decoderType, QWidget *parent)
{
    return new OmViewer(decoderType, parent);
}

bool OmViewer::isOpenGLUsable()
{
    return HwViewer::isOpenGLUsable();
}

bool OmViewer::isCudaUsable()
{
    return HwViewer::isCudaUsable();
}

bool OmViewer::isCudaDriverTooOld()
{
    return HwViewer::isCudaDriverTooOld();
}

int OmViewer::autoGridBlockSize(const QSize &pictureSize)
{
    return DecoderOverlays::autoGridBlockSize(pictureSize);
}

// Without an engine the size passed on is 0 x 0.
int OmViewer::autoGridBlockSize()
{
    return autoGridBlockSize(videoSize());
}

// Joins the five status texts with a blank line between them, in the fixed order source, video
// decoder, video renderer, audio decoder, audio renderer. An empty part keeps its place, so the
// separators remain.
QString OmViewer::statusReport()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    if (!engine)
        return QString();
    const QStringList parts{
        QString::fromStdString(engine->sourceStatus()),
        QString::fromStdString(engine->videoDecoderStatus()),
        QString::fromStdString(engine->videoRendererStatus()),
        QString::fromStdString(engine->audioDecoderStatus()),
        QString::fromStdString(engine->audioRendererStatus()),
    };
    return parts.join("\n\n");
}

void OmViewer::setMetadataOnly(bool metadataOnly)
{
    if (m_view)
        m_view->setMetadataOnly(metadataOnly);
}

// The numbers are this class's own and also index the table in codecName(), so the two must change
// together. 0 stands for an unknown codec as well as for no engine or no source.
int OmViewer::codecId()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    if (!engine || !engine->hasSource())
        return 0;
    switch (engine->sourceVideoFormat().codec) {
    case VideoCodec::MPEG4: return 4;
    case VideoCodec::H264: return 2;
    case VideoCodec::H265: return 3;
    case VideoCodec::JPEG: return 1;
    default: return 0;
    }
}

// codecId() yields 0 to 4, which matches the five entries. H265, for example, gives 3 and so the
// fourth name.
QString OmViewer::codecName()
{
    static const char *const names[] = {"????", "JPEG", "H264", "H265", "MPEG4"};
    return names[codecId()];
}

// The engine's figure is scaled by 1024, so 64 becomes 65536.
int OmViewer::bandwidth()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? int(engine->bandwidth()) * 1024 : 0;
}

// QRect::bottom() is the last row inside the rectangle, hence the added 1: top 10 and bottom 489
// give 480 rows.
int OmViewer::imageHeight()
{
    return m_view ? m_view->imageRect().bottom() - m_view->imageRect().top() + 1 : 0;
}

int OmViewer::imageLeft()
{
    return m_view ? m_view->imageRect().left() : 0;
}

int OmViewer::imageTop()
{
    return m_view ? m_view->imageRect().top() : 0;
}

// Counts columns as imageHeight() counts rows, with right() being the last column inside.
int OmViewer::imageWidth()
{
    return m_view ? m_view->imageRect().right() - m_view->imageRect().left() + 1 : 0;
}

int OmViewer::fps()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? int(engine->fps()) : 0;
}

// -1 means that no lag is known, either because there is no display or because the display reports
// a negative value. Otherwise the value is divided by 1000 and cut, not rounded: 40999 becomes 40.
int OmViewer::pictureLagMs()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    const VideoDisplay *display = engine ? engine->display() : nullptr;
    if (!display)
        return -1;
    return display->paintLag() >= 0 ? int(display->paintLag() / 1000) : -1;
}

// Any negative input becomes exactly -1 and is not scaled. Other values are widened to 64 bits
// before the multiplication, since 3000000 times 1000 would already overflow an int.
void OmViewer::setPictureHoldMs(int milliseconds)
{
    if (HwViewer *engine = m_view ? m_view->engine() : nullptr)
        engine->setPictureHold(milliseconds < 0 ? -1 : int64_t(milliseconds) * 1000);
}

int OmViewer::videoHeight()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? engine->pictureHeight() : 0;
}

int OmViewer::videoWidth()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? engine->pictureWidth() : 0;
}

int OmViewer::frameSize()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? int(engine->frameSize()) : 0;
}

// A default QSize is -1 by -1, so the result is clamped to keep a negative size from reaching the
// caller.
int OmViewer::lastTextHeight()
{
    return m_view ? std::max(0, m_view->overlays().lastTextSize().height()) : 0;
}

int OmViewer::lastTextWidth()
{
    return m_view ? std::max(0, m_view->overlays().lastTextSize().width()) : 0;
}

// The name has the form #rrggbb, so an alpha value of the colour is not reported.
QString OmViewer::backgroundColor()
{
    return m_view ? m_view->backgroundColor().name() : QColor().name();
}

// A name that cannot be parsed gives an invalid QColor, which is passed on as it is.
void OmViewer::setBackgroundColor(const QString &name)
{
    if (m_view)
        m_view->setBackgroundColor(QColor::fromString(name));
}

bool OmViewer::isClickEnabled()
{
    return m_view && m_view->isClickEnabled();
}

void OmViewer::setClickEnabled(bool enabled)
{
    if (m_view)
        m_view->setClickEnabled(enabled);
}

QString OmViewer::cookie()
{
    return m_view ? m_view->cookie() : QString();
}

void OmViewer::setCookie(const QString &cookie)
{
    if (m_view)
        m_view->setCookie(cookie);
}

void OmViewer::setCredentials(const QString &user, const QString &password, qint64 offsetMs)
{
    if (m_view)
        m_view->setCredentials(user, password, offsetMs);
}

void OmViewer::setRetryGate(std::shared_ptr<const RetryGate> gate)
{
    if (m_view)
        m_view->setRetryGate(std::move(gate));
}

bool OmViewer::isEventFlagSet()
{
    return m_view && m_view->isEventFlagSet();
}

void OmViewer::setEventFlag(bool flag)
{
    if (m_view)
        m_view->setEventFlag(flag);
}

// Only stored here, by setPath() or choosePath(); neither the view nor the engine is told of it.
QString OmViewer::path()
{
    return m_path;
}

void OmViewer::setPath(const QString &path)
{
    m_path = path;
}

int OmViewer::index()
{
    return m_index;
}

void OmViewer::setIndex(int index)
{
    m_index = index;
}

QSize OmViewer::videoSize()
{
    return QSize(videoWidth(), videoHeight());
}

bool OmViewer::keepRatio()
{
    return m_view && m_view->keepRatio();
}

void OmViewer::setKeepRatio(bool keep)
{
    if (m_view)
        m_view->setKeepRatio(keep);
}

int OmViewer::gridFillOpacity()
{
    return m_view ? m_view->overlays().gridFillOpacity() : 0;
}

void OmViewer::setGridFillOpacity(int percent)
{
    if (m_view)
        m_view->overlays().setGridFillOpacity(percent);
}

bool OmViewer::isGridVisible()
{
    return m_view && m_view->overlays().isGridVisible();
}

void OmViewer::setGridVisible(bool visible)
{
    if (m_view)
        m_view->overlays().setGridVisible(visible);
}

bool OmViewer::isGridEditable()
{
    return m_view && m_view->overlays().isGridEditable();
}

void OmViewer::setGridEditable(bool editable)
{
    if (m_view)
        m_view->overlays().setGridEditable(editable);
}

int OmViewer::gridLineOpacity()
{
    return m_view ? m_view->overlays().gridLineOpacity() : 0;
}

void OmViewer::setGridLineOpacity(int percent)
{
    if (m_view)
        m_view->overlays().setGridLineOpacity(percent);
}

// The fallback is 1 and not 0, so a caller that divides by the block size without a view stays
// defined.
int OmViewer::gridBlockSize()
{
    return m_view ? m_view->overlays().gridBlockSize() : 1;
}

void OmViewer::setGridBlockSize(int size)
{
    if (m_view)
        m_view->overlays().setGridBlockSize(size);
}

QString OmViewer::gridMask()
{
    return m_view ? m_view->overlays().gridMask() : QString();
}

void OmViewer::setGridMask(const QString &mask)
{
    if (m_view)
        m_view->overlays().setGridMask(mask);
}

bool OmViewer::isMouseTrackingEnabled()
{
    return m_view && m_view->isMouseTrackingEnabled();
}

void OmViewer::setMouseTrackingEnabled(bool enabled)
{
    if (m_view)
        m_view->setMouseTrackingEnabled(enabled);
}

int OmViewer::spareMode()
{
    return 0;
}

void OmViewer::setSpareMode(int) {}

bool OmViewer::isMagnifierEnabled()
{
    return m_view && m_view->isMagnifierEnabled();
}

void OmViewer::setMagnifierEnabled(bool enabled)
{
    if (m_view)
        m_view->setMagnifierEnabled(enabled);
}

bool OmViewer::isSelectionEnabled()
{
    return m_view && m_view->isSelectionEnabled();
}

void OmViewer::setSelectionEnabled(bool enabled)
{
    if (m_view)
        m_view->setSelectionEnabled(enabled);
}

int OmViewer::spareMode2()
{
    return 0;
}

void OmViewer::setSpareMode2(int) {}

bool OmViewer::isUpsideDown()
{
    return m_view && m_view->isUpsideDown();
}

void OmViewer::setUpsideDown(bool upsideDown)
{
    if (m_view)
        m_view->setUpsideDown(upsideDown);
}

QString OmViewer::userAgent()
{
    return QString();
}

void OmViewer::setUserAgent(const QString &) {}

QString OmViewer::url()
{
    return m_view ? m_view->url() : QString();
}

// Chooses between starting, switching and restarting. The address already held leads only to
// start(), which does nothing while running. A new address goes straight to a running view, or
// starts a stopped one. The exception is a running viewer of decoder type 2 whose engine is not
// using CUDA and which is not limited to metadata: it is stopped and started around the change.
void OmViewer::setUrl(const QString &url)
{
    if (!m_view)
        return;
    // Parsed addresses are compared, so spellings that QUrl reads as equal count as the same
    // address.
    if (QUrl(url) == QUrl(this->url())) {
        start();
        return;
    }
    if (m_started) {
        HwViewer *engine = m_view->engine();
        // A viewer that fell back to software decoding tries the hardware again.
        if (m_decoderType == 2 && !m_view->isMetadataOnly() && engine && !engine->isUsingCuda()) {
            if (url.isEmpty())
                return;
            // stop() has to come first because it clears m_started; with the flag still set,
            // start() would return without reaching the view.
            stop();
            m_view->setUrl(url);
            start();
            return;
        }
        m_view->setUrl(url);
        return;
    }
    // On a stopped viewer an empty address is dropped, so the view keeps its earlier one and a
    // later start() uses that.
    if (url.isEmpty())
        return;
    m_view->setUrl(url);
    start();
}

double OmViewer::zoom()
{
    return m_view ? m_view->zoom() : 1.0;
}

void OmViewer::setZoom(double zoom)
{
    if (m_view)
        m_view->setZoom(zoom);
}

int OmViewer::zoomX()
{
    return m_view ? m_view->zoomX() : 0;
}

void OmViewer::setZoomX(int x)
{
    if (m_view)
        m_view->setZoomX(x);
}

int OmViewer::zoomY()
{
    return m_view ? m_view->zoomY() : 0;
}

void OmViewer::setZoomY(int y)
{
    if (m_view)
        m_view->setZoomY(y);
}

bool OmViewer::isAudioAvailable()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine && engine->isAudioAvailable();
}

bool OmViewer::isAudioActive()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine && engine->isAudioActive();
}

void OmViewer::setAudioEnabled(bool enabled)
{
    if (HwViewer *engine = m_view ? m_view->engine() : nullptr)
        engine->setAudioEnabled(enabled);
}

int OmViewer::aspectRatio()
{
    return m_view ? m_view->aspectRatio() : -1;
}

void OmViewer::setAspectRatio(int mode)
{
    if (m_view)
        m_view->setAspectRatio(mode);
}

bool OmViewer::isPixelCounterEnabled()
{
    return m_view && m_view->isPixelCounterEnabled();
}

void OmViewer::setPixelCounterEnabled(bool enabled)
{
    if (m_view)
        m_view->setPixelCounterEnabled(enabled);
}

void OmViewer::changeColorSpace()
{
    if (HwViewer *engine = m_view ? m_view->engine() : nullptr)
        engine->changeColorSpace();
}

void OmViewer::adjustContrast(int step)
{
    if (HwViewer *engine = m_view ? m_view->engine() : nullptr)
        engine->adjustContrast(step);
}

void OmViewer::adjustBrightness(int step)
{
    if (HwViewer *engine = m_view ? m_view->engine() : nullptr)
        engine->adjustBrightness(step);
}

// Reports through snapshotSaved(). A request with a path but without a display is answered at once
// with an error, while an empty path without an engine ends silently. With an engine, the request
// and the callback for its outcome are handed over.
void OmViewer::takeSnapshot(const QString &path, int mode)
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    // The queued call has this viewer as its context, so Qt discards it if the viewer is deleted
    // before the event loop gets to it. The error below takes the same route, so its signal
    // arrives after takeSnapshot() has returned.
    const auto tell = [this](const QString &shot, const QString &error) {
        // The display writes while it renders: the outcome is told once that is over.
        QMetaObject::invokeMethod(this, [this, shot, error] { emit snapshotSaved(shot, error); },
                                  Qt::QueuedConnection);
    };
    if (!path.isEmpty() && (!engine || !engine->display())) {
        tell(path, tr("The viewer shows no picture."));
        return;
    }
    if (!engine)
        return;
    // The callback is set before the request, so it is in place however early the outcome is
    // known.
    engine->setSnapshotDone(tell);
    engine->takeSnapshot(path, mode);
}

void OmViewer::cancelSnapshot(const QString &path)
{
    if (HwViewer *engine = m_view ? m_view->engine() : nullptr)
        engine->cancelSnapshot(path);
}

int OmViewer::decodedHeight()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? int(engine->decodedHeight()) : 0;
}

int OmViewer::decodedWidth()
{
    HwViewer *engine = m_view ? m_view->engine() : nullptr;
    return engine ? int(engine->decodedWidth()) : 0;
}

// Delivers the event synchronously and does not take ownership, so it may live on the caller's
// stack. The result is the view's own answer, or false without a view.
bool OmViewer::sendEventToView(QEvent *event)
{
    return m_view && QCoreApplication::sendEvent(m_view, event);
}

// Calling this while running, without a view or without an address has no effect. m_started
// records that playback was requested, not that pictures arrive, and it is set before the view is
// called, so a nested call returns at once.
void OmViewer::start()
{
    if (m_started || !m_view || url().isEmpty())
        return;
    m_started = true;
    m_view->start();
}

// On a stopped viewer this is a plain start(); without an address the viewer ends up stopped.
void OmViewer::restart()
{
    stop();
    start();
}

// Does nothing unless started, so repeated calls reach the view once.
void OmViewer::stop()
{
    if (!m_started)
        return;
    m_started = false;
    if (m_view)
        m_view->stop();
}

void OmViewer::forceVideoURL(QString videoURL)
{
    if (url() == videoURL)
        setUrl(QString());
    setUrl(videoURL);
}

// Returns the view's number for the text, or 0 without a view.
qulonglong OmViewer::drawText(int x, int y, QString text, int pos, int size, QColor fgColor,
                              QColor bgColor)
{
    return m_view ? m_view->drawText(x, y, text, pos, size, fgColor, bgColor) : 0;
}

void OmViewer::drawPolygon(QString id, QColor color, QSize osdSize, QList<QPoint> points,
                           time_t displayDuration)
{
    if (m_view)
        m_view->drawPolygon(id, color, osdSize, points, displayDuration);
}

void OmViewer::clearText(qulonglong index)
{
    if (m_view)
        m_view->clearText(index);
}

void OmViewer::clearTexts()
{
    if (m_view)
        m_view->clearTexts();
}

// Blocks in a nested event loop until the dialog closes. Cancelling leaves the stored path
// unchanged; on acceptance the first selected entry replaces it, and path() returns it.
void OmViewer::choosePath(QString filter)
{
    QFileDialog dialog;
    dialog.setDirectory(QDir(QDir::homePath()).absolutePath());
    dialog.setNameFilter(filter);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_path = dialog.selectedFiles().first();
}
