/*
 * Prepares text for rich-text labels; cut first, since cutting escaped text could split an entity.
 */
#include "exports/rowtext.h"

QString RowText::escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString RowText::line(const QString &text)
{
    return QStringLiteral("<br/>") + escaped(text);
}

QString RowText::cut(const QString &text, int length)
{
    return text.left(length);
}
