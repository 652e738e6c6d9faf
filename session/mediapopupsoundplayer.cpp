/*
 * Starts a separate player for each sound, from a URL or from the built-in resource. The audio
 * output and the file are children of the player, so they go when it is deleted.
 */
#include "session/mediapopupsoundplayer.h"

#include "session/context.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

void MediaPopupSoundPlayer::playServerSound(const QUrl &url, Context *context)
{
    // The URL may carry the server's credentials: it is never logged.
    auto *player = new QMediaPlayer(context);
    player->setAudioOutput(new QAudioOutput(player));
    QObject::connect(player, &QMediaPlayer::errorOccurred, context, &Context::onPopupSoundError,
                     Qt::DirectConnection);
    player->setSource(url);
    player->play();
    // Connected after play(), so that a change to playing signalled within that call does not
    // delete the player.
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, &QObject::deleteLater);
}

void MediaPopupSoundPlayer::playBuiltInSound(QObject *parent)
{
    auto *sound = new QFile(QStringLiteral(":/popup.mp3"));
    if (!sound->open(QIODevice::ReadOnly)) {
        // No parent owns the file yet, so it is deleted by hand.
        delete sound;
        return;
    }
    auto *player = new QMediaPlayer(parent);
    sound->setParent(player);
    auto *output = new QAudioOutput(player);
    output->setVolume(1.0);
    player->setAudioOutput(output);
    player->setSourceDevice(sound);
    player->play();
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, player, &QObject::deleteLater);
}
