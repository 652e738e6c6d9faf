/*
 * Builds a list of search criteria from rows that the user adds, and hands it over when applied.
 * Each row in the grid holds a label, an operator box, an editor suited to the field's type, a
 * link box and a remove button; a date row has no operator box. The widgets are the only store of
 * what is being edited: buildCriteria reads them back by grid position, while the last link and a
 * removed row are found by item order, so the order in which addFieldRow adds them matters. Apply
 * and Reset update the applied criteria and then emit accepted.
 */
#include "events/eventfilterdialog.h"

#include "core/appstate.h"
#include "core/utils.h"
#include "events/datewidget.h"
#include "profiles/profilesettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

double fontFactor()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

// A row's widget goes once the event that removes it has been handled: it may be its sender.
void discard(QLayoutItem *item)
{
    if (QWidget *widget = item->widget()) {
        widget->hide();
        widget->deleteLater();
    }
    // Callers pass an item already taken out of its layout, so it is theirs to delete; this does
    // not delete the widget.
    delete item;
}

void setPointSize(QWidget *widget, int points)
{
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

} // namespace

EventFilterDialog::EventFilterDialog(QWidget *parent) : QDialog(parent)
{
    // The form comes first because the menu is attached to its button; the menu in turn must exist
    // before applyFontSizes runs.
    buildForm();
    m_fieldMenu = new QMenu(this);
    m_addFieldButton->setMenu(m_fieldMenu);
    connect(m_fieldMenu, &QMenu::triggered, this, &EventFilterDialog::onAddCriteria);

    // The order here is the order in the operator box, and the first entry is preselected: a new
    // text row starts with "contains". Date fields have no entry because they are compared by
    // range.
    m_operators.insert(TextField, {{tr("contains"), EventCriterion::Contains},
                                   {tr("strictly equal to"), EventCriterion::Equal},
                                   {tr("strictly different from"), EventCriterion::Different},
                                   {tr("not contains"), EventCriterion::NotContains}});
    m_operators.insert(NumberField, {{tr("strictly equal to"), EventCriterion::Equal},
                                     {tr("strictly different from"), EventCriterion::Different},
                                     {QStringLiteral(">"), EventCriterion::Greater},
                                     {QStringLiteral("<"), EventCriterion::Less},
                                     {QStringLiteral(">="), EventCriterion::GreaterOrEqual},
                                     {QStringLiteral("<="), EventCriterion::LessOrEqual}});
    for (int type : {BooleanField, EnumField})
        m_operators.insert(type, {{tr("strictly equal to"), EventCriterion::Equal},
                                  {tr("strictly different from"), EventCriterion::Different}});

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    for (int column = 0; column <= 4; ++column)
        m_criteriaLayout->setColumnStretch(column, 1);
    applyFontSizes();
    // Later changes of the profile's font size are followed as well; the handle is kept so that
    // the destructor can end this connection.
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                   &EventFilterDialog::applyFontSizes);
}

EventFilterDialog::~EventFilterDialog()
{
    disconnect(m_fontConnection);
}

void EventFilterDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EventFilterDialog"));
    resize(800, 266);
    setPointSize(this, 8);
    setWindowTitle(tr("Dialog"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(10, 10, 10, 10);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setSizeConstraint(QLayout::SetFixedSize);
    // Only the left and right margins are set to zero; top and bottom keep the style's values.
    const QMargins margins = horizontalLayout->contentsMargins();
    horizontalLayout->setContentsMargins(0, margins.top(), 0, margins.bottom());
    m_addFieldButton = new QPushButton(tr("Add search field"), this);
    m_addFieldButton->setObjectName(QStringLiteral("addFieldBtn"));
    m_addFieldButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setPointSize(m_addFieldButton, 8);
    horizontalLayout->addWidget(m_addFieldButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *criteriaWidget = new QWidget(this);
    criteriaWidget->setObjectName(QStringLiteral("m_criterialWidget"));
    m_criteriaLayout = new QGridLayout(criteriaWidget);
    m_criteriaLayout->setObjectName(QStringLiteral("m_criteriaLayout"));
    m_criteriaLayout->setHorizontalSpacing(5);
    m_criteriaLayout->setVerticalSpacing(2);
    m_criteriaLayout->setContentsMargins(2, 2, 2, 2);

    auto *horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_applyButton = new QPushButton(tr("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyBtn"));
    m_applyButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_resetButton = new QPushButton(tr("Reset"), this);
    m_resetButton->setObjectName(QStringLiteral("resetBtn"));
    m_resetButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_exitButton = new QPushButton(tr("Close"), this);
    m_exitButton->setObjectName(QStringLiteral("exitBtn"));
    m_exitButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    setPointSize(m_exitButton, 8);
    for (QPushButton *button : {m_applyButton, m_resetButton, m_exitButton})
        horizontalLayout2->addWidget(button);

    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addWidget(criteriaWidget);
    verticalLayout->addLayout(horizontalLayout2);
    // Index 1 is the criteria area. As the only item with a stretch factor, it takes the extra
    // height when the dialog grows.
    verticalLayout->setStretch(1, 3);

    connect(m_applyButton, &QPushButton::clicked, this, &EventFilterDialog::onApply);
    connect(m_exitButton, &QPushButton::clicked, this, &EventFilterDialog::onExit);
    connect(m_resetButton, &QPushButton::clicked, this, &EventFilterDialog::onReset);
}

void EventFilterDialog::applyFontSizes()
{
    for (QWidget *widget : {static_cast<QWidget *>(m_exitButton), static_cast<QWidget *>(m_applyButton),
                            static_cast<QWidget *>(m_resetButton),
                            static_cast<QWidget *>(m_addFieldButton),
                            static_cast<QWidget *>(m_fieldMenu)})
        Utils::setScaledFont(widget, 11);
}

void EventFilterDialog::setSearchFields(const QList<SearchField> &fields)
{
    m_searchFields = fields;
    m_fieldMenu->clear();
    for (int i = 0; i < m_searchFields.size(); ++i) {
        QAction *action = m_fieldMenu->addAction(m_searchFields.at(i).description);
        // The action carries the field's index, which is valid because the menu is rebuilt
        // together with the field list. Existing rows are not touched: they find their field again
        // by name and type.
        action->setData(uint(i));
    }
}

QComboBox *EventFilterDialog::lastLink() const
{
    // Each row adds its link next to last and its remove button last. After one text row the items
    // are 0 to 4 and the link is at 3; after one date row they are 0 to 3 and it is at 2. An empty
    // grid gives null.
    const int count = m_criteriaLayout->count();
    QLayoutItem *item = count >= 2 ? m_criteriaLayout->itemAt(count - 2) : nullptr;
    return item ? qobject_cast<QComboBox *>(item->widget()) : nullptr;
}

void EventFilterDialog::onAddCriteria(QAction *action)
{
    if (!action)
        return;
    if (QComboBox *link = lastLink()) {
        // The row above is about to get a successor, so a blank link becomes AND; a link already
        // chosen is kept. Setting the index in code does not emit activated, so onLinkActivated is
        // not called and no extra row appears.
        if (link->currentIndex() < 0)
            link->setCurrentIndex(0);
    }
    addFieldRow(action->data().toInt());
}

void EventFilterDialog::addFieldRow(int fieldIndex)
{
    // Also catches the -1 that fieldIndexOf gives for a field no longer in the list: no row is
    // added then.
    if (fieldIndex < 0 || fieldIndex >= m_searchFields.size())
        return;
    const SearchField &field = m_searchFields.at(fieldIndex);
    QWidget *editor = nullptr;
    switch (field.type) {
    case TextField:
        editor = new QLineEdit(this);
        break;
    case NumberField: {
        auto *spin = new QSpinBox(this);
        // Accepts zero up to the largest int, so negative numbers cannot be entered.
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
    case DateTimeField:
        editor = new DateWidget(this);
        break;
    default:
        return;
    }
    const bool isDate = field.type == DateTimeField;
    auto *link = new QComboBox(this);
    link->addItem(tr("AND"));
    link->addItem(tr("OR"));
    link->setFixedWidth(45);
    // No selection means that no criterion follows; buildCriteria turns it into an empty link.
    link->setCurrentIndex(-1);
    auto *remove = new QToolButton(this);
    remove->setObjectName(QStringLiteral("cross"));
    remove->setFont(AppState::iconFont(13));
    remove->setText(QString(QChar(0x81)));
    editor->setProperty("i", fieldIndex);
    // The field by name too: the fields are built again after a reconnection, maybe in
    // another order.
    editor->setProperty("field", field.name);
    editor->setProperty("fieldType", field.type);
    // Lets onRemoveCriteria know how many layout items belong to this button's row.
    remove->setProperty("isDate", isDate);
    connect(remove, &QToolButton::clicked, this, &EventFilterDialog::onRemoveCriteria);
    // activated reports the user's choices only, and also when the same entry is chosen again.
    connect(link, qOverload<int>(&QComboBox::activated), this, [this, link] { onLinkActivated(link); });

    auto *label = new QLabel(field.description, this);
    // The grid's row count does not shrink when rows are removed, so a new row goes below all
    // earlier ones and emptied rows stay behind without items.
    const int row = m_criteriaLayout->rowCount();
    m_criteriaLayout->addWidget(label, row, 0, Qt::AlignTop);
    QComboBox *operators = nullptr;
    if (isDate) {
        // Spanning columns 1 and 2 makes the date editor reachable at column 2, where the code
        // looks for the editor in the other rows too.
        m_criteriaLayout->addWidget(editor, row, 1, 1, 2, Qt::AlignTop);
    } else {
        operators = new QComboBox(this);
        for (const auto &entry : m_operators.value(field.type))
            operators->addItem(entry.first, entry.second);
        // The width follows the interface font factor and is cut to whole pixels: a factor of 1.5
        // gives 202.
        operators->setFixedWidth(int(135 * fontFactor()));
        m_criteriaLayout->addWidget(operators, row, 1, Qt::AlignTop);
        m_criteriaLayout->addWidget(editor, row, 2, Qt::AlignTop);
    }
    // The link and then the remove button must stay the last two items added, since lastLink and
    // onRemoveCriteria count back from the end of a row.
    m_criteriaLayout->addWidget(link, row, 3, Qt::AlignTop);
    m_criteriaLayout->addWidget(remove, row, 4, Qt::AlignTop);
    for (QWidget *widget : {static_cast<QWidget *>(label), static_cast<QWidget *>(link), editor,
                            static_cast<QWidget *>(remove), static_cast<QWidget *>(operators)}) {
        // A date row has no operator box, so that entry of the list is null.
        if (widget)
            Utils::setScaledFont(widget, 11);
    }
}

void EventFilterDialog::onLinkActivated(QComboBox *link)
{
    // Choosing a link on the last row opens the next row of the same field.
    if (link != lastLink())
        return;
    const int count = m_criteriaLayout->count();
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    // Turns the link's item index into its grid row, from which the editor and so the field to
    // repeat are found.
    m_criteriaLayout->getItemPosition(count - 2, &row, &column, &rowSpan, &columnSpan);
    QLayoutItem *editorItem = m_criteriaLayout->itemAtPosition(row, 2);
    const int field = editorItem && editorItem->widget() ? fieldIndexOf(editorItem->widget()) : -1;
    addFieldRow(field);
}

int EventFilterDialog::fieldIndexOf(const QWidget *editor) const
{
    const QString name = editor->property("field").toString();
    const int type = editor->property("fieldType").toInt();
    for (int i = 0; i < m_searchFields.size(); ++i) {
        // Both must match: a field that kept its name but changed its type would no longer suit
        // the editor in the row.
        if (m_searchFields.at(i).name == name && m_searchFields.at(i).type == type)
            return i;
    }
    return -1;
}

void EventFilterDialog::onRemoveCriteria()
{
    auto *button = qobject_cast<QWidget *>(sender());
    const int position = button ? m_criteriaLayout->indexOf(button) : -1;
    const int items = button && button->property("isDate").toBool() ? 4 : 5;
    // Covers a sender that is not in the grid (-1) and a position too low to have a whole row in
    // front of it.
    if (position < items - 1)
        return;
    // The button is the row's last item, so the row is taken backwards from it: position 9 with 5
    // items removes 9 to 5. Going down keeps the remaining indexes valid, as taking an item shifts
    // only those behind it.
    for (int index = position; index > position - items; --index) {
        QLayoutItem *item = m_criteriaLayout->takeAt(index);
        if (!item)
            continue;
        discard(item);
    }
    m_criteriaLayout->update();
    // The last row never links to a following one.
    if (QComboBox *link = lastLink())
        link->setCurrentIndex(-1);
}

QList<EventCriterion> EventFilterDialog::buildCriteria() const
{
    QList<EventCriterion> criteria;
    for (int row = 0; row < m_criteriaLayout->rowCount(); ++row) {
        QLayoutItem *editorItem = m_criteriaLayout->itemAtPosition(row, 2);
        QWidget *editor = editorItem ? editorItem->widget() : nullptr;
        // Rows emptied by removal still count as grid rows and are passed over here.
        if (!editor)
            continue;
        const int index = fieldIndexOf(editor);
        // A row whose field is missing from the current list stays on screen but yields no
        // criterion.
        if (index < 0)
            continue;
        const SearchField &field = m_searchFields.at(index);
        EventCriterion criterion;
        criterion.name = field.name;
        if (field.type == DateTimeField) {
            criterion.operatorCode = EventCriterion::DateRange;
        } else {
            QLayoutItem *operatorItem = m_criteriaLayout->itemAtPosition(row, 1);
            const auto *operators = operatorItem ? qobject_cast<QComboBox *>(operatorItem->widget())
                                                 : nullptr;
            // The operator code was stored as the item's data, so the translated text plays no
            // part.
            criterion.operatorCode = operators ? operators->currentData(Qt::UserRole).toInt() : 0;
        }
        QLayoutItem *linkItem = m_criteriaLayout->itemAtPosition(row, 3);
        const auto *link = linkItem ? qobject_cast<QComboBox *>(linkItem->widget()) : nullptr;
        const int linkIndex = link ? link->currentIndex() : -1;
        // The position decides, not the text, because the box shows translated words while the
        // criterion needs fixed ones.
        criterion.link = linkIndex == 0 ? QStringLiteral("AND")
                         : linkIndex == 1 ? QStringLiteral("OR")
                                          : QString();
        // The editor's class decides the kind of value: text, a whole number, true or false, an
        // enumeration value or a date range.
        if (const auto *line = qobject_cast<const QLineEdit *>(editor)) {
            criterion.value = line->text();
        } else if (const auto *spin = qobject_cast<const QSpinBox *>(editor)) {
            criterion.value = spin->value();
        } else if (const auto *check = qobject_cast<const QCheckBox *>(editor)) {
            criterion.value = check->isChecked();
        } else if (const auto *combo = qobject_cast<const QComboBox *>(editor)) {
            // By position, not by text: texts may repeat, and values may be fewer.
            const int position = combo->currentIndex();
            // A position without a matching value, such as the third text with two values, gives
            // an empty string.
            criterion.value = position >= 0 && position < field.values.size()
                                  ? field.values.at(position)
                                  : QString();
        } else if (const auto *dates = qobject_cast<const DateWidget *>(editor)) {
            criterion.value = dates->range();
        }
        criteria.append(criterion);
    }
    return criteria;
}

void EventFilterDialog::onApply()
{
    // Stored before the signal, so that a receiver finds the new criteria. Emitting accepted
    // directly, instead of calling accept, does not hide the dialog.
    m_appliedCriteria = buildCriteria();
    emit accepted();
}

void EventFilterDialog::onReset()
{
    // Taking the last item each time empties the grid without index shifts; the widgets themselves
    // go later, through discard.
    while (m_criteriaLayout->count() > 0) {
        discard(m_criteriaLayout->takeAt(m_criteriaLayout->count() - 1));
    }
    m_appliedCriteria.clear();
    // Reports the emptied list the same way as Apply, so receivers need no separate case for a
    // reset.
    emit accepted();
}

void EventFilterDialog::onExit()
{
    // The rows and the criteria applied last stay as they are; hiding the dialog is up to whoever
    // receives the signal.
    emit rejected();
}
