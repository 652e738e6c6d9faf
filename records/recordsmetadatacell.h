#pragma once

#include "records/recordscell.h"

#include <QList>

// The records cell a device-event cell embeds and drives (type 18): the host sets the display
// mode of the controls as it moves between its history and search modes and marks event times
// on the timeline; playing states show on the controls only in the history and second search
// modes, and the tag toolbar's buttons stay disabled.
class RecordsMetadataCell : public RecordsCell
{
    Q_OBJECT

public:
    RecordsMetadataCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::RecordsMetadata); }
    void setCamera(const OmCameraRef &ref) override;
    bool autoPassInterval() const override { return false; }

    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    void setHostCell(Cell *host);
    void setTimelineMarks(const QList<QDateTime> &marks);

protected:
    void onPlayingChanged() override;

private:
    int m_displayMode = 3;
};
