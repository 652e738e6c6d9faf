#include "records/recordscells.h"

#include "cells/cellfactory.h"
#include "connection/playerconnection.h"
#include "mosaic/groupwidget.h"
#include "mosaic/playerlink.h"
#include "records/recordscell.h"
#include "records/recordscontrols.h"
#include "records/recordsmetadatacell.h"
#include "session/context.h"
#include "session/windowopener.h"

#include <QPointer>

namespace {

// A records cell alone in a new main window, placed before it is given the camera, the link's
// period and, for an alarm link, the alarm bar.
void openPlayerLink(const QSharedPointer<Context> &context, const PlayerLink &link, const OmCameraRef &camera)
{
    WindowOpener *opener = WindowOpener::instance();
    if (!opener)
        return;
    const QPointer<RecordsCell> cell = new RecordsCell(context, nullptr);
    opener->openCell(context->server(), cell);
    if (!cell)
        return;
    cell->setCamera(camera);
    cell->setInterval(QDateTime::fromMSecsSinceEpoch(link.start(), Qt::UTC),
                      QDateTime::fromMSecsSinceEpoch(link.stop(), Qt::UTC), camera.time());
    if (link.kind() == QLatin1String("alarm"))
        cell->setBar(AlarmBar);
}

// A mosaic turning synchronized starts its bar where a new records cell starts its own: the
// last hour, at its middle, and stopped.
void startBar(RecordsControls *master)
{
    master->resetPlayback();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    master->setInterval(now.addSecs(-3600), now);
    master->setCursorTime(now.addSecs(-1800));
}

// The cell's bar shows its second row only and relays the master's requests, and the player is
// told that it plays in step; it takes the master's interval, position and speed, and plays if
// the master plays, so that one recorded time shows in every cell.
void joinBar(RecordsCell *cell, RecordsControls *master)
{
    cell->setPlaysApart(false);
    PlayerConnection *player = cell->player();
    if (player && player->syncSpeed() != master->speed())
        player->setSyncSpeed(master->speed());
    cell->setSynchronized(true);
    cell->followControls(master);
    RecordsControls *bar = cell->controls();
    if (!bar)
        return;
    const QDateTime begin = master->beginTime();
    const QDateTime end = master->endTime();
    const QDateTime cursor = master->cursorTime();
    // Before its camera: the player opens there. With a player: the player is sent there, and
    // plays or pauses as the bar does, at once or as soon as its channel is open.
    bar->setInterval(begin, end);
    bar->setCursorTime(cursor);
    if (!player)
        return;
    cell->setInterval(begin, end, cursor);
    cell->takeBarState();
}

void followBar(RecordsCell *cell, RecordsControls *master, GroupWidget::Follow how)
{
    const RecordsControls *own = cell->controls();
    RecordsControls *followed = own ? own->master() : nullptr;
    if (how == GroupWidget::Follow::Own) {
        cell->setPlaysApart(false);
        if (cell->isSynchronized() || followed) {
            cell->setSynchronized(false);
            cell->followControls(nullptr);
        }
        return;
    }
    // A cell already in step is not told twice that it plays in step; brought under the bar on
    // purpose (Shift+P), it goes where the bar stands and plays or pauses as it does.
    if (cell->isSynchronized() && followed == master) {
        if (how == GroupWidget::Follow::Shared)
            cell->takeBarState();
        return;
    }
    // Opened on a moment of its own (an alarm dropped on it), not yet in step: it keeps that
    // moment until the operator brings the mosaic together again, through a new connection too.
    if (how == GroupWidget::Follow::SharedUnlessOwnTime && !cell->isSynchronized()
        && (cell->cameraRef().hasTime() || cell->playsApart())) {
        cell->setPlaysApart(true);
        return;
    }
    joinBar(cell, master);
}

} // namespace

void registerRecordsCells()
{
    CellFactory::registerType(int(CellType::Records), [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new RecordsCell(context, parent);
    });
    CellFactory::registerType(int(CellType::RecordsMetadata), [](const QSharedPointer<Context> &context, QWidget *parent) -> Cell * {
        return new RecordsMetadataCell(context, parent);
    });
    GroupWidget::setPlaybackBarMaker([](QWidget *parent) {
        auto *controls = new RecordsControls(parent);
        controls->setDisplayMode(1);
        const QPointer<RecordsControls> master(controls);
        const auto follow = [master](Cell *cell, GroupWidget::Follow how) {
            auto *records = qobject_cast<RecordsCell *>(cell);
            if (master && records && records->type() == int(CellType::Records))
                followBar(records, master, how);
        };
        return GroupWidget::PlaybackBar{controls, [controls] { startBar(controls); }, follow};
    });
}

void registerPlayerLinkOpener()
{
    PlayerLink::setOpener(&openPlayerLink);
}
