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
    // An empty player plays the real sound again.
    static void setPlayer(const Player &player);

    // 16-bit signed mono samples at SampleRate: two decaying bursts of noise.
    static QByteArray samples();
    static constexpr int SampleRate = 22050;
};
