#include "mosaichelpers.h"
#include "mosaicsuites.h"

#include "core/appstate.h"
#include "mosaic/groupwidget.h"
#include "mosaic/groupwidgetplaceholder.h"
#include "mosaic/predefinedlayouts.h"
#include "profiles/profilesettings.h"
#include "servertree/serverwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

QList<QList<int>> cellRows(const QString &text)
{
    QList<QList<int>> rows;
    for (const QString &row : text.split(QLatin1Char(' '))) {
        QList<int> cells;
        for (const QChar digit : row)
            cells << QString(digit).toInt(nullptr, 16);
        rows << cells;
    }
    return rows;
}

} // namespace

class TestPlaceHolder : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ProfileSettings> m_profile;

private slots:
    void initTestCase()
    {
        m_profile = std::make_unique<ProfileSettings>();
        AppState::setProfileStore(m_profile.get());
    }

    void cleanupTestCase()
    {
        AppState::setProfileStore(nullptr);
    }

    void presets_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("cells");
        const QStringList table = {"0", "01 01", "01 21", "01 22", "01 23", "001 002", "001 233",
                                   "011 211", "011 223", "012 345", "000 000 123", "001 002 003",
                                   "001 002 345", "011 211 311", "012 345 678", "0001 0002 0003 0004",
                                   "0000 0000 0000 1234", "0012 0034 5677 8977", "0123 4556 7558 9abc",
                                   "0123 4567 89ab cdef"};
        const QList<int> cells = {1, 2, 3, 3, 4, 3, 4, 3, 4, 6, 4, 4, 6, 4, 9, 5, 5, 10, 13, 16};
        for (int i = 0; i < table.size(); ++i)
            QTest::addRow("%d", i + 1) << i + 1 << table.at(i) << cells.at(i);
    }

    void presets()
    {
        QFETCH(int, number);
        QFETCH(QString, rows);
        QFETCH(int, cells);
        QCOMPARE(predefinedLayouts().size(), 20);
        const Layout &preset = predefinedLayouts().at(number - 1);
        QCOMPARE(preset, Layout(cellRows(rows)));
        QCOMPARE(preset.count(), cells);
    }

    // Grid row r, column c holds preset 5r + c + 1; one click, one request with that layout.
    void buttons()
    {
        GroupWidgetPlaceHolder page({});
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *grid = page.findChild<QGridLayout *>();
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->columnCount(), 5);
        QSignalSpy spy(&page, &GroupWidgetPlaceHolder::layoutClicked);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 5; ++c) {
                auto *button = qobject_cast<QPushButton *>(grid->itemAtPosition(r, c)->widget());
                QVERIFY(button);
                QCOMPARE(button->objectName(), QStringLiteral("layoutbutton"));
                QVERIFY(button->isFlat());
                QCOMPARE(button->iconSize(), QSize(64, 64));
                const Layout preset = predefinedLayouts().at(5 * r + c);
                QCOMPARE(button->property("layout").value<Layout>(), preset);
                spy.clear();
                QTest::mouseClick(button, Qt::LeftButton);
                QCOMPARE(spy.count(), 1);
                QCOMPARE(spy.first().first().value<Layout>(), preset);
            }
        }
        auto *first = qobject_cast<QPushButton *>(grid->itemAtPosition(0, 0)->widget());
        auto *fifth = qobject_cast<QPushButton *>(grid->itemAtPosition(0, 4)->widget());
        auto *last = qobject_cast<QPushButton *>(grid->itemAtPosition(3, 4)->widget());
        QCOMPARE(first->property("layout").value<Layout>().count(), 1);
        QCOMPARE(fifth->property("layout").value<Layout>(), gridOf({{0, 1}, {2, 3}}));
        QCOMPARE(last->property("layout").value<Layout>().count(), 16);

        QToolButton *close = glyph(&page, 0x81);
        QVERIFY(close);
        QVERIFY(!close->isEnabled());
        QVERIFY(close->toolTip().isEmpty());
    }

    // The mode buttons follow the window: neither before the first resize, then the one that
    // leaves the current mode.
    void modeButtons()
    {
        QWidget window;
        window.resize(400, 300);
        auto *page = new GroupWidgetPlaceHolder({}, &window);
        QToolButton *fullScreen = glyph(page, 0x88);
        QToolButton *windowed = glyph(page, 0x89);
        QVERIFY(fullScreen && windowed);
        QCOMPARE(fullScreen->toolTip(), QStringLiteral("Full Screen Mode"));
        QCOMPARE(windowed->toolTip(), QStringLiteral("Windowed Mode"));
        QVERIFY(fullScreen->isHidden() && windowed->isHidden());

        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->resize(window.size());
        QTRY_VERIFY(window.isFullScreen());
        QTRY_VERIFY(!windowed->isHidden());
        QVERIFY(fullScreen->isHidden());

        QTest::mouseClick(windowed, Qt::LeftButton);
        QTRY_VERIFY(!window.isFullScreen());
        page->resize(300, 200);
        QTRY_VERIFY(!fullScreen->isHidden());
        QVERIFY(windowed->isHidden());

        QTest::mouseClick(fullScreen, Qt::LeftButton);
        QTRY_VERIFY(window.isFullScreen());
    }

    // A server pane without content offers the presets; a click opens that empty mosaic.
    void chooserInServerPane()
    {
        ServerWidget pane({});
        pane.resize(800, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        auto *pages = pane.findChild<QStackedLayout *>();
        QVERIFY(pages);
        QCOMPARE(pages->currentWidget(), pane.placeHolder());
        auto *grid = pane.placeHolder()->findChild<QGridLayout *>();
        auto *button = qobject_cast<QPushButton *>(grid->itemAtPosition(0, 4)->widget());
        QSignalSpy changed(&pane, &ServerWidget::contentChanged);
        QTest::mouseClick(button, Qt::LeftButton);
        // Announced by the pane, and by its mosaic as the cells are placed.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(pane.content().layout(), gridOf({{0, 1}, {2, 3}}));
        QVERIFY(pane.content().levels().isEmpty());
        QCOMPARE(pages->currentWidget(), pane.groupWidget());

        pane.setContent(GroupContent());
        QCOMPARE(pages->currentWidget(), pane.placeHolder());
    }

    // Texts and glyphs follow the interface font size; the previews keep their size.
    void fontSizes()
    {
        m_profile->setValue(ProfileSettings::InterfaceFontSize, 1.0);
        GroupWidgetPlaceHolder page({});
        auto *label = page.findChild<QLabel *>();
        QVERIFY(label);
        QVERIFY(label->text().contains(QStringLiteral("Create your Scene")));
        QCOMPARE(label->font().pixelSize(), 11);
        QToolButton *close = glyph(&page, 0x81);
        QCOMPARE(close->font().pixelSize(), 11);
        QCOMPARE(close->font().family(), AppState::iconFont(11).family());

        m_profile->setValue(ProfileSettings::InterfaceFontSize, 1.7);
        QCOMPARE(label->font().pixelSize(), 18);
        QCOMPARE(close->font().pixelSize(), 18);
        QCOMPARE(close->font().family(), AppState::iconFont(11).family());
        const auto buttons = page.findChildren<QPushButton *>(QStringLiteral("layoutbutton"));
        QCOMPARE(buttons.size(), 20);
        for (QPushButton *button : buttons) {
            QCOMPARE(button->iconSize(), QSize(64, 64));
            QCOMPARE(button->font().pixelSize(), 18);
        }
        m_profile->setValue(ProfileSettings::InterfaceFontSize, 1.0);
    }
};

MOSAIC_SUITE(TestPlaceHolder);

#include "tst_placeholder.moc"
