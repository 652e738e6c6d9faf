/*
 * Drives EventFilterDialog as a user would and checks the criteria it hands back. The helpers pick
 * a field from the menu, find widgets by their place in the criteria grid and press buttons by
 * object name. The criteria are read after a click on the apply button, which makes them from the
 * rows. Each test starts with a new dialog offering AlarmFields. The interface font size lives
 * outside the dialog, so cleanup() empties it between tests.
 */
#include "eventsuites.h"

#include "events/datewidget.h"
#include "events/eventfilterdialog.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

namespace {

// The order matters: a field's position here becomes the data of its menu action, which form()
// reads back as Camera=0, Date=1 and Server=2.
const QList<SearchField> AlarmFields{{"Camera", "Camera", TextField, {}, {}},
                                     {"Date", "Date", DateTimeField, {}, {}},
                                     {"Server", "Server", TextField, {}, {}}};

// Triggers the menu action whose text equals the description. Without a match QFAIL marks the test
// as failed but returns only from this helper, so the calling test runs on.
void add(EventFilterDialog &dialog, const QString &description)
{
    for (QAction *action : dialog.fieldMenu()->actions()) {
        if (action->text() == description) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable("no field " + description));
}

// The rows that hold a criterion (an empty grid counts one row, removed rows stay empty).
QList<int> rows(const EventFilterDialog &dialog)
{
    QList<int> found;
    for (int row = 0; row < dialog.criteriaLayout()->rowCount(); ++row) {
        if (dialog.criteriaLayout()->itemAtPosition(row, 0))
            found.append(row);
    }
    return found;
}

// Here n counts filled rows and not grid rows, so after a removal the same n can mean another row.
// Too large an n gives row -1, where the grid has no item, and the result is null, as it is for a
// widget that is no T.
template<class T> T *cell(const EventFilterDialog &dialog, int n, int column)
{
    QLayoutItem *item = dialog.criteriaLayout()->itemAtPosition(rows(dialog).value(n, -1), column);
    return item ? qobject_cast<T *>(item->widget()) : nullptr;
}

// QComboBox emits activated only for a choice by the user, not for setCurrentIndex(), so the
// signal is emitted by hand. Index 0 is AND and index 1 is OR.
void chooseLink(QComboBox *link, int index)
{
    link->setCurrentIndex(index);
    emit link->activated(index);
}

void click(EventFilterDialog &dialog, const char *name)
{
    dialog.findChild<QPushButton *>(QString::fromLatin1(name))->click();
}

} // namespace

class TestFilterDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void addingLinksThePreviousRow();
    void orOnTheLastRowOpensAnother();
    void removingRows();
    void criteriaPerFieldType();
    void rowsKeepTheirFieldByName();
    void resetAndClose();
    void fontsFollowTheSetting();

private:
    std::unique_ptr<EventFilterDialog> m_dialog;
};

void TestFilterDialog::init()
{
    m_dialog = std::make_unique<EventFilterDialog>();
    m_dialog->setSearchFields(AlarmFields);
}

void TestFilterDialog::cleanup()
{
    m_dialog.reset();
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, QVariant());
}

void TestFilterDialog::form()
{
    QCOMPARE(m_dialog->objectName(), QStringLiteral("EventFilterDialog"));
    QCOMPARE(m_dialog->size(), QSize(800, 266));
    QVERIFY(m_dialog->windowFlags() & Qt::FramelessWindowHint);
    for (const char *name : {"addFieldBtn", "applyBtn", "resetBtn", "exitBtn"})
        QVERIFY2(m_dialog->findChild<QPushButton *>(QString::fromLatin1(name)), name);
    QCOMPARE(m_dialog->findChild<QPushButton *>(QStringLiteral("addFieldBtn"))->menu(),
             m_dialog->fieldMenu());
    QStringList texts;
    for (QAction *action : m_dialog->fieldMenu()->actions())
        texts.append(action->text() + QLatin1Char('=') + action->data().toString());
    QCOMPARE(texts, (QStringList{"Camera=0", "Date=1", "Server=2"}));
}

void TestFilterDialog::addingLinksThePreviousRow()
{
    add(*m_dialog, QStringLiteral("Camera"));
    // A text row fills columns 0 to 4: label, operator, value, link and remove button.
    QCOMPARE(m_dialog->criteriaLayout()->count(), 5);
    QCOMPARE(cell<QComboBox>(*m_dialog, 0, 3)->currentIndex(), -1);
    // A second row gives the first one a link, AND by default, while the new last row stays at -1,
    // having nothing after it to join.
    add(*m_dialog, QStringLiteral("Camera"));
    QCOMPARE(cell<QComboBox>(*m_dialog, 0, 3)->currentText(), QStringLiteral("AND"));
    QCOMPARE(cell<QComboBox>(*m_dialog, 1, 3)->currentIndex(), -1);
    QCOMPARE(cell<QComboBox>(*m_dialog, 0, 1)->count(), 4);
    QCOMPARE(cell<QComboBox>(*m_dialog, 0, 1)->currentData().toInt(), int(EventCriterion::Contains));
    QCOMPARE(cell<QLabel>(*m_dialog, 0, 0)->text(), QStringLiteral("Camera"));
    QCOMPARE(cell<QToolButton>(*m_dialog, 0, 4)->objectName(), QStringLiteral("cross"));

    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    click(*m_dialog, "applyBtn");
    QCOMPARE(accepted.size(), 1);
    const QList<EventCriterion> criteria = m_dialog->criteria();
    QCOMPARE(criteria.size(), 2);
    QCOMPARE(criteria.at(0).link, QStringLiteral("AND"));
    // A link joins a row to the one after it, so the last criterion carries an empty one.
    QCOMPARE(criteria.at(1).link, QString());
    QCOMPARE(criteria.at(0).name, QStringLiteral("Camera"));
}

void TestFilterDialog::orOnTheLastRowOpensAnother()
{
    add(*m_dialog, QStringLiteral("Server"));
    // Choosing a link on the last row opens a row to join, with the same field: here a second
    // Server row.
    chooseLink(cell<QComboBox>(*m_dialog, 0, 3), 1);
    QCOMPARE(rows(*m_dialog).size(), 2);
    QCOMPARE(cell<QLabel>(*m_dialog, 1, 0)->text(), QStringLiteral("Server"));
    // On a row that is not the last, a link only changes the link.
    chooseLink(cell<QComboBox>(*m_dialog, 0, 3), 0);
    QCOMPARE(rows(*m_dialog).size(), 2);
    click(*m_dialog, "applyBtn");
    QCOMPARE(m_dialog->criteria().at(0).link, QStringLiteral("AND"));
    chooseLink(cell<QComboBox>(*m_dialog, 1, 3), 1);
    QCOMPARE(rows(*m_dialog).size(), 3);
    click(*m_dialog, "applyBtn");
    QCOMPARE(m_dialog->criteria().at(1).link, QStringLiteral("OR"));
    QCOMPARE(m_dialog->criteria().at(2).name, QStringLiteral("Server"));
}

void TestFilterDialog::removingRows()
{
    add(*m_dialog, QStringLiteral("Camera"));
    add(*m_dialog, QStringLiteral("Date"));
    add(*m_dialog, QStringLiteral("Server"));
    // A date row has no operator box: four items, the others five.
    QCOMPARE(m_dialog->criteriaLayout()->count(), 14);
    QVERIFY(cell<DateWidget>(*m_dialog, 1, 1));
    cell<QLineEdit>(*m_dialog, 0, 2)->setText(QStringLiteral("hall"));
    cell<QLineEdit>(*m_dialog, 2, 2)->setText(QStringLiteral("main"));
    // Row 0 is not the last, so only its link changes. OR differs from the default AND and so
    // shows whether the link survives the removal below.
    chooseLink(cell<QComboBox>(*m_dialog, 0, 3), 1);
    QCOMPARE(rows(*m_dialog).size(), 3);

    // Removing the middle row takes its four items away, 14 - 4 = 10, and keeps the OR of the row
    // above. Server then becomes filled row 1, the number used for it from here on.
    cell<QToolButton>(*m_dialog, 1, 4)->click();
    QCOMPARE(m_dialog->criteriaLayout()->count(), 10);
    QCOMPARE(rows(*m_dialog).size(), 2);
    QCOMPARE(cell<QComboBox>(*m_dialog, 0, 3)->currentText(), QStringLiteral("OR"));
    click(*m_dialog, "applyBtn");
    QCOMPARE(m_dialog->criteria().size(), 2);
    QCOMPARE(m_dialog->criteria().at(1).value.toString(), QStringLiteral("main"));

    // Removing the last row clears the link of the new last row.
    cell<QToolButton>(*m_dialog, 1, 4)->click();
    QCOMPARE(m_dialog->criteriaLayout()->count(), 5);
    QCOMPARE(cell<QComboBox>(*m_dialog, 0, 3)->currentIndex(), -1);
}

void TestFilterDialog::criteriaPerFieldType()
{
    m_dialog->setSearchFields({{"Count", "Count", NumberField, {}, {}},
                               {"Flag", "Flag", BooleanField, {}, {}},
                               {"Kind", "Kind", EnumField, {"a", "b"}, {"Same", "Same"}},
                               {"Date", "Date", DateTimeField, {}, {}},
                               {"Odd", "Odd", 7, {}, {}}});
    for (const char *field : {"Count", "Flag", "Kind", "Date", "Odd"})
        add(*m_dialog, QString::fromLatin1(field));
    // Five fields were chosen but only four rows exist: the field of type 7 is offered in the menu
    // and adds nothing.
    QCOMPARE(rows(*m_dialog).size(), 4);
    auto *operators = cell<QComboBox>(*m_dialog, 0, 1);
    QCOMPARE(operators->count(), 6);
    QCOMPARE(operators->currentData().toInt(), int(EventCriterion::Equal));
    // The spin box reaches the largest 32-bit int, and the criterion must return that value
    // without loss.
    QCOMPARE(cell<QSpinBox>(*m_dialog, 0, 2)->maximum(), 2147483647);
    cell<QSpinBox>(*m_dialog, 0, 2)->setValue(2147483647);
    operators->setCurrentIndex(operators->findText(QStringLiteral(">=")));
    cell<QCheckBox>(*m_dialog, 1, 2)->setChecked(true);
    QCOMPARE(cell<QComboBox>(*m_dialog, 1, 1)->count(), 2);
    cell<QComboBox>(*m_dialog, 2, 2)->setCurrentIndex(1);
    click(*m_dialog, "applyBtn");

    const QList<EventCriterion> criteria = m_dialog->criteria();
    QCOMPARE(criteria.size(), 4);
    QCOMPARE(criteria.at(0).value, QVariant(2147483647));
    QCOMPARE(criteria.at(0).operatorCode, int(EventCriterion::GreaterOrEqual));
    QCOMPARE(criteria.at(1).value, QVariant(true));
    // The value at the chosen position, whatever its text.
    QCOMPARE(criteria.at(2).value, QVariant(QStringLiteral("b")));
    QCOMPARE(criteria.at(3).operatorCode, int(EventCriterion::DateRange));
    // A date criterion carries both ends in one value, as a list of two strings, the start first.
    const QStringList range = criteria.at(3).value.toStringList();
    QCOMPARE(range.size(), 2);
    // The format has no separators: 10:30 on 1 March 2024 reads 20240301103000, which makes the 14
    // characters checked below. Fractions of a second are not in the text.
    const QDateTime from = QDateTime::fromString(range.at(0), QStringLiteral("yyyyMMddhhmmss"));
    const QDateTime to = QDateTime::fromString(range.at(1), QStringLiteral("yyyyMMddhhmmss"));
    QVERIFY(from.isValid() && to.isValid());
    QCOMPARE(range.at(0).size(), 14);
    // The same time of day the day before: a day of 23 or 25 hours where the clocks change.
    QVERIFY2(qAbs(from.secsTo(to.addDays(-1))) <= 1, qPrintable(range.join(QLatin1Char(' '))));
}

void TestFilterDialog::rowsKeepTheirFieldByName()
{
    m_dialog->setSearchFields({{"Camera", "Camera", TextField, {}, {}},
                               {"Server", "Server", TextField, {}, {}}});
    // Server is at position 1 in this list and at position 2 in AlarmFields, so a row that
    // remembered only the position would turn into a Date criterion after the change.
    add(*m_dialog, QStringLiteral("Server"));
    cell<QLineEdit>(*m_dialog, 0, 2)->setText(QStringLiteral("main"));
    // After a reconnection the server offers the date: the fields move.
    m_dialog->setSearchFields(AlarmFields);
    click(*m_dialog, "applyBtn");
    QCOMPARE(m_dialog->criteria().size(), 1);
    QCOMPARE(m_dialog->criteria().first().name, QStringLiteral("Server"));
    QCOMPARE(m_dialog->criteria().first().value, QVariant(QStringLiteral("main")));
    // A field no longer offered leaves its row out.
    m_dialog->setSearchFields({{"Camera", "Camera", TextField, {}, {}}});
    click(*m_dialog, "applyBtn");
    QVERIFY(m_dialog->criteria().isEmpty());
}

void TestFilterDialog::resetAndClose()
{
    add(*m_dialog, QStringLiteral("Camera"));
    add(*m_dialog, QStringLiteral("Date"));
    // Apply comes before the spies, so that the accepted signal counted below can only be the one
    // from reset.
    click(*m_dialog, "applyBtn");
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    // Exit rejects the dialog but keeps the rows (5 + 4 = 9 items) and the criteria applied
    // before.
    click(*m_dialog, "exitBtn");
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(m_dialog->criteriaLayout()->count(), 9);
    QCOMPARE(m_dialog->criteria().size(), 2);
    // Reset empties both the grid and the criteria and accepts the dialog, unlike exit.
    click(*m_dialog, "resetBtn");
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(m_dialog->criteriaLayout()->count(), 0);
    QVERIFY(m_dialog->criteria().isEmpty());
}

void TestFilterDialog::fontsFollowTheSetting()
{
    add(*m_dialog, QStringLiteral("Camera"));
    auto *label = cell<QLabel>(*m_dialog, 0, 0);
    QCOMPARE(label->font().pixelSize(), 11);
    // The base size is 11 pixels, and 11 * 1.5 = 16.5 becomes 16, the fraction being dropped. The
    // button and the menu follow at once, in the same dialog.
    ProfileSettings::current()->setValue(ProfileSettings::InterfaceFontSize, 1.5);
    QCOMPARE(m_dialog->findChild<QPushButton *>(QStringLiteral("applyBtn"))->font().pixelSize(), 16);
    QCOMPARE(m_dialog->fieldMenu()->font().pixelSize(), 16);
    // Rows keep the size they were made with.
    QCOMPARE(label->font().pixelSize(), 11);
    add(*m_dialog, QStringLiteral("Camera"));
    QCOMPARE(cell<QLabel>(*m_dialog, 1, 0)->font().pixelSize(), 16);
    // A new row scales its widths too: 135 * 1.5 = 202.5, cut to 202.
    QCOMPARE(cell<QComboBox>(*m_dialog, 1, 1)->width(), int(135 * 1.5));
}

EVENT_SUITE(TestFilterDialog);
#include "tst_filterdialog.moc"
