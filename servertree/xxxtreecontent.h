#pragma once

#include <QMetaObject>
#include <QModelIndex>
#include <QSharedPointer>
#include <QWidget>

class QTimer;
class Context;
class FilteredTreeModel;
class OmTreeView;
class ServerTreeItem;
class XXXTreeModel;

// One tree of a server: a view over a filter over the content's item model. The concrete
// contents make the model, the menus and the drops of the server tree and of the grouping
// editor.
class XXXTreeContent : public QWidget
{
    Q_OBJECT

public:
    XXXTreeContent(const QSharedPointer<Context> &context, QWidget *parent = nullptr);
    ~XXXTreeContent() override;

    QSharedPointer<Context> context() const { return m_context; }
    XXXTreeModel *model() const { return m_model; }
    FilteredTreeModel *filter() const { return m_filter; }
    OmTreeView *view() const { return m_view; }

    // Empty cells of the mosaic the panel shows; -1 when it shows none.
    int emptyCellCount() const { return m_emptyCellCount; }
    void setEmptyCellCount(int count) { m_emptyCellCount = count; }
    void setFilter(const QString &text);
    void setHideSlaveItems(bool hide);
    // Orders the rows again, after a change of what they order by.
    void resort();

    // The model's item behind an index of the view; null when there is none.
    ServerTreeItem *itemAt(const QModelIndex &viewIndex) const;
    ServerTreeItem *currentItem() const;
    bool isExpandPending() const { return m_expandPending; }

signals:
    void selectionCount(int count);

protected:
    virtual void buildModel() = 0;
    virtual void createMenus() = 0;

    // After buildModel: the filter, the view and what keeps them current.
    void setupView();
    // The server's colours on the tree, now and after every change of the record.
    void followServerStyle();
    // The item under a position of this widget.
    ServerTreeItem *itemAtPosition(const QPoint &position) const;
    void showEvent(QShowEvent *event) override;

    XXXTreeModel *m_model = nullptr;

private:
    // Unfolds the rows inserted and those above them at once; the whole tree is unfolded once
    // rows stop coming (m_expandAllTimer). A large site's rows come a slice per turn of the event
    // loop, and unfolding the whole tree at each laid out every row shown so far.
    void expandInserted(const QModelIndex &parent, int first, int last);
    // Unfolds the whole tree, which lays every row shown out again.
    void expandEverything();
    // Applies the search's text taken last. Each pass checks every row of the tree again: a
    // text already applied is not, and a content that is hidden applies its text once shown.
    void applyFilter();

    void applyServerStyle();
    void applyScale();
    void countSelection();

    QSharedPointer<Context> m_context;
    FilteredTreeModel *m_filter = nullptr;
    OmTreeView *m_view = nullptr;
    bool m_expandPending = false;
    // No branch was folded since the tree was last unfolded whole: a search that shows rows
    // again shows them in branches that are open, and need not unfold the tree again.
    bool m_allExpanded = false;
    QString m_filterText;
    QString m_appliedFilter;
    QTimer *m_expandAllTimer = nullptr;
    int m_emptyCellCount = -1;
    QMetaObject::Connection m_fontSizeConnection;
};
