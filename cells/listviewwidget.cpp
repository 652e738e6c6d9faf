/*
 * Shows id-and-name entries through three layers: a source model with the items, a sort model over
 * it and the view. View indexes therefore go through itemAt(), and ids through itemOf(). In a
 * checkable list a click only sets check marks, and itemChanged() compares them with m_checkedId
 * and emits triggered(), with an empty id for a stop. Other lists emit straight from the click.
 * Shortcuts and favourites have to be set before a refill, because addItem() builds texts and
 * roles from them. The title is measured at each font or width change and wrapped when the list is
 * too narrow.
 */
#include "cells/listviewwidget.h"

#include "cells/customsortmodel.h"
#include "cells/favoriteitemdelegate.h"
#include "model/guardtour.h"
#include "model/preset.h"
#include "profiles/profilesettings.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

ListViewWidget::ListViewWidget(const QString &title, bool checkable, QWidget *parent)
    : QWidget(parent), m_checkable(checkable)
{
    // Kept apart from the label, whose text fitTitle() replaces by a wrapped one.
    m_titleText = title;
    m_title = new QLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);

    m_model = new QStandardItemModel(0, 1, this);
    m_sortModel = new CustomSortModel(this);
    m_sortModel->setSourceModel(m_model);

    m_view = new QListView(this);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->setModel(m_sortModel);
    m_view->setItemDelegate(new FavoriteItemDelegate(m_view));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_view);

    // Also fires for text and favourite changes; itemChanged() lets those pass without a signal.
    connect(m_model, &QStandardItemModel::itemChanged, this, &ListViewWidget::itemChanged);
    if (m_checkable) {
        connect(m_view, &QListView::activated, this, &ListViewWidget::itemClicked);
    } else {
        // One click on a preset turns the camera, and so does Return on the current one; a
        // double click is one click, not two commands.
        connect(m_view, &QListView::clicked, this, &ListViewWidget::itemClicked);
        m_view->installEventFilter(this);
    }
    connect(m_view, &QListView::customContextMenuRequested, this, &ListViewWidget::showContextMenu);

    applyFontSize();
    if (ProfileSettings *profile = ProfileSettings::current())
        m_fontSizeConnection = connect(profile, &ProfileSettings::fontSizeChanged, this, &ListViewWidget::applyFontSize);
}

ListViewWidget::~ListViewWidget()
{
    // Cut before the child widgets go, so that no late font change reaches applyFontSize(). The
    // handle is empty when there was no profile, which disconnect() accepts.
    disconnect(m_fontSizeConnection);
}

bool ListViewWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_view->currentIndex().isValid()) {
            itemClicked(m_view->currentIndex());
            // Consumed, so the view does not handle the same key press a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListViewWidget::setPresets(const QList<Preset> &presets)
{
    m_model->clear();
    m_checkedId.clear();
    for (const Preset &preset : presets)
        addItem(preset.id(), preset.name(), false);
    m_sortModel->sort(0, Qt::AscendingOrder);
}

void ListViewWidget::setGuardTours(const QList<GuardTour> &tours, const QString &activeId)
{
    m_model->clear();
    // The former rows are gone, and their running id with them; no stop is emitted for it.
    m_checkedId.clear();
    for (const GuardTour &tour : tours)
        addItem(tour.id(), tour.name(), tour.id() == activeId);
    m_sortModel->sort(0, Qt::AscendingOrder);
}

void ListViewWidget::addItem(const QString &id, const QString &name, bool checked)
{
    auto *item = new QStandardItem(displayText(id, name));
    item->setData(id, CustomSortModel::IdRole);
    item->setData(name, CustomSortModel::NameRole);
    item->setData(m_favorites.contains(id), CustomSortModel::FavoriteRole);
    if (m_checkable) {
        item->setCheckable(true);
        // The item has no model yet, so this raises no itemChanged.
        item->setCheckState(Qt::Unchecked);
    }
    m_model->appendRow(item);
    if (m_checkable && checked) {
        // A refill emits nothing.
        const bool blocked = m_model->blockSignals(true);
        m_checkedId = id;
        item->setCheckState(Qt::Checked);
        m_model->blockSignals(blocked);
        // Possible only after appendRow(): the item needs an index that the sort model can map.
        selectRow(item, true);
    }
}

QString ListViewWidget::displayText(const QString &id, const QString &name) const
{
    const auto bound = m_shortcuts.constFind(id);
    if (bound == m_shortcuts.constEnd())
        return name;
    // Ctrl+3 under the prefix Ctrl+ turns Gate into (3) Gate. Both texts go into one arg() call,
    // so a name containing %1 is left as it is.
    return QStringLiteral("(%1) %2").arg(QString(bound.value()).remove(m_shortcutPrefix), name);
}

QStandardItem *ListViewWidget::itemOf(const QString &id) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem *item = m_model->item(row);
        if (item && item->data(CustomSortModel::IdRole).toString() == id)
            return item;
    }
    return nullptr;
}

QStandardItem *ListViewWidget::itemAt(const QModelIndex &viewIndex) const
{
    if (!viewIndex.isValid())
        return nullptr;
    return m_model->itemFromIndex(m_sortModel->mapToSource(viewIndex));
}

void ListViewWidget::selectRow(QStandardItem *item, bool selected)
{
    // The item belongs to the source model, the selection to the sorted one, hence the mapping.
    const QModelIndex shown = m_sortModel->mapFromSource(item->index());
    if (!shown.isValid() || !m_view->selectionModel())
        return;
    m_view->selectionModel()->select(shown, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                                | QItemSelectionModel::Rows);
}

// With tour 1 running and tour 2 being ticked, unticking tour 1 enters this method again, clears
// m_checkedId and emits an empty id; then the outer call stores tour 2 and emits its id. Receivers
// thus see the stop before the start. Changes that leave the check mark in line with m_checkedId,
// such as a new text, match neither branch.
void ListViewWidget::itemChanged(QStandardItem *item)
{
    if (!m_checkable || !item)
        return;
    const QString id = item->data(CustomSortModel::IdRole).toString();
    const bool checked = item->checkState() == Qt::Checked;
    if (checked && id != m_checkedId) {
        // The running one stops first; its change comes back here as an unchecking.
        if (QStandardItem *running = m_checkedId.isEmpty() ? nullptr : itemOf(m_checkedId))
            running->setCheckState(Qt::Unchecked);
        m_checkedId = id;
        selectRow(item, true);
        emit triggered(id);
    } else if (!checked && !m_checkedId.isEmpty() && id == m_checkedId) {
        m_checkedId.clear();
        selectRow(item, false);
        emit triggered(QString());
    }
}

void ListViewWidget::itemClicked(const QModelIndex &index)
{
    QStandardItem *item = itemAt(index);
    if (!item)
        return;
    if (!m_checkable) {
        emit triggered(item->data(CustomSortModel::IdRole).toString());
        return;
    }
    // Only the mark is changed here; the signal comes from itemChanged().
    if (item->checkState() == Qt::Checked) {
        item->setCheckState(Qt::Unchecked);
        return;
    }
    // Stopping here leaves m_checkedId empty, so itemChanged() finds nothing more to stop and a
    // single empty id goes out.
    if (QStandardItem *running = m_checkedId.isEmpty() ? nullptr : itemOf(m_checkedId))
        running->setCheckState(Qt::Unchecked);
    item->setCheckState(Qt::Checked);
}

void ListViewWidget::triggerShortcut(const QString &key)
{
    // Goes through the map in id order; if two ids hold the same key, the first one answers.
    for (auto it = m_shortcuts.cbegin(); it != m_shortcuts.cend(); ++it) {
        if (it.value() != key)
            continue;
        const QString id = it.key();
        if (id.isEmpty())
            return;
        // Signal only: neither the check mark nor m_checkedId changes here.
        emit triggered(m_checkable && id == m_checkedId ? QString() : id);
        return;
    }
}

QMenu *ListViewWidget::createContextMenu(const QModelIndex &viewIndex)
{
    QStandardItem *item = itemAt(viewIndex);
    if (!item)
        return nullptr;
    const QString id = item->data(CustomSortModel::IdRole).toString();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries carry the id: the list may be refilled while the menu is open.
    if (m_shortcuts.contains(id)) {
        connect(menu->addAction(tr("Edit Shortcut")), &QAction::triggered, this, [this, id] { addEditShortcut(id); });
        connect(menu->addAction(tr("Delete Shortcut")), &QAction::triggered, this, [this, id] { deleteShortcut(id); });
    } else {
        connect(menu->addAction(tr("Add Shortcut")), &QAction::triggered, this, [this, id] { addEditShortcut(id); });
    }
    if (m_favorites.contains(id))
        connect(menu->addAction(tr("Delete from Favorites")), &QAction::triggered, this,
                [this, id] { deleteFromFavoris(id); });
    else
        connect(menu->addAction(tr("Add to Favorites")), &QAction::triggered, this, [this, id] { addToFavoris(id); });
    return menu;
}

void ListViewWidget::showContextMenu(const QPoint &position)
{
    if (QMenu *menu = createContextMenu(m_view->indexAt(position)))
        menu->popup(m_view->viewport()->mapToGlobal(position));
}

// Keys bound to ids that have no row count as taken too, and so does the present key of the entry
// being edited.
QStringList ListViewWidget::freeShortcutKeys() const
{
    QStringList free;
    for (const QString &key : m_shortcutKeys) {
        if (!m_shortcuts.values().contains(key))
            free << key;
    }
    return free;
}

void ListViewWidget::addEditShortcut(const QString &id)
{
    if (!itemOf(id))
        return;
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString());
    auto *keys = new QComboBox(dialog);
    keys->addItems(freeShortcutKeys());
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("ShortCut :  "), dialog));
    row->addWidget(keys);
    auto *validate = new QPushButton(tr("Validate"), dialog);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(row);
    layout->addWidget(validate);
    connect(validate, &QPushButton::clicked, dialog, &QDialog::accept);
    // Answered later, and only while this list lives: the dialog goes with it.
    connect(dialog, &QDialog::accepted, this, [this, id, keys] {
        // The text is empty when no key was free, and then nothing is stored.
        const QString key = keys->currentText();
        if (!key.isEmpty())
            setShortcut(id, key);
    });
    dialog->setModal(true);
    dialog->open();
}

void ListViewWidget::setShortcut(const QString &id, const QString &key)
{
    // Before the text is rebuilt, as displayText() looks the key up here. An earlier key of the
    // same id is replaced.
    m_shortcuts.insert(id, key);
    if (QStandardItem *item = itemOf(id))
        item->setText(displayText(id, item->data(CustomSortModel::NameRole).toString()));
    emit addShortcut(id, key);
}

void ListViewWidget::deleteShortcut(const QString &id)
{
    if (!m_shortcuts.remove(id))
        return;
    // An empty key reports the removal. The row is looked up after the signal, since a receiver
    // may refill the list and replace the items.
    emit addShortcut(id, QString());
    if (QStandardItem *item = itemOf(id))
        item->setText(item->data(CustomSortModel::NameRole).toString());
}

void ListViewWidget::addToFavoris(const QString &id)
{
    if (m_favorites.contains(id))
        return;
    if (QStandardItem *item = itemOf(id))
        item->setData(true, CustomSortModel::FavoriteRole);
    // Entered before the signal, so a receiver that asks favorites() or refills the list gets the
    // new state.
    m_favorites.append(id);
    emit editFavoris(id, true);
    m_sortModel->sort(0, Qt::AscendingOrder);
}

void ListViewWidget::deleteFromFavoris(const QString &id)
{
    if (!m_favorites.contains(id))
        return;
    m_favorites.removeAll(id);
    if (QStandardItem *item = itemOf(id))
        item->setData(false, CustomSortModel::FavoriteRole);
    emit editFavoris(id, false);
    // Sorts the entry back among those that are not favourites.
    m_sortModel->sort(0, Qt::AscendingOrder);
}

void ListViewWidget::applyFontSize()
{
    const ProfileSettings *profile = ProfileSettings::current();
    const double factor = profile ? profile->value(ProfileSettings::InterfaceFontSize, 1.0).toDouble() : 1.0;
    // A factor of 1.5 gives icons of 30 px and, cut from 16.5, a font of 16 px.
    const int icon = int(factor * 20);
    m_view->setIconSize(QSize(icon, icon));
    QFont font = m_view->font();
    font.setPixelSize(int(factor * 11));
    m_view->setFont(font);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(int(factor * 11));
    m_title->setFont(titleFont);
    // The list is 145 px wide under a title of 145 x 35; a title whose lines need more (the guard
    // tours' second line at any size, both titles at a larger font) widens both and heightens
    // itself, so that it shows whole. A cell that leaves less (a 3 x 3 mosaic) narrows the list,
    // and the title wraps its words into more lines.
    m_titleSize = QSize(145, 35).expandedTo(titleHint(m_titleText));
    m_view->setMaximumWidth(m_titleSize.width());
    m_view->setMinimumWidth(0);
    fitTitle();
}

void ListViewWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTitle();
}

// Leaves the label showing the measured text with its size limits lifted, so a caller has to set
// both again afterwards.
QSize ListViewWidget::titleHint(const QString &text)
{
    // A label widens its hint to its minimum size and keeps that hint until its text or font
    // changes: the title's last fixed size is lifted, and the hint made again.
    m_title->setMinimumSize(0, 0);
    m_title->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_title->clear();
    m_title->setText(text);
    return m_title->sizeHint();
}

void ListViewWidget::fitTitle()
{
    // At least 1, also while the list has no width yet.
    const int width = std::min(m_titleSize.width(), std::max(this->width(), 1));
    QString text = m_titleText;
    if (width < m_titleSize.width()) {
        QStringList lines;
        for (const QString &line : m_titleText.split(QLatin1Char('\n'))) {
            QString current;
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Greedy filling: if "(CTRL + Keyboard" fits and adding "shortcut)" does not, the
                // former becomes a line and "shortcut)" starts the next. A single word that is too
                // wide keeps its own line instead of being split.
                const QString longer = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
                // Measured as the label lays it out, margins and rounding included.
                if (!current.isEmpty() && titleHint(longer).width() > width) {
                    lines << current;
                    current = word;
                } else {
                    current = longer;
                }
            }
            // The rest of the line; an empty line of the title stays as an empty line.
            lines << current;
        }
        text = lines.join(QLatin1Char('\n'));
    }
    // As wide as the list, as high as its lines.
    const QSize hint = titleHint(text);
    m_title->setFixedSize(width, std::max(m_titleSize.height(), hint.height()));
}

int ListViewWidget::rowCount() const
{
    return m_model->rowCount();
}

QStringList ListViewWidget::shownIds() const
{
    QStringList ids;
    // m_model keeps the rows in the order they were added; the order shown is that of the sort
    // model.
    for (int row = 0; row < m_sortModel->rowCount(); ++row)
        ids << m_sortModel->index(row, 0).data(CustomSortModel::IdRole).toString();
    return ids;
}

QStringList ListViewWidget::shownTexts() const
{
    // The texts are those of displayText(), with a bound key in front, not the bare names.
    QStringList texts;
    for (int row = 0; row < m_sortModel->rowCount(); ++row)
        texts << m_sortModel->index(row, 0).data(Qt::DisplayRole).toString();
    return texts;
}
