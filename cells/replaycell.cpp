/*
 * Adapts the real-time cell to replay: setup and menu creation extend the base's result, and each
 * viewer update ends by playing the mode 3 stream.
 */
#include "cells/replaycell.h"

#include <QMenu>

ReplayCell::ReplayCell(const QSharedPointer<Context> &context, QWidget *parent) : RealTimeCell(context, parent)
{
    applyFontSizes();
}

bool ReplayCell::setupUi()
{
    if (!RealTimeCell::setupUi())
        return false;
    applyFontSizes();
    return true;
}

QMenu *ReplayCell::createMenu()
{
    QMenu *menu = RealTimeCell::createMenu();
    separateMenuEntries(menu);
    return menu;
}

void ReplayCell::updateViewer()
{
    RealTimeCell::updateViewer();
    playServerStream(3);
}
