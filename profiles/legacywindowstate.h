#pragma once

#include <QByteArray>
#include <QJsonValue>

// One window state of the older binary form, as the JSON value a main window saves today.
QJsonValue legacyWindowStateToJson(const QByteArray &legacy);
