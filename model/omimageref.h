#pragma once

#include "profiles/entries/omimage.h"

#include <QByteArray>

// Names one image entry of the profile by its identifier; stored in cell states and
// carried by drag and drop.
class OmImageRef
{
public:
    static const char *const mimeType;

    OmImageRef() = default;
    explicit OmImageRef(const OmImage &entry) : imageId(entry.id) {}

    bool isNull() const { return imageId <= 0; }
    bool operator==(const OmImageRef &other) const { return imageId == other.imageId; }
    bool operator!=(const OmImageRef &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    // The drag payload: empty for a null reference.
    QByteArray toByteArray() const;
    static OmImageRef fromByteArray(const QByteArray &bytes);

    qint32 imageId = -1;
};

QDataStream &operator<<(QDataStream &stream, const OmImageRef &ref);
QDataStream &operator>>(QDataStream &stream, OmImageRef &ref);

Q_DECLARE_METATYPE(OmImageRef)
