#include "sharedglcontext.h"

#include "logger.h"

#include <QColor>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

std::shared_ptr<SharedGLContext> SharedGLContext::acquire()
{
    static std::weak_ptr<SharedGLContext> shared;
    if (std::shared_ptr<SharedGLContext> context = shared.lock())
        return context;
    std::shared_ptr<SharedGLContext> context(new SharedGLContext);
    if (!context->create())
        return nullptr;
    shared = context;
    return context;
}

bool SharedGLContext::create()
{
    m_surface.setFormat(QSurfaceFormat::defaultFormat());
    m_surface.create();
    m_context.setFormat(m_surface.format());
    if (!m_context.create() || !m_context.makeCurrent(&m_surface)) {
        OMV_LOG(3, "cannot create the OpenGL context of the viewers");
        return false;
    }
    // Resolved now: the functions can only be resolved with the context current.
    m_context.extraFunctions();
    m_context.doneCurrent();
    return true;
}

SharedGLContext::~SharedGLContext()
{
    // The framebuffer's objects go while their context can still be made current.
    if (m_framebuffer && makeCurrent()) {
        m_framebuffer.reset();
        doneCurrent();
    }
}

QOpenGLExtraFunctions *SharedGLContext::functions() const
{
    return m_context.extraFunctions();
}

bool SharedGLContext::makeCurrent()
{
    return m_context.makeCurrent(&m_surface);
}

void SharedGLContext::doneCurrent()
{
    m_context.doneCurrent();
}

bool SharedGLContext::begin(const QSize &size, const QColor &color)
{
    if (size.isEmpty() || !makeCurrent())
        return false;
    // Grown only: viewers of different sizes share it without a new one per paint.
    if (!m_framebuffer || m_framebuffer->width() < size.width()
        || m_framebuffer->height() < size.height()) {
        const QSize grown = m_framebuffer ? m_framebuffer->size().expandedTo(size) : size;
        m_framebuffer.reset();
        m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(grown);
        if (!m_framebuffer->isValid()) {
            OMV_LOG(3, "cannot create the OpenGL framebuffer of the viewers");
            m_framebuffer.reset();
            return false;
        }
    }
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    QOpenGLExtraFunctions *f = functions();
    m_framebuffer->bind();
    f->glViewport(0, 0, size.width(), size.height());
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f->glClearColor(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The picture is read back as opaque pixels: whatever the shader makes of alpha stays out.
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    return true;
}

const QImage &SharedGLContext::end()
{
    QOpenGLExtraFunctions *f = functions();
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Packed as the image's own 32-bit pixels, whatever the byte order.
    f->glReadPixels(0, 0, m_picture.width(), m_picture.height(), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, m_picture.bits());
    m_framebuffer->release();
    // OpenGL's rows go upwards.
    m_picture.mirror(false, true);
    return m_picture;
}
