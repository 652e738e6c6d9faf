/*
 * Extends the real-time cell: each override here runs the base version first, and every viewer
 * update then asks for server stream 2.
 */
#include "cells/alarmcell.h"

#include <QMenu>

AlarmCell::AlarmCell(const QSharedPointer<Context> &context, QWidget *parent) : RealTimeCell(context, parent)
{
    applyFontSizes();
}

bool AlarmCell::setupUi()
{
    if (!RealTimeCell::setupUi())
        return false;
    applyFontSizes();
    return true;
}

QMenu *AlarmCell::createMenu()
{
    QMenu *menu = RealTimeCell::createMenu();
    separateMenuEntries(menu);
    return menu;
}

void AlarmCell::updateViewer()
{
    RealTimeCell::updateViewer();
    playServerStream(2);
}
