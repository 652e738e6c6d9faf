#pragma once

#include "settingsdialog/settingsdialogitem.h"

#include <QMetaObject>
#include <QPointer>

class OmConnection;
class QLabel;
class QPushButton;
class QTreeWidget;

// The "Joystick" page: the default bindings of the buttons, or, for one server, that server's
// own bindings beside the default ones shown for reference.
class JoystickView : public SettingsDialogItem
{
    Q_OBJECT

public:
    enum Role {
        ResolvedRole = Qt::UserRole,
        ButtonRole = Qt::UserRole + 1,
        ActionRole = Qt::UserRole + 2,
        DataRole = Qt::UserRole + 3,
    };

    explicit JoystickView(OmConnection *connection = nullptr, QWidget *parent = nullptr);
    ~JoystickView() override;

    void apply() override;
    QTreeWidget *editedTree() const { return editTree; }
    QTreeWidget *defaultTree() const { return globalTree; }
    void onAddClicked();
    void refreshNames();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void load();
    void addBinding(QTreeWidget *tree, int button, int action, const QVariant &data);
    void removeCurrentRow();
    void onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors, const QString &serverName);

    QLabel *noJoystickLabel = nullptr;
    QTreeWidget *editTree = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    // Guarded: the page must not call into a connection that closed while the dialog was open.
    QPointer<OmConnection> connection;
    QTreeWidget *globalTree = nullptr;
    QTreeWidget *serverTree = nullptr;
    QMetaObject::Connection joystickConnected;
    QMetaObject::Connection joystickDisconnected;
};
