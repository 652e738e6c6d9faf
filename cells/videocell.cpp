/*
 * Plays one video in a QMediaPlayer that draws into a QVideoWidget, with an initially hidden label
 * in the same layout for the error message. setupUi builds the three, and refresh then carries the
 * options over, loading a source only when the URL differs from the player's. Failures come back
 * through the player's error signal, which swaps the picture for the label. The menu's ratio
 * choice is stored as an option and takes effect through the same refresh.
 */
#include "cells/videocell.h"

#include "model/celloption.h"
#include "session/clientshell.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// The decoders of the desktop's multimedia framework; the link says where to get more.
const char CodecPackName[] = "GStreamer plugins";
const char CodecPackUrl[] = "https://gstreamer.freedesktop.org/download/";

} // namespace

VideoCell::VideoCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent)
{
}

bool VideoCell::isExcluded(const QUrl &url)
{
    const QString text = url.toString();
    // Without a dot lastIndexOf gives -1 and the whole URL is compared. "clip.mp4" gives "mp4" and
    // is excluded, "clip.MP4" is not.
    const QString extension = text.mid(text.lastIndexOf(QLatin1Char('.')) + 1);
    static const QStringList excluded{QStringLiteral("flv"), QStringLiteral("mov"), QStringLiteral("mp4"),
                                      QStringLiteral("swf")};
    return excluded.contains(extension);
}

QString VideoCell::errorText(const QUrl &url)
{
    // The file name comes from the server: escaped, so that it cannot add markup or links.
    return tr("Error decoding <b>%1</b>. Please check if a valid decoder is installed. Otherwise, consider "
              "installing additionnal codecs: ")
               .arg(url.fileName().toHtmlEscaped())
        + QStringLiteral("<a href=\"%1\">%2</a>.").arg(QLatin1String(CodecPackUrl), QLatin1String(CodecPackName));
}

bool VideoCell::setupUi()
{
    if (!Cell::setupUi())
        return false;
    m_errorLabel = new QLabel(this);
    m_errorLabel->setTextFormat(Qt::RichText);
    m_errorLabel->setStyleSheet(QStringLiteral("color:lightgrey;"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    connect(m_errorLabel, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    addScaledFont(m_errorLabel, 11);

    m_videoWidget = new QVideoWidget(this);
    // Only now is there a widget to colour: updateBackground returns early while m_videoWidget is
    // null.
    updateBackground();
    contentLayout()->addWidget(m_videoWidget);
    contentLayout()->addWidget(m_errorLabel);

    // No audio output: the videos play without sound.
    m_player = new QMediaPlayer(this);
    m_player->setVideoOutput(m_videoWidget);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &VideoCell::onPlayerError);
    return true;
}

void VideoCell::onPlayerError()
{
    m_videoWidget->hide();
    m_player->stop();
    // The name of the file that failed, not of the one there when the cell was built.
    m_errorLabel->setText(errorText(m_player->source()));
    m_errorLabel->show();
}

void VideoCell::refresh()
{
    Cell::refresh();
    // setupUi makes the player last, so a player means that the label and the picture widget exist
    // too.
    if (!m_player)
        return;
    const QUrl url = option(CellOption::Content).toUrl();
    const bool keepRatio = option(CellOption::KeepRatio).toBool();
    if (m_player->source() != url) {
        if (isExcluded(url)) {
            m_videoWidget->hide();
            m_player->stop();
        } else {
            // An earlier error or an excluded file may have hidden the picture.
            m_videoWidget->show();
            m_player->setSource(url);
            // A source the player refuses at once has already shown the message: no play.
            if (m_player->error() == QMediaPlayer::NoError)
                m_player->play();
        }
    }
    m_videoWidget->setAspectRatioMode(keepRatio ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
    // setChecked does not emit triggered, so this cannot start another refresh. The action must
    // exist by now, made by createMenu.
    m_keepRatioAction->setChecked(keepRatio);
}

QMenu *VideoCell::createMenu()
{
    m_keepRatioAction = new QAction(tr("Keep ratio"), this);
    m_keepRatioAction->setCheckable(true);
    connect(m_keepRatioAction, &QAction::triggered, this, [this](bool checked) {
        setOption(CellOption::KeepRatio, checked);
        refresh();
        if (ClientShell *shell = ClientShell::instance())
            shell->scheduleSave();
    });
    QMenu *menu = Cell::createMenu();
    const QList<QAction *> entries = menu->actions();
    // The new entry goes before the last one: A, B becomes A, Keep ratio, separator, B. In an
    // empty menu the null position appends.
    QAction *last = entries.isEmpty() ? nullptr : entries.last();
    menu->insertAction(last, m_keepRatioAction);
    menu->insertSeparator(last);
    return menu;
}

void VideoCell::updateBackground()
{
    if (!m_videoWidget)
        return;
    m_videoWidget->setStyleSheet(QStringLiteral("background-color:%1;").arg(backgroundColor().name()));
}

bool VideoCell::isErrorShown() const
{
    // isHidden tells of the label's own flag, so the answer holds even while the window around it
    // is not on screen.
    return m_errorLabel && !m_errorLabel->isHidden();
}

QString VideoCell::shownError() const
{
    return m_errorLabel ? m_errorLabel->text() : QString();
}
