/*
 * Drives the export dialogs and the Downloads window against a fake HTTP server, from the options
 * chooser to the file on disk. In the full road, addVideo() opens the chooser, which a queued
 * ModalDriver step answers, then asks for a folder through an injected function; the new row then
 * has the server generate the export, downloads it and has it archived. Tests judge a step by the
 * row's label and button glyph and by the requests the server recorded. The Downloads window and
 * its folder hooks are process-wide, so WindowFixture installs them and takes them away again
 * around a test.
 */
#include "exportssuites.h"
#include "modaldriver.h"
#include "nameprompts.h"
#include "profilestoretest.h"
#include "serverfixture.h"

#include "connection/v12connection.h"
#include "core/appstate.h"
#include "core/filelock.h"
#include "exports/downloadjournal.h"
#include "exports/downloadchooser.h"
#include "exports/downloadwindow.h"
#include "exports/downloadwindowitem.h"
#include "exports/exportswindowitem.h"
#include "exports/generatemanager.h"
#include "fakecameras.h"
#include "model/exports/v11exports.h"
#include "model/exports/v12protects.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QScreen>
#include <QtTest>

namespace {

// A v1.2 connection as its login made it, with the capabilities a test chooses.
class MultiFileConnection : public V12Connection
{
public:
    explicit MultiFileConnection(bool multifiles) : V12Connection(ServerFixture::serverRecord(), nullptr)
    {
        // Written straight into the inherited member, so a test gets either kind of server without
        // playing a login.
        m_capabilities.exportsMultifiles = multifiles;
    }
};

// A server with exports and protections, camera 12 "Gate" allowed both, and a folder.
struct WindowFixture : ServerFixture
{
    // Wires exports, protections and cameras into the inherited connection, then replaces the two
    // questions that would otherwise need a desktop: choosing a folder and opening one.
    WindowFixture()
    {
        exports = new V11Exports(&connection, &connection);
        connection.setExports(exports);
        connection.setProtects(new V12Protects(&connection, &connection));
        // The name carries markup on purpose: a label that interpreted it would show other text
        // than the one typed. The last flag is the right to protect, which camera 13 lacks.
        connection.addCamera(12, "Gate <b>north</b>", true, true);
        connection.addCamera(13, "Yard", true, false);
        // The answer is read when the question comes, so a test can change directoryAnswer after
        // construction. An empty answer counts as a cancelled folder question.
        DownloadWindow::setDirectoryChooser([this](QWidget *) {
            ++directoryQuestions;
            return directoryAnswer;
        });
        // True means the folder was opened. A test that needs the failure road installs an opener
        // that returns false.
        DownloadWindowItem::setFolderOpener([this](const QUrl &folder) {
            opened << folder;
            return true;
        });
        directoryAnswer = folder.path();
    }

    // The order matters: the window goes first, while the connection its rows work with still
    // exists, since members and the base are destroyed only after this body. The hooks must then
    // be emptied because they are static and their lambdas hold this fixture's address, which the
    // next test would otherwise call into.
    ~WindowFixture()
    {
        DownloadWindow::destroyInstance();
        DownloadWindow::setDirectoryChooser(DownloadWindow::DirectoryChooser());
        DownloadWindowItem::setFolderOpener(DownloadWindowItem::FolderOpener());
    }

    // A job for the interval at(10) to at(10, 5). A null type leaves the parameter out altogether,
    // which is not the same as sending an empty one; the "no type" row of the track test depends
    // on that.
    OmVideo job(int cameraId = 12, QChar type = QChar('r'))
    {
        OmVideo video(&connection);
        video.setParameter("cameraId", cameraId);
        video.setParameter("from", at(10));
        video.setParameter("to", at(10, 5));
        if (!type.isNull())
            video.setParameter("type", type);
        return video;
    }

    // Generation of export 41 done at the second poll, its file served, the archive accepted.
    void serveWholeJob()
    {
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        routes.acceptCreate(created);
        // The export is created at 0 percent, so the row has to poll: the first answer says 50,
        // the second 100, and only then may the file be fetched.
        routes.scriptProgress(created, {50, 100});
        // The body is 14 bytes long, which the full-road test compares with the size on disk. The
        // local file takes its name, export.mkv, from the header.
        routes.setFile("/downloads/41", FakeReply{200, "recorded video",
                                                  {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0});
        routes.acceptArchive(41);
    }

    // The method has to be compared because one path serves several: that of export 41 gets GET
    // for progress, PUT for the archive and DELETE for a cancel. The comparison adds 1 or 0.
    int count(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const FakeRequest &request : server.requests(path))
            n += request.method == method;
        return n;
    }

    // Rows are listed in the order they were added, so index 0 is the oldest. An index past the
    // end gives null, not a crash here; tests that go on to use the row rely on addVideo() having
    // succeeded.
    DownloadWindowItem *item(int index = 0) const
    {
        return qobject_cast<DownloadWindowItem *>(DownloadWindow::instance()->items().value(index));
    }

    // The label is found by its object name, so renaming it in the row breaks these tests at run
    // time, not at compile time.
    static QString status(const DownloadWindowItem *item)
    {
        return item->findChild<QLabel *>("status")->text();
    }

    static QString glyph(const DownloadWindowItem *item)
    {
        return item->findChild<QToolButton *>("button")->text();
    }

    // Kept so that tests can turn a server's JSON into a job with readVideo(), as if the export
    // already existed there.
    V11Exports *exports = nullptr;
    // Downloads land here; the directory and what is in it are removed with the fixture.
    QTemporaryDir folder;
    // Starts as the temporary folder's path. Clearing it plays an operator who cancels the folder
    // question.
    QString directoryAnswer;
    // Lets a test prove that no folder was asked for, as for a copy to the server's disk or a
    // refused interval.
    int directoryQuestions = 0;
    QList<QUrl> opened;
    NamePrompts prompts;
};

// Returns null after the warning, and callers dereference at once, so the name in the log tells
// which object name is gone. QVERIFY cannot stand here, because it leaves the function with a
// plain return and this one has a value to give.
template<class T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// click() does nothing on a disabled button, so a test that expects a reaction also proves the
// button was enabled. The slots run before it returns, so the dialog's error can be read on the
// next line.
void validate(QWidget *dialog)
{
    child<QPushButton>(dialog, "validate")->click();
}

// What the row's button shows tells the state: the cross while work runs and can be cancelled, the
// tray when the row is stopped or waits for a folder, the folder arrow once the file is on disk.
const QString cross = QString(QChar(0x81));
const QString tray = QString(QChar(0x85));
const QString folderArrow = QString(QChar(0x92));

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row. The base class supplies
// m_profile, where the chooser keeps its split values.
class TestDownloadWindow : public ProfileStoreTest
{
    Q_OBJECT

private slots:
    void chooserFirstState()
    {
        WindowFixture fixture;
        DownloadChooser chooser(fixture.job(13));
        QVERIFY(child<QRadioButton>(&chooser, "mkv")->isChecked());
        QVERIFY(child<QPushButton>(&chooser, "validate")->isEnabled());
        // The dialog is not shown in this test, so isVisible() would be false for its children
        // whatever their state. isHidden() reads the widget's own flag and still tells them apart.
        QVERIFY(child<QLineEdit>(&chooser, "password")->isHidden());
        QVERIFY(child<QLineEdit>(&chooser, "confirmation")->isHidden());
        QCOMPARE(child<QLineEdit>(&chooser, "password")->echoMode(), QLineEdit::Password);
        // Camera 13 may not be protected, and a fake connection is not a v1.2 one.
        QVERIFY(!child<QCheckBox>(&chooser, "protect")->isEnabled());
        QVERIFY(!child<QRadioButton>(&chooser, "disk")->isEnabled());
        QVERIFY(child<QWidget>(&chooser, "fileTypeGroup")->isHidden());
        QCOMPARE(chooser.fileType(), 0);
        // With no export and no protection chosen there is nothing to do, so the dialog may not be
        // validated. Ticking protect is what makes this choice useful, as the protection tests
        // below do.
        child<QRadioButton>(&chooser, "noExport")->setChecked(true);
        QVERIFY(!child<QPushButton>(&chooser, "validate")->isEnabled());
    }

    void chooserNamesTheCameraAndTrack_data()
    {
        QTest::addColumn<int>("cameraId");
        QTest::addColumn<QChar>("type");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("track");
        QTest::newRow("regular") << 12 << QChar('r') << "Gate <b>north</b>" << "Regular Recordings";
        QTest::newRow("alarm") << 12 << QChar('a') << "Gate <b>north</b>" << "Alarms Recordings";
        // A job without a type is described like an alarm one: of the values tried here, only 'r'
        // gives the regular text.
        QTest::newRow("no type") << 12 << QChar() << "Gate <b>north</b>" << "Alarms Recordings";
        // Camera 99 is not on the connection. The dialog must still open and name it with the
        // fallback text.
        QTest::newRow("unknown camera") << 99 << QChar('r') << "(unknown)" << "Regular Recordings";
    }

    void chooserNamesTheCameraAndTrack()
    {
        QFETCH(int, cameraId);
        QFETCH(QChar, type);
        QFETCH(QString, camera);
        QFETCH(QString, track);
        WindowFixture fixture;
        DownloadChooser chooser(fixture.job(cameraId, type));
        // The test counts on the camera label and then the track label being the first two found,
        // so a label put in front of them in the dialog would break it.
        const QList<QLabel *> labels = chooser.findChildren<QLabel *>();
        QCOMPARE(labels.at(0)->text(), camera);
        // QLabel guesses the format by default and would draw the name's tags as bold text. Plain
        // text keeps a name that came from the server exactly as it was written.
        QCOMPARE(labels.at(0)->textFormat(), Qt::PlainText);
        QVERIFY(labels.at(1)->text().contains(track));
    }

    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("strong");
        // The shortest accepted shape: one upper-case letter, six lower-case ones and one special
        // character make 8. The refused rows below depart from it by one property each, so a
        // failure points at the part of the rule that changed.
        QTest::newRow("upper, six lower, !") << "Abcdefg!" << true;
        QTest::newRow("no upper") << "abcdefg!" << false;
        QTest::newRow("letter for the special") << "Abcdefgh" << false;
        QTest::newRow("opening bracket") << "Abcdefg[" << true;
        QTest::newRow("closing bracket") << "Abcdefg]" << true;
        QTest::newRow("seven characters") << "Abcde!g" << false;
        QTest::newRow("digit") << "Abcdefg1" << false;
        // Asterisk, hyphen and full stop are not among the accepted special characters. These
        // passwords have the length and both cases, so they fail on that character alone.
        QTest::newRow("asterisk") << "Abcdefg*" << false;
        QTest::newRow("hyphen") << "Abcdefg-" << false;
        QTest::newRow("full stop") << "Abcdefg." << false;
        QTest::newRow("no lower") << "ABCDEFG!" << false;
        // Length counts characters, not bytes: É, six letters and + are 8 characters but 9 bytes
        // in UTF-8. É also has to count as the upper-case letter, since there is no other.
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("Éabcdef+") << true;
        // The upper-case letter may stand anywhere, not only first, and the underscore is an
        // accepted special character.
        QTest::newRow("long and mixed") << "xY_zzzzzzzzzzzz" << true;
    }

    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, strong);
        QCOMPARE(DownloadChooser::isPasswordStrong(password), strong);
    }

    void passwordChecksInTheDialog()
    {
        WindowFixture fixture;
        DownloadChooser chooser(fixture.job());
        // Shown, unlike in the first test, because isVisible() on a child is true only when its
        // window is visible too.
        chooser.show();
        child<QRadioButton>(&chooser, "zip")->setChecked(true);
        QVERIFY(child<QLineEdit>(&chooser, "password")->isVisible());
        QLabel *error = child<QLabel>(&chooser, "error");
        // The password itself is strong, so the differing confirmation is the only reason left for
        // the refusal.
        child<QLineEdit>(&chooser, "password")->setText("Abcdefg!");
        child<QLineEdit>(&chooser, "confirmation")->setText("Abcdefg?");
        validate(&chooser);
        QCOMPARE(error->text(), QString("Password mismatch"));
        QVERIFY(error->isVisible());
        QVERIFY(chooser.isVisible());
        // Both fields end as abcdefg!, equal but without an upper-case letter. The comparison
        // therefore passes and the strength rule has to refuse.
        child<QLineEdit>(&chooser, "confirmation")->setText("Abcdefg!");
        child<QLineEdit>(&chooser, "password")->setText("abcdefg!");
        child<QLineEdit>(&chooser, "confirmation")->setText("abcdefg!");
        validate(&chooser);
        QVERIFY(error->text().startsWith("password must have minimum 8 characters"));
        QVERIFY(chooser.isVisible());
        // Back to a plain file, the error goes and the choice is accepted.
        child<QRadioButton>(&chooser, "mkv")->setChecked(true);
        QVERIFY(error->isHidden());
        validate(&chooser);
        // The weak password is still in the hidden fields. It must not hold up a plain file, which
        // has no password.
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QVERIFY(!chooser.isZip());
    }

    void protectOnlyRoadSendsOnceAndClosesOnSuccess()
    {
        WindowFixture fixture;
        fixture.server.route("POST", FakeExportRoutes::precordsPath(2),
                             FakeReply{200, "{\"precord\":{\"cameraId\":12}}", {}, 200});
        DownloadChooser chooser(fixture.job());
        chooser.show();
        QCheckBox *protect = child<QCheckBox>(&chooser, "protect");
        QVERIFY(protect->isEnabled());
        child<QRadioButton>(&chooser, "noExport")->setChecked(true);
        protect->setChecked(true);
        child<QLineEdit>(&chooser, "comment")->setText("broken gate");
        ModalDriver driver;
        // Handlers are queued before the click that leads to a box: a modal box runs its own event
        // loop, so the test gets control back only once something has closed it.
        driver.then([&driver](QWidget *box) {
            driver.seen << static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        validate(&chooser);
        // The answer cannot have been handled yet, as that takes the event loop. Meanwhile the
        // button is disabled, and the direct accept() on the next line goes round the button to
        // try a second send; the count of one POST below shows that neither road repeats the
        // request.
        QVERIFY(!child<QPushButton>(&chooser, "validate")->isEnabled());
        chooser.accept();
        QTRY_VERIFY(!chooser.isVisible());
        // Rejected although the protection succeeded: there is no export to carry on with, and the
        // last line of the test checks that none was requested.
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        QCOMPARE(driver.seen, QStringList({"Protection achieved with success."}));
        QCOMPARE(fixture.count("POST", FakeExportRoutes::precordsPath(2)), 1);
        const QJsonObject sent = QJsonDocument::fromJson(
            fixture.last(FakeExportRoutes::precordsPath(2)).body).object().value("precord").toObject();
        QCOMPARE(sent.value("comment").toString(), QString("broken gate"));
        QCOMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 0);
    }

    void failedProtectionKeepsTheDialogOpen()
    {
        WindowFixture fixture;
        fixture.routes.answer("POST", FakeExportRoutes::precordsPath(2), 500);
        DownloadChooser chooser(fixture.job());
        chooser.show();
        child<QRadioButton>(&chooser, "noExport")->setChecked(true);
        child<QCheckBox>(&chooser, "protect")->setChecked(true);
        ModalDriver driver;
        driver.then([&driver](QWidget *box) {
            driver.seen << static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        validate(&chooser);
        // done() turns true when the queued handlers have run, here when the error box has been
        // answered. The button's state is waited for separately, because the dialog goes on only
        // after the box has closed.
        QTRY_VERIFY(driver.done());
        QTRY_VERIFY(child<QPushButton>(&chooser, "validate")->isEnabled());
        QVERIFY(chooser.isVisible());
        QCOMPARE(driver.seen, QStringList({"Error protecting sequence."}));
        // The choice survives the failure, so the operator can press the button again without
        // filling in the dialog anew.
        QVERIFY(child<QCheckBox>(&chooser, "protect")->isChecked());
    }

    // A proxy's page where the server's answer should be: no success, and the server is named.
    void unreadableAnswersNameTheServer()
    {
        WindowFixture fixture;
        const QByteArray page("<html><body>Gateway login</body></html>");
        // The status is 200, so a dialog that looked at the status alone would report success. The
        // body has to be read as the expected JSON before anything counts as done.
        fixture.routes.answer("POST", FakeExportRoutes::precordsPath(2), 200, page);
        fixture.routes.answer("GET", FakeExportRoutes::disksPath(), 200, page);
        DownloadChooser chooser(fixture.job());
        chooser.show();
        QComboBox *disks = child<QComboBox>(&chooser, "disks");
        // The list of disks is requested by the dialog itself and arrives later, hence the
        // waiting. A failed list leaves the combo empty, and the reason goes where the operator
        // would look for a disk.
        QTRY_COMPARE(disks->placeholderText(),
                     QString("The disks of Main could not be read: The server's answer could not be read."));
        QVERIFY(!child<QRadioButton>(&chooser, "disk")->isEnabled());
        child<QRadioButton>(&chooser, "noExport")->setChecked(true);
        child<QCheckBox>(&chooser, "protect")->setChecked(true);
        ModalDriver driver;
        driver.then([&driver](QWidget *widget) {
            auto *box = static_cast<QMessageBox *>(widget);
            // One box gives two entries: the short text, then the line that names the server and
            // the cause.
            driver.seen << box->text() << box->informativeText();
            box->accept();
        });
        validate(&chooser);
        QTRY_VERIFY(driver.done());
        QCOMPARE(driver.seen, QStringList({"Error protecting sequence.",
                                           "The protection on Main failed: The server's answer could not be read."}));
        QVERIFY(chooser.isVisible());
    }

    void disksOffered()
    {
        WindowFixture fixture;
        // 8000000000 / 1024³ is 7.4506, shown as 7.45 GiB: the size is in binary units. The LL
        // suffix makes the number a qint64, which QJsonValue has a constructor for; a plain long
        // would be ambiguous.
        fixture.routes.setDisks({QJsonObject{{"id", "usb1"}, {"name", "Key"}, {"totalSpace", 8000000000LL}}});
        DownloadChooser chooser(fixture.job());
        QComboBox *disks = child<QComboBox>(&chooser, "disks");
        QTRY_COMPARE(disks->count(), 1);
        QCOMPARE(disks->itemText(0), QString("Key (7.45 GiB)"));
        QVERIFY(child<QRadioButton>(&chooser, "disk")->isEnabled());
        child<QRadioButton>(&chooser, "disk")->setChecked(true);
        QCOMPARE(chooser.diskId(), QString("usb1"));
        QVERIFY(chooser.isDiskCopy());
    }

    void fileTypeOnlyOnMultiFileServersAndSplitValuesStored_data()
    {
        QTest::addColumn<bool>("multifiles");
        QTest::newRow("v1.2 with multi-files") << true;
        QTest::newRow("v1.2 without") << false;
    }

    void fileTypeOnlyOnMultiFileServersAndSplitValuesStored()
    {
        QFETCH(bool, multifiles);
        MultiFileConnection connection(multifiles);
        OmVideo job(&connection);
        job.setParameter("cameraId", 12);
        job.setParameter("from", at(10));
        job.setParameter("to", at(10, 5));
        {
            // The block destroys the first dialog before the second is made, so the value can
            // reach the second only through the profile.
            DownloadChooser chooser(job);
            QCOMPARE(child<QWidget>(&chooser, "fileTypeGroup")->isHidden(), !multifiles);
            // Without the capability the group is hidden and there is nothing more to test; the
            // return ends the test for that row.
            if (!multifiles)
                return;
            QComboBox *type = child<QComboBox>(&chooser, "fileType");
            QSpinBox *split = child<QSpinBox>(&chooser, "splitValue");
            // Each type of splitting has its own value and unit: index 1 starts at 60 Mo, index 2
            // at 600 s. Changing the type must swap both, or a size would be taken for a duration.
            type->setCurrentIndex(1);
            QCOMPARE(split->value(), 60);
            QCOMPARE(child<QLabel>(&chooser, "unit")->text(), QString("Mo"));
            type->setCurrentIndex(2);
            QCOMPARE(split->value(), 600);
            QCOMPARE(child<QLabel>(&chooser, "unit")->text(), QString("s"));
            // 900 differs from the 600 shown before, so the checks after the block cannot pass on
            // the default value.
            split->setValue(900);
            validate(&chooser);
            QCOMPARE(chooser.result(), int(QDialog::Accepted));
            QCOMPARE(chooser.fileType(), 2);
        }
        QCOMPARE(m_profile->value(ProfileSettings::ExportLength).toInt(), 900);
        DownloadChooser again(job);
        child<QComboBox>(&again, "fileType")->setCurrentIndex(2);
        QCOMPARE(child<QSpinBox>(&again, "splitValue")->value(), 900);
    }

    // Every export's questions open over the window it was asked from, the second and later
    // ones too, when the Downloads window shows elsewhere (a window manager puts it in a
    // corner).
    void questionsOpenOverTheAskingWindow()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        QWidget asking;
        asking.setGeometry(500, 300, 600, 400);
        // The question is asked from a widget deep inside the window, as a table's cell would. The
        // dialogs must take the top-level window as their parent, not this child.
        auto *cell = new QWidget(&asking);
        asking.show();
        QList<QWidget *> folderParents;
        // Takes the place of the fixture's chooser, so directoryQuestions stays at 0 here. The
        // fixture's destructor removes this hook as well.
        DownloadWindow::setDirectoryChooser([&](QWidget *parent) {
            folderParents << parent;
            return fixture.directoryAnswer;
        });
        ModalDriver driver;
        QList<QWidget *> optionsParents;
        QList<QPoint> optionsCentres;
        // Two rounds, because only in the second does a Downloads window already exist that a
        // question could wrongly attach to.
        for (int n = 0; n < 2; ++n) {
            driver.then([&](QWidget *chooser) {
                optionsParents << chooser->parentWidget();
                optionsCentres << chooser->geometry().center();
                validate(chooser);
            });
            QVERIFY(DownloadWindow::instance()->addVideo(fixture.job(), cell));
            // Puts the window in the corner, away from the asking one, which spans 500 to 1100
            // across and 300 to 700 down. A question opened over the wrong window would then have
            // its centre outside that area.
            DownloadWindow::instance()->move(0, 0);
        }
        QCOMPARE(optionsParents, QList<QWidget *>({&asking, &asking}));
        for (const QPoint &centre : std::as_const(optionsCentres))
            QVERIFY2(asking.geometry().contains(centre), qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
        QCOMPARE(folderParents, QList<QWidget *>({&asking, &asking}));
    }

    // The download of an export the server has, from the exports window's row.
    void folderQuestionOpensOverTheExportsWindow()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        QWidget exportsWindow;
        auto *row = new ExportsWindowItem(fixture.exports->readVideo(FakeExportRoutes::exportObject(41, 12, 100)),
                                          &exportsWindow);
        exportsWindow.show();
        QList<QWidget *> folderParents;
        DownloadWindow::setDirectoryChooser([&](QWidget *parent) {
            // The row may pass itself or a widget inside it, so the window is compared and not the
            // parent itself; null is kept as null.
            folderParents << (parent ? parent->window() : nullptr);
            // The empty answer cancels the download, which leaves the row as it was for the second
            // click.
            return QString();
        });
        for (int n = 0; n < 2; ++n)
            row->findChild<QToolButton *>("download")->click();
        QCOMPARE(folderParents, QList<QWidget *>({&exportsWindow, &exportsWindow}));
    }

    void oneJobFromStartToFinish()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        ModalDriver driver;
        driver.then([](QWidget *chooser) {
            child<QLineEdit>(chooser, "comment")->setText("gate");
            validate(chooser);
        });
        QVERIFY(DownloadWindow::instance()->addVideo(fixture.job()));
        QCOMPARE(fixture.directoryQuestions, 1);
        DownloadWindowItem *item = fixture.item();
        QVERIFY(item);
        QVERIFY(DownloadWindow::instance()->isVisible());
        // The spy is in place before the event loop turns again, so the signal cannot slip by
        // between adding the row and waiting for it.
        QSignalSpy downloaded(item, &DownloadWindowItem::downloaded);
        QVERIFY(downloaded.wait(8000));
        // The archive request follows the download and is not part of it, so it is waited for on
        // its own. Had it been sent earlier, the server's copy could be gone before the file had
        // arrived.
        QTRY_COMPARE(fixture.count("PUT", FakeExportRoutes::exportPath(41)), 1);
        QTRY_COMPARE(WindowFixture::glyph(item), folderArrow);
        // The size is the one the server gives for the export: the file served here has only 14
        // bytes.
        QCOMPARE(WindowFixture::status(item), QString("Finished - 120.56 KiB"));
        QCOMPARE(fixture.last(FakeExportRoutes::exportPath(41)).query, QByteArray("rmprec=true"));
        const QJsonObject created = QJsonDocument::fromJson(
            fixture.last(FakeExportRoutes::exportsPath()).body).object().value("export").toObject();
        QCOMPARE(created.value("comment").toString(), QString("gate"));
        // The default of true makes a missing key fail as well: the request must state outright
        // that the export is not protected.
        QCOMPARE(created.value("protected").toBool(true), false);
        QVERIFY(!created.contains("diskId"));
        // No limit of size or length may be sent for a file that is not split.
        QVERIFY(!created.contains("maxSize") && !created.contains("maxLen"));
        QCOMPARE(QFile(fixture.folder.filePath("export.mkv")).size(), 14);

        // The button then opens the folder, and the row stays downloaded.
        item->findChild<QToolButton *>("button")->click();
        QTRY_COMPARE(fixture.opened.size(), 1);
        QCOMPARE(fixture.opened.first(), QUrl::fromLocalFile(fixture.folder.path()));
        QTRY_COMPARE(WindowFixture::glyph(item), folderArrow);

        // A desktop without an application for folders: the operator is told where the file is.
        DownloadWindowItem::setFolderOpener([](const QUrl &) { return false; });
        item->findChild<QToolButton *>("button")->click();
        QMessageBox *failure = nullptr;
        // The single = is meant: the search is repeated and its result kept until the box exists.
        // It is looked for as a child of the row because it does not stop the test as a modal box
        // would.
        QTRY_VERIFY(failure = item->findChild<QMessageBox *>("folderFailure"));
        QTRY_VERIFY(failure->isVisible());
        QVERIFY2(failure->text().contains(QDir::toNativeSeparators(fixture.folder.path())), qPrintable(failure->text()));
        QCOMPARE(WindowFixture::glyph(item), folderArrow);
    }

    void existingFinishedExportIsNeitherCreatedNorArchived()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        const OmVideo existing = fixture.exports->readVideo(FakeExportRoutes::exportObject(41, 12, 100));
        // No ModalDriver step is queued: an export that already exists needs no options, so the
        // first and only question is the folder.
        QVERIFY(DownloadWindow::instance()->addVideo(existing));
        QCOMPARE(fixture.directoryQuestions, 1);
        DownloadWindowItem *item = fixture.item();
        QSignalSpy downloaded(item, &DownloadWindowItem::downloaded);
        QVERIFY(downloaded.wait(5000));
        // Leaves time for an unwanted request to arrive, since a count of zero straight after the
        // signal would prove little. No GET either: at 100 percent there is nothing to poll for.
        QTest::qWait(100);
        QCOMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 0);
        QCOMPARE(fixture.count("PUT", FakeExportRoutes::exportPath(41)), 0);
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 0);
    }

    // The server exports only recorded time: an interval that reaches past the server's present
    // moment, or is empty, is refused in the dialog with its reason, before a folder is asked and
    // before any request about the export. The server's clock counts, not this machine's.
    void intervalCheckedInTheDialog_data()
    {
        // The times count back from now, so a negative value lies in the future. The offset is
        // this machine's clock minus the server's: with +2 h the server's present is two hours
        // ago, and an interval that ended one hour ago still lies in its future.
        QTest::addColumn<qint64>("fromAgoMs");
        QTest::addColumn<qint64>("toAgoMs");
        QTest::addColumn<qint64>("clockOffsetMs");
        QTest::addColumn<QString>("reason");
        const qint64 hour = 3600000;
        // The columns are qint64, and Qt Test insists on the exact type for each value; hence 0LL
        // where a plain 0 would be an int.
        QTest::newRow("an hour of it in the future") << 2 * hour << -hour << 0LL << "in the future";
        QTest::newRow("past here, future on the server") << 2 * hour << hour << 2 * hour << "in the future";
        QTest::newRow("empty") << hour << hour << 0LL << "empty";
        QTest::newRow("ends before it begins") << hour << 2 * hour << 0LL << "empty";
        QTest::newRow("ends now") << hour << 0LL << 0LL << "";
        // The reverse case: the interval ends an hour ahead of this machine, but with -2 h the
        // server's present is two hours ahead, so the whole interval is already recorded and is
        // accepted.
        QTest::newRow("past on the server") << 2 * hour << -hour << -2 * hour << "";
    }

    void intervalCheckedInTheDialog()
    {
        QFETCH(qint64, fromAgoMs);
        QFETCH(qint64, toAgoMs);
        QFETCH(qint64, clockOffsetMs);
        QFETCH(QString, reason);
        WindowFixture fixture;
        fixture.serveWholeJob();
        fixture.connection.setServerTimeOffset(clockOffsetMs);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        OmVideo job = fixture.job();
        // Replaces the fixed interval of job() by one relative to the present; the camera and type
        // stay.
        job.setParameter("from", now.addMSecs(-fromAgoMs));
        job.setParameter("to", now.addMSecs(-toAgoMs));
        QString shown;
        bool openAfterValidate = false;
        ModalDriver driver;
        driver.then([&](QWidget *chooser) {
            validate(chooser);
            QLabel *error = child<QLabel>(chooser, "error");
            // The error and the visibility are read before the cancel below, because closing the
            // dialog hides both.
            shown = error->isVisible() ? error->text() : QString();
            openAfterValidate = chooser->isVisible();
            // A refused dialog stays open, and addVideo() does not return until it closes. Without
            // this click the test would hang.
            if (openAfterValidate)
                child<QPushButton>(chooser, "cancel")->click();
        });
        const bool added = DownloadWindow::instance()->addVideo(job);
        QCOMPARE(added, reason.isEmpty());
        QCOMPARE(openAfterValidate, !reason.isEmpty());
        QCOMPARE(fixture.directoryQuestions, reason.isEmpty() ? 1 : 0);
        if (reason.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            // An accepted interval goes all the way to a creation request, which shows that the
            // check let it through and not merely that no error was shown.
            QTRY_COMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 1);
            return;
        }
        QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY(DownloadWindow::instance()->items().isEmpty());
        QTest::qWait(50);
        QCOMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 0);
    }

    void cancelledDialogsAddNothing()
    {
        WindowFixture fixture;
        ModalDriver driver;
        driver.then([](QWidget *chooser) { child<QPushButton>(chooser, "cancel")->click(); });
        QVERIFY(!DownloadWindow::instance()->addVideo(fixture.job()));
        // The second way to give up: the options are accepted, but the folder question comes back
        // empty. It too must leave no row and send nothing about an export.
        driver.then([](QWidget *chooser) { validate(chooser); });
        fixture.directoryAnswer.clear();
        QVERIFY(!DownloadWindow::instance()->addVideo(fixture.job()));
        QVERIFY(DownloadWindow::instance()->items().isEmpty());
        QTest::qWait(50);
        // Only the dialogs' own question for the server's disks.
        for (const FakeRequest &request : fixture.server.requests())
            QCOMPARE(request.path, FakeExportRoutes::disksPath());
    }

    void diskCopyStopsAtGeneratedUntilAFolderIsChosen()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        fixture.routes.setDisks({QJsonObject{{"id", "usb1"}, {"name", "Key"}, {"totalSpace", 1000}}});
        ModalDriver driver;
        driver.then([](QWidget *chooser) {
            // The disk can be chosen only once the server's list has arrived, so the handler waits
            // inside the open dialog. QTRY_VERIFY may be used here since the lambda returns
            // nothing.
            QTRY_VERIFY(child<QRadioButton>(chooser, "disk")->isEnabled());
            child<QRadioButton>(chooser, "disk")->setChecked(true);
            // Asks to keep the server's copy, so the later download must not be followed by the
            // archive request that the plain road sends.
            child<QCheckBox>(chooser, "duplicate")->setChecked(true);
            validate(chooser);
        });
        QVERIFY(DownloadWindow::instance()->addVideo(fixture.job()));
        // The copy goes to the server's own disk, so no local folder is needed yet.
        QCOMPARE(fixture.directoryQuestions, 0);
        DownloadWindowItem *item = fixture.item();
        QSignalSpy generated(item, &DownloadWindowItem::generated);
        QVERIFY(generated.wait(5000));
        QTRY_COMPARE(WindowFixture::glyph(item), tray);
        QCOMPARE(WindowFixture::status(item), QString("Finished - 120.56 KiB"));
        QTest::qWait(100);
        // Generated but not fetched: without a folder the row has nowhere to put the file, and
        // shows the tray to offer the download.
        QCOMPARE(fixture.server.count("/downloads/41"), 0);
        const QJsonObject created = QJsonDocument::fromJson(
            fixture.last(FakeExportRoutes::exportsPath()).body).object().value("export").toObject();
        QCOMPARE(created.value("diskId").toString(), QString("usb1"));

        QSignalSpy downloaded(item, &DownloadWindowItem::downloaded);
        // From here the row behaves like a plain download: the click asks for the folder, once,
        // and fetches the file.
        item->findChild<QToolButton *>("button")->click();
        QVERIFY(downloaded.wait(5000));
        QCOMPARE(fixture.directoryQuestions, 1);
        QTest::qWait(100);
        // A duplicate was asked for: the server's copy stays.
        QCOMPARE(fixture.count("PUT", FakeExportRoutes::exportPath(41)), 0);
    }

    void cancelAndResumeGeneration()
    {
        WindowFixture fixture;
        const QJsonObject created = FakeExportRoutes::exportObject(41, 12, 0);
        fixture.routes.acceptCreate(created);
        // The script stops at 30, so the export stays unfinished and the button is still the cross
        // when it is clicked.
        fixture.routes.scriptProgress(created, {30});
        fixture.routes.acceptDelete(41);
        ModalDriver driver;
        driver.then([](QWidget *chooser) { validate(chooser); });
        DownloadWindow::instance()->addVideo(fixture.job());
        DownloadWindowItem *item = fixture.item();
        QTRY_COMPARE(WindowFixture::status(item), QString("Generating export: 30%"));
        QCOMPARE(item->findChild<QProgressBar *>("progress")->value(), 30);
        QToolButton *button = item->findChild<QToolButton *>("button");
        QCOMPARE(button->text(), cross);
        button->click();
        QTRY_COMPARE(WindowFixture::status(item), QString("Canceled"));
        QCOMPARE(button->text(), tray);
        // Cancelling also deletes the half-made export on the server, so nothing is left there for
        // a job the operator gave up.
        QCOMPARE(fixture.count("DELETE", FakeExportRoutes::exportPath(41)), 1);
        QVERIFY(item->findChild<QProgressBar *>("progress")->isHidden());

        button->click();
        // The old export was deleted, so resuming cannot pick up at 30 percent: a second creation
        // is sent and the bar starts again from 0.
        QTRY_COMPARE(fixture.count("POST", FakeExportRoutes::exportsPath()), 2);
        QCOMPARE(button->text(), cross);
        QCOMPARE(item->findChild<QProgressBar *>("progress")->value(), 0);
        // The second generation is still under way; it is stopped before the fixture goes.
        item->generateManager()->cancel();
    }

    void cancelAndResumeDownload()
    {
        WindowFixture fixture;
        // 100000 bytes in pieces of 1000 are 100 pieces, 20 ms apart: about two seconds, long
        // enough to see a remaining time and to cancel in the middle.
        FakeReply slow{200, QByteArray(100000, 'x'), {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0};
        slow.pieceBytes = 1000;
        slow.pieceMs = 20;
        fixture.routes.setFile("/downloads/41", slow);
        const OmVideo existing = fixture.exports->readVideo(FakeExportRoutes::exportObject(41, 12, 100));
        DownloadWindow::instance()->addVideo(existing);
        DownloadWindowItem *item = fixture.item();
        QTRY_VERIFY(WindowFixture::status(item).startsWith("Remaining time: "));
        QToolButton *button = item->findChild<QToolButton *>("button");
        QCOMPARE(button->text(), cross);
        button->click();
        QTRY_COMPARE(WindowFixture::status(item), QString("Canceled"));
        QCOMPARE(button->text(), tray);
        // Neither the reserved name nor the partial bytes may stay behind after a cancel.
        QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::Files), QStringList());

        // The same file, now short and sent in one go. It must arrive as export.mkv: any leftover
        // of the first attempt would show as a second file or a changed name.
        fixture.routes.setFile("/downloads/41", FakeReply{200, "short", {{"Content-Disposition", "attachment; filename=\"export.mkv\""}}, 0});
        QSignalSpy downloaded(item, &DownloadWindowItem::downloaded);
        button->click();
        QVERIFY(downloaded.wait(5000));
        QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::Files), QStringList({"export.mkv"}));
    }

    void failedProtectionStaysOnTheRow()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        // The refusal concerns only the protection. The export itself must still be generated and
        // downloaded, with the server's own reason left on the row where it can be read
        // afterwards.
        fixture.routes.answer("POST", FakeExportRoutes::precordsPath(2), 403, "{\"error\":\"no right to protect\"}");
        ModalDriver driver;
        driver.then([](QWidget *chooser) {
            child<QCheckBox>(chooser, "protect")->setChecked(true);
            validate(chooser);
        });
        DownloadWindow::instance()->addVideo(fixture.job());
        DownloadWindowItem *item = fixture.item();
        QSignalSpy downloaded(item, &DownloadWindowItem::downloaded);
        QVERIFY(downloaded.wait(8000));
        QLabel *protection = item->findChild<QLabel *>("protection");
        QVERIFY(!protection->isHidden());
        QVERIFY(protection->text().contains("no right to protect"));
    }

    // A proxy's page answering the creation: the row says the export failed on that server, and
    // nothing is downloaded.
    void unreadableCreationStopsTheRow()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        // Has to come after serveWholeJob(), whose accepted creation it replaces. The progress and
        // file routes stay in place, so a row that wrongly went on would find them and be counted.
        fixture.routes.answer("POST", FakeExportRoutes::exportsPath(), 200, "<html>Gateway login</html>");
        ModalDriver driver;
        driver.then([](QWidget *chooser) { validate(chooser); });
        DownloadWindow::instance()->addVideo(fixture.job());
        DownloadWindowItem *item = fixture.item();
        QTRY_COMPARE_WITH_TIMEOUT(WindowFixture::status(item),
                                  QString("Error on Main: The server's answer could not be read."), 8000);
        QTest::qWait(600);
        QCOMPARE(fixture.count("GET", FakeExportRoutes::exportPath(41)), 0);
        QCOMPARE(fixture.server.count("/downloads/41"), 0);
    }

    void failedArchiveIsShown()
    {
        WindowFixture fixture;
        fixture.serveWholeJob();
        fixture.routes.answer("PUT", FakeExportRoutes::exportPath(41), 409, "{\"error\":\"export in use\"}");
        ModalDriver driver;
        driver.then([](QWidget *chooser) { validate(chooser); });
        // The steps are used in order: the first takes the options dialog, this one the error box
        // that follows the download.
        driver.then([&driver](QWidget *box) {
            driver.seen << static_cast<QMessageBox *>(box)->text();
            static_cast<QMessageBox *>(box)->accept();
        });
        DownloadWindow::instance()->addVideo(fixture.job());
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 8000);
        QCOMPARE(driver.seen, QStringList({"export in use"}));
        // The file is on disk even though the server could not archive its copy, so the row still
        // ends as downloaded and offers the folder.
        QTRY_COMPARE(WindowFixture::glyph(fixture.item()), folderArrow);
    }

    void newestJobOnTop()
    {
        WindowFixture fixture;
        for (int id : {1, 2, 3}) {
            // No header gives a file name here, and none is needed: only the order of the rows is
            // checked.
            fixture.routes.setFile(QStringLiteral("/downloads/%1").arg(id), FakeReply{200, "v", {}, 0});
            QVERIFY(DownloadWindow::instance()->addVideo(
                fixture.exports->readVideo(FakeExportRoutes::exportObject(id, 12, 100))));
        }
        DownloadWindow *window = DownloadWindow::instance();
        QTRY_VERIFY(window->isVisible());
        // The rows get their positions when the layout runs, which takes the event loop; before
        // that y() would not yet tell which one is on top.
        QCoreApplication::processEvents();
        const QList<QWidget *> items = window->items();
        QCOMPARE(items.size(), 3);
        // The list keeps the order of adding while the screen shows it reversed, so the last item
        // has the smallest y.
        QVERIFY(items.at(2)->y() < items.at(1)->y());
        QVERIFY(items.at(1)->y() < items.at(0)->y());
    }

    void rowWithoutConnectionIsUnknown()
    {
        // A job without a connection has nothing to look up the camera in. The row must cope: it
        // shows the fallback name and leaves the track label out.
        OmVideo job;
        job.setParameter("cameraId", 12);
        job.setParameter("p100", 100);
        DownloadWindowItem item(job, QString());
        QCOMPARE(item.findChild<QLabel *>("camera")->text(), QString("(unknown)"));
        QVERIFY(!item.findChild<QLabel *>("track"));
    }

    void remainingTimeTexts_data()
    {
        QTest::addColumn<QTime>("remaining");
        QTest::addColumn<QString>("text");
        // At most two units are shown, and smaller ones are cut, not rounded: 2:05:10 loses its
        // seconds, 0:03:59 stays at 3 minutes, and 400 ms gives 0 seconds. Minutes are left out
        // when they are zero.
        QTest::newRow("an hour") << QTime(1, 0) << "1 hour(s)";
        QTest::newRow("hour and minutes") << QTime(2, 5, 10) << "2 hour(s) 5 minute(s)";
        QTest::newRow("minutes") << QTime(0, 3, 59) << "3 minute(s)";
        QTest::newRow("seconds") << QTime(0, 0, 45) << "45 second(s)";
        QTest::newRow("under a second") << QTime(0, 0, 0, 400) << "0 second(s)";
    }

    void remainingTimeTexts()
    {
        QFETCH(QTime, remaining);
        QFETCH(QString, text);
        QCOMPARE(DownloadWindowItem::remainingText(remaining), text);
    }

    void downloadsCutByAnEndedRunAreRemovedAndTold()
    {
        QTemporaryDir journals;
        QTemporaryDir folder;
        // QVERIFY inside a lambda leaves only the lambda, but the test is still marked as failed.
        // The file is closed at the end of the call, so its bytes are on disk for the next step.
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // Writes what a running client keeps: a JSON list pairing each reserved name with its
        // partial file, and a lock file of the same base name. Whether that lock can be taken
        // tells an ended run from a live one.
        const auto journal = [&](const QString &pid, const QList<QPair<QString, QString>> &entries) {
            QJsonArray list;
            for (const auto &entry : entries)
                list.append(QJsonObject{{"reserved", folder.filePath(entry.first)}, {"partial", folder.filePath(entry.second)}});
            write(QDir(journals.path()).filePath(pid + ".json"), QJsonDocument(QJsonObject{{"downloads", list}}).toJson());
            write(QDir(journals.path()).filePath(pid + ".lock"), QByteArray());
        };
        // A client killed in the middle of a download: the empty reservation and the bytes so far.
        write(folder.filePath("Entrance_20261217_133501-2.mkv"), QByteArray());
        write(folder.filePath("Entrance_20261217_133501-2.mkv.part"), QByteArray(23000, 'v'));
        // The same run had just placed another one: that file is the operator's now.
        write(folder.filePath("Gate.mkv"), "complete");
        // The second entry is stale: its partial file no longer exists and the reserved one has
        // content. Removing whatever the journal names would therefore destroy a finished
        // download.
        journal("4000001", {{"Entrance_20261217_133501-2.mkv", "Entrance_20261217_133501-2.mkv.part"},
                            {"Gate.mkv", "Gate.mkv.part"}});
        // Another client still runs and downloads: its files stay.
        write(folder.filePath("Yard.mkv"), QByteArray());
        write(folder.filePath("Yard.mkv.part"), "arriving");
        journal("4000002", {{"Yard.mkv", "Yard.mkv.part"}});
        // Held until the end of the test to play the live client. showLeftovers() runs in this
        // same process, so the lock has to refuse a second handle of one process too.
        FileLock running(QDir(journals.path()).filePath("4000002.lock"));
        QVERIFY(running.tryLock(FileLock::Exclusive));

        // A window left by an earlier test would bring its own rows, and the count below needs a
        // fresh one.
        DownloadWindow::destroyInstance();
        DownloadWindow::showLeftovers(journals.path());

        QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name),
                 QStringList({"Gate.mkv", "Yard.mkv", "Yard.mkv.part"}));
        DownloadWindow *window = DownloadWindow::instance();
        QVERIFY(window->isVisible());
        // One row only: the cut download is told, with its name and folder, while the finished
        // Gate.mkv and the live client's file are not mentioned.
        const QList<QLabel *> rows = window->findChildren<QLabel *>("cutDownload");
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first()->text().contains("Entrance_20261217_133501-2.mkv") && rows.first()->text().contains(folder.path()),
                 qPrintable(rows.first()->text()));
        // Told once: the next start finds nothing more of that run.
        QCOMPARE(QDir(journals.path()).entryList(QDir::Files, QDir::Name), QStringList({"4000002.json", "4000002.lock"}));
        // The ended run's journal and lock are gone by now, so a second pass must not add the same
        // row again.
        DownloadWindow::showLeftovers(journals.path());
        QCOMPARE(window->findChildren<QLabel *>("cutDownload").size(), 1);
        // There is no WindowFixture here to do it, and the next test must not inherit this window.
        DownloadWindow::destroyInstance();
    }

    // The Downloads window opens beside the window it was asked from where there is room, and
    // over that window's bottom-right corner, a little inside it, where there is none; never
    // over the tree's menu button at the top-left corner.
    void placementCoversTheAskerLeast_data()
    {
        QTest::addColumn<QRect>("asker");
        QTest::addColumn<QPoint>("corner");
        const QRect screen(0, 0, 1600, 1000);
        // The window measures 460 by 485. To the right, 1600 - 800 = 800 is enough; below, 1000 -
        // 600 = 400 would not be.
        QTest::newRow("room on the right") << QRect(0, 0, 800, 600) << QPoint(800, 0);
        QTest::newRow("room below only") << QRect(0, 0, 1600, 400) << QPoint(0, 400);
        // Nothing is free on the right or below, but 700 is free on the left; the window touches
        // the asker there, at 700 - 460 = 240.
        QTest::newRow("room on the left only") << QRect(700, 0, 900, 1000) << QPoint(240, 0);
        // No side has room. The bottom-right corner gives 1600 - 460 = 1140 and 1000 - 485 = 515,
        // and 24 less each way gives 1116, 491.
        QTest::newRow("maximised") << screen << QPoint(1116, 491);
        // This asker reaches past the screen on every side. The corner is that of its visible
        // part, or the window would open partly off the screen.
        QTest::newRow("larger than the screen") << QRect(-20, -20, 1700, 1100) << QPoint(1116, 491);
    }
    void placementCoversTheAskerLeast()
    {
        QFETCH(QRect, asker);
        QFETCH(QPoint, corner);
        // The placement is worked out from rectangles alone, so it can be checked without showing
        // a window or depending on the real screen.
        QCOMPARE(DownloadWindow::placement(asker, QSize(460, 485), QRect(0, 0, 1600, 1000)), corner);
    }

    void presentedBesideItsAsker()
    {
        WindowFixture fixture;
        QWidget asker;
        const QRect available = asker.screen()->availableGeometry();
        // A quarter of the screen each way in the top-left corner, which leaves three quarters
        // free on the right on whatever screen the test runs.
        asker.setGeometry(QRect(available.topLeft(), QSize(available.width() / 4, available.height() / 4)));
        asker.show();
        // The frame's size is known only once the window system has shown the window, and the
        // comparisons below use frames.
        QVERIFY(QTest::qWaitForWindowExposed(&asker));
        DownloadWindow *window = DownloadWindow::instance();
        window->present(&asker);
        QVERIFY(window->isVisible());
        QVERIFY(!window->frameGeometry().intersects(asker.frameGeometry()));
        // Further right than the asker, and not merely below it, where the left edges could be
        // equal.
        QVERIFY(window->frameGeometry().left() > asker.frameGeometry().left());
        // Moved by the operator, it stays where he left it.
        window->hide();
        window->move(available.topLeft() + QPoint(3, 3));
        // Read back rather than assumed, since the window system may adjust the requested
        // position. What counts is that present() does not place the window a second time.
        const QPoint left = window->pos();
        window->present(&asker);
        QCOMPARE(window->pos(), left);
    }

};

// The class has Q_OBJECT but stands in a .cpp, so moc's output for it has to be included at the
// end, after the class is known.
EXPORTS_SUITE(TestDownloadWindow);

#include "tst_downloadwindow.moc"
