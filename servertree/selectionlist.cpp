/*
 * Shows groupings as rows with buttons and turns a click into a deletion or an edit on the server.
 * setSelections() rebuilds the rows through addSelection(), which ties the buttons of a row to
 * that row's grouping. A successful change does not touch the rows here: the list emits updated(),
 * and the rows stay as they are until setSelections() runs again.
 */
#include "servertree/selectionlist.h"

#include "core/utils.h"
#include "model/omselections.h"
#include "profiles/profilesettings.h"
#include "servertree/editorrowbuttons.h"
#include "servertree/selectioneditdialog.h"
#include "servertree/selectionlistitem.h"
#include "servertree/treemessagebox.h"
#include "session/context.h"

#include <QHeaderView>
#include <QToolButton>

namespace {

double scale()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

SelectionList::SelectionList(const QSharedPointer<Context> &context, QWidget *parent)
    : QTreeWidget(parent), m_context(context)
{
    setHeaderLabels({tr("Name"), tr("Sorting criteria"), tr("Action")});
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The factor is read once, at construction. At 1.5 the list is 630 by 562 pixels, since int()
    // cuts 562.5.
    const double s = scale();
    setFixedSize(int(420 * s), int(375 * s));
    const int widths[] = {150, 150, 90};
    for (int column = 0; column < 3; ++column)
        setColumnWidth(column, int(widths[column] * s));
    Utils::setScaledFont(header(), 11);
}

void SelectionList::addSelection(const OmSelection &grouping)
{
    auto *item = new SelectionListItem(m_context, grouping);
    // The item must be in the tree before setItemWidget() can place the buttons in its row.
    addTopLevelItem(item);
    auto *buttons = new EditorRowButtons(this);
    setItemWidget(item, 2, buttons);
    QFont font = item->font(0);
    font.setPixelSize(int(11 * scale()));
    item->setFont(0, font);
    item->setFont(1, font);
    // Both lambdas hold the grouping by value, so a later click does not depend on the caller's
    // list still existing.
    connect(buttons->deleteButton(), &QToolButton::clicked, this, [this, grouping] { deleteSelection(grouping); });
    connect(buttons->editButton(), &QToolButton::clicked, this, [this, grouping] { editSelection(grouping); });
}

void SelectionList::setSelections(const QList<OmSelection> &groupings)
{
    clear();
    for (const OmSelection &grouping : groupings)
        addSelection(grouping);
}

void SelectionList::deleteSelection(const OmSelection &grouping)
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmSelections *groupings = connection && connection->hasSelections() ? connection->selections() : nullptr;
    if (!groupings)
        return;
    if (!TreeMessageBox::ask(this, tr("Confirmation"), tr("Do you want to delete the Group \"%1\"?").arg(grouping.name)))
        return;
    // An empty error means the server deleted the grouping. Otherwise its text is shown and the
    // row stays.
    groupings->remove(grouping, this, [this](const QString &error) {
        if (error.isEmpty())
            emit updated();
        else
            TreeMessageBox::critical(this, QString(), error);
    });
}

void SelectionList::editSelection(const OmSelection &grouping)
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    if (!connection || !connection->hasSelections())
        return;
    // The dialog stores the grouping itself, so Accepted already means that the server took the
    // change.
    SelectionEditDialog dialog(m_context, grouping, this);
    if (dialog.exec() == QDialog::Accepted)
        emit updated();
}
