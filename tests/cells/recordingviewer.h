#pragma once

#include "cells/viewermap.h"
#include "hwdecoder/omviewer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>

// A viewer that plays nothing: it writes what the cell asks of it to a call log, keeps the texts
// drawn over the video by the viewer's replacement key, and answers sizes the test sets. The
// width of a drawn text comes from a function of the text and its pixel size.
class RecordingViewer : public OmViewer
{
public:
    struct Text
    {
        int x = 0;
        int y = 0;
        QString text;
        int pos = 0;
        int size = 0;
        QColor fg;
        QColor bg;
    };

    explicit RecordingViewer(QWidget *parent) : OmViewer(0, parent) {}

    void start() override { calls << QStringLiteral("start"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void restart() override { calls << QStringLiteral("restart"); }
    void setCookie(const QString &cookie) override { calls << QStringLiteral("cookie ") + cookie; m_cookie = cookie; }
    QString cookie() override { return m_cookie; }
    void setCredentials(const QString &user, const QString &password, qint64 offset) override
    {
        calls << QStringLiteral("credentials %1 %2 %3").arg(user, password).arg(offset);
    }
    void setRetryGate(std::shared_ptr<const RetryGate> gate) override { retryGate = std::move(gate); }
    void setUrl(const QString &url) override
    {
        if (url == m_url)
            return;
        m_url = url;
        calls << QStringLiteral("url ") + url;
    }
    QString url() override { return m_url; }
    void setUserAgent(const QString &agent) override { userAgentText = agent; }
    void setKeepRatio(bool keep) override { keep_ = keep; }
    bool keepRatio() override { return keep_; }
    void setMagnifierEnabled(bool on) override { magnifier = on; }
    bool isMagnifierEnabled() override { return magnifier; }
    void setUpsideDown(bool on) override { upsideDown = on; }
    void setZoom(double factor) override { zoomFactor = factor; }
    double zoom() override { return zoomFactor; }
    void setBackgroundColor(const QString &name) override { background = name; }
    QString backgroundColor() override { return background; }
    int videoWidth() override { return videoSize_.width(); }
    int videoHeight() override { return videoSize_.height(); }
    int imageWidth() override { return imageSize.width(); }
    int imageHeight() override { return imageSize.height(); }
    int fps() override { return 25; }
    // What the display shows: each picture painted once it is due, the hold set then after it
    // came (with no hold, the display's own delay), and `pictureLag` later as a busy GUI thread
    // paints it. A longer hold shows only once the first picture it holds is due (the display
    // shows the last one painted until then); a shorter one at once, as the pictures now due are
    // passed over up to the newest.
    int pictureLagMs() override
    {
        const qint64 now = m_paintClock.elapsed();
        for (int change = int(m_holds.size()) - 1; change >= 0; --change) {
            const qint64 held = heldMs(m_holds.at(change).second);
            const qint64 before = change > 0 ? heldMs(m_holds.at(change - 1).second) : heldMs(-1);
            if (now - held >= m_holds.at(change).first - before)
                return int(held) + pictureLag;
        }
        return int(heldMs(-1)) + pictureLag;
    }
    void setPictureHoldMs(int milliseconds) override
    {
        pictureHold = milliseconds;
        m_holds.append({m_paintClock.elapsed(), milliseconds});
        if (m_holds.size() > 32)
            m_holds.removeFirst();
    }
    int frameSize() override { return 20480; }
    int bandwidth() override { return 512000; }
    QString codecName() override { return QStringLiteral("H264"); }
    QString statusReport() override { return report; }
    int lastTextWidth() override { return m_lastWidth; }

    // As the real viewer: a snapshot with a path is written (a small JPEG) and told from the event
    // loop; with snapshotError set, nothing is written and that error is told.
    void takeSnapshot(const QString &path, int) override
    {
        if (path.isEmpty())
            return;
        snapshots << path;
        // A camera whose picture has not come yet: written when bringPictures() says it came.
        if (snapshotsWait) {
            pendingSnapshots << path;
            return;
        }
        writeSnapshot(path);
    }
    void cancelSnapshot(const QString &path) override { pendingSnapshots.removeAll(path); }
    // The pictures come now, for the snapshots still asked for.
    void bringPictures()
    {
        const QStringList paths = std::exchange(pendingSnapshots, QStringList());
        for (const QString &path : paths)
            writeSnapshot(path);
    }
    void writeSnapshot(const QString &path)
    {
        QString error = snapshotError;
        if (error.isEmpty()) {
            QImage picture(4, 3, QImage::Format_RGB32);
            picture.fill(Qt::red);
            if (!picture.save(path, "JPEG"))
                error = QStringLiteral("cannot write ") + path;
        }
        QMetaObject::invokeMethod(this, [this, path, error] { emit snapshotSaved(path, error); },
                                  Qt::QueuedConnection);
    }

    qulonglong drawText(int x, int y, QString text, int pos, int size, QColor fg, QColor bg) override
    {
        const QString key = QStringLiteral("%1-%2-%3-%4").arg(x).arg(y).arg(pos).arg(size);
        qulonglong handle = m_handles.value(key);
        if (!handle) {
            handle = ++m_nextHandle;
            m_handles.insert(key, handle);
        }
        texts.insert(handle, {x, y, text, pos, size, fg, bg});
        m_lastWidth = textWidth ? textWidth(text, size) : 0;
        return handle;
    }
    void clearText(qulonglong handle) override
    {
        texts.remove(handle);
        for (auto it = m_handles.begin(); it != m_handles.end(); ++it) {
            if (it.value() == handle) {
                m_handles.erase(it);
                break;
            }
        }
    }
    void clearTexts() override
    {
        texts.clear();
        m_handles.clear();
    }

    // The texts now over the video that read exactly so.
    QList<Text> textsReading(const QString &text) const
    {
        QList<Text> found;
        for (const Text &drawn : texts) {
            if (drawn.text == text)
                found << drawn;
        }
        return found;
    }

    QStringList calls;
    // What the cell handed down to rule its stream's attempts.
    std::shared_ptr<const RetryGate> retryGate;
    QStringList snapshots;
    QString snapshotError;
    bool snapshotsWait = false;
    QStringList pendingSnapshots;
    QHash<qulonglong, Text> texts;
    std::function<int(const QString &, int)> textWidth;
    QString userAgentText;
    bool keep_ = false;
    bool magnifier = false;
    bool upsideDown = false;
    double zoomFactor = 1.0;
    QString background;
    QSize videoSize_;
    QSize imageSize;
    QString report;
    int pictureLag = 0;
    // The hold the cell asked of the display: its pictures show that long after they came.
    int pictureHold = -1;

private:
    static qint64 heldMs(int hold) { return hold < 0 ? 200 : std::max(hold, 40); }

    QElapsedTimer m_paintClock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    QList<QPair<qint64, int>> m_holds;
    QString m_cookie;
    QString m_url;
    QHash<QString, qulonglong> m_handles;
    qulonglong m_nextHandle = 0;
    int m_lastWidth = 0;
};

// Makes every viewer wrapper of its lifetime use a recording viewer; the last one made is kept.
class RecordingViewers
{
public:
    RecordingViewers()
    {
        ViewerMap::setViewerMaker([this](int, QWidget *parent) {
            auto *viewer = new RecordingViewer(parent);
            last = viewer;
            made << viewer;
            return viewer;
        });
    }
    ~RecordingViewers() { ViewerMap::setViewerMaker({}); }
    RecordingViewers(const RecordingViewers &) = delete;
    RecordingViewers &operator=(const RecordingViewers &) = delete;

    static RecordingViewer *of(ViewerMap *map) { return map ? static_cast<RecordingViewer *>(map->omViewer()) : nullptr; }

    QPointer<RecordingViewer> last;
    QList<QPointer<RecordingViewer>> made;
};
