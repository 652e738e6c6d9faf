#pragma once

#include <QList>
#include <QMessageBox>
#include <QSslConfiguration>
#include <QSslError>

// Asks whether to trust a server certificate that failed verification: Yes ("Accept") trusts it.
class SslErrorsDialog : public QMessageBox
{
    Q_OBJECT

public:
    SslErrorsDialog(const QString &serverName, const QSslConfiguration &configuration,
                    const QList<QSslError> &errors, QWidget *parent = nullptr);
};
