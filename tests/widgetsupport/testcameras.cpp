/*
 * Stands in for a live camera list in widget tests: cameras are put in by hand and commands become
 * lines of text instead of requests. List changes build a complete map and pass it to replaceList,
 * while streamUrl looks cameras up with contains. Each camera command goes through log, which
 * appends one line to calls, so the lines keep the order in which the commands were made.
 */
#include "testcameras.h"

#include "connection/omconnection.h"

TestCameras::TestCameras(OmConnection *connection) : OmCameras(connection, connection)
{
}

// Only builds a camera; it joins the list once passed to setCameras or addCamera.
OmCamera TestCameras::camera(int id, const QString &name) const
{
    OmCamera camera(connection());
    camera.setId(id);
    camera.setName(name);
    camera.setStatus(1);
    camera.setPlayLiveAllowed(true);
    return camera;
}

void TestCameras::setCameras(const QList<OmCamera> &cameras)
{
    // Starting from an empty map drops cameras absent from the argument, so an empty list clears
    // everything.
    OmCameraMap fresh;
    for (const OmCamera &camera : cameras)
        fresh.insert(camera.id(), camera);
    replaceList(fresh);
}

void TestCameras::addCamera(const OmCamera &camera)
{
    // Edits a copy, so held is not touched here and the change reaches the list through
    // replaceList.
    OmCameraMap fresh = held;
    fresh.insert(camera.id(), camera);
    replaceList(fresh);
}

void TestCameras::removeCamera(int id)
{
    OmCameraMap fresh = held;
    // An id that is not in the map removes nothing, yet replaceList still runs.
    fresh.remove(id);
    replaceList(fresh);
}

QString TestCameras::streamUrl(const OmCameraRef &ref, int mode, int quality) const
{
    if (!contains(ref))
        return {};
    return QStringLiteral("fake://cam/%1/%2/%3").arg(ref.cameraId()).arg(mode).arg(quality);
}

// Joins operation, camera id and arguments with single spaces, so ptzMove on camera 7 in direction
// 3 is stored as "ptzMove 7 3". Nothing is quoted: an empty last argument leaves a trailing space.
// Unlike streamUrl, it accepts cameras that are not in the list.
void TestCameras::log(const QString &operation, const OmCameraRef &ref, const QStringList &arguments)
{
    QStringList words{operation, QString::number(ref.cameraId())};
    words << arguments;
    calls << words.join(QLatin1Char(' '));
}

void TestCameras::acquit(const OmCameraRef &ref)
{
    log(QStringLiteral("acquit"), ref);
}

void TestCameras::forceRecording(const OmCameraRef &ref, bool start)
{
    // The flag is written as a word, giving "forceRecording 7 on" for camera 7.
    log(QStringLiteral("forceRecording"), ref, {start ? QStringLiteral("on") : QStringLiteral("off")});
}

void TestCameras::triggerOption(const OmCameraRef &ref, int option)
{
    log(QStringLiteral("triggerOption"), ref, {QString::number(option)});
}

void TestCameras::ptzArea(const OmCameraRef &ref, int x1, int y1, int x2, int y2, int width, int height,
                          int streamIndex)
{
    // Argument order is part of the recorded text, so reordering these values breaks comparisons
    // with expected lines.
    log(QStringLiteral("ptzArea"), ref,
        {QString::number(x1), QString::number(y1), QString::number(x2), QString::number(y2),
         QString::number(width), QString::number(height), QString::number(streamIndex)});
}

void TestCameras::ptzCenter(const OmCameraRef &ref, int x, int y, int width, int height, int streamIndex)
{
    log(QStringLiteral("ptzCenter"), ref,
        {QString::number(x), QString::number(y), QString::number(width), QString::number(height),
         QString::number(streamIndex)});
}

void TestCameras::ptzContinuousMove(const OmCameraRef &ref, int x, int y, int streamIndex)
{
    log(QStringLiteral("ptzContinuousMove"), ref,
        {QString::number(x), QString::number(y), QString::number(streamIndex)});
}

void TestCameras::ptzContinuousZoom(const OmCameraRef &ref, int z, int streamIndex)
{
    log(QStringLiteral("ptzContinuousZoom"), ref, {QString::number(z), QString::number(streamIndex)});
}

void TestCameras::ptzMove(const OmCameraRef &ref, int direction)
{
    log(QStringLiteral("ptzMove"), ref, {QString::number(direction)});
}

void TestCameras::ptzGotoPreset(const OmCameraRef &ref, const QString &presetId, int streamIndex)
{
    log(QStringLiteral("ptzGotoPreset"), ref, {presetId, QString::number(streamIndex)});
}

void TestCameras::setActiveTour(const OmCameraRef &ref, const QString &tourId)
{
    log(QStringLiteral("setActiveTour"), ref, {tourId});
}

void TestCameras::ptzZoom(const OmCameraRef &ref, int step, int streamIndex)
{
    log(QStringLiteral("ptzZoom"), ref, {QString::number(step), QString::number(streamIndex)});
}

void TestCameras::ptzZoomOut(const OmCameraRef &ref, int streamIndex)
{
    log(QStringLiteral("ptzZoomOut"), ref, {QString::number(streamIndex)});
}

void TestCameras::ptzAbsoluteZoom(const OmCameraRef &ref, int z, int streamIndex)
{
    log(QStringLiteral("ptzAbsoluteZoom"), ref, {QString::number(z), QString::number(streamIndex)});
}

void TestCameras::ptzAbsoluteMove(const OmCameraRef &ref, int x, int y, int streamIndex)
{
    log(QStringLiteral("ptzAbsoluteMove"), ref, {QString::number(x), QString::number(y), QString::number(streamIndex)});
}
