#pragma once

class QLabel;

// The animation a label plays while what it will show is still on its way.
class LoadingAnimation
{
public:
    // Starts a new animation on the label (a text where the picture is missing).
    static void play(QLabel *label);
    // Ends the animation, before the label shows what has come.
    static void stop(QLabel *label);
    static bool isPlaying(const QLabel *label);
};
