/*
 * Shows the desks stored in the current profile as an editable list and writes renames and
 * removals back as one new list. The constructor fills the rows and notes the ids it showed;
 * renaming and removing then touch only the rows. Nothing reaches the profile until apply(), which
 * merges the rows with the desks stored at that moment.
 */
#include "settingsdialog/desksview.h"

#include "core/utils.h"
#include "profiles/omdesklist.h"
#include "profiles/profilesettings.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

OmDeskList storedDesks()
{
    const ProfileSettings *profile = ProfileSettings::current();
    return profile ? profile->valueAs<OmDeskList>(ProfileSettings::Desks) : OmDeskList();
}

} // namespace

DesksView::DesksView(QWidget *parent)
    : SettingsDialogItem(pageIcon(QStringLiteral(":/images/ic_settings_desks.svg"),
                                  QStringLiteral(":/images/ic_settings_desks_dark.svg")),
                         tr("Desks"), parent)
{
    desksList = new QListWidget(this);
    for (const OmDesk &desk : storedDesks().sortedByName()) {
        auto *item = new QListWidgetItem(desk.name, desksList);
        // The id ties the row to its desk for apply(), since the text may be edited.
        item->setData(Qt::UserRole, desk.id);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_shown << desk.id;
    }
    renameButton = new QPushButton(tr("Rename"), this);
    removeButton = new QPushButton(tr("Remove"), this);
    renameButton->setEnabled(false);
    removeButton->setEnabled(false);
    connect(renameButton, &QPushButton::clicked, this, &DesksView::renameCurrentDesk);
    connect(removeButton, &QPushButton::clicked, this, &DesksView::removeCurrentDesk);
    connect(desksList, &QListWidget::currentItemChanged, this, [this] {
        renameButton->setEnabled(true);
        removeButton->setEnabled(true);
    });

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(renameButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(desksList);
    row->addLayout(buttons);
    // The cast is unchecked, so the base class must have installed a QVBoxLayout by now.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    // The pointers have different types, so the list type is spelled out for the loop to compile.
    for (QWidget *widget : std::initializer_list<QWidget *>{desksList, renameButton, removeButton})
        Utils::setScaledFont(widget, 11);
}

void DesksView::renameCurrentDesk()
{
    if (QListWidgetItem *item = desksList->currentItem())
        desksList->editItem(item);
}

void DesksView::removeCurrentDesk()
{
    QListWidgetItem *item = desksList->currentItem();
    if (!item)
        return;
    QMessageBox question;
    question.setText(tr("Remove Desk"));
    question.setInformativeText(tr("Are you sure that you want to permanently remove the %1 desk ?").arg(item->text()));
    question.setIcon(QMessageBox::Warning);
    question.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    question.setDefaultButton(QMessageBox::Ok);
    question.button(QMessageBox::Ok)->setText(tr("Remove"));
    question.button(QMessageBox::Cancel)->setText(tr("Cancel"));
    // Deleting the item also takes it out of the list widget. apply() then drops the desk because
    // its id is in m_shown but has no row.
    if (question.exec() == QMessageBox::Ok)
        delete item;
}

void DesksView::apply()
{
    ProfileSettings *profile = ProfileSettings::current();
    if (!profile)
        return;
    // From the desks stored now: one saved elsewhere while the dialog was open is kept, one that
    // has gone meanwhile is skipped.
    const OmDeskList stored = storedDesks();
    // With A and B shown, B removed and C saved meanwhile, the stored list is A, B, C: the rows
    // give A, the second loop skips A and B as shown and adds C, so A, C is written.
    OmDeskList desks;
    for (int row = 0; row < desksList->count(); ++row) {
        const QListWidgetItem *item = desksList->item(row);
        const int index = stored.indexOfId(item->data(Qt::UserRole).toUuid());
        if (index < 0)
            continue;
        OmDesk desk = stored.at(index);
        if (desk.name != item->text())
            desk.name = item->text();
        desks.append(desk);
    }
    for (const OmDesk &desk : stored) {
        if (!m_shown.contains(desk.id))
            desks.append(desk);
    }
    profile->setValue(ProfileSettings::Desks, QVariant::fromValue(desks));
}
