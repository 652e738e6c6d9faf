#pragma once

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSize>

#include <memory>

class QColor;
class QOpenGLExtraFunctions;
class QOpenGLFramebufferObject;

// The one OpenGL context that every OpenGL display of the process draws with, and the
// framebuffer it draws into. A viewer renders its picture here and reads it back into its own
// paint, so that no window holds an OpenGL widget: windows are painted and flushed as plain
// raster, every due viewer in one pass, without the whole-window composition that software
// OpenGL pays for in full on every pass, and a viewer costs no context of its own. Textures and
// the shader program are shared by all viewers. GUI thread only.
class SharedGLContext
{
public:
    // The context lives while somebody holds it; null when OpenGL cannot be had.
    static std::shared_ptr<SharedGLContext> acquire();

    SharedGLContext(const SharedGLContext &) = delete;
    SharedGLContext &operator=(const SharedGLContext &) = delete;
    ~SharedGLContext();

    QOpenGLExtraFunctions *functions() const;
    bool makeCurrent();
    void doneCurrent();

    // Makes the context current and binds a framebuffer whose bottom-left size pixels are
    // the viewport, cleared to the opaque colour. False leaves nothing bound.
    bool begin(const QSize &size, const QColor &color);
    // Reads back what was drawn since begin, top row first; valid until the next begin.
    const QImage &end();

private:
    SharedGLContext() = default;
    bool create();

    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    QImage m_picture;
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
