#include "profiles/entries/omdatetime.h"
#include "profiles/entries/omimage.h"
#include "profiles/entries/omwebsite.h"
#include "servertree/datetimedialog.h"
#include "servertree/imagedialog.h"
#include "servertree/treemessagebox.h"
#include "servertree/websitedialog.h"
#include "treefixture.h"
#include "treesuites.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

QLineEdit *field(QDialog &dialog, const char *name)
{
    return dialog.findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Shows the dialog, types the texts and confirms; the name of the field that has the focus
// afterwards, empty when the dialog closed.
QString confirm(QDialog &dialog, const QList<QPair<const char *, QString>> &texts)
{
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        return QStringLiteral("not active");
    for (const auto &[name, text] : texts)
        field(dialog, name)->setText(text);
    dialog.accept();
    if (dialog.result() == QDialog::Accepted && !dialog.isVisible())
        return QString();
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("nothing");
}

} // namespace

class TestWidgetDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_profile.reset(new TreeProfile); }
    void cleanup() { m_profile.reset(); }

    void websiteValidation_data();
    void websiteValidation();
    void websiteEdits();
    void imageValidation_data();
    void imageValidation();
    void dateTimeFormats_data();
    void dateTimeFormats();
    void scaledForms();

private:
    std::unique_ptr<TreeProfile> m_profile;
};

void TestWidgetDialogs::websiteValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedUrl");
    QTest::newRow("blanks around both") << " Intranet " << "  http://intra.local/  " << ""
                                        << " Intranet " << "http://intra.local/";
    QTest::newRow("empty name first") << "  " << "" << "name" << "" << "";
    QTest::newRow("empty address") << "Intranet" << "   " << "hostInput" << "" << "";
    QTest::newRow("not an address") << "Intranet" << "http://[::1" << "hostInput" << "" << "";
    QTest::newRow("a bare host") << "Intranet" << "intra.local" << "" << "Intranet" << "intra.local";
}

void TestWidgetDialogs::websiteValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, focus);
    QFETCH(QString, storedName);
    QFETCH(QString, storedUrl);
    WebSiteDialog dialog;
    QCOMPARE(confirm(dialog, {{"name", name}, {"hostInput", address}}), focus);
    const OmWebsiteList stored = m_profile->profile->valueAs<OmWebsiteList>(ProfileSettings::Websites);
    if (focus.isEmpty()) {
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().name, storedName);
        QCOMPARE(stored.first().url, storedUrl);
        QCOMPARE(stored.first().zoomFactor, 100);
    } else {
        QVERIFY(stored.isEmpty());
    }
}

void TestWidgetDialogs::websiteEdits()
{
    ProfileSettings *profile = m_profile->profile;
    OmWebsite first;
    first.name = QStringLiteral("One");
    profile->addWebsite(first);
    OmWebsite second;
    second.name = QStringLiteral("Two");
    second.zoomFactor = 150;
    profile->addWebsite(second);
    profile->removeWebsite(first.id);

    // An edit keeps the id and the zoom factor.
    WebSiteDialog edit(second);
    QCOMPARE(field(edit, "name")->text(), QStringLiteral("Two"));
    QCOMPARE(confirm(edit, {{"name", "Two bis"}, {"hostInput", "http://two"}}), QString());
    OmWebsiteList stored = profile->valueAs<OmWebsiteList>(ProfileSettings::Websites);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().id, second.id);
    QCOMPARE(stored.first().zoomFactor, 150);
    QCOMPARE(stored.first().name, QStringLiteral("Two bis"));

    // A new one takes the next number of the counter, although 1 is free.
    WebSiteDialog add;
    QCOMPARE(confirm(add, {{"name", "Three"}, {"hostInput", "http://three"}}), QString());
    stored = profile->valueAs<OmWebsiteList>(ProfileSettings::Websites);
    QCOMPARE(stored.last().id, 3);

    // A website removed meanwhile is not saved, and the operator is told.
    QStringList boxes;
    TreeMessageBox::setHandler([&boxes](QMessageBox::Icon, const QString &title, const QString &) {
        boxes.append(title);
        return QMessageBox::Ok;
    });
    QSignalSpy changed(profile, &ProfileSettings::websitesChanged);
    OmWebsite gone = first;
    WebSiteDialog missing(gone);
    confirm(missing, {{"name", "Ghost"}, {"hostInput", "http://ghost"}});
    TreeMessageBox::setHandler({});
    QCOMPARE(missing.result(), int(QDialog::Rejected));
    QCOMPARE(boxes, QStringList{"Error"});
    QCOMPARE(changed.size(), 0);
    QCOMPARE(profile->valueAs<OmWebsiteList>(ProfileSettings::Websites).size(), 2);
}

void TestWidgetDialogs::imageValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("focus");
    QTest::newRow("url kept with its blanks") << "Logo" << " /srv/logo.png " << "";
    QTest::newRow("url of blanks") << "Logo" << "   " << "urlInput";
    QTest::newRow("no name") << "" << "/srv/logo.png" << "name";
}

void TestWidgetDialogs::imageValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, focus);
    ImageDialog dialog;
    QVERIFY(dialog.findChild<QPushButton *>("browseBtn"));
    QCOMPARE(confirm(dialog, {{"name", name}, {"urlInput", url}}), focus);
    const OmImageList stored = m_profile->profile->valueAs<OmImageList>(ProfileSettings::Images);
    QCOMPARE(stored.size(), focus.isEmpty() ? 1 : 0);
    if (focus.isEmpty())
        QCOMPARE(stored.first().url, url);
}

void TestWidgetDialogs::dateTimeFormats_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("custom");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("stored");
    QTest::newRow("first preset") << 0 << "" << "" << "ddd dd MMMM - HH:mm:ss";
    QTest::newRow("preset despite hidden text") << 2 << "yyyy" << "" << "HH:mm:ss";
    QTest::newRow("custom with N") << 3 << " HH:mmNdd/MM n " << "" << "HH:mm\ndd/MM n";
    QTest::newRow("custom of blanks") << 3 << "  " << "customInput" << "";
}

void TestWidgetDialogs::dateTimeFormats()
{
    QFETCH(int, preset);
    QFETCH(QString, custom);
    QFETCH(QString, focus);
    QFETCH(QString, stored);
    DateTimeDialog dialog;
    auto *format = dialog.findChild<QComboBox *>("formatInput");
    QLineEdit *customInput = field(dialog, "customInput");
    QCOMPARE(format->count(), 4);
    QCOMPARE(format->currentIndex(), 0);
    QVERIFY(customInput->isHidden());
    format->setCurrentIndex(3);
    QVERIFY(!customInput->isHidden());
    format->setCurrentIndex(preset);
    QCOMPARE(customInput->isHidden(), preset != 3);
    customInput->setText(custom);
    QCOMPARE(confirm(dialog, {{"name", "Clock"}}), focus);
    const OmDateTimeList list = m_profile->profile->valueAs<OmDateTimeList>(ProfileSettings::DateTimes);
    QCOMPARE(list.size(), focus.isEmpty() ? 1 : 0);
    if (focus.isEmpty())
        QCOMPARE(list.first().format, stored);
}

void TestWidgetDialogs::scaledForms()
{
    m_profile->profile->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    WebSiteDialog website;
    ImageDialog image;
    DateTimeDialog dateTime;
    for (QDialog *dialog : {static_cast<QDialog *>(&website), static_cast<QDialog *>(&image),
                            static_cast<QDialog *>(&dateTime)}) {
        QCOMPARE(dialog->width(), 520);
        QCOMPARE(dialog->findChild<QLabel *>("nameLabel")->font().pixelSize(), 16);
        QCOMPARE(field(*dialog, "name")->font().pixelSize(), 16);
        for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>("buttonBox")->buttons())
            QCOMPARE(button->font().pixelSize(), 16);
    }
    QCOMPARE(image.height(), 142);
    QCOMPARE(website.windowTitle(), QStringLiteral("Website"));
    QCOMPARE(dateTime.windowTitle(), QStringLiteral("DateTime"));
}

TREE_SUITE(TestWidgetDialogs);
#include "tst_widgetdialogs.moc"
