#pragma once

#include "profiles/entries/omwebsite.h"

#include <QByteArray>

// Names one website entry of the profile by its identifier; stored in cell states and
// carried by drag and drop.
class OmWebsiteRef
{
public:
    static const char *const mimeType;

    OmWebsiteRef() = default;
    explicit OmWebsiteRef(const OmWebsite &entry) : websiteId(entry.id) {}

    bool isNull() const { return websiteId <= 0; }
    bool operator==(const OmWebsiteRef &other) const { return websiteId == other.websiteId; }
    bool operator!=(const OmWebsiteRef &other) const { return !(*this == other); }

    QJsonValue toJson() const;
    void fromJson(const QJsonValue &value);

    // The drag payload: empty for a null reference.
    QByteArray toByteArray() const;
    static OmWebsiteRef fromByteArray(const QByteArray &bytes);

    qint32 websiteId = -1;
};

QDataStream &operator<<(QDataStream &stream, const OmWebsiteRef &ref);
QDataStream &operator>>(QDataStream &stream, OmWebsiteRef &ref);

Q_DECLARE_METATYPE(OmWebsiteRef)
