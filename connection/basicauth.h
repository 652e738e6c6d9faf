#pragma once

#include "connection/auth.h"

#include <QByteArray>

// HTTP Basic authentication; URLs and the login line carry the password hash instead.
class BasicAuth : public Auth
{
public:
    explicit BasicAuth(OmConnection *connection);

    static QByteArray basicCredentials(const QString &user, const QString &password);

    QString loginLine() override;
    QString rawHeader() override;
    bool addToUrl(QUrl &url) override;
    bool addToRequest(QNetworkRequest &request) override;
};
