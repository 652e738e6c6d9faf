/*
 * Builds the page of display preferences and copies them between the current profile and its
 * widgets. setupUi() creates the widgets with a few local lambdas, and each check box gets its
 * settings key and default where it is created. Combos carry the value to store as item data, so
 * their translated texts do not reach the profile. The border colour lives on its button, set by
 * showBorderColor() and read by borderColor(). apply() first compares some of the widgets with the
 * profile to decide on the restart flag, then writes the page.
 */
#include "settingsdialog/interfaceview.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Used by both setupUi() and apply(): with nothing stored they must read the same colour, or an
// untouched page would raise the restart flag.
const char *const DefaultBorderColor = "#95c3c2";
// Equal to the data of the first date entry, which is therefore the one shown when nothing is
// stored.
const char *const DefaultDateFormat = "dd/MM/yyyy";

QVariant stored(int key, const QVariant &defaultValue = QVariant())
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->value(key, defaultValue) : defaultValue;
}

// The caller supplies the default because some of these boxes start ticked and others do not.
bool storedFlag(int key, bool defaultValue)
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<bool>(key, defaultValue) : defaultValue;
}

// Does nothing without a current profile, so apply() can call it unconditionally.
void store(int key, const QVariant &value)
{
    if (ProfileSettings *profile = ProfileSettings::current())
        profile->setValue(key, value);
}

// Compares the item data, not the text. Gives 0 when nothing matches, so the first entry of a
// combo acts as its default. Callers convert the stored value to the type of the item data first,
// so that like is compared with like.
int indexOfData(const QComboBox *combo, const QVariant &data)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i) == data)
            return i;
    }
    return 0;
}

} // namespace

InterfaceView::InterfaceView(QWidget *parent)
    : SettingsDialogItem(pageIcon(QStringLiteral(":/images/ic_settings_interface.svg"),
                                  QStringLiteral(":/images/ic_settings_interface_dark.svg")),
                         tr("Interface"), parent)
{
    setupUi();
}

// The label is returned without a parent; QWidgetAction::setDefaultWidget() takes ownership of it.
QWidget *InterfaceView::colourMenuEntry(const QString &text, const QString &styleSheet)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(styleSheet);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The order on screen follows the calls that add groups, boxes and rows to the page, not the order
// in which the widgets are created.
void InterfaceView::setupUi()
{
    // The cast is unchecked: the base class must already have installed a QVBoxLayout.
    auto *page = static_cast<QVBoxLayout *>(layout());
    QList<QWidget *> scaled;
    // The default given here must match the one apply() uses for the same key in its comparison.
    const auto check = [&](QWidget *parent, const QString &text, int key, bool defaultValue) {
        auto *box = new QCheckBox(text, parent);
        box->setChecked(storedFlag(key, defaultValue));
        scaled << box;
        return box;
    };
    // Moves the given widgets into a titled box at the end of the page, in list order. The
    // returned layout lets the caller add more below them, as the common settings do.
    const auto group = [&](const QString &title, const QList<QWidget *> &widgets) {
        auto *box = new QGroupBox(title, this);
        auto *boxLayout = new QVBoxLayout(box);
        for (QWidget *widget : widgets) {
            widget->setParent(box);
            boxLayout->addWidget(widget);
        }
        page->addWidget(box);
        scaled << box;
        return boxLayout;
    };
    // Only builds the line. The caller must add it to a layout, which then owns it and moves the
    // label and the widget to its own parent.
    const auto row = [&](const QString &text, QWidget *widget) {
        auto *line = new QHBoxLayout;
        auto *label = new QLabel(text, this);
        line->addWidget(label);
        line->addWidget(widget);
        line->addStretch();
        scaled << label << widget;
        return line;
    };

    cursorDateCheck = check(this, tr("Display the day and date of the Timeline Cursor"),
                            ProfileSettings::ExistDateInCursorTimeLine, true);
    hideTimelineMsCheck = check(this, tr("Hide Timeline milliseconds"), ProfileSettings::HideMsInCursorTimeLine, true);
    autoPassIntervalCheck = check(
        this, tr("When using the Player Mode, automatically switch to the next/previous time interval."),
        ProfileSettings::AutoPassIntervalPlayer, true);
    dichotomousSearchCheck = check(this, tr("Display the Dichotomous Search buttons in Player mode"),
                                   ProfileSettings::DisplayDichotomousSearchTimeLine, false);
    tagsShownCheck = check(this, tr("Show the Tags section by default"), ProfileSettings::CellTagsRecordShow, false);
    group(tr("Timeline"), {cursorDateCheck, hideTimelineMsCheck, autoPassIntervalCheck, dichotomousSearchCheck,
                           tagsShownCheck});

    cellHeadersCheck = check(this, tr("Show"), ProfileSettings::CellHeadersEnabled, true);
    passiveCellHeadersCheck = check(this, tr("Show in passive screens"), ProfileSettings::PassiveCellHeadersEnabled, false);
    group(tr("Cell headers"), {cellHeadersCheck, passiveCellHeadersCheck});

    frameOnFocusCheck = check(this, tr("Cell with frame on focus"), ProfileSettings::InterfaceFrameOnFocusEnabled, true);
    noBackgroundColorCheck = check(this, tr("Without backgroud color"), ProfileSettings::CellWithoutBgColor, false);
    borderColorButton = new QToolButton(this);
    borderColorButton->setPopupMode(QToolButton::InstantPopup);
    borderColorButton->setMinimumWidth(100);
    auto *colours = new QMenu(borderColorButton);
    colours->setMinimumWidth(100);
    for (const QString &colour : {QStringLiteral("#95c3c2"), QStringLiteral("#7ac2ac")}) {
        auto *entry = new QWidgetAction(colours);
        // Text and background get the same colour, so the entry looks like a plain swatch and its
        // code cannot be read.
        entry->setDefaultWidget(colourMenuEntry(
            colour, QStringLiteral("background-color : %1; color : %1;").arg(colour)));
        // The colour is captured by value because the loop variable is gone by the time the entry
        // is triggered.
        connect(entry, &QAction::triggered, this, [this, colour] { showBorderColor(colour); });
        colours->addAction(entry);
    }
    auto *chooser = new QWidgetAction(colours);
    chooser->setDefaultWidget(colourMenuEntry(QStringLiteral("..."), QString()));
    connect(chooser, &QAction::triggered, this, [this] {
        // Opens on the colour now shown. A cancelled dialog returns an invalid colour and changes
        // nothing; name() gives the #rrggbb form, the same as the two fixed entries.
        const QColor colour = QColorDialog::getColor(QColor(borderColor()), this, QString());
        if (colour.isValid())
            showBorderColor(colour.name());
    });
    colours->addAction(chooser);
    borderColorButton->setMenu(colours);
    showBorderColor(stored(ProfileSettings::CellBorderColor, QString::fromLatin1(DefaultBorderColor)).toString());
    scaled << colours;

    aspectRatioCombo = new QComboBox(this);
    // The numbers are what the profile stores, so an entry must keep its number even if its text
    // or place changes.
    const std::pair<const char *, int> ratios[] = {{"Stream", 0}, {"Cell", 1}, {"4:3", 2}, {"16:9", 3},
                                                   {"2:1", 4}, {"1:1", 5}};
    for (const auto &[text, value] : ratios) {
        // From 2 on the texts are plain figures and are shown as they stand; the first two are
        // words and go through tr().
        const bool figure = value >= 2;
        aspectRatioCombo->addItem(figure ? QString::fromLatin1(text) : tr(text), value);
    }
    // With nothing stored the conversion gives 0, which selects Stream.
    aspectRatioCombo->setCurrentIndex(indexOfData(aspectRatioCombo, stored(ProfileSettings::DefaultAspectRatio).toInt()));
    hidePtzPresetCheck = check(this,
        tr("For PTZ cameras, hide (by default) the Preset Positions and Patrols sections."),
        ProfileSettings::HidePTZPreset, false);
    QVBoxLayout *common = group(tr("Common Settings for Cells and Mosaics"), {frameOnFocusCheck, noBackgroundColorCheck});
    common->addLayout(row(tr("Border cell color :"), borderColorButton));
    common->addLayout(row(tr("Default Aspect Ratio :"), aspectRatioCombo));
    // Added by hand after the two rows so that it stands below them; passing it to group() would
    // put it above.
    hidePtzPresetCheck->setParent(common->parentWidget());
    common->addWidget(hidePtzPresetCheck);

    cellObjectsCheck = check(this, tr("Show camera objects by default"), ProfileSettings::CellObjectsShow, false);
    group(tr("Cell Settings"), {cellObjectsCheck});
    mosaicObjectsCheck = check(this, tr("Show camera objects by default"), ProfileSettings::CellObjectsShowMosaic, false);
    blockEnlargeCheck = check(this, tr("Block the double-click to enlarge a Cell"), ProfileSettings::CellBlockEnlargeCell, false);
    group(tr("Mosaic Settings"), {mosaicObjectsCheck, blockEnlargeCheck});
    hideMetadataMsCheck = check(this, tr("Hide milliseconds from metadata events"), ProfileSettings::MetadataHideMsEvents, true);
    group(tr("Metadata Settings"), {hideMetadataMsCheck});

    codeInListCheck = check(this, tr("Display code view in the list"), ProfileSettings::InterfaceCodeVueListEnabled, false);
    codeInFrameCheck = check(this, tr("Display code view in the frame"), ProfileSettings::InterfaceCodeVueFrameEnabled, true);
    stayOnTopCheck = check(this, tr("Stay the window on top"), ProfileSettings::StayOnTop, false);
    page->addWidget(codeInListCheck);
    page->addWidget(codeInFrameCheck);
    page->addWidget(stayOnTopCheck);

    fontSizeCombo = new QComboBox(this);
    // The text is built with one decimal, 1.2 giving x1.2, while the number itself is the item
    // data.
    for (double size : {1.0, 1.2, 1.5, 1.7, 2.0})
        fontSizeCombo->addItem(QStringLiteral("x%1").arg(size, 0, 'f', 1), size);
    // The stored size is matched through the same one-decimal text, so the search does not hang on
    // exact equality of doubles. A size without an entry, such as 1.3, leaves the combo on x1.0.
    const QString fontText =
        QStringLiteral("x%1").arg(stored(ProfileSettings::InterfaceFontSize, 1.0).toDouble(), 0, 'f', 1);
    const int fontIndex = fontSizeCombo->findText(fontText);
    if (fontIndex >= 0)
        fontSizeCombo->setCurrentIndex(fontIndex);
    languageCombo = new QComboBox(this);
    languageCombo->addItem(tr("System"), 0);
    languageCombo->addItem(tr("English"), 1);
    languageCombo->addItem(tr("French"), 2);
    languageCombo->addItem(tr("Spanish"), 3);
    languageCombo->setCurrentIndex(indexOfData(languageCombo, stored(ProfileSettings::Language, 0).toInt()));
    dateFormatCombo = new QComboBox(this);
    // The visible text can be translated, but the data is a Qt date pattern, where case matters:
    // MM is the month and mm the minutes.
    dateFormatCombo->addItem(tr("DD/MM/YYYY"), QStringLiteral("dd/MM/yyyy"));
    dateFormatCombo->addItem(tr("MM/DD/YYYY"), QStringLiteral("MM/dd/yyyy"));
    dateFormatCombo->setCurrentIndex(indexOfData(
        dateFormatCombo, stored(ProfileSettings::DateFormat, QString::fromLatin1(DefaultDateFormat)).toString()));
    page->addLayout(row(tr("Font size :"), fontSizeCombo));
    page->addLayout(row(tr("Language :"), languageCombo));
    page->addLayout(row(tr("Date format :"), dateFormatCombo));
    page->addStretch();

    // Installed on the combos alone, as eventFilter() is meant for their wheel events.
    for (QComboBox *combo : {aspectRatioCombo, languageCombo, fontSizeCombo, dateFormatCombo})
        combo->installEventFilter(this);
    // Runs last, once the lambdas and the lines above have collected the widgets.
    for (QWidget *widget : std::as_const(scaled))
        Utils::setScaledFont(widget, 11);
}

// The property is empty until showBorderColor() has run, which setupUi() sees to.
QString InterfaceView::borderColor() const
{
    return borderColorButton->property("color").toString();
}

// Keeps the look and the property in step: with only one of them changed, apply() would save a
// colour other than the one shown.
void InterfaceView::showBorderColor(const QString &color)
{
    borderColorButton->setStyleSheet(QStringLiteral("background-color : %1;").arg(color));
    borderColorButton->setProperty("color", color);
}

// Returning true stops a wheel event before the combo sees it, so scrolling the page with the
// pointer over a combo does not change its choice. Other events return false and go on as usual.
bool InterfaceView::eventFilter(QObject *watched, QEvent *event)
{
    return event->type() == QEvent::Wheel && qobject_cast<QComboBox *>(watched);
}

void InterfaceView::apply()
{
    // Decided on the stored values, before anything is written.
    const bool same =
        stored(ProfileSettings::Language, 0).toInt() == languageCombo->currentData().toInt()
        && storedFlag(ProfileSettings::CellHeadersEnabled, true) == cellHeadersCheck->isChecked()
        && storedFlag(ProfileSettings::InterfaceCodeVueFrameEnabled, true) == codeInFrameCheck->isChecked()
        && storedFlag(ProfileSettings::PassiveCellHeadersEnabled, false) == passiveCellHeadersCheck->isChecked()
        && stored(ProfileSettings::DefaultAspectRatio).toInt() == aspectRatioCombo->currentData().toInt()
        && stored(ProfileSettings::CellBorderColor, QString::fromLatin1(DefaultBorderColor)).toString() == borderColor()
        && storedFlag(ProfileSettings::StayOnTop, false) == stayOnTopCheck->isChecked()
        && stored(ProfileSettings::DateFormat, QString::fromLatin1(DefaultDateFormat)).toString()
               == dateFormatCombo->currentData().toString();
    // Eight settings are compared. A change to another one, such as the font size or the tags
    // section, is stored without raising the flag. With nothing stored and the page untouched the
    // comparisons all hold, because they use the same defaults as setupUi().
    setRestartNeeded(!same);

    store(ProfileSettings::CellTagsRecordShow, tagsShownCheck->isChecked());
    store(ProfileSettings::CellObjectsShow, cellObjectsCheck->isChecked());
    store(ProfileSettings::CellObjectsShowMosaic, mosaicObjectsCheck->isChecked());
    store(ProfileSettings::CellHeadersEnabled, cellHeadersCheck->isChecked());
    store(ProfileSettings::PassiveCellHeadersEnabled, passiveCellHeadersCheck->isChecked());
    store(ProfileSettings::CellBlockEnlargeCell, blockEnlargeCheck->isChecked());
    store(ProfileSettings::MetadataHideMsEvents, hideMetadataMsCheck->isChecked());
    store(ProfileSettings::InterfaceFrameOnFocusEnabled, frameOnFocusCheck->isChecked());
    store(ProfileSettings::InterfaceCodeVueListEnabled, codeInListCheck->isChecked());
    store(ProfileSettings::InterfaceCodeVueFrameEnabled, codeInFrameCheck->isChecked());
    store(ProfileSettings::StayOnTop, stayOnTopCheck->isChecked());
    // An index of -1 means no selection; an empty value is stored then instead of a size.
    store(ProfileSettings::InterfaceFontSize,
          fontSizeCombo->currentIndex() >= 0 ? fontSizeCombo->currentData() : QVariant());
    store(ProfileSettings::DefaultAspectRatio, aspectRatioCombo->currentData().toInt());
    // The button's colour is saved as text, so the next apply() again compares string with string.
    store(ProfileSettings::CellBorderColor, borderColor());
    store(ProfileSettings::Language, languageCombo->currentData().toInt());
    store(ProfileSettings::CellWithoutBgColor, noBackgroundColorCheck->isChecked());
    store(ProfileSettings::DateFormat, dateFormatCombo->currentData().toString());
    store(ProfileSettings::ExistDateInCursorTimeLine, cursorDateCheck->isChecked());
    store(ProfileSettings::HideMsInCursorTimeLine, hideTimelineMsCheck->isChecked());
    store(ProfileSettings::DisplayDichotomousSearchTimeLine, dichotomousSearchCheck->isChecked());
    store(ProfileSettings::AutoPassIntervalPlayer, autoPassIntervalCheck->isChecked());
    store(ProfileSettings::HidePTZPreset, hidePtzPresetCheck->isChecked());
}
