#pragma once

#include "cells/listviewwidget.h"

// The list of a camera's presets, bound to Alt keys (Alt+C excepted).
class PresetListViewWidget : public ListViewWidget
{
    Q_OBJECT

public:
    explicit PresetListViewWidget(QWidget *parent = nullptr);
};
