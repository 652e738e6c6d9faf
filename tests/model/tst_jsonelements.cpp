/*
 * Holds a reader that hands over a JSON list element by element to what QJsonDocument makes of the
 * same bytes. Each table row gives a body and a key; both readings must agree on whether the list
 * can be read and, when it can, on its elements. No expected result is written in the table, so a
 * new case needs only its input. Two further tests cover a callback that stops the reading early
 * and nesting about a million levels deep.
 */
#include "modelsuites.h"

#include "model/jsonelementreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// What a whole document makes of the body: whether it holds the list, and its elements.
bool readWhole(const QByteArray &body, const QString &key, QJsonArray &elements)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    // An empty key means that the body itself must be the array. For an object body array() is
    // empty too, so only the returned false tells it from a real empty list.
    if (key.isEmpty()) {
        elements = document.array();
        return document.isArray();
    }
    // For an array body object() is empty, so value() is undefined and the result is false, with
    // no check needed beforehand.
    const QJsonValue list = document.object().value(key);
    elements = list.toArray();
    return document.isObject() && list.isArray();
}

} // namespace

class TestJsonElements : public QObject
{
    Q_OBJECT

private slots:
    // The list read element by element is the one the whole document holds, and a body that no
    // whole document reads as the list is none here either.
    void asTheWholeDocument_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        const QString cameras = QStringLiteral("cameras");
        // The typed parameters turn the literals into QByteArray and {} into an empty QString. A
        // literal streamed straight into a row would be stored as a QString and not match the body
        // column.
        const auto row = [&](const char *name, const QByteArray &body, const QString &key) {
            QTest::newRow(name) << body << key;
        };
        row("objects", "{\"cameras\":[{\"id\":1},{\"id\":2,\"name\":\"a\\\"]}\\\\\"}]}", cameras);
        row("bare array", "[1, \"two\", {\"three\":[3, {\"]\": \"[\"}]}, null, true, false, -4.5e2, []]", {});
        row("spaces", "\r\n {  \"cameras\" :\t[ {\"id\":1} ,\n{\"id\":2} ] } \n", cameras);
        row("empty list", "{\"cameras\":[]}", cameras);
        row("empty list with space", "{\"cameras\":[ ]}", cameras);
        row("empty bare array", "[]", {});
        row("other members", "{\"before\":{\"x\":[1,2,\"}\"]},\"cameras\":[{\"id\":1}],\"after\":\"]\"}", cameras);
        // Whichever of the two lists Qt keeps, the reader has to deliver the same one and not both
        // joined.
        row("key given twice", "{\"cameras\":[{\"id\":1}],\"cameras\":[{\"id\":2}]}", cameras);
        row("escaped key", "{\"cam\\u0065ras\":[{\"id\":7}]}", cameras);
        row("byte order mark", "\xEF\xBB\xBF{\"cameras\":[1]}", cameras);
        row("non-ASCII text", "{\"cameras\":[{\"name\":\"Caméra \\u00e9 ☃\"}]}", cameras);
        // A member whose name merely begins with the key is no match.
        row("key missing", "{\"camerasX\":[1]}", cameras);
        row("empty object", "{}", cameras);
        row("not an array", "{\"cameras\":{\"id\":1}}", cameras);
        row("array for a key", "[{\"cameras\":[1]}]", cameras);
        row("object for no key", "{\"cameras\":[1]}", {});
        row("comma after the last element", "{\"cameras\":[1,]}", cameras);
        row("comma missing", "{\"cameras\":[1 2]}", cameras);
        row("two commas", "{\"cameras\":[1,,2]}", cameras);
        row("comma first", "[,1]", {});
        row("cut short", "{\"cameras\":[{\"id\":1},{\"id\"", cameras);
        row("cut in a string", "{\"cameras\":[{\"id\":1},{\"na", cameras);
        row("cut after an escape", "[\"a\\", {});
        // A sound list is not enough: the rest of the body has to be checked up to its last byte
        // before the reading may succeed.
        row("bytes after the object", "{\"cameras\":[1]}x", cameras);
        row("bytes after the array", "[1] [2]", {});
        row("closing bracket too many", "[1]]", {});
        row("unsound number", "{\"cameras\":[{\"id\":01}]}", cameras);
        row("unsound literal", "{\"cameras\":[tru]}", cameras);
        row("unsound escape", "{\"cameras\":[\"\\q\"]}", cameras);
        row("control character in a string", "{\"cameras\":[\"a\tb\"]}", cameras);
        row("unsound other member", "{\"x\":tru,\"cameras\":[1]}", cameras);
        row("unsound member after", "{\"cameras\":[1],\"x\":[}", cameras);
        row("brackets crossed", "{\"cameras\":[{\"a\":[}]}]}", cameras);
        row("colon missing", "{\"cameras\" [1]}", cameras);
        row("name not a string", "{1:[1]}", cameras);
        row("comma after the last member", "{\"cameras\":[1],}", cameras);
        row("unsound list given first", "{\"cameras\":[1,],\"cameras\":[2]}", cameras);
        row("empty body", "", cameras);
        row("empty body, no key", "", {});
        row("only spaces", "  \n", {});
        // Whether or not Qt accepts a bare value as a document, it is neither an object nor an
        // array, so false is expected here and for the number below.
        row("a string", "\"cameras\"", cameras);
        row("a number", "1", {});
    }
    void asTheWholeDocument()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QJsonArray whole;
        const bool wholeRead = readWhole(body, key, whole);
        // QLatin1StringView does not own its characters, so the bytes need a named variable that
        // outlives the call.
        const QByteArray latinKey = key.toLatin1();
        QJsonArray read;
        const bool readable = JsonElementReader::read(body, QLatin1StringView(latinKey),
                                                      [&](const QJsonValue &element) {
            read.append(element);
            return true;
        });
        QCOMPARE(readable, wholeRead);
        // After a failure only the result is compared, which leaves the reader free to have handed
        // over elements before it met the fault.
        if (wholeRead)
            QCOMPARE(read, whole);
    }

    // A reader that stops is handed nothing more, and the reading fails.
    void stopped()
    {
        int handed = 0;
        // The callback answers 1 < 2, true, for the first element and 2 < 2, false, for the
        // second, so the third must not arrive and the count stays at 2.
        QVERIFY(!JsonElementReader::read("[1,2,3]", {}, [&](const QJsonValue &) { return ++handed < 2; }));
        QCOMPARE(handed, 2);
    }

    // Brackets nested past any sound depth fail without running out of stack.
    void deepNesting()
    {
        const QByteArray open(1024 * 1024, '[');
        QVERIFY(!JsonElementReader::read(open, {}, [](const QJsonValue &) { return true; }));
        // This text is balanced, so unlike the open brackets alone it has no fault but its depth.
        const QByteArray closed = open + QByteArray(open.size(), ']');
        QVERIFY(!JsonElementReader::read(closed, {}, [](const QJsonValue &) { return true; }));
        const QByteArray underKey = "{\"cameras\":" + closed + "}";
        QVERIFY(!JsonElementReader::read(underKey, QLatin1StringView("cameras"),
                                         [](const QJsonValue &) { return true; }));
    }
};

MODEL_SUITE(TestJsonElements);
#include "tst_jsonelements.moc"
