#include "records/recordscells.h"

#include "cells/cellfactory.h"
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
        // The cell's bar shows its second row only and relays the master's requests, and the
        // player is told that it plays in step; a cell already so is left as it is, so that its
        // player is not told twice.
        const auto follow = [master](Cell *cell, bool on) {
            auto *records = qobject_cast<RecordsCell *>(cell);
            if (!master || !records || records->type() != int(CellType::Records))
                return;
            RecordsControls *followed = on ? master.data() : nullptr;
            const RecordsControls *own = records->controls();
            if (records->isSynchronized() == on && (own ? own->master() : nullptr) == followed)
                return;
            records->setSynchronized(on);
            records->followControls(followed);
        };
        return GroupWidget::PlaybackBar{controls, [controls] { controls->resetPlayback(); }, follow};
    });
}

void registerPlayerLinkOpener()
{
    PlayerLink::setOpener(&openPlayerLink);
}
