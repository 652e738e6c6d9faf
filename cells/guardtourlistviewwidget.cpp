/*
 * Sets up a checkable list whose ten keys, Ctrl+0 to Ctrl+9, share the prefix that the entry texts
 * leave out.
 */
#include "cells/guardtourlistviewwidget.h"

GuardTourListViewWidget::GuardTourListViewWidget(QWidget *parent)
    : ListViewWidget(QStringLiteral("%1\n(%2)").arg(tr("Guard tours"), tr("CTRL + Keyboard shortcut")), true, parent)
{
    QStringList keys;
    for (char c = '0'; c <= '9'; ++c)
        keys << QStringLiteral("Ctrl+%1").arg(QLatin1Char(c));
    setShortcutKeys(keys);
    setShortcutPrefix(QStringLiteral("Ctrl+"));
}
