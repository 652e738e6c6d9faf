/*
 * Builds a QToolButton whose text is a single character drawn in the application's icon font; the
 * given parent owns the button.
 */
#include "exports/glyphbutton.h"

#include "core/appstate.h"

#include <QToolButton>

QToolButton *GlyphButton::create(QWidget *parent, ushort glyph, int pixelSize,
                                 const QString &toolTip, const char *objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFont(AppState::iconFont(pixelSize));
    button->setText(QString(QChar(glyph)));
    button->setToolTip(toolTip);
    return button;
}
