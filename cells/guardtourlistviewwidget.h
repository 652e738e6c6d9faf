#pragma once

#include "cells/listviewwidget.h"

// The list of a camera's guard tours, bound to Ctrl and a digit; the checked one runs.
class GuardTourListViewWidget : public ListViewWidget
{
    Q_OBJECT

public:
    explicit GuardTourListViewWidget(QWidget *parent = nullptr);
};
