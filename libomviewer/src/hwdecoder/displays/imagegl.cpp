/*
 * Holds one picture in OpenGL textures and draws it as a rectangle with contrast and brightness.
 * Create makes the objects and Release deletes them; between the two, pixels arrive either
 * directly, through Upload, UploadPlanes or Fill, or through a pixel buffer that Map exposes and
 * Unmap hands back. The buffer route only sets m_needsUpload, and the next Draw copies the buffer
 * into the texture. m_hasPicture keeps Draw from showing a texture that was never filled. A
 * picture is either BGRA in one texture or planar in three, each kind with its own shader program,
 * shared by all images of a context.
 */
#include "imagegl.h"

#include "cudaapi.h"
#include "cudaerror.h"
#include "logger.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include <cstring>
#include <vector>

using namespace dllapi::cuda;

namespace {

// The driver may discard the buffer's content on every mapping: each frame overwrites it all.
constexpr unsigned int RegisterWriteDiscard = 2;

// Used with both fragment shaders. Locations 0 and 1 must match the attribute numbers set in
// Create, and the coordinates stay in pixels because rectangle textures are not addressed from 0
// to 1.
const char *const VertexShader = R"(
        #version 330 core
        layout(location = 0) in vec3 vertexPosition;  // Vertex position
        layout(location = 1) in vec2 vertexUV;        // Texture coordinates, in pixels
        out vec2 UV;
        uniform mat4 mvpMatrix;                        // Model-view-projection matrix
        
        void main() {
            gl_Position = mvpMatrix * vec4(vertexPosition, 1.0);
            UV = vertexUV;
        }
    )";

// Contrast multiplies first and brightness is added after, to the colours only. Uploading as
// GL_BGRA already puts the channels in order, so nothing is swapped here.
const char *const FragmentShader = R"(
        #version 330 core
        in vec2 UV;
        out vec4 color;
        uniform sampler2DRect image;          // Rectangle texture
        uniform float contrast;               // Contrast factor
        uniform float brightness;             // Brightness offset
        
        void main() {
            vec4 texColor = texture(image, UV);
            color = texColor * contrast + vec4(brightness, brightness, brightness, 0.0);
        }
    )";

// The planes of a limited-range BT.601 picture, converted as the decoder's scaler converts to
// BGRA, so that both kinds of picture show the same colours. Chroma has half the resolution:
// the pixel's own coordinate halved picks its chroma sample.
const char *const PlanarFragmentShader = R"(
        #version 330 core
        in vec2 UV;
        out vec4 color;
        uniform sampler2DRect planeY;
        uniform sampler2DRect planeU;
        uniform sampler2DRect planeV;
        uniform float contrast;
        uniform float brightness;

        void main() {
            float y = 1.164384 * (texture(planeY, UV).r - 0.062745);
            float u = texture(planeU, UV * 0.5).r - 0.501961;
            float v = texture(planeV, UV * 0.5).r - 0.501961;
            vec3 rgb = vec3(y + 1.596027 * v, y - 0.391762 * u - 0.812968 * v, y + 2.017232 * u);
            color = vec4(clamp(rgb, 0.0, 1.0) * contrast + vec3(brightness), 1.0);
        }
    )";

// These names are the keys under which contextProgram finds a program again, so they must differ:
// with equal names a planar image could be given the BGRA program.
const QString BgraProgramName = QStringLiteral("ImageGL program");
const QString PlanarProgramName = QStringLiteral("ImageGL planar program");

// Rounds up so that an odd last column or row still has a chroma sample: 1920 and 1919 both give
// 960, whereas plain halving would give 959 for the latter.
int chromaSize(uint32_t size)
{
    return int((size + 1) / 2);
}

} // namespace

ImageGL::~ImageGL()
{
    Release();
}

// Takes a fresh or released image, since the names of existing objects are overwritten here.
// Without functions only the sizes and flags are set. The context must be current, as the objects
// and the shader program belong to it.
void ImageGL::Create(uint32_t width, uint32_t height, uint32_t displayWidth, uint32_t displayHeight,
                     QOpenGLExtraFunctions *functions, bool usesCuda, CUstream cudaStream)
{
    m_width = width;
    m_height = height;
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
    m_functions = functions;
    // Four bytes a pixel, widened to 64 bits before multiplying: 1920x1080 gives 8294400 bytes.
    m_bufferSize = uint64_t(width) * height * 4;
    m_contrast = 1.0;
    m_brightness = 0.0;
    m_needsUpload = false;
    m_hasPicture = false;
    m_usesCuda = usesCuda;
    m_cudaStream = cudaStream;
    m_cudaRegistered = false;
    m_cudaResource = nullptr;
    if (!m_functions)
        return;
    QOpenGLExtraFunctions *f = m_functions;

    // Only CUDA needs the pixel buffer from the start; Map makes one on demand otherwise.
    if (m_usesCuda) {
        // The buffer needs its storage before CUDA can register it, hence glBufferData ahead of
        // RegisterAsCudaResource.
        f->glGenBuffers(1, &m_pixelBuffer);
        f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pixelBuffer);
        f->glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(m_bufferSize), nullptr, GL_STREAM_DRAW);
        f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        RegisterAsCudaResource();
    }

    f->glGenTextures(1, &m_texture);
    CreateTexture(GL_LINEAR, GL_LINEAR);

    f->glGenVertexArrays(1, &m_vertexArray);
    f->glBindVertexArray(m_vertexArray);
    f->glGenBuffers(1, &m_vertexBuffer);
    f->glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // Texture coordinates in pixels; row 0 of the picture is drawn at the top.
    const float w = float(width);
    const float h = float(height);
    const float vertices[] = {
        -1, -1, 0, 0, h, //
        1,  -1, 0, w, h, //
        1,  1,  0, w, 0, //
        -1, -1, 0, 0, h, //
        1,  1,  0, w, 0, //
        -1, 1,  0, 0, 0,
    };
    f->glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    // A vertex is five floats, so the stride is 20 bytes, and the texture coordinates start after
    // three position floats, at byte 12. The vertex array remembers this layout, so Draw only has
    // to bind it.
    f->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void *>(0));
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void *>(12));
    f->glEnableVertexAttribArray(1);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glBindVertexArray(0);

    CreateShaders();
}

// Allocates new storage with undefined content, so a picture already uploaded is lost; call it
// before filling the image. Rectangle textures have no mipmaps and cannot repeat, which leaves
// plain filters and clamping. The texture stays bound on return.
void ImageGL::CreateTexture(GLint minFilter, GLint magFilter)
{
    QOpenGLExtraFunctions *f = m_functions;
    f->glBindTexture(GL_TEXTURE_RECTANGLE, m_texture);
    f->glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, GLsizei(m_width), GLsizei(m_height), 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, minFilter);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, magFilter);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Turns an image made by Create into a planar one: the existing texture is reallocated with one
// byte a pixel for luma, two more are added for chroma, and the program is switched. Does nothing
// before Create has made the texture.
void ImageGL::CreatePlanarTextures()
{
    if (!m_functions || !m_texture)
        return;
    QOpenGLExtraFunctions *f = m_functions;
    // The two names are made and deleted as a pair, so testing the first is enough.
    if (!m_chromaTextures[0])
        f->glGenTextures(2, m_chromaTextures);
    createPlaneTexture(m_texture, int(m_width), int(m_height));
    createPlaneTexture(m_chromaTextures[0], chromaSize(m_width), chromaSize(m_height));
    createPlaneTexture(m_chromaTextures[1], chromaSize(m_width), chromaSize(m_height));
    f->glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    m_program = contextProgram(PlanarProgramName, PlanarFragmentShader);
    // The reallocated planes have no defined content until the next Fill or UploadPlanes.
    m_hasPicture = false;
}

void ImageGL::createPlaneTexture(GLuint texture, int width, int height)
{
    QOpenGLExtraFunctions *f = m_functions;
    f->glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    f->glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE,
                    nullptr);
    // Nearest sampling fits the halved chroma coordinate: pixels 2 and 3 have their centres at 2.5
    // and 3.5, which become 1.25 and 1.75, and both read chroma sample 1.
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void ImageGL::CreateShaders()
{
    m_program = contextProgram(BgraProgramName, FragmentShader);
}

// Returns null without a current context or when the program does not build. The context owns the
// result as its QObject parent, so an image must not delete it.
QOpenGLShaderProgram *ImageGL::contextProgram(const QString &name, const char *fragmentShader)
{
    // One program per context, kept by the context (and gone with it): every picture of every
    // viewer drawing there uses it, instead of compiling its own.
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    // A program that failed to build is found here as well, unlinked, so the failure is logged
    // once per context and not compiled again for every image.
    if (auto *program = context->findChild<QOpenGLShaderProgram *>(name, Qt::FindDirectChildrenOnly))
        return program->isLinked() ? program : nullptr;
    auto *program = new QOpenGLShaderProgram(context);
    program->setObjectName(name);
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, VertexShader)
        || !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader)
        || !program->link()) {
        OMV_LOG(3, "shader program error: " + program->log().toStdString());
        return nullptr;
    }
    return program;
}

// Lets CUDA write into the pixel buffer. A second call does nothing; on failure the resource stays
// null, and IsCudaReady, Map and Unmap go by that.
void ImageGL::RegisterAsCudaResource()
{
    if (!m_pixelBuffer || m_cudaRegistered)
        return;
    const CUresult result = cuGraphicsGLRegisterBuffer(&m_cudaResource, m_pixelBuffer, RegisterWriteDiscard);
    m_cudaRegistered = result == CUDA_SUCCESS;
    if (!m_cudaRegistered) {
        m_cudaResource = nullptr;
        OMV_LOG(3, CudaError::text("CUDA registration of the pixel buffer failed: "
                                   "cuGraphicsGLRegisterBuffer() error",
                                   result));
    }
}

void ImageGL::UnregisterAsCudaResource()
{
    if (!m_cudaRegistered)
        return;
    const CUresult result = cuGraphicsUnregisterResource(m_cudaResource);
    if (result != CUDA_SUCCESS) {
        OMV_LOG(3, CudaError::text("Release of the CUDA resource failed: "
                                   "cuGraphicsUnregisterResource() error",
                                   result));
        return;
    }
    m_cudaResource = nullptr;
    m_cudaRegistered = false;
}

// An image that does not use CUDA counts as ready, since it needs no registration.
bool ImageGL::IsCudaReady() const
{
    return !m_usesCuda || (m_cudaRegistered && m_cudaResource);
}

void ImageGL::Release()
{
    // The registration refers to the pixel buffer, so it has to end before the buffer is deleted.
    if (m_usesCuda)
        UnregisterAsCudaResource();
    if (m_functions) {
        QOpenGLExtraFunctions *f = m_functions;
        if (m_pixelBuffer)
            f->glDeleteBuffers(1, &m_pixelBuffer);
        if (m_texture)
            f->glDeleteTextures(1, &m_texture);
        if (m_chromaTextures[0])
            f->glDeleteTextures(2, m_chromaTextures);
        if (m_vertexBuffer)
            f->glDeleteBuffers(1, &m_vertexBuffer);
        if (m_vertexArray)
            f->glDeleteVertexArrays(1, &m_vertexArray);
    }
    // Zeroed names make a second Release harmless, such as the destructor's after an explicit
    // call. The program is only forgotten, because the context owns it and other images may be
    // using it.
    m_pixelBuffer = m_texture = m_vertexBuffer = m_vertexArray = 0;
    m_chromaTextures[0] = m_chromaTextures[1] = 0;
    m_program = nullptr;
}

// Gives the caller memory to write a whole picture into; pointer stays null when there is none. A
// successful Map must be followed by Unmap, which makes Draw pick the pixels up.
void ImageGL::Map(void *&pointer, uint64_t &size, bool &failed)
{
    pointer = nullptr;
    size = 0;
    failed = false;
    if (m_usesCuda) {
        if (!m_cudaRegistered || !m_cudaResource)
            return;
        CUresult result = cuGraphicsMapResources(1, &m_cudaResource, m_cudaStream);
        if (result != CUDA_SUCCESS) {
            failed = true;
            OMV_LOG(3, CudaError::text("cuGraphicsMapResources() error", result));
            return;
        }
        CUdeviceptr device = 0;
        size_t mappedSize = 0;
        result = cuGraphicsResourceGetMappedPointer_v2(&device, &mappedSize, m_cudaResource);
        if (result != CUDA_SUCCESS) {
            OMV_LOG(3, CudaError::text("cuGraphicsResourceGetMappedPointer() error", result));
            return;
        }
        // This is a CUDA device address in pointer form: it may be passed to CUDA copies but not
        // read or written by the CPU.
        pointer = reinterpret_cast<void *>(device);
        size = mappedSize;
        return;
    }
    if (!m_functions)
        return;
    QOpenGLExtraFunctions *f = m_functions;
    if (!m_pixelBuffer)
        f->glGenBuffers(1, &m_pixelBuffer);
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pixelBuffer);
    // Orphaned, invalidated and unsynchronised: the driver never waits for the last upload.
    f->glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(m_bufferSize), nullptr, GL_STREAM_DRAW);
    pointer = f->glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, GLsizeiptr(m_bufferSize),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT
                                      | GL_MAP_UNSYNCHRONIZED_BIT);
    if (pointer) {
        size = m_bufferSize;
        return;
    }
    // On success the buffer stays bound until Unmap. Here no Unmap will follow, and a buffer left
    // bound would make later uploads take their memory pointers for offsets into it.
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    OMV_LOG(3, "glMapBufferRange failed - GPU may be out of memory");
}

// Ends the writing begun by Map. The texture still shows the old picture afterwards; only the next
// Draw replaces it.
void ImageGL::Unmap()
{
    if (m_usesCuda) {
        if (!m_cudaRegistered || !m_cudaResource)
            return;
        const CUresult result = cuGraphicsUnmapResources(1, &m_cudaResource, m_cudaStream);
        if (result != CUDA_SUCCESS)
            OMV_LOG(3, CudaError::text("Unmapping of the CUDA resource failed: cuGraphicsUnmapResources() error", result));
        // The copies queued on the stream must have landed before OpenGL uploads the buffer.
        cuStreamSynchronize(m_cudaStream);
        m_needsUpload = true;
        return;
    }
    if (!m_functions || !m_pixelBuffer)
        return;
    QOpenGLExtraFunctions *f = m_functions;
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pixelBuffer);
    f->glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_needsUpload = true;
}

// Gives the image an even content so that it can be drawn before its first frame. Without CUDA the
// textures are written at once; with CUDA the buffer is filled and Draw uploads it.
void ImageGL::Fill(bool &failed, uint8_t value)
{
    if (m_usesCuda) {
        FillCuda(failed, value);
        return;
    }
    failed = !m_functions || !m_texture;
    if (failed)
        return;
    if (isPlanar()) {
        // The value as luma, no colour: a grey of that brightness.
        const std::vector<uint8_t> luma(m_width, value);
        // 128 / 255 is 0.501961, just what the planar shader subtracts from u and v. Both become
        // zero, leaving red, green and blue equal.
        const std::vector<uint8_t> chroma(size_t(chromaSize(m_width)), 128);
        for (uint32_t y = 0; y < m_height; ++y)
            uploadPlane(m_texture, luma.data(), 0, int(m_width), int(y), 1);
        for (int y = 0; y < chromaSize(m_height); ++y) {
            uploadPlane(m_chromaTextures[0], chroma.data(), 0, chromaSize(m_width), y, 1);
            uploadPlane(m_chromaTextures[1], chroma.data(), 0, chromaSize(m_width), y, 1);
        }
        m_needsUpload = false;
        m_hasPicture = true;
        return;
    }
    // One row of the value, uploaded into every row of the texture.
    const std::vector<uint8_t> row(size_t(m_width) * 4, value);
    for (uint32_t y = 0; y < m_height; ++y)
        upload(row.data(), 0, int(y), 1);
    // The texture is already up to date; a pending upload left set would make Draw overwrite it
    // from the pixel buffer.
    m_needsUpload = false;
    m_hasPicture = true;
}

// Takes BGRA rows from ordinary memory, rowLength being in bytes and possibly padded: a 1920 pixel
// row needs at least 7680, and 7936 is passed on as 1984 pixels. Unsuitable input, or a planar
// image, is ignored and the previous picture stays.
void ImageGL::Upload(const uint8_t *pixels, int rowLength)
{
    if (!m_functions || !m_texture || isPlanar() || !pixels || rowLength < int(m_width) * 4)
        return;
    upload(pixels, rowLength / 4, 0, int(m_height));
    m_needsUpload = false;
    m_hasPicture = true;
}

// The planar counterpart of Upload, in the order Y, U, V. One sample is one byte, so row lengths
// serve as pixel counts; a picture 641 wide needs 641 bytes a luma row and 321 a chroma row. The
// checks come before the first upload, so a rejected picture never replaces only some of the
// planes.
void ImageGL::UploadPlanes(const uint8_t *const planes[3], const int rowLengths[3])
{
    if (!m_functions || !isPlanar() || !planes[0] || !planes[1] || !planes[2]
        || rowLengths[0] < int(m_width) || rowLengths[1] < chromaSize(m_width)
        || rowLengths[2] < chromaSize(m_width))
        return;
    uploadPlane(m_texture, planes[0], rowLengths[0], int(m_width), 0, int(m_height));
    uploadPlane(m_chromaTextures[0], planes[1], rowLengths[1], chromaSize(m_width), 0,
                chromaSize(m_height));
    uploadPlane(m_chromaTextures[1], planes[2], rowLengths[2], chromaSize(m_width), 0,
                chromaSize(m_height));
    m_needsUpload = false;
    m_hasPicture = true;
}

void ImageGL::uploadPlane(GLuint texture, const uint8_t *bytes, int rowLength, int width,
                          int firstRow, int rows)
{
    QOpenGLExtraFunctions *f = m_functions;
    // With a buffer bound here, OpenGL would read bytes as an offset into it instead of an
    // address.
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    f->glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    // Plane rows can have any length. Under the default alignment of 4, rows of 321 bytes would be
    // read 324 apart and the plane would come out slanted.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f->glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, firstRow, width, rows, GL_RED, GL_UNSIGNED_BYTE,
                       bytes);
    // These settings belong to the context, not the texture: other uploads there, including the
    // one in Draw, count on the defaults.
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// Writes BGRA rows into the texture from firstRow on. A rowPixels of 0 means rows without padding,
// as Fill passes for its single row; four-byte pixels always satisfy the alignment of 4.
void ImageGL::upload(const uint8_t *pixels, int rowPixels, int firstRow, int rows)
{
    QOpenGLExtraFunctions *f = m_functions;
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    f->glBindTexture(GL_TEXTURE_RECTANGLE, m_texture);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, firstRow, GLsizei(m_width), rows, GL_BGRA,
                       GL_UNSIGNED_BYTE, pixels);
    f->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    f->glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void ImageGL::FillCuda(bool &failed, uint8_t value)
{
    if (!m_cudaRegistered || !m_cudaResource)
        return;
    if (cuGraphicsMapResources(1, &m_cudaResource, m_cudaStream) != CUDA_SUCCESS) {
        failed = true;
        return;
    }
    CUdeviceptr device = 0;
    size_t size = 0;
    CUresult result = cuGraphicsResourceGetMappedPointer_v2(&device, &size, m_cudaResource);
    if (result == CUDA_SUCCESS)
        result = cuMemsetD8_v2(device, value, size);
    // Unmapped whether or not the fill worked, because OpenGL must not use the buffer while CUDA
    // has it mapped.
    cuGraphicsUnmapResources(1, &m_cudaResource, m_cudaStream);
    failed = result != CUDA_SUCCESS;
    if (!failed)
        m_needsUpload = true;
}

// Draws with the context current and leaves no texture, vertex array or program bound. The depth
// test stays off afterwards.
void ImageGL::Draw(const QMatrix4x4 &matrix)
{
    if (!m_functions)
        return;
    QOpenGLExtraFunctions *f = m_functions;
    if (m_needsUpload) {
        f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_pixelBuffer);
        f->glBindTexture(GL_TEXTURE_RECTANGLE, m_texture);
        // With the pixel buffer bound, the null pointer means offset 0 in it. The rows are read
        // unpadded, matching the buffer size worked out in Create.
        f->glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, GLsizei(m_width), GLsizei(m_height),
                           GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        m_needsUpload = false;
        m_hasPicture = true;
    } else if (!m_hasPicture) {
        // Neither a pending upload nor an earlier picture: the texture content is undefined, so
        // nothing is drawn.
        return;
    }
    const bool planar = isPlanar();
    if (m_program) {
        m_program->bind();
        // The program is shared by the images of the context, so its uniforms may still hold
        // another image's values and are set at every draw.
        m_program->setUniformValue("mvpMatrix", matrix);
        if (planar) {
            // The samplers take texture unit numbers, not texture names: luma on unit 0, chroma on
            // 1 and 2, as bound below.
            m_program->setUniformValue("planeY", 0);
            m_program->setUniformValue("planeU", 1);
            m_program->setUniformValue("planeV", 2);
        } else {
            m_program->setUniformValue("image", 0);
        }
        m_program->setUniformValue("contrast", float(m_contrast));
        m_program->setUniformValue("brightness", float(m_brightness));
    }
    f->glDisable(GL_DEPTH_TEST);
    if (planar) {
        for (int i = 0; i < 2; ++i) {
            f->glActiveTexture(GLenum(GL_TEXTURE1 + i));
            f->glBindTexture(GL_TEXTURE_RECTANGLE, m_chromaTextures[i]);
        }
    }
    // Unit 0 comes last so that it is the active one again, as code that binds a texture without
    // choosing a unit expects.
    f->glActiveTexture(GL_TEXTURE0);
    f->glBindTexture(GL_TEXTURE_RECTANGLE, m_texture);
    f->glBindVertexArray(m_vertexArray);
    f->glDrawArrays(GL_TRIANGLES, 0, 6);
    f->glBindVertexArray(0);
    if (planar) {
        for (int i = 0; i < 2; ++i) {
            f->glActiveTexture(GLenum(GL_TEXTURE1 + i));
            f->glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        }
        f->glActiveTexture(GL_TEXTURE0);
    }
    f->glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    if (m_program)
        m_program->release();
}
