#pragma once

#include <QByteArray>
#include <QJsonValue>

#include <functional>

// The main window converts the state of its older binary form; the profiles, which read that
// form, get the conversion registered from above rather than knowing the window.
using LegacyWindowStateConverter = std::function<QJsonValue(const QByteArray &legacy)>;
void setLegacyWindowStateConverter(LegacyWindowStateConverter convert);

// One window state of the older binary form, as the JSON value a main window saves today.
QJsonValue legacyWindowStateToJson(const QByteArray &legacy);
