/*
 * Checks the shared helpers: JSON and text conversion, size and date texts, random names, deferred
 * calls, desktop shortcuts, menu tooltips and whole-file replacement. Pure functions are compared
 * with fixed results, mostly from data tables. Helpers that depend on the clock are bracketed by
 * readings taken before and after the call, so a change of date in between does not fail them. The
 * file tests work in temporary folders and read back what was written, including what must not be
 * left behind.
 */
#include "tst_core.h"

#include "core/atomicfilewriter.h"
#include "core/menuwithtooltips.h"
#include "core/utils.h"
#include "failingsync.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <cerrno>
#include <cstring>

void TestCore::jsonAndTextHelpers()
{
    // Empty input, a top level of the wrong kind and cut-off JSON all give an empty object, so a
    // caller cannot tell them apart by the result.
    QCOMPARE(jsonObject(QByteArray()), QJsonObject());
    QCOMPARE(jsonObject("[1,2]"), QJsonObject());
    QCOMPARE(jsonObject("{\"a\":1"), QJsonObject());
    QCOMPARE(jsonObject("{\"a\":1}").value(QStringLiteral("a")).toInt(), 1);
    QCOMPARE(jsonArray("{\"a\":1}"), QJsonArray());
    QCOMPARE(jsonArray("[1,2]").size(), 2);
    // A missing file reads as empty bytes, without an error to handle.
    QCOMPARE(readFile(QStringLiteral("/no/such/file")), QByteArray());

    QCOMPARE(capitalizeFirst(QString()), QString());
    // The first letter is accented to show that capitalizing is not limited to ASCII.
    QCOMPARE(capitalizeFirst(QStringLiteral("été")), QStringLiteral("Été"));
    QCOMPARE(escapeQuotes(QStringLiteral("a \"b\"")), QStringLiteral("a \\\"b\\\""));
    QCOMPARE(unescapeQuotes(escapeQuotes(QStringLiteral("a \"b\""))), QStringLiteral("a \"b\""));
}

void TestCore::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 bytes";
    QTest::newRow("1023") << qint64(1023) << "1023 bytes";
    QTest::newRow("1024") << qint64(1024) << "1.00 KiB";
    // The unit is chosen from the byte count before rounding: one byte short of a MiB is still
    // KiB, and 1023.999 rounds to 1024.00.
    QTest::newRow("1048575") << qint64(1048575) << "1024.00 KiB";
    QTest::newRow("1048576") << qint64(1048576) << "1.00 MiB";
    QTest::newRow("a download of 17.28 MiB") << qint64(18119393) << "17.28 MiB";
    QTest::newRow("1610612736") << qint64(1610612736) << "1.50 GiB";
    // GiB is the largest unit, so 5 TiB shows as 5 * 1024 GiB. The qint64 on the first factor
    // keeps the whole product in 64 bits.
    QTest::newRow("5 TiB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << "5120.00 GiB";
}

void TestCore::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(Utils::sizeText(bytes), text);
}

void TestCore::attachmentFileName_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << "attachment; filename=\"report 1.mp4\"" << "report 1.mp4";
    QTest::newRow("unquoted") << "attachment; filename=report 1.mp4" << "report 1.mp4";
    QTest::newRow("absent") << "inline" << "";
    QTest::newRow("other script") << "attachment; filename=\"caméra_é-2.zip\"" << "caméra_é-2.zip";
    // The name ends before the first slash, so only the leading dots remain and no path gets
    // through.
    QTest::newRow("stops at a slash") << "attachment; filename=\"../../etc/passwd\"" << "..";
    // Text may stand before the attachment part, and an unquoted name ends at the semicolon.
    QTest::newRow("not anchored") << "x; attachment; filename=a.mp4; size=3" << "a.mp4";
}

void TestCore::attachmentFileName()
{
    QFETCH(QString, header);
    QFETCH(QString, name);
    QCOMPARE(Utils::attachmentFileName(header), name);
}

void TestCore::randomString_data()
{
    // The result holds an 11-digit stamp plus letters up to the length asked for. 8 is too short
    // and gives 11 characters, 11 has no letters, 20 and 21 have 9 and 10, fewer than the digits,
    // while 30 and 42 have 19 and 31, more than the digits.
    QTest::addColumn<int>("length");
    QTest::newRow("8") << 8;
    QTest::newRow("11") << 11;
    QTest::newRow("20") << 20;
    QTest::newRow("21") << 21;
    QTest::newRow("30") << 30;
    QTest::newRow("42") << 42;
}

void TestCore::randomString()
{
    QFETCH(int, length);
    // Day, hour, minute, second and millisecond have fixed widths, 2+2+2+2+3 = 11 digits, so
    // comparing these texts as strings compares the times within a month.
    const QString before = QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddhhmmsszzz"));
    const QString text = Utils::randomString(length);
    const QString after = QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddhhmmsszzz"));
    QCOMPARE(text.size(), qMax(length, 11));

    // Take the stamp and the letters apart again.
    const int n = qMax(length, 11) - 11;
    QString stamp;
    QString letters;
    int position = 0;
    // Digits and letters alternate, digit first, until one kind runs out. Length 20 has 9 letters:
    // nine pairs take 18 characters and the last 2 digits follow. Length 42 has 31 letters: eleven
    // pairs take 22 characters and 20 letters follow.
    for (int i = 0; i < n; ++i) {
        if (i < 11)
            stamp += text.at(position++);
        letters += text.at(position++);
    }
    // Picks up the digits left when the letters ran out first; with 11 letters or more nothing is
    // left here.
    stamp += text.mid(position);
    QCOMPARE(stamp.size(), 11);
    // The stamp counts from the start of the month, and starts again at its turn.
    const bool turned = after < before;
    // Across the end of a month the later reading is the smaller text, so the stamp must then lie
    // after the first reading or before the second, not between them.
    QVERIFY2(turned ? stamp >= before || stamp <= after : stamp >= before && stamp <= after, qPrintable(stamp));
    QCOMPARE(letters.size(), n);
    for (const QChar c : letters)
        QVERIFY((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')));
    // Two calls can share a millisecond, so only the letters can be relied on to differ. Of the
    // rows, just length 42 has enough of them for this check.
    if (n >= 20)
        QVERIFY(Utils::randomString(length) != text);
}

void TestCore::humanString_data()
{
    // Days from today; in the pattern "%weekday" stands for the day's name and "%text" for its
    // whole text.
    QTest::addColumn<int>("days");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("today") << 0 << QTime(0, 0, 1) << "^12:00:01 am$";
    // Yesterday goes by the calendar day, not by 24 hours elapsed.
    QTest::newRow("a minute before midnight yesterday") << -1 << QTime(23, 59) << "^Yesterday at 11:59:00 pm$";
    QTest::newRow("three days ago") << -3 << QTime(14, 5, 6) << "^%weekday at 2:05:06 pm$";
    // A week ago has the same weekday as today, so the day's name alone would be ambiguous and the
    // full date is expected. A future date gets the full date as well.
    QTest::newRow("a week ago") << -7 << QTime(9, 0) << "^%text$";
    QTest::newRow("tomorrow") << 1 << QTime(9, 0) << "^%text$";
}

void TestCore::humanString()
{
    QFETCH(int, days);
    QFETCH(QTime, time);
    QFETCH(QString, pattern);
    // Today is taken again when midnight passed during the call.
    QDate today;
    QDateTime when;
    QString text;
    do {
        today = QDate::currentDate();
        when = QDateTime(today.addDays(days), time);
        text = DateHelper::humanString(when);
    } while (QDate::currentDate() != today);
    // The name is taken from the date that was finally used, after the loop has settled.
    pattern.replace(QStringLiteral("%weekday"), QLocale().toString(when.date(), QStringLiteral("dddd")));
    // The date text is escaped because it goes into a regular expression, where it must match
    // literally.
    pattern.replace(QStringLiteral("%text"), QRegularExpression::escape(when.toString(Qt::TextDate)));
    QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
}

void TestCore::dateTexts()
{
    const QDateTime start(QDate(2024, 3, 5), QTime(23, 50, 0));
    // 300 seconds stay within March 5, so the day is named once; 900 seconds pass midnight, and
    // both days are named.
    QCOMPARE(Utils::dateRangeText(start, start.addSecs(300)), QStringLiteral("March 5, from 23:50:00 to 23:55:00"));
    QCOMPARE(Utils::dateRangeText(start, start.addSecs(900)),
             QStringLiteral("From March 5 at 23:50:00 to March 6 at 00:05:00"));
    QCOMPARE(Utils::formatDateTime(start, QStringLiteral("dddd d MMMM")), QStringLiteral("Tuesday 5 March"));
}

void TestCore::callLaterRunsOnce()
{
    int calls = 0;
    // The lambda refers to a local variable, so the call has to happen before this test returns.
    Utils::callLater([&calls] { ++calls; });
    // Nothing may run inside callLater() itself; the call waits for the event loop.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    // Keeps the event loop running a little longer, so that a second call would be counted.
    QTest::qWait(20);
    QCOMPARE(calls, 1);
}

void TestCore::desktopShortcut_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("nameLine");
    QTest::addColumn<QString>("execLine");

    QTest::newRow("plain") << "/usr/bin/omclient" << "Night desk" << "--desk \"Night\"" << "Night desk.desktop"
                           << "Name=Night desk" << "Exec=/usr/bin/omclient --desk \"Night\"";
    // Line feeds are dropped, not replaced, so the rest of the text joins the same line and cannot
    // start an Exec key of its own.
    QTest::newRow("line feed cannot add a key") << "/usr/bin/omclient" << "A\nExec=evil" << "--x\nExec=evil"
                                                << "AExec=evil.desktop" << "Name=AExec=evil"
                                                << "Exec=/usr/bin/omclient --xExec=evil";
    // The slash becomes an underscore in the file name only; the Name line keeps the text as
    // given. With no arguments, the space after the program stays.
    QTest::newRow("slash stays in the folder") << "/usr/bin/omclient" << "../up" << "" << ".._up.desktop"
                                               << "Name=../up" << "Exec=/usr/bin/omclient ";
    QTest::newRow("program with a space") << "/opt/my client/omclient" << "p" << "--profile p" << "p.desktop"
                                          << "Name=p" << "Exec=\"/opt/my client/omclient\" --profile p";
    // The file holds two backslashes before the dollar: one level is undone when the value is read
    // as a string, the other by the quoting rules of Exec.
    QTest::newRow("program with a dollar") << "/opt/a$b/omclient" << "d" << "" << "d.desktop" << "Name=d"
                                           << "Exec=\"/opt/a\\\\$b/omclient\" ";
    // A percent sign starts a field code in an Exec line, so it is doubled in the program and in
    // the arguments alike.
    QTest::newRow("percent is no field code") << "/opt/100%/omclient" << "e" << "--desk 50%" << "e.desktop"
                                              << "Name=e" << "Exec=/opt/100%%/omclient --desk 50%%";
}

void TestCore::desktopShortcut()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(QString, fileName);
    QFETCH(QString, nameLine);
    QFETCH(QString, execLine);

    QTemporaryDir root;
    // Neither level of this folder exists yet, so the helper has to create the whole path.
    const QString folder = root.filePath(QStringLiteral("new/Desktop"));
    QVERIFY(Utils::createDesktopShortcut(program, folder, name, arguments, QStringLiteral("/icons/om.png")));
    const QString path = folder + QLatin1Char('/') + fileName;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Hidden files are listed too, so a leftover working file would be counted.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    // The empty last element shows that the file ends with a line feed.
    QCOMPARE(lines, QStringList({QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"), nameLine,
                                 execLine, QStringLiteral("Icon=/icons/om.png"), QString()}));
    // On Unix, permissions() also reports what the current user may do, in separate flags. The
    // mask leaves just the owner, group and other bits, which must come to rwxr-xr-x.
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(path) & modeBits,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                 | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

void TestCore::desktopShortcutUnwritableFolder()
{
    QTemporaryDir root;
    // A plain file stands where the folder should be. That makes creation fail even for root,
    // which permission bits would not stop.
    QFile blocker(root.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!Utils::createDesktopShortcut(QStringLiteral("/usr/bin/omclient"), blocker.fileName(), QStringLiteral("x"),
                                          QString(), QString()));
}

void TestCore::menuShowsActionTooltips()
{
    MenuWithTooltips menu(QStringLiteral("Menu"));
    QAction *withTip = menu.addAction(QStringLiteral("First"));
    withTip->setToolTip(QStringLiteral("What the first does"));
    // The menu has to be on screen before its actions have a usable geometry and a tooltip can
    // appear over it.
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));

    const QRect area = menu.actionGeometry(withTip);
    // The event is made by hand, with the same point in menu and in screen coordinates, so the
    // test depends on neither the mouse pointer nor the hover delay.
    QHelpEvent event(QEvent::ToolTip, area.center(), menu.mapToGlobal(area.center()));
    QVERIFY(QApplication::sendEvent(&menu, &event));
    QTRY_VERIFY(QToolTip::isVisible());
    // An action without a tooltip of its own reports its label, so the tip differs from "First" to
    // show which one was used.
    QCOMPARE(QToolTip::text(), QStringLiteral("What the first does"));
    // The tooltip is shared by the whole application and would otherwise stay up for later tests.
    QToolTip::hideText();
    menu.close();
}

// A file replaced whole reaches the disk before it takes the old one's place: a save whose sync
// fails is a failed save, with its reason, and the old file stays as it was.
void TestCore::atomicWriteNeedsItsSync()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store"));
    QVERIFY(AtomicFileWriter::writeFile(path, "old"));
    {
        AtomicFileWriter writer(path);
        QVERIFY(writer.open());
        QVERIFY(writer.write("new"));
        // Created only after open() and write() have succeeded, so that the commit is the step
        // that meets the failing sync.
        const FailingSync lostWrites;
        QVERIFY(!writer.commit());
        QCOMPARE(writer.errorString(), QString::fromLocal8Bit(std::strerror(EIO)));
    }
    // Read after the writer is gone, so its clean-up is covered as well.
    QCOMPARE(readFile(path), QByteArray("old"));
    QString error;
    {
        const FailingSync lostWrites;
        // The one-call form must report the same failure, with the reason passed out through the
        // last argument.
        QVERIFY(!AtomicFileWriter::writeFile(path, "new", AtomicFileWriter::OwnerOnly, &error));
    }
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EIO)));
    QCOMPARE(readFile(path), QByteArray("old"));
    // No save file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("store")});

    // With both failing scopes ended, the same save goes through, so the earlier failures left
    // nothing that blocks it.
    QVERIFY(AtomicFileWriter::writeFile(path, "new"));
    QCOMPARE(readFile(path), QByteArray("new"));
}
