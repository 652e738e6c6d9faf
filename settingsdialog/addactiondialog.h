#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

class OmConnection;
class QComboBox;
class QLabel;

// Binds a joystick button to an action: waits for the button, then the action and, for a
// camera, a command or an option, its data.
class AddActionDialog : public QDialog
{
    Q_OBJECT

public:
    struct Action
    {
        int id;
        const char *label;
    };
    // The actions the default bindings offer, then those of a server's own bindings, in the
    // order of the list.
    static const QList<Action> &globalActions();
    static const QList<Action> &serverActions();
    // The translated label of an action, empty for an unknown id.
    static QString actionLabel(int id);
    // "Server" for a master, "Master > Node" for a node of a cluster.
    static QString serverPart(const OmConnection *owner, const OmConnection *page);

    explicit AddActionDialog(OmConnection *connection, QWidget *parent = nullptr);

    int button() const { return m_button; }
    int action() const { return m_action; }
    QVariant data() const { return m_data; }
    void setGlobalButtons(const QList<int> &buttons) { globalButtons = buttons; }

public slots:
    void accept() override;

private:
    void onActionChanged();
    void fillCameras();
    void fillCommands();
    void fillOptions();
    void fillCombo(QComboBox *combo, const QList<QPair<QString, QVariant>> &entries);

    int m_button = -1;
    int m_action = 0;
    QVariant m_data;
    OmConnection *connection = nullptr;
    QLabel *buttonLabel = nullptr;
    QComboBox *actionCombo = nullptr;
    QComboBox *cameraCombo = nullptr;
    QComboBox *commandCombo = nullptr;
    QComboBox *optionCombo = nullptr;
    QList<int> globalButtons;
};
