/*
 * Switches an editor dialog between its list, page 0, and a spinner, page 1. showBusy() starts a
 * single-shot timer and asks for the list again; the editor is expected to call showList() when
 * the answer comes, which stops the timer. If the timer runs out first, the list returns and
 * timedOut() is emitted.
 */
#include "servertree/editorpages.h"

#include "cells/cellspinner.h"

#include "core/utils.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

QWidget *EditorPages::listPage(QLabel *title, QWidget *list, QDialogButtonBox *buttons)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(title);
    column->addWidget(list);
    column->addStretch();
    column->addWidget(buttons);
    Utils::setScaledFont(title, 11);
    Utils::setScaledFont(list, 11);
    for (QAbstractButton *button : buttons->buttons())
        Utils::setScaledFont(button, 11);
    return page;
}

EditorPages::EditorPages(QDialog *dialog, QWidget *listPage, std::function<void()> reread)
    : QObject(dialog), m_pages(new QStackedLayout(dialog)), m_reread(std::move(reread))
{
    // Keeps the dialog fixed at the size hint of its layout.
    m_pages->setSizeConstraint(QLayout::SetFixedSize);
    m_pages->addWidget(listPage);
    m_pages->addWidget(new CellSpinner(dialog));
    m_pages->setCurrentIndex(0);
    m_timer.setSingleShot(true);
    m_timer.setInterval(DefaultTimeoutMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The list is back before the signal, so its receivers already find page 0 current.
        showList();
        emit timedOut();
    });
}

void EditorPages::showBusy()
{
    m_pages->setCurrentIndex(1);
    // Started before the request, so that a showList() called from within m_reread still finds a
    // timer to stop.
    m_timer.start();
    if (m_reread)
        m_reread();
}

void EditorPages::showList()
{
    m_timer.stop();
    m_pages->setCurrentIndex(0);
}

int EditorPages::currentIndex() const
{
    return m_pages->currentIndex();
}
