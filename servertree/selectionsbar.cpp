/*
 * Keeps a row of exclusive buttons in step with the server's groupings and reports which one is
 * chosen. A change of server or a new connection leads to refresh(), which rebuilds the buttons
 * only if the collection's time stamp differs from the one last shown. The choice is kept in
 * m_current and found again by uuid after a rebuild; an empty OmSelection means the whole server.
 */
#include "servertree/selectionsbar.h"

#include "connection/omconnection.h"
#include "model/omselections.h"
#include "session/context.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>

SelectionsBar::SelectionsBar(const QSharedPointer<Context> &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    m_pages = new QStackedLayout(this);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *inside = new QWidget(scroll);
    auto *row = new QHBoxLayout(inside);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Grouping buttons go into this inner layout, so they stay to the left of the stretch that
    // follows it in the row.
    m_buttonsLayout = new QHBoxLayout;
    m_buttonsLayout->setContentsMargins(6, 0, 6, 0);
    m_buttonsLayout->setSpacing(6);
    row->addLayout(m_buttonsLayout);
    row->addStretch();
    scroll->setWidget(inside);
    m_pages->addWidget(scroll);

    // The name is taken once: a later renaming of the server leaves the button as it is.
    m_serverButton = newButton(context->server().name());
    m_buttonsLayout->addWidget(m_serverButton);
    connect(m_serverButton, &QPushButton::clicked, this, &SelectionsBar::showAll);
    // Id 0 is how refresh() finds this button again. Buttons added without an id get negative
    // ones, so they cannot clash with it.
    m_group->addButton(m_serverButton, 0);
    m_serverButton->setChecked(true);

    auto *wait = new QLabel(tr("Wait..."), this);
    wait->setAlignment(Qt::AlignCenter);
    m_pages->addWidget(wait);
    // Page 0 is the scroll area and page 1 this label; isWaiting() relies on that order.
    m_pages->setCurrentIndex(1);

    if (!context->server().isNull() && !context->connection()) {
        refreshWithConnection();
        clearButtons();
    }
    connect(context.data(), &Context::serverChanged, this, &SelectionsBar::onServerChanged);
}

QPushButton *SelectionsBar::newButton(const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("selBtn"));
    button->setMinimumSize(100, 30);
    button->setCheckable(true);
    return button;
}

bool SelectionsBar::isWaiting() const
{
    return m_pages->currentIndex() == 1;
}

void SelectionsBar::refreshWithConnection()
{
    // The callback may run after the bar was deleted; the QPointer is null then.
    const QPointer<SelectionsBar> self(this);
    m_context->withConnection([self](OmConnection *) {
        if (self)
            self->refresh();
    });
}

void SelectionsBar::onServerChanged()
{
    if (m_context->connection()) {
        refresh();
        return;
    }
    refreshWithConnection();
    clearButtons();
}

void SelectionsBar::clearButtons()
{
    // The server's own button is not in m_buttons and so survives. The others leave layout and
    // group at once, while deleteLater() frees them from the event loop.
    for (QPushButton *button : std::as_const(m_buttons)) {
        m_buttonsLayout->removeWidget(button);
        m_group->removeButton(button);
        button->deleteLater();
    }
    m_buttons.clear();
}

void SelectionsBar::refresh()
{
    const OmConnection *connection = m_context->connection();
    if (!connection || !connection->hasSelections())
        return;
    const OmSelections *selections = connection->selections();
    if (!selections)
        return;
    const QDateTime stamp = selections->lastUpdate();
    // An unchanged stamp, or an invalid one before the first reading, ends here and leaves the
    // page as it is.
    if (stamp == m_shownUpdate)
        return;
    m_shownUpdate = stamp;

    QList<QPushButton *> fresh;
    bool found = false;
    for (const OmSelection &selection : selections->values()) {
        QPushButton *button = newButton(selection.name);
        fresh.append(button);
        m_buttonsLayout->addWidget(button);
        m_group->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, selection] { onFolderClicked(selection); });
        // Matching by uuid keeps the choice when a grouping was renamed. Its new data is then
        // announced, since listeners still hold the old.
        if (selection.uuid == m_current.uuid) {
            button->setChecked(true);
            found = true;
            if (selection != m_current) {
                m_current = selection;
                emit selectionChanged(m_current);
            }
        }
    }
    // The chosen grouping is gone, so the choice falls back to the whole server. setChecked()
    // emits no clicked(), so showAll() does not run and announce it twice.
    if (!found && !m_current.uuid.isEmpty()) {
        m_current = OmSelection();
        emit selectionChanged(m_current);
        m_group->button(0)->setChecked(true);
    }
    // clearButtons() works on m_buttons, so the old ones must go before the new list is assigned,
    // or the fresh buttons would be deleted.
    clearButtons();
    m_buttons = fresh;
    emit selectionCount(int(m_buttons.size()));
    m_pages->setCurrentIndex(0);
}

void SelectionsBar::showAll()
{
    m_current = OmSelection();
    emit selectionChanged(m_current);
}

void SelectionsBar::onFolderClicked(const OmSelection &selection)
{
    m_current = selection;
    emit selectionChanged(m_current);
}
