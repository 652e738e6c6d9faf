/*
 * Answers questions about a camera from its stored fields: whether it is null or equal to another,
 * which stream slot serves a request, and which movement range applies. Stream readers and writers
 * check the index against StreamCount, the writers through slot(), so an index out of range does
 * no harm to the array. Ranges sit in maps keyed by space, one map for each kind of move, and the
 * templates below choose among them alike for pan-tilt and zoom.
 */
#include "model/omcamera.h"

#include "connection/omconnection.h"

#include <QDebug>

namespace {

// QMap keeps its keys in order, so this is the range of the smallest space key, not the one set
// first; an empty map gives the default range.
template<class Range>
Range firstRange(const QMap<int, Range> &ranges)
{
    return ranges.isEmpty() ? Range() : ranges.first();
}

// Absolute moves prefer the spherical space, then the generic one, then the smallest key.
template<class Range>
int absoluteSpace(const QMap<int, Range> &ranges)
{
    // An empty map also answers Spherical, so the caller gets a space even when no absolute range
    // is stored. Keys 0 and 2 give 0, keys 1 and 2 give 1, and keys 2 and 3 give 2.
    if (ranges.isEmpty() || ranges.contains(OmCamera::Spherical))
        return OmCamera::Spherical;
    if (ranges.contains(OmCamera::Generic))
        return OmCamera::Generic;
    return ranges.firstKey();
}

// An absolute move uses the range of the very space that absoluteSpace reports, so the two agree
// whenever a range is stored. The other moves take the smallest key, and an unknown move type
// gives a default range.
template<class Range>
Range rangeFor(int moveType, const QMap<int, Range> &relative, const QMap<int, Range> &continuous,
               const QMap<int, Range> &absolute)
{
    switch (moveType) {
    case OmCamera::RelativeMove: return firstRange(relative);
    case OmCamera::ContinuousMove: return firstRange(continuous);
    case OmCamera::AbsoluteMove:
        return absolute.isEmpty() ? Range() : absolute.value(absoluteSpace(absolute));
    default: return Range();
    }
}

} // namespace

// A url or an encoding alone makes the slot count as filled, and so does a size with both sides
// above zero. The id plays no part: a slot with only an id set is still null.
bool OmCamera::Stream::isNull() const
{
    return url.isEmpty() && encoding.isEmpty() && (size.width() <= 0 || size.height() <= 0);
}

bool OmCamera::Stream::operator==(const Stream &other) const
{
    return url == other.url && encoding == other.encoding && size == other.size && id == other.id;
}

bool OmCamera::PanTiltRange::operator==(const PanTiltRange &other) const
{
    return space == other.space && xMin == other.xMin && xMax == other.xMax && yMin == other.yMin
        && yMax == other.yMax;
}

bool OmCamera::ZoomRange::operator==(const ZoomRange &other) const
{
    return space == other.space && zMin == other.zMin && zMax == other.zMax;
}

OmCamera::OmCamera(OmConnection *connection) : m_connection(connection) {}

// Connections are compared by address. A field added to the class must be added here too, or
// cameras that differ only in it compare equal.
bool OmCamera::operator==(const OmCamera &other) const
{
    // The running guard tour is left out: a tour change alone is no update of the camera.
    return m_connection == other.m_connection
        && m_id == other.m_id
        && m_name == other.m_name
        && m_isIgnored == other.m_isIgnored
        && m_displayCode == other.m_displayCode
        && m_isRemote == other.m_isRemote
        && m_status == other.m_status
        && m_recordingState == other.m_recordingState
        && m_alarmState == other.m_alarmState
        && m_streams == other.m_streams
        && m_isUpsideDown == other.m_isUpsideDown
        && m_playLiveAllowed == other.m_playLiveAllowed
        && m_playRecordsAllowed == other.m_playRecordsAllowed
        && m_protectAllowed == other.m_protectAllowed
        && m_exportAllowed == other.m_exportAllowed
        && m_supportsArea == other.m_supportsArea
        && m_supportsCenter == other.m_supportsCenter
        && m_supportsCptm == other.m_supportsCptm
        && m_presets == other.m_presets
        && m_supportsOut == other.m_supportsOut
        && m_tours == other.m_tours
        && m_popupSoundUrl == other.m_popupSoundUrl
        && m_options == other.m_options
        && m_refUrl == other.m_refUrl
        && m_supportsPreset == other.m_supportsPreset
        && m_supportsTourStop == other.m_supportsTourStop
        && m_supportsTourStart == other.m_supportsTourStart
        && m_supportsCzm == other.m_supportsCzm
        && m_supportsZoom == other.m_supportsZoom
        && m_supportsContinuousMove == other.m_supportsContinuousMove
        && m_supportsRelativeMove == other.m_supportsRelativeMove
        && m_supportsAbsoluteMove == other.m_supportsAbsoluteMove
        && m_streamIdsInCmds == other.m_streamIdsInCmds
        && m_continuousPanTiltRanges == other.m_continuousPanTiltRanges
        && m_relativePanTiltRanges == other.m_relativePanTiltRanges
        && m_absolutePanTiltRanges == other.m_absolutePanTiltRanges
        && m_continuousZoomRanges == other.m_continuousZoomRanges
        && m_relativeZoomRanges == other.m_relativeZoomRanges
        && m_absoluteZoomRanges == other.m_absoluteZoomRanges
        && m_positionX == other.m_positionX
        && m_positionY == other.m_positionY
        && m_positionZ == other.m_positionZ;
}

// A camera needs an id above zero and either a connection or a name. One with id 5 and a name but
// no connection is therefore not null.
bool OmCamera::isNull() const
{
    return (!m_connection && m_name.isEmpty()) || m_id <= 0;
}

OmCameraRef OmCamera::ref() const
{
    // The connection is tested apart from isNull, which lets a named camera without one pass, and
    // it is read through just below.
    if (isNull() || !m_connection)
        return {};
    return OmCameraRef(m_connection->rootId(), m_connection->nodeId(), m_id);
}

// The index from availableStreamIndex lies between 0 and 4 for whatever was requested, so the
// array access needs no check; the slot it names may still be empty.
OmCamera::Stream OmCamera::stream(int index) const
{
    const int chosen = availableStreamIndex(index);
    return m_streams[std::size_t(chosen)];
}

int OmCamera::availableStreamIndex(int index) const
{
    if (index >= 0 && index < StreamCount && !m_streams[std::size_t(index)].isNull())
        return index;
    switch (index) {
    case MdStream:
        if (!m_streams[LdStream].isNull())
            return LdStream;
        return HdStream;
    case LdStream:
        if (!m_streams[MdStream].isNull())
            return MdStream;
        return HdStream;
    case AlStream:
    case RpStream: return index;
    default:
        if (!m_streams[HdStream].isNull())
            return HdStream;
        if (!m_streams[MdStream].isNull())
            return MdStream;
        return LdStream;
    }
}

bool OmCamera::hasStream(int index) const
{
    return index >= 0 && index < StreamCount && !m_streams[std::size_t(index)].isNull();
}

int OmCamera::indexOfStreamId(int id) const
{
    for (int i = 0; i < StreamCount; ++i) {
        const Stream &s = m_streams[std::size_t(i)];
        // Empty slots are skipped because their id is 0 by default, and a search for 0 would
        // otherwise find them. If two filled slots share an id, the lower index wins.
        if (!s.isNull() && s.id == id)
            return i;
    }
    return -1;
}

// Points into this camera's own array, so the pointer must not outlive the camera; null for an
// index out of range, which the setters take as nothing to do.
OmCamera::Stream *OmCamera::slot(int index)
{
    if (index < 0 || index >= StreamCount)
        return nullptr;
    return &m_streams[std::size_t(index)];
}

QString OmCamera::streamUrl(int index) const
{
    return index >= 0 && index < StreamCount ? m_streams[std::size_t(index)].url : QString();
}

QString OmCamera::streamEncoding(int index) const
{
    return index >= 0 && index < StreamCount ? m_streams[std::size_t(index)].encoding : QString();
}

QSize OmCamera::streamSize(int index) const
{
    // The size of an unset slot, so streamWidth and streamHeight give -1 for an index out of
    // range.
    return index >= 0 && index < StreamCount ? m_streams[std::size_t(index)].size : QSize(-1, -1);
}

int OmCamera::streamWidth(int index) const
{
    return streamSize(index).width();
}

int OmCamera::streamHeight(int index) const
{
    return streamSize(index).height();
}

int OmCamera::streamId(int index) const
{
    return index >= 0 && index < StreamCount ? m_streams[std::size_t(index)].id : 0;
}

void OmCamera::setStreamUrl(int index, const QString &url)
{
    if (Stream *s = slot(index))
        s->url = url;
}

void OmCamera::setStreamEncoding(int index, const QString &encoding)
{
    if (Stream *s = slot(index))
        s->encoding = encoding;
}

void OmCamera::setStreamSize(int index, const QSize &size)
{
    if (Stream *s = slot(index))
        s->size = size;
}

// Changes one side only. On a fresh slot the height stays -1, and isNull does not count the size
// until both sides are above zero.
void OmCamera::setStreamWidth(int index, int width)
{
    if (Stream *s = slot(index))
        s->size.setWidth(width);
}

void OmCamera::setStreamHeight(int index, int height)
{
    if (Stream *s = slot(index))
        s->size.setHeight(height);
}

void OmCamera::setStreamId(int index, int id)
{
    if (Stream *s = slot(index))
        s->id = id;
}

// A second range for the same space replaces the first. The key is the space argument alone; the
// text in range.space is stored but not compared with it.
void OmCamera::setRelativePanTiltRange(const PanTiltRange &range, int space)
{
    m_relativePanTiltRanges.insert(space, range);
}

void OmCamera::setContinuousPanTiltRange(const PanTiltRange &range, int space)
{
    m_continuousPanTiltRanges.insert(space, range);
}

void OmCamera::setAbsolutePanTiltRange(const PanTiltRange &range, int space)
{
    m_absolutePanTiltRanges.insert(space, range);
}

void OmCamera::setRelativeZoomRange(const ZoomRange &range, int space)
{
    m_relativeZoomRanges.insert(space, range);
}

void OmCamera::setContinuousZoomRange(const ZoomRange &range, int space)
{
    m_continuousZoomRanges.insert(space, range);
}

void OmCamera::setAbsoluteZoomRange(const ZoomRange &range, int space)
{
    m_absoluteZoomRanges.insert(space, range);
}

OmCamera::PanTiltRange OmCamera::panTiltRange(int moveType) const
{
    return rangeFor(moveType, m_relativePanTiltRanges, m_continuousPanTiltRanges,
                    m_absolutePanTiltRanges);
}

OmCamera::ZoomRange OmCamera::zoomRange(int moveType) const
{
    return rangeFor(moveType, m_relativeZoomRanges, m_continuousZoomRanges, m_absoluteZoomRanges);
}

// The answer is Spherical also when no absolute range is stored, and panTiltRange(AbsoluteMove)
// then gives the default range; so this does not tell whether absolute moves are possible.
int OmCamera::absolutePanTiltSpace() const
{
    return absoluteSpace(m_absolutePanTiltRanges);
}

int OmCamera::absoluteZoomSpace() const
{
    return absoluteSpace(m_absoluteZoomRanges);
}

// Prints the reference alone, so a null camera, or one without a connection, prints as a default
// reference.
QDebug operator<<(QDebug debug, const OmCamera &camera)
{
    return debug << camera.ref();
}

void registerOmCameraMetaTypes()
{
    qRegisterMetaType<OmCamera>("OmCamera");
    qRegisterMetaType<OmCameraMap>("OmCameraMap");
}
