#pragma once

#include "cells/realtimecell.h"

// A real-time cell showing the camera's replay stream, the recording of its latest alarm played in a loop; the server's still picture while "Play" is off.
class ReplayCell : public RealTimeCell
{
    Q_OBJECT

public:
    ReplayCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::Replay); }
    bool setupUi() override;
    QMenu *createMenu() override;
    void updateViewer() override;
};
