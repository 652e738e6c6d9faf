#pragma once

#include <QString>

// What one status line of the stream means for the decoder widget. A typical line is
// "0 status 0 connect 0 0"; its fourth word tells the connection state.
struct StatusLine
{
    enum Icon { NoIcon, CamDisconnected, ConnError, ServerError, CamWarning };

    static StatusLine parse(const QString &text);

    bool changesState = false; // connected and icon below apply
    bool connected = true;
    Icon icon = NoIcon;
    bool relayed = true; // passed on to the viewer's status signal
};
