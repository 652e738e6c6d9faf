/*
 * Lays out two lists side by side, with a narrow toggle for each between them and a third toggle
 * in front that collapses the whole content. The signals of the lists are passed on under separate
 * names for presets and tours, so the host can tell them apart. Filling a list also decides
 * whether the per-list toggles are offered. Visibility set through the methods is silent, while a
 * click on a toggle is also reported by a signal.
 */
#include "cells/presetguardlist.h"

#include "cells/guardtourlistviewwidget.h"
#include "cells/presetlistviewwidget.h"
#include "core/appstate.h"
#include "model/guardtour.h"
#include "model/preset.h"

#include <QHBoxLayout>
#include <QPushButton>

const QChar PresetGuardList::ShownGlyph(0x008E);
const QChar PresetGuardList::HiddenGlyph(0x008D);

PresetGuardList::PresetGuardList(QWidget *parent) : QWidget(parent)
{
    m_content = new QWidget(this);
    m_presets = new PresetListViewWidget(m_content);
    m_tours = new GuardTourListViewWidget(m_content);
    // The call returns the button and hands its container back through the pointer. The container
    // is what gets placed in a layout and shown or hidden.
    m_presetToggle = collapseButton(&m_presetToggleBox);
    m_tourToggle = collapseButton(&m_tourToggleBox);
    m_contentToggle = collapseButton(&m_contentToggleBox);
    m_presetToggleBox->setToolTip(tr("Show/hide presets"));
    m_tourToggleBox->setToolTip(tr("Show/hide watchguards"));
    m_contentToggle->setToolTip(tr("Show/hide presets and watchguards"));

    // Adding the two list toggles to this layout makes them children of m_content, so they vanish
    // with it. The content toggle goes into the outer layout and stays reachable to open the
    // content again.
    auto *contentLayout = new QHBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_presets);
    contentLayout->addWidget(m_presetToggleBox);
    contentLayout->addWidget(m_tourToggleBox);
    contentLayout->addWidget(m_tours);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contentToggleBox);
    layout->addWidget(m_content);

    // Both lists share the signals of ListViewWidget, so each connection binds one list to its own
    // outgoing signal.
    connect(m_presets, &ListViewWidget::triggered, this, &PresetGuardList::triggeredPreset);
    connect(m_tours, &ListViewWidget::triggered, this, &PresetGuardList::triggeredGuardTour);
    connect(m_presets, &ListViewWidget::addShortcut, this, &PresetGuardList::addShortcutPreset);
    connect(m_tours, &ListViewWidget::addShortcut, this, &PresetGuardList::addShortcutGuardTour);
    connect(m_presets, &ListViewWidget::editFavoris, this, &PresetGuardList::editFavorisPreset);
    connect(m_tours, &ListViewWidget::editFavoris, this, &PresetGuardList::editFavorisGuardTour);
    connect(m_presetToggle, &QPushButton::clicked, this, [this] {
        // isHidden() reads the list's own state, whereas isVisible() would also be false while a
        // parent is hidden. A click on a shown list hides it and then emits showPreset(false).
        setPresetsVisible(m_presets->isHidden());
        emit showPreset(!m_presets->isHidden());
    });
    connect(m_tourToggle, &QPushButton::clicked, this, [this] {
        setGuardToursVisible(m_tours->isHidden());
        emit showGuard(!m_tours->isHidden());
    });
    connect(m_contentToggle, &QPushButton::clicked, this, [this] {
        setContentVisible(m_content->isHidden());
        emit showContent(!m_content->isHidden());
    });
}

// The caller's pointer must not be null, as it is written at once. The button starts with the
// shown glyph, matching lists that nobody has collapsed yet.
QPushButton *PresetGuardList::collapseButton(QWidget **container)
{
    *container = new QWidget(this);
    (*container)->setMaximumWidth(10);
    auto *button = new QPushButton(*container);
    button->setObjectName(QStringLiteral("collapseBtn"));
    button->setStyleSheet(QStringLiteral("border:none;"));
    button->setFont(AppState::iconFont(13));
    button->setMinimumHeight(100);
    button->setMaximumWidth(10);
    button->setText(ShownGlyph);
    auto *layout = new QHBoxLayout(*container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(button);
    return button;
}

void PresetGuardList::setPresets(const QList<Preset> &presets, const QMap<QString, QString> &shortcuts,
                                 const QStringList &favorites)
{
    m_presets->setShortcuts(shortcuts);
    m_presets->setFavorites(favorites);
    m_presets->setPresets(presets);
    // Comes last because it reads the row counts that the new entries have just changed.
    updateListToggles();
}

void PresetGuardList::setGuardTours(const QList<GuardTour> &tours, const QMap<QString, QString> &shortcuts,
                                    const QString &activeId, const QStringList &favorites)
{
    m_tours->setShortcuts(shortcuts);
    m_tours->setFavorites(favorites);
    m_tours->setGuardTours(tours, activeId);
    updateListToggles();
}

void PresetGuardList::updateListToggles()
{
    // With five presets and no tours both toggles are hidden; once a tour is added, both appear.
    const bool both = m_presets->rowCount() > 0 && m_tours->rowCount() > 0;
    m_presetToggleBox->setVisible(both);
    m_tourToggleBox->setVisible(both);
}

void PresetGuardList::setPresetsVisible(bool visible)
{
    m_presets->setVisible(visible);
    // The glyph is set together with the visibility, so it stays right whether a click or the host
    // made the change.
    m_presetToggle->setText(visible ? ShownGlyph : HiddenGlyph);
}

void PresetGuardList::setGuardToursVisible(bool visible)
{
    m_tours->setVisible(visible);
    m_tourToggle->setText(visible ? ShownGlyph : HiddenGlyph);
}

void PresetGuardList::setContentVisible(bool visible)
{
    m_content->setVisible(visible);
    m_contentToggle->setText(visible ? ShownGlyph : HiddenGlyph);
    if (m_presets->rowCount() > 0)
        m_presetToggleBox->setVisible(visible);
    if (m_tours->rowCount() > 0)
        m_tourToggleBox->setVisible(visible);
}

// The two lists are asked separately, so the host can find the list a key belongs to and then call
// the trigger method for that same list.
bool PresetGuardList::isPresetShortcutKey(const QString &key) const
{
    return m_presets->isShortcutKey(key);
}

bool PresetGuardList::isGuardTourShortcutKey(const QString &key) const
{
    return m_tours->isShortcutKey(key);
}

void PresetGuardList::triggerPresetShortcut(const QString &key)
{
    m_presets->triggerShortcut(key);
}

void PresetGuardList::triggerGuardTourShortcut(const QString &key)
{
    m_tours->triggerShortcut(key);
}
