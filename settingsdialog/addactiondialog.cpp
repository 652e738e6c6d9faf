/*
 * Lets the operator bind a joystick button to an action. With a connection the dialog offers the
 * server actions, whose camera, command or option is picked in a second combo; without one it
 * offers the global actions. Joystick presses set m_button, the action combo sets m_action and
 * shows the matching second combo, and that combo sets m_data. accept checks the button and the
 * action before the dialog closes; the binding is not stored here, the three members hold the
 * result.
 */
#include "settingsdialog/addactiondialog.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/omcamera.h"
#include "model/omcameras.h"
#include "model/omcommand.h"
#include "model/omcommands.h"
#include "session/joystick.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

const QList<AddActionDialog::Action> &AddActionDialog::globalActions()
{
    // The order is that of the combo, not of the ids. Ids must stay unique across this list and
    // serverActions, since actionLabel searches both. The labels are only marked for translation
    // here and are translated when shown, so the static list does not fix a language.
    static const QList<Action> actions = {
        {1, QT_TRANSLATE_NOOP("AddActionDialog", "Move joystick focus between cells")},
        {2, QT_TRANSLATE_NOOP("AddActionDialog", "Show previous camera")},
        {3, QT_TRANSLATE_NOOP("AddActionDialog", "Show next camera")},
        {4, QT_TRANSLATE_NOOP("AddActionDialog", "Play the live stream")},
        {5, QT_TRANSLATE_NOOP("AddActionDialog", "Play the alarm stream")},
        {6, QT_TRANSLATE_NOOP("AddActionDialog", "Play the replay stream")},
        {10, QT_TRANSLATE_NOOP("AddActionDialog", "Show records")},
        {7, QT_TRANSLATE_NOOP("AddActionDialog", "Toggle the playback state")},
        {8, QT_TRANSLATE_NOOP("AddActionDialog", "Toggle forced recording of the current cell")},
        {9, QT_TRANSLATE_NOOP("AddActionDialog", "Toggle forced recording of the whole group")},
        {14, QT_TRANSLATE_NOOP("AddActionDialog", "Expand/Shrink the current cell")},
        {15, QT_TRANSLATE_NOOP("AddActionDialog", "Show next window")},
        {16, QT_TRANSLATE_NOOP("AddActionDialog", "Show next tab")},
    };
    return actions;
}

const QList<AddActionDialog::Action> &AddActionDialog::serverActions()
{
    // onActionChanged compares with these ids by number to choose the second combo, so a changed
    // id must be changed there too.
    static const QList<Action> actions = {
        {11, QT_TRANSLATE_NOOP("AddActionDialog", "Show camera")},
        {12, QT_TRANSLATE_NOOP("AddActionDialog", "Trigger command")},
        {13, QT_TRANSLATE_NOOP("AddActionDialog", "Trigger option")},
    };
    return actions;
}

// Gives the translated label of a global or server action, and an empty string for an id in
// neither list, such as the 0 of the blank entry.
QString AddActionDialog::actionLabel(int id)
{
    for (const QList<Action> *actions : {&globalActions(), &serverActions()}) {
        for (const Action &action : *actions) {
            if (action.id == id)
                return QCoreApplication::translate("AddActionDialog", action.label);
        }
    }
    return QString();
}

// Names the server in front of a camera or command. A master called "North" gives "North"; a
// connection "Gate" that is not a master, on the page of "North", gives "North > Gate".
QString AddActionDialog::serverPart(const OmConnection *owner, const OmConnection *page)
{
    const QString own = owner->server().name();
    return owner->isMaster() ? own : page->server().name() + QStringLiteral(" > ") + own;
}

AddActionDialog::AddActionDialog(OmConnection *connection, QWidget *parent)
    : QDialog(parent), connection(connection)
{
    setWindowTitle(tr("Bind an action to a joystick button"));
    resize(250, 180);

    auto *buttonTitle = new QLabel(tr("<b>Joystick button:</b>"), this);
    buttonLabel = new QLabel(tr("<i>Please hit the joystick button that you want to configure...</i>"), this);
    buttonLabel->setWordWrap(true);
    // Each press replaces the one before, so the last button hit counts. Clearing the style
    // removes the red that accept sets when no button was hit.
    connect(Joystick::instance(), &Joystick::buttonPressed, this, [this](int button) {
        m_button = button;
        buttonLabel->setText(QString::number(button));
        buttonLabel->setStyleSheet(QString());
    });
    auto *actionTitle = new QLabel(tr("<b>Action:</b>"), this);

    cameraCombo = new QComboBox(this);
    commandCombo = new QComboBox(this);
    optionCombo = new QComboBox(this);
    // The three combos share m_data: whichever changed its text last has written it. Refilling a
    // combo that had entries clears it first, which changes the text, so m_data follows the combo
    // being shown again even if the same entry is picked.
    for (QComboBox *combo : {cameraCombo, commandCombo, optionCombo}) {
        combo->hide();
        connect(combo, &QComboBox::currentTextChanged, this,
                [this, combo] { m_data = combo->currentData(Qt::UserRole); });
    }
    // The lists may arrive or change while the dialog is open; each update refills the combo from
    // all the connections, not just the one that changed.
    if (connection) {
        for (OmConnection *each : connection->connections()) {
            if (OmCameras *cameras = each->cameras())
                connect(cameras, &OmCameras::updated, this, &AddActionDialog::fillCameras);
            if (OmCommands *commands = each->commands())
                connect(commands, &OmCommands::updated, this, &AddActionDialog::fillCommands);
        }
    }

    actionCombo = new QComboBox(this);
    actionCombo->setObjectName(QStringLiteral("actionCombo"));
    // The blank entry comes first, so no action is preselected; its id 0 is what accept takes as
    // no choice.
    actionCombo->addItem(QString(), 0);
    for (const Action &action : connection ? serverActions() : globalActions())
        actionCombo->addItem(tr(action.label), action.id);
    // Connected after the entries are added, so that filling the combo does not run
    // onActionChanged.
    connect(actionCombo, &QComboBox::currentTextChanged, this, &AddActionDialog::onActionChanged);

    auto *box = new QDialogButtonBox(this);
    box->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
    box->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &AddActionDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &AddActionDialog::reject);

    auto *layout = new QVBoxLayout(this);
    const QList<QWidget *> widgets{buttonTitle, buttonLabel, actionTitle, actionCombo,
                                   cameraCombo, commandCombo, optionCombo};
    for (QWidget *widget : widgets) {
        layout->addWidget(widget);
        Utils::setScaledFont(widget, 11);
    }
    layout->addStretch();
    layout->addWidget(box);
    for (QAbstractButton *button : box->buttons())
        Utils::setScaledFont(button, 11);
}

void AddActionDialog::onActionChanged()
{
    m_action = actionCombo->currentText().isEmpty() ? 0 : actionCombo->currentData().toInt();
    // Visibility is set before each fill, because the fill methods return at once for a hidden
    // combo.
    cameraCombo->setVisible(m_action == 11);
    fillCameras();
    commandCombo->setVisible(m_action == 12);
    fillCommands();
    optionCombo->setVisible(m_action == 13);
    fillOptions();
}

// Replaces the entries, sorts them by text and selects again the text that was current. With "A"
// and "C" listed and "C" chosen, an update that adds "B" gives A, B, C, and findText puts the
// choice back on index 2. An empty list leaves the combo disabled.
void AddActionDialog::fillCombo(QComboBox *combo, const QList<QPair<QString, QVariant>> &entries)
{
    const QString remembered = combo->currentText();
    combo->clear();
    for (const auto &[text, data] : entries)
        combo->addItem(text, data);
    combo->model()->sort(0);
    combo->setEnabled(combo->count() > 0);
    const int index = combo->findText(remembered);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

void AddActionDialog::fillCameras()
{
    // isHidden tells whether the combo itself was hidden, whereas isVisible would also be false
    // while the dialog is not yet on screen.
    if (cameraCombo->isHidden())
        return;
    QList<QPair<QString, QVariant>> entries;
    if (connection) {
        for (OmConnection *each : connection->connections()) {
            const OmCameras *cameras = each->cameras();
            if (!cameras)
                continue;
            const QString part = serverPart(each, connection);
            const QList<OmCamera> list = cameras->values();
            for (const OmCamera &camera : list) {
                // The server part tells apart cameras of the same name on differently named
                // servers; the ref is what ends in m_data.
                entries.append({part + QStringLiteral(" > ") + camera.name(), QVariant::fromValue(camera.ref())});
            }
        }
    }
    fillCombo(cameraCombo, entries);
}

void AddActionDialog::fillCommands()
{
    // An update of the commands also calls this while another action is chosen; filling then would
    // overwrite m_data with a command.
    if (commandCombo->isHidden())
        return;
    QList<QPair<QString, QVariant>> entries;
    if (connection) {
        for (OmConnection *each : connection->connections()) {
            const OmCommands *commands = each->commands();
            if (!commands)
                continue;
            const QString part = serverPart(each, connection);
            const QList<OmCommand> list = commands->values();
            for (const OmCommand &command : list) {
                entries.append({part + QStringLiteral(" > ") + command.name(), QVariant::fromValue(command.ref())});
            }
        }
    }
    fillCombo(commandCombo, entries);
}

void AddActionDialog::fillOptions()
{
    if (optionCombo->isHidden())
        return;
    QList<QPair<QString, QVariant>> entries;
    // The data is the option's number, 0 to 9. fillCombo sorts by text, so "Option 10" would land
    // between "Option 1" and "Option 2".
    for (int option = 0; option < 10; ++option)
        entries.append({QStringLiteral("Option %1").arg(option), option});
    fillCombo(optionCombo, entries);
    optionCombo->setEnabled(true);
}

void AddActionDialog::accept()
{
    // A negative button means that none was hit; the prompt turns red and the dialog stays open.
    if (m_button < 0) {
        buttonLabel->setStyleSheet(QStringLiteral("color:red;"));
        return;
    }
    if (m_action == 0)
        return;
    // Any answer but Yes returns to the dialog with the choices kept. Yes only closes the dialog:
    // globalButtons is not changed here.
    if (globalButtons.contains(m_button)) {
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, tr("Existing key"),
                                  tr("This key has been assigned globally!\nDo you want to override it ?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return;
    }
    QDialog::accept();
}
