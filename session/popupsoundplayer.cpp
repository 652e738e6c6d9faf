/*
 * Returns the player that was set, or else one shared media player.
 */
#include "session/popupsoundplayer.h"

#include "session/mediapopupsoundplayer.h"

namespace {
PopupSoundPlayer *chosen = nullptr;
}

PopupSoundPlayer *PopupSoundPlayer::current()
{
    static MediaPopupSoundPlayer media;
    return chosen ? chosen : &media;
}

void PopupSoundPlayer::setCurrent(PopupSoundPlayer *player)
{
    // Ownership stays with the caller; null restores the default.
    chosen = player;
}
