#pragma once

#include "cudatypes.h"

#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>

#include <cstdint>

class QOpenGLShaderProgram;

// One picture of the OpenGL display: a rectangle texture drawn as a full-window quad by a
// shader that applies contrast and brightness (one program per context, shared by its images).
// A planar picture has three one-byte textures instead (Y, and U and V of half the sizes rounded
// up), which a second program converts to RGB as it draws. Software pictures are uploaded
// straight from their own memory into the textures' storage, which is allocated once; with CUDA, a pixel
// buffer object registered with the driver receives device memory and feeds the texture (every
// CUDA call then needs the creator's CUDA context pushed). Needs the widget's context current
// for every operation.
class ImageGL
{
public:
    ImageGL() = default;
    ~ImageGL();
    ImageGL(const ImageGL &) = delete;
    ImageGL &operator=(const ImageGL &) = delete;

    void Create(uint32_t width, uint32_t height, uint32_t displayWidth, uint32_t displayHeight,
                QOpenGLExtraFunctions *functions, bool usesCuda = false,
                dllapi::cuda::CUstream cudaStream = nullptr);
    void Release();
    // Write access to the pixel buffer; the buffer stays bound until Unmap. With CUDA the
    // pointer is a device pointer and failed reports a failed mapping.
    void Map(void *&pointer, uint64_t &size, bool &failed);
    void Unmap();
    void Fill(bool &failed, uint8_t value);
    // Copies a picture of the image's size (rows rowLength bytes apart) into the texture.
    void Upload(const uint8_t *pixels, int rowLength);
    // Uploads pending pixels and draws the quad.
    void Draw(const QMatrix4x4 &matrix);
    void CreateTexture(GLint minFilter, GLint magFilter);
    // Turns the image into a planar YUV 4:2:0 one of its size, sampled nearest (drawn pixel for
    // pixel); Upload then gives nothing, UploadPlanes the pictures.
    void CreatePlanarTextures();
    // Copies the Y, U and V planes of a picture of the image's size (rows rowLengths bytes
    // apart) into the textures.
    void UploadPlanes(const uint8_t *const planes[3], const int rowLengths[3]);
    void CreateShaders();
    void RegisterAsCudaResource();
    void UnregisterAsCudaResource();
    // True without CUDA, or when the buffer is registered and has a resource.
    bool IsCudaReady() const;

    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint64_t bufferSize() const { return m_bufferSize; }
    bool hasPicture() const { return m_hasPicture; }
    bool isPlanar() const { return m_chromaTextures[0] != 0; }
    bool needsUpload() const { return m_needsUpload; }
    void setContrast(double contrast) { m_contrast = contrast; }
    void setBrightness(double brightness) { m_brightness = brightness; }
    double contrast() const { return m_contrast; }
    double brightness() const { return m_brightness; }
    GLuint pixelBuffer() const { return m_pixelBuffer; }
    bool usesCuda() const { return m_usesCuda; }
    bool isCudaRegistered() const { return m_cudaRegistered; }

private:
    void FillCuda(bool &failed, uint8_t value);
    void upload(const uint8_t *pixels, int rowPixels, int firstRow, int rows);
    void uploadPlane(GLuint texture, const uint8_t *bytes, int rowLength, int width, int firstRow,
                     int rows);
    void createPlaneTexture(GLuint texture, int width, int height);
    // The context's program of the given name, made from the two shaders on first use.
    static QOpenGLShaderProgram *contextProgram(const QString &name, const char *fragmentShader);

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_displayWidth = 0;
    uint32_t m_displayHeight = 0;
    QOpenGLExtraFunctions *m_functions = nullptr;
    GLuint m_pixelBuffer = 0;
    bool m_needsUpload = false;
    bool m_hasPicture = false;
    uint64_t m_bufferSize = 0;
    GLuint m_texture = 0; // the Y plane's for a planar image
    GLuint m_chromaTextures[2] = {};
    GLuint m_vertexArray = 0;
    GLuint m_vertexBuffer = 0;
    QOpenGLShaderProgram *m_program = nullptr; // the context's, not owned
    double m_contrast = 1.0;
    double m_brightness = 0.0;
    bool m_usesCuda = false;
    bool m_cudaRegistered = false;
    dllapi::cuda::CUgraphicsResource m_cudaResource = nullptr;
    dllapi::cuda::CUstream m_cudaStream = nullptr;
};
