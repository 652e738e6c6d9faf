/*
 * Shows sorting criteria as rows whose buttons delete or edit them on the server. The rows are not
 * changed by these actions: a successful one emits updated, and the owner is expected to supply
 * the new list through setRegExps, which rebuilds the rows. The sizes follow the interface font
 * factor of the current profile.
 */
#include "servertree/regexplist.h"

#include "connection/omconnection.h"
#include "core/utils.h"
#include "model/omregexps.h"
#include "profiles/profilesettings.h"
#include "servertree/editorrowbuttons.h"
#include "servertree/regexpeditdialog.h"
#include "servertree/regexplistitem.h"
#include "servertree/treemessagebox.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QToolButton>

namespace {

// The factor is 1.0 when there is no current profile or it holds no value.
double scale()
{
    const ProfileSettings *settings = ProfileSettings::current();
    return settings ? settings->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
}

} // namespace

RegExpList::RegExpList(OmConnection *connection, QWidget *parent) : QTreeWidget(parent), m_connection(connection)
{
    setHeaderLabels({tr("Name"), tr("Value"), tr("Group"), tr("Default"), tr("Action")});
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    setRootIsDecorated(false);
    const double s = scale();
    // At a factor of 1.5 the list measures 810 x 375. The columns below take 520 of the 540
    // unscaled pixels, and the last one is not stretched over the rest.
    setFixedSize(int(540 * s), int(250 * s));
    const int widths[] = {100, 200, 100, 60, 60};
    for (int column = 0; column < 5; ++column)
        setColumnWidth(column, int(widths[column] * s));
    Utils::setScaledFont(header(), 11);
}

void RegExpList::addRegExp(const OmRegExp &criterion)
{
    auto *item = new RegExpListItem(m_connection, criterion);
    // The item has to be in the tree before setItemWidget can place widgets in its columns.
    addTopLevelItem(item);
    auto *isDefault = new QCheckBox(this);
    isDefault->setChecked(criterion.isDefault);
    // The box only displays the flag; it is changed in the edit dialog.
    isDefault->setEnabled(false);
    setItemWidget(item, 3, isDefault);
    auto *buttons = new EditorRowButtons(this);
    setItemWidget(item, 4, buttons);
    QFont font = item->font(0);
    font.setPixelSize(int(11 * scale()));
    for (int column = 0; column < 4; ++column)
        item->setFont(column, font);
    // Both handlers hold a copy of the criterion, so they do not depend on the row's item.
    connect(buttons->deleteButton(), &QToolButton::clicked, this, [this, criterion] { deleteRegExp(criterion); });
    connect(buttons->editButton(), &QToolButton::clicked, this, [this, criterion] { editRegExp(criterion); });
}

void RegExpList::setRegExps(const QList<OmRegExp> &criteria)
{
    clear();
    for (const OmRegExp &criterion : criteria)
        addRegExp(criterion);
}

void RegExpList::deleteRegExp(const OmRegExp &criterion)
{
    OmRegExps *criteria = m_connection && m_connection->hasRegExps() ? m_connection->regExps() : nullptr;
    if (!criteria)
        return;
    if (!TreeMessageBox::ask(this, tr("Confirmation"),
                             tr("Do you want to delete the sorting criteria \"%1\"?").arg(criterion.name)))
        return;
    // The row stays until the list is set again; after an error nothing is emitted and the message
    // is shown.
    criteria->remove(criterion, this, [this](const QString &error) {
        if (error.isEmpty())
            emit updated();
        else
            TreeMessageBox::critical(this, QString(), error);
    });
}

void RegExpList::editRegExp(const OmRegExp &criterion)
{
    if (!m_connection || !m_connection->hasRegExps())
        return;
    RegExpEditDialog dialog(m_connection, criterion, this);
    // The edit dialog is accepted only after the server stored the change, so a cancelled or
    // refused edit emits nothing.
    if (dialog.exec() == QDialog::Accepted)
        emit updated();
}
