#include "events/qtreeevent.h"

#include "core/utils.h"
#include "profiles/profilesettings.h"

#include <QHeaderView>

QTreeEvent::QTreeEvent(QWidget *parent) : QTreeView(parent)
{
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The alarm lists are flat: the room of a branch's expander goes to the columns, which the
    // alarm's time to the second needs in a console of the first window's width.
    setRootIsDecorated(false);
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
