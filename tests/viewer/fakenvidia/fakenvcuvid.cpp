// A stand-in for the video decoder library with scripted behaviour. It carries the decoder and
// the parser entry points but lacks cuvidCtxUnlock, so that one missing entry point can be shown.
//
// The parser keeps the three callbacks it was created with. Each packet with a payload makes it
// report the sequence once per parser, then decode one picture and, when the decode succeeded,
// display it with the packet's timestamp (0 without one). Mapping a picture gives a host NV12
// picture of the decoder's target size whose luma at (x, y) is (x + 2y) mod 256 and whose
// chroma is 128. The test scripts failures and reads the record of calls through the
// fakeNvcuvid* functions; with a context probe installed, calls record the identifier of the
// context current on the calling thread.

#include "cudarecords.h"
#include "fakescript.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

using namespace dllapi::cuda;

// The parser's picture parameters, as far as the stand-in needs them.
struct dllapi::cuda::CUVIDPICPARAMS
{
    // Set by decodeAndDisplay and passed on as the display callback's picture_index, which ties a
    // displayed picture to its decode.
    int CurrPicIdx;
};

namespace {

// Only its address matters: it is the one lock handle that the lock functions accept.
int lockObject;

// The handle is this object's address. The state mutex guards membership in the set of parsers but
// not these fields, so one parser must be fed from one thread at a time.
struct FakeParser
{
    // A copy, so the caller's structure may go away after creation. The callbacks and the user
    // data it points to must outlive the parsing.
    CUVIDPARSERPARAMS parameters;
    bool sequenceReported = false;
    // The number of picture indices in rotation: first the maximum given at creation, then the
    // sequence callback's result if that is above 1.
    unsigned int surfaces = 0;
    unsigned int nextPicture = 0;
};

// Holds the target size, which fixes the layout of every picture mapped from this decoder.
struct FakeDecoder
{
    unsigned long width;
    unsigned long height;
};

// By default the display area covers the whole 320 by 240 coded picture, so nothing is cropped.
struct Sequence
{
    unsigned int codedWidth = 320;
    unsigned int codedHeight = 240;
    int left = 0;
    int top = 0;
    int right = 320;
    int bottom = 240;
};

// The mutex guards all the other members. The sets hold plain pointers: the destroy functions
// delete the objects after taking them out.
struct State
{
    std::mutex mutex;
    std::set<FakeParser *> parsers;
    std::set<FakeDecoder *> decoders;
    // Keyed by the address handed out as the device pointer. An entry lives from mapping to
    // unmapping, so the size of the map is the number of frames still mapped.
    std::map<unsigned long long, size_t> mapped;
    Sequence sequence;
    int (*contextProbe)() = nullptr;
};

FakeScript &script()
{
    static FakeScript instance;
    return instance;
}

State &state()
{
    static State instance;
    return instance;
}

// Callers must not hold the state mutex, as it is taken here. The probe runs under it and so must
// not call anything in this library that locks it. Without a probe the identifier is 0.
int contextId()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().contextProbe ? state().contextProbe() : 0;
}

// Compares the address without dereferencing it. The lock is released on return, so the answer
// holds for later use only if no other thread destroys the object meanwhile.
template <typename T>
bool isLive(const std::set<T *> &objects, void *object)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return objects.count(static_cast<T *>(object)) != 0;
}

// The payload as text, bytes outside printable ASCII as '.'.
std::string payloadText(const CUVIDSOURCEDATAPACKET &packet)
{
    std::string text;
    // At most 32 bytes are shown. Since line feeds become '.', a payload cannot split its line in
    // the record: the bytes 0, 0, 1 and 'g' give "...g".
    for (unsigned long i = 0; i < packet.payload_size && i < 32; ++i) {
        // isprint is undefined for negative values other than EOF, which bytes from 128 up could
        // become as plain char.
        const unsigned char byte = packet.payload[i];
        text += std::isprint(byte) ? char(byte) : '.';
    }
    return text;
}

void reportSequence(FakeParser &parser)
{
    Sequence sequence;
    {
        // The sequence is copied and the mutex released before the callback, which may well create
        // a decoder and would then deadlock on this mutex.
        std::lock_guard<std::mutex> lock(state().mutex);
        sequence = state().sequence;
    }
    CUVIDEOFORMAT format{};
    format.codec = parser.parameters.CodecType;
    format.coded_width = sequence.codedWidth;
    format.coded_height = sequence.codedHeight;
    format.display_area.left = sequence.left;
    format.display_area.top = sequence.top;
    format.display_area.right = sequence.right;
    format.display_area.bottom = sequence.bottom;
    format.chroma_format = cudaVideoChromaFormat_420;
    format.min_num_decode_surfaces = 4;
    const int result = parser.parameters.pfnSequenceCallback(parser.parameters.pUserData, &format);
    script().record("sequence result=%d", result);
    // Set whatever the callback returned, so it is not asked again. A sequence that the test sets
    // later reaches only parsers that have not reported yet.
    parser.sequenceReported = true;
    // Results 0 and 1 keep the count from creation. A result of 8 makes the picture indices run
    // from 0 to 7.
    if (result > 1)
        parser.surfaces = static_cast<unsigned int>(result);
}

void decodeAndDisplay(FakeParser &parser, const CUVIDSOURCEDATAPACKET &packet)
{
    const CUVIDPARSERPARAMS &parameters = parser.parameters;
    CUVIDPICPARAMS picture{};
    // With 4 surfaces successive packets get 0, 1, 2, 3, 0. A count of 0 is treated as 1 to avoid
    // dividing by zero. The counter advances even if the decode then fails.
    picture.CurrPicIdx = static_cast<int>(parser.nextPicture++ % (parser.surfaces ? parser.surfaces : 1));
    const int decoded = parameters.pfnDecodePicture(parameters.pUserData, &picture);
    script().record("decode index=%d result=%d", picture.CurrPicIdx, decoded);
    // The display callback is optional, unlike the other two, without which cuvidParseVideoData
    // does not get this far.
    if (!decoded || !parameters.pfnDisplayPicture)
        return;
    CUVIDPARSERDISPINFO display{};
    display.picture_index = picture.CurrPicIdx;
    display.progressive_frame = 1;
    display.timestamp = (packet.flags & CUVID_PKT_TIMESTAMP) ? packet.timestamp : 0;
    // Called with no lock held, so the callback can map and unmap the picture right here.
    const int shown = parameters.pfnDisplayPicture(parameters.pUserData, &display);
    script().record("display index=%d timestamp=%lld result=%d", display.picture_index,
                    display.timestamp, shown);
}

} // namespace

extern "C" {

CUresult cuvidCtxLockCreate(CUvideoctxlock *lock, CUcontext)
{
    if (const int failure = script().enter("cuvidCtxLockCreate"))
        return CUresult(failure);
    *lock = reinterpret_cast<CUvideoctxlock>(&lockObject);
    return CUDA_SUCCESS;
}

CUresult cuvidCtxLockDestroy(CUvideoctxlock lock)
{
    // Only recorded, not passed through enter: no failure can be scripted for it, and
    // fakeNvcuvidCalls reports 0.
    script().record("cuvidCtxLockDestroy");
    return lock == reinterpret_cast<CUvideoctxlock>(&lockObject) ? CUDA_SUCCESS : CUDA_ERROR_INVALID_HANDLE;
}

CUresult cuvidCtxLock(CUvideoctxlock lock, unsigned int)
{
    // Checks the handle but locks nothing, so it gives no mutual exclusion between threads.
    return lock == reinterpret_cast<CUvideoctxlock>(&lockObject) ? CUDA_SUCCESS : CUDA_ERROR_INVALID_HANDLE;
}

CUresult cuvidCreateVideoParser(CUvideoparser *parser, CUVIDPARSERPARAMS *parameters)
{
    // The scripted result is fetched first but returned only after the record, so a failing
    // creation still shows its parameters.
    const int failure = script().enter("cuvidCreateVideoParser");
    if (parameters) {
        // callbacks is the number that are set: 2 when only the display callback is absent.
        script().record("cuvidCreateVideoParser codec=%d surfaces=%u clock=%u threshold=%u delay=%u "
                        "callbacks=%d ctx=%d",
                        int(parameters->CodecType), parameters->ulMaxNumDecodeSurfaces,
                        parameters->ulClockRate, parameters->ulErrorThreshold,
                        parameters->ulMaxDisplayDelay,
                        int(parameters->pfnSequenceCallback != nullptr)
                            + int(parameters->pfnDecodePicture != nullptr)
                            + int(parameters->pfnDisplayPicture != nullptr),
                        contextId());
    }
    if (failure)
        return CUresult(failure);
    auto *created = new FakeParser;
    // Null parameters give an all-zero copy. Such a parser has no callbacks and accepts packets
    // without doing anything.
    created->parameters = parameters ? *parameters : CUVIDPARSERPARAMS{};
    created->surfaces = created->parameters.ulMaxNumDecodeSurfaces;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().parsers.insert(created);
    }
    *parser = created;
    return CUDA_SUCCESS;
}

CUresult cuvidParseVideoData(CUvideoparser parser, CUVIDSOURCEDATAPACKET *packet)
{
    // Recorded ahead of every check, so rejected packets appear too. The packet must not be null.
    script().record("cuvidParseVideoData flags=%lu size=%lu timestamp=%lld payload=%s", packet->flags,
                    packet->payload_size, packet->timestamp, payloadText(*packet).c_str());
    if (const int failure = script().enter("cuvidParseVideoData"))
        return CUresult(failure);
    if (!isLive(state().parsers, parser))
        return CUDA_ERROR_INVALID_HANDLE;
    FakeParser &fake = *static_cast<FakeParser *>(parser);
    const CUVIDPARSERPARAMS &parameters = fake.parameters;
    // A packet flagged as end of stream is not decoded even if it carries a payload. These cases
    // succeed without any callback.
    if ((packet->flags & CUVID_PKT_ENDOFSTREAM) || packet->payload_size == 0
        || !parameters.pfnSequenceCallback || !parameters.pfnDecodePicture)
        return CUDA_SUCCESS;
    if (!fake.sequenceReported)
        reportSequence(fake);
    // Refusals by the callbacks appear in the record only; the call itself still succeeds.
    decodeAndDisplay(fake, *packet);
    return CUDA_SUCCESS;
}

CUresult cuvidDestroyVideoParser(CUvideoparser parser)
{
    // A scripted failure does not stop the destruction: the parser is deleted and the failure
    // returned at the end. An unknown handle gives CUDA_ERROR_INVALID_HANDLE even then.
    const int failure = script().enter("cuvidDestroyVideoParser");
    script().record("cuvidDestroyVideoParser ctx=%d", contextId());
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // Erasing under the mutex decides who may delete: a second destroy of the same handle
        // finds nothing and returns before the delete.
        if (state().parsers.erase(static_cast<FakeParser *>(parser)) == 0)
            return CUDA_ERROR_INVALID_HANDLE;
    }
    delete static_cast<FakeParser *>(parser);
    return CUresult(failure);
}

CUresult cuvidGetVideoSourceState(CUvideosource)
{
    return CUresult(cudaVideoState_Started);
}

CUresult cuvidCreateDecoder(CUvideodecoder *decoder, CUVIDDECODECREATEINFO *info)
{
    // Written before the scripted failure is checked, so refused requests can be read back too.
    // info must not be null.
    script().record("cuvidCreateDecoder size=%lux%lu surfaces=%lu codec=%d chroma=%d flags=%lu "
                    "depth=%lu format=%d deinterlace=%d target=%lux%lu outputs=%lu lock=%d ctx=%d",
                    info->ulWidth, info->ulHeight, info->ulNumDecodeSurfaces, int(info->CodecType),
                    int(info->ChromaFormat), info->ulCreationFlags, info->bitDepthMinus8,
                    int(info->OutputFormat), int(info->DeinterlaceMode), info->ulTargetWidth,
                    info->ulTargetHeight, info->ulNumOutputSurfaces, int(info->vidLock != nullptr),
                    contextId());
    if (const int failure = script().enter("cuvidCreateDecoder"))
        return CUresult(failure);
    // Only the target size is kept; the coded size and the other settings serve the record alone.
    auto *created = new FakeDecoder{info->ulTargetWidth, info->ulTargetHeight};
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().decoders.insert(created);
    }
    *decoder = created;
    return CUDA_SUCCESS;
}

CUresult cuvidDestroyDecoder(CUvideodecoder decoder)
{
    // As with the parser, a live decoder is deleted even when a failure is scripted, and that
    // failure is then returned.
    const int failure = script().enter("cuvidDestroyDecoder");
    script().record("cuvidDestroyDecoder ctx=%d", contextId());
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().decoders.erase(static_cast<FakeDecoder *>(decoder)) == 0)
            return CUDA_ERROR_INVALID_HANDLE;
    }
    delete static_cast<FakeDecoder *>(decoder);
    return CUresult(failure);
}

CUresult cuvidDecodePicture(CUvideodecoder decoder, CUVIDPICPARAMS *picture)
{
    if (const int failure = script().enter("cuvidDecodePicture"))
        return CUresult(failure);
    // No picture data is looked at; a live decoder and a non-null picture are enough for success.
    if (!isLive(state().decoders, decoder) || !picture)
        return CUDA_ERROR_INVALID_HANDLE;
    return CUDA_SUCCESS;
}

CUresult cuvidMapVideoFrame64(CUvideodecoder decoder, int pictureIndex, unsigned long long *devicePointer,
                              unsigned int *pitch, CUVIDPROCPARAMS *processing)
{
    script().record("cuvidMapVideoFrame64 index=%d progressive=%d second=%d top=%d unpaired=%d "
                    "stream=%d ctx=%d",
                    pictureIndex, processing->progressive_frame, processing->second_field,
                    processing->top_field_first, processing->unpaired_field,
                    int(processing->output_stream != nullptr), contextId());
    if (const int failure = script().enter("cuvidMapVideoFrame64"))
        return CUresult(failure);
    if (!isLive(state().decoders, decoder))
        return CUDA_ERROR_INVALID_HANDLE;
    const auto &fake = *static_cast<FakeDecoder *>(decoder);
    // Rows padded as the hardware pads them.
    const size_t rowPitch = (fake.width + 255) / 256 * 256;
    // The height covers the luma rows plus half as many of interleaved chroma. A 320 by 240 target
    // has a pitch of 575 / 256 * 256 = 512 and takes 512 * 360 = 184320 bytes.
    const size_t bytes = rowPitch * (fake.height + fake.height / 2);
    auto *picture = static_cast<unsigned char *>(std::malloc(bytes));
    if (!picture)
        return CUDA_ERROR_OUT_OF_MEMORY;
    // Fills chroma and row padding at once; the loop then overwrites only the visible luma. At x =
    // 300, y = 10 that gives 320 mod 256 = 64.
    std::memset(picture, 128, bytes);
    for (size_t y = 0; y < fake.height; ++y)
        for (size_t x = 0; x < fake.width; ++x)
            picture[y * rowPitch + x] = static_cast<unsigned char>((x + 2 * y) & 0xff);
    *devicePointer = reinterpret_cast<unsigned long long>(picture);
    *pitch = static_cast<unsigned int>(rowPitch);
    std::lock_guard<std::mutex> lock(state().mutex);
    // Each mapping allocates its own block, even for the same picture index, and this entry is
    // what lets cuvidUnmapVideoFrame64 recognise it.
    state().mapped[*devicePointer] = bytes;
    return CUDA_SUCCESS;
}

CUresult cuvidUnmapVideoFrame64(CUvideodecoder, unsigned long long devicePointer)
{
    script().record("cuvidUnmapVideoFrame64 ctx=%d", contextId());
    // A scripted failure leaves the frame mapped, so it still counts in fakeNvcuvidMappedFrames
    // and can be unmapped later.
    if (const int failure = script().enter("cuvidUnmapVideoFrame64"))
        return CUresult(failure);
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The entry goes before the memory is freed, so unmapping the same pointer twice gives an
        // error instead of a double free.
        if (state().mapped.erase(devicePointer) == 0)
            return CUDA_ERROR_INVALID_VALUE;
    }
    std::free(reinterpret_cast<void *>(devicePointer));
    return CUDA_SUCCESS;
}

// Test controls.

void fakeNvcuvidSetFailure(const char *entry, int result, int skip, int times)
{
    script().setFailure(entry, result, skip, times);
}

// Forgets failures, calls and the record, and restores the default sequence.
void fakeNvcuvidReset()
{
    script().reset();
    // The context probe, live parsers and decoders, and mapped frames are kept.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sequence = Sequence();
}

const char *fakeNvcuvidLog()
{
    return script().log();
}

int fakeNvcuvidCalls(const char *entry)
{
    return script().calls(entry);
}

int fakeNvcuvidMappedFrames()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // Returns to 0 once every mapped frame has been unmapped, which lets a test detect a frame
    // left behind.
    return static_cast<int>(state().mapped.size());
}

int fakeNvcuvidLiveObjects()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return static_cast<int>(state().parsers.size() + state().decoders.size());
}

// What the parser reports as the stream's sequence.
void fakeNvcuvidSetSequence(unsigned int codedWidth, unsigned int codedHeight, int left, int top,
                            int right, int bottom)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sequence = Sequence{codedWidth, codedHeight, left, top, right, bottom};
}

void fakeNvcuvidSetContextProbe(int (*probe)())
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // Null removes the probe, after which the records show ctx=0.
    state().contextProbe = probe;
}

}
