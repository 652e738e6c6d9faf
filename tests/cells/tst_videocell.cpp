/*
 * Runs the video file cell against the real multimedia backend, as a program with its own main().
 * Each test gets a fresh profile, and cellShowing() builds a mosaic, puts one cell into it and
 * gives it the file's address as an option; the test then calls refresh() to make the cell act on
 * its options. Playable files are made on the spot with ffmpeg, and tests needing one are skipped
 * if that fails. Loading and load errors arrive through the event loop, so results are polled or
 * given time.
 */
#include "mosaicfixture.h"

#include "cells/videocell.h"
#include "model/celloption.h"
#include "omtest.h"

#include <QAction>
#include <QApplication>
#include <QMediaPlayer>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVideoWidget>
#include <QtTest>

namespace {

// Makes the inherited menu button public, so that the tests can read the menu without a change to
// the cell.
class LookedVideoCell : public VideoCell
{
public:
    using VideoCell::VideoCell;
    using Cell::menuButton;
};

// A short clip made now with the ffmpeg tool; empty when the tool is missing or fails.
QString makeClip(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    // The picture comes from ffmpeg's built-in test source, so no input file is needed: 3 seconds
    // at 10 frames make 30 frames, without a sound track. The container follows from the file
    // name's ending.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=160x120:rate=10"), QStringLiteral("-t"), QStringLiteral("3"),
                  QStringLiteral("-c:v"), QStringLiteral("mpeg4"), path});
    // A tool that cannot be started also makes waitForFinished() return false, so a missing tool,
    // a timeout, a crash and an error code all end in the empty string.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return QString();
    return path;
}

} // namespace

// The video file cell with the desktop's multimedia framework; run under the suite's X server.
class TestVideoCell : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_profile = std::make_unique<TestProfile>(); }
    // The cell uses the profile, so the mosaic with its cell must go first.
    void cleanup()
    {
        m_mosaic.reset();
        m_profile.reset();
    }

    void menuTogglesKeepRatio();
    void excludedFileIsNotPlayed();
    void undecodableFileShowsTheCurrentName();
    void generatedClipPlays();

private:
    // Replaces the fixture's mosaic by a new one. The returned cell belongs to that mosaic: the
    // pointer is valid until cleanup() or the next call.
    LookedVideoCell *cellShowing(const QUrl &url);

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<MosaicFixture> m_mosaic;
};

LookedVideoCell *TestVideoCell::cellShowing(const QUrl &url)
{
    m_mosaic = std::make_unique<MosaicFixture>();
    auto *cell = new LookedVideoCell(m_mosaic->server.context, &m_mosaic->group);
    cell->setOptions({{CellOption::Type, 8}, {CellOption::Content, url}});
    m_mosaic->group.groupLayout()->item(0)->setWidget(cell, true);
    m_mosaic->group.show();
    return cell;
}

void TestVideoCell::menuTogglesKeepRatio()
{
    LookedVideoCell *cell = cellShowing(QUrl());
    QStringList entries;
    // Separators become "|", so one comparison covers the texts, their order and their grouping.
    for (const QAction *action : cell->menuButton->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(entries, QStringList({QStringLiteral("Keep ratio"), QStringLiteral("|"), QStringLiteral("Close Cell")}));
    QCOMPARE(cell->videoWidget()->aspectRatioMode(), Qt::IgnoreAspectRatio);
    QVERIFY(!cell->keepRatioAction()->isChecked());

    // The profile counts save requests; the toggle must add to the count, but how many it adds is
    // left open.
    const int saves = m_profile->saveRequests();
    cell->keepRatioAction()->trigger();
    QCOMPARE(cell->option(CellOption::KeepRatio).toBool(), true);
    QCOMPARE(cell->videoWidget()->aspectRatioMode(), Qt::KeepAspectRatio);
    QVERIFY(m_profile->saveRequests() > saves);
    cell->keepRatioAction()->trigger();
    QCOMPARE(cell->videoWidget()->aspectRatioMode(), Qt::IgnoreAspectRatio);

    // A saved option checks the entry.
    cell->setOptions({{CellOption::KeepRatio, true}});
    cell->refresh();
    QVERIFY(cell->keepRatioAction()->isChecked());
}

void TestVideoCell::excludedFileIsNotPlayed()
{
    QTemporaryDir dir;
    const QString clip = makeClip(dir, QStringLiteral("clip.avi"));
    if (clip.isEmpty())
        QSKIP("the ffmpeg tool is not at hand");
    const QString excluded = dir.filePath(QStringLiteral("clip.mp4"));
    // The same playable bytes under another ending: if the cell refuses this file, the name is the
    // reason and not the content.
    QVERIFY(QFile::copy(clip, excluded));
    LookedVideoCell *cell = cellShowing(QUrl::fromLocalFile(excluded));
    cell->refresh();
    QVERIFY(cell->videoWidget()->isHidden());
    QVERIFY(cell->player()->source().isEmpty());
    // A load error would arrive late, so time is given for it before checking that none is shown.
    QTest::qWait(300);
    QVERIFY(!cell->isErrorShown());
}

void TestVideoCell::undecodableFileShowsTheCurrentName()
{
    QTemporaryDir dir;
    QFile junk(dir.filePath(QStringLiteral("first.avi")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    // Closing writes out the buffered bytes before the player opens the file.
    junk.close();
    LookedVideoCell *cell = cellShowing(QUrl::fromLocalFile(junk.fileName()));
    // Starts on the junk file, so its failure may still be on the way when the content changes.
    cell->refresh();
    // The option changes after the cell was built: the message names the file that failed.
    cell->setOption(CellOption::Content, QUrl::fromLocalFile(dir.filePath(QStringLiteral("<b>missing<b>.avi"))));
    cell->refresh();
    // The player reports failures through the event loop, hence the polling, for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(cell->isErrorShown(), 10000);
    QVERIFY(cell->videoWidget()->isHidden());
    // The file name holds markup of its own. It must appear escaped inside the message's bold
    // tags, or it would change the formatting instead of being read as a name.
    QVERIFY2(cell->shownError().contains(QLatin1String("<b>&lt;b&gt;missing&lt;b&gt;.avi</b>")),
             qPrintable(cell->shownError()));
    QCOMPARE(cell->player()->playbackState(), QMediaPlayer::StoppedState);
}

void TestVideoCell::generatedClipPlays()
{
    QTemporaryDir dir;
    const QString clip = makeClip(dir, QStringLiteral("clip.avi"));
    if (clip.isEmpty())
        QSKIP("the ffmpeg tool is not at hand");
    LookedVideoCell *cell = cellShowing(QUrl::fromLocalFile(clip));
    cell->refresh();
    QCOMPARE(cell->player()->source(), QUrl::fromLocalFile(clip));
    QVERIFY(!cell->videoWidget()->isHidden());
    // The clip is short, so it may already have ended when the status is polled; both states prove
    // that it was loaded.
    QTRY_VERIFY_WITH_TIMEOUT(cell->player()->mediaStatus() == QMediaPlayer::BufferedMedia
                                 || cell->player()->mediaStatus() == QMediaPlayer::EndOfMedia,
                             10000);
    QVERIFY2(!cell->isErrorShown(), qPrintable(cell->shownError()));
    // No sound is attached.
    QVERIFY(!cell->player()->audioOutput());
}

int main(int argc, char **argv)
{
    // Stands before the application object, so that the home is already replaced when the
    // application and the cells look for their files.
    OmTest::useTemporaryHome();
    QApplication app(argc, argv);
    TestVideoCell test;
    return OmTest::exitCode(OmTest::exec(&test, argc, argv));
}

#include "tst_videocell.moc"
