#pragma once

#include "model/groupcontent.h"
#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/ommapref.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QWidget>

#include <ctime>
#include <functional>
#include <memory>

class CameraObjects;
class Cell;
class Context;
class OmViewer;
class QLabel;
class RetryGate;

// The video widget of every video cell: one viewer of the viewer library, whose operations it
// offers and whose signals it re-emits under the same names, so that no cell talks to the viewer
// directly. It follows the cell's camera and keeps the rectangle the picture occupies.
class ViewerMap : public QWidget
{
    Q_OBJECT

public:
    // Makes the viewer widget; tests install one that records what it is asked.
    using ViewerMaker = std::function<OmViewer *(int decoderType, QWidget *parent)>;
    static void setViewerMaker(const ViewerMaker &maker);

    static ViewerMap *create(const QSharedPointer<Context> &context, int decoderType, Cell *cell, QWidget *parent);
    ViewerMap(const QSharedPointer<Context> &context, int decoderType, Cell *cell, QWidget *parent);
    ~ViewerMap() override;

    void setCamera(const OmCameraRef &ref);
    const OmCameraRef &cameraRef() const { return m_cameraRef; }
    const OmMapRef &mapRef() const { return m_mapRef; }
    void setMapVisible(bool visible);
    // A text over the last picture telling why the stream stopped; an empty text takes it away.
    void setStoppedNotice(const QString &text);
    QString stoppedNotice() const;
    // The widget of the camera's objects; null when the program draws none (CameraObjects).
    QWidget *mapView() const;
    // The rectangle of the picture inside the widget, as the viewer last reported it.
    QRectF imageRect() const { return m_imageRect; }
    OmViewer *omViewer() const { return m_viewer; }

    int autoGridBlockSize();
    QString statusReport();
    void setMetadataOnly(bool metadataOnly);
    int codecId();
    QString codecName();
    int bandwidth();
    int imageHeight();
    int imageLeft();
    int imageTop();
    int imageWidth();
    int fps();
    int videoHeight();
    int videoWidth();
    int frameSize();
    int lastTextWidth();
    QString backgroundColor();
    void setBackgroundColor(const QString &colorName);
    bool isClickEnabled();
    void setClickEnabled(bool enabled);
    QString cookie();
    void setCookie(const QString &cookie);
    void setCredentials(const QString &user, const QString &password, qint64 serverTimeOffsetMs);
    // What rules the stream's attempts after it failed or ended (OmViewer::setRetryGate).
    void setRetryGate(std::shared_ptr<const RetryGate> gate);
    bool isEventFlagSet();
    void setEventFlag(bool flag);
    QString path();
    void setPath(const QString &path);
    int index();
    void setIndex(int index);
    bool keepRatio();
    void setKeepRatio(bool keep);
    int aspectRatio();
    void setAspectRatio(int mode);
    int gridFillOpacity();
    void setGridFillOpacity(int percent);
    bool isGridVisible();
    void setGridVisible(bool visible);
    bool isGridEditable();
    void setGridEditable(bool editable);
    int gridLineOpacity();
    void setGridLineOpacity(int percent);
    int gridBlockSize();
    void setGridBlockSize(int size);
    QString gridMask();
    void setGridMask(const QString &mask);
    bool isMouseTrackingEnabled();
    void setMouseTrackingEnabled(bool enabled);
    // Kept for callers of the older viewer; it never reaches the viewer.
    int unusedMode() const { return 0; }
    void setUnusedMode(int) {}
    bool isMagnifierEnabled();
    void setMagnifierEnabled(bool enabled);
    bool isPixelCounterEnabled();
    void setPixelCounterEnabled(bool enabled);
    bool isSelectionEnabled();
    void setSelectionEnabled(bool enabled);
    bool isUpsideDown();
    void setUpsideDown(bool upsideDown);
    QString userAgent();
    void setUserAgent(const QString &userAgent);
    QString url();
    void setUrl(const QString &url);
    double zoom();
    void setZoom(double zoom);
    int zoomX();
    void setZoomX(int x);
    int zoomY();
    void setZoomY(int y);
    bool isAudioAvailable();
    bool isAudioActive();
    void setAudioEnabled(bool enabled);
    void changeColorSpace();
    void adjustContrast(int step);
    void adjustBrightness(int step);
    void takeSnapshot(const QString &path, int mode);
    void cancelSnapshot(const QString &path);
    int decodedHeight();
    int decodedWidth();

signals:
    // Requests of the camera's objects over the video (CameraObjects).
    void openRequested(GroupContent gc, bool inNewWindow);
    void cameraOpenedInCell(OmCameraRef ref);
    void mapOpenedInCell(OmMapRef ref);
    void cameraOpened(OmCamera camera, OmCameraRef ref, bool inNewWindow);
    void clicked(int index, int x, int y);
    void closed(int index, QString reason);
    void doubleClicked(int index, int x, int y);
    void keyPressed(int index, uint code);
    void mouseDown(int index, int x, int y);
    void mouseMoved(int index, int x, int y);
    void mouseUp(int index, int x, int y);
    void selected(int index, int x1, int y1, int x2, int y2);
    void status(int index, QString status);
    void metadata(int index, long tvsec, long tvusec, char type, QString metadata);
    void wheel(int index, int value);
    void imageRectChanged(QRect imageRect);
    // A snapshot asked for with takeSnapshot is written, or was not when error is not empty.
    void snapshotSaved(QString path, QString error);

public slots:
    void start();
    void restart();
    void stop();
    void forceVideoURL(QString videoURL);
    qulonglong drawText(int x, int y, QString text, int pos = 1, int size = 14,
                        QColor fgColor = QColor(0, 255, 0), QColor bgColor = QColor());
    void drawPolygon(QString id, QColor color, QSize osdSize, QList<QPoint> points, time_t displayDuration = 1);
    void clearText(qulonglong index);
    void clearTexts();
    void choosePath(QString filter);

private:
    void onImageRectChanged(const QRect &rect);

    OmMapRef m_mapRef;
    CameraObjects *m_overlay = nullptr;
    OmViewer *m_viewer = nullptr;
    QLabel *m_stoppedNotice = nullptr;
    OmCameraRef m_cameraRef;
    QSharedPointer<Context> m_context;
    QRectF m_imageRect;
};
