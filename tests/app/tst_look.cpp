/*
 * Checks that the program's style, style sheets, translations and icon font come out as the tables
 * here expect. Several tests put a ProfileSettings with one chosen value into the App singleton,
 * call the function under test and read the result back from application-wide state: the style,
 * the palette, the sheet, the installed translators. That state outlives a test, so cleanup()
 * takes away the store and the translators after each one, while style and palette stay until a
 * test sets them again. The helpers in the unnamed namespace turn resources, translations, pixels
 * and sheet rules into plain values. The last two tests measure whether texts stand out from their
 * background, first on rendered widgets, then from the sheet's text alone.
 */
#include "app/look.h"

#include "app/app.h"
#include "cells/editgroupcell.h"
#include "cells/listviewwidget.h"
#include "cells/livecell.h"
#include "cells/realtimecell.h"
#include "cells/videocell.h"
#include "events/eventlistwidget.h"
#include "events/searchdialog.h"
#include "events/threedotlabel.h"
#include "exports/downloadchooser.h"
#include "exports/downloadmanager.h"
#include "exports/protectswindowitem.h"
#include "exports/snapshoteditdialog.h"
#include "exports/snapshotswindow.h"
#include "maps/mapcell.h"
#include "mosaic/groupdialog.h"
#include "mosaic/groupheader.h"
#include "mosaic/groupwidgetwrapper.h"
#include "profiles/masterdialog.h"
#include "profiles/profilemanagerdialog.h"
#include "records/recordscontrols.h"
#include "records/timeline.h"
#include "servertree/serverdialog.h"
#include "servertree/servertree.h"
#include "servertree/xxxtreecontentshow.h"
#include "session/context.h"
#include "session/sslerrorsdialog.h"
#include "session/webview.h"
#include "settingsdialog/addactiondialog.h"
#include "settingsdialog/desksview.h"
#include "settingsdialog/generalview.h"
#include "settingsdialog/interfaceview.h"
#include "windows/deskdialog.h"
#include "windows/helpwindow.h"
#include "windows/mainwindow.h"
#include "windows/screenwindow.h"
#include "omapptest.h"
#include "profiles/languagecode.h"
#include "profiles/profilesettings.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The joined sheet must begin with exactly this text; the comparison is character for character,
// so a changed space here or in the program fails the tests.
const QString startText = QStringLiteral("QToolButton {border: none;}QToolTip { color: #ffffff; "
                                         "background-color: #2a82da; border: 1px solid white; }");

// A file that cannot be opened and an empty file give the same empty string, so a caller that
// needs the file to exist has to check for emptiness itself.
QString readResource(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A store with the given profile values (a value of -1 leaves the key unset).
ProfileSettings *profileWith(int key, int value)
{
    // The store has no parent to delete it: languageCode() keeps it in a unique_ptr, the other
    // tests hand it to App::setProfileSettings().
    auto *store = new ProfileSettings;
    // An unset key is a case of its own: a display mode that is unset is expected to give the dark
    // look, a stored 0 the light one.
    if (value != -1)
        store->setValue(key, value);
    return store;
}

// What the installed translators make of one text of the program, of Qt's base and of a Qt module
// that only the "qt_" catalogue brings in.
struct Translated
{
    QString own;
    QString base;
    QString module;
};

// translate() gives back its source text when no installed translator knows it, so "Default",
// "&Yes" and "PCM uncompressed" are what an untranslated program shows. The lookup happens at the
// call, so this has to run after loadTranslations().
Translated translated()
{
    return {QCoreApplication::translate("master", "Default"),
            QCoreApplication::translate("QPlatformTheme", "&Yes"),
            QCoreApplication::translate("BbCameraAudioEncoderSettingsControl", "PCM uncompressed")};
}

// The heading of the help window's page; its text is written in French.
QString helpHeading()
{
    const QString page = HelpWindow::pageHtml();
    // The 3 skips the length of "<b>", so start points at the first letter of the heading; the
    // page must hold a "<b>" for this to be meaningful.
    const int start = page.indexOf(QLatin1String("<b>")) + 3;
    return page.mid(start, page.indexOf(QLatin1String("</b>")) - start);
}

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast(QColor a, QColor b)
{
    // Relative luminance as the WCAG defines it: each sRGB channel is made linear, then weighted
    // by how bright the eye sees it. A channel of 0.5 becomes about 0.214, and since the weights
    // add up to 1, so does the luminance of that mid grey.
    const auto luminance = [](QColor c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the lighter colour on top makes the order of the arguments irrelevant. White on black
    // gives (1 + 0.05) / (0 + 0.05) = 21; the mid grey on black gives 0.264 / 0.05, about 5.3.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a text drawn in the widget reads: the colour that covers most of its picture is the
// background, and the text's colour the one that stands out most from it (the heart of a
// stroke, where the glyph covers its pixels whole).
double renderedContrast(QWidget *widget)
{
    // RGB32 makes each pixel opaque, so two pixels of the same colour share one key in the count
    // whatever alpha the grabbed picture had.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    // The measure relies on one colour clearly covering the largest area. On a tie the winner is
    // the one the hash happens to yield first, and its order is not fixed.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // 1 is the ratio of the background to itself, so a widget that draws no text, or an empty
    // picture with no pixels to count, returns 1 and misses the 4.5 the test asks for.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(it.key()), QColor(background)));
    return best;
}

// The value of a property in the rule of that exact selector in the sheet; empty when none.
QString ruleValue(const QString &sheet, const QString &selector, const QString &property)
{
    // The brace must follow the selector directly, so a search for "QTreeView" passes over
    // "QTreeView::item {", and one for "::item:selected" passes over "::item:selected:hover {". In
    // a comma-separated list only the last selector is found. The escape keeps characters such as
    // dots in the selector literal.
    const QRegularExpression rule(QRegularExpression::escape(selector) + QStringLiteral("\\s*\\{([^}]*)\\}"));
    // The property must stand at the start of the body or after a semicolon, and the colon must
    // follow it. So "color" is not found inside "background-color: red", and "background" does not
    // match that declaration either. The value runs up to the next semicolon or the end of the
    // body.
    const QRegularExpression value(QStringLiteral("(?:^|;)\\s*") + QRegularExpression::escape(property)
                                   + QStringLiteral("\\s*:\\s*([^;]+)"));
    // A sheet may hold several rules with the same selector; the search goes on until one of them
    // sets the property, and that first value is returned.
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch found = value.match(it.next().captured(1));
        if (found.hasMatch())
            return found.captured(1).trimmed();
    }
    return QString();
}

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order they are declared.
// A slot whose name ends in _data fills the table for the test of the same name, which then runs
// once per row, so the two names have to be changed together.
class TestLook : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows this name: it is not a test but is called after every test function and every
    // data row, also when the test failed.
    void cleanup();

    void styleFollowsDisplayMode_data();
    void styleFollowsDisplayMode();
    void styleSheetsAreJoinedInOrder_data();
    void styleSheetsAreJoinedInOrder();

    void languageCode_data();
    void languageCode();
    void translationsFollowLanguage_data();
    void translationsFollowLanguage();
    void translationsAreReplacedOnEachRun();
    void englishRewordsFrenchAndMisspeltTexts();

    void iconFontHasTheInterfaceGlyphs();
    void profileManagerModeReturnsZero();

    void textsReadInTheDefaultLook_data();
    void textsReadInTheDefaultLook();
    void pointedAlarmRowReadsInTheDefaultLook();
};

// Without this a language or display mode chosen by one row would decide the outcome of the next.
// translationsAreReplacedOnEachRun() and englishRewordsFrenchAndMisspeltTexts() count on starting
// with no store, so that the locale they pass alone picks the language.
void TestLook::cleanup()
{
    App::instance()->setProfileSettings(nullptr);
    App::instance()->removeTranslators();
}

void TestLook::styleFollowsDisplayMode_data()
{
    QTest::addColumn<bool>("hasStore");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("dark");

    // Light is expected for a stored 0 or 2; a missing store, an unset key and 1 all give the dark
    // look. The mode of the first row is not used, as no store is made for it.
    QTest::newRow("no store") << false << -1 << true;
    QTest::newRow("mode unset") << true << -1 << true;
    QTest::newRow("mode 1") << true << 1 << true;
    QTest::newRow("mode 0") << true << 0 << false;
    QTest::newRow("mode 2") << true << 2 << false;
}

void TestLook::styleFollowsDisplayMode()
{
    QFETCH(bool, hasStore);
    QFETCH(int, mode);
    QFETCH(bool, dark);

    App::instance()->setProfileSettings(hasStore ? profileWith(ProfileSettings::InterfaceDisplayMode, mode)
                                                 : nullptr);
    // Grey marks the palette. The light rows check that it is still there after applyStyle(), and
    // it also wipes out the dark colours an earlier row left behind, which cleanup() does not
    // reset.
    QApplication::setPalette(QPalette(Qt::gray));
    applyStyle();

    // The sheet has to be read now, because it is cleared further down to reach the style beneath
    // it.
    const QString sheet = qApp->styleSheet();
    QVERIFY(sheet.startsWith(startText));
    const QString tagTimeline = readResource(QStringLiteral(":/qss/tagtimelinedark.css"));
    // This sheet belongs to the dark list alone, so its presence tells the two looks apart. If the
    // resource were missing, the text would be empty; every string contains the empty string, so
    // the light rows would then fail.
    QCOMPARE(sheet.contains(tagTimeline), dark);
    // Under a style sheet the application's style is a wrapper: look at the style beneath it.
    qApp->setStyleSheet(QString());
    QCOMPARE(QApplication::style()->name(), dark ? QStringLiteral("fusion") : QStringLiteral("windows"));
    const QPalette palette = QApplication::palette();
    if (dark) {
        // The colours are sampled from the Active, Inactive and Disabled groups in turn, so a
        // colour set for just one group where the look needs it in the others can show up here.
        QCOMPARE(palette.color(QPalette::Active, QPalette::Window), QColor(35, 35, 35));
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Base), QColor(15, 15, 15));
        QCOMPARE(palette.color(QPalette::Active, QPalette::Highlight), QColor(0x95, 0xc3, 0xc2));
        // Disabled text differs from the white of active text. QPalette::setColor() without a
        // group writes to all three groups, so the disabled colours must be set after such calls
        // or they are overwritten.
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(Qt::darkGray));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::darkGray));
        QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    } else {
        // The light look keeps the palette it found.
        QCOMPARE(palette.color(QPalette::Active, QPalette::Button), QColor(Qt::gray));
    }
}

void TestLook::styleSheetsAreJoinedInOrder_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QStringList>("sheets");

    // The order is part of what is tested: between rules of equal weight the later one wins, so
    // swapping two sheets can change the look without any text being lost. Each name gives a light
    // and a dark file, "cell" for instance ":/qss/cell.css" and ":/qss/celldark.css".
    const QStringList names = {"default", "mainwindow", "groupwidget", "servertree", "eventwidget",
                               "recordscontrols", "cell", "devicecell", "pedserverlist"};
    QStringList light;
    QStringList dark;
    for (const QString &name : names) {
        light << QStringLiteral(":/qss/%1.css").arg(name);
        dark << QStringLiteral(":/qss/%1dark.css").arg(name);
    }
    // The dark list ends with one sheet more than the light one, ten against nine, because this
    // one is expected in the dark look only.
    dark << QStringLiteral(":/qss/tagtimelinedark.css");
    QTest::newRow("light") << false << light;
    QTest::newRow("dark") << true << dark;
}

void TestLook::styleSheetsAreJoinedInOrder()
{
    QFETCH(bool, dark);
    QFETCH(QStringList, sheets);

    // The expected text is put together with nothing between the parts, so even an added line
    // break in lookStyleSheet() fails the comparison.
    QString expected = startText;
    for (const QString &sheet : sheets) {
        const QString text = readResource(sheet);
        // A missing sheet would read as empty and add nothing to the expected text, so the
        // comparison below could pass without it. This names the file instead.
        QVERIFY2(!text.isEmpty(), qPrintable(sheet));
        expected += text;
    }
    QCOMPARE(lookStyleSheet(dark), expected);
    // Every picture the sheets draw is in the program: a missing one leaves a button blank.
    const QRegularExpression url(QStringLiteral("url\\(\\s*([^)\\s]+)\\s*\\)"));
    for (auto it = url.globalMatch(expected); it.hasNext();) {
        // The capture is the path as it stands between the brackets, with blanks around it
        // dropped. Quotes would be kept as part of the name and the file not found, so the sheets
        // have to write their paths bare.
        const QString name = it.next().captured(1);
        QVERIFY2(QFile::exists(name), qPrintable(name));
    }
}

void TestLook::languageCode_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");

    // In the language column -2 stands for no store at all and -1 for a store without the key;
    // other numbers are stored as they are. 1, 2 and 3 choose en, fr and es over the locale, while
    // 0, an unset key and the unknown 7 fall back to the language part of the locale, so "de_AT"
    // gives "de".
    QTest::newRow("system, no store") << "fr_FR" << -2 << "fr";
    QTest::newRow("system, unset") << "fr_FR" << -1 << "fr";
    QTest::newRow("system, 0") << "de_AT" << 0 << "de";
    QTest::newRow("1 on a French system") << "fr_FR" << 1 << "en";
    QTest::newRow("2") << "en_US" << 2 << "fr";
    QTest::newRow("3") << "en_US" << 3 << "es";
    QTest::newRow("unknown value") << "it_IT" << 7 << "it";
    // The C and POSIX locales name no language: English, not "C" in every request.
    QTest::newRow("C locale") << "C" << 0 << "en";
    QTest::newRow("POSIX locale") << "POSIX" << -2 << "en";
    QTest::newRow("C locale, French chosen") << "C" << 2 << "fr";
    QTest::newRow("language without country") << "de" << 0 << "de";
}

void TestLook::languageCode()
{
    QFETCH(QString, locale);
    QFETCH(int, language);
    QFETCH(QString, code);

    // The test for -2 must come first, since profileWith() would store that number as a real
    // value. The function takes the store as an argument, so App is not involved and the
    // unique_ptr deletes the store when the row ends.
    const std::unique_ptr<ProfileSettings> store(language == -2 ? nullptr
                                                                : profileWith(ProfileSettings::Language, language));
    // The leading :: is needed: inside the class the plain name would find this test slot, not the
    // function under test.
    QCOMPARE(::languageCode(locale, store.get()), code);
}

void TestLook::translationsFollowLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("own");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("help");

    // The help page's source is French, so unlike the other texts it does not fall back to English
    // by itself. The Spanish and German rows expect the English heading too, which holds only if
    // the English texts are loaded beneath a language that has no translation of the page.
    const QString french = QStringLiteral("I - Raccourcis globaux");
    const QString english = QStringLiteral("I - Global shortcuts");
    QTest::newRow("French system") << "fr_FR" << 0 << "fr" << QString::fromUtf8("Défaut") << "&Oui"
                                   << "PCM sans compression" << french;
    QTest::newRow("French chosen") << "en_GB" << 2 << "fr" << QString::fromUtf8("Défaut") << "&Oui"
                                   << "PCM sans compression" << french;
    // Spanish covers the program's own texts only: "Default" becomes "Predeterminado", while both
    // Qt texts stay as they are in the source.
    QTest::newRow("Spanish: only our own texts") << "fr_FR" << 3 << "es" << "Predeterminado" << "&Yes"
                                                 << "PCM uncompressed" << english;
    QTest::newRow("English on a French system") << "fr_FR" << 1 << "en" << "Default" << "&Yes"
                                                 << "PCM uncompressed" << english;
    QTest::newRow("English system") << "en_US" << 0 << "en" << "Default" << "&Yes"
                                    << "PCM uncompressed" << english;
    // The code is still "de" although no German text turns up: the language reported and the
    // catalogues found are separate results.
    QTest::newRow("language without files") << "de_DE" << 0 << "de" << "Default" << "&Yes"
                                            << "PCM uncompressed" << english;
    QTest::newRow("C locale") << "C" << 0 << "en" << "Default" << "&Yes" << "PCM uncompressed" << english;
}

void TestLook::translationsFollowLanguage()
{
    QFETCH(QString, locale);
    QFETCH(int, language);
    QFETCH(QString, code);
    QFETCH(QString, own);
    QFETCH(QString, base);
    QFETCH(QString, module);
    QFETCH(QString, help);

    // The store has to be in place before loadTranslations(), which gets only the locale as an
    // argument and so must find the chosen language through App.
    App::instance()->setProfileSettings(profileWith(ProfileSettings::Language, language));
    loadTranslations(locale);

    QCOMPARE(App::instance()->language(), code);
    const Translated texts = translated();
    QCOMPARE(texts.own, own);
    QCOMPARE(texts.base, base);
    QCOMPARE(texts.module, module);
    QCOMPARE(helpHeading(), help);
    if (help == QLatin1String("I - Global shortcuts")) {
        // Every line of the page is translated, not only its heading.
        const QString page = HelpWindow::pageHtml();
        // A French word left in the page gives away a line without an English translation, and the
        // failure message prints that word. "Mosaique" is listed with and without the diaeresis
        // because ignoring case does not make the two spellings equal.
        for (const char *french : {"Cellule", "Mosaïque", "Mosaique", "souris", "Lecture", "CODEVUE", "Barre"})
            QVERIFY2(!page.contains(QString::fromUtf8(french), Qt::CaseInsensitive), french);
    }
}

void TestLook::translationsAreReplacedOnEachRun()
{
    // There is no store at this point, so the locale decides, and the check below makes sure
    // French really is installed before it has to be replaced.
    loadTranslations(QStringLiteral("fr_FR"));
    QCOMPARE(translated().own, QString::fromUtf8("Défaut"));

    // The second run of a start: the profile now asks for Spanish.
    App::instance()->setProfileSettings(profileWith(ProfileSettings::Language, 3));
    loadTranslations(QStringLiteral("fr_FR"));
    const Translated texts = translated();
    QCOMPARE(texts.own, QStringLiteral("Predeterminado"));
    // This is the check that shows a leftover: Spanish is expected to bring no Qt texts, so a
    // French translator still installed from the first run would answer "&Oui" here.
    QCOMPARE(texts.base, QStringLiteral("&Yes"));
    QCOMPARE(App::instance()->language(), QStringLiteral("es"));
}

// The interface's texts written in French or misspelt read in English wherever the English
// catalogue is loaded: each is looked up under the class whose tr() the interface calls.
void TestLook::englishRewordsFrenchAndMisspeltTexts()
{
    // With no store and a locale that names no language, the code is "en", which brings in the
    // English catalogue.
    loadTranslations(QStringLiteral("C"));
    // The list must be built after loadTranslations(), as tr() looks the text up at once. Each
    // left side has to repeat the interface's text exactly, misspellings and double spaces
    // included, because the catalogue is searched by class and exact source text. A text that is
    // not found comes back unchanged and so counts as wrong.
    const QList<std::pair<QString, QString>> texts{
        {GroupHeader::tr("Acknow"), QStringLiteral("Acknowledge")},
        {GroupHeader::tr("Loop replay of lastest alarm (this is not a Live Video stream)"),
         QStringLiteral("Loop replay of latest alarm (this is not a Live Video stream)")},
        {GroupHeader::tr("Display cameras objects"), QStringLiteral("Display cameras' objects")},
        {RealTimeCell::tr("Loop replay of lastest alarm (this is not a Live Video stream)"),
         QStringLiteral("Loop replay of latest alarm (this is not a Live Video stream)")},
        {Timeline::tr("Tripler the current interval"), QStringLiteral("Triple the current interval")},
        {EventListWidget::tr("Manual Acquitment"), QStringLiteral("Manual acknowledgement")},
        {EventListWidget::tr("Automatic Acquitment"), QStringLiteral("Automatic acknowledgement")},
        {InterfaceView::tr("Without backgroud color"), QStringLiteral("Without background color")},
        {InterfaceView::tr("Stay the window on top"), QStringLiteral("Keep the window on top")},
        {GeneralView::tr("Minimum delay Between two events(ms):"), QStringLiteral("Minimum delay between two events (ms):")},
        {RecordsControls::tr("Indexations"), QStringLiteral("Indexing")},
        {RecordsControls::tr("<b>Indexations</b>"), QStringLiteral("<b>Indexing</b>")},
        {LiveCell::tr("Flux"), QStringLiteral("Stream")},
        {DownloadChooser::tr("Mo"), QStringLiteral("MB")},
        {DownloadChooser::tr("Mono-file"), QStringLiteral("Single file")},
        {DownloadChooser::tr("Multi-files Fixed size"), QStringLiteral("Several files of fixed size")},
        {DownloadChooser::tr("Multi-files Fixed duration"), QStringLiteral("Several files of fixed duration")},
        {DownloadChooser::tr("Download sequence on format :"), QStringLiteral("Download the sequence in the format:")},
        {DownloadChooser::tr("Protection achieved with success."), QStringLiteral("The sequence is protected.")},
        {DownloadChooser::tr("password must have minimum 8 characters and contain uppercase, lowercase and special character"),
         QStringLiteral("The password must have at least 8 characters, with uppercase and lowercase letters and a special character")},
        {DownloadManager::tr("No record exist"), QStringLiteral("No recording exists")},
        {ProtectsWindowItem::tr("deprotect"), QStringLiteral("Remove protection")},
        {SnapshotEditDialog::tr("faild to create snapshot (Request timeout). Retry again."),
         QStringLiteral("The snapshot could not be created (the request timed out). Try again.")},
        {EditGroupCell::tr("You can add only cameras of master server"), QStringLiteral("Only cameras of the master server can be added")},
        {ListViewWidget::tr("ShortCut :  "), QStringLiteral("Shortcut:  ")},
        {MainWindow::tr("Edit sorting criterias"), QStringLiteral("Edit sorting criteria")},
        {ServerTree::tr("Exploitation Server Menu"), QStringLiteral("Server Menu")},
        {MapCell::tr("An error occured while reading the image file"), QStringLiteral("An error occurred while reading the image file")},
        {MapCell::tr("An error occured while updating the map (error code %1)"),
         QStringLiteral("An error occurred while updating the map (error code %1)")},
        {XXXTreeContentShow::tr("An error occured while deleting maps and Mosaic"),
         QStringLiteral("An error occurred while deleting maps and Mosaic")},
        {XXXTreeContentShow::tr("An error occured while deleting maps"), QStringLiteral("An error occurred while deleting maps")},
        {XXXTreeContentShow::tr("An error occured while deleting Mosaic"), QStringLiteral("An error occurred while deleting Mosaic")},
        {MasterDialog::tr("Password doest not match the confirmation."), QStringLiteral("Password does not match the confirmation.")},
        {SearchDialog::tr("<i>No search field. Add one by hiting the button bellow.</i>"),
         QStringLiteral("<i>No search field. Add one with the button below.</i>")},
        {DeskDialog::tr("Please enter the name of your desk bellow. If you choose an existing name then the "
                        "new desk will replace the existing one."),
         QStringLiteral("Please enter the name of your desk below. If you choose an existing name then the new desk "
                        "will replace the existing one.")},
        {ProfileManagerDialog::tr("%1 stores information about your settings, servers, desks, and other user items "
                                  "in your user  profile."),
         QStringLiteral("%1 stores information about your settings, servers, desks, and other user items in your "
                        "user profile.")},
        {VideoCell::tr("Error decoding <b>%1</b>. Please check if a valid decoder is installed. Otherwise, consider "
                       "installing additionnal codecs: "),
         QStringLiteral("Error decoding <b>%1</b>. Please check if a valid decoder is installed. Otherwise, consider "
                        "installing additional codecs: ")},
        {GroupWidgetWrapper::tr("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the "
                                "passif screen   {/*}:show name"),
         QStringLiteral("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the passive "
                        "screen   {/*}:show name")},
        {ScreenWindow::tr("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the "
                          "passif screen   {/*}:show name"),
         QStringLiteral("{/(num)/}:change cell   {/+(num)/}:change window   {/(num)-(num)/}:show cell in the passive "
                        "screen   {/*}:show name")},
        {SslErrorsDialog::tr("<b>Ormelian Client can't verify the identity of server \"%1\".</b><br><br>You can show "
                             "certificate informations by clicking Show Details. Click Accept if you want to accept this "
                             "certificate, Refuse if you want to disconnect."),
         QStringLiteral("<b>Ormelian Client can't verify the identity of server \"%1\".</b><br><br>You can show "
                        "certificate information by clicking Show Details. Click Accept if you want to accept this "
                        "certificate, Refuse if you want to disconnect.")},
        // A French space before the question and exclamation marks.
        {ServerDialog::tr("Do you want to delete the server ?"), QStringLiteral("Do you want to delete the server?")},
        {MainWindow::tr("Do you want to quit the application ?"), QStringLiteral("Do you want to quit the application?")},
        {MainWindow::tr("Restart necessary to take into account the changes.\nDo you want to restart the application ?"),
         QStringLiteral("A restart is needed for the changes to take effect.\nDo you want to restart the application?")},
        {DesksView::tr("Are you sure that you want to permanently remove the %1 desk ?"),
         QStringLiteral("Are you sure that you want to permanently remove the %1 desk?")},
        {AddActionDialog::tr("This key has been assigned globally!\nDo you want to override it ?"),
         QStringLiteral("This key has been assigned globally!\nDo you want to override it?")},
        {WebView::tr("Render process exited with code: %1\nDo you want to reload the page ?"),
         QStringLiteral("Render process exited with code: %1\nDo you want to reload the page?")},
        {SnapshotsWindow::tr("No selected report !"), QStringLiteral("No report is selected.")},
        {GroupDialog::tr("empty name !"), QStringLiteral("Empty name!")},
    };
    // The differences are gathered and reported together, so one run shows the whole list; a
    // QCOMPARE in the loop would stop at the first.
    QStringList wrong;
    for (const auto &[shown, english] : texts) {
        // Passing both texts to a single arg() call fills the two places in one pass. Chained
        // calls would also replace the "%1" that some of these texts contain themselves.
        if (shown != english)
            wrong << QStringLiteral("\"%1\" instead of \"%2\"").arg(shown, english);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestLook::iconFontHasTheInterfaceGlyphs()
{
    // Registration comes first: the font is asked for by its family name below, and Qt would
    // quietly pick another font if that family were unknown.
    QVERIFY(registerIconFont());
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("VeZirere")));

    const QFont font = App::instance()->iconFont(13);
    // QFontInfo tells which font was really matched, whereas QFont itself only repeats the family
    // that was asked for.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("VeZirere"));
    QCOMPARE(QFontInfo(font).pixelSize(), 13);
    const QFontMetrics metrics(font);
    const QList<int> codePoints = {0x80, 0x81, 0x82, 0x85, 0x86, 0x88, 0x89, 0x8A, 0x8C, 0x8D, 0x8E,
                                   0x8F, 0x90, 0x91, 0x92, 0x93, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B,
                                   0x9D, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8};
    // A missing glyph is reported by its code point in hexadecimal, the same notation as the list
    // above.
    for (int codePoint : codePoints)
        QVERIFY2(metrics.inFont(QChar(codePoint)), qPrintable(QString::number(codePoint, 16)));

    // The glyphs sit in the C1 control range: check that text layout really draws them.
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without a fill the count of dark pixels below would
    // mean nothing.
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it is destroyed, and the drawing
        // finished, before the pixels are read.
        QPainter painter(&image);
        painter.setFont(App::instance()->iconFont(24));
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(QChar(0x81)));
    }
    // Counts the pixels darker than mid grey, each true comparison adding 1. Of the 32 x 32 = 1024
    // pixels more than 20 must be dark, so a few stray edge pixels do not pass for a glyph.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128;
    QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
}

void TestLook::profileManagerModeReturnsZero()
{
    bool shown = false;
    // The timer has to be started before runProfileManager(), which does not return while its
    // modal dialog is open. It fires once that dialog's event loop runs, notes the title and
    // closes the dialog so that the call can return. If no modal dialog is up at that moment,
    // shown stays false and the last check fails.
    QTimer::singleShot(0, this, [&shown] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            shown = dialog->windowTitle().endsWith(QLatin1String("Profile manager"));
            dialog->close();
        }
    });
    QCOMPARE(runProfileManager(), 0);
    QVERIFY(shown);
}

void TestLook::textsReadInTheDefaultLook_data()
{
    QTest::addColumn<int>("which");
    // The number picks the case in the test's switch, so a new row needs a new case there; without
    // one, text stays null and the row fails.
    QTest::newRow("server dialog's Delete") << 0;
    QTest::newRow("snapshot comment's placeholder") << 1;
    // The status line of a server that is not connected, in its error colour.
    QTest::newRow("server tree's error status") << 2;
}

void TestLook::textsReadInTheDefaultLook()
{
    QFETCH(int, which);
    // No display mode chosen: the default look, on the platform the client runs on, whose
    // palette gives the roles the look leaves unset.
    App::instance()->setProfileSettings(new ProfileSettings);
    applyStyle();
    // Owns the top-level widget, so it is deleted even when a failed check leaves the test early.
    // The text pointer only refers to a part inside it and must not be deleted.
    std::unique_ptr<QWidget> window;
    QWidget *text = nullptr;
    switch (which) {
    case 0: {
        OmServer server;
        server.setName(QStringLiteral("Edge"));
        server.setUrl(QUrl(QStringLiteral("https://edge.site")));
        auto *dialog = new ServerDialog(server, nullptr);
        window.reset(dialog);
        text = dialog->findChild<QPushButton *>(QStringLiteral("deleteBtn"));
        break;
    }
    case 1: {
        auto *dialog = new SnapshotEditDialog(OmSnapshot());
        window.reset(dialog);
        // A QTextEdit draws its text and placeholder on the viewport, so grabbing that leaves the
        // frame's colours out of the measurement.
        text = dialog->findChild<QTextEdit *>(QStringLiteral("comment"))->viewport();
        break;
    }
    case 2: {
        auto *tree = new ServerTree(QSharedPointer<Context>(new Context));
        window.reset(tree);
        // The status line is filled by a direct call, with no connection to a server needed.
        tree->refreshStatus();
        // The status bar, whose background the line is drawn on.
        text = tree->statusLabel()->parentWidget();
        break;
    }
    }
    // findChild() returns null when no child has that object name and type, so renaming a widget
    // in a dialog shows up here rather than as a crash in the grab.
    QVERIFY(text);
    window->show();
    // Waiting until the window is on screen lets the style sheet and the layout take effect before
    // the picture is taken.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const double ratio = renderedContrast(text);
    // 4.5 is the least contrast the WCAG asks for in text of normal size at level AA; the failure
    // prints the ratio that was reached.
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

// The alarm console's row under the pointer takes the sheet's hover colour, on the list's
// background or on the selection's.
void TestLook::pointedAlarmRowReadsInTheDefaultLook()
{
    // No widget is shown: the colours are read from the sheet's text, so the pointer need not be
    // moved. A null store stands for a profile that has chosen no look.
    const QString sheet = lookStyleSheet(usesDarkLook(nullptr));
    const QString view = QStringLiteral("EventWidget EventListWidget QTreeView");
    // The sheet must give these values as plain colours. A missing rule yields an empty string and
    // a gradient yields text QColor cannot parse; both make the colour invalid and are caught
    // below.
    const QColor list(ruleValue(sheet, view, QStringLiteral("background")));
    const QColor selection(ruleValue(sheet, view + QStringLiteral("::item:selected"), QStringLiteral("background")));
    const QColor hover(ruleValue(sheet, view + QStringLiteral("::item:hover"), QStringLiteral("color")));
    QString selectedHoverText = ruleValue(sheet, view + QStringLiteral("::item:selected:hover"), QStringLiteral("color"));
    // A selected row under the pointer matches the plain hover rule as well, so without a rule of
    // its own its text takes the hover colour.
    if (selectedHoverText.isEmpty())
        selectedHoverText = hover.name();
    const QColor selectedHover(selectedHoverText);
    // Validity is checked before the ratios because an invalid QColor reads as black and would
    // give a number that looks real.
    QVERIFY(list.isValid() && selection.isValid() && hover.isValid() && selectedHover.isValid());
    QVERIFY2(contrast(hover, list) >= 4.5, qPrintable(QString::number(contrast(hover, list))));
    QVERIFY2(contrast(selectedHover, selection) >= 4.5, qPrintable(QString::number(contrast(selectedHover, selection))));
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this .cpp:
// without the generated code the program would not link.
OM_APP_TEST_MAIN(TestLook)

#include "tst_look.moc"
