#pragma once

#include "model/omselection.h"

#include <QDialog>
#include <QList>
#include <QSharedPointer>

class Context;
class QDialogButtonBox;
class QListWidget;

// Puts the server's groupings in order by dragging them; "Apply" sends the new weights, the top
// row the heaviest.
class SelectionSortListDialog : public QDialog
{
    Q_OBJECT

public:
    SelectionSortListDialog(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    void setSelections(const QList<OmSelection> &groupings);
    void addSelection(const OmSelection &grouping);
    QListWidget *list() const { return m_list; }

public slots:
    void accept() override;

private:
    QSharedPointer<Context> m_context;
    QListWidget *m_list = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
