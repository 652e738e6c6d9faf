#pragma once

#include "model/omcamera.h"
#include "model/omcameraref.h"
#include "model/omkeyedcollection.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

using CameraListReader = ListReader<OmCameraMap>;

// The cameras of one server node. Lookups that name another node of the cluster are routed
// to that node's collection; misses give a default camera.
class OmCameras : public QObject,
                  public OmKeyedCollection<OmCameras, OmCamera, OmCameraRef, int>
{
    Q_OBJECT

public:
    enum eventType { StateEvent = 0, DataEvent = 1 };
    Q_ENUM(eventType)

    OmCameras(OmConnection *connection, QObject *parent);
    ~OmCameras() override;

    using OmKeyedCollection::contains;
    virtual bool contains(int id, int nodeId) const;

    enum Mode { LiveMode = 1, AlarmMode = 2, ReplayMode = 3 };
    Q_ENUM(Mode)
    enum Direction { NoDirection = 0, Up = 1, Right = 2, Down = 3, Left = 4 };
    Q_ENUM(Direction)

    // Acting on cameras. Each call addresses the camera's own node; a reference of another
    // server tree does nothing. The forms here are those of API v1 and later: every command
    // goes over the control channel, gated by the camera's pan-tilt-zoom capabilities.
    virtual QString streamUrl(const OmCameraRef &ref, int mode, int quality) const;
    virtual QString snapshotUrl() const;
    virtual void acquit(const OmCameraRef &ref);
    virtual void ptzArea(const OmCameraRef &ref, int x1, int y1, int x2, int y2, int width,
                         int height, int streamIndex);
    virtual void ptzCenter(const OmCameraRef &ref, int x, int y, int width, int height,
                           int streamIndex);
    virtual void ptzContinuousMove(const OmCameraRef &ref, int x, int y, int streamIndex);
    virtual void ptzContinuousZoom(const OmCameraRef &ref, int z, int streamIndex);
    virtual void forceRecording(const OmCameraRef &ref, bool start);
    virtual void ptzMove(const OmCameraRef &ref, int direction);
    virtual void ptzGotoPreset(const OmCameraRef &ref, const QString &presetId, int streamIndex);
    virtual void setActiveTour(const OmCameraRef &ref, const QString &tourId);
    virtual void ptzZoom(const OmCameraRef &ref, int step, int streamIndex);
    virtual void ptzZoomOut(const OmCameraRef &ref, int streamIndex);
    virtual void triggerOption(const OmCameraRef &ref, int option);
    // The server's live view of one position of a server group.
    virtual QString liveViewGroupUrl(const OmCameraRef &ref, int groupId, int position) const;
    virtual void ptzAbsoluteZoom(const OmCameraRef &ref, int z, int streamIndex);
    virtual void ptzAbsoluteMove(const OmCameraRef &ref, int x, int y, int streamIndex);
    virtual void ptzRelativeZoom(const OmCameraRef &ref, int z, int streamIndex);
    virtual void ptzRelativeMove(const OmCameraRef &ref, int x, int y, int streamIndex);

    // The word a direction is written as; empty for a direction outside the table.
    static QString directionWord(int direction);
    // Whether a server-supplied word may stand in a blank-separated control line: no blank,
    // no line break, no NUL, so that it can neither add a word nor a command.
    static bool isSafeWord(const QString &word);
    // A continuous speed in percent scaled by the range's maximum, in the server's number form.
    static QString scaledSpeed(int percent, int maximum);

    // Writes the pan-tilt-zoom capabilities the object carries into the camera.
    virtual void parsePtz(const QJsonObject &ptz, OmCamera &camera);

public slots:
    void fetch() override = 0;

signals:
    void updated(OmCameraMap added, OmCameraMap updated, OmCameraMap removed,
                 OmCameras::eventType type = OmCameras::DataEvent);

protected:
    // The collection that carries out a call for ref: this one, that of the camera's node, or
    // null for a reference of another server tree.
    OmCameras *carrier(const OmCameraRef &ref) const;
    // The camera as written in a command: "id.streamId" when the camera asks for stream ids in
    // commands and the slot is hd, md or ld, else the plain id.
    static QString textId(const OmCamera &camera, int streamIndex);
    // Writes a control line, or refuses (and logs) one whose inserted words are unsafe.
    void writeLine(const QString &line, const QStringList &words = {});
    QString hostAndPort(int port) const;
    // The stream slot a view mode reads.
    static int slotForMode(int mode, int quality);
    // What the stream URL readers share: true when the answer is known without this
    // collection's own rule: empty for a camera not held or not reachable, or the answer of
    // the collection of the camera's node.
    bool routedStreamUrl(const OmCameraRef &ref, int mode, int quality, QString &url) const;
    // Keeps an area inside a picture of width by height.
    static void clampArea(int &x1, int &y1, int &x2, int &y2, int width, int height);
    // The pan-tilt-zoom abilities of a server that describes them by flags alone: centre clicks
    // (under centerKey), area zoom, zoom back and continuous moves as the flags say; presets
    // and zooms always, guard tours never.
    static void setFlagPtz(OmCamera &camera, const QJsonObject &ptz, const char *centerKey);
    // The server's presets ({"id", "name"} objects), sorted; an empty list leaves the camera's.
    static void readPresets(OmCamera &camera, const QJsonArray &presets);

    int keyOf(const OmCameraRef &ref) const override { return ref.cameraId(); }
    OmCameras *collectionOf(OmConnection *node) const override;
};

// Fills added (new ids), updated (ids held before whose camera differs) and removed (held ids
// that are gone, in their last known state).
void mergeCameraMaps(const OmCameraMap &held, const OmCameraMap &fresh, OmCameraMap &added,
                     OmCameraMap &updated, OmCameraMap &removed);

Q_DECLARE_METATYPE(OmCameras::eventType)
