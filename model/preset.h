#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One pan-tilt-zoom preset of a camera. Presets sort by name without regard to case.
class Preset
{
public:
    Preset() = default;
    Preset(const QString &id, const QString &name) : m_id(id), m_name(name) {}

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    bool operator==(const Preset &other) const { return m_id == other.m_id && m_name == other.m_name; }
    bool operator!=(const Preset &other) const { return !(*this == other); }
    bool operator<(const Preset &other) const { return m_name.toLower() < other.m_name.toLower(); }

private:
    QString m_id;
    QString m_name;
};

// The first preset with that identifier, or an empty preset.
Preset findPreset(const QList<Preset> &presets, const QString &id);

Q_DECLARE_METATYPE(Preset)
