// libFuzzer target over the media stream parser: the input is the body of a stream, fed once
// packet by packet (the WebSocket carrier's path) and once through the HTTP reassembly.
#include "dataqueue.h"
#include "ormelianvideosource.h"

#include <QtGlobal>

#include <cstring>
#include <memory>

namespace {

class FuzzSource : public OrmelianVideoSource
{
public:
    using OrmelianVideoSource::OrmelianVideoSource;
    void markRunning() { m_running = true; }
    void reset() { resetForAnswer(); }

    void feedPackets(const uint8_t *data, size_t size)
    {
        size_t position = 0;
        while (size - position > 4) {
            setWindow(position, size);
            const int64_t length = GetPacketLength(data + position);
            if (length <= 0 || uint64_t(length) > size - position)
                return;
            DecodePacket(data + position);
            position += size_t(length);
        }
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool initialised = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)initialised;

    // Built once: the reassembly buffer is large. Formats carry over between inputs, as they
    // do between connections of one source.
    static VideoPacketQueue video(64);
    static AudioPacketQueue audio(64);
    static FuzzSource *source = [] {
        auto *s = new FuzzSource(&video, &audio);
        s->setStatusCallback([](const std::string &) {});
        s->setIconCallback([](const uint8_t *, size_t) {});
        s->setMetadataCallback([](long, long, char, const std::string &) {});
        s->markRunning();
        return s;
    }();

    // An exact-size copy so that any read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        memcpy(copy.get(), data, size);
    source->feedPackets(copy.get(), size);
    video.Clear();
    audio.Clear();

    source->reset();
    static const char Header[] = "HTTP/1.0 200 OK\r\n\r\n";
    if (source->AddData(reinterpret_cast<const uint8_t *>(Header), sizeof Header - 1)) {
        // Split in two receives to cover reassembly across writes.
        const size_t half = size / 2;
        if (source->AddData(copy.get(), half))
            source->AddData(copy.get() + half, size - half);
    }
    video.Clear();
    audio.Clear();
    return 0;
}
