#include "events/qtreeevent.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QHeaderView>

QTreeEvent::QTreeEvent(QWidget *parent) : QTreeView(parent)
{
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    applyFontSize();
    if (ProfileSettings *settings = ProfileSettings::current())
        m_fontConnection = connect(settings, &ProfileSettings::fontSizeChanged, this,
                                   &QTreeEvent::applyFontSize);
}

QTreeEvent::~QTreeEvent()
{
    disconnect(m_fontConnection);
}

void QTreeEvent::applyFontSize()
{
    Utils::setScaledFont(this, 11);
    Utils::setScaledFont(header(), 11);
}

void QTreeEvent::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndexList indexes = selected.indexes();
    if (!indexes.isEmpty())
        emit selectedIndex(indexes.first());
}
