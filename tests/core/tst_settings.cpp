/*
 * Exercises the Settings store through a small subclass with its own key and signal tables. Tests
 * address a value by its index in the key table, and the store finds the change signal at the same
 * index in the signal table. One data-driven test covers defaults and conversions, the others
 * cover signal emission and name lookup. Each test builds its own store, so no value carries over
 * from one to the next.
 */
#include "tst_core.h"

#include "core/settings.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

// The position here is the index that the tests pass to value() and setValue(), so both tables
// must keep the same order.
const char *const keyNames[] = {"First", "Second", "Third"};
const char *const signalNames[] = {"firstChanged", nullptr, "noSuchSignal"};

// A store with three keys: the first with a change signal, the second without one, the third
// naming a signal that the class does not have.
class ThreeKeySettings : public Settings
{
    Q_OBJECT

public:
    ThreeKeySettings() : Settings(keyNames, signalNames, 3) {}

signals:
    // The base class does not declare these signals, so it can reach them only through the names
    // in the table. secondChanged exists but is not listed, which lets a test show that no signal
    // is guessed from the key.
    void firstChanged();
    void secondChanged();
};

} // namespace

void TestCore::settingsDefaultsAndConversions_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<QString>("asString");

    QTest::newRow("unset, no default") << QVariant() << QVariant() << 0 << false << "";
    QTest::newRow("unset, default 1") << QVariant() << QVariant(1) << 1 << true << "1";
    // Whole doubles must read as integers in text too: 2.0 gives "2", not "2.0".
    QTest::newRow("double read back from a file") << QVariant(2.0) << QVariant() << 2 << true << "2";
    QTest::newRow("int") << QVariant(7) << QVariant(3) << 7 << true << "7";
    // A text converts to true unless it is empty, "0" or "false", so "abc" is 0 as a number yet
    // true as a bool.
    QTest::newRow("text that is no number") << QVariant(QStringLiteral("abc")) << QVariant() << 0 << true << "abc";
    // The empty text counts as stored, so the default of 5 must not show through.
    QTest::newRow("empty text stays set") << QVariant(QString(QLatin1String(""))) << QVariant(5) << 0 << false << "";
    QTest::newRow("bool") << QVariant(true) << QVariant() << 1 << true << "true";
}

void TestCore::settingsDefaultsAndConversions()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, defaultValue);
    QFETCH(int, asInt);
    QFETCH(bool, asBool);
    QFETCH(QString, asString);

    ThreeKeySettings settings;
    // An invalid variant means removal to setValue(), so the unset rows leave the key untouched
    // instead.
    if (stored.isValid())
        settings.setValue(0, stored);
    QCOMPARE(settings.value(0, defaultValue).isValid(), stored.isValid() || defaultValue.isValid());
    QCOMPARE(settings.valueAs<int>(0, defaultValue), asInt);
    QCOMPARE(settings.valueAs<bool>(0, defaultValue), asBool);
    QCOMPARE(settings.valueAs<QString>(0, defaultValue), asString);
    // Reading never stores.
    QCOMPARE(settings.value(0).isValid(), stored.isValid());
    // A value that does not convert gives the type's default.
    QCOMPARE(settings.valueAs<QUuid>(0, defaultValue), QUuid());
}

void TestCore::settingsSignals()
{
    ThreeKeySettings settings;
    // The spies must exist before the first setValue(), as they count only what is emitted after
    // their creation.
    QSignalSpy first(&settings, SIGNAL(firstChanged()));
    QSignalSpy second(&settings, SIGNAL(secondChanged()));

    settings.setValue(0, 1);
    settings.setValue(0, 1);
    QCOMPARE(first.count(), 2); // also when the value is the same

    settings.setValue(0, QVariant());
    QCOMPARE(first.count(), 3); // removal emits too
    QVERIFY(!settings.value(0).isValid());
    // The key is already gone, and removing it again still emits.
    settings.setValue(0, QVariant());
    QCOMPARE(first.count(), 4);

    settings.setValue(1, 5); // no entry in the signal table
    settings.setValue(2, 6); // an entry that names no signal
    // The value is kept under index 9 although the tables end at 2; only the signal is left out.
    settings.setValue(9, 7); // outside the table
    QCOMPARE(second.count(), 0);
    QCOMPARE(first.count(), 4);
    QCOMPARE(settings.value(1), QVariant(5));
    QCOMPARE(settings.value(2), QVariant(6));
    QCOMPARE(settings.value(9), QVariant(7));
    QCOMPARE(settings.value(8, 1), QVariant(1));
}

void TestCore::settingsNames()
{
    ThreeKeySettings settings;
    QCOMPARE(settings.keyName(1), QStringLiteral("Second"));
    // Index 3 is the first one past the table.
    QCOMPARE(settings.keyName(3), QString());
    QCOMPARE(settings.keyName(-1), QString());
    QCOMPARE(settings.signalName(0), QStringLiteral("firstChanged"));
    QCOMPARE(settings.signalName(1), QString());
    QCOMPARE(settings.signalName(5), QString());
    QCOMPARE(settings.indexOf(QStringLiteral("Third")), 2);
    // The lookup is case-sensitive.
    QCOMPARE(settings.indexOf(QStringLiteral("third")), -1);
    QCOMPARE(settings.indexOf(QString()), -1);
    QCOMPARE(settings.fileName(), QString());
    settings.setFileName(QStringLiteral("/tmp/x"));
    QCOMPARE(settings.fileName(), QStringLiteral("/tmp/x"));
}

#include "tst_settings.moc"
