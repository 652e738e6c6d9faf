/*
 * Exercises the panel of a camera's presets and guard tours, and the lists inside it, with no
 * camera behind them. Data goes in through the setters; signal spies, shown texts and widget
 * states tell what comes out. Some tests use a preset list alone, others the whole
 * PresetGuardList, which passes on its lists' actions as its own signals. Entries are known by id,
 * because sorting and refills move the rows. A fresh TestProfile surrounds each test, so a changed
 * setting does not reach the next one.
 */
#include "cellsuites.h"
#include "testprofile.h"

#include "cells/customsortmodel.h"
#include "cells/guardtourlistviewwidget.h"
#include "cells/presetguardlist.h"
#include "cells/presetlistviewwidget.h"
#include "model/guardtour.h"
#include "model/preset.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

using Shortcuts = QMap<QString, QString>;

// A separator would appear as an empty text, so the expected lists also say that the menu has
// none.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// The position in shownIds() serves as the row in the view's model. An id that is not shown gives
// -1 and so an invalid index. The result holds only until the next sort or refill, so ask again
// after a change.
QModelIndex rowOf(const ListViewWidget &list, const QString &id)
{
    return list.view()->model()->index(int(list.shownIds().indexOf(id)), 0);
}

// Relies on the dialog being a child of the list, and gives null when there is none. A closed
// dialog that still waits for its deletion is a child too and may be the one found.
QDialog *openDialog(const ListViewWidget &list)
{
    return list.findChild<QDialog *>();
}

// The names are not in alphabetical order, so a test that needs a tour's row must go through
// rowOf() and not count positions here.
QList<GuardTour> threeTours()
{
    return {GuardTour(QStringLiteral("t1"), QStringLiteral("Night")), GuardTour(QStringLiteral("t2"), QStringLiteral("Day")),
            GuardTour(QStringLiteral("t3"), QStringLiteral("Gate"))};
}

} // namespace

class TestPresetPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test, and around each data row of
    // listTogglesNeedBothLists().
    void init() { m_profile = std::make_unique<TestProfile>(); }
    void cleanup() { m_profile.reset(); }

    void sortFavoritesFirstThenNames();
    void shortcutDisplayAndRemoval();
    void dialogOffersFreeKeysOnly();
    void dialogAnswersAfterARefillAndDiesWithTheList();
    void shortcutKeysAndTriggers();
    void oneClickTurnsToAPreset();
    void tourChecksEmitOncePerChange();
    void refillEmitsNothing();
    void favoritesMenuAndSignals();
    void listTogglesNeedBothLists_data();
    void listTogglesNeedBothLists();
    void collapseButtons();
    void fontFollowsTheSetting();

private:
    // Set only between init() and cleanup(). The widgets local to a test are destroyed when it
    // returns, before the profile goes.
    std::unique_ptr<TestProfile> m_profile;
};

void TestPresetPanel::sortFavoritesFirstThenNames()
{
    PresetListViewWidget list;
    // Favourites are given by id before any preset is there, and must still apply once the presets
    // come in.
    list.setFavorites({QStringLiteral("2")});
    list.setPresets({Preset(QStringLiteral("1"), QStringLiteral("b")), Preset(QStringLiteral("2"), QStringLiteral("A")),
                     Preset(QStringLiteral("3"), QStringLiteral("c")), Preset(QStringLiteral("4"), QStringLiteral("b"))});
    // Equal names keep the order they came in.
    QCOMPARE(list.shownIds(), QStringList({"2", "1", "4", "3"}));
    list.deleteFromFavoris(QStringLiteral("2"));
    // No favourite is left, yet 2 keeps the top row, because A sorts before b.
    QCOMPARE(list.shownIds(), QStringList({"2", "1", "4", "3"}));
    list.addToFavoris(QStringLiteral("3"));
    // As the only favourite, 3 passes the others although its name, c, sorts last.
    QCOMPARE(list.shownIds(), QStringList({"3", "2", "1", "4"}));
}

void TestPresetPanel::shortcutDisplayAndRemoval()
{
    PresetGuardList panel;
    QSignalSpy shortcuts(&panel, &PresetGuardList::addShortcutPreset);
    panel.setPresets({Preset(QStringLiteral("7"), QStringLiteral("Door"))}, Shortcuts{{"7", "Alt+A"}}, {});
    // Only the key after the prefix is shown: Alt+A becomes (A).
    QCOMPARE(panel.presetList()->shownTexts(), QStringList{"(A) Door"});
    panel.presetList()->deleteShortcut(QStringLiteral("7"));
    QCOMPARE(panel.presetList()->shownTexts(), QStringList{"Door"});
    QCOMPARE(shortcuts.size(), 1);
    // The signal for a new key also reports a removal, as the id with an empty key.
    QCOMPARE(shortcuts.at(0), QVariantList({"7", ""}));
    // Nothing bound: nothing to delete.
    panel.presetList()->deleteShortcut(QStringLiteral("7"));
    QCOMPARE(shortcuts.size(), 1);

    // A tour's key loses its Ctrl prefix in the display.
    panel.setGuardTours(threeTours(), Shortcuts{{"t2", "Ctrl+4"}}, QString(), {});
    QVERIFY(panel.guardTourList()->shownTexts().contains(QStringLiteral("(4) Day")));
}

void TestPresetPanel::dialogOffersFreeKeysOnly()
{
    PresetListViewWidget list;
    QCOMPARE(list.shortcutKeys().size(), 35);
    QVERIFY(!list.shortcutKeys().contains(QStringLiteral("Alt+C")));
    list.setShortcuts(Shortcuts{{"1", "Alt+A"}, {"2", "Alt+7"}});
    list.setPresets({Preset(QStringLiteral("1"), QStringLiteral("One")), Preset(QStringLiteral("2"), QStringLiteral("Two"))});
    QSignalSpy bound(&list, &ListViewWidget::addShortcut);

    // The dialog is open when this call returns and does not block, so the test can go on to
    // operate it.
    list.addEditShortcut(QStringLiteral("1"));
    QDialog *dialog = openDialog(list);
    QVERIFY(dialog);
    auto *keys = dialog->findChild<QComboBox *>();
    QStringList offered;
    for (int i = 0; i < keys->count(); ++i)
        offered << keys->itemText(i);
    // Of 35 keys, Alt+A and Alt+7 are bound, which leaves 33. The key that preset 1 holds itself
    // is not offered either.
    QCOMPARE(offered.size(), 33);
    QVERIFY(!offered.contains(QStringLiteral("Alt+A")) && !offered.contains(QStringLiteral("Alt+7")));
    keys->setCurrentText(QStringLiteral("Alt+Q"));
    dialog->findChild<QPushButton *>()->click();
    QCOMPARE(bound.size(), 1);
    QCOMPARE(bound.at(0), QVariantList({"1", "Alt+Q"}));
    // The new key replaces Alt+A for this id; an entry has one key at a time.
    QCOMPARE(list.shortcuts().value(QStringLiteral("1")), QStringLiteral("Alt+Q"));
    QVERIFY(list.shownTexts().contains(QStringLiteral("(Q) One")));
    // Runs the pending deletions now; otherwise openDialog() could find the closed dialog again
    // instead of the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Every key bound: an empty choice, and Validate changes nothing.
    Shortcuts all;
    // The ids x0 to x34 belong to no shown preset: a key counts as taken even when its entry is
    // not in the list.
    for (int i = 0; i < list.shortcutKeys().size(); ++i)
        all.insert(QStringLiteral("x%1").arg(i), list.shortcutKeys().at(i));
    list.setShortcuts(all);
    list.setPresets({Preset(QStringLiteral("1"), QStringLiteral("One"))});
    list.addEditShortcut(QStringLiteral("1"));
    dialog = openDialog(list);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QComboBox *>()->count(), 0);
    dialog->findChild<QPushButton *>()->click();
    QCOMPARE(bound.size(), 1);
}

void TestPresetPanel::dialogAnswersAfterARefillAndDiesWithTheList()
{
    // Made on the heap, because the test deletes the list itself while a dialog is open.
    auto *list = new PresetListViewWidget;
    list->setPresets({Preset(QStringLiteral("1"), QStringLiteral("One"))});
    QSignalSpy bound(list, &ListViewWidget::addShortcut);
    list->addEditShortcut(QStringLiteral("1"));
    // A QPointer turns null when its object is destroyed, which is how the last check sees that
    // the dialog went with the list.
    QPointer<QDialog> dialog = openDialog(*list);
    QVERIFY(dialog);
    // The camera's lists come again while the dialog is open: the answer finds the new entry.
    list->setPresets({Preset(QStringLiteral("0"), QStringLiteral("Zero")), Preset(QStringLiteral("1"), QStringLiteral("One"))});
    dialog->findChild<QPushButton *>()->click();
    QCOMPARE(bound.size(), 1);
    // No key was picked, so the first one offered is bound. The 0 in brackets is that key, not the
    // id of Zero: the answer went to id 1, though a new entry came in ahead of it.
    QVERIFY(list->shownTexts().contains(QStringLiteral("(0) One")));

    // The cell and its panel go while the dialog is open: the dialog goes with them.
    list->addEditShortcut(QStringLiteral("0"));
    dialog = openDialog(*list);
    QVERIFY(dialog);
    delete list;
    QVERIFY(!dialog);
}

void TestPresetPanel::shortcutKeysAndTriggers()
{
    PresetGuardList panel;
    QSignalSpy presets(&panel, &PresetGuardList::triggeredPreset);
    QSignalSpy tours(&panel, &PresetGuardList::triggeredGuardTour);
    panel.setPresets({Preset(QStringLiteral("5"), QStringLiteral("Hall"))}, Shortcuts{{"5", "Alt+H"}}, {});
    panel.setGuardTours(threeTours(), Shortcuts{{"t1", "Ctrl+1"}, {"t2", "Ctrl+2"}}, QStringLiteral("t1"), {});

    // A key of the list's keys, bound or not.
    QVERIFY(panel.isPresetShortcutKey(QStringLiteral("Alt+Q")));
    QVERIFY(!panel.isPresetShortcutKey(QStringLiteral("Alt+C")));
    // Keys are compared as spelled, including upper and lower case.
    QVERIFY(!panel.isPresetShortcutKey(QStringLiteral("alt+q")));
    QVERIFY(panel.isGuardTourShortcutKey(QStringLiteral("Ctrl+9")));
    // Alt+Q is one of the list's keys but has no preset, so nothing is sent.
    panel.triggerPresetShortcut(QStringLiteral("Alt+Q"));
    QCOMPARE(presets.size(), 0);
    panel.triggerPresetShortcut(QStringLiteral("Alt+H"));
    QCOMPARE(presets.size(), 1);
    QCOMPARE(presets.at(0).at(0).toString(), QStringLiteral("5"));

    // The running tour's key stops it; another tour's key starts that one, checks unchanged.
    panel.triggerGuardTourShortcut(QStringLiteral("Ctrl+1"));
    panel.triggerGuardTourShortcut(QStringLiteral("Ctrl+2"));
    QCOMPARE(tours.size(), 2);
    // An empty id asks for the running tour to stop.
    QCOMPARE(tours.at(0).at(0).toString(), QString());
    QCOMPARE(tours.at(1).at(0).toString(), QStringLiteral("t2"));
    // A key only sends the request and leaves the check on t1. So Ctrl+2 adds a single signal,
    // while a click on t2 with t1 checked sends a stop first.
    QCOMPARE(panel.guardTourList()->checkedId(), QStringLiteral("t1"));
}

// One click on a preset turns the camera; a double click sends it once, not twice; Return on the
// current preset sends it too.
void TestPresetPanel::oneClickTurnsToAPreset()
{
    PresetGuardList panel;
    QSignalSpy presets(&panel, &PresetGuardList::triggeredPreset);
    panel.setPresets({Preset(QStringLiteral("5"), QStringLiteral("Hall")), Preset(QStringLiteral("6"), QStringLiteral("Yard"))},
                     {}, {});
    panel.resize(300, 400);
    panel.show();
    // The clicks below aim at row rectangles, which are dependable only once the window is shown
    // and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListView *view = panel.presetList()->view();
    const QPoint yard = view->visualRect(rowOf(*panel.presetList(), QStringLiteral("6"))).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, yard);
    QCOMPARE(presets.size(), 1);
    QCOMPARE(presets.last().at(0).toString(), QStringLiteral("6"));

    const QPoint hall = view->visualRect(rowOf(*panel.presetList(), QStringLiteral("5"))).center();
    // The delay exceeds the double-click interval, so this click is not paired with the one on
    // Yard. With the double-click event and the release that follow, it forms one double click on
    // Hall, which may raise the count only from 1 to 2.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, hall, QApplication::doubleClickInterval() + 10);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, hall);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, hall);
    QCOMPARE(presets.size(), 2);
    QCOMPARE(presets.last().at(0).toString(), QStringLiteral("5"));

    // Making the row current must send nothing by itself: the count rises by one in all, for the
    // Return key.
    view->setCurrentIndex(rowOf(*panel.presetList(), QStringLiteral("6")));
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(presets.size(), 3);
    QCOMPARE(presets.last().at(0).toString(), QStringLiteral("6"));
}

void TestPresetPanel::tourChecksEmitOncePerChange()
{
    PresetGuardList panel;
    panel.setGuardTours(threeTours(), {}, QStringLiteral("t1"), {});
    QSignalSpy tours(&panel, &PresetGuardList::triggeredGuardTour);
    QSignalSpy favorites(&panel, &PresetGuardList::editFavorisGuardTour);
    GuardTourListViewWidget *list = panel.guardTourList();

    // Ticking t2 while t1 runs: t1 stops, then t2 starts.
    list->itemClicked(rowOf(*list, QStringLiteral("t2")));
    // The stop must come first: a host that handles the signals in order would otherwise end the
    // tour it has just started.
    QCOMPARE(tours.size(), 2);
    QCOMPARE(tours.at(0).at(0).toString(), QString());
    QCOMPARE(tours.at(1).at(0).toString(), QStringLiteral("t2"));
    QCOMPARE(list->checkedId(), QStringLiteral("t2"));
    // The selection follows the check, so the running tour's row is also the selected one.
    QVERIFY(list->view()->selectionModel()->isRowSelected(rowOf(*list, QStringLiteral("t2")).row(), QModelIndex()));

    // Unticking the running tour stops it.
    list->itemClicked(rowOf(*list, QStringLiteral("t2")));
    QCOMPARE(tours.size(), 3);
    QCOMPARE(tours.at(2).at(0).toString(), QString());
    QVERIFY(list->checkedId().isEmpty());

    // A favourite or a display change is no tour change.
    list->addToFavoris(QStringLiteral("t3"));
    list->setShortcuts({});
    list->deleteShortcut(QStringLiteral("t3"));
    QCOMPARE(tours.size(), 3);
    // The favourite went out through its own signal, so the silence of the tour signal does not
    // mean that the call was lost.
    QCOMPARE(favorites.size(), 1);
    // An invalid index does nothing.
    list->itemClicked(QModelIndex());
    QCOMPARE(tours.size(), 3);
}

void TestPresetPanel::refillEmitsNothing()
{
    PresetGuardList panel;
    QSignalSpy tours(&panel, &PresetGuardList::triggeredGuardTour);
    panel.setGuardTours(threeTours(), {}, QStringLiteral("t3"), {});
    // The checked tour goes from t3 to t2, which would emit signals if done by a click. Here the
    // host reports what is running, and a signal would send that report back to it as a request.
    panel.setGuardTours(threeTours(), {}, QStringLiteral("t2"), {});
    QCOMPARE(tours.size(), 0);
    QCOMPARE(panel.guardTourList()->checkedId(), QStringLiteral("t2"));
    GuardTourListViewWidget *list = panel.guardTourList();
    const QModelIndex running = rowOf(*list, QStringLiteral("t2"));
    QCOMPARE(running.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(list->view()->selectionModel()->isRowSelected(running.row(), QModelIndex()));
}

void TestPresetPanel::favoritesMenuAndSignals()
{
    PresetListViewWidget list;
    list.setShortcuts(Shortcuts{{"1", "Alt+1"}});
    list.setFavorites({QStringLiteral("2")});
    list.setPresets({Preset(QStringLiteral("1"), QStringLiteral("One")), Preset(QStringLiteral("2"), QStringLiteral("Two"))});
    // The caller owns the returned menu. Both pointers are declared after the list, so the menus
    // are freed before it.
    std::unique_ptr<QMenu> bound(list.createContextMenu(rowOf(list, QStringLiteral("1"))));
    QCOMPARE(actionTexts(bound.get()), QStringList({"Edit Shortcut", "Delete Shortcut", "Add to Favorites"}));
    std::unique_ptr<QMenu> favorite(list.createContextMenu(rowOf(list, QStringLiteral("2"))));
    // The entries depend on the preset's state: without a key there is Add in place of Edit and
    // nothing to delete, and a favourite can only be taken out.
    QCOMPARE(actionTexts(favorite.get()), QStringList({"Add Shortcut", "Delete from Favorites"}));
    // An invalid index, as from a click beside the rows, gives no menu.
    QVERIFY(!list.createContextMenu(QModelIndex()));

    // The menu names its entry by id: a refill before the choice is harmless.
    QSignalSpy edits(&list, &ListViewWidget::editFavoris);
    list.setPresets({Preset(QStringLiteral("2"), QStringLiteral("Two"))});
    favorite->actions().last()->trigger();
    QCOMPARE(edits.size(), 1);
    // The flag is the new state: false for taken out of the favourites.
    QCOMPARE(edits.at(0), QVariantList({"2", false}));
    QCOMPARE(rowOf(list, QStringLiteral("2")).data(CustomSortModel::FavoriteRole).toBool(), false);
    // Twice is once.
    list.addToFavoris(QStringLiteral("2"));
    list.addToFavoris(QStringLiteral("2"));
    QCOMPARE(list.favorites(), QStringList{"2"});
    // One signal for the removal through the menu and one for the first addToFavoris(); the
    // repeated call sends none.
    QCOMPARE(edits.size(), 2);
}

// The toggles are expected only where both counts are above zero. The column names must match the
// names in QFETCH, which looks them up at run time.
void TestPresetPanel::listTogglesNeedBothLists_data()
{
    QTest::addColumn<int>("presets");
    QTest::addColumn<int>("tours");
    QTest::addColumn<bool>("shown");
    QTest::newRow("both") << 1 << 3 << true;
    QTest::newRow("presets only") << 2 << 0 << false;
    QTest::newRow("tours only") << 0 << 3 << false;
    QTest::newRow("none") << 0 << 0 << false;
}

void TestPresetPanel::listTogglesNeedBothLists()
{
    QFETCH(int, presets);
    QFETCH(int, tours);
    QFETCH(bool, shown);
    PresetGuardList panel;
    QList<Preset> presetList;
    for (int i = 0; i < presets; ++i)
        presetList << Preset(QString::number(i), QStringLiteral("P%1").arg(i));
    panel.setPresets(presetList, {}, {});
    // mid() takes the first entries of the three tours, and an empty list for 0, so a data row can
    // ask for at most 3.
    panel.setGuardTours(threeTours().mid(0, tours), {}, QString(), {});
    // The panel is never shown, so isVisible() would be false in every row; isHidden() reads the
    // widget's own state. It is asked of the toggle's parent, because that is what gets hidden
    // together with the button.
    QCOMPARE(!panel.presetToggle()->parentWidget()->isHidden(), shown);
    QCOMPARE(!panel.guardTourToggle()->parentWidget()->isHidden(), shown);
}

void TestPresetPanel::collapseButtons()
{
    PresetGuardList panel;
    panel.setPresets({Preset(QStringLiteral("1"), QStringLiteral("One"))}, {}, {});
    panel.setGuardTours(threeTours(), {}, QString(), {});
    QSignalSpy presets(&panel, &PresetGuardList::showPreset);
    QSignalSpy content(&panel, &PresetGuardList::showContent);
    for (const QPushButton *button : {panel.presetToggle(), panel.guardTourToggle(), panel.contentToggle()}) {
        // The three buttons share one object name, so a lookup by name cannot tell them apart; use
        // the panel's accessors.
        QCOMPARE(button->objectName(), QStringLiteral("collapseBtn"));
        QCOMPARE(button->text(), QString(PresetGuardList::ShownGlyph));
    }
    panel.presetToggle()->click();
    QVERIFY(panel.presetList()->isHidden());
    QCOMPARE(panel.presetToggle()->text(), QString(PresetGuardList::HiddenGlyph));
    // The signal carries the new state: false once the list is folded away, true when it is back.
    QCOMPARE(presets.at(0).at(0).toBool(), false);
    panel.presetToggle()->click();
    QCOMPARE(presets.at(1).at(0).toBool(), true);

    panel.contentToggle()->click();
    QVERIFY(panel.content()->isHidden());
    QCOMPARE(content.at(0).at(0).toBool(), false);
    QCOMPARE(panel.contentToggle()->text(), QString(PresetGuardList::HiddenGlyph));
    // The host's calls emit nothing.
    panel.setContentVisible(true);
    panel.setPresetsVisible(false);
    QCOMPARE(content.size(), 1);
    QCOMPARE(presets.size(), 2);
}

void TestPresetPanel::fontFollowsTheSetting()
{
    // Set before the list is made, so the list has to read the size when it is built, without
    // waiting for the signal.
    m_profile->set(ProfileSettings::InterfaceFontSize, 1.5);
    PresetListViewWidget list;
    QCOMPARE(list.view()->iconSize(), QSize(30, 30));
    // The expected sizes fit a base of 20 for icons and 11 for fonts: at 1.5 that gives 30 and
    // 16.5, cut to 16; at 2.0 it gives 40 and 22.
    QCOMPARE(list.view()->font().pixelSize(), 16);
    QCOMPARE(list.titleLabel()->font().pixelSize(), 16);
    m_profile->set(ProfileSettings::InterfaceFontSize, 2.0);
    // Sent by hand after the change, so that the list already built takes the new size.
    emit m_profile->settings()->fontSizeChanged();
    QCOMPARE(list.view()->iconSize(), QSize(40, 40));
    QCOMPARE(list.titleLabel()->font().pixelSize(), 22);
    // At the doubled font the title needs more than the 145 it has at size 1.0.
    QVERIFY(list.titleLabel()->width() > 145);
    // Back at a smaller font, the title and its list narrow again to their own width.
    m_profile->set(ProfileSettings::InterfaceFontSize, 1.0);
    emit m_profile->settings()->fontSizeChanged();
    QCOMPARE(list.titleLabel()->font().pixelSize(), 11);
    // The width must be worked out afresh on each change; one that could only grow would stay at
    // the value of the larger font.
    QCOMPARE(list.titleLabel()->size(), QSize(145, 35));
    QCOMPARE(list.view()->maximumWidth(), 145);
}

CELL_SUITE(TestPresetPanel);

#include "tst_presetpanel.moc"
