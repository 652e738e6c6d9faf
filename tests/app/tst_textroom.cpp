// The texts of the main window's header, the mosaic header and the options pages show whole at
// the interface font sizes the options offer, in the client's own look.
#include "app/look.h"
#include "mosaic/groupheader.h"
#include "omapptest.h"
#include "settingsdialog/settingsdialog.h"
#include "testprofile.h"
#include "textroom.h"
#include "windows/mainwindow.h"

#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

QStringList named(const QString &where, const QStringList &entries)
{
    QStringList out;
    for (const QString &entry : entries)
        out << where + QStringLiteral(": ") + entry;
    return out;
}

} // namespace

class TestTextRoom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void textsShowWhole_data();
    void textsShowWhole();
};

void TestTextRoom::initTestCase()
{
    QVERIFY(registerIconFont());
}

void TestTextRoom::cleanup()
{
    applyStyle(nullptr);
}

void TestTextRoom::textsShowWhole_data()
{
    QTest::addColumn<double>("fontSize");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("1.5") << 1.5;
}

void TestTextRoom::textsShowWhole()
{
    QFETCH(double, fontSize);
    TestProfile profile;
    profile.set(ProfileSettings::InterfaceFontSize, fontSize);
    applyStyle(profile.settings());
    QStringList clipped;

    std::unique_ptr<MainWindow> window(new MainWindow);
    window->resize(1280, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *menuButton = window->findChild<QToolButton *>(QStringLiteral("omcl-button"));
    QVERIFY(menuButton);
    clipped << named(QStringLiteral("main window header"), TextRoom::clipped(menuButton->parentWidget()));
    window.reset();

    GroupHeader header({});
    header.resize(1000, header.sizeHint().height());
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    clipped << named(QStringLiteral("mosaic header"), TextRoom::clipped(&header));

    SettingsDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (int page = 0; page < dialog.pageStack()->count(); ++page) {
        dialog.pageStack()->setCurrentIndex(page);
        QApplication::processEvents();
        clipped << named(QStringLiteral("options page %1").arg(page), TextRoom::clipped(dialog.pageStack()->widget(page)));
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

OM_APP_TEST_MAIN(TestTextRoom)
#include "tst_textroom.moc"
