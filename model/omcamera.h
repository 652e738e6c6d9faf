/*
 * Defines the camera as a plain value whose copies are independent, save for the connection
 * pointer they share. Setters store what they are given without checking it against other fields,
 * and the meaning comes on reading: state numbers become yes or no answers, empty stream slots are
 * replaced by others, and movement ranges are picked by kind of move. Ordinary equality leaves out
 * the running guard tour, which identical() adds. OmCameraMap gathers cameras by an integer key.
 */
#pragma once

#include "model/cameraoption.h"
#include "model/guardtour.h"
#include "model/omcameraref.h"
#include "model/preset.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSize>
#include <QString>

#include <array>

// A declaration is enough, as the header holds and passes the connection only as a pointer.
class OmConnection;
class QDebug;

// One camera of one server node as its server lists it and its control channel keeps it
// current: identity, stream slots, states, rights and pan-tilt-zoom capabilities.
class OmCamera
{
public:
    // One video stream slot: 0 hd, 1 md, 2 ld, 3 al (alarm views), 4 rp (replay views).
    struct Stream
    {
        QString url;
        QString encoding;
        // No size known. A width or height of zero or less counts as no size in isNull.
        QSize size{-1, -1};
        // The default 0 cannot be told from a stored 0, which is why indexOfStreamId looks at
        // filled slots only.
        int id = 0;

        bool isNull() const;
        bool operator==(const Stream &other) const;
        bool operator!=(const Stream &other) const { return !(*this == other); }
    };

    // Limits of a pan-tilt move on both axes. The defaults, -100 to 100, are also what
    // panTiltRange gives when it finds no stored range. The space text is separate from the Space
    // number under which the range is stored.
    struct PanTiltRange
    {
        QString space;
        int xMin = -100;
        int xMax = 100;
        int yMin = -100;
        int yMax = 100;

        bool operator==(const PanTiltRange &other) const;
        bool operator!=(const PanTiltRange &other) const { return !(*this == other); }
    };

    // Limits of a zoom move, with the same default of -100 to 100 when zoomRange finds none
    // stored.
    struct ZoomRange
    {
        QString space;
        int zMin = -100;
        int zMax = 100;

        bool operator==(const ZoomRange &other) const;
        bool operator!=(const ZoomRange &other) const { return !(*this == other); }
    };

    // Keys of the range maps. The numbers matter, not just the names: where no preferred space
    // applies, the smallest key wins, so relative and continuous moves take Generic first, while
    // absolute moves take Spherical before it.
    enum Space { Generic = 0, Spherical = 1, Millimeter = 2, OtherSpace = 3 };
    // Selects the map that panTiltRange and zoomRange look in; a number outside these three gives
    // a default range.
    enum MoveType { RelativeMove = 0, ContinuousMove = 1, AbsoluteMove = 2 };
    // These are positions in m_streams, so a changed number moves the slot that callers with plain
    // integers reach.
    enum StreamIndex { HdStream = 0, MdStream = 1, LdStream = 2, AlStream = 3, RpStream = 4 };
    // Both the length of m_streams and the bound of the index checks. A new StreamIndex value must
    // stay below it, so the two change together.
    static constexpr int StreamCount = 5;

    // The id starts at -1, so a new camera is null until setId gives it a number above zero, even
    // with a connection.
    explicit OmCamera(OmConnection *connection = nullptr);
    OmCamera(const OmCamera &other) = default;
    OmCamera &operator=(const OmCamera &other) = default;
    virtual ~OmCamera() = default;

    bool operator==(const OmCamera &other) const;
    bool operator!=(const OmCamera &other) const { return !(*this == other); }
    // Equal in every field, the running guard tour too.
    static bool identical(const OmCamera &a, const OmCamera &b)
    {
        // Serves where a tour change alone must be noticed, since a == b is true for two cameras
        // that differ only in it.
        return a == b && a.m_activeTour == b.m_activeTour;
    }

    // The caller gets the stored pointer, which is null for a camera built without a connection;
    // the camera does not own it.
    OmConnection *connection() const { return m_connection; }
    bool isNull() const;
    bool isValid() const { return !isNull(); }
    OmCameraRef ref() const;

    int id() const { return m_id; }
    void setId(int value) { m_id = value; }
    QString name() const { return m_name; }
    void setName(const QString &value) { m_name = value; }
    bool isIgnored() const { return m_isIgnored; }
    void setIgnored(bool value) { m_isIgnored = value; }
    int displayCode() const { return m_displayCode; }
    void setDisplayCode(int value) { m_displayCode = value; }
    bool isRemote() const { return m_isRemote; }
    void setRemote(bool value) { m_isRemote = value; }
    int status() const { return m_status; }
    void setStatus(int value) { m_status = value; }
    int recordingState() const { return m_recordingState; }
    void setRecordingState(int value) { m_recordingState = value; }
    int alarmState() const { return m_alarmState; }
    void setAlarmState(int value) { m_alarmState = value; }
    bool isUpsideDown() const { return m_isUpsideDown; }
    void setUpsideDown(bool value) { m_isUpsideDown = value; }
    bool playLiveAllowed() const { return m_playLiveAllowed; }
    void setPlayLiveAllowed(bool value) { m_playLiveAllowed = value; }
    bool playRecordsAllowed() const { return m_playRecordsAllowed; }
    void setPlayRecordsAllowed(bool value) { m_playRecordsAllowed = value; }
    bool protectAllowed() const { return m_protectAllowed; }
    void setProtectAllowed(bool value) { m_protectAllowed = value; }
    bool exportAllowed() const { return m_exportAllowed; }
    void setExportAllowed(bool value) { m_exportAllowed = value; }
    bool supportsArea() const { return m_supportsArea; }
    void setSupportsArea(bool value) { m_supportsArea = value; }
    bool supportsCenter() const { return m_supportsCenter; }
    void setSupportsCenter(bool value) { m_supportsCenter = value; }
    bool supportsCptm() const { return m_supportsCptm; }
    void setSupportsCptm(bool value) { m_supportsCptm = value; }
    // The list is returned by value, so changing it does not touch the camera until it is handed
    // back through setPresets; tours and options work the same way.
    QList<Preset> presets() const { return m_presets; }
    void setPresets(const QList<Preset> &value) { m_presets = value; }
    bool supportsOut() const { return m_supportsOut; }
    void setSupportsOut(bool value) { m_supportsOut = value; }
    QList<GuardTour> tours() const { return m_tours; }
    void setTours(const QList<GuardTour> &value) { m_tours = value; }
    QString activeTour() const { return m_activeTour; }
    void setActiveTour(const QString &value) { m_activeTour = value; }
    QString popupSoundUrl() const { return m_popupSoundUrl; }
    void setPopupSoundUrl(const QString &value) { m_popupSoundUrl = value; }
    QList<CameraOption> options() const { return m_options; }
    void setOptions(const QList<CameraOption> &value) { m_options = value; }
    QString refUrl() const { return m_refUrl; }
    void setRefUrl(const QString &value) { m_refUrl = value; }
    bool supportsPreset() const { return m_supportsPreset; }
    void setSupportsPreset(bool value) { m_supportsPreset = value; }
    bool supportsTourStop() const { return m_supportsTourStop; }
    void setSupportsTourStop(bool value) { m_supportsTourStop = value; }
    bool supportsTourStart() const { return m_supportsTourStart; }
    void setSupportsTourStart(bool value) { m_supportsTourStart = value; }
    bool supportsCzm() const { return m_supportsCzm; }
    void setSupportsCzm(bool value) { m_supportsCzm = value; }
    bool supportsZoom() const { return m_supportsZoom; }
    void setSupportsZoom(bool value) { m_supportsZoom = value; }
    bool supportsContinuousMove() const { return m_supportsContinuousMove; }
    void setSupportsContinuousMove(bool value) { m_supportsContinuousMove = value; }
    bool supportsRelativeMove() const { return m_supportsRelativeMove; }
    void setSupportsRelativeMove(bool value) { m_supportsRelativeMove = value; }
    bool supportsAbsoluteMove() const { return m_supportsAbsoluteMove; }
    void setSupportsAbsoluteMove(bool value) { m_supportsAbsoluteMove = value; }
    bool streamIdsInCmds() const { return m_streamIdsInCmds; }
    void setStreamIdsInCmds(bool value) { m_streamIdsInCmds = value; }
    int positionX() const { return m_positionX; }
    void setPositionX(int value) { m_positionX = value; }
    int positionY() const { return m_positionY; }
    void setPositionY(int value) { m_positionY = value; }
    int positionZ() const { return m_positionZ; }
    void setPositionZ(int value) { m_positionZ = value; }

    // Any status above zero counts as connected; zero, the default, and negative values do not.
    bool isConnected() const { return m_status > 0; }
    // Forced recording is one kind of recording: state 2 makes both this and isRecordingForced
    // true. State -1 makes only hasRecordingError true, and state 0 none of the three.
    bool isRecording() const { return m_recordingState > 0; }
    bool isRecordingForced() const { return m_recordingState == 2; }
    bool hasRecordingError() const { return m_recordingState == -1; }
    bool isInAlarm() const { return m_alarmState != 0; }
    // State 3 is an alarm without alarm recording: isInAlarm is true for it and this is false.
    // States 1 and 2 make both true.
    bool isAlarmRecording() const { return m_alarmState != 0 && m_alarmState != 3; }

    // The slot chosen for a requested one (see availableStreamIndex).
    Stream stream(int index) const;
    // May give another slot than the one asked for. Use the same index for the url, size and id of
    // one stream, or the parts could come from different slots.
    int availableStreamIndex(int index) const;
    bool hasStream(int index) const;
    // Gives the slot of a filled stream with this id, or -1. That -1 is not an error to
    // availableStreamIndex, which takes it as a request for the best slot from hd down, so check
    // it first.
    int indexOfStreamId(int id) const;

    // Exact slots 0 to 4; other indexes read as an empty slot and write nothing.
    QString streamUrl(int index) const;
    QString streamEncoding(int index) const;
    QSize streamSize(int index) const;
    int streamWidth(int index) const;
    int streamHeight(int index) const;
    int streamId(int index) const;
    // Each setter changes one part of a slot and leaves the rest, so a stream is built up by
    // several calls; the url alone is enough to make hasStream true.
    void setStreamUrl(int index, const QString &url);
    void setStreamEncoding(int index, const QString &encoding);
    void setStreamSize(int index, const QSize &size);
    void setStreamWidth(int index, int width);
    void setStreamHeight(int index, int height);
    void setStreamId(int index, int id);

    // The range setters store one range for each space, and the space number decides which one is
    // later chosen. With continuous ranges under 0 and 1, panTiltRange(ContinuousMove) gives that
    // of 0.
    void setRelativePanTiltRange(const PanTiltRange &range, int space);
    void setContinuousPanTiltRange(const PanTiltRange &range, int space);
    void setAbsolutePanTiltRange(const PanTiltRange &range, int space);
    void setRelativeZoomRange(const ZoomRange &range, int space);
    void setContinuousZoomRange(const ZoomRange &range, int space);
    void setAbsoluteZoomRange(const ZoomRange &range, int space);
    PanTiltRange panTiltRange(int moveType) const;
    ZoomRange zoomRange(int moveType) const;
    // The space of the range that panTiltRange gives for an absolute move, provided one is stored.
    // Zoom is chosen on its own, so the two spaces may differ.
    int absolutePanTiltSpace() const;
    int absoluteZoomSpace() const;

private:
    // The one way the stream setters reach the array, which keeps their index check in a single
    // place.
    Stream *slot(int index);

    // Not owned and not deleted here. ref() reads through it, so the connection must still exist
    // when ref() is called; copying and comparing use only the address.
    OmConnection *m_connection = nullptr;
    int m_id = -1;
    QString m_name;
    bool m_isIgnored = false;
    int m_displayCode = 0;
    bool m_isRemote = false;
    int m_status = 0;
    int m_recordingState = 0;
    int m_alarmState = 0;
    // Exactly StreamCount slots exist from the start; an unused one is an empty Stream, not a
    // missing entry.
    std::array<Stream, StreamCount> m_streams{};
    bool m_isUpsideDown = false;
    bool m_playLiveAllowed = false;
    bool m_playRecordsAllowed = false;
    bool m_protectAllowed = false;
    bool m_exportAllowed = false;
    bool m_supportsArea = false;
    bool m_supportsCenter = false;
    bool m_supportsCptm = false;
    QList<Preset> m_presets;
    bool m_supportsOut = false;
    QList<GuardTour> m_tours;
    // Left out of operator==, so code that looks for changes with it does not see this field move;
    // identical() does.
    QString m_activeTour;
    QString m_popupSoundUrl;
    QList<CameraOption> m_options;
    QString m_refUrl;
    bool m_supportsPreset = false;
    bool m_supportsTourStop = false;
    bool m_supportsTourStart = false;
    bool m_supportsCzm = false;
    bool m_supportsZoom = false;
    bool m_supportsContinuousMove = false;
    bool m_supportsRelativeMove = false;
    bool m_supportsAbsoluteMove = false;
    bool m_streamIdsInCmds = false;
    // The maps must stay ordered by key, as the choice of range rests on the first key being the
    // smallest.
    QMap<int, PanTiltRange> m_continuousPanTiltRanges;
    QMap<int, PanTiltRange> m_relativePanTiltRanges;
    QMap<int, PanTiltRange> m_absolutePanTiltRanges;
    QMap<int, ZoomRange> m_continuousZoomRanges;
    QMap<int, ZoomRange> m_relativeZoomRanges;
    QMap<int, ZoomRange> m_absoluteZoomRanges;
    int m_positionX = 0;
    int m_positionY = 0;
    int m_positionZ = 0;
};

using OmCameraMap = QMap<int, OmCamera>;

QDebug operator<<(QDebug debug, const OmCamera &camera);

// Registers "OmCamera" and "OmCameraMap" (iterable as an associative container in a QVariant).
void registerOmCameraMetaTypes();

// Lets QVariant hold the types at compile time; registerOmCameraMetaTypes adds their names at run
// time. The macro needs the complete type and must stand outside any namespace.
Q_DECLARE_METATYPE(OmCamera)
Q_DECLARE_METATYPE(OmCameraMap)
