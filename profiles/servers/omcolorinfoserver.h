#pragma once

#include <QColor>
#include <QJsonValue>
#include <QMetaType>

// The pair of colours that marks a server's tabs: background and text.
class OmColorInfoServer
{
public:
    OmColorInfoServer() = default;
    OmColorInfoServer(const QColor &color, const QColor &textColor)
        : color(color), textColor(textColor)
    {
    }

    bool operator==(const OmColorInfoServer &other) const
    {
        return color == other.color && textColor == other.textColor;
    }
    bool operator!=(const OmColorInfoServer &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    // A missing or unreadable colour text reads as an invalid colour, not as the default.
    void fromJson(const QJsonValue &value);

    QColor color{QStringLiteral("#1d1d1d")};
    QColor textColor{QStringLiteral("#FFFFFF")};
};

Q_DECLARE_METATYPE(OmColorInfoServer)
