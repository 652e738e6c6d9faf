#pragma once

#include <QColor>
#include <QVariantAnimation>

// The colour animation shared by every cell that blinks in one colour: from the palette's window
// colour to the blink colour in 250 ms and back, for as long as someone follows valueChanged.
class BlinkAnimation : public QVariantAnimation
{
    Q_OBJECT

public:
    BlinkAnimation(const QColor &color, QObject *parent);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

protected slots:
    virtual void onFinished();

private:
    void stopWhenUnfollowed();
};
