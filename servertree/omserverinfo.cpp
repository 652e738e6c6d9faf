#include "omserverinfo.h"

#include "omconnection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

OmServerInfo::OmServerInfo(OmConnection *connection, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Server info"));
    auto *layout = new QVBoxLayout(this);
    if (connection) {
        for (const OmConnection *server : connection->connections()) {
            auto *form = new QFormLayout;
            // Names and addresses come from the servers: shown as plain text.
            auto plain = [this](const QString &text) {
                auto *label = new QLabel(text, this);
                label->setTextFormat(Qt::PlainText);
                return label;
            };
            form->addRow(tr("Name :"), plain(server->server().name()));
            form->addRow(tr("Address :"), plain(server->server().url().toString(QUrl::RemoveUserInfo)));
            form->addRow(tr("State :"), plain(server->hasError() ? server->errorString() : server->stateString()));
            layout->addLayout(form);
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
