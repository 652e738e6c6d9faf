#pragma once

#include "cells/realtimecell.h"

// A real-time cell showing the camera's alarm stream, which carries the live video only while an alarm of the camera is active; the server's still picture while "Play" is off.
class AlarmCell : public RealTimeCell
{
    Q_OBJECT

public:
    AlarmCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::Alarm); }
    bool setupUi() override;
    QMenu *createMenu() override;
    void updateViewer() override;
};
