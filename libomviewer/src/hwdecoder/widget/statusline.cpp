/*
 * Turns one line of status text into connection state and icon by matching its fourth word against
 * a fixed set.
 */
#include "statusline.h"

#include <QStringList>

StatusLine StatusLine::parse(const QString &text)
{
    StatusLine line;
    // Text that starts with the marker is refused too, since a field must precede it.
    if (text.indexOf(" status ") <= 0)
        return line;
    const QStringList parts = text.trimmed().split(QLatin1Char(' '));
    if (parts.size() < 4)
        return line;
    const QString &word = parts[3];
    const auto set = [&line](bool connected, Icon icon, bool relayed) {
        line.changesState = true;
        line.connected = connected;
        line.icon = icon;
        line.relayed = relayed;
    };
    if (word == "local_disconn")
        set(false, ConnError, false);
    else if (word == "local_connect")
        set(true, NoIcon, false);
    else if (word == "disconn")
        set(false, CamDisconnected, true);
    else if (word == "connect")
        set(true, NoIcon, true);
    else if (word == "onerror")
        set(false, ServerError, true);
    else if (word == "nodata")
        set(false, CamWarning, true);
    else if (word == "noimage")
        set(false, NoIcon, true);
    // An unknown word leaves changesState false and the other fields at their defaults.
    return line;
}
