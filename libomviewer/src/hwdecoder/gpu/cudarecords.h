#pragma once

#include "cudatypes.h"

#include <cstddef>

// Our own declarations of the parameter records of the CUDA driver and of NVDEC that the viewer
// library fills in or reads, laid out as the driver's published interface lays them out (64-bit
// Linux), with the published names of the fields it uses. Fields it never touches are kept as
// reserved space of the same size, so that the driver finds every used field at its place.
namespace dllapi::cuda {

constexpr unsigned int CU_STREAM_NON_BLOCKING = 0x1;

enum CUmemorytype : int {
    CU_MEMORYTYPE_HOST = 1,
    CU_MEMORYTYPE_DEVICE = 2,
    CU_MEMORYTYPE_ARRAY = 3,
    CU_MEMORYTYPE_UNIFIED = 4,
};

struct CUDA_MEMCPY2D
{
    size_t srcXInBytes;
    size_t srcY;
    CUmemorytype srcMemoryType;
    const void *srcHost;
    CUdeviceptr srcDevice;
    CUarray srcArray;
    size_t srcPitch;
    size_t dstXInBytes;
    size_t dstY;
    CUmemorytype dstMemoryType;
    void *dstHost;
    CUdeviceptr dstDevice;
    CUarray dstArray;
    size_t dstPitch;
    size_t WidthInBytes;
    size_t Height;
};

enum cudaVideoCodec : int {
    cudaVideoCodec_MPEG1 = 0,
    cudaVideoCodec_MPEG2 = 1,
    cudaVideoCodec_MPEG4 = 2,
    cudaVideoCodec_VC1 = 3,
    cudaVideoCodec_H264 = 4,
    cudaVideoCodec_JPEG = 5,
    cudaVideoCodec_HEVC = 8,
};

enum cudaVideoChromaFormat : int {
    cudaVideoChromaFormat_Monochrome = 0,
    cudaVideoChromaFormat_420 = 1,
    cudaVideoChromaFormat_422 = 2,
    cudaVideoChromaFormat_444 = 3,
};

enum cudaVideoSurfaceFormat : int {
    cudaVideoSurfaceFormat_NV12 = 0,
};

enum cudaVideoDeinterlaceMode : int {
    cudaVideoDeinterlaceMode_Weave = 0,
};

constexpr unsigned long cudaVideoCreate_PreferCUVID = 0x4;

struct CUVIDRECTANGLE16
{
    short left;
    short top;
    short right;
    short bottom;
};

struct CUVIDDECODECREATEINFO
{
    unsigned long ulWidth;
    unsigned long ulHeight;
    unsigned long ulNumDecodeSurfaces;
    cudaVideoCodec CodecType;
    cudaVideoChromaFormat ChromaFormat;
    unsigned long ulCreationFlags;
    unsigned long bitDepthMinus8;
    unsigned long ulIntraDecodeOnly;
    unsigned long ulMaxWidth;
    unsigned long ulMaxHeight;
    unsigned long Reserved1;
    CUVIDRECTANGLE16 display_area;
    cudaVideoSurfaceFormat OutputFormat;
    cudaVideoDeinterlaceMode DeinterlaceMode;
    unsigned long ulTargetWidth;
    unsigned long ulTargetHeight;
    unsigned long ulNumOutputSurfaces;
    CUvideoctxlock vidLock;
    CUVIDRECTANGLE16 target_rect;
    unsigned long Reserved2[5];
};

struct CUVIDEOFORMAT
{
    cudaVideoCodec codec;
    struct
    {
        unsigned int numerator;
        unsigned int denominator;
    } frame_rate;
    unsigned char progressive_sequence;
    unsigned char bit_depth_luma_minus8;
    unsigned char bit_depth_chroma_minus8;
    unsigned char min_num_decode_surfaces;
    unsigned int coded_width;
    unsigned int coded_height;
    struct
    {
        int left;
        int top;
        int right;
        int bottom;
    } display_area;
    cudaVideoChromaFormat chroma_format;
    unsigned int bitrate;
    struct
    {
        int x;
        int y;
    } display_aspect_ratio;
    unsigned char video_signal_description[4];
    unsigned int seqhdr_data_length;
};

struct CUVIDPARSERDISPINFO
{
    int picture_index;
    int progressive_frame;
    int top_field_first;
    int repeat_first_field;
    long long timestamp;
};

struct CUVIDPROCPARAMS
{
    int progressive_frame;
    int second_field;
    int top_field_first;
    int unpaired_field;
    unsigned int reserved_flags;
    unsigned int reserved_zero;
    unsigned long long raw_input_dptr;
    unsigned int raw_input_pitch;
    unsigned int raw_input_format;
    unsigned long long raw_output_dptr;
    unsigned int raw_output_pitch;
    unsigned int Reserved1;
    CUstream output_stream;
    unsigned int Reserved[46];
    void *Reserved2[2];
};

// Packet flags of the parser's input.
constexpr unsigned long CUVID_PKT_ENDOFSTREAM = 0x01;
constexpr unsigned long CUVID_PKT_TIMESTAMP = 0x02;

struct CUVIDSOURCEDATAPACKET
{
    unsigned long flags;
    unsigned long payload_size;
    const unsigned char *payload;
    long long timestamp;
};

// The parser's callbacks; each gets the user data given at creation. The picture parameters
// are the parser's own and are handed to the decoder unread.
using PFNVIDSEQUENCECALLBACK = int (*)(void *userData, CUVIDEOFORMAT *format);
using PFNVIDDECODECALLBACK = int (*)(void *userData, CUVIDPICPARAMS *picture);
using PFNVIDDISPLAYCALLBACK = int (*)(void *userData, CUVIDPARSERDISPINFO *display);

struct CUVIDPARSERPARAMS
{
    cudaVideoCodec CodecType;
    unsigned int ulMaxNumDecodeSurfaces;
    unsigned int ulClockRate;
    unsigned int ulErrorThreshold;
    unsigned int ulMaxDisplayDelay;
    unsigned int bAnnexb : 1;
    unsigned int uReserved : 31;
    unsigned int uReserved1[4];
    void *pUserData;
    PFNVIDSEQUENCECALLBACK pfnSequenceCallback;
    PFNVIDDECODECALLBACK pfnDecodePicture;
    PFNVIDDISPLAYCALLBACK pfnDisplayPicture;
    void *pvReserved2[7];
    void *pExtVideoInfo;
};

} // namespace dllapi::cuda
