/*
 * Lays a red delete button and a blue edit button side by side without gaps; the owner of the row
 * connects their clicks through the accessors.
 */
#include "servertree/editorrowbuttons.h"

#include "core/appstate.h"
#include "core/utils.h"

#include <QHBoxLayout>
#include <QToolButton>

EditorRowButtons::EditorRowButtons(QWidget *parent)
    : QWidget(parent), m_delete(new QToolButton(this)), m_edit(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    // A code point of the icon font set in the loop below; in an ordinary font it is a control
    // character.
    m_delete->setText(QString(QChar(0x0081)));
    m_delete->setStyleSheet(QStringLiteral("color: red;"));
    m_delete->setToolTip(tr("Delete"));
    m_edit->setText(QString(QChar(0x008A)));
    m_edit->setStyleSheet(QStringLiteral("color: blue;"));
    m_edit->setToolTip(tr("Edit"));
    for (QToolButton *button : {m_delete, m_edit}) {
        button->setFont(AppState::iconFont(11));
        Utils::setScaledFont(button, 11);
        layout->addWidget(button);
    }
}
