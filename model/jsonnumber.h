#pragma once

#include <QJsonValue>

#include <climits>
#include <cmath>

namespace JsonNumber {

// A JSON number truncated toward zero; 0 for anything else, and for a number that no int can
// hold (converting such a double is undefined).
inline int truncated(const QJsonValue &value)
{
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || number < double(INT_MIN) || number > double(INT_MAX))
        return 0;
    return int(number);
}

// The same for 64-bit values such as sizes in bytes: integers are read exactly.
inline qint64 truncated64(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18)
        return 0;
    return value.toInteger(qint64(number));
}

} // namespace JsonNumber
