/*
 * Checks how SearchDialog turns a JSON description into fields, a menu and rows, and the rows into
 * criteria; then how ThreeDotLabel cuts its text to its width. Fields go in through
 * setSearchFields(), a triggered menu action adds a row, and accept() or buildCriteria() makes the
 * list that criteria() returns, so one of them has to run before it is read. Tests build their own
 * widgets; the font size in the profile outlives them, so cleanup() empties it.
 */
#include "eventsuites.h"

#include "events/searchdialog.h"
#include "events/threedotlabel.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

namespace {

// The entries cover the special cases: "timestamp" is left out by its name, "note" has no format,
// "shape" has an unknown one, and "colour" has five texts for four values of mixed JSON types.
const QByteArray Description = R"({"criteria": [
    {"name": "timestamp", "description": "Time", "format": "datetime"},
    {"name": "lpr.plate", "description": "Plate", "format": "string"},
    {"name": "lpr.speed", "description": "Speed", "format": "number"},
    {"name": "lpr.lane.index", "description": "Lane", "format": "integer"},
    {"name": "known", "description": "Known", "format": "boolean"},
    {"name": "seen", "description": "Seen", "format": "datetime"},
    {"name": "colour", "description": "Colour", "format": "enum",
     "texts": ["Red", "Big", "Yes", "Half", "Extra"], "values": ["red", 1234567, true, 2.5]},
    {"name": "note", "description": "Note"},
    {"name": "shape", "description": "Shape", "format": "polygon"}
]})";

QAction *actionFor(const SearchDialog &dialog, const QString &text)
{
    for (QAction *action : dialog.fieldsMenu()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Category headers are widget actions whose wording sits in a QLabel, so it is read from there,
// bold tags included; other actions give their own text.
QStringList menuTexts(const SearchDialog &dialog)
{
    QStringList texts;
    for (QAction *action : dialog.fieldsMenu()->actions()) {
        if (auto *header = qobject_cast<QWidgetAction *>(action))
            texts.append(qobject_cast<QLabel *>(header->defaultWidget())->text());
        else
            texts.append(action->text());
    }
    return texts;
}

// The grid rows that hold a criterion, in order (an empty grid already counts one row, and
// removed rows stay empty).
QList<int> criterionRows(const SearchDialog &dialog)
{
    QList<int> rows;
    for (int row = 0; row < dialog.grid()->rowCount(); ++row) {
        if (dialog.grid()->itemAtPosition(row, 1))
            rows.append(row);
    }
    return rows;
}

// The grid row of the n-th criterion row; -1 when there is none.
int rowOf(const SearchDialog &dialog, int n)
{
    return criterionRows(dialog).value(n, -1);
}

// Null when there is no n-th row, since row -1 of the grid has no item, or when the editor is no
// T. Asking for a type thus checks the kind of editor too.
template<class T> T *editorAt(const SearchDialog &dialog, int n)
{
    QLayoutItem *item = dialog.grid()->itemAtPosition(rowOf(dialog, n), 2);
    return item ? qobject_cast<T *>(item->widget()) : nullptr;
}

QComboBox *comparatorAt(const SearchDialog &dialog, int n)
{
    QLayoutItem *item = dialog.grid()->itemAtPosition(rowOf(dialog, n), 1);
    return item ? qobject_cast<QComboBox *>(item->widget()) : nullptr;
}

QToolButton *removeButtonAt(const SearchDialog &dialog, int n)
{
    QLayoutItem *item = dialog.grid()->itemAtPosition(rowOf(dialog, n), 3);
    return item ? qobject_cast<QToolButton *>(item->widget()) : nullptr;
}

// The token is the data of an item, not its text. An unknown token gives index -1, which clears
// the choice.
void chooseComparator(QComboBox *box, const QString &token)
{
    box->setCurrentIndex(box->findData(token));
}

} // namespace

class TestSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void readsTheCriteriaDescription();
    void menuGroupsFieldsUnderCategories();
    void criteriaPerFieldType();
    void enumValuesGoByPosition();
    void removingRows();
    void elidedLabelFits();
    void elidedLabelFollowsFontSize();
};

void TestSearchDialog::cleanup()
{
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, QVariant());
}

void TestSearchDialog::readsTheCriteriaDescription()
{
    // The label key of a dotted name is its second part: lpr.lane.index is recorded as lane, not
    // index. A plain name such as known is its own key.
    QList<QPair<QString, QString>> labels;
    const QList<SearchField> fields =
        SearchDialog::readSearchFields(QJsonDocument::fromJson(Description).object(), &labels);
    QStringList names;
    for (const SearchField &field : fields)
        names.append(field.name + QLatin1Char(':') + QString::number(field.type));
    // Six of the nine entries remain. "number" and "integer" both become type 1, and "seen" stays
    // although it shares its format with the dropped timestamp.
    QCOMPARE(names, (QStringList{"lpr.plate:0", "lpr.speed:1", "lpr.lane.index:1", "known:2",
                                 "seen:4", "colour:3"}));
    // Labels are recorded for kept and dropped fields alike, the time excepted.
    QCOMPARE(labels, (QList<QPair<QString, QString>>{{"plate", "Plate"}, {"speed", "Speed"},
                                                     {"lane", "Lane"}, {"known", "Known"},
                                                     {"seen", "Seen"}, {"colour", "Colour"},
                                                     {"note", "Note"}, {"shape", "Shape"}}));
    const SearchField colour = fields.last();
    // The fifth text has no value to send, so it is cut off and both lists end up equally long.
    QCOMPARE(colour.texts, (QStringList{"Red", "Big", "Yes", "Half"}));
    // Numbers in full: the server would match nothing with 1.23457e+06.
    QCOMPARE(colour.values, (QStringList{"red", "1234567", "true", "2.5"}));
    QVERIFY(SearchDialog::readSearchFields(QJsonObject()).isEmpty());
}

void TestSearchDialog::menuGroupsFieldsUnderCategories()
{
    SearchDialog dialog;
    dialog.setCategoryLabels({{QStringLiteral("lpr"), QStringLiteral("Plates")},
                              {QStringLiteral("access"), QStringLiteral("Access")}});
    // The part before the dot selects the category. "first" and "second" have none and "other" has
    // no label, so these three come first in the menu, in their given order; the labelled groups
    // follow, each under its header.
    dialog.setSearchFields({{"first", "First", TextField, {}, {}},
                            {"lpr.plate", "Plate", TextField, {}, {}},
                            {"access.badge", "Badge", TextField, {}, {}},
                            {"lpr.lane", "Lane", NumberField, {}, {}},
                            {"second", "Second", BooleanField, {}, {}},
                            {"other.x", "Other", TextField, {}, {}}});
    QCOMPARE(menuTexts(dialog), (QStringList{"First", "Second", "Other", "<b>Plates</b>", "Plate",
                                             "Lane", "<b>Access</b>", "Badge"}));
    // The data is the position in the list passed in, counted from 0, and not in the menu, where
    // Lane is the sixth line.
    QCOMPARE(actionFor(dialog, QStringLiteral("Lane"))->data().toInt(), 3);
    dialog.setSearchFields({});
    QVERIFY(dialog.fieldsMenu()->actions().isEmpty());
}

void TestSearchDialog::criteriaPerFieldType()
{
    SearchDialog dialog;
    dialog.setSearchFields(
        SearchDialog::readSearchFields(QJsonDocument::fromJson(Description).object()));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.accept();
    QCOMPARE(accepted.size(), 1);
    QVERIFY(dialog.criteria().isEmpty());

    for (const char *field : {"Plate", "Plate", "Speed", "Known", "Colour", "Seen"})
        actionFor(dialog, QString::fromLatin1(field))->trigger();
    QCOMPARE(criterionRows(dialog).size(), 6);
    // The dialog is never shown, so isVisible() would be false whatever the state of the hint;
    // isHidden() tells whether it was hidden explicitly.
    QVERIFY(dialog.hintLabel()->isHidden());
    QCOMPARE(comparatorAt(dialog, 0)->count(), 3);
    QCOMPARE(comparatorAt(dialog, 0)->currentData().toString(), QStringLiteral("LIKE"));
    QCOMPARE(comparatorAt(dialog, 2)->count(), 6);
    QCOMPARE(comparatorAt(dialog, 5)->count(), 3);
    QCOMPARE(editorAt<QSpinBox>(dialog, 2)->maximum(), 2147483647);

    editorAt<QLineEdit>(dialog, 0)->setText(QStringLiteral("abc"));
    editorAt<QLineEdit>(dialog, 1)->setText(QStringLiteral("abc"));
    // Rows 0 and 1 hold the same text and differ in comparator: LIKE wraps the value as %abc%,
    // while = sends abc as typed.
    chooseComparator(comparatorAt(dialog, 1), QStringLiteral("="));
    editorAt<QSpinBox>(dialog, 2)->setValue(42);
    chooseComparator(comparatorAt(dialog, 2), QStringLiteral(">="));
    editorAt<QCheckBox>(dialog, 3)->setChecked(true);
    chooseComparator(comparatorAt(dialog, 3), QStringLiteral("!="));
    editorAt<QComboBox>(dialog, 4)->setCurrentIndex(1);
    // The editor holds local time and the criterion UTC: in a zone one hour ahead, 10:30 is sent
    // as 2024-03-01T09:30:00.000Z. The ending checked last does not depend on the zone the test
    // runs in.
    const QDateTime chosen(QDate(2024, 3, 1), QTime(10, 30));
    editorAt<QDateTimeEdit>(dialog, 5)->setDateTime(chosen);
    dialog.accept();
    QCOMPARE(accepted.size(), 2);

    const QList<SearchCriterion> criteria = dialog.criteria();
    QCOMPARE(criteria.size(), 6);
    // QCOMPARE returns only from this lambda, so after a mismatch the remaining checks still run.
    const auto check = [&](int i, const QString &name, const QVariant &value, const QString &comparator) {
        QCOMPARE(criteria.at(i).name, name);
        QCOMPARE(criteria.at(i).value, value);
        QCOMPARE(criteria.at(i).comparator, comparator);
    };
    check(0, "lpr.plate", QStringLiteral("%abc%"), "LIKE");
    check(1, "lpr.plate", QStringLiteral("abc"), "=");
    check(2, "lpr.speed", 42, ">=");
    check(3, "known", true, "!=");
    check(4, "colour", QStringLiteral("1234567"), "=");
    check(5, "seen", chosen.toUTC().toString(Qt::ISODateWithMs), "=");
    QVERIFY(criteria.at(5).value.toString().endsWith(QLatin1String(".000Z")));
}

void TestSearchDialog::enumValuesGoByPosition()
{
    SearchDialog dialog;
    // Twice has equal texts, so only the position tells its values 1 and 2 apart. Short has two
    // texts but one value, so its second choice gives an empty string.
    dialog.setSearchFields({{"twice", "Twice", EnumField, {"1", "2"}, {"Same", "Same"}},
                            {"short", "Short", EnumField, {"1"}, {"One", "Two"}}});
    actionFor(dialog, QStringLiteral("Twice"))->trigger();
    actionFor(dialog, QStringLiteral("Short"))->trigger();
    QCOMPARE(criterionRows(dialog).size(), 2);
    editorAt<QComboBox>(dialog, 0)->setCurrentIndex(1);
    editorAt<QComboBox>(dialog, 1)->setCurrentIndex(1);
    dialog.buildCriteria();
    QCOMPARE(dialog.criteria().at(0).value.toString(), QStringLiteral("2"));
    QCOMPARE(dialog.criteria().at(1).value.toString(), QString());
}

void TestSearchDialog::removingRows()
{
    SearchDialog dialog;
    dialog.setSearchFields({{"plate", "Plate", TextField, {}, {}},
                            {"lane", "Lane", NumberField, {}, {}}});
    QVERIFY(!dialog.hintLabel()->isHidden());
    actionFor(dialog, QStringLiteral("Plate"))->trigger();
    actionFor(dialog, QStringLiteral("Lane"))->trigger();
    QCOMPARE(dialog.grid()->count(), 8);
    const QList<int> rows = criterionRows(dialog);
    QCOMPARE(rows.size(), 2);
    QToolButton *remove = removeButtonAt(dialog, 0);
    QVERIFY(remove);
    QCOMPARE(remove->objectName(), QStringLiteral("cross"));
    QCOMPARE(remove->text(), QString(QChar(0x81)));
    remove->click();
    QCOMPARE(dialog.grid()->count(), 4);
    dialog.buildCriteria();
    QCOMPARE(dialog.criteria().size(), 1);
    QCOMPARE(dialog.criteria().first().name, QStringLiteral("lane"));
    // A new row goes below the others, the emptied one staying empty.
    actionFor(dialog, QStringLiteral("Plate"))->trigger();
    // The remaining row keeps its grid position and the new one goes right below it: had the first
    // two been at 1 and 2, this would be 2 and 3.
    QCOMPARE(criterionRows(dialog), (QList<int>{rows.at(1), rows.at(1) + 1}));
    QVERIFY(!dialog.grid()->itemAtPosition(rows.at(0), 1));
    QVERIFY(editorAt<QLineEdit>(dialog, 1));
    removeButtonAt(dialog, 1)->click();
    removeButtonAt(dialog, 0)->click();
    QCOMPARE(dialog.grid()->count(), 0);
    QVERIFY(!dialog.hintLabel()->isHidden());

    actionFor(dialog, QStringLiteral("Plate"))->trigger();
    // clearRows() must leave the same state as removing the rows one by one: an empty grid and the
    // hint back.
    dialog.clearRows();
    QCOMPARE(dialog.grid()->count(), 0);
    QVERIFY(!dialog.hintLabel()->isHidden());
}

void TestSearchDialog::elidedLabelFits()
{
    const QString text = QStringLiteral("Set the replay time of an event (seconds) :");
    ThreeDotLabel label(text);
    // An invalid size hint asks for no width of its own, so a layout may squeeze the label down to
    // its minimum of 40 pixels.
    QCOMPARE(label.sizeHint(), QSize(-1, -1));
    QCOMPARE(label.minimumWidth(), 40);
    // A hidden widget gets its resize event only once it is shown; after show() each resize()
    // below takes effect at once.
    label.show();
    const QFontMetrics metrics(label.findChild<QLabel *>()->font());
    const int whole = metrics.horizontalAdvance(text);

    label.resize(whole + 1, 30);
    QCOMPARE(label.shownText(), text);
    // Exactly as wide as the text: cut, the test being strictly less than.
    label.resize(whole, 30);
    QVERIFY(label.shownText().endsWith(QLatin1String("...")));

    label.resize(whole / 2, 30);
    const QString shown = label.shownText();
    QVERIFY(shown.endsWith(QLatin1String("...")));
    QVERIFY(text.startsWith(shown.chopped(3)));
    // The cut must fit and also be as long as possible. If 20 characters are shown, 17 are kept
    // and 3 are dots, so left(20 - 2) below takes 18, one more than kept, and with the dots must
    // exceed the width.
    QVERIFY(metrics.horizontalAdvance(shown) <= whole / 2);
    // One more character would not fit.
    QVERIFY(metrics.horizontalAdvance(text.left(shown.size() - 2) + QStringLiteral("..."))
            > whole / 2);
    QCOMPARE(label.findChild<QLabel *>()->toolTip(), text);

    label.resize(whole * 2, 30);
    QCOMPARE(label.shownText(), text);
    label.setText(QString());
    QCOMPARE(label.shownText(), QString());
}

void TestSearchDialog::elidedLabelFollowsFontSize()
{
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, 1.0);
    ThreeDotLabel label(QStringLiteral("Connector"));
    auto *inner = label.findChild<QLabel *>();
    QCOMPARE(inner->font().pixelSize(), 11);
    // Each size is 11 * factor with the fraction dropped: 13.2, 16.5, 18.7 and 22.0 give 13, 16,
    // 18 and 22. Rounding would give 19 for the factor 1.7.
    for (const auto &[factor, pixels] : {std::pair{1.2, 13}, {1.5, 16}, {1.7, 18}, {2.0, 22}}) {
        ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, factor);
        QCOMPARE(inner->font().pixelSize(), pixels);
    }
    // The cut is made again at once with the larger font.
    label.show();
    // The loop left the factor at 2.0, so the text is measured at 22 pixels and then fits with one
    // pixel to spare.
    const int wide = QFontMetrics(inner->font()).horizontalAdvance(QStringLiteral("Connector"));
    label.resize(wide + 1, 40);
    QCOMPARE(label.shownText(), QStringLiteral("Connector"));
    // Only the font changes here while the label keeps its width, so the new cut has to come from
    // the setting alone, without a resize.
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, 3.0);
    QVERIFY(label.shownText().endsWith(QLatin1String("...")));
}

EVENT_SUITE(TestSearchDialog);
#include "tst_searchdialog.moc"
