/*
 * Shows a form for a launcher and, once accepted, turns its choices into a command line that
 * Utils::createDesktopShortcut writes. The two static entry points build the dialog for their mode
 * and pass it to runAndWrite, which executes it and then has writeShortcut read the fields.
 * Changes of location, desk, screen number and typed text all go through changeName, which keeps
 * the name field in step. Two values live as dynamic properties on widgets: the server name on the
 * name field and the icon path on the icon button.
 */
#include "windows/createshortcutdialog.h"

#include "core/utils.h"
#include "profiles/omdesklist.h"
#include "profiles/profilemanager.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserver.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

// A value inside double quotes of an Exec key: the quote (as the launcher format has always
// written it), the backquote, the dollar and the backslash each take a backslash.
QString quotedValue(const QString &value)
{
    // For example, the value a"b$c leaves as "a\"b\$c". An empty value still yields a pair of
    // quotes.
    QString quoted;
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Without a current profile the scale is 1.0. A stored value that is no number reads as 0, and
// zero or negative scales also fall back to 1.0, so the sizes computed from it cannot collapse.
double interfaceScale()
{
    const ProfileSettings *profile = ProfileSettings::current();
    const double scale = profile ? profile->value(Utils::InterfaceFontSizeKey, 1.0).toDouble() : 1.0;
    return scale > 0 ? scale : 1.0;
}

} // namespace

// Builds the widgets of both modes, then shows and fills the group of the chosen one. The signals
// are connected after the location rows are added, so those rows rename nothing, but before the
// desks are, so the first desk already proposes a name. In screen mode the name stays empty until
// setServer supplies a server.
CreateShortcutDialog::CreateShortcutDialog(Mode mode, QWidget *parent) : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("CreateShortcutDialog"));
    setWindowTitle(tr("Create shortcut to passive screen"));
    setModal(true);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    resize(300, 253);
    setMinimumWidth(300);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("layout"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    layout->addLayout(grid);

    m_iconButton = new QToolButton(this);
    m_iconButton->setObjectName(QStringLiteral("iconButton"));
    m_iconButton->setIcon(QIcon(QStringLiteral(":/images/about.png")));
    m_iconButton->setIconSize(QSize(64, 64));
    m_iconButton->setToolTip(tr("Choose icon..."));
    grid->addWidget(m_iconButton, 1, 0, 4, 1, Qt::AlignTop);

    QLabel *locationLabel = boldLabel(QStringLiteral("locationLabel"), tr("Shortcut location:"), this);
    grid->addWidget(locationLabel, 1, 1, 1, 2);
    m_locationInput = new QComboBox(this);
    m_locationInput->setObjectName(QStringLiteral("locationInput"));
    grid->addWidget(m_locationInput, 2, 1);
    QLabel *nameLabel = boldLabel(QStringLiteral("nameLabel"), tr("Shortcut name:"), this);
    grid->addWidget(nameLabel, 3, 1);
    m_nameInput = new QLineEdit(this);
    m_nameInput->setObjectName(QStringLiteral("nameInput"));
    grid->addWidget(m_nameInput, 4, 1);

    m_deskWidget = new QWidget(this);
    m_deskWidget->setObjectName(QStringLiteral("deskWidget"));
    auto *deskLayout = new QVBoxLayout(m_deskWidget);
    deskLayout->setObjectName(QStringLiteral("verticalLayout"));
    deskLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *deskLabel = boldLabel(QStringLiteral("deskLabel"), tr("Desk:"), m_deskWidget);
    deskLayout->addWidget(deskLabel);
    m_deskInput = new QComboBox(m_deskWidget);
    m_deskInput->setObjectName(QStringLiteral("deskInput"));
    deskLayout->addWidget(m_deskInput);
    grid->addWidget(m_deskWidget, 5, 1);

    m_screenWidget = new QWidget(this);
    m_screenWidget->setObjectName(QStringLiteral("screenWidget"));
    auto *screenLayout = new QVBoxLayout(m_screenWidget);
    screenLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    screenLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *screenLabel = boldLabel(QStringLiteral("screenLabel"), tr("Screen number:"), m_screenWidget);
    screenLayout->addWidget(screenLabel);
    m_screenInput = new QSpinBox(m_screenWidget);
    m_screenInput->setObjectName(QStringLiteral("screenInput"));
    m_screenInput->setMinimum(1);
    m_screenInput->setValue(1);
    screenLayout->addWidget(m_screenInput);
    QLabel *screenProfileLabel = boldLabel(QStringLiteral("screenProfileLabel"), tr("Screen profile:"), m_screenWidget);
    screenLayout->addWidget(screenProfileLabel);
    m_screenProfileInput = new QComboBox(m_screenWidget);
    m_screenProfileInput->setObjectName(QStringLiteral("screenProfileInput"));
    screenLayout->addWidget(m_screenProfileInput);
    grid->addWidget(m_screenWidget, 6, 1);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons, 0, Qt::AlignBottom);
    connect(buttons, &QDialogButtonBox::accepted, this, &CreateShortcutDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CreateShortcutDialog::reject);
    setTabOrder(m_iconButton, m_locationInput);
    setTabOrder(m_locationInput, m_nameInput);
    setTabOrder(m_nameInput, m_deskInput);
    setTabOrder(m_deskInput, m_screenInput);
    setTabOrder(m_screenInput, buttons);

    // Each row carries its Location value as item data, which location() reads back, so the order
    // and the translated text of the rows do not matter.
    m_locationInput->addItem(tr("Desktop"), int(Desktop));
    m_locationInput->addItem(tr("Startup Menu"), int(Autostart));

    connect(m_locationInput, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { changeName(); });
    connect(m_iconButton, &QToolButton::clicked, this, &CreateShortcutDialog::changeIcon);
    // textEdited reports the user's typing but not setText, so the names that changeName writes do
    // not come back here as typed ones.
    connect(m_nameInput, &QLineEdit::textEdited, this, [this](const QString &name) { changeName(name); });
    connect(m_deskInput, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { changeName(); });
    connect(m_screenInput, qOverload<int>(&QSpinBox::valueChanged), this, [this] { changeName(); });

    if (m_mode == DeskShortcut) {
        m_deskWidget->show();
        const ProfileSettings *profile = ProfileSettings::current();
        if (profile)
            m_deskInput->addItems(profile->valueAs<OmDeskList>(ProfileSettings::Desks).names());
        m_screenWidget->hide();
    } else {
        m_deskWidget->hide();
        m_screenWidget->show();
        const ProfileManager profiles;
        for (int i = 0; i < profiles.count(); ++i)
            m_screenProfileInput->addItem(profiles.at(i).name());
    }
    resize(minimumSize());

    const QList<QWidget *> scaled = {locationLabel, m_locationInput, nameLabel, m_nameInput, deskLabel,
                                     m_deskInput, screenLabel, m_screenInput, screenProfileLabel,
                                     m_screenProfileInput, line};
    for (QWidget *widget : scaled)
        Utils::setScaledFont(widget, 11);
    for (QAbstractButton *button : buttons->buttons())
        Utils::setScaledFont(button, 11);
    const double scale = interfaceScale();
    // A scale of 1.5 gives a 96 pixel icon and a width of 450. At 0.5 the icon shrinks to 32,
    // while the minimum width set above still holds the dialog at 300.
    m_iconButton->setIconSize(QSize(int(64 * scale), int(64 * scale)));
    resize(int(300 * scale), 253);
    changeName();
}

int CreateShortcutDialog::location() const
{
    return m_locationInput->currentData().toInt();
}

QString CreateShortcutDialog::shortcutName() const
{
    return m_nameInput->text();
}

// An empty name asks for a proposal, a filled one is what the user typed. Clearing the field
// therefore counts as a request: in desk mode the chosen desk's name returns at once, and in
// screen mode the server's proposal does if a server name is still remembered.
void CreateShortcutDialog::changeName(const QString &name, const QString &serverName)
{
    const int where = location();
    if (where == Autostart) {
        // At login the name is fixed: the application's display name for a desk, or one carrying
        // the screen number, such as "Ormelian Screen 2". It replaces typed text, and the field
        // stays disabled until the location is Desktop again.
        m_nameInput->setText(m_mode == DeskShortcut ? QGuiApplication::applicationDisplayName()
                                                    : tr("Ormelian Screen %1").arg(m_screenInput->value()));
        m_nameInput->setEnabled(false);
        return;
    }
    if (where != Desktop)
        return;
    m_nameInput->setEnabled(true);
    if (m_mode == DeskShortcut) {
        if (!name.isEmpty()) {
            // While the user types, the name equals the field's text. Setting it again would throw
            // the cursor to the end, so equal text is left alone.
            if (name != m_nameInput->text())
                m_nameInput->setText(name);
        } else {
            m_nameInput->setText(m_deskInput->currentText());
        }
        return;
    }
    if (!name.isEmpty()) {
        if (name != m_nameInput->text())
            m_nameInput->setText(name);
        // A typed name stays when the screen number changes afterwards.
        m_nameInput->setProperty("serverName", QString());
        return;
    }
    // A server name passed in wins over the remembered one. After setServer with "Gate", changing
    // the number to 3 gives "Screen 3 on Gate". The server name is substituted last, so a percent
    // sign in it is not taken for a placeholder.
    const QString server = serverName.isEmpty() ? m_nameInput->property("serverName").toString() : serverName;
    if (!server.isEmpty())
        m_nameInput->setText(tr("Screen %1 on %2").arg(m_screenInput->value()).arg(server));
    m_nameInput->setProperty("serverName", server);
}

void CreateShortcutDialog::setServer(const OmServer &server)
{
    // The address is kept with its user name, because screenArguments later takes the user from
    // it.
    m_serverUrl = server.url().toString();
    changeName(QString(), server.name());
}

void CreateShortcutDialog::setScreenNumber(int number)
{
    m_screenInput->setValue(number);
    // setValue emits nothing when the number is already shown, as 1 is at first, so the name is
    // proposed again explicitly.
    changeName(QString(), QString());
}

void CreateShortcutDialog::changeIcon()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Choose icon"), QDir::currentPath(),
                                                      tr("Icons (*.jpg *.png *.svg)"));
    if (file.isEmpty())
        return;
    m_iconButton->setIcon(QIcon(file));
    // QIcon does not give back the file it was made from, so the path is kept beside it for
    // writeShortcut. Cancelling the file dialog leaves both the icon and the path as they were.
    m_iconButton->setProperty("fileName", file);
}

void CreateShortcutDialog::accept()
{
    if (m_nameInput->text().isEmpty()) {
        m_nameInput->setFocus();
        return;
    }
    QDialog::accept();
}

// An empty result means that no such folder is known; writeShortcut then returns false without
// trying to write.
QString CreateShortcutDialog::folder() const
{
    if (location() == Autostart) {
        // The programs started at login live under the user's configuration folder
        // ($XDG_CONFIG_HOME, else ~/.config), never under "/" when HOME is unset.
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return config.isEmpty() ? QString() : config + QStringLiteral("/autostart");
    }
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString CreateShortcutDialog::deskArguments(const QString &profile, const QString &desk)
{
    // Both values go in with one arg call, so a "%2" inside a profile name stays text instead of
    // being replaced by the desk.
    return QStringLiteral("--profile=%1 --desk=%2").arg(quotedValue(profile), quotedValue(desk));
}

QString CreateShortcutDialog::screenArguments(const QString &profile, const QUrl &serverUrl, int screenNumber)
{
    // The password never goes into a launcher: the screen asks for the profile's password.
    const QString address = serverUrl.toString(QUrl::RemoveUserInfo);
    // Address and screen number travel as one value joined by a bar, and the user name is a
    // separate argument because it was stripped from the address. For profile Main, screen 3 and
    // user anna the result has the form --profile="Main" --screen="address|3" --user="anna".
    return QStringLiteral("--profile=%1 --screen=%2 --user=%3")
        .arg(quotedValue(profile), quotedValue(QStringLiteral("%1|%2").arg(address).arg(screenNumber)),
             quotedValue(serverUrl.userName(QUrl::FullyDecoded)));
}

QString CreateShortcutDialog::deskProgram()
{
    const QByteArray launcher = qgetenv("OMCL_LAUNCHER");
    return launcher.isEmpty() ? QCoreApplication::applicationFilePath() : QString::fromLocal8Bit(launcher);
}

bool CreateShortcutDialog::writeShortcut() const
{
    const QString target = folder();
    if (target.isEmpty())
        return false;
    const QString chosenIcon = m_iconButton->property("fileName").toString();
    // Without a chosen file the application's name stands in for the path, the form in which
    // desktop entries refer to icons of a theme.
    const QString icon = chosenIcon.isEmpty() ? QCoreApplication::applicationName() : chosenIcon;
    if (m_mode == DeskShortcut) {
        const ProfileSettings *profile = ProfileSettings::current();
        const QString profileName = profile ? profile->profileName() : QString();
        return Utils::createDesktopShortcut(deskProgram(), target, shortcutName(),
                                            deskArguments(profileName, m_deskInput->currentText()), icon);
    }
    return Utils::createDesktopShortcut(QCoreApplication::applicationFilePath(), target, shortcutName(),
                                        screenArguments(m_screenProfileInput->currentText(), QUrl(m_serverUrl),
                                                        m_screenInput->value()),
                                        icon);
}

namespace {

void runAndWrite(CreateShortcutDialog &dialog, QWidget *parent)
{
    // The fields are read after exec has closed the dialog, which works because the caller still
    // holds it on its stack. For the same reason a failure is reported over the parent window: the
    // dialog itself is already hidden.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!dialog.writeShortcut())
        QMessageBox::warning(parent, CreateShortcutDialog::tr("Create shortcut"),
                             CreateShortcutDialog::tr("The shortcut could not be written in %1.")
                                 .arg(QDir::toNativeSeparators(dialog.folder())));
}

} // namespace

void CreateShortcutDialog::createDeskShortcut(QWidget *parent)
{
    CreateShortcutDialog dialog(DeskShortcut, parent);
    runAndWrite(dialog, parent);
}

void CreateShortcutDialog::createScreenShortcut(QWidget *parent, const OmServer &server, int screenNumber)
{
    CreateShortcutDialog dialog(ScreenShortcut, parent);
    // Each of these two calls proposes a name from the server and the number known so far, so
    // their order does not change the final name.
    dialog.setServer(server);
    dialog.setScreenNumber(screenNumber);
    runAndWrite(dialog, parent);
}
