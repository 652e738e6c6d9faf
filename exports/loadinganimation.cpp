/*
 * Puts a QMovie on a label while its content loads and takes it off again, with a text standing in
 * when the picture can't be read.
 */
#include "exports/loadinganimation.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMovie>

void LoadingAnimation::play(QLabel *label)
{
    if (QMovie *previous = label->movie())
        previous->deleteLater();
    auto *movie = new QMovie(QStringLiteral(":/images/loading-anim"), "gif", label);
    if (movie->isValid()) {
        label->setMovie(movie);
        movie->start();
    } else {
        delete movie;
        label->setText(QCoreApplication::translate("LoadingAnimation", "Loading..."));
    }
}

void LoadingAnimation::stop(QLabel *label)
{
    if (QMovie *movie = label->movie()) {
        label->setMovie(nullptr);
        movie->deleteLater();
    }
}

bool LoadingAnimation::isPlaying(const QLabel *label)
{
    const QMovie *movie = label->movie();
    // Without a movie, a label that has no pixmap counts as playing, which covers the text.
    return movie ? movie->state() == QMovie::Running : label->pixmap().isNull();
}
