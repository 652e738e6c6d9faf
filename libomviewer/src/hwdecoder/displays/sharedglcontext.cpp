#include "sharedglcontext.h"

#include "logger.h"

#include <QColor>
#include <QImage>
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

bool SharedGLContext::beginDrawing(std::unique_ptr<QOpenGLFramebufferObject> &target,
                                   const QSize &size, const QColor &color)
{
    if (size.isEmpty() || !makeCurrent())
        return false;
    if (!target || target->size() != size) {
        target.reset();
        target = std::make_unique<QOpenGLFramebufferObject>(size);
        if (!target->isValid()) {
            OMV_LOG(3, "cannot create the OpenGL framebuffer of a viewer");
            target.reset();
            return false;
        }
    }
    QOpenGLExtraFunctions *f = functions();
    target->bind();
    f->glViewport(0, 0, size.width(), size.height());
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f->glClearColor(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    // The picture is read back as opaque pixels: whatever the shader makes of alpha stays out.
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    return true;
}

void SharedGLContext::endDrawing(QOpenGLFramebufferObject &target)
{
    QOpenGLExtraFunctions *f = functions();
    f->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    target.release();
    f->glFlush();
}

bool SharedGLContext::readBack(QOpenGLFramebufferObject &target, QImage &picture)
{
    if (!makeCurrent())
        return false;
    // Read in the framebuffer's own byte order (RGBA8): software OpenGL then copies rows, where
    // any other order costs it a conversion pixel by pixel on this thread. The painter converts
    // to the window's pixels as it draws, which it does anyway.
    if (picture.size() != target.size() || picture.format() != QImage::Format_RGBX8888)
        picture = QImage(target.size(), QImage::Format_RGBX8888);
    QOpenGLExtraFunctions *f = functions();
    target.bind();
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    f->glReadPixels(0, 0, picture.width(), picture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                    picture.bits());
    target.release();
    // OpenGL's rows go upwards.
    picture.mirror(false, true);
    return true;
}
