/*
 * Lets the user drag groupings into order and turns the row positions into weights for the server.
 * setSelections() fills the list, each row carrying its uuid; accept() reads the rows back from
 * top to bottom and sends them. The dialog closes only when the reply carries no error, so after a
 * refusal the chosen order is still there to try again.
 */
#include "servertree/selectionsortlistdialog.h"

#include "core/utils.h"
#include "model/omselections.h"
#include "profiles/profilesettings.h"
#include "servertree/treemessagebox.h"
#include "session/context.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SelectionSortListDialog::SelectionSortListDialog(const QSharedPointer<Context> &context, QWidget *parent)
    : QDialog(parent), m_context(context)
{
    auto *label = new QLabel(tr("<b>Sort Groups :</b>"), this);
    m_list = new QListWidget(this);
    // Dragging moves rows within this list only.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_buttons = new QDialogButtonBox(this);
    m_buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    m_buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &SelectionSortListDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addStretch();
    layout->addWidget(m_buttons);
    Utils::setScaledFont(label, 11);
    for (QAbstractButton *button : m_buttons->buttons())
        Utils::setScaledFont(button, 11);
}

void SelectionSortListDialog::setSelections(const QList<OmSelection> &groupings)
{
    m_list->clear();
    for (const OmSelection &grouping : groupings)
        addSelection(grouping);
}

void SelectionSortListDialog::addSelection(const OmSelection &grouping)
{
    // Given the list as parent, the item appends itself and belongs to the list.
    auto *item = new QListWidgetItem(grouping.name, m_list);
    // The uuid travels with the row when it is dragged, and accept() identifies the grouping by it
    // rather than by the shown name.
    item->setData(Qt::UserRole, grouping.uuid);
    item->setTextAlignment(Qt::AlignCenter);
    const ProfileSettings *settings = ProfileSettings::current();
    QFont font = item->font();
    font.setPixelSize(int(11 * (settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0)));
    item->setFont(font);
}

void SelectionSortListDialog::accept()
{
    OmConnection *connection = m_context ? m_context->connection() : nullptr;
    OmSelections *groupings = connection && connection->hasSelections() ? connection->selections() : nullptr;
    if (!groupings) {
        TreeMessageBox::critical(this, QString(), tr("The server does not offer Groups now."));
        return;
    }
    QList<OmSelection> weights;
    const int rows = m_list->count();
    for (int row = 0; row < rows; ++row) {
        // Only uuid and weight are filled in. With three rows the weights are 3, 2 and 1 from the
        // top, so the last row still gets 1, not 0.
        OmSelection entry;
        entry.uuid = m_list->item(row)->data(Qt::UserRole).toString();
        entry.weight = rows - row;
        weights.append(entry);
    }
    // The buttons stay disabled until the reply, so "Apply" cannot send the order twice.
    m_buttons->setEnabled(false);
    groupings->updateWeights(weights, this, [this](const QString &error) {
        m_buttons->setEnabled(true);
        if (error.isEmpty())
            QDialog::accept();
        else
            TreeMessageBox::critical(this, QString(), error);
    });
}
