#pragma once

#include "audiovideosource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The servers' own media stream: packets of a one-byte type, a big-endian 32-bit length and a
// payload, here read from an HTTP/1.0 answer with plain sockets. The packet operations are
// shared with the WebSocket carrier.
class OrmelianVideoSource : public AudioVideoSource
{
public:
    static constexpr uint64_t BufferCapacity = 8388608;
    static constexpr size_t ReceiveChunkSize = 1048576;
    // Cap on the answer header; a real one is a few hundred bytes.
    static constexpr uint64_t MaxHeaderSize = 16384;
    static constexpr int64_t StreamTimeoutMicros = 3000000;

    enum class UrlCheck { Valid, InvalidUrl, InvalidProtocol };

    OrmelianVideoSource(VideoPacketQueue *videoPackets, AudioPacketQueue *audioPackets);
    ~OrmelianVideoSource() override;

    std::string statusText() const override;

    // Bytes the packet at `packet` occupies; 0 while the window cannot tell yet; -1 when the
    // bytes cannot start a packet.
    int64_t GetPacketLength(const uint8_t *packet) const;
    // Acts on one complete packet (its whole length lies in the window). Nothing while stopped.
    void DecodePacket(const uint8_t *packet);
    void SendEndOfStream();
    void SetConnected();
    void SetDisconnected();

    // The HTTP carrier's reassembly: false ends the connection cycle.
    bool AddData(const uint8_t *bytes, size_t count);
    bool SearchFrameBoundaries();
    void CheckTimeout();
    static void SetNonBlocking(int socket);

    int httpStatus() const { return m_httpStatus; }

    static UrlCheck parseUrl(const std::string &url, std::string &host, std::string &port,
                             std::string &path);
    static std::string requestText(const std::string &path, const std::string &cookie);

protected:
    void DemuxThread() override;

    // The byte window that GetPacketLength checks against.
    void setWindow(uint64_t readPosition, uint64_t writePosition);
    void clearFlushPending() { m_flushPending = false; }
    // A fresh answer: header not parsed, buffer empty, stream controls cleared.
    void resetForAnswer();

private:
    void decodeVideo(char type, const uint8_t *packet, uint32_t length);
    void decodeVideoHeader(char type, const uint8_t *packet, uint32_t length);
    void decodeStreamParameters(const uint8_t *packet, uint32_t length);
    void decodeAudio(const uint8_t *packet, uint32_t length);
    void decodeAudioHeader(const uint8_t *packet, uint32_t length);
    void decodeJpeg(const uint8_t *packet, uint32_t length);
    void ExtractMpeg4OrH264Frame(const uint8_t *packet, uint32_t length);
    void ExtractAudioFrame(const uint8_t *packet, uint32_t length);
    void HandleControlText(const std::string &text);
    void queueVideo(std::unique_ptr<VideoPacket> &packet);
    void queueAudio(std::unique_ptr<AudioPacket> &packet);
    bool parseHeader();
    int connectToServer(const std::string &host, const std::string &port);
    void logUnreachable(const std::string &failure);
    bool sendRequest(int socket, const std::string &request);
    void receiveLoop(int socket);
    void pauseAfterError();

    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_readPosition = 0;
    uint64_t m_writePosition = 0;
    bool m_headerParsed = false;
    std::atomic<int> m_httpStatus{0};
    std::atomic<bool> m_flushPending{false};
    std::atomic<bool> m_timeoutDisabled{false};
    // Set by a stream time-out until the next video packet reports the connection again.
    bool m_timedOut = false;
    // The last attempt to reach the server failed (source thread only).
    bool m_unreachable = false;
};
