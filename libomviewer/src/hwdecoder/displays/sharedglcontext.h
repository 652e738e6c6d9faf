#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

class QColor;
class QImage;
class QOpenGLExtraFunctions;
class QOpenGLFramebufferObject;
class QSize;

// The one OpenGL context that every OpenGL display of the process draws with. A viewer draws
// its picture into a framebuffer of its own here and reads it back into its paint, so that no
// window holds an OpenGL widget: windows are painted and flushed as plain raster, every due
// viewer in one pass, without the whole-window composition that software OpenGL pays for in
// full on every pass, and a viewer costs no context of its own. Textures and the shader program
// are shared by all viewers. GUI thread only.
class SharedGLContext
{
public:
    // The context lives while somebody holds it; null when OpenGL cannot be had.
    static std::shared_ptr<SharedGLContext> acquire();

    SharedGLContext(const SharedGLContext &) = delete;
    SharedGLContext &operator=(const SharedGLContext &) = delete;

    QOpenGLExtraFunctions *functions() const;
    bool makeCurrent();
    void doneCurrent();

    // Makes the context current and binds target, made anew when missing or of another size,
    // as the viewport, cleared to the opaque colour. False leaves nothing bound.
    bool beginDrawing(std::unique_ptr<QOpenGLFramebufferObject> &target, const QSize &size,
                      const QColor &color);
    // Ends the drawing begun on target and hands it to the rasterizer, which works on it while
    // the other viewers draw: reading it back waits only for what is not done by then.
    void endDrawing(QOpenGLFramebufferObject &target);
    // Reads target back into picture (of its size, top row first); the context stays current.
    bool readBack(QOpenGLFramebufferObject &target, QImage &picture);

private:
    SharedGLContext() = default;
    bool create();

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

// Keeps the shared context current for a scope, for the engine's calls that make or release
// OpenGL objects or state outside a paint; nothing when there is no context.
class SharedGLScope
{
public:
    explicit SharedGLScope(SharedGLContext *context)
        : m_context(context && context->makeCurrent() ? context : nullptr)
    {}
    ~SharedGLScope()
    {
        if (m_context)
            m_context->doneCurrent();
    }
    SharedGLScope(const SharedGLScope &) = delete;
    SharedGLScope &operator=(const SharedGLScope &) = delete;

private:
    SharedGLContext *const m_context;
};
