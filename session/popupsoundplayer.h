#pragma once

class Context;
class QObject;
class QUrl;

// Plays the sounds of alarm pop-ups. The media player is the default; tests put a recorder in
// its place, since build machines have no audio device.
class PopupSoundPlayer
{
public:
    virtual ~PopupSoundPlayer() = default;

    // Plays a sound of the server; a failure ends in Context::onPopupSoundError of the context.
    virtual void playServerSound(const QUrl &url, Context *context) = 0;
    // Plays the sound built into the program; parent owns the player while it plays (may be null).
    virtual void playBuiltInSound(QObject *parent) = 0;

    static PopupSoundPlayer *current();
    // Not owned; null restores the media player.
    static void setCurrent(PopupSoundPlayer *player);
};
