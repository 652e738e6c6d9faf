#pragma once

#include <QColor>
#include <QMap>
#include <QObject>
#include <QString>

class BlinkAnimation;

// The process-wide registry of blink animations, one per colour name, so that every cell that
// blinks in a colour blinks in step with the others on one timer.
class BlinkAnimations : public QObject
{
    Q_OBJECT

public:
    // Created on first use as a child of the application object.
    static BlinkAnimations *instance();

    // The animation of the colour's name (#rrggbb), made on first demand; never removed.
    BlinkAnimation *animation(const QColor &color);

private:
    explicit BlinkAnimations(QObject *parent);

    QMap<QString, BlinkAnimation *> m_animations;
};
