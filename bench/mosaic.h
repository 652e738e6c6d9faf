#pragma once

#include <QList>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class OmViewer;
class QWidget;

// A window of N real viewer widgets in a grid, all playing one URL, as a mosaic shows them, and
// what they painted: the latency of each painted picture and how many pictures were painted.
class Mosaic
{
public:
    Mosaic(int decoderType, int viewers, const QString &url, int width, int height);
    ~Mosaic();
    Mosaic(const Mosaic &) = delete;
    Mosaic &operator=(const Mosaic &) = delete;

    int viewers() const { return int(m_viewers.size()); }
    void setVisible(bool visible);
    // For every viewer that painted a new picture since the last call: the time from that
    // picture's timestamp to its first paint, in microseconds.
    QList<int64_t> paintedLatencies();
    // Now minus the timestamp of the picture each viewer painted last (those that painted one).
    QList<int64_t> ages() const;
    // Distinct pictures painted by all viewers.
    uint64_t picturesShown() const;
    // Pictures the displays passed over because a later one was due.
    uint64_t picturesPassedOver() const;
    // The status reports of the viewers whose shown picture is older than the given age.
    QStringList reportsOlderThan(int64_t micros) const;
    // Passes that painted and flushed the window, and the wall time the GUI thread spent in
    // them (waiting for the OpenGL viewers' read-backs included), since the start.
    uint64_t windowPaints() const;
    double windowPaintSeconds() const;
    // How many viewers draw with OpenGL.
    int openGLViewers() const;

    // The first viewer of the process loads the OpenGL driver and builds its shaders once: a
    // moment of one viewer, once, puts that in the memory and time measured before a mosaic.
    static void primeOnce(const QString &url);
    // Runs the GUI's event loop for the given time.
    static void runEventLoop(int milliseconds);

private:
    struct PaintTimer;
    std::unique_ptr<PaintTimer> m_paintTimer;
    std::unique_ptr<QWidget> m_window;
    std::vector<OmViewer *> m_viewers; // children of the window
    std::vector<uint64_t> m_paintedSeen;
};
