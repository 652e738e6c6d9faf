#pragma once

#include <QDialog>

class OmConnection;
class QLabel;
class QSslCertificate;
class QVBoxLayout;

// The "Server info" dialog: for every connection of a server's cluster (the master first) its
// name, address, state, user and clock offsets, and the validity, subject and issuer of the
// certificate the connection trusts. Built once from the values of that moment; it only reads.
class OmServerInfo : public QDialog
{
    Q_OBJECT

public:
    // connection may be null: only the empty list and the Ok button are shown.
    explicit OmServerInfo(OmConnection *connection, QWidget *parent = nullptr);

    // The address as shown: decoded host, explicit port (80 for "http", else 443 when absent),
    // no user information.
    static QString addressText(const QUrl &url);
    // "+hh:mm:ss zzz" or "-hh:mm:ss zzz" of an offset in milliseconds; the time part is empty
    // from one day on.
    static QString offsetText(qint64 offset);

private:
    QLabel *createLabel(const QString &text = QString());
    QWidget *createServerWidget(const OmConnection *connection);
    QWidget *createSecurityWidget(const QSslCertificate &certificate);
    QWidget *createSubjectWidget(const QSslCertificate &certificate);
    QWidget *createIssuerWidget(const QSslCertificate &certificate);
    QWidget *createNameWidget(const QSslCertificate &certificate, bool subject);
    QLabel *createTitleLabel(const QString &text);

    QVBoxLayout *m_infos = nullptr;
};
