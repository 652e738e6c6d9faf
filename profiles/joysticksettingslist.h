#pragma once

#include "profiles/joysticksettings.h"

// The joystick bindings of a profile ("Joystick"): at most one entry per server in practice, the
// entry with the null identifier being the default. A server's own binding wins over the default.
class JoystickSettingsList : public QList<JoystickSettings>
{
public:
    JoystickSettingsList() = default;
    JoystickSettingsList(const QList<JoystickSettings> &other) : QList<JoystickSettings>(other) {}
    JoystickSettingsList(std::initializer_list<JoystickSettings> entries) : QList<JoystickSettings>(entries) {}

    int indexOf(const QUuid &serverId) const;
    bool contains(const QUuid &serverId) const { return indexOf(serverId) != -1; }
    JoystickSettings settings(const QUuid &serverId) const;

    // The identifier should be in the list; an absent one gets a placeholder whose changes are lost.
    JoystickSettings &entryRef(const QUuid &serverId);
    const JoystickSettings &entryRef(const QUuid &serverId) const;

    int action(int button, const QUuid &serverId) const;
    bool hasAction(int button, const QUuid &serverId) const { return action(button, serverId) != 0; }
    QVariant data(int button, const QUuid &serverId) const;
    int button(int action, const QUuid &serverId) const;

    bool removeOne(const QUuid &serverId);
    int removeAll(const QUuid &serverId);

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);
};

QDataStream &operator<<(QDataStream &stream, const JoystickSettingsList &list);
QDataStream &operator>>(QDataStream &stream, JoystickSettingsList &list);

Q_DECLARE_METATYPE(JoystickSettingsList)
