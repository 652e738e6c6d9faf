#pragma once

#include "cells/cell.h"

#include <QJsonArray>

class ScreensView;

// A server's monitor wall in a cell: a board of its display screens, arranged by the operator
// and kept in the cell's state; cameras and server mosaics dropped on a screen are shown on it.
class ScreensCell : public Cell
{
    Q_OBJECT

public:
    ScreensCell(const QSharedPointer<Context> &context, QWidget *parent);

    int type() const override { return int(CellType::Screens); }
    QJsonValue saveState() const override;
    void restoreState(const QJsonValue &state) override;
    bool setupUi() override;
    void updateBackground() override;

    void setScreen(const OmScreenRef &ref, const QPoint &at);
    ScreensView *view() const { return m_view; }

    // The board of the previous client generation's binary form.
    static QJsonArray viewStateFromLegacy(const QByteArray &bytes);

private:
    ScreensView *m_view = nullptr;
};
