/*
 * Builds the form in which an operator composes a metadata search and turns it into criteria for
 * the server. The server's description is parsed into a list of fields, setSearchFields puts them
 * in a menu, and picking one adds a grid row with a comparator and an editor suited to its type. A
 * row knows its field only by position in m_fields, so the rows and that list belong together.
 * Pressing Search rebuilds m_criteria from the grid before accepted goes out.
 */
#include "events/searchdialog.h"

#include "core/appstate.h"
#include "core/utils.h"
#include "events/threedotlabel.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace {

// The text is only marked for translation here and translated in addRow, so the marked context has
// to stay the class name that tr looks up. The token goes into the criterion untranslated.
struct Operator
{
    const char *text;
    const char *token;
};

// The first entry becomes the preselected comparator, since an empty combo box selects the first
// item it receives: a text row starts with "LIKE", the others with "=". Booleans and enumerations
// share the default case, which has no order comparisons.
QList<Operator> operatorsOf(int type)
{
    switch (type) {
    case TextField:
        return {{QT_TRANSLATE_NOOP("SearchDialog", "contains"), "LIKE"},
                {QT_TRANSLATE_NOOP("SearchDialog", "strictly equal to"), "="},
                {QT_TRANSLATE_NOOP("SearchDialog", "strictly different from"), "!="}};
    case NumberField:
        return {{QT_TRANSLATE_NOOP("SearchDialog", "strictly equal to"), "="},
                {QT_TRANSLATE_NOOP("SearchDialog", "strictly different from"), "!="},
                {QT_TRANSLATE_NOOP("SearchDialog", "greater"), ">"},
                {QT_TRANSLATE_NOOP("SearchDialog", "less"), "<"},
                {QT_TRANSLATE_NOOP("SearchDialog", "greater or equal"), ">="},
                {QT_TRANSLATE_NOOP("SearchDialog", "less or equal"), "<="}};
    case DateTimeField:
        return {{QT_TRANSLATE_NOOP("SearchDialog", "strictly equal to"), "="},
                {QT_TRANSLATE_NOOP("SearchDialog", "greater or equal"), ">="},
                {QT_TRANSLATE_NOOP("SearchDialog", "less or equal"), "<="}};
    default:
        return {{QT_TRANSLATE_NOOP("SearchDialog", "strictly equal to"), "="},
                {QT_TRANSLATE_NOOP("SearchDialog", "strictly different from"), "!="}};
    }
}

// An enumeration value as the server expects it back: numbers in full, never in exponent form
// when they are whole.
QString enumValueText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Below 9.0e15 a double holds every whole number exactly (the limit is 2^53, about
        // 9.007e15) and the cast to qint64 cannot overflow: 12000000.0 gives "12000000". Fractions
        // such as 0.5 take the conversion below.
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return value.toVariant().toString();
    }
    return value.toString();
}

// An unknown or empty format gives -1, on which readSearchFields leaves the field out of the list.
int fieldTypeOf(const QString &format)
{
    if (format == QLatin1String("string"))
        return TextField;
    if (format == QLatin1String("integer") || format == QLatin1String("number"))
        return NumberField;
    if (format == QLatin1String("boolean"))
        return BooleanField;
    if (format == QLatin1String("datetime"))
        return DateTimeField;
    if (format == QLatin1String("enum"))
        return EnumField;
    return -1;
}

} // namespace

SearchDialog::SearchDialog(QWidget *parent) : QDialog(parent)
{
    // Created without a parent: addLayout below gives the grid its owner.
    m_grid = new QGridLayout;
    m_grid->setColumnStretch(2, 1);
    m_hint = new QLabel(tr("<i>No search field. Add one by hiting the button bellow.</i>"), this);
    m_hint->setWordWrap(true);
    m_menu = new QMenu(this);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *search = buttons->addButton(tr("Search"), QDialogButtonBox::AcceptRole);
    m_addButton = new QPushButton(tr("Add search field"), this);
    m_addButton->setMenu(m_menu);
    // With ResetRole the button neither accepts nor rejects the dialog; pressing it opens the menu
    // of fields.
    buttons->addButton(m_addButton, QDialogButtonBox::ResetRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &SearchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SearchDialog::reject);
    connect(m_menu, &QMenu::triggered, this, &SearchDialog::addRow);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_grid);
    layout->addWidget(m_hint);
    layout->addStretch();
    layout->addWidget(buttons);

    for (QWidget *widget : {static_cast<QWidget *>(m_hint), static_cast<QWidget *>(m_menu),
                            static_cast<QWidget *>(m_addButton), static_cast<QWidget *>(search)})
        m_fontSizes.insert(widget, 11);
    // applyFontSizes is virtual: called directly from this constructor it would not reach the
    // override of a derived class, from the timer it does. With the dialog as context, the call
    // lapses if the dialog is gone by then.
    QTimer::singleShot(200, this, [this] { applyFontSizes(); });
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                   [this] { applyFontSizes(); });
}

SearchDialog::~SearchDialog()
{
    // The lambda reads m_fontSizes, which is destroyed before the QObject base would end the
    // connection by itself, so the connection is cut first.
    disconnect(m_fontConnection);
}

void SearchDialog::applyFontSizes()
{
    for (auto it = m_fontSizes.constBegin(); it != m_fontSizes.constEnd(); ++it)
        Utils::setScaledFont(it.key(), it.value());
}

QList<SearchField> SearchDialog::readSearchFields(const QJsonObject &description,
                                                  QList<QPair<QString, QString>> *labels)
{
    QList<SearchField> fields;
    for (const QJsonValue &value : description.value(QLatin1String("criteria")).toArray()) {
        const QJsonObject object = value.toObject();
        const QString name = object.value(QLatin1String("name")).toString();
        // The time is searched through the interval of the timeline.
        if (name == QLatin1String("timestamp"))
            continue;
        const QString text = object.value(QLatin1String("description")).toString();
        const QStringList parts = name.split(QLatin1Char('.'));
        // The label is taken before the format is looked at, so a field that cannot be searched
        // still names its column. The key is the second part of the name: "plate.text" gives
        // "text", while "speed" stays "speed".
        if (labels)
            labels->append({parts.size() > 1 ? parts.at(1) : name, text});
        if (!object.contains(QLatin1String("format")))
            continue;
        const int type = fieldTypeOf(object.value(QLatin1String("format")).toString());
        if (type < 0)
            continue;
        SearchField field{name, text, type, {}, {}};
        if (type == EnumField) {
            const QJsonArray texts = object.value(QLatin1String("texts")).toArray();
            const QJsonArray values = object.value(QLatin1String("values")).toArray();
            // The values decide the length. With 3 values and 2 texts the third text is empty, and
            // surplus texts are ignored, so the two lists stay parallel.
            for (qsizetype i = 0; i < values.size(); ++i) {
                field.texts.append(texts.at(i).toString());
                field.values.append(enumValueText(values.at(i)));
            }
        }
        fields.append(field);
    }
    return fields;
}

// Groups the fields by the first part of their names, under a bold header where the category has a
// label. With labels for a and b, the fields a.x, b.y, a.z and c give the menu: c, header a, a.x,
// a.z, header b, b.y.
void SearchDialog::setSearchFields(const QList<SearchField> &fields)
{
    m_fields = fields;
    // Clearing deletes the actions the menu owns, and with them the positions they carry into the
    // previous list.
    m_menu->clear();
    QMap<QString, QAction *> headers;
    QList<QAction *> order;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString key = m_fields.at(i).name.section(QLatin1Char('.'), 0, 0);
        auto *action = new QAction(m_fields.at(i).description, m_menu);
        action->setData(i);
        if (m_categoryLabels.contains(key) && !headers.contains(key)) {
            auto *header = new QWidgetAction(m_menu);
            header->setDefaultWidget(
                new QLabel(QStringLiteral("<b>%1</b>").arg(m_categoryLabels.value(key))));
            m_menu->addAction(header);
            headers.insert(key, header);
            order.append(header);
            m_menu->addAction(action);
        } else if (QAction *header = headers.value(key)) {
            // The following header marks the end of this group, so inserting before it keeps the
            // fields in their given order. For the last group there is none, and a null position
            // appends.
            const qsizetype next = order.indexOf(header) + 1;
            m_menu->insertAction(next < order.size() ? order.at(next) : nullptr, action);
        } else {
            m_menu->insertAction(order.isEmpty() ? nullptr : order.first(), action);
        }
    }
}

void SearchDialog::addRow(QAction *action)
{
    const int index = action ? action->data().toInt() : -1;
    // A type above DateTimeField has to stop here: the editor switch below would give it a date
    // editor through its default case.
    if (index < 0 || index >= m_fields.size() || m_fields.at(index).type > DateTimeField)
        return;
    const SearchField &field = m_fields.at(index);
    // The row count of a grid does not fall when rows are removed, so this number lies below every
    // row in use and removed rows leave empty gaps.
    const int row = m_grid->rowCount();

    auto *label = new ThreeDotLabel(field.description, this);
    auto *operators = new QComboBox(this);
    for (const Operator &op : operatorsOf(field.type))
        operators->addItem(tr(op.text), QString::fromLatin1(op.token));
    QWidget *editor = nullptr;
    switch (field.type) {
    case TextField:
        editor = new QLineEdit(this);
        break;
    case NumberField: {
        auto *spin = new QSpinBox(this);
        // A spin box stops at 99 unless told otherwise; the upper bound is the largest 32-bit
        // signed integer. Negative numbers cannot be entered.
        spin->setRange(0, 2147483647);
        editor = spin;
        break;
    }
    case BooleanField:
        editor = new QCheckBox(this);
        break;
    case EnumField: {
        auto *combo = new QComboBox(this);
        combo->addItems(field.texts);
        editor = combo;
        break;
    }
    default: {
        const ProfileSettings *settings = ProfileSettings::current();
        auto *edit = new QDateTimeEdit(QDateTime::currentDateTime(), this);
        edit->setDisplayFormat((settings ? settings->value(ProfileSettings::DateFormat,
                                                           QStringLiteral("dd/MM/yyyy"))
                                               .toString()
                                         : QStringLiteral("dd/MM/yyyy"))
                               + QStringLiteral(" hh:mm"));
        edit->setCalendarPopup(true);
        editor = edit;
        break;
    }
    }
    // buildCriteria finds the field again through this position, which holds only as long as
    // m_fields keeps its order.
    editor->setProperty("i", index);
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("cross"));
    remove->setFont(AppState::iconFont(13));
    remove->setText(QString(QChar(0x81)));
    connect(remove, &QToolButton::clicked, this, &SearchDialog::removeRow);

    // The label column gets the same stretch as the editor column once there is a row; the
    // comparator and the remove button keep their natural width.
    if (m_grid->count() == 0)
        m_grid->setColumnStretch(0, 1);
    // The order of these four calls is relied on: removeRow finds the button's item and takes the
    // three before it as the rest of the row.
    m_grid->addWidget(label, row, 0);
    m_grid->addWidget(operators, row, 1);
    m_grid->addWidget(editor, row, 2);
    m_grid->addWidget(remove, row, 3);
    m_hint->hide();
    for (QWidget *widget : {static_cast<QWidget *>(operators), editor, static_cast<QWidget *>(remove)}) {
        m_fontSizes.insert(widget, 11);
        Utils::setScaledFont(widget, 11);
    }
}

void SearchDialog::takeItem(int index)
{
    QLayoutItem *item = m_grid->takeAt(index);
    if (!item)
        return;
    // The widget goes once the event that removes it has been handled: it may be its sender.
    if (QWidget *widget = item->widget()) {
        // applyFontSizes goes through the keys of this map, so the entry has to leave before the
        // widget is deleted.
        m_fontSizes.remove(widget);
        widget->hide();
        widget->deleteLater();
    }
    // Taking an item out of a layout passes on the item alone, so it is deleted here, apart from
    // its widget.
    delete item;
}

// Works only as a slot, since the row is found through the button that sent the signal.
void SearchDialog::removeRow()
{
    auto *button = qobject_cast<QWidget *>(sender());
    const int last = button ? m_grid->indexOf(button) : -1;
    // The four items of a row lie together: label, comparator, editor, remove button.
    if (last < 3)
        return;
    // Going down keeps the lower indexes valid. For the second of three rows the button is item 7,
    // and items 7, 6, 5 and 4 go; the third row then moves from 8 to 4.
    for (int index = last; index > last - 4; --index)
        takeItem(index);
    m_grid->update();
    if (m_grid->count() == 0)
        m_hint->show();
}

void SearchDialog::clearRows()
{
    while (m_grid->count() > 0)
        takeItem(m_grid->count() - 1);
    m_hint->show();
}

// Replaces m_criteria with one criterion for each row, from top to bottom. An untouched editor
// counts too: an unchecked box is sent as false, an empty line as empty text.
void SearchDialog::buildCriteria()
{
    m_criteria.clear();
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QLayoutItem *operatorItem = m_grid->itemAtPosition(row, 1);
        const QLayoutItem *editorItem = m_grid->itemAtPosition(row, 2);
        const auto *operators = operatorItem ? qobject_cast<QComboBox *>(operatorItem->widget()) : nullptr;
        QWidget *editor = editorItem ? editorItem->widget() : nullptr;
        // Rows that were removed are still counted by the grid but hold no items.
        if (!operators || !editor)
            continue;
        const int index = editor->property("i").toInt();
        if (index < 0 || index >= m_fields.size())
            continue;
        const SearchField &field = m_fields.at(index);
        SearchCriterion criterion{field.name, QVariant(), operators->currentData().toString()};
        if (const auto *line = qobject_cast<QLineEdit *>(editor)) {
            // The first percent sign is literal, as no digit follows it, and %1 takes the text:
            // "abc" becomes "%abc%", the pattern for a match anywhere.
            criterion.value = criterion.comparator == QLatin1String("LIKE")
                                  ? QStringLiteral("%%1%").arg(line->text())
                                  : line->text();
        } else if (const auto *spin = qobject_cast<QSpinBox *>(editor)) {
            criterion.value = spin->value();
        } else if (const auto *check = qobject_cast<QCheckBox *>(editor)) {
            criterion.value = check->isChecked();
        } else if (const auto *combo = qobject_cast<QComboBox *>(editor)) {
            // By position, not by text: texts may repeat, and values may be fewer.
            const int position = combo->currentIndex();
            criterion.value = position >= 0 && position < field.values.size() ? field.values.at(position)
                                                                               : QString();
        } else if (const auto *edit = qobject_cast<QDateTimeEdit *>(editor)) {
            // The editor shows local time and the criterion carries UTC: 14:30 at UTC+2 ends in
            // "T12:30:00.000Z".
            criterion.value = edit->dateTime().toUTC().toString(Qt::ISODateWithMs);
        }
        m_criteria.append(criterion);
    }
}

// QDialog::accept is not called, as it would hide the dialog. The criteria are built before the
// signal, so that a directly connected slot can read them from criteria().
void SearchDialog::accept()
{
    buildCriteria();
    emit accepted();
}
