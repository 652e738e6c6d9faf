#pragma once

#include "session/popupsoundplayer.h"

// Plays pop-up sounds through the multimedia framework; each player deletes itself once its
// playback state changes after it started.
class MediaPopupSoundPlayer : public PopupSoundPlayer
{
public:
    void playServerSound(const QUrl &url, Context *context) override;
    void playBuiltInSound(QObject *parent) override;
};
