/*
 * Builds the question put to the operator when a server's certificate fails verification. A
 * rich-text warning names the server, and the details pane lists the SSL errors, one per line,
 * followed by the text of the server's certificate.
 */
#include "session/sslerrorsdialog.h"

#include <QAbstractButton>
#include <QSslCertificate>

SslErrorsDialog::SslErrorsDialog(const QString &serverName, const QSslConfiguration &configuration,
                                 const QList<QSslError> &errors, QWidget *parent)
    : QMessageBox(parent)
{
    setWindowTitle(tr("Invalid certificate!"));
    setIcon(QMessageBox::Warning);
    setTextFormat(Qt::RichText);
    // The name may come from a cluster's server list: it is shown as text, never as markup.
    setText(tr("<b>Ormelian Client can't verify the identity of server \"%1\".</b><br><br>You can show "
               "certificate informations by clicking Show Details. Click Accept if you want to accept "
               "this certificate, Refuse if you want to disconnect.")
                .arg(serverName.toHtmlEscaped()));
    // The buttons keep their Yes and No codes under the new labels, so the result is compared with
    // QMessageBox::Yes.
    setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    button(QMessageBox::Yes)->setText(tr("Accept"));
    button(QMessageBox::No)->setText(tr("Refuse"));

    QString details;
    for (const QSslError &error : errors)
        details += tr("SSL Error: %1\n").arg(error.errorString());
    details += QLatin1Char('\n');
    const QList<QSslCertificate> chain = configuration.peerCertificateChain();
    // The server's own certificate comes first in the chain; peerCertificate stands in when the
    // chain is empty.
    const QSslCertificate leaf = chain.isEmpty() ? configuration.peerCertificate() : chain.first();
    details += leaf.toText();
    setDetailedText(details);
}
