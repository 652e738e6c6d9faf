/*
 * Fills the base list's shortcut keys in a fixed order: Alt+0 to Alt+9, Alt+A, Alt+B, then Alt+D
 * to Alt+Z, 35 in all.
 */
#include "cells/presetlistviewwidget.h"

PresetListViewWidget::PresetListViewWidget(QWidget *parent)
    : ListViewWidget(QStringLiteral("%1\n(%2)").arg(tr("Presets"), tr("ALT + Keyboard shortcut")), false, parent)
{
    QStringList keys;
    for (char c = '0'; c <= '9'; ++c)
        keys << QStringLiteral("Alt+%1").arg(QLatin1Char(c));
    keys << QStringLiteral("Alt+A") << QStringLiteral("Alt+B");
    for (char c = 'D'; c <= 'Z'; ++c)
        keys << QStringLiteral("Alt+%1").arg(QLatin1Char(c));
    setShortcutKeys(keys);
    setShortcutPrefix(QStringLiteral("Alt+"));
}
