/*
 * Extends a successful Cell setup with a centred empty-set sign and hides the header; the label
 * goes to addScaledFont with its size of 54 before applyFontSizes is called.
 */
#include "cells/emptycell.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyCell::EmptyCell(const QSharedPointer<Context> &context, QWidget *parent) : Cell(context, parent)
{
}

bool EmptyCell::setupUi()
{
    if (!Cell::setupUi())
        return false;
    auto *sign = new QLabel(this);
    sign->setForegroundRole(QPalette::Shadow);
    updateBackground();
    QFont font;
    font.setPixelSize(54);
    sign->setFont(font);
    sign->setText(QString(QChar(0x2205)));
    headerWidget()->hide();
    contentLayout()->addWidget(sign, 0, Qt::AlignCenter);
    addScaledFont(sign, 54);
    applyFontSizes();
    return true;
}
