/*
 * Drives a tag toolbar against a local HTTP server and checks what the operator would see and what
 * the host would be told. The fixture serves nine pictures, points a fake connection at the server
 * and gives the panel nine tags, one per minute. The tests then set the cursor time or click
 * buttons, and read the signals, the labels and the server's request counts. Each picture has its
 * own shade of blue, so a pixel read from the label tells which tag's reply was shown. Replies and
 * the play signal come through the event loop, so those checks poll or wait.
 */
#include "fakeconnection.h"
#include "localserver/fakehttpserver.h"
#include "profiles/servers/omserver.h"
#include "records/tagbar.h"
#include "records/tagcount.h"
#include "records/tagtimeline.h"
#include "recordsprofile.h"
#include "recordssuites.h"
#include "recordstimes.h"

#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QToolButton>
#include <QtTest>

namespace {

// Encodes a plain 40x30 picture in memory. The size matters to pictureOncePerTag, which takes
// anything wider than 40 or higher than 30 as proof of scaling.
QByteArray png(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tag toolbar over [10:00, 10:10] with tags at every minute from 10:01 to 10:09, whose pictures
// the test server on 127.0.0.1 serves: tag i at "/pictures/<i>.png".
struct Panel
{
    Panel()
    {
        server.listen();
        // The blue value is 25 times the tag's number: 25 for tag 1, 50 for tag 2, up to 225 for
        // tag 9, which still fits a colour channel.
        for (int i = 1; i <= 9; ++i)
            server.route("GET", QStringLiteral("/pictures/%1.png").arg(i), 200, png(QColor(0, 0, 25 * i)));
        connection.forwardTo(server.url());
        panel.resize(600, 200);
        panel.setInterval(tenOClock, tenOClock.addSecs(600));
        QList<TagModel> tags;
        for (int i = 1; i <= 9; ++i)
            tags << tag(i, QStringLiteral("/pictures/%1.png").arg(i));
        panel.setTags(tags);
    }

    // Odd minutes become alarms and even ones snapshots, so the nine default tags are five alarms
    // (1, 3, 5, 7, 9) and four snapshots; filterMenu counts on that. Without a connection in the
    // last argument the tag belongs to the fixture's own.
    TagModel tag(int minute, const QString &url, OmConnection *on = nullptr)
    {
        TagModel tag(on ? on : &connection);
        tag.type = minute % 2 ? TagModel::Alarm : TagModel::Snapshot;
        tag.time = tenOClock.addSecs(60 * minute);
        tag.url = url;
        tag.text = QStringLiteral("Tag %1").arg(minute);
        return tag;
    }

    // Counts what reached the server, so a picture fetched twice shows up even when the label
    // looks the same.
    int requests(const QString &path) const { return server.count(path); }

    // Members are destroyed in reverse order: the panel goes first, while the connection, the
    // server and the profile still exist. Keep the panel last and the profile first.
    RecordsProfile profile;
    FakeHttpServer server;
    FakeConnection connection{OmServer()};
    TagTimeLine panel;
};

// Reads the centre pixel, which holds the picture's colour at whatever size the label has scaled
// it to.
QColor shownColour(const QLabel *label)
{
    const QPixmap pixmap = label->pixmap();
    // Without a picture the colour is invalid and equals none of the expected ones, so a polling
    // comparison simply keeps waiting.
    if (pixmap.isNull())
        return QColor();
    return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

} // namespace

// The tag toolbar: its buttons and their signals, the pictures it fetches for the tag at the
// cursor, the filter and the rows it shows.
class TestTagTimeLine : public QObject
{
    Q_OBJECT

private slots:
    void buttonsMoveTheCursor();
    void playFromTheNextTag();
    void showOperationsAreSilent();
    void pictureOncePerTag();
    void slowReplyIsOvertaken();
    // QtTest runs a slot ending in _data before the test of the same name, and then runs that test
    // once for each row.
    void failedPictures_data();
    void failedPictures();
    void goneConnection();
    void textIsPlain();
    void filterMenu();
    void rowFollowsTagsAndCounts();
};

void TestTagTimeLine::buttonsMoveTheCursor()
{
    Panel fixture;
    TagTimeLine &panel = fixture.panel;
    // A new panel starts with its step buttons disabled; the clicks below would do nothing before
    // setButtonsDisabled(false).
    QVERIFY(!panel.previousButton()->isEnabled());
    QVERIFY(!panel.nextButton()->isEnabled());
    panel.setButtonsDisabled(false);
    QSignalSpy moves(&panel, &TagTimeLine::cursorMoved);

    // Inside tag 4's window the tag at the cursor is skipped both ways.
    panel.setCursorTime(tenOClock.addMSecs(240500));
    panel.nextButton()->click();
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.last().first().toDateTime(), tenOClock.addSecs(300));
    // The click on next announced 10:05 but left the panel's own cursor at 10:04:00.5. Previous
    // therefore gives 10:03, the tag before tag 4, and not tag 4 itself.
    panel.previousButton()->click();
    QCOMPARE(moves.last().first().toDateTime(), tenOClock.addSecs(180));
    // A second click (unchecking) steps the same way: from the cursor, which the host moves.
    panel.previousButton()->click();
    QCOMPARE(moves.size(), 3);
    QCOMPARE(moves.last().first().toDateTime(), tenOClock.addSecs(180));

    // No tag before the first: nothing.
    panel.setCursorTime(tenOClock.addSecs(30));
    // The cursor at 30 s lies before tag 1 at 60 s, so the count stays at three.
    panel.previousButton()->click();
    QCOMPARE(moves.size(), 3);
}

void TestTagTimeLine::playFromTheNextTag()
{
    Panel fixture;
    TagTimeLine &panel = fixture.panel;
    panel.setButtonsDisabled(false);
    QSignalSpy moves(&panel, &TagTimeLine::cursorMoved);
    QSignalSpy play(&panel, &TagTimeLine::playForwToggled);

    // 150 s lies between tag 2 at 120 s and tag 3 at 180 s, so playing has to start at 180 s.
    panel.setCursorTime(tenOClock.addSecs(150));
    panel.playButton()->click();
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.first().first().toDateTime(), tenOClock.addSecs(180));
    // No event loop has run since the click, so this shows that the cursor moves first and the
    // play signal follows later. A host can seek before it starts playing.
    QCOMPARE(play.size(), 0);
    QTRY_COMPARE(play.size(), 1);
    QCOMPARE(play.first().first().toBool(), true);

    // Stopping is announced at once, without the delay of starting, and moves no cursor: the count
    // of moves is still one at the end.
    panel.playButton()->click();
    QCOMPARE(play.size(), 2);
    QCOMPARE(play.last().first().toBool(), false);

    // Without a tag ahead nothing is asked and the button stays checked.
    panel.setCursorTime(tenOClock.addSecs(590));
    // 590 s is past the last tag at 540 s.
    panel.playButton()->click();
    QVERIFY(panel.playButton()->isChecked());
    QTest::qWait(100);
    QCOMPARE(moves.size(), 1);
    QCOMPARE(play.size(), 2);
}

void TestTagTimeLine::showOperationsAreSilent()
{
    Panel fixture;
    TagTimeLine &panel = fixture.panel;
    QSignalSpy moves(&panel, &TagTimeLine::cursorMoved);
    QSignalSpy play(&panel, &TagTimeLine::playForwToggled);
    panel.setCursorTime(tenOClock.addSecs(150));

    panel.showPlayingForward();
    QVERIFY(panel.playButton()->isChecked());
    QVERIFY(panel.previousButton()->isEnabled());
    QVERIFY(panel.nextButton()->isEnabled());
    panel.showStopped();
    QVERIFY(!panel.playButton()->isChecked());
    QVERIFY(!panel.previousButton()->isEnabled());
    // The play signal of a real click comes late, so silence can be judged only after the event
    // loop has run for a while.
    QTest::qWait(150);
    QVERIFY(moves.isEmpty());
    QVERIFY(play.isEmpty());

    panel.setButtonsDisabled(true);
    QVERIFY(!panel.playButton()->isEnabled());
}

void TestTagTimeLine::pictureOncePerTag()
{
    Panel fixture;
    TagTimeLine &panel = fixture.panel;
    // 59 s is a second before tag 1, yet its text and picture are due: a tag's window opens ahead
    // of its time.
    panel.setCursorTime(tenOClock.addMSecs(59000));
    // The loading animation plays until the picture comes.
    QMovie *loading = panel.pictureLabel()->movie();
    // Checked before the event loop runs again, so the reply cannot have replaced the animation
    // yet.
    QVERIFY(loading);
    QVERIFY(loading->isValid());
    QCOMPARE(loading->frameCount(), 8);
    QCOMPARE(panel.textLabel()->text(), QStringLiteral("Tag 1"));
    QTRY_VERIFY(!panel.pictureLabel()->pixmap().isNull());
    QCOMPARE(shownColour(panel.pictureLabel()), QColor(0, 0, 25));

    // Within the same window, and between tags, nothing new is asked.
    panel.setCursorTime(tenOClock.addMSecs(61000));
    panel.setCursorTime(tenOClock.addSecs(90));
    QCOMPARE(fixture.requests(QStringLiteral("/pictures/1.png")), 1);
    QCOMPARE(panel.textLabel()->text(), QStringLiteral("Tag 1"));

    panel.setCursorTime(tenOClock.addSecs(120));
    QTRY_COMPARE(shownColour(panel.pictureLabel()), QColor(0, 0, 50));
    QCOMPARE(fixture.requests(QStringLiteral("/pictures/2.png")), 1);
    panel.setCursorTime(tenOClock.addSecs(60));
    QTRY_COMPARE(shownColour(panel.pictureLabel()), QColor(0, 0, 25));
    // One request for the first visit and one for this return: the picture is fetched again after
    // another tag was shown. An extra request from the moves to 61 s and 90 s would make it three.
    QCOMPARE(fixture.requests(QStringLiteral("/pictures/1.png")), 2);

    // The picture follows the label's size.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.resize(900, 400);
    // The source is 40x30, so a larger pixmap in either direction must have been scaled up to the
    // label.
    QTRY_VERIFY(panel.pictureLabel()->pixmap().width() > 40 || panel.pictureLabel()->pixmap().height() > 30);
}

void TestTagTimeLine::slowReplyIsOvertaken()
{
    Panel fixture;
    FakeReply slow;
    slow.body = png(Qt::red);
    // Long enough for tag 2's picture to arrive first, and shorter than the 900 ms waited below.
    slow.delayMs = 600;
    fixture.server.route("GET", QStringLiteral("/pictures/slow.png"), slow);
    QList<TagModel> tags = {fixture.tag(1, QStringLiteral("/pictures/slow.png")),
                            fixture.tag(2, QStringLiteral("/pictures/2.png"))};
    fixture.panel.setTags(tags);

    fixture.panel.setCursorTime(tenOClock.addSecs(60));
    // The slow request must have reached the server before the cursor moves on; otherwise there
    // would be no late reply to ignore.
    QTRY_COMPARE(fixture.requests(QStringLiteral("/pictures/slow.png")), 1);
    fixture.panel.setCursorTime(tenOClock.addSecs(120));
    QTRY_COMPARE(shownColour(fixture.panel.pictureLabel()), QColor(0, 0, 50));
    // By now the red picture has been sent. The label must still show blue 50, the colour of tag
    // 2.
    QTest::qWait(900);
    QCOMPARE(shownColour(fixture.panel.pictureLabel()), QColor(0, 0, 50));
    QCOMPARE(fixture.panel.textLabel()->text(), QStringLiteral("Tag 2"));
}

void TestTagTimeLine::failedPictures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    // An HTTP error gives the text "No image", with or without a body. A 200 reply that doesn't
    // decode as a picture leaves the label empty.
    QTest::newRow("not found") << 404 << QByteArray("missing") << QStringLiteral("No image");
    QTest::newRow("server error") << 500 << QByteArray() << QStringLiteral("No image");
    QTest::newRow("not an image") << 200 << QByteArray("<html>no picture</html>") << QString();
}

void TestTagTimeLine::failedPictures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    Panel fixture;
    fixture.server.route("GET", QStringLiteral("/pictures/bad"), status, body);
    fixture.panel.setTags({fixture.tag(1, QStringLiteral("/pictures/bad"))});
    fixture.panel.setCursorTime(tenOClock.addSecs(60));
    // The animation is set as soon as the cursor reaches a tag, so its absence marks the end of
    // the request, after which picture and text are settled.
    QTRY_VERIFY(!fixture.panel.pictureLabel()->movie());
    QVERIFY(fixture.panel.pictureLabel()->pixmap().isNull());
    QCOMPARE(fixture.panel.pictureLabel()->text(), text);
}

void TestTagTimeLine::goneConnection()
{
    Panel fixture;
    auto *lost = new FakeConnection(OmServer());
    // The connection leads to the counting server, so a request made through it would show in the
    // count of zero below.
    lost->forwardTo(fixture.server.url());
    fixture.panel.setTags({fixture.tag(1, QStringLiteral("/pictures/1.png"), lost)});
    // The server's address changed: its connection is deleted while the tags live on.
    delete lost;
    fixture.panel.setCursorTime(tenOClock.addSecs(60));
    QTest::qWait(100);
    QCOMPARE(fixture.requests(QStringLiteral("/pictures/1.png")), 0);
    QVERIFY(fixture.panel.textLabel()->text().isEmpty());
    QVERIFY(!fixture.panel.pictureLabel()->movie());
}

void TestTagTimeLine::textIsPlain()
{
    Panel fixture;
    TagModel tag = fixture.tag(1, QStringLiteral("/pictures/1.png"));
    // A QLabel in its default format would detect this markup and render it as rich text, image
    // reference included. The panel must show the characters as they are.
    tag.text = QStringLiteral("<img src=\"http://elsewhere/x.png\"><b>Gate</b>");
    fixture.panel.showTag(tag);
    QCOMPARE(fixture.panel.textLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(fixture.panel.textLabel()->text(), tag.text);
}

void TestTagTimeLine::filterMenu()
{
    Panel fixture;
    const QList<QAction *> actions = fixture.panel.filterButton()->menu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Alarms"));
    QVERIFY(actions.at(0)->isChecked() && actions.at(1)->isChecked());
    QCOMPARE(fixture.panel.filterButton()->popupMode(), QToolButton::InstantPopup);

    // Triggering an action unchecks it. With alarms off the four tags at even minutes remain.
    actions.at(0)->trigger();
    QCOMPARE(fixture.panel.bar()->filter(), int(TagModel::Snapshot));
    QCOMPARE(fixture.panel.bar()->tags().size(), 4);
    actions.at(1)->trigger();
    // A filter of zero hides all tags; it does not mean "no filter".
    QCOMPARE(fixture.panel.bar()->filter(), 0);
    QVERIFY(fixture.panel.bar()->tags().isEmpty());
    actions.at(0)->trigger();
    QCOMPARE(fixture.panel.bar()->filter(), int(TagModel::Alarm));
}

void TestTagTimeLine::rowFollowsTagsAndCounts()
{
    Panel fixture;
    TagTimeLine &panel = fixture.panel;
    QCOMPARE(panel.bar()->height(), 30);
    // The panel is not shown in this test, so isVisible() would be false throughout; isVisibleTo()
    // asks whether the row would appear along with the panel.
    QVERIFY(panel.toolbarRow()->isVisibleTo(&panel));
    // Counts stand in for single tags, and the row with the buttons goes away until setTags()
    // brings tags back.
    panel.setTagCounts({TagCount()});
    QVERIFY(!panel.toolbarRow()->isVisibleTo(&panel));
    QCOMPARE(panel.bar()->counts().size(), 1);
    panel.setTags({fixture.tag(1, QStringLiteral("/pictures/1.png"))});
    QVERIFY(panel.toolbarRow()->isVisibleTo(&panel));
    panel.clearTags();
    QVERIFY(!panel.toolbarRow()->isVisibleTo(&panel));
    QVERIFY(panel.bar()->tags().isEmpty());
    // Clearing the tags hides the row of buttons, but the bar keeps its place.
    QVERIFY(panel.bar()->isVisibleTo(&panel));
}

RECORDS_SUITE(TestTagTimeLine);

#include "tst_tagtimeline.moc"
