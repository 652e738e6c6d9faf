#include "legacywindowstate.h"

#include "mainwindow.h"

#include <QJsonObject>

namespace {

// The main window converts its own older form; until a build provides that conversion the
// window state reads as an empty one, which restores as an empty main window.
template <typename Window>
auto convertWith(const QByteArray &legacy, int) -> decltype(QJsonValue(Window::convertLegacyDesk(legacy)))
{
    return QJsonValue(Window::convertLegacyDesk(legacy));
}

template <typename Window>
QJsonValue convertWith(const QByteArray &, long)
{
    return QJsonObject();
}

} // namespace

QJsonValue legacyWindowStateToJson(const QByteArray &legacy)
{
    return convertWith<MainWindow>(legacy, 0);
}
