#include "tst_mainwindows.h"

#include "mainwindowfixture.h"

#include "servertree/expservermenu.h"
#include "servertree/omserverinfo.h"
#include "session/context.h"
#include "testconnection.h"
#include "testserver.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// A connection whose offsets, features and certificates a test sets.
class InfoConnection : public TestConnection
{
    Q_OBJECT

public:
    using TestConnection::TestConnection;
    void setOffsets(qint64 first, qint64 current)
    {
        setServerTimeOffset(first);
        timeOffset = current;
    }
    bool hasExports(bool) const override { return exports; }
    bool hasProtects(bool) const override { return protects; }
    bool hasSnapshots(bool) const override { return snapshots; }
    bool exports = false;
    bool protects = false;
    bool snapshots = false;
    int connects = 0;
    int disconnects = 0;

public slots:
    void connectToServer() override { ++connects; }
    void disconnectFromServer() override { ++disconnects; }
};

bool openssl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A leaf certificate with organisation, name, locality, country and state but no unit, signed
// by a root of its own.
QList<QSslCertificate> twoCertificateChain(const QTemporaryDir &dir)
{
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString leaf = dir.filePath(QStringLiteral("leaf"));
    const bool made =
        openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), root + QStringLiteral(".key"), QStringLiteral("-out"),
                 root + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                 QStringLiteral("/O=Root Org/CN=Root <b>CA<b>/C=FR")})
        && openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), leaf + QStringLiteral(".key"), QStringLiteral("-out"),
                    leaf + QStringLiteral(".csr"), QStringLiteral("-subj"),
                    QStringLiteral("/O=Site Org/CN=site.local/L=Lyon/C=FR/ST=Rhone")})
        && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), leaf + QStringLiteral(".csr"),
                    QStringLiteral("-CA"), root + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                    root + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                    QStringLiteral("30"), QStringLiteral("-out"), leaf + QStringLiteral(".pem")});
    if (!made)
        return {};
    return QSslCertificate::fromPath(leaf + QStringLiteral(".pem")) + QSslCertificate::fromPath(root + QStringLiteral(".pem"));
}

// The text of the value beside a label in the grid that holds it; a null text when absent.
QString valueBeside(const QWidget *section, const QString &label)
{
    for (const QGridLayout *grid : section->findChildren<QGridLayout *>()) {
        for (int row = 0; row < grid->rowCount(); ++row) {
            auto *name = grid->itemAtPosition(row, 0) ? qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget()) : nullptr;
            auto *value = grid->itemAtPosition(row, 1) ? qobject_cast<QLabel *>(grid->itemAtPosition(row, 1)->widget()) : nullptr;
            if (name && value && name->text() == label)
                return value->text();
        }
    }
    return QString();
}

QStringList gridLabels(const QGridLayout *grid)
{
    QStringList labels;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (QLayoutItem *item = grid->itemAtPosition(row, 0))
            labels << qobject_cast<QLabel *>(item->widget())->text();
    }
    return labels;
}

} // namespace

// Server information dialog -------------------------------------------------------------------

void TestMainWindows::serverAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("address");
    QTest::newRow("https without port") << "https://site.local/" << "https://site.local:443/";
    QTest::newRow("http without port") << "http://site.local" << "http://site.local:80";
    QTest::newRow("explicit port") << "http://10.0.0.5:8080/" << "http://10.0.0.5:8080/";
    QTest::newRow("no user information") << "https://admin:secret@10.0.0.5/" << "https://10.0.0.5:443/";
}

void TestMainWindows::serverAddress()
{
    QFETCH(QString, url);
    QFETCH(QString, address);
    QCOMPARE(OmServerInfo::addressText(QUrl(url)), address);
}

void TestMainWindows::offsetText_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative") << qint64(-250) << "-00:00:00 250";
    QTest::newRow("positive") << qint64(100) << "+00:00:00 100";
    QTest::newRow("variation") << qint64(-350) << "-00:00:00 350";
    QTest::newRow("hours") << qint64(3723004) << "+01:02:03 004";
    QTest::newRow("a day or more") << qint64(-86400000) << "-";
}

void TestMainWindows::offsetText()
{
    QFETCH(qint64, offset);
    QFETCH(QString, text);
    QCOMPARE(OmServerInfo::offsetText(offset), text);
}

void TestMainWindows::serverInfoSections()
{
    TestProfile profile;
    QTemporaryDir dir;
    const QList<QSslCertificate> chain = twoCertificateChain(dir);
    QCOMPARE(chain.size(), 2);

    OmServer record;
    record.setName(QStringLiteral("Site <i>A</i>"));
    record.setUrl(QUrl(QStringLiteral("https://op%20one:secret@127.0.0.1/")));
    auto *master = new InfoConnection(record);
    master->setOffsets(-250, 100);
    master->setTrustedCertificates(chain, record.name());
    OmServer nodeRecord = record;
    nodeRecord.setName(QStringLiteral("Node"));
    nodeRecord.setUrl(QUrl(QStringLiteral("http://127.0.0.2:8080/")));
    auto *node = new InfoConnection(nodeRecord, 3, master);
    master->mergeNodes({node});

    OmServerInfo info(master);
    QCOMPARE(info.windowTitle(), QStringLiteral("Server info"));
    auto *infos = info.findChild<QVBoxLayout *>(QStringLiteral("verticalLayoutInfos"));
    QVERIFY(infos);
    QList<QWidget *> sections;
    for (int i = 0; i < infos->count(); ++i) {
        if (QWidget *widget = infos->itemAt(i)->widget())
            sections << widget;
    }
    QCOMPARE(sections.size(), 2);
    // Names from the server stay plain text.
    auto *masterName = sections.at(0)->findChildren<QLabel *>().value(0);
    QCOMPARE(masterName->text(), QStringLiteral("Site <i>A</i>"));
    QCOMPARE(masterName->textFormat(), Qt::PlainText);
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("Address :")), QStringLiteral("https://127.0.0.1:443/"));
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("User :")), QStringLiteral("op one"));
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("State :")), master->stateString());
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("Initial Offset :")), QStringLiteral("-00:00:00 250"));
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("Current Offset :")), QStringLiteral("+00:00:00 100"));
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("Variation :")), QStringLiteral("-00:00:00 350"));
    // Offsets not measured yet: empty values; no chain: no security section.
    QCOMPARE(valueBeside(sections.at(1), QStringLiteral("Address :")), QStringLiteral("http://127.0.0.2:8080/"));
    QCOMPARE(valueBeside(sections.at(1), QStringLiteral("Initial Offset :")), QString());
    QVERIFY(!sections.at(1)->findChild<QLayout *>(QStringLiteral("subjectLayout")));

    auto *subject = sections.at(0)->findChild<QGridLayout *>(QStringLiteral("subjectDataLayout"));
    auto *issuer = sections.at(0)->findChild<QGridLayout *>(QStringLiteral("issuerDataLayout"));
    QVERIFY(subject && issuer);
    QCOMPARE(gridLabels(subject), QStringList({QStringLiteral("Organization :"), QStringLiteral("Name :"),
                                               QStringLiteral("Locality :"), QStringLiteral("Country :"),
                                               QStringLiteral("State :")}));
    QCOMPARE(gridLabels(issuer), QStringList({QStringLiteral("Organization :"), QStringLiteral("Name :"),
                                              QStringLiteral("Country :")}));
    auto *issuerName = qobject_cast<QLabel *>(issuer->itemAtPosition(1, 1)->widget());
    QCOMPARE(issuerName->text(), QStringLiteral("Root <b>CA<b>"));
    QCOMPARE(issuerName->textFormat(), Qt::PlainText);
    QCOMPARE(valueBeside(sections.at(0), QStringLiteral("Effective date :")),
             chain.first().effectiveDate().toString(QStringLiteral("dd/MM/yyyy")));

    // The toggle hides the details and the security section together.
    info.show();
    auto *toggle = sections.at(0)->findChild<QToolButton *>(QStringLiteral("shBtn"));
    auto *subjectWidget = sections.at(0)->findChild<QLabel *>(QStringLiteral("subjectTitleLabel"));
    QVERIFY(subjectWidget->isVisible());
    toggle->click();
    QVERIFY(!subjectWidget->isVisible());
    toggle->click();
    QVERIFY(subjectWidget->isVisible());

    OmServerInfo empty(nullptr);
    QCOMPARE(empty.findChildren<QToolButton *>().size(), 0);
    delete master;
}

// Server menu ---------------------------------------------------------------------------------

void TestMainWindows::serverMenuEntries()
{
    TestProfile profile;
    TestServer server;
    ExpServerMenu menu(server.context);
    auto entry = [&menu](const QString &text) {
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return action;
        }
        return static_cast<QAction *>(nullptr);
    };
    auto shown = [&menu] {
        QStringList texts;
        for (QAction *action : menu.actions()) {
            if (action->isVisible() && !action->isSeparator())
                texts << action->text();
        }
        return texts;
    };
    QCOMPARE(shown(), QStringList({QStringLiteral("Create shortcut to passive screen"), QStringLiteral("Connect"),
                                   QStringLiteral("Disconnect")}));
    QVERIFY(entry(QStringLiteral("Connect"))->isEnabled());
    QVERIFY(!entry(QStringLiteral("Disconnect"))->isEnabled());

    // The cluster's features: a node that serves snapshots shows them.
    auto *connection = new InfoConnection(server.context->server());
    server.context->adoptConnection(connection);
    connection->setState(OmConnection::Connecting);
    connection->snapshots = true;
    menu.refresh();
    QCOMPARE(shown(), QStringList({QStringLiteral("Create shortcut to passive screen"), QStringLiteral("Browse snapshots"),
                                   QStringLiteral("Connect"), QStringLiteral("Disconnect")}));
    QVERIFY(entry(QStringLiteral("Connect"))->isEnabled());
    QVERIFY(!entry(QStringLiteral("Disconnect"))->isEnabled());

    // Within a second of the connection, without a call.
    connection->setState(OmConnection::Connected);
    connection->exports = true;
    connection->protects = true;
    auto *node = new InfoConnection(server.context->server(), 2, connection);
    connection->mergeNodes({node});
    QTRY_VERIFY_WITH_TIMEOUT(entry(QStringLiteral("Disconnect"))->isEnabled(), 1500);
    QVERIFY(!entry(QStringLiteral("Connect"))->isEnabled());
    QCOMPARE(shown(), QStringList({QStringLiteral("Create shortcut to passive screen"),
                                   QStringLiteral("Browse exported sequences"), QStringLiteral("Browse protected videos"),
                                   QStringLiteral("Browse snapshots"), QStringLiteral("Hide slave server items"),
                                   QStringLiteral("Connect"), QStringLiteral("Disconnect")}));

    QSignalSpy hide(&menu, &ExpServerMenu::hideSlaveServerItems);
    entry(QStringLiteral("Hide slave server items"))->trigger();
    entry(QStringLiteral("Hide slave server items"))->trigger();
    QCOMPARE(hide.size(), 2);
    QCOMPARE(hide.at(0).at(0).toBool(), true);
    QCOMPARE(hide.at(1).at(0).toBool(), false);
}

void TestMainWindows::serverMenuConnects()
{
    TestProfile profile;
    TestServer server;
    ExpServerMenu menu(server.context);
    auto *connection = new InfoConnection(server.context->server());
    server.context->adoptConnection(connection);
    QAction *connect = nullptr;
    QAction *disconnect = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Connect"))
            connect = action;
        if (action->text() == QStringLiteral("Disconnect"))
            disconnect = action;
    }
    connection->setState(OmConnection::Connected);
    menu.refresh();
    const int adopted = connection->connects;
    connection->setState(OmConnection::Disconnected);
    menu.refresh();
    connect->trigger();
    // After the menu has closed, never at once.
    QCOMPARE(connection->connects, adopted);
    QTRY_COMPARE(connection->connects, adopted + 1);
    connection->setState(OmConnection::Connected);
    menu.refresh();
    disconnect->trigger();
    QCOMPARE(connection->disconnects, 0);
    QTRY_COMPARE(connection->disconnects, 1);
}

#include "tst_serverinfo.moc"
