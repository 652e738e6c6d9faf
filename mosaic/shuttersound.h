#pragma once

#include <QByteArray>

#include <functional>

class QObject;

// The click of a camera shutter after snapshots were saved: a short sound made in code and
// played on the default audio output. Tests replace the player; without an audio device
// nothing plays.
class ShutterSound
{
public:
    using Player = std::function<void(QObject *parent)>;

    static void play(QObject *parent);
    // A call-back that calls play the first time it is called while owner lives: one shutter
    // for all the snapshots of one key press, when the first image is written.
    static std::function<void()> once(QObject *owner, const std::function<void()> &play);
    // An empty player plays the real sound again.
    static void setPlayer(const Player &player);

    // 16-bit signed mono samples at SampleRate: two decaying bursts of noise.
    static QByteArray samples();
    static constexpr int SampleRate = 22050;
};
