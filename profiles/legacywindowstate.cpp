#include "profiles/legacywindowstate.h"

#include <QJsonObject>

namespace {

LegacyWindowStateConverter &converter()
{
    static LegacyWindowStateConverter theConverter;
    return theConverter;
}

} // namespace

void setLegacyWindowStateConverter(LegacyWindowStateConverter convert)
{
    converter() = std::move(convert);
}

QJsonValue legacyWindowStateToJson(const QByteArray &legacy)
{
    // Without the main window's conversion the state reads as an empty one, which restores as
    // an empty main window.
    const LegacyWindowStateConverter &convert = converter();
    return convert ? convert(legacy) : QJsonValue(QJsonObject());
}
