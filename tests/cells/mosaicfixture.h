#pragma once

#include "cells/cell.h"
#include "model/layout.h"
#include "mosaic/grouplayout.h"
#include "mosaic/grouplayoutitem.h"
#include "mosaic/groupwidget.h"
#include "testprofile.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QEvent>

// A cell of no particular kind that shows its base frame; focusable on demand.
class TestCell : public Cell
{
    Q_OBJECT

public:
    TestCell(const QSharedPointer<Context> &context, QWidget *parent, bool focusable = true, int type = 90)
        : Cell(context, parent), m_type(type)
    {
        setFocusable(focusable);
    }

    int type() const override { return m_type; }
    void refresh() override
    {
        ++refreshes;
        Cell::refresh();
    }
    void joystickAxesMoved(int x, int y, int z) override { axes << QList<int>{x, y, z}; }

    using Cell::blinkAnimation;
    using Cell::contentWidget;
    using Cell::focusOverlay;
    using Cell::headerWidget;
    using Cell::headerWidgets;
    using Cell::menuButton;
    using Cell::enlargeButton;
    using Cell::spinner;
    using Cell::titleLabel;

    int refreshes = 0;
    QList<QList<int>> axes;

private:
    int m_type;
};

// A mosaic of one server with a grid of slots, each holding a test cell.
struct MosaicFixture
{
    TestServer server;
    GroupWidget group{server.context};

    // rows of slot indices, as a mosaic layout lists them.
    explicit MosaicFixture(const QList<QList<int>> &rows = {{0, 1}, {2, 3}})
    {
        group.groupLayout()->setOmLayout(Layout(rows));
        group.resize(400, 300);
    }

    TestCell *put(int slot, bool focusable = true)
    {
        auto *cell = new TestCell(server.context, &group, focusable);
        group.groupLayout()->item(slot)->setWidget(cell, true);
        return cell;
    }

    QWidget *at(int slot) const { return group.groupLayout()->widgetAt(slot); }

    static void processDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};
