#include "profiles/profilesettings.h"
#include "profiles/servers/omserverlist.h"
#include "servertree/serverwidget.h"
#include "servertree/serverwidgettab.h"
#include "session/contextfactory.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QDataStream>
#include <QJsonObject>
#include <QtTest>

namespace {

OmServer savedServer(const QString &name, const QString &url)
{
    OmServer server;
    server.setId(QUuid::createUuid());
    server.setName(name);
    server.setUrl(QUrl(url));
    return server;
}

QByteArray legacyTab(quint32 version, const OmServer &server, bool treeHidden)
{
    QByteArray pane;
    {
        QDataStream stream(&pane, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_0);
        stream << quint32(0x20000) << treeHidden << true << QByteArray() << QByteArray("split");
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << version;
    stream.setVersion(QDataStream::Qt_5_0);
    stream << server << pane;
    return bytes;
}

} // namespace

class TestServerTab : public QObject
{
    Q_OBJECT

private slots:
    void legacyStateThresholds_data();
    void legacyStateThresholds();
    void unboundTabAnswersDefaults();
    void bindsOnceAndSharesTheContext();
    void restoresFromTheProfileEntry_data();
    void restoresFromTheProfileEntry();
};

void TestServerTab::legacyStateThresholds_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<bool>("converted");
    QTest::newRow("0x104FF") << quint32(0x104FF) << false;
    QTest::newRow("0x10500") << quint32(0x10500) << false;
    QTest::newRow("0x1FFFF") << quint32(0x1FFFF) << false;
    QTest::newRow("0x20000") << quint32(0x20000) << true;
}

void TestServerTab::legacyStateThresholds()
{
    QFETCH(quint32, version);
    QFETCH(bool, converted);
    const OmServer server = savedServer(QStringLiteral("Alpha"), QStringLiteral("http://admin:secret@127.0.0.5"));
    const QJsonObject state = ServerTab::stateFromLegacy(legacyTab(version, server, true)).toObject();
    if (!converted) {
        QVERIFY(state.isEmpty());
        return;
    }
    // The server is named by its id: the record with its password never reaches the state.
    QCOMPARE(state.value("serverId").toString(), server.id().toString());
    QVERIFY(!state.contains("server"));
    QVERIFY(!QJsonDocument(state).toJson().contains("secret"));
    const QJsonObject pane = state.value("serverWidget").toObject();
    QCOMPARE(pane.value("treeHidden").toBool(), true);
    QCOMPARE(pane.value("eventHidden").toBool(), true);
    QVERIFY(!pane.contains("selectionBarHidden"));
}

void TestServerTab::unboundTabAnswersDefaults()
{
    std::unique_ptr<ServerWidgetTab> tab(ServerWidgetTab::create());
    QCOMPARE(tab->title(), QString());
    QCOMPARE(tab->userName(), QString());
    QCOMPARE(tab->contentTitle(), QString());
    QVERIFY(!tab->widget());
    QVERIFY(!tab->context());
    QVERIFY(tab->server().isNull());
    tab->setActive(true);
}

void TestServerTab::bindsOnceAndSharesTheContext()
{
    TreeProfile profile;
    const OmServer first = savedServer(QStringLiteral("First"), QStringLiteral("http://anna@127.0.0.1:1"));
    const OmServer second = savedServer(QStringLiteral("Second"), QStringLiteral("http://bob@127.0.0.1:2"));
    profile.profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{first, second}));

    std::unique_ptr<ServerWidgetTab> tab(ServerWidgetTab::createForServer(first));
    tab->setServer(second);
    QCOMPARE(tab->title(), QStringLiteral("First"));
    QCOMPARE(tab->userName(), QStringLiteral("anna"));
    QVERIFY(tab->widget());

    std::unique_ptr<ServerWidgetTab> other(ServerWidgetTab::createForServer(first));
    QCOMPARE(other->context(), tab->context());
    QPointer<Context> shared = tab->context().data();
    tab.reset();
    QVERIFY(ContextFactory::instance()->contains(first.id()));
    other.reset();
    QVERIFY(!ContextFactory::instance()->contains(first.id()));
}

void TestServerTab::restoresFromTheProfileEntry_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("braces");
    QTest::addColumn<bool>("known");
    QTest::newRow("serverId with braces") << "serverId" << true << true;
    QTest::newRow("serverId without braces") << "serverId" << false << true;
    QTest::newRow("older server record") << "server" << true << true;
    QTest::newRow("removed server") << "serverId" << true << false;
}

void TestServerTab::restoresFromTheProfileEntry()
{
    QFETCH(QString, key);
    QFETCH(bool, braces);
    QFETCH(bool, known);
    TreeProfile profile;
    const OmServer entry = savedServer(QStringLiteral("Current"), QStringLiteral("http://anna@127.0.0.1:1"));
    if (known)
        profile.profile->setValue(ProfileSettings::Servers, QVariant::fromValue(OmServerList{entry}));
    OmServer old = entry;
    old.setName(QStringLiteral("Old name"));
    QJsonObject state;
    if (key == QLatin1String("serverId"))
        state.insert(key, entry.id().toString(braces ? QUuid::WithBraces : QUuid::WithoutBraces));
    else
        state.insert(key, old.toJson());

    std::unique_ptr<ServerWidgetTab> tab(ServerWidgetTab::create());
    if (!known)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error : serverId"));
    QCOMPARE(tab->restoreState(state), known);
    QCOMPARE(tab->title(), known ? QStringLiteral("Current") : QString());
    if (known)
        QCOMPARE(tab->saveState().toObject().value("serverId").toString(), entry.id().toString());
}

TREE_SUITE(TestServerTab);
#include "tst_servertab.moc"
