/*
 * Sends an HTTP request over a plain socket and cuts the continuous answer into typed packets for
 * the engine's queues. DemuxThread connects and runs receiveLoop; each chunk goes through AddData
 * into one buffer, where SearchFrameBoundaries takes off the HTTP header once and then whole
 * packets, which DecodePacket hands out by type. The unread bytes lie between the read and write
 * positions, so read <= write <= BufferCapacity must hold. Flags such as m_flushPending and
 * m_timedOut carry state from one packet to a later one, and resetForAnswer clears them for each
 * new answer.
 */
#include "ormelianvideosource.h"

#include "base64.h"
#include "jpegimagesize.h"
#include "logger.h"
#include "urltext.h"
#include "wallclock.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <regex>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket loops look at m_running between polls, so this is about how long a stop can wait on a
// silent socket.
const int WaitMillis = 100;
// Six waits of 100 ms give each address about 600 ms to accept the connection.
const int ConnectWaits = 6;
const int64_t ErrorPauseMicros = 3000000;
const uint8_t StartCode[4] = {0, 0, 0, 1};

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Reads seconds at offset 6 and microseconds at offset 10: 2 and 500000 give 2500000. The caller
// must have checked for a length of at least 9, which with the five prefix bytes covers the 14
// bytes touched here.
int64_t timestampOf(const uint8_t *packet)
{
    return int64_t(be32(packet + 6)) * 1000000 + int64_t(be32(packet + 10));
}

// A malloc'ed copy; null when empty or out of memory (the packet then goes without data).
uint8_t *copyOf(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return nullptr;
    auto *copy = static_cast<uint8_t *>(malloc(size));
    if (copy)
        memcpy(copy, bytes, size);
    return copy;
}

bool startsWith(const std::string &text, const char *prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// An odd last digit counts as the high half of a byte, so "1A2" gives 1A 20. A single character
// that is no hex digit empties the whole result.
std::string hexToBytes(const std::string &text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : 0;
        if (high < 0 || low < 0)
            return std::string();
        bytes.push_back(char(high << 4 | low));
    }
    return bytes;
}

// Annex-B form of comma-separated Base64 parameter sets; false when a comma is missing.
bool annexBFromBase64(const std::string &text, int parts, size_t halfCapacity, std::string &out)
{
    // parts may be at most 3, the size of pieces. Commas beyond the expected ones stay in the last
    // piece, where decoding stops at the first of them.
    std::string rest = text;
    std::string pieces[3];
    for (int i = 0; i < parts - 1; ++i) {
        const size_t comma = rest.find(',');
        if (comma == std::string::npos)
            return false;
        pieces[i] = rest.substr(0, comma);
        rest = rest.substr(comma + 1);
    }
    pieces[parts - 1] = rest;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[halfCapacity]);
    if (!buffer)
        return false;
    for (int i = 0; i < parts; ++i) {
        // The buffer is used again for each piece, so only n tells how much of it is valid. The
        // callers pass twice the packet length, more than any decoded piece can fill.
        const size_t n = base64Decode(pieces[i].data(), pieces[i].size(), buffer.get(), halfCapacity);
        out.append(reinterpret_cast<const char *>(StartCode), 4);
        out.append(reinterpret_cast<const char *>(buffer.get()), n);
    }
    return true;
}

const char *codecLabel(char type)
{
    return type == 'H' ? "H264" : type == '5' ? "H265" : "MPEG4";
}

std::string errorText(int error)
{
    return std::to_string(error);
}

} // namespace

// The buffer is null when memory is short; AddData then refuses the first chunk, which ends the
// receive loop.
OrmelianVideoSource::OrmelianVideoSource(VideoPacketQueue *videoPackets,
                                         AudioPacketQueue *audioPackets)
    : AudioVideoSource(videoPackets, audioPackets),
      m_buffer(new (std::nothrow) uint8_t[BufferCapacity])
{
}

OrmelianVideoSource::~OrmelianVideoSource()
{
    // Called while the fields DemuxThread works on still exist. The qualified name fixes the call
    // to the base version.
    AudioVideoSource::Stop();
}

std::string OrmelianVideoSource::statusText() const
{
    return std::string("OrmelianVideoSource: ") + (isRunning() ? "running" : "stopped") + " url="
        + withoutUserInfo(url()) + AudioVideoSource::statusText();
}

// Sets the positions directly. readPosition must not exceed writePosition, because GetPacketLength
// takes their unsigned difference.
void OrmelianVideoSource::setWindow(uint64_t readPosition, uint64_t writePosition)
{
    m_readPosition = readPosition;
    m_writePosition = writePosition;
}

// Gives the size of the whole packet, 0 when more bytes are needed to tell, or -1 when the bytes
// cannot begin a packet. A packet is one type byte, a 4-byte big-endian length and then that many
// bytes, so an 'H' packet of length 13 takes 18.
int64_t OrmelianVideoSource::GetPacketLength(const uint8_t *packet) const
{
    const uint64_t window = m_writePosition - m_readPosition;
    if (window == 0)
        return 0;
    const char type = char(packet[0]);
    // The number of bytes that must have arrived before the packet is sized. Types with a subtype
    // need a sixth byte, and 'D', 'X' and 'I' need their fixed fields as well.
    uint64_t needed = 5;
    switch (type) {
    case 'H': case '5': case 'M': case 'A': needed = 6; break;
    case 'D': case 'X': needed = 14; break;
    case 'I': needed = 9; break;
    case 'J': case 'O': case 'S': case 'Q': needed = 5; break;
    // An unknown type means the walk has left the packet boundaries. Nothing here looks for the
    // next one, so the -1 travels up and ends the connection.
    default:
        OMV_LOG(3, std::string("unexpected packet type '") + type + "', (lost sync ?) mReadBufWritePos="
                       + std::to_string(m_writePosition) + " mReadBufReadPos="
                       + std::to_string(m_readPosition));
        return -1;
    }
    if (window < needed)
        return 0;
    const int64_t length = be32(packet + 1); // 64-bit: L + 5 must not wrap
    // A 'Q' packet counts as its five prefix bytes alone, whatever its length field says.
    if (type == 'Q' || (type == 'J' && length == 0))
        return 5;
    // The subtype serves as a second check that the walk is still in step with the packets.
    if (needed == 6) {
        const char subtype = char(packet[5]);
        const bool valid = type == 'A' ? (subtype == 'A' || subtype == 'S')
                                       : (subtype == 'H' || subtype == 'I' || subtype == 'O'
                                          || subtype == 'P' || subtype == 'S');
        if (!valid) {
            OMV_LOG(3, std::string("unexpected packet subtype '") + subtype
                           + "', (lost sync ?) mReadBufWritePos=" + std::to_string(m_writePosition)
                           + " mReadBufReadPos=" + std::to_string(m_readPosition));
            return -1;
        }
    }
    return length + 5;
}

// Expects a complete packet, which SearchFrameBoundaries ensures. Complete means only that length
// bytes are there, so each handler still checks that this length covers the fields it reads. Types
// 'O' and 'Q' are accepted by GetPacketLength but have no handler and are skipped.
void OrmelianVideoSource::DecodePacket(const uint8_t *packet)
{
    // After a stop the packets still in the buffer are walked over without being decoded.
    if (!m_running)
        return;
    const char type = char(packet[0]);
    const uint32_t length = be32(packet + 1);
    switch (type) {
    case 'H': case '5': case 'M':
        decodeVideo(type, packet, length);
        break;
    case 'A':
        decodeAudio(packet, length);
        break;
    case 'J':
        decodeJpeg(packet, length);
        break;
    case 'D': case 'X':
        // The nine bytes are the one at offset 5 and two 4-byte numbers; the text starts at offset
        // 14. A length of 12 leaves 12 - 9 = 3 characters.
        if (length < 9) {
            OMV_LOG(3, "ignoring metadata with unexpected length : " + std::to_string(length));
            return;
        }
        reportMetadata(long(be32(packet + 6)), long(be32(packet + 10)), type,
                       std::string(reinterpret_cast<const char *>(packet + 14), length - 9));
        break;
    case 'I':
        if (length < 4) {
            OMV_LOG(3, "ignoring icon with unexpected length : " + std::to_string(length));
            return;
        }
        // Four bytes lie between the prefix and the image, so a length of 4 means an empty icon,
        // reported as null with size 0.
        reportIcon(length == 4 ? nullptr : packet + 9, length - 4);
        break;
    case 'S':
        if (length < 1) {
            OMV_LOG(3, "ignoring control text with unexpected length : 0");
            return;
        }
        // The last payload byte is left out of the text: a length of 6 gives 5 characters.
        HandleControlText(std::string(reinterpret_cast<const char *>(packet + 5), length - 1));
        break;
    default:
        break;
    }
}

void OrmelianVideoSource::decodeVideo(char type, const uint8_t *packet, uint32_t length)
{
    // Without its subtype byte the packet would borrow the next packet's first byte.
    if (length == 0) {
        OMV_LOG(3, "ignoring MPEG4/H264 frame with unexpected length : 0");
        return;
    }
    switch (char(packet[5])) {
    case 'H':
        decodeVideoHeader(type, packet, length);
        break;
    case 'I': case 'P': case 'O':
        // A length of 1 is a frame with nothing but its subtype byte and is skipped quietly.
        // Lengths from 2 to 8 would cut into the time fields and are logged.
        if (length == 1)
            return;
        if (length < 9) {
            OMV_LOG(3, "ignoring MPEG4/H264 frame with unexpected length : " + std::to_string(length));
            return;
        }
        ExtractMpeg4OrH264Frame(packet, length);
        break;
    case 'S':
        decodeStreamParameters(packet, length);
        break;
    default:
        break;
    }
}

// Stores the stream's new format and queues it as a format packet. A header refused here leaves
// the earlier format in force.
void OrmelianVideoSource::decodeVideoHeader(char type, const uint8_t *packet, uint32_t length)
{
    // Thirteen bytes are the subtype and three 4-byte fields at offsets 6, 10 and 14.
    if (length < 13) {
        OMV_LOG(3, "ignoring video header with unexpected length : " + std::to_string(length));
        return;
    }
    const uint64_t width = be32(packet + 6);
    const uint64_t height = be32(packet + 10);
    const uint32_t rate = be32(packet + 14);
    // Rounds up to whole blocks of 16: a height of 1080 gives 1095 / 16 * 16 = 1088, while bottom
    // below keeps 1080. In 64 bits neither the + 15 nor the product with the other side can wrap.
    const uint64_t codedWidth = (width + 15) / 16 * 16;
    const uint64_t codedHeight = (height + 15) / 16 * 16;
    // Picture buffers are sized w x h x 4 in 32-bit arithmetic downstream.
    if (width == 0 || height == 0 || codedWidth * codedHeight * 4 > uint64_t(INT32_MAX)) {
        OMV_LOG(3, "ignoring video header with invalid size " + std::to_string(width) + "x"
                       + std::to_string(height));
        return;
    }
    VideoFormat format;
    format.codec = type == 'H' ? VideoCodec::H264 : type == '5' ? VideoCodec::H265 : VideoCodec::MPEG4;
    format.chroma = VideoChroma::YUV420;
    // Capped because a larger value would turn negative in the signed field.
    format.frameRateNum = int32_t(rate > uint32_t(INT32_MAX) ? INT32_MAX : rate);
    format.frameRateDen = 1;
    format.codedWidth = int32_t(codedWidth);
    format.codedHeight = int32_t(codedHeight);
    format.right = int32_t(width);
    format.bottom = int32_t(height);
    // Must be stored before the parameter sets arrive, as decodeStreamParameters picks its text
    // form by this codec.
    setVideoFormat(format);

    std::unique_ptr<VideoPacket> out(new (std::nothrow) VideoPacket);
    if (!out) {
        OMV_LOG(3, "cannot allocate video format packet");
    } else {
        out->type = PacketType::Format;
        out->format = format;
        queueVideo(out);
    }
    resetDropped();
    OMV_LOG(1, std::string("header: video codec=") + codecLabel(type) + " width="
                   + std::to_string(width) + " height=" + std::to_string(height));
}

// The text's form depends on the codec stored last: two Base64 sets for H264, three for H265, hex
// digits for MPEG4. A header packet therefore has to come first; with any other codec the packet
// is ignored.
void OrmelianVideoSource::decodeStreamParameters(const uint8_t *packet, uint32_t length)
{
    const char *text = reinterpret_cast<const char *>(packet + 6);
    // The text ends at a zero byte or at the end of the payload, whichever comes first, so it
    // needs no terminator. decodeVideo has turned away length 0, so length - 1 cannot wrap.
    const size_t textLength = strnlen(text, length - 1);
    const std::string parameters(text, textLength);
    std::string result;
    switch (videoFormat().codec) {
    case VideoCodec::H264:
        if (!annexBFromBase64(parameters, 2, size_t(length) * 2, result))
            return;
        break;
    case VideoCodec::H265:
        if (!annexBFromBase64(parameters, 3, size_t(length) * 2, result))
            return;
        break;
    case VideoCodec::MPEG4:
        result = hexToBytes(parameters);
        break;
    default:
        return;
    }
    std::unique_ptr<VideoPacket> out(new (std::nothrow) VideoPacket);
    if (!out) {
        OMV_LOG(3, "cannot allocate stream params packet");
        return;
    }
    out->type = PacketType::Data;
    out->flags = PacketFlag::ParameterSets;
    // An empty result still goes out as a packet, with null data and size 0.
    out->data = copyOf(reinterpret_cast<const uint8_t *>(result.data()), result.size());
    out->size = out->data ? result.size() : 0;
    queueVideo(out);
}

// Relies on decodeVideo having checked for a length of at least 9. The frame starts at offset 14,
// so a length of 1009 means 1000 bytes of data.
void OrmelianVideoSource::ExtractMpeg4OrH264Frame(const uint8_t *packet, uint32_t length)
{
    std::unique_ptr<VideoPacket> out(new (std::nothrow) VideoPacket);
    if (!out) {
        OMV_LOG(3, "cannot allocate frame");
        return;
    }
    const char subtype = char(packet[5]);
    out->type = PacketType::Data;
    out->timestamp = timestampOf(packet);
    out->flags = PacketFlag::HasTimestamp;
    // A "flush" text marks just the next frame, and the flag is cleared at the end. When the
    // allocation above fails, the method has already returned and the mark waits for a later
    // frame.
    if (m_flushPending)
        out->flags |= PacketFlag::FlushDrain;
    // Frames of subtype 'O' get neither of the two flags.
    if (subtype == 'I')
        out->flags |= PacketFlag::Intra;
    else if (subtype == 'P')
        out->flags |= PacketFlag::Predicted;
    out->data = copyOf(packet + 14, length - 9);
    out->size = out->data ? length - 9 : 0;
    queueVideo(out);
    m_flushPending = false;
}

void OrmelianVideoSource::decodeAudio(const uint8_t *packet, uint32_t length)
{
    if (length == 0) {
        OMV_LOG(3, "ignoring audio frame with unexpected length : 0");
        return;
    }
    // GetPacketLength lets through only 'A' and 'S' for audio, so whatever is not a header is
    // data.
    if (char(packet[5]) == 'S') {
        decodeAudioHeader(packet, length);
        return;
    }
    if (length < 9) {
        OMV_LOG(3, "ignoring audio frame with unexpected length : " + std::to_string(length));
        return;
    }
    ExtractAudioFrame(packet, length);
}

void OrmelianVideoSource::decodeAudioHeader(const uint8_t *packet, uint32_t length)
{
    // Seven bytes are the subtype, the codec letter, the channel count and the 4-byte sample rate.
    if (length < 7) {
        OMV_LOG(3, "ignoring audio header with unexpected length : " + std::to_string(length));
        return;
    }
    const char letter = char(packet[6]);
    // Starts from the stored format, so sampleFormat keeps its earlier value unless the letter is
    // 'j'.
    AudioFormat format = audioFormat();
    format.channels = packet[7];
    format.sampleRate = int32_t(be32(packet + 8));
    format.bitRate = 0;
    switch (letter) {
    case 'd': format.codec = 1; break;
    case 'e': format.codec = 2; break;
    // Four neighbouring letters are told apart by their distance from 'f': 'h' gives codec 3 + 2 =
    // 5 and 16000 + 8000 * 2 = 32000 bits per second. Channels and sample rate are fixed here,
    // whatever the packet said.
    case 'f': case 'g': case 'h': case 'i':
        format.codec = 3 + (letter - 'f');
        format.channels = 1;
        format.sampleRate = 8000;
        format.bitRate = 16000 + 8000 * (letter - 'f');
        break;
    case 'j':
        format.codec = 7;
        format.sampleFormat = 8;
        break;
    default:
        setAudioFormat(format);
        OMV_LOG(3, std::string("unsupported audio codec ") + letter);
        return;
    }
    setAudioFormat(format);
    OMV_LOG(1, "header: audio codec=" + std::to_string(format.codec) + " channels="
                   + std::to_string(format.channels) + " sample_rate="
                   + std::to_string(format.sampleRate) + " bit_rate=" + std::to_string(format.bitRate));
    std::unique_ptr<AudioPacket> out(new (std::nothrow) AudioPacket);
    if (!out) {
        OMV_LOG(3, "cannot allocate audio format packet");
        return;
    }
    out->type = PacketType::Format;
    out->format = format;
    queueAudio(out);
}

// Same layout as a video frame, with the time at offsets 6 and 10 and the data from 14.
// decodeAudio has made sure that length - 9 cannot wrap.
void OrmelianVideoSource::ExtractAudioFrame(const uint8_t *packet, uint32_t length)
{
    std::unique_ptr<AudioPacket> out(new (std::nothrow) AudioPacket);
    if (!out) {
        OMV_LOG(3, "cannot allocate audio packet len=" + std::to_string(length - 9));
        return;
    }
    out->type = PacketType::Data;
    out->timestamp = timestampOf(packet);
    out->data = copyOf(packet + 14, length - 9);
    out->size = out->data ? length - 9 : 0;
    queueAudio(out);
}

// JPEG images come without a header packet, so the first one is measured and announces the format
// itself. Once a JPEG format with a size is stored, later images go straight to the data packet
// without being measured again.
void OrmelianVideoSource::decodeJpeg(const uint8_t *packet, uint32_t length)
{
    if (length == 0)
        return;
    const uint8_t *image = packet + 5;
    // These packets have no time field, so the local clock at arrival serves as the timestamp.
    const int64_t now = wallClockMicros();
    VideoFormat format = videoFormat();
    if (format.codec != VideoCodec::JPEG || format.codedWidth == 0 || format.codedHeight == 0) {
        uint32_t width = 0;
        uint32_t height = 0;
        jpegImageSize(image, length > uint32_t(INT_MAX) ? INT_MAX : int(length), width, height);
        // An image whose size cannot be read says nothing about the stream: switching to it
        // would send every later frame to a JPEG decoder of size 0x0.
        if (width == 0 || height == 0 || uint64_t(width) * height * 4 > uint64_t(INT32_MAX)) {
            OMV_LOG(3, "ignoring jpeg image with invalid size " + std::to_string(width) + "x"
                           + std::to_string(height));
            return;
        }
        // Starts from a fresh format so that nothing of the previous codec's description is
        // carried over.
        format = VideoFormat();
        format.codec = VideoCodec::JPEG;
        format.chroma = VideoChroma::YUV420;
        format.frameRateNum = 25;
        format.frameRateDen = 1;
        format.codedWidth = int32_t(width);
        format.codedHeight = int32_t(height);
        format.right = int32_t(width);
        format.bottom = int32_t(height);
        setVideoFormat(format);
        std::unique_ptr<VideoPacket> header(new (std::nothrow) VideoPacket);
        if (!header) {
            OMV_LOG(3, "cannot allocate video format packet");
        } else {
            header->type = PacketType::Format;
            header->format = format;
            header->flags = PacketFlag::HasTimestamp;
            header->timestamp = now;
            queueVideo(header);
        }
    }
    std::unique_ptr<VideoPacket> out(new (std::nothrow) VideoPacket);
    if (!out) {
        OMV_LOG(3, "cannot allocate jpeg packet");
        return;
    }
    out->type = PacketType::Data;
    out->timestamp = now;
    out->flags = PacketFlag::HasTimestamp | PacketFlag::Predicted | PacketFlag::Intra;
    // An image takes a pending flush with it just as a video frame does.
    if (m_flushPending)
        out->flags |= PacketFlag::FlushDrain;
    out->data = copyOf(image, length);
    out->size = out->data ? length : 0;
    queueVideo(out);
    m_flushPending = false;
}

// Acts on three prefixes and then reports the text in any case, whether it was recognised or not.
void OrmelianVideoSource::HandleControlText(const std::string &text)
{
    // From here until the next answer CheckTimeout does nothing, so long gaps between frames do
    // not count as a lost stream.
    if (startsWith(text, "pfreq")) {
        m_timeoutDisabled = true;
        SetConnected();
    }
    // Only noted here; the next video frame or JPEG image carries the flag into the queue.
    if (startsWith(text, "flush"))
        m_flushPending = true;
    // Unlike "flush", this goes out at once as a packet of its own and does not wait for a frame.
    if (startsWith(text, "play stop")) {
        std::unique_ptr<VideoPacket> flush(new (std::nothrow) VideoPacket);
        if (flush) {
            flush->type = PacketType::Flush;
            queueVideo(flush);
        }
    }
    reportStatus(text);
}

// Flush and end-of-stream packets do not count as returning video: DemuxThread sends the end of
// stream right after SetDisconnected, and without the exception a timed-out source would then be
// shown as connected.
void OrmelianVideoSource::queueVideo(std::unique_ptr<VideoPacket> &packet)
{
    // Video after a time-out: the stream is back, and the viewer must show it again.
    if (m_timedOut && packet->type != PacketType::EndOfStream && packet->type != PacketType::Flush) {
        m_timedOut = false;
        SetConnected();
    }
    EnqueueVideoPacket(packet); // a refused packet is deleted with the pointer
}

void OrmelianVideoSource::queueAudio(std::unique_ptr<AudioPacket> &packet)
{
    EnqueueAudioPacket(packet);
}

void OrmelianVideoSource::SendEndOfStream()
{
    std::unique_ptr<VideoPacket> end(new (std::nothrow) VideoPacket);
    if (!end) {
        OMV_LOG(3, "cannot allocate end of stream packet");
        return;
    }
    end->type = PacketType::EndOfStream;
    queueVideo(end);
}

void OrmelianVideoSource::SetConnected()
{
    setConnectionState(Connected);
    reportStatus("0 status 0 local_connect 0 0");
}

void OrmelianVideoSource::SetDisconnected()
{
    setConnectionState(Disconnected);
    // With the zero check in CheckTimeout this keeps a single time-out from being reported again
    // on every later poll.
    clearLastVideoPacketTime();
    reportStatus("0 status 0 local_disconn 0 0");
}

// Appends one chunk and decodes whatever packets it completes. False tells receiveLoop to give up
// the connection, because there is no buffer, the data does not fit or the stream cannot be read.
bool OrmelianVideoSource::AddData(const uint8_t *bytes, size_t count)
{
    if (!m_buffer)
        return false;
    // The unread bytes move to the front only when the chunk does not fit behind them, so a chunk
    // that fits costs no move. memmove is needed because the two ranges may overlap.
    if (BufferCapacity - m_writePosition < count) {
        const uint64_t unread = m_writePosition - m_readPosition;
        memmove(m_buffer.get(), m_buffer.get() + m_readPosition, unread);
        m_readPosition = 0;
        m_writePosition = unread;
    }
    if (BufferCapacity - m_writePosition < count) {
        OMV_LOG(3, "read buf overflow");
        return false;
    }
    memcpy(m_buffer.get() + m_writePosition, bytes, count);
    m_writePosition += count;
    return SearchFrameBoundaries();
}

// Returns true with m_headerParsed still false while the blank line has not arrived, which makes
// the caller wait for more. False stands for a header that is too long, has no status line or has
// a status other than 200. The search starts at the front of the buffer each time, as nothing is
// consumed before the header is.
bool OrmelianVideoSource::parseHeader()
{
    const uint8_t *begin = m_buffer.get();
    const uint64_t received = m_writePosition;
    static const char EmptyLine[] = "\r\n\r\n";
    const uint8_t *found = received >= 4
        ? static_cast<const uint8_t *>(memmem(begin, received, EmptyLine, 4))
        : nullptr;
    if (!found) {
        // Limits the wait for the blank line, so a server that never sends one is dropped.
        if (received > MaxHeaderSize) {
            OMV_LOG(3, "invalid HTTP response");
            return false;
        }
        return true;
    }
    const uint64_t headerEnd = uint64_t(found - begin) + 4;
    if (headerEnd > MaxHeaderSize) {
        OMV_LOG(3, "invalid HTTP response");
        return false;
    }
    m_headerParsed = true;
    // Bytes behind the blank line already belong to the first packet and stay in the buffer.
    m_readPosition = headerEnd;

    // "HTTP/1.<digit> <code> " anywhere in the header, parsed by hand.
    const std::string header(reinterpret_cast<const char *>(begin), headerEnd);
    int status = -1;
    for (size_t at = header.find("HTTP/1."); at != std::string::npos && status < 0;
         at = header.find("HTTP/1.", at + 1)) {
        // In "HTTP/1.1 200 OK" this is the minor digit; a space must follow, then digits up to a
        // second space, which gives 200. A match of another form is passed over and the search
        // goes on behind it.
        size_t i = at + 7;
        if (i >= header.size() || header[i] == '\r' || header[i] == '\n')
            continue;
        if (++i >= header.size() || header[i] != ' ')
            continue;
        const size_t digits = ++i;
        long value = 0;
        // Nine digits, at most 999999999, fit an int. With a tenth digit the check for a space
        // below fails.
        while (i < header.size() && isdigit(static_cast<unsigned char>(header[i])) && i - digits < 9)
            value = value * 10 + (header[i++] - '0');
        if (i == digits || i >= header.size() || header[i] != ' ')
            continue;
        status = int(value);
    }
    if (status < 0) {
        OMV_LOG(3, "invalid HTTP response");
        return false;
    }
    // Stored before the check, since DemuxThread reads it after the loop to decide whether to
    // pause.
    m_httpStatus = status;
    if (status != 200)
        return false;
    SetConnected();
    return true;
}

bool OrmelianVideoSource::SearchFrameBoundaries()
{
    if (!m_headerParsed) {
        if (!parseHeader())
            return false;
        if (!m_headerParsed)
            return true;
    }
    // Five bytes, the type and the length, are the smallest packet.
    while (m_writePosition - m_readPosition > 4) {
        const uint8_t *packet = m_buffer.get() + m_readPosition;
        const int64_t length = GetPacketLength(packet);
        if (length < 0) {
            OMV_LOG(3, "invalid header, lost sync ?");
            return false;
        }
        // Either GetPacketLength needs more bytes or the packet is only partly here. The read
        // position stays at its start, so the next chunk takes it up again.
        if (length == 0 || uint64_t(length) > m_writePosition - m_readPosition) {
            // A packet that can never fit is not worth waiting for.
            if (uint64_t(length) > BufferCapacity) {
                OMV_LOG(3, "read buf overflow");
                return false;
            }
            return true;
        }
        // The pointer leads into m_buffer and holds only until a later AddData moves the bytes, so
        // the packet is decoded before the position steps past it.
        DecodePacket(packet);
        m_readPosition += uint64_t(length);
    }
    return true;
}

void OrmelianVideoSource::CheckTimeout()
{
    if (m_timeoutDisabled)
        return;
    const int64_t last = lastVideoPacketTime();
    // A time of 0 means there is no video packet to measure from, so a stream that has not shown
    // any video yet cannot time out.
    if (last != 0 && wallClockMicros() - last > StreamTimeoutMicros) {
        OMV_LOG(3, "video stream timeout");
        SetDisconnected();
        // The socket stays open after a time-out; queueVideo reads this flag to report the
        // connection again when video returns.
        m_timedOut = true;
    }
}

void OrmelianVideoSource::SetNonBlocking(int socket)
{
    if (socket < 0)
        return;
    // The present flags are read first so that only O_NONBLOCK is added and the others stay as
    // they are.
    const int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0)
        OMV_LOG(3, "cannot set non-blocking mode for socket " + std::to_string(socket));
}

OrmelianVideoSource::UrlCheck OrmelianVideoSource::parseUrl(const std::string &url,
                                                            std::string &host, std::string &port,
                                                            std::string &path)
{
    // Host names may hold hyphens; IPv6 literals come in brackets.
    static const std::regex pattern(R"((\w+)://(\[[0-9A-Fa-f:.]+\]|[\w.-]+):(\d+)/(.*))");
    std::smatch match;
    if (!std::regex_search(url, match, pattern))
        return UrlCheck::InvalidUrl;
    if (match[1] != "http" && match[1] != "ormelian")
        return UrlCheck::InvalidProtocol;
    host = match[2];
    // getaddrinfo takes an IPv6 address without its brackets, so [::1] becomes ::1.
    if (host.size() > 1 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    port = match[3];
    path = match[4];
    return UrlCheck::Valid;
}

std::string OrmelianVideoSource::requestText(const std::string &path, const std::string &cookie)
{
    // A server may not answer an HTTP/1.0 request in chunked encoding, whose size lines
    // SearchFrameBoundaries would take for packets.
    std::string request = "GET /" + path + " HTTP/1.0\r\n";
    request += "User-Agent: OrmelianViewer\r\n";
    request += "Accept: application/vnd.ormelian.v1\r\n";
    // The cookie is sent only when it holds a PHP session.
    if (!cookie.empty() && cookie.find("PHPSESSID=") != std::string::npos)
        request += "Cookie: " + cookie + "\r\n";
    request += "\r\n";
    return request;
}

// Runs before the first byte of an answer is received, so neither bytes nor flags of an earlier
// connection are taken for part of the new one.
void OrmelianVideoSource::resetForAnswer()
{
    m_readPosition = 0;
    m_writePosition = 0;
    m_headerParsed = false;
    m_flushPending = false;
    m_timeoutDisabled = false;
    m_timedOut = false;
}

void OrmelianVideoSource::DemuxThread()
{
    m_headerParsed = false;
    setConnectionState(Disconnected);
    m_readPosition = 0;
    m_writePosition = 0;
    m_flushPending = false;

    std::string host, port, path;
    switch (parseUrl(url(), host, port, path)) {
    case UrlCheck::InvalidUrl:
        OMV_LOG(3, "invalid url");
        return;
    case UrlCheck::InvalidProtocol:
        OMV_LOG(3, "invalid protocol");
        return;
    case UrlCheck::Valid:
        break;
    }
    const std::string request = requestText(path, cookie());

    setConnectionState(Connecting);
    const int socket = connectToServer(host, port);
    if (socket < 0)
        return;
    if (!sendRequest(socket, request)) {
        close(socket);
        return;
    }
    resetForAnswer();
    receiveLoop(socket);

    CheckTimeout();
    // Disconnecting comes before the end of stream, so the state is already right when a consumer
    // finds that packet.
    SetDisconnected();
    SendEndOfStream();
    close(socket);
    const int status = m_httpStatus;
    // A server that refuses, say with 403, is left alone for a while before this thread ends. A
    // status of 0 or 200 skips the pause.
    if (m_running && status != 200 && status != 0)
        pauseAfterError();
}

// Tries the resolved addresses in turn, IPv6 or IPv4, until one accepts or the source stops.
// Returns a socket that the caller must close, or -1.
int OrmelianVideoSource::connectToServer(const std::string &host, const std::string &port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const int resolved = getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses);
    if (resolved != 0) {
        logUnreachable("getaddrinfo failed with error " + std::to_string(resolved));
        return -1;
    }
    // Why the last address tried could not be reached.
    std::string failure;
    int connected = -1;
    for (addrinfo *a = addresses; a && connected < 0 && m_running; a = a->ai_next) {
        // SOCK_CLOEXEC keeps the socket out of programs that this process starts.
        const int s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            failure = "socket failed with error " + errorText(errno);
            continue;
        }
        SetNonBlocking(s);
        if (connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            connected = s;
            break;
        }
        // EINPROGRESS is the usual result for a non-blocking socket, and an interrupted connect
        // also goes on in the background; both are waited for below. Any other error settles this
        // address.
        if (errno != EINPROGRESS && errno != EINTR) {
            failure = "connect failed with error " + errorText(errno);
            close(s);
            continue;
        }
        int result = 0;
        pollfd waitFor{s, POLLOUT, 0};
        // Waits in short steps so that a stop is noticed between them; result stays 0 as long as
        // the attempt is undecided.
        for (int i = 0; i < ConnectWaits && result == 0 && m_running; ++i)
            result = poll(&waitFor, 1, WaitMillis);
        if (result == 0) {
            // A blackholed address: report the end and try the next one.
            failure = "connect timeout";
            close(s);
            continue;
        }
        // A socket becomes writable when its connect fails, too, so only SO_ERROR tells the
        // outcome; 0 means connected.
        int error = 0;
        socklen_t size = sizeof error;
        if (result < 0)
            error = errno;
        else if (!(waitFor.revents & POLLOUT) || getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
            error = error ? error : errno;
        if (result < 0 || error != 0 || !(waitFor.revents & POLLOUT)) {
            failure = "connect failed with error " + errorText(error);
            close(s);
            continue;
        }
        connected = s;
    }
    freeaddrinfo(addresses);
    // When m_running is false the attempt was cut short by a stop, which says nothing about the
    // server.
    if (connected < 0 && m_running)
        logUnreachable(failure);
    if (connected >= 0 && m_unreachable) {
        m_unreachable = false;
        OMV_LOG(1, "connected to server again");
    }
    if (connected < 0) {
        // The viewer must not go on showing "connecting" for a server it cannot reach.
        SetDisconnected();
        SendEndOfStream();
    }
    return connected;
}

void OrmelianVideoSource::logUnreachable(const std::string &failure)
{
    const std::string line = "unable to connect to server" + (failure.empty() ? std::string() : " (" + failure + ")");
    // The first failure of a series is the change; the attempts after it, every half second,
    // are retries, which the application's log holds back.
    if (m_unreachable) {
        OMV_LOG_RETRY("still " + line);
        return;
    }
    // connectToServer clears this on its next success, so a later outage is logged in full again.
    m_unreachable = true;
    OMV_LOG(3, line);
}

bool OrmelianVideoSource::sendRequest(int socket, const std::string &request)
{
    size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the text, so the loop goes on from sent. MSG_NOSIGNAL turns a
        // closed connection into an error code; the SIGPIPE raised otherwise ends the process by
        // default.
        const ssize_t n = send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        // A full send buffer or a signal is no failure: the loop waits for room and tries again,
        // as long as the source is running.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && m_running) {
            pollfd waitFor{socket, POLLOUT, 0};
            poll(&waitFor, 1, WaitMillis);
            continue;
        }
        OMV_LOG(3, "send failed with error " + errorText(errno));
        return false;
    }
    return true;
}

void OrmelianVideoSource::receiveLoop(int socket)
{
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[ReceiveChunkSize]);
    if (!chunk)
        return;
    while (m_running) {
        pollfd waitFor{socket, POLLIN, 0};
        const int result = poll(&waitFor, 1, WaitMillis);
        if (result < 0 && errno == EINTR)
            continue;
        // POLLHUP and POLLERR are let through because recv below then reports the end or the
        // error. Any other event without data ends the loop.
        if (result < 0 || (result > 0 && !(waitFor.revents & (POLLIN | POLLHUP | POLLERR)))) {
            OMV_LOG(3, "select failed with error " + errorText(errno));
            return;
        }
        if (result == 0) {
            // A server that has gone silent is noticed here, since no data arrives to reach the
            // check further down.
            CheckTimeout();
            continue;
        }
        const ssize_t n = recv(socket, chunk.get(), ReceiveChunkSize, 0);
        if (n > 0) {
            if (!AddData(chunk.get(), size_t(n)))
                return;
            // Checked after data as well, because audio or metadata may keep coming while the
            // video has stalled.
            CheckTimeout();
        } else if (n == 0) {
            OMV_LOG(1, "connection closed");
            return;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            OMV_LOG(3, "recv failed with error " + errorText(errno));
            return;
        }
    }
}

void OrmelianVideoSource::pauseAfterError()
{
    // 300 steps of 10 ms make up the 3 seconds, so a stop is noticed within about one step.
    for (int64_t waited = 0; waited < ErrorPauseMicros && m_running; waited += 10000)
        sleepMicros(10000);
}
