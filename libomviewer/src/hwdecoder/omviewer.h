#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <ctime>
#include <memory>

#include "engine/retrygate.h"

class HwDecoderWidget;
class QEvent;
class QVBoxLayout;

// The viewer widget the application embeds in its cells: a thin facade over the decoder
// widget and its engine. GUI thread only.
class OmViewer : public QWidget
{
    Q_OBJECT

public:
    OmViewer(int decoderType, QWidget *parent = nullptr);
    ~OmViewer() override;
    static OmViewer *create(int decoderType, QWidget *parent = nullptr);

    static bool isOpenGLUsable();
    static bool isCudaUsable();
    static bool isCudaDriverTooOld();
    // Block size in picture pixels that keeps the grid within 44 x 36 blocks.
    static int autoGridBlockSize(const QSize &pictureSize);

    int decoderType() const { return m_decoderType; }

    virtual int autoGridBlockSize();
    virtual QString statusReport();
    virtual void setMetadataOnly(bool metadataOnly);
    virtual int codecId();
    virtual QString codecName();
    virtual int bandwidth();
    virtual int imageHeight();
    virtual int imageLeft();
    virtual int imageTop();
    virtual int imageWidth();
    virtual int fps();
    // How long after it came the last picture painted showed on the screen, in ms; -1 before
    // one was painted since the stream started.
    virtual int pictureLagMs();
    // Shows each picture that many ms after it came (no sooner than the display smooths their
    // arrival, no later than its queue holds); -1: after the display's own input delay.
    virtual void setPictureHoldMs(int milliseconds);
    virtual int videoHeight();
    virtual int videoWidth();
    virtual int frameSize();
    virtual int lastTextHeight();
    virtual int lastTextWidth();
    virtual QString backgroundColor();
    virtual void setBackgroundColor(const QString &name);
    virtual bool isClickEnabled();
    virtual void setClickEnabled(bool enabled);
    virtual QString cookie();
    virtual void setCookie(const QString &cookie);
    virtual void setCredentials(const QString &user, const QString &password, qint64 offsetMs);
    // What rules the stream's attempts after it failed or ended; taken at the next start.
    virtual void setRetryGate(std::shared_ptr<const RetryGate> gate);
    virtual bool isEventFlagSet();
    virtual void setEventFlag(bool flag);
    virtual QString path();
    virtual void setPath(const QString &path);
    virtual int index();
    virtual void setIndex(int index);
    virtual QSize videoSize();
    virtual bool keepRatio();
    virtual void setKeepRatio(bool keep);
    virtual int gridFillOpacity();
    virtual void setGridFillOpacity(int percent);
    virtual bool isGridVisible();
    virtual void setGridVisible(bool visible);
    virtual bool isGridEditable();
    virtual void setGridEditable(bool editable);
    virtual int gridLineOpacity();
    virtual void setGridLineOpacity(int percent);
    virtual int gridBlockSize();
    virtual void setGridBlockSize(int size);
    virtual QString gridMask();
    virtual void setGridMask(const QString &mask);
    virtual bool isMouseTrackingEnabled();
    virtual void setMouseTrackingEnabled(bool enabled);
    virtual int spareMode();
    virtual void setSpareMode(int mode);
    virtual bool isMagnifierEnabled();
    virtual void setMagnifierEnabled(bool enabled);
    virtual bool isSelectionEnabled();
    virtual void setSelectionEnabled(bool enabled);
    virtual int spareMode2();
    virtual void setSpareMode2(int mode);
    virtual bool isUpsideDown();
    virtual void setUpsideDown(bool upsideDown);
    virtual QString userAgent();
    virtual void setUserAgent(const QString &userAgent);
    virtual QString url();
    virtual void setUrl(const QString &url);
    virtual double zoom();
    virtual void setZoom(double zoom);
    virtual int zoomX();
    virtual void setZoomX(int x);
    virtual int zoomY();
    virtual void setZoomY(int y);
    virtual bool isAudioAvailable();
    virtual bool isAudioActive();
    virtual void setAudioEnabled(bool enabled);

    int aspectRatio();
    void setAspectRatio(int mode);
    bool isPixelCounterEnabled();
    void setPixelCounterEnabled(bool enabled);
    void changeColorSpace();
    void adjustContrast(int step);
    void adjustBrightness(int step);
    // With a path, the picture is written there (now when one is kept, else with the next one)
    // and snapshotSaved tells the outcome; with an empty path only the mode is set.
    virtual void takeSnapshot(const QString &path, int mode);
    // The snapshot asked for at path is given up: no picture is written there any more.
    virtual void cancelSnapshot(const QString &path);
    int decodedHeight();
    int decodedWidth();
    bool sendEventToView(QEvent *event);

    HwDecoderWidget *view() const { return m_view; }

signals:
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
    // A snapshot is written at path, or was not when error is not empty. Always from the event
    // loop, never from inside takeSnapshot.
    void snapshotSaved(QString path, QString error);

public slots:
    virtual void start();
    virtual void restart();
    virtual void stop();
    virtual void forceVideoURL(QString videoURL);
    virtual qulonglong drawText(int x, int y, QString text, int pos = 1, int size = 14,
                                QColor fgColor = QColor(0, 255, 0), QColor bgColor = QColor());
    virtual void drawPolygon(QString id, QColor color, QSize osdSize, QList<QPoint> points,
                             time_t displayDuration = 1);
    virtual void clearText(qulonglong index);
    virtual void clearTexts();
    virtual void choosePath(QString filter);

private:
    const int m_decoderType;
    QVBoxLayout *m_layout = nullptr;
    HwDecoderWidget *m_view = nullptr;
    QString m_path;
    int m_index = 0;
    bool m_started = false;
};
