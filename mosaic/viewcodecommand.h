#pragma once

#include <QString>

// A view-code command typed between two slashes: "N" calls camera or mosaic N into the focused
// cell, "+N" into the whole mosaic, "N-M" onto the monitor-wall screen of view code M.
class ViewCodeCommand
{
public:
    struct Target
    {
        bool plus = false;
        int object = 0;
        int screen = 0;
    };

    const QString &text() const { return m_text; }
    // The label shown while typing: "/" and the text.
    QString label() const { return QStringLiteral("/") + m_text; }
    void clear() { m_text.clear(); }

    // Digits always; one "-", not after "+"; "+" only first. False when the key is ignored.
    bool append(QChar key);

    // Parts that are not decimal numbers or lie outside 32 bits count as 0.
    static Target parse(const QString &text);

private:
    QString m_text;
};
