#pragma once

#include <QString>

// The lines of the rows' rich-text labels: texts from the server (camera names, comments) are
// escaped, so that they show as typed and cannot add markup or spoof a row.
class RowText
{
public:
    static QString escaped(const QString &text);
    // "<br/>" and the escaped text.
    static QString line(const QString &text);
    // The text cut to at most length characters, before it is escaped.
    static QString cut(const QString &text, int length);
};
