/*
 * Runs the form on a private copy of a server record. The constructor builds the widgets, then the
 * palette, then fills the form from the record; the later two steps need the widgets of the first.
 * The chosen colour lives in the swatch's "color" property: palette clicks and showColor write it,
 * accept reads it back. accept compares the input with the profile's saved servers and changes the
 * copy only after its checks pass; editServer then hands the copy to the caller. The result code
 * tells saving, cancelling and deletion apart.
 */
#include "servertree/serverdialog.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "profiles/keysfile.h"
#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/treemessagebox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int PaletteColumns = 7;
// Seven to a row makes 14 buttons two full rows; with 13 colours, the button with id 13 has none
// and buildPalette hides it.
constexpr int PaletteButtons = 14;

int defaultPort(const QString &scheme)
{
    // Anything but "http", an empty scheme included, counts as 443.
    return scheme == QLatin1String("http") ? 80 : 443;
}

QLabel *boldLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

// While the profile's key cannot be had, typed credentials are not saved: the operator is told
// once per profile, for as long as the client runs.
void tellCredentialsAreNotSaved(QWidget *parent)
{
    static QSet<QString> told;
    const ProfileSettings *profile = ProfileSettings::current();
    // An empty cipher key means that it cannot be had. Without a current profile nothing is said.
    if (!profile || !profile->cipherKey().isEmpty() || told.contains(profile->profileName()))
        return;
    told.insert(profile->profileName());
    TreeMessageBox::warning(parent, ServerDialog::tr("Credentials not saved"),
                            ServerDialog::tr("The key of the profile %1 cannot be read from the key store: "
                                             "the user name and password are used for this session only "
                                             "and are not saved.")
                                .arg(profile->profileName()));
}

} // namespace

const QStringList &ServerDialog::serverColorNames()
{
    // The position here is the button id, in buildPalette and showColor alike. Entries must stay
    // lower-case "#rrggbb": that is the form QColor::name() gives, and showColor and accept look
    // names up by exact match.
    static const QStringList names{"#1d1d1d", "#0d3474", "#003347", "#14482c", "#004733", "#004747", "#2d0d44",
                                   "#3c4e3c", "#480309", "#014e7a", "#145153", "#011638", "#033e73"};
    return names;
}

const QMap<QString, OmColorInfoServer> &ServerDialog::serverColorInfos()
{
    // Built on the first call and shared from then on; each palette colour is paired with white.
    static const QMap<QString, OmColorInfoServer> infos = [] {
        QMap<QString, OmColorInfoServer> built;
        for (const QString &name : serverColorNames())
            built.insert(name, OmColorInfoServer(QColor(name), QColor(QStringLiteral("#FFFFFF"))));
        return built;
    }();
    return infos;
}

ServerDialog::ServerDialog(const OmServer &server, OmConnection *connection, QWidget *parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("ServerDialog"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    buildForm();
    buildPalette();
    setServer(server);
    resize(309, 315);
    Utils::centerWindow(this);
}

void ServerDialog::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    QLabel *nameLabel = boldLabel(tr("Server name:"), "nameLabel", this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("nameInput"));
    QLabel *hostLabel = boldLabel(tr("Address:"), "hostLabel", this);
    m_protocol = new QComboBox(this);
    m_protocol->setObjectName(QStringLiteral("protocolInput"));
    m_protocol->addItems({QStringLiteral("http"), QStringLiteral("https")});
    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("hostInput"));
    m_host->setPlaceholderText(QStringLiteral("0.0.0.0"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portInput"));
    m_port->setRange(1, 65535);
    m_port->setValue(80);
    auto *address = new QHBoxLayout;
    address->addWidget(m_protocol);
    address->addWidget(m_host, 1);
    address->addWidget(m_port);
    QLabel *userLabel = boldLabel(tr("Username:"), "usernameLabel", this);
    QLabel *passwordLabel = boldLabel(tr("Password:"), "passwordLabel", this);
    auto *labels = new QHBoxLayout;
    labels->addWidget(userLabel);
    labels->addWidget(passwordLabel);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("usernameInput"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordInput"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *credentials = new QHBoxLayout;
    credentials->addWidget(m_user);
    credentials->addWidget(m_password);
    auto *colorLabel = new QLabel(tr("Color"), this);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    QFont bold = colorLabel->font();
    bold.setBold(true);
    colorLabel->setFont(bold);
    colorLabel->setMinimumWidth(50);
    m_swatch = new QLabel(this);
    m_swatch->setObjectName(QStringLiteral("serverColor"));
    m_swatch->setMinimumWidth(100);
    auto *color = new QHBoxLayout;
    color->addWidget(colorLabel);
    color->addWidget(m_swatch);
    color->addStretch();
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("colorGrid"));
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(5);
    grid->setContentsMargins(0, 0, 0, 0);
    m_colors = new QButtonGroup(this);
    m_colors->setExclusive(true);
    for (int i = 0; i < PaletteButtons; ++i) {
        auto *button = new QToolButton(this);
        button->setCheckable(true);
        button->setFixedSize(35, 35);
        // The id doubles as grid position and colour index: id 9 sits in row 9 / 7 = 1, column 9 %
        // 7 = 2, and takes the tenth colour.
        m_colors->addButton(button, i);
        grid->addWidget(button, i / PaletteColumns, i % PaletteColumns);
    }
    m_delete = new QPushButton(tr("Delete"), this);
    // Its red is the look's: a dark red that reads on a light button is lost on a dark one.
    m_delete->setObjectName(QStringLiteral("deleteBtn"));
    m_ok = new QPushButton(tr("Add"), this);
    m_ok->setObjectName(QStringLiteral("okBtn"));
    m_ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addWidget(hostLabel);
    layout->addLayout(address);
    layout->addLayout(labels);
    layout->addLayout(credentials);
    layout->addLayout(color);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    // Connected only after the items are in, so filling the box does not touch the port; from here
    // on each change of protocol resets it, also one made by code.
    connect(m_protocol, &QComboBox::currentTextChanged, this, &ServerDialog::onProtocolChanged);
    connect(m_ok, &QPushButton::clicked, this, &ServerDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &ServerDialog::askDelete);
    for (QLineEdit *field : {m_host, m_user, m_password})
        connect(field, &QLineEdit::returnPressed, this, &ServerDialog::accept);

    // Has to follow the creation of the widgets, since findChildren finds just those that exist;
    // labels, inputs and buttons get the font size, other widgets are passed over.
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QSpinBox *>(widget) || qobject_cast<QAbstractButton *>(widget))
            Utils::setScaledFont(widget, 11);
    }

    // A locked profile, or one another process holds, may not delete servers.
    const ProfileSettings *profile = ProfileSettings::current();
    const KeysFile *keys = KeysFile::instance();
    // A missing keys file counts as not locked; a missing profile leaves the button disabled.
    const bool locked = profile && keys && keys->isLocked(profile->profileName());
    m_delete->setEnabled(profile && !locked && profile->file().holdsLock());
}

void ServerDialog::buildPalette()
{
    const QStringList &names = serverColorNames();
    for (QAbstractButton *button : m_colors->buttons()) {
        const int index = m_colors->id(button);
        button->setObjectName(QStringLiteral("colorBtn"));
        if (index >= names.size()) {
            button->hide();
            continue;
        }
        const QString name = names.at(index);
        button->setStyleSheet(QStringLiteral("background-color : %1;").arg(name));
        // The name is captured by value because the loop's variable is gone when the click comes.
        // The property carries the choice to accept; the style sheet is only for the eye.
        connect(button, &QAbstractButton::clicked, this, [this, name] {
            m_swatch->setStyleSheet(QStringLiteral("background-color : %1;").arg(name));
            m_swatch->setProperty("color", name);
        });
    }
}

void ServerDialog::setServer(const OmServer &server)
{
    m_server = server;
    const QUrl url = server.url();
    m_name->setText(server.name());
    m_host->setText(url.host(QUrl::FullyDecoded));
    // Must come before the port: changing the index fires onProtocolChanged, which writes the
    // default port. For a saved https address on port 8443 the box goes to 443 here and to 8443 on
    // the next line; the other way round 8443 would be lost.
    m_protocol->setCurrentIndex(url.scheme() == QLatin1String("https") ? 1 : 0);
    // An address without a port shows its scheme's default, as typedUrl leaves that one out.
    m_port->setValue(url.port(defaultPort(url.scheme())));
    m_user->setText(url.userName(QUrl::FullyDecoded));
    m_password->setText(url.password(QUrl::FullyDecoded));
    // A null record is a new server: there is nothing to delete, and the button keeps the "Add" it
    // was built with.
    if (server.isNull()) {
        m_delete->hide();
        setWindowTitle(tr("New server"));
    } else {
        setWindowTitle(tr("Edit server"));
        m_ok->setText(tr("Save"));
    }
    showColor(server.colorInfo().color.name());
}

void ServerDialog::showColor(const QString &name)
{
    m_swatch->setStyleSheet(QStringLiteral("QLabel {background-color : %1;}").arg(name));
    m_swatch->setProperty("color", name);
    // A colour outside the palette is still shown in the swatch, but no button stands for it.
    const int index = serverColorNames().indexOf(name);
    if (index >= 0) {
        m_colors->button(index)->setChecked(true);
    } else if (QAbstractButton *checked = m_colors->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the moment and restored at once.
        m_colors->setExclusive(false);
        checked->setChecked(false);
        m_colors->setExclusive(true);
    }
}

void ServerDialog::onProtocolChanged(const QString &protocol)
{
    // Overwrites a typed port as well: 8080 becomes 443 when https is chosen.
    m_port->setValue(protocol == QLatin1String("http") ? 80 : 443);
}

bool ServerDialog::requiredFieldsFilled()
{
    // The order is that of the form, so the focus lands on the first empty field.
    for (QLineEdit *field : {m_name, m_host, m_user, m_password}) {
        if (field->text().isEmpty()) {
            field->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

OmServer ServerDialog::duplicateServerName() const
{
    const ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return OmServer();
    const OmServerList servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
    for (const OmServer &saved : servers) {
        const QUrl url = saved.url();
        // A saved address without a port is compared by its default: https without one equals 443
        // in the box. The scheme itself is not compared, so http on 443 matches it as well. The
        // record being edited is skipped by its id, or saving it unchanged would clash with
        // itself.
        if (url.host(QUrl::FullyDecoded) == m_host->text() && url.port(defaultPort(url.scheme())) == m_port->value()
            && url.userName(QUrl::FullyDecoded) == m_user->text() && saved.id() != m_server.id())
            return saved;
    }
    return OmServer();
}

OmServer ServerDialog::serverWithTypedName() const
{
    const ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return OmServer();
    const OmServerList servers = profile->valueAs<OmServerList>(ProfileSettings::Servers);
    for (const OmServer &saved : servers) {
        if (saved.name() == m_name->text() && saved.id() != m_server.id())
            return saved;
    }
    return OmServer();
}

QUrl ServerDialog::typedUrl() const
{
    QUrl url;
    const QString scheme = m_protocol->currentText();
    url.setScheme(scheme);
    // DecodedMode keeps a percent sign as typed: the password "a%20b" stays these five characters
    // instead of becoming "a b".
    url.setUserName(m_user->text(), QUrl::DecodedMode);
    url.setPassword(m_password->text(), QUrl::DecodedMode);
    url.setHost(m_host->text(), QUrl::DecodedMode);
    const int port = m_port->value();
    // Only the scheme's own default is dropped: http on 80 gives no port, http on 443 keeps it.
    if (!((scheme == QLatin1String("http") && port == 80) || (scheme == QLatin1String("https") && port == 443)))
        url.setPort(port);
    return url;
}

void ServerDialog::accept()
{
    // Each failed check returns with the dialog open and m_server untouched.
    if (!requiredFieldsFilled())
        return;
    const OmServer duplicate = duplicateServerName();
    if (!duplicate.isNull()) {
        TreeMessageBox::warning(nullptr, QString(),
                                tr("A DE-Zezura named %1 with the same login information has already been entered. "
                                   "It is not possible to add the same DE-Zezura twice.")
                                    .arg(duplicate.name()));
        return;
    }
    // The saved servers are written back by name: a second server of that name would be lost.
    const OmServer sameName = serverWithTypedName();
    if (!sameName.isNull()) {
        TreeMessageBox::warning(nullptr, QString(),
                                tr("A DE-Zezura named %1 has already been entered. Please choose another name.")
                                    .arg(sameName.name()));
        m_name->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_server.setName(m_name->text());
    m_server.setUrl(typedUrl());
    // Holds the name last set by a palette click or showColor. A colour outside the palette is not
    // in the map, and the record then keeps the colour it had.
    const QString color = m_swatch->property("color").toString();
    if (serverColorInfos().contains(color))
        m_server.setColorInfo(serverColorInfos().value(color));
    tellCredentialsAreNotSaved(this);
    done(Accepted);
}

void ServerDialog::askDelete()
{
    // Nothing is deleted here: the result DeleteRequested tells the caller, and a refusal leaves
    // the dialog open.
    if (TreeMessageBox::ask(this, tr("Delete Server"), tr("Do you want to delete the server ?"),
                            QIcon(QStringLiteral(":/images/about"))))
        done(DeleteRequested);
}

int ServerDialog::editServer(OmServer *server, OmConnection *connection, QWidget *parent)
{
    ServerDialog dialog(*server, connection, parent);
    const int result = dialog.exec();
    // Cancelled and DeleteRequested leave the caller's record as it was. The pointer is
    // dereferenced on entry, so it must point to a record.
    if (result == Accepted)
        *server = dialog.server();
    return result;
}
