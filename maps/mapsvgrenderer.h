#pragma once

#include <QObject>

class OmCamera;
class OmMap;
class QSvgRenderer;

// The icons of map items, each parsed once per map view and shared by all its items.
class MapSvgRenderer : public QObject
{
    Q_OBJECT

public:
    explicit MapSvgRenderer(QObject *parent = nullptr);

    // The icon of the camera's state; the same precedence colours the view cone.
    QSvgRenderer *cameraFor(const OmCamera &camera) const;
    QSvgRenderer *mapFor(const OmMap &map) const;
    QSvgRenderer *preset() const { return m_preset; }
    QSvgRenderer *screen() const { return m_screen; }
    QSvgRenderer *group() const { return m_group; }
    QSvgRenderer *command() const { return m_command; }
    QSvgRenderer *badge() const { return m_badge; }

private:
    QSvgRenderer *load(const QString &resource);

    QSvgRenderer *m_camera;
    QSvgRenderer *m_cameraAlarm;
    QSvgRenderer *m_cameraForced;
    QSvgRenderer *m_cameraRecording;
    QSvgRenderer *m_cameraDisconnected;
    QSvgRenderer *m_cameraError;
    QSvgRenderer *m_preset;
    QSvgRenderer *m_screen;
    QSvgRenderer *m_group;
    QSvgRenderer *m_command;
    QSvgRenderer *m_map;
    QSvgRenderer *m_mapAlarm;
    QSvgRenderer *m_badge;
};
