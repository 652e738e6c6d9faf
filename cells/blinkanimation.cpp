#include "cells/blinkanimation.h"

#include <QMetaMethod>
#include <QPalette>

namespace {

bool isValueChanged(const QMetaMethod &signal)
{
    return signal.name() == QByteArrayLiteral("valueChanged");
}

} // namespace

BlinkAnimation::BlinkAnimation(const QColor &color, QObject *parent) : QVariantAnimation(parent)
{
    setDuration(250);
    setStartValue(QPalette().color(QPalette::Current, QPalette::Window));
    setEndValue(color);
    connect(this, &QAbstractAnimation::finished, this, &BlinkAnimation::onFinished);
}

void BlinkAnimation::connectNotify(const QMetaMethod &signal)
{
    QVariantAnimation::connectNotify(signal);
    // A running animation goes on undisturbed.
    if (isValueChanged(signal))
        start(QAbstractAnimation::KeepWhenStopped);
}

void BlinkAnimation::disconnectNotify(const QMetaMethod &signal)
{
    QVariantAnimation::disconnectNotify(signal);
    // Qt may call this with its connection lock held, where the receivers may not be counted:
    // the count is taken once control is back in the event loop. An invalid method stands for
    // a disconnection of every signal at once.
    if (isValueChanged(signal) || !signal.isValid())
        QMetaObject::invokeMethod(this, &BlinkAnimation::stopWhenUnfollowed, Qt::QueuedConnection);
}

void BlinkAnimation::stopWhenUnfollowed()
{
    if (receivers(SIGNAL(valueChanged(QVariant))) == 0)
        stop();
}

void BlinkAnimation::onFinished()
{
    setDirection(direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                            : QAbstractAnimation::Forward);
    start(QAbstractAnimation::KeepWhenStopped);
}
