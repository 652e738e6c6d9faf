#pragma once

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QUuid>
#include <QVariant>

class QDataStream;

// The joystick bindings of one server (or, with the null identifier, the default bindings):
// button index to action number, and the action's argument when it takes one.
class JoystickSettings
{
public:
    JoystickSettings() = default;

    int action(int button) const { return actions.value(button, 0); }
    bool hasAction(int button) const { return action(button) != 0; }
    QVariant data(int button) const { return datas.value(button); }
    int button(int action) const;
    bool hasButton(int action) const { return button(action) != -1; }
    QList<int> buttons() const { return actions.keys(); }

    // An invalid data variant leaves earlier data of the button in place.
    void setAction(int button, int action, const QVariant &data = QVariant());

    QJsonValue toJson() const;
    // Merges the bindings read; bindings not named in the JSON stay.
    void fromJson(const QJsonValue &value);

    QHash<int, int> actions;
    QHash<int, QVariant> datas;
    QUuid serverId;
};

QDataStream &operator<<(QDataStream &stream, const JoystickSettings &settings);
QDataStream &operator>>(QDataStream &stream, JoystickSettings &settings);

Q_DECLARE_METATYPE(JoystickSettings)
