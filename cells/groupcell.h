#pragma once

#include "cells/livecell.h"

// One position of a mosaic the server composes: it plays the server's stream of that position,
// whose camera the server chooses (none, identifier 0, while it decides), and asks the server to
// put a dropped camera or another stream quality into the position instead of changing itself.
class GroupCell : public LiveCell
{
    Q_OBJECT

public:
    GroupCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::Group); }
    // The copy shows the same position of the same server mosaic.
    Cell *clone(QWidget *parent) override;
    Cell *openCamera(const OmCameraRef &ref) override;
    OmCamera camera() const override;
    void setCamera(const OmCameraRef &ref) override;
    bool hasCamera() const override;
    QString streamUrl() const override;
    void onStreamChanged() override;

    void setGroupId(int id) { m_groupId = id; }
    int groupId() const { return m_groupId; }
    void setGroupPosition(int position) { m_groupPosition = position; }
    int groupPosition() const { return m_groupPosition; }

    // Asks the server to show the camera in this position, on the cell's stream quality (the
    // first stream the camera has when it lacks that one); the answer is not read.
    void override(const OmCameraRef &ref);

protected:
    // The server names the camera of the position in the stream's status lines.
    bool followsStreamCamera() const override { return true; }

private:
    int m_groupId = 0;
    int m_groupPosition = 0;
};
