/*
 * Turns the release of Escape, not its press, into the escape() signal.
 */
#include "servertree/customlineedit.h"

#include <QKeyEvent>

CustomLineEdit::CustomLineEdit(QWidget *parent) : QLineEdit(parent)
{
}

void CustomLineEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        emit escape();
}
