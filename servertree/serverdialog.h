#pragma once

#include "profiles/servers/omcolorinfoserver.h"
#include "profiles/servers/omserver.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QStringList>

class OmConnection;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Adds a saved server or edits one: name, protocol, host, port, user name, password and the
// tab's colour; an existing server can also be deleted from here. It works on a copy of the
// record and stores nothing itself.
class ServerDialog : public QDialog
{
    Q_OBJECT

public:
    enum Result { Cancelled = 0, Accepted = 1, DeleteRequested = 2 };

    ServerDialog(const OmServer &server, OmConnection *connection, QWidget *parent = nullptr);

    // Runs the dialog on a copy of the record; on Accepted the record takes the edits.
    static int editServer(OmServer *server, OmConnection *connection, QWidget *parent = nullptr);

    // The 13 background colours of the palette, in button order, and their colour pairs.
    static const QStringList &serverColorNames();
    static const QMap<QString, OmColorInfoServer> &serverColorInfos();

    const OmServer &server() const { return m_server; }
    // The address the form gives: the typed parts taken literally, the default port dropped.
    QUrl typedUrl() const;

public slots:
    void accept() override;
    void onProtocolChanged(const QString &protocol);

private:
    void buildForm();
    void buildPalette();
    void setServer(const OmServer &server);
    void showColor(const QString &name);
    void askDelete();
    bool requiredFieldsFilled();
    // The saved server with the same host, port and user; a null record when none.
    OmServer duplicateServerName() const;
    // The saved server of another id with the typed name; a null record when none.
    OmServer serverWithTypedName() const;

    OmServer m_server;
    QPointer<OmConnection> m_connection;
    QLineEdit *m_name = nullptr;
    QComboBox *m_protocol = nullptr;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_swatch = nullptr;
    QButtonGroup *m_colors = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_ok = nullptr;
};
