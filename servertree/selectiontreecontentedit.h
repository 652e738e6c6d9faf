#pragma once

#include "model/omselection.h"
#include "servertree/xxxtreecontentedit.h"

class QMenu;
class QStandardItem;

// The grouping being edited: objects dropped on it join it, or the category under the
// pointer; categories are added, renamed, reordered and removed; the edited tree becomes the
// grouping's contents.
class SelectionTreeContentEdit : public XXXTreeContentEdit
{
    Q_OBJECT

public:
    SelectionTreeContentEdit(const QSharedPointer<Context> &context, const OmSelection &selection,
                             QWidget *parent = nullptr);

    OmSelection selection() const { return m_selection; }
    // The grouping's sorting rule, chosen in the editor.
    void setRegExp(const OmRegExp &rule);
    // Fills items from the edited tree; on failure the first error is given and items are
    // left as they were.
    void buildSelectionItems(OmSelectionItems &items, QString &error) const;

    void deleteCurrentItem();
    void addCategory();
    void editCategory();

    QMenu *itemMenu() const { return m_itemMenu; }
    QMenu *categoryMenu() const { return m_categoryMenu; }
    QMenu *emptyAreaMenu() const { return m_emptyAreaMenu; }

protected:
    void buildModel() override;
    void createMenus() override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Where dropped objects go: the category under the pointer, the category of the object
    // under it, or the grouping itself.
    QStandardItem *dropTarget(const QPoint &position) const;
    // Adds a row for the reference unless the target already holds it; true when added.
    bool addReference(QStandardItem *target, int itemType, const QByteArray &bytes);

    OmSelection m_selection;
    QMenu *m_itemMenu = nullptr;
    QMenu *m_categoryMenu = nullptr;
    QMenu *m_emptyAreaMenu = nullptr;
};
