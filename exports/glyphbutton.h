#pragma once

#include <QString>

class QToolButton;
class QWidget;

// A row's tool button showing one glyph of the application's icon font.
class GlyphButton
{
public:
    static QToolButton *create(QWidget *parent, ushort glyph, int pixelSize,
                               const QString &toolTip, const char *objectName);
};
