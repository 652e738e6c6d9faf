#pragma once

#include <QString>

// An option the user can trigger on a camera.
class CameraOption
{
public:
    CameraOption() = default;
    CameraOption(int id, const QString &name) : id(id), name(name) {}

    bool operator==(const CameraOption &other) const { return id == other.id && name == other.name; }
    bool operator!=(const CameraOption &other) const { return !(*this == other); }

    int id = 0;
    QString name;
};
