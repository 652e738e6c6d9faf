/*
 * Turns compressed packets into ARGB pictures in device memory. DecodeVideoData creates the NVDEC
 * decoder and the parser on demand and hands payloads to the parser, which calls back for the
 * sequence, for each picture to decode and for each picture to show. The display callback maps the
 * decoded surface, converts it into a new allocation, offers that to the output queue and unmaps
 * the surface. Decoder and parser exist as a pair: m_parser is the sign that both are usable.
 * Colour settings and status are reached from outside this path, through atomics and a mutex.
 */
#include "cudavideodecoder.h"

#include "cudaapi.h"
#include "cudacolorconversion.h"
#include "cudacolorconverter.h"
#include "cudacontextpush.h"
#include "cudadecodedframe.h"
#include "cudaerror.h"
#include "cuviddecapi.h"
#include "logger.h"
#include "nvcuvidapi.h"
#include "wallclock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using namespace dllapi::cuda;

// Lines written by a helper on behalf of the named operation.
#define OMV_LOG_AS(function, level, message)                                                       \
    Logger::log(__FILE__, __LINE__, (function), (level), (message))

namespace {

// Same order as m_savedParameterSets, since Flush uses one index for both; the names only go into
// log lines.
const char *const kParameterSetNames[3] = {"VPS", "SPS", "PPS"};

// Whole seconds, the unit in which failures are stamped: 5999999 microseconds still count as
// second 5.
int64_t nowSeconds()
{
    return wallClockMicros() / 1000000;
}

// The numbers cannot be passed straight through: CreateDecoder takes codec 0 as "not set", while
// NVDEC's 0 is MPEG1.
cudaVideoCodec nvdecCodec(int32_t codec)
{
    switch (codec) {
    case VideoCodec::MPEG1: return cudaVideoCodec_MPEG1;
    case VideoCodec::MPEG2: return cudaVideoCodec_MPEG2;
    case VideoCodec::MPEG4: return cudaVideoCodec_MPEG4;
    case VideoCodec::VC1: return cudaVideoCodec_VC1;
    case VideoCodec::H264: return cudaVideoCodec_H264;
    case VideoCodec::H265: return cudaVideoCodec_HEVC;
    case VideoCodec::JPEG: return cudaVideoCodec_JPEG;
    default:
        OMV_LOG_AS("CreateDecoder", 3, "unhandled codec : " + std::to_string(codec));
        return cudaVideoCodec(0);
    }
}

// Mapped for the same reason as the codec: 0 means "not set" in VideoFormat but monochrome to
// NVDEC.
cudaVideoChromaFormat nvdecChroma(int32_t chroma)
{
    switch (chroma) {
    case VideoChroma::Monochrome: return cudaVideoChromaFormat_Monochrome;
    case VideoChroma::YUV420: return cudaVideoChromaFormat_420;
    case VideoChroma::YUV422: return cudaVideoChromaFormat_422;
    case VideoChroma::YUV444: return cudaVideoChromaFormat_444;
    default:
        OMV_LOG_AS("CreateDecoder", 3, "unhandled chroma format : " + std::to_string(chroma));
        return cudaVideoChromaFormat(0);
    }
}

// Data and size are reset together, so emptying a slot twice is harmless: free accepts null. The
// other fields keep their old values, and size 0 alone marks the slot as empty.
void emptySlot(VideoPacket &slot)
{
    free(slot.data);
    slot.data = nullptr;
    slot.size = 0;
}

// Copies packet into slot with a payload of the slot's own; the slot stays empty when that
// payload cannot be had.
void copyInto(VideoPacket &slot, const VideoPacket &packet)
{
    // The old payload goes first, so packet must not be the slot itself.
    emptySlot(slot);
    slot.type = packet.type;
    slot.timestamp = packet.timestamp;
    slot.format = packet.format;
    slot.flags = packet.flags;
    if (!packet.data || packet.size == 0)
        return;
    slot.data = static_cast<uint8_t *>(malloc(packet.size));
    if (!slot.data)
        return;
    memcpy(slot.data, packet.data, packet.size);
    // Set only after the copy, so that a failed allocation leaves size 0 and Flush passes over the
    // slot.
    slot.size = packet.size;
}

} // namespace

// Failures here are logged, not thrown. Without the context lock CreateDecoder refuses to work;
// without the stream m_stream stays null.
CudaVideoDecoder::CudaVideoDecoder(CUcontext context, VideoPacketQueue *videoPackets,
                                   DecodedVideoQueue *decodedVideo, CudaColorConverter *converter)
    : VideoDecoder(videoPackets, decodedVideo), m_context(context),
      m_converter(converter ? converter : &CudaColorConverter::runtime())
{
    CUresult result = cuvidCtxLockCreate(&m_contextLock, m_context);
    if (result != CUDA_SUCCESS) {
        m_contextLock = nullptr;
        OMV_LOG(3, CudaError::text("cuvidCtxLockCreate failed", result));
    }
    // Stays pushed until the constructor returns, because a stream belongs to the context that is
    // current when it is created.
    const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
    result = cuStreamCreate(&m_stream, CU_STREAM_NON_BLOCKING);
    if (result != CUDA_SUCCESS) {
        m_stream = nullptr;
        OMV_LOG(3, CudaError::text("cuStreamCreate failed", result));
    }
}

CudaVideoDecoder::~CudaVideoDecoder()
{
    // The thread has to end before the parser, decoder, stream and lock it works with are
    // destroyed. It cannot be left to the base destructor, by which time the overrides of this
    // class are gone.
    stopThread();
    // The decoder was created with m_contextLock, so it goes before the lock.
    DestroyDecoder();
    if (m_stream) {
        const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
        cuStreamDestroy_v2(m_stream);
    }
    if (m_contextLock)
        cuvidCtxLockDestroy(m_contextLock);
}

int CudaVideoDecoder::decodeSurfaces(int32_t codec, int32_t width, int32_t height)
{
    // H.264 streams get 20 surfaces whatever their size; the other codecs apart from H.265 get 8.
    if (codec == VideoCodec::H264)
        return 20;
    if (codec != VideoCodec::H265)
        return 8;
    // The decoded-picture buffer of the highest H.265 level, capped at 16 pictures, plus 4.
    const int64_t area = int64_t(width) * height;
    // The limits are a quarter, a half and three quarters of 35651584 luma samples, which allow
    // 16, 12 and 8 pictures, and 6 above that. So 3840x2160 (8294400) gives 16 + 4 = 20, 5120x2880
    // (14745600) gives 12 + 4 = 16, and 7680x4320 (33177600) gives 6 + 4 = 10.
    if (area <= 8912896)
        return 20;
    if (area <= 17825792)
        return 16;
    if (area <= 26738688)
        return 12;
    return 10;
}

// Reports success only through m_parser, which the caller tests afterwards. Both handles are
// expected to be null on entry, since they are overwritten.
void CudaVideoDecoder::CreateDecoder()
{
    // Limits retries after a failure: one stamped in second 100 blocks attempts while the clock
    // still reads 100, and the first packet in second 101 tries again. Failures stamped by the
    // picture callbacks count too.
    if (nowSeconds() == lastFailureTime())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_parametersMutex);
        // Cleared first, so that statusText shows 0 surfaces when one of the checks below ends the
        // attempt.
        m_createInfo = {};
    }
    if (!m_contextLock) {
        OMV_LOG(3, "cannot create decoder, cuda video context lock not set");
        return;
    }
    const VideoFormat format = videoFormat();
    // A zero in one of these fields means that the format is not known yet. No failure is stamped,
    // so the next packet may try again at once.
    if (format.codedWidth == 0 || format.codedHeight == 0 || format.codec == 0 || format.chroma == 0) {
        OMV_LOG(3, "cannot create decoder, video format not set");
        return;
    }

    CUVIDDECODECREATEINFO info{};
    info.CodecType = nvdecCodec(format.codec);
    info.ChromaFormat = nvdecChroma(format.chroma);
    const int surfaces = decodeSurfaces(format.codec, format.codedWidth, format.codedHeight);
    OMV_LOG(1, "video codec type : " + std::to_string(info.CodecType) + ", chroma format : "
                   + std::to_string(info.ChromaFormat) + ", decode surfaces : "
                   + std::to_string(surfaces));
    // Going through uint32_t keeps the 64-bit unsigned long from being filled by sign extension.
    const auto width = static_cast<unsigned long>(static_cast<uint32_t>(format.codedWidth));
    const auto height = static_cast<unsigned long>(static_cast<uint32_t>(format.codedHeight));
    info.ulWidth = width;
    info.ulHeight = height;
    info.ulNumDecodeSurfaces = static_cast<unsigned long>(surfaces);
    info.ulCreationFlags = cudaVideoCreate_PreferCUVID;
    info.bitDepthMinus8 = 0;
    info.OutputFormat = cudaVideoSurfaceFormat_NV12;
    info.DeinterlaceMode = cudaVideoDeinterlaceMode_Weave;
    // Same size as the coded picture, so NVDEC does not scale and the display callback can use the
    // coded size for its output.
    info.ulTargetWidth = width;
    info.ulTargetHeight = height;
    // One is enough because HandlePictureDisplay unmaps each surface before it returns.
    info.ulNumOutputSurfaces = 1;
    info.vidLock = m_contextLock;
    {
        const std::lock_guard<std::mutex> lock(m_parametersMutex);
        // Stored before the driver is called, so the status shows the attempted values even if
        // creation fails. HandleVideoSequence later reads the surface count from here.
        m_createInfo = info;
    }

    CUresult result;
    {
        const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
        // Called without m_parametersMutex held, so that statusText does not have to wait for the
        // driver.
        result = cuvidCreateDecoder(&m_decoder, &info);
    }
    if (result != CUDA_SUCCESS) {
        OMV_LOG(3, CudaError::text("cuvidCreateDecoder() error", result));
        m_decoder = nullptr;
        setLastFailure(nowSeconds(), "create decoder error");
        return;
    }

    CUVIDPARSERPARAMS parameters{};
    parameters.CodecType = info.CodecType;
    // Only a starting value: the return value of HandleVideoSequence replaces it with the
    // decoder's surface count.
    parameters.ulMaxNumDecodeSurfaces = 4;
    parameters.ulClockRate = 1000000; // timestamps in microseconds
    parameters.ulErrorThreshold = 100;
    // No extra delay: the parser hands out a picture for display as soon as the output order
    // allows.
    parameters.ulMaxDisplayDelay = 0;
    // The static callbacks cast this pointer back, so the object must outlive the parser.
    parameters.pUserData = this;
    parameters.pfnSequenceCallback = &CudaVideoDecoder::HandleVideoSequence;
    parameters.pfnDecodePicture = &CudaVideoDecoder::HandlePictureDecode;
    parameters.pfnDisplayPicture = &CudaVideoDecoder::HandlePictureDisplay;
    {
        const std::lock_guard<std::mutex> lock(m_parametersMutex);
        m_parserParams = parameters;
    }
    {
        const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
        result = cuvidCreateVideoParser(&m_parser, &parameters);
    }
    if (result == CUDA_SUCCESS) {
        // Zero means "no failure"; it is cleared only when both decoder and parser exist.
        setLastFailureTime(0);
        return;
    }
    OMV_LOG(3, CudaError::text("cuvidCreateVideoParser() error", result));
    m_parser = nullptr;
    // A decoder without a parser must not stay behind: DecodeVideoData looks only at m_parser, so
    // the next attempt would overwrite m_decoder and leak it.
    DestroyDecoder();
    setLastFailure(nowSeconds(), "create parser error");
}

// The parser goes first, because its callbacks use m_decoder. Each handle is nulled even when the
// driver reports an error, so a second call does nothing and a new pair can be created.
void CudaVideoDecoder::DestroyDecoder()
{
    if (m_parser) {
        CUresult result;
        {
            const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
            result = cuvidDestroyVideoParser(m_parser);
        }
        if (result != CUDA_SUCCESS)
            OMV_LOG(3, CudaError::text("cuvidDestroyVideoParser() error", result));
        m_parser = nullptr;
    }
    if (m_decoder) {
        CUresult result;
        {
            const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
            result = cuvidDestroyDecoder(m_decoder);
        }
        if (result != CUDA_SUCCESS)
            OMV_LOG(3, CudaError::text("cuvidDestroyDecoder() error", result));
        m_decoder = nullptr;
    }
}

void CudaVideoDecoder::DecodeVideoData(const VideoPacket &packet)
{
    // Created on the first packet, and again after a failure; a packet that arrives while creation
    // fails is dropped.
    if (!m_parser) {
        CreateDecoder();
        if (!m_parser)
            return;
    }
    // Only noted here. Decoding can restart only at an intra picture, so packets before the next
    // one are still parsed as usual.
    if (packet.flags & (PacketFlag::FlushDrain | PacketFlag::FlushRepeat))
        m_flushPending = true;
    // Saved before the flush test, so that a packet carrying both parameter sets and an intra
    // picture is replayed with its own sets and not with older ones.
    if (packet.flags & PacketFlag::ParameterSets)
        SaveParameterSets(packet);
    if (m_flushPending && (packet.flags & PacketFlag::Intra)) {
        Flush(packet);
        return;
    }
    Parse(packet.data, packet.size, packet, "cuvidParseVideoData() error");
}

void CudaVideoDecoder::SaveParameterSets(const VideoPacket &packet)
{
    // The packet holds every parameter set of the stream, so it alone is replayed after a flush.
    OMV_LOG_AS("DecodeVideoData", 1, "reset saved VPS/SPS/PPS");
    // Slot 0 serves for the whole packet, so the flush log calls it VPS whatever sets it contains.
    copyInto(m_savedParameterSets[0], packet);
    // Emptied so that Flush cannot replay sets left from an earlier stream after the new ones.
    emptySlot(m_savedParameterSets[1]);
    emptySlot(m_savedParameterSets[2]);
}

void CudaVideoDecoder::Flush(const VideoPacket &packet)
{
    OMV_LOG_AS("DecodeVideoData", 1, "flush cuda decoder");
    m_flushPending = false;

    // An end-of-stream packet without payload makes the parser give out the pictures it still
    // holds, so the display callback may run inside this call. An error is only logged and the
    // replay below goes on.
    CUVIDSOURCEDATAPACKET endOfStream{};
    endOfStream.flags = CUVID_PKT_ENDOFSTREAM;
    const CUresult result = cuvidParseVideoData(m_parser, &endOfStream);
    if (result != CUDA_SUCCESS)
        OMV_LOG_AS("DecodeVideoData", 3,
                   CudaError::text("cuvidParseVideoData() error on flush", result));

    for (int i = 0; i < 3; ++i) {
        const VideoPacket &slot = m_savedParameterSets[i];
        if (slot.size == 0)
            continue;
        const std::string name = kParameterSetNames[i];
        OMV_LOG_AS("DecodeVideoData", 1, "sending saved " + name);
        // The payload is the saved one but the timing is that of the current packet, as the saved
        // timestamp belongs to an earlier moment.
        Parse(slot.data, slot.size, packet, (name + " cuvidParseVideoData() error").c_str());
    }
    for (int i = 0; i < FlushRepetitions; ++i)
        Parse(packet.data, packet.size, packet, "cuvidParseVideoData() error");
}

void CudaVideoDecoder::Parse(const uint8_t *payload, uint64_t size, const VideoPacket &timing,
                             const char *errorPrefix)
{
    const bool hasTimestamp = timing.flags & PacketFlag::HasTimestamp;
    // Zeroed first, so that no flag or field is passed on by accident. Without the timestamp flag
    // the parser does not take the 0 below as a time.
    CUVIDSOURCEDATAPACKET data{};
    data.flags = hasTimestamp ? CUVID_PKT_TIMESTAMP : 0;
    data.payload_size = static_cast<unsigned long>(size);
    data.payload = payload;
    data.timestamp = hasTimestamp ? timing.timestamp : 0;
    const CUresult result = cuvidParseVideoData(m_parser, &data);
    if (result != CUDA_SUCCESS)
        OMV_LOG_AS("DecodeVideoData", 3, CudaError::text(errorPrefix, result));
}

// The parser takes plain function pointers, so this and the next two functions recover the object
// from the user data and forward to the member of the same name.
int CudaVideoDecoder::HandleVideoSequence(void *userData, CUVIDEOFORMAT *format)
{
    return static_cast<CudaVideoDecoder *>(userData)->HandleVideoSequence(*format);
}

int CudaVideoDecoder::HandlePictureDecode(void *userData, CUVIDPICPARAMS *picture)
{
    return static_cast<CudaVideoDecoder *>(userData)->HandlePictureDecode(picture);
}

int CudaVideoDecoder::HandlePictureDisplay(void *userData, CUVIDPARSERDISPINFO *display)
{
    static_cast<CudaVideoDecoder *>(userData)->HandlePictureDisplay(*display);
    // Success even when the picture was skipped or could not be mapped, so that one lost picture
    // does not count as a parser failure. The decode callback, in contrast, passes its 0 on.
    return 1;
}

int CudaVideoDecoder::HandleVideoSequence(const CUVIDEOFORMAT &format)
{
    // The visible part of the coded picture: a coded height of 1088 with top 0 and bottom 1080
    // gives 1080. It travels with each frame, while the pixels keep the coded size.
    m_displayWidth = format.display_area.right - format.display_area.left;
    m_displayHeight = format.display_area.bottom - format.display_area.top;
    // The parser may use as many surfaces as the decoder has: with fewer it would hand out a
    // picture index again while that picture is still a reference.
    return static_cast<int>(m_createInfo.ulNumDecodeSurfaces);
}

int CudaVideoDecoder::HandlePictureDecode(CUVIDPICPARAMS *picture)
{
    // Returning 0 tells the parser that the picture failed, so a stopping decoder takes on no more
    // work.
    if (!m_running)
        return 0;
    const CUresult result = cuvidDecodePicture(m_decoder, picture);
    if (result != CUDA_SUCCESS) {
        OMV_LOG(3, CudaError::text("cuvidDecodePicture() error", result));
        setLastFailureTime(nowSeconds());
        return 0;
    }
    return 1;
}

// Pictures with timestamp 0 are skipped, so 0 never reaches the queue as a time.
void CudaVideoDecoder::HandlePictureDisplay(const CUVIDPARSERDISPINFO &display)
{
    // A full queue skips the picture before any device memory is touched.
    if (display.timestamp == 0 || !m_running || !m_decodedVideo->IsEnabled()
        || m_decodedVideo->Count() >= m_decodedVideo->Capacity())
        return;

    CUVIDPROCPARAMS processing{};
    processing.progressive_frame = display.progressive_frame;
    processing.top_field_first = display.top_field_first;
    // Maps the repeat count to NVDEC's field values: 0 gives second_field 1, 1 gives 2, and -1, an
    // unpaired field, gives 0 with unpaired_field set to 1.
    processing.second_field = display.repeat_first_field + 1;
    processing.unpaired_field = display.repeat_first_field < 0 ? 1 : 0;
    processing.output_stream = m_stream;
    unsigned long long source = 0;
    unsigned int sourcePitch = 0;
    // Once this succeeds, the only output surface is in use until the unmap at the end. Each later
    // branch must therefore reach that call; a return in between would block the following
    // pictures.
    CUresult result = cuvidMapVideoFrame64(m_decoder, display.picture_index, &source, &sourcePitch,
                                           &processing);
    if (result != CUDA_SUCCESS) {
        setLastFailureTime(nowSeconds());
        OMV_LOG(3, "cuvid map frame error : " + std::to_string(int(result)));
        return;
    }

    {
        const CudaContextPush push(m_context, __FILE__, __LINE__, __func__);
        const VideoFormat format = videoFormat();
        const int32_t width = format.codedWidth;
        const int32_t height = format.codedHeight;
        // Four bytes per ARGB pixel on the coded size: 1920x1088 needs 8355840 bytes.
        const int32_t size = width * height * 4;
        CUdeviceptr pixels = 0;
        // Each picture gets memory of its own, because the mapped surface goes back to NVDEC while
        // the frame waits in the queue. Until a frame takes them over, the pixels have no owner
        // and must be freed here.
        result = cuMemAlloc_v2(&pixels, static_cast<size_t>(static_cast<uint32_t>(size)));
        if (result != CUDA_SUCCESS) {
            setLastFailureTime(nowSeconds());
            OMV_LOG(3, CudaError::text("cuMemAlloc()", result));
        } else {
            // The pitch is exactly width * 4, without padding, so the display can copy the picture
            // as one block.
            PostProcessFrame(source, sourcePitch, pixels, static_cast<unsigned int>(width) * 4, width,
                             height);
            // The 5 ms pause comes before the second look at the queue, which gives the reader a
            // chance to make room.
            if (m_decodedVideo->IsEnabled() && m_decodedVideo->DequeueAlternate() > 0)
                sleepMicros(5000);
            // Checked again because the queue may have changed during the conversion and the
            // pause.
            if (m_decodedVideo->Count() < m_decodedVideo->Capacity()) {
                // With nothrow a failed allocation gives null instead of an exception, which would
                // pass through the parser's C code and skip the unmap.
                std::unique_ptr<DecodedVideoFrame> frame(
                    new (std::nothrow) CudaDecodedFrame(m_context, pixels, size, display.timestamp,
                                                        width, height, m_displayWidth,
                                                        m_displayHeight));
                if (frame) {
                    // A refused frame frees its pixels as it goes.
                    EnqueuePicture(frame);
                } else {
                    cuMemFree_v2(pixels);
                    OMV_LOG(3, "cannot allocate cuda decoded frame");
                }
            } else {
                cuMemFree_v2(pixels);
                OMV_LOG(1, "Output queue full, dropping CUDA frame to prevent memory leak");
            }
        }
    }
    cuvidUnmapVideoFrame64(m_decoder, source);
}

void CudaVideoDecoder::PostProcessFrame(CUdeviceptr source, unsigned int sourcePitch,
                                        CUdeviceptr destination, unsigned int destinationPitch,
                                        int32_t width, int32_t height)
{
    // Cleared before the standard is read, so that a change made meanwhile is seen next time.
    if (m_matrixDirty.exchange(false)) {
        float matrix[9] = {};
        computeHueColorMatrix(m_colorStandard, matrix, 0.0f);
        m_converter->uploadMatrix(matrix);
    }
    // Runs on m_stream, the stream also given to the mapping. An error is logged and not returned,
    // so the caller goes on to queue the picture.
    const int result = m_converter->convert(
        reinterpret_cast<unsigned int *>(source), sourcePitch,
        reinterpret_cast<unsigned int *>(destination), destinationPitch,
        static_cast<unsigned int>(width), static_cast<unsigned int>(height), m_stream, m_color);
    if (result != 0)
        OMV_LOG(3, "cudaLaunchNV12toARGB error (" + std::to_string(result)
                       + ") : " + m_converter->errorText(result));
}

void CudaVideoDecoder::changeColorSpace()
{
    // Starting from 0 the steps are 1 (ITU-601), 2 (black and white) and 0 again (ITU-709).
    const int32_t index = (m_colorSpaceIndex + 1) % 3;
    m_colorSpaceIndex = index;
    switch (index) {
    case 1:
        m_colorStandard = kColorStandardItu601;
        m_color = true;
        break;
    case 2:
        // The standard is left as it was; the next step sets it again.
        m_color = false;
        break;
    default:
        m_colorStandard = kColorStandardItu709;
        m_color = true;
        break;
    }
    // Set last: a decoding thread that sees the flag then also sees the new standard. The other
    // way round it could clear the flag and keep the old matrix.
    m_matrixDirty = true;
}

std::string CudaVideoDecoder::statusText() const
{
    std::string text = "CudaVideoDecoder: ";
    text += m_running ? "running" : "stopped";
    if (m_running) {
        const int64_t failureTime = lastFailureTime();
        if (failureTime != 0)
            text += " last failure=" + std::to_string(failureTime) + " (" + lastFailureText() + ")";
        text += VideoDecoder::statusText();
    }
    // Copied out under the lock and formatted afterwards, so that the decoding thread is not held
    // up by string building.
    unsigned long decodeSurfaces;
    unsigned long outputSurfaces;
    unsigned int displayDelay;
    {
        const std::lock_guard<std::mutex> lock(m_parametersMutex);
        decodeSurfaces = m_createInfo.ulNumDecodeSurfaces;
        outputSurfaces = m_createInfo.ulNumOutputSurfaces;
        displayDelay = m_parserParams.ulMaxDisplayDelay;
    }
    text += "\n     decode_surfaces=" + std::to_string(decodeSurfaces)
        + " output_surfaces=" + std::to_string(outputSurfaces);
    text += "\n     max_display_delay=" + std::to_string(displayDelay);
    text += "\n     colorspace = ";
    // Tested before the standard, which still holds the previous choice in black and white.
    if (!m_color)
        text += "B&W";
    else if (m_colorStandard == kColorStandardItu601)
        text += "ITU601 (SD)";
    else
        text += "ITU709 (HD)";
    return text;
}
