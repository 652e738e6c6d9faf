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
// what they show: the latency of each viewer's shown picture and how many pictures were shown.
class Mosaic
{
public:
    Mosaic(int decoderType, int viewers, const QString &url, int width, int height);
    ~Mosaic();
    Mosaic(const Mosaic &) = delete;
    Mosaic &operator=(const Mosaic &) = delete;

    int viewers() const { return int(m_viewers.size()); }
    void setVisible(bool visible);
    // Now minus the shown picture's timestamp, in microseconds, of every viewer showing one.
    QList<int64_t> latencies() const;
    uint64_t picturesShown() const;
    // Pictures the displays passed over because a later one was due.
    uint64_t picturesPassedOver() const;
    // The status reports of the viewers whose shown picture is older than the given age.
    QStringList reportsOlderThan(int64_t micros) const;
    // How many viewers draw with OpenGL.
    int openGLViewers() const;

    // The first viewer of the process loads the OpenGL driver and builds its shaders once: a
    // moment of one viewer, once, puts that in the memory and time measured before a mosaic.
    static void primeOnce(const QString &url);
    // Runs the GUI's event loop for the given time.
    static void runEventLoop(int milliseconds);

private:
    std::unique_ptr<QWidget> m_window;
    std::vector<OmViewer *> m_viewers; // children of the window
};
