#include "core/configfolders.h"
#include "profiles/keysfile.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/serverdialog.h"
#include "servertree/treemessagebox.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

namespace {

OmServer saved(const QString &name, const QString &url, const QString &color = QStringLiteral("#1d1d1d"))
{
    OmServer server;
    server.setId(QUuid::createUuid());
    server.setName(name);
    server.setUrl(QUrl(url));
    server.setColorInfo(OmColorInfoServer(QColor(color), QColor(QStringLiteral("#FFFFFF"))));
    return server;
}

struct Form
{
    ServerDialog &dialog;
    QLineEdit *field(const char *name) const { return dialog.findChild<QLineEdit *>(QString::fromLatin1(name)); }
    QComboBox *protocol() const { return dialog.findChild<QComboBox *>("protocolInput"); }
    QSpinBox *port() const { return dialog.findChild<QSpinBox *>("portInput"); }
    QPushButton *button(const char *name) const { return dialog.findChild<QPushButton *>(QString::fromLatin1(name)); }
    void fill(const QString &name, const QString &protocol, const QString &host, int port, const QString &user,
              const QString &password) const
    {
        field("nameInput")->setText(name);
        this->protocol()->setCurrentText(protocol);
        field("hostInput")->setText(host);
        this->port()->setValue(port);
        field("usernameInput")->setText(user);
        field("passwordInput")->setText(password);
    }
    QList<QAbstractButton *> colorButtons() const
    {
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>("colorBtn"))
            buttons.append(button);
        return buttons;
    }
};

} // namespace

class TestServerDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_profile.reset(new TreeProfile);
        // The test profile has its key, as every profile made by the client has.
        KeysFile::instance()->setKey(m_profile->profile->profileName(), QString(), QStringLiteral("dialog-key"));
        m_boxes.clear();
        TreeMessageBox::setHandler([this](QMessageBox::Icon, const QString &, const QString &text) {
            m_boxes.append(text);
            return m_answer;
        });
    }
    void cleanup()
    {
        TreeMessageBox::setHandler({});
        m_profile.reset();
    }

    void builtAddress_data();
    void builtAddress();
    void protocolResetsThePort();
    void requiredFields();
    void duplicates_data();
    void duplicates();
    void existingServerForm();
    void paletteAndColours();
    void deleteAsks();
    void credentialsWithoutTheKey();

private:
    std::unique_ptr<TreeProfile> m_profile;
    QStringList m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TestServerDialog::builtAddress_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("url");
    QTest::newRow("http 80") << "http" << 80 << "admin" << "pw" << "http://admin:pw@10.0.0.5";
    QTest::newRow("https 443") << "https" << 443 << "admin" << "pw" << "https://admin:pw@10.0.0.5";
    QTest::newRow("https 80") << "https" << 80 << "admin" << "pw" << "https://admin:pw@10.0.0.5:80";
    QTest::newRow("http 8080") << "http" << 8080 << "admin" << "pw" << "http://admin:pw@10.0.0.5:8080";
    // Typed text is taken literally: a percent sign stays a percent sign.
    QTest::newRow("literal text") << "http" << 80 << "a%20b" << "p@ss:%" << "http://a%2520b:p%40ss:%25@10.0.0.5";
}

void TestServerDialog::builtAddress()
{
    QFETCH(QString, protocol);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, url);
    ServerDialog dialog(OmServer(), nullptr);
    Form form{dialog};
    form.fill(QStringLiteral("Site"), protocol, QStringLiteral("10.0.0.5"), port, user, password);
    dialog.accept();
    QCOMPARE(dialog.result(), int(ServerDialog::Accepted));
    QCOMPARE(dialog.server().url().toString(QUrl::FullyEncoded), url);
    QCOMPARE(dialog.server().url().userName(QUrl::FullyDecoded), user);
    QCOMPARE(dialog.server().url().password(QUrl::FullyDecoded), password);
    QCOMPARE(dialog.server().name(), QStringLiteral("Site"));
}

void TestServerDialog::protocolResetsThePort()
{
    ServerDialog dialog(OmServer(), nullptr);
    Form form{dialog};
    QCOMPARE(form.port()->value(), 80);
    form.port()->setValue(8443);
    form.protocol()->setCurrentText(QStringLiteral("https"));
    QCOMPARE(form.port()->value(), 443);
    form.port()->setValue(9000);
    form.protocol()->setCurrentText(QStringLiteral("http"));
    QCOMPARE(form.port()->value(), 80);
}

void TestServerDialog::requiredFields()
{
    ServerDialog dialog(OmServer(), nullptr);
    Form form{dialog};
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QList<QPair<const char *, QString>> order{{"nameInput", "Site"}, {"hostInput", "h"},
                                                    {"usernameInput", "u"}, {"passwordInput", " "}};
    for (const auto &[name, text] : order) {
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::focusWidget(), form.field(name));
        form.field(name)->setText(text);
    }
    // Blanks count as filled.
    dialog.accept();
    QCOMPARE(dialog.result(), int(ServerDialog::Accepted));
    QVERIFY(m_boxes.isEmpty());
}

void TestServerDialog::duplicates_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("box");
    QTest::newRow("same login") << "Other" << "cam.site" << 80 << "admin"
                                << "A DE-Zezura named Saved with the same login information has already been entered. "
                                   "It is not possible to add the same DE-Zezura twice.";
    QTest::newRow("host of another case") << "Other" << "CAM.site" << 80 << "admin" << "";
    QTest::newRow("another port") << "Other" << "cam.site" << 8080 << "admin" << "";
    QTest::newRow("another user") << "Other" << "cam.site" << 80 << "guest" << "";
    QTest::newRow("a name taken") << "Saved" << "other.site" << 80 << "admin"
                                  << "A DE-Zezura named Saved has already been entered. Please choose another name.";
}

void TestServerDialog::duplicates()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, box);
    // Saved without port: 80 for http.
    const OmServer existing = saved(QStringLiteral("Saved"), QStringLiteral("http://admin:x@cam.site"));
    m_profile->profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{existing}));
    ServerDialog dialog(OmServer(), nullptr);
    Form form{dialog};
    form.fill(name, QStringLiteral("http"), host, port, user, QStringLiteral("typed"));
    dialog.accept();
    if (box.isEmpty()) {
        QCOMPARE(dialog.result(), int(ServerDialog::Accepted));
        QVERIFY(m_boxes.isEmpty());
        return;
    }
    QCOMPARE(m_boxes, QStringList{box});
    QCOMPARE(dialog.result(), int(ServerDialog::Cancelled));
    // Nothing typed is lost.
    QCOMPARE(form.field("nameInput")->text(), name);
    QCOMPARE(form.field("passwordInput")->text(), QStringLiteral("typed"));

    // The saved server itself, saved again unchanged, is no duplicate of itself.
    ServerDialog same(existing, nullptr);
    same.accept();
    QCOMPARE(same.result(), int(ServerDialog::Accepted));
    QCOMPARE(same.server().id(), existing.id());
}

void TestServerDialog::existingServerForm()
{
    const OmServer existing = saved(QStringLiteral("Edge"), QStringLiteral("https://op:pw@edge.site"));
    ServerDialog dialog(existing, nullptr);
    Form form{dialog};
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit server"));
    QCOMPARE(form.button("okBtn")->text(), QStringLiteral("Save"));
    QVERIFY(!form.button("deleteBtn")->isHidden());
    QCOMPARE(form.port()->value(), 443);
    QCOMPARE(form.protocol()->currentIndex(), 1);
    QCOMPARE(form.field("usernameInput")->text(), QStringLiteral("op"));

    ServerDialog fresh(OmServer(), nullptr);
    Form blank{fresh};
    QCOMPARE(fresh.windowTitle(), QStringLiteral("New server"));
    QCOMPARE(blank.button("okBtn")->text(), QStringLiteral("Add"));
    QVERIFY(blank.button("deleteBtn")->isHidden());
    QCOMPARE(fresh.size(), QSize(309, 315));
}

void TestServerDialog::paletteAndColours()
{
    const OmServer wine = saved(QStringLiteral("Wine"), QStringLiteral("http://u:p@wine.site"), QStringLiteral("#480309"));
    ServerDialog dialog(wine, nullptr);
    Form form{dialog};
    const QList<QAbstractButton *> buttons = form.colorButtons();
    QCOMPARE(buttons.size(), 14);
    auto *group = buttons.first()->group();
    QCOMPARE(group->checkedId(), 8);
    QVERIFY(group->button(13)->isHidden());

    // A colour not in the palette: no button checked, the colour kept on save.
    const OmServer odd = saved(QStringLiteral("Odd"), QStringLiteral("http://u:p@odd.site"), QStringLiteral("#123456"));
    ServerDialog keep(odd, nullptr);
    QCOMPARE(Form{keep}.colorButtons().first()->group()->checkedId(), -1);
    keep.accept();
    QCOMPARE(keep.server().colorInfo().color, QColor(QStringLiteral("#123456")));

    // A click on the third button gives its colour pair.
    group->button(2)->click();
    dialog.accept();
    QCOMPARE(dialog.server().colorInfo().color, QColor(QStringLiteral("#003347")));
    QCOMPARE(dialog.server().colorInfo().textColor, QColor(QStringLiteral("#FFFFFF")));
}

void TestServerDialog::deleteAsks()
{
    const OmServer existing = saved(QStringLiteral("Edge"), QStringLiteral("http://op:pw@edge.site"));
    ServerDialog dialog(existing, nullptr);
    Form form{dialog};
    m_answer = QMessageBox::No;
    form.button("deleteBtn")->setEnabled(true);
    form.button("deleteBtn")->click();
    QCOMPARE(m_boxes, QStringList{"Do you want to delete the server ?"});
    QCOMPARE(dialog.result(), int(ServerDialog::Cancelled));
    m_answer = QMessageBox::Yes;
    form.button("deleteBtn")->click();
    QCOMPARE(dialog.result(), int(ServerDialog::DeleteRequested));

    // A profile this process does not hold the lock of may not delete servers.
    ServerDialog other(existing, nullptr);
    QCOMPARE(Form{other}.button("deleteBtn")->isEnabled(), m_profile->profile->file().holdsLock());
}

void TestServerDialog::credentialsWithoutTheKey()
{
    const auto accepted = [this](const QString &name) {
        ServerDialog dialog(OmServer(), nullptr);
        Form{dialog}.fill(name, QStringLiteral("http"), name + QStringLiteral(".site"), 80, QStringLiteral("op"),
                          QStringLiteral("typed"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(ServerDialog::Accepted));
        // The session keeps what was typed.
        QCOMPARE(dialog.server().url().password(), QStringLiteral("typed"));
    };
    const QString expected =
        QStringLiteral("The key of the profile Nokey cannot be read from the key store: the user name and "
                       "password are used for this session only and are not saved.");
    m_profile->profile->setFileName(QDir(ConfigFolders::profilesDir()).filePath(QStringLiteral("Nokey.omjs")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The key of the profile Nokey ")));
    accepted(QStringLiteral("First"));
    QCOMPARE(m_boxes, QStringList{expected});
    // Told once per profile.
    accepted(QStringLiteral("Second"));
    QCOMPARE(m_boxes.size(), 1);

    // A profile with its key has nothing to tell.
    m_boxes.clear();
    m_profile->profile->setFileName(QDir(ConfigFolders::profilesDir()).filePath(QStringLiteral("Keyed.omjs")));
    KeysFile::instance()->setKey(QStringLiteral("Keyed"), QString(), QStringLiteral("k"));
    accepted(QStringLiteral("Third"));
    QVERIFY(m_boxes.isEmpty());
}

TREE_SUITE(TestServerDialog);
#include "tst_serverdialog.moc"
