/*
 * Lets an embedding cell drive a records cell: display mode, metadata mode and timeline marks go
 * to the playback controls, while changes of the playing state come back as snapshots and button
 * states. The stored display mode decides whether those changes are taken up at all. The controls,
 * tag toolbar and connection can each be null, so they are checked before use.
 */
#include "records/recordsmetadatacell.h"

#include "records/recordscontrols.h"
#include "records/tagtimeline.h"

RecordsMetadataCell::RecordsMetadataCell(const QSharedPointer<Context> &context, QWidget *parent)
    : RecordsCell(context, parent)
{
}

void RecordsMetadataCell::setCamera(const OmCameraRef &ref)
{
    RecordsCell::setCamera(ref);
    if (controls())
        controls()->setEnabled(true);
    if (tagTimeLine())
        tagTimeLine()->setButtonsDisabled(true);
}

void RecordsMetadataCell::setDisplayMode(int mode)
{
    if (controls())
        controls()->setDisplayMode(mode);
    m_displayMode = mode;
    updateHeader();
}

// The host itself is not kept, only whether there is one: null switches the controls' metadata
// mode off again.
void RecordsMetadataCell::setHostCell(Cell *host)
{
    updateHeader();
    if (controls())
        controls()->setMetadataMode(host != nullptr);
}

void RecordsMetadataCell::setTimelineMarks(const QList<QDateTime> &marks)
{
    if (controls())
        controls()->setTimelineMarks(marks);
}

void RecordsMetadataCell::onPlayingChanged()
{
    // Only the history mode (3) and the second search mode (6) show the playing state.
    if (m_displayMode != 3 && m_displayMode != 6)
        return;
    PlayerConnection *channel = player();
    RecordsControls *bar = controls();
    if (!channel || !bar)
        return;
    if (channel->isPlayingBackward()) {
        saveSnapshot(QString(), 0);
        bar->showPlayingBackward();
    } else if (channel->isPlayingForward()) {
        saveSnapshot(QString(), 0);
        // A forward play not started from the controls still takes its snapshot, but the bar shows
        // stopped.
        if (startedFromControls())
            bar->showPlayingForward();
        else
            bar->showStopped();
    } else {
        // The last argument is 2 only when the position has passed the end: end 10:00:00 with
        // position 10:00:05 gives 2, both at 10:00:00 give 1.
        saveSnapshot(QString(), channel->endTime() < channel->currentTime() ? 2 : 1);
        bar->showStopped();
        bar->setPlaybackDisabled(false);
    }
}
