#pragma once

#include "model/exports/v11protects.h"

// The protected recordings of a v1.2 server, under "/api/v1.2/precords", which can also remove
// one protected period. Construction sends no request.
class V12Protects : public V11Protects
{
    Q_OBJECT

public:
    V12Protects(OmConnection *connection, QObject *parent);

    void removeComment(const OmVideo::Period &period, QObject *context,
                       const Done &done) override;
    QUrl apiUrl() const override;
    virtual QUrl commentUrl() const;
};
