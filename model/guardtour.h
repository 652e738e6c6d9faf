/*
 * A plain value that pairs a tour's id with its name. Equality needs both to match, so a renamed
 * tour no longer equals its earlier copy although the id is unchanged.
 */
#pragma once

#include <QString>

// One guard tour of a pan-tilt-zoom camera.
class GuardTour
{
public:
    GuardTour() = default;
    GuardTour(const QString &id, const QString &name) : m_id(id), m_name(name) {}

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    bool operator==(const GuardTour &other) const
    {
        return m_id == other.m_id && m_name == other.m_name;
    }
    bool operator!=(const GuardTour &other) const { return !(*this == other); }

private:
    QString m_id;
    QString m_name;
};
