#pragma once

#include <QJsonObject>
#include <QString>

// The identifier of an event object as the server writes it: "eventid", else "eventId", else
// "id"; a string as it stands, anything else as the decimal of its whole number (0 when it is
// none). An object with none of the three keys gets "0".
QString eventIdentifier(const QJsonObject &object);
