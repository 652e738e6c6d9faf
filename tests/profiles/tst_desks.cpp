#include "tst_profiles.h"

#include "profiles/legacyflags.h"
#include "profiles/omdesklist.h"

#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

OmDesk desk(const QString &name, const QByteArray &state = QByteArray("s"))
{
    OmDesk result;
    result.name = name;
    result.state = state;
    return result;
}

} // namespace

void TestProfiles::desksLookupsAndJson()
{
    const OmDeskList list{desk(QStringLiteral("zeta")), desk(QStringLiteral("Alpha")),
                          desk(QStringLiteral("beta")), desk(QString(), "only state")};
    QCOMPARE(list.sortedByName().names(), QStringList({"", "Alpha", "beta", "zeta"}));
    QCOMPARE(list.names().first(), QStringLiteral("zeta"));

    QCOMPARE(list.indexOfName(QStringLiteral("beta")), 2);
    QCOMPARE(list.indexOfName(QStringLiteral("Beta")), -1);
    QCOMPARE(list.deskById(list.at(1).id), list.at(1));
    QVERIFY(list.containsId(list.at(3).id));
    QVERIFY(!list.at(3).isNull());

    const OmDesk missing = list.deskByName(QStringLiteral("BETA"));
    QVERIFY(missing.isNull());
    QVERIFY(!list.containsId(missing.id));
    QVERIFY(list.deskById(QUuid::createUuid()).isNull());

    OmDeskList edited = list;
    edited.deskRef(list.at(0).id).name = QStringLiteral("renamed");
    QCOMPARE(edited.at(0).name, QStringLiteral("renamed"));
    QCOMPARE(list.at(0).name, QStringLiteral("zeta"));
    // An identifier the list does not hold gets a null placeholder; renaming it changes nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No desk for ")));
    edited.deskRef(QUuid::createUuid()).name = QStringLiteral("lost");
    QCOMPARE(edited.size(), list.size());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No desk for ")));
    QVERIFY(std::as_const(edited).deskRef(QUuid::createUuid()).isNull());

    // JSON round trip, then the degraded forms.
    OmDeskList back;
    back.fromJson(list.toJson());
    QCOMPARE(back, list);
    const QJsonObject first = list.toJson().toArray().first().toObject();
    QCOMPARE(first.value("id").toString(), list.at(0).id.toString(QUuid::WithBraces));
    QCOMPARE(first.value("state").toString(), QStringLiteral("cw=="));

    OmDesk odd;
    odd.fromJson(QJsonObject{{"id", "not a uuid"}, {"name", "n"}});
    QVERIFY(odd.id.isNull());
    QVERIFY(odd.state.isEmpty());
    odd.fromJson(QJsonObject{{"id", "12345678-1234-1234-1234-123456789abc"}, {"state", "cw=="}});
    QCOMPARE(odd.id, QUuid::fromString(QStringLiteral("{12345678-1234-1234-1234-123456789abc}")));
    QCOMPARE(odd.state, QByteArray("s"));

    OmDeskList unchanged = list;
    unchanged.fromJson(QJsonObject{{"name", "x"}});
    unchanged.fromJson(QJsonValue(3));
    QCOMPARE(unchanged, list);
}

void TestProfiles::desksStreams()
{
    const OmDeskList list{desk(QStringLiteral("one")), desk(QStringLiteral("two"), QByteArray())};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(list);
    }
    QDataStream in(bytes);
    QVariant read;
    in >> read;
    QCOMPARE(read.metaType(), QMetaType::fromType<OmDeskList>());
    QCOMPARE(read.value<OmDeskList>(), list);

    const QUuid id = QUuid::createUuid();
    for (qint16 version : {qint16(1), qint16(2)}) {
        QByteArray legacy;
        {
            QDataStream out(&legacy, QIODevice::WriteOnly);
            out << version << id << QStringLiteral("old desk") << QByteArray("state");
        }
        LegacyStreams flag;
        QDataStream stream(legacy);
        OmDesk result = desk(QStringLiteral("before"));
        stream >> result;
        if (version == 1) {
            QCOMPARE(stream.status(), QDataStream::Ok);
            QCOMPARE(result.id, id);
            QCOMPARE(result.name, QStringLiteral("old desk"));
            QCOMPARE(result.state, QByteArray("state"));
        } else {
            QCOMPARE(stream.status(), QDataStream::ReadCorruptData);
            QCOMPARE(result.name, QStringLiteral("before"));
        }
    }
}
