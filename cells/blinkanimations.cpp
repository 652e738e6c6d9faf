#include "cells/blinkanimations.h"

#include "cells/blinkanimation.h"

#include <QCoreApplication>
#include <QPointer>

BlinkAnimations::BlinkAnimations(QObject *parent) : QObject(parent)
{
}

BlinkAnimations *BlinkAnimations::instance()
{
    // Goes with the application object; a later application gets a registry of its own.
    static QPointer<BlinkAnimations> registry;
    if (!registry)
        registry = new BlinkAnimations(QCoreApplication::instance());
    return registry;
}

BlinkAnimation *BlinkAnimations::animation(const QColor &color)
{
    const QString name = color.name();
    BlinkAnimation *&animation = m_animations[name];
    if (!animation)
        animation = new BlinkAnimation(color, this);
    return animation;
}
