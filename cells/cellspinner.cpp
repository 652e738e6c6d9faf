/*
 * Gives the busy panel its colours and starts its spinner on construction.
 */
#include "cells/cellspinner.h"

#include "cells/waitingspinnerwidget.h"

CellSpinner::CellSpinner(QWidget *parent)
    : QWidget(parent), m_spinner(new WaitingSpinnerWidget(this, true, false))
{
    setPalette(QPalette(QColor(71, 71, 71)));
    // Without this, a child widget leaves its palette's background unpainted.
    setAutoFillBackground(true);
    m_spinner->setColour(QColor(171, 171, 171));
    m_spinner->setLineCount(70);
    m_spinner->setLineLength(5);
    m_spinner->setInnerRadius(18);
    m_spinner->setLineWidth(5);
    m_spinner->start();
}
