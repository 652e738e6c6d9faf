#include "tst_profiles.h"

#include "model/omdatetimeref.h"
#include "model/omimageref.h"
#include "model/omwebsiteref.h"
#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"

#include <QDataStream>
#include <QJsonObject>
#include <QTest>

void TestProfiles::entriesJson()
{
    const OmWebsite fresh;
    QCOMPARE(fresh.id, -1);
    QCOMPARE(fresh.zoomFactor, 100);
    QVERIFY(fresh.isNull());

    const struct
    {
        QJsonObject json;
        int id;
        int zoom;
    } cases[] = {
        {QJsonObject(), 0, 100},
        {QJsonObject{{"id", 3.5}}, 0, 100},
        {QJsonObject{{"id", "7"}, {"zoomFactor", "big"}}, 0, 100},
        {QJsonObject{{"id", 12}, {"name", "n"}, {"url", "http://u"}, {"zoomFactor", 150}}, 12, 150},
    };
    for (const auto &c : cases) {
        OmWebsite website;
        website.name = QStringLiteral("previous");
        website.fromJson(c.json);
        QCOMPARE(website.id, c.id);
        QCOMPARE(website.zoomFactor, c.zoom);
        QCOMPARE(website.name, c.json.value("name").toString());
    }

    OmWebsite site;
    site.fromJson(QJsonObject{{"id", 12}, {"name", "n"}, {"url", "http://u"}, {"zoomFactor", 150}});
    QCOMPARE(site.toJson().toObject(),
             (QJsonObject{{"id", 12}, {"name", "n"}, {"url", "http://u"}, {"zoomFactor", 150}}));
    OmImage image;
    image.fromJson(QJsonObject{{"id", 2}, {"name", "i"}, {"url", "http://i"}});
    QCOMPARE(image.toJson().toObject(), (QJsonObject{{"id", 2}, {"name", "i"}, {"url", "http://i"}}));
    OmDateTime clock;
    clock.fromJson(QJsonObject{{"id", 1}, {"name", "c"}, {"format", "hh"}});
    QCOMPARE(clock.toJson().toObject(), (QJsonObject{{"id", 1}, {"name", "c"}, {"format", "hh"}}));

    OmWebsiteRef ref;
    ref.fromJson(QJsonObject{{"websiteId", 4}});
    QCOMPARE(ref.websiteId, 4);
    QCOMPARE(ref.toJson().toObject(), (QJsonObject{{"websiteId", 4}}));
    ref.fromJson(QJsonObject{{"imageId", 4}});
    QCOMPARE(ref.websiteId, 0);
}

void TestProfiles::entriesEquality()
{
    OmWebsite a;
    a.id = 0;
    a.name = QStringLiteral("named");
    QVERIFY(!a.isNull());
    OmImage b;
    b.id = 5;
    QVERIFY(!b.isNull());

    OmWebsite zoomed = a;
    zoomed.zoomFactor = 250;
    QCOMPARE(zoomed, a);
    zoomed.url = QStringLiteral("http://other");
    QVERIFY(zoomed != a);

    OmImage otherUrl = b;
    otherUrl.url = QStringLiteral("http://elsewhere");
    QVERIFY(otherUrl != b);
    OmImage otherName = b;
    otherName.name = QStringLiteral("Name");
    QVERIFY(otherName != b);

    OmDateTime clock;
    clock.id = 3;
    OmDateTime formatted = clock;
    formatted.format = QStringLiteral("yyyy");
    QCOMPARE(formatted, clock);

    QVERIFY(OmImageRef().isNull());
    QVERIFY(OmDateTimeRef(clock) == OmDateTimeRef(formatted));
    QVERIFY(OmImageRef(b) == OmImageRef(otherUrl));
}

void TestProfiles::entriesStreamsAndPayloads()
{
    OmWebsite site;
    site.id = 9;
    site.name = QStringLiteral("wall");
    site.url = QStringLiteral("http://wall");
    site.zoomFactor = 80;
    OmDateTime clock;
    clock.id = 2;
    clock.name = QStringLiteral("clock");
    clock.format = QStringLiteral("dd hh");
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(OmWebsiteList({site})) << QVariant::fromValue(clock);
    }
    QDataStream in(bytes);
    QVariant sites;
    QVariant readClock;
    in >> sites >> readClock;
    QCOMPARE(sites.value<OmWebsiteList>().first().zoomFactor, 80);
    QCOMPARE(sites.value<OmWebsiteList>().first().url, site.url);
    QCOMPARE(readClock.value<OmDateTime>().format, clock.format);

    // The drag payload of websiteId 12, byte for byte.
    OmWebsiteRef ref;
    ref.websiteId = 12;
    const QByteArray text("{\n    \"websiteId\": 12\n}\n");
    QCOMPARE(text.size(), 24);
    QCOMPARE(ref.toByteArray(), QByteArray::fromHex("00000018") + text);
    QCOMPARE(OmWebsiteRef::fromByteArray(ref.toByteArray()), ref);
    QCOMPARE(QByteArray(OmWebsiteRef::mimeType), QByteArray("application/vnd.ormelian.websiteref"));

    OmImageRef image;
    image.imageId = 3;
    QCOMPARE(OmImageRef::fromByteArray(image.toByteArray()).imageId, 3);
    OmDateTimeRef dateTime;
    dateTime.dateTimeId = 0;
    QVERIFY(dateTime.toByteArray().isEmpty());
    dateTime.dateTimeId = -1;
    QVERIFY(dateTime.toByteArray().isEmpty());
    QCOMPARE(OmDateTimeRef::fromByteArray(QByteArray()).dateTimeId, 0);
    QCOMPARE(OmImageRef::fromByteArray("garbage").imageId, 0);
}
