/*
 * Loads the icons of map items from the application's resources and picks the one that fits a
 * camera's or a map's state. The constructor parses every icon up front, so the lookups only hand
 * out shared pointers, which callers must not delete.
 */
#include "maps/mapsvgrenderer.h"

#include "model/omcamera.h"
#include "model/ommap.h"

#include <QSvgRenderer>

MapSvgRenderer::MapSvgRenderer(QObject *parent)
    : QObject(parent)
    , m_camera(load(QStringLiteral(":/images/ic_cam.svg")))
    , m_cameraAlarm(load(QStringLiteral(":/images/ic_cam_alarm.svg")))
    , m_cameraForced(load(QStringLiteral(":/images/ic_cam_forced.svg")))
    , m_cameraRecording(load(QStringLiteral(":/images/ic_cam_regular.svg")))
    , m_cameraDisconnected(load(QStringLiteral(":/images/ic_cam_disconnected.svg")))
    , m_cameraError(load(QStringLiteral(":/images/ic_cam_werror.svg")))
    , m_preset(load(QStringLiteral(":/images/ic_preset.svg")))
    , m_screen(load(QStringLiteral(":/images/ic_screen.svg")))
    , m_group(load(QStringLiteral(":/images/ic_group.svg")))
    , m_command(load(QStringLiteral(":/images/ic_command.svg")))
    , m_map(load(QStringLiteral(":/images/ic_plan.svg")))
    , m_mapAlarm(load(QStringLiteral(":/images/ic_plan_alarm.svg")))
    , m_badge(load(QStringLiteral(":/images/ic_badge.svg")))
{
}

QSvgRenderer *MapSvgRenderer::load(const QString &resource)
{
    // The parent owns the renderer and deletes it. Passing this from a member initialiser works
    // because the QObject base is already constructed.
    return new QSvgRenderer(resource, this);
}

QSvgRenderer *MapSvgRenderer::cameraFor(const OmCamera &camera) const
{
    // The first match wins: a disconnected camera shows only that, and a recording camera in alarm
    // gets the alarm icon.
    if (!camera.isConnected())
        return m_cameraDisconnected;
    if (camera.hasRecordingError())
        return m_cameraError;
    if (camera.isInAlarm())
        return m_cameraAlarm;
    if (camera.isRecordingForced())
        return m_cameraForced;
    if (camera.isRecording())
        return m_cameraRecording;
    return m_camera;
}

QSvgRenderer *MapSvgRenderer::mapFor(const OmMap &map) const
{
    return map.isInAlarm() ? m_mapAlarm : m_map;
}
