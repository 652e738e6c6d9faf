#pragma once

#include "cells/cell.h"

class QAction;
class QMediaPlayer;
class QVideoWidget;

// Plays the video file at the URL of option 4, once, without sound, stretched or with its aspect
// ratio kept as option 2 says. When the player cannot play it, the picture gives way to a message
// naming the file.
class VideoCell : public Cell
{
    Q_OBJECT

public:
    VideoCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::Video); }
    void refresh() override;
    bool setupUi() override;
    QMenu *createMenu() override;
    void updateBackground() override;

    // Files of these kinds are not played: the extension is what follows the last "." of the
    // whole URL, compared case-sensitively.
    static bool isExcluded(const QUrl &url);
    // The message shown when the file at the URL cannot be played (rich text, the name escaped).
    static QString errorText(const QUrl &url);

    QMediaPlayer *player() const { return m_player; }
    QVideoWidget *videoWidget() const { return m_videoWidget; }
    QAction *keepRatioAction() const { return m_keepRatioAction; }
    bool isErrorShown() const;
    QString shownError() const;

private:
    void onPlayerError();

    QAction *m_keepRatioAction = nullptr;
    QMediaPlayer *m_player = nullptr;
    QVideoWidget *m_videoWidget = nullptr;
    QLabel *m_errorLabel = nullptr;
};
