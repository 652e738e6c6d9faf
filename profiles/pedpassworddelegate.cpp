/*
 * Lets the stock delegate build the editor, then masks the typed characters when that editor is a
 * line edit.
 */
#include "profiles/pedpassworddelegate.h"

#include <QLineEdit>

QWidget *PEDPasswordDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setEchoMode(QLineEdit::Password);
    return editor;
}
