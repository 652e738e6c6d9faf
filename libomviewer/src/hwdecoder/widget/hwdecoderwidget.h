#pragma once

#include "decoderoverlays.h"
#include "hwviewer.h"

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class OmViewer;
class QSvgRenderer;
class QOpenGLFramebufferObject;
class SharedGLContext;
class QTimer;

// Registers the types the cross-thread signals of the viewer carry; called once at start-up.
void registerViewerMetaTypes();

// The widget inside every viewer: owns the engine, drives its render step from a self-timed
// timer, moves the engine's reports to the GUI thread, keeps the picture geometry, turns mouse
// and wheel input into the viewer's signals and paints the overlays. It paints as any widget
// does, into its window's one surface: with the OpenGL display the picture is drawn in the
// process's shared OpenGL context and read back first, so that a window of many viewers is
// painted and flushed once per pass without an OpenGL composition of the whole window.
class HwDecoderWidget : public QWidget, public HwViewerEventListener
{
    Q_OBJECT

public:
    using StatusCallback = std::function<void(const QString &text)>;
    using MetadataCallback
        = std::function<void(long tvsec, long tvusec, char type, const QString &text)>;

    // The render loop's pace while there is nothing to show.
    static constexpr int RestingDelayMs = 100;

    HwDecoderWidget(OmViewer *owner, QWidget *parent = nullptr);
    ~HwDecoderWidget() override;

    void setStatusCallback(StatusCallback callback) { m_statusCallback = std::move(callback); }
    void setMetadataCallback(MetadataCallback callback)
    {
        m_metadataCallback = std::move(callback);
    }

    void start();
    void stop();
    QString url() const { return m_url; }
    void setUrl(const QString &url);
    // Drops the interaction state and the grid; texts and polygons stay.
    void reset(OmViewer *owner);

    HwViewer *engine() const { return m_engine.get(); }
    bool isMetadataOnly() const { return m_metadataOnly; }
    void setMetadataOnly(bool metadataOnly) { m_metadataOnly = metadataOnly; }
    bool isConnected() const { return m_connected; }
    QString cookie() const { return m_cookie; }
    void setCookie(const QString &cookie) { m_cookie = cookie; }
    void setCredentials(const QString &user, const QString &password, qint64 offsetMs);
    // Handed to the engine's source at each start.
    void setRetryGate(std::shared_ptr<const RetryGate> gate) { m_retryGate = std::move(gate); }

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    int aspectRatio() const;
    void setAspectRatio(int mode);
    bool keepRatio() const;
    void setKeepRatio(bool keep);
    bool isUpsideDown() const;
    void setUpsideDown(bool upsideDown);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int zoomX() const { return m_zoomWindow.left(); }
    void setZoomX(int x);
    int zoomY() const { return m_zoomWindow.top(); }
    void setZoomY(int y);
    QRect zoomWindow() const { return m_zoomWindow; }

    bool isMagnifierEnabled() const { return m_magnifier; }
    void setMagnifierEnabled(bool enabled);
    QRect inset() const { return m_inset; }
    QRect marker() const { return m_marker; }

    bool isClickEnabled() const { return m_click; }
    void setClickEnabled(bool enabled) { m_click = enabled; }
    bool isMouseTrackingEnabled() const { return m_mouseTracking; }
    void setMouseTrackingEnabled(bool enabled) { m_mouseTracking = enabled; }
    bool isEventFlagSet() const { return m_eventFlag; }
    void setEventFlag(bool flag) { m_eventFlag = flag; }
    bool isSelectionEnabled() const { return m_selection; }
    void setSelectionEnabled(bool enabled) { m_selection = enabled; }
    bool isPixelCounterEnabled() const { return m_pixelCounter; }
    void setPixelCounterEnabled(bool enabled) { m_pixelCounter = enabled; }

    QSize pictureSize() const { return m_pictureSize; }
    QRect imageRect() const { return m_imageRect; }
    QPoint mapToPicture(const QPoint &point) const;
    int lastDelayMs() const { return m_lastDelayMs; }
    bool hasServerIcon() const { return m_hasServerIcon; }
    QImage serverIcon() const { return m_serverIcon; }
    // The file name of the status icon shown while not connected, empty for none.
    QString statusIconName() const;
    // The widget as it paints now, picture and overlays.
    QImage grabFramebuffer();

    DecoderOverlays &overlays() { return m_overlays; }
    quint64 drawText(int x, int y, const QString &text, int pos, int size, const QColor &fg,
                     const QColor &bg);
    void drawPolygon(const QString &id, const QColor &color, const QSize &osdSize,
                     const QList<QPoint> &points, time_t displayDuration);
    void clearText(quint64 index) { m_overlays.clearText(index); }
    void clearTexts() { m_overlays.clearTexts(); }
    virtual void gridChanged() { m_overlays.gridChanged(); }

    // Called by the engine's threads; re-delivered on the GUI thread.
    void onStatus(const std::string &line) override;
    void onIcon(const uint8_t *data, size_t length) override;
    void onMetadata(long tvsec, long tvusec, char type, const std::string &text) override;

signals:
    void toStatus(std::string line);
    // The icon bytes belong to the source's receive buffer: only a copy may cross threads.
    void toIcon(QByteArray bytes);
    void toMetadata(long tvsec, long tvusec, char type, std::string text);
    void status(int index, QString status);
    void metadata(int index, long tvsec, long tvusec, char type, QString metadata);

public slots:
    void onUpdate();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onIconBytes(const QByteArray &bytes);
    void onWheelTimeout();

private:
    // The first paint: the widget can draw from now on, and a start asked for before happens.
    void initializeSurface();
    // One render step of the engine, drawing into the painter (none for the OpenGL displays);
    // returns the engine's wait.
    int64_t renderFrame(QPainter *painter);
    void armRenderTimer(int64_t wait);
    // Hands the engine a new picture or widget size.
    void followSizes();
    QColor background() const;
    bool drawsWithOpenGL() const;
    // The render step of the OpenGL display into the viewer's framebuffer, read back at the
    // paint; false when it could not be drawn there.
    bool drawOpenGL();
    // At the frame clock's tick, before the window's pass.
    void drawAhead();
    void updateLayout(bool force);
    void updateInset();
    void applyZoomWindow();
    QSize enginePictureSize() const;
    void paintOverlays(QPainter &painter);
    int ownerIndex() const;

    QPointer<OmViewer> m_owner;
    StatusCallback m_statusCallback;
    MetadataCallback m_metadataCallback;
    // Declared before the engine: the context outlives the display objects made in it.
    std::shared_ptr<SharedGLContext> m_gl;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    QImage m_drawnPicture;
    bool m_drawnAhead = false; // the framebuffer holds this pass's render step
    std::unique_ptr<HwViewer> m_engine;
    QString m_url;
    QString m_cookie;
    QString m_user;
    QString m_password;
    qint64 m_offsetMs = 0;
    std::shared_ptr<const RetryGate> m_retryGate;
    bool m_glReady = false; // painted once: the widget can draw
    QTimer *m_renderTimer = nullptr;
    int m_lastDelayMs = 0;
    // When the render timer was armed to fire: the picture taken at the last step is due then.
    QDeadlineTimer m_pictureDue{QDeadlineTimer::Forever};
    QSize m_lastWidgetSize{-1, -1};
    QSize m_lastPictureSize{-1, -1};
    bool m_metadataOnly = false;
    bool m_connected = true;
    QTimer *m_wheelTimer = nullptr;
    int m_wheelSteps = 0;
    QColor m_backgroundColor;
    QSize m_pictureSize{-1, -1};
    QRect m_imageRect;
    int m_aspectMode = -1;
    bool m_keepRatio = true;
    bool m_upsideDown = false;
    double m_zoom = 1.0;
    QRect m_zoomWindow;
    bool m_magnifier = false;
    QPoint m_insetDragStart;
    QRect m_inset;
    QRect m_marker;
    QImage m_serverIcon;
    bool m_hasServerIcon = false;
    bool m_pendingStart = false;
    bool m_click = false;
    bool m_mouseTracking = false;
    bool m_eventFlag = false;
    bool m_selection = false;
    bool m_pixelCounter = false;
    QPoint m_selectionStart;
    QPoint m_selectionEnd;
    QPoint m_counterStart;
    QPoint m_counterEnd;

    QSvgRenderer *m_camDisconnected = nullptr;
    QSvgRenderer *m_connError = nullptr;
    QSvgRenderer *m_serverError = nullptr;
    QSvgRenderer *m_camWarning = nullptr;
    QSvgRenderer *m_statusIcon = nullptr;

    DecoderOverlays m_overlays;
};
